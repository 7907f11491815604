// What a movie is fed from the controllers each advance: the pointer and the buttons as its input flags say,
// nothing while the console pauses everything, and the second remote's pointer and buttons while the screen
// manager's second cursor is on; and a player's choice made the game's way, from the remote through the movie's
// own button to the screen flow.
#include "App/Common/Tests/SourceText.h"
#include "App/Flash/CursorFlash.h"
#include "App/Flash/Tests/FlashFixture.h"
#include "App/Game/GameConfig.h"
#include "App/Input/GameControllerManagerWii.h"
#include "Core/CrossPlat/Input/DigitalButton.h"
#include "Core/CrossPlat/Input/DigitalStick.h"
#include "Core/CrossPlat/Input/IInputDevices.h"
#include "Core/CrossPlat/Input/IPointer.h"
#include "Core/CrossPlat/Input/IWiiRemote.h"
#include "StandIns/FlashKit/GFxMovie.h"
#include "StandIns/FlashKit/Tests/InputMovies.h"

namespace {

using QZCore::Input::DigitalButton;

class HeldPointer : public QZCore::Input::IHandHeldPointer {
public:
    bool GetScreenPosition(QZCore::Math::Point2<float>* position) const override {
        if (onScreen) *position = QZCore::Math::Point2<float>(x, y);
        return onScreen;
    }
    bool GetDistance(float*) const override { return false; }
    bool GetOrientation(QZCore::Math::Vector2<float>*) const override { return false; }
    bool onScreen = true;
    float x = 100.0f, y = 50.0f;
};

// A remote whose buttons and pointer the test sets.
class SetRemote : public QZCore::Input::IWiiRemote {
public:
    const QZCore::Input::DigitalStick* GetDPad() const override { return &dPad; }
    const QZCore::Input::IButton* GetButtonA() const override { return &a; }
    const QZCore::Input::IButton* GetButtonB() const override { return &b; }
    const QZCore::Input::IButton* GetButton1() const override { return &one; }
    const QZCore::Input::IButton* GetButton2() const override { return &two; }
    const QZCore::Input::IButton* GetButtonMinus() const override { return &minus; }
    const QZCore::Input::IButton* GetButtonPlus() const override { return &plus; }
    const QZCore::Input::IAccelerometer* GetAccelerometer() const override { return nullptr; }
    const QZCore::Input::IGyroscope* GetMotionPlus() const override { return nullptr; }
    void StartMotionPlusCalibration() override {}
    bool IsMotionPlusCalibrated() const override { return true; }
    const QZCore::Input::IHandHeldPointer* GetPointer() const override { return &pointer; }
    bool IsExtensionConnected() const override { return false; }
    const QZCore::Input::INunchuk* GetNunchuk() const override { return nullptr; }
    void Rumble(float, float) override {}
    bool IsBatteryLow() const override { return false; }
    void Disconnect() override {}
    void createMaskNow() override {}

    QZCore::Input::DigitalStick dPad;
    DigitalButton a, b, one, two, minus, plus;
    HeldPointer pointer;
};

class TwoRemotes : public QZCore::Input::IInputDevices {
public:
    QZCore::Input::IWiiRemote* GetWiiRemote(u32 port) const override {
        return port < 2 ? const_cast<SetRemote*>(&remotes[port]) : nullptr;
    }
    BalanceBoardSupport GetBalanceBoardSupport() const override { return BALANCEBOARD_NOT_SUPPORTED; }
    QZCore::Input::IBalanceBoard* GetBalanceBoard() const override { return nullptr; }
    SetRemote remotes[2];
};

class RemotesApp : public FlashTestSupport::FlashApp {
public:
    RemotesApp() : FlashApp(true) {}
    QZCore::Input::IInputDevices* GetInputDevices() const override { return &devices; }
    mutable TwoRemotes devices;
};

class MovieInputTest : public FlashTestSupport::FlashFixture {
protected:
    void SetUp() override {
        MakeMemoryThreadSafe();
        remotesApp_ = new RemotesApp();
        app_ = remotesApp_;
        Globals::InitiliseGlobals(app_, config_);
        ASSERT_NE(nullptr, Globals::ScaleformLoader());
        GFxHost::SetRecording(true);
    }
    SetRemote& Remote(int port) { return remotesApp_->devices.remotes[port]; }

