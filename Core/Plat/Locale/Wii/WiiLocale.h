#pragma once
#include "Core/CrossPlat/Locale/ILocale.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Locale {

// The console's language setting as the engine's language, fixed when it is made.
class WiiLocale : public ILocale {
public:
    WiiLocale();
    LanguageId GetLanguage() const override { return languageId_; }

    // A console language code; European means any television format but NTSC.
    static LanguageId FromConsoleLanguage(u8 language, bool european);

private:
    LanguageId languageId_;
};

}  // namespace Locale
}  // namespace QZCore
