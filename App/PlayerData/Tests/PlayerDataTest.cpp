#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "App/PlayerData/DateException.h"
#include "App/PlayerData/PlayerData.h"
#include "App/PlayerData/Tests/PlayerDataFakes.h"
#include "Core/CrossPlat/Core/Tests/MinimalPlatApp.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"

using namespace TestSupport;
using PlayerData::SavedPlayer;

namespace {

class NamedApp : public TestSupport::MinimalPlatApp {
public:
    std::string GetConsoleName(bool) override { return name; }
    bool RequestConsoleName(QZCore::Thread::ITaskQueue*, const std::string&, const std::string&) override {
        return ++requests > 1;  // answers on the second frame
    }
    std::string name;
    int requests = 0;
};

class PlayerDataTest : public ::testing::Test {
protected:
    PlayerDataTest() : queue(scheduler) {
        services.exceptionQueue = &queue;
        services.timer = &timer;
        services.groupText = [](const std::string& group, const std::string& tag) { return group + "/" + tag; };
        services.keyText = [](const std::string& key) { return key; };
        services.savingNotification = [this](bool show) { notifications += show ? "+" : "-"; };
        services.resetToCalendar = [this] { ++calendarRequests; };
    }

    // Creates the store (tasks run at once without a queue) and drives loading as the start list does.
    void Create() { store.reset(new PlayerData::PlayerData(save, services)); }
    SavedPlayer* Saved() { return static_cast<SavedPlayer*>(store->GetPlayer(0)); }
    PlayerData::DateException* QueuedQuestion() {
        QZCore::Exceptions::IException* e = queue.AcquireFirstException();
        queue.ReleaseException(e);
        return static_cast<PlayerData::DateException*>(e);
    }
    void Confirm() {
        PlayerData::DateException* q = QueuedQuestion();
        ASSERT_NE(nullptr, q);
        q->Callback(0);
    }
    // Ticks the save schedule in steps of dt for the given seconds.
    void Run(float seconds, float dt = 0.5f) {
        for (float t = 0; t < seconds - 1e-4f; t += dt) store->Tick(dt);
    }

