/*
 * Holds the game's save data in memory as one image, four bytes of big-endian checksum followed by
 * the data, and moves it to and from the Wii's NAND storage together with a banner and extra
 * container files. The banner has to be set before Load, which validates what is stored, falls
 * back to the defaults, asks the player where needed and creates missing files. Read and Write
 * then work on the image under mutex_, and Flush stores it. Changes are also copied into kept_, so
 * that StoreKept can store them on a fatal error without taking that lock. suspendFlush_ switches
 * storing off for the run.
 */
#include "Core/Plat/SaveGame/Wii/WiiSaveGame.h"

#include <cstdio>
#include <cstring>

#include "ConsoleSdk/NAND.h"
#include "ConsoleSdk/OS.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/Exceptions/StaticException.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Locale/ITranslator.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Util/Crc32.h"
#include "Core/CrossPlat/Util/Endianness.h"
#include "Core/CrossPlat/Util/StringFunc.h"
#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"
#include "Core/Plat/SaveGame/Wii/NandFatalErrors.h"
#include "Core/Plat/SaveGame/Wii/NandWrapper.h"

namespace QZCore {
namespace SaveGame {

const char* const WiiSaveGame::BANNER_NAME = "banner.bin";
// Set by the constructor and cleared by the destructor, so the static functions for the fatal path
// find an object without being handed one. It has room for a single save game at a time.
WiiSaveGame* WiiSaveGame::gInstance = nullptr;

namespace {

// The order has to follow the indices used on texts_, since Load copies entry i to texts_[i]. A
// key without a translation is shown as it stands.
const char* const gMessages[] = {
    "NAND.TITLE_MEM_FULL",      "NAND.N03",    "NAND.N02_X",   "NAND.N02_1", "NAND.TITLE_SAVE_CORRUPT",
    "NAND.N07",                 "NAND.CONTINUE_WO_LOADING", "NAND.CONTINUE_WO_SAVING", "NAND.DELETE", "NAND.RETURN",
    "NAND.CONFIRM",
};

// The storage calls want their buffers aligned to 64 bytes.
const u32 kAlignment = 64;
// 16 KiB, the same as the shift by 14 in Blocks; the two have to change together.
const u32 kBlockSize = 0x4000;
// Counted in bytes of the std::string, not in characters.
const size_t kMaxText = 255;

// Banner layout.
const u32 kBannerMagic = 0x5749424E;
// The icons come last, so the file length gives their number: 0x72A0 for one icon, 0xF0A0 for the
// full eight.
const u32 kBannerIconsStart = 0x60A0;
const u32 kBannerIconSize = 0x1200;
const u32 kBannerMaxIcons = 8;
const u32 kBannerTitle = 0x20;
const u32 kBannerSubtitle = 0x60;
// Units of 16 bits: 32 of them take 64 bytes, so the title ends just where the subtitle begins
// (0x20 + 0x40 = 0x60).
const u32 kBannerTextUnits = 32;

// File images and the banner copy are storage buffers.
u8* Allocate(u32 size) { return NandWrapper::AllocateBuffer(size); }

void Free(u8* p) { NandWrapper::FreeBuffer(p); }

// A storage buffer that frees itself.
struct Block {
    explicit Block(u32 size) : data(Allocate(size)) {}
    ~Block() { Free(data); }
    // A copy would free the same buffer a second time.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    u8* data;
};

using Util::Endianness::ReadBig16;
using Util::Endianness::ReadBig32;
using Util::Endianness::WriteBig32;

// Rounds up to whole blocks: 0 gives 0, 1 and 0x4000 give 1, 0x4001 gives 2.
u32 Blocks(u32 size) { return (size + kBlockSize - 1) >> 14; }

// Puts `value` in place of the first conversion of a translated text ("%u", "%s", "%lu" ...), never through
// printf, and cuts the result to the dialogs' length.
std::string FormatOne(const std::string& format, const std::string& value) {
    const std::string out = Util::Func::ReplaceFirstConversion(format, value, "udisx");
    return out.size() > kMaxText ? out.substr(0, kMaxText) : out;
}

// The disc banner as the whole-file reader loads it.
class DiscBanner : public ISaveBannerReader {
public:
    // The reader is a member, so pointers from GetBuffer end with this object.
    DiscBanner(File::IFileSystem& fileSystem, const std::string& fileName, Thread::ITaskQueue* loaderQueue,
               const Memory::Policy& policy)
        : reader_(fileSystem, fileName, loaderQueue, policy) {}
    bool IsReady() const override { return reader_.IsReady(); }
    const u8* GetBuffer() const override { return static_cast<const u8*>(reader_.GetBuffer()); }
    u32 GetLength() const override { return static_cast<u32>(reader_.GetLength()); }

private:
    ByteStream::WholeBufferedFileReader reader_;
};

}  // namespace

// Adds up blocks and directory entries for what has yet to be created; a size of 0 means that file
// needs no new space. Data of 0x5000 bytes (2 blocks), one container of 0x4000 (2 copies of 1
// block) and a banner of 0x72A0 (2 blocks) ask for 6 blocks and 4 entries. Returns true when they
// fit.
bool NandWrapper::CheckSpace(u32 dataSize, const std::vector<File::WiiWriteableFileSystem*>& extraFiles,
                             u32 bannerSize, u32& blocksToFree) {
    u32 blocks = 0;
    u32 entries = 0;
    if (dataSize) {
        blocks += Blocks(dataSize);
        ++entries;
    }
    for (File::WiiWriteableFileSystem* file : extraFiles) {
        if (!file->RequiresCreate()) continue;
        // Its two copies.
        blocks += 2 * Blocks(file->RequiredSpace());
        entries += 2;
    }
    if (bannerSize) {
        blocks += Blocks(bannerSize);
        ++entries;
    }
    blocksToFree = 0;
    if (blocks == 0 && entries == 0) return true;
    u32 answer = 0;
    s32 result = NANDCheck(blocks, entries, &answer);
    NandFatalErrors::CheckFatalError(result);
    // blocksToFree is still 0 here, which the caller shows with the N03 text instead of a number.
    if (result != NAND_RESULT_OK) return false;
    if (answer == 0) return true;
    // Eight storage blocks make one of the larger blocks named to the player, rounded up: 9 gives
    // 2. The number covers everything to be created, not just what is lacking. Refusals for other
    // reasons leave it at 0.
    if (answer & (NAND_CHECK_HOME_NO_SPACE | NAND_CHECK_SYS_NO_SPACE)) blocksToFree = (blocks + 7) / 8;
    return false;
}

// Nothing is read yet. Until Load allocates buffer_, Read and Write return without doing anything,
// and a formOffset_ of ~0u means the data hold no word for the containers' form.
WiiSaveGame::WiiSaveGame(const std::string& appName, const std::string& saveFileName,
                         const std::string& bannerFileName, ISaveGuard& saveGuard)
    : appName_(appName),
      saveGuard_(saveGuard),
      nandPolicy_(new Memory::Policy(Memory::Policies::Normal(), kAlignment)),
      bannerFileName_(bannerFileName),
      savegameFilename_(saveFileName),
      buffer_(nullptr),
      dataSize_(0),
      bufferSize_(0),
      integrityCheck_(nullptr),
      needsFlush_(false),
      changeCount_(0),
      storedChangeCount_(0),
      formOffset_(~0u),
      storing_(false),
      suspendFlush_(false),
      isSaving_(false) {
    gInstance = this;
}

WiiSaveGame::~WiiSaveGame() {
    gInstance = nullptr;
    // Goes before nandPolicy_, because a DiscBanner was built with a reference to that policy.
    bannerFile_.reset();
    Free(buffer_);
    nandPolicy_.reset();
    // Drops the pointers alone; the containers belong to the caller.
    extraNandFiles_.clear();
}

void WiiSaveGame::LoadBanner(File::IFileSystem& fileSystem, Thread::ITaskQueue* loaderQueue) {
    // Without this reset the new reader would be built while the old banner still held its memory.
    bannerFile_.reset();
    bannerFile_.reset(new DiscBanner(fileSystem, bannerFileName_, loaderQueue, *nandPolicy_));
}

// Takes ownership of the reader, which is deleted by the next LoadBanner, by UnloadBanner or by
// the destructor.
void WiiSaveGame::LoadBanner(ISaveBannerReader* reader) { bannerFile_.reset(reader); }

void WiiSaveGame::UnloadBanner() { bannerFile_.reset(); }

// Copies the pointers, not the containers, which therefore have to outlive their use here. Call it
// before Load, which loads and creates the containers in this list.
void WiiSaveGame::SpecifyExtraFiles(const std::vector<File::WiiWriteableFileSystem*>& files) {
    extraNandFiles_ = files;
}

// Callers pass the data without the four leading bytes that hold the result. Another polynomial
// here would make existing saves fail their check in LoadAndValidateData.
u32 WiiSaveGame::Checksum(const void* data, u32 size) {
    Util::Crc32 crc(Util::Crc32::CRC32_KOOPMAN);
    crc.Update(static_cast<const unsigned char*>(data), size);
    return crc.GetValue();
}

// Polls with short sleeps so that the loading thread gets to run. There is no time limit, so a
// reader that never becomes ready holds Load here.
void WiiSaveGame::WaitForBanner() {
    QZ_ASSERT_MSG(bannerFile_ != nullptr, "WiiSaveGame: the save banner %s was never loaded", bannerFileName_.c_str());
    while (!bannerFile_->IsReady()) OSSleepTicks(OSMillisecondsToTicks(1));
}

// Needs dataSize readable bytes at defaultData. The dialogs run inside this call, so it blocks
// until the player has answered. Afterwards the image holds either the stored data or the
// defaults, and suspendFlush_ tells whether anything may be stored.
void WiiSaveGame::Load(const void* defaultData, u32 dataSize, IntegrityCheck integrityCheck,
                       Exceptions::ExceptionQueue& exceptionQueue, Locale::ITranslator* translator) {
    integrityCheck_ = integrityCheck;
    storing_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        needsFlush_ = false;
    }
    suspendFlush_ = false;
    // Undoes an earlier DisableSaving, so that a second Load starts with saving on.
    for (File::WiiWriteableFileSystem* file : extraNandFiles_) file->SetAborted(false);
    isSaving_ = false;

