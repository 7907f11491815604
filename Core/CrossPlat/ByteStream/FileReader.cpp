#include "Core/CrossPlat/ByteStream/FileReader.h"

namespace QZCore {
namespace ByteStream {

FileReader::FileReader(File::IFileSystem& fileSystem, const std::string& fileName)
    : fileSystem_(fileSystem), fileName_(fileName), file_(nullptr), position_(0) {
    fileSystem_.IncRefCount();
}

FileReader::~FileReader() {
    if (file_) fileSystem_.CloseFile(file_);
    fileSystem_.DecRefCount();
}

File::IFile* FileReader::GetFile() const {
    if (!file_) file_ = fileSystem_.OpenFile(fileName_, true);
    return file_;
}

u32 FileReader::Read(void* buffer, u32 length) {
    // The file says how much it delivered: past its end, or when the medium fails, that is less than asked
    // for, and the position moves on by what was really read.
    const u32 count = GetFile()->Read(buffer, length, position_);
    position_ += count;
    return count;
}

u64 FileReader::GetLength() const { return GetFile()->GetLength(); }

}  // namespace ByteStream
}  // namespace QZCore
