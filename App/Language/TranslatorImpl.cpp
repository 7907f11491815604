/*
 * Holds the program's one translator and turns a text key, bare or in angle brackets, into the
 * language service's text.
 */
#include "App/Language/TranslatorImpl.h"

#include "App/Common/ServiceLinks.h"
#include "App/Language/Language.h"

namespace Language {

TranslatorImpl* TranslatorImpl::gInstance = nullptr;

void TranslatorImpl::Create() {
    if (!gInstance) gInstance = new TranslatorImpl;
}

void TranslatorImpl::Destroy() {
    delete gInstance;
    gInstance = nullptr;
}

bool TranslatorImpl::Translate(const std::string& key, bool bareKey, std::string& text) {
    text = key;
    if (key == "$versionString") {
        text.clear();
        return true;
    }
    std::string lookup = key;
    if (!bareKey) {
        // Three characters is the shortest bracketed key, such as "<A>"; "<>" has nothing to look
        // up.
        if (key.size() < 3 || key.front() != '<' || key.back() != '>') return false;
        lookup = key.substr(1, key.size() - 2);
    }
    const Language* language = ServiceLinks::Language();
    if (!language) return false;
    const std::string answer = language->GetIngameString(lookup);
    // An answer equal to the key means no text was found; `text` still holds the key as given.
    if (answer == lookup || answer == "ignore_me") return false;
    text = answer;
    return true;
}

}  // namespace Language
