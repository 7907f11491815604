// The console's dance track calibrating the MotionPlus of the dancing remotes: the console's remotes on the
// remote driver stand-in, the game's controller manager and screen manager, the calibration screen and the
// skip dialog played by the Flash kit stand-in, and the stopwatches on the console's virtual clock, stepped
// one display frame at a time as the game's frame loop steps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Flash/CursorFlash.h"
#include "App/Flash/DialogFlashMovie.h"
#include "App/Flash/Tests/FlashFixture.h"
#include "App/Game/GameConfig.h"
#include "App/Input/GameControllerManagerWii.h"
#include "App/Main/Wii/WiiDanceTrack.h"
#include "ConsoleSdk/OS.h"
#include "Core/Plat/Input/Wii/Tests/InputFixture.h"

namespace {

using GFxHost::Value;

const float kFrame = 1.0f / 59.94f;

// The Flash application of the screen tests, with the console's remotes and the console's timer. The remotes
// go with the application, after the services and before the engine's memory.
class ConsoleFlashApp : public FlashTestSupport::FlashApp {
public:
    ConsoleFlashApp(QZCore::Timer::ITimer& consoleTimer, QZCore::Input::IInputDevices* remotes,
                    std::function<void()> releaseRemotes)
        : FlashApp(true), consoleTimer_(consoleTimer), releaseRemotes_(releaseRemotes) {
        inputDevices = remotes;
    }
    ~ConsoleFlashApp() override { releaseRemotes_(); }
    QZCore::Timer::ITimer* GetTimer() const override { return &consoleTimer_; }

private:
    QZCore::Timer::ITimer& consoleTimer_;
    std::function<void()> releaseRemotes_;
};

class CalibrationTest : public InputFixture {
protected:
    void SetUp() override {
        MakeMemoryThreadSafe();
        InputFixture::SetUp();
        MakeDevices();
        app_ = new ConsoleFlashApp(timer_, devices_.get(), [this] {
            devices_.reset();
            resetPowerOff_.reset();
            scheduler_.reset();
            Host::ScriptPlayer::Instance().Clear();
        });
        Globals::InitiliseGlobals(app_, config_);
        GFxHost::SetRecording(true);
        for (const char* movie :
             {"cursor", "cursor43", "backgrounds", "overlay", "system", "remotecalibration", "dialogmessage"})
            AddMovie(std::string("flash/") + movie + ".swf");
        FlashMovies::FlashManager& screens = *Globals::FlashManager();
        screens.Load();
        ASSERT_TRUE(TestSupport::PollUntil([&] {
            screens.Tick(0.0f);
            return !screens.IsLoading();
        }));
        // The saved player "Ana" and the guests.
        PlayerData::Services services;
        services.saveGameQueue = &saveQueue_;
        services.exceptionQueue = Globals::ExceptionQueue();
        services.timer = &fakeTimer_;
        save_.stored = TestSupport::MakeRecord(TestSupport::FakeToday(fakeTimer_), "Ana", 0);
        PlayerData::gPlayerData = new PlayerData::PlayerData(save_, services);
        saveQueue_.RunAll();
        ASSERT_TRUE(PlayerData::gPlayerData->IsLoaded());
    }
    void TearDown() override {
        track_.reset();
        std::vector<std::string>().swap(screenCalls_);
        Globals::GameConfig()->TeamManager().Reset();
        GFxHost::SetRecording(false);
        delete PlayerData::gPlayerData;
        PlayerData::gPlayerData = nullptr;
        Globals::DestroyGlobals();
        InputFixture::TearDown();
    }

    void AddMovie(const std::string& path) {
        std::vector<uint8_t> bytes;
        std::string named, error;
        ASSERT_TRUE(SwfMake::Build(FlashTestSupport::ColourMovie("203040"), &bytes, &named, &error)) << error;
        app_->files.Add(path, std::vector<u8>(bytes.begin(), bytes.end()));
    }

    // Players 0 and (with two) 1 dance, on the remotes of ports 0 and 1, whose MotionPlus the game has
    // switched on; `script` connects the remotes.
    void Dancers(u32 players, const std::string& script) {
        Score::TeamManager& teams = Globals::GameConfig()->TeamManager();
        teams.SetMode(Score::MODE_PARTY);
        for (u32 p = 0; p < players; ++p) teams.SetTeam(static_cast<u8>(p), static_cast<u8>(p));
        teams.GenarateRounds();
        Script(script);
        for (int i = 0; i < 3; ++i) {
            Globals::ControllerManager()->ActivateMPlus(GameInput::GameControllerManagerWii::kAllPorts);
            Frame();
        }
        track_.reset(new App::WiiDanceTrack(nullptr));
    }

