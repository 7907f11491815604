/*
 * Holds the program's shared services as plain pointers: InitiliseGlobals builds them in order of
 * dependence, small accessor functions hand them out, and DestroyGlobals takes them down. An
 * accessor returns null before its service is made and after it is gone. File systems and queues
 * come first, as the managers made later rely on them; the ServiceLinks are set last and cleared
 * first. The pointers carry no lock, so building and destroying must not overlap with their use on
 * other threads.
 */
#include "App/Main/Globals.h"

#include "App/Common/ServiceLinks.h"
#include "App/DataTracking/DanceManagers.h"
#include "App/File/AppFileSystem.h"
#include "App/Flash/FlashManager.h"
#include "App/Game/GameConfig.h"
#include "App/Game/SnapshotManager.h"
#include "App/Input/GameControllerManagerWii.h"
#include "App/Language/Language.h"
#include "App/Language/TranslatorImpl.h"
#include "App/Main/AppStateMachine.h"
#include "App/Main/GeneralPurposeQueue.h"
#include "App/Main/LoaderQueue.h"
#include "App/Music/MusicManager.h"
#include "App/Network/HTTPTaskFactory.h"
#include "App/Render/ActiveRenderLayers.h"
#include "App/Scoring/Scoreboard.h"
#include "App/Sound/SoundManager.h"
#include "App/Speech/SubtitleManager.h"
#include "App/Tracks/TrackManager.h"
#include "Core/CrossPlat/ByteStream/ReadAheadManager.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Display/IDisplayDevices.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/File/PakFileSystem.h"
#include "Core/CrossPlat/Scaleform/IScaleform.h"
#include "Core/CrossPlat/Thread/IScheduler.h"

