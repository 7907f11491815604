#include "App/Flash/PlayerPhotoFlash.h"

#include "App/Flash/NameEntry.h"
#include "App/Input/VisionSystemWrapper.h"
#include "App/Main/AppStateMachine.h"
#include "App/Main/CameraBitmapLoader.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/PlayerData.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Input/ICamera.h"
#include "Core/CrossPlat/Input/IInputDevices.h"

namespace FlashMovies {

namespace {

QZCore::Input::ICamera* Camera() {
    QZCore::Core::IPlatApp* app = Globals::App();
    QZCore::Input::IInputDevices* devices = app ? app->GetInputDevices() : nullptr;
    return devices ? devices->GetCamera() : nullptr;
}

Input::VisionSystemWrapper* VisionSystem() {
    App::AppStateMachine* machine = Globals::GetStateMachine();
    return machine ? machine->GetVisionSystem() : nullptr;
}

}  // namespace

const PlayerPhotoFlash::CallbackInfo PlayerPhotoFlash::gCallbackInfo[2] = {
    {"TakePhoto", &PlayerPhotoFlash::TakePhoto},
    {"ShowKeyboard", &PlayerPhotoFlash::ShowKeyboard},
};

PlayerPhotoFlash::PlayerPhotoFlash(const char* fileName, u32 flags, bool asynchLoad)
    : PlayBinkMovie(fileName, flags, asynchLoad),
      m_PlayerIndex(0),
      m_Camera(new Game::CameraBitmapLoader(Globals::ScaleformLoader(), Camera(), 640, 480)),
      m_CameraBufferStore(nullptr),
      m_LastZoomFrame(0.0),
      m_CopyBuffer(nullptr),
      m_CopyTarget(nullptr) {}

PlayerPhotoFlash::~PlayerPhotoFlash() {
    delete m_Camera;
    m_Camera = nullptr;
    if (Input::VisionSystemWrapper* vision = VisionSystem()) vision->ForceAutoExposure(false);
}

bool PlayerPhotoFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 2, methodName, args)) return true;
    return PlayBinkMovie::ExternalInterfaceCallback(methodName, args);
}

void PlayerPhotoFlash::Advance(float deltaT) {
    AppFlashMovie::Advance(deltaT);
    if (Input::VisionSystemWrapper* vision = VisionSystem()) vision->ForceAutoExposure(true);
    m_Camera->Tick();
}

void PlayerPhotoFlash::TakePhoto(const Args& args) {
    QZCore::Input::ICamera* camera = Camera();
    if (!PlayerData::gPlayerData || !camera || camera->GetStatus() == 0) return;
    if (!args.empty() && !IsNumber(args, 0)) return;
    const QZCore::Input::CameraBufferStore* buffers = camera->AcquireCameraBuffers();
    if (!buffers) return;
    PlayerData::BasePlayer* player = PlayerData::gPlayerData->GetPlayer(0);
    const bool wanted = args.empty()
                            ? !player->HasProfilePicture()
                            : args[0].GetInt() >= 0 && size_t(args[0].GetInt()) >= player->GetProfilePictures().size();
    const QZCore::Input::CameraRGBBuffer* rgb = buffers->bufferRGB;
    QZCore::Graphics::IGraphics* graphics = Globals::App() ? Globals::App()->GetGraphics() : nullptr;
    if (wanted && rgb && rgb->buffer.buffer_ && graphics) {
        QZCore::Graphics::IBitmap* picture =
            graphics->CreateBitmap(int(kPictureSize), int(kPictureSize), QZCore::Graphics::PIXELFORMAT_R8G8B8X8_CAMERA,
                                   QZCore::Graphics::MEMORYLOCATION_DEFAULT);
        Game::CameraBitmapLoader::CopyFrame(rgb, picture);
        if (picture) player->AddProfilePicture(picture);
    }
    camera->ReleaseCameraBuffers(buffers);
}

void PlayerPhotoFlash::ShowKeyboard(const Args& args) { ShowNameKeyboard(args, this, &m_PlayerIndex, &flags); }

void PlayerPhotoFlash::OnKeyboardDisplayAbort() { flags = FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS; }

void PlayerPhotoFlash::OnKeyboardDisplayClose(const std::string& entered) {
    EnterPlayerName(*this, m_PlayerIndex, entered, &flags);
}

}  // namespace FlashMovies
