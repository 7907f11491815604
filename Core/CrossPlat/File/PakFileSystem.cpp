/*
 * Serves files out of one packed archive that lies in another file system. The first lookup opens
 * the archive under a mutex, loads its directory area into memory and checks it in one walk. After
 * that, lookups follow offsets in the block without checking them again, so they depend on that
 * walk. Paths are lower-cased, resolved one component at a time to an entry offset, and turned
 * into a PakFile, which reads or inflates its data on demand. Mounted views share the root's block
 * and mutex and must be gone before the root is destroyed.
 */
#include "Core/CrossPlat/File/PakFileSystem.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "Core/CrossPlat/Memory/ZlibAlloc.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/File/DirEntryOrder.h"
#include "Core/CrossPlat/File/PakFormat.h"

namespace QZCore {
namespace File {

namespace Fmt = PakFormat;

namespace {

// Changes only the bytes A to Z and leaves others, such as UTF-8 sequences, as they are. The
// archive stores lower-case names in byte order, so the query has to be folded before it is
// compared.
std::string LowerPath(const std::string& path) {
    std::string out(path);
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'A' && u <= 'Z') c = static_cast<char>(u - 'A' + 'a');
    }
    return out;
}

// strcmp of a counted query against a NUL-terminated name.
int CompareName(const char* query, size_t length, const char* name) {
    for (size_t i = 0; i < length; ++i) {
        unsigned char q = static_cast<unsigned char>(query[i]);
        unsigned char n = static_cast<unsigned char>(name[i]);
        if (q != n) return q < n ? -1 : 1;
        // Both bytes are 0 here, so a NUL inside the query ends the comparison as it would in
        // strcmp. If only the name had ended, the line above would have returned, so the loop does
        // not read past the name's terminator.
        if (n == 0) return 0;
    }
    // The query is used up: it is equal if the name ends here too, else it is a prefix and sorts
    // first. "ab" against "abc" gives -1.
    return name[length] == 0 ? 0 : -1;
}

// Ranges with fewer entries than this are scanned one by one: 5 entries are scanned, 6 are halved.
const size_t kLinearSearchMax = 6;

// Deflate never packs more than 1032 bytes into one byte of its output.
const u64 kMaxInflateRatio = 1032;

}  // namespace

// One entry of the archive, read at explicit positions.
class PakFileSystem::PakFile : public IFile {
public:
    // Copies the entry's fields out of the block but keeps a reference to the volume, so the file
    // must be closed before the root file system is destroyed.
    PakFile(const Volume& volume, u32 entry)
        : volume_(volume),
          startOffset_(Fmt::Get64(&volume.block[entry + Fmt::kStartOffsetField], volume.bigEndian)),
          length_(Fmt::Get64(&volume.block[entry + Fmt::kLengthField], volume.bigEndian)),
          compressedLength_(Fmt::Get64(&volume.block[entry + Fmt::kCompressedLengthField], volume.bigEndian)),
          isCompressed_((volume.block[entry + Fmt::kFlagsField] & Fmt::kFlagCompressed) != 0) {}

    u64 GetLength() const override { return length_; }

