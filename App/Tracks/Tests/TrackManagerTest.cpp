// The track catalogue over small discs in memory: which folders are tracks, what their configuration files
// say, the catalogue's own file, reloading, covers, and shutting down while a load runs.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "App/Main/Globals.h"
#include "App/Main/ImageCache.h"
#include "App/Main/Tests/ContentGlobals.h"
#include "App/Tracks/TrackConfigLoader.h"
#include "App/Tracks/TrackManager.h"
#include "Core/CrossPlat/XML/Tests/MiniXmlLeaks.h"

namespace {

using QZCore::Locale::LanguageId;
using Tracks::TrackConfig;
using Tracks::TrackManager;
// Runs the track manager over small discs held in memory and checks what it makes of them.
// Catalogue owns the game services and one manager at a time: SetDisc replaces the manager and the
// files, then Load starts the background load and polls until it ends. Table tests send their
// cases through RunCases, which does this for each case and passes the manager and its tracks to
// the case's check. Tests of reloading, shutdown and cover caching drive the manager step by step,
// because there the order of calls is what is tested. The last test feeds broken documents to the
// configuration readers directly.
typedef std::map<std::string, std::string> Files;

const char* const kCatalogue = "<Catalogue><AlbamArt width=\"8\" height=\"8\"/></Catalogue>";

// Builds a track file: the attributes go into one self-closed Track element and the further
// elements follow it as siblings. That order matters, as Rank, Cover, Screen, Score and Mod apply
// only to a Track that came before them.
std::string Track(const std::string& attributes, const std::string& more = std::string()) {
    return "<?xml version=\"1.0\"?><TrackConfig><Track " + attributes + "/>" + more + "</TrackConfig>";
}

// Catalogues of discs in memory, one after the other, with the game's services of one console language.
class Catalogue {
public:
    // Leaves the manager null, so SetDisc has to come before Load or Manager.
    explicit Catalogue(LanguageId language = QZCore::Locale::LANGUAGE_ENGLISH_US) : globals_(language) {}
    explicit Catalogue(const Files& files) { SetDisc(files); }
    // The destructor's body runs before the members are destroyed, so the manager goes while the
    // services in globals_ still exist.
    ~Catalogue() { delete manager_; }
    // A new disc, and a new catalogue of it.
    void SetDisc(const Files& files) {
        // The old manager goes first: its destructor waits for a running load, so no load is
        // reading the files when they are cleared. The tracks handed out by an earlier Load belong
        // to that manager and must not be used after this.
        delete manager_;
        manager_ = new TrackManager();
        globals_.Files().Clear();
        for (const auto& f : files) globals_.Files().Add(f.first, f.second);
    }
    TrackManager& Manager() { return *manager_; }
    // Starts a load and blocks until it is done. The returned pointers stay the manager's
    // property: callers must not delete them, and they end with the manager or with a later load
    // that finds their folder gone. The result of GetTracks is ignored because it is false for a
    // disc without tracks, which is a valid case here.
    std::vector<TrackConfig*> Load() {
        Manager().Load();
        EXPECT_TRUE(TestSupport::PollUntil([this] { return Manager().IsLoaded(); }));
        std::vector<TrackConfig*> tracks;
        Manager().GetTracks(tracks);
        return tracks;
    }
    TestSupport::ContentGlobals& Globals() { return globals_; }

private:
    TestSupport::ContentGlobals globals_;
    TrackManager* manager_ = nullptr;
};

// Keeps the order of the list, so comparing names also checks the sorting by difficulty.
std::vector<std::string> Names(const std::vector<TrackConfig*>& tracks) {
    std::vector<std::string> names;
    for (const TrackConfig* t : tracks) names.push_back(t->GetName());
    return names;
}

// One disc and what is expected of it; the name appears in the trace of a failure.
struct Case {
    const char* name;
    Files files;
    std::function<void(TrackManager&, const std::vector<TrackConfig*>&)> check;
};

// The catalogue is shared, but SetDisc gives each case a new manager, so no tracks carry over. An
// ASSERT that fails inside a check leaves only that lambda, and the next case still runs.
void RunCases(Catalogue& catalogue, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue.SetDisc(c.files);
        std::vector<TrackConfig*> tracks = catalogue.Load();
        c.check(catalogue.Manager(), tracks);
    }
}

