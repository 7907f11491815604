/*
 * Reads an XML file whole and turns it into a node tree, either within the constructor or when
 * IsReady is polled. Start creates the reader, and IsReady parses once that reader has finished,
 * then drops it. At that point the object goes from holding file_ to holding tree_, and the
 * destructor handles either state.
 */
#include "App/XMLUtils/XMLLoader.h"

#include "App/Common/ServiceLinks.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"

namespace XMLUtils {

XMLLoader::XMLLoader(const std::string& fileName, QZCore::Thread::ITaskQueue* queue) : fileName_(fileName) {
    QZ_ASSERT(ServiceLinks::FileSystem());
    Start(queue, *ServiceLinks::FileSystem());
}

XMLLoader::XMLLoader(const std::string& fileName, QZCore::Thread::ITaskQueue* queue,
                     QZCore::File::IFileSystem& fileSystem)
    : fileName_(fileName) {
    Start(queue, fileSystem);
}

void XMLLoader::Start(QZCore::Thread::ITaskQueue* queue, QZCore::File::IFileSystem& fileSystem) {
    file_ =
        new QZCore::ByteStream::WholeBufferedFileReader(fileSystem, fileName_, queue, QZCore::Memory::Policies::Temp());
    if (!queue) IsReady();
}

XMLLoader::~XMLLoader() {
    delete file_;
    file_ = nullptr;
    if (tree_) mxmlDelete(tree_);
    tree_ = nullptr;
}

bool XMLLoader::IsReady() {
    // This test must come first, because file_ is null once the tree exists.
    if (tree_) return true;
    if (!file_->IsReady()) return false;
    const u64 length = file_->GetLength();
    // Longer than the parser's signed count can say: refused like a document that does not parse.
    const s32 size = length > 0x7FFFFFFFu ? 0 : static_cast<s32>(length);
    tree_ =
        QZCore::XML::mxmlLoadBuffer(fileName_, nullptr, static_cast<const char*>(file_->GetBuffer()), size,
                                    MXML_OPAQUE_CALLBACK);
    // Zero-length input gives no tree either, so an empty file also stops here.
    QZ_ASSERT_MSG(tree_, "Cannot parse %s", fileName_.c_str());
    delete file_;
    file_ = nullptr;
    return true;
}

}  // namespace XMLUtils
