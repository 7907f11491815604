#pragma once
// The pieces that tie the Flash player kit to the engine's services: the page allocator its heaps draw
// from, the renderer holder, the log and the translator. Only the media layer includes this header.
#include <string>
#include <vector>

#include "Core/CrossPlat/Scaleform/IRenderer.h"
#include "Core/CrossPlat/Util/Types.h"
#include "FlashKit/GFxLoader.h"
#include "FlashKit/GMemory.h"

namespace QZCore {
namespace Graphics {
class IBitmap;
}
namespace Locale {
class ITranslator;
}
namespace Scaleform {

// Pages of the player's heaps, from the engine's global array new (Normal policy).
class QZAllocator : public GSysAllocPaged {
public:
    void GetInfo(Info* info) const override;
    void* Alloc(UPInt size, UPInt alignment) override;
    bool Free(void* ptr, UPInt size, UPInt alignment) override;

    static void AllocReportBuffer();
    static void FreeReportBuffer();
    // The player's heap report into the report buffer, when there is one (out-of-memory path).
    static void Report();

    static GStringBuffer* gReportBuffer;
};

// The loader's log: messages are formatted, compared with the ones the game knows, and dropped; only the
// kit's refusals of movies are kept, for the load that caused them (see Refusals).
class QZLog : public GFxLog {
public:
    static const u32 kBufferSize = 1024;
    QZLog();
    ~QZLog() override;
    void LogMessageVarg(LogMessageType type, const char* format, va_list args) override;

    // The movies the kit refuses on the calling thread while one of these lives (one load of the loader, the
    // movies it imports included), each with the kit's reason, in the order the kit gave them.
    class Refusals {
    public:
        struct Refusal {
            std::string movie, reason;
        };
        Refusals();
        ~Refusals();
        Refusals(const Refusals&) = delete;
        Refusals& operator=(const Refusals&) = delete;
        const std::vector<Refusal>& Get() const { return list_; }
        // The last reason given for `movie`; null when the kit gave none.
        const std::string* ReasonFor(const std::string& movie) const;

    private:
        friend class QZLog;
        std::vector<Refusal> list_;
        Refusals* outer_;
    };
    // The text of the last message after the final character was taken off (tests), and whether it was one of
    // the recognised messages.
    const char* GetLastText() const { return fmtBuffer_; }
    int GetLastRecognised() const { return lastRecognised_; }

private:
    char* fmtBuffer_;
    int lastRecognised_;
};

// Lets text fields show the game's translations of the UI keys they hold.
class TranslatorBridge : public GFxTranslator {
public:
    explicit TranslatorBridge(Locale::ITranslator* translator) : GFxTranslator(0), translator_(translator) {}
    UInt GetCaps() const override { return Cap_StripTrailingNewLines; }
    void Translate(TranslateInfo* info) override;

private:
    Locale::ITranslator* translator_;
};

}  // namespace Scaleform
}  // namespace QZCore