    u32 Read(void* buffer, u32 bytesToRead, u64 fileOffset) const override {
        if (fileOffset >= length_ || bytesToRead == 0) return 0;
        // Cuts the request at the end of the entry: with a length of 100, asking for 20 bytes at
        // 90 gives 10. The result is at most bytesToRead, so the cast loses nothing.
        u32 count = static_cast<u32>(std::min<u64>(bytesToRead, length_ - fileOffset));
        if (!isCompressed_) return volume_.pakFile->Read(buffer, count, startOffset_ + fileOffset);
        return Inflate(static_cast<u8*>(buffer), count, fileOffset);
    }

private:
    // Inflates the entry from its start, dropping the first `skip` bytes, until `count` bytes are delivered,
    // the stream ends, its stored length is used up or the data turns out corrupt.
    u32 Inflate(u8* out, u32 count, u64 skip) const {
        // Each call starts a new stream at the entry's first byte, because no inflate state is
        // kept between reads. The cost of a read therefore grows with its offset, and reading
        // forward in small pieces inflates the beginning again every time.
        z_stream zs;
        std::memset(&zs, 0, sizeof(zs));
        Memory::SetZlibAllocator(zs);
        if (inflateInit(&zs) != Z_OK) return 0;
        std::unique_ptr<u8[]> input(new u8[kInflateChunk]);
        const u32 kScratch = 0x4000;
        std::unique_ptr<u8[]> scratch(skip ? new u8[kScratch] : nullptr);
        u64 consumed = 0;
        u32 delivered = 0;
        while (delivered < count) {
            if (zs.avail_in == 0) {
                if (consumed >= compressedLength_) break;
                // Asking for no more than is left of the compressed length keeps the reads out of
                // the data that follows this entry.
                u32 chunk = static_cast<u32>(std::min<u64>(kInflateChunk, compressedLength_ - consumed));
                u32 got = volume_.pakFile->Read(input.get(), chunk, startOffset_ + consumed);
                if (got == 0) break;
                consumed += got;
                zs.next_in = input.get();
                zs.avail_in = got;
            }
            // Unwanted bytes go to the scratch buffer, with the output space capped at what is
            // left to skip, so that the first wanted byte lands at out[0]. A skip of 40000 takes
            // at least three rounds, of up to 16384, 16384 and 7232 bytes.
            if (skip) {
                zs.next_out = scratch.get();
                zs.avail_out = static_cast<uInt>(std::min<u64>(skip, kScratch));
            } else {
                zs.next_out = out + delivered;
                zs.avail_out = count - delivered;
            }
            uInt before = zs.avail_out;
            int result = inflate(&zs, Z_NO_FLUSH);
            uInt produced = before - zs.avail_out;
            if (skip) {
                skip -= produced;
            } else {
                delivered += produced;
            }
            if (result == Z_STREAM_END) break;
            // Z_BUF_ERROR with no input left only means that zlib needs more, so the loop goes
            // round and refills. Other results end the read, and the bytes delivered so far are
            // still counted.
            if (result != Z_OK && !(result == Z_BUF_ERROR && zs.avail_in == 0)) break;
        }
        inflateEnd(&zs);
        return delivered;
    }

    const Volume& volume_;
    const u64 startOffset_;
    const u64 length_;
    const u64 compressedLength_;
    const bool isCompressed_;
};

// Touches nothing in the base file system; state 0 leaves the opening to the first call of
// EnsureOpen. The base is held by reference and must outlive this object.
PakFileSystem::PakFileSystem(IFileSystem& baseFileSystem, const std::string& pakName,
                             Thread::IScheduler& threadScheduler)
    : baseFileSystem_(baseFileSystem),
      pakName_(pakName),
      notFound_(false),
      volume_(nullptr),
      volumeRoot_(0),
      mutex_(new Thread::Mutex(threadScheduler, "PakFileSystem")),
      state_(0),
      nMountedSystems_(0),
      isMount_(false) {}

// Starts in state 1 because its maker has already found the root entry in an open archive. The
// volume and mutex are borrowed, not copied.
PakFileSystem::PakFileSystem(const PakFileSystem& maker, u32 rootEntry)
    : baseFileSystem_(maker.baseFileSystem_),
      pakName_(maker.pakName_),
      notFound_(false),
      volume_(maker.volume_),
      volumeRoot_(rootEntry),
      mutex_(maker.mutex_),
      state_(1),
      nMountedSystems_(0),
      isMount_(true) {}

PakFileSystem::~PakFileSystem() {
    // Views hold the same volume and mutex pointers, which would dangle once the root deletes
    // them. A view made from another view is counted by that view.
    QZ_ASSERT_MSG(nMountedSystems_ == 0, "PakFileSystem %s destroyed before its %u mounted views", pakName_.c_str(),
                  nMountedSystems_);
    if (isMount_) return;
    if (volume_) {
        if (volume_->pakFile) baseFileSystem_.CloseFile(volume_->pakFile);
        delete volume_;
    }
    delete mutex_;
}

bool PakFileSystem::IsOpen() const { return EnsureOpen(); }

