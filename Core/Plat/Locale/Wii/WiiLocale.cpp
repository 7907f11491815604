#include "Core/Plat/Locale/Wii/WiiLocale.h"

#include "ConsoleSdk/SC.h"
#include "ConsoleSdk/VI.h"

namespace QZCore {
namespace Locale {

WiiLocale::WiiLocale() : languageId_(FromConsoleLanguage(SCGetLanguage(), VIGetTvFormat() != VI_NTSC)) {}

LanguageId WiiLocale::FromConsoleLanguage(u8 language, bool european) {
    switch (language) {
        case SC_LANG_JAPANESE:
            return LANGUAGE_JAPANESE;
        case SC_LANG_GERMAN:
            return LANGUAGE_GERMAN;
        case SC_LANG_FRENCH:
            return european ? LANGUAGE_FRENCH_EU : LANGUAGE_FRENCH_CA;
        case SC_LANG_SPANISH:
            return european ? LANGUAGE_SPANISH_EU : LANGUAGE_SPANISH_MX;
        case SC_LANG_ITALIAN:
            return LANGUAGE_ITALIAN;
        case SC_LANG_DUTCH:
            return LANGUAGE_DUTCH;
        case SC_LANG_SIMP_CHINESE:
            return LANGUAGE_CHINESE_SIMP;
        case SC_LANG_TRAD_CHINESE:
            return LANGUAGE_CHINESE_TRAD;
        case SC_LANG_KOREAN:
            return LANGUAGE_KOREAN;
        default:  // English and any unknown code
            return european ? LANGUAGE_ENGLISH_GB : LANGUAGE_ENGLISH_US;
    }
}

}  // namespace Locale
}  // namespace QZCore
