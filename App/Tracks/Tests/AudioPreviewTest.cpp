// The track audio preview over an in-memory disc and the console's sound device: the menu music plays on the
// global music manager, each video frame ticks the preview and then runs the audio mixer, and the levels are
// read from the voices.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "App/Main/Globals.h"
#include "App/Music/MusicManager.h"
#include "App/Sound/Tests/AudioGlobals.h"
#include "App/Tracks/AudioPreview.h"
#include "App/Tracks/TrackConfigLoader.h"
#include "App/Tracks/TrackManager.h"
#include "Core/CrossPlat/Sound/SourcePlayer.h"

#if !defined(TAVIMO_SAMPLE_DISC_DIR)
#error "The build names the sample disc's folder"
#endif

namespace {

using Tracks::AudioPreview;

const float kFrame = 1.0f / 59.94f;
const float kMenuLevel = -6.0f;
const char* const kA = "tracks/A/preview.ogg";
const char* const kB = "tracks/B/preview.ogg";
const char* const kShort = "tracks/S/preview.ogg";

class AudioPreviewTest : public TestSupport::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        // Lengths differ, so the bytes bound to the preview's voice tell which file plays.
        Files().files["Music/menu.ogg"] = TestSupport::Tone(2, 1.0, 330, 495);
        Files().files[kA] = TestSupport::Tone(2, 4.0, 440, 660);
        Files().files[kB] = TestSupport::Tone(2, 3.0, 550, 825);
        Files().files[kShort] = TestSupport::Tone(2, 1.0, 600, 900);
        Menu()->PreloadFile("Music/menu.ogg");
        ASSERT_TRUE(FramesUntil([&] { return Menu()->IsReady(); }));
        Menu()->SetLooping(true);
        Menu()->SetLevel(kMenuLevel);
        Menu()->Start();
        Frames(2);
    }
    void TearDown() override {
        preview_.reset();
        AudioFixture::TearDown();
    }

    static Music::MusicManager* Menu() { return Globals::MusicManager(); }
    Music::MusicManager* Player() { return preview_->GetMusicManager(); }
    int Opens(const std::string& path) {
        int n = 0;
        for (const std::string& p : Files().opened) n += p == path;
        return n;
    }
    // Video frames: the preview's tick, then the audio of the frame.
    void Tick(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            preview_->Tick(kFrame);
            Frames(1);
        }
    }
    // Ticks until the preview is in `state`, at most `limit` frames; the frames ticked, or -1.
    int TickUntil(u32 state, u32 limit = 600) {
        for (u32 i = 0; i <= limit; ++i) {
            if (preview_->GetFadeState() == state) return static_cast<int>(i);
            Tick();
        }
        return -1;
    }
    // The level of a linear fade in dB after `ticks` frames.
    static float FadeLevel(float from, float to, u32 ticks) {
        const float p = ticks * kFrame * (4.0f / 3.0f);
        return p >= 1.0f ? to : from + (to - from) * p;
    }

    std::unique_ptr<AudioPreview> preview_;
};

