// The remote driver stand-in's speaker calls. Speaker state is guarded by the interrupt lock: the program
// calls these at interrupt time (the audio frame and the speaker alarm) and the completions come then too.
#include <cstring>
#include <new>

#include "ConsoleSdk/ControllerHost.h"
#include "ConsoleSdk/HostMemory.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSInternal.h"
#include "ConsoleSdk/WPAD.h"

namespace {

using OSStandIn::InterruptsOff;

// WPADControlSpeaker only queues a command; Complete, run by the channel's alarm, takes one
// command per tick, updates the speaker's flags and calls back. Sent blocks are not played: they
// are counted, and the last is kept for the Host::Controllers readers. While a queue holds
// commands its alarm is pending, a rule that WPADControlSpeaker, Complete and ResetSpeakers keep
// between them.
const int64_t kDriverTick = OS_TIMER_CLOCK / 200;

struct Command {
    uint32_t command;
    WPADCallback callback;
};

// The three flags follow completed commands, while commands and lastCommand change as soon as a
// command is queued.
struct Speaker {
    bool on = false;
    bool playing = false;
    bool muted = false;
    int32_t result = WPAD_ERR_NONE;
    int commands = 0;
    int32_t lastCommand = -1;
    uint32_t blocks = 0;
    uint32_t bytes = 0;
    uint8_t lastBlock[WPAD_SPEAKER_BLOCK] = {};
    Host::HostDeque<Command> queue;
    OSAlarm alarm;
    // Set at the channel's first command and kept through ResetSpeakers, so OSCreateAlarm runs
    // once per channel.
    bool alarmCreated = false;
};

// Never destroyed: an alarm may still complete a command while the process exits. Static storage and host
// memory, out of the game's heaps.
Speaker* Speakers() {
    alignas(Speaker) static unsigned char storage[sizeof(Speaker) * WPAD_MAX_CONTROLLERS];
    Speaker* speakers = reinterpret_cast<Speaker*>(storage);
    for (int chan = 0; chan < WPAD_MAX_CONTROLLERS; ++chan) new (&speakers[chan]) Speaker();
    return speakers;
}
// Speakers must run just this once: another call would construct new objects over the live queues
// and alarms.
Speaker* const gSpeakers = Speakers();

bool Connected(int32_t chan) { return WPADProbe(chan, nullptr) == WPAD_ERR_NONE; }

// A remote that went away lost its speaker's state.
Speaker& Checked(int32_t chan) {
    Speaker& s = gSpeakers[chan];
    // The loss is noticed when the state is next asked for; the counters and the last block stay
    // as they were.
    if (!Connected(chan)) s.on = s.playing = s.muted = false;
    return s;
}

// The alarm's user data carries the channel number. The command is popped and the alarm set again
// before the callback runs, so a callback may queue another command: it either joins a queue whose
// alarm is already pending or starts an empty one afresh.
void Complete(OSAlarm* alarm, OSContext*) {
    const int32_t chan = static_cast<int32_t>(reinterpret_cast<intptr_t>(OSGetAlarmUserData(alarm)));
    Speaker& s = gSpeakers[chan];
    if (s.queue.empty()) return;
    const Command c = s.queue.front();
    s.queue.pop_front();
    // The next command, if one waits, completes on the tick after.
    if (!s.queue.empty()) OSSetAlarm(&s.alarm, kDriverTick, Complete);
    // Tested at completion, not when queued: a remote lost in between still gets its callback,
    // with WPAD_ERR_NO_CONTROLLER. With a result other than WPAD_ERR_NONE the flags stay
    // unchanged.
    int32_t result = s.result;
    if (!Connected(chan)) result = WPAD_ERR_NO_CONTROLLER;
    if (result == WPAD_ERR_NONE) {
        switch (c.command) {
            case WPAD_SPEAKER_OFF:
                s.on = s.playing = s.muted = false;
                break;
            case WPAD_SPEAKER_ON:
                s.on = true;
                break;
            case WPAD_SPEAKER_MUTE:
                s.muted = true;
                break;
            case WPAD_SPEAKER_MUTE_OFF:
                s.muted = false;
                break;
            case WPAD_SPEAKER_PLAY:
                // Playing needs the speaker on first; otherwise the command still reports success
                // but nothing plays.
                s.playing = s.on;
                break;
            default:
                break;
        }
    }
    if (c.callback) c.callback(chan, result);
}

bool Valid(int32_t chan) { return chan >= 0 && chan < WPAD_MAX_CONTROLLERS; }

}  // namespace

