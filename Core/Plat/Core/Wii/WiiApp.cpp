#include "Core/Plat/Core/Wii/WiiApp.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/HostScript.h"
#include "ConsoleSdk/LineFrames.h"
#include "ConsoleSdk/NAND.h"
#include "ConsoleSdk/OSReset.h"
#include "ConsoleSdk/SC.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Metrics/Metrics.h"
#include "Core/CrossPlat/Util/ReferenceCounted.h"
#include "Core/Plat/Bink/Wii/WiiBink.h"
#include "Core/Plat/Core/Wii/HomeButtonMenu.h"
#include "Core/Plat/Core/Wii/PlaceholderServices.h"
#include "Core/Plat/Core/Wii/ResetPowerOff.h"
#include "Core/Plat/Core/Wii/WiiHomeButtonMenuDisplay.h"
#include "Core/Plat/Core/Wii/WiiResetDisplay.h"
#include "Core/Plat/Display/Wii/WiiDisplayDevices.h"
#include "Core/Plat/Scaleform/Wii/WiiScaleform.h"
#include "Core/Plat/File/Wii/WiiFileSystem.h"
#include "Core/Plat/Graphics/Wii/WiiGraphics.h"
#include "Core/Plat/Input/Wii/WiiInputDevices.h"
#include "Core/Plat/Locale/Wii/WiiLocale.h"
#include "Core/Plat/Memory/Wii/WiiMemory.h"
#include "Core/Plat/RichPresence/Wii/WiiTrophyManager.h"
#include "Core/Plat/SaveGame/Wii/FatalSaveThread.h"
#include "Core/Plat/SaveGame/Wii/WiiSaveGame.h"
#include "Core/Plat/Sound/Wii/WiiSoundDevices.h"
#include "Core/Plat/Thread/Wii/WiiScheduler.h"
#include "Core/Plat/Timer/Wii/WiiTimer.h"

