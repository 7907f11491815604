#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"

#include <cstring>

#include "Core/CrossPlat/Memory/Policy.h"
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

}  // namespace

WiiWriteableFile::WiiWriteableFile(WiiWriteableFileSystem& owner, u8* buffer, u32 size)
    : owner_(owner), buffer_(buffer), size_(size) {}

WiiWriteableFile::~WiiWriteableFile() {}

u32 WiiWriteableFile::Write(const void* data, u32 length, u64 position) {
    u32 count = Fitting(position, length, size_);
    if (count == 0) return 0;
    Thread::ScopedLock lock(owner_.mutex_);
    std::memcpy(buffer_ + position, data, count);
    return count;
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
      nandFileName_(nandFileName),
      requiresCreation_(true),
      aborted_(false),
      unreadable_(false),
      mutex_(threadScheduler, "WiiWriteableFileSystem") {
    u32 offset = 0;
    fileStructure_.reserve(files.size());
    for (const FileStructureInfo& info : files) {
        fileStructure_.push_back(FullFileStructureInfo(info, offset));
        offset += info.fileSize;
    }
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
    return new WiiWriteableFile(*this, buffer_ + info->startOffset, info->fileSize);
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

bool WiiWriteableFileSystem::Load() {
    const u32 size = static_cast<u32>(bufferSize_);
    enum { LOADED, MISSING, WRONG_LENGTH, UNREADABLE } outcome = UNREADABLE;
    NandWrapper::FileState state = NandWrapper::Query(nandFileName_);
    if (state == NandWrapper::FILE_MISSING) {
        outcome = MISSING;
    } else if (state == NandWrapper::FILE_PRESENT) {
        NandReadWrapper file(nandFileName_);
        if (file.IsOpen()) {
            if (file.GetLength() != size) {
                outcome = WRONG_LENGTH;
            } else {
                u8* incoming = NandWrapper::AllocateBuffer(size);
                if (file.Read(incoming, size) == size) {
                    Thread::ScopedLock lock(mutex_);
                    std::memcpy(buffer_, incoming, size);
                    outcome = LOADED;
                }
                NandWrapper::FreeBuffer(incoming);
            }
        }
    }
    switch (outcome) {
        case LOADED:
            requiresCreation_ = false;
            unreadable_ = false;
            return true;
        case WRONG_LENGTH:
            // A file of another length is not ours to keep: it goes, and is created again.
            NandWrapper::Delete(nandFileName_);
            requiresCreation_ = true;
            unreadable_ = false;
            return false;
        case MISSING:
            requiresCreation_ = true;
            unreadable_ = false;
            return false;
        case UNREADABLE:
            break;
    }
    // The file is there but could not be read this time: it is neither replaced nor used in this run.
    requiresCreation_ = true;
    unreadable_ = true;
    return false;
}

bool WiiWriteableFileSystem::Save(bool create) {
    if (unreadable_) return false;
    if (!create && NandWrapper::Query(nandFileName_) == NandWrapper::FILE_MISSING) return false;
    const u32 size = static_cast<u32>(bufferSize_);
    u8* image = NandWrapper::AllocateBuffer(size);
    {
        Thread::ScopedLock lock(mutex_);
        std::memcpy(image, buffer_, size);
    }
    bool written = false;
    for (int attempt = 0; attempt < 2 && !written; ++attempt) {
        NandWriteWrapper file(nandFileName_, NandWriteWrapper::CREATE_SAFE);
        written = file.Write(image, size) && file.Close();
    }
    NandWrapper::FreeBuffer(image);
    if (written) requiresCreation_ = false;
    return written;
}

void WiiWriteableFileSystem::Delete() {
    NandWrapper::Delete(nandFileName_);
    requiresCreation_ = true;
    unreadable_ = false;
}

}  // namespace File
}  // namespace QZCore
