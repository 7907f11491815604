#pragma once
// Stand-in for the console's disc drive calls, over a host folder laid out as the disc's file tree.
//
// The disc has one flat table of entries (entry 0 is the root directory); names are looked up without
// regard to ASCII letter case, "/" and "\" both separate components, "." is ignored and ".." is refused, so
// no path ever leaves the folder. Every file has a start address on a virtual disc, in units of 4 bytes;
// reads address the virtual disc, so a read may run on past a file's end into zero padding.
//
// Asynchronous commands complete when the drive is next polled with DVDGetDriveStatus (the host's
// stand-in for the drive's interrupt), so a frame loop sees its disc checks finish one frame later.
// Synchronous reads made while the disc is out wait until it is back, as they would on the console.
#include <cstdint>

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
typedef int BOOL;

// Drive states reported by DVDGetDriveStatus.
#define DVD_STATE_FATAL_ERROR (-1)
#define DVD_STATE_IDLE 0
#define DVD_STATE_BUSY 1
#define DVD_STATE_NO_DISK 4
#define DVD_STATE_WRONG_DISK 6
#define DVD_STATE_PAUSING 8
#define DVD_STATE_RETRY 11

// Results of reads and checks (a read's result is otherwise the number of bytes delivered).
#define DVD_RESULT_GOOD 0
#define DVD_RESULT_FATAL_ERROR (-1)
#define DVD_RESULT_CANCELED (-3)

// DVDCheckDiskAsync reports this when the disc in the drive is the game disc.
#define DVD_CHECK_GAME_DISC 1

extern "C" {

typedef struct DVDCommandBlock DVDCommandBlock;
typedef void (*DVDCBCallback)(int32_t result, DVDCommandBlock* block);

// One command to the drive. userData is the caller's word; the other fields belong to the drive.
struct DVDCommandBlock {
    void* userData;
    int32_t state;
    DVDCBCallback callback;
    void* addr;
    uint32_t length;
    uint32_t offset;
    uint32_t transferred;
};

typedef struct DVDFileInfo DVDFileInfo;
typedef void (*DVDCallback)(int32_t result, DVDFileInfo* fileInfo);

// An open file: its start address on the disc (units of 4 bytes) and its length in bytes.
struct DVDFileInfo {
    DVDCommandBlock cb;
    uint32_t startAddr;
    uint32_t length;
    DVDCallback callback;
};

typedef struct {
    uint32_t entryNum;  // the directory
    uint32_t location;  // next child to report
    uint32_t next;      // number of children
} DVDDir;

typedef struct {
    uint32_t entryNum;
    BOOL isDir;
    const char* name;  // the entry's own name, valid while the disc is set up
} DVDDirEntry;

// Builds the entry table from the disc folder (done on first use by every other call as well).
void DVDInit(void);

BOOL DVDOpen(const char* fileName, DVDFileInfo* fileInfo);
BOOL DVDFastOpen(int32_t entryNum, DVDFileInfo* fileInfo);
BOOL DVDClose(DVDFileInfo* fileInfo);

// Reads length bytes from the file's start address plus offset. The buffer must be 32-byte aligned, the
// length a multiple of 32 and the offset a multiple of 4; the read may not run past the file's length
// rounded up to 32. Returns the bytes delivered, or a negative result.
int32_t DVDReadPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, int32_t prio);
BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t prio);

// Checks whether the game disc is in the drive; reports DVD_CHECK_GAME_DISC when it is, 0 otherwise.
BOOL DVDCheckDiskAsync(DVDCommandBlock* block, DVDCBCallback callback);

int32_t DVDGetDriveStatus(void);
BOOL DVDIsDiskIdentified(void);

// -1 for a path that does not name an entry.
int32_t DVDConvertPathToEntrynum(const char* path);
BOOL DVDEntrynumIsDir(int32_t entryNum);

BOOL DVDOpenDir(const char* dirName, DVDDir* dir);
BOOL DVDReadDir(DVDDir* dir, DVDDirEntry* entry);
BOOL DVDCloseDir(DVDDir* dir);

}  // extern "C"
