#pragma once
#include <string>

#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/File/IWriteableFile.h"

namespace QZCore {
namespace File {

// A container of save files on the console storage.
class IWriteableFileSystem : public IFileSystem {
public:
    enum Failure {
        FailureNone = 0,
        FailureRemoved = 1,
        FailureCorrupt = 2,
        FailureMissing = 3,
    };
    // Reset modes of a container; none is used on this console.
    enum Mode : u32 {};

    explicit IWriteableFileSystem(const char* name = "IWriteableFileSystem") : IFileSystem(name) {}
    virtual ~IWriteableFileSystem() {}

    // True when the container can be used; else false with the reason in `failure`. A container that does
    // not override this never reports ready (and leaves `failure` untouched).
    virtual bool IsReady(Failure* /*failure*/) { return false; }
    virtual bool Aborted() { return false; }
    virtual IWriteableFile* OpenWriteableFile(const std::string& path, bool flag) = 0;
    virtual bool CreateFile(const std::string& path, bool flag) = 0;
    virtual bool DeleteFile(const std::string& path) = 0;
    virtual void Reset(Mode /*mode*/) {}
    // Counts the writes into the container's files: the count after the latest one, and the count of those
    // the storage holds. A container that stores every write as it is made answers the same for both.
    virtual u64 ChangeCount() const { return 0; }
    virtual u64 StoredChangeCount() const { return 0; }
};

}  // namespace File
}  // namespace QZCore
