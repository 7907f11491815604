#pragma once
// The console's input devices on the remote driver stand-in (stepped one display frame at a time on the
// virtual clock, as the platform's frame loop steps them) with the game controller manager ticked after
// them every frame, an exception queue, a screen manager that records its notifications and a platform
// application whose pause state the test sets.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/Flash/FlashManager.h"
#include "App/Input/GameControllerManagerWii.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/Core/Tests/MinimalPlatApp.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/Plat/Input/Wii/Tests/InputFixture.h"

namespace ControllerTest {

// Only the notifications: every call is written down.
class RecordingScreens : public FlashMovies::FlashManager {
public:
    FlashMovies::AppFlashMovie* CreateFlashMovie(const std::string&) override { return nullptr; }
    bool IsOverlayAvailable() override { return overlay; }
    void ShowNotification(FlashMovies::FlashNotificationTypes type, u32 parameter) override {
        log.push_back("show " + std::to_string(type) + " " + std::to_string(parameter));
    }
    void HideNotification(FlashMovies::FlashNotificationTypes type, u32 parameter) override {
        log.push_back("hide " + std::to_string(type) + " " + std::to_string(parameter));
    }
    void IncSecondCursorRef() override {}
    void DecSecondCursorRef() override {}
    void AddFlashNavEvent(FlashMovies::FlashNavEvent*) override {}
    void RemoveFlashNavEvent(FlashMovies::FlashNavEvent*) override {}
    bool HasModalDialog() override { return false; }

    bool overlay = true;
    std::vector<std::string> log;
};

// The platform application as the controllers see it: its timer and whether the console pauses.
class PausingApp : public TestSupport::MinimalPlatApp {
public:
    explicit PausingApp(QZCore::Timer::ITimer& timer) : timer_(timer) {}
    QZCore::Timer::ITimer* GetTimer() const override { return &timer_; }
    PauseState GetPauseState() const override { return pause; }

    PauseState pause = PAUSE_NONE;

private:
    QZCore::Timer::ITimer& timer_;
};

class ControllerFixture : public InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        queue_.reset(new QZCore::Exceptions::ExceptionQueue(*scheduler_));
        app_.reset(new PausingApp(timer_));
        texts_["NAND.CONT_10"] = "Player %d: reconnect the remote.";
        texts_["NAND.REMOVE_EXTENSION"] = "Player %d: remove the extension.";
    }
    void TearDown() override {
        manager_.reset();
        queue_.reset();  // its mutex belongs to the scheduler
        InputFixture::TearDown();
    }

    GameInput::ControllerServices Services() {
        GameInput::ControllerServices services;
        services.text = [this](const std::string& key) {
            std::map<std::string, std::string>::const_iterator found = texts_.find(key);
            return found != texts_.end() ? found->second : key;
        };
        services.screens = &screens_;
        services.app = app_.get();
        return services;
    }

    // The input devices and a manager with the game's default mappings.
    void MakeManager(
        QZCore::Input::WiiInputDevices::MotionPlusMode mpls = QZCore::Input::WiiInputDevices::MPLUS_SUPPORTED) {
        MakeDevices(mpls);
        std::vector<GameInput::ButtonMapping> buttons;
        std::vector<GameInput::StickMapping> sticks;
        std::vector<GameInput::PointerMapping> pointers;
        Globals::BuildDefaultMappings(buttons, sticks, pointers);
        manager_.reset(new GameInput::GameControllerManagerWii(devices_.get(), buttons, sticks, pointers, Services()));
    }

    // One frame as the platform runs it: the remotes are read, then the game ticks its controllers.
    void Frame(int64_t n, bool withQueue = true) {
        RunTo(n);
        manager_->Tick(withQueue ? queue_.get() : nullptr);
    }

    // The queued errors, first first (the queue is left as it was).
    std::vector<QZCore::Exceptions::IException*> Queued() {
        std::vector<QZCore::Exceptions::IException*> queued;
        while (QZCore::Exceptions::IException* first = queue_->AcquireFirstException()) {
            queued.push_back(first);
            queue_->Remove(*first);
            queue_->ReleaseException(first);
        }
        for (QZCore::Exceptions::IException* e : queued) queue_->Insert(*e);
        return queued;
    }
    std::vector<std::string> QueuedTexts() {
        std::vector<std::string> texts;
        for (QZCore::Exceptions::IException* e : Queued()) texts.push_back(e->GetMessageText());
        return texts;
    }

    std::unique_ptr<QZCore::Exceptions::ExceptionQueue> queue_;
    std::unique_ptr<PausingApp> app_;
    RecordingScreens screens_;
    std::map<std::string, std::string> texts_;
    std::unique_ptr<GameInput::GameControllerManagerWii> manager_;
};

}  // namespace ControllerTest
