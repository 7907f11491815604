#pragma once
// The game's global services over the console's sound device on the virtual clock, with an in-memory disc:
// the sound and music tests step the audio mixer frame by frame (the loader queue and the voices run on
// console threads meanwhile) and read what the voices and the TV speakers get.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "App/Main/Globals.h"
#include "App/Sound/Tests/AudioApp.h"
#include "ConsoleSdk/AX.h"
#include "ConsoleSdk/AXHost.h"
#include "ConsoleSdk/ControllerHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/HostScript.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/SC.h"
#include "Core/CrossPlat/Config/PlatConfig.h"
#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Sound/IBuffer.h"
#include "Core/CrossPlat/Sound/SourcePlayer.h"
#include "Core/CrossPlat/Sound/SpeakerLevels.h"
#include "Core/Plat/Sound/Wii/Tests/SoundConsole.h"
#include "Core/Plat/Sound/Wii/WiiBuffer.h"
#include "tools/oggmake/OggMake.h"

namespace TestSupport {

class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Host::SetClockVirtual(true);
        Host::ScriptPlayer::Instance().Clear();
        Host::Controllers::Reset();
        SCHost::SetSoundMode(SC_SOUND_MODE_STEREO);
        MakeMemoryThreadSafe();
        app_ = new AudioApp();
        Globals::InitiliseGlobals(app_, config_);
    }
    void TearDown() override {
        AXHost::StopCapture();
        AXHost::TakeCapture();
        AXHost::TakeCaptureOutputs();
        Globals::DestroyGlobals();
        SCHost::SetSoundMode(-1);
        Host::ScriptPlayer::Instance().Clear();
    }

    MemoryFileSystem& Files() { return app_->files; }
    // One video frame: about 5.6 audio frames of 3 ms (the console threads run meanwhile).
    void Frames(u32 n) { AXHost::StepFrames(n * 6); }
    // Steps frames until `done` holds, at most `limit` of them; true when it came.
    template <typename F>
    bool FramesUntil(F done, u32 limit = 600) {
        for (u32 i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }

    // Whether the TV output is silent over `frames` frames.
    bool SilentOver(u32 frames) {
        AXHost::TakeCapture();
        AXHost::StartCapture();
        Frames(frames);
        const std::vector<s16> tv = AXHost::TakeCapture();
        AXHost::StopCapture();
        for (s16 s : tv)
            if (s != 0) return false;
        return !tv.empty();
    }

    // What the mixer's voice of one channel of a player gets: its level gain and its front left and right
    // gains (full scale 32768), once their ramps have ended; all -1 without a voice.
    struct Gains {
        int level = -1, left = -1, right = -1;
    };
    static Gains VoiceGains(QZCore::Sound::SourcePlayer* player, u32 channel = 0) {
        Gains g;
        auto* buffer = player ? dynamic_cast<QZCore::Sound::WiiBuffer*>(player->GetBuffer()) : nullptr;
        if (!buffer) return g;
        BOOL level = OSDisableInterrupts();
        if (AXVoice* v = buffer->GetChannel(channel)->GetVoice()) {
            g.level = v->ve.step == 0 ? v->ve.gain : -2;
            g.left = v->mix.step[AX_OUT_L] == 0 ? v->mix.gain[AX_OUT_L] : -2;
            g.right = v->mix.step[AX_OUT_R] == 0 ? v->mix.gain[AX_OUT_R] : -2;
        }
        OSRestoreInterrupts(level);
        return g;
    }
    // The mixer's gain for a level in dB and for a speaker intensity.
    static int Gain(float dB) { return QZCore::Sound::DBToLinear()(dB); }
    static int IntensityGain(float intensity) { return QZCore::Sound::DBToLinear().FromIntensity(intensity); }

    AudioApp* app_ = nullptr;
    QZCore::Config::PlatConfig config_;
};

}  // namespace TestSupport
