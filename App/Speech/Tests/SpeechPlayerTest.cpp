// The voice-line player's scheduling, gap, volume and immediate lines, on the stepped sound device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "App/Speech/SpeechPlayer.h"
#include "App/Speech/SpeechSoundCache.h"
#include "App/Speech/Tests/SpeechFixture.h"
#include "Core/CrossPlat/Sound/SourcePlayer.h"

namespace {

using Speech::SpeechEventTag;
using Speech::SpeechPriority;

// A player whose lines are the names it is given; the protected machinery is opened for the tests.
class TestPlayer : public Speech::SpeechPlayer {
public:
    explicit TestPlayer(std::vector<std::string> names = {}) : SpeechPlayer("en-gb"), names_(std::move(names)) {}
    using SpeechPlayer::AddToEventList;
    using SpeechPlayer::RequestAddSample;

    bool Queue(const std::string& key, s32 frame, s32 window, SpeechPriority priority) {
        SpeechEventTag tag;
        tag.frame = frame;
        tag.window = window;
        tag.priority = priority;
        tag.filename = key;
        return AddToEventList(tag, false);
    }
    std::vector<s32> QueuedFrames() const {
        std::vector<s32> out;
        for (const SpeechEventTag& e : GetEventList()) out.push_back(e.frame);
        return out;
    }

protected:
    void RequestSpeech() override {
        std::string key;
        for (const std::string& name : names_) RequestAddSample(key, name, "");
    }

private:
    std::vector<std::string> names_;
};

class SpeechPlayerTest : public TestSupport::SpeechFixture {};

const float kFrame = 1.0f / 60.0f;

// Lines due in one frame: the highest priority plays, the others leave the list unheard; among equal
// priorities the earlier frame wins; an event with a window may start only within it.
TEST_F(SpeechPlayerTest, TheBestDueLinePlaysAndEveryDueLineLeavesTheList) {
    const std::string a = AddLine("a"), b = AddLine("b"), c = AddLine("c");
    struct Event {
        std::string key;
        s32 frame, window;
        SpeechPriority priority;
    };
    const struct {
        const char* what;
        std::vector<Event> events;
        s32 tickFrame;
        std::string played;  // empty: nothing starts
        std::vector<s32> left;
    } rows[] = {
        {"one frame, tag-based and highest", {{a, 5, -1, Speech::PRI_TAG_BASED}, {b, 5, -1, Speech::PRI_HIGHEST}}, 5, b, {}},
        {"frames 10 and 12, equal priority", {{a, 10, -1, Speech::PRI_SCORE}, {b, 12, -1, Speech::PRI_SCORE}}, 12, a, {}},
        {"a later event stays", {{a, 10, -1, Speech::PRI_SCORE}, {c, 20, -1, Speech::PRI_HIGHEST}}, 12, a, {20}},
        {"window 3 at 100, ticked at 100", {{a, 100, 3, Speech::PRI_TAG_BASED}}, 100, a, {}},
        {"window 3 at 100, ticked at 102", {{a, 100, 3, Speech::PRI_TAG_BASED}}, 102, a, {}},
        {"window 3 at 100, ticked at 103", {{a, 100, 3, Speech::PRI_TAG_BASED}}, 103, "", {}},
        {"window 0 never plays", {{a, 7, 0, Speech::PRI_HIGHEST}}, 7, "", {}},
        {"not yet due", {{a, 7, -1, Speech::PRI_HIGHEST}}, 6, "", {7}},
        {"an expired better line does not outvote", {{a, 1, 2, Speech::PRI_HIGHEST}, {b, 4, -1, Speech::PRI_SCORE}}, 4, b, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestPlayer player({"a", "b", "c"});
        Load(player);
        for (const Event& e : row.events) ASSERT_TRUE(player.Queue(e.key, e.frame, e.window, e.priority));
        player.Tick(kFrame, row.tickFrame);
        EXPECT_EQ(!row.played.empty(), player.IsSourcePlaying());
        if (!row.played.empty()) {
            EXPECT_EQ(row.played, player.GetSourceTag().filename);
        }
        EXPECT_EQ(row.left, player.QueuedFrames());
    }
}

// Equal frames: the tag queued last stands first; a tag whose line is not in the cache is refused.
TEST_F(SpeechPlayerTest, QueueingKeepsFrameOrderAndRefusesUnknownLines) {
    const std::string a = AddLine("a"), b = AddLine("b");
    TestPlayer player({"a", "b"});
    Load(player);
    EXPECT_TRUE(player.Queue(a, 30, -1, Speech::PRI_SCORE));
    EXPECT_TRUE(player.Queue(b, 10, -1, Speech::PRI_SCORE));
    EXPECT_TRUE(player.Queue(b, 30, -1, Speech::PRI_SCORE));
    EXPECT_TRUE(player.Queue("", 20, -1, Speech::PRI_SCORE)) << "an empty line is a one-frame event";
    EXPECT_FALSE(player.Queue("Speech/en-gb/z.spx", 5, -1, Speech::PRI_SCORE));
    ASSERT_EQ((std::vector<s32>{10, 20, 30, 30}), player.QueuedFrames());
    auto it = player.GetEventList().begin();
    std::advance(it, 2);
    EXPECT_EQ(b, it->filename);
}

// A line that waits with no window plays once the line before has ended and the gap has passed; one with
// window 0 is removed unheard when the next line starts.
TEST_F(SpeechPlayerTest, AnOpenWindowWaitsBehindAPlayingLine) {
    const std::string a = AddLine("a", 0.3), b = AddLine("b");
    TestPlayer player({"a", "b"});
    Load(player);
    ASSERT_TRUE(player.Queue(a, 0, -1, Speech::PRI_SCORE));
    ASSERT_TRUE(player.Queue(b, 1, -1, Speech::PRI_SCORE));
    ASSERT_TRUE(player.Queue(b, 1, 0, Speech::PRI_HIGHEST));
    player.Tick(kFrame, 0);
    ASSERT_EQ(a, player.GetSourceTag().filename);
    player.Tick(kFrame, 1);
    EXPECT_EQ((std::vector<s32>{1, 1}), player.QueuedFrames()) << "nothing is removed while a line plays";
    PlayOut(player);
    s32 frame = 2;
    player.Tick(kFrame, frame++);
    EXPECT_FALSE(player.IsSourcePlaying());
    EXPECT_EQ((std::vector<s32>{1, 1}), player.QueuedFrames()) << "within the gap the list is untouched";
    while (!player.IsSourcePlaying() && frame < 100) player.Tick(kFrame, frame++);
    EXPECT_EQ(b, player.GetSourceTag().filename);
    EXPECT_EQ(Speech::PRI_SCORE, player.GetSourceTag().priority);
    EXPECT_TRUE(player.GetEventList().empty());
    EXPECT_EQ(15, frame) << "0.2 s after the end, at 60 ticks a second";
}

// 0.1 s after a line ends, a choreography line after a choreography line starts at once; any other pair of
// priorities waits for the 0.2 s gap, and then plays if its window is still open.
TEST_F(SpeechPlayerTest, TheGapIsWaivedOnlyBetweenChoreographyLines) {
    const struct {
        SpeechPriority first, second;
        s32 window;
        bool atOnce;
        bool afterGap;
    } rows[] = {
        {Speech::PRI_TAG_BASED, Speech::PRI_TAG_BASED, -1, true, true},
        {Speech::PRI_SCORE, Speech::PRI_TAG_BASED, -1, false, true},
        {Speech::PRI_TAG_BASED, Speech::PRI_HIGHEST, -1, false, true},
        {Speech::PRI_SCORE, Speech::PRI_TAG_BASED, 1, false, false},
    };
    const std::string a = AddLine("a"), b = AddLine("b");
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.first) + " then " + std::to_string(row.second));
        TestPlayer player({"a", "b"});
        Load(player);
        ASSERT_TRUE(player.Queue(a, 0, -1, row.first));
        player.Tick(0.0f, 0);
        ASSERT_TRUE(player.IsSourcePlaying());
        PlayOut(player);
        player.Tick(0.0f, 1);  // sees the end
        ASSERT_FALSE(player.IsSourcePlaying());
        ASSERT_TRUE(player.Queue(b, 2, row.window, row.second));
        player.Tick(0.1f, 2);
        EXPECT_EQ(row.atOnce, player.IsSourcePlaying());
        if (row.atOnce) continue;
        EXPECT_EQ(1u, player.GetEventList().size()) << "untouched during the gap";
        player.Tick(0.11f, 3);
        EXPECT_EQ(row.afterGap, player.IsSourcePlaying());
        EXPECT_TRUE(player.GetEventList().empty());
    }
}