    std::unique_ptr<FlashMovies::AppFlashMovie> Screen(u32 flags) {
        AddMovie("flash/screen.swf", FlashTestSupport::ColourMovie("808080"));
        std::unique_ptr<FlashMovies::AppFlashMovie> screen(new FlashMovies::AppFlashMovie("flash/screen.swf", flags, true));
        WaitLoaded(*screen);
        screen->ScaleToDevice(1280.0f, 720.0f);
        return screen;
    }
    // One frame: the controllers read the remotes, then the movie advances. What it was fed, one word an event:
    // "move0", "down1", "key13" (key down), "up27" (key up)...
    std::vector<std::string> Frame(FlashMovies::AppFlashMovie& screen) {
        Globals::ControllerManager()->Tick(nullptr);
        screen.Advance(1.0f / 60);
        std::vector<std::string> fed;
        for (const GFxHost::Event& e : GFxHost::TakeEvents(screen.GetMovieView())) {
            switch (e.type) {
                case GFxEvent::MouseMove: fed.push_back("move" + std::to_string(e.mouseIndex)); break;
                case GFxEvent::MouseDown: fed.push_back("down" + std::to_string(e.mouseIndex)); break;
                case GFxEvent::MouseUp: fed.push_back("release" + std::to_string(e.mouseIndex)); break;
                case GFxEvent::KeyDown: fed.push_back("key" + std::to_string(e.keyCode)); break;
                case GFxEvent::KeyUp: fed.push_back("up" + std::to_string(e.keyCode)); break;
                default: break;
            }
        }
        return fed;
    }

