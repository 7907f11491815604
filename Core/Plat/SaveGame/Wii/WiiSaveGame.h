#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/CrossPlat/SaveGame/ISaveGame.h"
#include "Core/Plat/SaveGame/Wii/SaveGameHooks.h"

namespace QZCore {
namespace File {
class IFileSystem;
class WiiWriteableFileSystem;
}  // namespace File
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
    ~WiiSaveGame() override;
    WiiSaveGame(const WiiSaveGame&) = delete;
    WiiSaveGame& operator=(const WiiSaveGame&) = delete;

    static WiiSaveGame* GetInstance() { return gInstance; }

    // Reads the disc banner (at once) from the file system.
    void LoadBanner(File::IFileSystem& fileSystem);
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
        NUM_TEXTS
    };

    DataState LoadAndValidateData();
    DataState LoadAndValidateBanner();
    bool SaveData(bool createNew);
    void CheckSpace(Exceptions::ExceptionQueue& queue, DataState dataState, DataState bannerState);
    void CorruptSaveDialog(Exceptions::ExceptionQueue& queue, DataState& dataState, DataState& bannerState);
    u32 AskPlayer(Exceptions::ExceptionQueue& queue, const std::string& title, const std::string& message,
                  const std::string& choice0, const std::string& choice1);
    void DisableSaving();
    bool WriteBanner();
    void WaitForBanner();
    void VerifyBannerFile(const ISaveBannerReader& reader);
    static void VerifyNulTermination(const u8* text, u32 length);

    static WiiSaveGame* gInstance;

    std::string appName_;
    ISaveGuard& saveGuard_;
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
    // Counts the changes of the data, so that a save only clears needsFlush_ for what it wrote.
    u32 changeCount_;
    std::atomic<bool> suspendFlush_;
    std::atomic<bool> isSaving_;
    std::vector<File::WiiWriteableFileSystem*> extraNandFiles_;
};

}  // namespace SaveGame
}  // namespace QZCore
