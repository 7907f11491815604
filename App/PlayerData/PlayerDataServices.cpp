#include "App/PlayerData/PlayerDataServices.h"

#include "App/Flash/FlashManager.h"
#include "App/Language/Language.h"
#include "App/Language/TranslatorImpl.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/Plat/Core/Wii/ResetPowerOff.h"

namespace PlayerData {

Services Services::FromGlobals() {
    Services s;
    s.saveGameQueue = Globals::SaveGameQueue();
    s.generalPurposeQueue = Globals::GeneralPurposeTaskQueue();
    s.exceptionQueue = Globals::ExceptionQueue();
    s.app = Globals::App();
    s.timer = s.app != nullptr ? s.app->GetTimer() : nullptr;
    s.translator = Language::TranslatorImpl::GetInstance();
    if (Language::Language* language = Globals::Language()) {
        s.groupText = [language](const std::string& group, const std::string& tag) {
            return language->GetIngameString(group, tag);
        };
        s.keyText = [language](const std::string& key) { return language->GetIngameString(key); };
    }
    if (FlashMovies::FlashManager* screens = Globals::FlashManager()) {
        s.savingNotification = [screens](bool show) {
            if (show) {
                screens->ShowNotification(FlashMovies::FMN_WAIT_ANIM, 3);
            } else {
                screens->HideNotification(FlashMovies::FMN_WAIT_ANIM, 3);
            }
        };
    }
    // Choosing the calendar leaves the program, through the reset handler, to the console's calendar settings.
    s.resetToCalendar = &QZCore::Core::ResetPowerOff::ResetToCalendar;
    return s;
}

}  // namespace PlayerData
