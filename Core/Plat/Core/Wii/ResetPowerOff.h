#pragma once
#include <atomic>
#include <mutex>

#include "Core/CrossPlat/Util/Types.h"
#include "Core/Plat/SaveGame/Wii/SaveGameHooks.h"

namespace QZCore {
namespace Sound {
class IDevice;
}
namespace Input {
class WiiInputDevices;
}
namespace Core {

class HomeButtonMenu;

enum ResetType : u32 {
    RESET_NONE = 0,
    RESET_POWEROFF = 1,
    RESET_RESTART = 2,
    RESET_TO_WII_MENU = 3,
    RESET_TO_DATA_MANAGER = 4,
    RESET_TO_SETTING_CALENDAR = 5,
    RESET_TO_SETTING_DISPLAY = 6,
    RESET_TO_SETTING_SOUND = 7,
    RESET_TO_SETTING_PARENTAL = 8,
    RESET_TO_SETTING_INTERNET = 9,
    RESET_TO_SETTING_WC24 = 10,
    RESET_TO_SETTING_UPDATE = 11,
    RESET_TO_MOTIONPLUS_VIDEO = 12,
};

// What the reset handler needs of the display: the fade drawn over the frame and the final blackout. The
// platform application adapts its display device to it.
class IResetDisplay {
public:
    // One black quad over the whole display, alpha = 255 x progress, blended over the frame.
    virtual void DrawFadeOut(float progress) = 0;
    // Video output black, flushed, and one retrace waited for.
    virtual void BlackOut() = 0;
    virtual ~IResetDisplay() {}
};

// Collects the requests to leave the program (RESET, POWER, HOME Button Menu, save game, clock check,
// MotionPlus video), fades picture and sound out over half a second, gives running saves up to five seconds
// and leaves through the console. Also the lock around every write to the console storage: once leaving
// has been asked for, no new write starts.
class ResetPowerOff : public SaveGame::ISaveGuard {
public:
    static constexpr float kFadeTime = 0.5f;
    static constexpr float kFadeLevel = -48.0f;

    ResetPowerOff(bool supportWidescreen, u32 resetCode);
    ~ResetPowerOff() override;
    ResetPowerOff(const ResetPowerOff&) = delete;
    ResetPowerOff& operator=(const ResetPowerOff&) = delete;

    // The first request wins; later ones are ignored until it is withdrawn.
    void ScheduleReset(ResetType type);
    static void ResetToCalendar();
    void SetResetCode(u32 code) { resetCode_ = code; }
    u32 GetResetCode() const { return resetCode_; }
    ResetType GetScheduledReset() const { return scheduledReset_.load(); }

    // Brackets a write to the console storage. While a request is pending (or the program is leaving) Lock
    // waits; it goes on should the request be withdrawn.
    void Lock() override;
    void Unlock() override;
    void ScheduleDataManagerReset() override { ScheduleReset(RESET_TO_DATA_MANAGER); }
    u32 GetLockCount() const;
    // Leaving has begun (ImmediateReset): no lock is granted any more.
    bool IsLeaving() const {
        std::lock_guard<std::mutex> lock(lockMutex_);
        return leaving_;
    }

    // The sound device may be null (no sound output): picture only.
    void Tick(float deltaT, HomeButtonMenu* homeButtonMenu, Input::WiiInputDevices* inputDevices,
              IResetDisplay& display, Sound::IDevice* sound);
    // Leaves at once: black screen, the save hook, up to five seconds for the saves in progress, then the
    // console call.
    [[noreturn]] void ImmediateReset(ResetType type);
    void DrawFadeOut(IResetDisplay& display, float progress);

    // The display blacked out by ImmediateReset (none: nothing to black out).
    void SetDisplay(IResetDisplay* display) { display_ = display; }

    // Run once the saves have finished, just before the program leaves (the memory report of a run).
    void SetLeaveHook(void (*hook)()) { leaveHook_ = hook; }
    // Run on the main thread once leaving has begun and the display is black, before the saves in progress
    // are waited for: the game writes what it asked to save and has not yet written. While it runs a write
    // to the storage is still granted its lock, whatever request is pending. The hook bounds its own wait.
    void SetSaveHook(void (*hook)()) { saveHook_ = hook; }

    static ResetPowerOff* GetInstance() { return gInstance; }

private:
    static void ResetCallback();
    static void PowerCallback();

    std::atomic<ResetType> scheduledReset_;
    float fadeTime_;
    float initialMasterLevel_;
    bool soundPaused_;
    u32 lockCount_;
    bool supportWidescreen_;
    u32 resetCode_;
    bool leaving_;
    bool savingBeforeLeaving_;      // the save hook runs: Lock grants whatever request is pending
    mutable std::mutex lockMutex_;  // guards the request, lockCount_, leaving_ and savingBeforeLeaving_
    void (*saveHook_)();
    IResetDisplay* display_;
    void (*leaveHook_)();

    static ResetPowerOff* gInstance;
};

}  // namespace Core
}  // namespace QZCore
