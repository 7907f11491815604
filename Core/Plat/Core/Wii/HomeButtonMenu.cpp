#include "Core/Plat/Core/Wii/HomeButtonMenu.h"

#include <cstring>

#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Sound/IDevice.h"
#include "Core/Plat/Core/Wii/ResetPowerOff.h"
#include "Core/Plat/Input/Wii/WiiInputDevices.h"

namespace QZCore {
namespace Core {

namespace {
const char* const kLayoutFiles[] = {"homeBtn.arc",     "homeBtn_ENG.arc", "homeBtn_GER.arc", "homeBtn_FRA.arc",
                                    "homeBtn_SPA.arc", "homeBtn_ITA.arc", "homeBtn_NED.arc", "homeBtn_CHN.arc",
                                    "homeBtn_CHN.arc", "homeBtn_KOR.arc"};
const float kWidescreenAdjust = 1.3684211f;
const u32 kSoundBufferAlignment = 32;
// The layout archive holds the menu's textures.
const u32 kLayoutFile = 0;
}  // namespace

HomeButtonMenu::HomeButtonMenu(const char* hbmPath, u8 language, Input::WiiInputDevices& inputDevices,
                               IHomeButtonMenuDisplay& display)
    : inputDevices_(inputDevices),
      displayDevice_(display),
      hbmDataInfo(),
      menuBuffer_(nullptr),
      soundBuffer_(nullptr),
      configFileSize_(0),
      region_(language),
      initialDelay_(0),
      enabled_(false),
      isLoaded_(false),
      isHBMInitialised_(false),
      waitHomeNotPressed_(false) {
    QZ_ASSERT_MSG(hbmPath != nullptr, "HomeButtonMenu: no resource folder");
    path_ = std::string(hbmPath) + "/";
    for (u32 i = 0; i < kNumFiles; ++i) {
        files_[i] = nullptr;
        fileBuffers_[i] = nullptr;
    }
    std::memset(kpadStatus_, 0, sizeof(kpadStatus_));
}

HomeButtonMenu::~HomeButtonMenu() {
    Unload();
    Memory::Policy::Free(menuBuffer_);
    Memory::Policy::Free(soundBuffer_);
}

std::vector<std::string> HomeButtonMenu::FileNames() const {
    u8 region = region_ > 9 ? 1 : region_;
    return {kLayoutFiles[region], "SpeakerSe.arc", "home.csv", "home_nosave.csv", "config.txt", "HomeButtonSe.arc"};
}

void HomeButtonMenu::Load(File::IFileSystem& fileSystem, Thread::ITaskQueue* queue) {
    if (region_ > 9) region_ = 1;
    if (!menuBuffer_) menuBuffer_ = static_cast<u8*>(Memory::Policies::Normal().Alloc(kMenuBufferSize));
    if (!soundBuffer_) {
        soundBuffer_ = static_cast<u8*>(
            Memory::Policies::Sound().Alloc(kSoundBufferSize, Memory::IAllocator::NORMAL, kSoundBufferAlignment));
    }
    std::vector<std::string> names = FileNames();
    for (u32 i = 0; i < kNumFiles; ++i) {
        const Memory::Policy& policy = i == kLayoutFile ? Memory::Policies::Graphics() : Memory::Policies::Normal();
        files_[i] = new ByteStream::WholeBufferedFileReader(fileSystem, path_ + names[i], queue, policy);
    }
}

void HomeButtonMenu::Unload() {
    if (isHBMInitialised_) {
        HBMDeleteSound();
        HBMDelete();
        isHBMInitialised_ = false;
    }
    for (u32 i = 0; i < kNumFiles; ++i) {
        // A load still under way is aborted; its reader's task frees what it read once it has run.
        delete files_[i];
        files_[i] = nullptr;
        Memory::Policy::Free(fileBuffers_[i]);
        fileBuffers_[i] = nullptr;
    }
}

void HomeButtonMenu::Enable(float delay) {
    enabled_ = true;
    initialDelay_ = static_cast<u32>(delay * displayDevice_.GetRefreshRate());
}

void HomeButtonMenu::StartBlackout() { HBMStartBlackOut(); }

void HomeButtonMenu::Tick(float, ResetPowerOff& resetPowerOff, Sound::IDevice* sound) {
    if (!isLoaded_ && files_[0]) {
        bool all = true;
        for (u32 i = 0; i < kNumFiles; ++i) all = all && files_[i] && files_[i]->IsReady();
        if (all) {
            configFileSize_ = static_cast<u32>(files_[4]->GetLength());
            for (u32 i = 0; i < kNumFiles; ++i) {
                fileBuffers_[i] = static_cast<u8*>(files_[i]->ClaimBuffer());
                delete files_[i];
                files_[i] = nullptr;
            }
            isLoaded_ = true;
        }
    }
    if (initialDelay_ > 0) --initialDelay_;
    if (!isLoaded_ || !enabled_ || initialDelay_ != 0) return;

    if (!isHBMInitialised_) {
        bool anyHome = false;
        for (u32 i = 0; i < Input::WiiInputDevices::kNumRemotes; ++i) {
            Input::WiiRemote* remote = inputDevices_.GetRemote(i);
            if (remote && remote->IsConnected() && remote->GetButtonHome()->IsPressed()) {
                anyHome = true;
                break;
            }
        }
        if (!anyHome) {
            waitHomeNotPressed_ = false;
        } else if (!waitHomeNotPressed_) {
            Open(sound);
        }
        return;
    }

    HBMUpdateSound();
    HBMControllerData data;
    std::memset(&data, 0, sizeof(data));
    for (u32 i = 0; i < 4; ++i) {
        Input::WiiRemote* remote = inputDevices_.GetRemote(i);
        Input::WiiBalanceBoardKPAD* board = inputDevices_.GetBoard();
        if (remote && remote->IsConnected()) {
            s32 type = remote->GetExtensionConnected();
            if (type == WPAD_DEV_CLASSIC) type = WPAD_DEV_CORE;
            if (type == WPAD_DEV_MPLS_CLASSIC) type = WPAD_DEV_MOTION_PLUS;
            remote->GetLastKPADStatus(&kpadStatus_[i]);
            data.wiiCon[i].kpad = &kpadStatus_[i];
            data.wiiCon[i].use_devtype = static_cast<u32>(type);
        } else if (i == 3 && board && board->IsConnected()) {
            board->GetLastKPADStatus(&kpadStatus_[i]);
            data.wiiCon[i].kpad = &kpadStatus_[i];
            data.wiiCon[i].use_devtype = WPAD_DEV_BALANCE_CHECKER;
        } else {
            data.wiiCon[i].kpad = nullptr;
            data.wiiCon[i].use_devtype = WPAD_DEV_NOT_FOUND;
        }
        data.wiiCon[i].pos = KPADVec2{0.0f, 0.0f};
    }
    HBMSelectBtnNum choice = HBMCalc(&data);
    if (choice == HBM_SELECT_NULL) {
        displayDevice_.PrepareMenuDraw(displayDevice_.IsWidescreen() ? 832.0f : 608.0f);
        HBMDraw();
        return;
    }
    if (choice == HBM_SELECT_BTN1) resetPowerOff.ImmediateReset(RESET_TO_WII_MENU);
    if (choice == HBM_SELECT_BTN2) resetPowerOff.ImmediateReset(RESET_RESTART);
    Close(sound);
}

void HomeButtonMenu::Open(Sound::IDevice* sound) {
    if (sound) sound->Pause();
    inputDevices_.SuspendMotors();
    std::memset(&hbmDataInfo, 0, sizeof(hbmDataInfo));
    hbmDataInfo.layoutBuf = fileBuffers_[kLayoutFile];
    hbmDataInfo.spkSeBuf = fileBuffers_[1];
    hbmDataInfo.msgBuf = fileBuffers_[2];
    hbmDataInfo.configBuf = fileBuffers_[4];
    hbmDataInfo.configBufSize = configFileSize_;
    hbmDataInfo.mem = menuBuffer_;
    hbmDataInfo.memSize = kMenuBufferSize;
    hbmDataInfo.region = region_;
    hbmDataInfo.frameDelta = 59.94006f / displayDevice_.GetRefreshRate();
    hbmDataInfo.adjust = displayDevice_.IsWidescreen() ? KPADVec2{kWidescreenAdjust, 1.0f} : KPADVec2{1.0f, 1.0f};
    HBMCreate(&hbmDataInfo);
    HBMCreateSound(fileBuffers_[5], soundBuffer_, kSoundBufferSize);
    HBMInit();
    HBMSetAdjustFlag(1);
    isHBMInitialised_ = true;
}

void HomeButtonMenu::Close(Sound::IDevice* sound) {
    waitHomeNotPressed_ = true;
    HBMDeleteSound();
    HBMDelete();
    isHBMInitialised_ = false;
    inputDevices_.ResumeMotors();
    if (sound) sound->Unpause();
}

}  // namespace Core
}  // namespace QZCore
