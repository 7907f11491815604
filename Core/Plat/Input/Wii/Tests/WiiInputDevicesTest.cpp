#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/SC.h"
#include "ConsoleSdk/VI.h"
#include "Core/Plat/Input/Wii/Tests/InputFixture.h"
#include "Core/Plat/Input/Wii/WpadMemory.h"
#include "Core/Plat/Memory/Wii/WiiMemory.h"
#include "StandIns/ConsoleSdk/Tests/TempFolder.h"

using namespace QZCore;
using namespace QZCore::Input;

class WiiInputDevicesTest : public InputFixture {};

TEST_F(WiiInputDevicesTest, ScriptedRemoteSessionFrameByFrame) {
    MakeDevices();
    Script(
        "@+1 remote 0 connect mpls\n"
        "@+10 remote 0 pointer 0.5 -0.5 2.5\n"
        "@+20 remote 0 buttons A B\n"
        "@+60 remote 0 buttons B\n"
        "@+65 remote 0 buttons A B\n"
        "@+70 remote 0 pointer off\n"
        "@+200 remote 0 disconnect\n");
    RunTo(0);
    EXPECT_EQ(nullptr, devices_->GetWiiRemote(0));
    RunTo(1);  // a frame's commands take effect at its start
    ASSERT_NE(nullptr, devices_->GetWiiRemote(0));
    EXPECT_TRUE(devices_->IsWiiRemoteConnectedThreadSafe(0));
    EXPECT_EQ(nullptr, devices_->GetWiiRemote(1));
    EXPECT_EQ(0.5f, Host::Controllers::ButtonRepeatDelay(0));
    EXPECT_EQ(0.1f, Host::Controllers::ButtonRepeatPulse(0));

    // MotionPlus stays off until the game asks for it; the attachment then shows as type 5.
    IWiiRemote& remote = *devices_->GetWiiRemote(0);
    EXPECT_FALSE(Host::Controllers::IsMotionPlusOn(0));
    EXPECT_EQ(nullptr, remote.GetMotionPlus());
    RunTo(3);
    EXPECT_TRUE(Host::Controllers::IsMotionPlusOn(0));
    EXPECT_EQ(WPAD_DEV_MOTION_PLUS, Remote(0).GetExtensionConnected());
    EXPECT_FALSE(remote.IsExtensionConnected());
    EXPECT_EQ(nullptr, remote.GetNunchuk());
    EXPECT_NE(nullptr, remote.GetMotionPlus());
    remote.StartMotionPlusCalibration();
    EXPECT_FALSE(remote.IsMotionPlusCalibrated());
    RunTo(30);
    EXPECT_FALSE(remote.IsMotionPlusCalibrated());

    // The pointer: the camera runs once the game asks; off screen reads false and leaves the output alone.
    Math::Point2<float> p(-1.0f, -1.0f);
    EXPECT_FALSE(remote.GetPointer()->GetScreenPosition(&p));
    EXPECT_EQ(-1.0f, p.x);
    RunTo(31);
    EXPECT_TRUE(Host::Controllers::IsPointerOn(0));
    EXPECT_FALSE(remote.GetPointer()->GetScreenPosition(&p));  // this frame's samples came before the camera
    RunTo(32);
    ASSERT_TRUE(remote.GetPointer()->GetScreenPosition(&p));
    EXPECT_FLOAT_EQ(480.0f, p.x);
    EXPECT_FLOAT_EQ(114.0f, p.y);
    float distance = 0;
    EXPECT_TRUE(remote.GetPointer()->GetDistance(&distance));
    EXPECT_FLOAT_EQ(2.5f, distance);

    // Buttons, and the mask taken while paused: A and B read released until each is let go.
    EXPECT_TRUE(remote.GetButtonA()->IsPressed());
    Remote(0).createMaskNow();
    RunTo(33);
    EXPECT_FALSE(remote.GetButtonA()->IsPressed());
    EXPECT_FALSE(remote.GetButtonB()->IsPressed());
    RunTo(61);
    EXPECT_FALSE(remote.GetButtonA()->IsPressed());
    EXPECT_FALSE(remote.GetButtonB()->IsPressed());  // B was never let go
    RunTo(66);
    EXPECT_TRUE(remote.GetButtonA()->IsPressed());  // A released at 60, pressed again at 65
    EXPECT_FALSE(remote.GetButtonB()->IsPressed());

    EXPECT_TRUE(remote.IsMotionPlusCalibrated());  // 60 frames after the start of the calibration
    RunTo(71);
    EXPECT_FALSE(remote.GetPointer()->GetScreenPosition(&p));

    RunTo(201);
    EXPECT_EQ(nullptr, devices_->GetWiiRemote(0));
    EXPECT_FALSE(devices_->IsWiiRemoteConnectedThreadSafe(0));
}