    for (int i = 0; i < NUM_TEXTS; ++i) {
        std::string text;
        if (!translator || !translator->Translate(gMessages[i], true, text)) text = gMessages[i];
        texts_[i] = text;
    }

    // The banner may still be on its way from the disc: wait for it rather than read a half-loaded one.
    WaitForBanner();
    VerifyBannerFile(*bannerFile_);

    dataSize_ = dataSize;
    // The stored file must have exactly this length; LoadAndValidateData reports any other as
    // WRONG_LENGTH.
    bufferSize_ = FileSizeFor(dataSize);
    Free(buffer_);
    buffer_ = Allocate(bufferSize_);
    // KeepData copies bufferSize_ bytes into it, so it is built anew when that size changes.
    if (!kept_ || kept_->Size() != bufferSize_) kept_.reset(new KeptImage(bufferSize_));
    // The word needs four bytes inside the data: with 100 bytes, offset 96 still fits and 97 turns
    // the feature off. The first test keeps the unsigned subtraction from wrapping.
    if (formOffset_ > dataSize_ || dataSize_ - formOffset_ < 4) formOffset_ = ~0u;

    std::string damage;
    DataState dataState = LoadAndValidateData(damage);
    DataState bannerState = NOT_EXISTS;
    switch (dataState) {
        case GOOD: {
            // What the data say of the containers' copies: a copy without check value is damage once every copy
            // was stored with one.
            const bool checked = formOffset_ != ~0u && ReadBig32(buffer_ + 4 + formOffset_) == kContainersChecked;
            for (File::WiiWriteableFileSystem* file : extraNandFiles_) {
                file->AcceptUnchecked(!checked);
                file->Load();
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // What was just read is what the storage holds, so neither ReportUnstored nor
                // StoreKept takes it for an unsaved change.
                storedChangeCount_ = changeCount_.load();
                KeepData();
            }
            DamagedContainerDialog(exceptionQueue);
            bannerState = LoadAndValidateBanner();
            if (bannerState == WRONG_LENGTH) {
                // A banner of another length is treated as missing, so its space is asked for
                // again in CheckSpace. One of the right length but with other bytes stays INVALID
                // and is simply written over.
                NandWrapper::Delete(BANNER_NAME);
                bannerState = NOT_EXISTS;
            }
            break;
        }
        case NOT_EXISTS: {
            std::lock_guard<std::mutex> lock(mutex_);
            std::memcpy(buffer_ + 4, defaultData, dataSize_);
            // Marks the defaults as unsaved, which makes SaveData write the new file further down.
            needsFlush_ = true;
            ++changeCount_;
            KeepData();
        }
            NandWrapper::Delete(BANNER_NAME);
            break;
        case WRONG_LENGTH:
        case INVALID: {
            std::lock_guard<std::mutex> lock(mutex_);
            std::memcpy(buffer_ + 4, defaultData, dataSize_);
            needsFlush_ = true;
            ++changeCount_;
            KeepData();
        }
            OSReport("save: \"%s\" on the console storage %s\n", savegameFilename_.c_str(), damage.c_str());
            // May set both states to NOT_EXISTS, and creation then goes on below. If the player
            // keeps the damaged file, saving is off and Load ends at the next check of
            // suspendFlush_.
            CorruptSaveDialog(exceptionQueue, dataState, bannerState);
            break;
        case UNREADABLE: {
            // The save is there but cannot be read now: play on the defaults and leave the storage alone,
            // rather than write the defaults over it.
            std::lock_guard<std::mutex> lock(mutex_);
            // Neither needsFlush_ nor changeCount_ moves here, so the defaults do not count as
            // unsaved changes.
            std::memcpy(buffer_ + 4, defaultData, dataSize_);
        }
            OSReport("WiiSaveGame: %s could not be read; saving is off for this run\n", savegameFilename_.c_str());
            UnreadableSaveDialog(exceptionQueue);
            DisableSaving();
            break;
    }

