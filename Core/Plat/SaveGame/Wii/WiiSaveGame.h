#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/CrossPlat/Locale/ILocale.h"
#include "Core/CrossPlat/SaveGame/ISaveGame.h"
#include "Core/Plat/SaveGame/Wii/KeptImage.h"
#include "Core/Plat/SaveGame/Wii/SaveGameHooks.h"

namespace QZCore {
namespace File {
class IFileSystem;
class WiiWriteableFileSystem;
}  // namespace File
namespace Memory {
class Policy;
}
namespace Thread {
class ITaskQueue;
}
namespace SaveGame {

// The console's save game: one checksummed file of game data in the title's home directory, the save banner
// copied from the disc beside it, and the extra containers of named files stored with it.
//
// Every stored file is replaced through the temporary folder and moved into place, so a file in the home
// directory is always either its previous or its new contents, whatever moment the power goes.
class WiiSaveGame : public ISaveGame {
public:
    enum DataState {
        GOOD = 0,
        WRONG_LENGTH = 1,
        INVALID = 2,
        NOT_EXISTS = 3,
        // The file is there but could not be read this time (not a sign of a damaged save).
        UNREADABLE = 4,
    };

    static const char* const BANNER_NAME;

    WiiSaveGame(const std::string& appName, const std::string& saveFileName, const std::string& bannerFileName,
                ISaveGuard& saveGuard);
    // The banner of the console's language out of the start-up settings' record of banner names (one per
    // language: englishGB, englishUS, german, frenchEU, frenchCA, spanishEU, spanishMX, italian, dutch,
    // japanese, chineseSimp, chineseTrad, korean).
    template <class BannerNames>
    WiiSaveGame(const std::string& appName, const std::string& saveFileName, const BannerNames& bannerNames,
                const Locale::ILocale& locale, ISaveGuard& saveGuard)
        : WiiSaveGame(appName, saveFileName, BannerFileNameFor(bannerNames, locale.GetLanguage()), saveGuard) {}
    ~WiiSaveGame() override;
    WiiSaveGame(const WiiSaveGame&) = delete;
    WiiSaveGame& operator=(const WiiSaveGame&) = delete;

    static WiiSaveGame* GetInstance() { return gInstance; }

    // Starts reading the disc banner on the loader queue (at once without a queue), into memory of the
    // save game's own policy. Load waits for it.
    void LoadBanner(File::IFileSystem& fileSystem, Thread::ITaskQueue* loaderQueue = nullptr);
    // Takes over a banner reader that may still be loading; Load waits for it.
    void LoadBanner(ISaveBannerReader* reader);
    void UnloadBanner();
    const std::string& GetBannerFileName() const { return bannerFileName_; }

    // The containers stored with the save data, in this order. Called before Load.
    void SpecifyExtraFiles(const std::vector<File::WiiWriteableFileSystem*>& files);

    void Load(const void* defaultData, u32 dataSize, IntegrityCheck integrityCheck,
              Exceptions::ExceptionQueue& exceptionQueue, Locale::ITranslator* translator) override;
    // Copies from the data, within its size.
    void Read(void* buffer, u32 size, u32 offset) const override;
    // Changes the data (within its size) only where bytes differ; marks them for the next Flush.
    void Write(const void* buffer, u32 size, u32 offset) override;
    void Flush(Exceptions::ExceptionQueue& exceptionQueue, Locale::ITranslator* translator, bool flag) override;
    bool SavingDisabled() override { return suspendFlush_; }
    bool NeedsFlush() override;

    // Says on the output what the game gave to be saved and is not on the console storage: the player's data
    // changed since their last store, and what was written into the containers since theirs. Touches neither
    // the storage nor a lock: for the way to a fatal screen.
    void ReportUnstored() const;
    // The same for the save game there is, if any.
    static void ReportUnstoredOfInstance();

    // The word of the caller's data, at `offset`, in which the save game records the form of its containers'
    // stored copies: at each save, kContainersChecked when every copy of every container carries its check
    // value, else 0; at load, a container takes a copy whose spare bytes are all zero (as saves wrote them
    // before the check value) only when the word is not kContainersChecked (0 in data saved before the record).
    // The caller's writes leave the word alone. Without it (the default) such a copy is always taken.
    void SetContainerFormOffset(u32 offset) { formOffset_ = offset; }
    static constexpr u32 kContainersChecked = 0x43484B02;

    // For a fatal stop, on a thread that only saves, once no save runs: stores the data and each container as
    // they were last given (the data written, a container's files closed), when the storage does not hold that
    // yet, from the images made at that moment, taking no lock of the game's code; says on the output what it
    // stored. Nothing is kept any more afterwards. Nothing is stored before Load has allowed saving.
    void StoreKept();
    // The same for the save game there is, if any.
    static void StoreKeptOfInstance();