TEST(TrackManagerTest, DiscsAndTheirCatalogues) {
    const std::vector<Case> cases = {
        {"folders with a config.xml are tracks, easiest first",
         {{"tracks/config.xml", kCatalogue},
          {"tracks/A/config.xml", Track("name=\"A\" difficulty=\"3\"")},
          {"tracks/B/config.xml", Track("name=\"B\" difficulty=\"1\"")},
          {"tracks/C/video.bik", "x"},
          {"tracks/D/CONFIG.XML", Track("name=\"D\" difficulty=\"2\"")},
          {"tracks/E/config.xml.bak", Track("name=\"E\"")},
          {"tracks/F/sub/config.xml", Track("name=\"F\"")},
          {"tracks/G/config.xml", "<TrackConfig><Cover lang=\"en-us\"/></TrackConfig>"},
          {"tracks/config2.xml", Track("name=\"H\"")}},
         [](TrackManager&, const std::vector<TrackConfig*>& tracks) {
             // B, D and A have difficulties 1, 2 and 3. D shows that the file name matches in
             // upper case too. C has no configuration file, E's has a longer name, F's lies one
             // folder too deep, G's has no Track element, and config2.xml is not in a track's
             // folder.
             EXPECT_EQ((std::vector<std::string>{"B", "D", "A"}), Names(tracks));
             // The disc's "tracks" folder is reached through the mount name "TRACK:".
             EXPECT_EQ("TRACK:/B/", tracks[0]->GetDirectory());
             EXPECT_EQ("TRACK:/D/", tracks[1]->GetDirectory());
             // Neither of these files is on this disc: both paths are put together from the folder
             // and a fixed name, not looked up.
             EXPECT_EQ("TRACK:/B/vornProject.vorn", tracks[0]->GetLongVornFilename());
             EXPECT_EQ("TRACK:/B/video.bik", tracks[0]->GetLongBinkFilename());
         }},
        {"two files whose names differ in case: the first listed is read",
         {{"tracks/config.xml", kCatalogue},
          {"tracks/A/Config.xml", Track("name=\"upper\"")},
          {"tracks/A/config.xml", Track("name=\"lower\"")}},
         [](TrackManager&, const std::vector<TrackConfig*>& tracks) {
             // Files is sorted by byte value, and "C" comes before "c", so Config.xml is added
             // first and its "upper" is the name expected.
             EXPECT_EQ((std::vector<std::string>{"upper"}), Names(tracks));
         }},
        {"track attributes; a second Track element updates the same track",
         {{"tracks/config.xml", kCatalogue},
          {"tracks/A/config.xml",
           Track("name=\"Morning\" artist=\"Band\" style=\"&lt;SONG_STYLE.POP&gt;\" difficulty=\"300\" pimsa=\"true\" "
                 "uid=\"5\" artistid=\"12\" trackid=\"34\"",
                 "<Track name=\"Evening\" pimsa=\"TRUE\"/>")}},
         [](TrackManager&, const std::vector<TrackConfig*>& tracks) {
             ASSERT_EQ(1u, tracks.size());
             const TrackConfig& t = *tracks[0];
             // The second Track element replaces only the attributes it names: the name becomes
             // "Evening", while artist, style and the ids keep the values of the first.
             EXPECT_EQ("Evening", t.GetName());
             EXPECT_EQ("Band", t.GetArtist());
             EXPECT_EQ("<SONG_STYLE.POP>", t.GetStyle());
             EXPECT_EQ(Tracks::TrackStyle_Pop, t.GetTrackStyle());
             // 300 is 256 + 44, so 44 is left.
             EXPECT_EQ(44, t.GetDifficulty());  // the low 8 bits
             EXPECT_FALSE(t.IncludesPimsa());   // only "true" is true
             EXPECT_EQ(5u, t.GetUid());
             EXPECT_EQ(12u, t.GetArtistNameID());
             EXPECT_EQ(34u, t.GetTrackNameID());
         }},
        {"ranks: only a+, a, b and c, lower case; percent keeps its low 8 bits",
         {{"tracks/config.xml",
           "<C><Rank rank=\"a\" percent=\"80\"/><Rank rank=\"f\" percent=\"5\"/><AlbamArt width=\"32\"/></C>"},
          {"tracks/A/config.xml",
           Track("uid=\"1\"",
                 "<Rank rank=\"a+\" percent=\"90\"/><Rank rank=\"A\" percent=\"70\"/><Rank rank=\"c\" "
                 "percent=\"300\"/><Rank rank=\"f\" percent=\"10\"/><Rank rank=\"b\"/>")}},
         [](TrackManager& m, const std::vector<TrackConfig*>& tracks) {
             const u8* ranks = tracks.at(0)->GetRanks();
             // The slots start with a+, a, b and c. "A" is in the wrong case and "f" is no known
             // rank, so both are ignored; "b" has no percent and keeps 100; for "c", 300 - 256
             // leaves 44. The catalogue's 80 for "a" does not show up in the track's own ranks.
             const u8 expected[] = {90, 100, 100, 44, 100};
             for (int i = 0; i < 5; ++i) EXPECT_EQ(expected[i], ranks[i]) << i;
             const u8 defaults[] = {100, 80, 100, 100, 100};
             for (int i = 0; i < 5; ++i) EXPECT_EQ(defaults[i], m.GetConfig().GetRanks()[i]) << i;
             // The root element here is "C" instead of "Catalogue", and its contents are read all
             // the same. The height is not given and stays 0.
             EXPECT_EQ(32u, m.GetConfig().GetArtWidth());
             EXPECT_EQ(0u, m.GetConfig().GetArtHeight());
         }},
        {"scores and the modifier: another platform's are skipped, no platform applies",
         {{"tracks/config.xml", kCatalogue},
          {"tracks/A/config.xml",
           Track("uid=\"1\"",
                 "<Score plat=\"wii\" long=\"100000\" short=\"50\"/><Score plat=\"ps3\" long=\"7\" "
                 "short=\"7\"/><Mod plat=\"Wii\" value=\"9\"/><Mod plat=\"wii\" value=\"1.5\"/>")},
          {"tracks/B/config.xml",
           Track("uid=\"2\" difficulty=\"1\"", "<Score long=\"100000\" short=\"1000\"/><Mod value=\"0.3335\"/>")},
          {"tracks/C/config.xml",
           Track("uid=\"3\" difficulty=\"2\"",
                 "<Score long=\"4000000000\" short=\"10\"/><Mod value=\"3\"/><Mod value=\"-2\" plat=\"x\"/>")},
          {"tracks/D/config.xml", Track("uid=\"4\" difficulty=\"3\"", "<Score long=\"10\"/><Mod value=\"-2\"/>")}},
         [](TrackManager&, const std::vector<TrackConfig*>& tracks) {
             // A has no difficulty and sorts before B, C and D with 1, 2 and 3, so the indices
             // below follow the letters.
             ASSERT_EQ(4u, tracks.size());
             // The platform name must match in case: "Wii" with 9 is skipped and "wii" with 1.5
             // applies, giving 100000 x 1.5 = 150000 and 50 x 1.5 = 75. The later "ps3" score does
             // not replace the first one.
             EXPECT_EQ(150000u, tracks[0]->GetMaxScore(true));
             EXPECT_EQ(75u, tracks[0]->GetMaxScore(false));
             // Score and Mod without a platform apply: 100000 x 0.3335 = 33350.
             EXPECT_EQ(33350u, tracks[1]->GetMaxScore(true));
             EXPECT_EQ(333u, tracks[1]->GetMaxScore(false));  // 333.5, truncated
             // "long" reads as the largest 32-bit signed number; three times that is held to the 32-bit range.
             EXPECT_EQ(0xFFFFFFFFu, tracks[2]->GetMaxScore(true));
             // 10 x 3 = 30: the later modifier of -2 is for platform "x" and changes nothing.
             EXPECT_EQ(30u, tracks[2]->GetMaxScore(false));
             // 10 x -2 = -20, which is held at 0 and does not wrap to a large unsigned number.
             EXPECT_EQ(0u, tracks[3]->GetMaxScore(true));
         }},
        {"feedback screens",
         {{"tracks/config.xml", kCatalogue},
          {"tracks/A/config.xml",
           Track("uid=\"1\"",
                 "<Screen type=\"perfect\" filename=\"gold\"/><Screen type=\"default\" filename=\"d1\"/>"
                 "<Screen type=\"great\" filename=\"silver\"/><Screen type=\"default\" filename=\"d2\"/>"
                 "<Screen type=\"Perfect\" filename=\"x\"/><Screen type=\"ok\"/><Screen filename=\"y\"/>")}},
         [](TrackManager&, const std::vector<TrackConfig*>& tracks) {
             const TrackConfig& t = *tracks.at(0);
             EXPECT_EQ("no screen", t.GetScreenFilename(3));
             EXPECT_EQ("no screen", t.GetScreenFilename(9));
             // Asked several times because a type with several videos may answer with a different
             // one; with a single video the answer must not change.
             for (int i = 0; i < 5; ++i) EXPECT_EQ("TrackScreens/gold.bik", t.GetScreenFilename(0));
             // Two default videos are listed and either may be picked, so the test accepts both.
             const std::string d = t.GetScreenFilename(8);
             EXPECT_TRUE(d == "TrackScreens/d1.bik" || d == "TrackScreens/d2.bik") << d;
             // The list is grouped by type, not by place in the file: silver comes before d1
             // although d1 is written first. "Perfect" with a capital, the screen without a file
             // name and the one without a type add nothing.
             EXPECT_EQ((std::vector<std::string>{"TrackScreens/gold.bik", "TrackScreens/silver.bik",
                                                 "TrackScreens/d1.bik", "TrackScreens/d2.bik"}),
                       t.GetScreenFilenames());
             EXPECT_EQ((std::vector<std::string>{"TrackScreens/d1.bik", "TrackScreens/d2.bik"}),
                       t.GetScreenDefaultFilenames());
         }},
        {"styles",
         {{"tracks/config.xml", kCatalogue},
          {"tracks/A/config.xml", Track("uid=\"1\" difficulty=\"1\" style=\"&lt;SONG_STYLE.CLUB&gt;\"")},
          {"tracks/B/config.xml", Track("uid=\"2\" difficulty=\"2\" style=\"Polka\"")},
          {"tracks/C/config.xml", Track("uid=\"3\" difficulty=\"3\" style=\"&lt;SONG_STYLE.CLUB&gt;\"")}},
         [](TrackManager& m, const std::vector<TrackConfig*>& tracks) {
             EXPECT_EQ(Tracks::TrackStyle_Club, tracks.at(0)->GetTrackStyle());
             // A style the game does not know maps to TrackStyle_Total, yet its text stays in the
             // style list below.
             EXPECT_EQ(Tracks::TrackStyle_Total, tracks.at(1)->GetTrackStyle());
             // Each style text is listed once, in the order of the tracks: CLUB is used by A and C
             // but appears a single time.
             EXPECT_EQ((std::vector<std::string>{"<SONG_STYLE.CLUB>", "Polka"}), m.GetStyles());
             // Starts with five null entries to show that GetStyle replaces the list's contents
             // and does not append to them.
             std::vector<TrackConfig*> club(5, nullptr);
             EXPECT_TRUE(m.GetStyle("<SONG_STYLE.CLUB>", club));
             EXPECT_EQ((std::vector<TrackConfig*>{tracks[0], tracks[2]}), club);
             // The style text is compared with its case, and a failed search empties the list that
             // held two tracks.
             EXPECT_FALSE(m.GetStyle("<SONG_STYLE.club>", club));
             EXPECT_TRUE(club.empty());
         }},
        {"elements before the first Track have no track to apply to",
         {{"tracks/config.xml", kCatalogue},
          {"tracks/A/config.xml",
           "<TrackConfig><Rank rank=\"a\" percent=\"1\"/><Cover lang=\"en-us\" default=\"true\"/><Screen "
           "type=\"ok\" filename=\"x\"/><Score long=\"9\"/><Mod value=\"3\"/><Track name=\"A\" uid=\"1\"/>"
           "<Rank rank=\"b\" percent=\"2\"/></TrackConfig>"}},
         [](TrackManager&, const std::vector<TrackConfig*>& tracks) {
             const TrackConfig& t = *tracks.at(0);
             // The Rank before the Track would have made this 1; it is dropped and the default of
             // 100 stays, while the Rank after the Track sets the next slot to 2.
             EXPECT_EQ(100, t.GetRanks()[1]);
             EXPECT_EQ(2, t.GetRanks()[2]);
             EXPECT_EQ("", t.GetCover());
             EXPECT_EQ("no screen", t.GetScreenFilename(3));
             EXPECT_EQ(0u, t.GetMaxScore(true));
         }},
        {"uids beyond the save record's 30 track flags are refused; 0 and 29 are kept",
         {{"tracks/config.xml", kCatalogue},
          {"tracks/A/config.xml", Track("name=\"A\" uid=\"30\"")},
          {"tracks/B/config.xml", Track("name=\"B\" uid=\"4294967295\"")},
          {"tracks/C/config.xml", Track("name=\"C\" uid=\"29\" difficulty=\"2\"")},
          {"tracks/D/config.xml", Track("name=\"D\" uid=\"0\" difficulty=\"1\"")},
          {"tracks/E/config.xml", Track("name=\"E\" uid=\"-1\"")}},
         [](TrackManager&, const std::vector<TrackConfig*>& tracks) {
             // 30 is the first uid refused. The large uid and -1 are out of range as well, and
             // each refusal drops only its own track.
             EXPECT_EQ((std::vector<std::string>{"D", "C"}), Names(tracks));
         }},
        {"an empty catalogue file keeps the defaults; no tracks folder, no tracks",
         {{"tracks/config.xml", ""}},
         [](TrackManager& m, const std::vector<TrackConfig*>& tracks) {
             EXPECT_TRUE(tracks.empty());
             // The null entry shows that GetTracks empties the list even when it returns false.
             std::vector<TrackConfig*> list(1, nullptr);
             EXPECT_FALSE(m.GetTracks(list));
             EXPECT_TRUE(list.empty());
             EXPECT_EQ(0u, m.GetConfig().GetArtWidth());
             for (int i = 0; i < 5; ++i) EXPECT_EQ(100, m.GetConfig().GetRanks()[i]);
         }},
    };
    Catalogue catalogue;
    // The capture spans the whole table, so the messages checked below come from whichever case
    // wrote them.
    testing::internal::CaptureStderr();
    RunCases(catalogue, cases);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, errors.find("TrackConfigLoader: TRACK:/A/ is refused: uid 30")) << errors;
    // The uid 4294967295 is read as the largest signed 32-bit number, 2147483647, and that is the
    // number in the message.
    EXPECT_NE(std::string::npos, errors.find("TRACK:/B/ is refused: uid 2147483647")) << errors;
    EXPECT_NE(std::string::npos, errors.find("TRACK:/E/ is refused")) << errors;
    // Uids 29 and 0 get a message too, although their tracks are kept.
    EXPECT_NE(std::string::npos, errors.find("TRACK:/C/ has uid 29")) << errors;
    EXPECT_NE(std::string::npos, errors.find("TRACK:/D/ has uid 0")) << errors;
}

