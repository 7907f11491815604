#pragma once
// The services the UI strings, the screen flow and the XML loader reach while they run. The start-up code
// sets them once, as it creates the global services, and clears them (Set...(nullptr)) at shutdown; none of
// the accessors checks for null.
namespace QZCore {
namespace File {
class IFileSystem;
}
namespace Thread {
class ITaskQueue;
}
}  // namespace QZCore
namespace FlashMovies {
class FlashManager;
}
namespace Render {
class ActiveRenderLayers;
}
namespace Speech {
class SubtitleManager;
}
namespace Language {
class Language;
}

namespace ServiceLinks {

// What the flow's save wait asks of the player data.
class SaveState {
public:
    virtual ~SaveState() {}
    // No save is running.
    virtual bool IsSaved() = 0;
    // A save is due to start at the next scheduling step.
    virtual bool IsAboutToSave() const = 0;
};

// The application file system.
QZCore::File::IFileSystem* FileSystem();
void SetFileSystem(QZCore::File::IFileSystem* fileSystem);
// The file loader queue.
QZCore::Thread::ITaskQueue* FileLoaderQueue();
void SetFileLoaderQueue(QZCore::Thread::ITaskQueue* queue);
// The game's language service.
Language::Language* Language();
void SetLanguage(Language::Language* language);
FlashMovies::FlashManager* FlashManager();
void SetFlashManager(FlashMovies::FlashManager* flashManager);
Render::ActiveRenderLayers* ActiveRenderLayers();
void SetActiveRenderLayers(Render::ActiveRenderLayers* layers);
Speech::SubtitleManager* SubtitleManager();
void SetSubtitleManager(Speech::SubtitleManager* subtitles);
// The player data's save state.
SaveState* PlayerSaveState();
void SetPlayerSaveState(SaveState* saveState);

}  // namespace ServiceLinks