bool PakFileSystem::EnsureOpen() const {
    // Once the archive is settled, callers leave here without the lock. The acquire pairs with the
    // release store below, so a thread that sees 1 also sees volume_ and volumeRoot_ filled in.
    // State 2 is final too: a failed opening is not tried again.
    int state = state_.load(std::memory_order_acquire);
    if (state != 0) return state == 1;
    Thread::ScopedLock lock(*mutex_);
    // Another thread may have finished the opening while this one waited for the mutex.
    if (state_.load(std::memory_order_relaxed) == 0) {
        bool ok = OpenArchive();
        notFound_ = !ok;
        state_.store(ok ? 1 : 2, std::memory_order_release);
    }
    return state_.load(std::memory_order_relaxed) == 1;
}

// Runs under the mutex. Checks the header, then the directory, and sets volume_ only when all of
// it holds; the first problem found closes the file and leaves volume_ null.
bool PakFileSystem::OpenArchive() const {
    IFile* file = baseFileSystem_.OpenFile(pakName_, false);
    if (!file) return false;
    std::unique_ptr<Volume> volume(new Volume);
    volume->pakFile = file;
    volume->fileLength = file->GetLength();
    const char* problem = nullptr;
    u8 header[Fmt::kHeaderSize];
    u32 total = 0;
    if (file->Read(header, Fmt::kHeaderSize, 0) != Fmt::kHeaderSize) {
        problem = "its header is cut short";
    } else {
        // The flag is a single byte, so it can be read before the byte order is known. The
        // multi-byte fields after it depend on it.
        volume->bigEndian = header[Fmt::kIsBigEndianField] != 0;
        total = Fmt::Get32(header + Fmt::kTotalHeaderSizeField, volume->bigEndian);
        if (Fmt::Get64(header + Fmt::kSignatureField, volume->bigEndian) != Fmt::kSignature) {
            problem = "its signature is wrong";
        } else if (total < Fmt::kHeaderSize || total > volume->fileLength) {
            problem = "its directory size is out of range";
        } else {
            // The block is read from offset 0, header included, so offsets stored in the archive
            // index it directly. The minimum size checked above also guarantees that the root
            // entry, bytes 24 to 71, is inside.
            volume->block.resize(total);
            if (file->Read(volume->block.data(), total, 0) != total) problem = "its directory is cut short";
        }
    }

    // Walk the whole directory once: every table, name and data range must lie inside the archive, every
    // table is reached once (no cycles), and directories come before files in each table.
    const std::vector<u8>& b = volume->block;
    bool big = volume->bigEndian;
    std::vector<u32> pending;
    std::set<u32> tablesSeen;
    u64 entriesSeen = 0;
    if (!problem) {
        if (!(b[Fmt::kRootField + Fmt::kFlagsField] & Fmt::kFlagDirectory)) problem = "its root is not a directory";
        pending.push_back(Fmt::kRootField);
    }
    while (!problem && !pending.empty()) {
        u32 e = pending.back();
        pending.pop_back();
        u32 name = Fmt::Get32(&b[e + Fmt::kNameField], big);
        // The terminator has to be inside the block as well, because CompareName and ReadDirectory
        // read names up to their NUL. Offset 0 means that the entry has no name.
        if (name && (name >= total || !std::memchr(&b[name], 0, total - name))) {
            problem = "a name lies outside the directory";
            break;
        }
        u8 flags = b[e + Fmt::kFlagsField];
        if (flags & Fmt::kFlagDirectory) {
            u32 nDir = Fmt::Get32(&b[e + Fmt::kNDirField], big);
            u32 nEntries = Fmt::Get32(&b[e + Fmt::kNEntriesField], big);
            u32 table = Fmt::Get32(&b[e + Fmt::kPEntriesField], big);
            // A lookup searches the first nDir children for directories: nDir may never exceed the count,
            // not even in an empty directory.
            if (nDir > nEntries) {
                problem = "a directory counts more sub-directories than entries";
                break;
            }
            if (nEntries == 0) continue;
            // The sum over all tables must fit in the block too: a 480-byte block allows at most
            // 10 entries in total. This bounds the walk even if tables at different offsets
            // overlap. The 64-bit products matter, since 0x10000000 entries of 48 bytes would wrap
            // to 0 in 32 bits.
            entriesSeen += nEntries;
            if (table == 0 || u64(table) + u64(nEntries) * Fmt::kEntrySize > total ||
                entriesSeen * Fmt::kEntrySize > total) {
                problem = "a child table lies outside the directory";
            } else if (!tablesSeen.insert(table).second) {
                problem = "a child table is reached twice";
            } else {
                for (u32 i = 0; i < nEntries && !problem; ++i) {
                    u32 child = table + i * Fmt::kEntrySize;
                    bool isDir = (b[child + Fmt::kFlagsField] & Fmt::kFlagDirectory) != 0;
                    // With nDir 2 of 5 entries, indexes 0 and 1 must be directories and 2 to 4
                    // files. FindEntry searches by these index ranges and does not look at the
                    // flags.
                    if (isDir != (i < nDir)) problem = "a child table mixes directories and files";
                    pending.push_back(child);
                }
            }
        } else {
            u64 start = Fmt::Get64(&b[e + Fmt::kStartOffsetField], big);
            u64 length = Fmt::Get64(&b[e + Fmt::kLengthField], big);
            // An uncompressed entry takes up its full length in the archive. For a compressed one
            // the claimed length is also held against the stored size below, by a division that
            // cannot overflow: 10 stored bytes may claim up to 11351, while 11352 / 1032 = 11 is
            // refused.
            u64 stored = (flags & Fmt::kFlagCompressed) ? Fmt::Get64(&b[e + Fmt::kCompressedLengthField], big) : length;
            // Subtracting after the first test avoids start + stored, which could wrap round and
            // pass.
            if (start > volume->fileLength || stored > volume->fileLength - start) {
                problem = "a file's data lies outside the archive";
            } else if ((flags & Fmt::kFlagCompressed) && length / kMaxInflateRatio > stored) {
                // More than a zlib stream of that size can ever inflate to; loading the entry whole would
                // ask for a block of memory that size first.
                problem = "a compressed file claims more than its data can hold";
            }
        }
    }
    if (problem) {
        std::fprintf(stderr, "PakFileSystem: %s is refused: %s\n", pakName_.c_str(), problem);
        // Volume does not close its file when deleted, so a refused archive has to be closed here.
        baseFileSystem_.CloseFile(file);
        return false;
    }
    // Ownership passes to volume_, which the root's destructor frees. EnsureOpen stores state 1
    // only after this.
    volume_ = volume.release();
    volumeRoot_ = Fmt::kRootField;
    return true;
}

