#include "Core/CrossPlat/Scaleform/QZFileOpener.h"

#include <zlib.h>

#include <cstring>

#include "Core/CrossPlat/ByteStream/MemoryReader.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Memory/ZlibAlloc.h"
#include "Core/CrossPlat/Scaleform/QZFile.h"

namespace QZCore {
namespace Scaleform {

// ---- The opener ------------------------------------------------------------------------------------------

QZFileOpener::QZFileOpener(File::IFileSystem& fileSystem) : fileOpener_(new QZFileOpenerImpl(fileSystem)) {}

QZFileOpener::~QZFileOpener() { fileOpener_->Release(); }

void QZFileOpener::PreloadFile(const std::string& name, Thread::ITaskQueue* queue) {
    {
        std::lock_guard<std::mutex> lock(fileOpener_->fileMapMutex_);
        auto it = fileOpener_->fileMap.find(name);
        if (it != fileOpener_->fileMap.end()) {
            ++it->second.count;
            return;
        }
    }
    // The reader is made outside the lock: without a queue it reads the whole file at once.
    std::shared_ptr<ByteStream::IReaderMemoryMapped> reader(new ByteStream::WholeBufferedFileReader(
        fileOpener_->fileSystem_, name, queue, Memory::Policies::Normal()));
    std::lock_guard<std::mutex> lock(fileOpener_->fileMapMutex_);
    auto inserted = fileOpener_->fileMap.emplace(name, QZFileOpenerImpl::PreloadInfo{reader, 1});
    if (!inserted.second) ++inserted.first->second.count;
}

void QZFileOpener::UnloadFile(const std::string& name) {
    std::shared_ptr<ByteStream::IReaderMemoryMapped> last;
    std::lock_guard<std::mutex> lock(fileOpener_->fileMapMutex_);
    auto it = fileOpener_->fileMap.find(name);
    if (it == fileOpener_->fileMap.end()) return;
    if (--it->second.count == 0) {
        last = it->second.stream;
        fileOpener_->fileMap.erase(it);
    }
}

bool QZFileOpener::IsFilePreloaded(const std::string& name) const {
    std::lock_guard<std::mutex> lock(fileOpener_->fileMapMutex_);
    auto it = fileOpener_->fileMap.find(name);
    return it != fileOpener_->fileMap.end() && it->second.stream->IsReady();
}

// ---- The opener state ------------------------------------------------------------------------------------

QZFileOpener::QZFileOpenerImpl::QZFileOpenerImpl(File::IFileSystem& fileSystem) : fileSystem_(fileSystem) {
    fileSystem_.IncRefCount();
}

QZFileOpener::QZFileOpenerImpl::~QZFileOpenerImpl() { fileSystem_.DecRefCount(); }

SInt64 QZFileOpener::QZFileOpenerImpl::GetFileModifyTime(const char*) { return 0; }

GFile* QZFileOpener::QZFileOpenerImpl::OpenFileEx(const char* url, GFxLog*, SInt flags, SInt mode) {
    return OpenFile(url, flags, mode);
}

namespace {

// Inflates exactly `length` bytes into `dest` from the zlib stream; false when the stream is corrupt or
// yields fewer (or more) bytes.
bool InflateExactly(const u8* source, u64 sourceLength, u8* dest, u32 length) {
    z_stream z;
    std::memset(&z, 0, sizeof(z));
    Memory::SetZlibAllocator(z);
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(source);
    z.avail_in = sourceLength > 0xFFFFFFFFu ? 0xFFFFFFFFu : uInt(sourceLength);
    z.next_out = dest;
    z.avail_out = length;
    int result = inflate(&z, Z_FINISH);
    bool ok = result == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    return ok;
}

// True when the zlib stream yields exactly `length` bytes and ends there, found by inflating it into a small
// piece of memory over and over: the room for the whole is made only for a stream that holds it.
bool InflatesToExactly(const u8* source, u64 sourceLength, u32 length) {
    const u32 kPiece = 16384;
    u8* piece = static_cast<u8*>(Memory::Policies::Temp().Alloc(kPiece));
    z_stream z;
    std::memset(&z, 0, sizeof(z));
    Memory::SetZlibAllocator(z);
    if (inflateInit(&z) != Z_OK) {
        Memory::Policy::Free(piece);
        return false;
    }
    z.next_in = const_cast<Bytef*>(source);
    z.avail_in = sourceLength > 0xFFFFFFFFu ? 0xFFFFFFFFu : uInt(sourceLength);
    u64 got = 0;
    int result = Z_OK;
    while (result == Z_OK && got <= length) {
        z.next_out = piece;
        z.avail_out = kPiece;
        result = inflate(&z, Z_NO_FLUSH);
        got += kPiece - z.avail_out;
    }
    inflateEnd(&z);
    Memory::Policy::Free(piece);
    return result == Z_STREAM_END && got == length;
}

}  // namespace

GFile* QZFileOpener::QZFileOpenerImpl::OpenFile(const char* url, SInt, SInt) {
    std::string name(url ? url : "");
    ByteStream::IReaderMemoryMapped* reader = nullptr;
    std::shared_ptr<ByteStream::IReaderMemoryMapped> preload;
    {
        std::lock_guard<std::mutex> lock(fileMapMutex_);
        auto it = fileMap.find(name);
        if (it != fileMap.end() && it->second.stream->IsReady()) {
            preload = it->second.stream;
            reader = new ByteStream::MemoryReader(*preload);
        }
    }
    if (!reader) {
        reader = new ByteStream::WholeBufferedFileReader(fileSystem_, name, nullptr, Memory::Policies::Normal());
    }
    u64 length = reader->GetLength();
    const u8* bytes = static_cast<const u8*>(reader->GetBuffer());
    if (length > 8 && bytes && bytes[0] == 'C' && bytes[1] == 'W' && bytes[2] == 'S') {
        u32 total = u32(bytes[4]) | (u32(bytes[5]) << 8) | (u32(bytes[6]) << 16) | (u32(bytes[7]) << 24);
        // The stored length must leave room for data after the header, stay within what a movie may be and
        // within what the stream can inflate to; the stream must give exactly that many bytes (counted before
        // room is made for them). Anything else fails the open.
        if (total <= 8 || total > kMaxInflatedMovieLength || (total - 8) / kMaxMovieInflateRatio > length - 8 ||
            !InflatesToExactly(bytes + 8, length - 8, total - 8)) {
            delete reader;
            return nullptr;
        }
        u8* block = static_cast<u8*>(Memory::Policies::Temp().Alloc(total));
        std::memcpy(block, bytes, 8);
        block[0] = 'F';
        if (!InflateExactly(bytes + 8, length - 8, block + 8, total - 8)) {
            Memory::Policy::Free(block);
            delete reader;
            return nullptr;
        }
        delete reader;
        preload.reset();
        return new QZFile(name, new ByteStream::MemoryReader(block, total), block);
    }
    return new QZFile(name, reader, nullptr, preload);
}

// ---- Files -----------------------------------------------------------------------------------------------

QZFile::QZFile(const std::string& fileName, ByteStream::IReaderSeekable* file, void* zlibBuffer,
               std::shared_ptr<ByteStream::IReaderMemoryMapped> preload)
    : fileName_(fileName), file_(file), zlibBuffer_(zlibBuffer), lastError_(0), preload_(std::move(preload)) {}

QZFile::~QZFile() {
    delete file_;
    if (zlibBuffer_) Memory::Policy::Free(zlibBuffer_);
}

SInt64 QZFile::LTell() { return file_ ? SInt64(file_->GetPosition()) : 0; }
SInt64 QZFile::LGetLength() { return file_ ? SInt64(file_->GetLength()) : 0; }

SInt QZFile::Write(const UByte*, SInt) {
    lastError_ = Error_Access;
    return -1;
}

SInt QZFile::Read(UByte* buffer, SInt count) {
    if (count <= 0 || !file_) return count;
    SInt64 available = SInt64(file_->GetAvailableBytes());
    SInt n = SInt64(count) < available ? count : SInt(available);
    if (n > 0) file_->Read(buffer, u32(n));
    return n;
}

SInt QZFile::SkipBytes(SInt count) {
    if (count <= 0 || !file_) return count;
    SInt64 available = SInt64(file_->GetAvailableBytes());
    SInt n = SInt64(count) < available ? count : SInt(available);
    if (n > 0) file_->Skip(u32(n));
    return n;
}

SInt QZFile::BytesAvailable() { return file_ ? SInt(file_->GetAvailableBytes()) : 0; }

bool QZFile::Flush() {
    lastError_ = Error_Access;
    return false;
}

SInt64 QZFile::LSeek(SInt64 offset, SInt origin) {
    if (!file_) return 0;
    SInt64 length = SInt64(file_->GetLength());
    if (origin == Seek_Cur) offset += SInt64(file_->GetPosition());
    else if (origin == Seek_End) offset += length;
    if (offset < 0) offset = 0;
    else if (offset > length) offset = length;
    file_->SetPosition(u64(offset));
    return SInt64(file_->GetPosition());
}

bool QZFile::ChangeSize(SInt) {
    lastError_ = Error_Access;
    return false;
}

SInt QZFile::CopyFromStream(GFile*, SInt) {
    lastError_ = Error_Access;
    return -1;
}

bool QZFile::Close() {
    delete file_;
    file_ = nullptr;
    preload_.reset();
    return false;
}

}  // namespace Scaleform
}  // namespace QZCore
