// The controller ports frame by frame on a host script: the reconnect and extension notices, the remotes
// of unused ports, the battery notice and the MotionPlus calibration steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Input/Tests/ControllerFixture.h"
#include "ConsoleSdk/WPAD.h"
#include "Core/CrossPlat/Exceptions/IException.h"

namespace {

using GameInput::GameControllerManagerWii;
using QZCore::Exceptions::IException;

const u32 kNone = GameControllerManagerWii::kAllPorts;

class GameControllerManagerWiiTest : public ControllerTest::ControllerFixture {};

// Required port 0: one notice, with the player number 1 in it, for every stretch without a remote; it goes on
// the first tick the remote is back. The notice is an input error of normal priority without choices.
TEST_F(GameControllerManagerWiiTest, ReconnectNoticeFollowsTheRemoteOfARequiredPort) {
    MakeManager();
    manager_->SetControllerActive(0, GameInput::CM_REQUIRED);
    Script(
        "@+1 remote 0 connect\n"
        "@+10 remote 0 disconnect\n"
        "@+20 remote 0 connect\n"
        "@+30 remote 0 disconnect\n");
    int stretches = 0;
    IException* previous = nullptr;  // the notice queued after the frame before
    for (int64_t f = 0; f <= 40; ++f) {
        Frame(f);
        const bool present = devices_->GetWiiRemote(0) != nullptr;
        const std::vector<IException*> queued = Queued();
        ASSERT_EQ(present ? 0u : 1u, queued.size()) << f;
        EXPECT_EQ(present, manager_->pController(0) != nullptr) << f;
        IException* notice = present ? nullptr : queued[0];
        // One notice for a whole stretch without the remote (the same object, queued once).
        if (notice != nullptr && previous != nullptr) {
            EXPECT_EQ(previous, notice) << f;
        }
        if (notice != nullptr && previous == nullptr) ++stretches;
        previous = notice;
        if (present) continue;
        EXPECT_EQ("Player 1: reconnect the remote.", queued[0]->GetMessageText());
        EXPECT_EQ(IException::INPUT, queued[0]->GetType());
        EXPECT_EQ(IException::NORMAL, queued[0]->GetPriority());
        EXPECT_EQ(0u, queued[0]->GetNumChoices());
        EXPECT_EQ("", queued[0]->GetTitleText());
    }
    // Power-on, the first disconnect and the second.
    EXPECT_EQ(3, stretches);
    EXPECT_EQ(nullptr, manager_->pController(0));
    EXPECT_EQ(0u, manager_->ConnectedControllers());

    // Optional and unused ports without a remote raise nothing.
    manager_->SetControllerActive(0, GameInput::CM_OPTIONAL);
    manager_->SetControllerActive(4, GameInput::CM_REQUIRED);  // no such port: ignored
    Frame(41);
    EXPECT_EQ(1u, Queued().size());  // the notice raised while required waits for a remote
    Frame(42);
    EXPECT_EQ(1u, Queued().size());
}

// What the driver reported at each tick of a run, and the notices queued after it.
struct PortTrace {
    std::vector<bool> remote, extension;
    std::vector<IException*> notice;  // the one queued after the tick, or null

