#pragma once
#include "ConsoleSdk/OS.h"

namespace QZCore {
namespace Sound {

// Interrupts disabled for the lifetime of a scope (nests): the sound state shared with the audio frame and
// the speaker alarm changes only so.
class InterruptsOff {
public:
    InterruptsOff() : level_(OSDisableInterrupts()) {}
    ~InterruptsOff() { OSRestoreInterrupts(level_); }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;

private:
    BOOL level_;
};

}  // namespace Sound
}  // namespace QZCore