// The cover of the UI language, else the default one: English, French and German discs of one track.
class CoverChoiceTest : public ::testing::TestWithParam<std::pair<LanguageId, const char*>> {};

// Runs once per console language. The disc has no German cover, so German takes the path to the
// default.
TEST_P(CoverChoiceTest, CoverOfTheLanguageElseTheDefault) {
    const std::string coverPair = "<Cover lang=\"en-us\" default=\"true\"/><Cover lang=\"fr-fr\"/>";
    const std::string language = GetParam().second;
    Catalogue catalogue(GetParam().first);
    // A French cover wins for French; English and German fall back to the default, English.
    const std::string expected = language == "fr-fr" ? "fr-fr" : "en-us";
    const std::vector<Case> cases = {
        {"a default and a French cover",
         {{"tracks/config.xml", kCatalogue}, {"tracks/A/config.xml", Track("uid=\"1\"", coverPair)}},
         [expected](TrackManager&, const std::vector<TrackConfig*>& tracks) {
             EXPECT_EQ("TRACK:/A/cover_" + expected + ".jpg", tracks.at(0)->GetCoverFilename());
         }},
        {"the language's cover first: a default after it does not replace it; no lang, no cover",
         {{"tracks/config.xml", kCatalogue},
          {"tracks/A/config.xml",
           Track("uid=\"1\"", "<Cover lang=\"" + language +
                                  "\"/><Cover lang=\"xx-xx\" default=\"true\"/><Cover default=\"true\"/>")}},
         [language](TrackManager&, const std::vector<TrackConfig*>& tracks) {
             // Here the language's own cover comes first, and neither the later default "xx-xx"
             // nor the default without a language may replace it.
             EXPECT_EQ(language, tracks.at(0)->GetCover());
         }},
        {"no default and no match leave the choice empty",
         {{"tracks/config.xml", kCatalogue}, {"tracks/A/config.xml", Track("uid=\"1\"", "<Cover lang=\"it-it\"/>")}},
         [](TrackManager&, const std::vector<TrackConfig*>& tracks) {
             EXPECT_EQ("", tracks.at(0)->GetCover());
             // The file name is always "cover_" + choice + ".jpg", so an empty choice still gives
             // a name, one that is not on this disc.
             EXPECT_EQ("TRACK:/A/cover_.jpg", tracks.at(0)->GetCoverFilename());
         }},
    };
    RunCases(catalogue, cases);
}

