#pragma once
#include <string>

#include "Core/CrossPlat/Locale/ITranslator.h"

namespace Language {

// The game's one text translator, handed to the movies' text bridge, the error dialogs and the save code.
// Looks keys up in the language service; exists from Create (once the strings are loaded) to Destroy.
class TranslatorImpl : public QZCore::Locale::ITranslator {
public:
    static void Create();
    static TranslatorImpl* GetInstance() { return gInstance; }
    static void Destroy();

    // Bracketed keys ("<LABEL.OK>") with `bareKey` false, bare keys with it true. False (and `text` holding
    // the key as given) when the key has no text or its text is "ignore_me". "$versionString" reads as the
    // empty text.
    bool Translate(const std::string& key, bool bareKey, std::string& text) override;

private:
    TranslatorImpl() {}
    ~TranslatorImpl() override {}

    static TranslatorImpl* gInstance;
};

}  // namespace Language
