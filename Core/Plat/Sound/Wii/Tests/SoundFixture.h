#pragma once
// A console with its remote driver, input devices and the sound device, on the virtual clock; the audio
// mixer is stepped one frame (96 samples, 3 ms) at a time and its TV output captured.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ConsoleSdk/AX.h"
#include "ConsoleSdk/AXHost.h"
#include "ConsoleSdk/ControllerHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/HostScript.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/SC.h"
#include "Core/CrossPlat/Config/PlatConfig.h"
#include "Core/Plat/Core/Wii/ResetPowerOff.h"
#include "Core/Plat/Input/Wii/WiiInputDevices.h"
#include "Core/Plat/Sound/Wii/WiiDevice.h"
#include "Core/Plat/Sound/Wii/WiiRemoteSpeakers.h"
#include "Core/Plat/Sound/Wii/WiiSoundDevices.h"
#include "Core/Plat/Thread/Wii/WiiScheduler.h"
#include "Core/Plat/Timer/Wii/WiiTimer.h"

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Host::SetClockVirtual(true);
        Host::ScriptPlayer::Instance().Clear();
        Host::Controllers::Reset();
        SCHost::SetSoundMode(soundMode_);
        scheduler_.reset(new QZCore::Thread::WiiScheduler());
        resetPowerOff_.reset(new QZCore::Core::ResetPowerOff(false, 0));
        QZCore::Input::WiiInputDevices::PreallocWPADBuffer();
        QZCore::Input::WiiInputDevices::Settings settings;
        settings.supportMotionPlus = QZCore::Input::WiiInputDevices::MPLUS_SUPPORTED;
        settings.supportBalanceBoard = false;
        input_.reset(new QZCore::Input::WiiInputDevices(settings, *resetPowerOff_, 640, 456, *scheduler_, timer_));
        config_.SetSurroundMode(surroundMode_);
        devices_.reset(new QZCore::Sound::WiiSoundDevices(config_, *input_));
        device_ = devices_->GetWiiDevice();
    }
    void TearDown() override {
        AXHost::StopCapture();
        AXHost::TakeCapture();
        AXHost::TakeCaptureOutputs();
        devices_.reset();
        input_.reset();
        resetPowerOff_.reset();
        scheduler_.reset();
        SCHost::SetSoundMode(-1);
        Host::ScriptPlayer::Instance().Clear();
    }

    // Runs the given number of audio frames (the console's threads run meanwhile).
    void Frames(uint32_t n) { AXHost::StepFrames(n); }

    // A copy of a voice's state, read with interrupts disabled.
    static AXVoice VoiceOf(QZCore::Sound::WiiBuffer::Channel* channel) {
        BOOL level = OSDisableInterrupts();
        AXVoice copy = {};
        if (AXVoice* v = channel->GetVoice()) copy = *v;
        OSRestoreInterrupts(level);
        return copy;
    }

    // Remote `chan` connected, and the input devices ticked so they see it.
    void ConnectRemote(int chan) {
        Host::Controllers::Connect(chan, false, false);
        for (int i = 0; i < 4 && !input_->IsWiiRemoteConnectedThreadSafe(static_cast<u32>(chan)); ++i) {
            OSSleepTicks(OSMillisecondsToTicks(17));
            Host::Controllers::Update();
            input_->Tick();
        }
    }

    int soundMode_ = SC_SOUND_MODE_STEREO;
    QZCore::Config::WiiConfig::SurroundMode surroundMode_ = QZCore::Config::WiiConfig::STEREO;
    std::unique_ptr<QZCore::Thread::WiiScheduler> scheduler_;
    std::unique_ptr<QZCore::Core::ResetPowerOff> resetPowerOff_;
    QZCore::Timer::WiiTimer timer_;
    std::unique_ptr<QZCore::Input::WiiInputDevices> input_;
    QZCore::Config::WiiConfig config_;
    std::unique_ptr<QZCore::Sound::WiiSoundDevices> devices_;
    QZCore::Sound::WiiDevice* device_ = nullptr;
};