namespace Globals {

namespace {

// The subtitles appear as the screen manager's subtitle notification.
class ScreenManagerSubtitles : public Speech::SubtitleScreen {
public:
    // This object is static and outlives the Flash manager, hence the null test; without a manager
    // the subtitle is dropped.
    void ShowSubtitle(const std::string& text, u32 place) override {
        if (FlashManager() != nullptr) FlashManager()->ShowNotification(FlashMovies::FMN_SUBTITLE, text, place);
    }
    void HideSubtitle() override {
        if (FlashManager() != nullptr) FlashManager()->HideNotification(FlashMovies::FMN_SUBTITLE, 0);
    }
};
ScreenManagerSubtitles gScreenManagerSubtitles;

// A track's maximum score, from the catalogue once it has loaded; 0 for a track it does not hold.
u32 TrackMaximumScore(u32 trackId, bool isLong) {
    // InitiliseGlobals hands this function to the scoring before it makes the track manager, so a
    // call may find none. It also returns 0 while the catalogue is still loading, so a 0 does not
    // prove that the track is unknown.
    Tracks::TrackManager* tracks = TrackManager();
    std::vector<Tracks::TrackConfig*> list;
    if (tracks == nullptr || !tracks->IsLoaded() || !tracks->GetTracks(list)) return 0;
    for (const Tracks::TrackConfig* track : list) {
        if (track->GetUid() == trackId) return track->GetMaxScore(isLong);
    }
    return 0;
}

QZCore::Core::IPlatApp* gApp = nullptr;
// Set from outside through SetStateMachine, but deleted by DestroyGlobals.
App::AppStateMachine* gAppStateMachine = nullptr;
QZCore::Exceptions::ExceptionQueue* gExceptionQueue = nullptr;
FileUtils::AppFileSystem* gAppFileSystem = nullptr;
QZCore::Scaleform::Loader* gScaleformLoader = nullptr;
Render::ActiveRenderLayers* gActiveRenderLayers = nullptr;
QZCore::File::PakFileSystem* gPakFileSystem = nullptr;
LoaderQueue* gLoaderQueue = nullptr;
GeneralPurposeQueue* gGeneralPurposeQueue = nullptr;
DataTracking::DanceEffectManager* gDanceEffectManager = nullptr;
// Borrowed from gLoaderQueue, like gReadAheadManager below: neither is deleted on its own, and
// both are void once the loader queue goes.
QZCore::Thread::ITaskQueue* gLoaderTaskQueue = nullptr;
QZCore::ByteStream::IReadAheadManager* gReadAheadManager = nullptr;
QZCore::Thread::ITaskQueue* gGeneralPurposeTaskQueue = nullptr;
// The same queue as gGeneralPurposeTaskQueue, so saving shares one thread with the other general
// tasks.
QZCore::Thread::ITaskQueue* gSaveGameTaskQueue = nullptr;
FlashMovies::FlashManager* gFlashManager = nullptr;
Music::MusicManager* gMusicManager = nullptr;
Sound::Manager* gSoundManager = nullptr;
Language::Language* gLanguage = nullptr;
Game::GameConfig* gGameConfig = nullptr;
Game::SnapshotManager* gSnapshotManager = nullptr;
Tracks::TrackManager* gTrackManager = nullptr;
Speech::SubtitleManager* gSubtitleManager = nullptr;
DataTracking::DanceItemListManager* gDanceItemListManager = nullptr;
DataTracking::DanceWatchListManager* gDanceWatchListManager = nullptr;
GameInput::GameControllerManagerWii* gGameControllerManager = nullptr;
// Nothing here gives this or gAvatarManager a value other than null, so callers of the two
// accessors must be ready for null.
RichPresence::IOnlineGameScoreboard* gOnlineGameScoreboard = nullptr;
RichPresence::IAvatarManager* gAvatarManager = nullptr;
// Network tasks: nothing makes the factory on this console.
Network::HTTPTaskFactory* gHTTPTaskFactory = nullptr;
}  // namespace

QZCore::Core::IPlatApp* App() { return gApp; }
FileUtils::AppFileSystem* FileSystem() { return gAppFileSystem; }
QZCore::Scaleform::Loader* ScaleformLoader() { return gScaleformLoader; }
Render::ActiveRenderLayers* ActiveRenderLayers() { return gActiveRenderLayers; }
QZCore::Thread::ITaskQueue* FileLoaderQueue() { return gLoaderTaskQueue; }
QZCore::ByteStream::IReadAheadManager* FileReadAheadManager() { return gReadAheadManager; }
QZCore::Thread::ITaskQueue* GeneralPurposeTaskQueue() { return gGeneralPurposeTaskQueue; }
QZCore::Thread::ITaskQueue* SaveGameQueue() { return gSaveGameTaskQueue; }
QZCore::Exceptions::ExceptionQueue* ExceptionQueue() { return gExceptionQueue; }
FlashMovies::FlashManager* FlashManager() { return gFlashManager; }
RichPresence::IOnlineGameScoreboard* OnlineGameScoreboard() { return gOnlineGameScoreboard; }
RichPresence::IAvatarManager* AvatarManager() { return gAvatarManager; }
Music::MusicManager* MusicManager() { return gMusicManager; }
Sound::Manager* SoundManager() { return gSoundManager; }
Language::Language* Language() { return gLanguage; }
Game::GameConfig* GameConfig() { return gGameConfig; }
Tracks::TrackManager* TrackManager() { return gTrackManager; }
GameInput::GameControllerManagerWii* ControllerManager() { return gGameControllerManager; }
Game::SnapshotManager* SnapshotManager() { return gSnapshotManager; }
DataTracking::DanceItemListManager* ItemListManager() { return gDanceItemListManager; }
DataTracking::DanceWatchListManager* WatchListManager() { return gDanceWatchListManager; }
Speech::SubtitleManager* SubtitleManager() { return gSubtitleManager; }
App::AppStateMachine* GetStateMachine() { return gAppStateMachine; }
// Does not delete the machine it replaces; DestroyGlobals deletes the one that is set at that
// time.
void SetStateMachine(App::AppStateMachine* stateMachine) { gAppStateMachine = stateMachine; }
// The previous manager is returned undeleted and is the caller's to keep or delete. The one left
// in place is deleted by DestroyGlobals, so a manager owned elsewhere has to be swapped out again
// before then.
Sound::Manager* SetSoundManager(Sound::Manager* manager) {
    Sound::Manager* previous = gSoundManager;
    gSoundManager = manager;
    return previous;
}

// Pairs each column of kGroups with the game number in the same column of kOrder: in the first
// row, column 6 holds 0x004 and kOrder[6] is 8, which gives the mapping {8, 0x004}. Leaving out
// the zeros, the rows give 13, 14, 10 and 13 entries, 50 in all, so a game number appears once per
// group that has it.
void BuildDefaultMappings(std::vector<GameInput::ButtonMapping>& buttons, std::vector<GameInput::StickMapping>& sticks,
                          std::vector<GameInput::PointerMapping>& pointers) {
    // Four groups, each in the order of game numbers 0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 6, 7, 12 (the second adds
    // 15; the third has no 8, 9 or 12); 0 marks no entry.
    static const u32 kOrder[] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 6, 7, 12, 15};
    static const u32 kGroups[4][14] = {
        {0x100, 0x001, 0x0C8, 0x0D0, 0x0CB, 0x0CD, 0x004, 0x005, 0x0C9, 0x0D1, 0x002, 0x003, 0x039, 0},
        {0x103, 0x104, 0x109, 0x10A, 0x10B, 0x10C, 0x105, 0x106, 0x10E, 0x111, 0x10D, 0x110, 0x107, 0x114},
        {0x115, 0x116, 0x11B, 0x11C, 0x11D, 0x11E, 0, 0, 0x11A, 0x119, 0x117, 0x118, 0, 0},
        {0x121, 0x122, 0x129, 0x12A, 0x12B, 0x12C, 0x123, 0x124, 0x127, 0x128, 0x125, 0x126, 0x12E, 0},
    };
    // Whatever the caller had in the three lists is discarded; `sticks` is left empty, as there
    // are no default stick mappings.
    buttons.clear();
    sticks.clear();
    pointers.clear();
    for (const auto& group : kGroups) {
        for (size_t i = 0; i < 14; ++i) {
            if (group[i] != 0) buttons.push_back(GameInput::ButtonMapping{kOrder[i], group[i]});
        }
    }
    static const u32 kPointers[5][2] = {{14, 0}, {13, 1}, {14, 2}, {14, 3}, {14, 4}};
    for (const auto& p : kPointers) pointers.push_back(GameInput::PointerMapping{p[0], p[1]});
}

