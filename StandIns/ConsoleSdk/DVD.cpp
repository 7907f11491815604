/*
 * Presents a host folder as a read-only virtual disc behind the DVD calls. Build scans the folder
 * into a flat table whose indexes serve as entry numbers, and gives files addresses on the disc; a
 * read turns an address range back into pieces of host files. DVDReadPrio copies on the calling
 * thread, while asynchronous commands are only queued and are carried out, callbacks included,
 * inside DVDGetDriveStatus, so the game has to keep polling it. The shared state lives in one Disc
 * guarded by its mutex, which is not recursive: code holding it must not call another function
 * that locks it.
 */
#include "ConsoleSdk/DVD.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/HostDisc.h"
#include "ConsoleSdk/HostMemory.h"
#include "ConsoleSdk/HostScript.h"
#include "ConsoleSdk/OS.h"

#ifndef TAVIMO_DEFAULT_DISC
#define TAVIMO_DEFAULT_DISC ""
#endif

namespace {

namespace fs = std::filesystem;

// Files start on the virtual disc after a reserved area, each at a 32 KiB boundary.
const uint64_t kFirstFileByte = 0x100000;
const uint64_t kFileAlign = 0x8000;
const int32_t kNoForcedState = INT_MIN;

// A file or directory. Its index in Disc::entries is its entry number, and index 0 is the root.
struct Entry {
    std::string name;
    // Key for sorting and lookup; name keeps the host's spelling for DVDReadDir.
    std::string lower;
    bool isDir = false;
    int32_t parent = -1;
    std::vector<uint32_t> children;  // sorted by lower-case name
    std::string hostPath;
    uint64_t size = 0;
    // The first file, at byte 0x100000, has 0x40000 here.
    uint32_t startAddr = 0;  // units of 4 bytes
    // Stays -1 until a read first needs the file.
    int fd = -1;
};

// A queued command. The pointers belong to the caller and must stay valid until DVDGetDriveStatus
// completes the command or DiscSetFolder drops it. For a disc check fileInfo is null.
struct Pending {
    bool isRead;
    DVDCommandBlock* block;
    DVDFileInfo* fileInfo;
};

struct Disc {
    std::mutex mutex;
    Host::ClockCondition inserted;
    bool built = false;
    // Set once a folder has been chosen, so that one given to DiscSetFolder, even an empty one, is
    // not replaced by the setting.
    bool hasFolder = false;
    std::string folder;
    std::vector<Entry> entries;
    // Indexes of files in rising startAddr order, which the binary search in MapRange needs.
    std::vector<uint32_t> filesByAddr;
    bool isInserted = true;
    int32_t forcedState = kNoForcedState;
    // Reads being copied with the mutex released; they make DVDGetDriveStatus report busy to other
    // threads.
    int syncReadsInFlight = 0;
    std::deque<Pending> pending;
    uint64_t readCount = 0;
};

Disc& TheDisc() {
    static Disc disc;
    return disc;
}

// Changes ASCII letters only, whatever the locale; bytes of other characters stay as they are.
std::string Lower(const std::string& s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

void CloseFiles(Disc& d) {
    for (Entry& e : d.entries) {
        if (e.fd >= 0) ::close(e.fd);
        e.fd = -1;
    }
}

// Works in three passes: append this directory's children to the table, give its files addresses
// in name order, then descend. A directory's own files therefore lie on the disc before those of
// its subdirectories.
void ScanDir(Disc& d, uint32_t index, uint64_t& nextByte) {
    std::error_code ec;
    // Collected apart from the entry, because push_back on d.entries can move the entries in
    // memory.
    std::vector<uint32_t> children;
    for (fs::directory_iterator it(d.entries[index].hostPath, ec), end; !ec && it != end; it.increment(ec)) {
        // Links are left out: nothing reachable through the disc may lie outside its folder.
        fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        bool isDir = fs::is_directory(st);
        if (!isDir && !fs::is_regular_file(st)) continue;
        Entry e;
        e.name = it->path().filename().string();
        e.lower = Lower(e.name);
        e.isDir = isDir;
        e.parent = static_cast<int32_t>(index);
        e.hostPath = it->path().string();
        if (!isDir) e.size = fs::file_size(it->path(), ec);
        // A file whose size can't be read is skipped; the error is cleared because the loop would
        // otherwise stop on it.
        if (ec) {
            ec.clear();
            continue;
        }
        children.push_back(static_cast<uint32_t>(d.entries.size()));
        d.entries.push_back(std::move(e));
    }
    std::sort(children.begin(), children.end(),
              [&d](uint32_t a, uint32_t b) { return d.entries[a].lower < d.entries[b].lower; });
    d.entries[index].children = children;
    for (uint32_t c : children) {
        Entry& e = d.entries[c];
        if (e.isDir) continue;
        // The start must fit 32 bits in units of 4 bytes, which puts the limit at 16 GiB.
        if (nextByte / 4 > UINT32_MAX) {
            OSReport("DVD: the disc folder is too large; %s is left out\n", e.hostPath.c_str());
            continue;
        }
        e.startAddr = static_cast<uint32_t>(nextByte / 4);
        // Rounds up to whole 32 KiB blocks: 40000 bytes take 65536. An empty file still takes one
        // block, so no two files share a start address.
        nextByte += (std::max<uint64_t>(e.size, 1) + kFileAlign - 1) / kFileAlign * kFileAlign;
        d.filesByAddr.push_back(c);
    }
    for (uint32_t c : children) {
        if (d.entries[c].isDir) ScanDir(d, c, nextByte);
    }
}

// Called with the mutex held.
void Build(Disc& d) {
    // Does nothing until DiscSetFolder clears the flag, so callers can run it first thing and need
    // not rely on DVDInit.
    if (d.built) return;
    if (!d.hasFolder) {
        d.folder = Host::Setting("DISC", TAVIMO_DEFAULT_DISC);
        d.hasFolder = true;
    }
    // Must come before the clear, since the entries hold the descriptors to close.
    CloseFiles(d);
    d.entries.clear();
    d.filesByAddr.clear();
    Entry root;
    // The root exists even without a folder, so Lookup can always start at entry 0.
    root.isDir = true;
    root.hostPath = d.folder.empty() ? std::string() : d.folder;
    d.entries.push_back(root);
    uint64_t nextByte = kFirstFileByte;
    if (!d.folder.empty()) ScanDir(d, 0, nextByte);
    std::sort(d.filesByAddr.begin(), d.filesByAddr.end(),
              [&d](uint32_t a, uint32_t b) { return d.entries[a].startAddr < d.entries[b].startAddr; });
    d.built = true;
}

// Walks from the root, ignoring case and taking either slash as separator. Empty components and
// "." are skipped, so "/Data//a.bin" equals "data/a.bin" and an empty path gives the root, 0. A
// null path, ".." or an unknown name gives -1. Needs the mutex held.
int32_t Lookup(Disc& d, const char* path) {
    if (!path) return -1;
    uint32_t current = 0;
    const char* p = path;
    while (*p) {
        const char* q = p;
        while (*q && *q != '/' && *q != '\\') ++q;
        std::string component(p, q);
        p = *q ? q + 1 : q;
        if (component.empty() || component == ".") continue;
        if (component == "..") return -1;
        const Entry& dir = d.entries[current];
        if (!dir.isDir) return -1;
        std::string lower = Lower(component);
        // Relies on the children being sorted by the same lower-case key. Of names that differ
        // only in case, just the first in that order is found.
        auto it = std::lower_bound(dir.children.begin(), dir.children.end(), lower,
                                   [&d](uint32_t c, const std::string& key) { return d.entries[c].lower < key; });
        if (it == dir.children.end() || d.entries[*it].lower != lower) return -1;
        current = *it;
    }
    return static_cast<int32_t>(current);
}

// Descriptor of a file for reading, opened once per disc set-up. Called with the mutex held.
int FileDescriptor(Entry& e) {
    // A failed open leaves -1, so the next read tries again.
    if (e.fd < 0) e.fd = ::open(e.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    return e.fd;
}

// A stretch of one file that a read covers (kept in the host's memory: reads come from the game's threads).
struct Piece {
    int fd;
    uint64_t fileOffset;
    // Counted from the start of the read's buffer, whereas fileOffset counts from the start of the
    // file.
    uint64_t destOffset;
    uint64_t length;
};

// The parts of files that a stretch of the virtual disc covers. Called with the mutex held.
Host::HostVector<Piece> MapRange(Disc& d, uint64_t byteAddr, uint64_t length) {
    Host::HostVector<Piece> pieces;
    uint64_t end = byteAddr + length;
    auto it = std::upper_bound(d.filesByAddr.begin(), d.filesByAddr.end(), byteAddr,
                               [&d](uint64_t a, uint32_t f) { return a < uint64_t(d.entries[f].startAddr) * 4; });
    // The search gives the first file starting after byteAddr; the one before it may contain
    // byteAddr. With files at 0x100000 and 0x108000, address 0x104000 finds the second and steps
    // back to the first.
    if (it != d.filesByAddr.begin()) --it;
    for (; it != d.filesByAddr.end(); ++it) {
        Entry& e = d.entries[*it];
        uint64_t fStart = uint64_t(e.startAddr) * 4;
        if (fStart >= end) break;
        uint64_t fEnd = fStart + e.size;
        uint64_t from = std::max(fStart, byteAddr);
        uint64_t to = std::min(fEnd, end);
        // Nothing overlaps when the read begins in the padding behind this file.
        if (from >= to) continue;
        int fd = FileDescriptor(e);
        // Without a piece, ReadPieces fills this file's range with zeros.
        if (fd < 0) continue;
        // For a 100-byte file at 0x100000, a read of 96 bytes from 0x100020 gives fileOffset 32,
        // destOffset 0 and length 68; the other 28 bytes are padding.
        pieces.push_back(Piece{fd, from - fStart, from - byteAddr, to - from});
    }
    return pieces;
}

// Pieces come in disc order. Only what no file covers (the padding between files, a file cut short on the
// host) is zero-filled; the rest is read straight into place.
void ReadPieces(const Host::HostVector<Piece>& pieces, void* dest, uint64_t length) {
    char* out = static_cast<char*>(dest);
    uint64_t filled = 0;  // everything before is written
    for (const Piece& p : pieces) {
        if (p.destOffset > filled) std::memset(out + filled, 0, p.destOffset - filled);
        uint64_t done = 0;
        // pread may return less than asked, hence the loop. It takes an explicit position, so
        // threads sharing a descriptor don't disturb each other.
        while (done < p.length) {
            ssize_t n =
                ::pread(p.fd, out + p.destOffset + done, p.length - done, static_cast<off_t>(p.fileOffset + done));
            if (n <= 0) break;
            done += static_cast<uint64_t>(n);
        }
        if (done < p.length) std::memset(out + p.destOffset + done, 0, p.length - done);
        filled = std::max(filled, p.destOffset + p.length);
    }
    if (filled < length) std::memset(out + filled, 0, length - filled);
}

bool ValidRead(const DVDFileInfo* fileInfo, const void* addr, int32_t length, int32_t offset) {
    if (!fileInfo || !addr || length < 0 || offset < 0) return false;
    if ((reinterpret_cast<uintptr_t>(addr) & 31) != 0 || (length & 31) != 0 || (offset & 3) != 0) {
        OSReport("DVD: misaligned read (buffer %p, length %d, offset %d)\n", addr, length, offset);
        return false;
    }
    // Lengths are multiples of 32, so a read may run to the file size rounded up to 32: a 100-byte
    // file can be read to byte 128.
    uint64_t limit = (uint64_t(fileInfo->length) + 31) & ~uint64_t(31);
    // Added in 64 bits, so that large offsets and lengths can't overflow.
    if (uint64_t(offset) + uint64_t(length) > limit) {
        OSReport("DVD: read of %d bytes at %d runs past the file (%u bytes)\n", length, offset, fileInfo->length);
        return false;
    }
    return true;
}

}  // namespace

namespace Host {

std::string DiscFolder() {
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    Build(d);
    return d.folder;
}

// Starts over with a new, inserted disc. Queued commands are dropped without running their
// callbacks, and files must be opened again, since a DVDFileInfo holds an address from the old
// layout.
void DiscSetFolder(const std::string& folder) {
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.folder = folder;
    d.hasFolder = true;
    d.built = false;
    d.isInserted = true;
    d.forcedState = kNoForcedState;
    d.pending.clear();
    d.readCount = 0;
    Build(d);
    d.inserted.NotifyAll();
}

// Queued reads stay in the queue and new synchronous reads block until the disc is back; a read
// already being copied runs to its end.
void DiscEject() {
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.isInserted = false;
}

void DiscInsert() {
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.isInserted = true;
    // Wakes threads blocked in DVDReadPrio. Queued reads go on at the next DVDGetDriveStatus.
    d.inserted.NotifyAll();
}

bool DiscIsInserted() {
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.isInserted;
}

// Replaces only the value DVDGetDriveStatus returns; commands still complete as the real disc
// state allows.
void DiscSetDriveState(int32_t state) {
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.forcedState = state;
}

void DiscClearDriveState() { DiscSetDriveState(kNoForcedState); }

uint64_t DiscReadCount() {
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.readCount;
}

}  // namespace Host

extern "C" {

// May be called repeatedly: the static subscribes once, and Build returns early when the table
// exists.
void DVDInit(void) {
    // The host script's "disc eject" and "disc insert" reach the drive from here on.
    static const int subscription = Host::ScriptPlayer::Instance().Subscribe("disc", [](const Host::ScriptCommand& c) {
        if (c.Word(0) == "eject") Host::DiscEject();
        if (c.Word(0) == "insert") Host::DiscInsert();
    });
    (void)subscription;
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    Build(d);
}

// Only copies address and length from the table; the host file is opened by the first read.
BOOL DVDFastOpen(int32_t entryNum, DVDFileInfo* fileInfo) {
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    Build(d);
    if (!fileInfo || entryNum < 0 || uint32_t(entryNum) >= d.entries.size()) return FALSE;
    const Entry& e = d.entries[entryNum];
    // DVDFileInfo holds the length in 32 bits, so larger files are refused.
    if (e.isDir || e.size > UINT32_MAX) return FALSE;
    std::memset(fileInfo, 0, sizeof(*fileInfo));
    fileInfo->startAddr = e.startAddr;
    fileInfo->length = static_cast<uint32_t>(e.size);
    return TRUE;
}

BOOL DVDOpen(const char* fileName, DVDFileInfo* fileInfo) {
    int32_t entry;
    {
        // This scope releases the mutex before DVDFastOpen, which locks it again.
        Disc& d = TheDisc();
        std::lock_guard<std::mutex> lock(d.mutex);
        Build(d);
        entry = Lookup(d, fileName);
    }
    if (entry < 0) return FALSE;
    return DVDFastOpen(entry, fileInfo);
}

// Nothing to release: descriptors belong to the entry table and stay open for later reads.
BOOL DVDClose(DVDFileInfo* fileInfo) { return fileInfo ? TRUE : FALSE; }

int32_t DVDReadPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, int32_t) {
    if (!ValidRead(fileInfo, addr, length, offset)) return DVD_RESULT_FATAL_ERROR;
    Disc& d = TheDisc();
    Host::HostVector<Piece> pieces;
    {
        std::unique_lock<std::mutex> lock(d.mutex);
        Build(d);
        // Blocks while the disc is out. DiscInsert needs the same mutex to end the wait, so the
        // lock is passed in.
        d.inserted.Wait(lock, [&d] { return d.isInserted; });
        ++d.syncReadsInFlight;
        pieces = MapRange(d, uint64_t(fileInfo->startAddr) * 4 + uint64_t(offset), uint64_t(length));
    }
    // Copied without the mutex, so other threads can poll the drive meanwhile.
    ReadPieces(pieces, addr, uint64_t(length));
    std::lock_guard<std::mutex> lock(d.mutex);
    --d.syncReadsInFlight;
    ++d.readCount;
    return length;
}

// Checks and queues the read but moves no data. The buffer and fileInfo must stay valid until a
// poll completes it.
BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t) {
    if (!ValidRead(fileInfo, addr, length, offset)) return FALSE;
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    Build(d);
    fileInfo->cb.addr = addr;
    fileInfo->cb.length = static_cast<uint32_t>(length);
    fileInfo->cb.offset = static_cast<uint32_t>(offset);
    fileInfo->cb.state = DVD_STATE_BUSY;
    fileInfo->callback = callback;
    d.pending.push_back(Pending{true, &fileInfo->cb, fileInfo});
    return TRUE;
}

BOOL DVDCheckDiskAsync(DVDCommandBlock* block, DVDCBCallback callback) {
    if (!block) return FALSE;
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    block->callback = callback;
    block->state = DVD_STATE_BUSY;
    d.pending.push_back(Pending{false, block, nullptr});
    return TRUE;
}

// Besides reporting the state, this is where queued commands are carried out, on the polling
// thread.
int32_t DVDGetDriveStatus(void) {
    Disc& d = TheDisc();
    struct Done {
        Pending p;
        int32_t result;
    };
    std::vector<Done> done;
    {
        // Complete the commands given before this poll. Reads wait for the disc; checks answer at once.
        std::lock_guard<std::mutex> lock(d.mutex);
        Build(d);
        // The count is fixed first, so reads put back are not visited twice. With the disc out, a
        // queue of read A, check, read B becomes A, B, in the same order.
        size_t n = d.pending.size();
        for (size_t i = 0; i < n; ++i) {
            Pending p = d.pending.front();
            d.pending.pop_front();
            if (p.isRead) {
                if (!d.isInserted) {
                    d.pending.push_back(p);
                    continue;
                }
                Host::HostVector<Piece> pieces =
                    MapRange(d, uint64_t(p.fileInfo->startAddr) * 4 + p.block->offset, p.block->length);
                ReadPieces(pieces, p.block->addr, p.block->length);
                ++d.readCount;
                p.block->transferred = p.block->length;
                done.push_back(Done{p, static_cast<int32_t>(p.block->length)});
            } else {
                done.push_back(Done{p, d.isInserted ? DVD_CHECK_GAME_DISC : 0});
            }
            // Set before the callbacks run, so a callback can issue a new command on the same
            // block.
            p.block->state = DVD_STATE_IDLE;
        }
    }
    // Runs without the mutex, because callbacks may call DVD functions that lock it. A command
    // they queue waits for a later poll.
    for (Done& c : done) {
        if (c.p.isRead) {
            if (c.p.fileInfo->callback) c.p.fileInfo->callback(c.result, c.p.fileInfo);
        } else if (c.p.block->callback) {
            c.p.block->callback(c.result, c.p.block);
        }
    }
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.forcedState != kNoForcedState) return d.forcedState;
    // Comes before the busy test, so reads waiting for a disc show as a missing disc.
    if (!d.isInserted) return DVD_STATE_NO_DISK;
    if (d.syncReadsInFlight > 0 || !d.pending.empty()) return DVD_STATE_BUSY;
    return DVD_STATE_IDLE;
}

