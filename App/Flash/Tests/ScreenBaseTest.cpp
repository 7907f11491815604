// The game movie player and the screen base: fitting to the display, drawing, the call tables walked over the
// class chain, and the 31 common calls with their replies, effects and variables.
#include <map>
#include <memory>
#include <string>

#include "App/DataTracking/DanceItemLists.h"
#include "App/DataTracking/Item.h"
#include "App/DataTracking/ItemList.h"
#include "App/Flash/GameConfigFlash.h"
#include "App/Flash/Tests/FlashFixture.h"
#include "App/Music/MusicManager.h"
#include "App/Sound/SoundManager.h"
#include "App/Speech/SubtitleManager.h"

namespace {

using FlashMovies::AppFlashMovie;
using FlashMovies::FlashMoviePlayer;
using FlashMovies::GameConfigFlash;
using FlashTestSupport::ColourMovie;
using GFxHost::Value;

// A screen class with a table of its own: two rows of one name, a row named like a common call and one named
// like a global call of the screen manager.
class TableScreen : public GameConfigFlash {
public:
    struct CallbackInfo {
        const char* methodName;
        void (TableScreen::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[5];

    TableScreen(const char* file) : GameConfigFlash(file, 3, true) {}
    bool ExternalInterfaceCallback(const std::string& name, const Args& args) override {
        if (Dispatch(this, gCallbackInfo, 5, name, args)) return true;
        return GameConfigFlash::ExternalInterfaceCallback(name, args);
    }
    void First(const Args&) { calls.push_back("first"); }
    void Second(const Args&) { calls.push_back("second"); }
    void OwnPlatform(const Args&) { SetExternalInterfaceRetVal(QZCore::Scaleform::ASValue("own")); }
    void OwnNavEvent(const Args&) { calls.push_back("own NavEvent"); }
    void OwnCursorTimer(const Args& args) { calls.push_back("own StartCursorTimer " + std::to_string(args.size())); }
    std::vector<std::string> calls;
};

const TableScreen::CallbackInfo TableScreen::gCallbackInfo[5] = {
    {"Twice", &TableScreen::First},
    {"Twice", &TableScreen::Second},
    {"GetPlatform", &TableScreen::OwnPlatform},
    {"NavEvent", &TableScreen::OwnNavEvent},
    {"StartCursorTimer", &TableScreen::OwnCursorTimer},
};

// The effects manager as the screens see it: remembers the last start and which looping effects would play.
class RecordingSounds : public Sound::Manager {
public:
    struct SfxRequest {
        std::string name;
        float position = 0.5f;
        int oneOnly = 0;
        bool looping = false;
        unsigned long stripIndex = 0;
    };
    bool DoSfx(const std::string& sfxName, float soundPostion, int oneOnly, bool looping,
               unsigned long stripIndex) override {
        last = SfxRequest{sfxName, soundPostion, oneOnly, looping, stripIndex};
        ++starts;
        if (looping) paused[sfxName] = false;
        return true;
    }
    bool StopSfx(const std::string& sfxName) override { return paused.erase(sfxName) != 0; }
    bool FadeOutSfx(const std::string& sfxName, float) override { return paused.erase(sfxName) != 0; }
    bool IsSoundPlaying(const std::string& sfxName) override { return paused.count(sfxName) != 0; }
    void Pause(const std::string& sfxName) override {
        if (paused.count(sfxName) != 0) paused[sfxName] = true;
    }
    void Unpause(const std::string& sfxName) override {
        if (paused.count(sfxName) != 0) paused[sfxName] = false;
    }
    bool IsSfxPaused(const std::string& sfxName) const {
        auto it = paused.find(sfxName);
        return it != paused.end() && it->second;
    }

