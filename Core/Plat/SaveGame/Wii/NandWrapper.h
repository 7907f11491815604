#pragma once
#include <string>
#include <vector>

#include "ConsoleSdk/NAND.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace File {
class WiiWriteableFileSystem;
}
namespace SaveGame {

// Access to the title's home directory on the console storage. Every storage result goes through
// NandFatalErrors::CheckFatalError before anything else looks at it.
class NandWrapper {
public:
    // What an attempt to open a stored file found. UNREADABLE: the file could not be opened for a reason
    // other than its absence (it may well be there).
    enum FileState {
        FILE_MISSING = 0,
        FILE_PRESENT = 1,
        FILE_UNREADABLE = 2,
    };

    static std::string GetHomePath();
    // True unless the file is known to be missing: a file that cannot be opened for another reason counts
    // as existing. Use Query where the difference matters.
    static bool Exists(const std::string& name);
    // Opens the file (retrying a failed open a few times) and tells what was found.
    static FileState Query(const std::string& name);
    // Deletes the file; true when it is gone (deleted, or not there at all).
    static bool Delete(const std::string& name);

    // The free-space question of the save game: can `dataSize` bytes of save data (0: none), every container
    // of `extraFiles` that must be created and `bannerSize` bytes of banner (0: none) be created? When the
    // answer is no, `blocksToFree` is the number of the console's 128 KiB blocks to free, or 0 when only file
    // entries are short.
    static bool CheckSpace(u32 dataSize, const std::vector<File::WiiWriteableFileSystem*>& extraFiles, u32 bannerSize,
                           u32& blocksToFree);

    // A zeroed buffer for the storage calls, which want their buffers aligned (to 64 bytes), from the Normal
    // policy; given back with FreeBuffer.
    static u8* AllocateBuffer(u32 size);
    static void FreeBuffer(u8* buffer);

protected:
    NandWrapper() : fileInfo_(), isOpen_(false), openResult_(NAND_RESULT_NOEXISTS) {}
    ~NandWrapper() {}
    NandWrapper(const NandWrapper&) = delete;
    NandWrapper& operator=(const NandWrapper&) = delete;

    std::string filePath_;
    NANDFileInfo fileInfo_;
    bool isOpen_;
    s32 openResult_;
};

// A stored file open for reading; closed by the destructor.
class NandReadWrapper : public NandWrapper {
public:
    explicit NandReadWrapper(const std::string& name);
    ~NandReadWrapper();

    bool IsOpen() const { return isOpen_; }
    // The result of the open call (0 when open).
    s32 GetOpenResult() const { return openResult_; }
    // 0 when not open or when the length cannot be read.
    u32 GetLength();
    // Reads up to `length` bytes from the current position, going on after a short read until the length is
    // reached or nothing more arrives; returns the bytes read (0 when not open).
    u32 Read(void* buffer, u32 length);
};

// A stored file open for writing.
class NandWriteWrapper : public NandWrapper {
public:
    enum OpenMode {
        OPEN_EXISTING = 0,  // the file in the home directory, written over from its start
        CREATE_NEW = 1,     // a new, empty file in the home directory (one left in the way is replaced)
        CREATE_SAFE = 2,    // a new, empty file under "/tmp", moved into the home directory by Close
    };

    NandWriteWrapper(const std::string& name, OpenMode mode);
    // Closes the file when Close was not called.
    ~NandWriteWrapper();

    bool IsOpen() const { return isOpen_; }
    // True when the whole buffer was written.
    bool Write(const void* buffer, u32 length);
    // Closes the file. For CREATE_SAFE, a file whose writes all succeeded is moved into the home directory,
    // taking the place of the file there in one step; after a failed write it is deleted instead, so the file
    // in the home directory is never replaced by a partial one. True when the file was closed (and moved into
    // place) and every write succeeded.
    bool Close();

private:
    std::string name_;
    bool isInTmpDir_;
    bool writeFailed_;
    bool written_;
};

}  // namespace SaveGame
}  // namespace QZCore