    if (suspendFlush_) return;
    CheckSpace(exceptionQueue, dataState, bannerState);
    if (suspendFlush_) return;

    saveGuard_.Lock();
    // A good save is not written again. Otherwise the data must be stored first; containers and
    // banner are created only after that has worked.
    bool dataStored = dataState == GOOD || SaveData(true);
    if (dataStored && !suspendFlush_) {
        for (File::WiiWriteableFileSystem* file : extraNandFiles_) {
            if (file->RequiresCreate()) file->Create();
        }
        if (bannerState == NOT_EXISTS || bannerState == INVALID) WriteBanner();
    }
    saveGuard_.Unlock();
    // StoreKept does nothing while this is false, so a fatal error in the middle of Load cannot
    // write over a save that is still being judged.
    storing_ = !suspendFlush_;
}

// Copies what lies inside the data and leaves the rest of the caller's buffer alone: with 100
// bytes of data, 20 bytes from offset 90 give 10. The short count is not reported.
void WiiSaveGame::Read(void* buffer, u32 size, u32 offset) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!buffer_ || offset >= dataSize_) return;
    u32 count = size < dataSize_ - offset ? size : dataSize_ - offset;
    std::memcpy(buffer, buffer_ + 4 + offset, count);
}

// Compares before copying, so that writing the same bytes again does not call for a save. Bytes
// past the end of the data are dropped as in Read.
void WiiSaveGame::Write(const void* buffer, u32 size, u32 offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!buffer_ || offset >= dataSize_) return;
    const u32 count = size < dataSize_ - offset ? size : dataSize_ - offset;
    const u8* from = static_cast<const u8*>(buffer);
    u8* to = buffer_ + 4 + offset;
    // The containers' form is the save game's own word: the caller's bytes around it are taken.
    u32 formBegin = count, formEnd = count;
    // Cuts the word out of the copied range. With formOffset_ 8, a write of 20 bytes at offset 0
    // copies 0 to 8 and 12 to 20; one at offset 10 skips its first 2 bytes. Without overlap both
    // bounds stay at count, and the first range covers the whole write.
    if (formOffset_ != ~0u && formOffset_ + 4 > offset && formOffset_ < offset + count) {
        formBegin = formOffset_ > offset ? formOffset_ - offset : 0;
        formEnd = formOffset_ + 4 - offset < count ? formOffset_ + 4 - offset : count;
    }
    bool changed = false;
    const u32 ranges[2][2] = {{0, formBegin}, {formEnd, count}};
    for (const auto& range : ranges) {
        const u32 length = range[1] - range[0];
        if (length == 0 || std::memcmp(to + range[0], from + range[0], length) == 0) continue;
        std::memcpy(to + range[0], from + range[0], length);
        changed = true;
    }
    if (!changed) return;
    needsFlush_ = true;
    ++changeCount_;
    KeepData();
}

