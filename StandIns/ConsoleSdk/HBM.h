#pragma once
// Stand-in for the console's HOME Button Menu library. The menu's choice comes from the host script
// ("hbm choose reset|menu|close") or from a test; the stand-in records what it was asked.
#include <cstdint>

#include "ConsoleSdk/KPAD.h"

#define HBM_SELECT_NULL (-1)
#define HBM_SELECT_HOMEBTN 0
#define HBM_SELECT_BTN1 1
#define HBM_SELECT_BTN2 2
#define HBM_SELECT_BTN3 3
#define HBM_SELECT_BTN4 4

extern "C" {

typedef int32_t HBMSelectBtnNum;

typedef struct HBMDataInfo {
    void* layoutBuf;
    void* spkSeBuf;
    void* msgBuf;
    void* configBuf;
    uint32_t configBufSize;
    void* mem;
    uint32_t memSize;
    void* sound_callback;
    int32_t backFlag;
    int32_t region;
    int32_t cursor;
    int32_t messageFlag;
    float frameDelta;
    KPADVec2 adjust;
    void* pAllocator;
} HBMDataInfo;

typedef struct HBMKPadData {
    KPADStatus* kpad;
    KPADVec2 pos;
    uint32_t use_devtype;
} HBMKPadData;

typedef struct HBMControllerData {
    HBMKPadData wiiCon[4];
} HBMControllerData;

void HBMCreate(const HBMDataInfo* info);
void HBMCreateSound(void* soundData, void* memory, uint32_t size);
void HBMInit(void);
void HBMSetAdjustFlag(int32_t on);
HBMSelectBtnNum HBMCalc(const HBMControllerData* controllers);
void HBMDraw(void);
void HBMUpdateSound(void);
void HBMStartBlackOut(void);
void HBMDeleteSound(void);
void HBMDelete(void);

}  // extern "C"

namespace Host {
namespace HomeMenu {

// Back to power-on.
void Reset();
// The choice the open menu makes on its next HBMCalc (HBM_SELECT_...).
void Choose(int32_t choice);
bool IsCreated();
int DrawCount();
int BlackOuts();
int32_t LastRegion();
float LastFrameDelta();
KPADVec2 LastAdjust();
uint32_t LastDeviceType(int chan);
// What the last HBMCreate and HBMCreateSound were given.
HBMDataInfo LastDataInfo();
void* LastSoundMemory();

}  // namespace HomeMenu
}  // namespace Host
