#pragma once
#include "Core/CrossPlat/File/IFile.h"

namespace QZCore {
namespace File {

// A file of a save container, written at explicit positions.
class IWriteableFile : public IFile {
public:
    // Writes `length` bytes from `data` at `position` and returns how many bytes were written; a result
    // below `length` means the write failed part way.
    virtual u32 Write(const void* data, u32 length, u64 position) = 0;
    virtual ~IWriteableFile() {}
};

}  // namespace File
}  // namespace QZCore
