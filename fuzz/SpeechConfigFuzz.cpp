// The menu voice-over's "UI_Speech/UIConfig.xml" read as its loader reads it; the aliases are then used as
// the voice-over uses them: an id per name and a line picked at random, turned into its file name.
#include <string>

#include "App/Main/UISpeechManager.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Util/Random.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Run(const uint8_t* data, size_t size) {
    const Fuzz::XmlVerdict verdict = Fuzz::CheckXml(data, size);
    Fuzz::IgnoreLeaks ignore(verdict.refused);
    TestSupport::MemoryFileSystem files;
    Game::UISpeechManager::SpeechConfigLoaderTask task(files, "UI_Speech/UIConfig.xml");
    task.Parse(reinterpret_cast<const char*>(data), static_cast<u32>(size));
    size_t seen = 0;
    for (const Game::UISpeechManager::SpeechCollectionInfo& alias : task.GetCollection()) {
        seen += alias.id_.id_ == Game::UISpeechManager::MakeID(alias.name_).id_;
        if (alias.speechNames_.empty()) continue;
        const std::string& line =
            alias.speechNames_[static_cast<size_t>(QZCore::Util::Rand()) % alias.speechNames_.size()];
        seen += (alias.uiPath_ + "Speech/en-us/" + line + ".spx").size();
    }
    (void)seen;
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr,
                   "<UI><SpeechPathBase>UI_Speech</SpeechPathBase><SpeechAlias name=\"trackselect\">"
                   "<Audio>one two</Audio><Audio>three</Audio></SpeechAlias><SpeechAlias name=\"empty\"/></UI>")
