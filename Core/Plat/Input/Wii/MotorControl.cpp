/*
 * Turns a fractional duty cycle into whole on or off steps: Rumble stores the request and restarts
 * its clock under the mutex, and later Tick calls send the motor commands until the duration, in
 * seconds, has passed.
 */
#include "Core/Plat/Input/Wii/MotorControl.h"

#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/WPAD.h"

namespace QZCore {
namespace Input {

MotorControl::MotorControl(u32 channel, Thread::IScheduler& scheduler)
    : channel_(channel),
      dutyCycle_(0.0f),
      duration_(0.0f),
      dutyCount_(0.0f),
      startTime_(0),
      mutex_(scheduler, "MotorControl") {}

void MotorControl::Rumble(float dutyCycle, float duration) {
    Thread::ScopedLock lock(mutex_);
    dutyCycle_ = dutyCycle;
    dutyCount_ = 0.0f;
    duration_ = duration;
    startTime_ = OSGetTime();
    if (dutyCycle == 0.0f) WPADControlMotor(static_cast<int32_t>(channel_), WPAD_MOTOR_STOP);
}

void MotorControl::Tick() {
    Thread::ScopedLock lock(mutex_);
    float elapsed = static_cast<float>(OSGetTime() - startTime_);
    float ticksPerSecond = static_cast<float>(OS_BUS_CLOCK / 4);
    if (elapsed > duration_ * ticksPerSecond) {
        WPADControlMotor(static_cast<int32_t>(channel_), WPAD_MOTOR_STOP);
        return;
    }
    // The remainder carries over between ticks: at a duty cycle of 0.25 the sum reaches 1.0 on
    // every fourth tick, which runs the motor, and the three before it stop it.
    dutyCount_ += dutyCycle_;
    if (dutyCount_ >= 1.0f) {
        dutyCount_ -= 1.0f;
        WPADControlMotor(static_cast<int32_t>(channel_), WPAD_MOTOR_RUMBLE);
    } else {
        WPADControlMotor(static_cast<int32_t>(channel_), WPAD_MOTOR_STOP);
    }
}

}  // namespace Input
}  // namespace QZCore
