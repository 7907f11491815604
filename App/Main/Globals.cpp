#include "App/Main/Globals.h"

namespace Globals {

namespace {
QZCore::Core::IPlatApp* gApp = nullptr;
App::AppStateMachine* gAppStateMachine = nullptr;
QZCore::Exceptions::ExceptionQueue* gExceptionQueue = nullptr;
FileUtils::AppFileSystem* gAppFileSystem = nullptr;
QZCore::Scaleform::Loader* gScaleformLoader = nullptr;
Render::ActiveRenderLayers* gActiveRenderLayers = nullptr;
QZCore::Thread::ITaskQueue* gLoaderTaskQueue = nullptr;
QZCore::ByteStream::IReadAheadManager* gReadAheadManager = nullptr;
QZCore::Thread::ITaskQueue* gGeneralPurposeTaskQueue = nullptr;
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
RichPresence::IOnlineGameScoreboard* gOnlineGameScoreboard = nullptr;
RichPresence::IAvatarManager* gAvatarManager = nullptr;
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
void SetStateMachine(App::AppStateMachine* stateMachine) { gAppStateMachine = stateMachine; }

}  // namespace Globals
