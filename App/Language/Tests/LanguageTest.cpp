// UI strings: finding the files of a language, reading and merging them, lookups and the translator.
#include <gtest/gtest.h>

#include "App/Common/ServiceLinks.h"
#include "App/Language/Language.h"
#include "App/Language/TranslationDatabase.h"
#include "App/Language/TranslatorImpl.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Thread/Tests/ManualQueue.h"

namespace {

std::string Ns(const std::string& name, const std::string& body) {
    return "<TranslationNamespace Namespace=\"" + name + "\">" + body + "</TranslationNamespace>";
}
std::string Tr(const std::string& tag, const std::string& version, const std::string& text) {
    return "<Translation Tag=\"" + tag + "\" Version=\"" + version + "\" Text=\"" + text + "\"/>";
}
std::string Doc(const std::string& body) { return "<?xml version=\"1.0\"?><Strings>" + body + "</Strings>"; }

// UTF-16 little-endian with a byte order mark, for ASCII text.
std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

class LanguageTest : public ::testing::Test {
protected:
    LanguageTest() {
        ServiceLinks::SetFileSystem(&files);
        ServiceLinks::SetFileLoaderQueue(nullptr);
    }
    ~LanguageTest() override {
        Language::TranslatorImpl::Destroy();
        ServiceLinks::SetLanguage(nullptr);
        ServiceLinks::SetFileSystem(nullptr);
    }
    // Loads at once and makes the translator over it.
    Language::Language& LoadLanguage(Language::LanguageID id) {
        language_.reset(new Language::Language(id));
        language_->Load();
        EXPECT_TRUE(language_->IsLoaded());
        ServiceLinks::SetLanguage(language_.get());
        Language::TranslatorImpl::Create();
        return *language_;
    }

