/*
 * Keeps a fixed set of files in one memory buffer and stores them together as a container, in two
 * copies under two NAND names. Load takes the newest copy that passes its checks; open files then
 * read and write the buffer, and closing one that wrote makes Keep publish a snapshot. Save and
 * StoreKept write the published snapshot over the copy that is not the newest. No file can be
 * opened until Load or a creating Save has succeeded. The mutex guards the buffer, the held
 * lengths and the writer counts.
 */
#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"

#include <algorithm>
#include <cstdio>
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
    // The early return also keeps the subtraction below from wrapping. With a size of 100, 20
    // bytes at position 90 leave room for 10, and at position 100 for none.
    if (position >= size) return 0;
    u64 room = size - position;
    return length < room ? length : static_cast<u32>(room);
}

const u32 kBlockSize = 16384;
// A damaged stored copy is copied aside through a buffer of this many bytes at a time.
const u32 kCopyChunk = 16384;
// The aside names, used in turn: one of them is always free, and the one after it holds the oldest copy.
const char* const kAsideSuffixes[] = {".bad", ".ba2", ".ba3"};
const u32 kAsideNames = sizeof(kAsideSuffixes) / sizeof(kAsideSuffixes[0]);
static_assert(kAsideNames == QZCore::File::WiiWriteableFileSystem::kKeptCopies + 1, "one aside name stays free");

u32 Crc(const u8* bytes, u32 length) {
    Util::Crc32 crc(Util::Crc32::CRC32_KOOPMAN);
    crc.Update(bytes, length);
    return crc.GetValue();
}