// The voice volume of the saved player: step 0 plays nothing but shows the subtitle, 10 is 0 dB; without
// player data the step is 4 (-6 dB). The line comes from the centre speaker.
TEST_F(SpeechPlayerTest, LinesPlayAtTheVoiceVolumeFromTheCentre) {
    const std::string a = AddLine("a", 0.2, "Hello there");
    const struct {
        int volume;  // -1: no player data
        bool plays;
        float level;
    } rows[] = {{-1, true, -6.0f}, {0, false, 0.0f}, {4, true, -6.0f}, {10, true, 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.volume);
        std::unique_ptr<TestSupport::ReadyPlayerData> data;
        if (row.volume >= 0) data.reset(new TestSupport::ReadyPlayerData(static_cast<u32>(row.volume), true, *scheduler_));
        TestPlayer player({"a"});
        Load(player);
        AXHost::StartCapture();
        player.StopAndPlaySource(a, 0);
        EXPECT_EQ(row.plays, player.IsSourcePlaying());
        Frames(40);
        const std::vector<s16> tv = AXHost::TakeCapture();
        AXHost::StopCapture();
        int peak = 0;
        bool centred = true;
        for (size_t i = 0; i + 1 < tv.size(); i += 2) {
            peak = std::max(peak, std::abs(static_cast<int>(tv[i])));
            centred = centred && tv[i] == tv[i + 1];
        }
        EXPECT_EQ(row.plays, peak > 0);
        EXPECT_TRUE(centred) << "left and right alike";
        if (row.plays) {
            EXPECT_FLOAT_EQ(row.level, player.GetSourcePlayer()->GetMasterLevel());
        }
        if (data) {
            // The subtitle is handed over whether or not the line is heard.
            ASSERT_EQ(1u, subtitles_->GetTimingData().size());
            EXPECT_EQ("Hello there", subtitles_->GetTimingData()[0].first);
        }
        subtitles_->Reset();
    }
}

