#pragma once
// The screens the start-up shows before the menus, and the screen manager, as they stand until the Flash
// player runs movies on this host: each reports its movie loaded at once, draws nothing and plays for no
// time. The screen manager turns the movies' "NavEvent" calls into the registered navigation events.
#include <string>
#include <utility>
#include <vector>

#include "App/Flash/FlashManager.h"
#include "App/Flash/FlashMoviePlayer.h"
#include "App/Flash/FlashNavEvent.h"

namespace QZCore {
namespace Exceptions {
class IException;
}
}  // namespace QZCore

namespace FlashMovies {

class PlaceholderMovie : public AppFlashMovie {
public:
    explicit PlaceholderMovie(const std::string& fileName) : fileName_(fileName) {}
    void Render() override {}
    bool IsLoaded() override { return true; }
    void Reset() override {}
    void Advance(float dt) override { playedTime_ += dt; }
    void ScaleToDevice(float, float) override {}
    void StretchOnDevice() override {}
    void SetBackgroundAlpha(float) override {}
    const std::string& GetFileName() const { return fileName_; }

protected:
    std::string fileName_;
    float playedTime_ = 0.0f;
};

// The wrist-strap reminder of the console language.
class StrapReminder : public PlaceholderMovie {
public:
    StrapReminder(const std::string& fileName, int, bool) : PlaceholderMovie(fileName) {}
    void SetParameters() {}
    void SetReady() { ready_ = true; }
    bool IsReady() const { return ready_; }
    bool IsFinished() const { return ready_; }

private:
    bool ready_ = false;
};

// The start-up logo.
class LogoIntroFlash : public PlaceholderMovie {
public:
    explicit LogoIntroFlash(const std::string& fileName) : PlaceholderMovie(fileName) {}
    void Ready() { ready_ = true; }
    bool IsReady() const { return ready_; }
    bool IsFinished() const { return ready_; }

private:
    bool ready_ = false;
};

// The error screen: shows the queued error and takes the player's choice. Without its movie the first
// choice is taken when the first remote's A button is pressed.
class ExceptionHandler : public PlaceholderMovie {
public:
    ExceptionHandler(const std::string& fileName, int, bool) : PlaceholderMovie(fileName) {}
    void SetException(QZCore::Exceptions::IException* exception);
    void Advance(float dt) override;
    bool HasUserChosen() const { return chosen_; }
    int GetUserChoice() const { return 0; }
    void StartClose() {
        exception_ = nullptr;
        chosen_ = false;
    }
    bool IsExceptionFinished() const { return exception_ == nullptr; }

private:
    QZCore::Exceptions::IException* exception_ = nullptr;
    bool chosen_ = false;
    bool buttonWasUp_ = false;
};

class PlaceholderFlashManager : public FlashManager {
public:
    AppFlashMovie* CreateFlashMovie(const std::string& fileName) override;
    // No overlay movie is played on this host; a notification counts as visible from the moment it is shown.
    bool IsOverlayAvailable() override { return false; }
    void ShowNotification(FlashNotificationTypes type, u32 parameter) override;
    void HideNotification(FlashNotificationTypes type, u32 parameter) override;
    bool IsNotificationVisible(FlashNotificationTypes type, u32 parameter) override;
    void IncSecondCursorRef() override { ++secondCursorRefs_; }
    void DecSecondCursorRef() override { --secondCursorRefs_; }
    void AddFlashNavEvent(FlashNavEvent* event) override { events_.push_back(event); }
    void RemoveFlashNavEvent(FlashNavEvent* event) override;
    bool HasModalDialog() override { return false; }
    // Delivers the movies' calls of the frame.
    void Tick(float dt) override;
    void ShowCursor() override {}

    // Sets every registered event of that name; false when none is registered.
    bool RaiseNavEvent(const std::string& name);

private:
    std::vector<FlashNavEvent*> events_;
    std::vector<std::pair<FlashNotificationTypes, u32>> notifications_;
    int secondCursorRefs_ = 0;
};

}  // namespace FlashMovies
