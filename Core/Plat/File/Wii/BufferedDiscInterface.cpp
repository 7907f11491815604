#include "Core/Plat/File/Wii/BufferedDiscInterface.h"

#include <algorithm>
#include <cstring>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/Policy.h"

namespace QZCore {
namespace File {

void DiscInterface::Read(const DVDFileInfo* fileInfo, void* buffer, u32 size, u32 discAddress, const char* fileName) {
    DVDFileInfo info = *fileInfo;
    info.startAddr = discAddress;
    info.length = size;
    s32 got = DVDReadPrio(&info, buffer, static_cast<s32>(size), 0, 2);
    QZ_ASSERT_MSG(got == static_cast<s32>(size), "Disc read of %u bytes of %s delivered %d", size,
                  fileName ? fileName : "", got);
}

BufferedDiscInterface::BufferedDiscInterface(Thread::IScheduler& scheduler)
    : discInterface_(new DiscInterface),
      discBuffer_(static_cast<u8*>(Memory::Policies::Fast().Alloc(kBlockBytes, Memory::IAllocator::NORMAL, 32))),
      blockInBuffer_(0xFFFFFFFFu),
      mutex_(scheduler, "BufferedDiscInterface") {}

BufferedDiscInterface::~BufferedDiscInterface() {
    Memory::Policy::Free(discBuffer_);
    delete discInterface_;
}

u32 BufferedDiscInterface::ReadNextPart(const DVDFileInfo* fileInfo, u8* buffer, u32 size, u64 fileOffset,
                                        const char* fileName) {
    QZ_ASSERT_MSG(fileOffset + size <= fileInfo->length, "Reading %u bytes at %llu past the end of %s (%u bytes)", size,
                  (unsigned long long)fileOffset, fileName ? fileName : "", fileInfo->length);
    u32 startAddress = fileInfo->startAddr + static_cast<u32>(fileOffset / 4);
    u32 firstBlock = startAddress & ~(kBlockUnits - 1);
    u32 endBlock = (fileInfo->startAddr + static_cast<u32>((fileOffset + size) / 4)) & ~(kBlockUnits - 1);
    bool aligned = (reinterpret_cast<uintptr_t>(buffer) & 31) == 0 && (fileOffset & 3) == 0;
    if (aligned && endBlock > firstBlock + kBlockUnits) {
        u32 n = ((endBlock - startAddress) * 4 + 31) & ~31u;
        if (n > size) n -= kBlockBytes;
        discInterface_->Read(fileInfo, buffer, n, startAddress, fileName);
        return n;
    }
    if (blockInBuffer_ != firstBlock) {
        // The block buffer is invalid until the read has delivered.
        blockInBuffer_ = 0xFFFFFFFFu;
        discInterface_->Read(fileInfo, discBuffer_, kBlockBytes, firstBlock, fileName);
        blockInBuffer_ = firstBlock;
    }
    u32 position = (startAddress - firstBlock) * 4 + static_cast<u32>(fileOffset & 3);
    u32 n = std::min(size, kBlockBytes - position);
    if (n < size) {
        u32 misalign = static_cast<u32>(reinterpret_cast<uintptr_t>(buffer + n) & 31);
        if ((misalign & 3) == 0 && misalign != 0 && endBlock > firstBlock + kBlockUnits && n > misalign) {
            n -= misalign;
        }
    }
    std::memcpy(buffer, discBuffer_ + position, n);
    return n;
}

}  // namespace File
}  // namespace QZCore
