#include "ConsoleSdk/HBM.h"

#include <mutex>

#include "ConsoleSdk/GX.h"
#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/HostScript.h"

namespace {

// Calls of HBMCalc between the start of the blackout and the menu's own reset.
const int kBlackOutCalls = 30;

struct State {
    std::mutex mutex;
    bool created = false;
    bool soundCreated = false;
    void* soundMemory = nullptr;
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

// One flat quad in the menu's units (y up), coloured by its vertices.
void MenuQuad(float left, float top, float right, float bottom, GXColor c) {
    GXBegin(GX_QUADS, GX_VTXFMT7, 4);
    GXPosition3f32(left, top, 0.0f);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXPosition3f32(right, top, 0.0f);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXPosition3f32(right, bottom, 0.0f);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXPosition3f32(left, bottom, 0.0f);
    GXColor4u8(c.r, c.g, c.b, c.a);
    GXEnd();
}

// A plain picture of the menu over the game, in the projection the program set up: the game dimmed, the
// title bar, the two choices and the controller bar; during the blackout a black veil that thickens to
// opaque.
void DrawMenu(float blackOut) {
    const GXHost::State state = GXHost::GetState();
    if (state.projectionType != GX_ORTHOGRAPHIC || state.projection[0][0] == 0.0f || state.projection[1][1] == 0.0f)
        return;
    const float left = (-1.0f - state.projection[0][3]) / state.projection[0][0];
    const float right = (1.0f - state.projection[0][3]) / state.projection[0][0];
    const float top = (1.0f - state.projection[1][3]) / state.projection[1][1];
    const float bottom = (-1.0f - state.projection[1][3]) / state.projection[1][1];
    const float w = right - left, h = top - bottom;  // h is negative when y runs down

    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0_RAS);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);

    MenuQuad(left, top, right, bottom, GXColor{0, 0, 0, 0x90});
    MenuQuad(left, top, right, top - 0.16f * h, GXColor{0xE8, 0xE8, 0xE8, 0xFF});
    MenuQuad(left, bottom + 0.22f * h, right, bottom, GXColor{0xE8, 0xE8, 0xE8, 0xFF});
    const float buttonTop = top - 0.40f * h, buttonBottom = top - 0.58f * h;
    MenuQuad(left + 0.14f * w, buttonTop, left + 0.46f * w, buttonBottom, GXColor{0xFF, 0xFF, 0xFF, 0xFF});
    MenuQuad(left + 0.54f * w, buttonTop, left + 0.86f * w, buttonBottom, GXColor{0xFF, 0xFF, 0xFF, 0xFF});
    if (blackOut > 0.0f) {
        const float a = blackOut >= 1.0f ? 255.0f : 255.0f * blackOut;
        MenuQuad(left, top, right, bottom, GXColor{0, 0, 0, static_cast<uint8_t>(a)});
    }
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

void HBMCreateSound(void*, void* memory, uint32_t) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().soundCreated = true;
    S().soundMemory = memory;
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
    float blackOut = 0.0f;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        if (!S().created) return;
        ++S().drawCount;
        if (S().blackOutLeft >= 0)
            blackOut = static_cast<float>(kBlackOutCalls - S().blackOutLeft) / static_cast<float>(kBlackOutCalls);
    }
    DrawMenu(blackOut);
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
    s.soundMemory = nullptr;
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

HBMDataInfo LastDataInfo() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().info;
}

void* LastSoundMemory() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().soundMemory;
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
