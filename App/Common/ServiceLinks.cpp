#include "App/Common/ServiceLinks.h"

namespace ServiceLinks {

namespace {
QZCore::File::IFileSystem* gFileSystem = nullptr;
QZCore::Thread::ITaskQueue* gFileLoaderQueue = nullptr;
Language::Language* gLanguage = nullptr;
FlashMovies::FlashManager* gFlashManager = nullptr;
Render::ActiveRenderLayers* gActiveRenderLayers = nullptr;
Speech::SubtitleManager* gSubtitleManager = nullptr;
SaveState* gSaveState = nullptr;
}  // namespace

QZCore::File::IFileSystem* FileSystem() { return gFileSystem; }
void SetFileSystem(QZCore::File::IFileSystem* fileSystem) { gFileSystem = fileSystem; }
QZCore::Thread::ITaskQueue* FileLoaderQueue() { return gFileLoaderQueue; }
void SetFileLoaderQueue(QZCore::Thread::ITaskQueue* queue) { gFileLoaderQueue = queue; }
Language::Language* Language() { return gLanguage; }
void SetLanguage(Language::Language* language) { gLanguage = language; }
FlashMovies::FlashManager* FlashManager() { return gFlashManager; }
void SetFlashManager(FlashMovies::FlashManager* flashManager) { gFlashManager = flashManager; }
Render::ActiveRenderLayers* ActiveRenderLayers() { return gActiveRenderLayers; }
void SetActiveRenderLayers(Render::ActiveRenderLayers* layers) { gActiveRenderLayers = layers; }
Speech::SubtitleManager* SubtitleManager() { return gSubtitleManager; }
void SetSubtitleManager(Speech::SubtitleManager* subtitles) { gSubtitleManager = subtitles; }
SaveState* PlayerSaveState() { return gSaveState; }
void SetPlayerSaveState(SaveState* saveState) { gSaveState = saveState; }

}  // namespace ServiceLinks
