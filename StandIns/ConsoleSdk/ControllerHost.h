#pragma once
// Host side of the controller stand-in: what the players do with the remotes and the Balance Board. The
// host script's "remote" and "board" commands come through here; tests call the same hooks directly.
// Times are ticks of the console time base; samples are made at 200 Hz as the clock moves.
#include <cstdint>
#include <memory>

#include "ConsoleSdk/HostScript.h"
#include "ConsoleSdk/KPAD.h"

namespace Host {
namespace Controllers {

// Back to power-on: nothing connected, no callbacks, no samples.
void Reset();
// Takes the host script's commands due by the current clock and makes the samples up to now.
void Update();

// Remotes (channel 0..3).
void Connect(int chan, bool motionPlus, bool nunchuk);
void Disconnect(int chan);
void SetExtensions(int chan, bool motionPlus, bool nunchuk);
void SetButtons(int chan, uint32_t holdBits);
// Pointer in screen units -1..1 (x right, y down) and distance in metres; off screen when not on.
void SetPointer(int chan, bool on, float x = 0.0f, float y = 0.0f, float distance = 1.0f);
void SetAcceleration(int chan, float x, float y, float z);  // g, the remote's own axes
void SetGyro(int chan, float x, float y, float z);          // turns per second
// Plays a recording from the given tick on; it replaces the constant acceleration/rates until it ends.
void PlayMotion(int chan, std::shared_ptr<const MotionRecording> recording, int64_t startTicks);
void SetBattery(int chan, int level);  // 0..4; 0 and 1 read as low
// While held, the remote's MotionPlus calibration does not advance (a remote that is never held still).
void HoldMotionPlusCalibration(int chan, bool held);
// Counts per g the driver reports (0 on every axis reads as "unknown").
void SetGravityUnit(int chan, uint32_t type, int16_t x, int16_t y, int16_t z);
// Polls of WPADGetStatus before the driver reports ready (negative: never).
void SetSetupPolls(int polls);

// Balance Board, on channel 3.
void ConnectBoard();
void DisconnectBoard();
void SetBoardWeights(double frontRight, double backRight, double frontLeft, double backLeft);
void SetBoardError(int32_t error);
void SetBoardRegistered(bool registered);
// While set, the weight correction (WBCGetTGCWeight) reports a failure.
void SetBoardCorrectionFails(bool fails);
int BoardZeroResets();
// The last Balance Board work area the program registered (null when none since Reset).
void* BoardWorkArea();

// What the program asked of the driver.
bool IsConnected(int chan);
bool IsMotionPlusOn(int chan);
bool IsPointerOn(int chan);
bool IsMotorOn(int chan);
int MotorOnCommands(int chan);  // WPADControlMotor(…, RUMBLE) calls since the last connect
int MotorCommands(int chan);    // every WPADControlMotor call since the last connect
float ButtonRepeatDelay(int chan);
float ButtonRepeatPulse(int chan);
int InfoRequests(int chan);
// The remote speakers: the result the next speaker commands complete with (WPAD_ERR_NONE unless set);
// the commands sent; the speaker's state as the driver sees it; the blocks and bytes of sound it took.
void SetSpeakerResult(int chan, int32_t result);
int SpeakerCommands(int chan);
int32_t LastSpeakerCommand(int chan);  // -1 before any
bool IsSpeakerOn(int chan);
bool IsSpeakerPlaying(int chan);
bool IsSpeakerMuted(int chan);
uint32_t SpeakerBlocks(int chan);
uint32_t SpeakerBytes(int chan);
// The latest block the speaker took (WPAD_SPEAKER_BLOCK bytes; zeros before any).
void LastSpeakerBlock(int chan, uint8_t* out);
// Driver memory taken through the registered allocator; asks for more (what a driver update might do).
void* RequestDriverMemory(uint32_t size);

}  // namespace Controllers
}  // namespace Host
