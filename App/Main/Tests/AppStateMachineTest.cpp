// The application state machine's frame tick over the game's real global services, on a platform
// application of fakes: what runs while the console reports a pause, and what runs once it has ended.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <type_traits>
#include <utility>
#include <vector>

#include "App/Flash/FlashManager.h"
#include "App/Flow/DanceFlowFactory.h"
#include "App/Flow/FlowManager.h"
#include "App/Game/SnapshotManager.h"
#include "App/Input/GameControllerManagerWii.h"
#include "App/Main/AppStateMachine.h"
#include "App/Main/Globals.h"
#include "App/Main/UISpeechManager.h"
#include "App/PlayerData/PlayerData.h"
#include "App/PlayerData/Tests/PlayerDataFakes.h"
#include "App/UIVideo/UIVideoManager.h"
#include "Core/CrossPlat/Config/PlatConfig.h"
#include "Core/CrossPlat/Core/Tests/MinimalPlatApp.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/Exceptions/IException.h"
#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Input/IInputDevices.h"
#include "Core/CrossPlat/Input/IWiiRemote.h"
#include "Core/CrossPlat/Input/Tests/NullRemote.h"
#include "Core/CrossPlat/Sound/IDevice.h"
#include "Core/CrossPlat/Sound/ISoundDevices.h"
#include "Core/CrossPlat/Thread/Tests/ManualQueue.h"

namespace {

using QZCore::Core::IPlatApp;

// A remote that only counts the masks asked of it.
class CountingRemote : public TestSupport::NullRemote {
public:
    void createMaskNow() override { ++masks; }

    int masks = 0;
};

class FakeInputDevices : public QZCore::Input::IInputDevices {
public:
    QZCore::Input::IWiiRemote* GetWiiRemote(u32 port) const override {
        return port < 4 && connected[port] ? const_cast<CountingRemote*>(&remotes[port]) : nullptr;
    }
    BalanceBoardSupport GetBalanceBoardSupport() const override { return BALANCEBOARD_NOT_SUPPORTED; }
    QZCore::Input::IBalanceBoard* GetBalanceBoard() const override { return nullptr; }

    CountingRemote remotes[4];
    bool connected[4] = {true, true, true, true};
};

// A sound output that only counts how often it is held and let go.
class CountingSoundDevice : public QZCore::Sound::IDevice {
public:
    u32 GetDefaultSampleRate() const override { return 32000; }
    QZCore::Sound::IBufferStatic* CreateBufferStatic(u32, u32, const s16*, u32, bool) override { return nullptr; }
    QZCore::Sound::IBufferStream* CreateBufferStream(u32, u32, u32, u32, bool, int) override { return nullptr; }
    void DestroyBufferStatic(QZCore::Sound::IBufferStatic*) override {}
    void DestroyBufferStream(QZCore::Sound::IBufferStream*) override {}
    void SetMasterLevel(float) override {}
    float GetMasterLevel() const override { return 0.0f; }
    void Pause() override { ++pauses; }
    void Unpause() override { ++unpauses; }

    int pauses = 0;
    int unpauses = 0;
};

class FakeSoundDevices : public QZCore::Sound::ISoundDevices {
public:
    QZCore::Sound::IDevice* GetPrimaryDevice() const override { return const_cast<CountingSoundDevice*>(&device); }

    CountingSoundDevice device;
};

// The platform application as far as the global services and the frame tick reach it; no display, no
// sound, no Flash player.
class FakeApp : public TestSupport::MinimalPlatApp {
public:
    QZCore::Thread::IScheduler* GetThreadScheduler() const override { return &scheduler; }
    QZCore::File::IFileSystem* GetFileSystem() const override { return &files; }
    QZCore::Sound::ISoundDevices* GetSoundDevices() const override { return &sound; }
    QZCore::Input::IInputDevices* GetInputDevices() const override { return &input; }

