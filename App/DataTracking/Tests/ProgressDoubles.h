#pragma once
// Doubles for the award rules and effect systems: the item lists over a record of the test's own, rule
// files in memory, an award service and a social-network service that record what they are given.
#include <memory>
#include <string>
#include <vector>

#include "App/DataTracking/DanceItemLists.h"
#include "App/DataTracking/EffectManager.h"
#include "App/DataTracking/WatchList.h"
#include "App/PlayerData/SaveData.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/RichPresence/IAchievementManager.h"
#include "Core/CrossPlat/RichPresence/IFacebookManager.h"

namespace TestSupport {

class RecordingAwards : public QZCore::RichPresence::IAchievementManager {
public:
    void InitAchievementSystem(const std::string&, QZCore::File::IFileSystem*, QZCore::Thread::ITaskQueue*,
                               QZCore::Thread::ITaskQueue*) override {}
    void AwardAchievement(const std::string& name) override { awarded.push_back(name); }
    void AddAchievementListener() override {}
    void RemoveAchievementListener() override {}
    void* GetAchievementSaveData(u32*) const override { return nullptr; }
    void SetAchievementSaveData(void*, u32) override {}
    void ShutdownAchievementSystem() override {}
    bool DisplayAchievementScreen() override { return true; }

    std::vector<std::string> awarded;
};

class RecordingStories : public QZCore::RichPresence::IFacebookManager {
public:
    void Initialize() override {}
    void Tick(float) override {}
    bool IsPublishingOnline() override { return true; }
    PublishingAllowed IsPublishingAllowed() override { return PA_YES; }
    bool IsPublishingAvalable() override { return true; }
    bool BuildAttachment(const std::string&, const std::string&, const std::string&, const std::string&,
                         QZCore::RichPresence::FacebookAttachment&) override {
        return true;
    }
    int Publish(const std::string&, const QZCore::RichPresence::FacebookAttachment&, const std::string&) override {
        return 1;
    }
    void AddFacebookStory(const QZCore::RichPresence::FacebookStory& story) override {
        facebookStories.push_back(story);
    }
    int GetStoryCount() override { return static_cast<int>(facebookStories.size()); }
    void SetUserMessage(const std::string&) override {}
    const QZCore::RichPresence::FacebookStory* GetLatestStory() override {
        return facebookStories.empty() ? nullptr : &facebookStories.back();
    }
    void ClearLatestStory() override {
        if (!facebookStories.empty()) facebookStories.pop_back();
    }
    const std::list<QZCore::RichPresence::FacebookStory>& Stories() const { return facebookStories; }
};

// The item lists over a zeroed record, the game's effect systems over recording services, and the rules of
// "WatchLists/awards.xml" read at once from memory.
class ProgressBench {
public:
    ProgressBench() : progress() {
        items.DataBind(progress);
        services.items = &items;
        services.awards = [this] { return &awards; };
        services.requestSave = [this] { ++saveRequests; };
        services.facebook = [this] { return &stories; };
    }

    // Reads the rule file and binds the rules, as the start list does.
    void LoadRules(const std::string& xml) {
        files.Add(DataTracking::DanceWatchListManager::kRuleFile, xml);
        effects.reset(new DataTracking::DanceEffectManager(services));
        rules.reset(new DataTracking::DanceWatchListManager(effects.get(), &items, files, nullptr));
        rules->IsLoaded();
        rules->DataBind();
    }
    DataTracking::Item& Item(const char* list, const char* name) {
        return *items.GetList(std::string(list))->GetItem(std::string(name));
    }

    PlayerData::ProgressData progress;
    DataTracking::DanceItemListManager items;
    DataTracking::EffectServices services;
    RecordingAwards awards;
    RecordingStories stories;
    int saveRequests = 0;
    MemoryFileSystem files;
    std::unique_ptr<DataTracking::DanceEffectManager> effects;
    std::unique_ptr<DataTracking::DanceWatchListManager> rules;
};

}  // namespace TestSupport