INSTANTIATE_TEST_SUITE_P(Languages, CoverChoiceTest,
                         ::testing::Values(std::make_pair(QZCore::Locale::LANGUAGE_ENGLISH_US, "en-us"),
                                           std::make_pair(QZCore::Locale::LANGUAGE_FRENCH_EU, "fr-fr"),
                                           std::make_pair(QZCore::Locale::LANGUAGE_GERMAN, "de-de")),
                         [](const ::testing::TestParamInfo<std::pair<LanguageId, const char*>>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "en-us" is cut to "en" before its hyphen.
                             return std::string(info.param.second).substr(0, 2);
                         });

TEST(TrackManagerTest, TheCatalogueFileMustExist) {
    // In this style the child process starts the test program anew instead of just continuing from
    // a fork, which suits code that loads in the background.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The catalogue is built inside the statement, so it exists only in the child process that is
    // expected to die. A missing catalogue file is fatal, unlike an empty one, which keeps the
    // defaults.
    EXPECT_DEATH(
        {
            Catalogue catalogue;
            catalogue.SetDisc({{"tracks/A/config.xml", Track("uid=\"1\"")}});
            catalogue.Load();
        },
        "Cannot open file TRACK:/config.xml");
}

// A track's file that is there but reads as nothing is said by name, and the other tracks load.
TEST(TrackManagerTest, AnEmptyTrackFileIsToldByName) {
    Catalogue catalogue({{"tracks/config.xml", kCatalogue},
                         {"tracks/A/config.xml", ""},
                         {"tracks/B/config.xml", Track("name=\"B\" uid=\"2\" difficulty=\"2\"")}});
    testing::internal::CaptureStderr();
    std::vector<TrackConfig*> tracks = catalogue.Load();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ((std::vector<std::string>{"B"}), Names(tracks));
    // The whole output is compared, so the load may print nothing else. That is why B has uid 2: a
    // uid of 0 would add a message of its own.
    EXPECT_EQ("TrackConfigLoader: TRACK:/A/config.xml is empty or could not be read: nothing of it is used\n", errors);
}

