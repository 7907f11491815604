#include "Core/Plat/SaveGame/Wii/NandWrapper.h"

#include <cstring>

#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/Plat/SaveGame/Wii/NandFatalErrors.h"

namespace QZCore {
namespace SaveGame {

namespace {

const char kTempDir[] = "/tmp";
const u8 kOwnerReadWrite = 0x30;
// Opens that fail for a reason other than a missing file are tried this many times in all.
const int kOpenAttempts = 3;
const u32 kBufferAlignment = 64;

s32 Checked(s32 result) {
    NandFatalErrors::CheckFatalError(result);
    return result;
}

}  // namespace

u8* NandWrapper::AllocateBuffer(u32 size) {
    u8* buffer = static_cast<u8*>(
        Memory::Policies::Normal().Alloc(size ? size : 1, Memory::IAllocator::NORMAL, kBufferAlignment));
    std::memset(buffer, 0, size);
    return buffer;
}

void NandWrapper::FreeBuffer(u8* buffer) { Memory::Policy::Free(buffer); }

std::string NandWrapper::GetHomePath() {
    char path[NAND_MAX_PATH + 1] = {};
    Checked(NANDGetHomeDir(path));
    return path;
}

bool NandWrapper::Exists(const std::string& name) { return Query(name) != FILE_MISSING; }

NandWrapper::FileState NandWrapper::Query(const std::string& name) {
    const std::string path = GetHomePath() + "/" + name;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        NANDFileInfo info = {};
        s32 result = Checked(NANDOpen(path.c_str(), &info, NAND_ACCESS_READ));
        if (result == NAND_RESULT_OK) {
            Checked(NANDClose(&info));
            return FILE_PRESENT;
        }
        if (result == NAND_RESULT_NOEXISTS) return FILE_MISSING;
    }
    return FILE_UNREADABLE;
}

bool NandWrapper::Delete(const std::string& name) {
    s32 result = Checked(NANDDelete((GetHomePath() + "/" + name).c_str()));
    return result == NAND_RESULT_OK || result == NAND_RESULT_NOEXISTS;
}

NandReadWrapper::NandReadWrapper(const std::string& name) {
    filePath_ = GetHomePath() + "/" + name;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        openResult_ = Checked(NANDOpen(filePath_.c_str(), &fileInfo_, NAND_ACCESS_READ));
        if (openResult_ == NAND_RESULT_OK || openResult_ == NAND_RESULT_NOEXISTS) break;
    }
    isOpen_ = openResult_ == NAND_RESULT_OK;
}

NandReadWrapper::~NandReadWrapper() {
    if (isOpen_) Checked(NANDClose(&fileInfo_));
}

u32 NandReadWrapper::GetLength() {
    if (!isOpen_) return 0;
    u32 length = 0;
    return Checked(NANDGetLength(&fileInfo_, &length)) == NAND_RESULT_OK ? length : 0;
}

u32 NandReadWrapper::Read(void* buffer, u32 length) {
    if (!isOpen_) return 0;
    u32 total = 0;
    while (total < length) {
        s32 got = Checked(NANDRead(&fileInfo_, static_cast<u8*>(buffer) + total, length - total));
        if (got <= 0) break;
        total += static_cast<u32>(got);
    }
    return total;
}

NandWriteWrapper::NandWriteWrapper(const std::string& name, OpenMode mode)
    : name_(name), isInTmpDir_(mode == CREATE_SAFE), writeFailed_(false), written_(false) {
    filePath_ = (isInTmpDir_ ? std::string(kTempDir) : GetHomePath()) + "/" + name;
    if (mode == CREATE_NEW || mode == CREATE_SAFE) {
        s32 result = Checked(NANDCreate(filePath_.c_str(), kOwnerReadWrite, 0));
        if (result == NAND_RESULT_EXISTS) {
            // A file in the way (left by an earlier attempt) would keep its old bytes past the new end.
            Checked(NANDDelete(filePath_.c_str()));
            Checked(NANDCreate(filePath_.c_str(), kOwnerReadWrite, 0));
        }
    }
    openResult_ = Checked(NANDOpen(filePath_.c_str(), &fileInfo_, NAND_ACCESS_WRITE));
    isOpen_ = openResult_ == NAND_RESULT_OK;
}

NandWriteWrapper::~NandWriteWrapper() { Close(); }

bool NandWriteWrapper::Write(const void* buffer, u32 length) {
    if (!isOpen_) return false;
    s32 put = Checked(NANDWrite(&fileInfo_, buffer, length));
    bool ok = put >= 0 && static_cast<u32>(put) == length;
    if (ok) {
        written_ = true;
    } else {
        writeFailed_ = true;
    }
    return ok;
}

bool NandWriteWrapper::Close() {
    if (!isOpen_) return false;
    isOpen_ = false;
    bool ok = Checked(NANDClose(&fileInfo_)) == NAND_RESULT_OK && !writeFailed_;
    if (!isInTmpDir_) return ok;
    if (ok && written_) {
        return Checked(NANDMove(filePath_.c_str(), GetHomePath().c_str())) == NAND_RESULT_OK;
    }
    Checked(NANDDelete(filePath_.c_str()));
    return false;
}

}  // namespace SaveGame
}  // namespace QZCore