    mutable TestSupport::HostScheduler scheduler;
    mutable TestSupport::MemoryFileSystem files;
    mutable FakeInputDevices input;
    mutable FakeSoundDevices sound;
};

// A machine whose state program only counts its runs.
class CountingMachine : public App::AppStateMachine {
public:
    int stateRuns = 0;

protected:
    u32 FSMTick(u32, float) override {
        ++stateRuns;
        return 0;
    }
};

// An error that draws itself and stays on screen until it is taken out of the queue.
class OwnRenderedError : public QZCore::Exceptions::IException {
public:
    Type GetType() const override { return SAVE; }
    Priority GetPriority() const override { return NORMAL; }
    std::string GetTitleText() const override { return std::string(); }
    std::string GetMessageText() const override { return std::string(); }
    u32 GetNumChoices() const override { return 0; }
    std::string GetChoiceText(u32) const override { return std::string(); }
    bool UseOwnRendering() const override { return true; }
    void Tick(float, QZCore::Locale::ITranslator*) override { ++ticks; }
    bool IsFinishedProcessing() const override { return finished; }

    int ticks = 0;
    bool finished = false;
};

class AppStateMachineTest : public ::testing::Test {
protected:
    AppStateMachineTest() {
        MakeMemoryThreadSafe();
        app_ = new FakeApp();
        Globals::InitiliseGlobals(app_, config_);
        machine_ = new CountingMachine();
        Globals::SetStateMachine(machine_);
    }
    ~AppStateMachineTest() override { Globals::DestroyGlobals(); }  // the machine and the application too

    int Tick(IPlatApp::PauseState pause) { return machine_->Tick(1.0f / 60, pause); }
    std::vector<int> Masks() const {
        std::vector<int> masks;
        for (const CountingRemote& remote : app_->input.remotes) masks.push_back(remote.masks);
        return masks;
    }

