#pragma once
#include <atomic>
#include <vector>

#include "App/PlayerData/PlayerDataServices.h"
#include "App/PlayerData/SaveData.h"
#include "Core/CrossPlat/Thread/ITask.h"

namespace QZCore {
namespace SaveGame {
class ISaveGame;
}
namespace Thread {
class TaskRunner;
}
}  // namespace QZCore

namespace PlayerData {

class DateException;

class BasePlayer {
public:
    BasePlayer(bool guest, const Services* services);
    virtual ~BasePlayer();
    BasePlayer(const BasePlayer&) = delete;
    BasePlayer& operator=(const BasePlayer&) = delete;

    bool IsGuest() const { return guest; }
    ProfileData& GetProfile() { return profile; }
    const ProfileData& GetProfile() const { return profile; }
    std::vector<QZCore::Graphics::IBitmap*>& GetProfilePictures() { return profilePictures; }
    bool HasProfilePicture() const { return !profilePictures.empty(); }
    // The player owns the bitmap from then on.
    void AddProfilePicture(QZCore::Graphics::IBitmap* bitmap) { profilePictures.push_back(bitmap); }

protected:
    bool guest;
    ProfileData profile;
    std::vector<QZCore::Graphics::IBitmap*> profilePictures;
    const Services* services_;
};

class SavedPlayer : public BasePlayer {
public:
    explicit SavedPlayer(const Services* services);

    PrefsData& GetPrefs() { return prefs; }
    const PrefsData& GetPrefs() const { return prefs; }
    ProgressData& GetProgress() { return progress; }
    const ProgressData& GetProgress() const { return progress; }

    // Fills a new profile; poll until true.
    bool InitialiseAfterCreation();

    static u8 GetSystemHour(const QZCore::Timer::ITimer& timer);

private:
    friend class PlayerData;
    PrefsData prefs;
    ProgressData progress;
};

class GuestPlayer : public BasePlayer {
public:
    explicit GuestPlayer(const Services* services) : BasePlayer(true, services) {}
};

// The game's one store of player data: the saved player (index 0) and eight guests (1 to 8). Loads the saved
// player's record when created and schedules its saves.
class PlayerData {
public:
    static const u32 kGuestCount = 8;

    explicit PlayerData(QZCore::SaveGame::ISaveGame& saveGame);
    PlayerData(QZCore::SaveGame::ISaveGame& saveGame, const Services& services);
    ~PlayerData();
    PlayerData(const PlayerData&) = delete;
    PlayerData& operator=(const PlayerData&) = delete;

    // Drives loading; poll every frame until true.
    bool IsLoaded();
    bool IsReady() const { return calledIsLoaded_; }

    // 0 is the saved player, 1 to 8 the guests; null for any other index.
    BasePlayer* GetPlayer(u32 index);
    SavedPlayer* GetSavedPlayer() { return &savedPlayer_; }

    void RequestSave();
    void ForceSave();
    // Gives the saved player's record as it is now to the save service, which keeps it ready to be stored (by
    // the next save, or by a fatal stop), unless a save or the load runs; the save asked for still follows the
    // schedule. Main thread. (A requested save's record is given over by itself once its start delay ends.)
    void HandOverNow();
    // Says on the output, for the way to a fatal screen, when changes asked to be saved have not been given to
    // the save service yet. Touches no lock; any thread.
    static void ReportNotHandedOver();
    bool IsAboutToSave() const;
    // Seconds until the save asked for may start, as the schedule's delays stand now; below 0 when no save is
    // asked for.
    float SecondsUntilSave() const;
    bool IsSaved();
    void Tick(float dt);
    bool IsSavingDisabled();

    // How the saves that finished since the last call ended: none finished, the record is on storage, or
    // it is not (saving is off, or the storage refused the write). Each finished save is told once.
    enum SaveOutcome { SAVE_NONE_FINISHED, SAVE_STORED, SAVE_NOT_STORED };
    SaveOutcome TakeSaveOutcome();

    // For the program's end, on the main thread: a save asked for and not yet started starts now, whatever
    // the schedule's delays, once the running save is over, with the players as they are now. Waits for it
    // (and for a running one) up to `seconds` of console time, in sleeps of the services' timer.
    enum LeavingSave {
        LEAVING_NOTHING_TO_SAVE,  // no save asked for or running (or the record was never loaded)
        LEAVING_STORED,           // the last save ended with the record on storage
        LEAVING_NOT_STORED,       // it ended without (saving is off, or the storage refused the write)
        LEAVING_UNFINISHED,       // the time ran out first
    };
    LeavingSave SaveBeforeLeaving(double seconds);

    // The check the save service applies to every record it reads or writes: refuses a record of the wrong
    // size or version, corrects out-of-range fields in place and accepts it.
    static bool IntegrityCheck(const void* data, u32 size);

private:
    class LoaderTask;
    class SaverTask;

    void Construct();
    void InitialiseDefaultProfile();
    void AcceptRecord();
    void FinishSaveTask();
    void StartSave();
    // Sets the record's version and save date and writes it to the save service.
    void HandOver(u8* buffer);
    u8* Buffer(u32 index) { return saveDataBuffer_[index]; }

    Services services_;
    SavedPlayer savedPlayer_;
    std::vector<GuestPlayer*> guestPlayers_;
    QZCore::SaveGame::ISaveGame& saveGame_;
    u8 saveDataBuffer_[2][kSaveDataSize];
    u32 currentSaveDataBuffer_;
    QZCore::Thread::ITask* loaderTask_;
    QZCore::Thread::ITask* saverTask_;
    QZCore::Thread::TaskRunner* runner_;
    DateException* dateException_;
    bool calledIsLoaded_;
    SaveOutcome saveOutcome_;
    bool saveIsRequested_;
    float saveStartDelay_;
    float saveRepeatDelay_;
    // A save was asked for since the record was last given to the save service.
    std::atomic<bool> notHandedOver_;
};

// Replaces the first "%d" or "%i" (flags and width allowed, as in "%2d") of a UI text with the number; "%%"
// becomes "%"; every other character, including any other '%' sequence, stays as it is. UI texts are never
// used as a printf format.
std::string FormatNumberText(const std::string& text, int number);

extern PlayerData* gPlayerData;

}  // namespace PlayerData
