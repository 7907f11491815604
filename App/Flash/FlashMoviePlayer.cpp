#include "App/Flash/FlashMoviePlayer.h"

#include "App/Flash/FlashManager.h"
#include "App/Input/GameControllerManagerWii.h"
#include "App/Language/TranslatorImpl.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Display/IDisplayDevices.h"
#include "Core/CrossPlat/Input/DigitalButton.h"
#include "Core/CrossPlat/Scaleform/Movie.h"

namespace FlashMovies {

namespace {

// Game buttons and pointers of the controllers (see GameInput::IGameController).
enum : u32 {
    kAccept = 0,
    kCancel = 1,
    kUp = 2,
    kDown = 3,
    kLeft = 4,
    kRight = 5,
    kButton1 = 6,
    kButton2 = 7,
    kButton3 = 8,
    kButton4 = 9,
    kPageUp = 10,
    kPageDown = 11,
    kStart = 12,
    kSecondPointer = 13,
    kMainPointer = 14,
};

const QZCore::Display::IDevice* PrimaryDevice() {
    QZCore::Core::IPlatApp* app = Globals::App();
    QZCore::Display::IDisplayDevices* displays = app ? app->GetDisplayDevices() : nullptr;
    return displays ? displays->GetPrimaryDevice() : nullptr;
}

// Feeds the movie's thirteen buttons, each pressed while it is pressed on `c` or, when given, on `c2`. Both
// controllers go to the movie's one set of buttons in a single feed: fed one after the other, a button held on
// only one of them would be let go and pressed again every frame.
void FeedButtons(QZCore::Scaleform::MoviePlayer& player, const GameInput::IGameController& c,
                 const GameInput::IGameController* c2) {
    static const u32 kOrder[13] = {kLeft,    kRight,    kUp,      kDown,    kAccept,  kCancel, kButton3,
                                   kButton4, kPageUp,   kPageDown, kButton1, kButton2, kStart};
    QZCore::Input::DigitalButton b[13];
    for (u32 i = 0; i < 13; ++i)
        b[i].SetPressed(c.GetButton(kOrder[i])->IsPressed() || (c2 && c2->GetButton(kOrder[i])->IsPressed()));
    player.UpdateButtonInput(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12]);
}

}  // namespace

const FlashMoviePlayer::CallbackInfo FlashMoviePlayer::gCallbackInfo[3] = {
    {"ASSERT", &FlashMoviePlayer::Assert},
    {"DebugTrace", &FlashMoviePlayer::Trace},
    {"GetLocalMousePos", &FlashMoviePlayer::GetLocalMousePos},
};

FlashMoviePlayer::FlashMoviePlayer(const char* fileName, u32 flagsIn, bool asynchLoad)
    : MoviePlayer(Language::TranslatorImpl::GetInstance()),
      renderThisFrame(false),
      movie_(nullptr),
      flags(flagsIn),
      fileName_(fileName ? fileName : ""),
      inputHeld_(false) {
    const QZCore::Display::IDevice* device = PrimaryDevice();
    if (Globals::ScaleformLoader() != nullptr && device != nullptr) {
        movie_ = new QZCore::Scaleform::Movie(fileName_, *Globals::ScaleformLoader(), *device,
                                              asynchLoad ? Globals::FileLoaderQueue() : nullptr);
        SetMovie(*movie_);
        if (!asynchLoad) IsLoaded();
    }
    SetScreenRect(QZCore::Math::Rectangle<float>(0.0f, 0.0f, device ? float(device->GetWidth()) : 0.0f,
                                                 device ? float(device->GetHeight()) : 0.0f));
    renderThisFrame = false;
}

FlashMoviePlayer::~FlashMoviePlayer() {
    ClearMovie();
    delete movie_;
}

bool FlashMoviePlayer::IsLoaded() { return movie_ != nullptr && TickLoad(); }

void FlashMoviePlayer::SetScreenRect(const QZCore::Math::Rectangle<float>& rect) {
    screenRect = rect;
    SetScreenPosition(screenRect);
}

void FlashMoviePlayer::Advance(float deltaT) {
    QZCore::Core::IPlatApp* app = Globals::App();
    const bool pausedAll = app != nullptr && app->GetPauseState() == QZCore::Core::IPlatApp::PAUSE_ALWAYS;
    if (!pausedAll && (flags & (FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS)) != 0) {
        // What was pressed while the movie had no input (the press that answered a dialog over it) is not a
        // press of the movie's.
        if (inputHeld_) HoldPressedInput();
        inputHeld_ = false;
        UpdateInputs();
    }
    MoviePlayer::Advance(deltaT);
}

