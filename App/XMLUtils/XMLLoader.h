#pragma once
#include <mxml.h>

#include <string>

namespace QZCore {
namespace ByteStream {
class WholeBufferedFileReader;
}
namespace File {
class IFileSystem;
}
namespace Thread {
class ITaskQueue;
}
}  // namespace QZCore

namespace XMLUtils {

// Loads one XML file into a Mini-XML node tree, element text kept whole (opaque), in the background on a
// queue or at once. A document that cannot be parsed (or an empty or missing file) stops the program.
class XMLLoader {
public:
    // Reads through the application file system. Without a queue the tree is built before this returns.
    XMLLoader(const std::string& fileName, QZCore::Thread::ITaskQueue* queue);
    // The same from the given file system.
    XMLLoader(const std::string& fileName, QZCore::Thread::ITaskQueue* queue, QZCore::File::IFileSystem& fileSystem);
    ~XMLLoader();
    XMLLoader(const XMLLoader&) = delete;
    XMLLoader& operator=(const XMLLoader&) = delete;

    // True once the tree exists; parses on the first call that finds the file loaded.
    bool IsReady();
    // The tree, owned by the loader; null before IsReady has answered true.
    mxml_node_t* GetTree() const { return tree_; }

private:
    void Start(QZCore::Thread::ITaskQueue* queue, QZCore::File::IFileSystem& fileSystem);

    std::string fileName_;
    QZCore::ByteStream::WholeBufferedFileReader* file_ = nullptr;
    mxml_node_t* tree_ = nullptr;
};

}  // namespace XMLUtils
