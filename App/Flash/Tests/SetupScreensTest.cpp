// The body calibration and current-players screens, player set-up, photo and second-controller screens, the
// console's pause and MotionPlus screens, the options pages, the menu-video overlay and the common pause
// screen.
#include <cstring>
#include <typeinfo>

#include "App/Flash/BodyCalibrationFlash.h"
#include "App/Flash/CurrentPlayersFlash.h"
#include "App/Flash/DialogFlashMovie.h"
#include "App/Flash/FlashMovieBuilder.h"
#include "App/Flash/MenuVideoFlash.h"
#include "App/Flash/OptionsFlash.h"
#include "App/Flash/OrbCalibrationFlash.h"
#include "App/Flash/PauseFlash.h"
#include "App/Flash/PlayerPhotoFlash.h"
#include "App/Flash/PlayerSetupFlash.h"
#include "App/Flash/SecondControllerFlash.h"
#include "App/Flash/Tests/FlashFixture.h"
#include "App/Flash/Wii/WiiMotionPlusFlash.h"
#include "App/Flash/Wii/WiiPauseFlash.h"
#include "App/Input/IGameControllerManager.h"
#include "App/Input/VisionSystemWrapper.h"
#include "App/Language/Language.h"
#include "App/Main/AppStateMachine.h"
#include "Core/CrossPlat/Input/IInputDevices.h"
#include "Core/CrossPlat/Input/IOnScreenKeyboard.h"

namespace {

using FlashMovies::AppFlashMovie;
using FlashMovies::DialogFlashMovie;
using FlashTestSupport::ColourMovie;
using GFxHost::Value;

// A keyboard that opens (or not) as the test says and writes down what it was asked.
class TestKeyboard : public QZCore::Input::IOnScreenKeyboard {
public:
    bool IsBusy() const override { return busy; }
    bool Open(QZCore::Thread::ITaskQueue* queue, QZCore::Input::IKeyboardDisplayCallback* cb, const std::string& t,
              const std::string& text, u32 maxLength) override {
        ++opens;
        callback = cb;
        asked = t + "|" + text + "|" + std::to_string(maxLength) + (queue ? "|queue" : "|none");
        return opens_;
    }
    bool busy = false;
    bool opens_ = true;
    int opens = 0;
    QZCore::Input::IKeyboardDisplayCallback* callback = nullptr;
    std::string asked;
};

class KeyboardDevices : public QZCore::Input::IInputDevices {
public:
    QZCore::Input::IWiiRemote* GetWiiRemote(u32) const override { return nullptr; }
    BalanceBoardSupport GetBalanceBoardSupport() const override { return BALANCEBOARD_NOT_SUPPORTED; }
    QZCore::Input::IBalanceBoard* GetBalanceBoard() const override { return nullptr; }
    QZCore::Input::IOnScreenKeyboard* GetOnScreenKeyboard() const override { return keyboard; }
    TestKeyboard* keyboard = nullptr;
};

// A controller whose button 0 the test holds.
class TestButton : public QZCore::Input::IButton {
public:
    bool IsPressed() const override { return pressed; }
    bool pressed = false;
};

class TestController : public GameInput::IGameController {
public:
    TestController(u32 port, GameInput::ControllerType type) : port_(port), type_(type) {}
    GameInput::DeviceState CurrentDeviceState() const override { return GameInput::DEVICESTATE_OK; }
    bool IsConnected() const override { return true; }
    u32 PortNumber() const override { return port_; }
    const QZCore::Input::IButton* GetButton(u32 id) const override {
        return id == 0 ? &button : GameInput::IGameController::GetButton(id);
    }
    GameInput::ControllerType GetControllerType() const override { return type_; }
    void Tick(QZCore::Exceptions::ExceptionQueue*) override {}
    void ApplyMappings() override {}