// A second load keeps the tracks of folders still there, reads new folders and drops (frees) the tracks of
// folders that are gone.
TEST(TrackManagerTest, LoadingAgainKeepsAddsAndDrops) {
    Catalogue catalogue({{"tracks/config.xml", kCatalogue},
                         {"tracks/A/config.xml", Track("name=\"A\" uid=\"1\" difficulty=\"1\"")},
                         {"tracks/B/config.xml", Track("name=\"B\" uid=\"2\" difficulty=\"2\"")}});
    std::vector<TrackConfig*> first = catalogue.Load();
    ASSERT_EQ(2u, first.size());

    // Folder A's file changes: it is not read again.
    catalogue.Globals().Files().Add("tracks/A/config.xml", Track("name=\"A2\" uid=\"1\" difficulty=\"1\""));
    catalogue.Globals().Files().Add("tracks/C/config.xml", Track("name=\"C\" uid=\"3\" difficulty=\"3\""));
    std::vector<TrackConfig*> second = catalogue.Load();
    // The name is still "A" and not "A2", although the file has changed by now.
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Names(second));
    // The same addresses come back: a folder that is still there keeps its TrackConfig object, so
    // pointers from the first load remain valid after the second.
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(first[1], second[1]);

    // The same load once more costs nothing that stays; one that drops a folder gives its track's memory
    // back.
    catalogue.Load();
    // This was the only file of folder B. After the next load, first[1] and second[1] point to a
    // freed track and must not be used.
    catalogue.Globals().Files().files.erase("tracks/B/config.xml");
    const u64 before = TestSupport::UsedBytes();
    std::vector<TrackConfig*> third = catalogue.Load();
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), Names(third));
    const u64 after = TestSupport::UsedBytes();
    // Asks for a drop of more than half a TrackConfig, not a whole one, which leaves room for
    // small allocations between the two readings, such as the list in third.
    EXPECT_LT(after + sizeof(TrackConfig) / 2, before) << before << " " << after << " " << sizeof(TrackConfig);
}

