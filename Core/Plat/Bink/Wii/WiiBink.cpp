/*
 * Gives the video kit graphics memory for as long as a WiiBink lives, and turns a movie's buffer
 * layout into a texture set. The service makes renderers; a renderer keeps the device size, sync
 * queue and frame buffer and passes them to the sets it creates. Renderers and sets are heap
 * objects that go back through the matching Destroy call.
 */
#include "Core/Plat/Bink/Wii/WiiBink.h"

#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/Plat/Bink/Wii/WiiTextureSet.h"

namespace QZCore {
namespace Bink {

WiiBink::WiiBink() { BinkSetMemory(GfxAlloc, GfxFree); }

WiiBink::~WiiBink() { BinkSetMemory(nullptr, nullptr); }

void* WiiBink::GfxAlloc(u32 bytes) { return Memory::Policies::Graphics().Alloc(bytes); }

void WiiBink::GfxFree(void* block) { Memory::Policy::Free(block); }

IRenderer* WiiBink::CreateRenderer(u32 deviceWidth, u32 deviceHeight, Display::IGPSyncQueue* syncQueue,
                                   Display::FrameBuffer* frameBuffer) {
    return new WiiRenderer(deviceWidth, deviceHeight, syncQueue, frameBuffer);
}

void WiiBink::DestroyRenderer(IRenderer* renderer) { delete renderer; }

WiiRenderer::WiiRenderer(u32 deviceWidth, u32 deviceHeight, Display::IGPSyncQueue* syncQueue,
                         Display::FrameBuffer* frameBuffer)
    : deviceWidth_(deviceWidth), deviceHeight_(deviceHeight), gpSyncQueue_(syncQueue), frameBuffer_(frameBuffer) {}

ITextureSet* WiiRenderer::CreateTextureSet(u32 binkWidth, u32 binkHeight, const BINKFRAMEBUFFERS& frameBuffers,
                                           Thread::IScheduler&) {
    // The layout is tested before construction because the set's constructor loops over the frame
    // count without checking it.
    if (!WiiTextureSet::SupportsLayout(frameBuffers)) return nullptr;
    return new WiiTextureSet(binkWidth, binkHeight, frameBuffers, deviceWidth_, deviceHeight_, gpSyncQueue_,
                             frameBuffer_);
}

void WiiRenderer::DestroyTextureSet(ITextureSet* set) { delete set; }

void WiiRenderer::SplitTextures(ITextureSet* set, u32 count, const Math::Rectangle<float>* rects) {
    if (set) static_cast<WiiTextureSet*>(set)->SetupSplitTextures(count, rects);
}

}  // namespace Bink
}  // namespace QZCore
