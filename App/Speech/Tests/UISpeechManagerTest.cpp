// The menu voice-over (Game::UISpeechManager, which lives with the start-up code): its configuration, and the
// lines it loads, plays, replaces and withdraws, on the stepped sound device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Language/Language.h"
#include "App/Main/UISpeechManager.h"
#include "App/Speech/Tests/SpeechFixture.h"
#include "App/Speech/UISpeechPlayer.h"
#include "Core/CrossPlat/Util/Random.h"

namespace {

using Game::UISpeechManager;

const char* const kConfig =
    "<?xml version=\"1.0\"?>\n<UIConfig>\n"
    "  <Audio>ignored</Audio>\n"
    "  <SpeechAlias name=\"early\"><Audio>e1</Audio></SpeechAlias>\n"
    "  <SpeechPathBase>UI_Speech</SpeechPathBase>\n"
    "  <SpeechAlias name=\"trackselect\"><Audio>ts1 ts2</Audio><Audio>\n ts3 </Audio></SpeechAlias>\n"
    "  <SpeechAlias name=\"empty\"></SpeechAlias>\n"
    "  <SpeechAlias><Audio>nameless</Audio></SpeechAlias>\n"
    "  <SpeechPathBase>Other/</SpeechPathBase>\n"
    "  <SpeechAlias name=\"late\"><Audio>l1</Audio></SpeechAlias>\n"
    "  <SpeechAlias name=\"trackselect\"><Audio>dup</Audio></SpeechAlias>\n"
    "</UIConfig>\n";

class UISpeechManagerTest : public TestSupport::SpeechFixture {
protected:
    void SetUp() override {
        TestSupport::SpeechFixture::SetUp();
        language_.reset(new Language::Language(Language::ENGLISHUK));
        ServiceLinks::SetLanguage(language_.get());
        files_.Add(UISpeechManager::kConfigFile, kConfig);
        for (const char* name : {"ts1", "ts2", "ts3"}) AddFile(std::string("UI_Speech/Speech/en-gb/") + name + ".spx", 0.5);
        AddFile("Other/Speech/en-gb/l1.spx", 0.5, "late line");
        AddFile("Speech/en-gb/e1.spx", 0.5);
        manager_.reset(new UISpeechManager(&files_, nullptr, &queue_, nullptr));
        manager_->Tick(0.0f);  // queues the configuration read
        queue_.RunAll();
        manager_->Tick(0.0f);  // takes the aliases over
    }
    void TearDown() override {
        manager_.reset();
        ServiceLinks::SetLanguage(nullptr);
        language_.reset();
        TestSupport::SpeechFixture::TearDown();
    }
    UISpeechManager::SpeechID Request(const std::string& alias) {
        UISpeechManager::SpeechInfo info;
        info.speechAlias_ = alias;
        return manager_->AddPlayableSpeech(info);
    }
    // One frame: the manager's tick, the sound files read, 16 ms of sound.
    void Frame() {
        manager_->Tick(1.0f / 60);
        queue_.RunAll();
        Frames(5);
    }
    // The frame that takes the request up (its file is read after it), then the one that starts it.
    void Start() {
        Frame();
        Frame();
    }
    const UISpeechManager::Audio* Active() const { return manager_->GetActiveSpeech(); }
    bool ActivePlays() const {
        return Active() && Active()->pSpeechPlayer_ && Active()->pSpeechPlayer_->IsSourcePlaying();
    }

