/*
 * Holds the state of the strap reminder and links its movie to the display and language settings.
 * The movie's "CloseStrapScreen" call sets isFinished_, which nothing in the class clears again;
 * isReady_ is set from outside through SetReady.
 */
#include "App/Flash/StrapReminder.h"

#include "App/Main/Globals.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Locale/ILocale.h"

namespace FlashMovies {

StrapReminder::StrapReminder(const char* fileName, u32 flags, bool asynchLoad)
    : AppFlashMovie(fileName, flags, asynchLoad), isFinished_(false), isReady_(false) {}

const char* StrapReminder::GetCountryCode() {
    using namespace QZCore::Locale;
    QZCore::Core::IPlatApp* app = Globals::App();
    const ILocale* locale = app ? app->GetLocale() : nullptr;
    // Without an app or a locale the language counts as US English, which falls to the default
    // "EN". Regional variants share a code, so both kinds of French give "FR".
    switch (locale ? locale->GetLanguage() : LANGUAGE_ENGLISH_US) {
        case LANGUAGE_GERMAN:
            return "DE";
        case LANGUAGE_FRENCH_EU:
        case LANGUAGE_FRENCH_CA:
            return "FR";
        case LANGUAGE_ITALIAN:
            return "IT";
        case LANGUAGE_SPANISH_EU:
        case LANGUAGE_SPANISH_MX:
            return "ES";
        case LANGUAGE_DUTCH:
            return "NL";
        case LANGUAGE_JAPANESE:
            return "JP";
        case LANGUAGE_CHINESE_SIMP:
            return "CN";
        case LANGUAGE_CHINESE_TRAD:
            return "TW";
        case LANGUAGE_KOREAN:
            return "KR";
        default:
            return "EN";
    }
}

void StrapReminder::SetParameters() {
    // Without a movie the setting is dropped, not kept for later, so this must be called once the
    // movie exists.
    if (!GetMovie()) return;
    SetVariable("_root.widescreen", QZCore::Scaleform::ASValue(GetDisplayDevice().IsWidescreen()));
}

bool StrapReminder::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    // Handled here whatever its arguments; other calls go on to the base class.
    if (methodName == "CloseStrapScreen") {
        isFinished_ = true;
        return true;
    }
    return AppFlashMovie::ExternalInterfaceCallback(methodName, args);
}

}  // namespace FlashMovies
