#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"

#include <algorithm>
#include <cstring>

#include "ConsoleSdk/OS.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Util/Crc32.h"
#include "Core/CrossPlat/Util/Endianness.h"
#include "Core/Plat/SaveGame/Wii/NandWrapper.h"

namespace QZCore {
namespace File {

using SaveGame::NandReadWrapper;
using SaveGame::NandWrapper;
using SaveGame::NandWriteWrapper;

namespace {

// The part of [position, position + length) that lies inside a window of `size` bytes.
u32 Fitting(u64 position, u32 length, u32 size) {
    if (position >= size) return 0;
    u64 room = size - position;
    return length < room ? length : static_cast<u32>(room);
}

// The check value in the spare bytes: its tag and the CRC-32 of the files' bytes.
const u32 kCheckSize = 8;
// A damaged stored file is copied aside through a buffer of this many bytes at a time.
const u32 kCopyChunk = 16384;
const char kAsideSuffix[] = ".bad";

u32 FilesChecksum(const u8* image, u32 length) {
    Util::Crc32 crc(Util::Crc32::CRC32_KOOPMAN);
    crc.Update(image, length);
    return crc.GetValue();
}

}  // namespace

WiiWriteableFile::WiiWriteableFile(WiiWriteableFileSystem& owner, u8* buffer, u32 size, u32* held)
    : owner_(owner), buffer_(buffer), size_(size), held_(held) {}

WiiWriteableFile::~WiiWriteableFile() {}

u32 WiiWriteableFile::Write(const void* data, u32 length, u64 position) {
    u32 count = Fitting(position, length, size_);
    if (count == 0) return 0;
    Thread::ScopedLock lock(owner_.mutex_);
    std::memcpy(buffer_ + position, data, count);
    // What is written is the file's from now on.
    if (position + count > *held_) *held_ = static_cast<u32>(position + count);
    ++owner_.changeCount_;
    return count;
}

u64 WiiWriteableFile::GetLength() const {
    Thread::ScopedLock lock(owner_.mutex_);
    return *held_;
}

u32 WiiWriteableFile::Read(void* buffer, u32 length, u64 position) const {
    u32 count = Fitting(position, length, size_);
    if (count == 0) return 0;
    Thread::ScopedLock lock(owner_.mutex_);
    std::memcpy(buffer, buffer_ + position, count);
    return count;
}

WiiWriteableFileSystem::WiiWriteableFileSystem(const std::vector<FileStructureInfo>& files,
                                               const std::string& nandFileName, Thread::IScheduler& threadScheduler)
    : IWriteableFileSystem("WiiWriteableFileSystem"),
      buffer_(nullptr),
      bufferSize_(0),
      contentSize_(0),
      loadResult_(LOAD_NONE),
      nandFileName_(nandFileName),
      requiresCreation_(true),
      aborted_(false),
      unreadable_(false),
      changeCount_(0),
      storedChangeCount_(0),
      mutex_(threadScheduler, "WiiWriteableFileSystem") {
    u32 offset = 0;
    fileStructure_.reserve(files.size());
    for (const FileStructureInfo& info : files) {
        fileStructure_.push_back(FullFileStructureInfo(info, offset));
        heldLength_.push_back(info.fileSize);
        offset += info.fileSize;
    }
    contentSize_ = offset;
    bufferSize_ = static_cast<s32>((offset + 31) & ~31u);
    buffer_ = NandWrapper::AllocateBuffer(static_cast<u32>(bufferSize_));
}

WiiWriteableFileSystem::~WiiWriteableFileSystem() { NandWrapper::FreeBuffer(buffer_); }

bool WiiWriteableFileSystem::IsReady(Failure*) { return !requiresCreation_; }

const WiiWriteableFileSystem::FullFileStructureInfo* WiiWriteableFileSystem::Find(const std::string& name) const {
    if (requiresCreation_) return nullptr;
    for (const FullFileStructureInfo& info : fileStructure_) {
        if (info.fileName == name) return &info;
    }
    return nullptr;
}

IWriteableFile* WiiWriteableFileSystem::OpenWriteableFile(const std::string& name, bool) {
    const FullFileStructureInfo* info = Find(name);
    if (!info) return nullptr;
    u32* held = &heldLength_[static_cast<size_t>(info - fileStructure_.data())];
    return new WiiWriteableFile(*this, buffer_ + info->startOffset, info->fileSize, held);
}

bool WiiWriteableFileSystem::CreateFile(const std::string& name, bool) { return Find(name) != nullptr; }

bool WiiWriteableFileSystem::DeleteFile(const std::string&) { return false; }

void WiiWriteableFileSystem::CheckErrors(Exceptions::ExceptionQueue&, Locale::ITranslator*) {}

bool WiiWriteableFileSystem::FileExists(const std::string& name) const { return Find(name) != nullptr; }

IFile* WiiWriteableFileSystem::OpenFile(const std::string& name, bool flag) { return OpenWriteableFile(name, flag); }

void WiiWriteableFileSystem::CloseFile(IFile* file) { delete file; }

bool WiiWriteableFileSystem::DirectoryExists(const std::string& name) const {
    const std::string prefix = name + "/";
    for (const FullFileStructureInfo& info : fileStructure_) {
        if (info.fileName.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

void WiiWriteableFileSystem::ReadDirectory(const std::string& name, std::list<DirEntry>& entries) {
    const std::string prefix = name.empty() ? std::string() : name + "/";
    for (const FullFileStructureInfo& info : fileStructure_) {
        if (info.fileName.compare(0, prefix.size(), prefix) != 0) continue;
        DirEntry entry;
        size_t slash = info.fileName.find('/', prefix.size());
        entry.isDir = slash != std::string::npos;
        entry.name = entry.isDir ? info.fileName.substr(0, slash) : info.fileName;
        bool known = false;
        for (const DirEntry& e : entries) {
            if (e.isDir == entry.isDir && e.name == entry.name) {
                known = true;
                break;
            }
        }
        if (!known) entries.push_back(entry);
    }
}

IFileSystem* WiiWriteableFileSystem::CreateMountedFileSystem(const std::string&) const { return nullptr; }

void WiiWriteableFileSystem::DestroyMountedFileSystem(IFileSystem*) const {}

std::string WiiWriteableFileSystem::AsideName(const std::string& name) {
    const size_t room = NAND_MAX_NAME - (sizeof(kAsideSuffix) - 1);
    return name.substr(0, room) + kAsideSuffix;
}

bool WiiWriteableFileSystem::CheckValueHolds(const u8* image) const {
    const u32 spare = static_cast<u32>(bufferSize_) - contentSize_;
    const u8* tail = image + contentSize_;
    bool zero = true;
    for (u32 i = 0; i < spare; ++i) zero = zero && tail[i] == 0;
    // No check value (a file saved before there was one), or no room for one.
    if (zero || spare < kCheckSize) return true;
    for (u32 i = kCheckSize; i < spare; ++i) {
        if (tail[i] != 0) return false;
    }
    return Util::Endianness::ReadBig32(tail) == kCheckTag &&
           Util::Endianness::ReadBig32(tail + 4) == FilesChecksum(image, contentSize_);
}

bool WiiWriteableFileSystem::KeepAside(NandReadWrapper& file, const u8* head, u32 first) {
    NandWriteWrapper aside(AsideName(nandFileName_), NandWriteWrapper::CREATE_SAFE);
    if (!aside.Write(head, first)) return false;
    u8* chunk = NandWrapper::AllocateBuffer(kCopyChunk);
    bool copied = true;
    for (;;) {
        const u32 got = file.Read(chunk, kCopyChunk);
        if (got == 0) break;
        if (!aside.Write(chunk, got)) {
            copied = false;
            break;
        }
    }
    NandWrapper::FreeBuffer(chunk);
    // Close moves the copy into place only when every write went through.
    return aside.Close() && copied;
}

bool WiiWriteableFileSystem::Load() {
    const u32 size = static_cast<u32>(bufferSize_);
    LoadResult result = LOAD_UNREADABLE;
    u32 length = 0;
    bool checkFailed = false, asideFailed = false;
    std::vector<u32> held(heldLength_.size());
    NandWrapper::FileState state = NandWrapper::Query(nandFileName_);
    if (state == NandWrapper::FILE_MISSING) {
        result = LOAD_MISSING;
    } else if (state == NandWrapper::FILE_PRESENT) {
        NandReadWrapper file(nandFileName_);
        if (file.IsOpen()) {
            length = file.GetLength();
            const u32 want = length < size ? length : size;
            u8* incoming = NandWrapper::AllocateBuffer(size);
            if (file.Read(incoming, want) == want) {
                checkFailed = length == size && !CheckValueHolds(incoming);
                if (length == size && !checkFailed) {
                    result = LOAD_WHOLE;
                } else {
                    // Damaged: what it holds is taken once a copy of it is safe beside it (an empty file
                    // holds nothing to keep).
                    asideFailed = length > 0 && !KeepAside(file, incoming, want);
                    if (!asideFailed) result = LOAD_DAMAGED;
                }
                if (result == LOAD_WHOLE || result == LOAD_DAMAGED) {
                    for (size_t i = 0; i < held.size(); ++i) {
                        const FullFileStructureInfo& info = fileStructure_[i];
                        held[i] = want >= info.startOffset + info.fileSize ? info.fileSize
                                  : want > info.startOffset                ? want - info.startOffset
                                                                           : 0;
                    }
                    // The spare bytes are the store's, not the files'.
                    std::memset(incoming + contentSize_, 0, size - contentSize_);
                    Thread::ScopedLock lock(mutex_);
                    std::memcpy(buffer_, incoming, size);
                    std::copy(held.begin(), held.end(), heldLength_.begin());
                    storedChangeCount_ = changeCount_.load();
                }
            }
            NandWrapper::FreeBuffer(incoming);
        }
    }
    loadResult_ = result;
    const char* name = nandFileName_.c_str();
    switch (result) {
        case LOAD_WHOLE:
            requiresCreation_ = false;
            unreadable_ = false;
            return true;
        case LOAD_DAMAGED:
            // On storage, and replaced by the next save.
            if (length == 0) {
                OSReport("save: \"%s\" on the console storage is empty (%u bytes expected): it holds no records\n", name,
                         static_cast<unsigned>(size));
            } else if (checkFailed) {
                OSReport("save: \"%s\" on the console storage is damaged (its check value is wrong): kept aside as "
                         "\"%s\", its records read as they are\n", name, AsideName(nandFileName_).c_str());
            } else {
                OSReport("save: \"%s\" on the console storage is damaged (%u bytes, %u expected): kept aside as "
                         "\"%s\", its whole records kept\n", name, static_cast<unsigned>(length),
                         static_cast<unsigned>(size), AsideName(nandFileName_).c_str());
            }
            requiresCreation_ = false;
            unreadable_ = false;
            return true;
        case LOAD_MISSING:
            requiresCreation_ = true;
            unreadable_ = false;
            return false;
        case LOAD_NONE:
        case LOAD_UNREADABLE:
            break;
    }
    // The file is there but could not be read (or kept aside) this time: it is neither replaced nor used in
    // this run.
    OSReport(asideFailed
                 ? "save: \"%s\" on the console storage is damaged and could not be kept aside: left as it is, not "
                   "used in this run\n"
                 : "save: \"%s\" on the console storage could not be read: left as it is, not used in this run\n",
             name);
    requiresCreation_ = true;
    unreadable_ = true;
    return false;
}

bool WiiWriteableFileSystem::Save(bool create) {
    if (unreadable_) return false;
    if (!create && NandWrapper::Query(nandFileName_) == NandWrapper::FILE_MISSING) return false;
    const u32 size = static_cast<u32>(bufferSize_);
    u8* image = NandWrapper::AllocateBuffer(size);
    u64 changes = 0;
    {
        Thread::ScopedLock lock(mutex_);
        std::memcpy(image, buffer_, contentSize_);
        changes = changeCount_;
    }
    if (size - contentSize_ >= kCheckSize) {
        Util::Endianness::WriteBig32(image + contentSize_, kCheckTag);
        Util::Endianness::WriteBig32(image + contentSize_ + 4, FilesChecksum(image, contentSize_));
    }
    bool written = false;
    for (int attempt = 0; attempt < 2 && !written; ++attempt) {
        NandWriteWrapper file(nandFileName_, NandWriteWrapper::CREATE_SAFE);
        written = file.Write(image, size) && file.Close();
    }
    NandWrapper::FreeBuffer(image);
    if (written) {
        requiresCreation_ = false;
        if (changes > storedChangeCount_) storedChangeCount_ = changes;
    }
    return written;
}

void WiiWriteableFileSystem::Delete() {
    NandWrapper::Delete(nandFileName_);
    requiresCreation_ = true;
    unreadable_ = false;
}

}  // namespace File
}  // namespace QZCore
