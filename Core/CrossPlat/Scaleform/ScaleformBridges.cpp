#include "Core/CrossPlat/Scaleform/ScaleformBridges.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Core/CrossPlat/Locale/ITranslator.h"
#include "Core/CrossPlat/Scaleform/IScaleform.h"

namespace QZCore {
namespace Scaleform {

namespace {
const char* const kKnownMessages[] = {
    "Error: CallMethod - 'apply' on invalid object.",
    "Error: CallMethod - can't find method broadcastMessage",
    "Error: Static method 'broadcastMessage' is not found.",
    "Error: Invoked method (broadcastMessage) is not a function",
    "Static method 'removeMovieClip' is not found.",
    "Error: Static method 'removeMovieClip' is not found.",
    "Warning: no user event handler interface is installed; Mouse.setCursorType failed.",
};
}  // namespace

GStringBuffer* QZAllocator::gReportBuffer = nullptr;

void QZAllocator::GetInfo(Info* info) const {
    info->MinAlign = 1;
    info->MaxAlign = 1;
    info->Granularity = 0x20000;
    info->HasRealloc = false;
}

void* QZAllocator::Alloc(UPInt size, UPInt) { return new u8[size]; }

bool QZAllocator::Free(void* ptr, UPInt, UPInt) {
    delete[] static_cast<u8*>(ptr);
    return true;
}

void QZAllocator::AllocReportBuffer() {}

void QZAllocator::FreeReportBuffer() {
    delete gReportBuffer;
    gReportBuffer = nullptr;
}

void QZAllocator::Report() {
    if (!gReportBuffer || !GMemory::GetGlobalHeap()) return;
    gReportBuffer->Clear();
    GMemory::GetGlobalHeap()->MemReport(*gReportBuffer, GMemoryHeap::MemReportFull);
}

IScaleform::IScaleform() : allocator_(new QZAllocator()), gfxSystem_(nullptr) {
    GMemoryHeap::HeapDesc desc(0, 16, 0x4000, 0x4000, 0x40000, 0, 1, 0);
    gfxSystem_ = new GSystem(desc, allocator_);
    QZAllocator::AllocReportBuffer();
}

IScaleform::~IScaleform() {
    QZAllocator::FreeReportBuffer();
    GSystem::Destroy();
    delete gfxSystem_;
    delete allocator_;
}

void IRenderer::BeginFrame() {
    if (GetRenderer()) GetRenderer()->BeginFrame();
}

void IRenderer::EndFrame() {
    if (GetRenderer()) GetRenderer()->EndFrame();
}

QZLog::QZLog() : fmtBuffer_(new char[kBufferSize]), lastRecognised_(0) { fmtBuffer_[0] = '\0'; }

QZLog::~QZLog() { delete[] fmtBuffer_; }

void QZLog::LogMessageVarg(LogMessageType, const char* format, va_list args) {
    std::vsnprintf(fmtBuffer_, kBufferSize, format, args);
    size_t n = std::strlen(fmtBuffer_);
    if (n > 0) fmtBuffer_[n - 1] = '\0';
    lastRecognised_ = 0;
    for (size_t i = 0; i < sizeof(kKnownMessages) / sizeof(kKnownMessages[0]); ++i)
        if (std::strcmp(fmtBuffer_, kKnownMessages[i]) == 0) lastRecognised_ = int(i) + 1;
    // Nothing is printed or kept: the player's messages are its own business.
}

void TranslatorBridge::Translate(TranslateInfo* info) {
    if (!translator_ || !info || !info->GetKey()) return;
    std::string key;
    for (const char16_t* c = info->GetKey(); *c; ++c)
        if (*c < 128) key.push_back(char(*c));
    std::string result;
    if (translator_->Translate(key, false, result)) info->SetResult(result.c_str(), UPInt(-1));
}

}  // namespace Scaleform
}  // namespace QZCore