    TestButton button;

private:
    u32 port_;
    GameInput::ControllerType type_;
};

class TestControllers : public GameInput::IGameControllerManager {
public:
    TestControllers() : IGameControllerManager({}, {}, {}) {}
    GameInput::IGameController* pController(u32 port) const override { return port < 4 ? ports[port] : nullptr; }
    u32 MaxControllers() const override { return 4; }
    u32 ConnectedControllers() const override { return 0; }
    void Tick(QZCore::Exceptions::ExceptionQueue*) override {}
    GameInput::IGameController* ports[4] = {nullptr, nullptr, nullptr, nullptr};
};

class SecondControllerScreen : public FlashMovies::SecondControllerFlash {
public:
    SecondControllerScreen(const char* file) : SecondControllerFlash(file, 3, true) {}
    TestControllers controllers;

protected:
    GameInput::IGameControllerManager* Controllers() override { return &controllers; }
};

class PauseScreen : public FlashMovies::WiiPauseFlash {
public:
    PauseScreen(const char* file) : WiiPauseFlash(file, 3, true) {}
    bool motionPlus = false;
    int checks = 0;

protected:
    bool IsMotionPlusAvailable() override {
        ++checks;
        return motionPlus;
    }
};

class VideoOverlay : public FlashMovies::MenuVideoFlash {
public:
    VideoOverlay(const char* file) : MenuVideoFlash(file, 3, true) {}
    float remaining = -9999.0f;
    bool idle = false;

protected:
    float GetVideoTimeRemaining() override { return remaining; }
    bool IsVideoIdle() override { return idle; }
};

// The application state machine of a console with a camera.
class VisionMachine : public App::AppStateMachine {
public:
    explicit VisionMachine(Input::VisionSystemWrapper* vision) { visionSystem_ = vision; }
};

class SetupScreensTest : public FlashTestSupport::FlashFixture {
protected:
    void SetUp() override {
        FlashFixture::SetUp();
        AddMovie("flash/dialogmessage.swf", ColourMovie("ffff00"));
    }
    template <typename S>
    std::unique_ptr<S> Make(const std::string& file) {
        AddMovie(file, ColourMovie("404040"));
        std::unique_ptr<S> screen(new S(file.c_str(), 3, true));
        WaitLoaded(*screen);
        screen->Advance(0.0f);
        return screen;
    }
    // The player answers the modal dialog; the manager takes it off screen on its next tick.
    void Answer(DialogFlashMovie& dialog, FlashMovies::DialogCloseResult result) {
        ASSERT_EQ(&dialog, Manager().GetModalDialog());
        GFxHost::QueueCall("dialogmessage.swf", "CloseDialog", {Value::Num(result)});
        Manager().Tick(0.1f);
        ASSERT_FALSE(Manager().HasModalDialog());
    }
    std::string Name(u32 player) { return PlayerData::gPlayerData->GetPlayer(player)->GetProfile().userName; }
};

TEST_F(SetupScreensTest, TheBuildersMakeTheseScreensOwnClasses) {
    LoadManager();
    struct Row {
        const char* file;
        const std::type_info& type;
        u32 flags;
    };
    const Row rows[] = {
        {"pause.swf", typeid(FlashMovies::WiiPauseFlash), 3},
        {"menumain.swf", typeid(FlashMovies::WiiMotionPlusFlash), 3},
        {"pressstart.swf", typeid(FlashMovies::WiiMotionPlusFlash), 3},
        {"playersetup.swf", typeid(FlashMovies::PlayerSetupFlash), 3},
        {"playerphoto.swf", typeid(FlashMovies::PlayerPhotoFlash), 3},
        {"multiphoto.swf", typeid(FlashMovies::PlayerPhotoFlash), 3},
        {"secondcontroller.swf", typeid(FlashMovies::SecondControllerFlash), 3},
        {"bodycalibration.swf", typeid(FlashMovies::BodyCalibrationFlash), 1},
        {"currentplayers.swf", typeid(FlashMovies::CurrentPlayersFlash), 3},
        {"currentplayersgame.swf", typeid(FlashMovies::CurrentPlayersFlash), 3},
        {"orbcalibration.swf", typeid(FlashMovies::OrbCalibrationFlash), 0},
        {"menuvideo.swf", typeid(FlashMovies::MenuVideoFlash), 3},
        {"menuvideolight.swf", typeid(FlashMovies::MenuVideoFlash), 3},
        {"menuoptions.swf", typeid(FlashMovies::OptionsFlash), 3},
        {"optionsaudio.swf", typeid(FlashMovies::OptionsFlash), 3},
        {"optionsgame.swf", typeid(FlashMovies::OptionsFlash), 3},
        {"optionsphoto.swf", typeid(FlashMovies::OptionsFlash), 3},
        {"optionsvisibility.swf", typeid(FlashMovies::OptionsFlash), 3},
        {"pauseaudio.swf", typeid(FlashMovies::OptionsFlash), 3},
        {"pausegame.swf", typeid(FlashMovies::OptionsFlash), 3},
        {"pausephoto.swf", typeid(FlashMovies::OptionsFlash), 3},
        {"pausevisibility.swf", typeid(FlashMovies::OptionsFlash), 3},
    };
    for (const Row& row : rows) {
        AddMovie(std::string("flash/") + row.file, ColourMovie("000000"));
        std::unique_ptr<AppFlashMovie> screen(Manager().CreateFlashMovie(row.file));
        ASSERT_NE(nullptr, screen) << row.file;
        const AppFlashMovie& made = *screen;
        EXPECT_TRUE(typeid(made) == row.type) << row.file;
        EXPECT_EQ(row.flags, screen->GetInputFlags()) << row.file;
    }
    // Where no console builder answers first, "pause.swf" is the common pause screen.
    FlashMovies::FlashMovieBuilder common;
    std::unique_ptr<AppFlashMovie> pause(common.CreateFlashMovie("pause.swf"));
    const AppFlashMovie& madePause = *pause;
    EXPECT_TRUE(typeid(madePause) == typeid(FlashMovies::PauseFlash));
    EXPECT_EQ(nullptr, Manager().CreateFlashMovie(""));
}

TEST_F(SetupScreensTest, CurrentPlayersQuitYesTellsTheMovieOnceNoTellsNothing) {
    LoadManager();
    std::unique_ptr<FlashMovies::CurrentPlayersFlash> screen =
        Make<FlashMovies::CurrentPlayersFlash>("flash/currentplayers.swf");
    DialogFlashMovie& dialog = *screen->GetQuitDialog();
    EXPECT_TRUE(dialog.IsLoaded());  // the screen counts as loaded only with its dialog
    Invoked(*screen);
    Invoked(dialog);
    Call(*screen, "Quit");
    EXPECT_EQ((std::vector<std::string>{"_root.showDialog()", "_root.setMessage(\"<DIALOG.MESSAGEQUIT>\")",
                                        "_root.setTitle(\"<DIALOG.TITLEQUIT>\")"}),
              Invoked(dialog));
    screen->Advance(0.1f);
    EXPECT_TRUE(Invoked(*screen).empty());  // still asking
    Answer(dialog, FlashMovies::FDCR_NO);
    screen->Advance(0.1f);
    screen->Advance(0.1f);
    EXPECT_TRUE(Invoked(*screen).empty());
    Call(*screen, "Quit");  // asked again
    Answer(dialog, FlashMovies::FDCR_YES);
    screen->Advance(0.1f);
    screen->Advance(0.1f);
    EXPECT_EQ(std::vector<std::string>{"_root.quitConfirmed()"}, Invoked(*screen));
    // A cancel is no answer: nothing happens, and the dialog stays answered.
    Call(*screen, "Quit");
    Answer(dialog, FlashMovies::FDCR_CANCEL);
    screen->Advance(0.1f);
    EXPECT_TRUE(Invoked(*screen).empty());
    EXPECT_FALSE(dialog.IsOpen());
    // The common and set-up calls stay available.
    EXPECT_EQ("\"Wii\"", Call(*screen, "GetPlatform").ToString());
    EXPECT_EQ("0", Call(*screen, "GetGamemode").ToString());
}

TEST_F(SetupScreensTest, BodyCalibrationRecordsSetOKAndAQuitYes) {
    LoadManager();
    std::unique_ptr<FlashMovies::BodyCalibrationFlash> screen =
        Make<FlashMovies::BodyCalibrationFlash>("flash/bodycalibration.swf");
    EXPECT_FALSE(screen->IsDone());
    Call(*screen, "SetOK", {Value::Bool(true)});
    EXPECT_TRUE(screen->IsDone());
    Call(*screen, "SetOK", {Value::Bool(false), Value::Bool(true)});
    Call(*screen, "SetOK");
    Call(*screen, "SetOK", {Value::Str("no")});
    EXPECT_TRUE(screen->IsDone());
    Call(*screen, "SetOK", {Value::Bool(false)});
    EXPECT_FALSE(screen->IsDone());
    Call(*screen, "Quit");
    Answer(*screen->GetQuitDialog(), FlashMovies::FDCR_NO);
    screen->Advance(0.1f);
    EXPECT_FALSE(screen->IsQuitRequested());
    Call(*screen, "Quit");
    Answer(*screen->GetQuitDialog(), FlashMovies::FDCR_YES);
    screen->Advance(0.1f);
    EXPECT_TRUE(screen->IsQuitRequested());
    EXPECT_TRUE(screen->GetQuitDialog()->IsOpen());  // re-armed
}

// A screen deleted while its dialog is the modal one takes the dialog off screen first: the manager must not go
// on advancing a deleted dialog.
TEST_F(SetupScreensTest, DeletingAScreenWhileItsDialogIsUpWithdrawsTheDialog) {
    LoadManager();
    MakePlayer();
    auto check = [&](AppFlashMovie* screen, const char* call, DialogFlashMovie* dialog) {
        WaitLoaded(*screen);
        screen->Advance(0.0f);
        Call(*screen, call);
        ASSERT_EQ(dialog, Manager().GetModalDialog()) << screen->GetFileName();
        delete screen;
        EXPECT_EQ(nullptr, Manager().GetModalDialog()) << "withdrawn";
        EXPECT_FALSE(Globals::ActiveRenderLayers()->LayerExists(dialog));
        Manager().Tick(0.1f);
    };
    const char* files[] = {"flash/bodycalibration.swf", "flash/currentplayers.swf", "flash/pause.swf",
                           "flash/menumain.swf", "flash/pausecommon.swf"};
    for (const char* file : files) AddMovie(file, ColourMovie("404040"));
    auto* body = new FlashMovies::BodyCalibrationFlash(files[0], 1, true);
    check(body, "Quit", body->GetQuitDialog());
    auto* players = new FlashMovies::CurrentPlayersFlash(files[1], 3, true);
    check(players, "Quit", players->GetQuitDialog());
    auto* pause = new FlashMovies::WiiPauseFlash(files[2], 3, true);
    check(pause, "Quit", pause->GetQuitDialog());
    auto* motionPlus = new FlashMovies::WiiMotionPlusFlash(files[3], 3, true);
    check(motionPlus, "PlayMotionPlusVideo", motionPlus->GetConfirmDialog());
    auto* common = new FlashMovies::PauseFlash(files[4], 3, true);
    check(common, "Quit", common->GetQuitDialog());
    // Another screen's dialog stays where it is.
    std::unique_ptr<FlashMovies::CurrentPlayersFlash> keep =
        Make<FlashMovies::CurrentPlayersFlash>("flash/currentplayersgame.swf");
    Call(*keep, "Quit");
    delete new FlashMovies::BodyCalibrationFlash(files[0], 1, true);
    EXPECT_EQ(keep->GetQuitDialog(), Manager().GetModalDialog());
}

TEST_F(SetupScreensTest, PlayerSetupPutsTheIconsBackAndEndsTheNameEntryWithoutAKeyboard) {
    MakePlayer();
    for (u32 i = 0; i < PlayerData::kPlayerSlots; ++i) Prefs().playerIcons[i] = u8(8 - i);
    std::unique_ptr<FlashMovies::PlayerSetupFlash> screen =
        Make<FlashMovies::PlayerSetupFlash>("flash/playersetup.swf");
    for (u32 i = 0; i < PlayerData::kPlayerSlots; ++i) EXPECT_EQ(i, Prefs().playerIcons[i]) << i;
    Invoked(*screen);
    Call(*screen, "ShowKeyboard", {Value::Num(1)});
    EXPECT_EQ(1u, screen->GetPlayerIndex());
    EXPECT_EQ(3u, screen->GetInputFlags());
    EXPECT_EQ("Ana", Name(0));
    EXPECT_TRUE(Invoked(*screen).empty());
    // An index that names no player, or no index, is ignored.
    for (const Value& bad : {Value::Num(9), Value::Num(-1), Value::Str("2")}) {
        Call(*screen, "ShowKeyboard", {bad});
        EXPECT_EQ(1u, screen->GetPlayerIndex()) << bad.ToString();
    }
    Call(*screen, "ShowKeyboard");
    EXPECT_EQ(1u, screen->GetPlayerIndex());
    EXPECT_EQ("\"Ana\"", Call(*screen, "GetPlayerName", {Value::Num(0)}).ToString());  // the set-up calls
}

TEST_F(SetupScreensTest, BothNameScreensUseAKeyboardWhereThereIsOne) {
    MakePlayer();
    TestKeyboard keyboard;
    KeyboardDevices devices;
    devices.keyboard = &keyboard;
    app_->inputDevices = &devices;
    const std::string forty(40, 'x');
    auto check = [&](AppFlashMovie& screen, QZCore::Input::IKeyboardDisplayCallback& callback) {
        keyboard = TestKeyboard();
        Invoked(screen);
        Call(screen, "ShowKeyboard", {Value::Num(0)});
        EXPECT_EQ(1, keyboard.opens);
        EXPECT_EQ(&callback, keyboard.callback);
        EXPECT_EQ(Globals::Language()->GetIngameString("MENU.NAMEENTRY") + "|Ana|16|queue", keyboard.asked);
        EXPECT_EQ(2u, screen.GetInputFlags());  // buttons only while it is up
        // A while it is up asks nothing again, whether the keyboard takes another entry or says it is busy.
        Call(screen, "ShowKeyboard", {Value::Num(0)});
        keyboard.busy = true;
        Call(screen, "ShowKeyboard", {Value::Num(0)});
        keyboard.busy = false;
        EXPECT_EQ(1, keyboard.opens);
        EXPECT_EQ(2u, screen.GetInputFlags());
        callback.OnKeyboardDisplayClose(forty);
        EXPECT_EQ(3u, screen.GetInputFlags());
        EXPECT_EQ(std::vector<std::string>{"_root.updatePlayerName(\"" + forty + "\")"}, Invoked(screen));
        EXPECT_EQ(std::string(30, 'x'), Name(0));
        // A busy keyboard: the entry ends at once.
        keyboard.busy = true;
        Call(screen, "ShowKeyboard", {Value::Num(2)});
        EXPECT_EQ(1, keyboard.opens);
        EXPECT_EQ(3u, screen.GetInputFlags());
        // One that does not open changes nothing.
        keyboard.busy = false;
        keyboard.opens_ = false;
        Call(screen, "ShowKeyboard", {Value::Num(2)});
        EXPECT_EQ(2, keyboard.opens);
        EXPECT_EQ(3u, screen.GetInputFlags());
        callback.OnKeyboardDisplayClose("Bo");
        EXPECT_EQ("Bo", Name(2));
        callback.OnKeyboardDisplayAbort();
        EXPECT_EQ(3u, screen.GetInputFlags());
        std::strcpy(PlayerData::gPlayerData->GetPlayer(0)->GetProfile().userName, "Ana");
    };
    std::unique_ptr<FlashMovies::PlayerSetupFlash> setup = Make<FlashMovies::PlayerSetupFlash>("flash/playersetup.swf");
    check(*setup, *setup);
    std::unique_ptr<FlashMovies::PlayerPhotoFlash> photo = Make<FlashMovies::PlayerPhotoFlash>("flash/playerphoto.swf");
    check(*photo, *photo);
    app_->inputDevices = nullptr;
}

TEST_F(SetupScreensTest, ThePhotoScreenTakesNoPhotoWithoutACamera) {
    MakePlayer();
    std::unique_ptr<FlashMovies::PlayerPhotoFlash> screen = Make<FlashMovies::PlayerPhotoFlash>("flash/multiphoto.swf");
    Call(*screen, "TakePhoto");
    Call(*screen, "TakePhoto", {Value::Num(1)});
    EXPECT_FALSE(PlayerData::gPlayerData->GetPlayer(0)->HasProfilePicture());
    Call(*screen, "ShowKeyboard", {Value::Num(4)});
    EXPECT_EQ(4u, screen->GetPlayerIndex());
    EXPECT_EQ(3u, screen->GetInputFlags());
    EXPECT_EQ("false", Call(*screen, "HasPhotos").ToString());
}

TEST_F(SetupScreensTest, TheSecondRemotesButtonAsksTheMovieUntilItSaysYes) {
    AddMovie("flash/secondcontroller.swf", ColourMovie("404040"));
    SecondControllerScreen screen("flash/secondcontroller.swf");
    WaitLoaded(screen);
    TestController first(0, GameInput::CONTROLLERTYPE_REMOTE);
    TestController pad(1, GameInput::CONTROLLERTYPE_GAMEPAD);
    TestController second(3, GameInput::CONTROLLERTYPE_REMOTE);
    screen.controllers.ports[0] = &first;
    first.button.pressed = true;
    for (int i = 0; i < 3; ++i) screen.Advance(0.1f);
    EXPECT_TRUE(Invoked(screen).empty());  // one remote: never asked
    screen.controllers.ports[1] = &pad;
    pad.button.pressed = true;
    screen.Advance(0.1f);
    EXPECT_TRUE(Invoked(screen).empty());  // not a remote
    screen.controllers.ports[3] = &second;
    screen.Advance(0.1f);
    EXPECT_TRUE(Invoked(screen).empty());  // not held
    second.button.pressed = true;
    GFxHost::SetInvokeReturn("secondcontroller.swf", "xPressed", Value::Bool(false));
    screen.Advance(0.1f);
    screen.Advance(0.1f);
    EXPECT_EQ((std::vector<std::string>{"_root.xPressed()", "_root.xPressed()"}), Invoked(screen));
    EXPECT_FALSE(screen.HasPressedX());
    GFxHost::SetInvokeReturn("secondcontroller.swf", "xPressed", Value::Bool(true));
    screen.Advance(0.1f);
    screen.Advance(0.1f);
    EXPECT_EQ(std::vector<std::string>{"_root.xPressed()"}, Invoked(screen));
    EXPECT_TRUE(screen.HasPressedX());
}

TEST_F(SetupScreensTest, ThePauseScreenSendsTheCalibrateButtonOnceThenOnChanges) {
    LoadManager();
    AddMovie("flash/pause.swf", ColourMovie("404040"));
    PauseScreen screen("flash/pause.swf");
    WaitLoaded(screen);
    screen.Advance(0.1f);
    EXPECT_EQ(std::vector<std::string>{"_root.setCalibrateButtonEnabled(false)"}, Invoked(screen));
    screen.Advance(0.1f);
    EXPECT_TRUE(Invoked(screen).empty());
    screen.motionPlus = true;  // attached while paused
    screen.Advance(0.1f);
    screen.Advance(0.1f);
    EXPECT_EQ(std::vector<std::string>{"_root.setCalibrateButtonEnabled(true)"}, Invoked(screen));
    screen.motionPlus = false;
    screen.Advance(0.1f);
    EXPECT_EQ(std::vector<std::string>{"_root.setCalibrateButtonEnabled(false)"}, Invoked(screen));
    // Quit: no does nothing, yes tells the movie once; the frame an answer is handled skips the check.
    Call(screen, "Quit");
    Answer(*screen.GetQuitDialog(), FlashMovies::FDCR_NO);
    const int checks = screen.checks;
    screen.Advance(0.1f);
    EXPECT_EQ(checks, screen.checks);
    screen.Advance(0.1f);
    EXPECT_TRUE(Invoked(screen).empty());
    Call(screen, "Quit");
    Answer(*screen.GetQuitDialog(), FlashMovies::FDCR_YES);
    screen.Advance(0.1f);
    screen.Advance(0.1f);
    EXPECT_EQ(std::vector<std::string>{"_root.quitConfirmed()"}, Invoked(screen));
    // Quitting is confirmed for good: a "Quit" while the screen goes (a second press) asks nothing.
    Invoked(*screen.GetQuitDialog());
    Call(screen, "Quit");
    EXPECT_FALSE(Manager().HasModalDialog());
    EXPECT_TRUE(Invoked(*screen.GetQuitDialog()).empty());
    screen.Advance(0.1f);
    EXPECT_TRUE(Invoked(screen).empty());
    // The camera calls are taken and do nothing.
    Call(screen, "KinectTuner");
    Call(screen, "SwitchTracking");
    EXPECT_FALSE(Manager().HasModalDialog());
}

TEST_F(SetupScreensTest, ThePauseScreenFindsNoMotionPlusWithoutDancingRemotes) {
    AddMovie("flash/pause.swf", ColourMovie("404040"));
    FlashMovies::WiiPauseFlash screen("flash/pause.swf", 3, true);
    WaitLoaded(screen);
    screen.Advance(0.1f);
    EXPECT_EQ(std::vector<std::string>{"_root.setCalibrateButtonEnabled(false)"}, Invoked(screen));
}

TEST_F(SetupScreensTest, AcceptingTheMotionPlusVideoLeavesOnlyOnceTheSaveIsWritten) {
    LoadManager();
    MakePlayer();
    std::unique_ptr<FlashMovies::WiiMotionPlusFlash> screen =
        Make<FlashMovies::WiiMotionPlusFlash>("flash/menumain.swf");
    DialogFlashMovie& dialog = *screen->GetConfirmDialog();
    Invoked(dialog);
    Call(*screen, "PlayMotionPlusVideo");
    EXPECT_EQ((std::vector<std::string>{"_root.showDialog()", "_root.setMessage(\"<DIALOG.MOTIONPLUS_CONFIRM>\")",
                                        "_root.setTitle(\"<DIALOG.MOTIONPLUS_CONFIRM_TITLE>\")"}),
              Invoked(dialog));
    Answer(dialog, FlashMovies::FDCR_NO);
    screen->Advance(0.1f);
    EXPECT_FALSE(screen->IsLeaving());
    EXPECT_EQ(0u, app_->resetCode);
    const int flushes = save_.flushes;
    Call(*screen, "PlayMotionPlusVideo");
    Answer(dialog, FlashMovies::FDCR_YES);
    screen->Advance(0.1f);
    // The save is asked for; leaving waits until it is written.
    EXPECT_TRUE(PlayerData::gPlayerData->IsAboutToSave());
    EXPECT_EQ(0u, app_->resetCode);
    PlayerData::gPlayerData->Tick(0.1f);
    screen->Advance(0.1f);
    EXPECT_EQ(0u, app_->resetCode);
    saveQueue_.RunAll();
    screen->Advance(0.1f);
    EXPECT_EQ(flushes + 1, save_.flushes);
    EXPECT_EQ(2u, app_->resetCode);
    EXPECT_FALSE(screen->IsLeaving());
    EXPECT_TRUE(dialog.IsOpen());
    // The video is chosen for good: a call while the picture fades (a second press) asks nothing again.
    EXPECT_TRUE(screen->IsVideoChosen());
    Invoked(dialog);
    Call(*screen, "PlayMotionPlusVideo");
    EXPECT_TRUE(Invoked(dialog).empty());
    EXPECT_FALSE(Manager().HasModalDialog());
}

TEST_F(SetupScreensTest, AcceptingTheMotionPlusVideoLeavesWhenTheSaveNeverComes) {
    LoadManager();
    MakePlayer();
    std::unique_ptr<FlashMovies::WiiMotionPlusFlash> screen =
        Make<FlashMovies::WiiMotionPlusFlash>("flash/pressstart.swf");
    Call(*screen, "PlayMotionPlusVideo");
    Answer(*screen->GetConfirmDialog(), FlashMovies::FDCR_YES);
    screen->Advance(0.0f);
    for (int i = 0; i < 49; ++i) screen->Advance(0.1f);
    EXPECT_EQ(0u, app_->resetCode);
    screen->Advance(0.2f);
    EXPECT_EQ(2u, app_->resetCode);
}

TEST_F(SetupScreensTest, TwoSaveDataCallsInAFrameSaveOnce) {
    MakePlayer();
    std::unique_ptr<FlashMovies::OptionsFlash> screen = Make<FlashMovies::OptionsFlash>("flash/optionsaudio.swf");
    const int flushes = save_.flushes;
    GFxHost::QueueCall("optionsaudio.swf", "SaveData", {});
    GFxHost::QueueCall("optionsaudio.swf", "SaveData", {});
    screen->Advance(0.0f);
    for (int i = 0; i < 3; ++i) {
        PlayerData::gPlayerData->Tick(1.0f / 60);
        saveQueue_.RunAll();
    }
    EXPECT_EQ(flushes + 1, save_.flushes);
}

TEST_F(SetupScreensTest, TheMenuVideoOverlayAsksForTheNextNodeThenTheTransition) {
    AddMovie("flash/menuvideo.swf", ColourMovie("404040"));
    struct Case {
        float remaining;
        int frame;  // the frame that asks for the next node; 0 for none within 30 frames
    };
    const Case cases[] = {{1.5f, 25}, {2.0f, 0}, {0.0f, 25}, {-1.0f, 0}, {9999.0f, 0}};
    for (const Case& c : cases) {
        VideoOverlay overlay("flash/menuvideo.swf");
        WaitLoaded(overlay);
        overlay.remaining = c.remaining;
        overlay.idle = true;
        int asked = 0;
        for (int frame = 1; frame <= 30; ++frame) {
            overlay.Advance(1.0f / 60);
            const std::vector<std::string> calls = Invoked(overlay);
            if (!calls.empty() && !asked) {
                asked = frame;
                EXPECT_EQ((std::vector<std::string>{"_root.loadNextNode()", "_root.startTransition()"}), calls);
            } else {
                EXPECT_TRUE(calls.empty()) << frame;
            }
        }
        EXPECT_EQ(c.frame, asked) << c.remaining;
    }
    // The transition waits for the idle video, and comes once.
    VideoOverlay overlay("flash/menuvideo.swf");
    WaitLoaded(overlay);
    overlay.remaining = 1.0f;
    for (int frame = 1; frame <= 26; ++frame) overlay.Advance(1.0f / 60);
    EXPECT_EQ(std::vector<std::string>{"_root.loadNextNode()"}, Invoked(overlay));
    overlay.idle = true;
    overlay.Advance(1.0f / 60);
    overlay.Advance(1.0f / 60);
    EXPECT_EQ(std::vector<std::string>{"_root.startTransition()"}, Invoked(overlay));
    EXPECT_TRUE(overlay.HasLoadedNext());
    EXPECT_TRUE(overlay.HasTransitionNext());
}

TEST_F(SetupScreensTest, TheCommonPauseScreenSwitchesTrackingOnlyWithAVisionSystem) {
    LoadManager();
    AddMovie("flash/pause.swf", ColourMovie("404040"));
    {
        // No vision system: nothing to switch, and a yes calls nothing.
        FlashMovies::PauseFlash screen("flash/pause.swf", 3, true);
        WaitLoaded(screen);
        screen.Advance(0.1f);
        EXPECT_EQ(std::vector<std::string>{"_root.setTrackingButtonEnabled(false)"}, Invoked(screen));
        Call(screen, "SwitchTracking");
        EXPECT_FALSE(Manager().HasModalDialog());
        Call(*screen.GetTrackingDialog(), "CloseDialog", {Value::Num(FlashMovies::FDCR_YES)});
        screen.Advance(0.1f);
        EXPECT_TRUE(Invoked(screen).empty());
        EXPECT_TRUE(screen.GetTrackingDialog()->IsOpen());
    }
    Input::VisionSystemWrapper vision;
    VisionMachine machine(&vision);
    Globals::SetStateMachine(&machine);
    {
        FlashMovies::PauseFlash screen("flash/pause.swf", 3, true);
        WaitLoaded(screen);
        screen.Advance(0.1f);
        EXPECT_EQ(std::vector<std::string>{"_root.setTrackingButtonEnabled(true)"}, Invoked(screen));
        Call(screen, "SwitchTracking");
        ASSERT_EQ(screen.GetTrackingDialog(), Manager().GetModalDialog());
        Answer(*screen.GetTrackingDialog(), FlashMovies::FDCR_YES);
        screen.Advance(0.1f);
        EXPECT_EQ(std::vector<std::string>{"_root.setTrackingButtonEnabled(false)"}, Invoked(screen));
        EXPECT_TRUE(vision.IsSegmentationDisabled());
        Call(screen, "SwitchTracking");  // basic already
        EXPECT_FALSE(Manager().HasModalDialog());
        Call(screen, "Quit");
        EXPECT_EQ(screen.GetQuitDialog(), Manager().GetModalDialog());
    }
    {
        // A screen made once tracking is basic starts with the button off.
        FlashMovies::PauseFlash screen("flash/pause.swf", 3, true);
        WaitLoaded(screen);
        screen.Advance(0.1f);
        EXPECT_EQ(std::vector<std::string>{"_root.setTrackingButtonEnabled(false)"}, Invoked(screen));
    }
    Globals::SetStateMachine(nullptr);
}

TEST_F(SetupScreensTest, OrbCalibrationStaysOnTheNotice) {
    std::unique_ptr<FlashMovies::OrbCalibrationFlash> screen =
        Make<FlashMovies::OrbCalibrationFlash>("flash/orbcalibration.swf");
    screen->Advance(0.1f);
    EXPECT_EQ(FlashMovies::CALIBRATION_NOTICE, screen->GetState());
}

}  // namespace