    std::unique_ptr<Language::Language> language_;
    std::unique_ptr<UISpeechManager> manager_;
};

// Path bases apply to the aliases after them; an element's text gives a line a word; a path base gets its
// "/"; an alias without a name has the empty name.
TEST_F(UISpeechManagerTest, TheConfigurationNamesAliasesPathsAndLines) {
    const struct {
        const char* name;
        const char* path;
        std::vector<std::string> lines;
    } expected[] = {{"early", "", {"e1"}},
                    {"trackselect", "UI_Speech/", {"ts1", "ts2", "ts3"}},
                    {"empty", "UI_Speech/", {}},
                    {"", "UI_Speech/", {"nameless"}},
                    {"late", "Other/", {"l1"}},
                    {"trackselect", "Other/", {"dup"}}};
    const auto& aliases = manager_->GetCollection();
    ASSERT_EQ(6u, aliases.size());
    auto it = aliases.begin();
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.name, it->name_);
        EXPECT_EQ(e.path, it->uiPath_);
        EXPECT_EQ(e.lines, it->speechNames_);
        if (e.name[0] != '\0') {
            EXPECT_EQ(UISpeechManager::MakeID(e.name).id_, it->id_.id_);
        }
        ++it;
    }
    EXPECT_EQ(UISpeechManager::IDLE_WAIT, manager_->GetIdleMode());
}

// A request loads a random line of the first alias of that name and plays it at once, centred, with its
// subtitle; the player then stays silent.
TEST_F(UISpeechManagerTest, ARequestPlaysOneLineOfItsAlias) {
    QZCore::Util::SRand(3);
    const UISpeechManager::SpeechID id = Request("trackselect");
    EXPECT_EQ(UISpeechManager::MakeID("trackselect").id_, id.id_);
    Start();
    ASSERT_NE(nullptr, Active());
    const std::string key = Active()->pSpeechPlayer_->GetSpeechStorePath();
    EXPECT_EQ(0u, key.find("UI_Speech/Speech/en-gb/ts")) << key;
    EXPECT_TRUE(ActivePlays());
    EXPECT_EQ(UISpeechManager::IDLE_PLAY, manager_->GetIdleMode());
    for (int i = 0; i < 200 && ActivePlays(); ++i) Frame();
    EXPECT_FALSE(ActivePlays());
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_FALSE(ActivePlays()) << "played once";
}

// Unknown aliases and aliases without lines request nothing and answer an ID of no line.
TEST_F(UISpeechManagerTest, AliasesWithNothingToPlayRequestNothing) {
    for (const char* alias : {"nothere", "empty"}) {
        SCOPED_TRACE(alias);
        EXPECT_EQ(0u, Request(alias).id_);
        EXPECT_EQ(nullptr, manager_->GetRequestedSpeech());
        Frame();
        EXPECT_EQ(nullptr, manager_->GetLoadingSpeech());
        EXPECT_EQ(nullptr, Active());
    }
}

// Two requests before the next tick: only the second is played.
TEST_F(UISpeechManagerTest, TheLastOfTwoRequestsPlays) {
    TestSupport::ReadyPlayerData data(10, true, *scheduler_);
    Request("trackselect");
    Request("late");
    Start();
    ASSERT_TRUE(ActivePlays());
    EXPECT_EQ("Other/Speech/en-gb/l1.spx", Active()->pSpeechPlayer_->GetSpeechStorePath());
    EXPECT_EQ("late line", subtitles_->GetTimingData().at(0).first);
}

// A request while a line plays loads in its own player; the old line goes on until the new one has loaded.
TEST_F(UISpeechManagerTest, ANewLineCutsTheOldOnceLoaded) {
    Request("late");
    Start();
    ASSERT_TRUE(ActivePlays());
    const UISpeechManager::Audio* old = Active();
    Request("early");
    manager_->Tick(1.0f / 60);  // the new line's player starts loading; its file is not read yet
    ASSERT_NE(nullptr, manager_->GetLoadingSpeech());
    EXPECT_EQ(old, Active());
    EXPECT_TRUE(ActivePlays());
    queue_.RunAll();
    manager_->Tick(1.0f / 60);
    EXPECT_EQ(nullptr, manager_->GetLoadingSpeech());
    ASSERT_NE(old, Active());
    EXPECT_EQ("Speech/en-gb/e1.spx", Active()->pSpeechPlayer_->GetSpeechStorePath());
    EXPECT_TRUE(ActivePlays());
}

