#pragma once
#include "ConsoleSdk/GX.h"
#include "Core/CrossPlat/Display/GPFenceManager.h"
#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/Plat/Display/Wii/WiiDisplayConfig.h"
#include "Core/Plat/Display/Wii/WiiGPSyncQueue.h"

namespace QZCore {
namespace Display {

// The two external frame buffers, the copy of each finished frame into one of them and its presentation
// at the retrace. A FIFO breakpoint holds the processor after each frame's commands; the retrace that
// follows a Present releases it, so a frame's copy never writes into the buffer on screen.
class FrameBuffer {
public:
    FrameBuffer(const GXRenderModeObj& mode, float refreshRate, WiiGPSyncQueue& syncQueue,
                const WiiDisplayConfig& config, Thread::IScheduler& scheduler);
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // Once per frame on the main thread: shows the frame drawn so far and queues its copy.
    void Present();
    // The frame time: one to three retrace periods, in seconds.
    float GetCurrentDeltaT() const { return lastDeltaT_; }
    // Stops on a fatal assertion when the FIFO overflows while the processor waits at the breakpoint.
    void ValidityChecks();
    // Puts the embedded frame buffer's pixel format back after a video copy changed it.
    void ResetPixelFormat();

    void* GetFrameBuffer(int index) const { return frameBuffers_[index]; }
    int GetCurrentFrameBufferIndex() const { return currentFrameBuffer_; }
    u32 GetFrameBufferSize() const { return frameBufferSize_; }

private:
    void SwapBuffers();
    void QueueCopy();
    static void PostRetraceCallback(u32 retraceCount);

    float refreshRate_;
    GXPixelFmt pixelFmt_;
    WiiGPSyncQueue& syncQueue_;
    void* frameBuffers_[2];
    int currentFrameBuffer_;
    u32 swapRate_;
    u32 lastRetraceCount_;
    float lastDeltaT_;
    GPFenceManager* fenceManager_;
    u32 copyFenceId_;
    u32 frameBufferSize_;
};

}  // namespace Display
}  // namespace QZCore
