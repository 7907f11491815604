#pragma once
// The track catalogue: every dance track on the disc. Its load mounts the disc folder "tracks/" as
// "TRACK:/", takes every folder holding a "config.xml" (any letter case) as a track, reads those files and
// "TRACK:/config.xml" (which must exist) and sorts the tracks by difficulty. It answers the menus' queries
// and keeps the track covers in an image cache while the menus show them.
#include <string>
#include <vector>

#include "App/Tracks/TrackConfig.h"
#include "Core/CrossPlat/Thread/ITask.h"

namespace QZCore {
namespace File {
class IFileSystem;
}
namespace Thread {
class TaskRunner;
}
}  // namespace QZCore
namespace Game {
class ImageCache;
}

namespace Tracks {

class AudioPreview;

// The name of the cover cache: movies show the cover of a track as "img://cache_albam_art_" + its file.
extern const char* const IMAGE_CACHE_IDENT;

class TrackManager {
public:
    TrackManager();
    // Waits for a load still running (it writes into this object), unmounts "TRACK:/", frees the tracks
    // and the cover cache.
    ~TrackManager();
    TrackManager(const TrackManager&) = delete;
    TrackManager& operator=(const TrackManager&) = delete;

    // Starts the load on the file loader queue; poll IsLoaded. Called once, at start-up.
    void Load();
    // True when no load runs (also before the first Load); notices a finished load.
    bool IsLoaded();

    // The tracks in catalogue order (easiest first); false when there are none.
    bool GetTracks(std::vector<TrackConfig*>& trackList) const;
    // The tracks whose style key is exactly `name`, in catalogue order; false when there are none.
    bool GetStyle(const std::string& name, std::vector<TrackConfig*>& trackList) const;
    // The distinct style keys in order of first appearance.
    std::vector<std::string> GetStyles() const;
    const TrackManagerConfig& GetConfig() const { return trackManagerConfig_; }

    // Makes the cover cache (20 covers of the catalogue's cover size), queues every track's cover file and
    // makes the audio preview, which lives as long as the cache.
    void CacheCovers();
    // Destroys the cover cache and the audio preview (stopped first: the menu music gets its level back).
    void FlushCovers();
    bool HasCovers() const { return imageCache_ != nullptr; }
    // True when there is no cover cache or it has read every file.
    bool ImageCacheIsLoaded() const;
    Game::ImageCache* GetImageCache() const { return imageCache_; }

    // Once per frame: the audio preview's fades, then the cover cache's reads.
    void Tick(float dt);

    // The audio preview exists while the covers are cached; without it these do nothing. PlayPreview plays
    // the track folder's "preview.ogg".
    void PlayPreview(TrackConfig* track);
    void StopPreviewAudio();
    void ResetPreviewAudio();
    AudioPreview* GetAudioPreview() const { return audioPreview; }

    // Mounts the disc folder "tracks/" as "TRACK:/" unless it is mounted (run by the load).
    void MountFolders();

    // Runs the load on the loader thread.
    class TrackManagerLoaderTask : public QZCore::Thread::ITask {
    public:
        explicit TrackManagerLoaderTask(TrackManager& manager);
        void Execute() override;

    private:
        bool isFinished_;
        std::vector<TrackConfig*>& trackConfigList_;
        TrackManagerConfig& trackManagerConfig_;
        TrackManager& manager_;
    };

private:
    Game::ImageCache* imageCache_;
    QZCore::Thread::TaskRunner* loadingTaskRunner_;
    std::vector<TrackConfig*> trackConfigList_;
    TrackManagerConfig trackManagerConfig_;
    QZCore::File::IFileSystem* defaultTrackFileSystem;
    AudioPreview* audioPreview;
};

}  // namespace Tracks