extern "C" {

int32_t WPADControlSpeaker(int32_t chan, uint32_t command, WPADCallback callback) {
    if (!Valid(chan) || !Connected(chan)) return WPAD_ERR_NO_CONTROLLER;
    InterruptsOff off;
    Speaker& s = gSpeakers[chan];
    ++s.commands;
    s.lastCommand = static_cast<int32_t>(command);
    s.queue.push_back(Command{command, callback});
    // Only a command entering an empty queue sets the alarm; later ones wait for Complete to reach
    // them.
    if (s.queue.size() == 1) {
        if (!s.alarmCreated) {
            OSCreateAlarm(&s.alarm);
            OSSetAlarmUserData(&s.alarm, reinterpret_cast<void*>(static_cast<intptr_t>(chan)));
            s.alarmCreated = true;
        }
        // The driver's next tick.
        const OSTime now = OSGetTime();
        // The delay runs to the next multiple of kDriverTick, and is a full tick when now is
        // exactly on one, so it is never zero. Asked at 2.3 ticks, it is 0.7; three commands
        // queued then are due at about ticks 3, 4 and 5.
        OSSetAlarm(&s.alarm, (now / kDriverTick + 1) * kDriverTick - now, Complete);
    }
    return WPAD_ERR_NONE;
}

int32_t WPADIsSpeakerEnabled(int32_t chan) {
    if (!Valid(chan)) return 0;
    InterruptsOff off;
    return Checked(chan).on ? 1 : 0;
}

int32_t WPADCanSendStreamData(int32_t chan) {
    if (!Valid(chan)) return 0;
    InterruptsOff off;
    const Speaker& s = Checked(chan);
    return s.on && s.playing ? 1 : 0;
}

int32_t WPADSendStreamData(int32_t chan, const void* data, uint16_t length) {
    if (!Valid(chan)) return WPAD_ERR_NO_CONTROLLER;
    InterruptsOff off;
    Speaker& s = Checked(chan);
    if (!s.on || !s.playing) return WPAD_ERR_BUSY;
    ++s.blocks;
    s.bytes += length;
    std::memset(s.lastBlock, 0, sizeof(s.lastBlock));
    // A short block is padded with the zeros above and a long one is cut: of 24 bytes 20 are kept,
    // though the byte count grows by 24.
    std::memcpy(s.lastBlock, data, length < WPAD_SPEAKER_BLOCK ? length : WPAD_SPEAKER_BLOCK);
    return WPAD_ERR_NONE;
}

}  // extern "C"

namespace Host {
namespace Controllers {

void ResetSpeakers() {
    InterruptsOff off;
    for (int chan = 0; chan < WPAD_MAX_CONTROLLERS; ++chan) {
        Speaker& s = gSpeakers[chan];
        // Cancelled along with clearing the queue, so no dropped command completes later.
        if (s.alarmCreated) OSCancelAlarm(&s.alarm);
        const bool created = s.alarmCreated;
        s.on = s.playing = s.muted = false;
        s.result = WPAD_ERR_NONE;
        s.commands = 0;
        s.lastCommand = -1;
        s.blocks = s.bytes = 0;
        std::memset(s.lastBlock, 0, sizeof(s.lastBlock));
        s.queue.clear();
        s.alarmCreated = created;
    }
}

// Holds until set again or reset, and also applies to commands already queued, as Complete reads
// it when they finish.
void SetSpeakerResult(int chan, int32_t result) {
    if (!Valid(chan)) return;
    InterruptsOff off;
    gSpeakers[chan].result = result;
}

// An invalid channel reads as zero or false, so LastSpeakerCommand gives 0 there but -1 on a valid
// channel with no command yet. Reading goes through Checked, so it can itself clear a lost
// remote's flags.
#define SPEAKER_READ(type, name, expr)    \
    type name(int chan) {                 \
        if (!Valid(chan)) return type();  \
        InterruptsOff off;                \
        const Speaker& s = Checked(chan); \
        return expr;                      \
    }

SPEAKER_READ(int, SpeakerCommands, s.commands)
SPEAKER_READ(int32_t, LastSpeakerCommand, s.lastCommand)
SPEAKER_READ(bool, IsSpeakerOn, s.on)
SPEAKER_READ(bool, IsSpeakerPlaying, s.on&& s.playing)
SPEAKER_READ(bool, IsSpeakerMuted, s.muted)
SPEAKER_READ(uint32_t, SpeakerBlocks, s.blocks)
SPEAKER_READ(uint32_t, SpeakerBytes, s.bytes)

#undef SPEAKER_READ

void LastSpeakerBlock(int chan, uint8_t* out) {
    // An invalid channel leaves the buffer untouched; otherwise it must have room for
    // WPAD_SPEAKER_BLOCK bytes.
    if (!Valid(chan)) return;
    InterruptsOff off;
    std::memcpy(out, gSpeakers[chan].lastBlock, WPAD_SPEAKER_BLOCK);
}

}  // namespace Controllers
}  // namespace Host
