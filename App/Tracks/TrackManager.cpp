/*
 * Keeps the track catalogue: loads it in the background, answers queries on it and runs the cover
 * cache and audio preview. Load queues a task that mounts "TRACK:/", finds the track folders,
 * brings the list up to date and sorts it. The task writes directly into the manager's list and
 * configuration without a lock, so callers wait until IsLoaded returns true before they query
 * tracks or call CacheCovers. The manager owns the tracks; the lists it hands out hold plain
 * pointers to them.
 */
#include "App/Tracks/TrackManager.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

#include "App/File/AppFileSystem.h"
#include "App/Main/Globals.h"
#include "App/Main/ImageCache.h"
#include "App/Tracks/AudioPreview.h"
#include "App/Tracks/TrackConfigLoader.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/File/DirectoryList.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"
#include "Core/CrossPlat/Timer/ITimer.h"
#include "Core/CrossPlat/Util/StringFunc.h"

namespace Tracks {

const char* const IMAGE_CACHE_IDENT = "albam_art";

namespace {

const char* const kTrackMount = "TRACK:/";
const char* const kTrackFolder = "tracks/";
const char* const kCatalogueFile = "TRACK:/config.xml";
const char* const kConfigName = "ConFiG.Xml";
const u32 kCoverCacheSize = 20;
const u32 kPathSize = 256;

// The whole name equals "config.xml" ignoring the letter case of A to Z.
bool IsConfigFile(const std::string& name) {
    const size_t length = std::char_traits<char>::length(kConfigName);
    // The size is compared first, so a longer name that merely begins the same way, such as
    // "config.xml.bak", does not match.
    return name.size() == length && QZCore::Util::CStrCompareCi(name.c_str(), kConfigName, static_cast<s32>(length));
}

// Gives up the processor between two looks at the load; without an application or timer it can
// only yield.
void WaitABit() {
    const QZCore::Core::IPlatApp* app = Globals::App();
    if (app != nullptr && app->GetTimer() != nullptr) {
        app->GetTimer()->Sleep(0.001);
    } else {
        std::this_thread::yield();
    }
}

}  // namespace

// ---- TrackManager ----

TrackManager::TrackManager()
    : imageCache_(nullptr), loadingTaskRunner_(nullptr), defaultTrackFileSystem(nullptr), audioPreview(nullptr) {}

// The order matters: first the load ends, then the covers and preview go, then the file system
// they read from, and the tracks last.
TrackManager::~TrackManager() {
    // The load writes into this object until it ends: it is waited for.
    if (loadingTaskRunner_ != nullptr) {
        while (!loadingTaskRunner_->IsFinished()) WaitABit();
        delete loadingTaskRunner_;
        loadingTaskRunner_ = nullptr;
    }
    // The covers go before "TRACK:/", so that no cover read is left on the file system given back below.
    FlushCovers();
    if (defaultTrackFileSystem != nullptr) {
        // Unmounted before it is destroyed, so that "TRACK:/" never leads to a destroyed file
        // system.
        Globals::FileSystem()->UnmountFileSystem(defaultTrackFileSystem, nullptr);
        Globals::App()->GetFileSystem()->DestroyMountedFileSystem(defaultTrackFileSystem);
        defaultTrackFileSystem = nullptr;
    }
    for (TrackConfig* track : trackConfigList_) delete track;
    trackConfigList_.clear();
}

void TrackManager::Load() {
    // The runner stays until IsLoaded has seen it finish, so a further call before then starts
    // nothing; after that, Load looks through the folders again.
    if (loadingTaskRunner_ != nullptr) return;
    loadingTaskRunner_ = new QZCore::Thread::TaskRunner(new TrackManagerLoaderTask(*this), Globals::FileLoaderQueue());
}

// Meant to be polled: the first call after the load has ended frees the runner, which is why it is
// not const. It also returns true when no load was ever started.
bool TrackManager::IsLoaded() {
    if (loadingTaskRunner_ == nullptr) return true;
    if (!loadingTaskRunner_->IsFinished()) return false;
    delete loadingTaskRunner_;
    loadingTaskRunner_ = nullptr;
    return true;
}

bool TrackManager::GetTracks(std::vector<TrackConfig*>& trackList) const {
    // Only the pointers are copied. A later load frees tracks whose folders are gone, so a list
    // obtained earlier must not be used after it.
    trackList = trackConfigList_;
    return !trackList.empty();
}

bool TrackManager::GetStyle(const std::string& name, std::vector<TrackConfig*>& trackList) const {
    trackList.clear();
    for (TrackConfig* track : trackConfigList_) {
        if (track->GetStyle() == name) trackList.push_back(track);
    }
    return !trackList.empty();
}

std::vector<std::string> TrackManager::GetStyles() const {
    std::vector<std::string> styles;
    for (const TrackConfig* track : trackConfigList_) {
        // Each style is kept once, at its first appearance. After a load the tracks run from easy
        // to hard, so the styles follow their easiest tracks.
        if (std::find(styles.begin(), styles.end(), track->GetStyle()) == styles.end())
            styles.push_back(track->GetStyle());
    }
    return styles;
}

void TrackManager::CacheCovers() {
    if (imageCache_ != nullptr) return;
    // The cover size comes from the catalogue file, so this has to follow a finished load; later
    // calls do nothing until FlushCovers.
    imageCache_ = new Game::ImageCache(Globals::ScaleformLoader(), IMAGE_CACHE_IDENT, trackManagerConfig_.GetArtWidth(),
                                       trackManagerConfig_.GetArtHeight(), kCoverCacheSize, false);
    for (const TrackConfig* track : trackConfigList_) imageCache_->Load(track->GetCoverFilename());
    if (audioPreview == nullptr) audioPreview = new AudioPreview();
}

// May be called repeatedly, since deleting null does nothing; the nulls also let CacheCovers build
// both objects anew.
void TrackManager::FlushCovers() {
    delete imageCache_;
    imageCache_ = nullptr;
    // Its destructor stops it first.
    delete audioPreview;
    audioPreview = nullptr;
}

// Without a cache there is nothing to wait for, so the answer is true.
bool TrackManager::ImageCacheIsLoaded() const { return imageCache_ == nullptr || imageCache_->IsLoaded(); }

void TrackManager::Tick(float dt) {
    if (audioPreview != nullptr) audioPreview->Tick(dt);
    if (imageCache_ != nullptr) imageCache_->Tick();
}

void TrackManager::PlayPreview(TrackConfig* track) {
    // The preview player exists only between CacheCovers and FlushCovers; outside that time the
    // request is dropped.
    if (audioPreview != nullptr && track != nullptr) audioPreview->PlayPreview(track->GetDirectory() + "preview.ogg");
}

void TrackManager::StopPreviewAudio() {
    if (audioPreview != nullptr) audioPreview->Stop();
}

void TrackManager::ResetPreviewAudio() {
    if (audioPreview != nullptr) audioPreview->Reset();
}

void TrackManager::MountFolders() {
    // The mount outlives the load and is used again by the next one; if creating it failed, the
    // pointer is still null and the next load tries again.
    if (defaultTrackFileSystem != nullptr) return;
    defaultTrackFileSystem = Globals::App()->GetFileSystem()->CreateMountedFileSystem(kTrackFolder);
    if (defaultTrackFileSystem != nullptr)
        Globals::FileSystem()->MountFileSystem(kTrackMount, defaultTrackFileSystem, nullptr);
}

// ---- TrackManagerLoaderTask ----

TrackManager::TrackManagerLoaderTask::TrackManagerLoaderTask(TrackManager& manager)
    : ITask("TrackManagerLoaderTask"),
      isFinished_(false),
      trackConfigList_(manager.trackConfigList_),
      trackManagerConfig_(manager.trackManagerConfig_),
      manager_(manager) {}

void TrackManager::TrackManagerLoaderTask::Execute() {
    // Comes first because every path below begins with "TRACK:/".
    manager_.MountFolders();
    FileUtils::AppFileSystem& files = *Globals::FileSystem();

    // Every folder of "TRACK:/" holding a "config.xml" (any letter case; folders inside a track folder are
    // not visited) is a track. Folders are visited in reverse listing order.
    std::vector<std::string> folders;
    {
        QZCore::File::DirectoryList root(files, kTrackMount, nullptr);
        for (const QZCore::File::DirEntry& entry : root.GetList()) {
            if (entry.isDir) folders.push_back(kTrackMount + entry.name + "/");
        }
    }
    std::vector<std::pair<std::string, std::string>> found;  // (folder, configuration file)
    while (!folders.empty()) {
        // A copy, because pop_back destroys the string that back() refers to.
        const std::string folder = folders.back();
        folders.pop_back();
        QZCore::File::DirectoryList list(files, folder, nullptr);
        for (const QZCore::File::DirEntry& entry : list.GetList()) {
            if (entry.isDir || !IsConfigFile(entry.name)) continue;
            char path[kPathSize];
            // One of the 256 characters is the terminator: a folder of 245 characters plus the 10
            // of the file name just fits, while 246 is skipped.
            QZCore::Util::Func::CStrPrintf(path, "%s%s", folder.c_str(), entry.name.c_str());
            // A cut path would name a file that is not there, and configuration files must exist.
            if (folder.size() + entry.name.size() >= kPathSize) {
                std::fprintf(stderr, "TrackManager: %s is skipped: its path is longer than %u characters\n",
                             folder.c_str(), kPathSize - 1);
                continue;
            }
            found.push_back(std::make_pair(folder, std::string(path)));
        }
    }

    auto isFound = [&found](const std::string& folder) {
        for (const auto& f : found) {
            // The comparison works because the loader stores this same folder string, prefix and
            // final slash included, as the track's directory.
            if (f.first == folder) return true;
        }
        return false;
    };
    // Tracks of folders that are gone are dropped (and freed).
    for (auto it = trackConfigList_.begin(); it != trackConfigList_.end();) {
        if (isFound((*it)->GetDirectory())) {
            ++it;
        } else {
            delete *it;
            // erase returns the element after the removed one, so the loop goes on without
            // skipping a track.
            it = trackConfigList_.erase(it);
        }
    }
    // Tracks already loaded are not read again, and a folder is read once.
    std::vector<std::pair<std::string, std::string>> toRead;
    for (const auto& f : found) {
        bool skip = false;
        for (const TrackConfig* track : trackConfigList_) skip = skip || track->GetDirectory() == f.first;
        // A folder can hold two matching files that differ only in letter case; the first one
        // listed is read.
        for (const auto& r : toRead) skip = skip || r.first == f.first;
        if (!skip) toRead.push_back(f);
    }
    // The loader keeps references to the list and to both strings, so `toRead` must stay unchanged
    // while it runs. Each file appends at most one track.
    for (const auto& r : toRead) TrackConfigLoader(trackConfigList_, r.first, r.second).Execute();

    TrackManagerConfigLoader(trackManagerConfig_, kCatalogueFile).Execute();
    // Sorted after all files are read, because new tracks are appended behind the old ones; tracks
    // of equal difficulty come in no particular order.
    std::sort(trackConfigList_.begin(), trackConfigList_.end(), sortTracksByDifficulty);
    // Set last, when the list and the configuration are complete.
    isFinished_ = true;
}

}  // namespace Tracks
