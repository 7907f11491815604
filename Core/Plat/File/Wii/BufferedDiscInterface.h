#pragma once
#include "ConsoleSdk/DVD.h"
#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace File {

// One read from the disc at a disc address (units of 4 bytes).
class DiscInterface {
public:
    void Read(const DVDFileInfo* fileInfo, void* buffer, u32 size, u32 discAddress, const char* fileName);
};

// Every disc read of the program goes through one 16 KiB block buffer under one mutex: small reads of
// neighbouring data cost one disc access, and long reads into 32-byte-aligned memory go straight there.
class BufferedDiscInterface {
public:
    static const u32 kBlockBytes = 0x4000;
    static const u32 kBlockUnits = kBlockBytes / 4;

    explicit BufferedDiscInterface(Thread::IScheduler& scheduler);
    ~BufferedDiscInterface();
    BufferedDiscInterface(const BufferedDiscInterface&) = delete;
    BufferedDiscInterface& operator=(const BufferedDiscInterface&) = delete;

    void Acquire() { mutex_.Lock(); }
    void Release() { mutex_.Unlock(); }
    // With the mutex held: delivers the next part of a read and returns its size.
    u32 ReadNextPart(const DVDFileInfo* fileInfo, u8* buffer, u32 size, u64 fileOffset, const char* fileName);

private:
    DiscInterface* discInterface_;
    u8* discBuffer_;
    u32 blockInBuffer_;
    Thread::Mutex mutex_;
};

}  // namespace File
}  // namespace QZCore