    TestSupport::HostScheduler scheduler;
    QZCore::Exceptions::ExceptionQueue queue;
    FakeTimer timer;
    FakeSaveGame save;
    PlayerData::Services services;
    std::unique_ptr<PlayerData::PlayerData> store;
    std::string notifications;
    int calendarRequests = 0;
};

TEST_F(PlayerDataTest, FirstStartAsksForTheClockThenCreatesAndSavesTheProfile) {
    Create();
    EXPECT_FALSE(store->IsLoaded());  // the default record was never saved: the clock question is up
    EXPECT_FALSE(store->IsReady());
    Confirm();
    ASSERT_TRUE(store->IsLoaded());
    SavedPlayer* p = Saved();
    EXPECT_EQ(std::string(), p->GetProfile().userName);
    EXPECT_EQ(1u, p->GetPrefs().musicVolume);
    EXPECT_TRUE(p->GetPrefs().danceBar);

    ASSERT_TRUE(p->InitialiseAfterCreation());
    EXPECT_STREQ("SYSTEM/PLAYER", p->GetProfile().userName);
    EXPECT_EQ(FakeToday(timer), p->GetProfile().creationDate);
    EXPECT_EQ(15u, p->GetProfile().creationHour);
    store->ForceSave();
    EXPECT_TRUE(store->IsAboutToSave());
    store->Tick(1.0f / 60);
    EXPECT_FALSE(store->IsAboutToSave());
    EXPECT_TRUE(store->IsSaved());

    ASSERT_EQ(PlayerData::kSaveDataSize, save.stored.size());
    PlayerData::SaveData record;
    PlayerData::ReadSaveData(save.stored.data(), &record);
    EXPECT_EQ(PlayerData::kSaveVersion, record.header.ver);
    EXPECT_EQ(FakeToday(timer), record.header.lastSaveDate);
    EXPECT_STREQ("SYSTEM/PLAYER", record.profile.userName);

    // The next start loads it without any question.
    store.reset();
    Create();
    EXPECT_TRUE(store->IsLoaded());
    EXPECT_STREQ("SYSTEM/PLAYER", Saved()->GetProfile().userName);
    EXPECT_EQ(nullptr, QueuedQuestion());
}

TEST_F(PlayerDataTest, ClockQuestionDependsOnTheDaysSinceTheLastSave) {
    const u32 today = FakeToday(timer);
    struct Case {
        u32 lastSave;
        bool asks;
    } cases[] = {{today, false}, {today - 28, false}, {today - 29, true}, {today + 1, true}, {0, true}};
    for (const Case& c : cases) {
        save.stored = MakeRecord(c.lastSave, "Ana", 0);
        Create();
        EXPECT_EQ(!c.asks, store->IsLoaded()) << c.lastSave;
        EXPECT_EQ(c.asks, QueuedQuestion() != nullptr) << c.lastSave;
        store.reset();  // a pending question leaves the queue with the store
        EXPECT_EQ(nullptr, QueuedQuestion());
    }
}

TEST_F(PlayerDataTest, ClockSetBackMovesTheCreationDateBackByTheGapAndADay) {
    const u32 today = FakeToday(timer);
    struct Case {
        u32 lastSave;
        u32 created;
        u32 expected;
    } cases[] = {{today + 5, today + 2, today - 4}, {today + 5, 3, 0}};
    for (const Case& c : cases) {
        save.stored = MakeRecord(c.lastSave, "Ana", c.created);
        Create();
        EXPECT_FALSE(store->IsLoaded());
        Confirm();
        EXPECT_TRUE(store->IsLoaded());
        EXPECT_EQ(c.expected, Saved()->GetProfile().creationDate);
        store.reset();
    }
}

TEST_F(PlayerDataTest, CalendarChoiceLeavesTheQuestionQueuedAndLoadingOpen) {
    Create();
    EXPECT_FALSE(store->IsLoaded());
    PlayerData::DateException* q = QueuedQuestion();
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(2u, q->GetNumChoices());
    EXPECT_EQ("NAND.CONFIRM", q->GetChoiceText(0));
    EXPECT_EQ("NAND.CALENDER", q->GetChoiceText(1));
    EXPECT_EQ("NAND.CONFIRM", q->GetChoiceText(7));
    EXPECT_EQ("NAND.TIME_TITLE", q->GetTitleText());
    // The clock's own date and time, read afresh each time: weekdays and months name their texts from 0
    // (Sunday, January), the day of the month is shown as the player counts it, from 1.
    struct Shown {
        s64 now;
        const char* text;
    } shown[] = {
        {QZCore::Timer::DateTime::DateTimeToTicks(2026, 5, 14, 15, 30, 0),
         "NAND.TIME\n\nSYSTEM.DAY_L_1, 15 SYSTEM.MONTH_L_5 2026\n 15:30:00"},
        {QZCore::Timer::DateTime::DateTimeToTicks(2026, 0, 0, 0, 0, 5),
         "NAND.TIME\n\nSYSTEM.DAY_L_4, 1 SYSTEM.MONTH_L_0 2026\n 0:00:05"},
        {QZCore::Timer::DateTime::DateTimeToTicks(2025, 11, 30, 23, 59, 59),
         "NAND.TIME\n\nSYSTEM.DAY_L_3, 31 SYSTEM.MONTH_L_11 2025\n 23:59:59"},
    };
    const s64 before = timer.now;
    for (const Shown& c : shown) {
        timer.now = c.now;
        EXPECT_EQ(c.text, q->GetMessageText());
    }
    timer.now = before;
    q->Callback(1);
    EXPECT_EQ(1, calendarRequests);
    EXPECT_FALSE(store->IsLoaded());
    EXPECT_EQ(q, QueuedQuestion());
    q->Callback(0);
    EXPECT_EQ(nullptr, QueuedQuestion());
    q->Callback(1);  // a second choice changes nothing
    EXPECT_EQ(1, calendarRequests);
    EXPECT_TRUE(store->IsLoaded());
}

TEST_F(PlayerDataTest, OutOfRangePreferenceKeepsTheProfile) {
    save.stored = MakeRecord(FakeToday(timer), "Ana", 0);
    PlayerData::PutU32(save.stored.data(), PlayerData::SaveLayout::kMusicVolume, 11);
    Create();
    ASSERT_TRUE(store->IsLoaded());
    EXPECT_STREQ("Ana", Saved()->GetProfile().userName);
    EXPECT_EQ(1u, Saved()->GetPrefs().musicVolume);
}

TEST_F(PlayerDataTest, WrongVersionFallsBackToTheDefaults) {
    save.stored = MakeRecord(FakeToday(timer), "Ana", 0);
    PlayerData::PutU32(save.stored.data(), PlayerData::SaveLayout::kVer, 0x11022100);
    Create();
    EXPECT_FALSE(store->IsLoaded());
    Confirm();
    ASSERT_TRUE(store->IsLoaded());
    EXPECT_STREQ("", Saved()->GetProfile().userName);
}

TEST_F(PlayerDataTest, RequestsAreBatchedAndRateLimited) {
    save.stored = MakeRecord(FakeToday(timer), "Ana", 0);
    Create();
    ASSERT_TRUE(store->IsLoaded());
    store->RequestSave();
    Run(1);
    store->RequestSave();
    Run(1);
    store->RequestSave();
    EXPECT_FALSE(store->IsAboutToSave());
    Run(1);
    EXPECT_TRUE(store->IsAboutToSave());  // 2 s or less to go
    Run(1.5f);
    EXPECT_EQ(0, save.flushes);
    Run(0.5f);  // 3 s after the last request
    EXPECT_EQ(1, save.flushes);

    Run(10);
    Saved()->GetPrefs().musicVolume = 7;
    store->RequestSave();
    Run(3);
    EXPECT_FALSE(store->IsAboutToSave());  // held back by the 60 s limit
    Run(46.5f);
    EXPECT_EQ(1, save.flushes);
    Run(0.5f);  // 60 s after the first save began
    EXPECT_EQ(2, save.flushes);
    PlayerData::SaveData record;
    PlayerData::ReadSaveData(save.stored.data(), &record);
    EXPECT_EQ(7u, record.prefs.musicVolume);

    store->ForceSave();  // lifts the limit
    store->Tick(0.016f);
    EXPECT_EQ(3, save.flushes);
}

// A record asked to be saved is given to the save service before its save: at once when the results ask, else when
// the request's start delay ends, while the save itself waits for the 60 s limit; until then the way to a fatal
// screen says that the profile's latest changes are not stored.
TEST_F(PlayerDataTest, ARecordAskedToBeSavedIsGivenOverBeforeItsSave) {
    auto volume = [this] {
        PlayerData::SaveData record;
        PlayerData::ReadSaveData(save.data.data(), &record);
        return record.prefs.musicVolume;
    };
    auto report = [] {
        testing::internal::CaptureStdout();
        PlayerData::PlayerData::ReportNotHandedOver();
        return testing::internal::GetCapturedStdout();
    };
    const std::string unkept = "save: not on the console storage: the profile's latest changes, asked to be saved\n";
    save.stored = MakeRecord(FakeToday(timer), "Ana", 0);
    Create();
    ASSERT_TRUE(store->IsLoaded());
    PlayerData::gPlayerData = store.get();
    Saved()->GetPrefs().musicVolume = 7;
    store->RequestSave();
    EXPECT_EQ(unkept, report());
    store->HandOverNow();
    EXPECT_EQ("", report());
    EXPECT_EQ(7u, volume());
    EXPECT_TRUE(save.needsFlush);
    EXPECT_EQ(0, save.flushes);
    Run(3);
    EXPECT_EQ(1, save.flushes);

    Saved()->GetPrefs().musicVolume = 8;
    store->RequestSave();
    Run(2.5f);
    EXPECT_EQ(7u, volume());
    EXPECT_EQ(unkept, report());
    Run(0.5f);
    EXPECT_EQ(8u, volume());
    EXPECT_EQ("", report());
    EXPECT_EQ(1, save.flushes);  // held back by the limit
    PlayerData::gPlayerData = nullptr;
}

TEST_F(PlayerDataTest, SavingNotificationShownWhileTheSaveRuns) {
    ManualQueue saveQueue;
    services.saveGameQueue = &saveQueue;
    save.stored = MakeRecord(FakeToday(timer), "Ana", 0);
    for (bool disabled : {false, true}) {
        save.disabled = disabled;
        notifications.clear();
        Create();
        EXPECT_FALSE(store->IsLoaded());
        saveQueue.RunAll();
        ASSERT_TRUE(store->IsLoaded());
        EXPECT_EQ(disabled, store->IsSavingDisabled());
        Saved()->GetPrefs().sfxVolume = 9;
        store->ForceSave();
        store->Tick(0.016f);
        EXPECT_FALSE(store->IsSaved());
        store->RequestSave();  // a request while the save runs waits for it and for the 60 s limit
        saveQueue.RunAll();
        EXPECT_TRUE(store->IsSaved());
        EXPECT_EQ(disabled ? "-" : "+-", notifications);  // the flush runs either way; shown only when enabled
        Run(59.5f);
        saveQueue.RunAll();
        EXPECT_EQ(disabled ? "-" : "+-", notifications);
        store.reset();
    }
}

// Each finished save is told once, as stored only when the record reached storage.
TEST_F(PlayerDataTest, EachFinishedSaveTellsWhetherTheRecordIsOnStorage) {
    using Store = PlayerData::PlayerData;
    ManualQueue saveQueue;
    services.saveGameQueue = &saveQueue;
    save.stored = MakeRecord(FakeToday(timer), "Ana", 0);
    Create();
    saveQueue.RunAll();
    ASSERT_TRUE(store->IsLoaded());
    EXPECT_EQ(Store::SAVE_NONE_FINISHED, store->TakeSaveOutcome());  // the load is no save
    u32 volume = 2;
    for (bool disabled : {false, true, false}) {
        save.disabled = disabled;
        Saved()->GetPrefs().sfxVolume = ++volume;
        store->ForceSave();
        store->Tick(0.016f);
        EXPECT_EQ(Store::SAVE_NONE_FINISHED, store->TakeSaveOutcome()) << "the save has not run yet";
        saveQueue.RunAll();
        EXPECT_EQ(disabled ? Store::SAVE_NOT_STORED : Store::SAVE_STORED, store->TakeSaveOutcome()) << volume;
        EXPECT_EQ(Store::SAVE_NONE_FINISHED, store->TakeSaveOutcome());
        PlayerData::SaveData record;
        PlayerData::ReadSaveData(save.stored.data(), &record);
        EXPECT_EQ(!disabled, record.prefs.sfxVolume == volume);
    }
}

// As the program leaves, a save asked for and held back by the 60 s limit is written at once with the
// players as they are then; a running one is waited for, within the time given; nothing asked, nothing done.
TEST_F(PlayerDataTest, LeavingWritesTheSaveHeldBackByTheLimit) {
    using Store = PlayerData::PlayerData;
    struct Case {
        const char* what;
        bool asked;      // a save asked for after the first one
        bool disabled;   // saving is off
        bool queued;     // the save task waits on a queue nobody runs
        Store::LeavingSave outcome;
        int flushes;     // in all, the first save's included
    };
    const Case cases[] = {
        {"held back", true, false, false, Store::LEAVING_STORED, 2},
        {"nothing asked", false, false, false, Store::LEAVING_NOTHING_TO_SAVE, 1},
        {"saving off", true, true, false, Store::LEAVING_NOT_STORED, 2},
        {"storage never answers", true, false, true, Store::LEAVING_UNFINISHED, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualQueue saveQueue;
        services.saveGameQueue = c.queued ? &saveQueue : nullptr;
        save.flushes = 0;
        save.disabled = false;
        save.stored = MakeRecord(FakeToday(timer), "Ana", 0);
        Create();
        saveQueue.RunAll();
        ASSERT_TRUE(store->IsLoaded());
        store->ForceSave();
        store->Tick(0.016f);
        saveQueue.RunAll();
        ASSERT_EQ(1, save.flushes);
        save.disabled = c.disabled;
        Saved()->GetPrefs().musicVolume = 7;
        if (c.asked) store->RequestSave();
        Run(10);
        ASSERT_EQ(1, save.flushes) << "held back while the game runs";
        Saved()->GetPrefs().sfxVolume = 4;  // changed after the request: the leaving save takes it too
        EXPECT_EQ(c.outcome, store->SaveBeforeLeaving(5.0));
        EXPECT_EQ(c.flushes, save.flushes);
        PlayerData::SaveData record;
        PlayerData::ReadSaveData(save.stored.data(), &record);
        const bool stored = c.outcome == Store::LEAVING_STORED;
        EXPECT_EQ(stored ? 7u : 1u, record.prefs.musicVolume);
        EXPECT_EQ(stored, record.prefs.sfxVolume == 4u);
        if (c.outcome != Store::LEAVING_UNFINISHED) {
            EXPECT_EQ(Store::LEAVING_NOTHING_TO_SAVE, store->SaveBeforeLeaving(5.0)) << "nothing left to do";
        }
        store.reset();
    }
}

TEST_F(PlayerDataTest, GuestsAreNamedFromTheUiTexts) {
    services.groupText = [](const std::string&, const std::string& tag) {
        return tag == "GUEST_NUM" ? std::string("Guest %s%d") : std::string("Guest");
    };
    Create();
    EXPECT_TRUE(store->GetPlayer(1)->IsGuest());
    EXPECT_FALSE(store->GetPlayer(0)->IsGuest());
    EXPECT_STREQ("Guest", store->GetPlayer(1)->GetProfile().userName);
    EXPECT_STREQ("Guest %s3", store->GetPlayer(3)->GetProfile().userName);
    EXPECT_STREQ("Guest %s8", store->GetPlayer(8)->GetProfile().userName);
    EXPECT_EQ(nullptr, store->GetPlayer(9));
}

TEST_F(PlayerDataTest, ConsoleNameIsAskedForAndCutToThirtyCharacters) {
    NamedApp app;
    app.name = std::string(40, 'c');
    services.app = &app;
    Create();
    EXPECT_FALSE(store->IsLoaded());
    Confirm();
    ASSERT_TRUE(store->IsLoaded());
    EXPECT_FALSE(Saved()->InitialiseAfterCreation());
    ASSERT_TRUE(Saved()->InitialiseAfterCreation());
    EXPECT_EQ(std::string(30, 'c'), Saved()->GetProfile().userName);
}

}  // namespace
