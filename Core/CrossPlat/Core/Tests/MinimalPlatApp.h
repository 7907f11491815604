/*
 * Lets code that takes an IPlatApp run without a platform. MinimalPlatApp gives fixed answers and
 * keeps no state, while FixedLocale returns the language given at construction. The two are not
 * connected: GetLocale answers null until a derived class overrides it, for example to return a
 * FixedLocale it owns. Code under test that uses another service needs that getter overridden as
 * well, since the null must not be dereferenced.
 */
#pragma once
// A platform application for tests: every service the interface leaves pure is absent (null), the core
// files are loaded at once, nothing is paused. Tests derive from it and override what they need.
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Locale/ILocale.h"

namespace TestSupport {

// A console locale that says one language.
class FixedLocale : public QZCore::Locale::ILocale {
public:
    explicit FixedLocale(QZCore::Locale::LanguageId language) : language_(language) {}
    QZCore::Locale::LanguageId GetLanguage() const override { return language_; }

private:
    QZCore::Locale::LanguageId language_;
};

// Methods with a default body, such as RequestConsoleName, are left alone because the interface
// defaults are tested through this class; overriding one here would hide the default from that
// test.
class MinimalPlatApp : public QZCore::Core::IPlatApp {
public:
    void LoadCoreFiles(QZCore::File::IFileSystem&, QZCore::Thread::ITaskQueue*) override {}
    void UnloadCoreFiles() override {}
    u32 AreCoreFilesLoaded() override { return 1; }
    QZCore::Thread::IScheduler* GetThreadScheduler() const override { return nullptr; }
    QZCore::File::IFileSystem* GetFileSystem() const override { return nullptr; }
    QZCore::Display::IDisplayDevices* GetDisplayDevices() const override { return nullptr; }
    QZCore::Sound::ISoundDevices* GetSoundDevices() const override { return nullptr; }
    QZCore::Input::IInputDevices* GetInputDevices() const override { return nullptr; }
    QZCore::Scaleform::IScaleform* GetScaleform() const override { return nullptr; }
    QZCore::Bink::IBink* GetBink() const override { return nullptr; }
    QZCore::Graphics::IGraphics* GetGraphics() const override { return nullptr; }
    QZCore::QZCV::IVision* GetVision() const override { return nullptr; }
    QZCore::Locale::ILocale* GetLocale() const override { return nullptr; }
    QZCore::Timer::ITimer* GetTimer() const override { return nullptr; }
    QZCore::SaveGame::ISaveGame* GetSaveGame() const override { return nullptr; }
    QZCore::RichPresence::IAchievementManager* GetAchievementManager() const override { return nullptr; }
    QZCore::RichPresence::IRichPresence* GetRichPresence() const override { return nullptr; }
    QZCore::RichPresence::IDLCManager* GetDLCManager() const override { return nullptr; }
    QZCore::RichPresence::ITitleStorageManager* GetTitleStorageManager() const override { return nullptr; }
    QZCore::RichPresence::IFacebookManager* GetFacebookManager() const override { return nullptr; }
    // Empty text and not null, since the interface promises a non-null pointer here.
    const char* GetAppCommandLine() const override { return ""; }
    // The code is dropped, so GetResetCode still answers 0 afterwards.
    void SetResetCode(u32) override {}
    u32 GetResetCode() const override { return 0; }
    PauseState GetPauseState() const override { return PAUSE_NONE; }
    // Returns at once without calling Tick; a test that needs frames must override this or tick
    // the game itself.
    void RunMainLoop(AppMain&) override {}
};

}  // namespace TestSupport
