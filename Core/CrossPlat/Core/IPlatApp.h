#pragma once
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Config {
class PlatConfig;
}
namespace File {
class IFileSystem;
}
namespace Thread {
class IScheduler;
class ITaskQueue;
}  // namespace Thread
namespace Display {
class IDisplayDevices;
}
namespace Sound {
class ISoundDevices;
}
namespace Input {
class IInputDevices;
}
namespace Scaleform {
class IScaleform;
}
namespace Bink {
class IBink;
}
namespace Graphics {
class IGraphics;
}
namespace QZCV {
class IVision;
}
namespace Locale {
class ILocale;
}
namespace Timer {
class ITimer;
}
namespace SaveGame {
class ISaveGame;
}
namespace RichPresence {
class IAchievementManager;
class IRichPresence;
class IDLCManager;
class ITitleStorageManager;
class IFacebookManager;
}  // namespace RichPresence

namespace Core {

// The platform application: owns every platform service and hands them out; runs the frame loop.
// Objects handed out by the getters stay owned by the application.
class IPlatApp {
public:
    enum PauseState {
        PAUSE_NONE = 0,
        PAUSE_INTERACTIVE = 1,
        PAUSE_ALWAYS = 2,
        PAUSE_NO_SOUND = 3,
    };

    // The game object the frame loop ticks once per displayed frame.
    class AppMain {
    public:
        virtual ~AppMain() {}
        // 0 asks the loop to go on; anything else ends it.
        virtual int Tick(float dt, PauseState pause) = 0;
        virtual void Restart() {}
    };

    // Supplied by the platform layer.
    static IPlatApp* Create(int argc, char** argv, const Config::PlatConfig& config);
    static void Destroy(IPlatApp* app);

    virtual void LoadCoreFiles(File::IFileSystem& fileSystem, Thread::ITaskQueue* loaderQueue) = 0;
    virtual void UnloadCoreFiles() = 0;
    // 1 once the core files are loaded.
    virtual u32 AreCoreFilesLoaded() = 0;

    virtual Thread::IScheduler* GetThreadScheduler() const = 0;
    // The disc.
    virtual File::IFileSystem* GetFileSystem() const = 0;
    virtual Display::IDisplayDevices* GetDisplayDevices() const = 0;
    virtual Sound::ISoundDevices* GetSoundDevices() const = 0;
    virtual Input::IInputDevices* GetInputDevices() const = 0;
    virtual Scaleform::IScaleform* GetScaleform() const = 0;
    virtual Bink::IBink* GetBink() const = 0;
    virtual Graphics::IGraphics* GetGraphics() const = 0;
    virtual QZCV::IVision* GetVision() const = 0;
    virtual Locale::ILocale* GetLocale() const = 0;
    virtual Timer::ITimer* GetTimer() const = 0;
    virtual SaveGame::ISaveGame* GetSaveGame() const = 0;
    virtual RichPresence::IAchievementManager* GetAchievementManager() const = 0;
    virtual RichPresence::IRichPresence* GetRichPresence() const = 0;
    virtual RichPresence::IDLCManager* GetDLCManager() const = 0;
    virtual RichPresence::ITitleStorageManager* GetTitleStorageManager() const = 0;
    virtual RichPresence::IFacebookManager* GetFacebookManager() const = 0;
    // The application's command line text (never null).
    virtual const char* GetAppCommandLine() const = 0;

    // The code handed to the next start of the program.
    virtual void SetResetCode(u32 code) = 0;
    // The code this run was started with.
    virtual u32 GetResetCode() const = 0;

    // The console's name; empty when the platform has none to give.
    virtual std::string GetConsoleName(bool /*refresh*/) { return std::string(); }
    // Asks the player for a console name; reports success without doing anything by default.
    virtual bool RequestConsoleName(Thread::ITaskQueue* /*queue*/, const std::string& /*prompt*/,
                                    const std::string& /*defaultName*/) {
        return true;
    }
    virtual bool IsSysUIDrawing() const { return false; }
    virtual bool IsSysUIClosing() const { return false; }
    virtual PauseState GetPauseState() const = 0;
    virtual void TriggerPlatformPause(int /*reason*/) const {}
    virtual void TriggerPlatformTroubleshooter() const {}

    // Ticks the game once per displayed frame while its Tick returns 0.
    virtual void RunMainLoop(AppMain& app) = 0;

    virtual ~IPlatApp() {}
};

}  // namespace Core
}  // namespace QZCore
