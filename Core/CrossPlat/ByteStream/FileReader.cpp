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

void FileReader::Read(void* buffer, u32 length) {
    GetFile()->Read(buffer, length, position_);
    position_ += length;
}

u64 FileReader::GetLength() const { return GetFile()->GetLength(); }

}  // namespace ByteStream
}  // namespace QZCore
