#pragma once
#include <mxml.h>

#include <list>
#include <string>

#include "Core/CrossPlat/RichPresence/IAchievementManager.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace Thread {
class IScheduler;
class IThread;
}  // namespace Thread
namespace RichPresence {

// The console keeps no awards of its own: the game holds them. The award list file maps each award name to
// its number here; awarding a name sets that number's flag in the caller's flags (the award flags of the
// saved player record) and tells the receiver, which shows the notification.
class WiiTrophyManager : public IAchievementManager {
public:
    class TrophyEventHandle {
    public:
        virtual ~TrophyEventHandle() {}
        // Called on the general purpose queue's thread.
        virtual void DisplayTrophy(const std::string& name, u32 number) = 0;
    };

    struct TrophyInfo {
        u32 ID_;
        std::string name_;
    };

    WiiTrophyManager(Thread::IScheduler& scheduler, File::IFileSystem& fileSystem);
    ~WiiTrophyManager() override;
    WiiTrophyManager(const WiiTrophyManager&) = delete;
    WiiTrophyManager& operator=(const WiiTrophyManager&) = delete;

    void InitAchievementSystem(const std::string& fileName, File::IFileSystem* fileSystem,
                               Thread::ITaskQueue* loaderQueue, Thread::ITaskQueue* generalQueue) override;
    void AwardAchievement(const std::string& name) override;
    void AddAchievementListener() override {}
    void RemoveAchievementListener() override {}
    void* GetAchievementSaveData(u32* size) const override;
    void SetAchievementSaveData(void* data, u32 size) override;
    void ShutdownAchievementSystem() override;
    bool DisplayAchievementScreen() override { return true; }

    bool IsEnabled(const std::string& name) const;
    void SetTrophyEventHandle(TrophyEventHandle* handle);
    // True once the award list has been read (or found missing).
    bool IsListRead() const;

private:
    class TrophyThreadTask : public Thread::ITask {
    public:
        TrophyThreadTask(File::IFileSystem& fileSystem, WiiTrophyManager& owner);
        void Execute() override;
        static void XmlCallback(mxml_node_t* node, mxml_sax_event_t event, void* data);

        File::IFileSystem* pFileSystem_;
        WiiTrophyManager* pTrophyManager_;
        std::string filename_;
        Thread::ITaskQueue* pTaskQ_;
        volatile bool executing_;
        bool parsingAch_;
        std::string currAchName_;
        s32 currAchID_;

    private:
        void ProcessXML(mxml_node_t* node, mxml_sax_event_t event);
    };

    class TrophyIssueTask : public Thread::ITask {
    public:
        TrophyIssueTask(const std::string& name, WiiTrophyManager& owner, bool* saveData, u32 saveDataSize,
                        TrophyEventHandle* handle);
        void Execute() override;

    private:
        std::string achievementName_;
        WiiTrophyManager* pTrophyManager_;
        bool* saveData_;
        u32 saveDataSize_;
        TrophyEventHandle* eventHandle_;
    };

    void AddTrophy(s32 id, const std::string& name);
    s32 FindTrophy(const std::string& name) const;

    Thread::IScheduler* pScheduler_;
    TrophyThreadTask trophyTask_;
    Thread::IThread* pThread_;
    Thread::ITaskQueue* pGeneralQueue_;
    TrophyEventHandle* eventHandle_;
    std::list<TrophyInfo> trophies_;
    bool* saveData_;
    u32 saveDataSize_;
    bool listRead_;
    // The list is written on the list thread and read on the award thread and the main thread.
    mutable Thread::Mutex mutex_;
};

}  // namespace RichPresence
}  // namespace QZCore
