/*
 * Lets input tests run in virtual time, with scripted remotes. MakeDevices must come before Script
 * and RunTo, because it creates the devices and sets the base frame both count from. RunTo then
 * moves the clock, the controllers and the devices forward together.
 */
#pragma once
// A console with its remote driver, a scheduler, a timer and the input devices, stepped one display frame
// at a time on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ConsoleSdk/ControllerHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/HostScript.h"
#include "ConsoleSdk/OSReset.h"
#include "Core/Plat/Core/Wii/ResetPowerOff.h"
#include "Core/Plat/Input/Wii/WiiInputDevices.h"
#include "Core/Plat/Thread/Wii/WiiScheduler.h"
#include "Core/Plat/Timer/Wii/WiiTimer.h"

struct LeftProgram {
    Host::LeaveRecord record;
};

class InputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Host::SetClockVirtual(true);
        Host::ScriptPlayer::Instance().Clear();
        Host::Controllers::Reset();
        // Leaving the program becomes a C++ exception here, so a test can catch LeftProgram and
        // check the record while the test process goes on.
        Host::SetLeaveHandler([](const Host::LeaveRecord& r) { throw LeftProgram{r}; });
        scheduler_.reset(new QZCore::Thread::WiiScheduler());
        resetPowerOff_.reset(new QZCore::Core::ResetPowerOff(false, 0));
    }
    void TearDown() override {
        // The devices were built with references to the other two objects, so they go first.
        devices_.reset();
        resetPowerOff_.reset();
        scheduler_.reset();
        Host::SetLeaveHandler(nullptr);
        Host::ScriptPlayer::Instance().Clear();
    }

    void MakeDevices(
        QZCore::Input::WiiInputDevices::MotionPlusMode mpls = QZCore::Input::WiiInputDevices::MPLUS_SUPPORTED,
        bool board = false) {
        QZCore::Input::WiiInputDevices::PreallocWPADBuffer();
        QZCore::Input::WiiInputDevices::Settings settings;
        settings.supportMotionPlus = mpls;
        settings.supportBalanceBoard = board;
        devices_.reset(new QZCore::Input::WiiInputDevices(settings, *resetPowerOff_, 640, 456, *scheduler_, timer_));
        // Relative frame 0 is the next frame to start, so it still lies ahead when the devices
        // have just been made.
        base_ = Host::FrameAtTicks(Host::ClockTicks()) + 1;
    }

    // Loads a script whose "@+N" frames count from the fixture's base frame.
    void Script(const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '@' && i + 1 < text.size() && text[i + 1] == '+') {
                size_t end = i + 2;
                while (end < text.size() && isdigit(static_cast<unsigned char>(text[end]))) ++end;
                // With a base of 100, "@+10" becomes "@110"; an "@" without a plus is copied as it
                // stands. A "@+" without digits makes stoll throw.
                out += "@" + std::to_string(base_ + std::stoll(text.substr(i + 2, end - i - 2)));
                i = end - 1;
            } else {
                out += text[i];
            }
        }
        Host::HostScript script;
        std::string error;
        ASSERT_TRUE(script.Parse(out, ::testing::TempDir(), &error)) << error;
        Host::ScriptPlayer::Instance().Load(script);
    }

    // Runs the hardware and the input tick up to the start of relative frame n (the frame's commands apply).
    void RunTo(int64_t n) {
        int64_t target = Host::FrameStartTicks(base_ + n);
        while (Host::ClockTicks() < target) {
            int64_t frame = Host::FrameAtTicks(Host::ClockTicks());
            int64_t next = Host::FrameStartTicks(frame + 1);
            // Each pass stops at the next frame boundary or at the target, so the devices tick
            // once per frame even over a long run. A target already reached does nothing.
            Host::AdvanceClock((next < target ? next : target) - Host::ClockTicks());
            Host::Controllers::Update();
            devices_->Tick();
        }
    }

    QZCore::Input::WiiRemote& Remote(int chan) { return *devices_->GetRemote(chan); }

    std::unique_ptr<QZCore::Thread::WiiScheduler> scheduler_;
    QZCore::Timer::WiiTimer timer_;
    std::unique_ptr<QZCore::Core::ResetPowerOff> resetPowerOff_;
    std::unique_ptr<QZCore::Input::WiiInputDevices> devices_;
    int64_t base_ = 0;
};
