#pragma once
#include <list>
#include <string>

#include "Core/CrossPlat/File/DirEntry.h"
#include "Core/CrossPlat/File/IFile.h"
#include "Core/CrossPlat/Util/ReferenceCounted.h"

namespace QZCore {
namespace Exceptions {
class ExceptionQueue;
}
namespace Locale {
class ITranslator;
}
namespace File {

// A read-only tree of files.
class IFileSystem : public Util::ReferenceCounted {
public:
    explicit IFileSystem(const char* name = "IFileSystem") : ReferenceCounted(name) {}
    virtual ~IFileSystem() {}

    // Reports the medium's errors as player-visible errors in the queue (and withdraws them once gone).
    virtual void CheckErrors(Exceptions::ExceptionQueue& queue, Locale::ITranslator* translator) = 0;
    virtual bool FileExists(const std::string& path) const = 0;
    virtual bool DebugFileExists(const std::string& path) const = 0;
    // Null when the file does not exist and `mustExist` is false; with `mustExist` true a missing file is a
    // fatal assertion. The file is given back through CloseFile.
    virtual IFile* OpenFile(const std::string& path, bool mustExist) = 0;
    virtual void CloseFile(IFile* file) = 0;
    virtual bool DirectoryExists(const std::string& path) const = 0;
    virtual void ReadDirectory(const std::string& path, std::list<DirEntry>& entries) = 0;
    // A new file system rooted at `path`, given back through DestroyMountedFileSystem.
    virtual IFileSystem* CreateMountedFileSystem(const std::string& path) const = 0;
    virtual void DestroyMountedFileSystem(IFileSystem* fileSystem) const = 0;
};

}  // namespace File
}  // namespace QZCore
