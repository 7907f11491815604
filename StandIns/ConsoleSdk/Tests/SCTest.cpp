#include <gtest/gtest.h>

#include <cstdlib>

#include "ConsoleSdk/SC.h"
#include "ConsoleSdk/VI.h"

namespace {

class ScopedSetting {
public:
    ScopedSetting(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
    ~ScopedSetting() { unsetenv(name_); }

private:
    const char* name_;
};

TEST(SCTest, ConsoleLanguageFromTheHostSetting) {
    EXPECT_EQ(SC_LANG_ENGLISH, SCGetLanguage());
    struct Case {
        const char* value;
        uint8_t language;
    } cases[] = {{"FR", SC_LANG_FRENCH}, {"japanese", SC_LANG_JAPANESE}, {"jp", SC_LANG_JAPANESE},
                 {"cn", SC_LANG_SIMP_CHINESE}, {"tw", SC_LANG_TRAD_CHINESE}, {"9", SC_LANG_KOREAN},
                 {"12", 12}, {"klingon", SC_LANG_ENGLISH}};
    for (const Case& c : cases) {
        ScopedSetting setting("TAVIMO_LANGUAGE", c.value);
        EXPECT_EQ(c.language, SCGetLanguage()) << c.value;
    }
}

TEST(SCTest, OtherConsoleSettingsFromTheHostSettings) {
    EXPECT_EQ(SC_ASPECT_RATIO_4x3, SCGetAspectRatio());
    EXPECT_EQ(SC_SOUND_MODE_STEREO, SCGetSoundMode());
    EXPECT_EQ(0, SCGetEuRgb60Mode());
    EXPECT_EQ(VI_NTSC, static_cast<int>(VIGetTvFormat()));
    ScopedSetting aspect("TAVIMO_ASPECT", "16:9");
    ScopedSetting sound("TAVIMO_SOUND_MODE", "surround");
    ScopedSetting eurgb60("TAVIMO_EURGB60", "1");
    ScopedSetting tv("TAVIMO_TV_FORMAT", "pal");
    EXPECT_EQ(SC_ASPECT_RATIO_16x9, SCGetAspectRatio());
    EXPECT_EQ(SC_SOUND_MODE_SURROUND, SCGetSoundMode());
    EXPECT_EQ(1, SCGetEuRgb60Mode());
    EXPECT_EQ(VI_PAL, static_cast<int>(VIGetTvFormat()));
}

TEST(SCTest, TheMotionPlusVideoFlagCanBeSetForTheRun) {
    SCHost::SetMplsMoviePlay(-1);
    {
        ScopedSetting played("TAVIMO_MPLS_MOVIE_PLAYED", "1");
        EXPECT_EQ(1, SCGetMplsMoviePlay());
    }
    EXPECT_EQ(0, SCGetMplsMoviePlay());
    SCSetMplsMoviePlay(1);
    EXPECT_EQ(1, SCGetMplsMoviePlay());
    SCHost::SetMplsMoviePlay(-1);
}

}  // namespace