// The word lies inside the checksummed data, so this has to run before Checksum. One container
// with an unchecked copy is enough to store 0, and the next Load then accepts copies without a
// check value.
void WiiSaveGame::PutContainerForm(u8* image) const {
    if (formOffset_ == ~0u) return;
    bool checked = true;
    for (const File::WiiWriteableFileSystem* file : extraNandFiles_) checked = checked && file->AllCopiesChecked();
    WriteBig32(image + 4 + formOffset_, checked ? kContainersChecked : 0);
}

// Call with mutex_ held, since it copies buffer_. The form and the checksum go into the copy,
// which makes it a complete file image.
void WiiSaveGame::KeepData() {
    u8* next = kept_ ? kept_->Next() : nullptr;
    if (next == nullptr) return;
    std::memcpy(next, buffer_, bufferSize_);
    // Data the game refuses are not published, so the last image that passed remains the one for
    // StoreKept.
    if (integrityCheck_ && !integrityCheck_(next + 4, dataSize_)) return;
    PutContainerForm(next);
    WriteBig32(next, Checksum(next + 4, dataSize_));
    // Comes last, when the image already carries its checksum. The change count goes along as the
    // stamp that StoreKept compares.
    kept_->Publish(changeCount_);
}

// The queue is not used, so a failed write brings up no dialog; SaveData turns saving off instead.
void WiiSaveGame::Flush(Exceptions::ExceptionQueue&, Locale::ITranslator*, bool) {
    saveGuard_.Lock();
    SaveData(false);
    saveGuard_.Unlock();
}