// The driver's connect callback may come on another thread: it only notes what a new connection resets
// (pointer, filters, button masks), and the main thread's next tick resets it.
TEST_F(WiiInputDevicesTest, AConnectCallbackLeavesTheResetToTheNextTick) {
    MakeDevices();
    Script(
        "@+1 remote 0 connect\n"
        "@+1 remote 0 pointer 0.5 -0.5 2.5\n"
        "@+1 remote 0 buttons A\n");
    RunTo(2);
    IWiiRemote& remote = *devices_->GetWiiRemote(0);
    Math::Point2<float> p;
    remote.GetPointer()->GetScreenPosition(&p);  // the game asks: the camera comes on
    RunTo(4);                                    // the samples after the camera's start arrive
    ASSERT_TRUE(remote.GetPointer()->GetScreenPosition(&p));
    remote.createMaskNow();
    RunTo(5);
    EXPECT_FALSE(remote.GetButtonA()->IsPressed());

    Remote(0).Connected();
    EXPECT_TRUE(remote.GetPointer()->GetScreenPosition(&p)) << "the callback reset the pointer itself";
    RunTo(6);
    EXPECT_TRUE(remote.GetButtonA()->IsPressed()) << "the next tick did not clear the mask";
}

TEST_F(WiiInputDevicesTest, SixteenSamplesAreProcessedOldestFirst) {
    MakeDevices();
    Host::Controllers::Connect(0, false, false);
    RunTo(1);
    Host::Controllers::SetAcceleration(0, 0.5f, -1.0f, 2.0f);
    Host::Controllers::SetButtons(0, WPAD_BUTTON_A);
    // 80 ms of samples in one frame: more than the 16 the driver keeps.
    Host::AdvanceClock(OSMillisecondsToTicks(40));
    Host::Controllers::SetButtons(0, WPAD_BUTTON_2);
    Host::AdvanceClock(OSMillisecondsToTicks(40));
    devices_->Tick();
    IWiiRemote& remote = *devices_->GetWiiRemote(0);
    EXPECT_FALSE(remote.GetButtonA()->IsPressed());
    EXPECT_TRUE(remote.GetButton2()->IsPressed());
    // The filters absorbed exactly 16 samples of the (quantised) acceleration.
    Input::WiiRemoteFilters reference(200.0f);
    Input::WiiRemoteFilters before(200.0f);
    for (int i = 0; i < 16; ++i) reference.AddAccelerationSample(Math::Vector3<float>(0.5f, -1.0f, 2.0f));
    (void)before;
    Math::Vector3<float> a = remote.GetAccelerometer()->GetValue();
    Math::Vector3<float> r = reference.GetAccelerometer().GetValue();
    // The samples before this frame were at rest (0, 1, 0); compare with a generous margin for them.
    EXPECT_NEAR(r.x, a.x, 0.05f);
    EXPECT_NEAR(r.y, a.y, 0.05f);
    EXPECT_NEAR(r.z, a.z, 0.05f);
}

TEST_F(WiiInputDevicesTest, GravityUnitOfZeroFallsBackToOneHundred) {
    MakeDevices();
    Host::Controllers::SetGravityUnit(0, 0, 0, 0, 0);
    Host::Controllers::Connect(0, false, false);
    Host::Controllers::SetAcceleration(0, 0.0f, 1.0f, 0.0f);
    RunTo(200);
    Math::Vector3<float> a = devices_->GetWiiRemote(0)->GetAccelerometer()->GetValue();
    EXPECT_NEAR(1.0f, a.z, 1e-3);  // the driver's y is the game's z
}

TEST_F(WiiInputDevicesTest, ExtensionsDecideTheNunchuk) {
    MakeDevices(WiiInputDevices::MPLUS_NOT_SUPPORTED);
    Host::Controllers::Connect(0, false, false);
    RunTo(1);
    struct Case {
        bool mpls, nunchuk;
        s32 type;
        bool extension, hasNunchuk;
    } cases[] = {
        {false, false, 0, false, false},
        {false, true, 1, true, true},
    };
    for (const Case& c : cases) {
        Host::Controllers::SetExtensions(0, c.mpls, c.nunchuk);
        RunTo(2);
        IWiiRemote& remote = *devices_->GetWiiRemote(0);
        EXPECT_EQ(c.type, Remote(0).GetExtensionConnected());
        EXPECT_EQ(c.extension, remote.IsExtensionConnected());
        EXPECT_EQ(c.hasNunchuk, remote.GetNunchuk() != nullptr);
        EXPECT_EQ(nullptr, remote.GetMotionPlus());  // MotionPlus not supported: never switched on
    }
    // Types the driver reports through MotionPlus.
    struct TypeCase {
        s32 type;
        bool extension, hasNunchuk;
    } types[] = {{5, false, false}, {6, true, true}, {7, true, false}, {2, true, false}};
    for (const TypeCase& t : types) {
        Remote(0).ExtensionChanged(t.type);
        EXPECT_EQ(t.extension, Remote(0).IsExtensionConnected()) << t.type;
        EXPECT_EQ(t.hasNunchuk, Remote(0).GetNunchuk() != nullptr) << t.type;
    }
}

