#pragma once
#include "Core/CrossPlat/Thread/Mutex.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Input {

// The rumble motor of one remote, pulsed in 10 ms steps by the motor thread.
class MotorControl {
public:
    MotorControl(u32 channel, Thread::IScheduler& scheduler);
    // Any thread. A duty cycle of 0 stops the motor at once.
    void Rumble(float dutyCycle, float duration);
    // The motor thread, every 10 ms.
    void Tick();

private:
    u32 channel_;
    float dutyCycle_;
    float duration_;
    float dutyCount_;
    s64 startTime_;
    Thread::Mutex mutex_;
};

}  // namespace Input
}  // namespace QZCore