// Speaks for the save data alone, not for changes in the containers.
bool WiiSaveGame::NeedsFlush() {
    std::lock_guard<std::mutex> lock(mutex_);
    return needsFlush_;
}

// Compares the change counters without taking mutex_, which the failing thread may already hold.
void WiiSaveGame::ReportUnstored() const {
    // Fixed texts put as they are: the failing thread's stack may be small, and it may hold any lock.
    if (changeCount_ > storedChangeCount_) {
        std::fputs("save: not on the console storage: the profile's changes since its last save\n", stdout);
    }
    for (const File::WiiWriteableFileSystem* file : extraNandFiles_) {
        if (file->ChangeCount() > file->StoredChangeCount()) {
            std::fputs("save: not on the console storage: what was written into \"", stdout);
            std::fputs(file->GetNandFileName().c_str(), stdout);
            std::fputs("\" since its last save\n", stdout);
        }
    }
    std::fflush(stdout);
}

void WiiSaveGame::ReportUnstoredOfInstance() {
    // One read of the pointer serves both the test and the call.
    if (const WiiSaveGame* instance = gInstance) instance->ReportUnstored();
}

// Stores the published image instead of buffer_, which a Write may have left half changed, and
// does not wait for mutex_.
void WiiSaveGame::StoreKept() {
    // Fixed texts put as they are, as on the way to the fatal screen.
    if (!storing_) return;
    u64 stamp = 0;
    u8* image = kept_ ? kept_->Freeze(stamp) : nullptr;
    // The data first, as a save writes them.
    if (image != nullptr && !suspendFlush_ && stamp > storedChangeCount_) {
        bool written = false;
        for (int attempt = 0; attempt < 2 && !written; ++attempt) {
            NandWriteWrapper file(savegameFilename_, NandWriteWrapper::CREATE_SAFE);
            // A write counts only once Close has succeeded too; otherwise the file is tried a
            // second time.
            written = file.Write(image, bufferSize_) && file.Close();
        }
        if (written) storedChangeCount_ = static_cast<u32>(stamp);
        std::fputs(written ? "save: profile saved before the fatal error\n"
                           : "save: profile not saved before the fatal error (the storage refused it)\n",
                   stdout);
    }
    // The containers get their turn even when the profile could not be written.
    for (File::WiiWriteableFileSystem* file : extraNandFiles_) {
        const File::WiiWriteableFileSystem::KeptStore stored = file->StoreKept();
        if (stored == File::WiiWriteableFileSystem::KEPT_NOTHING_NEW) continue;
        std::fputs("save: what the game kept in \"", stdout);
        std::fputs(file->GetNandFileName().c_str(), stdout);
        std::fputs(stored == File::WiiWriteableFileSystem::KEPT_STORED
                       ? "\" saved before the fatal error\n"
                       : "\" not saved before the fatal error (the storage refused it)\n",
                   stdout);
    }
    std::fflush(stdout);
}

void WiiSaveGame::StoreKeptOfInstance() {
    if (WiiSaveGame* instance = gInstance) instance->StoreKept();
}

// Stops the containers along with the data, so that neither is stored without the other. Lasts
// until the next Load.
void WiiSaveGame::DisableSaving() {
    suspendFlush_ = true;
    for (File::WiiWriteableFileSystem* file : extraNandFiles_) file->SetAborted(true);
}