// The load writes into the catalogue until it ends: destroying the catalogue waits for it.
TEST(TrackManagerTest, DestroyingTheCatalogueWaitsForARunningLoad) {
    // Uses the services directly instead of Catalogue, because the test itself must choose the
    // moment the manager is deleted.
    TestSupport::ContentGlobals globals;
    globals.Files().Add("tracks/config.xml", kCatalogue);
    globals.Files().Add("tracks/A/config.xml", Track("name=\"A\" uid=\"1\""));
    TrackManager* manager = new TrackManager();
    // The gate has to be closed before Load, or the load could be past the listing before the
    // delete below.
    globals.Files().listingGate.Close();
    manager->Load();
    globals.Files().listingGate.WaitForArrivals(1);  // the load lists "TRACK:/" now
    {
        // The gate opens only after a delay, so the delete starts while the load is still held. A
        // destructor that did not wait would return with the gate still closed, and Opened would
        // be false.
        TestSupport::DelayedOpen opener(globals.Files().listingGate);
        delete manager;
        EXPECT_TRUE(opener.Opened());
    }
    EXPECT_EQ(0, globals.Files().mounted.load());  // "TRACK:/" was given back
}

TEST(TrackManagerTest, CoversAreCachedAtTheCatalogueSize) {
    Catalogue catalogue({{"tracks/config.xml", "<C><AlbamArt width=\"16\" height=\"12\"/></C>"},
                         {"tracks/A/config.xml", Track("uid=\"1\"", "<Cover lang=\"en-us\"/>")},
                         {"tracks/A/cover_en-us.jpg", "not read as a picture until shown"},
                         {"tracks/B/config.xml", Track("uid=\"2\"")}});
    TrackManager& m = catalogue.Manager();
    // Without a cache this is true as well, so it says that covers are ready only once HasCovers
    // is true.
    EXPECT_TRUE(m.ImageCacheIsLoaded());
    EXPECT_FALSE(m.HasCovers());
    catalogue.Load();
    testing::internal::CaptureStderr();
    // Comes after the load, since the covers to cache are those of the loaded tracks.
    m.CacheCovers();
    ASSERT_TRUE(m.HasCovers());
    Game::ImageCache* cache = m.GetImageCache();
    m.CacheCovers();  // once only
    EXPECT_EQ(cache, m.GetImageCache());
    EXPECT_EQ("img://cache_albam_art", cache->GetListenerKey());
    ASSERT_TRUE(TestSupport::PollUntil([&] {
        m.Tick(0.016f);
        return m.ImageCacheIsLoaded();
    }));
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, cache->FindEntry("TRACK:/A/cover_en-us.jpg"));
    // The bytes are no picture, yet they are held: caching reads the file and leaves decoding
    // until the cover is shown.
    EXPECT_NE(nullptr, cache->FindEntry("TRACK:/A/cover_en-us.jpg")->imageData);
    // Track B names no cover: its file "cover_.jpg" is missing, and said so.
    ASSERT_NE(nullptr, cache->FindEntry("TRACK:/B/cover_.jpg"));
    EXPECT_NE(std::string::npos, errors.find("TRACK:/B/cover_.jpg is refused: it is missing")) << errors;
    // 20 slots of the cover size, and the 8 x 8 placeholder.
    int covers = 0;
    // Counts by size: 16 x 12 is the catalogue's AlbamArt, which the 8 x 8 placeholder cannot
    // match. All 20 slots exist although the disc has just two tracks.
    for (const auto& b : catalogue.Globals().Graphics().bitmaps) {
        if (b->GetSize().x == 16 && b->GetSize().y == 12) ++covers;
    }
    EXPECT_EQ(20, covers);
    m.PlayPreview(nullptr);  // no preview player yet: nothing happens
    m.FlushCovers();
    EXPECT_FALSE(m.HasCovers());
    EXPECT_TRUE(m.ImageCacheIsLoaded());
    // FlushCovers destroys the 20 slots and the placeholder, 21 bitmaps in all.
    EXPECT_EQ(21u, catalogue.Globals().Graphics().destroyed.size());
}

