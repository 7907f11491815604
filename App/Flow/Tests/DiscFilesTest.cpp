// Flow documents and string files split between loose disc files and the archive of a small disc made
// here, read through the disc stand-in and the start-up mounts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "App/Common/ServiceLinks.h"
#include "App/File/Tests/DiscMounts.h"
#include "App/Flow/DanceFlowFactory.h"
#include "App/Flow/FlowManager.h"
#include "App/Flow/Tests/FlowFakes.h"
#include "App/Language/Language.h"
#include "tools/pakpack/PakWriter.h"

namespace {

namespace fs = std::filesystem;

std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

// Builds a string file with one namespace and one tag, looked up later as the two joined by a dot:
// LABEL and OK give "LABEL.OK". The text goes into the XML unescaped, so it must not hold quotes,
// ampersands or less-than signs.
std::string Strings(const std::string& ns, const std::string& tag, int version, const std::string& text) {
    return "<Strings><TranslationNamespace Namespace=\"" + ns + "\"><Translation Tag=\"" + tag + "\" Version=\"" +
           std::to_string(version) + "\" Text=\"" + text + "\"/></TranslationNamespace></Strings>";
}

// Each test fills pak and the loose files first, then calls Mount, then loads; files added to pak
// after Mount do not reach data.pak.
class DiscFilesTest : public ::testing::Test {
protected:
    DiscFilesTest() : factory_(&services.video, &services.speech) {
        char pattern[] = "/tmp/tavimo-discfiles-XXXXXX";
        // mkdtemp fills in the X's in place, so the pattern is a writable array; on failure root_
        // stays empty and the assertion in Mount fails.
        if (mkdtemp(pattern)) root_ = pattern;
        Write("AAA/ZuzEzidoEN.swf", "check");
        Write("AAA/ZuzEzidoFR.swf", "check");
        // With no file loader queue set, the tests expect Load to be complete when it returns.
        ServiceLinks::SetFileLoaderQueue(nullptr);
    }
    ~DiscFilesTest() override {
        // The link points into mounts_, so it is cleared before they are destroyed, and the folder
        // goes last.
        ServiceLinks::SetFileSystem(nullptr);
        mounts_.reset();
        if (!root_.empty()) fs::remove_all(root_);
    }

    void Write(const std::string& path, const std::string& data) {
        const fs::path p = fs::path(root_) / path;
        fs::create_directories(p.parent_path());
        // Replaces an existing file; the temporary stream closes at the end of the statement, so
        // the data is written out before Mount runs.
        std::ofstream(p, std::ios::binary) << data;
    }
    // Makes data.pak from `pak`, then mounts the disc.
    void Mount() {
        ASSERT_FALSE(root_.empty());
        if (packed_) {
            ASSERT_TRUE(pak.WriteTo((fs::path(root_) / "data.pak").string()));
        }
        mounts_.reset(new TestSupport::DiscMounts(root_));
        ServiceLinks::SetFileSystem(&mounts_->App());
    }

    PakPack::PakWriter pak;
    bool packed_ = true;
    TestSupport::FlowServices services;
    // Declared after services because it is built from pointers to its video and speech fakes;
    // reverse destruction also lets it go first.
    Flow::DanceFlowFactory factory_;
    std::string root_;
    std::unique_ptr<TestSupport::DiscMounts> mounts_;
};

TEST_F(DiscFilesTest, StringFilesFromTheArchiveAndTheDiscMergeInDiscoveryOrder) {
    // The disc's copy of a file the archive also has is the one read; it is read once.
    pak.AddFile("language/ui_en-us.xml", Bytes(Strings("LABEL", "OK", 1, "archive")), true);
    Write("language/ui_en-us.xml", Strings("LABEL", "OK", 1, "disc"));
    pak.AddFile("language/a_en-us.xml", Bytes(Strings("LABEL", "YES", 1, "archive yes")), false);
    // Version 9 is higher than the others, but a French file must not count for US English.
    pak.AddFile("language/ui_fr-fr.xml", Bytes(Strings("LABEL", "OK", 9, "french")), true);
    // Sub-folders at any depth, names matched without regard to case and opened by the names they have.
    Write("language/Patch/Deep/UPDATE_EN-US.XML", Strings("LABEL", "YES", 2, "disc yes"));
    // Three files give YES, with versions 1, 2 and 0; version 2 must win.
    Write("language/Patch/old_en-us.xml", Strings("LABEL", "YES", 0, "older"));
    Mount();

    Language::Language lang(Language::ENGLISHUS);
    lang.Load();
    ASSERT_TRUE(lang.IsLoaded());
    EXPECT_EQ("disc", lang.GetIngameString("LABEL.OK"));
    EXPECT_EQ("disc yes", lang.GetIngameString("LABEL.YES"));
    // An unknown tag comes back as the key itself.
    EXPECT_EQ("LABEL.NO", lang.GetIngameString("LABEL.NO"));
}

TEST_F(DiscFilesTest, FlowDocumentsFromTheArchiveIncludeLooseOnes) {
    // The loader asks for "Navigation/root.xml", so this also checks that archive names match
    // without regard to case.
    pak.AddFile("navigation/root.xml",
                Bytes("<R><Include file=\"Extra.xml\"/><NavigationList name=\"Main\"><NavNode name=\"Root\">"
                      "<Object type=\"flevent\" name=\"more\" group=\"Extra\"/>"
                      "<Object type=\"flevent\" name=\"go\" do=\"transition\"/></NavNode></NavigationList></R>"),
                true);
    Write("Navigation/Extra.xml",
          "<E><NavigationList name=\"Extra\"><NavNode name=\"Root\" type=\"halt\">"
          "<Object type=\"fla\" name=\"extra.swf\"/></NavNode></NavigationList></E>");
    Mount();

    Flow::FlowManager m;
    m.setFactory(&factory_);
    m.Load();
    ASSERT_TRUE(m.IsLoaded());
    ASSERT_EQ(2u, m.GetGroups().size());
    m.GoToGroup("Main");
    // "more" requests group Extra and the update prepares it; "go" then requests the transition
    // that makes it current.
    services.flash.NavEvent("more");
    m.Update(0.1f);
    services.flash.NavEvent("go");
    m.Update(0.1f);
    EXPECT_EQ("Extra", m.GetGroupName());
    EXPECT_TRUE(m.IsHalted());
    // Only Extra has a movie, so nothing of Main appears.
    EXPECT_EQ((TestSupport::CallLog{"create extra.swf", "scale extra.swf 1280x720", "advance extra.swf 0.00",
                                    "alpha extra.swf 0.0"}),
              services.Take());
}

TEST_F(DiscFilesTest, ADiscWithoutArchiveOrStringsGivesEmptyTablesAndNoFlow) {
    packed_ = false;
    Mount();
    Language::Language lang(Language::ENGLISHUS);
    lang.Load();
    ASSERT_TRUE(lang.IsLoaded());
    EXPECT_EQ("LABEL.OK", lang.GetIngameString("LABEL.OK"));
    Flow::FlowManager m;
    m.setFactory(&factory_);
    m.Load();
    ASSERT_TRUE(m.IsLoaded());
    EXPECT_TRUE(m.GetGroups().empty());
    // No group has this name, so the flow still has no position.
    m.GoToGroup("Intro");
    EXPECT_EQ("", m.GetGroupName());
}

}  // namespace
