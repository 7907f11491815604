// The lists the dance and the menus read from the disc beside their videos: a track's "Backdrops/files.xml"
// and "UI_Videos/UIConfig.xml", parsed as their loaders do after reading them; the stage's picture names and
// the menu videos' collections are then used as the game uses them.
#include <string>
#include <vector>

#include "App/StageEffects/StageEffects.h"
#include "App/UIVideo/UIVideoManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Run(const uint8_t* data, size_t size) {
    const Fuzz::XmlVerdict verdict = Fuzz::CheckXml(data, size);
    Fuzz::IgnoreLeaks ignore(verdict.refused);
    const char* text = reinterpret_cast<const char*>(data);
    size_t seen = 0;

    Game::ImageCache* cache = nullptr;
    App::BackdropListLoaderTask list("TRACK:/Fuzz/Backdrops/files.xml", &cache, "TRACK:/Fuzz/", true);
    list.ParseBuffer(text, static_cast<s32>(size));
    for (const std::string& name : list.GetBackdropNames()) seen += name.size() + App::IsPlainBackdropName(name);
    seen += list.GetImageWidth() + list.GetImageHeight();

    Game::UIVideoManager::VideoConfigLoaderTask config("UI_Videos/UIConfig.xml", nullptr, nullptr);
    config.ParseBuffer(text, static_cast<s32>(size));
    seen += config.GetVideoPath().size() + config.GetIdleVideoPath().size();
    std::vector<Game::UIVideoManager::VideoCollectionInfo*> collections = config.TakeCollections();
    for (Game::UIVideoManager::VideoCollectionInfo* info : collections) {
        for (size_t i = 0; i <= info->movieNames_.size(); ++i) seen += info->GetRandomMovie().size();
        seen += info->id_.id_ + info->playIdle_;
        delete info;
    }
    (void)seen;
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr,
                   "<R><nameBG>a b</nameBG><Width>8</Width><Height>8</Height><VideoPathBase>V</VideoPathBase>"
                   "<IdleVideo>I</IdleVideo><MovieAlias name=\"m\" playidle=\"false\"><Video>x y</Video>"
                   "</MovieAlias></R>")
