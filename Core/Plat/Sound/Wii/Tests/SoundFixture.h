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
#include "Core/Plat/Sound/Wii/Tests/SoundConsole.h"
#include "Core/Plat/Sound/Wii/WiiRemoteSpeakers.h"

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Host::SetClockVirtual(true);
        Host::ScriptPlayer::Instance().Clear();
        Host::Controllers::Reset();
        SCHost::SetSoundMode(soundMode_);
        console_.reset(new SoundConsole(surroundMode_));
        scheduler_ = &console_->scheduler;
        input_ = console_->input.get();
        device_ = &console_->Device();
    }
    void TearDown() override {
        AXHost::StopCapture();
        AXHost::TakeCapture();
        AXHost::TakeCaptureOutputs();
        console_.reset();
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
    std::unique_ptr<SoundConsole> console_;
    QZCore::Thread::WiiScheduler* scheduler_ = nullptr;
    QZCore::Input::WiiInputDevices* input_ = nullptr;
    QZCore::Sound::WiiDevice* device_ = nullptr;
};