    // One display frame: the remotes are read, the controllers and the screen manager tick.
    void Frame() {
        RunTo(++frame_);
        Globals::ControllerManager()->Tick(nullptr);
        Globals::FlashManager()->Tick(kFrame);
    }
    // One frame of the dance track's calibration state; true once the calibration is over.
    bool Step() {
        Frame();
        const bool over = track_->UpdateCalibration(kFrame);
        Collect();
        return over;
    }
    double Now() const { return static_cast<double>(Host::ClockTicks()) / OS_TIMER_CLOCK; }

    // Starts the calibration for every side and lets the screen and the dialog load (on the loader's thread,
    // while the console's clock stands); the first step shows the screen. Returns the time it appeared.
    double Start() {
        EXPECT_TRUE(track_->StartCalibration(static_cast<unsigned long>(-1)));
        FlashMovies::AppFlashMovie* screen = track_->GetCalibrationScreen();
        FlashMovies::DialogFlashMovie* dialog = track_->GetSkipDialog();
        EXPECT_TRUE(screen && dialog);
        if (!screen || !dialog) return 0.0;
        EXPECT_TRUE(TestSupport::PollUntil([&] { return screen->IsLoaded() && dialog->IsLoaded(); }));
        EXPECT_FALSE(Step());
        PanelsSent();
        EXPECT_TRUE(Globals::ActiveRenderLayers()->LayerExists(screen));
        return Now();
    }
    // Steps until `done` holds, at most `seconds` of console time; false when it never did.
    template <typename F>
    bool StepUntil(double seconds, F done) {
        for (double end = Now() + seconds; Now() < end;) {
            if (done(Step())) return true;
        }
        return false;
    }

    // The calls the game made on a movie since the last look.
    static std::vector<std::string> Invoked(FlashMovies::FlashMoviePlayer* movie) {
        std::vector<std::string> out;
        if (!movie) return out;
        for (const GFxHost::Invocation& i : GFxHost::TakeInvocations(movie->GetMovieView())) {
            std::string line = i.path + "(";
            for (size_t a = 0; a < i.args.size(); ++a) line += (a ? ", " : "") + i.args[a].ToString();
            out.push_back(line + ")");
        }
        return out;
    }
    // The calls made on the screen go into `screenCalls_` (the screen goes at the end of the calibration);
    // the panel states sent are kept per side.
    void Collect() {
        for (const std::string& call : Invoked(track_->GetCalibrationScreen())) {
            screenCalls_.push_back(call);
            if (call.rfind("_root.setState(", 0) == 0) {
                panels_[call[15] - '0'] = call[18] - '0';
                ++panelsSent_;
            }
        }
    }
    // The panel state the screen shows for a side (-1 before any).
    int Panel(int side) const { return panels_[side]; }
    // Panel states were sent since the last look.
    bool PanelsSent() {
        const bool sent = panelsSent_ != 0;
        panelsSent_ = 0;
        return sent;
    }
    bool CursorShown() { return Globals::FlashManager()->GetCursorMovie()->renderThisFrame; }
    bool DialogShown() { return Globals::FlashManager()->GetModalDialog() == track_->GetSkipDialog(); }
    // The player answers the skip dialog; the screen manager hands the answer over at the next frame.
    void Answer(FlashMovies::DialogCloseResult result) {
        GFxHost::QueueCall("dialogmessage.swf", "CloseDialog", {Value::Num(result)});
    }
    // The calibration is over: the screen and the dialog are gone, and so is the pointer.
    void ExpectTornDown() {
        EXPECT_EQ(nullptr, track_->GetCalibrationScreen());
        EXPECT_EQ(nullptr, track_->GetSkipDialog());
        EXPECT_FALSE(Globals::FlashManager()->HasModalDialog());
        EXPECT_FALSE(CursorShown());
    }