TEST_F(WiiInputDevicesTest, ANunchukThroughMotionPlusStillReports) {
    MakeDevices();
    Host::Controllers::Connect(0, true, true);
    RunTo(1);
    IWiiRemote& remote = *devices_->GetWiiRemote(0);
    remote.GetMotionPlus();
    RunTo(3);
    ASSERT_EQ(WPAD_DEV_MPLS_FREESTYLE, Remote(0).GetExtensionConnected());
    const INunchuk* nunchuk = remote.GetNunchuk();
    ASSERT_NE(nullptr, nunchuk);
    Host::Controllers::SetButtons(0, WPAD_BUTTON_C);
    RunTo(100);
    EXPECT_NE(nullptr, remote.GetMotionPlus());
    EXPECT_TRUE(nunchuk->GetButtonC()->IsPressed());
    EXPECT_FALSE(nunchuk->GetButtonZ()->IsPressed());
    EXPECT_NEAR(1.0f, nunchuk->GetAccelerometer()->GetValue().z, 0.01f);  // at rest, 1 g on the driver's y
}

TEST_F(WiiInputDevicesTest, BatteryIsAskedEveryTenSecondsOneChannelInTurn) {
    MakeDevices();
    Host::Controllers::Connect(0, false, false);
    Host::Controllers::Connect(1, false, false);
    Host::Controllers::SetBattery(1, 1);
    RunTo(598);  // just under 10 s
    EXPECT_EQ(0, Host::Controllers::InfoRequests(0));
    RunTo(602);
    EXPECT_EQ(1, Host::Controllers::InfoRequests(0));
    EXPECT_EQ(0, Host::Controllers::InfoRequests(1));
    EXPECT_FALSE(devices_->GetWiiRemote(0)->IsBatteryLow());
    RunTo(1202);
    EXPECT_EQ(1, Host::Controllers::InfoRequests(1));
    EXPECT_TRUE(devices_->GetWiiRemote(1)->IsBatteryLow());
    RunTo(2402);  // channels 2 and 3 are asked though nothing is there
    EXPECT_EQ(1, Host::Controllers::InfoRequests(2));
    EXPECT_EQ(1, Host::Controllers::InfoRequests(3));
    RunTo(3002);
    EXPECT_EQ(2, Host::Controllers::InfoRequests(0));
}

TEST_F(WiiInputDevicesTest, ABatteryReplyAfterShutdownIsHarmless) {
    MakeDevices();
    Host::Controllers::Connect(0, false, false);
    RunTo(1);
    // The request goes out on the last frame; the driver answers only after the devices are gone.
    Host::AdvanceClock(OSSecondsToTicks(11));
    devices_->Tick();
    ASSERT_EQ(1, Host::Controllers::InfoRequests(0));
    devices_.reset();
    Host::Controllers::Update();
    Host::Controllers::SetExtensions(0, false, true);  // nobody left to tell
    EXPECT_TRUE(Host::Controllers::IsConnected(0));
}

TEST_F(WiiInputDevicesTest, ChannelThreeIsKeptForTheBoard) {
    MakeDevices(WiiInputDevices::MPLUS_SUPPORTED, true);
    Host::Controllers::Connect(3, false, false);
    RunTo(2);
    EXPECT_FALSE(Host::Controllers::IsConnected(3));
    EXPECT_EQ(nullptr, devices_->GetWiiRemote(3));
    Host::Controllers::ConnectBoard();
    RunTo(3);
    EXPECT_NE(nullptr, devices_->GetBalanceBoard());
    EXPECT_EQ(nullptr, devices_->GetWiiRemote(3));
}

