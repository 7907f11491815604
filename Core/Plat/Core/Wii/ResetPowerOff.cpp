#include "Core/Plat/Core/Wii/ResetPowerOff.h"

#include <cstdio>

#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSReset.h"
#include "Core/CrossPlat/Sound/IDevice.h"
#include "Core/Plat/Core/Wii/HomeButtonMenu.h"
#include "Core/Plat/Input/Wii/WiiInputDevices.h"

namespace QZCore {
namespace Core {

ResetPowerOff* ResetPowerOff::gInstance = nullptr;

namespace {
// How often a waiting Lock looks again whether the request has been withdrawn.
const OSTime kLockPollTicks = OSMillisecondsToTicks(100);
const int kMaxLockWaitSeconds = 5;
}  // namespace

ResetPowerOff::ResetPowerOff(bool supportWidescreen, u32 resetCode)
    : scheduledReset_(RESET_NONE),
      fadeTime_(0.0f),
      initialMasterLevel_(0.0f),
      soundPaused_(false),
      lockCount_(0),
      supportWidescreen_(supportWidescreen),
      resetCode_(resetCode),
      leaving_(false),
      savingBeforeLeaving_(false),
      saveHook_(nullptr),
      display_(nullptr),
      leaveHook_(nullptr) {
    gInstance = this;
    OSSetResetCallback(ResetCallback);
    OSSetPowerCallback(PowerCallback);
}

ResetPowerOff::~ResetPowerOff() {
    OSSetResetCallback(nullptr);
    OSSetPowerCallback(nullptr);
    if (gInstance == this) gInstance = nullptr;
}

void ResetPowerOff::ResetCallback() {
    if (gInstance) gInstance->ScheduleReset(RESET_RESTART);
}

void ResetPowerOff::PowerCallback() {
    if (gInstance) gInstance->ScheduleReset(RESET_POWEROFF);
}

void ResetPowerOff::ResetToCalendar() {
    if (gInstance) gInstance->ScheduleReset(RESET_TO_SETTING_CALENDAR);
}

void ResetPowerOff::ScheduleReset(ResetType type) {
    std::lock_guard<std::mutex> lock(lockMutex_);
    if (scheduledReset_.load() != RESET_NONE) return;
    scheduledReset_.store(type);
    fadeTime_ = 0.0f;
    soundPaused_ = false;
}

void ResetPowerOff::Lock() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(lockMutex_);
            if (!leaving_ && (scheduledReset_.load() == RESET_NONE || savingBeforeLeaving_)) {
                ++lockCount_;
                return;
            }
        }
        // The program is about to end; should the request be withdrawn (RESET while the HOME Button Menu
        // is open) the write goes ahead.
        OSSleepTicks(kLockPollTicks);
    }
}

void ResetPowerOff::Unlock() {
    std::lock_guard<std::mutex> lock(lockMutex_);
    if (lockCount_ > 0) --lockCount_;
}

u32 ResetPowerOff::GetLockCount() const {
    std::lock_guard<std::mutex> lock(lockMutex_);
    return lockCount_;
}

void ResetPowerOff::Tick(float deltaT, HomeButtonMenu* homeButtonMenu, Input::WiiInputDevices* inputDevices,
                         IResetDisplay& display, Sound::IDevice* sound) {
    if (scheduledReset_.load() == RESET_RESTART && homeButtonMenu && homeButtonMenu->IsActive()) {
        {
            std::lock_guard<std::mutex> lock(lockMutex_);
            scheduledReset_.store(RESET_NONE);
        }
        homeButtonMenu->StartBlackout();
        return;
    }
    ResetType type = scheduledReset_.load();
    if (type == RESET_NONE) return;
    if (soundPaused_) ImmediateReset(type);
    if (fadeTime_ == 0.0f && sound) initialMasterLevel_ = sound->GetMasterLevel();
    fadeTime_ += deltaT;
    float progress = fadeTime_ / kFadeTime;
    if (progress > 1.0f) progress = 1.0f;
    DrawFadeOut(display, progress);
    if (fadeTime_ < kFadeTime) {
        if (sound) sound->SetMasterLevel(initialMasterLevel_ + progress * (kFadeLevel - initialMasterLevel_));
        return;
    }
    soundPaused_ = true;
    if (sound) sound->Pause();
    if (inputDevices) inputDevices->SuspendMotors();
}

void ResetPowerOff::DrawFadeOut(IResetDisplay& display, float progress) { display.DrawFadeOut(progress); }

void ResetPowerOff::ImmediateReset(ResetType type) {
    void (*const saveHook)() = saveHook_;
    if (saveHook) {
        // The game's last save, on a black screen: its writes, and those already waiting for the lock, go ahead.
        {
            std::lock_guard<std::mutex> lock(lockMutex_);
            savingBeforeLeaving_ = true;
        }
        if (display_) display_->BlackOut();
        saveHook();
    }
    {
        // From here on no new write to the console storage starts.
        std::lock_guard<std::mutex> lock(lockMutex_);
        leaving_ = true;
        savingBeforeLeaving_ = false;
    }
    if (!saveHook && display_) display_->BlackOut();
    for (int i = 0; i < kMaxLockWaitSeconds && GetLockCount() != 0; ++i) OSSleepTicks(OSSecondsToTicks(1));
    if (leaveHook_) leaveHook_();
    switch (type) {
        case RESET_POWEROFF:
            OSShutdownSystem();
        case RESET_TO_WII_MENU:
            OSReturnToMenu();
        case RESET_TO_DATA_MANAGER:
            OSReturnToDataManager();
        case RESET_TO_SETTING_CALENDAR:
        case RESET_TO_SETTING_DISPLAY:
        case RESET_TO_SETTING_SOUND:
        case RESET_TO_SETTING_PARENTAL:
        case RESET_TO_SETTING_INTERNET:
        case RESET_TO_SETTING_WC24:
        case RESET_TO_SETTING_UPDATE:
            OSReturnToSetting(static_cast<u32>(type) - RESET_TO_SETTING_CALENDAR + 1);
        case RESET_TO_MOTIONPLUS_VIDEO: {
            char code[16];
            std::snprintf(code, sizeof(code), "%d", static_cast<int>(resetCode_));
            OSExecl("/sys/mpls_movie/player.dol", code, "",
                    supportWidescreen_ ? "ASPECT_RATIO_AUTO" : "ASPECT_RATIO_4_3", static_cast<const char*>(nullptr));
        }
        case RESET_NONE:
        case RESET_RESTART:
        default:
            OSRestart(resetCode_);
    }
}

}  // namespace Core
}  // namespace QZCore