// The levels of one line at step 4 and step 10 differ by 6 dB at the speakers.
TEST_F(SpeechPlayerTest, VolumeStepsReachTheSpeakers) {
    const std::string a = AddLine("a", 0.3);
    auto peakAt = [&](u32 volume) {
        TestSupport::ReadyPlayerData data(volume, false, *scheduler_);
        TestPlayer player({"a"});
        Load(player);
        AXHost::StartCapture();
        player.StopAndPlaySource(a, 0);
        PlayOut(player);
        const std::vector<s16> tv = AXHost::TakeCapture();
        AXHost::StopCapture();
        double sum = 0;
        for (size_t i = 0; i < tv.size(); i += 2) sum += static_cast<double>(tv[i]) * tv[i];
        return std::sqrt(sum / static_cast<double>(tv.size() / 2));
    };
    const double full = peakAt(10), four = peakAt(4);
    ASSERT_GT(full, 0.0);
    EXPECT_NEAR(-6.0, 20.0 * std::log10(four / full), 0.5);
}

// An immediate line cuts the line that plays and starts in the same call, whatever the list and the gap.
TEST_F(SpeechPlayerTest, StopAndPlaySourceCutsTheLineThatPlays) {
    const std::string a = AddLine("a", 1.0, "first"), b = AddLine("b", 0.2, "second");
    TestSupport::ReadyPlayerData data(10, true, *scheduler_);
    TestPlayer player({"a", "b"});
    Load(player);
    ASSERT_TRUE(player.Queue(a, 0, -1, Speech::PRI_TAG_BASED));
    ASSERT_TRUE(player.Queue(b, 50, -1, Speech::PRI_TAG_BASED));
    player.Tick(kFrame, 0);
    ASSERT_TRUE(player.IsSourcePlaying());
    Frames(20);
    player.StopAndPlaySource(b, 7);
    EXPECT_TRUE(player.IsSourcePlaying());
    EXPECT_EQ(b, player.GetSourceTag().filename);
    EXPECT_EQ(Speech::PRI_HIGHEST, player.GetSourceTag().priority);
    EXPECT_EQ(7, player.GetSourceTag().frame);
    EXPECT_EQ(0, player.GetSourceTag().window);
    EXPECT_EQ((std::vector<s32>{50}), player.QueuedFrames()) << "the list is not consulted";
    EXPECT_EQ("second", subtitles_->GetTimingData().at(0).first);
    PlayOut(player, 200);  // the short second line, not the long first one
    player.StopAndPlaySource("Speech/en-gb/missing.spx", 8);
    EXPECT_FALSE(player.IsSourcePlaying());
    EXPECT_EQ(b, player.GetSourceTag().filename) << "a line not in the cache changes nothing";
}

