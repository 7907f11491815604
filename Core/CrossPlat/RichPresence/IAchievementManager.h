#pragma once
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace File {
class IFileSystem;
}
namespace Thread {
class ITaskQueue;
}
namespace RichPresence {

// The award service.
class IAchievementManager {
public:
    virtual ~IAchievementManager() {}
    // Starts reading the award list from the file; awards are applied on the general queue.
    virtual void InitAchievementSystem(const std::string& fileName, File::IFileSystem* fileSystem,
                                       Thread::ITaskQueue* loaderQueue, Thread::ITaskQueue* generalQueue) = 0;
    // Returns at once; the award is applied in the background.
    virtual void AwardAchievement(const std::string& name) = 0;
    virtual void AddAchievementListener() = 0;
    virtual void RemoveAchievementListener() = 0;
    virtual void* GetAchievementSaveData(u32* size) const = 0;
    // The caller's award flags (size flags of one byte each), borrowed.
    virtual void SetAchievementSaveData(void* data, u32 size) = 0;
    virtual void ShutdownAchievementSystem() = 0;
    virtual bool DisplayAchievementScreen() = 0;
};

}  // namespace RichPresence
}  // namespace QZCore
