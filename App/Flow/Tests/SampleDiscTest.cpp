// The sample disc's screen flow and UI strings run with the game's flow systems, read two ways: from their
// sources (archive contents and loose disc files merged at the root, as the root mount sees them), and from
// the disc folder the build makes, through the disc stand-in, the archive and the start-up mounts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "App/File/Tests/DiscMounts.h"
#include "App/Flow/DanceFlowFactory.h"
#include "App/Flow/FlowManager.h"
#include "App/Flow/Tests/FlowFakes.h"
#include "App/Language/Language.h"
#include "App/Language/TranslatorImpl.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Thread/Tests/ManualQueue.h"

#if !defined(TAVIMO_SAMPLE_DISC_DIR) || !defined(TAVIMO_SAMPLE_DISC_SOURCES)
#error "The build names the sample disc's folder and its sources"
#endif

namespace {

namespace fs = std::filesystem;
using Log = TestSupport::CallLog;

enum class Road { SOURCES, BUILT_DISC };

const fs::path kSources = TAVIMO_SAMPLE_DISC_SOURCES;

std::string ReadHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    return data.str();
}

std::string ReadText(QZCore::File::IFileSystem& files, const std::string& path) {
    QZCore::File::IFile* f = files.OpenFile(path, false);
    if (!f) return "<none>";
    std::string s(f->GetLength(), '\0');
    if (!s.empty()) f->Read(&s[0], static_cast<u32>(s.size()), 0);
    files.CloseFile(f);
    return s;
}

void AddTree(TestSupport::MemoryFileSystem& files, const fs::path& root) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        files.Add(fs::relative(entry.path(), root).generic_string(), ReadHostFile(entry.path()));
    }
}

class SampleDiscTest : public ::testing::TestWithParam<Road> {
protected:
    SampleDiscTest() : factory_(&services.video, &services.speech) {
        if (GetParam() == Road::SOURCES) {
            AddTree(memoryFiles_, kSources / "pak");
            AddTree(memoryFiles_, kSources / "disc");
            files_ = &memoryFiles_;
        } else {
            disc_.reset(new TestSupport::DiscMounts(TAVIMO_SAMPLE_DISC_DIR));
            files_ = &disc_->App();
        }
        ServiceLinks::SetFileSystem(files_);
        ServiceLinks::SetFileLoaderQueue(&loaderQueue_);
    }
    ~SampleDiscTest() override {
        ServiceLinks::SetFileSystem(nullptr);
        ServiceLinks::SetFileLoaderQueue(nullptr);
        ServiceLinks::SetLanguage(nullptr);
    }

    // Sends a navigation event from the screens and runs one frame.
    void Event(Flow::FlowManager& m, const char* name) {
        services.flash.NavEvent(name);
        m.Update(0.1f);
    }

    TestSupport::FlowServices services;
    TestSupport::MemoryFileSystem memoryFiles_;
    std::unique_ptr<TestSupport::DiscMounts> disc_;
    QZCore::File::IFileSystem* files_ = nullptr;
    TestSupport::ManualQueue loaderQueue_;
    Flow::DanceFlowFactory factory_;
};

INSTANTIATE_TEST_SUITE_P(Roads, SampleDiscTest, ::testing::Values(Road::SOURCES, Road::BUILT_DISC),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return info.param == Road::SOURCES ? "Sources" : "BuiltDisc";
                         });