// Searches the indexes from low up to but not including high and returns the block offset of the
// match. A return of 0 can mean none because a table in use does not start at offset 0. The
// halving needs the range sorted by lower-case name.
u32 PakFileSystem::FindInRange(u32 table, u32 low, u32 high, const char* name, size_t length) const {
    const std::vector<u8>& b = volume_->block;
    bool big = volume_->bigEndian;
    auto compareAt = [&](u32 index) {
        u32 nameOffset = Fmt::Get32(&b[table + index * Fmt::kEntrySize + Fmt::kNameField], big);
        const char* entryName = nameOffset ? reinterpret_cast<const char*>(&b[nameOffset]) : "";
        return CompareName(name, length, entryName);
    };
    // Callers pass low <= high, which holds since nDir does not exceed nEntries; otherwise this
    // unsigned difference would wrap.
    if (high - low < kLinearSearchMax) {
        for (u32 i = low; i < high; ++i) {
            if (compareAt(i) == 0) return table + i * Fmt::kEntrySize;
        }
        return 0;
    }
    while (low < high) {
        // For the range 0 to 7 the middle is 3; a smaller name continues in 0 to 3, a larger one
        // in 4 to 7.
        u32 middle = low + (high - low) / 2;
        int c = compareAt(middle);
        if (c == 0) return table + middle * Fmt::kEntrySize;
        if (c < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return 0;
}

// Walks down from this file system's root: "a/b/c.txt" finds directory a, then b among a's
// directories, then c.txt among b's files. The path must already be in lower case.
u32 PakFileSystem::FindEntry(const std::string& path, bool allowDirs) const {
    if (!EnsureOpen()) return 0;
    const std::vector<u8>& b = volume_->block;
    bool big = volume_->bigEndian;
    u32 current = volumeRoot_;
    size_t pos = 0;
    for (;;) {
        u32 nDir = Fmt::Get32(&b[current + Fmt::kNDirField], big);
        u32 nEntries = Fmt::Get32(&b[current + Fmt::kNEntriesField], big);
        u32 table = Fmt::Get32(&b[current + Fmt::kPEntriesField], big);
        size_t separator = path.find_first_of("/\\", pos);
        // Only a separator with something after it ends a directory component; a trailing one is
        // left to the last step.
        if (separator != std::string::npos && separator + 1 < path.size()) {
            current = FindInRange(table, 0, nDir, path.data() + pos, separator - pos);
            if (!current) return 0;
            pos = separator + 1;
            continue;
        }
        if (!allowDirs) {
            // A trailing separator stays part of the name, so "dir/" is never a file.
            return FindInRange(table, nDir, nEntries, path.data() + pos, path.size() - pos);
        }
        // A directory may be named with one trailing separator, so "dir/" finds the same entry as
        // "dir".
        size_t end = separator == std::string::npos ? path.size() : separator;
        return FindInRange(table, 0, nDir, path.data() + pos, end - pos);
    }
}

void PakFileSystem::CheckErrors(Exceptions::ExceptionQueue&, Locale::ITranslator*) {}

bool PakFileSystem::FileExists(const std::string& name) const { return DebugFileExists(name); }

bool PakFileSystem::DebugFileExists(const std::string& name) const { return FindEntry(LowerPath(name), false) != 0; }

IFile* PakFileSystem::OpenFile(const std::string& fileName, bool mustExist) {
    u32 entry = FindEntry(LowerPath(fileName), false);
    // An archive that could not be opened ends up here as well, so mustExist asserts for that too.
    if (!entry) {
        QZ_ASSERT_MSG(!mustExist, "Cannot open file %s", fileName.c_str());
        return nullptr;
    }
    // A non-zero entry implies that the archive is open, so volume_ is set. The caller returns the
    // object through CloseFile, which deletes it.
    return new PakFile(*volume_, entry);
}

void PakFileSystem::CloseFile(IFile* file) { delete file; }

bool PakFileSystem::DirectoryExists(const std::string& dirName) const {
    return FindEntry(LowerPath(dirName), true) != 0;
}

void PakFileSystem::ReadDirectory(const std::string& dirName, std::list<DirEntry>& dirList) {
    u32 dir = FindEntry(LowerPath(dirName), true);
    // Leaves the caller's list as it was when the directory is not found.
    if (!dir) return;
    const std::vector<u8>& b = volume_->block;
    bool big = volume_->bigEndian;
    u32 nEntries = Fmt::Get32(&b[dir + Fmt::kNEntriesField], big);
    u32 table = Fmt::Get32(&b[dir + Fmt::kPEntriesField], big);
    for (u32 i = 0; i < nEntries; ++i) {
        u32 child = table + i * Fmt::kEntrySize;
        u32 name = Fmt::Get32(&b[child + Fmt::kNameField], big);
        DirEntry entry;
        entry.isDir = (b[child + Fmt::kFlagsField] & Fmt::kFlagDirectory) != 0;
        if (name) entry.name = reinterpret_cast<const char*>(&b[name]);
        dirList.push_back(entry);
    }
    // Tables hold directories first but listings put files first, so the order has to be rebuilt.
    // The sort covers the whole list, including entries the caller had in it before.
    dirList.sort(DirEntryLess());
}

IFileSystem* PakFileSystem::CreateMountedFileSystem(const std::string& dirName) const {
    u32 dir = FindEntry(LowerPath(dirName), true);
    if (!dir) return nullptr;
    PakFileSystem* view = new PakFileSystem(*this, dir);
    // The view is handed out with one reference, which DestroyMountedFileSystem drops before
    // deleting it. The count is kept on this object, so the view must be given back to the same
    // maker.
    view->IncRefCount();
    ++nMountedSystems_;
    return view;
}

void PakFileSystem::DestroyMountedFileSystem(IFileSystem* fileSystem) const {
    if (!fileSystem) return;
    fileSystem->DecRefCount();
    delete fileSystem;
    --nMountedSystems_;
}

}  // namespace File
}  // namespace QZCore
