/*
 * Loads one movie definition through a task and makes views from it. The constructor hands the
 * LoaderTask to a TaskRunner; until the runner reports it finished, AcquireMovieView and
 * GetMovieDef give null and do not look at the task's movieDef_, which the loading thread may
 * still be writing. The task gives the definition back in its destructor.
 */
#include "Core/CrossPlat/Scaleform/Movie.h"

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Scaleform/Loader.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"
#include "FlashKit/GFxMovie.h"

namespace QZCore {
namespace Scaleform {

Movie::LoaderTask::LoaderTask(const std::string& fileName, Loader& loader, const Display::IDevice& device)
    : ITask("Scaleform::Movie::LoaderTask"),
      fileName_(fileName),
      loader_(loader),
      displayDevice_(device),
      isFinished_(false),
      aborted_(false),
      movieDef_(nullptr),
      refCount_(0) {}

Movie::LoaderTask::~LoaderTask() {
    if (movieDef_) loader_.DestroyMovie(movieDef_);
}

void Movie::LoaderTask::Execute() {
    // Aborted before it starts, the load ends finished with a null definition, so AcquireMovieView
    // keeps returning null. An abort during CreateMovie does not stop it.
    if (!aborted_) movieDef_ = loader_.CreateMovie(fileName_, *displayDevice_.GetScaleformRenderer());
    isFinished_ = true;
}

Movie::Movie(const std::string& fileName, Loader& loader, const Display::IDevice& device, Thread::ITaskQueue* queue)
    : loaderTask_(new LoaderTask(fileName, loader, device)), runner_(nullptr), loader_(&loader) {
    runner_ = new Thread::TaskRunner(loaderTask_, queue);
}

Movie::~Movie() { delete runner_; }

GFxMovieView* Movie::AcquireMovieView() {
    if (!runner_->IsFinished() || !loaderTask_->movieDef_) return nullptr;
    GFxMovieDef::MemoryParams params;
    params.Desc = GMemoryHeap::HeapDesc(0, 16, 8192, 8192, 0xFFFFFFFFu, 0, 0, 0);
    params.HeapLimitMultiplier = 0.25f;
    params.MaxCollectionRoots = 0xFFFFFFFFu;
    params.FramesBetweenCollections = 0xFFFFFFFFu;
    GFxMovieView* view = loaderTask_->movieDef_->CreateInstance(params, false);
    QZ_ASSERT_MSG(view != nullptr, "Flash: cannot create a view of %s", loaderTask_->fileName_.c_str());
    // Counts the views handed out, so each must come back through this movie's ReleaseMovieView,
    // not by a Release of its own.
    ++loaderTask_->refCount_;
    return view;
}

void Movie::ReleaseMovieView(GFxMovieView* view) {
    if (!view) return;
    view->Release();
    --loaderTask_->refCount_;
}

const Display::IDevice& Movie::GetDisplayDevice() const { return loaderTask_->displayDevice_; }

GFxMovieDef* Movie::GetMovieDef() const { return runner_->IsFinished() ? loaderTask_->movieDef_ : nullptr; }

}  // namespace Scaleform
}  // namespace QZCore