    // The banner name for a console language: the language's own entry, or englishGB for the languages
    // without one. An empty name when the record has none.
    template <class BannerNames>
    static std::string BannerFileNameFor(const BannerNames& names, Locale::LanguageId language) {
        const char* name = names.englishGB;
        switch (language) {
            case Locale::LANGUAGE_ENGLISH_US: name = names.englishUS; break;
            case Locale::LANGUAGE_GERMAN: name = names.german; break;
            case Locale::LANGUAGE_FRENCH_EU: name = names.frenchEU; break;
            case Locale::LANGUAGE_FRENCH_CA: name = names.frenchCA; break;
            case Locale::LANGUAGE_SPANISH_EU: name = names.spanishEU; break;
            case Locale::LANGUAGE_SPANISH_MX: name = names.spanishMX; break;
            case Locale::LANGUAGE_ITALIAN: name = names.italian; break;
            case Locale::LANGUAGE_DUTCH: name = names.dutch; break;
            case Locale::LANGUAGE_JAPANESE: name = names.japanese; break;
            case Locale::LANGUAGE_CHINESE_SIMP: name = names.chineseSimp; break;
            case Locale::LANGUAGE_CHINESE_TRAD: name = names.chineseTrad; break;
            case Locale::LANGUAGE_KOREAN: name = names.korean; break;
            default: break;
        }
        return name ? name : std::string();
    }

    // The size of the stored file for `dataSize` bytes of data: checksum word, data, padding to 32 bytes.
    static u32 FileSizeFor(u32 dataSize) { return (dataSize + 35) & ~31u; }
    // The checksum of the stored file.
    static u32 Checksum(const void* data, u32 size);

private:
    enum Text {
        TITLE_MEM_FULL,
        N03,
        N02_X,
        N02_1,
        TITLE_SAVE_CORRUPT,
        N07,
        CONTINUE_WO_LOADING,
        CONTINUE_WO_SAVING,
        DELETE,
        RETURN,
        CONFIRM,
        NUM_TEXTS
    };

    // WRONG_LENGTH and INVALID say in `damage` what is wrong with the stored file, as the run tells it.
    DataState LoadAndValidateData(std::string& damage);
    // Under mutex_: the image of the data as they are now, with the containers' form and the checksum, is what
    // is kept (data the caller's check refuses never are).
    void KeepData();
    // Under mutex_: records the containers' form in the data at `image` (the file image).
    void PutContainerForm(u8* image) const;
    DataState LoadAndValidateBanner();
    bool SaveData(bool createNew);
    void CheckSpace(Exceptions::ExceptionQueue& queue, DataState dataState, DataState bannerState);
    void CorruptSaveDialog(Exceptions::ExceptionQueue& queue, DataState& dataState, DataState& bannerState);
    // Tells the player that the save could not be read and that the game goes on without it.
    void UnreadableSaveDialog(Exceptions::ExceptionQueue& queue);
    // Tells the player, once, when a container's stored file was damaged (kept aside) or could not be used.
    void DamagedContainerDialog(Exceptions::ExceptionQueue& queue);
    // Shows a dialog and waits for the player's choice. With `choice1GoesToDataManager`, the second choice
    // sends the console to its data management screen and never returns.
    u32 AskPlayer(Exceptions::ExceptionQueue& queue, const std::string& title, const std::string& message,
                  const std::string& choice0, const std::string& choice1, bool choice1GoesToDataManager);
    void DisableSaving();
    bool WriteBanner();
    void WaitForBanner();
    void VerifyBannerFile(const ISaveBannerReader& reader);
    static void VerifyNulTermination(const u8* text, u32 length);

    static WiiSaveGame* gInstance;

    std::string appName_;
    ISaveGuard& saveGuard_;
    // The Normal policy aligned to 64 bytes, as the storage calls want their buffers; the banner is read
    // into it.
    std::unique_ptr<Memory::Policy> nandPolicy_;
    std::string bannerFileName_;
    std::unique_ptr<ISaveBannerReader> bannerFile_;
    std::string savegameFilename_;
    u8* buffer_;
    u32 dataSize_;
    u32 bufferSize_;
    IntegrityCheck integrityCheck_;
    std::string texts_[NUM_TEXTS];
    // Guards the file image and the flags: Write runs on the main thread while a save may run on the
    // save-game queue.
    mutable std::mutex mutex_;
    bool needsFlush_;
    // Counts the changes of the data, so that a save only clears needsFlush_ for what it wrote; and the count
    // the stored file holds.
    std::atomic<u32> changeCount_;
    std::atomic<u32> storedChangeCount_;
    u32 formOffset_;
    // The file image as the data were last given, ready to be stored.
    std::unique_ptr<KeptImage> kept_;
    // Load has ended with saving allowed: what is kept may be stored.
    std::atomic<bool> storing_;
    std::atomic<bool> suspendFlush_;
    std::atomic<bool> isSaving_;
    std::vector<File::WiiWriteableFileSystem*> extraNandFiles_;
};

}  // namespace SaveGame
}  // namespace QZCore