// The configuration readers take any bytes.
TEST(TrackManagerTest, ConfigurationReadersTakeBrokenDocuments) {
    const struct {
        const char* doc;
        bool miniXmlLeaks;  // a top-level tag whose attributes Mini-XML cannot read
    } documents[] = {
        {"", false},
        {"<", false},
        {"<Track", false},
        {"<Track name=\"a", true},
        {"<Track uid=\"3\"><Cover lang=\"x\" default=\"true\">", false},
        {"\xEF\xBB\xBF<Track name=\"bom\"/>", false},
        {"<Track/><Track/><Rank rank=\"a\" percent=\"-1\"/>", false},
        {"<Track name='\x01'/>", true},
        {"<Score long=\"99999999999999999999\"/>", false},
    };
    for (const auto& d : documents) {
        // Made only for the documents marked above, and it lives to the end of the loop's body, so
        // it covers both readers.
        std::unique_ptr<MiniXmlLeaksOnMalformedInput> expected(d.miniXmlLeaks ? new MiniXmlLeaksOnMalformedInput
                                                                              : nullptr);
        const s32 length = static_cast<s32>(std::char_traits<char>::length(d.doc));
        std::vector<TrackConfig*> list;
        const std::string folder = "TRACK:/x/", file = "TRACK:/x/config.xml";
        Tracks::TrackConfigLoader loader(list, folder, file);
        loader.ParseBuffer(d.doc, length);
        // Two Track elements still give one entry, as the second updates the first; a document
        // without a Track gives none.
        EXPECT_LE(list.size(), 1u) << d.doc;
        // No manager owns these tracks, so the test frees what the loader put into the list.
        for (TrackConfig* t : list) delete t;
        Tracks::TrackManagerConfig config;
        // The same bytes go through the catalogue's reader; its values are not checked, only that
        // it copes with the input.
        Tracks::TrackManagerConfigLoader(config, "TRACK:/config.xml").ParseBuffer(d.doc, length);
    }
}

}  // namespace
