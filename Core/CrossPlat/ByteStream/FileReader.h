#pragma once
#include <string>

#include "Core/CrossPlat/ByteStream/IReader.h"
#include "Core/CrossPlat/File/IFileSystem.h"

namespace QZCore {
namespace ByteStream {

// Reads one file of a file system synchronously, opening it on the first Read or GetLength. The name is
// referred to, not copied: the caller keeps it alive as long as the reader. Read returns the count the
// file delivered, which is short at the end of the file or when the medium fails.
class FileReader : public IReaderSeekable {
public:
    FileReader(File::IFileSystem& fileSystem, const std::string& fileName);
    ~FileReader() override;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool IsReady() const override { return false; }
    u32 Read(void* buffer, u32 length) override;
    u64 GetLength() const override;
    u64 GetPosition() const override { return position_; }
    void SetPosition(u64 position) override { position_ = position; }

private:
    File::IFile* GetFile() const;

    File::IFileSystem& fileSystem_;
    const std::string& fileName_;
    mutable File::IFile* file_;
    u64 position_;
};

}  // namespace ByteStream
}  // namespace QZCore
