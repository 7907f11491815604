#pragma once
// The game's own road to its files for tests that read a real disc folder: the disc stand-in serving a host
// folder, the console's disc file system over it, the archive "data.pak" read from that disc, and the
// application file system with the start-up mounts (disc at the root, archive at the root, archive as
// "PAK:/"), queued on a loader queue and run before the object is handed out, as the start-up does.
#include <memory>
#include <string>

#include "App/File/AppFileSystem.h"
#include "ConsoleSdk/HostDisc.h"
#include "Core/CrossPlat/File/PakFileSystem.h"
#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Thread/Tests/ManualQueue.h"
#include "Core/Plat/File/Wii/WiiFileSystem.h"

namespace TestSupport {

class DiscMounts {
public:
    explicit DiscMounts(const std::string& discFolder) {
        MakeMemoryThreadSafe();
        Host::DiscSetFolder(discFolder);
        QZCore::File::WiiFileSystem::Settings settings;
        settings.applicationName = "Tavimo";
        settings.discCheckFileNames[0] = "AAA/ZuzEzidoEN.swf";
        settings.discCheckFileNames[1] = "AAA/ZuzEzidoFR.swf";
        disc_.reset(new QZCore::File::WiiFileSystem(settings, scheduler_));
        pak_.reset(new QZCore::File::PakFileSystem(*disc_, "data.pak", scheduler_));
        app_.reset(new FileUtils::AppFileSystem(scheduler_));
        ManualQueue loaderQueue;
        app_->MountFileSystem("", disc_.get(), &loaderQueue);
        app_->MountFileSystem("", pak_.get(), &loaderQueue);
        app_->MountFileSystem("PAK:/", pak_.get(), &loaderQueue);
        loaderQueue.RunAll();
    }
    ~DiscMounts() {
        app_.reset();
        pak_.reset();
        disc_.reset();
        Host::DiscSetFolder(std::string());
    }
    DiscMounts(const DiscMounts&) = delete;
    DiscMounts& operator=(const DiscMounts&) = delete;

    FileUtils::AppFileSystem& App() { return *app_; }
    QZCore::File::PakFileSystem& Pak() { return *pak_; }
    QZCore::File::WiiFileSystem& Disc() { return *disc_; }

private:
    HostScheduler scheduler_;
    std::unique_ptr<QZCore::File::WiiFileSystem> disc_;
    std::unique_ptr<QZCore::File::PakFileSystem> pak_;
    std::unique_ptr<FileUtils::AppFileSystem> app_;
};

}  // namespace TestSupport