    TestSupport::MemoryFileSystem files;
    std::unique_ptr<Language::Language> language_;
};

TEST_F(LanguageTest, TablesOfTheLanguages) {
    const char* keys[] = {"en-gb", "en-us", "fr-fr", "it-it", "de-de", "es-es", "nl-nl"};
    const char* names[] = {"EnglishUK", "EnglishUS", "French", "Italian", "German", "Spanish", "EnglishUK"};
    for (int id = 0; id < Language::NUM_LANGUAGES; ++id) {
        files.Add(std::string("language/ui_") + keys[id] + ".xml",
                  Doc(Ns("LABEL", Tr("HELLO", "1", std::string("hello ") + keys[id]))));
    }
    for (int id = 0; id < Language::NUM_LANGUAGES; ++id) {
        Language::Language& lang = LoadLanguage(static_cast<Language::LanguageID>(id));
        EXPECT_EQ(keys[id], lang.GetLanguageKey());
        EXPECT_EQ(names[id], lang.GetCurrentLanguagePrefix());
        EXPECT_EQ(std::string("hello ") + keys[id], lang.GetIngameString("LABEL.HELLO"));
        Language::TranslatorImpl::Destroy();
    }
    // No platform application (no console language): US English.
    EXPECT_EQ(Language::ENGLISHUS, Language::GetSystemLanguage());
}

// The game runs in the console's language when the disc has strings for it, else in US English.
TEST(GameLanguageTest, TheConsoleLanguagePicksTheGamesLanguage) {
    using namespace QZCore::Locale;
    struct Case {
        LanguageId console;
        Language::LanguageID game;
    } cases[] = {
        {LANGUAGE_ENGLISH_US, Language::ENGLISHUS}, {LANGUAGE_ENGLISH_GB, Language::ENGLISHUK},
        {LANGUAGE_FRENCH_EU, Language::FRENCH},     {LANGUAGE_FRENCH_CA, Language::FRENCH},
        {LANGUAGE_ITALIAN, Language::ITALIAN},      {LANGUAGE_GERMAN, Language::GERMAN},
        {LANGUAGE_SPANISH_EU, Language::SPANISH},   {LANGUAGE_SPANISH_MX, Language::SPANISH},
        {LANGUAGE_DUTCH, Language::DUTCH},          {LANGUAGE_JAPANESE, Language::ENGLISHUS},
        {LANGUAGE_KOREAN, Language::ENGLISHUS},     {LANGUAGE_CHINESE_TRAD, Language::ENGLISHUS},
        {LANGUAGE_PORTUGUESE_BR, Language::ENGLISHUS},
    };
    for (const Case& c : cases) EXPECT_EQ(c.game, Language::FromConsoleLanguage(c.console)) << c.console;
}

TEST_F(LanguageTest, DiscoveryWalksSubFoldersMatchesKeysInAnyCaseAndOpensTheRealName) {
    files.Add("language/b_en-us.xml", "");
    files.Add("language/a_EN-US.xml", "");
    files.Add("language/fr-fr.xml", "");
    files.Add("language/one/x_en-us.xml", "");
    files.Add("language/two/deep/Menu_EN-us.XML", "");
    files.Add("other/en-us.xml", "");
    std::vector<std::string> found = Language::FindLanguageFiles(files, "language/", Language::ENGLISHUS);
    // Files of a folder before its sub-folders; the last-listed sub-folder walked first.
    EXPECT_EQ((std::vector<std::string>{"language/a_EN-US.xml", "language/b_en-us.xml",
                                        "language/two/deep/Menu_EN-us.XML", "language/one/x_en-us.xml"}),
              found);
    EXPECT_TRUE(Language::FindLanguageFiles(files, "missing/", Language::ENGLISHUS).empty());
}

// A string file's path is kept whole however long it is (a fixed buffer would cut it and open nothing).
TEST_F(LanguageTest, AFileDeepInLongFolderNamesIsRead) {
    const std::string folder = "language/" + std::string(120, 'f') + "/" + std::string(120, 'g') + "/";
    const std::string path = folder + "strings_en-us.xml";
    ASSERT_GT(path.size(), 255u);
    files.Add(path, Doc(Ns("DEEP", Tr("DOWN", "1", "found"))));
    EXPECT_EQ((std::vector<std::string>{path}), Language::FindLanguageFiles(files, "language/", Language::ENGLISHUS));
    EXPECT_EQ("found", LoadLanguage(Language::ENGLISHUS).GetIngameString("DEEP.DOWN"));
}

TEST_F(LanguageTest, MergingByFileOrderAndVersion) {
    files.Add("language/1_en-us.xml",
              Doc(Ns("A", Tr("KEEP", "1", "first") + Tr("DUP", "1", "dup one") + Tr("DUP", "2", "dup two") +
                              Tr("UP", "1", "old") + Tr("DOWN", "1", "stays")) +
                  Ns("A", Tr("DUP", "3", "dup three"))));
    files.Add("language/2_en-us.xml",
              Doc(Ns("A", Tr("KEEP", "1", "second") + Tr("UP", "2", "new") + Tr("DOWN", "0", "lost") +
                              Tr("LINES", "1", "one\\ntwo") + Tr("EMPTY", "1", "")) +
                  Ns("", Tr("BARE", "1", "bare text")) + Ns("B", Tr("X.Y", "1", "two points"))));
    Language::Language& lang = LoadLanguage(Language::ENGLISHUS);
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"A.KEEP", "first"},     {"A.DUP", "dup three"}, {"A.UP", "new"},       {"A.DOWN", "stays"},
        {"A.LINES", "one\ntwo"}, {"A.EMPTY", "A.EMPTY"}, {"BARE", "bare text"}, {"B.X.Y", "two points"},
        {"A.NONE", "A.NONE"},    {"NOPE", "NOPE"},       {"C.KEEP", "C.KEEP"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, lang.GetIngameString(c.key)) << c.key;
    // The first occurrence of a repeated tag in a namespace's first element stays, whatever the version.
    EXPECT_EQ("", lang.GetIngameString("A", "NONE"));
    EXPECT_EQ("", lang.GetIngameString("Z", "KEEP"));
}

TEST(TranslationMerge, RepeatedTagInTheFirstElementKeepsTheFirst) {
    Language::NamespaceMap tables;
    Language::Translations t;
    t.langNamespace = "N";
    t.strings.push_back({1, "T", "one"});
    t.strings.push_back({2, "T", "two"});
    Language::MergeTranslations(tables, {t});
    EXPECT_EQ("one", tables["N"]["T"].text);
    Language::MergeTranslations(tables, {t});  // now present: the greater version replaces
    EXPECT_EQ("two", tables["N"]["T"].text);
}