BOOL DVDIsDiskIdentified(void) {
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.isInserted ? TRUE : FALSE;
}

int32_t DVDConvertPathToEntrynum(const char* path) {
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    Build(d);
    return Lookup(d, path);
}

BOOL DVDEntrynumIsDir(int32_t entryNum) {
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    Build(d);
    // A number outside the table gives the same answer as a file.
    if (entryNum < 0 || uint32_t(entryNum) >= d.entries.size()) return FALSE;
    return d.entries[entryNum].isDir ? TRUE : FALSE;
}

BOOL DVDOpenDir(const char* dirName, DVDDir* dir) {
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    Build(d);
    int32_t entry = Lookup(d, dirName);
    if (!dir || entry < 0 || !d.entries[entry].isDir) return FALSE;
    dir->entryNum = static_cast<uint32_t>(entry);
    dir->location = 0;
    // Holds the number of children, which DVDReadDir uses as the end of the listing.
    dir->next = static_cast<uint32_t>(d.entries[entry].children.size());
    return TRUE;
}

BOOL DVDReadDir(DVDDir* dir, DVDDirEntry* entry) {
    Disc& d = TheDisc();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!dir || !entry || dir->entryNum >= d.entries.size()) return FALSE;
    const Entry& parent = d.entries[dir->entryNum];
    // The first test keeps the index in range even if DiscSetFolder has rebuilt the table since
    // DVDOpenDir.
    if (dir->location >= parent.children.size() || dir->location >= dir->next) return FALSE;
    uint32_t child = parent.children[dir->location++];
    entry->entryNum = child;
    entry->isDir = d.entries[child].isDir ? TRUE : FALSE;
    // Points into the entry table, so it is valid only until DiscSetFolder rebuilds it.
    entry->name = d.entries[child].name.c_str();
    return TRUE;
}

BOOL DVDCloseDir(DVDDir* dir) { return dir ? TRUE : FALSE; }

}  // extern "C"
