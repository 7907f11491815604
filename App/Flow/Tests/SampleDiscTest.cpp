// The sample disc's screen flow and UI strings, read from their sources (archive contents and loose disc
// files merged at the root, as the root mount sees them), run with the game's flow systems.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "App/Flow/DanceFlowFactory.h"
#include "App/Flow/FlowManager.h"
#include "App/Flow/Tests/FlowFakes.h"
#include "App/Language/Language.h"
#include "App/Language/Tests/MemoryFileSystem.h"
#include "App/Language/TranslatorImpl.h"

namespace {

namespace fs = std::filesystem;

void AddTree(TestSupport::MemoryFileSystem& files, const fs::path& root) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream data;
        data << in.rdbuf();
        files.Add(fs::relative(entry.path(), root).generic_string(), data.str());
    }
}

class SampleDiscTest : public ::testing::Test {
protected:
    SampleDiscTest() : factory_(&services.video, &services.speech) {
        const char* source = std::getenv("TAVIMO_SOURCE_DIR");
        const fs::path root = source ? fs::path(source) : fs::path(".");
        AddTree(files, root / "SampleDisc" / "pak");
        AddTree(files, root / "SampleDisc" / "disc");
        ServiceLinks::SetFileSystem(&files);
        ServiceLinks::SetFileLoaderQueue(nullptr);
    }
    ~SampleDiscTest() override {
        ServiceLinks::SetFileSystem(nullptr);
        ServiceLinks::SetLanguage(nullptr);
    }

    TestSupport::FlowServices services;
    TestSupport::MemoryFileSystem files;
    Flow::DanceFlowFactory factory_;
};

TEST_F(SampleDiscTest, StartUpGroupsAndAMenuRound) {
    Flow::FlowManager m;
    m.setFactory(&factory_);
    m.Load();
    ASSERT_TRUE(m.IsLoaded());
    for (const char* group : {"Intro", "Photo", "Main", "VS", "Pause", "Results_Game"}) {
        bool found = false;
        for (Flow::NavGroup* g : m.GetGroups()) found = found || g->GetName() == group;
        EXPECT_TRUE(found) << group;
    }

    m.GoToGroup("Intro");
    EXPECT_EQ("Root", m.GetNodeName());
    services.flash.NavEvent("next");
    m.Update(0.1f);
    services.flash.NavEvent("done");
    m.Update(0.1f);
    EXPECT_TRUE(m.IsHalted());

    m.GoToGroup("Main");
    services.flash.NavEvent("options");
    m.Update(0.1f);
    services.flash.NavEvent("go");
    m.Update(0.1f);
    EXPECT_EQ("Options", m.GetGroupName());
    services.flash.NavEvent("back");
    m.Update(0.1f);
    services.flash.NavEvent("go");
    m.Update(0.1f);
    EXPECT_EQ("Main", m.GetGroupName());
    EXPECT_EQ("Root", m.GetNodeName());
}

TEST_F(SampleDiscTest, StringsOfEveryLanguageWithTheDiscUpdate) {
    for (int id = 0; id < Language::NUM_LANGUAGES; ++id) {
        Language::Language lang(static_cast<Language::LanguageID>(id));
        lang.Load();
        ASSERT_TRUE(lang.IsLoaded());
        EXPECT_NE("LABEL.CANCEL", lang.GetIngameString("LABEL.CANCEL")) << id;
        EXPECT_NE("NAND.DISC_ERROR", lang.GetIngameString("NAND.DISC_ERROR")) << id;
    }
    Language::Language lang(Language::ENGLISHUS);
    lang.Load();
    ASSERT_TRUE(lang.IsLoaded());
    EXPECT_EQ("Loading, please wait...", lang.GetIngameString("LABEL.LOADING"));
    ServiceLinks::SetLanguage(&lang);
    Language::TranslatorImpl::Create();
    std::string text;
    EXPECT_TRUE(Language::TranslatorImpl::GetInstance()->Translate("<LABEL.SURVIVALWINNER>", false, text));
    EXPECT_EQ("Survivor!", text);
    Language::TranslatorImpl::Destroy();
}

}  // namespace
