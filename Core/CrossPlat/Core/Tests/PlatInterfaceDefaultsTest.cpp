#include <gtest/gtest.h>

#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/Exceptions/StaticException.h"
#include "Core/CrossPlat/File/IWriteableFileSystem.h"
#include "Core/CrossPlat/Locale/ITranslator.h"
#include "Core/CrossPlat/Scaleform/IScaleform.h"
#include "Core/CrossPlat/Sound/ISoundDevices.h"

using namespace QZCore;

namespace {

// Overrides only what the interfaces leave pure, so the defaults show.
class MinimalPlatApp : public Core::IPlatApp {
public:
    void LoadCoreFiles(File::IFileSystem&, Thread::ITaskQueue*) override {}
    void UnloadCoreFiles() override {}
    u32 AreCoreFilesLoaded() override { return 1; }
    Thread::IScheduler* GetThreadScheduler() const override { return nullptr; }
    File::IFileSystem* GetFileSystem() const override { return nullptr; }
    Display::IDisplayDevices* GetDisplayDevices() const override { return nullptr; }
    Sound::ISoundDevices* GetSoundDevices() const override { return nullptr; }
    Input::IInputDevices* GetInputDevices() const override { return nullptr; }
    Scaleform::IScaleform* GetScaleform() const override { return nullptr; }
    Bink::IBink* GetBink() const override { return nullptr; }
    Graphics::IGraphics* GetGraphics() const override { return nullptr; }
    QZCV::IVision* GetVision() const override { return nullptr; }
    Locale::ILocale* GetLocale() const override { return nullptr; }
    Timer::ITimer* GetTimer() const override { return nullptr; }
    SaveGame::ISaveGame* GetSaveGame() const override { return nullptr; }
    RichPresence::IAchievementManager* GetAchievementManager() const override { return nullptr; }
    RichPresence::IRichPresence* GetRichPresence() const override { return nullptr; }
    RichPresence::IDLCManager* GetDLCManager() const override { return nullptr; }
    RichPresence::ITitleStorageManager* GetTitleStorageManager() const override { return nullptr; }
    RichPresence::IFacebookManager* GetFacebookManager() const override { return nullptr; }
    const char* GetAppCommandLine() const override { return ""; }
    void SetResetCode(u32) override {}
    u32 GetResetCode() const override { return 0; }
    PauseState GetPauseState() const override { return PAUSE_NONE; }
    void RunMainLoop(AppMain&) override {}
};

class MinimalSaveContainer : public File::IWriteableFileSystem {
public:
    void CheckErrors(Exceptions::ExceptionQueue&, Locale::ITranslator*) override {}
    bool FileExists(const std::string&) const override { return false; }
    bool DebugFileExists(const std::string&) const override { return false; }
    File::IFile* OpenFile(const std::string&, bool) override { return nullptr; }
    void CloseFile(File::IFile*) override {}
    bool DirectoryExists(const std::string&) const override { return false; }
    void ReadDirectory(const std::string&, std::list<File::DirEntry>&) override {}
    File::IFileSystem* CreateMountedFileSystem(const std::string&) const override { return nullptr; }
    void DestroyMountedFileSystem(File::IFileSystem*) const override {}
    File::IWriteableFile* OpenWriteableFile(const std::string&, bool) override { return nullptr; }
    bool CreateFile(const std::string&, bool) override { return false; }
    bool DeleteFile(const std::string&) override { return false; }
};

}  // namespace

TEST(PlatAppDefaults, ConsoleNameRequestSucceedsAndNameIsEmpty) {
    MinimalPlatApp app;
    EXPECT_TRUE(app.RequestConsoleName(nullptr, "prompt", "default"));
    EXPECT_EQ("", app.GetConsoleName(false));
    EXPECT_FALSE(app.IsSysUIDrawing());
    EXPECT_FALSE(app.IsSysUIClosing());
}

TEST(WriteableFileSystemDefaults, NeverReportsReadyAndLeavesTheFailureUntouched) {
    MinimalSaveContainer container;
    File::IWriteableFileSystem::Failure failure = File::IWriteableFileSystem::FailureCorrupt;
    EXPECT_FALSE(container.IsReady(&failure));
    EXPECT_EQ(File::IWriteableFileSystem::FailureCorrupt, failure);
    EXPECT_FALSE(container.Aborted());
    EXPECT_STREQ("IWriteableFileSystem", container.GetDebugName());
}