// Tells a save that is damaged (WRONG_LENGTH, INVALID) from one that cannot be read now
// (UNREADABLE), because the player is offered to delete only the former. damage is filled for the
// damaged states alone.
WiiSaveGame::DataState WiiSaveGame::LoadAndValidateData(std::string& damage) {
    NandWrapper::FileState state = NandWrapper::Query(savegameFilename_);
    if (state == NandWrapper::FILE_MISSING) return NOT_EXISTS;
    if (state == NandWrapper::FILE_UNREADABLE) return UNREADABLE;
    NandReadWrapper file(savegameFilename_);
    if (!file.IsOpen()) return file.GetOpenResult() == NAND_RESULT_NOEXISTS ? NOT_EXISTS : UNREADABLE;
    const u32 length = file.GetLength();
    if (length != bufferSize_) {
        char text[80];
        if (length == 0) {
            std::snprintf(text, sizeof(text), "is empty (%u bytes expected)", bufferSize_);
        } else {
            std::snprintf(text, sizeof(text), "is damaged (%u bytes, %u expected)", length, bufferSize_);
        }
        damage = text;
        return WRONG_LENGTH;
    }
    // Read into a block of its own, so that buffer_ changes only after the checks have passed.
    Block image(bufferSize_);
    u32 got = file.Read(image.data, bufferSize_);
    // The length was right, so a short read is the storage failing now, not a damaged save.
    if (got != bufferSize_) return UNREADABLE;
    if (ReadBig32(image.data) != Checksum(image.data + 4, dataSize_)) {
        damage = "is damaged (its checksum is wrong)";
        return INVALID;
    }
    if (integrityCheck_ && !integrityCheck_(image.data + 4, dataSize_)) {
        damage = "is damaged (its checksum holds, but the game refuses its record)";
        return INVALID;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::memcpy(buffer_, image.data, bufferSize_);
    return GOOD;
}

// Compares the stored banner byte by byte with the loaded one, so bannerFile_ must be ready. A
// banner that cannot be opened or read counts as INVALID and is written anew.
WiiSaveGame::DataState WiiSaveGame::LoadAndValidateBanner() {
    const u32 length = bannerFile_->GetLength();
    NandWrapper::FileState state = NandWrapper::Query(BANNER_NAME);
    if (state == NandWrapper::FILE_MISSING) return NOT_EXISTS;
    NandReadWrapper file(BANNER_NAME);
    if (!file.IsOpen()) return INVALID;
    if (file.GetLength() != length) return WRONG_LENGTH;
    Block stored(length);
    if (file.Read(stored.data, length) != length) return INVALID;
    return std::memcmp(stored.data, bannerFile_->GetBuffer(), length) == 0 ? GOOD : INVALID;
}

// Load goes on whatever this returns: the save works without its banner, and the next Load that
// finds good data compares it again.
bool WiiSaveGame::WriteBanner() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        NandWriteWrapper file(BANNER_NAME, NandWriteWrapper::CREATE_SAFE);
        if (file.Write(bannerFile_->GetBuffer(), bannerFile_->GetLength()) && file.Close()) return true;
    }
    return false;
}

// Takes a copy under mutex_ and writes it after letting go, so that Read and Write need not wait
// for the storage. Callers hold saveGuard_. False means the data failed their check, saving is off
// or both attempts failed.
bool WiiSaveGame::SaveData(bool) {
    isSaving_ = true;
    Block image(bufferSize_);
    u32 changeCount = 0;
    bool write = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Data that fail the caller's own check are never stored.
        if (integrityCheck_ && !integrityCheck_(buffer_ + 4, dataSize_)) {
            isSaving_ = false;
            return false;
        }
        if (needsFlush_ && !suspendFlush_) {
            PutContainerForm(buffer_);
            WriteBig32(buffer_, Checksum(buffer_ + 4, dataSize_));
            std::memcpy(image.data, buffer_, bufferSize_);
            changeCount = changeCount_;
            write = true;
        }
    }
    if (suspendFlush_) {
        isSaving_ = false;
        return false;
    }
    if (write) {
        bool written = false;
        for (int attempt = 0; attempt < 2 && !written; ++attempt) {
            NandWriteWrapper file(savegameFilename_, NandWriteWrapper::CREATE_SAFE);
            written = file.Write(image.data, bufferSize_) && file.Close();
        }
        if (!written) {
            // After two failures nothing more is tried until the next Load.
            DisableSaving();
            isSaving_ = false;
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // Changes made while the file was written wait for the next save.
        if (changeCount_ == changeCount) needsFlush_ = false;
        // The count only moves forward, as StoreKept may have recorded a later one. If the copy
        // was taken at 5 and a Write made it 6 meanwhile, 5 is recorded and needsFlush_ stays set.
        if (changeCount > storedChangeCount_) storedChangeCount_ = changeCount;
    }
    // Runs even when the data had no changes, since the containers change on their own. The return
    // value speaks for the data alone.
    for (File::WiiWriteableFileSystem* file : extraNandFiles_) file->Save();
    isSaving_ = false;
    return true;
}

