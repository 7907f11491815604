#pragma once
// Stand-in for the console's system settings, read from host settings (see docs/host-settings.md).
#include <cstdint>

enum {
    SC_LANG_JAPANESE = 0,
    SC_LANG_ENGLISH = 1,
    SC_LANG_GERMAN = 2,
    SC_LANG_FRENCH = 3,
    SC_LANG_SPANISH = 4,
    SC_LANG_ITALIAN = 5,
    SC_LANG_DUTCH = 6,
    SC_LANG_SIMP_CHINESE = 7,
    SC_LANG_TRAD_CHINESE = 8,
    SC_LANG_KOREAN = 9,
};

enum {
    SC_ASPECT_RATIO_4x3 = 0,
    SC_ASPECT_RATIO_16x9 = 1,
};

enum {
    SC_SOUND_MODE_MONO = 0,
    SC_SOUND_MODE_STEREO = 1,
    SC_SOUND_MODE_SURROUND = 2,
};

extern "C" {

// TAVIMO_LANGUAGE: a name or two-letter code ("english", "en", "ja", "de", "fr", "es", "it", "nl", "zh",
// "tw", "ko") or the console's language number; English by default.
uint8_t SCGetLanguage(void);
// TAVIMO_ASPECT: "4:3" (default) or "16:9".
uint8_t SCGetAspectRatio(void);
// TAVIMO_SOUND_MODE: "mono", "stereo" (default) or "surround".
uint8_t SCGetSoundMode(void);
// TAVIMO_EURGB60: 1 when the console's 60 Hz mode for PAL televisions is on; off by default.
uint8_t SCGetEuRgb60Mode(void);
// TAVIMO_MPLS_MOVIE_PLAYED: 1 once the console's MotionPlus explanation video has been played; 0 by default.
uint8_t SCGetMplsMoviePlay(void);
// Records that the video has been played (for the rest of the run).
void SCSetMplsMoviePlay(uint8_t played);

}  // extern "C"

namespace SCHost {
// Overrides for tests; -1 goes back to the host setting.
void SetAspectRatio(int aspect);
void SetEuRgb60Mode(int mode);
void SetSoundMode(int mode);  // SC_SOUND_MODE_*
void SetMplsMoviePlay(int played);  // what SCSetMplsMoviePlay set for the run
}  // namespace SCHost
