/*
 * Takes camera pictures of the players at the dance video's tagged frames. The constructor turns
 * the project's tags into a list of poses, limited by the bitmaps GameConfig holds at that moment.
 * Update then compares each new video frame with the list, starting a count-down ahead of a pose
 * and copying the camera image into the next bitmap on the pose's own frame. m_PictureCount is
 * both the number of pictures taken and the index of the next bitmap.
 */
#include "App/Game/PoseSnapshot.h"

#include "App/Game/GameConfig.h"
#include "App/Game/ScreenCalls.h"
#include "App/Main/CameraBitmapLoader.h"
#include "App/Main/Globals.h"
#include "App/VornProjects/Project.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Graphics/BitmapCollection.h"
#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Input/ICamera.h"
#include "Core/CrossPlat/Input/IInputDevices.h"

namespace Game {

namespace {
// Measured in video frames: a pose at frame 450 starts its count-down at frame 350.
const s32 kCountdownFrames = 100;

QZCore::Input::ICamera* Camera() {
    QZCore::Core::IPlatApp* app = Globals::App();
    if (app == nullptr || app->GetInputDevices() == nullptr) return nullptr;
    return app->GetInputDevices()->GetCamera();
}
}  // namespace

PoseSnapshot::PoseSnapshot(const VornProjects::Project* project)
    : m_Project(project), m_MovieFrame(-1), m_PictureCount(0), m_HUDMovie(nullptr), m_CameraBufferStore(nullptr) {
    FindTags();
}

PoseSnapshot::~PoseSnapshot() {
    if (m_CameraBufferStore != nullptr) {
        if (QZCore::Input::ICamera* camera = Camera()) camera->ReleaseCameraBuffers(m_CameraBufferStore);
        m_CameraBufferStore = nullptr;
    }
    // The poses were allocated in FindTags and belong to this object.
    for (Pose* pose : m_PoseList) delete pose;
}

void PoseSnapshot::FindTags() {
    m_MovieFrame = -1;
    if (m_Project == nullptr || m_Project->GetData() == nullptr) return;
    const VornProjects::TagStoreEntry* entry = m_Project->GetData()->FindTagStoreEntry("SnapshotPoses");
    if (entry == nullptr) return;
    const GameConfig* config = Globals::GameConfig();
    const QZCore::Graphics::BitmapCollection* snapshots = config != nullptr ? config->GetRoundSnapshots() : nullptr;
    size_t remaining = snapshots != nullptr ? snapshots->size() : 0;
    s32 last = 0;
    for (const VornProjects::Tag& tag : entry->tags) {
        // Each accepted pose uses up one bitmap. As last starts at 0, a tag on frame 0 is passed
        // over like a repeat of the frame before it: frames 0, 300, 300, 450 with six bitmaps give
        // poses at 300 and 450.
        if (remaining == 0 || tag.name != "SnapshotPose" || tag.frame == last) continue;
        m_PoseList.push_back(new Pose{tag.frame});
        last = tag.frame;
        --remaining;
    }
}

void PoseSnapshot::Update(float, long movieFrame) {
    const s32 frame = static_cast<s32>(movieFrame);
    // Update may be called several times while the video shows one frame; without this check each
    // call would take another picture or restart the count-down.
    if (frame == m_MovieFrame) return;
    m_MovieFrame = frame;
    for (const Pose* pose : m_PoseList) {
        if (frame == pose->m_Frame) {
            TakePicture();
            return;
        }
        if (frame == pose->m_Frame - kCountdownFrames) StartCountdown();
    }
}

void PoseSnapshot::StartCountdown() {
    std::vector<QZCore::Scaleform::ASValue> none;
    InvokeScreenFunction(m_HUDMovie, "_root.photoCountdown", none);
}

void PoseSnapshot::TakePicture() {
    QZCore::Input::ICamera* camera = Camera();
    // Leaving here keeps m_PictureCount unchanged, so the next pose uses the bitmap this one would
    // have filled.
    if (camera == nullptr || !camera->IsNewFrameAvailable()) return;
    // From here on the buffers are held, so apart from the null check every path must reach the
    // release at the end; do not add an early return between them.
    const QZCore::Input::CameraBufferStore* buffers = camera->AcquireCameraBuffers();
    if (buffers == nullptr) return;
    GameConfig* config = Globals::GameConfig();
    QZCore::Graphics::BitmapCollection* snapshots = config != nullptr ? config->GetRoundSnapshots() : nullptr;
    QZCore::Graphics::IGraphics* graphics = Globals::App()->GetGraphics();
    const QZCore::Input::CameraRGBBuffer* rgb = buffers->bufferRGB;
    if (rgb != nullptr && snapshots != nullptr && rgb->buffer.buffer_ != nullptr) {
        const u32 width = rgb->buffer.width_;
        const u32 height = rgb->buffer.height_;
        QZCore::Graphics::IBitmap* bitmap = nullptr;
        if (m_PictureCount < snapshots->size()) {
            bitmap = (*snapshots)[m_PictureCount];
        } else if (graphics != nullptr) {
            // Once the prepared bitmaps are used up, one of the camera frame's own size is made
            // and added to GameConfig's list, which then owns it and destroys it with the others.
            bitmap = graphics->CreateBitmap(static_cast<int>(width), static_cast<int>(height),
                                            QZCore::Graphics::PIXELFORMAT_R8G8B8X8_CAMERA,
                                            QZCore::Graphics::MEMORYLOCATION_DEFAULT);
            if (bitmap != nullptr) snapshots->push_back(bitmap);
        }
        // Counts only a successful copy, so a failed one leaves its bitmap to the next picture.
        if (CameraBitmapLoader::CopyFrame(rgb, bitmap)) ++m_PictureCount;
    }
    camera->ReleaseCameraBuffers(buffers);
}

}  // namespace Game
