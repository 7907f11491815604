#include "Core/Plat/Display/Wii/FrameBuffer.h"

#include <algorithm>
#include <atomic>

#include "ConsoleSdk/VI.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Metrics/Metrics.h"
#include "Core/Plat/Metrics/Wii/GXMetrics.h"

namespace QZCore {
namespace Display {

namespace {
// The FIFO position to release at the next retrace (null: nothing to release).
std::atomic<void*> gReleasePosition{nullptr};

void* FifoWritePosition() {
    void* readPtr = nullptr;
    void* writePtr = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), &readPtr, &writePtr);
    return writePtr;
}

void FlushAndHold() {
    GXFlush();
    GXEnableBreakPt(FifoWritePosition());
}
}  // namespace

FrameBuffer::FrameBuffer(const GXRenderModeObj& mode, float refreshRate, WiiGPSyncQueue& syncQueue,
                         const WiiDisplayConfig& config, Thread::IScheduler&)
    : refreshRate_(refreshRate),
      pixelFmt_(GX_PF_RGB8_Z24),
      syncQueue_(syncQueue),
      frameBuffers_{nullptr, nullptr},
      currentFrameBuffer_(0),
      swapRate_(1),
      lastRetraceCount_(0),
      lastDeltaT_(0.0f),
      fenceManager_(nullptr),
      copyFenceId_(0),
      frameBufferSize_(0) {
    frameBufferSize_ = ((mode.fbWidth + 15u) & ~15u) * mode.xfbHeight * 2u;
    for (auto& fb : frameBuffers_)
        fb = Memory::Policies::Graphics().Alloc(frameBufferSize_, Memory::IAllocator::NORMAL, 32);
    lastRetraceCount_ = VIGetRetraceCount();
    lastDeltaT_ = 1.0f / refreshRate_;

    GXSetDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
    const float yScale = GXGetYScaleFactor(mode.efbHeight, mode.xfbHeight);
    const u32 lines = GXSetDispCopyYScale(yScale);
    GXSetDispCopyDst(mode.fbWidth, static_cast<u16>(lines));

    pixelFmt_ = config.efbFormat == WiiDisplayConfig::EFB_RGBA6_Z24 ? GX_PF_RGBA6_Z24 : GX_PF_RGB8_Z24;
    GXSetAlphaUpdate(GX_FALSE);
    GXSetPixelFmt(pixelFmt_, GX_ZC_LINEAR);

    gReleasePosition = nullptr;
    VISetPostRetraceCallback(PostRetraceCallback);
    fenceManager_ = new GPFenceManager(&syncQueue_, nullptr);
    Metrics::GXMetrics::Init();

    FlushAndHold();
    QueueCopy();
}

FrameBuffer::~FrameBuffer() {
    Metrics::GXMetrics::Shutdown();
    delete fenceManager_;
    VISetPostRetraceCallback(nullptr);
    gReleasePosition = nullptr;
    for (auto& fb : frameBuffers_) {
        Memory::Policy::Free(fb);
        fb = nullptr;
    }
}

void FrameBuffer::QueueCopy() {
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    GXCopyDisp(frameBuffers_[currentFrameBuffer_], GX_TRUE);
    copyFenceId_ = fenceManager_->SetFence();
    GXFlush();
    gReleasePosition = FifoWritePosition();
    syncQueue_.IncrementFrame();
}

void FrameBuffer::Present() {
    fenceManager_->WaitFence(copyFenceId_);
    Metrics::GXMetrics::UpdateCounters();
    Metrics::Metrics::UpdateAllMetrics(static_cast<float>(swapRate_) / refreshRate_);
    FlushAndHold();
    SwapBuffers();
    QueueCopy();
}

void FrameBuffer::SwapBuffers() {
    u32 count = VIGetRetraceCount();
    u32 elapsed = count - lastRetraceCount_;
    while (elapsed < swapRate_) {
        VIWaitForRetrace();
        count = VIGetRetraceCount();
        elapsed = count - lastRetraceCount_;
    }
    lastRetraceCount_ = count;
    const u32 missed = elapsed - swapRate_;
    lastDeltaT_ = static_cast<float>(swapRate_ + std::min<u32>(missed, 2)) / refreshRate_;
    VISetNextFrameBuffer(frameBuffers_[currentFrameBuffer_]);
    currentFrameBuffer_ = 1 - currentFrameBuffer_;
    VISetBlack(GX_FALSE);
    VIFlush();
}

void FrameBuffer::PostRetraceCallback(u32) {
    void* position = gReleasePosition.exchange(nullptr);
    if (position) GXEnableBreakPt(position);
}

void FrameBuffer::ValidityChecks() {
    GXBool overhi = 0, underlow = 0, readIdle = 0, cmdIdle = 0, brkpt = 0;
    GXGetGPStatus(&overhi, &underlow, &readIdle, &cmdIdle, &brkpt);
    QZ_ASSERT_MSG(!(overhi && brkpt), "GP FIFO overflow while waiting for the retrace");
}

void FrameBuffer::ResetPixelFormat() { GXSetPixelFmt(pixelFmt_, GX_ZC_LINEAR); }

}  // namespace Display
}  // namespace QZCore
