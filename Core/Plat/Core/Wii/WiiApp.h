#pragma once
#include <string>
#include <vector>

#include "Core/CrossPlat/Config/PlatConfig.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/Plat/Core/Wii/FrameLoop.h"

namespace QZCore {
namespace Thread {
class WiiScheduler;
}
namespace File {
class WiiFileSystem;
}
namespace Display {
class WiiDisplayDevices;
}
namespace Input {
class WiiInputDevices;
}
namespace Graphics {
class WiiGraphics;
}
namespace Bink {
class WiiBink;
}
namespace Sound {
class WiiSoundDevices;
}
namespace Scaleform {
class WiiScaleform;
}
namespace Locale {
class WiiLocale;
}
namespace Timer {
class WiiTimer;
}
namespace SaveGame {
class FatalSaveThread;
class WiiSaveGame;
}  // namespace SaveGame
namespace QZCV {
class PlaceholderVision;
}
namespace RichPresence {
class WiiTrophyManager;
class PlaceholderRichPresence;
class PlaceholderDLCManager;
class PlaceholderTitleStorageManager;
class PlaceholderFacebookManager;
}  // namespace RichPresence
namespace Core {

class ResetPowerOff;
class HomeButtonMenu;
class IResetDisplay;
class IHomeButtonMenuDisplay;

// The console's platform application: owns every platform service, reads the restart code this run was
// started with and runs the frame loop.
class WiiApp : public IPlatApp {
public:
    WiiApp(int argc, char** argv, const Config::WiiConfig& config);
    ~WiiApp() override;
    WiiApp(const WiiApp&) = delete;
    WiiApp& operator=(const WiiApp&) = delete;

    void LoadCoreFiles(File::IFileSystem& fileSystem, Thread::ITaskQueue* loaderQueue) override;
    void UnloadCoreFiles() override;
    u32 AreCoreFilesLoaded() override { return 1; }

    Thread::IScheduler* GetThreadScheduler() const override;
    File::IFileSystem* GetFileSystem() const override;
    Display::IDisplayDevices* GetDisplayDevices() const override;
    Sound::ISoundDevices* GetSoundDevices() const override;
    Input::IInputDevices* GetInputDevices() const override;
    Scaleform::IScaleform* GetScaleform() const override;
    Bink::IBink* GetBink() const override;
    Graphics::IGraphics* GetGraphics() const override;
    QZCV::IVision* GetVision() const override;
    Locale::ILocale* GetLocale() const override;
    Timer::ITimer* GetTimer() const override;
    SaveGame::ISaveGame* GetSaveGame() const override;
    RichPresence::IAchievementManager* GetAchievementManager() const override;
    RichPresence::IRichPresence* GetRichPresence() const override;
    RichPresence::IDLCManager* GetDLCManager() const override;
    RichPresence::ITitleStorageManager* GetTitleStorageManager() const override;
    RichPresence::IFacebookManager* GetFacebookManager() const override;
    const char* GetAppCommandLine() const override { return cmdLine_; }

    void SetResetCode(u32 code) override;
    u32 GetResetCode() const override { return resetCode_; }
    PauseState GetPauseState() const override;
    void RunMainLoop(AppMain& app) override;

    // The HOME Button Menu may open after the delay (seconds).
    void EnableHBM(float delay);

    // The console's own view of its services.
    SaveGame::WiiSaveGame* GetWiiSaveGame() const { return saveGame_; }
    Input::WiiInputDevices* GetWiiInputDevices() const { return inputDevices_; }
    HomeButtonMenu* GetHomeButtonMenu() const { return homeButtonMenu_; }
    ResetPowerOff* GetResetPowerOff() const { return resetPowerOff_; }

    // While a log is given, start-up appends the name of each service as it is created, and shutdown the
    // name with a leading '~' as it goes ("timer", ..., "~timer"): the order the two follow.
    static void SetServiceLog(std::vector<std::string>* log);

private:
    class FrameSteps;

    static void Note(const char* step);
    static std::vector<std::string>* gServiceLog;

    const char* cmdLine_;
    u32 resetCode_;
    ResetPowerOff* resetPowerOff_;
    HomeButtonMenu* homeButtonMenu_;
    Thread::WiiScheduler* threadScheduler_;
    File::WiiFileSystem* fileSystem_;
    Display::WiiDisplayDevices* displayDevices_;
    Input::WiiInputDevices* inputDevices_;
    Sound::WiiSoundDevices* soundDevices_;
    Scaleform::WiiScaleform* scaleform_;
    Bink::WiiBink* bink_;
    Graphics::WiiGraphics* graphics_;
    QZCV::PlaceholderVision* vision_;
    Locale::WiiLocale* locale_;
    Timer::WiiTimer* timer_;
    SaveGame::WiiSaveGame* saveGame_;
    // Stores what the game kept when a fatal error stops the program, whatever thread it stops on.
    SaveGame::FatalSaveThread* fatalSaveThread_;
    RichPresence::WiiTrophyManager* achievementManager_;
    RichPresence::PlaceholderRichPresence* richPresence_;
    RichPresence::PlaceholderDLCManager* dlcManager_;
    RichPresence::PlaceholderTitleStorageManager* tsManager_;
    RichPresence::PlaceholderFacebookManager* fbManager_;

    IResetDisplay* resetDisplay_;
    IHomeButtonMenuDisplay* menuDisplay_;
};

}  // namespace Core
}  // namespace QZCore