    SfxRequest last;
    unsigned starts = 0;
    std::map<std::string, bool> paused;  // the looping effects still playing, and whether they are paused
};

// Puts a recording effects manager in the game's place for one test. There is one effects manager at a time
// (it keeps the list of sound banks): the game's goes first, and a fresh one takes its place afterwards.
class SoundsInPlace {
public:
    SoundsInPlace() {
        delete Globals::SetSoundManager(nullptr);
        sounds_.reset(new RecordingSounds());
        Globals::SetSoundManager(sounds_.get());
    }
    ~SoundsInPlace() {
        Globals::SetSoundManager(nullptr);
        sounds_.reset();
        Globals::SetSoundManager(new Sound::Manager());
    }
    RecordingSounds& sounds() { return *sounds_; }

private:
    std::unique_ptr<RecordingSounds> sounds_;
};

// Counts the times the subtitle was taken off the screen.
class CountingSubtitleScreen : public Speech::SubtitleScreen {
public:
    void ShowSubtitle(const std::string&, u32) override {}
    void HideSubtitle() override { ++hides; }
    unsigned hides = 0;
};

class ScreenBaseTest : public FlashTestSupport::FlashFixture {
protected:
    std::unique_ptr<AppFlashMovie> Screen(const std::string& file = "flash/screen.swf") {
        AddMovie(file, ColourMovie("808080"));
        std::unique_ptr<AppFlashMovie> screen(new AppFlashMovie(file.c_str(), 3, true));
        WaitLoaded(*screen);
        screen->Advance(0.0f);
        return screen;
    }
};

TEST_F(ScreenBaseTest, ScaleToDeviceFillsAWideDisplayAndLetterboxesANarrowOne) {
    std::unique_ptr<AppFlashMovie> wide = Screen();
    wide->ScaleToDevice(1280, 720);
    const QZCore::Math::Rectangle<float>& r = wide->GetScreenPosition();
    EXPECT_EQ(0.0f, r.x);
    EXPECT_EQ(0.0f, r.y);
    EXPECT_EQ(640.0f, r.width);
    EXPECT_EQ(456.0f, r.height);
    wide.reset();
    app_->device.SetWidescreen(false);
    std::unique_ptr<AppFlashMovie> narrow = Screen("flash/narrow.swf");
    narrow->ScaleToDevice(1280, 720);
    const QZCore::Math::Rectangle<float>& n = narrow->GetScreenPosition();
    EXPECT_EQ(0.0f, n.x);
    EXPECT_EQ(640.0f, n.width);
    EXPECT_FLOAT_EQ(456.0f / 1.3333334f, n.height);
    EXPECT_FLOAT_EQ((456.0f - n.height) * 0.5f, n.y);
    narrow->StretchOnDevice();
    EXPECT_EQ(456.0f, narrow->GetScreenPosition().height);
    EXPECT_EQ(0.0f, narrow->GetScreenPosition().y);
}

TEST_F(ScreenBaseTest, TheLayerDrawsOnlyWhileItsOwnerWantsIt) {
    std::unique_ptr<AppFlashMovie> screen = Screen();
    RecordingRenderer& r = app_->holder.Recorder();
    screen->Render();
    EXPECT_EQ(0u, r.Count("BeginDisplay"));
    screen->renderThisFrame = true;
    screen->Render();
    EXPECT_EQ(1u, r.Count("BeginDisplay"));
}

TEST_F(ScreenBaseTest, TheFirstExactlyEqualRowAnswersThenTheBasesThenNobody) {
    AddMovie("flash/table.swf", ColourMovie("808080"));
    TableScreen screen("flash/table.swf");
    WaitLoaded(screen);
    screen.Advance(0.0f);
    LoadManager();  // the manager is the loader's global handler from now on
    Call(screen, "Twice");
    EXPECT_EQ(std::vector<std::string>{"first"}, screen.calls);
    EXPECT_EQ("\"own\"", Call(screen, "GetPlatform").ToString());  // own row before the common one
    EXPECT_EQ("undefined", Call(screen, "getplatform").ToString());  // letter case matters
    EXPECT_EQ("\"Yes\"", Call(screen, "IsWidescreen").ToString());  // the common table, two classes down
    EXPECT_EQ("1", Call(screen, "GetNumberOfPlayers").ToString());  // the set-up table
    // The screen manager's calls come before any screen's table.
    FlashMovies::FlashNavEvent event{"next", false};
    Manager().AddFlashNavEvent(&event);
    Call(screen, "NavEvent", {Value::Str("next")});
    EXPECT_TRUE(event.occured_);
    // Without arguments "StartCursorTimer" is left to the screen; with four the manager takes it and does nothing.
    Call(screen, "StartCursorTimer");
    Call(screen, "StartCursorTimer", {Value::Num(0), Value::Num(1), Value::Num(1), Value::Num(1)});
    EXPECT_EQ((std::vector<std::string>{"first", "own StartCursorTimer 0"}), screen.calls);
    Manager().RemoveFlashNavEvent(&event);
}

TEST_F(ScreenBaseTest, GetLocalMousePosWritesTheClipsVariablesAndIgnoresAWrongCall) {
    std::unique_ptr<AppFlashMovie> screen = Screen();
    EXPECT_EQ("undefined", Call(*screen, "GetLocalMousePos", {Value::Str("_root.panel"), Value::Num(100),
                                                              Value::Num(50)})
                               .ToString());
    EXPECT_EQ("100", Variable(*screen, "_root.panel.localMouseX"));
    EXPECT_EQ("50", Variable(*screen, "_root.panel.localMouseY"));
    Call(*screen, "GetLocalMousePos", {Value::Str("_root.other")});
    Call(*screen, "GetLocalMousePos");
    Call(*screen, "GetLocalMousePos", {Value::Num(1), Value::Num(2), Value::Num(3)});
    EXPECT_EQ("(unset)", Variable(*screen, "_root.other.localMouseX"));
}

TEST_F(ScreenBaseTest, CommonCallsReplyAsTheMoviesExpect) {
    MakePlayer();
    std::unique_ptr<AppFlashMovie> screen = Screen();
    Prefs().playerIcons[3] = 7;
    Prefs().vanityMode = 2;
    Prefs().danceBar = true;
    Prefs().subtitles = false;
    struct Case {
        const char* call;
        std::vector<Value> args;
        const char* reply;
    };
    const Case cases[] = {
        {"GetPlatform", {}, "\"Wii\""},
        {"IsWidescreen", {}, "\"Yes\""},
        {"TranslateString", {Value::Str("NO.SUCHKEY")}, "\"\""},
        {"TranslateString", {Value::Str("NOKEY")}, "\"\""},
        {"TranslateString", {Value::Str("<A.B>"), Value::Str("<C.D>")}, "undefined"},
        {"TranslateString", {}, "undefined"},
        {"GetLanguage", {}, "\"EnglishUS\""},
        {"GetDanceBar", {}, "true"},
        {"GetSubtitles", {}, "false"},
        {"GetPlayerIcon", {Value::Num(3)}, "7"},
        {"GetPlayerIcon", {Value::Num(9)}, "-1"},
        {"GetPlayerIcon", {Value::Num(-1)}, "-1"},
        {"GetPlayerIcon", {}, "undefined"},
        {"GetPlayerIcon", {Value::Str("3")}, "undefined"},
        {"GetPlayerVisibility", {}, "2"},
        {"IsSfxPlaying", {Value::Str("Loop.ogg")}, "0"},
        {"IsSfxPlaying", {}, "undefined"},
        {"KinectTuner", {}, "undefined"},
        {"Rumble", {Value::Num(1)}, "undefined"},
        {"Speech", {}, "undefined"},
        {"IsSpeechPlaying", {}, "undefined"},
        {"SpeechStop", {}, "undefined"},
        {"SpeechFadeOut", {}, "undefined"},
        {"GetPS3SphereColour", {}, "undefined"},
        {"CreditsEnd", {}, "undefined"},
        {"ASSERT", {}, "undefined"},
        {"DebugTrace", {Value::Str("x")}, "undefined"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.reply, Call(*screen, c.call, c.args).ToString()) << c.call;
}

TEST_F(ScreenBaseTest, VolumesAreStoredAsLevelsWithinTheTableAndReadBackAsPercent) {
    MakePlayer();
    std::unique_ptr<AppFlashMovie> screen = Screen();
    Music::MusicManager& music = *Globals::MusicManager();
    Call(*screen, "SfxSetVolume", {Value::Num(100)});
    EXPECT_EQ(10u, Prefs().sfxVolume);
    Call(*screen, "SpeechSetVolume", {Value::Num(37)});
    EXPECT_EQ(3u, Prefs().voicesVolume);
    Call(*screen, "AdjustMusicLevel", {Value::Num(0)});
    EXPECT_EQ(0u, Prefs().musicVolume);
    EXPECT_EQ(-96.0f, music.GetLevel());
    Call(*screen, "AdjustMusicLevel", {Value::Num(50)});
    EXPECT_EQ(5u, Prefs().musicVolume);
    EXPECT_EQ(-5.0f, music.GetLevel());
    Call(*screen, "GetAudioPrefs");
    EXPECT_EQ("100", Variable(*screen, "_root.sfxVolume"));
    EXPECT_EQ("50", Variable(*screen, "_root.musicVolume"));
    EXPECT_EQ(double(100.0f * (3.0f / 10.0f)), std::stod(Variable(*screen, "_root.speechVolume")));
    EXPECT_NE(30.0, std::stod(Variable(*screen, "_root.speechVolume")));  // 30.000002, as the movies get it
    // Beyond the movie's 0 to 100: the levels stay within the eleven steps.
    Call(*screen, "AdjustMusicLevel", {Value::Num(110)});
    EXPECT_EQ(10u, Prefs().musicVolume);
    EXPECT_EQ(0.0f, music.GetLevel());
    Call(*screen, "SfxSetVolume", {Value::Num(-30)});
    EXPECT_EQ(0u, Prefs().sfxVolume);
    Call(*screen, "SpeechSetVolume", {Value::Num(100000)});
    EXPECT_EQ(10u, Prefs().voicesVolume);
    // Calls without their argument change nothing.
    Call(*screen, "SfxSetVolume");
    Call(*screen, "AdjustMusicLevel", {Value::Str("50")});
    EXPECT_EQ(0u, Prefs().sfxVolume);
    EXPECT_EQ(10u, Prefs().musicVolume);
}

TEST_F(ScreenBaseTest, PreferenceSettersKeepTheirArgumentCounts) {
    MakePlayer();
    std::unique_ptr<AppFlashMovie> screen = Screen();
    static CountingSubtitleScreen subtitles;
    subtitles.hides = 0;
    Globals::SubtitleManager()->SetScreen(&subtitles);
    Prefs().subtitles = true;
    Call(*screen, "SetDanceBar", {Value::Bool(false)});
    EXPECT_FALSE(Prefs().danceBar);
    Call(*screen, "SetDanceBar", {Value::Bool(true), Value::Bool(true)});
    EXPECT_FALSE(Prefs().danceBar);
    Call(*screen, "SetSubtitles", {Value::Bool(true)});
    EXPECT_EQ(0u, subtitles.hides);
    Call(*screen, "SetSubtitles", {Value::Bool(false)});
    EXPECT_FALSE(Prefs().subtitles);
    EXPECT_EQ(1u, subtitles.hides);
    Call(*screen, "SetSubtitles", {});
    EXPECT_EQ(1u, subtitles.hides);
    Call(*screen, "SetPlayerIcon", {Value::Num(2), Value::Num(0x105)});
    EXPECT_EQ(5, Prefs().playerIcons[2]);
    const std::vector<u8> before(Prefs().playerIcons, Prefs().playerIcons + PlayerData::kPlayerSlots);
    Call(*screen, "SetPlayerIcon", {Value::Num(9), Value::Num(1)});
    Call(*screen, "SetPlayerIcon", {Value::Num(-1), Value::Num(1)});
    Call(*screen, "SetPlayerIcon", {Value::Num(1)});
    EXPECT_EQ(before, std::vector<u8>(Prefs().playerIcons, Prefs().playerIcons + PlayerData::kPlayerSlots));
    Call(*screen, "SetPlayerVisibility", {Value::Num(0x1ff)});
    EXPECT_EQ(0xff, Prefs().vanityMode);
    Call(*screen, "SetPlayerVisibility", {Value::Num(1), Value::Num(2)});
    EXPECT_EQ(0xff, Prefs().vanityMode);
}

TEST_F(ScreenBaseTest, SoundCallsReachTheEffectsManager) {
    SoundsInPlace inPlace;
    RecordingSounds& sounds = inPlace.sounds();
    std::unique_ptr<AppFlashMovie> screen = Screen();
    Call(*screen, "Sfx", {Value::Str("Click.ogg")});
    EXPECT_EQ("Click.ogg", sounds.last.name);
    EXPECT_EQ(0.5f, sounds.last.position);
    EXPECT_EQ(0, sounds.last.oneOnly);
    EXPECT_FALSE(sounds.last.looping);
    EXPECT_EQ(2u, sounds.last.stripIndex);
    Call(*screen, "SfxLoop", {Value::Str("Loop.ogg"), Value::Num(160), Value::Num(1), Value::Num(99)});
    EXPECT_EQ(0.25f, sounds.last.position);
    EXPECT_EQ(1, sounds.last.oneOnly);
    EXPECT_TRUE(sounds.last.looping);
    EXPECT_EQ("1", Call(*screen, "IsSfxPlaying", {Value::Str("Loop.ogg")}).ToString());
    Call(*screen, "PauseSfx", {Value::Str("Loop.ogg")});
    EXPECT_TRUE(sounds.IsSfxPaused("Loop.ogg"));
    Call(*screen, "UnpauseSfx", {Value::Str("Loop.ogg")});
    EXPECT_FALSE(sounds.IsSfxPaused("Loop.ogg"));
    Call(*screen, "SfxFadeOut", {Value::Str("Loop.ogg")});  // needs its time
    EXPECT_TRUE(sounds.IsSoundPlaying("Loop.ogg"));
    Call(*screen, "SfxFadeOut", {Value::Str("Loop.ogg"), Value::Num(0.5)});
    EXPECT_FALSE(sounds.IsSoundPlaying("Loop.ogg"));
    const unsigned started = sounds.starts;
    Call(*screen, "Sfx");
    Call(*screen, "SfxLoop", {Value::Num(3)});
    Call(*screen, "SfxStop");
    EXPECT_EQ(started, sounds.starts);
}

}  // namespace

namespace {

TEST_F(ScreenBaseTest, CreditsEndMarksTheCreditsViewedInTheProfile) {
    MakePlayer();
    Globals::ItemListManager()->DataBind();
    std::unique_ptr<AppFlashMovie> screen = Screen();
    DataTracking::Item* viewed = Globals::ItemListManager()->GetList(u32(1))->GetItem("viewed_credits");
    ASSERT_NE(nullptr, viewed);
    EXPECT_EQ(0, viewed->Get());
    Call(*screen, "CreditsEnd");
    EXPECT_EQ(1, viewed->Get());
}

}  // namespace