// The board's work area is short-lived memory, taken from the top of a heap.
TEST_F(WiiInputDevicesTest, TheBoardWorkAreaIsTemporaryMemoryFromTheTopOfTheHeap) {
    Memory::WiiMemory::EnsureInitialised();
    Memory::BaseFirstFitAllocator* heap = Memory::WiiMemory::GetMEM2Heap();
    ASSERT_NE(nullptr, heap);
    MakeDevices(WiiInputDevices::MPLUS_NOT_SUPPORTED, true);
    const u8* area = static_cast<const u8*>(Host::Controllers::BoardWorkArea());
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(static_cast<Memory::IAllocator*>(heap), Memory::Policy::FindOwner(area));
    const u8* start = static_cast<const u8*>(heap->GetRangeStart());
    const u32 size = heap->GetAvailableMemory() + heap->GetAllocatedMemory();
    EXPECT_GT(area - start, static_cast<std::ptrdiff_t>(size / 2));
}

TEST_F(WiiInputDevicesTest, WithoutBoardSupportChannelThreeIsARemote) {
    MakeDevices();
    Host::Controllers::Connect(3, false, false);
    RunTo(2);
    EXPECT_NE(nullptr, devices_->GetWiiRemote(3));
    EXPECT_EQ(nullptr, devices_->GetBalanceBoard());
    EXPECT_EQ(IInputDevices::BALANCEBOARD_NOT_SUPPORTED, devices_->GetBalanceBoardSupport());
}

TEST_F(WiiInputDevicesTest, MotorSuspendsNestAndAnUnmatchedResumeDoesNotWrap) {
    MakeDevices();
    devices_->SuspendMotors();
    devices_->SuspendMotors();
    devices_->ResumeMotors();
    EXPECT_EQ(1u, devices_->GetMotorSuspendCount());
    devices_->ResumeMotors();
    devices_->ResumeMotors();
    EXPECT_EQ(0u, devices_->GetMotorSuspendCount());
}

TEST_F(WiiInputDevicesTest, RumbleFollowsTheDutyCycle) {
    MakeDevices();
    Host::Controllers::Connect(2, false, false);
    Input::MotorControl motor(2, *scheduler_);
    struct Case {
        float duty;
        int expectedOn;
    } cases[] = {{0.5f, 50}, {1.0f, 100}, {0.25f, 25}};
    for (const Case& c : cases) {
        Host::Controllers::Disconnect(2);
        Host::Controllers::Connect(2, false, false);  // clears the counts
        motor.Rumble(c.duty, 1.0f);
        for (int i = 0; i < 100; ++i) {
            Host::AdvanceClock(OSMillisecondsToTicks(10) - 1);
            motor.Tick();
        }
        int on = Host::Controllers::MotorOnCommands(2);
        EXPECT_EQ(c.expectedOn, on) << c.duty;
        for (int i = 0; i < 5; ++i) {
            Host::AdvanceClock(OSMillisecondsToTicks(10));
            motor.Tick();
        }
        EXPECT_EQ(on, Host::Controllers::MotorOnCommands(2));  // off after the duration
        EXPECT_FALSE(Host::Controllers::IsMotorOn(2));
    }
    motor.Rumble(1.0f, 5.0f);
    motor.Tick();
    EXPECT_TRUE(Host::Controllers::IsMotorOn(2));
    motor.Rumble(0.0f, 0.0f);  // stops at once
    EXPECT_FALSE(Host::Controllers::IsMotorOn(2));
}

TEST_F(WiiInputDevicesTest, DriverMemoryIsBounded) {
    alignas(32) static u8 region[256];
    Input::WpadMemory::SetRegion(region, sizeof(region));
    void* a = Input::WpadMemory::Alloc(200);
    EXPECT_EQ(region, a);
    EXPECT_EQ(nullptr, Input::WpadMemory::Alloc(57));
    EXPECT_EQ(region + 200, Input::WpadMemory::Alloc(56));
    EXPECT_EQ(1, Input::WpadMemory::Free(a));
    MakeDevices();  // registers the region set aside for the driver
    EXPECT_EQ(nullptr, Host::Controllers::RequestDriverMemory(0x100000));
}

TEST_F(WiiInputDevicesTest, ADriverThatNeverStartsDoesNotHangStartUp) {
    Host::Controllers::SetSetupPolls(-1);
    MakeDevices();
    EXPECT_EQ(nullptr, devices_->GetWiiRemote(0));
}

TEST_F(WiiInputDevicesTest, BoardRegistrationHoldsForThreeSeconds) {
    MakeDevices(WiiInputDevices::MPLUS_SUPPORTED, true);
    EXPECT_EQ(IInputDevices::BALANCEBOARD_NOT_REGISTERED, devices_->GetBalanceBoardSupport());
    Host::Controllers::SetBoardRegistered(true);
    RunTo(1);
    EXPECT_EQ(IInputDevices::BALANCEBOARD_REGISTERED, devices_->GetBalanceBoardSupport());
    Host::Controllers::SetBoardRegistered(false);
    RunTo(115);  // 1.9 s: at most two whole seconds of local time on
    EXPECT_EQ(IInputDevices::BALANCEBOARD_REGISTERED, devices_->GetBalanceBoardSupport());
    RunTo(247);  // 4.1 s
    EXPECT_EQ(IInputDevices::BALANCEBOARD_NOT_REGISTERED, devices_->GetBalanceBoardSupport());
}

