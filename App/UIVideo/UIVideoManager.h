#pragma once
// The presenter's videos behind the menus. An idle video loops whenever nothing else plays; named
// collections of videos (movie aliases) are made playable by the screen flow's video nodes and started by
// Flash screens. Every video is a folder holding "video.bik" and its choreography project
// "VornProject.vorn", whose "Backdrop" tags switch the menus' camera background. The frames are decoded into
// one shared 640 x 480 bitmap that Flash movies show as "img://pimsa_<w>x<h>". The list of videos is
// "UI_Videos/UIConfig.xml":
//   <AnyRoot> <VideoPathBase>folder</VideoPathBase> <IdleVideo>folder</IdleVideo>
//     <MovieAlias name="alias" playidle="false"> <Video>folder folder ...</Video> </MovieAlias> </AnyRoot>
// (element names exact; only the element opened last counts; a "Video" before any "MovieAlias" is ignored).
//
// Main thread only, but for the configuration, which is read and parsed on the worker queue into the task's
// own collections; the tick takes them over once the queue has let the task go.
#include <mxml.h>

#include <atomic>
#include <string>
#include <vector>

#include "App/Render/IRenderLayer.h"
#include "Core/CrossPlat/Scaleform/ImageLoader.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Util/TickableObject.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace ByteStream {
class IReadAheadManager;
}
namespace File {
class IFileSystem;
}
namespace Graphics {
class IBinkToBitmapPlayer;
class IBitmap;
class IGraphics;
class IRenderer2D;
}  // namespace Graphics
namespace Scaleform {
class Loader;
}
namespace Thread {
class ITaskQueue;
}
namespace Timer {
class IStopwatch;
class ITimer;
}  // namespace Timer
}  // namespace QZCore
namespace FileUtils {
class AppFileSystem;
}
namespace FlashMovies {
class FlashManager;
}
namespace Render {
class ActiveRenderLayers;
}
namespace Speech {
class VornSpeechPlayer;
}
namespace VornProjects {
class Project;
}

