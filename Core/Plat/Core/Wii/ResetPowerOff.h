#pragma once
#include <atomic>
#include <mutex>

#include "Core/CrossPlat/Util/Types.h"
#include "Core/Plat/SaveGame/Wii/SaveGameHooks.h"

struct OSThread;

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
    // How long the fatal path waits for the writes in progress, and then for the thread that only saves.
    static constexpr int kFatalWriteSeconds = 5;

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

    // The fatal path, on any thread, just before the console's fatal screen, which halts the console. On the main
    // thread (but for one raised by the save hook itself) the game's save hook runs first, as before a reset. Then,
    // on any thread, no new write to the storage starts, the writes in progress get up to kFatalWriteSeconds
    // (those of the failing thread itself are not waited for), and the thread that only saves stores what the game
    // kept and the storage does not hold yet, within kFatalWriteSeconds: nothing waits for the main thread, nor
    // for any thread the main thread may wait for. What could not be written is said, and the unsaved report says
    // what is not on the console storage. With interrupts off nothing can run: it says so at once. Another
    // thread's fatal error meanwhile waits for good (the first one ends the program); one raised by the save hook
    // or on the way to the fatal screen returns at once.
    void SaveBeforeFatalStop();
    // The same for the handler there is, if any.
    static void SaveBeforeFatalStopOfInstance();
    // Called by the main thread at the start of each frame: once a fatal error on another thread has begun its
    // stop, the main thread stops here for good (the program ends on that error's fatal screen).
    void ServeFatalStop();
    // The thread that only saves, started by the fatal path (none: the fatal path stores nothing more).
    void SetFatalWriter(SaveGame::IFatalSaveWriter* writer) { fatalWriter_ = writer; }
    // Run on the failing thread after the fatal path's writes: says what is not on the console storage. It must
    // not touch the storage nor wait.
    void SetUnsavedReport(void (*report)()) { unsavedReport_ = report; }
    // The game's own part of that report, run after it, under the same rules (none: nothing more).
    void SetGameUnsavedReport(void (*report)()) { gameUnsavedReport_ = report; }

    static ResetPowerOff* GetInstance() { return gInstance; }

private:
    // The save hook on the main thread, with a write granted its lock whatever request is pending.
    void RunSaveHook();
    // The fatal path's writes: true when the thread that only saves ended within its time; `busy` when a write in
    // progress did not end in time, so that it was not started.
    bool RunFatalWriter(bool& busy);
    // The unsaved reports, the save game's and the game's.
    void Report();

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
    void (*unsavedReport_)();
    void (*gameUnsavedReport_)();
    SaveGame::IFatalSaveWriter* fatalWriter_;
    OSThread* mainThread_;  // the thread that made the handler: the frame loop's
    std::atomic<bool> fatalStop_;         // a fatal error's stop has begun
    std::atomic<OSThread*> fatalThread_;  // the thread whose fatal error ends the program
    std::atomic<bool> hookRunning_;       // the save hook runs (on the main thread)

    static ResetPowerOff* gInstance;
};

}  // namespace Core
}  // namespace QZCore