TEST_P(SampleDiscTest, StartUpGroupsAndAScriptedRoundThroughTheMenus) {
    Flow::FlowManager m;
    m.setFactory(&factory_);
    m.Load();
    EXPECT_FALSE(m.IsLoaded());
    loaderQueue_.RunAll();
    ASSERT_TRUE(m.IsLoaded());
    for (const char* group : {"Intro", "Photo", "Main", "VS", "Pause", "Results_Game", "Options"}) {
        bool found = false;
        for (Flow::NavGroup* g : m.GetGroups()) found = found || g->GetName() == group;
        EXPECT_TRUE(found) << group;
    }
    services.Take();

    // Intro: the loading notification stays up while the screen loads, and goes when the node begins.
    services.flash.loadedAtOnce = false;
    m.GoToGroup("Intro");
    EXPECT_EQ("", m.GetNodeName());
    m.Update(0.1f);
    EXPECT_EQ((Log{"create intro.swf", "show notification 0 0"}), services.Take());
    services.flash.Movie("intro.swf")->loaded_ = true;
    services.flash.loadedAtOnce = true;
    m.Update(0.1f);
    EXPECT_EQ((Log{"hide notification 0 0", "scale intro.swf 1280x720", "advance intro.swf 0.00", "alpha intro.swf 0.0",
                   "add speech intro"}),
              services.Take());
    EXPECT_EQ("Root", m.GetNodeName());
    EXPECT_EQ(0u, m.GetHistoryDepth());

    // A plain event prepares the halt; the transition event commits it. Halted, nothing runs.
    Event(m, "next");
    Event(m, "done");
    EXPECT_EQ((Log{"advance intro.swf 0.10", "advance intro.swf 0.10", "delete intro.swf", "remove speech 1",
                   "clear subtitles"}),
              services.Take());
    EXPECT_TRUE(m.IsHalted());
    m.Update(0.1f);
    EXPECT_TRUE(services.Take().empty());

    // Photo: one event name fires two objects; the halt's save wait holds the commit while a save runs.
    m.GoToGroup("Photo");
    EXPECT_EQ(1u, m.GetHistoryDepth());
    EXPECT_EQ((Log{"create playerphoto.swf", "scale playerphoto.swf 1280x720", "advance playerphoto.swf 0.00",
                   "alpha playerphoto.swf 0.0"}),
              services.Take());
    services.save.saved = false;
    Event(m, "done");  // the node request stops this frame's updates; the transition acts next frame
    m.Update(0.1f);
    m.Update(0.1f);
    EXPECT_EQ("Photo", m.GetGroupName());
    EXPECT_EQ("Root", m.GetNodeName());
    services.save.saved = true;
    m.Update(0.1f);
    EXPECT_EQ((Log{"advance playerphoto.swf 0.10", "advance playerphoto.swf 0.10", "advance playerphoto.swf 0.10",
                   "advance playerphoto.swf 0.10", "delete playerphoto.swf"}),
              services.Take());
    EXPECT_EQ("Halt", m.GetNodeName());
    EXPECT_TRUE(m.IsHalted());

    // Main, then Options through an event and back through a return event.
    m.GoToGroup("Main");
    EXPECT_EQ(2u, m.GetHistoryDepth());
    EXPECT_EQ(1, services.flash.secondCursor);
    Event(m, "options");
    Event(m, "go");
    EXPECT_EQ("Options", m.GetGroupName());
    EXPECT_EQ(3u, m.GetHistoryDepth());
    EXPECT_EQ(0, services.flash.secondCursor);
    Event(m, "back");
    Event(m, "go");
    EXPECT_EQ("Main", m.GetGroupName());
    EXPECT_EQ("Root", m.GetNodeName());
    EXPECT_EQ(2u, m.GetHistoryDepth());
    EXPECT_EQ((Log{// Main begins
                   "create menumain.swf", "scale menumain.swf 1280x720", "advance menumain.swf 0.00",
                   "alpha menumain.swf 0.0", "add video presenter_main switch",
                   // "options" prepares Options, "go" commits it
                   "advance menumain.swf 0.10", "create options.swf", "advance menumain.swf 0.10", "remove video 1",
                   "clear subtitles", "delete menumain.swf", "scale options.swf 1280x720", "advance options.swf 0.00",
                   "alpha options.swf 0.0", "add video presenter_options noswitch",
                   // "back" returns to Main's root, "go" commits it
                   "advance options.swf 0.10", "create menumain.swf", "advance options.swf 0.10", "remove video 2",
                   "clear subtitles", "delete options.swf", "scale menumain.swf 1280x720", "advance menumain.swf 0.00",
                   "alpha menumain.swf 0.0", "add video presenter_main switch"}),
              services.Take());
    EXPECT_TRUE(services.video.doCameraSwitch_);

    // Track selection, then the dance's halt, held while a save is about to start.
    Event(m, "play");
    Event(m, "go");
    services.save.aboutToSave = true;
    Event(m, "dance");
    Event(m, "go");
    m.Update(0.1f);
    EXPECT_EQ("TrackSelect", m.GetNodeName());
    services.save.aboutToSave = false;
    m.Update(0.1f);
    EXPECT_EQ((Log{"advance menumain.swf 0.10", "create trackselect.swf", "advance menumain.swf 0.10", "remove video 3",
                   "clear subtitles", "delete menumain.swf", "scale trackselect.swf 1280x720",
                   "advance trackselect.swf 0.00", "alpha trackselect.swf 0.0", "add speech trackselect",
                   "advance trackselect.swf 0.10", "advance trackselect.swf 0.10", "advance trackselect.swf 0.10",
                   "advance trackselect.swf 0.10", "delete trackselect.swf", "remove speech 2", "clear subtitles"}),
              services.Take());
    // The dance game's group, halted on its root.
    EXPECT_EQ("Dance", m.GetGroupName());
    EXPECT_EQ("Root", m.GetNodeName());
    EXPECT_TRUE(m.IsHalted());
    EXPECT_EQ(0, services.flash.secondCursor);

    // The game moves on to the versus screen and its halt, pauses and returns by itself.
    m.GoToGroup("VS");
    Event(m, "start");
    Event(m, "go");
    EXPECT_EQ("Halt", m.GetNodeName());
    EXPECT_EQ(4u, m.GetHistoryDepth());
    m.GoToGroup("Pause");
    EXPECT_EQ(5u, m.GetHistoryDepth());
    m.POPGroup();
    EXPECT_EQ("VS", m.GetGroupName());
    EXPECT_EQ("Halt", m.GetNodeName());
    EXPECT_EQ((Log{"create versus.swf", "scale versus.swf 1280x720", "advance versus.swf 0.00", "alpha versus.swf 0.0",
                   "advance versus.swf 0.10", "advance versus.swf 0.10", "delete versus.swf", "create pause.swf",
                   "scale pause.swf 1280x720", "advance pause.swf 0.00", "alpha pause.swf 0.0", "delete pause.swf"}),
              services.Take());

    // A node the group lacks cancels the request, and the commit the game asks for empties the flow; a
    // return then goes back to where the last group change was made.
    m.GoToNode("Nowhere");
    EXPECT_EQ(nullptr, m.GetFlowObject().CurrentNode());
    EXPECT_FALSE(m.IsHalted());
    m.POPGroup();
    EXPECT_EQ("Dance", m.GetGroupName());
    EXPECT_EQ("Root", m.GetNodeName());
    EXPECT_EQ(3u, m.GetHistoryDepth());
    EXPECT_TRUE(services.Take().empty());
    EXPECT_TRUE(services.flash.events.empty());
    EXPECT_EQ(0, services.flash.secondCursor);
}