    // The first frame from `from` on at which `what` reads `value`; -1 when none.
    static int64_t First(const std::vector<bool>& what, bool value, int64_t from) {
        for (size_t f = static_cast<size_t>(from); f < what.size(); ++f) {
            if (what[f] == value) return static_cast<int64_t>(f);
        }
        return -1;
    }
};

// A Nunchuk on a port that disallows extensions raises one notice; it stays until the Nunchuk has been out for
// more than 0.5 s (30 frames), and goes at once with the remote. MotionPlus alone is no extension.
TEST_F(GameControllerManagerWiiTest, ExtensionNoticeComesWithTheNunchukAndGoesHalfASecondAfterIt) {
    MakeManager();
    manager_->SetDisallowExtension(0, true);
    manager_->SetDisallowExtension(1, true);
    manager_->SetDisallowExtension(9, true);  // no such port: ignored
    Script(
        "@+1 remote 0 connect\n"
        "@+1 remote 1 connect mpls\n"
        "@+10 remote 0 extension nunchuk\n"
        "@+20 remote 0 extension none\n"
        "@+100 remote 0 extension mpls nunchuk\n"
        "@+110 remote 0 disconnect\n");
    PortTrace trace;
    for (int64_t f = 0; f <= 115; ++f) {
        manager_->ActivateMPlus(kNone);  // MotionPlus on remote 1 is switched on and reported
        Frame(f);
        QZCore::Input::IWiiRemote* remote = devices_->GetWiiRemote(0);
        trace.remote.push_back(remote != nullptr);
        trace.extension.push_back(remote != nullptr && remote->IsExtensionConnected());
        const std::vector<IException*> queued = Queued();
        ASSERT_GE(1u, queued.size()) << f;
        trace.notice.push_back(queued.empty() ? nullptr : queued[0]);
        if (!queued.empty()) {
            EXPECT_EQ("Player 1: remove the extension.", queued[0]->GetMessageText());
        }
    }
    const int64_t plugged = PortTrace::First(trace.extension, true, 0);
    const int64_t unplugged = PortTrace::First(trace.extension, false, plugged);
    const int64_t pluggedAgain = PortTrace::First(trace.extension, true, unplugged);
    const int64_t gone = PortTrace::First(trace.remote, false, pluggedAgain);
    ASSERT_TRUE(plugged > 0 && unplugged > plugged && pluggedAgain > unplugged + 30 && gone > pluggedAgain);
    for (int64_t f = 0; f <= 115; ++f) {
        const bool up = (f >= plugged && f < unplugged + 30) || (f >= pluggedAgain && f < gone);
        EXPECT_EQ(up, trace.notice[f] != nullptr) << f;
        // One notice for each stretch.
        if (up && f != plugged && f != pluggedAgain) {
            EXPECT_EQ(trace.notice[f - 1], trace.notice[f]) << f;
        }
    }
    // Remote 1 has reported its MotionPlus all along, and raised nothing.
    EXPECT_EQ(WPAD_DEV_MOTION_PLUS, Remote(1).GetExtensionConnected());
    EXPECT_NE(nullptr, manager_->pController(1));
}

// While the extension notice is up, the Nunchuk coming back does not restart the half second: once it is out
// again after more than 0.5 s from the first time, the notice goes at once.
TEST_F(GameControllerManagerWiiTest, ExtensionBackWhileNoticeIsUpKeepsTheStopwatch) {
    MakeManager();
    manager_->SetDisallowExtension(0, true);
    Script(
        "@+1 remote 0 connect\n"
        "@+5 remote 0 extension nunchuk\n"
        "@+10 remote 0 extension none\n"
        "@+20 remote 0 extension nunchuk\n"
        "@+60 remote 0 extension none\n");
    PortTrace trace;
    for (int64_t f = 0; f <= 70; ++f) {
        Frame(f);
        trace.extension.push_back(devices_->GetWiiRemote(0) != nullptr &&
                                  devices_->GetWiiRemote(0)->IsExtensionConnected());
        trace.notice.push_back(Queued().empty() ? nullptr : Queued()[0]);
    }
    const int64_t plugged = PortTrace::First(trace.extension, true, 0);
    const int64_t out = PortTrace::First(trace.extension, false, plugged);
    const int64_t back = PortTrace::First(trace.extension, true, out);
    const int64_t outAgain = PortTrace::First(trace.extension, false, back);
    ASSERT_TRUE(plugged > 0 && back < out + 30 && outAgain > out + 30);
    for (int64_t f = 0; f <= 70; ++f) EXPECT_EQ(f >= plugged && f < outAgain, trace.notice[f] != nullptr) << f;
}

// A remote on an unused port is disconnected in the tick that finds it and never becomes a connected
// controller; while the console pauses (the HOME Button Menu) it is left alone.
TEST_F(GameControllerManagerWiiTest, RemotesOfUnusedPortsAreDroppedUnlessTheConsolePauses) {
    MakeManager();
    manager_->SetControllerActive(2, GameInput::CM_UNUSED);
    manager_->SetControllerActive(3, GameInput::CM_UNUSED);
    Script(
        "@+5 remote 2 connect\n"
        "@+10 remote 3 connect\n");
    bool seen2 = false;
    for (int64_t f = 0; f <= 30; ++f) {
        app_->pause = f >= 8 && f < 20 ? QZCore::Core::IPlatApp::PAUSE_ALWAYS : QZCore::Core::IPlatApp::PAUSE_NONE;
        RunTo(f);
        const bool present2 = devices_->GetWiiRemote(2) != nullptr;
        const bool present3 = devices_->GetWiiRemote(3) != nullptr;
        seen2 = seen2 || present2;
        manager_->Tick(queue_.get());
        // Port 2 is dropped in the same tick; port 3 stays while paused.
        EXPECT_EQ(nullptr, devices_->GetWiiRemote(2)) << f;
        EXPECT_EQ(nullptr, manager_->pController(2)) << f;
        EXPECT_EQ(GameInput::DEVICESTATE_DISCONNECTED, manager_->GetPortController(2)->CurrentDeviceState()) << f;
        if (f >= 20) {
            EXPECT_EQ(nullptr, devices_->GetWiiRemote(3)) << f;
            EXPECT_EQ(nullptr, manager_->pController(3)) << f;
        } else {
            EXPECT_EQ(present3, devices_->GetWiiRemote(3) != nullptr) << f;
            EXPECT_EQ(present3, manager_->pController(3) != nullptr) << f;
        }
        if (f == 15) {
            EXPECT_TRUE(present3);
        }
    }
    EXPECT_TRUE(seen2);
    EXPECT_FALSE(Host::Controllers::IsConnected(2));
    EXPECT_FALSE(Host::Controllers::IsConnected(3));
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(nullptr, manager_->pController(4));
}

// The low-battery notification of a port: shown once while the remote reports a low battery, hidden when the
// report clears or the remote goes; nothing changes while the overlay cannot show it.
TEST_F(GameControllerManagerWiiTest, BatteryNoticeFollowsTheLowBatteryReport) {
    screens_.overlay = false;
    MakeManager();
    // Channel 0's battery is asked for after 10 s, channel 1's after 20 s, channel 0's again after 50 s.
    Script(
        "@+1 remote 0 connect\n"
        "@+1 remote 0 battery 1\n"
        "@+1 remote 1 connect\n"
        "@+1 remote 1 battery 0\n"
        "@+700 remote 0 battery 4\n"
        "@+1300 remote 1 disconnect\n");
    bool low0 = false;
    std::vector<int64_t> changes;
    for (int64_t f = 0; f <= 3100; ++f) {
        if (f == 650) screens_.overlay = true;
        Frame(f);
        const bool nowLow0 = Remote(0).IsBatteryLow();
        if (nowLow0 != low0) changes.push_back(f);
        low0 = nowLow0;
        const bool shown0 = screens_.overlay && low0;
        const bool shown1 = screens_.overlay && devices_->GetWiiRemote(1) != nullptr && Remote(1).IsBatteryLow();
        if (shown0 != manager_->GetPortController(0)->IsBatteryWarningShown()) ADD_FAILURE() << f;
        if (shown1 != manager_->GetPortController(1)->IsBatteryWarningShown()) ADD_FAILURE() << f;
    }
    // Low reported at about 10 s, before the overlay came; the report cleared at about 50 s.
    ASSERT_EQ(2u, changes.size());
    EXPECT_LT(changes[0], 650);
    EXPECT_GT(changes[1], 2900);
    EXPECT_EQ(std::vector<std::string>({"show 7 0", "show 7 1", "hide 7 1", "hide 7 0"}), screens_.log);
    EXPECT_TRUE(Queued().empty());
}

// Without a queue nothing is raised or withdrawn; a later tick with the queue settles what is pending.
TEST_F(GameControllerManagerWiiTest, WithoutAQueueNoNoticeIsRaisedOrWithdrawn) {
    MakeManager();
    manager_->SetControllerActive(0, GameInput::CM_REQUIRED);
    manager_->SetDisallowExtension(1, true);
    Script(
        "@+1 remote 1 connect nunchuk\n"
        "@+20 remote 0 connect\n"
        "@+20 remote 1 extension none\n");
    for (int64_t f = 0; f <= 10; ++f) {
        Frame(f, false);
        EXPECT_TRUE(Queued().empty()) << f;
    }
    Frame(11);
    EXPECT_EQ(std::vector<std::string>({"Player 1: reconnect the remote.", "Player 2: remove the extension."}),
              QueuedTexts());
    for (int64_t f = 12; f <= 60; ++f) {
        Frame(f, false);
        EXPECT_EQ(2u, Queued().size()) << f;
    }
    EXPECT_NE(nullptr, manager_->pController(0));  // the controllers follow the remotes all the same
    Frame(61);
    // The remote of port 0 is back; the extension of port 1 has been out for more than half a second of
    // ticks with a queue only now: its stopwatch starts here.
    EXPECT_EQ(std::vector<std::string>({"Player 2: remove the extension."}), QueuedTexts());
    for (int64_t f = 62; f <= 90; ++f) Frame(f);
    EXPECT_EQ(1u, Queued().size());
    Frame(91);
    EXPECT_TRUE(Queued().empty());
}

// MotionPlus on ports 1 and 3: reported once switched on; the calibration asked for stays pending until the
// MotionPlus sends data and ends after the stand-in's 60 frames.
TEST_F(GameControllerManagerWiiTest, MotionPlusCalibrationSteps) {
    MakeManager();
    EXPECT_EQ(kNone, manager_->UpdateCalibration(kNone));  // nothing connected
    EXPECT_EQ(kNone, manager_->CheckCalibrationRequired(kNone));
    Script(
        "@+1 remote 1 connect mpls\n"
        "@+1 remote 3 connect mpls\n");
    Frame(1);
    // Not switched on yet: no MotionPlus reported.
    EXPECT_EQ(kNone, manager_->CheckCalibrationRequired(kNone));
    EXPECT_EQ(kNone, manager_->CheckCalibrationRequired(1));

    // Port 1: asked for before any MotionPlus data arrives.
    EXPECT_FALSE(manager_->GetPortController(1)->StartCalibration());
    manager_->StartCalibration(1);
    int64_t dataFrame = -1;
    int64_t doneFrame = -1;
    for (int64_t f = 2; f <= 120 && doneFrame < 0; ++f) {
        manager_->ActivateMPlus(1);
        Frame(f);
        const bool data = Remote(1).GetMotionPlus() != nullptr;
        const u32 answer = manager_->UpdateCalibration(1);
        if (data && dataFrame < 0) dataFrame = f;
        if (answer == kNone) doneFrame = f;
        if (answer != kNone) {
            EXPECT_EQ(1u, answer) << f;
        }
    }
    ASSERT_GT(dataFrame, 1);
    // The calibration started on the first frame with data and took the stand-in's 60 frames.
    EXPECT_EQ(dataFrame + 60, doneFrame);
    EXPECT_TRUE(Remote(1).IsMotionPlusCalibrated());
    EXPECT_EQ(1u, manager_->CheckCalibrationRequired(kNone));
    EXPECT_EQ(1u, manager_->CheckCalibrationRequired(1));
    EXPECT_EQ(kNone, manager_->CheckCalibrationRequired(3));  // not switched on
    EXPECT_EQ(kNone, manager_->CheckCalibrationRequired(0));
    EXPECT_EQ(kNone, manager_->CheckCalibrationRequired(7));

    // Port 3 now: every port is looked at for -1 and 7, only port 1 for 1.
    int64_t f = doneFrame;
    manager_->ActivateMPlus(kNone);
    Frame(++f);
    manager_->ActivateMPlus(kNone);
    Frame(++f);
    EXPECT_EQ(1u, manager_->CheckCalibrationRequired(kNone));
    EXPECT_EQ(3u, manager_->CheckCalibrationRequired(3));
    manager_->StartCalibration(kNone);
    EXPECT_EQ(1u, manager_->UpdateCalibration(kNone));  // port 1 starts over as well
    for (int i = 0; i < 59; ++i) {
        manager_->ActivateMPlus(kNone);
        Frame(++f);
        ASSERT_EQ(1u, manager_->UpdateCalibration(kNone)) << i;
        ASSERT_EQ(1u, manager_->UpdateCalibration(7)) << i;
        ASSERT_EQ(3u, manager_->UpdateCalibration(3)) << i;
    }
    manager_->ActivateMPlus(kNone);
    Frame(++f);
    EXPECT_EQ(kNone, manager_->UpdateCalibration(1));
    EXPECT_EQ(kNone, manager_->UpdateCalibration(kNone));
    EXPECT_EQ(kNone, manager_->UpdateCalibration(7));
    EXPECT_EQ(kNone, manager_->UpdateCalibration(0));  // not connected
}

// --- Regressions ---------------------------------------------------------------------------------------

// A translation is never a printf format: conversions other than the one number place stay as they are.
TEST_F(GameControllerManagerWiiTest, NoticeTextIsNeverAPrintfFormat) {
    texts_["NAND.CONT_10"] = "%s%n%x: player %d %d%%";
    MakeManager();
    manager_->SetControllerActive(2, GameInput::CM_REQUIRED);
    Frame(0);
    EXPECT_EQ(std::vector<std::string>({"%s%n%x: player 3 %d%"}), QueuedTexts());
}

// An extension notice of a port that becomes unused, or starts to allow extensions, goes at the next tick:
// nothing else would ever withdraw it, and the game would stay held behind it.
TEST_F(GameControllerManagerWiiTest, ExtensionNoticeGoesWhenThePortNoLongerRefusesExtensions) {
    MakeManager();
    manager_->SetDisallowExtension(0, true);
    manager_->SetDisallowExtension(1, true);
    Script(
        "@+1 remote 0 connect nunchuk\n"
        "@+1 remote 1 connect nunchuk\n");
    Frame(1);
    ASSERT_EQ(2u, Queued().size());
    // A one-player dance: port 1 unused. Its notice goes, and its remote with it.
    manager_->SetControllerActive(1, GameInput::CM_UNUSED);
    Frame(2);
    EXPECT_EQ(std::vector<std::string>({"Player 1: remove the extension."}), QueuedTexts());
    EXPECT_EQ(nullptr, manager_->pController(1));
    // Extensions allowed on port 0.
    manager_->SetDisallowExtension(0, false);
    Frame(3);
    EXPECT_TRUE(Queued().empty());
    EXPECT_NE(nullptr, manager_->pController(0));
    // Refused again: the Nunchuk still there raises a new notice.
    manager_->SetDisallowExtension(0, true);
    Frame(4);
    EXPECT_EQ(1u, Queued().size());
}

// The reconnect notice of a port that stops being required stays until a remote is there: the game is held
// while it is up, so only a remote can end it; a remote that comes to the now unused port takes it away in
// that very tick, before it is dropped.
TEST_F(GameControllerManagerWiiTest, ReconnectNoticeOfAPortNoLongerRequiredGoesWithTheNextRemote) {
    MakeManager();
    manager_->SetControllerActive(1, GameInput::CM_REQUIRED);
    Script("@+10 remote 1 connect\n");
    Frame(0);
    ASSERT_EQ(1u, Queued().size());
    manager_->SetControllerActive(1, GameInput::CM_UNUSED);
    for (int64_t f = 1; f <= 12; ++f) {
        RunTo(f);
        const bool present = devices_->GetWiiRemote(1) != nullptr;
        manager_->Tick(queue_.get());
        EXPECT_EQ(present ? 0u : 1u, Queued().size()) << f;
        if (present) {
            EXPECT_EQ(nullptr, devices_->GetWiiRemote(1));  // dropped from the unused port
            break;
        }
    }
    EXPECT_TRUE(Queued().empty());
}

// Destroying the manager takes its notices out of the queue (and deletes them).
TEST_F(GameControllerManagerWiiTest, DestroyedControllersLeaveNoNoticeInTheQueue) {
    MakeManager();
    manager_->SetControllerActive(0, GameInput::CM_REQUIRED);
    manager_->SetDisallowExtension(1, true);
    Script("@+1 remote 1 connect nunchuk\n");
    Frame(1);
    ASSERT_EQ(2u, Queued().size());
    manager_.reset();
    EXPECT_EQ(nullptr, queue_->AcquireFirstException());
}

}  // namespace