// Blocks the calling thread until a choice is made, so the dialog has to be shown and answered
// from another thread.
u32 WiiSaveGame::AskPlayer(Exceptions::ExceptionQueue& queue, const std::string& title, const std::string& message,
                           const std::string& choice0, const std::string& choice1, bool choice1GoesToDataManager) {
    Exceptions::StaticException dialog(Exceptions::IException::SAVE, title, message, choice0, choice1, std::string(),
                                       Exceptions::IException::NORMAL);
    queue.Insert(dialog);
    while (!dialog.IsChoiceMade()) OSSleepTicks(OSMillisecondsToTicks(1));
    u32 choice = dialog.GetChoice();
    if (choice == 1 && choice1GoesToDataManager) {
        // The reset ends the program; the dialog stays on screen until it does.
        saveGuard_.ScheduleDataManagerReset();
        for (;;) OSSleepTicks(OSSecondsToTicks(1));
    }
    // The dialog lives on this stack frame and has to leave the queue before the function returns.
    queue.Remove(dialog);
    return choice;
}

// Only files still to be created are counted; existing ones are passed as size 0. A result of 1
// block picks the singular text, more the one with a number, and 0 the N03 text.
void WiiSaveGame::CheckSpace(Exceptions::ExceptionQueue& queue, DataState dataState, DataState bannerState) {
    bool containersToCreate = false;
    for (File::WiiWriteableFileSystem* file : extraNandFiles_) containersToCreate |= file->RequiresCreate();
    if (dataState != NOT_EXISTS && bannerState != NOT_EXISTS && !containersToCreate) return;
    u32 blocksToFree = 0;
    if (NandWrapper::CheckSpace(dataState == NOT_EXISTS ? bufferSize_ : 0, extraNandFiles_,
                                bannerState == NOT_EXISTS ? bannerFile_->GetLength() : 0, blocksToFree)) {
        return;
    }
    std::string message;
    if (blocksToFree == 1) {
        message = texts_[N02_1].substr(0, kMaxText);
    } else if (blocksToFree > 1) {
        message = FormatOne(texts_[N02_X], std::to_string(blocksToFree));
    } else {
        message = texts_[N03].substr(0, kMaxText);
    }
    AskPlayer(queue, texts_[TITLE_MEM_FULL], message, texts_[CONTINUE_WO_SAVING], texts_[RETURN], true);
    // Reached when the player goes on without saving, as choice 1 does not come back from
    // AskPlayer.
    DisableSaving();
}

// Choice 1 deletes the banner, the data and the containers' copies, and sets both states to
// NOT_EXISTS so that Load creates them afresh from the defaults. Any other choice leaves the files
// alone and turns saving off.
void WiiSaveGame::CorruptSaveDialog(Exceptions::ExceptionQueue& queue, DataState& dataState, DataState& bannerState) {
    std::string message = FormatOne(texts_[N07], appName_);
    if (AskPlayer(queue, texts_[TITLE_SAVE_CORRUPT], message, texts_[CONTINUE_WO_LOADING], texts_[DELETE],
                  false) == 1) {
        // What is gone is said, and what could not be deleted.
        std::string deleted, left;
        auto tell = [&](bool gone, const std::string& what) {
            std::string& list = gone ? deleted : left;
            list += (list.empty() ? "" : ", ") + what;
        };
        tell(NandWrapper::Delete(BANNER_NAME), std::string("\"") + BANNER_NAME + "\"");
        tell(NandWrapper::Delete(savegameFilename_), "\"" + savegameFilename_ + "\"");
        for (File::WiiWriteableFileSystem* file : extraNandFiles_) {
            tell(file->Delete(), "the copies of \"" + file->GetNandFileName() + "\"");
        }
        std::string line = "save: the player chose to delete the damaged save:";
        if (!deleted.empty()) line += " deleted " + deleted;
        if (!left.empty()) line += std::string(deleted.empty() ? "" : ";") + " not deleted " + left;
        OSReport("%s\n", line.c_str());
        dataState = NOT_EXISTS;
        bannerState = NOT_EXISTS;
        return;
    }
    OSReport("save: \"%s\" left as it is, saving is off for this run\n", savegameFilename_.c_str());
    DisableSaving();
}

