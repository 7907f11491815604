#pragma once
// The game's way to the console's MotionPlus explanation video without the remote driver's headers: the same
// as WiiInputDevices::PlayMotionPlusInstructionalVideo (schedules leaving the program for the video).
namespace QZCore {
namespace Input {

void PlayMotionPlusInstructionalVideo();

}  // namespace Input
}  // namespace QZCore
