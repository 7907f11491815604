#pragma once
#include <string>
#include <vector>

#include "App/DataTracking/Watch.h"

namespace QZCore {
namespace File {
class IFileSystem;
}
namespace Thread {
class ITaskQueue;
class TaskRunner;
}  // namespace Thread
}  // namespace QZCore

namespace DataTracking {

class WatchListLoaderTask;

// A named list of rules read from one rule file in the background.
class WatchList {
public:
    // Starts reading the file on the queue (at once without a queue).
    WatchList(const std::string& name, const std::string& fileName, EffectManager* effectManager,
              ItemListManager* itemListManager, QZCore::File::IFileSystem& fileSystem,
              QZCore::Thread::ITaskQueue* queue);
    virtual ~WatchList();
    WatchList(const WatchList&) = delete;
    WatchList& operator=(const WatchList&) = delete;

    virtual void DataBind() = 0;

    const std::string& GetName() const { return name_; }
    // Polled until true: takes the rules over once the file has been read.
    bool IsLoaded();
    // Every rule in file order.
    void Update();
    void FlushAlterCounts();
    const std::vector<Watch>& GetWatches() const { return watches_; }

protected:
    std::vector<Watch> watches_;
    u32 alterCount_;
    std::string name_;
    WatchListLoaderTask* loadingTask_;
    QZCore::Thread::TaskRunner* runner_;
    EffectManager* effectManager_;
    ItemListManager* itemListManager_;
};

// The award rules, named "achievement"; binding forgets what the rules have seen.
class AchievementWatchList : public WatchList {
public:
    using WatchList::WatchList;
    void DataBind() override { FlushAlterCounts(); }
};

// The watch lists in the order added (not owned).
class WatchListManager {
public:
    WatchListManager() = default;
    virtual ~WatchListManager() {}
    WatchListManager(const WatchListManager&) = delete;
    WatchListManager& operator=(const WatchListManager&) = delete;

    void AddList(WatchList* list) { watchLists_.push_back(list); }
    // Every list has its rules (true without lists).
    bool IsLoaded();
    void DataBind();
    // Once a frame on the main thread, before the player data's save schedule.
    void Update();
    // Rules of every list.
    size_t GetRuleCount() const;
    const std::vector<WatchList*>& GetLists() const { return watchLists_; }

protected:
    std::vector<WatchList*> watchLists_;
};

// The game's rules: "achievement" from "WatchLists/awards.xml".
class DanceWatchListManager : public WatchListManager {
public:
    static const char* const kRuleFile;

    // Reads the rules through the application file system on the file loader queue.
    DanceWatchListManager(EffectManager* effectManager, ItemListManager* itemListManager);
    DanceWatchListManager(EffectManager* effectManager, ItemListManager* itemListManager,
                          QZCore::File::IFileSystem& fileSystem, QZCore::Thread::ITaskQueue* queue);
    ~DanceWatchListManager() override;

private:
    AchievementWatchList* achievementWatchList_;
};

}  // namespace DataTracking