// The first event of a new player may start on its first tick; a line that has left the cache since it was
// queued is chosen and leaves the list, silently, without a subtitle.
TEST_F(SpeechPlayerTest, FirstTickAndLinesThatLeftTheCache) {
    const std::string a = AddLine("a"), b = AddLine("b");
    TestSupport::ReadyPlayerData data(10, true, *scheduler_);
    struct Switching : TestPlayer {
        std::vector<std::string> names{"a", "b"};
        void RequestSpeech() override {
            std::string key;
            for (const std::string& n : names) RequestAddSample(key, n, "");
        }
    } player;
    Load(player);
    ASSERT_TRUE(player.Queue(b, 0, -1, Speech::PRI_HIGHEST));
    player.names = {"a"};
    Load(player);
    player.Tick(0.0f, 0);
    EXPECT_FALSE(player.IsSourcePlaying());
    EXPECT_EQ(b, player.GetSourceTag().filename);
    EXPECT_TRUE(player.GetEventList().empty());
    EXPECT_TRUE(subtitles_->GetTimingData().empty());
    ASSERT_TRUE(player.Queue(a, 1, -1, Speech::PRI_SCORE));
    player.Tick(0.0f, 1);
    EXPECT_TRUE(player.IsSourcePlaying()) << "nothing ended: no gap";
}

// Sample keys: the string form keeps the name, the list form keeps the part after the last separator, the
// numbered form counts from first to finish.
TEST_F(SpeechPlayerTest, SampleKeys) {
    TestPlayer player;
    std::string key = "old";
    player.RequestAddSample(key, "Menu/Hi", "UI_Speech/");
    EXPECT_EQ("UI_Speech/Speech/en-gb/Menu/Hi.spx", key);
    std::vector<std::string> list;
    player.RequestAddSample(list, "a\\b/c", "Tracks\\T1\\");
    player.RequestAddSample(list, "x\\y", "");
    player.RequestAddSample(list, "plain", "");
    EXPECT_EQ((std::vector<std::string>{"Tracks/T1/Speech/en-gb/c.spx", "Speech/en-gb/y.spx", "Speech/en-gb/plain.spx"}),
              list);
    list.clear();
    player.RequestAddSample(list, "2MVU%03i", 1, 6, "");
    ASSERT_EQ(6u, list.size());
    EXPECT_EQ("Speech/en-gb/2MVU001.spx", list.front());
    EXPECT_EQ("Speech/en-gb/2MVU006.spx", list.back());
    list.clear();
    player.RequestAddSample(list, "N%i", 3, 2, "");
    EXPECT_TRUE(list.empty()) << "first after finish: none";
    player.RequestAddSample(list, "ABCDEFGHIJKLMN%03i", 7, 7, "");
    EXPECT_EQ((std::vector<std::string>{"Speech/en-gb/ABCDEFGHIJKLMN0.spx"}), list) << "cut to 15 characters";
    EXPECT_EQ("Speech/fr-fr/", Speech::SpeechPlayer::GetPath("fr-fr"));
}

// Lines that are no longer requested leave the cache at the next load; the others keep their sources.
TEST_F(SpeechPlayerTest, ReloadingKeepsOnlyTheRequestedLines) {
    AddLine("a");
    AddLine("b");
    struct Switching : TestPlayer {
        Switching() : TestPlayer() {}
        std::vector<std::string> names;
        void RequestSpeech() override {
            std::string key;
            for (const std::string& n : names) RequestAddSample(key, n, "");
        }
    } player;
    player.names = {"a", "b"};
    Load(player);
    QZCore::Sound::ISource* a = player.GetCache().GetSample("Speech/en-gb/a.spx");
    ASSERT_NE(nullptr, a);
    player.names = {"a"};
    Load(player);
    EXPECT_EQ(a, player.GetCache().GetSample("Speech/en-gb/a.spx"));
    EXPECT_EQ(nullptr, player.GetCache().GetSample("Speech/en-gb/b.spx"));
}

}  // namespace
