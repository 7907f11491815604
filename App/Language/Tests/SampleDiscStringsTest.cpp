// The sample disc's string tables against everything that can ask them for a text: every key a sample movie
// shows ("<MENU.MAIN>"), every key the game's code names or composes (App/ and Core/: "<BONUS.PERFECT>",
// "NAND.DISC_ERROR", ("SYSTEM", "GUEST"), "SYSTEM.DAY_L_%i" for each day, "<ACHIEVEMENT.N_%s>" for each award)
// and every key the disc's data hands the code (a track's style, a story's texts) has a text in every language
// the disc carries, read by the game's own loader from the files the disc is made of. Not only the keys one
// run meets: a text one language lacks shows as its key ("<SONG_STYLE.POP>") to the players of that language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "App/Common/ServiceLinks.h"
#include "App/Common/Tests/SourceText.h"
#include "App/Language/Language.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"

namespace {

namespace fs = std::filesystem;
using SourceText::ReadAll;
using SourceText::Token;
using SourceText::Tokens;

const fs::path kDiscSources = SourceText::DiscSources();
const fs::path kSourceTree = SourceText::SourceTree();

// A namespace or a tag: capitals, digits and underscores, a namespace beginning with a capital.
bool IsTag(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}
bool IsNamespace(const std::string& text) { return IsTag(text) && std::isupper(static_cast<unsigned char>(text[0])); }

// "NS.TAG" or "<NS.TAG>" (both brackets or none) as the bare key "NS.TAG"; empty when the text is neither.
std::string KeyOf(const std::string& text) {
    std::string key = text;
    if (key.size() >= 2 && key.front() == '<' && key.back() == '>') key = key.substr(1, key.size() - 2);
    const size_t point = key.find('.');
    if (point == std::string::npos || !IsNamespace(key.substr(0, point)) || !IsTag(key.substr(point + 1))) return "";
    return key;
}

// The attribute `name` of an XML element's text ("" when it has none).
std::string Attribute(const std::string& element, const std::string& name) {
    const std::string opening = " " + name + "=\"";
    const size_t at = element.find(opening);
    if (at == std::string::npos) return "";
    const size_t from = at + opening.size();
    return element.substr(from, element.find('"', from) - from);
}

// Each element `<name ...>` of an XML text, as its text.
std::vector<std::string> Elements(const std::string& xml, const std::string& name) {
    std::vector<std::string> elements;
    for (size_t at = xml.find("<" + name + " "); at != std::string::npos; at = xml.find("<" + name + " ", at + 1))
        elements.push_back(xml.substr(at, xml.find('>', at) - at));
    return elements;
}

std::vector<fs::path> FilesUnder(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
    return files;
}

// The disc's XML files, the string tables ("language/") left out.
std::vector<fs::path> DiscDataFiles() {
    std::vector<fs::path> files;
    for (const char* part : {"pak", "disc"})
        for (const fs::path& file : FilesUnder(kDiscSources / part, ".xml"))
            if (file.generic_string().find("/language/") == std::string::npos) files.push_back(file);
    return files;
}

// The keys the movies' texts hold, without their angle brackets ("MENU.MAIN").
std::set<std::string> KeysTheMoviesShow() {
    std::set<std::string> keys;
    for (const fs::path& file : FilesUnder(kDiscSources / "movies", ".txt")) {
        const std::string text = ReadAll(file);
        for (size_t at = text.find("\"<"); at != std::string::npos; at = text.find("\"<", at + 1)) {
            const size_t end = text.find(">\"", at);
            const std::string key = end == std::string::npos ? "" : KeyOf(text.substr(at + 1, end - at));
            if (!key.empty()) keys.insert(key);
        }
    }
    return keys;
}

// The award names the console can announce (the awards list's names with a number on this console), upper-cased
// as the award notices compose them.
std::set<std::string> AwardNames() {
    std::set<std::string> names;
    for (const fs::path& file : FilesUnder(kDiscSources / "pak" / "Awards", ".xml")) {
        const std::string xml = ReadAll(file);
        for (size_t at = xml.find("<achievement "); at != std::string::npos; at = xml.find("<achievement ", at + 1)) {
            const std::string name = Attribute(xml.substr(at, xml.find('>', at) - at), "name");
            const size_t id = xml.find("<id ", at);
            if (name.empty() || id == std::string::npos ||
                Attribute(xml.substr(id, xml.find('>', id) - id), "wii") == "-1")
                continue;
            std::string upper = name;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            names.insert(upper);
        }
    }
    return names;
}

// The keys a composing format of the code stands for ("SYSTEM.DAY_L_%i" for each day of the week); false for a
// format this test does not know how to fill.
bool ComposedKeys(const std::string& format, std::set<std::string>* keys) {
    struct Counted {
        const char* format;
        int count;
    };
    // The console clock's days of the week and months, counted from 0.
    for (const Counted& c : {Counted{"SYSTEM.DAY_L_%i", 7}, Counted{"SYSTEM.MONTH_L_%i", 12}}) {
        if (format != c.format) continue;
        const std::string stem = format.substr(0, format.size() - 2);
        for (int i = 0; i < c.count; ++i) keys->insert(stem + std::to_string(i));
        return true;
    }
    if (format == "ACHIEVEMENT.N_%s") {
        for (const std::string& name : AwardNames()) keys->insert("ACHIEVEMENT.N_" + name);
        return true;
    }
    return false;
}

// The keys the game's code asks for: whole keys in its string literals, a namespace and a tag as the last two
// arguments of a call (groupText("SYSTEM", "GUEST")), a story's tag (storyText("AND"), in "FACEBOOK"), and the
// keys its formats compose. `unknown` receives the formats this test cannot fill.
std::set<std::string> KeysTheCodeAsksFor(std::set<std::string>* unknown) {
    std::set<std::string> keys;
    for (const char* part : {"App", "Core"}) {
        for (const fs::path& path : SourceText::GameSources(kSourceTree / part)) {
            const std::vector<Token> tokens = Tokens(ReadAll(path));
            for (size_t i = 0; i < tokens.size(); ++i) {
                if (tokens[i].kind != Token::String) continue;
                const std::string& text = tokens[i].text;
                const std::string key = KeyOf(text);
                if (!key.empty()) keys.insert(key);
                // A format: a key up to a conversion ("SYSTEM.DAY_L_%i", "<ACHIEVEMENT.N_%s>").
                const bool bracketed = text.size() >= 2 && text.front() == '<' && text.back() == '>';
                const std::string format = bracketed ? text.substr(1, text.size() - 2) : text;
                const size_t percent = format.find('%');
                if (key.empty() && percent != std::string::npos && !KeyOf(format.substr(0, percent) + "X").empty() &&
                    !ComposedKeys(format, &keys))
                    unknown->insert(format + " (" + path.filename().string() + ")");
                const bool closes = i + 3 < tokens.size() && tokens[i + 1].text == "," &&
                                    tokens[i + 2].kind == Token::String && tokens[i + 3].text == ")";
                if (closes && IsNamespace(text) && IsTag(tokens[i + 2].text))
                    keys.insert(text + "." + tokens[i + 2].text);
                if (i >= 2 && tokens[i - 2].text == "storyText" && tokens[i - 1].text == "(" && IsTag(text))
                    keys.insert("FACEBOOK." + text);
            }
        }
    }
    return keys;
}

// The keys the disc's data hands to the code: bracketed keys in attributes (a track's style,
// style="&lt;SONG_STYLE.POP&gt;") and the texts of the stories the award rules post ("facebook" effects: the
// value with a number from RandMin to RandMax, the title, the extra line with one from ExtraMin to ExtraMax).
std::set<std::string> KeysTheDataHands() {
    std::set<std::string> keys;
    auto numbered = [&keys](const std::string& element, const std::string& tag, const char* min, const char* max) {
        const std::string low = Attribute(element, min), high = Attribute(element, max);
        if (low.empty() || high.empty()) {
            keys.insert("FACEBOOK." + tag);
            return;
        }
        for (int i = std::stoi(low); i <= std::stoi(high); ++i)
            keys.insert("FACEBOOK." + tag + "_" + std::to_string(i));
    };
    for (const fs::path& file : DiscDataFiles()) {
        const std::string xml = ReadAll(file);
        for (size_t at = xml.find("&lt;"); at != std::string::npos; at = xml.find("&lt;", at + 1)) {
            const size_t end = xml.find("&gt;", at);
            const std::string key = end == std::string::npos ? "" : KeyOf(xml.substr(at + 4, end - at - 4));
            if (!key.empty()) keys.insert(key);
        }
        for (const std::string& effect : Elements(xml, "Effect")) {
            if (Attribute(effect, "Op") != "facebook") continue;
            numbered(effect, Attribute(effect, "Value"), "RandMin", "RandMax");
            const std::string title = Attribute(effect, "PostTitle");
            keys.insert("FACEBOOK." + (title.empty() ? std::string("POST_TITLE") : title));
            if (!Attribute(effect, "ExtraString").empty())
                numbered(effect, Attribute(effect, "ExtraString"), "ExtraMin", "ExtraMax");
        }
    }
    return keys;
}

// The conversions of a text in order ("%s", "%d"; "%%" is none), which the code fills.
std::string Conversions(const std::string& text) {
    std::string found;
    for (size_t at = text.find('%'); at != std::string::npos && at + 1 < text.size(); at = text.find('%', at + 2))
        if (text[at + 1] != '%') found += text.substr(at, 2);
    return found;
}

class SampleDiscStringsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // "language/" as the disc holds it: the archive's files and the loose ones (the patch folder).
        for (const char* from : {"pak/language", "disc/language"}) {
            const fs::path root = kDiscSources / from;
            for (const auto& entry : fs::recursive_directory_iterator(root))
                if (entry.is_regular_file())
                    files_.Add("language/" + fs::relative(entry.path(), root).generic_string(), ReadAll(entry.path()));
        }
        ServiceLinks::SetFileSystem(&files_);
        ServiceLinks::SetFileLoaderQueue(nullptr);
    }
    void TearDown() override { ServiceLinks::SetFileSystem(nullptr); }

    // Every language's texts of the keys, the languages by their key ("fr-fr"); a missing text is reported.
    std::map<std::string, std::map<std::string, std::string>> TextsOf(const std::set<std::string>& keys) {
        std::map<std::string, std::map<std::string, std::string>> texts;
        for (int id = 0; id < Language::NUM_LANGUAGES; ++id) {
            Language::Language language(static_cast<Language::LanguageID>(id));
            language.Load();
            EXPECT_TRUE(language.IsLoaded());
            EXPECT_TRUE(language.HasStrings()) << language.GetLanguageKey();
            std::string missing;
            for (const std::string& key : keys) {
                const std::string text = language.GetIngameString(key);
                if (text.empty() || text == key) missing += " " + key;
                texts[language.GetLanguageKey()][key] = text;
            }
            EXPECT_EQ("", missing) << language.GetLanguageKey() << " has no text for these keys";
        }
        return texts;
    }

    TestSupport::MemoryFileSystem files_;
};

