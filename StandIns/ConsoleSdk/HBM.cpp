#include "ConsoleSdk/HBM.h"

#include <mutex>

#include "ConsoleSdk/HostScript.h"

namespace {

// Calls of HBMCalc between the start of the blackout and the menu's own reset.
const int kBlackOutCalls = 30;

struct State {
    std::mutex mutex;
    bool created = false;
    bool soundCreated = false;
    int32_t pendingChoice = HBM_SELECT_NULL;
    int drawCount = 0;
    int blackOuts = 0;
    int blackOutLeft = -1;
    HBMDataInfo info = HBMDataInfo();
    uint32_t deviceTypes[4] = {0, 0, 0, 0};
};

State& S() {
    static State s;
    return s;
}

void Subscribe() {
    static std::once_flag once;
    std::call_once(once, [] {
        Host::ScriptPlayer::Instance().Subscribe("hbm", [](const Host::ScriptCommand& c) {
            if (c.Word(0) != "choose") return;
            const std::string& what = c.Word(1);
            Host::HomeMenu::Choose(what == "reset" ? HBM_SELECT_BTN2
                                                   : (what == "menu" ? HBM_SELECT_BTN1 : HBM_SELECT_HOMEBTN));
        });
    });
}

}  // namespace

extern "C" {

void HBMCreate(const HBMDataInfo* info) {
    Subscribe();
    std::lock_guard<std::mutex> lock(S().mutex);
    S().created = true;
    S().blackOutLeft = -1;
    if (info) S().info = *info;
}

void HBMCreateSound(void*, void*, uint32_t) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().soundCreated = true;
}

void HBMInit(void) {}
void HBMSetAdjustFlag(int32_t) {}

HBMSelectBtnNum HBMCalc(const HBMControllerData* controllers) {
    std::lock_guard<std::mutex> lock(S().mutex);
    State& s = S();
    if (controllers)
        for (int i = 0; i < 4; ++i) s.deviceTypes[i] = controllers->wiiCon[i].use_devtype;
    if (!s.created) return HBM_SELECT_NULL;
    if (s.blackOutLeft >= 0) {
        // After a blackout the menu resets the console by itself.
        if (s.blackOutLeft-- == 0) return HBM_SELECT_BTN2;
        return HBM_SELECT_NULL;
    }
    int32_t choice = s.pendingChoice;
    s.pendingChoice = HBM_SELECT_NULL;
    return choice;
}

void HBMDraw(void) {
    std::lock_guard<std::mutex> lock(S().mutex);
    ++S().drawCount;
}

void HBMUpdateSound(void) {}

void HBMStartBlackOut(void) {
    std::lock_guard<std::mutex> lock(S().mutex);
    ++S().blackOuts;
    if (S().created && S().blackOutLeft < 0) S().blackOutLeft = kBlackOutCalls;
}

void HBMDeleteSound(void) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().soundCreated = false;
}

void HBMDelete(void) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().created = false;
    S().blackOutLeft = -1;
}

}  // extern "C"

namespace Host {
namespace HomeMenu {

void Reset() {
    Subscribe();
    std::lock_guard<std::mutex> lock(S().mutex);
    State& s = S();
    s.created = s.soundCreated = false;
    s.pendingChoice = HBM_SELECT_NULL;
    s.drawCount = s.blackOuts = 0;
    s.blackOutLeft = -1;
    s.info = HBMDataInfo();
}

void Choose(int32_t choice) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().pendingChoice = choice;
}

bool IsCreated() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().created;
}

int DrawCount() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().drawCount;
}

int BlackOuts() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().blackOuts;
}

int32_t LastRegion() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().info.region;
}

float LastFrameDelta() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().info.frameDelta;
}

KPADVec2 LastAdjust() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().info.adjust;
}

uint32_t LastDeviceType(int chan) {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().deviceTypes[chan];
}

}  // namespace HomeMenu
}  // namespace Host
