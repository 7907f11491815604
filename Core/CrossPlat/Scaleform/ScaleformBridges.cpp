/*
 * Connects the player kit to the engine for memory, frame calls, logging and translation.
 * IScaleform creates the page allocator first, builds the kit's system on it, and tears both down
 * in reverse. Log messages pass through one buffer per log, where they are trimmed and matched;
 * refusals of movies then go to the innermost Refusals object of the calling thread, found through
 * a thread-local pointer. Translation narrows the kit's key to ASCII before asking the engine, and
 * hands a result back only on success.
 */
#include "Core/CrossPlat/Scaleform/ScaleformBridges.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Core/CrossPlat/Locale/ITranslator.h"
#include "Core/CrossPlat/Scaleform/IScaleform.h"

namespace QZCore {
namespace Scaleform {

namespace {
// The position in this table matters: GetLastRecognised gives the index plus one, so reordering
// entries changes what callers see. Entries carry no newline, because the last character of a
// message is removed before the comparison.
const char* const kKnownMessages[] = {
    "Error: CallMethod - 'apply' on invalid object.",
    "Error: CallMethod - can't find method broadcastMessage",
    "Error: Static method 'broadcastMessage' is not found.",
    "Error: Invoked method (broadcastMessage) is not a function",
    "Static method 'removeMovieClip' is not found.",
    "Error: Static method 'removeMovieClip' is not found.",
    "Warning: no user event handler interface is installed; Mouse.setCursorType failed.",
};

// How the kit words a refusal: "Error: cannot load movie '<name>': <reason>".
const char kRefusal[] = "Error: cannot load movie '";
const char kRefusalEnd[] = "': ";

// The refusals being kept on this thread, innermost first.
thread_local QZLog::Refusals* tRefusals = nullptr;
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
    // Takes off the last character whatever it is, normally the newline. A 2000-character message
    // is first cut to 1023 by the buffer, then to 1022 here.
    if (n > 0) fmtBuffer_[n - 1] = '\0';
    lastRecognised_ = 0;
    for (size_t i = 0; i < sizeof(kKnownMessages) / sizeof(kKnownMessages[0]); ++i)
        if (std::strcmp(fmtBuffer_, kKnownMessages[i]) == 0) lastRecognised_ = int(i) + 1;
    // Nothing is printed: the player's messages are its own business. A refusal is kept for the load that is
    // waiting for it on this thread, which tells the movie's name and the kit's reason.
    if (!tRefusals || std::strncmp(fmtBuffer_, kRefusal, sizeof(kRefusal) - 1) != 0) return;
    const char* name = fmtBuffer_ + sizeof(kRefusal) - 1;
    // The first "': " ends the name: "Error: cannot load movie 'a.swf': too short" gives the movie
    // "a.swf" and the reason "too short".
    const char* end = std::strstr(name, kRefusalEnd);
    if (!end) return;
    tRefusals->list_.push_back({std::string(name, end), std::string(end + sizeof(kRefusalEnd) - 1)});
}

// Scopes nest by saving the previous pointer, so they must end in reverse order on the thread that
// made them.
QZLog::Refusals::Refusals() : outer_(tRefusals) { tRefusals = this; }

QZLog::Refusals::~Refusals() { tRefusals = outer_; }

const std::string* QZLog::Refusals::ReasonFor(const std::string& movie) const {
    // Searches from the newest entry. The pointer returned points into list_, so a later refusal
    // recorded in this scope may invalidate it.
    for (auto it = list_.rbegin(); it != list_.rend(); ++it)
        if (it->movie == movie) return &it->reason;
    return nullptr;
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