TEST_F(LanguageTest, Utf16FilesReadLikeUtf8AndOddInputIsSurvived) {
    files.Add("language/w_en-us.xml", Utf16Le(Doc(Ns("W", Tr("WIDE", "1", "wide text")))));
    files.Add(
        "language/x_en-us.xml",
        Doc(Tr("LOOSE", "1", "outside") + Ns("X", Tr("BIG", "99999999999", "big") + Tr("T", "1", "cut"))) + "<Broken");
    Language::Language& lang = LoadLanguage(Language::ENGLISHUS);
    EXPECT_EQ("wide text", lang.GetIngameString("W.WIDE"));
    EXPECT_EQ("LOOSE", lang.GetIngameString("LOOSE"));  // no namespace: dropped
    EXPECT_EQ("big", lang.GetIngameString("X.BIG"));
    EXPECT_EQ("cut", lang.GetIngameString("X.T"));
}

// A listed file that reads as nothing is said by name; the other files' texts are still used.
TEST_F(LanguageTest, AnEmptyFileIsToldByName) {
    files.Add("language/a_en-us.xml", "");
    files.Add("language/b_en-us.xml", Doc(Ns("B", Tr("T", "1", "kept"))));
    testing::internal::CaptureStderr();
    Language::Language& lang = LoadLanguage(Language::ENGLISHUS);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ("language: \"language/a_en-us.xml\" is empty or could not be read: none of its texts are used\n",
              errors);
    EXPECT_EQ("kept", lang.GetIngameString("B.T"));
}

TEST_F(LanguageTest, WrongAttributesStopTheProgram) {
    files.Add("language/a_en-us.xml", Doc("<TranslationNamespace Name=\"A\"/>"));
    EXPECT_DEATH(LoadLanguage(Language::ENGLISHUS), "TranslationNamespace");
    files.Add("language/a_en-us.xml", Doc(Ns("A", "<Translation Version=\"1\" Tag=\"T\" Text=\"x\"/>")));
    EXPECT_DEATH(LoadLanguage(Language::ENGLISHUS), "Translation");
}

TEST_F(LanguageTest, Translate) {
    files.Add("language/en-us.xml",
              Doc(Ns("LABEL", Tr("OK", "1", "Okay") + Tr("SKIP", "1", "ignore_me") + Tr("SELF", "1", "LABEL.SELF")) +
                  Ns("NAND", Tr("DISC_ERROR", "1", "Disc error"))));
    LoadLanguage(Language::ENGLISHUS);
    Language::TranslatorImpl* t = Language::TranslatorImpl::GetInstance();
    ASSERT_NE(nullptr, t);
    struct Case {
        const char* key;
        bool bare;
        bool result;
        const char* out;
    } cases[] = {
        {"<LABEL.OK>", false, true, "Okay"},
        {"LABEL.OK", true, true, "Okay"},
        {"NAND.DISC_ERROR", true, true, "Disc error"},
        {"LABEL.OK", false, false, "LABEL.OK"},
        {"<LABEL.OK", false, false, "<LABEL.OK"},
        {"<>", false, false, "<>"},
        {"<LABEL.SKIP>", false, false, "<LABEL.SKIP>"},
        {"<LABEL.SELF>", false, false, "<LABEL.SELF>"},
        {"<LABEL.NONE>", false, false, "<LABEL.NONE>"},
        {"$versionString", false, true, ""},
    };
    for (const Case& c : cases) {
        std::string out = "junk";
        EXPECT_EQ(c.result, t->Translate(c.key, c.bare, out)) << c.key;
        EXPECT_EQ(c.out, out) << c.key;
    }
}

TEST_F(LanguageTest, LoadsOnTheQueueAndCanBeDestroyedWhileLoading) {
    files.Add("language/en-us.xml", Doc(Ns("A", Tr("B", "1", "c"))));
    TestSupport::ManualQueue queue;
    ServiceLinks::SetFileLoaderQueue(&queue);
    {
        Language::Language lang(Language::ENGLISHUS);
        EXPECT_TRUE(lang.IsLoaded());  // before Load
        lang.Load();
        EXPECT_FALSE(lang.IsLoaded());
        EXPECT_EQ("A.B", lang.GetIngameString("A.B"));
        queue.RunAll();
        EXPECT_TRUE(lang.IsLoaded());
        EXPECT_EQ("c", lang.GetIngameString("A.B"));
    }
    {
        Language::Language lang(Language::ENGLISHUS);
        lang.Load();
    }
    queue.RunAll();
    ServiceLinks::SetFileLoaderQueue(nullptr);
}

}  // namespace
