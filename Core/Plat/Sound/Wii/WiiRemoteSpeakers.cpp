/*
 * Drives the remotes' speakers through a small state machine and feeds them sound from a periodic
 * alarm. SetStatus compares what the buffers need with a remote's last known state and sends at
 * most one command; the completion callback records the new state, and until then SetStatus sends
 * that remote nothing more. The alarm callback encodes and sends blocks only to remotes in the
 * playing state. The static callbacks reach the object through gInstance.
 */
#include "Core/Plat/Sound/Wii/WiiRemoteSpeakers.h"

#include <cstring>

#include "ConsoleSdk/AX.h"
#include "ConsoleSdk/WPAD.h"
#include "Core/Plat/Input/Wii/WiiInputDevices.h"
#include "Core/Plat/Sound/Wii/InterruptsOff.h"

namespace QZCore {
namespace Sound {

namespace {

// 6.667 ms: 40 samples of the 6 kHz remote output.
const OSTime kSpeakerPeriod = static_cast<OSTime>(6666667) * OS_TIMER_CLOCK / 1000000000;

}  // namespace

WiiRemoteSpeakers* WiiRemoteSpeakers::gInstance = nullptr;

WiiRemoteSpeakers::WiiRemoteSpeakers(Input::WiiInputDevices& inputDevices)
    : inputDevices_(inputDevices), paused_(false) {
    InterruptsOff off;
    gInstance = this;
    ResetStatus();
    OSCreateAlarm(&speakerAlarm_);
    StartAlarm();
}

WiiRemoteSpeakers::~WiiRemoteSpeakers() {
    InterruptsOff off;
    // A command still under way may complete after this; Completed then finds no instance and
    // drops it.
    gInstance = nullptr;
    OSCancelAlarm(&speakerAlarm_);
}

void WiiRemoteSpeakers::ResetStatus() {
    for (WiiRemoteStatus& s : wiiRemoteStatus_) {
        std::memset(&s.encInfo, 0, sizeof(s.encInfo));
        s.speakerStatus = STATUS_OFF;
        s.first = false;
        s.pendingCommand = false;
    }
}

void WiiRemoteSpeakers::StartAlarm() {
    OSSetPeriodicAlarm(&speakerAlarm_, OSGetTime(), kSpeakerPeriod, &UpdateSpeakerCallback);
}

void WiiRemoteSpeakers::Pause() {
    InterruptsOff off;
    OSCancelAlarm(&speakerAlarm_);
    paused_ = true;
}

void WiiRemoteSpeakers::Unpause() {
    InterruptsOff off;
    // Starting from off again makes SetStatus send the on command afresh to remotes in use, and
    // the play command that follows restarts the encoder.
    ResetStatus();
    OSCreateAlarm(&speakerAlarm_);
    StartAlarm();
    paused_ = false;
}

void WiiRemoteSpeakers::SendCommand(u32 channel, u32 command, void (*callback)(s32, s32)) {
    // Set before the call: a completion that came first would otherwise have its cleared flag
    // overwritten, and SetStatus would go on skipping this remote.
    wiiRemoteStatus_[channel].pendingCommand = true;
    if (WPADControlSpeaker(static_cast<s32>(channel), command, callback) != WPAD_ERR_NONE) {
        // Not taken (the remote went): the next frame looks again.
        wiiRemoteStatus_[channel].pendingCommand = false;
    }
}

void WiiRemoteSpeakers::SetStatus(u32 channel, bool used, bool playing) {
    WiiRemoteStatus& s = wiiRemoteStatus_[channel];
    if (paused_ || s.pendingCommand) return;
    // A remote that went, or whose speaker is no longer enabled, counts as off, so it is switched
    // on again once needed.
    if (!inputDevices_.IsWiiRemoteConnectedThreadSafe(channel)) {
        s.speakerStatus = STATUS_OFF;
        return;
    }
    if (!WPADIsSpeakerEnabled(static_cast<s32>(channel))) s.speakerStatus = STATUS_OFF;
    if (used && s.speakerStatus == STATUS_OFF) {
        SendCommand(channel, WPAD_SPEAKER_ON, &SpeakerOnCallback);
    } else if (!used && s.speakerStatus != STATUS_OFF) {
        SendCommand(channel, WPAD_SPEAKER_OFF, &SpeakerOffCallback);
    } else if (playing && s.speakerStatus == STATUS_MUTED) {
        SendCommand(channel, WPAD_SPEAKER_MUTE_OFF, &SpeakerMuteOffCallback);
    } else if (!playing && s.speakerStatus == STATUS_PLAYING) {
        SendCommand(channel, WPAD_SPEAKER_MUTE, &SpeakerMuteOnCallback);
    }
}

bool WiiRemoteSpeakers::Completed(s32 channel, s32 result) {
    if (!gInstance || channel < 0 || channel >= static_cast<s32>(kNumRemotes)) return false;
    // Cleared on failure too. The status then stays as it was, and SetStatus decides anew from it.
    gInstance->wiiRemoteStatus_[channel].pendingCommand = false;
    return result == WPAD_ERR_NONE;
}

void WiiRemoteSpeakers::SpeakerOnCallback(s32 channel, s32 result) {
    if (!Completed(channel, result)) return;
    gInstance->wiiRemoteStatus_[channel].speakerStatus = STATUS_ON;
    gInstance->SendCommand(static_cast<u32>(channel), WPAD_SPEAKER_PLAY, &SpeakerPlayCallback);
}

void WiiRemoteSpeakers::SpeakerPlayCallback(s32 channel, s32 result) {
    if (!Completed(channel, result)) return;
    gInstance->wiiRemoteStatus_[channel].speakerStatus = STATUS_PLAYING;
    // Makes the next block start the encoder afresh. Unmuting leaves this alone, so the encoder
    // then goes on from the state it kept.
    gInstance->wiiRemoteStatus_[channel].first = true;
}

void WiiRemoteSpeakers::SpeakerOffCallback(s32 channel, s32 result) {
    if (Completed(channel, result)) gInstance->wiiRemoteStatus_[channel].speakerStatus = STATUS_OFF;
}

void WiiRemoteSpeakers::SpeakerMuteOnCallback(s32 channel, s32 result) {
    if (Completed(channel, result)) gInstance->wiiRemoteStatus_[channel].speakerStatus = STATUS_MUTED;
}

void WiiRemoteSpeakers::SpeakerMuteOffCallback(s32 channel, s32 result) {
    if (Completed(channel, result)) gInstance->wiiRemoteStatus_[channel].speakerStatus = STATUS_PLAYING;
}

void WiiRemoteSpeakers::UpdateSpeakerCallback(OSAlarm*, OSContext*) {
    WiiRemoteSpeakers* self = gInstance;
    if (!self || AXRmtGetSamplesLeft() < kBlockSamples) return;
    bool taken = false;
    for (u32 k = 0; k < kNumRemotes; ++k) {
        s16 samples[kBlockSamples];
        if (AXRmtGetSamples(static_cast<s32>(k), samples, kBlockSamples) != kBlockSamples) continue;
        taken = true;
        WiiRemoteStatus& s = self->wiiRemoteStatus_[k];
        if (s.speakerStatus != STATUS_PLAYING) continue;
        InterruptsOff off;
        // When the remote cannot take data its block is dropped unencoded, so the encoder's state
        // follows only what was handed over for sending.
        if (WPADCanSendStreamData(static_cast<s32>(k))) {
            u8 out[kBlockBytes];
            WENCGetEncodeData(&s.encInfo, s.first ? WENC_FLAG_FIRST : WENC_FLAG_CONT, samples, kBlockSamples, out);
            s.first = false;
            WPADSendStreamData(static_cast<s32>(k), out, kBlockBytes);
        }
    }
    // The remotes read from one shared position, so it moves once, after the loop. With 100
    // samples left, each remote reads 40 from the same place and 60 remain; moving it inside the
    // loop would give the next remote later sound.
    if (taken) AXRmtAdvancePtr(kBlockSamples);
}

}  // namespace Sound
}  // namespace QZCore