TEST_P(SampleDiscTest, StringsOfEveryLanguageWithTheirFallbacks) {
    struct Case {
        Language::LanguageID id;
        const char* prefix;
        const char* key;
        const char* cancel;
    } cases[] = {
        {Language::ENGLISHUK, "EnglishUK", "en-gb", "Cancel"}, {Language::ENGLISHUS, "EnglishUS", "en-us", "Cancel"},
        {Language::FRENCH, "French", "fr-fr", "Annuler"},      {Language::ITALIAN, "Italian", "it-it", "Annulla"},
        {Language::GERMAN, "German", "de-de", "Abbrechen"},    {Language::SPANISH, "Spanish", "es-es", "Cancelar"},
        {Language::DUTCH, "EnglishUK", "nl-nl", "Annuleren"},
    };
    for (const Case& c : cases) {
        Language::Language lang(c.id);
        lang.Load();
        loaderQueue_.RunAll();
        ASSERT_TRUE(lang.IsLoaded());
        EXPECT_EQ(c.prefix, lang.GetCurrentLanguagePrefix());
        EXPECT_EQ(c.key, lang.GetLanguageKey());
        EXPECT_EQ(c.cancel, lang.GetIngameString("LABEL.CANCEL")) << c.key;
        EXPECT_EQ(c.cancel, lang.GetIngameString("LABEL", "CANCEL")) << c.key;
        EXPECT_NE("NAND.DISC_ERROR", lang.GetIngameString("NAND.DISC_ERROR")) << c.key;
        // A key the tables lack comes back as it is; the two-argument lookup answers the empty text.
        EXPECT_EQ("LABEL.NO_SUCH_TEXT", lang.GetIngameString("LABEL.NO_SUCH_TEXT")) << c.key;
        EXPECT_EQ("", lang.GetIngameString("LABEL", "NO_SUCH_TEXT")) << c.key;
    }

    // English: the disc's update file (a loose file in a sub-folder) outranks the archive's older text,
    // for US English only.
    Language::Language uk(Language::ENGLISHUK);
    uk.Load();
    loaderQueue_.RunAll();
    ASSERT_TRUE(uk.IsLoaded());
    EXPECT_EQ("Loading...", uk.GetIngameString("LABEL.LOADING"));
    Language::Language us(Language::ENGLISHUS);
    us.Load();
    loaderQueue_.RunAll();
    ASSERT_TRUE(us.IsLoaded());
    EXPECT_EQ("Loading, please wait...", us.GetIngameString("LABEL.LOADING"));
    EXPECT_EQ("Watch the Wii MotionPlus video?\nThe game closes and starts again after the video.",
              us.GetIngameString("DIALOG.MOTIONPLUS_CONFIRM"));

    ServiceLinks::SetLanguage(&us);
    Language::TranslatorImpl::Create();
    Language::TranslatorImpl* translator = Language::TranslatorImpl::GetInstance();
    struct Translation {
        const char* key;
        bool bare;
        bool result;
        const char* text;
    } translations[] = {
        {"<LABEL.SURVIVALWINNER>", false, true, "Survivor!"},
        {"NAND.DISC_ERROR", true, true,
         "The disc could not be read.\nPlease read the Wii Operations Manual for\nfurther instructions."},
        {"<LABEL.NO_SUCH_TEXT>", false, false, "<LABEL.NO_SUCH_TEXT>"},
        {"LABEL.SURVIVALWINNER", false, false, "LABEL.SURVIVALWINNER"},  // not bracketed
        {"$versionString", false, true, ""},
    };
    for (const Translation& t : translations) {
        std::string text = "left over";
        EXPECT_EQ(t.result, translator->Translate(t.key, t.bare, text)) << t.key;
        EXPECT_EQ(t.text, text) << t.key;
    }
    Language::TranslatorImpl::Destroy();
}

