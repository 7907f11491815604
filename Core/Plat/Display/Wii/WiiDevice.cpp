/*
 * Picks a video mode from the console's settings and the configuration, adapts it, and builds the
 * objects that draw with it. The constructor works in a fixed order: the FIFO and GXInit, the
 * mode, the sizes derived from it, then the sync queue, the frame buffer that takes a reference to
 * that queue, and the 3D renderer. The 2D, Flash and video renderers come later through the Create
 * methods. The destructor does not release those, so each needs its matching Destroy call first.
 */
#include "Core/Plat/Display/Wii/WiiDevice.h"

#include <cstdarg>
#include <cstdio>

#include "ConsoleSdk/SC.h"
#include "ConsoleSdk/VI.h"
#include "Core/CrossPlat/Bink/IBink.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Graphics/DebugText.h"
#include "Core/Plat/Display/Wii/WiiEmergencyExceptionHandler.h"
#include "Core/Plat/Graphics/Wii/WiiGraphics.h"
#include "Core/Plat/Graphics/Wii/WiiRenderer2D.h"
#include "Core/Plat/Graphics/Wii/WiiRenderer3D.h"
#include "Core/Plat/Memory/Wii/WiiMemory.h"
#include "Core/Plat/Scaleform/Wii/WiiScaleform.h"

