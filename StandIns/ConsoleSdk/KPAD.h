#pragma once
// Stand-in for the console's remote input library (KPAD) over the WPAD stand-in: buffered, processed
// samples of each channel, MotionPlus, pointer and Balance Board access.
#include <cstdint>

#include "ConsoleSdk/WPAD.h"

#define KPAD_MAX_READ_BUFS 16
#define KPAD_MPLS_MODE_STD 4

extern "C" {

typedef struct KPADVec2 {
    float x, y;
} KPADVec2;

typedef struct KPADVec3 {
    float x, y, z;
} KPADVec3;

typedef struct KPADFSStatus {  // Nunchuk
    KPADVec2 stick;
    KPADVec3 acc;
} KPADFSStatus;

typedef struct KPADBLStatus {  // Balance Board
    double weight[4];          // kg: front right, back right, front left, back left
    double tgc_weight;
    int32_t weight_err;  // 0, or a negative error of the board
} KPADBLStatus;

typedef union KPADEXStatus {
    KPADFSStatus fs;
    KPADBLStatus bl;
} KPADEXStatus;

typedef struct KPADMPStatus {
    KPADVec3 mpls;  // rates in turns per second
    KPADVec3 angle;
} KPADMPStatus;

typedef struct KPADStatus {
    uint32_t hold;
    uint32_t trig;
    uint32_t release;
    KPADVec3 acc;
    KPADVec2 pos;  // pointer, -1..1
    KPADVec2 horizon;
    float dist;
    uint8_t dev_type;
    int8_t wpad_err;
    int8_t dpd_valid_fg;
    uint8_t data_format;
    KPADEXStatus ex_status;
    KPADMPStatus mpls;
} KPADStatus;

// One raw driver sample, matching a KPADStatus entry by entry.
typedef struct KPADUnifiedWpadStatus {
    uint16_t button;
    int16_t accX, accY, accZ;  // counts, see WPADGetAccGravityUnit
    int16_t fsAccX, fsAccY, fsAccZ;
    int8_t fsStickX, fsStickY;
    uint8_t dev;
    int8_t err;
    uint8_t fmt;
    uint8_t stat;  // MotionPlus status: 0x80 rates valid, 0x01|0x40 extension data
    KPADBLStatus bl;
} KPADUnifiedWpadStatus;

typedef void (*KPADConnectCallback)(int32_t chan, int32_t reason);  // reason 0 connected, -1 disconnected

void KPADInit(void);
// Copies up to length samples that arrived since the last read, newest first; the count (0 when none).
int32_t KPADRead(int32_t chan, KPADStatus* samples, uint32_t length);
// The raw samples of the last KPADRead of the channel, in the same order.
void KPADGetUnifiedWpadStatus(int32_t chan, KPADUnifiedWpadStatus* samples, uint32_t count);
void KPADSetConnectCallback(int32_t chan, KPADConnectCallback callback);

void KPADEnableMpls(int32_t chan, uint8_t mode);
void KPADDisableMpls(int32_t chan);
// Non-zero while MotionPlus is switched on and delivering.
uint8_t KPADGetMplsStatus(int32_t chan);
void KPADStartMplsCalibration(int32_t chan);
// The part of the calibration still to go (1 down to 0.0 exactly when done); negative when none runs.
float KPADWorkMplsCalibration(int32_t chan);
uint32_t KPADGetMplsWorkSize(void);
void KPADSetMplsWorkarea(void* workarea);
void KPADEnableStickCrossClamp(void);

void KPADEnableDPD(int32_t chan);
void KPADDisableDPD(int32_t chan);

void KPADSetPosParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetHoriParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetDistParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetAccParam(int32_t chan, float playRadius, float sensitivity);
// Held buttons fire trig again after delay seconds, then every pulse seconds.
void KPADSetBtnRepeat(int32_t chan, float delay, float pulse);
void KPADSetPosPlayMode(int32_t chan, uint8_t mode);
void KPADSetHoriPlayMode(int32_t chan, uint8_t mode);
void KPADSetDistPlayMode(int32_t chan, uint8_t mode);
void KPADSetAccPlayMode(int32_t chan, uint8_t mode);

void KPADResetWbcZeroPoint(void);

}  // extern "C"
