#include "App/PlayerData/PlayerData.h"

#include <cstdio>
#include <cstring>

#include "App/PlayerData/DateException.h"
#include "App/PlayerData/DayNumber.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/SaveGame/ISaveGame.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"
#include "Core/CrossPlat/Timer/ITimer.h"
#include "Core/CrossPlat/Util/StringFunc.h"

namespace PlayerData {

PlayerData* gPlayerData = nullptr;

namespace {

const float kSaveStartDelay = 3.0f;
const float kForcedSaveStartDelay = 0.000005f;
const float kSaveRepeatDelay = 60.0f;
const float kAboutToSaveDelay = 2.0f;
const s32 kMaxDaysBetweenSaves = 28;

// Copies at most 30 characters into a user-name field and terminates it.
void CopyName(char (&field)[kUserNameSize], const std::string& name) {
    std::memset(field, 0, sizeof(field));
    const size_t n = name.size() < kUserNameSize - 1 ? name.size() : kUserNameSize - 1;
    std::memcpy(field, name.data(), n);
}

u32 Today(const Services& services) { return services.timer != nullptr ? TodayDayNumber(*services.timer) : 0; }

}  // namespace

std::string FormatNumberText(const std::string& text, int number) {
    return QZCore::Util::Func::ReplaceFirstConversion(text, std::to_string(number), "di");
}

// ---------------------------------------------------------------------------------------------- players

BasePlayer::BasePlayer(bool isGuest, const Services* services) : guest(isGuest), services_(services) {
    profile = defaultProfile;
}

BasePlayer::~BasePlayer() {
    for (QZCore::Graphics::IBitmap* bitmap : profilePictures) {
        if (services_ != nullptr && services_->destroyBitmap) {
            services_->destroyBitmap(bitmap);
        }
    }
    profilePictures.clear();
}

SavedPlayer::SavedPlayer(const Services* services) : BasePlayer(false, services) {
    prefs = defaultPrefs;
    std::memset(&progress, 0, sizeof(progress));
}

u8 SavedPlayer::GetSystemHour(const QZCore::Timer::ITimer& timer) { return CurrentHour(timer); }

bool SavedPlayer::InitialiseAfterCreation() {
    const Services& s = *services_;
    if (s.app != nullptr) {
        const std::string prompt = s.keyText ? s.keyText("MENU.NAMEENTRY") : std::string();
        const std::string defaultName = s.keyText ? s.keyText("SYSTEM.PLAYER") : std::string();
        if (!s.app->RequestConsoleName(s.generalPurposeQueue, prompt, defaultName)) {
            return false;
        }
    }
    std::string name = s.app != nullptr ? s.app->GetConsoleName(false) : std::string();
    if (name.empty() && s.groupText) {
        name = s.groupText("SYSTEM", "PLAYER");
    }
    CopyName(profile.userName, name);
    profile.creationDate = Today(s);
    profile.creationHour = s.timer != nullptr ? CurrentHour(*s.timer) : 0;
    std::memset(&progress, 0, sizeof(progress));
    return true;
}

// ---------------------------------------------------------------------------------------------- tasks

class PlayerData::LoaderTask : public QZCore::Thread::ITask {
public:
    LoaderTask(QZCore::SaveGame::ISaveGame& saveGame, const u8* defaultData, const Services& services)
        : ITask("PlayerData::LoaderTask"),
          saveGame_(saveGame),
          defaultData_(defaultData),
          defaultSize_(kSaveDataSize),
          exceptionQueue_(services.exceptionQueue),
          translator_(services.translator),
          isFinished_(false) {}
    void Execute() override {
        saveGame_.Load(defaultData_, defaultSize_, &PlayerData::IntegrityCheck, *exceptionQueue_, translator_);
        isFinished_ = true;
    }

private:
    QZCore::SaveGame::ISaveGame& saveGame_;
    const u8* defaultData_;
    u32 defaultSize_;
    QZCore::Exceptions::ExceptionQueue* exceptionQueue_;
    QZCore::Locale::ITranslator* translator_;
    bool isFinished_;
};

class PlayerData::SaverTask : public QZCore::Thread::ITask {
public:
    SaverTask(QZCore::SaveGame::ISaveGame& saveGame, const Services& services)
        : ITask("PlayerData::SaverTask"),
          saveGame_(saveGame),
          exceptionQueue_(services.exceptionQueue),
          translator_(services.translator),
          isFinished_(false) {}
    void Execute() override {
        saveGame_.Flush(*exceptionQueue_, translator_, false);
        isFinished_ = true;
    }

private:
    QZCore::SaveGame::ISaveGame& saveGame_;
    QZCore::Exceptions::ExceptionQueue* exceptionQueue_;
    QZCore::Locale::ITranslator* translator_;
    bool isFinished_;
};

// ---------------------------------------------------------------------------------------------- store

PlayerData::PlayerData(QZCore::SaveGame::ISaveGame& saveGame) : PlayerData(saveGame, Services::FromGlobals()) {}

PlayerData::PlayerData(QZCore::SaveGame::ISaveGame& saveGame, const Services& services)
    : services_(services),
      savedPlayer_(&services_),
      saveGame_(saveGame),
      currentSaveDataBuffer_(0),
      loaderTask_(nullptr),
      saverTask_(nullptr),
      runner_(nullptr),
      dateException_(nullptr),
      calledIsLoaded_(false),
      saveOutcome_(SAVE_NONE_FINISHED),
      saveIsRequested_(false),
      saveStartDelay_(0.0f),
      saveRepeatDelay_(0.0f),
      notHandedOver_(false) {
    Construct();
}

void PlayerData::Construct() {
    for (u32 i = 0; i < kGuestCount; ++i) {
        guestPlayers_.push_back(new GuestPlayer(&services_));
    }
    std::memset(saveDataBuffer_, 0, sizeof(saveDataBuffer_));
    PutU32(Buffer(0), SaveLayout::kVer, kSaveVersion);
    PutU32(Buffer(0), SaveLayout::kLastSaveDate, 0);
    InitialiseDefaultProfile();
    ProgressData zeroProgress;
    std::memset(&zeroProgress, 0, sizeof(zeroProgress));
    WritePlayerParts(savedPlayer_.prefs, savedPlayer_.profile, zeroProgress, Buffer(0));

    loaderTask_ = new LoaderTask(saveGame_, Buffer(0), services_);
    runner_ = new QZCore::Thread::TaskRunner(loaderTask_, services_.saveGameQueue);
}

void PlayerData::InitialiseDefaultProfile() {
    for (u32 i = 0; i < kGuestCount; ++i) {
        std::string name;
        if (services_.groupText) {
            name = i == 0 ? services_.groupText("SYSTEM", "GUEST")
                          : FormatNumberText(services_.groupText("SYSTEM", "GUEST_NUM"), static_cast<int>(i + 1));
        }
        CopyName(guestPlayers_[i]->GetProfile().userName, name);
    }
}

PlayerData::~PlayerData() {
    delete runner_;  // a running task is told to abort; the queue deletes it once it has run
    runner_ = nullptr;
    delete dateException_;
    for (GuestPlayer* guest : guestPlayers_) {
        delete guest;
    }
}

void PlayerData::AcceptRecord() {
    SaveData record;
    ReadSaveData(Buffer(currentSaveDataBuffer_), &record);
    savedPlayer_.prefs = record.prefs;
    savedPlayer_.profile = record.profile;
    savedPlayer_.progress = record.progress;
    calledIsLoaded_ = true;
}

bool PlayerData::IsLoaded() {
    if (loaderTask_ != nullptr && runner_->IsFinished()) {
        delete runner_;
        runner_ = nullptr;
        loaderTask_ = nullptr;
        u8* buffer = Buffer(currentSaveDataBuffer_);
        saveGame_.Read(buffer, kSaveDataSize, 0);
        const u32 today = Today(services_);
        const u32 lastSave = GetU32(buffer, SaveLayout::kLastSaveDate);
        if (lastSave == 0 || today < lastSave || static_cast<s64>(today) - lastSave > kMaxDaysBetweenSaves) {
            dateException_ = new DateException(services_);
        } else {
            AcceptRecord();
        }
    }
    if (dateException_ != nullptr && dateException_->IsChoiceMade()) {
        delete dateException_;
        dateException_ = nullptr;
        u8* buffer = Buffer(currentSaveDataBuffer_);
        const u32 today = Today(services_);
        const u32 lastSave = GetU32(buffer, SaveLayout::kLastSaveDate);
        if (today < lastSave && buffer[SaveLayout::kUserName] != '\0') {
            // The clock was set back: move the creation date back by the gap and one day, to 0 at the least.
            const s64 d = static_cast<s64>(today) - (static_cast<s64>(lastSave) + 1);
            const s64 moved = static_cast<s64>(GetU32(buffer, SaveLayout::kCreationDate)) + d;
            PutU32(buffer, SaveLayout::kCreationDate, moved < 0 ? 0 : static_cast<u32>(moved));
        }
        AcceptRecord();
    }
    return calledIsLoaded_;
}

BasePlayer* PlayerData::GetPlayer(u32 index) {
    if (index == 0) {
        return &savedPlayer_;
    }
    if (index <= kGuestCount) {
        return guestPlayers_[index - 1];
    }
    return nullptr;
}

void PlayerData::RequestSave() {
    notHandedOver_ = true;
    saveIsRequested_ = true;
    saveStartDelay_ = kSaveStartDelay;
}

void PlayerData::ForceSave() {
    notHandedOver_ = true;
    saveIsRequested_ = true;
    saveStartDelay_ = kForcedSaveStartDelay;
    saveRepeatDelay_ = 0.0f;
}

bool PlayerData::IsAboutToSave() const {
    return saveIsRequested_ && saveRepeatDelay_ == 0.0f && saveStartDelay_ <= kAboutToSaveDelay;
}

float PlayerData::SecondsUntilSave() const {
    if (!saveIsRequested_) return -1.0f;
    return saveStartDelay_ > saveRepeatDelay_ ? saveStartDelay_ : saveRepeatDelay_;
}

void PlayerData::FinishSaveTask() {
    if (saverTask_ != nullptr && runner_->IsFinished()) {
        delete runner_;
        runner_ = nullptr;
        saverTask_ = nullptr;
        // Nothing writes to the service while a save runs, so a record still waiting for storage is one
        // this save could not store.
        saveOutcome_ = !saveGame_.NeedsFlush() && !saveGame_.SavingDisabled() ? SAVE_STORED : SAVE_NOT_STORED;
        if (services_.savingNotification) {
            services_.savingNotification(false);
        }
    }
}

bool PlayerData::IsSaved() {
    FinishSaveTask();
    return saverTask_ == nullptr;
}

PlayerData::SaveOutcome PlayerData::TakeSaveOutcome() {
    FinishSaveTask();
    const SaveOutcome outcome = saveOutcome_;
    saveOutcome_ = SAVE_NONE_FINISHED;
    return outcome;
}

void PlayerData::Tick(float dt) {
    bool mayStart = true;
    if (saveRepeatDelay_ > 0.0f) {
        saveRepeatDelay_ -= dt;
        if (saveRepeatDelay_ <= 0.0f) {
            saveRepeatDelay_ = 0.0f;
        } else {
            mayStart = false;
        }
    }
    if (saveStartDelay_ > 0.0f) {
        saveStartDelay_ -= dt;
        if (saveStartDelay_ <= 0.0f) {
            saveStartDelay_ = 0.0f;
            notHandedOver_ = false;
            WritePlayerParts(savedPlayer_.prefs, savedPlayer_.profile, savedPlayer_.progress,
                             Buffer(1 - currentSaveDataBuffer_));
            // Given to the save service at once, which keeps it ready to be stored, also by a fatal stop,
            // while the save waits for its turn.
            FinishSaveTask();
            if (saverTask_ == nullptr && loaderTask_ == nullptr) HandOver(Buffer(1 - currentSaveDataBuffer_));
        } else {
            mayStart = false;
        }
    }
    FinishSaveTask();
    // Only one task at a time: a save waits for the load as well.
    if (saverTask_ == nullptr && loaderTask_ == nullptr && saveIsRequested_ && mayStart) {
        saveRepeatDelay_ = kSaveRepeatDelay;
        saveIsRequested_ = false;
        currentSaveDataBuffer_ = 1 - currentSaveDataBuffer_;
        StartSave();
    }
}

PlayerData::LeavingSave PlayerData::SaveBeforeLeaving(double seconds) {
    if (!calledIsLoaded_ || (!saveIsRequested_ && saverTask_ == nullptr)) return LEAVING_NOTHING_TO_SAVE;
    const double kStep = 0.01;
    for (double waited = 0.0;; waited += kStep) {
        FinishSaveTask();
        if (saverTask_ == nullptr && saveIsRequested_) {
            saveIsRequested_ = false;
            saveStartDelay_ = 0.0f;
            currentSaveDataBuffer_ = 1 - currentSaveDataBuffer_;
            WritePlayerParts(savedPlayer_.prefs, savedPlayer_.profile, savedPlayer_.progress,
                             Buffer(currentSaveDataBuffer_));
            StartSave();
        }
        if (saverTask_ == nullptr) break;
        if (waited >= seconds || services_.timer == nullptr) return LEAVING_UNFINISHED;
        services_.timer->Sleep(kStep);
    }
    const SaveOutcome outcome = TakeSaveOutcome();
    return outcome == SAVE_STORED ? LEAVING_STORED : LEAVING_NOT_STORED;
}

void PlayerData::HandOver(u8* buffer) {
    PutU32(buffer, SaveLayout::kVer, kSaveVersion);
    PutU32(buffer, SaveLayout::kLastSaveDate, Today(services_));
    saveGame_.Write(buffer, kSaveDataSize, 0);
}

void PlayerData::HandOverNow() {
    if (!calledIsLoaded_ || saverTask_ != nullptr || loaderTask_ != nullptr) return;
    notHandedOver_ = false;
    u8 record[kSaveDataSize];
    std::memcpy(record, Buffer(currentSaveDataBuffer_), kSaveDataSize);
    WritePlayerParts(savedPlayer_.prefs, savedPlayer_.profile, savedPlayer_.progress, record);
    HandOver(record);
}

void PlayerData::ReportNotHandedOver() {
    // A fixed text put as it is, as on the way to the fatal screen.
    const PlayerData* data = gPlayerData;
    if (data != nullptr && data->notHandedOver_) {
        std::fputs("save: not on the console storage: the profile's latest changes, asked to be saved\n", stdout);
        std::fflush(stdout);
    }
}

void PlayerData::StartSave() {
    u8* buffer = Buffer(currentSaveDataBuffer_);
    notHandedOver_ = false;
    HandOver(buffer);
    saverTask_ = new SaverTask(saveGame_, services_);
    runner_ = new QZCore::Thread::TaskRunner(saverTask_, services_.saveGameQueue);
    if (saveGame_.NeedsFlush() && !saveGame_.SavingDisabled() && services_.savingNotification) {
        services_.savingNotification(true);
    }
}

bool PlayerData::IsSavingDisabled() { return saveGame_.SavingDisabled(); }

bool PlayerData::IntegrityCheck(const void* data, u32 size) {
    if (data == nullptr || size != kSaveDataSize) {
        return false;
    }
    // The service hands over its own writable copy of the record, which the check puts right in place.
    u8* image = static_cast<u8*>(const_cast<void*>(data));
    if (GetU32(image, SaveLayout::kVer) != kSaveVersion) {
        return false;
    }
    // Out-of-range values are put right in place; the record itself stays good.
    if (GetU32(image, SaveLayout::kVoicesVolume) > VOLUME_10) {
        PutU32(image, SaveLayout::kVoicesVolume, defaultPrefs.voicesVolume);
    }
    if (GetU32(image, SaveLayout::kSfxVolume) > VOLUME_10) {
        PutU32(image, SaveLayout::kSfxVolume, defaultPrefs.sfxVolume);
    }
    if (GetU32(image, SaveLayout::kMusicVolume) > VOLUME_10) {
        PutU32(image, SaveLayout::kMusicVolume, defaultPrefs.musicVolume);
    }
    if (image[SaveLayout::kVanityMode] > 3) {
        image[SaveLayout::kVanityMode] = defaultPrefs.vanityMode;
    }
    for (u32 i = 0; i < kPlayerSlots; ++i) {
        if (image[SaveLayout::kPlayerIcons + i] >= kPlayerSlots) {
            image[SaveLayout::kPlayerIcons + i] = defaultPrefs.playerIcons[i];
        }
    }
    image[SaveLayout::kUserName + kUserNameSize - 1] = '\0';
    if (GetU32(image, SaveLayout::kCreationDate) > GetU32(image, SaveLayout::kLastSaveDate)) {
        PutU32(image, SaveLayout::kCreationDate, defaultProfile.creationDate);
    }
    return true;
}

}  // namespace PlayerData