// `app` must be non-null and already have its scheduler and file system, which are dereferenced at
// once. It is taken over: DestroyGlobals destroys it. The configuration is not used.
void InitiliseGlobals(QZCore::Core::IPlatApp* app, QZCore::Config::PlatConfig& /*config*/) {
    gApp = app;
    gAppStateMachine = nullptr;
    QZCore::Thread::IScheduler& scheduler = *app->GetThreadScheduler();

    gExceptionQueue = new QZCore::Exceptions::ExceptionQueue(scheduler);
    // Reads the archive through the platform's own file system, not the application's, so it does
    // not depend on the mounts made further down.
    gPakFileSystem = new QZCore::File::PakFileSystem(*app->GetFileSystem(), "data.pak", scheduler);
    gAppFileSystem = new FileUtils::AppFileSystem(scheduler);
    // The Flash loader, over the application file system and the display's Flash renderer holder.
    QZCore::Display::IDisplayDevices* displays = app->GetDisplayDevices();
    // Each link of the chain may be missing; then gScaleformLoader stays null and
    // ScaleformLoader() returns null.
    if (app->GetScaleform() != nullptr && displays != nullptr && displays->GetPrimaryDevice() != nullptr &&
        displays->GetPrimaryDevice()->GetScaleformRenderer() != nullptr) {
        gScaleformLoader =
            app->GetScaleform()->CreateLoader(*gAppFileSystem, *displays->GetPrimaryDevice()->GetScaleformRenderer());
    }
    gActiveRenderLayers = new Render::ActiveRenderLayers();
    gLoaderQueue = new LoaderQueue(0x10000, scheduler);
    gLoaderTaskQueue = gLoaderQueue->GetQueue();
    gReadAheadManager = gLoaderQueue->GetReadAheadManager();
    // 0x10000 is the stack size of the queue's thread, 65536.
    gGeneralPurposeQueue = new GeneralPurposeQueue(0x10000, scheduler);
    gGeneralPurposeTaskQueue = gGeneralPurposeQueue->GetQueue();

    // The disc at the root, then the archive at the root as well, then the archive under "PAK:/".
    gAppFileSystem->MountFileSystem("", app->GetFileSystem(), gLoaderTaskQueue);
    // Each mount is given the loader's task queue, which is why the loader queue is made before
    // this point. A mount may still be waiting there when this function returns.
    gAppFileSystem->MountFileSystem("", gPakFileSystem, gLoaderTaskQueue);
    gAppFileSystem->MountFileSystem("PAK:/", gPakFileSystem, gLoaderTaskQueue);

    gSaveGameTaskQueue = gGeneralPurposeTaskQueue;
    // Set before the game configuration is made, since the score manager is reached through it.
    Score::Services scoring;
    scoring.app = app;
    scoring.saveGameQueue = gSaveGameTaskQueue;
    scoring.fileLoaderQueue = gLoaderTaskQueue;
    scoring.trackMaximum = &TrackMaximumScore;
    Score::SetServices(scoring);

    gFlashManager = new FlashMovies::FlashManager(gActiveRenderLayers);
    gMusicManager = new Music::MusicManager(0);
    gSoundManager = new Sound::Manager();
    gLanguage = new Language::Language(Language::GetSystemLanguage());
    gGameConfig = new Game::GameConfig();
    gSnapshotManager = new Game::SnapshotManager();
    gSnapshotManager->Initialise();
    gTrackManager = new Tracks::TrackManager();
    // Takes the address of the static object above, which the subtitle manager must not delete.
    gSubtitleManager = new Speech::SubtitleManager(&gScreenManagerSubtitles);
    // The item lists first: the effect systems change items in them.
    gDanceItemListManager = new DataTracking::DanceItemListManager();
    // FromGlobals has no arguments: any service it picks up from here must already be set, so this
    // line cannot move up freely. The same goes for the controller manager's services below.
    gDanceEffectManager = new DataTracking::DanceEffectManager(DataTracking::EffectServices::FromGlobals());
    // Built from the two managers made just above, so it has to come after both.
    gDanceWatchListManager = new DataTracking::DanceWatchListManager(gDanceEffectManager, gDanceItemListManager);

    {
        std::vector<GameInput::ButtonMapping> buttons;
        std::vector<GameInput::StickMapping> sticks;
        std::vector<GameInput::PointerMapping> pointers;
        BuildDefaultMappings(buttons, sticks, pointers);
        gGameControllerManager = new GameInput::GameControllerManagerWii(
            app->GetInputDevices(), buttons, sticks, pointers, GameInput::ControllerServices::FromGlobals());
    }
    gOnlineGameScoreboard = nullptr;
    gAvatarManager = nullptr;

    // The screen flow, the UI strings and the XML loader reach the services through their links.
    ServiceLinks::SetFileSystem(gAppFileSystem);
    ServiceLinks::SetFileLoaderQueue(gLoaderTaskQueue);
    ServiceLinks::SetLanguage(gLanguage);
    ServiceLinks::SetFlashManager(gFlashManager);
    ServiceLinks::SetActiveRenderLayers(gActiveRenderLayers);
    ServiceLinks::SetSubtitleManager(gSubtitleManager);
}