TEST_F(SampleDiscStringsTest, EveryKeyAMovieShowsHasATextInEveryLanguage) {
    const std::set<std::string> keys = KeysTheMoviesShow();
    ASSERT_GE(keys.size(), 20u);
    for (const char* key : {"MENU.MAIN", "MENU.PLAY", "MENU.OPTIONS", "MENU.TOP10"})
        EXPECT_TRUE(keys.count(key)) << key;
    TextsOf(keys);
}

TEST_F(SampleDiscStringsTest, EveryKeyTheCodeOrTheDataAsksForHasATextInEveryLanguage) {
    std::set<std::string> unknown;
    std::set<std::string> keys = KeysTheCodeAsksFor(&unknown);
    EXPECT_TRUE(unknown.empty()) << "formats that compose keys this test does not list: "
                                 << ::testing::PrintToString(unknown);
    const std::set<std::string> fromData = KeysTheDataHands();
    keys.insert(fromData.begin(), fromData.end());
    // Each way of asking is found: literals bracketed and bare, calls with a namespace and a tag, a story's tag,
    // the composed days, months and award names, the tracks' styles and the award rules' stories.
    for (const char* key : {"BONUS.PERFECT",
                            "DIALOG.MESSAGEQUIT",
                            "LABEL.PLAYERWINS",
                            "STATS.C_SHORT_RANK_TRACKS",
                            "SONG_STYLE.EIGHTIES",
                            "NAND.DISC_ERROR",
                            "NAND.N02_X",
                            "MENU.NAMEENTRY",
                            "SYSTEM.GUEST_NUM",
                            "FACEBOOK.PUBLISH_ERROR",
                            "DIALOG.NETWORKERROR",
                            "FACEBOOK.AND",
                            "SYSTEM.DAY_L_6",
                            "SYSTEM.MONTH_L_11",
                            "ACHIEVEMENT.N_START_THE_PARTY",
                            "SONG_STYLE.POP",
                            "SONG_STYLE.CLUB",
                            "FACEBOOK.FIRST_DANCE_3",
                            "FACEBOOK.SCORE_LINE",
                            "FACEBOOK.POST_TITLE"})
        EXPECT_TRUE(keys.count(key)) << key << " was not found where it is asked for";
    EXPECT_FALSE(keys.count("NAMESPACE.TAG")) << "a comment's example taken for a key";
    const auto texts = TextsOf(keys);
    // The code fills a text's conversions ("%s wins!", "Guest %d"): every language has the same ones in the
    // same order as US English.
    for (const auto& language : texts)
        for (const auto& text : language.second)
            EXPECT_EQ(Conversions(texts.at("en-us").at(text.first)), Conversions(text.second))
                << language.first << " " << text.first << ": \"" << text.second << "\"";
}

}  // namespace
