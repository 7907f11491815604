#include "App/Input/GameControllerWii.h"

#include <cstdio>
#include <string>

#include "App/Flash/FlashManager.h"
#include "App/PlayerData/PlayerData.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/Exceptions/StaticException.h"
#include "Core/CrossPlat/Input/IInputDevices.h"
#include "Core/CrossPlat/Input/IWiiRemote.h"
#include "Core/CrossPlat/Timer/Stopwatch.h"
#include "Core/Plat/Input/Wii/WiiRemote.h"

namespace GameInput {

namespace {

// Extension codes of the remote driver that mean a MotionPlus: alone, or with a Nunchuk (6) or another
// device (7, 250) passed through it.
const s32 kExtensionMotionPlus = 5;
const s32 kExtensionMotionPlusNunchuk = 6;
const s32 kExtensionMotionPlusClassic = 7;
const s32 kExtensionMotionPlusOther = 250;

// The raw extension code of a console remote; a remote of any other kind reports none.
s32 ExtensionCode(const QZCore::Input::IWiiRemote* pad) {
    const QZCore::Input::WiiRemote* remote = dynamic_cast<const QZCore::Input::WiiRemote*>(pad);
    return remote != nullptr ? remote->GetExtensionConnected() : 0;
}

// One line of the run's trace.
void Report(const char* what, u32 player, const char* happened) {
    std::printf("controllers: %s notice for player %u %s\n", what, player, happened);
    std::fflush(stdout);
}

}  // namespace

GameControllerWii::GameControllerWii(QZCore::Input::IInputDevices* inputDevices, u32 port,
                                     const ControllerServices& services)
    : pInputDevices_(inputDevices),
      port_(port),
      pPad_(nullptr),
      pChuk_(nullptr),
      currentState_(DEVICESTATE_DISCONNECTED),
      needStartCalibrate_(false),
      isActive_(CM_OPTIONAL),
      exception_(nullptr),
      batteryWarningShown_(false),
      disallowExtension_(false),
      nunchuckException_(nullptr),
      extensionStopwatch_(nullptr),
      services_(services),
      exceptionQueue_(nullptr),
      nunchuckQueue_(nullptr) {}

GameControllerWii::~GameControllerWii() {
    // A notice left in the queue would be shown, and the game held, by an object that is gone.
    Withdraw(exception_, exceptionQueue_);
    Withdraw(nunchuckException_, nunchuckQueue_);
    DeleteExtensionStopwatch();
}

void GameControllerWii::Raise(QZCore::Exceptions::StaticException*& notice,
                              QZCore::Exceptions::ExceptionQueue*& noticeQueue,
                              QZCore::Exceptions::ExceptionQueue& queue, const char* key, const char* what) {
    const std::string text = services_.text ? services_.text(key) : std::string(key);
    // The player number replaces the text's one number place: a translation is never a printf format.
    const std::string message = PlayerData::FormatNumberText(text, static_cast<int>(port_ + 1));
    notice = new QZCore::Exceptions::StaticException(QZCore::Exceptions::IException::INPUT, std::string(), message,
                                                     std::string(), std::string(), std::string(),
                                                     QZCore::Exceptions::IException::NORMAL);
    noticeQueue = &queue;
    queue.Insert(*notice);
    Report(what, port_ + 1, "raised");
}

bool GameControllerWii::Withdraw(QZCore::Exceptions::StaticException*& notice,
                                 QZCore::Exceptions::ExceptionQueue*& noticeQueue) {
    if (notice == nullptr) return false;
    if (noticeQueue != nullptr) noticeQueue->Remove(*notice);
    delete notice;
    notice = nullptr;
    noticeQueue = nullptr;
    return true;
}

void GameControllerWii::WithdrawExtensionNotice() {
    if (Withdraw(nunchuckException_, nunchuckQueue_)) Report("extension", port_ + 1, "withdrawn");
    DeleteExtensionStopwatch();
}

void GameControllerWii::DeleteExtensionStopwatch() {
    delete extensionStopwatch_;
    extensionStopwatch_ = nullptr;
}

void GameControllerWii::Tick(QZCore::Exceptions::ExceptionQueue* queue) {
    QZCore::Input::IWiiRemote* pad = pInputDevices_ != nullptr ? pInputDevices_->GetWiiRemote(port_) : nullptr;

    // The reconnect notice: a required port without a remote. It stays until a remote is there again, also
    // when the port stops being required meanwhile (a remote that then comes is taken first, and only
    // afterwards dropped from an unused port).
    if (queue != nullptr) {
        if (exception_ == nullptr && isActive_ == CM_REQUIRED && pad == nullptr) {
            Raise(exception_, exceptionQueue_, *queue, "NAND.CONT_10", "reconnect");
        } else if (exception_ != nullptr && pad != nullptr) {
            Withdraw(exception_, exceptionQueue_);
            Report("reconnect", port_ + 1, "withdrawn");
        }
    }

    // The extension notice: anything but a MotionPlus alone on a port that disallows extensions.
    if (queue != nullptr) {
        if (isActive_ != CM_UNUSED && disallowExtension_) {
            const bool extension = pad != nullptr && pad->IsExtensionConnected();
            if (extension) {
                if (nunchuckException_ == nullptr) {
                    DeleteExtensionStopwatch();
                    Raise(nunchuckException_, nunchuckQueue_, *queue, "NAND.REMOVE_EXTENSION", "extension");
                }
            } else if (nunchuckException_ != nullptr) {
                QZCore::Timer::ITimer* timer = services_.app != nullptr ? services_.app->GetTimer() : nullptr;
                if (extensionStopwatch_ == nullptr && pad != nullptr && timer != nullptr) {
                    extensionStopwatch_ = new QZCore::Timer::Stopwatch(*timer);
                    extensionStopwatch_->Start();
                }
                if (pad == nullptr ||
                    (extensionStopwatch_ != nullptr && extensionStopwatch_->GetTime() > kExtensionGoneTime)) {
                    WithdrawExtensionNotice();
                }
            }
        } else if (nunchuckException_ != nullptr) {
            // The port no longer refuses extensions (unused, or extensions allowed): nothing would ever
            // withdraw the notice, and the game would stay held behind it.
            WithdrawExtensionNotice();
        }
    }

    // The Nunchuk, and the remotes of unused ports, which are let go unless the console pauses (the HOME
    // Button Menu works with every remote).
    const QZCore::Input::INunchuk* chuk = pad != nullptr ? pad->GetNunchuk() : nullptr;
    if (pad != nullptr && isActive_ == CM_UNUSED &&
        (services_.app == nullptr || services_.app->GetPauseState() == QZCore::Core::IPlatApp::PAUSE_NONE)) {
        pad->Disconnect();
        pad = nullptr;
        std::printf("controllers: remote on unused port %u disconnected\n", port_);
        std::fflush(stdout);
    }

    // The low-battery notice, while the overlay can show it.
    if (services_.screens != nullptr && services_.screens->IsOverlayAvailable()) {
        if (batteryWarningShown_ && (pad == nullptr || !pad->IsBatteryLow())) {
            services_.screens->HideNotification(FlashMovies::FMN_BATTERY, port_);
            batteryWarningShown_ = false;
        }
        if (!batteryWarningShown_ && pad != nullptr && pad->IsBatteryLow()) {
            services_.screens->ShowNotification(FlashMovies::FMN_BATTERY, port_);
            batteryWarningShown_ = true;
        }
    }

    if (pad != pPad_ || chuk != pChuk_ || dirtyBindings_) {
        RemoveMappings();
        pPad_ = pad;
        pChuk_ = chuk;
        ApplyMappings();
    }
    currentState_ = pPad_ != nullptr ? DEVICESTATE_OK : DEVICESTATE_DISCONNECTED;
}

void GameControllerWii::ApplyMappings() {
    if (pPad_ != nullptr) {
        const QZCore::Input::DigitalStick* dPad = pPad_->GetDPad();
        for (const ButtonMapping& mapping : buttonMappingList_) {
            const QZCore::Input::IButton* button = nullptr;
            switch (mapping.realID_) {
                case REAL_REMOTE_A:
                    button = pPad_->GetButtonA();
                    break;
                case REAL_REMOTE_B:
                    button = pPad_->GetButtonB();
                    break;
                case REAL_REMOTE_1:
                    button = pPad_->GetButton1();
                    break;
                case REAL_REMOTE_2:
                    button = pPad_->GetButton2();
                    break;
                case REAL_REMOTE_MINUS:
                    button = pPad_->GetButtonMinus();
                    break;
                case REAL_REMOTE_PLUS:
                    button = pPad_->GetButtonPlus();
                    break;
                case REAL_REMOTE_UP:
                    button = dPad != nullptr ? &dPad->GetUp() : nullptr;
                    break;
                case REAL_REMOTE_DOWN:
                    button = dPad != nullptr ? &dPad->GetDown() : nullptr;
                    break;
                case REAL_REMOTE_LEFT:
                    button = dPad != nullptr ? &dPad->GetLeft() : nullptr;
                    break;
                case REAL_REMOTE_RIGHT:
                    button = dPad != nullptr ? &dPad->GetRight() : nullptr;
                    break;
                default:
                    continue;
            }
            StoreButton(mapping, button);
        }
        for (const PointerMapping& mapping : pointerMappingList_) {
            if (mapping.realID_ != REAL_POINTER_REMOTE || pPad_->GetPointer() == nullptr) continue;
            PointerMapping resolved = mapping;
            resolved.pointer_ = pPad_->GetPointer();
            pointerMappingsLookup_.erase(mapping.gameID_);
            pointerMappingsLookup_.emplace(mapping.gameID_, resolved);
        }
    }
    if (pChuk_ != nullptr) {
        for (const ButtonMapping& mapping : buttonMappingList_) {
            const QZCore::Input::IButton* button = nullptr;
            if (mapping.realID_ == REAL_NUNCHUK_C) {
                button = pChuk_->GetButtonC();
            } else if (mapping.realID_ == REAL_NUNCHUK_Z) {
                button = pChuk_->GetButtonZ();
            } else {
                continue;
            }
            StoreButton(mapping, button);
        }
    }
    // Sticks are not resolved on this console: every stick is the placeholder.
    dirtyBindings_ = false;
}

void GameControllerWii::StoreButton(const ButtonMapping& mapping, const QZCore::Input::IButton* button) {
    // A control the device does not have leaves the game id to the placeholder: GetButton is never null.
    if (button == nullptr) return;
    ButtonMapping resolved = mapping;
    resolved.button_ = button;
    buttonMappingsLookup_.erase(mapping.gameID_);
    buttonMappingsLookup_.emplace(mapping.gameID_, resolved);
}

void GameControllerWii::ActivateMPlus() {
    if (pPad_ != nullptr) pPad_->GetMotionPlus();
}

bool GameControllerWii::GetMPlusConnected() const {
    if (pPad_ == nullptr) return false;
    const s32 code = ExtensionCode(pPad_);
    return code == kExtensionMotionPlus || code == kExtensionMotionPlusNunchuk || code == kExtensionMotionPlusClassic ||
           code == kExtensionMotionPlusOther;
}

bool GameControllerWii::StartCalibration() {
    if (currentState_ == DEVICESTATE_CALIBRATING) return false;
    if (pPad_ != nullptr && currentState_ == DEVICESTATE_OK) {
        pPad_->GetMotionPlus();
        needStartCalibrate_ = true;
    }
    return false;
}

bool GameControllerWii::UpdateCalibration() {
    if (needStartCalibrate_) {
        // The calibration can only start once the MotionPlus reports data; until then it stays asked for.
        if (pPad_ != nullptr && pPad_->GetMotionPlus() != nullptr) {
            pPad_->StartMotionPlusCalibration();
            needStartCalibrate_ = false;
        }
        return false;
    }
    return pPad_ != nullptr && pPad_->IsMotionPlusCalibrated();
}

}  // namespace GameInput