    QZCore::Config::PlatConfig config_;
    ConsoleFlashApp* app_ = nullptr;
    TestSupport::ManualQueue saveQueue_;
    TestSupport::FakeSaveGame save_;
    TestSupport::FakeTimer fakeTimer_;
    std::unique_ptr<App::WiiDanceTrack> track_;
    int64_t frame_ = 0;
    std::vector<std::string> screenCalls_;
    int panels_[2] = {-1, -1};
    int panelsSent_ = 0;
};

// Both remotes finish: 2.0 s of start delay, the stand-in's 60 frames of calibration, 2.0 s of results.
TEST_F(CalibrationTest, BothRemotesCalibrateThenTheResultsShowForTwoSeconds) {
    Dancers(2, "@+1 remote 0 connect mpls\n@+1 remote 1 connect mpls\n");
    const double shown = Start();
    EXPECT_EQ((std::vector<std::string>{"_root.setPlayerCount(2)", "_root.setPlayerName(0, \"Ana\")",
                                        "_root.setPlayerName(1, \"" +
                                            std::string(PlayerData::gPlayerData->GetPlayer(1)->GetProfile().userName) +
                                            "\")"}),
              screenCalls_);
    // Nothing is asked of the remotes during the start delay.
    ASSERT_TRUE(StepUntil(3.0, [&](bool) { return PanelsSent(); }));
    EXPECT_EQ(0, Panel(0));
    EXPECT_EQ(0, Panel(1));
    const double calibrating = Now();
    EXPECT_NEAR(shown + 2.0, calibrating, 1.5 * kFrame);
    ASSERT_TRUE(StepUntil(3.0, [&](bool) { return Panel(0) == 2 && Panel(1) == 2; }));
    EXPECT_NEAR(calibrating + 1.0, Now(), 2.5 * kFrame);
    EXPECT_TRUE(Remote(0).IsMotionPlusCalibrated());
    EXPECT_TRUE(Remote(1).IsMotionPlusCalibrated());
    // The results stay 2.0 s.
    const double results = Now();
    ASSERT_TRUE(StepUntil(3.0, [](bool over) { return over; }));
    EXPECT_NEAR(results + 2.0, Now(), 1.5 * kFrame);
    EXPECT_EQ(2, Panel(0));
    EXPECT_EQ(2, Panel(1));
    ExpectTornDown();
}

// A remote without a MotionPlus takes no part: its side neither counts nor fails.
TEST_F(CalibrationTest, ASecondRemoteWithoutMotionPlusIsNotCalibratedAndDoesNotFail) {
    Dancers(2, "@+1 remote 0 connect mpls\n@+1 remote 1 connect\n");
    Start();
    EXPECT_EQ("_root.setPlayerCount(1)", screenCalls_.at(0));
    ASSERT_TRUE(StepUntil(6.0, [](bool over) { return over; }));
    EXPECT_TRUE(Remote(0).IsMotionPlusCalibrated());
    EXPECT_FALSE(Remote(1).IsMotionPlusCalibrated());
    ExpectTornDown();
}

// Without a MotionPlus there is nothing to calibrate: the dance starts at once, and from the pause menu the
// first update ends the calibration.
TEST_F(CalibrationTest, WithoutMotionPlusNothingIsCalibrated) {
    Dancers(1, "@+1 remote 0 connect\n");
    EXPECT_FALSE(track_->StartCalibration(static_cast<unsigned long>(-1)));
    EXPECT_EQ(nullptr, track_->GetCalibrationScreen());
    EXPECT_TRUE(Step());
    ExpectTornDown();
}

// Side 1's MotionPlus goes: it fails at once; side 0 finishes; 2.0 s after the results appear the skip dialog
// opens. NO tries side 1 alone again (side 0's panel shows no player), with a new start delay; YES, after
// the second failure, ends the calibration without it.
TEST_F(CalibrationTest, AFailedSideIsAskedAboutAndTriedAgainAlone) {
    Dancers(2, "@+1 remote 0 connect mpls\n@+1 remote 1 connect mpls\n");
    Start();
    ASSERT_TRUE(StepUntil(3.0, [&](bool) { return Panel(1) == 0; }));
    Host::Controllers::SetExtensions(1, false, false);
    ASSERT_TRUE(StepUntil(0.5, [&](bool) { return Panel(1) == 1; }));
    EXPECT_EQ(0, Panel(0));
    ASSERT_TRUE(StepUntil(2.0, [&](bool) { return Panel(0) == 2; }));
    const double results = Now();
    ASSERT_TRUE(StepUntil(3.0, [&](bool over) {
        EXPECT_FALSE(over);
        return DialogShown();
    }));
    EXPECT_NEAR(results + 2.0 + kFrame, Now(), 1.5 * kFrame);
    EXPECT_TRUE(CursorShown());
    const std::vector<std::string> asked = Invoked(track_->GetSkipDialog());
    EXPECT_NE(asked.end(), std::find(asked.begin(), asked.end(), "_root.setMessage(\"<DIALOG.SKIPCALIBRATION>\")"));
    EXPECT_NE(asked.end(), std::find(asked.begin(), asked.end(), "_root.setTitle(\"<DIALOG.TITLESKIPCALIB>\")"));
    // The dialog waits for its answer.
    EXPECT_FALSE(StepUntil(5.0, [](bool over) { return over; }));

    // NO: side 1 alone again, after a new start delay; its MotionPlus is still out, so it fails again at once,
    // and this time the player skips.
    Answer(FlashMovies::FDCR_NO);
    EXPECT_FALSE(Step());
    EXPECT_EQ(3, Panel(0));
    EXPECT_EQ(0, Panel(1));
    EXPECT_TRUE(CursorShown());  // through the retry
    const double retried = Now();
    PanelsSent();
    ASSERT_TRUE(StepUntil(3.0, [&](bool) { return PanelsSent(); }));
    EXPECT_NEAR(retried + 2.0, Now(), 1.5 * kFrame);
    EXPECT_EQ(1, Panel(1));
    EXPECT_EQ(3, Panel(0));
    ASSERT_TRUE(StepUntil(5.0, [&](bool) { return DialogShown(); }));
    Answer(FlashMovies::FDCR_YES);
    EXPECT_TRUE(Step());
    EXPECT_FALSE(Remote(1).IsMotionPlusCalibrated());
    ExpectTornDown();
}

// Nobody finishes: both sides fail 22.0 s after the screen appeared (2.0 s of delay, 20.0 s of calibrating);
// NO starts every side again, and this time they finish.
TEST_F(CalibrationTest, NobodyFinishesWithinTwentySecondsAndNoStartsEverySideAgain) {
    Dancers(2, "@+1 remote 0 connect mpls\n@+1 remote 1 connect mpls\n");
    Host::Controllers::HoldMotionPlusCalibration(0, true);
    Host::Controllers::HoldMotionPlusCalibration(1, true);
    const double shown = Start();
    ASSERT_TRUE(StepUntil(23.0, [&](bool) { return Panel(0) == 1; }));
    EXPECT_NEAR(shown + 22.0, Now(), 1.5 * kFrame);
    EXPECT_EQ(1, Panel(1));
    ASSERT_TRUE(StepUntil(3.0, [&](bool) { return DialogShown(); }));

    Host::Controllers::HoldMotionPlusCalibration(0, false);
    Host::Controllers::HoldMotionPlusCalibration(1, false);
    Answer(FlashMovies::FDCR_NO);
    EXPECT_FALSE(Step());
    ASSERT_TRUE(StepUntil(6.0, [](bool over) { return over; }));
    EXPECT_EQ(2, Panel(0));
    EXPECT_EQ(2, Panel(1));
    EXPECT_TRUE(Remote(0).IsMotionPlusCalibrated());
    EXPECT_TRUE(Remote(1).IsMotionPlusCalibrated());
    ExpectTornDown();
}

// A track deleted while the skip dialog is up takes the dialog out of the screen manager first: the manager
// never ticks a deleted dialog.
TEST_F(CalibrationTest, ATrackDeletedDuringTheSkipDialogLeavesNoDialogBehind) {
    Dancers(1, "@+1 remote 0 connect mpls\n");
    Host::Controllers::HoldMotionPlusCalibration(0, true);
    Start();
    ASSERT_TRUE(StepUntil(25.0, [&](bool) { return DialogShown(); }));
    FlashMovies::AppFlashMovie* screen = track_->GetCalibrationScreen();
    track_.reset();
    EXPECT_FALSE(Globals::FlashManager()->HasModalDialog());
    EXPECT_FALSE(Globals::ActiveRenderLayers()->LayerExists(screen));
    EXPECT_FALSE(CursorShown());
    Frame();
}

}  // namespace