namespace Game {

class UIVideoManager : public QZCore::Util::TickableObject,
                       public QZCore::Scaleform::ImageLoader,
                       public Render::IRenderLayer {
public:
    enum eIDLE {
        IDLE_PLAY = 0,
        IDLE_WAIT = 1,
        IDLE_START = 2,
    };
    // The menu background's camera views, as the background movie numbers them.
    enum MenuBackground {
        FMBG_NONE = 0,
        FMBG_CAM_A = 1,
        FMBG_CAM_B = 2,
        FMBG_CAM_C = 3,
        FMBG_CAM_A_ZOOMED = 4,
    };

    struct VideoInfo {
        std::string movieAlias_;
        bool looping_ = false;
        float waitTime_ = 0.0f;  // seconds the request waits before the video may start
    };
    // A collection's identifier (the CRC-32 of its name); the idle video's is 0xFFFFFFFF. A request that
    // starts nothing gets 0, which names no video.
    struct VideoID {
        u32 id_ = 0;
    };

    // One movie alias.
    class VideoCollectionInfo {
    public:
        VideoCollectionInfo(QZCore::Thread::ITaskQueue* queue, QZCore::File::IFileSystem* fileSystem)
            : pQueue_(queue), pFileSystem_(fileSystem) {}
        // A movie not played yet in this cycle, taken out of it; every movie plays once before any plays
        // again. Empty for a collection without movies.
        std::string GetRandomMovie();
        void SetName(const std::string& name) { name_ = name; }
        const std::string& GetName() const { return name_; }

        std::string name_;
        std::vector<std::string> movieNames_;
        std::vector<std::string> playbackCount_;
        VideoID id_;
        QZCore::Thread::ITaskQueue* pQueue_;
        QZCore::File::IFileSystem* pFileSystem_;
        bool playIdle_ = true;
    };

    // One video playing or loading.
    class Video {
    public:
        Video(const VideoInfo& info, const VideoID& id, const std::string& path, bool loadBackgroundChanges);
        // The owner finalises a video before deleting it.
        ~Video();
        Video(const Video&) = delete;
        Video& operator=(const Video&) = delete;

        void Initialise(QZCore::File::IFileSystem* fileSystem, QZCore::Thread::ITaskQueue* queue,
                        QZCore::ByteStream::IReadAheadManager* readAhead, QZCore::Graphics::IGraphics* graphics,
                        QZCore::Graphics::IBitmap* bitmap);
        void Finalise(QZCore::Graphics::IGraphics* graphics);
        // Polled; it also drives the loading.
        bool IsLoaded();
        void Update(float dt);
        void LoadBackgroundChanges();

        struct BackgroundEntry {
            MenuBackground background;
            s32 frame;
        };

        std::string path_;
        std::string filename_;
        QZCore::Graphics::IBinkToBitmapPlayer* pBink_;
        VideoID vidID_;
        bool looping_;
        bool done_;
        float waitTime_;
        VornProjects::Project* pProjectData_;
        Speech::VornSpeechPlayer* pSpeechPlayer_;  // the presenter's lines of the project
        bool triggeredSpeechLoad_;  // everything is loaded and the speech is prepared
        std::vector<BackgroundEntry> backgroundEntries_;
        bool backgroundsLoaded_;
        MenuBackground currentBackground_;
        bool loadBackgroundChanges_;
        bool speechLoaded_;  // the speech's samples were asked for
    };

    class VideoConfigLoaderTask : public QZCore::Thread::ITask {
    public:
        enum XMLTag {
            XML_VIDEO_PATH = 0,
            XML_IDLE_VIDEO = 1,
            XML_TAG_MOVIE_ALIAS = 2,
            XML_TAG_VIDEO = 3,
            XML_TAG_MAX = 4,
        };

        VideoConfigLoaderTask(const std::string& filename, QZCore::File::IFileSystem* fileSystem,
                              QZCore::Thread::ITaskQueue* collectionQueue);
        // Deletes the collections nobody took.
        ~VideoConfigLoaderTask() override;
        void Execute() override;
        // A task not yet run then reads nothing.
        void Abort() override { aborted_ = true; }
        // Parses a configuration held in memory (what Execute does once the file is read).
        void ParseBuffer(const char* buffer, s32 length);

        // Hands the collections over, in file order.
        std::vector<VideoCollectionInfo*> TakeCollections();
        const std::string& GetVideoPath() const { return videoPath_; }
        const std::string& GetIdleVideoPath() const { return idleVideoPath_; }

        static void static_XMLCallback(mxml_node_t* node, mxml_sax_event_t event, void* data);

    private:
        void XMLCallback(mxml_node_t* node, mxml_sax_event_t event);

        bool active_;
        std::string filename_;
        QZCore::File::IFileSystem* pFileSystem_;
        QZCore::Thread::ITaskQueue* pCollectionQueue_;
        std::string videoPath_;
        std::string idleVideoPath_;
        XMLTag currentTag_;
        VideoCollectionInfo* pCurrentInfo_;
        std::vector<VideoCollectionInfo*> collections_;
        std::atomic<bool> aborted_;
    };

    // Stores the services; allocates nothing. The application passes the file loader queue as the queue.
    UIVideoManager(QZCore::Scaleform::Loader* scaleformLoader, Render::ActiveRenderLayers* renderLayers,
                   QZCore::Graphics::IGraphics* graphics, QZCore::Graphics::IRenderer2D* renderer,
                   FileUtils::AppFileSystem* fileSystem, FlashMovies::FlashManager* flashManager,
                   QZCore::ByteStream::IReadAheadManager* readAhead, QZCore::Thread::ITaskQueue* workerQueue,
                   QZCore::Timer::ITimer* timer);
    // Gives everything back.
    ~UIVideoManager() override;
    UIVideoManager(const UIVideoManager&) = delete;
    UIVideoManager& operator=(const UIVideoManager&) = delete;

    // The flow's video nodes: makes a collection's next movie the video to play; "IDLEHINT" only shows the
    // idle video again. RemovePlayableVideo stops or drops the video of that identifier.
    virtual VideoID AddPlayableVideo(const VideoInfo& info);
    virtual void RemovePlayableVideo(VideoID id);
    // Flash screens: a movie of a collection (by folder, or at random); a request waiting already stays.
    virtual bool PlayThisMovie(const std::string& group, const std::string& name, bool playRandomIfNotFound);
    virtual void StopThisMovie(const std::string& alias);

    virtual bool IsIdle() const;
    // The idle video is loaded and the shared bitmap exists.
    virtual bool IsReady() const;
    // Seconds left of the active video: -9999 with none and nothing coming, 9999 while one is coming or
    // loading.
    float GetTimeRemaining() const;
    // Holds (true) or plays (false) the idle video.
    virtual void IdlePause(bool pause);

    // Starts again from the configuration (after ReleaseResources).
    void AllocResources();
    // Gives back every video, the collections, the bitmap and the stopwatch; a configuration load still
    // waiting or running is let go.
    void ReleaseResources();

    // The render layer (priority 0): fetches the active video's frame into the shared bitmap.
    void Render() override;
    // "img://pimsa_<w>x<h>": the shared bitmap at that size (0 x 0 when the address gives none).
    bool LoadImageLoaderImage(const std::string& address, ImageInfo& info) override;

    // What the manager holds, for its owner's checks and tests.
    const std::vector<VideoCollectionInfo*>& GetCollections() const { return videoCollection_; }
    const Video* GetActiveVideo() const { return pActiveVideo_; }
    const Video* GetIdleVideo() const { return pIdleVideo_; }
    const Video* GetNextVideo() const { return pNextVideo_; }
    eIDLE GetIdleMode() const { return IdleMode_; }
    MenuBackground GetCurrentBackground() const { return currentBackground_; }
    const std::string& GetBaseFilepath() const { return baseFilepath_; }
    static VideoID IdForName(const std::string& name);

    // While true, switching between the idle video and another one also switches the menu background.
    bool doCameraSwitch_ = true;

protected:
    // For stand-ins of the manager: no services.
    UIVideoManager();
    void Initialise() override { AllocResources(); }
    void Finalise() override { ReleaseResources(); }
    u32 ObjectTick(float dt) override;
    // Shows the menu background's camera view.
    virtual void SetMenuBackground(MenuBackground background);

private:
    void GetIDForVideoCollection(VideoCollectionInfo* info) { info->id_ = IdForName(info->GetName()); }
    void TakeConfiguration();
    void InitialiseVideo(Video* video);
    // The run's line for a video that starts in front of the idle one, with its collection.
    void PrintVideoStart(const Video& video) const;
    void DeleteVideo(Video*& video);
    void SendBackground(MenuBackground background);
    VideoCollectionInfo* FindCollection(const std::string& name, bool ignoreCase) const;

    eIDLE IdleMode_;
    Video* pNextValidVideo_;
    std::vector<VideoCollectionInfo*> videoCollection_;
    VideoID idleVideoID_;
    Video* pActiveVideo_;
    Video* pNextVideo_;
    Video* pIdleVideo_;
    Video* pFlagDelete_;
    bool doUpdate_;
    bool playIdle_;
    std::string baseFilepath_;
    QZCore::Scaleform::Loader* pScaleformLoader_;
    Render::ActiveRenderLayers* pRenderLayers_;
    FlashMovies::FlashManager* pFlashManager_;
    QZCore::Graphics::IGraphics* pGraphics_;
    QZCore::Graphics::IRenderer2D* pRenderer_;
    QZCore::Timer::IStopwatch* pStopwatch_;
    VideoConfigLoaderTask* pLoaderTask_;
    FileUtils::AppFileSystem* pFileSystem_;
    QZCore::ByteStream::IReadAheadManager* pReadAhead_;
    QZCore::Thread::ITaskQueue* pWorkerQueue_;
    QZCore::Timer::ITimer* pTimer_;
    QZCore::Graphics::IBitmap* pBitmap_;
    bool speechPlayTriggered_;
    MenuBackground currentBackground_;
    Video* flashVideo_;
    bool ignoreBackground;
    bool registered_;
};

// The menu video manager the game runs, over the global services; the caller owns it.
UIVideoManager* CreateUIVideoManager();

}  // namespace Game
