#include "App/PlayerData/PlayerDataServices.h"

#include "App/Main/Globals.h"
#include "Core/CrossPlat/Core/IPlatApp.h"

namespace PlayerData {

Services Services::FromGlobals() {
    Services s;
    s.saveGameQueue = Globals::SaveGameQueue();
    s.generalPurposeQueue = Globals::GeneralPurposeTaskQueue();
    s.exceptionQueue = Globals::ExceptionQueue();
    s.app = Globals::App();
    s.timer = s.app != nullptr ? s.app->GetTimer() : nullptr;
    return s;
}

}  // namespace PlayerData
