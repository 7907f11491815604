#include "App/Language/Language.h"

#include "App/Language/TranslationDatabase.h"

namespace Language {

const char* const languageNames[NUM_LANGUAGES] = {"EnglishUK", "EnglishUS", "French",   "Italian",
                                                  "German",    "Spanish",   "EnglishUK"};
const char* const languageKeys[NUM_LANGUAGES] = {"en-gb", "en-us", "fr-fr", "it-it", "de-de", "es-es", "nl-nl"};
const char* const LANGUAGE_DIR = "language/";

LanguageID GetSystemLanguage() { return ENGLISHUS; }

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
