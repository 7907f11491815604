#pragma once
#include <vector>

// The game's global services, created in a fixed order at start-up and reached through these accessors.
// None of them checks for null.
namespace QZCore {
namespace Config {
class PlatConfig;
}
namespace Core {
class IPlatApp;
}
namespace Exceptions {
class ExceptionQueue;
}
namespace Scaleform {
class Loader;
}
namespace Thread {
class ITaskQueue;
}
namespace ByteStream {
class IReadAheadManager;
}
}  // namespace QZCore

namespace App {
class AppStateMachine;
}
namespace FileUtils {
class AppFileSystem;
}
namespace Render {
class ActiveRenderLayers;
}
namespace FlashMovies {
class FlashManager;
}
namespace Music {
class MusicManager;
}
namespace Sound {
class Manager;
}
namespace Language {
class Language;
}
namespace Game {
class GameConfig;
class SnapshotManager;
}  // namespace Game
namespace Tracks {
class TrackManager;
}
namespace Speech {
class SubtitleManager;
}
namespace DataTracking {
class DanceItemListManager;
class DanceWatchListManager;
}  // namespace DataTracking
namespace GameInput {
class GameControllerManagerWii;
}
namespace RichPresence {
class IOnlineGameScoreboard;
class IAvatarManager;
}  // namespace RichPresence

namespace GameInput {
struct ButtonMapping;
struct StickMapping;
struct PointerMapping;
}  // namespace GameInput

namespace Globals {

// The default mappings of the controller manager: 50 buttons, no stick, 5 pointers.
void BuildDefaultMappings(std::vector<GameInput::ButtonMapping>& buttons, std::vector<GameInput::StickMapping>& sticks,
                          std::vector<GameInput::PointerMapping>& pointers);

void InitiliseGlobals(QZCore::Core::IPlatApp* app, QZCore::Config::PlatConfig& config);
// Destroys the services, each after everything that holds it, then the platform application.
void DestroyGlobals();

QZCore::Core::IPlatApp* App();
FileUtils::AppFileSystem* FileSystem();
QZCore::Scaleform::Loader* ScaleformLoader();
Render::ActiveRenderLayers* ActiveRenderLayers();
QZCore::Thread::ITaskQueue* FileLoaderQueue();
QZCore::ByteStream::IReadAheadManager* FileReadAheadManager();
QZCore::Thread::ITaskQueue* GeneralPurposeTaskQueue();
QZCore::Thread::ITaskQueue* SaveGameQueue();
QZCore::Exceptions::ExceptionQueue* ExceptionQueue();
FlashMovies::FlashManager* FlashManager();
RichPresence::IOnlineGameScoreboard* OnlineGameScoreboard();
RichPresence::IAvatarManager* AvatarManager();
Music::MusicManager* MusicManager();
Sound::Manager* SoundManager();
Language::Language* Language();
Game::GameConfig* GameConfig();
Tracks::TrackManager* TrackManager();
GameInput::GameControllerManagerWii* ControllerManager();
Game::SnapshotManager* SnapshotManager();
DataTracking::DanceItemListManager* ItemListManager();
DataTracking::DanceWatchListManager* WatchListManager();
Speech::SubtitleManager* SubtitleManager();
App::AppStateMachine* GetStateMachine();
void SetStateMachine(App::AppStateMachine* stateMachine);
// Puts another effects manager in place (tests) and hands back the one that was there.
Sound::Manager* SetSoundManager(Sound::Manager* manager);

}  // namespace Globals
