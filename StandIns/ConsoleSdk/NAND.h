#pragma once
// Stand-in for the console's internal storage (NAND) calls, written from what the engine expects of each.
//
// The storage is a host folder (host setting TAVIMO_STORAGE, default "nand" in the working directory). A
// storage path such as "/title/00010000/52555641/data/TavimoApp" names the host file of the same relative
// path inside that folder. Paths are absolute, at most NAND_MAX_PATH characters, made of names of at most
// NAND_MAX_NAME characters; "." and ".." are refused, so no path can leave the folder.
//
// Every call is applied to the host folder at once and as a whole. The host side below lets a test set the
// free space, inject failing calls and cut the power between two calls.
#include <cstdint>
#include <string>
#include <vector>

#define NAND_MAX_PATH 64
#define NAND_MAX_NAME 12
#define NAND_FSBLOCK_SIZE 16384u

// Results of the storage calls. Read and write return a byte count (0 or more) on success instead.
#define NAND_RESULT_OK 0
#define NAND_RESULT_ACCESS (-1)
#define NAND_RESULT_ALLOC_FAILED (-2)
#define NAND_RESULT_BUSY (-3)
#define NAND_RESULT_CORRUPT (-4)
#define NAND_RESULT_EXISTS (-6)
#define NAND_RESULT_INVALID (-8)
#define NAND_RESULT_MAXBLOCKS (-9)
#define NAND_RESULT_MAXFILES (-11)
#define NAND_RESULT_NOEXISTS (-12)
#define NAND_RESULT_UNKNOWN (-64)

// Access modes of NANDOpen.
#define NAND_ACCESS_READ 1
#define NAND_ACCESS_WRITE 2
#define NAND_ACCESS_RW 3

// Permission bits of NANDCreate.
#define NAND_PERM_OWNER_READ 0x10
#define NAND_PERM_OWNER_WRITE 0x20
#define NAND_PERM_OWNER_MASK 0x30

// Answer bits of NANDCheck: too few blocks or too few file entries, for the title's own quota and for the
// storage as a whole.
#define NAND_CHECK_HOME_NO_SPACE 0x01
#define NAND_CHECK_HOME_NO_INODES 0x02
#define NAND_CHECK_SYS_NO_SPACE 0x04
#define NAND_CHECK_SYS_NO_INODES 0x08

// An open file. The fields belong to the storage calls.
typedef struct NANDFileInfo {
    int32_t handle;
    uint8_t access;
} NANDFileInfo;

extern "C" {

// Writes the title's home directory (at most NAND_MAX_PATH characters and its terminator) into `path`.
int32_t NANDGetHomeDir(char* path);
// Opens an existing file. Every open starts at position 0; opening for writing keeps the contents.
int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t access);
int32_t NANDClose(NANDFileInfo* info);
// Reads from the position on and advances it; returns the byte count (0 at the end) or a negative result.
int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length);
// Writes at the position, growing the file, and advances it; returns the byte count (the whole length) or a
// negative result. A write the host cuts short (a file-size limit, a disk nearly full) fails as a write the host
// refuses does (NAND_RESULT_UNKNOWN, the host's reason said on stderr), the file cut back to its old length.
int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length);
int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length);
// Creates an empty file. NAND_RESULT_EXISTS when the name is taken (the file stays as it is).
int32_t NANDCreate(const char* path, uint8_t permission, uint8_t attribute);
int32_t NANDDelete(const char* path);
// Moves a file into the directory `destinationDir`, keeping its name and taking the place of a file of the
// same name there, in one step.
int32_t NANDMove(const char* path, const char* destinationDir);
// Sets `answer` to 0 when `blocks` more blocks of NAND_FSBLOCK_SIZE bytes and `inodes` more files fit, else
// to the NAND_CHECK_* bits of what is short.
int32_t NANDCheck(uint32_t blocks, uint32_t inodes, uint32_t* answer);

}  // extern "C"

namespace Host {
namespace Nand {

// The calls that failures can be injected into.
enum Call {
    CALL_OPEN,
    CALL_CLOSE,
    CALL_READ,
    CALL_WRITE,
    CALL_GET_LENGTH,
    CALL_CREATE,
    CALL_DELETE,
    CALL_MOVE,
    CALL_CHECK,
    CALL_COUNT
};

// The title's home directory and the temporary folder on the storage.
const char* HomeDir();
const char* TempDir();

// Takes the storage folder (TAVIMO_STORAGE, or the one SetRoot chose) for this process as long as it runs, before
// anything is read from it: a lock on a file in the folder ("tavimo-in-use.lock", out of the storage calls' reach)
// that the kernel lets go when the process ends, however it ends. When another process holds it, false with
// `error` naming the folder and that process; the folder is neither read nor changed then. The game's start takes
// it; a second game process on one folder would write over the first one's saves.
bool TakeFolder(std::string* error);
// Uses `folder` as the storage from now on (creating it with the home and temporary directories) and forgets
// every limit, injected failure, power cut, open file, logged call and a folder TakeFolder took; calls are logged
// again from the next ClearCallLog.
void SetRoot(const std::string& folder);
// The storage folder, from TAVIMO_STORAGE unless SetRoot chose one.
std::string Root();

// Limits of the whole storage: total blocks of NAND_FSBLOCK_SIZE bytes and total files (directories are not
// counted). A call that would go past a limit fails with NAND_RESULT_MAXBLOCKS or NAND_RESULT_MAXFILES.
void SetBlockLimit(uint32_t blocks);
void SetFileLimit(uint32_t files);
uint32_t UsedBlocks();
uint32_t UsedFiles();

// The `skip`+1-th next call of the kind fails with `result` and changes nothing. For reads and writes, a
// result of 0 or more is a short transfer instead: only that many bytes are moved and that count returned.
void FailCall(Call call, int32_t result, uint32_t skip = 0);
// After `calls` more storage calls have run, the power is gone: every later call fails with `result` and
// the storage stays exactly as it was.
void CutPowerAfter(uint32_t calls, int32_t result = NAND_RESULT_ACCESS);
bool PowerIsCut();
// A new start of the console: power back, every open file forgotten, the temporary folder emptied, injected
// failures cleared. Limits and the log stay.
void Restart();

// Every storage call since the last ClearCallLog as "CALL path" lines (e.g. "create /tmp/TavimoApp"), for
// tests. Nothing is recorded before a first ClearCallLog.
std::vector<std::string> CallLog();
void ClearCallLog();
uint32_t CallCount();

// Host file helpers for tests: whole contents of a storage path, or write it directly (no limits, no log).
bool ReadFile(const std::string& path, std::vector<uint8_t>& contents);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& contents);
bool FileExists(const std::string& path);

}  // namespace Nand
}  // namespace Host