void WiiSaveGame::UnreadableSaveDialog(Exceptions::ExceptionQueue& queue) {
    // The player is told with the corrupt-save dialog, whose message says the save cannot be used, but
    // offered only to go on without it: a save that may read again another time is not deleted.
    AskPlayer(queue, texts_[TITLE_SAVE_CORRUPT], FormatOne(texts_[N07], appName_), texts_[CONTINUE_WO_LOADING],
              std::string(), false);
}

// Shows one dialog however many containers are affected. If one of them is unusable, its button
// text wins over the plain confirmation. Saving stays on for the data and the other containers.
void WiiSaveGame::DamagedContainerDialog(Exceptions::ExceptionQueue& queue) {
    bool damaged = false, unusable = false;
    for (File::WiiWriteableFileSystem* file : extraNandFiles_) {
        switch (file->GetLoadResult()) {
            case File::WiiWriteableFileSystem::LOAD_DAMAGED:
                damaged = true;
                break;
            case File::WiiWriteableFileSystem::LOAD_UNREADABLE:
                // Left as it is on storage: its users give up at once rather than wait for it.
                unusable = true;
                file->SetAborted(true);
                break;
            default:
                break;
        }
    }
    if (!damaged && !unusable) return;
    // A damaged container goes on with what it held (a copy of the stored file kept aside); one that cannot be
    // used goes on without it.
    AskPlayer(queue, texts_[TITLE_SAVE_CORRUPT], FormatOne(texts_[N07], appName_),
              unusable ? texts_[CONTINUE_WO_LOADING] : texts_[CONFIRM], std::string(), false);
}

// length counts 16-bit units, not bytes. A zero unit must come within it, and everything after
// that must be zero as well: "AB" ends at 2, and units 2 to 31 are checked.
void WiiSaveGame::VerifyNulTermination(const u8* text, u32 length) {
    u32 end = 0;
    while (end < length && ReadBig16(text + end * 2) != 0) ++end;
    QZ_ASSERT_MSG(end < length, "WiiSaveGame: banner text is not terminated");
    for (u32 i = end; i < length; ++i) QZ_ASSERT_MSG(ReadBig16(text + i * 2) == 0, "WiiSaveGame: banner text tail");
}

// Derives the number of icons from the length and then demands an exact fit: 0x84A0 gives two
// icons and passes, while 0x8000 also counts two but fails.
void WiiSaveGame::VerifyBannerFile(const ISaveBannerReader& reader) {
    const u32 length = reader.GetLength();
    const u8* data = reader.GetBuffer();
    u32 icons = 1;
    while (icons < kBannerMaxIcons && kBannerIconsStart + icons * kBannerIconSize < length) ++icons;
    QZ_ASSERT_MSG(data && length == kBannerIconsStart + icons * kBannerIconSize,
                  "WiiSaveGame: banner %s has a wrong length (%u)", bannerFileName_.c_str(), length);
    QZ_ASSERT_MSG(ReadBig32(data) == kBannerMagic, "WiiSaveGame: banner magic");
    // Only bits 0 and 4 may be set.
    QZ_ASSERT_MSG((ReadBig32(data + 4) & ~0x11u) == 0, "WiiSaveGame: banner flags");
    const u16 speeds = ReadBig16(data + 8);
    // Two bits for each icon, the first in the lowest pair: with two icons, 0x000F gives both a
    // speed and leaves the next pair at 0.
    for (u32 i = 0; i < icons; ++i) QZ_ASSERT_MSG(((speeds >> (2 * i)) & 3) != 0, "WiiSaveGame: icon %u speed", i);
    // Eight icons use up all 16 bits, so there is no further pair to look at.
    if (icons < kBannerMaxIcons) {
        QZ_ASSERT_MSG(((speeds >> (2 * icons)) & 3) == 0, "WiiSaveGame: speed after the last icon");
    }
    // Bytes 10 to 31, between the speeds and the title.
    for (u32 i = 10; i < kBannerTitle; ++i) QZ_ASSERT_MSG(data[i] == 0, "WiiSaveGame: banner reserved bytes");
    VerifyNulTermination(data + kBannerTitle, kBannerTextUnits);
    VerifyNulTermination(data + kBannerSubtitle, kBannerTextUnits);
}

}  // namespace SaveGame
}  // namespace QZCore