// Withdrawal: the line that plays stops at the next tick; a line loading goes at once; a request not yet
// taken up is dropped, so it never plays after its node; an ID of no line changes nothing.
TEST_F(UISpeechManagerTest, RemovalStopsOrDropsTheLine) {
    UISpeechManager::SpeechID late = Request("late");
    Start();
    ASSERT_TRUE(ActivePlays());
    UISpeechManager::SpeechID none;
    manager_->RemovePlayableSpeech(none);
    UISpeechManager::SpeechID other = UISpeechManager::MakeID("early");
    manager_->RemovePlayableSpeech(other);
    Frame();
    EXPECT_TRUE(ActivePlays());
    manager_->RemovePlayableSpeech(late);
    EXPECT_NE(nullptr, Active()) << "stopped at the next tick";
    manager_->Tick(1.0f / 60);
    EXPECT_EQ(nullptr, Active());

    UISpeechManager::SpeechID early = Request("early");
    manager_->Tick(1.0f / 60);
    ASSERT_NE(nullptr, manager_->GetLoadingSpeech());
    manager_->RemovePlayableSpeech(early);
    EXPECT_EQ(nullptr, manager_->GetLoadingSpeech()) << "a loading line goes at once";

    UISpeechManager::SpeechID waiting = Request("trackselect");
    manager_->RemovePlayableSpeech(waiting);
    EXPECT_EQ(nullptr, manager_->GetRequestedSpeech());
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(nullptr, manager_->GetLoadingSpeech());
    EXPECT_EQ(nullptr, Active()) << "the withdrawn request never plays";
}

// After a dance the configuration is read again into the reader's own list: the aliases the manager walks
// change only on its own tick, once the read is over. Releasing drops the lines and the aliases.
TEST_F(UISpeechManagerTest, ReadingTheConfigurationAgain) {
    Request("late");
    Start();
    ASSERT_TRUE(ActivePlays());
    manager_->ReleaseResources();
    EXPECT_EQ(nullptr, Active());
    EXPECT_TRUE(manager_->GetCollection().empty());
    files_.Add(UISpeechManager::kConfigFile,
               "<UIConfig><SpeechAlias name=\"again\"><Audio>l1</Audio></SpeechAlias></UIConfig>");
    manager_->AllocResources();
    EXPECT_EQ(0u, Request("again").id_) << "nothing is known while the read waits";
    queue_.RunAll();
    EXPECT_TRUE(manager_->GetCollection().empty()) << "the read filled a list of its own";
    manager_->Tick(1.0f / 60);
    ASSERT_EQ(1u, manager_->GetCollection().size());
    EXPECT_EQ("again", manager_->GetCollection().front().name_);

    // A second read asked for while the first still waits replaces it; the manager can go with a read queued.
    manager_->ReleaseResources();
    manager_->AllocResources();
    manager_->AllocResources();
    EXPECT_EQ(1u, queue_.Size());
    manager_.reset();
    EXPECT_EQ(0u, queue_.Size());
}

// A damaged configuration keeps the aliases read before the damage; a missing one gives none.
TEST_F(UISpeechManagerTest, DamagedAndMissingConfigurations) {
    const struct {
        const char* what;
        const char* xml;  // null: no file
        size_t aliases;
    } rows[] = {{"cut short", "<UIConfig><SpeechAlias name=\"a\"><Audio>x</Audio></SpeechAlias><SpeechAlias name=\"b\"><Au", 2},
                {"not XML", "\x01\x02garbage<<<", 0},
                {"missing", nullptr, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.xml) {
            files_.Add(UISpeechManager::kConfigFile, row.xml);
        } else {
            files_.files.erase(UISpeechManager::kConfigFile);
        }
        UISpeechManager manager(&files_, nullptr, &queue_, nullptr);
        manager.Tick(0.0f);
        queue_.RunAll();
        manager.Tick(0.0f);
        EXPECT_EQ(row.aliases, manager.GetCollection().size());
    }
}

}  // namespace
