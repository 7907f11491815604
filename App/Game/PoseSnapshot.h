#pragma once
// Photographs of the dancing player at the poses a choreography marks ("SnapshotPose" tags of its
// "SnapshotPoses" tag line): the HUD counts down 100 frames before each pose, and at the pose the camera's
// picture goes into the round's snapshot bitmaps. At most one pose per picture slot of the round is kept;
// without a camera there are no slots, so no pose at all.
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace FlashMovies {
class AppFlashMovie;
}
namespace QZCore {
namespace Input {
struct CameraBufferStore;
}
}  // namespace QZCore
namespace VornProjects {
class Project;
}

namespace Game {

class PoseSnapshot {
public:
    struct Pose {
        s32 m_Frame;
    };

    // The project must be loaded.
    explicit PoseSnapshot(const VornProjects::Project* project);
    virtual ~PoseSnapshot();
    PoseSnapshot(const PoseSnapshot&) = delete;
    PoseSnapshot& operator=(const PoseSnapshot&) = delete;

    // The HUD movie that shows the count-down.
    void Begin(FlashMovies::AppFlashMovie* hudMovie) { m_HUDMovie = hudMovie; }
    void Update(float delta, long movieFrame);
    bool IsLoaded() const { return true; }

    const std::vector<Pose*>& GetPoses() const { return m_PoseList; }
    u32 GetPictureCount() const { return m_PictureCount; }

protected:
    // Asks the HUD movie for its count-down.
    virtual void StartCountdown();
    void TakePicture();

private:
    void FindTags();

    const VornProjects::Project* m_Project;
    std::vector<Pose*> m_PoseList;
    s32 m_MovieFrame;
    u32 m_PictureCount;
    FlashMovies::AppFlashMovie* m_HUDMovie;
    const QZCore::Input::CameraBufferStore* m_CameraBufferStore;
};

}  // namespace Game
