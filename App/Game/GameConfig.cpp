/*
 * Makes and gives back the list of camera bitmaps that pose pictures are copied into. A null
 * pointer means no list, while a list may exist and be empty. PoseSnapshot sizes its pose list by
 * this one when constructed, so PreallocateBitmaps has to run before that.
 */
#include "App/Game/GameConfig.h"

#include "App/Main/Globals.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Input/ICamera.h"
#include "Core/CrossPlat/Input/IInputDevices.h"

namespace Game {

namespace {
const u32 kSnapshotCount = 6;
const int kSnapshotWidth = 640;
const int kSnapshotHeight = 480;
}  // namespace

GameConfig::GameConfig()
    : playerCount_(1), trackConfig_(nullptr), scoreboardFiles_(nullptr), longTrack_(true), roundSnapshots(nullptr) {}

GameConfig::~GameConfig() { DeallocateBitmaps(); }

void GameConfig::PreallocateBitmaps() {
    // A second call must not lose the first list and its bitmaps.
    DeallocateBitmaps();
    // Made before the camera is looked for, so that without one callers find an empty list, not
    // null.
    roundSnapshots = new QZCore::Graphics::BitmapCollection();
    QZCore::Core::IPlatApp* app = Globals::App();
    QZCore::Input::IInputDevices* input = app != nullptr ? app->GetInputDevices() : nullptr;
    QZCore::Input::ICamera* camera = input != nullptr ? input->GetCamera() : nullptr;
    if (camera == nullptr || camera->GetStatus() == 0) return;
    QZCore::Graphics::IGraphics* graphics = app->GetGraphics();
    for (u32 i = 0; i < kSnapshotCount; ++i) {
        QZCore::Graphics::IBitmap* bitmap =
            graphics->CreateBitmap(kSnapshotWidth, kSnapshotHeight, QZCore::Graphics::PIXELFORMAT_R8G8B8X8_CAMERA,
                                   QZCore::Graphics::MEMORYLOCATION_DEFAULT);
        // A bitmap that could not be made is left out, so the list may be shorter than
        // kSnapshotCount but gets no null entry here.
        if (bitmap != nullptr) roundSnapshots->push_back(bitmap);
    }
}

void GameConfig::DeallocateBitmaps() {
    if (roundSnapshots == nullptr) return;
    // The application must still exist while there is a list, even an empty one.
    QZCore::Graphics::IGraphics* graphics = Globals::App()->GetGraphics();
    for (QZCore::Graphics::IBitmap* bitmap : *roundSnapshots) graphics->DestroyBitmap(bitmap);
    delete roundSnapshots;
    roundSnapshots = nullptr;
}

}  // namespace Game
