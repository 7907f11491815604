// The saved player record as storage hands it back: the player data's own check (which puts out-of-range
// preferences right in place), the clock question when the last save's date is off, the record taken over,
// then saved again and loaded once more, which must give the same player.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "App/PlayerData/PlayerData.h"
#include "App/PlayerData/SaveData.h"
#include "App/PlayerData/Tests/PlayerDataFakes.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/Exceptions/IException.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"
#include "fuzz/FuzzSupport.h"

namespace {

TestSupport::HostScheduler& Scheduler() {
    static TestSupport::HostScheduler* scheduler = new TestSupport::HostScheduler();
    return *scheduler;
}

struct Store {
    explicit Store(TestSupport::FakeSaveGame& save) : queue(Scheduler()) {
        services.exceptionQueue = &queue;
        services.timer = &timer;
        services.groupText = [](const std::string& group, const std::string& tag) { return group + "/" + tag; };
        services.keyText = [](const std::string& key) { return key; };
        store.reset(new PlayerData::PlayerData(save, services));
    }
    // Loads as the start list does, answering the clock question (if asked) with the choice.
    bool Load(u32 choice) {
        for (int frame = 0; frame < 4; ++frame) {
            if (store->IsLoaded()) return true;
            QZCore::Exceptions::IException* question = queue.AcquireFirstException();
            queue.ReleaseException(question);
            if (question != nullptr) question->Callback(choice);
        }
        return store->IsLoaded();
    }
    PlayerData::SavedPlayer& Player() { return *static_cast<PlayerData::SavedPlayer*>(store->GetPlayer(0)); }

    QZCore::Exceptions::ExceptionQueue queue;
    TestSupport::FakeTimer timer;
    PlayerData::Services services;
    std::unique_ptr<PlayerData::PlayerData> store;
};

void Run(const uint8_t* data, size_t size) {
    TestSupport::FakeSaveGame save;
    save.stored.assign(data, data + size);
    const u32 choice = size > 0 ? data[0] & 1 : 0;
    PlayerData::ProfileData profile;
    PlayerData::PrefsData prefs;
    {
        Store first(save);
        if (!first.Load(choice)) return;
        profile = first.Player().GetProfile();
        prefs = first.Player().GetPrefs();
        if (std::strlen(profile.userName) >= PlayerData::kUserNameSize) std::abort();
        PlayerData::VolumeIdToAttenuation(prefs.musicVolume);
        first.store->ForceSave();
        first.store->Tick(1.0f);
        first.store->Tick(1.0f);
        first.store->IsSaved();
    }
    if (save.stored.size() != PlayerData::kSaveDataSize) return;  // saving was refused
    Store second(save);
    if (!second.Load(0)) {
        std::fprintf(stderr, "a record the game saved does not load again\n");
        std::abort();
    }
    const PlayerData::ProfileData& again = second.Player().GetProfile();
    if (std::strcmp(again.userName, profile.userName) != 0 || again.creationDate != profile.creationDate ||
        second.Player().GetPrefs().musicVolume != prefs.musicVolume) {
        std::fprintf(stderr, "a record the game saved loads back as another player\n");
        std::abort();
    }
}

// The record of a new profile, and one of a player who saved today.
void WriteSeeds(const std::string& folder) {
    TestSupport::FakeTimer timer;
    const u32 today = TestSupport::FakeToday(timer);
    std::vector<u8> fresh = TestSupport::MakeRecord(0, "", 0);
    Fuzz::WriteFile(folder + "/new-profile.bin", fresh.data(), fresh.size());
    std::vector<u8> saved = TestSupport::MakeRecord(today, "Ana", today - 40);
    Fuzz::WriteFile(folder + "/saved-today.bin", saved.data(), saved.size());
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, WriteSeeds, std::string(900, '\0'))