namespace QZCore {
namespace Display {

namespace {
// The 60 Hz PAL modes have a EURGB60 type, so they count as 60 Hz here and get the 480-line sizes.
bool Is50Hz(const GXRenderModeObj& mode) {
    return mode.viTVmode == VI_TVMODE_PAL_INT || mode.viTVmode == VI_TVMODE_PAL_DS;
}
bool IsProgressive(const GXRenderModeObj& mode) {
    return mode.viTVmode == VI_TVMODE_NTSC_PROG || mode.viTVmode == VI_TVMODE_EURGB60_PROG;
}
}  // namespace

const GXRenderModeObj* WiiDevice::PickDefaultMode(u32 supported) {
    const bool progressive = VIGetScanMode() == VI_PROGRESSIVE && (supported & WiiDisplayConfig::PROGRESSIVE) != 0;
    const u32 tvFormat = VIGetTvFormat();
    const GXRenderModeObj* mode = nullptr;
    u32 required = 0;
    if (tvFormat == VI_NTSC) {
        mode = progressive ? &GXNtsc480Prog : &GXNtsc480IntDf;
        required = WiiDisplayConfig::NTSC;
    } else if (tvFormat == VI_PAL || tvFormat == VI_EURGB60) {
        // PAL is required even when a 60 Hz mode is picked: with PAL60 alone supported and the
        // console set to 60 Hz, a mode is found but the second assertion fails.
        required = WiiDisplayConfig::PAL;
        if (progressive) {
            mode = &GXEurgb60Hz480Prog;
        } else if ((SCGetEuRgb60Mode() || VIGetScanMode() == VI_PROGRESSIVE) && (supported & WiiDisplayConfig::PAL60)) {
            // A console set to progressive lands here, not at 50 Hz, when the configuration lacks
            // PROGRESSIVE but has PAL60.
            mode = &GXEurgb60Hz480IntDf;
        } else {
            mode = &GXPal528IntDf;
        }
    }
    QZ_ASSERT_MSG(mode != nullptr, "Unsupported TV format %u", tvFormat);
    QZ_ASSERT_MSG((supported & required) != 0, "Video mode not supported for TV format %u", tvFormat);
    return mode;
}

WiiDevice::WiiDevice(const WiiDisplayConfig& config, Thread::IScheduler& scheduler)
    : renderMode_(),
      isWidescreen_(false),
      refreshRate_(59.94006f),
      pixelAspect_(1.0f),
      safeArea_(0, 0, 0, 0),
      referenceHeight_(456),
      gxFifoBuffer_(nullptr),
      gxFifoObj_(nullptr),
      syncQueue_(nullptr),
      frameBuffer_(nullptr),
      scaleformRenderer_(nullptr),
      binkRenderer_(nullptr),
      renderer2D_(nullptr),
      debugText_(nullptr),
      renderer3D_(nullptr) {
    VIInit();

    // Rounds up to a multiple of 32, as GX needs for its FIFO: 0x10001 becomes 0x10020, and the
    // default 0x10000 stays as it is.
    const u32 fifoSize = (config.gxFifoSize + 31u) & ~31u;
    // The command FIFO lives in the first memory.
    gxFifoBuffer_ = Memory::WiiMemory::MEM1().Alloc(fifoSize, Memory::IAllocator::NORMAL, 32);
    gxFifoObj_ = GXInit(gxFifoBuffer_, fifoSize);

    renderMode_ = *PickDefaultMode(config.supportedVideoModes);
    const bool is50Hz = Is50Hz(renderMode_);

    referenceHeight_ =
        (config.efbSize == WiiDisplayConfig::EFB_640x480 || config.efbSize == WiiDisplayConfig::EFB_640x480_OR_640x528)
            ? 480
            : 456;
    const bool tallOn50Hz = config.efbSize == WiiDisplayConfig::EFB_640x456_OR_640x528 ||
                            config.efbSize == WiiDisplayConfig::EFB_640x480_OR_640x528;
    // EFB_640x456_OR_640x528 gives 528 rows at 50 Hz and 456 at 60 Hz, while referenceHeight_
    // stays 456 in both cases.
    const u16 efbHeight = static_cast<u16>((is50Hz && tallOn50Hz) ? 528 : referenceHeight_);
    renderMode_.efbHeight = efbHeight;

    const u16 target = static_cast<u16>(is50Hz ? (referenceHeight_ == 480 ? 574 : 542) : referenceHeight_);
    // GX reports the line count the scaled copy really yields, which may differ from the target,
    // so both output heights use that count.
    const u16 xfbLines = GXGetNumXfbLines(efbHeight, GXGetYScaleFactor(efbHeight, target));
    renderMode_.xfbHeight = xfbLines;
    renderMode_.viHeight = xfbLines;

    isWidescreen_ =
        SCGetAspectRatio() == SC_ASPECT_RATIO_16x9 && (config.supportedVideoModes & WiiDisplayConfig::WIDESCREEN) != 0;

    const u16 viWidth = static_cast<u16>(is50Hz ? (isWidescreen_ ? 682 : 666) : (isWidescreen_ ? 686 : 670));
    const int fullHeight = is50Hz ? 574 : 480;
    renderMode_.viWidth = viWidth;
    // Centred in 720 columns and fullHeight lines: 60 Hz 4:3 with 456 lines gives (720 - 670) / 2
    // = 25 and (480 - 456) / 2 = 12.
    renderMode_.viXOrigin = static_cast<u16>((720 - viWidth) / 2);
    renderMode_.viYOrigin = static_cast<u16>((fullHeight - renderMode_.viHeight) / 2);

    refreshRate_ = is50Hz ? 50.0f : 59.94006f;

    // Each stretch is output size over embedded size. At 60 Hz 4:3, a 640-wide buffer gives 670 /
    // 640 = 1.047 and 456 / 456 = 1, so the pixel aspect is 0.909 * 1.047 = 0.952.
    const float xStretch = static_cast<float>(viWidth) / renderMode_.fbWidth;
    const float yStretch = static_cast<float>(renderMode_.viHeight) / efbHeight;
    const float base = is50Hz ? (isWidescreen_ ? 1.4222222f : 1.0909091f) : (isWidescreen_ ? 1.1851852f : 0.9090909f);
    pixelAspect_ = base * xStretch / yStretch;

    // Dividing by the stretch turns output units back into buffer pixels: in the same case 720 *
    // 0.844 / 1.047 is about 580 wide, leaving about 30 on each side.
    const float safeWidth = 720.0f * (isWidescreen_ ? 0.87f : 0.844f) / xStretch;
    const float safeHeight = fullHeight * (isWidescreen_ ? 0.87f : 0.808f) / yStretch;
    safeArea_ = Math::Rectangle<float>((renderMode_.fbWidth - safeWidth) / 2.0f, (efbHeight - safeHeight) / 2.0f,
                                       safeWidth, safeHeight);

    VIConfigure(&renderMode_);
    VIFlush();
    const u32 scan = VIGetScanMode();
    const u32 tvFormat = VIGetTvFormat();
    const bool progressiveMode = IsProgressive(renderMode_);
    // A change of scan type, or between 50 and 60 Hz on a PAL console, waits 100 retraces, about
    // two seconds, before the frame buffer is made.
    const bool changesKind = (!progressiveMode && scan == VI_PROGRESSIVE) || (tvFormat == VI_PAL && !is50Hz) ||
                             (tvFormat == VI_EURGB60 && is50Hz) || (progressiveMode && scan != VI_PROGRESSIVE);
    const int waits = changesKind ? 100 : 2;
    for (int i = 0; i < waits; ++i) VIWaitForRetrace();

    syncQueue_ = new WiiGPSyncQueue(scheduler);
    frameBuffer_ = new FrameBuffer(renderMode_, refreshRate_, *syncQueue_, config, scheduler);
    renderer3D_ = new Graphics::WiiRenderer3D(GetWidth(), GetHeight());
}

WiiDevice::~WiiDevice() {
    // Reverse order of construction: the frame buffer was given a reference to the sync queue, so
    // it goes before the queue.
    delete renderer3D_;
    delete frameBuffer_;
    delete syncQueue_;
    Memory::Policy::Free(gxFifoBuffer_);
}

// Defined here because the header only forward-declares the renderer classes, and converting to
// the interface pointer needs the full class.
Graphics::IRenderer2D* WiiDevice::GetRenderer2D() const { return renderer2D_; }
Graphics::IRenderer3D* WiiDevice::GetRenderer3D() const { return renderer3D_; }

Scaleform::IRenderer* WiiDevice::GetScaleformRenderer() const { return scaleformRenderer_; }

void WiiDevice::CreateScaleformRenderer(Scaleform::WiiScaleform& scaleform) {
    scaleformRenderer_ = scaleform.CreateRenderer(renderMode_);
}

void WiiDevice::DestroyScaleformRenderer(Scaleform::WiiScaleform& scaleform) {
    scaleform.DestroyRenderer(scaleformRenderer_);
    scaleformRenderer_ = nullptr;
}

void WiiDevice::CreateBinkRenderer(Bink::IBink& bink) {
    binkRenderer_ = bink.CreateRenderer(kEFBWidth, kEFBHeight, syncQueue_, frameBuffer_);
}

void WiiDevice::DestroyBinkRenderer(Bink::IBink& bink) {
    bink.DestroyRenderer(binkRenderer_);
    binkRenderer_ = nullptr;
}

void WiiDevice::CreateRenderer2D(Graphics::WiiGraphics& graphics) {
    renderer2D_ = graphics.CreateRenderer2D(GetWidth(), GetHeight());
}

void WiiDevice::DestroyRenderer2D(Graphics::WiiGraphics& graphics) {
    delete debugText_;
    debugText_ = nullptr;
    graphics.DestroyRenderer2D(renderer2D_);
    renderer2D_ = nullptr;
}

void WiiDevice::DebugDrawText(u32 x, u32 y, u32, const char* format, ...) const {
    if (!debugText_) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    debugText_->DrawDebugText(x, y, 8, text);
}

IEmergencyExceptionHandler* WiiDevice::CreateEmergencyExceptionHandler() const {
    // The caller hands the handler back to DestroyEmergencyExceptionHandler. It keeps the frame
    // size as it is at this call.
    return new WiiEmergencyExceptionHandler(GetWidth(), GetHeight());
}

void WiiDevice::DestroyEmergencyExceptionHandler(IEmergencyExceptionHandler* handler) const { delete handler; }

}  // namespace Display
}  // namespace QZCore
