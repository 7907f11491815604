#include "App/Flash/PlaceholderScreens.h"

#include <algorithm>
#include <cstdio>

#include "App/Main/Globals.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Exceptions/IException.h"
#include "Core/CrossPlat/Input/IInputDevices.h"
#include "Core/CrossPlat/Input/IWiiRemote.h"
#include "Core/CrossPlat/Scaleform/MovieCalls.h"

namespace FlashMovies {

void ExceptionHandler::SetException(QZCore::Exceptions::IException* exception) {
    if (exception != exception_) {
        chosen_ = false;
        buttonWasUp_ = false;
        if (exception) {
            std::printf("error screen: %s", exception->GetMessageText().c_str());
            if (exception->GetNumChoices() > 0) std::printf(" [A: %s]", exception->GetChoiceText(0).c_str());
            std::printf("\n");
        }
    }
    exception_ = exception;
}

void ExceptionHandler::Advance(float dt) {
    PlaceholderMovie::Advance(dt);
    if (exception_ == nullptr || chosen_ || exception_->GetNumChoices() == 0) return;
    QZCore::Core::IPlatApp* app = Globals::App();
    QZCore::Input::IInputDevices* input = app ? app->GetInputDevices() : nullptr;
    QZCore::Input::IWiiRemote* remote = input ? input->GetWiiRemote(0) : nullptr;
    const bool pressed = remote && remote->GetButtonA() && remote->GetButtonA()->IsPressed();
    // A press that began while the error was on screen.
    if (!pressed) {
        buttonWasUp_ = true;
    } else if (buttonWasUp_) {
        chosen_ = true;
        std::printf("error screen: choice \"%s\"\n", exception_->GetChoiceText(0).c_str());
    }
}

AppFlashMovie* PlaceholderFlashManager::CreateFlashMovie(const std::string& fileName) {
    return new PlaceholderMovie(fileName);
}

void PlaceholderFlashManager::ShowNotification(FlashNotificationTypes type, u32 parameter) {
    if (!IsNotificationVisible(type, parameter)) notifications_.emplace_back(type, parameter);
}

void PlaceholderFlashManager::HideNotification(FlashNotificationTypes type, u32 parameter) {
    notifications_.erase(std::remove(notifications_.begin(), notifications_.end(), std::make_pair(type, parameter)),
                         notifications_.end());
}

bool PlaceholderFlashManager::IsNotificationVisible(FlashNotificationTypes type, u32 parameter) {
    return std::find(notifications_.begin(), notifications_.end(), std::make_pair(type, parameter)) !=
           notifications_.end();
}

void PlaceholderFlashManager::RemoveFlashNavEvent(FlashNavEvent* event) {
    events_.erase(std::remove(events_.begin(), events_.end(), event), events_.end());
}

bool PlaceholderFlashManager::RaiseNavEvent(const std::string& name) {
    bool raised = false;
    for (FlashNavEvent* event : events_) {
        if (event->name_ == name) {
            event->occured_ = true;
            raised = true;
        }
    }
    return raised;
}

void PlaceholderFlashManager::Tick(float) {
    for (const QZCore::Scaleform::MovieCall& call : QZCore::Scaleform::TakeMovieCalls()) {
        if (call.name != "NavEvent" || call.args.empty()) continue;
        const bool raised = RaiseNavEvent(call.args[0]);
        std::printf("screen %s: NavEvent \"%s\"%s\n", call.movie.c_str(), call.args[0].c_str(),
                    raised ? "" : " (nothing waits for it)");
    }
}

}  // namespace FlashMovies
