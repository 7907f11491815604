#pragma once
// The player's side of the file opener: the opener state installed on the player's loader and the file
// object it hands out. Only the media layer includes this (it sees the player kit's headers).
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Core/CrossPlat/Scaleform/QZFileOpener.h"
#include "FlashKit/GFile.h"
#include "FlashKit/GFxLoader.h"

namespace QZCore {
namespace ByteStream {
class IReaderSeekable;
}
namespace Scaleform {

// Compressed movies larger than this (uncompressed) are refused. What a movie may take of the kit's heap, its
// inflated body among it, is the kit's limit (8 MiB a movie); the body is inflated as the kit reads it.
const u32 kMaxInflatedMovieLength = 64u << 20;
// Deflate never packs more than 1032 bytes into one byte of its output: a compressed movie whose stored length
// is beyond what its stream can inflate to is refused before any memory is taken for it.
const u64 kMaxMovieInflateRatio = 1032;

class QZFileOpener::QZFileOpenerImpl : public GFxFileOpenerBase {
public:
    explicit QZFileOpenerImpl(File::IFileSystem& fileSystem);
    ~QZFileOpenerImpl() override;

    GFile* OpenFile(const char* url, SInt flags, SInt mode) override;
    SInt64 GetFileModifyTime(const char* url) override;
    GFile* OpenFileEx(const char* url, GFxLog* log, SInt flags, SInt mode) override;

    // The preloaded reader is shared with the files that read it in place: an unload while such a file is
    // open leaves the reader to the last of them.
    struct PreloadInfo {
        std::shared_ptr<ByteStream::IReaderMemoryMapped> stream;
        u32 count;
    };

    File::IFileSystem& fileSystem_;
    // Shared by the main thread (preloads, unloads) and the thread that opens movies: always under fileMapMutex_.
    std::map<std::string, PreloadInfo> fileMap;
    mutable std::mutex fileMapMutex_;
};

class QZFile : public GFile {
public:
    // Takes over `file` (for a compressed movie, a reader that inflates it as it is read); `preload` is kept
    // while the file reads it in place.
    QZFile(const std::string& fileName, ByteStream::IReaderSeekable* file,
           std::shared_ptr<ByteStream::IReaderMemoryMapped> preload = nullptr);
    ~QZFile() override;

    const char* GetFilePath() override { return fileName_.c_str(); }
    bool IsValid() override { return file_ != nullptr; }
    bool IsWritable() override { return false; }
    SInt Tell() override { return SInt(LTell()); }
    SInt64 LTell() override;
    SInt GetLength() override { return SInt(LGetLength()); }
    SInt64 LGetLength() override;
    SInt GetErrorCode() override { return lastError_; }
    SInt Write(const UByte*, SInt) override;
    SInt Read(UByte* buffer, SInt count) override;
    SInt SkipBytes(SInt count) override;
    SInt BytesAvailable() override;
    bool Flush() override;
    SInt Seek(SInt offset, SInt origin) override { return SInt(LSeek(SInt64(offset), origin)); }
    SInt64 LSeek(SInt64 offset, SInt origin) override;
    bool ChangeSize(SInt) override;
    SInt CopyFromStream(GFile*, SInt) override;
    bool Close() override;

private:
    std::string fileName_;
    ByteStream::IReaderSeekable* file_;
    SInt lastError_;
    std::shared_ptr<ByteStream::IReaderMemoryMapped> preload_;
};

}  // namespace Scaleform
}  // namespace QZCore
