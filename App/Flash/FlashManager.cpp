#include "App/Flash/FlashManager.h"

#include <algorithm>

#include "App/Flash/AppFlashMovie.h"
#include "App/Flash/CursorFlash.h"
#include "App/Flash/DialogFlashMovie.h"
#include "App/Flash/Wii/WiiFlashMovieBuilder.h"
#include "App/Game/GameConfig.h"
#include "App/Main/Globals.h"
#include "App/Render/ActiveRenderLayers.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Display/IDisplayDevices.h"
#include "Core/CrossPlat/Scaleform/Movie.h"

namespace FlashMovies {

namespace {

using QZCore::Scaleform::ASValue;

const float kCanvasWidth = 1280.0f;
const float kCanvasHeight = 720.0f;

bool IsWidescreenDisplay() {
    QZCore::Core::IPlatApp* app = Globals::App();
    QZCore::Display::IDisplayDevices* displays = app ? app->GetDisplayDevices() : nullptr;
    QZCore::Display::IDevice* device = displays ? displays->GetPrimaryDevice() : nullptr;
    return device != nullptr && device->IsWidescreen();
}

// Places a loaded permanent movie: transparent stage, fitted to the display, settled on its first frame.
void Settle(FlashMoviePlayer& movie) {
    movie.SetBackgroundAlpha(0.0f);
    movie.ScaleToDevice(kCanvasWidth, kCanvasHeight);
}

}  // namespace

FlashManager::FlashManager(Render::ActiveRenderLayers* renderLayers)
    : m_State(FM_NOT_LOADED),
      m_RenderLayers(renderLayers),
      m_BackgroundMovie(nullptr),
      m_OverlayMovie(nullptr),
      m_System(nullptr),
      m_CursorMovie(nullptr),
      m_ModalDialog(nullptr),
      m_FlashMovieBuilder(new WiiFlashMovieBuilder()),
      secondCursorRefCount_(0) {}

FlashManager::~FlashManager() {
    if (m_RenderLayers) {
        m_RenderLayers->RemoveLayer(m_CursorMovie);
        m_RenderLayers->RemoveLayer(m_BackgroundMovie);
        m_RenderLayers->RemoveLayer(m_OverlayMovie);
        // The dialog's owner deletes it; it must not stay behind in the layers.
        m_RenderLayers->RemoveLayer(m_ModalDialog);
    }
    m_RenderLayers = nullptr;
    if (Globals::ScaleformLoader()) Globals::ScaleformLoader()->RegisterGlobalExternalInterfaceHandler(nullptr);
    delete m_FlashMovieBuilder;
    delete m_BackgroundMovie;
    delete m_CursorMovie;
    delete m_OverlayMovie;
    delete m_System;
    m_ModalDialog = nullptr;
}

void FlashManager::Load() {
    m_State = FM_WAIT_LOADING;
    if (Globals::ScaleformLoader()) Globals::ScaleformLoader()->RegisterGlobalExternalInterfaceHandler(this);
    m_CursorMovie = new CursorFlash(IsWidescreenDisplay() ? "flash/cursor.swf" : "flash/cursor43.swf",
                                    FLASH_INPUT_POINTER, true);
    m_BackgroundMovie = new AppFlashMovie("flash/backgrounds.swf", 0, true);
    m_OverlayMovie = new AppFlashMovie("flash/overlay.swf", 0, true);
    m_System = new AppFlashMovie("flash/system.swf", 0, true);
}

u32 FlashManager::ObjectTick(float delta) {
    switch (m_State) {
        case FM_NOT_LOADED:
            break;
        case FM_WAIT_LOADING:
            if (m_CursorMovie->IsLoaded() && m_BackgroundMovie->IsLoaded() && m_OverlayMovie->IsLoaded() &&
                m_System->IsLoaded()) {
                m_State = FM_FINALISE_LOAD;
            }
            break;
        case FM_FINALISE_LOAD:
            FinaliseLoad();
            break;
        case FM_WAIT_LOADING_BG:
            if (m_BackgroundMovie->IsLoaded()) {
                m_BackgroundMovie->renderThisFrame = true;
                Settle(*m_BackgroundMovie);
                m_BackgroundMovie->Advance(0.0f);
                if (m_RenderLayers) m_RenderLayers->AddLayer(m_BackgroundMovie, kBackgroundLayer);
                m_State = FM_READY;
            }
            break;
        case FM_READY:
            if (m_BackgroundMovie && m_BackgroundMovie->IsLoaded()) m_BackgroundMovie->Advance(delta);
            if (m_CursorMovie && m_CursorMovie->IsLoaded()) m_CursorMovie->Advance(delta);
            if (m_OverlayMovie && m_OverlayMovie->IsLoaded()) m_OverlayMovie->Advance(delta);
            TickModalDialog(delta);
            break;
    }
    return 0;
}

void FlashManager::FinaliseLoad() {
    m_CursorMovie->renderThisFrame = false;
    m_BackgroundMovie->renderThisFrame = true;
    m_OverlayMovie->renderThisFrame = true;
    Settle(*m_CursorMovie);
    Settle(*m_BackgroundMovie);
    Settle(*m_OverlayMovie);
    m_CursorMovie->Advance(0.0f);
    m_BackgroundMovie->Advance(0.0f);
    m_OverlayMovie->Advance(0.0f);
    m_System->Advance(0.0f);
    if (m_RenderLayers) {
        m_RenderLayers->AddLayer(m_CursorMovie, kCursorLayer);
        m_RenderLayers->AddLayer(m_BackgroundMovie, kBackgroundLayer);
        m_RenderLayers->AddLayer(m_OverlayMovie, kOverlayLayer);
    }
    if (Globals::ScaleformLoader() && m_System->GetMovie())
        Globals::ScaleformLoader()->AddFontsFrom(*m_System->GetMovie());
    m_State = FM_READY;
}

void FlashManager::TickModalDialog(float delta) {
    if (!m_ModalDialog) return;
    m_ModalDialog->Advance(delta);
    if (!m_ModalDialog->IsOpen()) {
        if (m_RenderLayers) m_RenderLayers->RemoveLayer(m_ModalDialog);
        m_ModalDialog->Hide();
        m_ModalDialog = nullptr;
    }
}

void FlashManager::WithdrawModalDialog(DialogFlashMovie* dialog) {
    if (!dialog || dialog != m_ModalDialog) return;
    if (m_RenderLayers) m_RenderLayers->RemoveLayer(m_ModalDialog);
    m_ModalDialog->Hide();
    m_ModalDialog = nullptr;
}

void FlashManager::ShowCursor() {
    if (m_CursorMovie) m_CursorMovie->renderThisFrame = true;
}

void FlashManager::HideCursor() {
    if (m_CursorMovie) m_CursorMovie->renderThisFrame = false;
}

u32 FlashManager::IsCursorPressed() { return m_CursorMovie ? m_CursorMovie->IsPressed() : u32(-1); }

void FlashManager::IncSecondCursorRef() { ++secondCursorRefCount_; }

void FlashManager::DecSecondCursorRef() {
    // A release without a request would wrap the count and leave the second pointer on for good.
    if (secondCursorRefCount_ > 0) --secondCursorRefCount_;
}

bool FlashManager::IsSecondCursorEnabled() {
    return secondCursorRefCount_ != 0 && Globals::GameConfig() != nullptr &&
           Globals::GameConfig()->TeamManager().GetRightPlayer() != -1;
}

AppFlashMovie* FlashManager::CreateFlashMovie(const std::string& fileName) {
    return m_FlashMovieBuilder->CreateFlashMovie(fileName);
}

AppFlashMovie* FlashManager::CreateFlashMovie(const std::string& path, const std::string& fileName) {
    return m_FlashMovieBuilder->CreateFlashMovie(path, fileName);
}

void FlashManager::SetMenuBackground(FlashMenuBackgrounds type) {
    // A background that is (re)loading has not played its first frame, which defines the function: it is placed
    // once the manager is ready again.
    if (!m_BackgroundMovie || !m_BackgroundMovie->IsLoaded() || m_State != FM_READY) return;
    std::vector<ASValue> args{ASValue(static_cast<u32>(type))};
    m_BackgroundMovie->Invoke("_root.setBackground", args, nullptr);
}

void FlashManager::UnloadMenuBackground() {
    if (!m_BackgroundMovie) return;
    if (m_RenderLayers) m_RenderLayers->RemoveLayer(m_BackgroundMovie);
    delete m_BackgroundMovie;
    m_BackgroundMovie = nullptr;
}

void FlashManager::ReloadMenuBackground() {
    // One background slot: a background still there goes first, so nothing is left behind in the layers.
    UnloadMenuBackground();
    m_State = FM_WAIT_LOADING_BG;
    m_BackgroundMovie = new AppFlashMovie("flash/backgrounds.swf", 0, true);
}

void FlashManager::AddFlashNavEvent(FlashNavEvent* event) { m_NavEventList.push_back(event); }

void FlashManager::RemoveFlashNavEvent(FlashNavEvent* event) {
    std::vector<FlashNavEvent*>::iterator it = std::find(m_NavEventList.begin(), m_NavEventList.end(), event);
    if (it != m_NavEventList.end()) m_NavEventList.erase(it);
}

bool FlashManager::IsOverlayAvailable() { return m_OverlayMovie != nullptr && m_OverlayMovie->renderThisFrame; }

void FlashManager::NotifyOverlay(const char* function, std::vector<ASValue>& args, ASValue* result) {
    // Before Load there is no overlay: nothing is shown.
    if (m_OverlayMovie) m_OverlayMovie->Invoke(function, args, result);
}

void FlashManager::ShowNotification(FlashNotificationTypes type, u32 flags) {
    std::vector<ASValue> args{ASValue(static_cast<u32>(type)), ASValue(flags)};
    NotifyOverlay("_root.ShowNotification", args, nullptr);
}

void FlashManager::ShowNotification(FlashNotificationTypes type, const std::string& value, u32 flags) {
    std::vector<ASValue> args{ASValue(static_cast<u32>(type)), ASValue(value), ASValue(flags)};
    NotifyOverlay("_root.ShowNotificationString", args, nullptr);
}

bool FlashManager::IsNotificationVisible(FlashNotificationTypes type, u32 flags) {
    std::vector<ASValue> args{ASValue(static_cast<u32>(type)), ASValue(flags)};
    ASValue result;
    NotifyOverlay("_root.IsVisible", args, &result);
    return result.GetBool();
}

void FlashManager::HideNotification(FlashNotificationTypes type, u32 flags) {
    std::vector<ASValue> args{ASValue(static_cast<u32>(type)), ASValue(flags)};
    NotifyOverlay("_root.HideNotification", args, nullptr);
}

bool FlashManager::ShowModalDialog(DialogFlashMovie* dialog) {
    if (m_ModalDialog || !dialog) return false;
    m_ModalDialog = dialog;
    if (m_RenderLayers) m_RenderLayers->AddLayer(dialog, kModalDialogLayer);
    dialog->Reset();
    dialog->SetBackgroundAlpha(0.0f);
    dialog->ScaleToDevice(kCanvasWidth, kCanvasHeight);
    dialog->Advance(0.0f);
    dialog->renderThisFrame = true;
    dialog->Show();
    return true;
}

bool FlashManager::ExternalInterfaceCallback(const std::string& methodName, const std::vector<ASValue>& args) {
    if (methodName == "SendEvent") {
        // The event number is read and nothing else happens.
        return true;
    }
    if (methodName == "NavEvent") {
        if (args.empty() || args[0].GetType() != ASValue::String) return true;
        const std::string name = args[0].GetString();
        for (FlashNavEvent* event : m_NavEventList) {
            if (event->name_ == name) event->occured_ = true;
        }
        return true;
    }
    if (methodName == "StartCursorTimer") {
        if (args.empty()) return false;
        if (args.size() > 3) return true;
        for (const ASValue& a : args)
            if (a.GetType() != ASValue::Number) return true;
        const u8 cursor = static_cast<u8>(args[0].GetInt());
        const float delay = args.size() > 1 ? args[1].GetFloat() : 0.5f;
        const float length = args.size() > 2 ? args[2].GetFloat() : 1.0f;
        if (m_CursorMovie) m_CursorMovie->StartHoverTimer(cursor, delay, length);
        return true;
    }
    if (methodName == "StopCursorTimer") {
        if (m_CursorMovie) m_CursorMovie->StopHoverTimer();
        return true;
    }
    return false;
}

}  // namespace FlashMovies