void DestroyGlobals() {
    // The links are cleared before anything is deleted, so that no code reaches a dying service
    // through them. Apart from this one, which is not set in InitiliseGlobals, they go in the
    // reverse of the order in which they were set.
    ServiceLinks::SetPlayerSaveState(nullptr);
    ServiceLinks::SetSubtitleManager(nullptr);
    ServiceLinks::SetActiveRenderLayers(nullptr);
    ServiceLinks::SetFlashManager(nullptr);
    ServiceLinks::SetLanguage(nullptr);
    ServiceLinks::SetFileLoaderQueue(nullptr);
    ServiceLinks::SetFileSystem(nullptr);

    // First of the owned objects to go, while the services its states may ask for all still exist.
    delete gAppStateMachine;
    gAppStateMachine = nullptr;
    delete gGameControllerManager;
    gGameControllerManager = nullptr;
    gAvatarManager = nullptr;
    gOnlineGameScoreboard = nullptr;
    delete gTrackManager;
    gTrackManager = nullptr;
    // Profile pictures and pose photos go before the manager that holds their containers.
    delete gSnapshotManager;
    gSnapshotManager = nullptr;
    delete gGameConfig;
    gGameConfig = nullptr;
    Score::Scoreboard::ForgetEntries();
    // The watch-list manager holds the item-list and effect managers: it goes first.
    delete gDanceWatchListManager;
    gDanceWatchListManager = nullptr;
    delete gDanceEffectManager;
    gDanceEffectManager = nullptr;
    delete gDanceItemListManager;
    gDanceItemListManager = nullptr;
    delete gSubtitleManager;
    gSubtitleManager = nullptr;
    delete gLanguage;
    gLanguage = nullptr;
    // Deletes the manager in place now, which need not be the one InitiliseGlobals made if
    // SetSoundManager has exchanged it.
    delete gSoundManager;
    gSoundManager = nullptr;
    delete gMusicManager;
    gMusicManager = nullptr;
    // Goes after the subtitle manager, whose screen shows its text through it, and before the
    // render layers it was built with.
    delete gFlashManager;
    gFlashManager = nullptr;
    // The loader queue ends its thread (and the mounts it still had to make) before the file systems go.
    gLoaderTaskQueue = nullptr;
    // The borrowed pointers are cleared before their owner is deleted, so FileLoaderQueue() and
    // FileReadAheadManager() no longer hand out objects that are about to end.
    gReadAheadManager = nullptr;
    delete gLoaderQueue;
    gLoaderQueue = nullptr;
    gSaveGameTaskQueue = nullptr;
    gGeneralPurposeTaskQueue = nullptr;
    // The destructor waits until the queued tasks are done, so a save still waiting is carried out
    // here, with the file systems in place. Such a task must not need the managers deleted above,
    // whose accessors already return null.
    delete gGeneralPurposeQueue;
    gGeneralPurposeQueue = nullptr;
    delete gActiveRenderLayers;
    gActiveRenderLayers = nullptr;
    // The loader was created over gAppFileSystem, so it goes before it. It is returned to the
    // Scaleform object that made it, which needs gApp to be still set.
    if (gScaleformLoader != nullptr && gApp->GetScaleform() != nullptr)
        gApp->GetScaleform()->DestroyLoader(gScaleformLoader);
    gScaleformLoader = nullptr;
    // Has the archive mounted in it, so it goes before gPakFileSystem.
    delete gAppFileSystem;
    gAppFileSystem = nullptr;
    delete gPakFileSystem;
    gPakFileSystem = nullptr;
    delete gExceptionQueue;
    gExceptionQueue = nullptr;
    Language::TranslatorImpl::Destroy();
    delete gHTTPTaskFactory;
    gHTTPTaskFactory = nullptr;
    // Replaces the stored services with default ones, so the scoring does not keep pointers to the
    // deleted queues and to the platform object destroyed next.
    Score::SetServices(Score::Services());
    // gApp is cleared first, so App() returns null while the platform object is being destroyed.
    // The object goes last because its scheduler and file system serve the queues, threads and
    // file systems deleted above.
    QZCore::Core::IPlatApp* app = gApp;
    gApp = nullptr;
    QZCore::Core::IPlatApp::Destroy(app);
}

}  // namespace Globals