void FlashMoviePlayer::Render() {
    if (renderThisFrame) MoviePlayer::Render();
}

void FlashMoviePlayer::UpdateInputs() {
    FlashManager* screens = Globals::FlashManager();
    GameInput::GameControllerManagerWii* controllers = Globals::ControllerManager();
    if (!controllers) return;
    s32 cursorPressed = screens ? static_cast<s32>(screens->IsCursorPressed()) : -1;
    GameInput::IGameController* pCon = controllers->pController(0);
    GameInput::IGameController* p2Con =
        screens && screens->IsSecondCursorEnabled() ? controllers->pController(1) : nullptr;
    if (!pCon) return;

    if (flags & FLASH_INPUT_POINTER) {
        QZCore::Input::DigitalButton cursorButton;
        if (p2Con && p2Con->GetButton(kAccept)->IsPressed()) cursorPressed = 1;
        cursorButton.SetPressed(pCon->GetButton(kAccept)->IsPressed());
        if (cursorPressed == 0) cursorButton.SetPressed(true);
        // B is one Escape of the movie's, pressed while either remote holds it: through its buttons when it
        // takes them (both remotes in the one feed), else through its first mouse. Each bridge that feeds it
        // would press and let go of Escape again for the same B.
        QZCore::Input::DigitalButton escape, noEscape;
        escape.SetPressed(!(flags & FLASH_INPUT_BUTTONS) &&
                          (pCon->GetButton(kCancel)->IsPressed() || (p2Con && p2Con->GetButton(kCancel)->IsPressed())));
        UpdatePointerInput(*pCon->GetPointer(kMainPointer), cursorButton, escape, 0);
        cursorButton.SetPressed(cursorPressed == 1);
        if (p2Con) {
            UpdatePointerInput(*p2Con->GetPointer(kMainPointer), cursorButton, noEscape, 1);
        } else {
            UpdatePointerInput(*pCon->GetPointer(kSecondPointer), cursorButton, noEscape, 1);
        }
    }
    if (flags & FLASH_INPUT_BUTTONS) {
        FeedButtons(*this, *pCon, p2Con);
    }
}

void FlashMoviePlayer::ScaleToDevice(float canvasWidth, float canvasHeight) {
    if (!GetMovieView()) return;
    QZCore::Math::Rectangle<float> canvas(0.0f, 0.0f, 0.0f, 0.0f);
    GetFlashMovieCanvas(&canvas);
    const QZCore::Display::IDevice& device = GetDisplayDevice();
    const float dw = float(device.GetWidth());
    float dh = float(device.GetHeight());
    if (!device.IsWidescreen()) dh /= 1.3333334f;
    canvas.width *= dw / canvasWidth;
    canvas.height *= dh / canvasHeight;
    const float width = float(device.GetWidth());
    const float height = float(device.GetHeight());
    const float left = (width - canvas.width) * 0.5f;
    const float top = (height - canvas.height) * 0.5f;
    SetScreenRect(QZCore::Math::Rectangle<float>(left, top, canvas.width, canvas.height));
}

void FlashMoviePlayer::StretchOnDevice() {
    const QZCore::Display::IDevice* device = movie_ ? &GetDisplayDevice() : PrimaryDevice();
    if (!device) return;
    SetScreenRect(
        QZCore::Math::Rectangle<float>(0.0f, 0.0f, float(device->GetWidth()), float(device->GetHeight())));
}

bool FlashMoviePlayer::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 3, methodName, args)) return true;
    return MoviePlayer::ExternalInterfaceCallback(methodName, args);
}

void FlashMoviePlayer::Assert(const Args&) {}

void FlashMoviePlayer::Trace(const Args&) {}

void FlashMoviePlayer::GetLocalMousePos(const Args& args) {
    // Clip path, then x and y in the movie's root coordinates.
    if (!IsString(args, 0) || !IsNumber(args, 1) || !IsNumber(args, 2)) return;
    const std::string path = args[0].GetString();
    const QZCore::Math::Point2<float> local =
        GetRelativeMousePosition(path.c_str(), args[1].GetFloat(), args[2].GetFloat());
    SetVariable((path + ".localMouseX").c_str(), QZCore::Scaleform::ASValue(local.x));
    SetVariable((path + ".localMouseY").c_str(), QZCore::Scaleform::ASValue(local.y));
}

}  // namespace FlashMovies
