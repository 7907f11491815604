/*
 * Loads lists of rules in the background and runs them once they have arrived. The constructor
 * hands a loader task to a runner, and polling IsLoaded moves the parsed rules into the list when
 * the runner has finished. Until then the list is empty, so updating or flushing it does nothing.
 * A manager passes each call on to its lists in the order they were added.
 */
#include "App/DataTracking/WatchList.h"

#include "App/DataTracking/WatchListLoaderTask.h"
#include "App/File/AppFileSystem.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"

namespace DataTracking {

WatchList::WatchList(const std::string& name, const std::string& fileName, EffectManager* effectManager,
                     ItemListManager* itemListManager, QZCore::File::IFileSystem& fileSystem,
                     QZCore::Thread::ITaskQueue* queue)
    : alterCount_(0),
      name_(name),
      loadingTask_(new WatchListLoaderTask(fileName, fileSystem, effectManager, itemListManager)),
      runner_(nullptr),
      effectManager_(effectManager),
      itemListManager_(itemListManager) {
    runner_ = new QZCore::Thread::TaskRunner(loadingTask_, queue);
}

WatchList::~WatchList() {
    // A task still running is told to stop and deleted by its queue.
    delete runner_;
}

// A null runner marks the rules as already taken over, so later polls return true at once. The
// rules are moved out before the runner is deleted, and the task pointer is dropped along with it.
bool WatchList::IsLoaded() {
    if (runner_ == nullptr) return true;
    if (!runner_->IsFinished()) return false;
    watches_ = std::move(loadingTask_->GetWatches());
    delete runner_;
    runner_ = nullptr;
    loadingTask_ = nullptr;
    return true;
}

void WatchList::Update() {
    // An effect may write an item that another rule watches: a later rule sees the write in this
    // pass, an earlier one at the next Update.
    for (Watch& watch : watches_) watch.Update();
    alterCount_ = 0;
}

void WatchList::FlushAlterCounts() {
    for (Watch& watch : watches_) watch.FlushAlterCounts();
}

bool WatchListManager::IsLoaded() {
    bool loaded = true;
    // The call stands left of && so that each list is polled. The other way round, one unfinished
    // list would keep those after it from taking over their rules.
    for (WatchList* list : watchLists_) loaded = list->IsLoaded() && loaded;
    return loaded;
}

void WatchListManager::DataBind() {
    for (WatchList* list : watchLists_) list->DataBind();
}

void WatchListManager::Update() {
    for (WatchList* list : watchLists_) list->Update();
}

size_t WatchListManager::GetRuleCount() const {
    size_t count = 0;
    for (const WatchList* list : watchLists_) count += list->GetWatches().size();
    return count;
}

const char* const DanceWatchListManager::kRuleFile = "WatchLists/awards.xml";

DanceWatchListManager::DanceWatchListManager(EffectManager* effectManager, ItemListManager* itemListManager)
    : DanceWatchListManager(effectManager, itemListManager, *Globals::FileSystem(), Globals::FileLoaderQueue()) {}

DanceWatchListManager::DanceWatchListManager(EffectManager* effectManager, ItemListManager* itemListManager,
                                             QZCore::File::IFileSystem& fileSystem, QZCore::Thread::ITaskQueue* queue)
    : achievementWatchList_(
          new AchievementWatchList("achievement", kRuleFile, effectManager, itemListManager, fileSystem, queue)) {
    AddList(achievementWatchList_);
}

// The base class keeps plain pointers and deletes none of them, so the list created in the
// constructor is released here.
DanceWatchListManager::~DanceWatchListManager() { delete achievementWatchList_; }

}  // namespace DataTracking
