// Subtitles: how texts are cut into timed pieces, and what the screen is asked to show frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "App/Speech/SubtitleManager.h"
#include "App/Speech/Tests/SpeechFixture.h"

namespace {

using Pieces = std::vector<std::pair<std::string, float>>;
using Calls = std::vector<std::string>;

class SubtitleManagerTest : public TestSupport::SpeechFixture {
protected:
    void SetUp() override {
        TestSupport::SpeechFixture::SetUp();
        data_.reset(new TestSupport::ReadyPlayerData(10, true, *scheduler_));
    }
    void TearDown() override {
        data_.reset();
        TestSupport::SpeechFixture::TearDown();
    }
    Speech::SubtitleManager& Subtitles() { return *subtitles_; }
    std::unique_ptr<TestSupport::ReadyPlayerData> data_;
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// The three text forms and where a long text is cut.
TEST_F(SubtitleManagerTest, TextsAreCutIntoTimedPieces) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string a40 = Repeat('a', 40);
    const struct {
        const char* what;
        std::string text;
        float duration;
        Pieces pieces;
    } rows[] = {
        {"short, a line of 2 s stays 5 s", "Hello!", 2.0f, {{"Hello!", 5.0f}}},
        {"short, a line of 7.5 s stays 7.5 s", "Hello!", 7.5f, {{"Hello!", 7.5f}}},
        {"exactly 80 bytes is one piece", a40 + "." + Repeat('b', 39), 8.0f, {{a40 + "." + Repeat('b', 39), 8.0f}}},
        {"81 bytes with one dot: two pieces by bytes",
         a40 + "." + a40,
         8.1f,
         {{a40 + ".", 4.1f}, {a40, 4.0f}}},
        {"three dots end after the third", a40 + "..." + a40, 8.3f, {{a40 + "...", 4.3f}, {a40, 4.0f}}},
        {"the ellipsis ends after its third byte",
         a40 + ellipsis + a40,
         8.3f,
         {{a40 + ellipsis, 4.3f}, {a40, 4.0f}}},
        {"two exclamation marks end after the second", a40 + "!!" + a40, 8.2f, {{a40 + "!!", 4.2f}, {a40, 4.0f}}},
        {"?! stays together", a40 + "?!" + a40, 8.2f, {{a40 + "?!", 4.2f}, {a40, 4.0f}}},
        {"?? ends after each", a40 + "??" + a40, 8.2f, {{a40 + "?", 4.1f}, {"?", 0.1f}, {a40, 4.0f}}},
        {"a colon ends a piece, leading spaces stay", a40 + ": " + Repeat('c', 39), 8.1f,
         {{a40 + ":", 4.1f}, {" " + Repeat('c', 39), 4.0f}}},
        {"timed list", "*3first#2second", 9.0f, {{"first", 3.0f}, {"second", 2.0f}}},
        {"timed list: no digits is 0, signs and spaces are read", "*x# -1y#+2", 1.0f,
         {{"x", 0.0f}, {"y", -1.0f}, {"", 2.0f}}},
        {"timed list: only the asterisk", "*", 1.0f, {{"", 0.0f}}},
        {"empty: nothing", "", 3.0f, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Subtitles().Set(row.text, row.duration);
        const Pieces& got = Subtitles().GetTimingData();
        ASSERT_EQ(row.pieces.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(row.pieces[i].first, got[i].first) << i;
            EXPECT_NEAR(row.pieces[i].second, got[i].second, 1e-4f) << i;
        }
    }
}

// A timed list of 3 s and 2 s: the first piece for 3 s, the second for 2 s, then an empty subtitle; a
// piece whose time runs out exactly on a frame gives way in that frame.
TEST_F(SubtitleManagerTest, PiecesFollowEachOtherThenTheSubtitleClears) {
    Subtitles().Set("*3first#2second", 0.0f);
    EXPECT_TRUE(screen_.Take().empty()) << "nothing before the next tick";
    Subtitles().Tick(0.5f);
    EXPECT_EQ((Calls{"show 1 first"}), screen_.Take());
    Subtitles().Tick(1.0f);
    Subtitles().Tick(1.0f);
    EXPECT_TRUE(screen_.Take().empty());
    Subtitles().Tick(1.0f);  // 3 s since "first" was shown
    EXPECT_EQ((Calls{"show 1 second"}), screen_.Take());
    Subtitles().Tick(1.0f);
    Subtitles().Tick(1.0f);
    EXPECT_EQ((Calls{"show 1 "}), screen_.Take());
    Subtitles().Tick(1.0f);
    EXPECT_TRUE(screen_.Take().empty()) << "idle";
    EXPECT_EQ("", Subtitles().GetLastSubtitle());
}

// A first piece of 0 s shows an empty subtitle and nothing else; a later piece of 0 s stays until the
// next subtitle, and the pieces after it are never shown.
TEST_F(SubtitleManagerTest, PiecesOfNoTime) {
    Subtitles().Set("*0first#2second", 0.0f);
    Subtitles().Tick(0.1f);
    EXPECT_EQ((Calls{"show 1 "}), screen_.Take());
    for (int i = 0; i < 50; ++i) Subtitles().Tick(0.1f);
    EXPECT_TRUE(screen_.Take().empty());

    Subtitles().Set("*1a#0b#3c", 0.0f);
    for (int i = 0; i < 100; ++i) Subtitles().Tick(0.25f);
    EXPECT_EQ((Calls{"show 1 a", "show 1 b"}), screen_.Take());
    Subtitles().Set("Next", 1.0f);
    Subtitles().Tick(0.25f);
    EXPECT_EQ((Calls{"show 1 Next"}), screen_.Take());
}

// Switched off, Set forgets what was queued and shows nothing new; what is on screen stays until the next
// Clear. Clear hides the notification. Until the player data has loaded the tick does nothing.
TEST_F(SubtitleManagerTest, SwitchedOffClearedAndNotYetLoaded) {
    Subtitles().Set("Shown", 1.0f);
    Subtitles().Tick(0.1f);
    Subtitles().Set("Queued", 1.0f);
    data_->Store().GetSavedPlayer()->GetPrefs().subtitles = false;
    Subtitles().Set("Off", 1.0f);
    EXPECT_TRUE(Subtitles().GetTimingData().empty());
    for (int i = 0; i < 100; ++i) Subtitles().Tick(0.1f);
    EXPECT_EQ((Calls{"show 1 Shown", "show 1 "}), screen_.Take()) << "the pending first piece was forgotten";
    Subtitles().Clear();
    EXPECT_EQ((Calls{"hide"}), screen_.Take());

    data_->Store().GetSavedPlayer()->GetPrefs().subtitles = true;
    PlayerData::PlayerData* store = PlayerData::gPlayerData;
    PlayerData::gPlayerData = nullptr;
    Subtitles().Set("Nobody", 1.0f);
    EXPECT_TRUE(Subtitles().GetTimingData().empty()) << "no player data: nothing";
    PlayerData::gPlayerData = store;
    Subtitles().Set("Waits", 1.0f);
    PlayerData::gPlayerData = nullptr;
    Subtitles().Tick(0.1f);
    EXPECT_TRUE(screen_.Take().empty());
    PlayerData::gPlayerData = store;
    Subtitles().Tick(0.1f);
    EXPECT_EQ((Calls{"show 1 Waits"}), screen_.Take());
}

// The tick only looks whether the player data has loaded: asking it would drive its loading.
TEST_F(SubtitleManagerTest, TheTickDoesNotDriveThePlayerDataLoading) {
    data_.reset();
    TestSupport::ReadyPlayerData loading(10, true, *scheduler_, false);
    Subtitles().Set("Waits", 1.0f);
    for (int i = 0; i < 3; ++i) Subtitles().Tick(0.1f);
    EXPECT_FALSE(loading.Store().IsReady());
    EXPECT_TRUE(screen_.Take().empty());
    ASSERT_TRUE(loading.Store().IsLoaded());
    Subtitles().Tick(0.1f);
    EXPECT_EQ((Calls{"show 1 Waits"}), screen_.Take());
}

// Entering the dance moves the piece on screen to the in-game place at once; its pieces go there after.
TEST_F(SubtitleManagerTest, SetInGameMovesTheSubtitle) {
    Subtitles().Set("*1one#1two", 0.0f);
    Subtitles().Tick(0.1f);
    EXPECT_EQ((Calls{"show 1 one"}), screen_.Take());
    Subtitles().SetInGame(true);
    EXPECT_EQ((Calls{"show 1 ", "show 0 one"}), screen_.Take());
    Subtitles().Tick(1.0f);
    EXPECT_EQ((Calls{"show 0 two"}), screen_.Take());
    Subtitles().SetInGame(false);
    EXPECT_EQ((Calls{"show 0 ", "show 1 two"}), screen_.Take());
}

}  // namespace
