#include "App/Language/Language.h"

#include "App/Language/TranslationDatabase.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/Core/IPlatApp.h"

namespace Language {

const char* const languageNames[NUM_LANGUAGES] = {"EnglishUK", "EnglishUS", "French",   "Italian",
                                                  "German",    "Spanish",   "EnglishUK"};
const char* const languageKeys[NUM_LANGUAGES] = {"en-gb", "en-us", "fr-fr", "it-it", "de-de", "es-es", "nl-nl"};
const char* const LANGUAGE_DIR = "language/";

LanguageID GetSystemLanguage() {
    const QZCore::Core::IPlatApp* app = Globals::App();
    const QZCore::Locale::ILocale* locale = app != nullptr ? app->GetLocale() : nullptr;
    return locale != nullptr ? FromConsoleLanguage(locale->GetLanguage()) : ENGLISHUS;
}

LanguageID FromConsoleLanguage(QZCore::Locale::LanguageId consoleLanguage) {
    switch (consoleLanguage) {
        case QZCore::Locale::LANGUAGE_ENGLISH_GB:
            return ENGLISHUK;
        case QZCore::Locale::LANGUAGE_FRENCH_EU:
        case QZCore::Locale::LANGUAGE_FRENCH_CA:
            return FRENCH;
        case QZCore::Locale::LANGUAGE_ITALIAN:
            return ITALIAN;
        case QZCore::Locale::LANGUAGE_GERMAN:
            return GERMAN;
        case QZCore::Locale::LANGUAGE_SPANISH_EU:
        case QZCore::Locale::LANGUAGE_SPANISH_MX:
            return SPANISH;
        case QZCore::Locale::LANGUAGE_DUTCH:
            return DUTCH;
        default:
            return ENGLISHUS;
    }
}

Language::Language(LanguageID id) : lang(id), translationDatabase(new TranslationDatabase(id)) {}

Language::~Language() { delete translationDatabase; }

void Language::Load() { translationDatabase->Load(); }

bool Language::IsLoaded() { return translationDatabase->IsLoaded(); }

std::string Language::GetLanguageKey() const { return languageKeys[translationDatabase->GetLanguageID()]; }

std::string Language::GetCurrentLanguagePrefix() const { return languageNames[translationDatabase->GetLanguageID()]; }

std::string Language::GetIngameString(const std::string& key) const { return translationDatabase->GetString(key); }

std::string Language::GetIngameString(const std::string& ns, const std::string& tag) const {
    return translationDatabase->GetString(ns, tag);
}

bool Language::HasStrings() const { return !translationDatabase->IsEmpty(); }

}  // namespace Language
