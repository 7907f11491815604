#pragma once
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/WENC.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Input {
class WiiInputDevices;
}
namespace Sound {

// Feeds the remotes' speakers: switches each on, off, muted or playing as the voices need (SetStatus, once
// per audio frame from the sound device) and every 6.667 ms moves 40 samples of each playing remote's output
// from the DSP library to the remote as 20 bytes of encoded sound. Everything but Pause and Unpause runs at
// interrupt time.
class WiiRemoteSpeakers {
public:
    enum SpeakerStatus { STATUS_OFF = 0, STATUS_ON = 1, STATUS_PLAYING = 2, STATUS_MUTED = 3 };

    struct WiiRemoteStatus {
        WENCInfo encInfo;
        SpeakerStatus speakerStatus;
        bool first;           // the next block starts a new playback
        bool pendingCommand;  // a speaker command awaits its completion
    };

    static const u32 kNumRemotes = 4;
    static const u32 kBlockSamples = 40;
    static const u32 kBlockBytes = 20;

    explicit WiiRemoteSpeakers(Input::WiiInputDevices& inputDevices);
    ~WiiRemoteSpeakers();
    WiiRemoteSpeakers(const WiiRemoteSpeakers&) = delete;
    WiiRemoteSpeakers& operator=(const WiiRemoteSpeakers&) = delete;

    void Pause();
    void Unpause();
    void SetStatus(u32 channel, bool used, bool playing);

    // For tests (read with interrupts disabled).
    const WiiRemoteStatus& GetStatus(u32 channel) const { return wiiRemoteStatus_[channel]; }
    bool IsPaused() const { return paused_; }

private:
    void ResetStatus();
    void StartAlarm();
    void SendCommand(u32 channel, u32 command, void (*callback)(s32, s32));

    static void UpdateSpeakerCallback(OSAlarm* alarm, OSContext* context);
    static void SpeakerOnCallback(s32 channel, s32 result);
    static void SpeakerPlayCallback(s32 channel, s32 result);
    static void SpeakerOffCallback(s32 channel, s32 result);
    static void SpeakerMuteOnCallback(s32 channel, s32 result);
    static void SpeakerMuteOffCallback(s32 channel, s32 result);
    // Clears the pending command; true on success.
    static bool Completed(s32 channel, s32 result);

    Input::WiiInputDevices& inputDevices_;
    OSAlarm speakerAlarm_;
    bool paused_;
    WiiRemoteStatus wiiRemoteStatus_[kNumRemotes];

    static WiiRemoteSpeakers* gInstance;
};

}  // namespace Sound
}  // namespace QZCore
