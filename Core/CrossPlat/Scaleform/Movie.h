#pragma once
// One movie file loaded in the background into a player definition; hands out views once loaded.
#include <atomic>
#include <string>

#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Util/Types.h"

class GFxMovieDef;
class GFxMovieView;

namespace QZCore {
namespace Display {
class IDevice;
}
namespace Thread {
class ITaskQueue;
class TaskRunner;
}  // namespace Thread
namespace Scaleform {

class Loader;

class Movie {
public:
    // Loads on the queue's thread, or at once without a queue.
    Movie(const std::string& fileName, Loader& loader, const Display::IDevice& device, Thread::ITaskQueue* queue);
    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    // Null until loaded; then a new view the caller gives back with ReleaseMovieView.
    GFxMovieView* AcquireMovieView();
    void ReleaseMovieView(GFxMovieView* view);
    const Display::IDevice& GetDisplayDevice() const;
    // Null until the load has finished.
    GFxMovieDef* GetMovieDef() const;
    Loader& GetLoader() { return *loader_; }

    class LoaderTask : public Thread::ITask {
    public:
        LoaderTask(const std::string& fileName, Loader& loader, const Display::IDevice& device);
        ~LoaderTask() override;
        void Execute() override;
        void Abort() override { aborted_ = true; }

        std::string fileName_;
        Loader& loader_;
        const Display::IDevice& displayDevice_;
        bool isFinished_;
        std::atomic<bool> aborted_;
        GFxMovieDef* movieDef_;
        u32 refCount_;
    };

private:
    LoaderTask* loaderTask_;
    Thread::TaskRunner* runner_;
    Loader* loader_;
};

}  // namespace Scaleform
}  // namespace QZCore
