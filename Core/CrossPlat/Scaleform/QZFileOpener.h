#pragma once
// The Flash player's file access: every movie file (and every movie it imports) is opened through this
// opener, over the engine file system it was given. Files the game has preloaded are served from memory;
// compressed movies are inflated as the player reads them, so it only ever sees plain movie data.
#include <map>
#include <mutex>
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace ByteStream {
class IReaderMemoryMapped;
}
namespace File {
class IFileSystem;
}
namespace Thread {
class ITaskQueue;
}
namespace Scaleform {

class QZFileOpener {
public:
    class QZFileOpenerImpl;

    explicit QZFileOpener(File::IFileSystem& fileSystem);
    ~QZFileOpener();
    QZFileOpener(const QZFileOpener&) = delete;
    QZFileOpener& operator=(const QZFileOpener&) = delete;

    // Starts a background read of the whole file on the queue (at once without one); a name already asked for
    // only counts one more request.
    void PreloadFile(const std::string& name, Thread::ITaskQueue* queue);
    // One request fewer; the last one frees the file once no open file still reads it.
    void UnloadFile(const std::string& name);
    bool IsFilePreloaded(const std::string& name) const;
    QZFileOpenerImpl* GetGFxFileOpener() const { return fileOpener_; }

private:
    QZFileOpenerImpl* fileOpener_;
};

}  // namespace Scaleform
}  // namespace QZCore
