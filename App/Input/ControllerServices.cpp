/*
 * Takes the services from the globals once, at the call; without a language at that moment, text
 * stays empty and notices show their keys.
 */
#include "App/Input/ControllerServices.h"

#include "App/Language/Language.h"
#include "App/Main/Globals.h"

namespace GameInput {

ControllerServices ControllerServices::FromGlobals() {
    ControllerServices s;
    s.app = Globals::App();
    s.screens = Globals::FlashManager();
    if (Language::Language* language = Globals::Language()) {
        s.text = [language](const std::string& key) { return language->GetIngameString(key); };
    }
    return s;
}

}  // namespace GameInput