// Every text the built game asks for by key is on the disc in every language (the game runs in the
// console's), the controller notices among them, and the texts used as formats take exactly the value they are
// given.
TEST_P(SampleDiscTest, EveryKeyTheGameAsksForHasItsText) {
    const char* const keys[] = {
        // the clock question
        "NAND.TIME", "NAND.TIME_TITLE", "NAND.CONFIRM", "NAND.CALENDER",
        // the save dialogs: no space, then corrupt save
        "NAND.TITLE_MEM_FULL", "NAND.N03", "NAND.N02_X", "NAND.N02_1", "NAND.CONTINUE_WO_SAVING", "NAND.RETURN",
        "NAND.TITLE_SAVE_CORRUPT", "NAND.N07", "NAND.CONTINUE_WO_LOADING", "NAND.DELETE",
        // the disc error, the profile and the guests, the loading notice
        "NAND.DISC_ERROR", "MENU.NAMEENTRY", "SYSTEM.PLAYER", "SYSTEM.GUEST", "SYSTEM.GUEST_NUM", "LABEL.LOADING"};
    auto countFormats = [](const std::string& text) {
        size_t n = 0;
        for (size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i + 2)) ++n;
        return n;
    };
    for (Language::LanguageID id : {Language::ENGLISHUK, Language::ENGLISHUS, Language::FRENCH, Language::ITALIAN,
                                    Language::GERMAN, Language::SPANISH, Language::DUTCH}) {
        Language::Language lang(id);
        lang.Load();
        loaderQueue_.RunAll();
        ASSERT_TRUE(lang.IsLoaded());
        SCOPED_TRACE(lang.GetLanguageKey());
        std::vector<std::string> calendar;
        for (int i = 0; i < 7; ++i) calendar.push_back("SYSTEM.DAY_L_" + std::to_string(i));
        for (int i = 0; i < 12; ++i) calendar.push_back("SYSTEM.MONTH_L_" + std::to_string(i));
        for (const std::string& key : calendar) EXPECT_NE(key, lang.GetIngameString(key));
        // The controller notices take the player number in their one place.
        for (const char* key : {"NAND.CONT_10", "NAND.REMOVE_EXTENSION"}) {
            const std::string text = lang.GetIngameString(key);
            EXPECT_EQ(1u, countFormats(text)) << key;
            EXPECT_NE(std::string::npos, text.find("%d")) << key;
        }
        for (const char* key : keys) EXPECT_NE(key, lang.GetIngameString(key));
        const std::string corrupt = lang.GetIngameString("NAND.N07");
        EXPECT_EQ(1u, countFormats(corrupt));
        EXPECT_NE(std::string::npos, corrupt.find("%s")) << corrupt;
        const std::string blocks = lang.GetIngameString("NAND.N02_X");
        EXPECT_EQ(1u, countFormats(blocks));
        EXPECT_NE(std::string::npos, blocks.find("%u")) << blocks;
        EXPECT_NE(std::string::npos, lang.GetIngameString("SYSTEM.GUEST_NUM").find("%d"));
        for (const char* plain : {"NAND.N03", "NAND.N02_1", "NAND.TIME"}) {
            EXPECT_EQ(0u, countFormats(lang.GetIngameString(plain))) << plain;
        }
    }
}