// A length of 0 counts as all zero, so a trailer with no padding after it passes the padding test
// in Examine.
bool AllZero(const u8* bytes, u32 length) {
    for (u32 i = 0; i < length; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

// Generations in serial order: a later one wins even once the count has wrapped.
bool Newer(u32 generation, u32 than) { return static_cast<s32>(generation - than) > 0; }

}  // namespace

// What Examine found under one of the two names. Load may still lower the state and fills in
// keptAs. The struct owns its image and frees it, which is why it cannot be copied: two owners
// would free the same buffer.
struct WiiWriteableFileSystem::Copy {
    // DAMAGED means the bytes were read and are wrong, so the copy may be replaced once it is kept
    // aside. UNREADABLE means the storage did not deliver them, and a single such copy makes Load
    // leave both as they are.
    enum State { ABSENT, WHOLE, DAMAGED, UNREADABLE };
    Copy() : state(ABSENT), length(0), generation(0), unchecked(false), image(nullptr) {}
    ~Copy() { NandWrapper::FreeBuffer(image); }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
    // Damaged, or whole with bytes after its stored length: kept aside.
    bool Damaged(u32 size) const { return state == DAMAGED || (state == WHOLE && length != size); }

    State state;
    u32 length;  // on storage
    // Stays 0 for a copy without a trailer or with the first kind of trailer, as neither carries a
    // generation.
    u32 generation;
    bool unchecked;    // whole as written before the check value
    std::string why;   // what is wrong with a damaged copy, for the output
    u8* image;         // its first bytes, up to a stored copy's length
    // Name of the aside file; remains blank for a copy of length 0, which has no bytes to keep.
    std::string keptAs;
};

// The handle points straight into the owner's buffer and at its entry in heldLength_, so it must
// not outlive the owner.
WiiWriteableFile::WiiWriteableFile(WiiWriteableFileSystem& owner, u32 index, u8* buffer, u32 size, u32* held)
    : owner_(owner), index_(index), buffer_(buffer), size_(size), held_(held), writes_(0) {}

// Closing is what makes written data eligible for storing. A handle that only read returns at once
// and publishes nothing. The writer count has to drop before Keep runs, or Keep would still take
// this file from the previous snapshot.
WiiWriteableFile::~WiiWriteableFile() {
    if (writes_ == 0) return;
    Thread::ScopedLock lock(owner_.mutex_);
    --owner_.openWriters_[index_];
    owner_.keptCount_ += writes_;
    owner_.Keep();
}

// Bytes beyond the file's fixed size are dropped, and the return value tells how many were taken.
// The held length only grows: with 10 bytes held, 4 written at position 20 raise it to 24, and the
// bytes between keep what the buffer had there.
u32 WiiWriteableFile::Write(const void* data, u32 length, u64 position) {
    u32 count = Fitting(position, length, size_);
    if (count == 0) return 0;
    Thread::ScopedLock lock(owner_.mutex_);
    std::memcpy(buffer_ + position, data, count);
    // What is written is the file's from now on.
    if (position + count > *held_) *held_ = static_cast<u32>(position + count);
    ++owner_.changeCount_;
    // A handle counts as a writer from its first write, not from its opening, and only once
    // however often it writes.
    if (writes_++ == 0) ++owner_.openWriters_[index_];
    return count;
}

u64 WiiWriteableFile::GetLength() const {
    Thread::ScopedLock lock(owner_.mutex_);
    return *held_;
}

u32 WiiWriteableFile::Read(void* buffer, u32 length, u64 position) const {
    // The limit is the file's fixed size, not the held length, so a read may go beyond what
    // GetLength reports.
    u32 count = Fitting(position, length, size_);
    if (count == 0) return 0;
    Thread::ScopedLock lock(owner_.mutex_);
    std::memcpy(buffer, buffer_ + position, count);
    return count;
}

namespace {

// The stored length of a container whose files take `content` bytes: room for the trailer, a multiple of 32.
u32 StoredLength(u32 content) { return (content + WiiWriteableFileSystem::kTrailerSize + 31) & ~31u; }

// StoredLength adds the trailer to this sum and rounds up to 32: a total of 100 becomes 128, while
// 96 stays 96.
u32 ContentOf(const std::vector<WiiWriteableFileSystem::FileStructureInfo>& files) {
    u32 content = 0;
    for (const WiiWriteableFileSystem::FileStructureInfo& info : files) content += info.fileSize;
    return content;
}

}  // namespace

WiiWriteableFileSystem::WiiWriteableFileSystem(const std::vector<FileStructureInfo>& files,
                                               const std::string& nandFileName, Thread::IScheduler& threadScheduler)
    : IWriteableFileSystem("WiiWriteableFileSystem"),
      buffer_(nullptr),
      bufferSize_(static_cast<s32>(StoredLength(ContentOf(files)))),
      contentSize_(ContentOf(files)),
      loadResult_(LOAD_NONE),
      nandFileName_(nandFileName),
      names_{nandFileName, SecondName(nandFileName)},
      requiresCreation_(true),
      aborted_(false),
      unreadable_(false),
      acceptUnchecked_(true),
      contentCheck_(nullptr),
      newestGeneration_(0),
      newestCopy_(-1),
      unchecked_{{false}, {false}},
      changeCount_(0),
      keptCount_(0),
      storedChangeCount_(0),
      kept_(StoredLength(ContentOf(files))),
      mutex_(threadScheduler, "WiiWriteableFileSystem") {
    u32 offset = 0;
    fileStructure_.reserve(files.size());
    // The files lie back to back in the order given: sizes 100 and 50 get offsets 0 and 100, and
    // the trailer starts at 150. This order is part of the stored format, because a container
    // holds no names or offsets of its own.
    for (const FileStructureInfo& info : files) {
        fileStructure_.push_back(FullFileStructureInfo(info, offset));
        heldLength_.push_back(info.fileSize);
        openWriters_.push_back(0);
        offset += info.fileSize;
    }
    buffer_ = NandWrapper::AllocateBuffer(static_cast<u32>(bufferSize_));
}

WiiWriteableFileSystem::~WiiWriteableFileSystem() { NandWrapper::FreeBuffer(buffer_); }

bool WiiWriteableFileSystem::IsReady(Failure*) { return !requiresCreation_; }

// Gives null for every name while the container still has to be created, which also makes
// OpenWriteableFile, FileExists and CreateFile fail until then.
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
    // The position in fileStructure_ also selects the entries in heldLength_ and openWriters_, so
    // the three vectors must stay parallel. They must not grow after construction either, since
    // open files keep a pointer into heldLength_.
    const u32 index = static_cast<u32>(info - fileStructure_.data());
    return new WiiWriteableFile(*this, index, buffer_ + info->startOffset, info->fileSize, &heldLength_[index]);
}

