// The choreography speech of the menu videos and the in-dance commentary.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "App/Speech/SpeechSoundCache.h"
#include "App/Speech/Tests/SpeechFixture.h"
#include "App/Speech/TriggerSpeechPlayer.h"
#include "App/Speech/VornSpeechPlayer.h"
#include "App/VornProjects/Project.h"
#include "Core/CrossPlat/Util/Random.h"

namespace {

using Speech::TriggerSpeechPlayer;

class SpeechPlayersTest : public TestSupport::SpeechFixture {};

// A choreography speech player over a project document parsed here, as the project's loader parses it; the
// project object itself never loads (its queue is never run).
class DocumentVornPlayer : public Speech::VornSpeechPlayer {
public:
    DocumentVornPlayer(const std::string& xml, const std::string& folder)
        : VornSpeechPlayer("en-gb", project_), project_((folder + "VornProject.vorn").c_str(), &idle_),
          task_("doc.vorn"), folder_(folder) {
        task_.ParseBuffer(xml.data(), static_cast<s32>(xml.size()));
    }

protected:
    void RequestSpeech() override { RequestSpeechOf(task_.GetProjectData(), folder_); }

private:
    TestSupport::ManualQueue idle_;
    VornProjects::Project project_;
    VornProjects::Project::VornProjectsLoaderTask task_;
    std::string folder_;
};

std::string Segment(int frames) {
    return "<Segment><SourceLength>" + std::to_string(frames) + "</SourceLength><OutputLength>" +
           std::to_string(frames) + "</OutputLength></Segment>";
}
std::string Tag(int frame, const std::string& name, const std::string& data) {
    return "<Tag><FrameNumber>" + std::to_string(frame) + "</FrameNumber><TagName>" + name + "</TagName>" + data +
           "</Tag>";
}
std::string Say(const std::string& sample) {
    return "<CustomData type=\"SayCustomData\"><SampleName>" + sample + "</SampleName></CustomData>";
}
std::string Project(const std::string& line, const std::string& tags) {
    return "<?xml version=\"1.0\"?><VornProject>" + Segment(600) + "<TagStoreEntry><TagLineName>" + line +
           "</TagLineName>" + tags + "</TagStoreEntry></VornProject>";
}

// A "Say" tag at 120 and a "Music" tag at 130 give one event at 120 with window 3, keyed under the
// project's folder; the "Music" tag is dropped so the tags and keys stay aligned.
TEST_F(SpeechPlayersTest, SayTagsBecomeEventsAndOtherTagsAreDropped) {
    AddFile("Menus/Intro/Speech/en-gb/hello.spx");
    DocumentVornPlayer player(Project("Speech", Tag(120, "Say", Say("Lines\\hello")) +
                                                    Tag(130, "Music", "<CustomData type=\"MusicCustomData\">"
                                                                      "<MusicName>m</MusicName></CustomData>") +
                                                    Tag(140, "Say", "<CustomData type=\"MusicCustomData\"/>")),
                              "Menus/Intro/");
    Load(player);
    ASSERT_EQ(1u, player.GetSpeechTags().size()) << "a Say tag without a line's data names nothing";
    EXPECT_EQ((std::vector<std::string>{"Menus/Intro/Speech/en-gb/hello.spx"}), player.GetSpeechFilenames());
    player.PrepareEventList();
    ASSERT_EQ(1u, player.GetEventList().size());
    const Speech::SpeechEventTag& e = player.GetEventList().front();
    EXPECT_EQ(120, e.frame);
    EXPECT_EQ(3, e.window);
    EXPECT_EQ(Speech::PRI_TAG_BASED, e.priority);
    player.Tick(1.0f / 25, 119);
    EXPECT_FALSE(player.IsSourcePlaying());
    player.Tick(1.0f / 25, 121);
    EXPECT_TRUE(player.IsSourcePlaying());
}

// Without a "Speech" tag line the player has no lines, is loaded at once and stays silent.
TEST_F(SpeechPlayersTest, AProjectWithoutSpeechIsSilent) {
    DocumentVornPlayer player(Project("Parts", Tag(10, "Say", Say("x"))), "");
    Load(player);
    player.PrepareEventList();
    EXPECT_TRUE(player.GetEventList().empty());
}

// Two "Say" lines three frames apart, the first longer than that: the second waits for the first to end and
// plays only if that happens within its window.
TEST_F(SpeechPlayersTest, ABackToBackLinePlaysOnlyWithinItsWindow) {
    const struct {
        double firstSeconds;
        bool secondPlays;
    } rows[] = {{0.05, true}, {0.5, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.firstSeconds);
        AddFile("Speech/en-gb/one.spx", row.firstSeconds);
        AddFile("Speech/en-gb/two.spx", 0.1);
        DocumentVornPlayer player(Project("Speech", Tag(100, "Say", Say("one")) + Tag(103, "Say", Say("two"))), "");
        Load(player);
        player.PrepareEventList();
        ASSERT_EQ(2u, player.GetEventList().size());
        bool secondPlayed = false;
        for (s32 frame = 100; frame < 140; ++frame) {
            player.Tick(1.0f / 25, frame);
            if (player.IsSourcePlaying() && player.GetSourceTag().filename == "Speech/en-gb/two.spx")
                secondPlayed = true;
            Frames(14);  // 40 ms of sound a video frame
        }
        EXPECT_EQ(row.secondPlays, secondPlayed);
        EXPECT_TRUE(player.GetEventList().empty());
    }
}

class CommentaryTest : public TestSupport::SpeechFixture {
protected:
    void SetUp() override {
        TestSupport::SpeechFixture::SetUp();
        const struct {
            const char* format;
            int count;
        } families[] = {{"2MVU%03i", 6}, {"2MVD%03i", 6}, {"05VB%03i", 3}, {"15VB%03i", 3},
                        {"05BD%03i", 6}, {"05GD%03i", 12}, {"MIR%03i", 1}};
        for (const auto& f : families) {
            for (int i = 1; i <= f.count; ++i) {
                char name[16];
                std::snprintf(name, sizeof(name), f.format, i);
                AddLine(name, 0.3);
            }
        }
    }
    // Ticks the player for `seconds` in frames of 1/10 s.
    static void Run(TriggerSpeechPlayer& player, float seconds) {
        for (float t = 0; t < seconds - 0.001f; t += 0.1f) player.Tick(0.1f, 0);
    }
};

// The families in table order: 37 lines, all in the cache.
TEST_F(CommentaryTest, TheFamiliesAreRequested) {
    TriggerSpeechPlayer player("en-gb");
    Load(player);
    const size_t sizes[] = {6, 6, 3, 3, 6, 12};
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(sizes[kind], player.GetFamily(static_cast<Speech::TriggerdSpeech>(kind)).size()) << kind;
    EXPECT_EQ("Speech/en-gb/05GD012.spx", player.GetFamily(Speech::TRIGGER_70_TO_85).back());
    EXPECT_EQ("Speech/en-gb/MIR001.spx", player.GetMirroringReminder());
    EXPECT_NE(nullptr, player.GetCache().GetSample("Speech/en-gb/15VB003.spx"));
}

// Commentary comes at most once per 15 s: asked at 14.9 s nothing plays; at 15.1 s one line of the family;
// asked again 10 s later nothing.
TEST_F(CommentaryTest, LinesComeAtMostOnceEveryFifteenSeconds) {
    TriggerSpeechPlayer player("en-gb");
    Load(player);
    QZCore::Util::SRand(7);
    Run(player, 14.9f);
    player.Play(Speech::TRIGGER_LESS_THAN_30, -1, 0);
    EXPECT_FALSE(player.IsSourcePlaying());
    EXPECT_NEAR(14.9f, player.GetLastChatTime(), 1e-4f) << "a refused ask does not restart the wait";
    Run(player, 0.2f);
    player.Play(Speech::TRIGGER_LESS_THAN_30, -1, 0);
    ASSERT_TRUE(player.IsSourcePlaying());
    const auto& family = player.GetFamily(Speech::TRIGGER_LESS_THAN_30);
    EXPECT_NE(family.end(), std::find(family.begin(), family.end(), player.GetSourceTag().filename));
    EXPECT_EQ(Speech::PRI_HIGHEST, player.GetSourceTag().priority);
    EXPECT_EQ(0.0f, player.GetLastChatTime());
    PlayOut(player);
    Run(player, 10.0f);
    player.Play(Speech::TRIGGER_30_TO_50, -1, 0);
    EXPECT_FALSE(player.IsSourcePlaying());
}

// The mirroring reminder cuts a commentary line at once and does not delay the next one; a kind outside the
// families plays nothing but still restarts the wait.
TEST_F(CommentaryTest, TheReminderCutsAndOtherKindsOnlyRestartTheWait) {
    TriggerSpeechPlayer player("en-gb");
    Load(player);
    Run(player, 15.5f);
    player.Play(Speech::TRIGGER_MISS, -1, 0);
    ASSERT_TRUE(player.IsSourcePlaying());
    Run(player, 0.1f);
    player.Play(Speech::TRIGGER_MIRRORING_REMINDER, -1, 0);
    EXPECT_TRUE(player.IsSourcePlaying());
    EXPECT_EQ("Speech/en-gb/MIR001.spx", player.GetSourceTag().filename);
    EXPECT_NEAR(0.1f, player.GetLastChatTime(), 1e-5f);
    PlayOut(player);
    Run(player, 15.0f);
    player.Play(static_cast<Speech::TriggerdSpeech>(7), -1, 0);
    EXPECT_FALSE(player.IsSourcePlaying());
    EXPECT_EQ(0.0f, player.GetLastChatTime());
}

}  // namespace
