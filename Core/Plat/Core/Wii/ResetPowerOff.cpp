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
// The locks the calling thread holds: a fatal error does not wait for its own thread's writes.
thread_local u32 tLocksHeld = 0;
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
      leaveHook_(nullptr),
      unsavedReport_(nullptr),
      gameUnsavedReport_(nullptr),
      fatalWriter_(nullptr),
      mainThread_(OSGetCurrentThread()),
      fatalStop_(false),
      fatalThread_(nullptr),
      hookRunning_(false) {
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
                ++tLocksHeld;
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
    if (tLocksHeld > 0) --tLocksHeld;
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

void ResetPowerOff::RunSaveHook() {
    // The game's last save, on a black screen: its writes, and those already waiting for the lock, go ahead.
    {
        std::lock_guard<std::mutex> lock(lockMutex_);
        savingBeforeLeaving_ = true;
    }
    if (display_) display_->BlackOut();
    void (*const hook)() = saveHook_;
    hookRunning_ = true;
    if (hook) hook();
    hookRunning_ = false;
}

void ResetPowerOff::ImmediateReset(ResetType type) {
    const bool save = saveHook_ != nullptr;
    if (save) RunSaveHook();
    {
        // From here on no new write to the console storage starts.
        std::lock_guard<std::mutex> lock(lockMutex_);
        leaving_ = true;
        savingBeforeLeaving_ = false;
    }
    if (!save && display_) display_->BlackOut();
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

void ResetPowerOff::ServeFatalStop() {
    if (!fatalStop_.load() || OSGetCurrentThread() != mainThread_) return;
    // The console halts on the fatal screen, which the failing thread shows once its writes are over.
    for (;;) OSSleepTicks(OSSecondsToTicks(10));
}

void ResetPowerOff::SaveBeforeFatalStopOfInstance() {
    if (ResetPowerOff* instance = gInstance) instance->SaveBeforeFatalStop();
}

bool ResetPowerOff::RunFatalWriter(bool& busy) {
    // Writes in progress end first (those of this thread never will): the thread that only saves must not
    // write a file that another write is replacing.
    const OSTime step = OSMillisecondsToTicks(10);
    const OSTime locksEnd = OSGetTime() + OSSecondsToTicks(kFatalWriteSeconds);
    while (GetLockCount() > tLocksHeld && OSGetTime() < locksEnd) OSSleepTicks(step);
    busy = GetLockCount() > tLocksHeld;
    SaveGame::IFatalSaveWriter* const writer = fatalWriter_;
    if (busy || writer == nullptr) return writer == nullptr;
    writer->Start();
    const OSTime end = OSGetTime() + OSSecondsToTicks(kFatalWriteSeconds);
    while (!writer->Ended() && OSGetTime() < end) OSSleepTicks(step);
    return writer->Ended();
}

void ResetPowerOff::SaveBeforeFatalStop() {
    OSThread* const self = OSGetCurrentThread();
    // Raised with interrupts off (an alarm's handler), this thread can neither wait nor let the others run.
    const BOOL interruptsOn = OSDisableInterrupts();
    OSRestoreInterrupts(interruptsOn);
    if (fatalStop_.exchange(true)) {
        // A fatal error raised while the first one is handled: by the save itself (or on the way to the first
        // one's screen), it goes on at once; on another thread, it waits for the first one to end the program.
        if (fatalThread_.load() == self || (self == mainThread_ && hookRunning_) || !interruptsOn) return;
        for (;;) OSSleepTicks(OSSecondsToTicks(10));
    }
    fatalThread_ = self;
    if (!interruptsOn) {
        {
            std::lock_guard<std::mutex> lock(lockMutex_);
            leaving_ = true;
        }
        // Fixed texts put as they are: the failing thread's stack may be small.
        std::fputs("save: the game's last save did not run before the fatal error (raised with interrupts off)\n",
                   stdout);
        Report();
        return;
    }
    const bool cutShort = self == mainThread_ && hookRunning_;
    if (self == mainThread_ && !cutShort && saveHook_ != nullptr) {
        // The game's last save, with what the main thread holds now; it bounds its own waits.
        RunSaveHook();
        std::lock_guard<std::mutex> lock(lockMutex_);
        savingBeforeLeaving_ = false;
    }
    {
        // From here on no new write to the console storage starts.
        std::lock_guard<std::mutex> lock(lockMutex_);
        leaving_ = true;
    }
    bool busy = false;
    const bool ended = RunFatalWriter(busy);
    static_assert(kFatalWriteSeconds == 5, "the texts below name the wait");
    if (cutShort) std::fputs("save: the save before leaving was cut short by a fatal error\n", stdout);
    if (busy) {
        std::fputs("save: what the game kept was not written before the fatal error (a write in progress did not "
                   "end within 5 s)\n",
                   stdout);
    } else if (!ended) {
        std::fputs("save: what the game kept was not all written before the fatal error (5 s)\n", stdout);
    }
    Report();
}

void ResetPowerOff::Report() {
    if (unsavedReport_) unsavedReport_();
    if (gameUnsavedReport_) gameUnsavedReport_();
    std::fflush(stdout);
}

}  // namespace Core
}  // namespace QZCore
