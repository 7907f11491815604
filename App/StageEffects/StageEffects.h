#pragma once
// The stage behind the dancer: the "stage.swf" movie shows a still backdrop picture and cross-fades to the
// next one at the frames the choreography's "Backdrop" tag line names ("SetBackdrop" tags). The pictures
// are listed in "Backdrops/files.xml" of the track folder:
//   <AnyRoot> <nameBG>name name ...</nameBG> <Width>w</Width> <Height>h</Height> </AnyRoot>
// (only those three elements count, wherever they stand). They are read ahead into an image cache, from
// which the movie fetches them as "img://cache_backdrop_image_" + picture path; the movie's
// "_root.crossfade"(picture path, seconds) starts each change.
//
// A backdrop name is a plain name inside the track's "Backdrops/" folder: a name that would lead elsewhere
// (a "..", a leading slash, a mount name with ':') is refused with a message and its picture or change is
// left out. Main thread only, but for the list file, which is read and parsed on the loader queue.
#include <string>
#include <vector>

#include <mxml.h>

#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Util/Types.h"

namespace FlashMovies {
class AppFlashMovie;
}
namespace Game {
class ImageCache;
}
namespace QZCore {
namespace Thread {
class TaskRunner;
}
}  // namespace QZCore
namespace VornProjects {
class Project;
}

namespace App {

extern const char* const BACKDROP_DIR;          // "Backdrops/"
extern const char* const BACKDROP_CACHE_IDENT;  // "backdrop_image"

// True for a name that stays inside the folder it is appended to.
bool IsPlainBackdropName(const std::string& name);

// Reads and parses the backdrop list on the loader queue; the cache is made afterwards on the main thread.
class BackdropListLoaderTask : public QZCore::Thread::ITask {
public:
    BackdropListLoaderTask(const std::string& filename, Game::ImageCache** imageCache, const std::string& filePath,
                           bool useCMPR);
    void Execute() override;
    void Abort() override {}

    // Parses a list held in memory (what Execute does once the file is read).
    void ParseBuffer(const char* buffer, s32 length);
    // Main thread: makes the cache (at least 18 pictures, and one for every listed picture) and starts
    // reading every listed picture into it.
    void CreateCache();

    bool IsFinished() const { return isFinished; }
    const std::vector<std::string>& GetBackdropNames() const { return backdropNames; }
    u32 GetImageWidth() const { return imageWidth; }
    u32 GetImageHeight() const { return imageHeight; }

    static void static_XMLCallback(mxml_node_t* node, mxml_sax_event_t event, void* data);

private:
    void XMLCallback(mxml_node_t* node, mxml_sax_event_t event);

    std::vector<std::string> backdropNames;
    s32 elementType;  // 0 "nameBG", 1 "Width", 2 "Height", 3 none
    bool isFinished;
    std::string filename;
    std::string filePath;
    Game::ImageCache** imageCache;
    u32 imageWidth;
    u32 imageHeight;
    bool sizeRefused;  // a Width or Height that is no size: no picture of the list is read
    bool useCMPR;
};

class StageEffects {
public:
    // One backdrop change: the frame of its tag, the picture's path (its cache key and the name handed to the
    // movie) and the cross-fade length in frames.
    struct BackDrop {
        long m_frame;
        std::string m_name;
        long m_fadeDuration;
    };

    // One channel of backdrop changes, with the pictures' cache.
    class Channel {
    public:
        Channel() {}
        // Lets go of a list load still running and deletes the cache and the changes.
        ~Channel();
        Channel(const Channel&) = delete;
        Channel& operator=(const Channel&) = delete;

        void Initialise(StageEffects* owner, FlashMovies::AppFlashMovie* stageMovie, const std::string& channelName,
                        const VornProjects::Project* project, const std::string& trackPath, bool useCMPR);
        void FindTags(const std::string& channelName, const VornProjects::Project* project);
        void InitialiseJpegList(const std::string& trackPath);
        // The loading steps of state 1.
        void UpdateInit();
        // The channel's step for the frame; `fromUpdate` false is IsLoaded's (frame 0).
        void Step(long movieFrame, bool fromUpdate);
        // The index of the last change whose frame is below `frame`, from the first not yet reached; -1 when none.
        long GetNextBackdrop(long frame) const;
        void StepForwardTo(long frame);

        s32 GetState() const { return currentState; }
        const std::vector<BackDrop*>& GetChanges() const { return m_bgChangeList; }
        Game::ImageCache* GetImageCache() const { return imageCache; }

    private:
        std::vector<BackDrop*> m_bgChangeList;
        long m_movieFrame = -1;
        size_t m_effectIndex = 0;
        FlashMovies::AppFlashMovie* m_stageMovie = nullptr;
        StageEffects* m_owner = nullptr;
        BackdropListLoaderTask* loadingTask = nullptr;
        QZCore::Thread::TaskRunner* loadingTaskRunner = nullptr;
        s32 currentState = 1;  // 1 loading, 3 prefetching, 2 ready
        Game::ImageCache* imageCache = nullptr;
        std::string filePath;
        bool m_useCMPR = true;
    };

    // `path` is the track folder, to which "Backdrops/" is appended; the project must be loaded and outlive
    // the stage effects.
    StageEffects(const VornProjects::Project* project, const std::string& path);
    virtual ~StageEffects();
    StageEffects(const StageEffects&) = delete;
    StageEffects& operator=(const StageEffects&) = delete;

    void Update(float delta, long movieFrame);
    // The channel is ready and the movie has loaded.
    // Whether the backdrop list and its pictures are ready (moves their load along); the stage movie aside.
    bool AreBackdropsReady();
    bool IsLoaded();
    // Shows the stage (render layer 1).
    void Begin();

    const Channel& GetChannel() const { return m_channelList[0]; }
    FlashMovies::AppFlashMovie* GetStageMovie() const { return m_stageMovie; }
    const VornProjects::Project* GetProject() const { return m_vornProject; }
    const std::string& GetTrackPath() const { return m_trackPath; }

protected:
    friend class Channel;
    // Starts the movie's cross-fade to the picture.
    virtual void Crossfade(const std::string& name, float seconds, long frame);

private:
    Channel m_channelList[1];
    const VornProjects::Project* m_vornProject;
    std::string m_trackPath;
    FlashMovies::AppFlashMovie* m_stageMovie;
    bool m_begun;
};

}  // namespace App