// What the build packs and copies is what the sources hold, byte for byte, and the game finds it by the
// names it uses: the flow documents and string files in the archive, the update and start-up files loose.
TEST(SampleDisc, BuiltDiscHoldsEverySourceFile) {
    TestSupport::DiscMounts disc(TAVIMO_SAMPLE_DISC_DIR);
    QZCore::File::IFileSystem& files = disc.App();
    const fs::path& root = kSources;
    size_t packed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "pak")) {
        if (!entry.is_regular_file()) continue;
        const std::string path = fs::relative(entry.path(), root / "pak").generic_string();
        EXPECT_EQ(ReadHostFile(entry.path()), ReadText(disc.Pak(), path)) << path;
        EXPECT_TRUE(files.FileExists("PAK:/" + path)) << path;
        ++packed;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root / "disc")) {
        if (!entry.is_regular_file()) continue;
        const std::string path = fs::relative(entry.path(), root / "disc").generic_string();
        EXPECT_EQ(ReadHostFile(entry.path()), ReadText(disc.Disc(), path)) << path;
        EXPECT_FALSE(disc.Pak().FileExists(path)) << path;
    }
    EXPECT_GT(packed, 0u);
    for (const char* path : {"Navigation/root.xml", "Navigation/menus.xml", "Navigation/game.xml",
                             "language/ui_en-us.xml", "language/ui_nl-nl.xml", "PAK:/Navigation/root.xml",
                             "language/patch/Update_EN-US.xml", "AAA/ZuzEzidoEN.swf", "AAA/ZuzEzidoFR.swf"}) {
        EXPECT_TRUE(files.FileExists(path)) << path;
    }
    EXPECT_FALSE(disc.Disc().FileExists("Navigation/root.xml"));
}

}  // namespace

namespace {

// A movie the game cannot load stops it: every screen the flow names, and every movie the start-up and the
// screen manager load, is on the built disc.
TEST(SampleDisc, EveryMovieTheGameLoadsIsOnTheDisc) {
    const fs::path disc = TAVIMO_SAMPLE_DISC_DIR;
    std::vector<std::string> named;
    for (const auto& entry : fs::directory_iterator(kSources / "pak" / "Navigation")) {
        const std::string xml = ReadHostFile(entry.path());
        const std::string marker = "type=\"fla\" name=\"";
        for (size_t at = xml.find(marker); at != std::string::npos; at = xml.find(marker, at + 1)) {
            const size_t start = at + marker.size();
            named.push_back("flash/" + xml.substr(start, xml.find('"', start) - start));
        }
    }
    EXPECT_GE(named.size(), 10u);
    for (const char* file : {"flash/cursor.swf", "flash/cursor43.swf", "flash/backgrounds.swf", "flash/overlay.swf",
                             "flash/system.swf", "flash/exceptionhandler.swf", "flash/dialogmessage.swf",
                             "flash/logointro.swf"}) {
        named.push_back(file);
    }
    for (const char* code : {"EN", "DE", "FR", "ES", "IT", "NL", "JP", "CN", "TW", "KR"})
        named.push_back(std::string("AAA/ZuzEzido") + code + ".swf");
    for (const std::string& file : named) {
        EXPECT_TRUE(fs::is_regular_file(disc / file)) << file;
        EXPECT_EQ("WS", ReadHostFile(disc / file).substr(1, 2)) << file;
    }
}

}  // namespace