    RemotesApp* remotesApp_ = nullptr;
};

using Fed = std::vector<std::string>;

TEST_F(MovieInputTest, TheFlagsChooseWhatIsFedAndAFullPauseFeedsNothing) {
    struct Row {
        u32 flags;
        QZCore::Core::IPlatApp::PauseState pause;
        Fed first, pressed;
    };
    const Row rows[] = {
        {0, QZCore::Core::IPlatApp::PAUSE_NONE, {}, {}},
        {1, QZCore::Core::IPlatApp::PAUSE_NONE, {"move0"}, {"down0"}},
        {2, QZCore::Core::IPlatApp::PAUSE_NONE, {}, {"key13"}},
        {3, QZCore::Core::IPlatApp::PAUSE_NONE, {"move0"}, {"down0", "key13"}},
        {3, QZCore::Core::IPlatApp::PAUSE_ALWAYS, {}, {}},
        {3, QZCore::Core::IPlatApp::PAUSE_INTERACTIVE, {"move0"}, {"down0", "key13"}},
    };
    for (const Row& row : rows) {
        app_->pause = row.pause;
        Remote(0).a.SetPressed(false);
        std::unique_ptr<FlashMovies::AppFlashMovie> screen = Screen(row.flags);
        EXPECT_EQ(row.first, Frame(*screen)) << row.flags << " pause " << row.pause;
        Remote(0).a.SetPressed(true);
        EXPECT_EQ(row.pressed, Frame(*screen)) << row.flags << " pause " << row.pause;
    }
}

TEST_F(MovieInputTest, TheSecondRemoteIsFedOnlyWhileTheSecondCursorIsOn) {
    Remote(1).pointer.x = 600.0f;
    std::unique_ptr<FlashMovies::AppFlashMovie> screen = Screen(3);
    // Off: the second mouse follows the first remote's second pointer, which this console does not have.
    EXPECT_EQ((Fed{"move0"}), Frame(*screen));
    Remote(1).a.SetPressed(true);
    EXPECT_EQ((Fed{}), Frame(*screen));
    Remote(1).a.SetPressed(false);

    // On: a versus game with a right-hand player and a screen that asks for it.
    Globals::FlashManager()->IncSecondCursorRef();
    StartVersusGame();
    ASSERT_TRUE(Globals::FlashManager()->IsSecondCursorEnabled());
    EXPECT_EQ((Fed{"move1"}), Frame(*screen));
    Remote(1).a.SetPressed(true);
    // Its press is the second mouse's and a button press of the movie's.
    EXPECT_EQ((Fed{"down1", "key13"}), Frame(*screen));
    // Held: nothing new, on either bridge, and the first remote's press of the same button adds none.
    EXPECT_EQ((Fed{}), Frame(*screen));
    Remote(0).a.SetPressed(true);
    EXPECT_EQ((Fed{"down0"}), Frame(*screen));
    EXPECT_EQ((Fed{}), Frame(*screen));
    Remote(0).a.SetPressed(false);
    EXPECT_EQ((Fed{"release0"}), Frame(*screen));
    Remote(1).a.SetPressed(false);
    // Its B is the movie's one Escape.
    Remote(1).b.SetPressed(true);
    EXPECT_EQ((Fed{"release1", "up13", "key27"}), Frame(*screen));

    // Off again with B still held on the second remote: the second mouse leaves the stage and Escape is let go;
    // after that the second remote is not read.
    Globals::FlashManager()->DecSecondCursorRef();
    EXPECT_EQ((Fed{"move1", "up27"}), Frame(*screen));
    Remote(1).b.SetPressed(false);
    Remote(1).a.SetPressed(true);
    Remote(1).pointer.x = 700.0f;
    EXPECT_EQ((Fed{}), Frame(*screen));
}

// B pressed is one Escape of the movie's, let go one key up, whatever feeds the movie (its pointer, its buttons or
// both) and whichever remote holds it: a second remote's B while the second cursor is on, and both remotes' held
// together, are the same one key.
TEST_F(MovieInputTest, BIsOneEscapeWhateverFeedsTheMovie) {
    struct Row {
        u32 flags;
        bool secondCursor;
        int remote;  // the remote that presses B, 2 for both
    };
    const Row rows[] = {{1, false, 0}, {2, false, 0}, {3, false, 0}, {1, true, 1},
                        {2, true, 1},  {3, true, 1},  {1, true, 2},  {3, true, 2}};
    for (const Row& row : rows) {
        if (row.secondCursor) {
            Globals::FlashManager()->IncSecondCursorRef();
            StartVersusGame();
            ASSERT_TRUE(Globals::FlashManager()->IsSecondCursorEnabled());
        }
        std::unique_ptr<FlashMovies::AppFlashMovie> screen = Screen(row.flags);
        Frame(*screen);
        auto keys = [&]() {
            Fed out;
            for (const std::string& e : Frame(*screen))
                if (e.compare(0, 3, "key") == 0 || e.compare(0, 2, "up") == 0) out.push_back(e);
            return out;
        };
        const std::string what = "flags " + std::to_string(row.flags) + " remote " + std::to_string(row.remote);
        for (int r = 0; r < 2; ++r) Remote(r).b.SetPressed(row.remote == r || row.remote == 2);
        EXPECT_EQ((Fed{"key27"}), keys()) << what;
        EXPECT_EQ((Fed{}), keys()) << what << ", held";
        for (int r = 0; r < 2; ++r) Remote(r).b.SetPressed(false);
        EXPECT_EQ((Fed{"up27"}), keys()) << what;
        if (row.secondCursor) Globals::FlashManager()->DecSecondCursorRef();
    }
}

// The sample disc's cursor movies, fed as the screen manager feeds them (pointer input only): each ring goes where
// its pointer points, by the movie's own code. The first player's takes its place on the movie's first frame
// (the pointer at rest sends nothing after the feed before it), follows each move and press, and goes far off
// the stage with the pointer; the second player's is there only while the second cursor is on.
TEST_F(MovieInputTest, TheCursorsRingsFollowThePointersTheGameFeedsIt) {
    struct Row {
        std::string movie;
        bool wide;
        float top, height;  // where the stage is drawn on the 640 x 456 display
    };
    const Row rows[] = {{"cursor", true, 0.0f, 456.0f}, {"cursor43", false, 57.0f, 342.0f}};
    StartVersusGame();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.movie);
        remotesApp_->device.SetWidescreen(row.wide);
        Remote(0).pointer.onScreen = true;
        Remote(0).pointer.x = 100.0f;
        Remote(0).pointer.y = 114.0f;
        Remote(1).pointer.x = 500.0f;
        Remote(1).pointer.y = 300.0f;
        const std::string name = "flash/" + row.movie + ".swf";
        AddMovie(name, SourceText::ReadAll(SourceText::DiscSources() / "movies" / (row.movie + ".txt")));
        FlashMovies::CursorFlash cursor(name.c_str(), FlashMovies::FLASH_INPUT_POINTER, true);
        WaitLoaded(cursor);
        cursor.ScaleToDevice(1280.0f, 720.0f);
        // Where a ring is on the stage, and where a display point is.
        auto ring = [&](int mouse) {
            GFxValue x, y;
            const std::string clip = "_root.pointer" + std::to_string(mouse);
            cursor.GetMovieView()->GetVariable(&x, (clip + "._x").c_str());
            cursor.GetMovieView()->GetVariable(&y, (clip + "._y").c_str());
            return std::make_pair(x.GetNumber(), y.GetNumber());
        };
        auto stage = [&](float x, float y) { return std::make_pair(x * 2.0, (y - row.top) * 720.0 / row.height); };
        auto near = [](std::pair<double, double> a, std::pair<double, double> b) {
            return std::abs(a.first - b.first) < 0.5 && std::abs(a.second - b.second) < 0.5;
        };
        Globals::ControllerManager()->Tick(nullptr);
        cursor.Advance(0.0f);
        EXPECT_TRUE(near(stage(100, 114), ring(0))) << ring(0).first << ", " << ring(0).second;
        EXPECT_LT(ring(1).first, -500.0);
        // A move, then a press somewhere else: the ring is where each put the mouse.
        Remote(0).pointer.x = 320.0f;
        Frame(cursor);
        EXPECT_TRUE(near(stage(320, 114), ring(0)));
        Remote(0).pointer.y = 200.0f;
        Remote(0).a.SetPressed(true);
        Frame(cursor);
        EXPECT_TRUE(near(stage(320, 200), ring(0)));
        Remote(0).a.SetPressed(false);
        // The second player's pointer while a screen asks for it.
        Globals::FlashManager()->IncSecondCursorRef();
        ASSERT_TRUE(Globals::FlashManager()->IsSecondCursorEnabled());
        Frame(cursor);
        EXPECT_TRUE(near(stage(500, 300), ring(1))) << ring(1).first << ", " << ring(1).second;
        EXPECT_TRUE(near(stage(320, 200), ring(0)));
        // The first pointer off the screen, then the second cursor off: each ring far off the stage.
        Remote(0).pointer.onScreen = false;
        Frame(cursor);
        EXPECT_LT(ring(0).first, -5000.0);
        EXPECT_TRUE(near(stage(500, 300), ring(1)));
        Globals::FlashManager()->DecSecondCursorRef();
        Frame(cursor);
        EXPECT_LT(ring(1).first, -5000.0);
    }
}