    QZCore::Config::PlatConfig config_;
    FakeApp* app_;
    CountingMachine* machine_;
};

TEST_F(AppStateMachineTest, ConsolePauseMasksTheFirstTwoRemotesAndHoldsTheGame) {
    EXPECT_EQ(0, Tick(IPlatApp::PAUSE_NONE));
    EXPECT_EQ(1, machine_->stateRuns);
    EXPECT_FALSE(machine_->IsPaused());
    EXPECT_EQ(std::vector<int>({0, 0, 0, 0}), Masks());

    // Every paused frame masks what is held on ports 0 and 1 (the others are left alone); the controllers
    // are still read, but the state program does not run.
    for (IPlatApp::PauseState pause :
         {IPlatApp::PAUSE_ALWAYS, IPlatApp::PAUSE_ALWAYS, IPlatApp::PAUSE_INTERACTIVE, IPlatApp::PAUSE_NO_SOUND}) {
        EXPECT_EQ(0, Tick(pause));
        EXPECT_TRUE(machine_->IsPaused());
    }
    EXPECT_EQ(std::vector<int>({4, 4, 0, 0}), Masks());
    EXPECT_EQ(1, machine_->stateRuns);
    EXPECT_EQ(4u, Globals::ControllerManager()->ConnectedControllers());

    // A remote missing from port 1 is skipped; the controllers notice it all the same.
    app_->input.connected[1] = false;
    Tick(IPlatApp::PAUSE_ALWAYS);
    EXPECT_EQ(std::vector<int>({5, 4, 0, 0}), Masks());
    EXPECT_EQ(nullptr, Globals::ControllerManager()->pController(1));

    // The pause over: no more masks, and the game runs again.
    app_->input.connected[1] = true;
    Tick(IPlatApp::PAUSE_NONE);
    Tick(IPlatApp::PAUSE_NONE);
    EXPECT_FALSE(machine_->IsPaused());
    EXPECT_EQ(3, machine_->stateRuns);
    EXPECT_EQ(std::vector<int>({5, 4, 0, 0}), Masks());
}

TEST_F(AppStateMachineTest, QueuedErrorsWaitWhileTheConsolePausesAndThenHoldTheGame) {
    OwnRenderedError shown;
    OwnRenderedError* error = &shown;
    Globals::ExceptionQueue()->Insert(*error);

    // The console's pause comes first: the error is not even looked at.
    Tick(IPlatApp::PAUSE_ALWAYS);
    EXPECT_EQ(0, error->ticks);
    EXPECT_FALSE(machine_->IsInException());

    // Then it is shown, and the game waits for it.
    Tick(IPlatApp::PAUSE_NONE);
    Tick(IPlatApp::PAUSE_NONE);
    EXPECT_EQ(2, error->ticks);
    EXPECT_TRUE(machine_->IsInException());
    EXPECT_TRUE(machine_->IsPaused());
    EXPECT_EQ(0, machine_->stateRuns);
    // Each frame the error is shown masks what is held on ports 0 and 1, as the console's pause does: the press
    // that answers or closes the error is not also one of the game's once the error has gone.
    EXPECT_EQ(std::vector<int>({3, 3, 0, 0}), Masks());
    // The sound is held once for the whole time the error is shown.
    EXPECT_EQ(1, app_->sound.device.pauses);
    EXPECT_EQ(0, app_->sound.device.unpauses);

    Globals::ExceptionQueue()->Remove(*error);
    Tick(IPlatApp::PAUSE_NONE);
    EXPECT_FALSE(machine_->IsPaused());
    EXPECT_EQ(1, machine_->stateRuns);
    EXPECT_EQ(1, app_->sound.device.unpauses);
    EXPECT_EQ(std::vector<int>({3, 3, 0, 0}), Masks()) << "the error gone, nothing more is masked";

    // An error that finishes by itself lets the sound go in the same frame.
    error->finished = true;
    Globals::ExceptionQueue()->Insert(*error);
    Tick(IPlatApp::PAUSE_NONE);
    EXPECT_FALSE(machine_->IsInException());
    EXPECT_EQ(2, app_->sound.device.pauses);
    EXPECT_EQ(2, app_->sound.device.unpauses);
    Globals::ExceptionQueue()->Remove(*error);
}

// A machine whose state program starts where the test says.
class MachineAt : public App::AppStateMachine {
public:
    void Enter(u32 state) { GoTo(state); }
    // The flow as the start list makes it, with the factory given.
    void MakeFlow(Flow::DanceFlowFactory* factory) {
        Flow::gFlowManager = new Flow::FlowManager();
        danceFlowFactory_ = factory;
        Flow::gFlowManager->setFactory(factory);
    }
};

// A flow factory that notes whether the flow still exists when the factory goes.
class ProbeFactory : public Flow::DanceFlowFactory {
public:
    explicit ProbeFactory(bool& flowAlive) : DanceFlowFactory(nullptr, nullptr), flowAlive_(flowAlive) {}
    ~ProbeFactory() override { flowAlive_ = Flow::gFlowManager != nullptr; }

private:
    bool& flowAlive_;
};

// The flow's loader makes its nodes through the factory, so the factory must outlive the flow.
TEST_F(AppStateMachineTest, TheFlowGoesBeforeTheFactoryItMakesNodesWith) {
    bool flowAlive = true;
    MachineAt* machine = new MachineAt();
    machine->MakeFlow(new ProbeFactory(flowAlive));
    delete machine;
    EXPECT_FALSE(flowAlive);
}

// The machine holds the menu managers through their interfaces, so real managers can take the place of the
// placeholders without a change here.
TEST_F(AppStateMachineTest, TheMenuManagersAreHeldThroughTheirInterfaces) {
    static_assert(std::is_same<decltype(std::declval<const App::AppStateMachine&>().GetUIVideoManager()),
                               Game::UIVideoManager*>::value,
                  "the menu video manager is reached through its interface");
    std::unique_ptr<Game::UIVideoManager> video(Game::CreateUIVideoManager());
    std::unique_ptr<Game::UISpeechManager> speech(Game::CreateUISpeechManager());
    EXPECT_FALSE(video->IsReady());  // not before its configuration and its idle video have loaded
    EXPECT_TRUE(speech->IsReady());
    EXPECT_FALSE(video->Tick(1.0f / 60));
    EXPECT_FALSE(speech->Tick(1.0f / 60));
}

// The program's player data over fakes, its record loaded: save tasks wait on a queue the test runs. The
// machine that ends with the test deletes it.
struct LoadedStore {
    LoadedStore(const char* name, bool savingOff = false) {
        services.saveGameQueue = &saveQueue;
        services.exceptionQueue = Globals::ExceptionQueue();
        services.timer = &timer;
        save.stored = TestSupport::MakeRecord(TestSupport::FakeToday(timer), name, 0);
        save.disabled = savingOff;
        PlayerData::gPlayerData = new PlayerData::PlayerData(save, services);
        saveQueue.RunAll();
    }
    TestSupport::ManualQueue saveQueue;
    TestSupport::FakeSaveGame save;
    TestSupport::FakeTimer timer;
    PlayerData::Services services;
};

// In the running menus the run says a save ended only when one ran, and what it did: nothing at the start
// of the state, "profile saved" when the profile went to storage, and that it did not when saving is off.
TEST_F(AppStateMachineTest, SaveMessagesSayWhatASaveDid) {
    LoadedStore store("Ana");
    TestSupport::ManualQueue& saveQueue = store.saveQueue;
    TestSupport::FakeSaveGame& save = store.save;
    ASSERT_TRUE(PlayerData::gPlayerData->IsLoaded());
    std::unique_ptr<MachineAt> machine(new MachineAt());
    machine->MakeFlow(nullptr);
    machine->Enter(40);
    auto frames = [&](int count, float dt) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < count; ++i) machine->Tick(dt, IPlatApp::PAUSE_NONE);
        return testing::internal::GetCapturedStdout();
    };

    EXPECT_EQ(std::string::npos, frames(3, 1.0f / 60).find("save:"));
    PlayerData::gPlayerData->GetSavedPlayer()->GetPrefs().sfxVolume = 9;
    PlayerData::gPlayerData->RequestSave();
    EXPECT_EQ(std::string::npos, frames(5, 1.0f).find("save:"));  // started after 3 s, still running
    ASSERT_EQ(1u, saveQueue.Size());
    saveQueue.RunAll();
    EXPECT_EQ("save: profile saved\n", frames(2, 1.0f / 60));
    EXPECT_FALSE(save.needsFlush);

    save.disabled = true;
    PlayerData::gPlayerData->GetSavedPlayer()->GetPrefs().sfxVolume = 8;
    PlayerData::gPlayerData->RequestSave();
    EXPECT_EQ(std::string::npos, frames(1, 61.0f).find("save:"));
    saveQueue.RunAll();
    EXPECT_EQ("save: profile not saved (saving is off)\n", frames(2, 1.0f / 60));
}

