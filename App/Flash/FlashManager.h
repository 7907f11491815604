#pragma once
// The screen manager: owns the four permanent movies (cursor, menu background, notification overlay, and the
// system movie that lends its fonts to every movie), holds the one modal dialog, answers the calls every
// movie may make (navigation events, cursor timers) before any screen does, keeps the navigation events the
// screen flow waits for, and builds screens from movie file names. Main thread only.
#include <string>
#include <vector>

#include "App/Flash/FlashNavEvent.h"
#include "Core/CrossPlat/Scaleform/Loader.h"
#include "Core/CrossPlat/Util/TickableObject.h"
#include "Core/CrossPlat/Util/Types.h"

namespace Render {
class ActiveRenderLayers;
}

namespace FlashMovies {

class AppFlashMovie;
class CursorFlash;
class DialogFlashMovie;
class FlashMovieBuilder;

enum LoadingState {
    FM_NOT_LOADED = 0,
    FM_WAIT_LOADING = 1,
    FM_WAIT_LOADING_BG = 2,
    FM_FINALISE_LOAD = 3,
    FM_READY = 4,
};

// The kinds of notification the overlay movie shows (passed to it as a number).
enum FlashNotificationTypes {
    FMN_LOADING = 0,
    FMN_WAIT_ANIM = 1,
    FMN_SUBTITLE = 2,
    FMN_PHOTO = 3,
    FMN_FADE_TO_BLACK = 4,
    FMN_ACHIEVEMENT = 5,
    FMN_KINECT_WARNING = 6,
    FMN_BATTERY = 7,
    FMN_SPHERE = 8,
};

// The looks of the menu background movie.
enum FlashMenuBackgrounds {
    FMBG_NONE = 0,
    FMBG_CAM_A = 1,
    FMBG_CAM_B = 2,
    FMBG_CAM_C = 3,
    FMBG_CAM_A_ZOOMED = 4,
};

class FlashManager : public QZCore::Scaleform::ExternalInterfaceHandler, public QZCore::Util::TickableObject {
public:
    // Render layer priorities of the manager's movies.
    static constexpr int kBackgroundLayer = 2;
    static constexpr int kModalDialogLayer = 12;
    static constexpr int kOverlayLayer = 13;
    static constexpr int kCursorLayer = 16;

    explicit FlashManager(Render::ActiveRenderLayers* renderLayers = nullptr);
    ~FlashManager() override;
    FlashManager(const FlashManager&) = delete;
    FlashManager& operator=(const FlashManager&) = delete;

    // Registers the manager as the loader's global call handler and starts loading the permanent movies.
    virtual void Load();
    // True until the permanent movies are in (also before Load).
    virtual bool IsLoading() { return m_State != FM_READY; }
    LoadingState GetState() const { return m_State; }

    virtual void ShowCursor();
    virtual void HideCursor();
    // The cursor a press is reported for, or -1 (all bits) for none.
    u32 IsCursorPressed();
    // Requests for the second player's pointer, made and given back in pairs.
    virtual void IncSecondCursorRef();
    virtual void DecSecondCursorRef();
    u32 GetSecondCursorRefCount() const { return secondCursorRefCount_; }
    // Requested, and the game set-up has a right-hand player.
    bool IsSecondCursorEnabled();

    // A new screen for the movie "flash/" + fileName (or path + fileName); null for an empty name. The caller
    // owns it.
    virtual AppFlashMovie* CreateFlashMovie(const std::string& fileName);
    AppFlashMovie* CreateFlashMovie(const std::string& path, const std::string& fileName);

    void SetMenuBackground(FlashMenuBackgrounds type);
    void UnloadMenuBackground();
    // Loads the background again (a background still there is unloaded first).
    void ReloadMenuBackground();

    // Appends the event (not owned, no duplicate check); Remove takes out its first entry.
    virtual void AddFlashNavEvent(FlashNavEvent* event);
    virtual void RemoveFlashNavEvent(FlashNavEvent* event);

    // The overlay exists and is drawn.
    virtual bool IsOverlayAvailable();
    virtual void ShowNotification(FlashNotificationTypes type, u32 flags);
    void ShowNotification(FlashNotificationTypes type, const std::string& value, u32 flags);
    virtual bool IsNotificationVisible(FlashNotificationTypes type, u32 flags);
    virtual void HideNotification(FlashNotificationTypes type, u32 flags);

    // Shows the dialog as the modal dialog (the caller keeps it and polls IsOpen). False, with nothing shown,
    // while another dialog is shown.
    bool ShowModalDialog(DialogFlashMovie* dialog);
    DialogFlashMovie* GetModalDialog() const { return m_ModalDialog; }
    // Lets go of the dialog when it is the modal one (its layer goes, the slot is free, it is not advanced
    // again); for an owner about to delete it. Any other dialog, or none, changes nothing.
    void WithdrawModalDialog(DialogFlashMovie* dialog);
    virtual bool HasModalDialog() { return m_ModalDialog != nullptr; }

    // The global movie calls: "SendEvent", "NavEvent", "StartCursorTimer", "StopCursorTimer".
    bool ExternalInterfaceCallback(const std::string& methodName,
                                   const std::vector<QZCore::Scaleform::ASValue>& args) override;

    CursorFlash* GetCursorMovie() const { return m_CursorMovie; }
    AppFlashMovie* GetBackgroundMovie() const { return m_BackgroundMovie; }
    AppFlashMovie* GetOverlayMovie() const { return m_OverlayMovie; }
    AppFlashMovie* GetSystemMovie() const { return m_System; }

protected:
    u32 ObjectTick(float delta) override;

private:
    void FinaliseLoad();
    void TickModalDialog(float delta);
    void NotifyOverlay(const char* function, std::vector<QZCore::Scaleform::ASValue>& args,
                       QZCore::Scaleform::ASValue* result);

    LoadingState m_State;
    std::vector<FlashNavEvent*> m_NavEventList;
    Render::ActiveRenderLayers* m_RenderLayers;
    AppFlashMovie* m_BackgroundMovie;
    AppFlashMovie* m_OverlayMovie;
    AppFlashMovie* m_System;
    CursorFlash* m_CursorMovie;
    DialogFlashMovie* m_ModalDialog;
    FlashMovieBuilder* m_FlashMovieBuilder;
    u32 secondCursorRefCount_;
};

}  // namespace FlashMovies
