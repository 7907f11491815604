#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace File {

// An open file of a file system, read at explicit positions.
class IFile {
public:
    virtual ~IFile() {}
    virtual u64 GetLength() const = 0;
    // Reads up to `length` bytes starting at `position` into `buffer` and returns how many bytes were read.
    // A result below `length` means the file ended or the medium failed: the bytes after the returned count
    // are not valid. A position at or past the end reads nothing and returns 0.
    virtual u32 Read(void* buffer, u32 length, u64 position) const = 0;
    // Checks data read from the file; a file with nothing to check accepts everything.
    virtual bool Validate(void* /*data*/, u64 /*length*/) const { return true; }
};

}  // namespace File
}  // namespace QZCore
