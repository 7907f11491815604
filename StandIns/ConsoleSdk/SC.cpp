#include "ConsoleSdk/SC.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <string>

#include "ConsoleSdk/Host.h"

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// -1: not set by the run; otherwise the value it set.
std::atomic<int> gMplsMoviePlayed{-1};
std::atomic<int> gAspect{-1};
std::atomic<int> gEuRgb60{-1};
std::atomic<int> gSoundMode{-1};

}  // namespace

extern "C" {

uint8_t SCGetLanguage(void) {
    std::string value = Lower(Host::Setting("LANGUAGE", "english"));
    struct Name {
        const char* name;
        const char* code;
        uint8_t language;
    };
    static const Name names[] = {
        {"japanese", "ja", SC_LANG_JAPANESE},       {"english", "en", SC_LANG_ENGLISH},
        {"german", "de", SC_LANG_GERMAN},           {"french", "fr", SC_LANG_FRENCH},
        {"spanish", "es", SC_LANG_SPANISH},         {"italian", "it", SC_LANG_ITALIAN},
        {"dutch", "nl", SC_LANG_DUTCH},             {"simplified chinese", "zh", SC_LANG_SIMP_CHINESE},
        {"traditional chinese", "tw", SC_LANG_TRAD_CHINESE}, {"korean", "ko", SC_LANG_KOREAN},
    };
    for (const Name& n : names) {
        if (value == n.name || value == n.code) return n.language;
    }
    if (value == "jp") return SC_LANG_JAPANESE;
    if (value == "cn") return SC_LANG_SIMP_CHINESE;
    if (value == "kr") return SC_LANG_KOREAN;
    int number = Host::SettingInt("LANGUAGE", -1);
    if (number >= 0 && number <= 255) return static_cast<uint8_t>(number);
    return SC_LANG_ENGLISH;
}

uint8_t SCGetAspectRatio(void) {
    const int forced = gAspect.load();
    if (forced >= 0) return static_cast<uint8_t>(forced);
    std::string value = Lower(Host::Setting("ASPECT", "4:3"));
    return (value == "16:9" || value == "16x9" || value == "wide") ? SC_ASPECT_RATIO_16x9 : SC_ASPECT_RATIO_4x3;
}

uint8_t SCGetSoundMode(void) {
    const int forced = gSoundMode.load();
    if (forced >= 0) return static_cast<uint8_t>(forced);
    std::string value = Lower(Host::Setting("SOUND_MODE", "stereo"));
    if (value == "mono") return SC_SOUND_MODE_MONO;
    if (value == "surround") return SC_SOUND_MODE_SURROUND;
    return SC_SOUND_MODE_STEREO;
}

uint8_t SCGetEuRgb60Mode(void) {
    const int forced = gEuRgb60.load();
    if (forced >= 0) return static_cast<uint8_t>(forced);
    return Host::SettingBool("EURGB60", false) ? 1 : 0;
}

uint8_t SCGetMplsMoviePlay(void) {
    int played = gMplsMoviePlayed;
    if (played >= 0) return static_cast<uint8_t>(played);
    return Host::SettingBool("MPLS_MOVIE_PLAYED", false) ? 1 : 0;
}

void SCSetMplsMoviePlay(uint8_t played) { gMplsMoviePlayed = played ? 1 : 0; }

}  // extern "C"

namespace SCHost {
void SetAspectRatio(int aspect) { gAspect = aspect; }
void SetEuRgb60Mode(int mode) { gEuRgb60 = mode; }
void SetSoundMode(int mode) { gSoundMode = mode; }
void SetMplsMoviePlay(int played) { gMplsMoviePlayed = played; }
}  // namespace SCHost
