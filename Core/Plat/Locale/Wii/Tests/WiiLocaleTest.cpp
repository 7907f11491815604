#include <gtest/gtest.h>

#include <cstdlib>

#include "ConsoleSdk/SC.h"
#include "Core/Plat/Locale/Wii/WiiLocale.h"

using namespace QZCore::Locale;

namespace {

TEST(WiiLocale, ConsoleLanguageAndTelevisionFormatGiveTheLanguage) {
    struct Case {
        u8 console;
        LanguageId ntsc;
        LanguageId european;
    } cases[] = {
        {SC_LANG_JAPANESE, LANGUAGE_JAPANESE, LANGUAGE_JAPANESE},
        {SC_LANG_ENGLISH, LANGUAGE_ENGLISH_US, LANGUAGE_ENGLISH_GB},
        {SC_LANG_GERMAN, LANGUAGE_GERMAN, LANGUAGE_GERMAN},
        {SC_LANG_FRENCH, LANGUAGE_FRENCH_CA, LANGUAGE_FRENCH_EU},
        {SC_LANG_SPANISH, LANGUAGE_SPANISH_MX, LANGUAGE_SPANISH_EU},
        {SC_LANG_ITALIAN, LANGUAGE_ITALIAN, LANGUAGE_ITALIAN},
        {SC_LANG_DUTCH, LANGUAGE_DUTCH, LANGUAGE_DUTCH},
        {SC_LANG_SIMP_CHINESE, LANGUAGE_CHINESE_SIMP, LANGUAGE_CHINESE_SIMP},
        {SC_LANG_TRAD_CHINESE, LANGUAGE_CHINESE_TRAD, LANGUAGE_CHINESE_TRAD},
        {SC_LANG_KOREAN, LANGUAGE_KOREAN, LANGUAGE_KOREAN},
        {10, LANGUAGE_ENGLISH_US, LANGUAGE_ENGLISH_GB},
        {255, LANGUAGE_ENGLISH_US, LANGUAGE_ENGLISH_GB},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.ntsc, WiiLocale::FromConsoleLanguage(c.console, false)) << int(c.console);
        EXPECT_EQ(c.european, WiiLocale::FromConsoleLanguage(c.console, true)) << int(c.console);
    }
}

TEST(WiiLocale, ReadsTheConsoleSettingsOnceWhenMade) {
    setenv("TAVIMO_LANGUAGE", "french", 1);
    setenv("TAVIMO_TV_FORMAT", "NTSC", 1);
    WiiLocale canadian;
    setenv("TAVIMO_TV_FORMAT", "EURGB60", 1);
    WiiLocale european;
    unsetenv("TAVIMO_LANGUAGE");
    unsetenv("TAVIMO_TV_FORMAT");
    EXPECT_EQ(LANGUAGE_FRENCH_CA, canadian.GetLanguage());
    EXPECT_EQ(LANGUAGE_FRENCH_EU, european.GetLanguage());
}

}  // namespace