TEST_F(WiiInputDevicesTest, RequiredMotionPlusLeavesForTheVideoOnTheFirstFrame) {
    SCSetMplsMoviePlay(0);
    MakeDevices(WiiInputDevices::MPLUS_REQUIRED);
    try {
        devices_->Tick();
        FAIL() << "the program went on";
    } catch (const LeftProgram& left) {
        EXPECT_EQ("execute", left.record.how);
        EXPECT_EQ("/sys/mpls_movie/player.dol", left.record.path);
        EXPECT_EQ(std::vector<std::string>({"0", "", "ASPECT_RATIO_4_3"}), left.record.arguments);
    }
    devices_.reset();
    SCSetMplsMoviePlay(1);
    MakeDevices(WiiInputDevices::MPLUS_REQUIRED);
    devices_->Tick();  // already watched: nothing happens
}

TEST_F(WiiInputDevicesTest, RecordedMotionDrivesTheFilters) {
    TempFolder folder;
    {
        std::ofstream out(folder.File("swing_take.csv"));
        out << "time_s,ax,ay,az,gx,gy,gz\n0,0.5,1,0,0.1,0,0\n2,0.5,1,0,0.1,0,0\n";
    }
    MakeDevices();
    Script(
        "@+1 remote 0 connect mpls\n"
        "@+5 remote 0 motion " +
        folder.File("swing_take.csv") + "\n");
    RunTo(2);
    IWiiRemote& remote = *devices_->GetWiiRemote(0);
    remote.GetMotionPlus();
    RunTo(100);
    ASSERT_NE(nullptr, remote.GetMotionPlus());
    Math::Vector3<float> a = remote.GetAccelerometer()->GetValue();
    EXPECT_NEAR(0.5f, a.x, 0.01f);
    EXPECT_NEAR(0.0f, a.y, 0.01f);
    EXPECT_NEAR(1.0f, a.z, 0.01f);
    // 0.1 turn per second about the remote's x axis, in radians per second and the game's axes.
    Math::Vector3<float> w = remote.GetMotionPlus()->GetValue();
    EXPECT_NEAR(-0.1f * 6.2831855f, w.x, 1e-3);
    EXPECT_NEAR(0.0f, w.y, 1e-4);
    RunTo(400);  // past the end of the recording the last row holds
    EXPECT_NEAR(0.5f, remote.GetAccelerometer()->GetValue().x, 0.01f);
}

TEST_F(WiiInputDevicesTest, DisplayRetracesPlayTheScriptWithNobodyReadingTheDriver) {
    VIHost::Reset();
    const int64_t now = Host::FrameAtTicks(Host::ClockTicks());
    auto at = [now](int n) { return "@" + std::to_string(now + n) + " "; };
    Host::HostScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(at(1) + "remote 0 connect\n" + at(8) + "remote 0 buttons A\n" + at(8) +
                                 "remote 1 connect\n" + at(14) + "remote 0 buttons\n",
                             ::testing::TempDir(), &error))
        << error;
    Host::ScriptPlayer::Instance().Load(script);

    // Remote 0 is switched on before the program starts the driver: it connects once the driver is up.
    VIHost::StepRetraces(3);
    EXPECT_FALSE(Host::Controllers::IsConnected(0));
    MakeDevices();
    EXPECT_TRUE(devices_->IsWiiRemoteConnectedThreadSafe(0));

    // From here only the retraces move the script: the connect callback of remote 1 comes at its frame.
    VIHost::StepRetraces(2);
    EXPECT_FALSE(Host::Controllers::IsConnected(1));
    VIHost::StepRetraces(4);
    EXPECT_TRUE(Host::Controllers::IsConnected(1));
    EXPECT_TRUE(devices_->IsWiiRemoteConnectedThreadSafe(1));

    devices_->Tick();
    ASSERT_NE(nullptr, devices_->GetWiiRemote(0));
    EXPECT_TRUE(devices_->GetWiiRemote(0)->GetButtonA()->IsPressed());
    VIHost::StepRetraces(8);
    devices_->Tick();
    EXPECT_FALSE(devices_->GetWiiRemote(0)->GetButtonA()->IsPressed());
}