namespace QZCore {
namespace Core {

// The platform's steps of one frame over the real services.
class WiiApp::FrameSteps : public IFrameSteps {
public:
    explicit FrameSteps(WiiApp& app)
        : app_(app), device_(*app.displayDevices_->GetWiiDevice()), sound_(app.soundDevices_->GetPrimaryDevice()) {}
    void TickInput() override {
        // A fatal error on another thread waits for the game's last save: it runs here, before the frame.
        app_.resetPowerOff_->ServeFatalStop();
        app_.inputDevices_->Tick();
    }
    float GetDeltaT() override { return device_.GetDeltaT(); }
    IPlatApp::PauseState GetPauseState() const override { return app_.GetPauseState(); }
    void TickHomeButtonMenu(float deltaT) override {
        if (app_.homeButtonMenu_) app_.homeButtonMenu_->Tick(deltaT, *app_.resetPowerOff_, sound_);
    }
    void TickResetPowerOff(float deltaT) override {
        app_.resetPowerOff_->Tick(deltaT, app_.homeButtonMenu_, app_.inputDevices_, *app_.resetDisplay_, sound_);
    }
    void Present() override {
        app_.displayDevices_->Tick();
        // A headless run whose script never powers the console off ends at the frame limit, in order.
        if (frameLimit_ > 0 && ++frames_ >= frameLimit_ && app_.resetPowerOff_->GetScheduledReset() == RESET_NONE) {
            std::printf("frame limit %d reached: power off\n", frameLimit_);
            app_.resetPowerOff_->ScheduleReset(RESET_POWEROFF);
        }
    }

private:
    WiiApp& app_;
    int frameLimit_ = Host::SettingInt("FRAME_LIMIT", 0);
    int frames_ = 0;
    Display::WiiDevice& device_;
    Sound::IDevice* sound_;
};

WiiApp::WiiApp(int argc, char** argv, const Config::WiiConfig& config)
    : cmdLine_(ReadCommandLine(argc, argv)),
      resetCode_(0),
      resetPowerOff_(nullptr),
      homeButtonMenu_(nullptr),
      threadScheduler_(nullptr),
      fileSystem_(nullptr),
      displayDevices_(nullptr),
      inputDevices_(nullptr),
      soundDevices_(nullptr),
      scaleform_(nullptr),
      bink_(nullptr),
      graphics_(nullptr),
      vision_(nullptr),
      locale_(nullptr),
      timer_(nullptr),
      saveGame_(nullptr),
      fatalSaveThread_(nullptr),
      achievementManager_(nullptr),
      richPresence_(nullptr),
      dlcManager_(nullptr),
      tsManager_(nullptr),
      fbManager_(nullptr),
      resetDisplay_(nullptr),
      menuDisplay_(nullptr) {
    // The program's own arguments follow its name.
    resetCode_ = ReadRestartCode(OSGetResetCode(), argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv);

    Debug::Assert::Init();
    Note("assert");
    resetPowerOff_ =
        new ResetPowerOff((config.GetSupportedVideoModes() & Config::WiiConfig::WIDESCREEN) != 0, resetCode_);
    resetPowerOff_->SetLeaveHook(&Memory::WriteMemoryReport);
    Note("reset and power");
    timer_ = new Timer::WiiTimer();
    Note("timer");

    threadScheduler_ = new Thread::WiiScheduler();
    Note("scheduler");
    Debug::Assert::SetThreadScheduler(threadScheduler_);
    Util::ReferenceCounted::CreateMutex(*threadScheduler_);
    Memory::WiiMemory::CreateMutexes(*threadScheduler_);
    Note("mutexes");
    Metrics::Metrics::Init(*timer_, *threadScheduler_);
    Note("metrics");
    Memory::WiiMemory::InitMetrics();
    Note("memory metrics");

    File::WiiFileSystem::Settings fileSettings;
    fileSettings.applicationName = config.GetApplicationName();
    fileSettings.discCheckFileNames[0] = config.GetDiscCheckFilename1();
    fileSettings.discCheckFileNames[1] = config.GetDiscCheckFilename2();
    fileSettings.maxConcurrentFilesOpen = config.GetMaxConcurrentFilesOpen();
    fileSettings.maxConcurrentFilesRead = config.GetMaxConcurrentFilesRead();
    fileSystem_ = new File::WiiFileSystem(fileSettings, *threadScheduler_);
    Note("file system");

    Display::WiiDisplayConfig displayConfig;
    displayConfig.supportedVideoModes = config.GetSupportedVideoModes();
    displayConfig.efbSize = static_cast<Display::WiiDisplayConfig::EFBSize>(config.GetEFBSize());
    displayConfig.efbFormat = static_cast<Display::WiiDisplayConfig::EFBFormat>(config.GetEFBFormat());
    displayConfig.gxFifoSize = config.GetGxFifoSize();
    displayDevices_ = new Display::WiiDisplayDevices(displayConfig, *threadScheduler_);
    Note("display");
    Display::WiiDevice& device = *displayDevices_->GetWiiDevice();
    resetDisplay_ = new WiiResetDisplay(device);
    resetPowerOff_->SetDisplay(resetDisplay_);

    Input::WiiInputDevices::Settings inputSettings;
    inputSettings.supportMotionPlus =
        static_cast<Input::WiiInputDevices::MotionPlusMode>(config.GetSupportMotionPlus());
    inputSettings.supportBalanceBoard = config.GetSupportBalanceBoard();
    inputDevices_ = new Input::WiiInputDevices(inputSettings, *resetPowerOff_, device.GetWidth(), device.GetHeight(),
                                               *threadScheduler_, *timer_);
    Note("input");
    soundDevices_ = new Sound::WiiSoundDevices(config, *inputDevices_);
    Note("sound");

    // The Flash service, whose renderer holder the display keeps; then the video service and the display's
    // video renderer.
    scaleform_ = new Scaleform::WiiScaleform();
    device.CreateScaleformRenderer(*scaleform_);
    Note("Flash");
    bink_ = new Bink::WiiBink();
    device.CreateBinkRenderer(*bink_);
    Note("video");
    graphics_ = new Graphics::WiiGraphics(device, soundDevices_->GetPrimaryDevice(), *threadScheduler_);
    device.CreateRenderer2D(*graphics_);
    Note("graphics");
    vision_ = new QZCV::PlaceholderVision();
    Note("vision");

    if (config.GetHBMPath() != nullptr) {
        menuDisplay_ = new WiiHomeButtonMenuDisplay(device);
        homeButtonMenu_ = new HomeButtonMenu(config.GetHBMPath(), SCGetLanguage(), *inputDevices_, *menuDisplay_);
        Note("HOME Button Menu");
    }
    locale_ = new Locale::WiiLocale();
    Note("locale");
    // The save banner of the console's language; a title without banner names has none.
    if (const Config::WiiConfig::SaveGameIconNames* bannerNames = config.GetSaveGameIconNames()) {
        saveGame_ = new SaveGame::WiiSaveGame(config.GetApplicationName(), config.GetSaveFileName(), *bannerNames,
                                              *locale_, *resetPowerOff_);
    } else {
        saveGame_ = new SaveGame::WiiSaveGame(config.GetApplicationName(), config.GetSaveFileName(), std::string(),
                                              *resetPowerOff_);
    }
    resetPowerOff_->SetUnsavedReport(&SaveGame::WiiSaveGame::ReportUnstoredOfInstance);
    fatalSaveThread_ = new SaveGame::FatalSaveThread(*threadScheduler_, &SaveGame::WiiSaveGame::StoreKeptOfInstance);
    resetPowerOff_->SetFatalWriter(fatalSaveThread_);
    Note("save game");
    achievementManager_ = new RichPresence::WiiTrophyManager(*threadScheduler_, *fileSystem_);
    Note("awards");
    richPresence_ = new RichPresence::PlaceholderRichPresence();
    dlcManager_ = new RichPresence::PlaceholderDLCManager();
    tsManager_ = new RichPresence::PlaceholderTitleStorageManager();
    fbManager_ = new RichPresence::PlaceholderFacebookManager();
    Note("placeholders");
}

WiiApp::~WiiApp() {
    delete fbManager_;
    delete tsManager_;
    delete dlcManager_;
    delete richPresence_;
    Note("~placeholders");
    delete achievementManager_;
    Note("~awards");
    if (resetPowerOff_) resetPowerOff_->SetFatalWriter(nullptr);
    delete fatalSaveThread_;
    delete saveGame_;
    Note("~save game");
    delete locale_;
    Note("~locale");
    if (homeButtonMenu_) {
        delete homeButtonMenu_;
        homeButtonMenu_ = nullptr;
        Note("~HOME Button Menu");
    }
    delete menuDisplay_;
    delete vision_;
    Note("~vision");
    if (displayDevices_ && graphics_) displayDevices_->GetWiiDevice()->DestroyRenderer2D(*graphics_);
    delete graphics_;
    Note("~graphics");
    if (bink_) {
        displayDevices_->GetWiiDevice()->DestroyBinkRenderer(*bink_);
        delete bink_;
        bink_ = nullptr;
        Note("~video");
    }
    if (scaleform_) {
        displayDevices_->GetWiiDevice()->DestroyScaleformRenderer(*scaleform_);
        delete scaleform_;
        scaleform_ = nullptr;
        Note("~Flash");
    }
    delete soundDevices_;
    soundDevices_ = nullptr;
    Note("~sound");
    delete inputDevices_;
    Note("~input");
    // The reset handler blacks the display out when leaving: it loses the display with it.
    if (resetPowerOff_) resetPowerOff_->SetDisplay(nullptr);
    delete resetDisplay_;
    resetDisplay_ = nullptr;
    delete displayDevices_;
    Note("~display");
    delete fileSystem_;
    Note("~file system");
    Memory::WiiMemory::ShutdownMetrics();
    Note("~memory metrics");
    Metrics::Metrics::Shutdown();
    Note("~metrics");
    Memory::WiiMemory::DestroyMutexes();
    Util::ReferenceCounted::DestroyMutex();
    Note("~mutexes");
    Debug::Assert::SetThreadScheduler(nullptr);
    delete threadScheduler_;
    Note("~scheduler");
    delete timer_;
    Note("~timer");
    delete resetPowerOff_;
    Note("~reset and power");
    Debug::Assert::Shutdown();
    Note("~assert");
}

std::vector<std::string>* WiiApp::gServiceLog = nullptr;

void WiiApp::SetServiceLog(std::vector<std::string>* log) { gServiceLog = log; }

void WiiApp::Note(const char* step) {
    if (gServiceLog) gServiceLog->push_back(step);
}

void WiiApp::LoadCoreFiles(File::IFileSystem& fileSystem, Thread::ITaskQueue* loaderQueue) {
    if (homeButtonMenu_) homeButtonMenu_->Load(fileSystem, loaderQueue);
    saveGame_->LoadBanner(fileSystem, loaderQueue);
}

void WiiApp::UnloadCoreFiles() {
    saveGame_->UnloadBanner();
    if (homeButtonMenu_) homeButtonMenu_->Unload();
}

Thread::IScheduler* WiiApp::GetThreadScheduler() const { return threadScheduler_; }
File::IFileSystem* WiiApp::GetFileSystem() const { return fileSystem_; }
Display::IDisplayDevices* WiiApp::GetDisplayDevices() const { return displayDevices_; }
Sound::ISoundDevices* WiiApp::GetSoundDevices() const { return soundDevices_; }
Input::IInputDevices* WiiApp::GetInputDevices() const { return inputDevices_; }
Graphics::IGraphics* WiiApp::GetGraphics() const { return graphics_; }
Bink::IBink* WiiApp::GetBink() const { return bink_; }
Scaleform::IScaleform* WiiApp::GetScaleform() const { return scaleform_; }
QZCV::IVision* WiiApp::GetVision() const { return vision_; }
Locale::ILocale* WiiApp::GetLocale() const { return locale_; }
Timer::ITimer* WiiApp::GetTimer() const { return timer_; }
SaveGame::ISaveGame* WiiApp::GetSaveGame() const { return saveGame_; }
RichPresence::IAchievementManager* WiiApp::GetAchievementManager() const { return achievementManager_; }
RichPresence::IRichPresence* WiiApp::GetRichPresence() const { return richPresence_; }
RichPresence::IDLCManager* WiiApp::GetDLCManager() const { return dlcManager_; }
RichPresence::ITitleStorageManager* WiiApp::GetTitleStorageManager() const { return tsManager_; }
RichPresence::IFacebookManager* WiiApp::GetFacebookManager() const { return fbManager_; }

void WiiApp::SetResetCode(u32 code) {
    resetCode_ = code;
    resetPowerOff_->SetResetCode(code);
}

IPlatApp::PauseState WiiApp::GetPauseState() const {
    return homeButtonMenu_ && homeButtonMenu_->IsActive() ? PAUSE_ALWAYS : PAUSE_NONE;
}

void WiiApp::RunMainLoop(AppMain& app) {
    FrameSteps steps(*this);
    RunFrames(steps, app);
}

void WiiApp::EnableHBM(float delay) {
    if (homeButtonMenu_) homeButtonMenu_->Enable(delay);
}

namespace {
// Set by Create once it has laid out the console's memory; Destroy shuts down only what Create laid out.
bool gMemoryLaidOutByCreate = false;
}  // namespace

IPlatApp* IPlatApp::Create(int argc, char** argv, const Config::PlatConfig& config) {
    // Each line the run prints led by its frame, when the host asks for it (TAVIMO_TRACE_FRAMES).
    Host::StampLinesFromSettings();
    // A host script that cannot be read, or names motion that cannot be, stops the run before power-on with
    // status 2, as the tools refuse their inputs (a stop of the game itself is status 1).
    std::string error;
    if (!Host::LoadScriptFromSettings(&error)) {
        std::fprintf(stderr, "host script: %s\n", error.c_str());
        std::exit(2);
    }
    // So does a picture setting that cannot be done.
    if (!GXHost::CheckPictureSettings(&error)) {
        std::fprintf(stderr, "host settings: %s\n", error.c_str());
        std::exit(2);
    }
    // So does a storage folder another run of the game has: two runs on one folder would write over each other's
    // saves. The folder is taken before anything is read from it, for as long as the program runs.
    if (!Host::Nand::TakeFolder(&error)) {
        std::fprintf(stderr, "storage: %s\n", error.c_str());
        std::exit(2);
    }
    Input::WiiInputDevices::PreallocWPADBuffer();
    Memory::WiiMemory::Init(config.wii.GetSmallAllocationsPoolSize());
    gMemoryLaidOutByCreate = true;
    return new WiiApp(argc, argv, config.wii);
}

void IPlatApp::Destroy(IPlatApp* app) {
    delete app;
    // The heaps go with the application that laid them out. Memory that engine code brought up on first use,
    // with no application made here (a test program's), stays for the rest of the process: it cannot come up
    // again once shut down.
    if (gMemoryLaidOutByCreate) {
        gMemoryLaidOutByCreate = false;
        Memory::WiiMemory::Shutdown();
    }
}

}  // namespace Core
}  // namespace QZCore
