#pragma once
// Stand-in for the console's remote driver (WPAD), written from what the engine expects of each call.
// The remotes themselves are simulated on the host (see ConsoleSdk/ControllerHost.h): samples arrive at
// 200 Hz of the console clock, driven by the host script or by tests.
#include <cstdint>

#define WPAD_MAX_CONTROLLERS 4

// Device types reported by WPADProbe and the extension callback.
#define WPAD_DEV_CORE 0
#define WPAD_DEV_FREESTYLE 1
#define WPAD_DEV_CLASSIC 2
#define WPAD_DEV_BALANCE_CHECKER 3
#define WPAD_DEV_MOTION_PLUS 5
#define WPAD_DEV_MPLS_FREESTYLE 6
#define WPAD_DEV_MPLS_CLASSIC 7
#define WPAD_DEV_MPLS_FUTURE 250
#define WPAD_DEV_NOT_FOUND 253
#define WPAD_DEV_UNKNOWN 255

// Results.
#define WPAD_ERR_NONE 0
#define WPAD_ERR_NO_CONTROLLER (-1)
#define WPAD_ERR_BUSY (-2)

// WPADGetStatus once the driver has finished its set-up.
#define WPAD_STATE_SETUP 3

// Button bits of a sample's hold/trig/release.
#define WPAD_BUTTON_LEFT 0x0001
#define WPAD_BUTTON_RIGHT 0x0002
#define WPAD_BUTTON_DOWN 0x0004
#define WPAD_BUTTON_UP 0x0008
#define WPAD_BUTTON_PLUS 0x0010
#define WPAD_BUTTON_2 0x0100
#define WPAD_BUTTON_1 0x0200
#define WPAD_BUTTON_B 0x0400
#define WPAD_BUTTON_A 0x0800
#define WPAD_BUTTON_MINUS 0x1000
#define WPAD_BUTTON_Z 0x2000
#define WPAD_BUTTON_C 0x4000
#define WPAD_BUTTON_HOME 0x8000

// Data formats of a sample.
#define WPAD_FMT_CORE 0
#define WPAD_FMT_CORE_ACC 1
#define WPAD_FMT_CORE_ACC_DPD 2
#define WPAD_FMT_FREESTYLE 3
#define WPAD_FMT_FREESTYLE_ACC 4
#define WPAD_FMT_FREESTYLE_ACC_DPD 5
#define WPAD_FMT_CLASSIC 6
#define WPAD_FMT_CLASSIC_ACC 7
#define WPAD_FMT_CLASSIC_ACC_DPD 8
#define WPAD_FMT_CORE_ACC_DPD_FULL 9
#define WPAD_FMT_BALANCE_CHECKER 12
#define WPAD_FMT_MOTION_PLUS 16

// Speaker commands of WPADControlSpeaker.
#define WPAD_SPEAKER_OFF 0
#define WPAD_SPEAKER_ON 1
#define WPAD_SPEAKER_MUTE 2
#define WPAD_SPEAKER_MUTE_OFF 3
#define WPAD_SPEAKER_PLAY 4

// Bytes of one block of speaker data: 40 samples encoded by WENC.
#define WPAD_SPEAKER_BLOCK 20

#define WPAD_MOTOR_STOP 0
#define WPAD_MOTOR_RUMBLE 1

extern "C" {

typedef void (*WPADCallback)(int32_t chan, int32_t result);
typedef void (*WPADExtensionCallback)(int32_t chan, int32_t devType);
typedef void* (*WPADAlloc)(uint32_t size);
typedef uint8_t (*WPADFree)(void* block);

typedef struct WPADAccGravityUnit {
    int16_t x, y, z;  // counts per g
} WPADAccGravityUnit;

typedef struct WPADInfo {
    int32_t dpd;
    int32_t speaker;
    int32_t attach;
    int32_t lowBat;  // non-zero when the battery is low
    int32_t nearempty;
    uint8_t battery;  // level 0..4
    uint8_t led;
} WPADInfo;

// Size of the memory the driver asks for through the registered allocator.
uint32_t WPADGetWorkMemorySize(void);
void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free);
// WPAD_STATE_SETUP once the driver is ready.
int32_t WPADGetStatus(void);
void WPADRegisterBLCWorkarea(void* workarea);
// Whether a Balance Board is registered with the console.
int32_t WPADIsRegisteredBLC(void);
WPADExtensionCallback WPADSetExtensionCallback(int32_t chan, WPADExtensionCallback callback);
// The device type on a channel; WPAD_ERR_NO_CONTROLLER when nothing is connected.
int32_t WPADProbe(int32_t chan, uint32_t* type);
// Asks the remote to disconnect; the connect callback reports it (reason -1) shortly after.
void WPADDisconnect(int32_t chan);
// Fills the record and calls back (chan, 0) shortly after; WPAD_ERR_NO_CONTROLLER without a remote.
int32_t WPADGetInfoAsync(int32_t chan, WPADInfo* info, WPADCallback callback);
void WPADControlMotor(int32_t chan, uint32_t command);
// Counts per g of the remote (type 0) or of its Nunchuk (type 1).
void WPADGetAccGravityUnit(int32_t chan, uint32_t type, WPADAccGravityUnit* unit);

// The remote's speaker. A command completes on a later tick of the driver (its next 200 Hz tick), when the
// callback gets (chan, result) at interrupt time; the result is WPAD_ERR_NONE unless a test chose another
// (Host::Controllers::SetSpeakerResult). Returns WPAD_ERR_NO_CONTROLLER without a remote (no callback).
int32_t WPADControlSpeaker(int32_t chan, uint32_t command, WPADCallback callback);
// Whether the speaker is switched on (a disconnect switches it off).
int32_t WPADIsSpeakerEnabled(int32_t chan);
// Whether the speaker plays and takes a block now.
int32_t WPADCanSendStreamData(int32_t chan);
// Sends a block of encoded samples to a playing speaker; WPAD_ERR_BUSY when it does not take it.
int32_t WPADSendStreamData(int32_t chan, const void* data, uint16_t length);

}  // extern "C"
