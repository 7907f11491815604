#pragma once
#include <string>
#include <vector>

#include "ConsoleSdk/HBM.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace ByteStream {
class WholeBufferedFileReader;
}
namespace File {
class IFileSystem;
}
namespace Thread {
class ITaskQueue;
}
namespace Sound {
class IDevice;
}
namespace Input {
class WiiInputDevices;
}
namespace Core {

class ResetPowerOff;

// What the HOME Button Menu needs of the display. The platform application adapts its display device.
class IHomeButtonMenuDisplay {
public:
    virtual bool IsWidescreen() const = 0;
    virtual float GetRefreshRate() const = 0;
    // Orthographic projection width x the display's reference height centred on the origin, depth 0..500,
    // identity model matrix, viewport and scissor over the whole display.
    virtual void PrepareMenuDraw(float width) = 0;
    virtual ~IHomeButtonMenuDisplay() {}
};

// The console's HOME Button Menu: loads its resources, opens when a HOME button is pressed, feeds it the
// controllers every frame, draws it and acts on its choice.
class HomeButtonMenu {
public:
    static constexpr u32 kNumFiles = 6;
    static constexpr u32 kMenuBufferSize = 0x80000;
    static constexpr u32 kSoundBufferSize = 100096;

    // language: the console language (SC); hbmPath: the resource folder (must be given).
    HomeButtonMenu(const char* hbmPath, u8 language, Input::WiiInputDevices& inputDevices,
                   IHomeButtonMenuDisplay& display);
    ~HomeButtonMenu();
    HomeButtonMenu(const HomeButtonMenu&) = delete;
    HomeButtonMenu& operator=(const HomeButtonMenu&) = delete;

    // Takes the work memory and starts loading the six resource files on the queue, each into memory of its
    // own policy (the layout archive as graphics, the rest as normal memory).
    void Load(File::IFileSystem& fileSystem, Thread::ITaskQueue* queue);
    void Unload();
    // The menu may open after the delay (seconds).
    void Enable(float delay);
    bool IsActive() const { return isHBMInitialised_; }
    bool IsLoaded() const { return isLoaded_; }
    void StartBlackout();
    // The sound device may be null (no sound output).
    void Tick(float deltaT, ResetPowerOff& resetPowerOff, Sound::IDevice* sound);

    // The resource file names in load order (the layout archive by region first).
    std::vector<std::string> FileNames() const;
    u8 GetRegion() const { return region_; }

private:
    void Open(Sound::IDevice* sound);
    void Close(Sound::IDevice* sound);

    Input::WiiInputDevices& inputDevices_;
    IHomeButtonMenuDisplay& displayDevice_;
    std::string path_;
    HBMDataInfo hbmDataInfo;
    u8* menuBuffer_;
    u8* soundBuffer_;
    ByteStream::WholeBufferedFileReader* files_[kNumFiles];
    u8* fileBuffers_[kNumFiles];
    u32 configFileSize_;
    u8 region_;
    u32 initialDelay_;
    bool enabled_;
    bool isLoaded_;
    bool isHBMInitialised_;
    bool waitHomeNotPressed_;
    KPADStatus kpadStatus_[4];
};

}  // namespace Core
}  // namespace QZCore
