#pragma once
// The console's services the sound device needs, made in the platform application's order and taken down in
// reverse: a scheduler, the reset handler, a timer, the remote driver's input devices (for the remote
// speakers) and the sound devices. The sound tests, the sound benchmarks and the oggplay tool run on it.
#include <memory>

#include "Core/CrossPlat/Config/PlatConfig.h"
#include "Core/Plat/Core/Wii/ResetPowerOff.h"
#include "Core/Plat/Input/Wii/WiiInputDevices.h"
#include "Core/Plat/Sound/Wii/WiiDevice.h"
#include "Core/Plat/Sound/Wii/WiiSoundDevices.h"
#include "Core/Plat/Thread/Wii/WiiScheduler.h"
#include "Core/Plat/Timer/Wii/WiiTimer.h"

struct SoundConsole {
    explicit SoundConsole(QZCore::Config::WiiConfig::SurroundMode surround = QZCore::Config::WiiConfig::STEREO)
        : resetPowerOff(false, 0) {
        QZCore::Input::WiiInputDevices::PreallocWPADBuffer();
        QZCore::Input::WiiInputDevices::Settings settings;
        settings.supportMotionPlus = QZCore::Input::WiiInputDevices::MPLUS_SUPPORTED;
        settings.supportBalanceBoard = false;
        input.reset(new QZCore::Input::WiiInputDevices(settings, resetPowerOff, 640, 456, scheduler, timer));
        config.SetSurroundMode(surround);
        devices.reset(new QZCore::Sound::WiiSoundDevices(config, *input));
    }
    ~SoundConsole() {
        devices.reset();
        input.reset();
    }
    SoundConsole(const SoundConsole&) = delete;
    SoundConsole& operator=(const SoundConsole&) = delete;

    QZCore::Sound::WiiDevice& Device() const { return *devices->GetWiiDevice(); }

    QZCore::Thread::WiiScheduler scheduler;
    QZCore::Core::ResetPowerOff resetPowerOff;
    QZCore::Timer::WiiTimer timer;
    std::unique_ptr<QZCore::Input::WiiInputDevices> input;
    QZCore::Config::WiiConfig config;
    std::unique_ptr<QZCore::Sound::WiiSoundDevices> devices;
};