// The set of files is fixed at construction, so nothing is created: success means that the name
// has its place in the container.
bool WiiWriteableFileSystem::CreateFile(const std::string& name, bool) { return Find(name) != nullptr; }

bool WiiWriteableFileSystem::DeleteFile(const std::string&) { return false; }

void WiiWriteableFileSystem::CheckErrors(Exceptions::ExceptionQueue&, Locale::ITranslator*) {}

bool WiiWriteableFileSystem::FileExists(const std::string& name) const { return Find(name) != nullptr; }

IFile* WiiWriteableFileSystem::OpenFile(const std::string& name, bool flag) { return OpenWriteableFile(name, flag); }

void WiiWriteableFileSystem::CloseFile(IFile* file) { delete file; }

bool WiiWriteableFileSystem::DirectoryExists(const std::string& name) const {
    // Directories exist only as prefixes of file names. The added slash keeps "ab/x" from counting
    // as content of "a".
    const std::string prefix = name + "/";
    for (const FullFileStructureInfo& info : fileStructure_) {
        if (info.fileName.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

// Adds to the list without clearing it, and names keep their path from the root. Files "a/x",
// "a/y" and "b" listed with an empty name give the directory "a" once and the file "b"; the search
// for a known entry drops the second "a".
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

std::string WiiWriteableFileSystem::SecondName(const std::string& name) {
    // One character is cut off only where the name has the full length, to leave room for the
    // digit. "save" gives "save2"; a full-length name that ends in 2 would give itself, so it gets
    // a 1 instead.
    const std::string base = name.substr(0, NAND_MAX_NAME - 1);
    return base + (base + "2" == name ? "1" : "2");
}

std::string WiiWriteableFileSystem::AsideName(const std::string& name, u32 slot) {
    const char* suffix = kAsideSuffixes[slot < kAsideNames ? slot : 0];
    // The name is shortened as far as needed for the suffix to fit within NAND_MAX_NAME.
    return name.substr(0, NAND_MAX_NAME - std::strlen(suffix)) + suffix;
}

bool WiiWriteableFileSystem::AllCopiesChecked() const {
    // A container that could not be read is left as it is: the save data's record of it stands.
    if (unreadable_) return !acceptUnchecked_;
    return !unchecked_[0] && !unchecked_[1];
}

// Builds the next snapshot, with mutex_ held by the caller. A file with an open writer is taken
// from the last published snapshot instead of the buffer, so a half-written file does not reach
// the storage. If A is being written when B is closed, the new snapshot has the new B and the old
// A.
void WiiWriteableFileSystem::Keep() {
    u8* next = kept_.Next();
    // Without a free buffer nothing is published now; the data stays in buffer_ for a later call.
    if (next == nullptr) return;
    const u8* published = kept_.Published();
    for (size_t i = 0; i < fileStructure_.size(); ++i) {
        const FullFileStructureInfo& info = fileStructure_[i];
        const u8* from = openWriters_[i] != 0 ? published : buffer_;
        std::memcpy(next + info.startOffset, from + info.startOffset, info.fileSize);
    }
    kept_.Publish(keptCount_);
}

// Reads one stored copy and judges it without changing the storage. The checks run from cheap to
// costly: presence, length, trailer, then the contents of each file.
void WiiWriteableFileSystem::Examine(const std::string& name, Copy& copy) {
    const u32 size = static_cast<u32>(bufferSize_);
    switch (NandWrapper::Query(name)) {
        case NandWrapper::FILE_MISSING:
            copy.state = Copy::ABSENT;
            return;
        case NandWrapper::FILE_UNREADABLE:
            copy.state = Copy::UNREADABLE;
            return;
        case NandWrapper::FILE_PRESENT:
            break;
    }
    NandReadWrapper file(name);
    // The file was there when queried, but the open can still fail; only a result saying that it
    // does not exist counts as absent.
    if (!file.IsOpen()) {
        copy.state = file.GetOpenResult() == NAND_RESULT_NOEXISTS ? Copy::ABSENT : Copy::UNREADABLE;
        return;
    }
    copy.length = file.GetLength();
    const u32 want = copy.length < size ? copy.length : size;
    // The buffer has the full size even for a shorter copy. The part that was not read is not
    // looked at, since such a copy is turned away by the length test below.
    copy.image = NandWrapper::AllocateBuffer(size);
    // The length was given, so a short read is the storage failing now, not a damaged copy.
    if (file.Read(copy.image, want) != want) {
        copy.state = Copy::UNREADABLE;
        return;
    }
    char length[48];
    std::snprintf(length, sizeof(length), "%u bytes, %u expected", static_cast<unsigned>(copy.length),
                  static_cast<unsigned>(size));
    // Set in advance, so that each return from here on reports damage; only passing every check
    // changes it to WHOLE.
    copy.state = Copy::DAMAGED;
    if (copy.length < size) {
        copy.why = copy.length == 0 ? "empty" : length;
        return;
    }
    // The trailer, in the spare bytes after the files'.
    const u8* tail = copy.image + contentSize_;
    // StoredLength makes this at least kTrailerSize, so the trailer reads below stay inside the
    // image.
    const u32 spare = size - contentSize_;
    if (AllZero(tail, spare)) {
        // An all-zero trailer is either a copy written without one or a copy whose trailer was
        // lost. This flag decides whether the first reading is still allowed.
        if (!acceptUnchecked_) {
            copy.why = "its check value is missing";
            return;
        }
        copy.unchecked = true;
    } else {
        // The trailer is three big-endian words: tag, generation and check value. The check covers
        // the files and the first two words, so a changed generation is noticed as well. The first
        // form has the check value of the files alone in the second word and 0 in the third.
        const u32 tag = Util::Endianness::ReadBig32(tail);
        const u32 check = Util::Endianness::ReadBig32(tail + 8);
        bool holds = AllZero(tail + kTrailerSize, spare - kTrailerSize);
        if (tag == kCheckTag) {
            holds = holds && check == Crc(copy.image, contentSize_ + 8);
            copy.generation = Util::Endianness::ReadBig32(tail + 4);
        } else {
            holds = holds && tag == kFirstCheckTag && Util::Endianness::ReadBig32(tail + 4) == Crc(copy.image, contentSize_) &&
                    check == 0;
        }
        if (!holds) {
            copy.why = "its check value is wrong";
            return;
        }
    }
    // Records the game never writes are damage however they were sealed.
    if (contentCheck_ != nullptr) {
        for (const FullFileStructureInfo& info : fileStructure_) {
            // The check function answers with a description of what is wrong, or an empty string
            // for good contents.
            const std::string wrong = contentCheck_(info.fileName, copy.image + info.startOffset, info.fileSize);
            if (!wrong.empty()) {
                copy.why = "\"" + info.fileName + "\" holds " + wrong;
                return;
            }
        }
    }
    copy.state = Copy::WHOLE;
    if (copy.length != size) copy.why = length;
}

// Copies a damaged file to one of the three aside names and returns that name, or an empty string
// with the reason in why. The file itself stays where it is; Load decides what becomes of it.
std::string WiiWriteableFileSystem::KeepAside(const std::string& name, u32 length, std::string* why) {
    // The aside names in turn: the free one after the newest kept copy takes the copy, and the one after it, the
    // oldest, gives way. A kept copy is never written over: with every name taken (a removal that failed), which
    // one is the oldest cannot be told, and none gives way.
    bool taken[kAsideNames];
    u32 count = 0;
    for (u32 i = 0; i < kAsideNames; ++i) {
        taken[i] = NandWrapper::Query(AsideName(nandFileName_, i)) != NandWrapper::FILE_MISSING;
        count += taken[i] ? 1 : 0;
    }
    if (count == kAsideNames) {
        *why = "every name for a kept copy is taken: \"" + AsideName(nandFileName_, 0) + "\", \"" +
               AsideName(nandFileName_, 1) + "\" and \"" + AsideName(nandFileName_, 2) + "\"";
        return std::string();
    }
    // Looks for a free name that follows a taken one in the ring. With .bad and .ba2 taken the
    // target is .ba3 and the oldest is .bad, which is removed to leave a free name for the next
    // time. With no name taken the target stays at .bad.
    u32 target = 0;
    for (u32 i = 0; i < kAsideNames; ++i) {
        if (!taken[i] && taken[(i + kAsideNames - 1) % kAsideNames]) target = i;
    }
    const u32 oldest = (target + 1) % kAsideNames;
    if (count >= kKeptCopies && taken[oldest]) {
        const std::string gone = AsideName(nandFileName_, oldest);
        if (!NandWrapper::Delete(gone)) {
            *why = "the oldest kept copy, \"" + gone + "\", could not be removed";
            return std::string();
        }
        OSReport("save: the oldest damaged copy of \"%s\", \"%s\", removed: %u are kept at most\n",
                 nandFileName_.c_str(), gone.c_str(), static_cast<unsigned>(kKeptCopies));
    }
    // At most the blocks a stored copy takes.
    const u32 limit = (static_cast<u32>(bufferSize_) + kBlockSize - 1) / kBlockSize * kBlockSize;
    // A file longer than this is cut. For a container of 20000 bytes the limit is two blocks,
    // 32768 bytes.
    const u32 wanted = length < limit ? length : limit;
    const std::string aside = AsideName(nandFileName_, target);
    NandReadWrapper file(name);
    NandWriteWrapper copy(aside, NandWriteWrapper::CREATE_SAFE);
    u8* chunk = NandWrapper::AllocateBuffer(kCopyChunk);
    u32 copied = 0;
    while (copied < wanted) {
        const u32 step = wanted - copied < kCopyChunk ? wanted - copied : kCopyChunk;
        const u32 got = file.Read(chunk, step);
        // Stopping early leaves copied below wanted, which the test after the loop reports as a
        // failure.
        if (got == 0 || !copy.Write(chunk, got)) break;
        copied += got;
    }
    NandWrapper::FreeBuffer(chunk);
    // Close moves the copy into place only when every write went through.
    if (copy.Close() && copied == wanted) return aside;
    *why = "the storage did not take the copy";
    return std::string();
}

// Works in a fixed order: examine both copies, keep the damaged ones aside, and only then repair
// or delete them and fill the buffer. Returns false if nothing is stored or something could not be
// read or kept aside. Damage alone still returns true, even with no whole copy left; loadResult_
// tells the cases apart.
bool WiiWriteableFileSystem::Load() {
    const u32 size = static_cast<u32>(bufferSize_);
    Copy copies[2];
    for (int i = 0; i < 2; ++i) Examine(names_[i], copies[i]);
    // A copy without a trailer is one an earlier version of the game wrote only as the single copy under the
    // container's own name (the first save since writes over both names): any other had its trailer zeroed.
    for (int i = 0; i < 2; ++i) {
        Copy& copy = copies[i];
        // So only the first name may hold a copy without a trailer, and only while the second is
        // absent.
        if (copy.state == Copy::WHOLE && copy.unchecked && (i != 0 || copies[1].state != Copy::ABSENT)) {
            copy.state = Copy::DAMAGED;
            copy.why = "its check value is missing";
        }
    }
    const char* name = nandFileName_.c_str();
    LoadResult result = LOAD_WHOLE;
    bool present = false;
    for (int i = 0; i < 2; ++i) {
        present = present || copies[i].state != Copy::ABSENT;
        if (copies[i].state == Copy::UNREADABLE && result != LOAD_UNREADABLE) {
            result = LOAD_UNREADABLE;
            OSReport(i == 0 ? "save: \"%s\" on the console storage could not be read: left as it is, not used in this run\n"
                            : "save: \"%s\" on the console storage, the second copy of \"%s\", could not be read: left as "
                              "it is, \"%s\" not used in this run\n",
                     names_[i].c_str(), name, name);
        }
    }
    if (result != LOAD_UNREADABLE) {
        // Each damaged copy is kept aside, a damaged one whose bytes are worth keeping before anything changes.
        for (int i = 0; i < 2 && result != LOAD_UNREADABLE; ++i) {
            // Copies without damage pass through here untouched. A failure to keep one aside turns
            // the whole result into LOAD_UNREADABLE, because the repair further down would destroy
            // the only copy of those bytes.
            Copy& copy = copies[i];
            if (!copy.Damaged(size)) continue;
            result = LOAD_DAMAGED;
            if (copy.length == 0) continue;
            std::string why;
            copy.keptAs = KeepAside(names_[i], copy.length, &why);
            if (copy.keptAs.empty()) {
                result = LOAD_UNREADABLE;
                OSReport("save: \"%s\" on the console storage is damaged and could not be kept aside (%s): left as "
                         "it is, \"%s\" not used in this run\n",
                         names_[i].c_str(), why.c_str(), name);
            }
        }
    }
    if (result == LOAD_UNREADABLE) {
        loadResult_ = result;
        requiresCreation_ = true;
        // Blocks Save and StoreKept from writing over the container until a later Load succeeds or
        // finds nothing, or Delete is called.
        unreadable_ = true;
        return false;
    }
    if (!present) {
        loadResult_ = LOAD_MISSING;
        requiresCreation_ = true;
        unreadable_ = false;
        return false;
    }
    // The newest whole copy.
    int newest = -1;
    for (int i = 0; i < 2; ++i) {
        if (copies[i].state != Copy::WHOLE) continue;
        // Equal generations keep the first copy. After a wrap, generation 0 beats 4294967295,
        // since the difference taken as a signed number is 1.
        if (newest < 0 || Newer(copies[i].generation, copies[newest].generation)) newest = i;
    }
    for (int i = 0; i < 2; ++i) {
        Copy& copy = copies[i];
        if (!copy.Damaged(size)) continue;
        const char* copyName = names_[i].c_str();
        if (copy.length == 0) {
            OSReport("save: \"%s\" on the console storage is empty (%u bytes expected)\n", copyName,
                     static_cast<unsigned>(size));
        } else if (copy.state == Copy::WHOLE) {
            OSReport("save: \"%s\" on the console storage is damaged (%s): kept aside as \"%s\", its first %u bytes "
                     "whole\n",
                     copyName, copy.why.c_str(), copy.keptAs.c_str(), static_cast<unsigned>(size));
        } else {
            OSReport("save: \"%s\" on the console storage is damaged (%s): kept aside as \"%s\"\n", copyName,
                     copy.why.c_str(), copy.keptAs.c_str());
        }
        // Told once: a damaged copy goes (what it held is kept aside); one whole in its first bytes is put right.
        if (copy.state == Copy::WHOLE) {
            // The copy is only too long, so it is written again from its image, cut to the
            // expected size.
            NandWriteWrapper whole(names_[i], NandWriteWrapper::CREATE_SAFE);
            whole.Write(copy.image, size);
            whole.Close();
        } else {
            NandWrapper::Delete(names_[i]);
        }
    }
    if (result == LOAD_DAMAGED) {
        if (newest >= 0) {
            OSReport("save: \"%s\": the records of its last whole copy are used (\"%s\", generation %u)\n", name,
                     names_[newest].c_str(), static_cast<unsigned>(copies[newest].generation));
        } else {
            OSReport("save: \"%s\": no whole copy is left, no record of it is used\n", name);
        }
    }
    {
        Thread::ScopedLock lock(mutex_);
        if (newest >= 0) {
            // The spare bytes are the store's, not the files'.
            std::memcpy(buffer_, copies[newest].image, contentSize_);
            std::memset(buffer_ + contentSize_, 0, size - contentSize_);
            for (size_t i = 0; i < heldLength_.size(); ++i) heldLength_[i] = fileStructure_[i].fileSize;
        } else {
            // Nothing that can be vouched for: the files hold nothing.
            std::memset(buffer_, 0, size);
            for (u32& held : heldLength_) held = 0;
        }
        // Setting both counts to the current change count marks the loaded state as already
        // stored, so StoreKept finds nothing to do until a writer is closed.
        keptCount_ = changeCount_.load();
        storedChangeCount_ = keptCount_.load();
        Keep();
    }
    newestGeneration_ = newest >= 0 ? copies[newest].generation : 0;
    newestCopy_ = newest;
    // Remembered so that StoreImage can replace such a copy as soon as a sealed one stands beside
    // it.
    for (int i = 0; i < 2; ++i) unchecked_[i] = copies[i].state == Copy::WHOLE && copies[i].unchecked;
    loadResult_ = result;
    requiresCreation_ = false;
    unreadable_ = false;
    return true;
}

// Seals the image in place and writes it under one of the two names. The tag and the generation
// must be in the trailer before the check value is computed, because it covers them.
bool WiiWriteableFileSystem::WriteCopy(u8* image, int target, u32 generation) {
    u8* tail = image + contentSize_;
    std::memset(tail, 0, static_cast<u32>(bufferSize_) - contentSize_);
    Util::Endianness::WriteBig32(tail, kCheckTag);
    Util::Endianness::WriteBig32(tail + 4, generation);
    Util::Endianness::WriteBig32(tail + 8, Crc(image, contentSize_ + 8));
    bool written = false;
    // A failed write is tried once more with a fresh wrapper.
    for (int attempt = 0; attempt < 2 && !written; ++attempt) {
        NandWriteWrapper file(names_[target], NandWriteWrapper::CREATE_SAFE);
        written = file.Write(image, static_cast<u32>(bufferSize_)) && file.Close();
    }
    if (!written) return false;
    // Updated only after success, so a failed write leaves the next attempt with the same target
    // and generation.
    newestGeneration_ = generation;
    newestCopy_ = target;
    unchecked_[target] = false;
    return true;
}

// The target is the copy that is not the newest, or the first if there is none. With copy 0 the
// newest at generation 7, copy 1 is written as 8, and copy 0 remains to fall back on if that
// fails.
bool WiiWriteableFileSystem::StoreImage(u8* image, u64 stamp) {
    const int target = newestCopy_ == 0 ? 1 : 0;
    if (!WriteCopy(image, target, newestGeneration_ + 1)) return false;
    // The stored count does not go back when an older snapshot is written.
    if (stamp > storedChangeCount_) storedChangeCount_ = stamp;
    // A copy without a trailer is not left beside one with it, where a zeroed trailer would look the same.
    if (unchecked_[1 - target]) WriteCopy(image, 1 - target, newestGeneration_ + 1);
    // The first write decides the result. The second one replaces a copy without a trailer, and by
    // then the data is already stored.
    return true;
}

// Stores the last published snapshot, so writes of files still open are not included. Without
// create it refuses a container that does not exist yet, and an unreadable one is refused in
// either case.
bool WiiWriteableFileSystem::Save(bool create) {
    if (unreadable_) return false;
    if (!create && requiresCreation_) return false;
    u8* image = NandWrapper::AllocateBuffer(static_cast<u32>(bufferSize_));
    u64 stamp = 0;
    {
        // The lock covers only the copying; the slow storage write runs on the private image, so
        // open files can go on meanwhile.
        Thread::ScopedLock lock(mutex_);
        std::memcpy(image, kept_.Published(), contentSize_);
        stamp = kept_.PublishedStamp();
    }
    const bool written = StoreImage(image, stamp);
    NandWrapper::FreeBuffer(image);
    if (written) requiresCreation_ = false;
    return written;
}

// Stores a snapshot only if its stamp is beyond what was last stored. A failed store leaves
// storedChangeCount_ as it was, so the next call tries again.
WiiWriteableFileSystem::KeptStore WiiWriteableFileSystem::StoreKept() {
    if (unreadable_ || aborted_ || requiresCreation_) return KEPT_NOTHING_NEW;
    u64 stamp = 0;
    u8* image = kept_.Freeze(stamp);
    if (stamp <= storedChangeCount_) return KEPT_NOTHING_NEW;
    return StoreImage(image, stamp) ? KEPT_STORED : KEPT_NOT_STORED;
}

// Both removals are tried even if the first fails. Copies kept aside remain, and files cannot be
// opened again before a successful Load or creating Save.
bool WiiWriteableFileSystem::Delete() {
    const bool first = NandWrapper::Delete(names_[0]);
    const bool second = NandWrapper::Delete(names_[1]);
    requiresCreation_ = true;
    unreadable_ = false;
    newestGeneration_ = 0;
    newestCopy_ = -1;
    unchecked_[0] = false;
    unchecked_[1] = false;
    return first && second;
}

}  // namespace File
}  // namespace QZCore