// The remote points at the movie's button and presses A: the movie's own code (the button's release) calls
// "NavEvent", which the screen manager, the loader's global handler, takes for the screen flow.
TEST_F(MovieInputTest, ARemotesChoiceReachesTheScreenFlowThroughTheMoviesButton) {
    LoadManager();
    FlashMovies::FlashNavEvent play;
    play.name_ = "play";
    Manager().AddFlashNavEvent(&play);
    using namespace InputMovies;
    Condition release;
    release.overDownToOverUp = true;
    const Bytes movie = Movie({Square(1, 12800), Button2(2, false, {{true, true, true, true, 1, 1, 0, 0}},
                                                           {{release, ExternalCall(2, Asm().Str("play").Str("NavEvent")).Op(0x17).End()}})},
                              {Place(1, 2, "play", 0, 0)});
    app_->files.Add("flash/choice.swf", std::vector<u8>(movie.begin(), movie.end()));
    FlashMovies::AppFlashMovie screen("flash/choice.swf", 3, true);
    WaitLoaded(screen);
    screen.ScaleToDevice(1280.0f, 720.0f);
    // The screen fitted to the display is drawn in its middle (160, 84 to 480, 372): the pointer at its centre,
    // over the button.
    Remote(0).pointer.x = 320.0f;
    Remote(0).pointer.y = 228.0f;
    GFxHost::SetTraceMovies(true);
    testing::internal::CaptureStdout();
    Remote(0).a.SetPressed(false);
    Frame(screen);
    Remote(0).a.SetPressed(true);
    Frame(screen);
    EXPECT_FALSE(play.occured_) << "a button chooses when it is let go";
    Remote(0).a.SetPressed(false);
    Frame(screen);
    const std::string printed = testing::internal::GetCapturedStdout();
    GFxHost::SetTraceMovies(false);
    EXPECT_TRUE(play.occured_);
    // The chain, one line each: the event, the button's code, the call, the answer.
    EXPECT_NE(printed.find("Flash trace: movie choice.swf takes mouse 0 up at "), std::string::npos) << printed;
    EXPECT_NE(printed.find("Flash trace: movie choice.swf runs on(release) of _root.play for mouse 0\n"
                           "Flash trace: movie choice.swf calls NavEvent(\"play\")\n"
                           "Flash trace: movie choice.swf call NavEvent -> undefined\n"),
              std::string::npos)
        << printed;
    Manager().RemoveFlashNavEvent(&play);
}

}  // namespace