// A new profile is told as being saved only when a save starts: with saving off the run says once that it
// is not saved, and no save runs to fail.
TEST_F(AppStateMachineTest, ANewProfileIsToldAsSavingOnlyWhenItCanBeSaved) {
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "saving off" : "saving on");
        LoadedStore store("", disabled);  // no name: a new profile
        ASSERT_TRUE(PlayerData::gPlayerData->IsLoaded());
        std::unique_ptr<MachineAt> machine(new MachineAt());
        machine->MakeFlow(nullptr);
        machine->Enter(24);
        testing::internal::CaptureStdout();
        for (int i = 0; i < 3; ++i) {
            machine->Tick(1.0f / 60, IPlatApp::PAUSE_NONE);
            store.saveQueue.RunAll();
        }
        std::istringstream out(testing::internal::GetCapturedStdout());
        std::string said;
        for (std::string line; std::getline(out, line);) {
            if (line.compare(0, 5, "save:") == 0) said += line + "\n";
        }
        EXPECT_EQ(disabled ? "save: new profile created, not saved (saving is off)\n"
                           : "save: new profile created, saving\nsave: profile saved\n",
                  said);
    }
}

// The state machine goes first at shutdown: it takes the profile pictures' container away together with
// the player data that holds the pictures, so nothing destroyed after it still reaches them.
TEST_F(AppStateMachineTest, ShutdownTakesTheProfilePicturesAwayWithThePlayerData) {
    static const std::vector<QZCore::Graphics::IBitmap*> pictures;
    // As the start list does once the profile is loaded.
    Globals::SnapshotManager()->AddContainer(new Game::SnapshotContainer("profile", &pictures));
    Globals::SetStateMachine(nullptr);
    delete machine_;
    machine_ = nullptr;
    EXPECT_FALSE(Globals::SnapshotManager()->HasContainer("profile"));
}

}  // namespace
