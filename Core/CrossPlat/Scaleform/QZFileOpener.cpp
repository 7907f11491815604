#include "Core/CrossPlat/Scaleform/QZFileOpener.h"

#include <zlib.h>

#include <cstring>

#include "Core/CrossPlat/ByteStream/MemoryReader.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Memory/Policy.h"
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

// zlib's state for a movie's stream comes from the Flash kit's heap in force where the kit opens the file
// (the movie's own, with its limit): null when it has no room, and zlib refuses the stream.
voidpf KitAlloc(voidpf, uInt items, uInt size) {
    const u64 n = u64(items) * size;
    return n > 0xFFFFFFFFu ? Z_NULL : GMemory::TryAlloc(UPInt(n));
}
void KitFree(voidpf, voidpf p) { GMemory::Free(p); }

// A compressed movie as the kit reads it: the header with the signature F, W, S, then the body inflated as
// it is read, straight into the reader's buffer. Nothing of the size of the movie is held here; a read
// backwards inflates again from the start. The stream must give exactly the stored length and end there:
// a read that would reach the end of a stream that gives less, more or damaged data delivers fewer bytes
// than asked (Failed() is then true).
class InflatingReader : public ByteStream::IReaderSeekable {
public:
    InflatingReader(ByteStream::IReaderMemoryMapped* source, u32 total) : source_(source), total_(total) {
        std::memcpy(header_, source_->GetBuffer(), 8);
        header_[0] = 'F';
        Restart();
    }
    ~InflatingReader() override {
        if (started_) inflateEnd(&z_);
        delete source_;
    }
    InflatingReader(const InflatingReader&) = delete;
    InflatingReader& operator=(const InflatingReader&) = delete;

    bool IsReady() const override { return true; }
    u64 GetLength() const override { return total_; }
    u64 GetPosition() const override { return position_; }
    void SetPosition(u64 position) override { position_ = position < total_ ? position : total_; }
    bool Failed() const { return failed_; }

    u32 Read(void* buffer, u32 length) override {
        u8* out = static_cast<u8*>(buffer);
        u32 done = 0;
        if (length > total_ - position_) length = u32(total_ - position_);
        while (done < length && position_ < 8) out[done++] = header_[position_++];
        if (done == length) return done;
        // The body from position_ - 8: inflated again from the start to go back, inflated and dropped to go on.
        if (position_ - 8 < inflated_) Restart();
        u8 drop[1024];
        while (!failed_ && inflated_ < position_ - 8) {
            const u64 skip = position_ - 8 - inflated_;
            Inflate(drop, u32(skip < sizeof(drop) ? skip : sizeof(drop)));
        }
        if (failed_) return done;
        const u32 got = Inflate(out + done, length - done);
        position_ += got;
        return done + got;
    }

private:
    void Restart() {
        if (started_) inflateEnd(&z_);
        std::memset(&z_, 0, sizeof(z_));
        z_.zalloc = KitAlloc;
        z_.zfree = KitFree;
        const u64 available = source_->GetLength() - 8;
        z_.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(source_->GetBuffer()) + 8);
        z_.avail_in = available > 0xFFFFFFFFu ? 0xFFFFFFFFu : uInt(available);
        started_ = inflateInit(&z_) == Z_OK;
        failed_ = !started_;
        ended_ = false;
        inflated_ = 0;
    }

    // Up to `length` more bytes of the body; fewer (and failed_) when the stream ends early, is damaged, runs
    // on past the stored length or its state finds no room.
    u32 Inflate(u8* dest, u32 length) {
        const u64 body = total_ - 8;
        z_.next_out = dest;
        z_.avail_out = length;
        while (z_.avail_out > 0 && !ended_) {
            const int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) ended_ = true;
            else if (rc != Z_OK) break;
        }
        u32 got = length - z_.avail_out;
        inflated_ += got;
        if (inflated_ > body || (inflated_ < body && z_.avail_out > 0)) failed_ = true;
        if (inflated_ == body && !ended_) {
            // The last byte is given only when the stream ends with it.
            u8 more;
            z_.next_out = &more;
            z_.avail_out = 1;
            const int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc != Z_STREAM_END || z_.avail_out == 0) failed_ = true;
            else ended_ = true;
        }
        if (failed_ && got > 0 && inflated_ >= body) {
            --got;
            --inflated_;
        }
        return got;
    }

    ByteStream::IReaderMemoryMapped* source_;
    const u64 total_;
    u8 header_[8];
    u64 position_ = 0;
    u64 inflated_ = 0;  // body bytes the stream has given since its start
    z_stream z_;
    bool started_ = false;
    bool ended_ = false;
    bool failed_ = false;
};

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
        // within what the stream can inflate to; anything else fails the open. The stream itself is checked
        // as it is read.
        if (total <= 8 || total > kMaxInflatedMovieLength || (total - 8) / kMaxMovieInflateRatio > length - 8) {
            delete reader;
            return nullptr;
        }
        return new QZFile(name, new InflatingReader(reader, total), preload);
    }
    return new QZFile(name, reader, preload);
}

// ---- Files -----------------------------------------------------------------------------------------------

QZFile::QZFile(const std::string& fileName, ByteStream::IReaderSeekable* file,
               std::shared_ptr<ByteStream::IReaderMemoryMapped> preload)
    : fileName_(fileName), file_(file), lastError_(0), preload_(std::move(preload)) {}

QZFile::~QZFile() { delete file_; }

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
    // A compressed movie's reader may deliver fewer (a damaged stream).
    if (n > 0) n = SInt(file_->Read(buffer, u32(n)));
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