// Whatever the screen scrolls through, the last track chosen is the one that plays, once.
TEST_F(AudioPreviewTest, TheLastTrackChosenPlays) {
    struct Request {
        u32 when;  // the state the preview is in when the track is chosen
        const char* file;
    };
    const struct {
        const char* name;
        std::vector<Request> requests;
        const char* plays;
        const char* neverRead;
    } cases[] = {
        {"A, then B during the menu fade-down: only B",
         {{AudioPreview::FadeState_Idle, kA}, {AudioPreview::FadeState_MenuFadingDown, kB}},
         kB,
         nullptr},
        {"A, B and A again while A plays steadily: A, and B is never read",
         {{AudioPreview::FadeState_Idle, kA},
          {AudioPreview::FadeState_PreviewPlaying, kB},
          {AudioPreview::FadeState_PreviewFadingDown, kA}},
         kA,
         kB},
        {"A, B and A again while A fades in: A",
         {{AudioPreview::FadeState_Idle, kA},
          {AudioPreview::FadeState_PreviewFadingUp, kB},
          {AudioPreview::FadeState_PreviewFadingDown, kA}},
         kA,
         nullptr},
        {"A, B and A again while B is read: A",
         {{AudioPreview::FadeState_Idle, kA},
          {AudioPreview::FadeState_PreviewPlaying, kB},
          {AudioPreview::FadeState_WaitingForPreview, kA}},
         kA,
         nullptr},
        {"B while A plays, then B again: B",
         {{AudioPreview::FadeState_Idle, kA},
          {AudioPreview::FadeState_PreviewPlaying, kB},
          {AudioPreview::FadeState_PreviewPlaying, kB}},
         kB,
         nullptr},
        {"A while A plays: nothing changes",
         {{AudioPreview::FadeState_Idle, kA}, {AudioPreview::FadeState_PreviewPlaying, kA}},
         kA,
         kB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Files().opened.clear();
        preview_.reset(new AudioPreview());
        for (const Request& r : c.requests) {
            ASSERT_LE(0, TickUntil(r.when));
            preview_->PlayPreview(r.file);
        }
        ASSERT_LE(0, TickUntil(AudioPreview::FadeState_PreviewPlaying));
        EXPECT_EQ(c.plays, preview_->GetCurrentTrack());
        EXPECT_EQ("", preview_->GetRequestedTrack());
        EXPECT_EQ(Files().files[c.plays].size(), Player()->GetBoundPieceBytes());
        if (c.neverRead) {
            EXPECT_EQ(0, Opens(c.neverRead));
        }
        Frames(2);
        EXPECT_FALSE(Player()->IsStopped());
        EXPECT_EQ(Gain(kMenuLevel), VoiceGains(Player()->GetPlayer()).level);
        EXPECT_EQ(1, Menu()->GetPauseCount());
        // Asking for the file that plays changes nothing.
        preview_->PlayPreview(c.plays);
        EXPECT_EQ(AudioPreview::FadeState_PreviewPlaying, preview_->GetFadeState());
        preview_.reset();
        EXPECT_EQ(0, Menu()->GetPauseCount());
        EXPECT_FLOAT_EQ(kMenuLevel, Menu()->GetLevel());
    }
}

// The menu music fades down and pauses; the first preview starts silent and fades up; when it ends by itself
// it fades out and the menu music is back at its level 1.5 s (90 frames) later.
TEST_F(AudioPreviewTest, APreviewFadesInAndTheMenuMusicReturns) {
    preview_.reset(new AudioPreview());
    preview_->PlayPreview(kShort);
    Tick(22);
    EXPECT_NEAR(FadeLevel(kMenuLevel, -96.0f, 22), Menu()->GetLevel(), 1e-3);
    EXPECT_EQ(Gain(Menu()->GetLevel()), VoiceGains(Menu()->GetPlayer()).level);
    ASSERT_EQ(23, TickUntil(AudioPreview::FadeState_WaitingForPreview)) << "45 frames of fade";
    EXPECT_EQ(1, Menu()->GetPauseCount());

    // Up to the tick that starts the preview, then the audio of that frame alone: the new player is silent.
    while (preview_->GetFadeState() == AudioPreview::FadeState_WaitingForPreview) {
        preview_->Tick(kFrame);
        if (preview_->GetFadeState() != AudioPreview::FadeState_WaitingForPreview) break;
        Frames(1);
    }
    ASSERT_EQ(AudioPreview::FadeState_PreviewFadingUp, preview_->GetFadeState());
    int loudest = -1;
    for (int i = 0; i < 6; ++i) {
        AXHost::StepFrames(1);
        loudest = std::max(loudest, VoiceGains(Player()->GetPlayer()).level);
    }
    EXPECT_EQ(Gain(-96.0f), loudest) << "the preview's voice before its first fade step";
    Frames(1);
    Tick(30);
    EXPECT_NEAR(FadeLevel(-96.0f, kMenuLevel, 30), preview_->GetPlayingLevel(), 1e-3);
    EXPECT_EQ(Gain(preview_->GetPlayingLevel()), VoiceGains(Player()->GetPlayer()).level);

    // It plays to its end.
    ASSERT_LE(0, TickUntil(AudioPreview::FadeState_PreviewPlaying));
    ASSERT_LE(0, TickUntil(AudioPreview::FadeState_PreviewFadingDown));
    EXPECT_EQ(1, Menu()->GetPauseCount());
    EXPECT_EQ(45, TickUntil(AudioPreview::FadeState_MenuFadingUp));
    EXPECT_EQ(0, Menu()->GetPauseCount());
    EXPECT_EQ("", preview_->GetCurrentTrack());
    Tick(44);
    EXPECT_NEAR(FadeLevel(-96.0f, kMenuLevel, 44), Menu()->GetLevel(), 1e-3);
    EXPECT_LT(Menu()->GetLevel(), kMenuLevel);
    Tick();
    EXPECT_EQ(AudioPreview::FadeState_Idle, preview_->GetFadeState());
    EXPECT_FLOAT_EQ(kMenuLevel, Menu()->GetLevel());
    Frames(1);
    EXPECT_EQ(Gain(kMenuLevel), VoiceGains(Menu()->GetPlayer()).level);
    EXPECT_FALSE(SilentOver(5));
}

// Stopping at any point gives the menu music its level back and resumes it exactly when the preview paused
// it; with the menu music muted nothing happens at all.
TEST_F(AudioPreviewTest, StoppingRestoresTheMenuMusic) {
    const u32 states[] = {AudioPreview::FadeState_MenuFadingDown,    AudioPreview::FadeState_WaitingForPreview,
                          AudioPreview::FadeState_PreviewFadingUp,   AudioPreview::FadeState_PreviewPlaying,
                          AudioPreview::FadeState_PreviewFadingDown, AudioPreview::FadeState_MenuFadingUp};
    for (u32 state : states) {
        SCOPED_TRACE(state);
        preview_.reset(new AudioPreview());
        preview_->PlayPreview(kShort);
        ASSERT_LE(0, TickUntil(state));
        preview_->Stop();
        EXPECT_EQ(AudioPreview::FadeState_Idle, preview_->GetFadeState());
        EXPECT_EQ(0, Menu()->GetPauseCount());
        EXPECT_FLOAT_EQ(kMenuLevel, Menu()->GetLevel());
        EXPECT_TRUE(FramesUntil([&] { return Player()->IsStopped(); }, 20));
        Frames(3);
        EXPECT_EQ(Gain(kMenuLevel), VoiceGains(Menu()->GetPlayer()).level);
        Tick(5);
        EXPECT_EQ(AudioPreview::FadeState_Idle, preview_->GetFadeState());
        preview_.reset();
    }

    Menu()->SetLevel(-96.0f);
    Files().opened.clear();
    preview_.reset(new AudioPreview());
    preview_->PlayPreview(kA);
    Tick(60);
    EXPECT_EQ(AudioPreview::FadeState_Idle, preview_->GetFadeState());
    EXPECT_EQ(0, Opens(kA));
    EXPECT_FLOAT_EQ(-96.0f, Menu()->GetLevel());
    EXPECT_EQ(0, Menu()->GetPauseCount());
}

// The catalogue makes the preview with its covers, ticks it, forwards the screen's calls and stops it with
// the covers.
TEST_F(AudioPreviewTest, TheCatalogueForwardsToItsPreview) {
    std::vector<Tracks::TrackConfig*> tracks;
    const std::string folder = "tracks/A/", file = folder + "config.xml";
    Tracks::TrackConfigLoader loader(tracks, folder, file);
    const std::string xml = "<TrackConfig><Track name=\"A\"/></TrackConfig>";
    loader.ParseBuffer(xml.data(), static_cast<s32>(xml.size()));
    ASSERT_EQ(1u, tracks.size());
    {
        Tracks::TrackManager catalogue;
        catalogue.PlayPreview(tracks[0]);  // no covers, no preview: nothing to play to
        catalogue.StopPreviewAudio();
        catalogue.ResetPreviewAudio();
        EXPECT_EQ(nullptr, catalogue.GetAudioPreview());

        catalogue.CacheCovers();
        AudioPreview* preview = catalogue.GetAudioPreview();
        ASSERT_NE(nullptr, preview);
        Menu()->SetLevel(-10.0f);
        catalogue.ResetPreviewAudio();
        EXPECT_FLOAT_EQ(-10.0f, preview->GetPlayingLevel());
        catalogue.PlayPreview(tracks[0]);
        EXPECT_EQ(kA, preview->GetRequestedTrack());
        for (int i = 0; i < 600 && preview->GetFadeState() != AudioPreview::FadeState_PreviewPlaying; ++i) {
            catalogue.Tick(kFrame);
            Frames(1);
        }
        ASSERT_EQ(AudioPreview::FadeState_PreviewPlaying, preview->GetFadeState());
        EXPECT_EQ(kA, preview->GetCurrentTrack());
        EXPECT_EQ(1, Menu()->GetPauseCount());
        catalogue.StopPreviewAudio();
        EXPECT_EQ(0, Menu()->GetPauseCount());
        catalogue.PlayPreview(tracks[0]);
        for (int i = 0; i < 60; ++i) catalogue.Tick(kFrame);
        EXPECT_EQ(1, Menu()->GetPauseCount());
        catalogue.FlushCovers();
        EXPECT_EQ(nullptr, catalogue.GetAudioPreview());
        EXPECT_EQ(0, Menu()->GetPauseCount());
        EXPECT_FLOAT_EQ(-10.0f, Menu()->GetLevel());
        catalogue.CacheCovers();
        catalogue.PlayPreview(tracks[0]);
        catalogue.Tick(kFrame);
    }
    // The catalogue's end stops the preview it still had.
    EXPECT_EQ(0, Menu()->GetPauseCount());
    EXPECT_FLOAT_EQ(-10.0f, Menu()->GetLevel());
    for (Tracks::TrackConfig* t : tracks) delete t;
}

// The sample disc's previews fit the preview player's buffer and play in stereo at the menu music's level.
TEST_F(AudioPreviewTest, TheSampleDiscPreviewsPlay) {
    for (const std::string track : {"CityLights", "MorningGroove"}) {
        SCOPED_TRACE(track);
        std::ifstream in(std::string(TAVIMO_SAMPLE_DISC_DIR) + "/tracks/" + track + "/preview.ogg", std::ios::binary);
        const std::vector<u8> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(data.empty());
        EXPECT_LE(data.size(), 0x4B000u);
        const std::string name = "tracks/" + track + "/preview.ogg";
        Files().files[name] = data;
        preview_.reset();
        preview_.reset(new AudioPreview());
        preview_->PlayPreview(name);
        ASSERT_LE(0, TickUntil(AudioPreview::FadeState_PreviewPlaying));
        Frames(2);
        EXPECT_EQ(data.size(), Player()->GetBoundPieceBytes());
        ASSERT_FALSE(Player()->IsStopped());
        EXPECT_EQ(2u, Player()->GetPlayer()->GetNumChannels());
        EXPECT_EQ(Gain(kMenuLevel), VoiceGains(Player()->GetPlayer(), 1).level);
    }
}

}  // namespace
