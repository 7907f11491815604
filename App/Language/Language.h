#pragma once
#include <string>

#include "Core/CrossPlat/Locale/ILocale.h"

namespace Language {

enum LanguageID {
    ENGLISHUK = 0,
    ENGLISHUS = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    NUM_LANGUAGES = 7,
};

// Language names, returned to movies that ask for the language (Dutch shares the UK English name).
extern const char* const languageNames[NUM_LANGUAGES];
// Language keys: the part of a string file's name (lower-cased) that picks the files of a language.
extern const char* const languageKeys[NUM_LANGUAGES];
// The folder of the UI string files.
extern const char* const LANGUAGE_DIR;

// The language the game runs in: the console's language where the disc has UI strings for it (French,
// Italian, German, Spanish, Dutch; English as the console's TV format gives it), US English otherwise and
// when there is no console locale.
LanguageID GetSystemLanguage();
// The game's language for a console language.
LanguageID FromConsoleLanguage(QZCore::Locale::LanguageId consoleLanguage);

class TranslationDatabase;

// The game's language service: the UI string tables of one language.
class Language {
public:
    explicit Language(LanguageID id);
    ~Language();
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;

    // Starts loading the string files on the file loader queue; poll IsLoaded.
    void Load();
    bool IsLoaded();

    // "en-us" for US English: picks language-specific files.
    std::string GetLanguageKey() const;
    // "EnglishUS" for US English.
    std::string GetCurrentLanguagePrefix() const;

    // The text of "NAMESPACE.TAG", or the key itself when it has none.
    std::string GetIngameString(const std::string& key) const;
    // The text of the tag in the namespace; empty when missing.
    std::string GetIngameString(const std::string& ns, const std::string& tag) const;
    // Once loaded: at least one string of the language was found.
    bool HasStrings() const;

    LanguageID GetLanguageID() const { return lang; }
    TranslationDatabase* GetDatabase() const { return translationDatabase; }

private:
    LanguageID lang;
    TranslationDatabase* translationDatabase;
};

}  // namespace Language
