/*
 * Gives each language a fixed number and lets code ask for the current one through an abstract
 * class.
 */
#pragma once

namespace QZCore {
namespace Locale {

// The values are written out and run from 0 to 21 without gaps; adding a language at the end
// leaves the existing numbers unchanged.
enum LanguageId {
    LANGUAGE_ENGLISH_US = 0,
    LANGUAGE_ENGLISH_GB = 1,
    LANGUAGE_GERMAN = 2,
    LANGUAGE_FRENCH_EU = 3,
    LANGUAGE_FRENCH_CA = 4,
    LANGUAGE_ITALIAN = 5,
    LANGUAGE_SPANISH_EU = 6,
    LANGUAGE_SPANISH_MX = 7,
    LANGUAGE_PORTUGUESE_EU = 8,
    LANGUAGE_PORTUGUESE_BR = 9,
    LANGUAGE_DUTCH = 10,
    LANGUAGE_DANISH = 11,
    LANGUAGE_SWEDISH = 12,
    LANGUAGE_NORWEGIAN = 13,
    LANGUAGE_FINNISH = 14,
    LANGUAGE_CZECH = 15,
    LANGUAGE_POLISH = 16,
    LANGUAGE_RUSSIAN = 17,
    LANGUAGE_JAPANESE = 18,
    LANGUAGE_CHINESE_SIMP = 19,
    LANGUAGE_CHINESE_TRAD = 20,
    LANGUAGE_KOREAN = 21,
};

// The console's language.
class ILocale {
public:
    virtual LanguageId GetLanguage() const = 0;
    // Virtual, so deleting through an ILocale pointer runs the implementation's destructor.
    virtual ~ILocale() {}
};

}  // namespace Locale
}  // namespace QZCore
