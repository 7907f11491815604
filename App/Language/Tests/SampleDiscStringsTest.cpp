// The sample disc's string tables against its movies: every key a sample movie shows ("<MENU.MAIN>") has a
// text in every language the disc carries, read by the game's own loader from the files the disc is made of.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "App/Common/ServiceLinks.h"
#include "App/Language/Language.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"

#if !defined(TAVIMO_SAMPLE_DISC_SOURCES)
#error "The build names the sample disc's source folder"
#endif

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    return data.str();
}

// The keys the movies' texts hold, without their angle brackets ("MENU.MAIN").
std::set<std::string> KeysTheMoviesShow() {
    std::set<std::string> keys;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(TAVIMO_SAMPLE_DISC_SOURCES) / "movies")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
        const std::string text = ReadAll(entry.path());
        for (size_t at = text.find("\"<"); at != std::string::npos; at = text.find("\"<", at + 1)) {
            const size_t end = text.find(">\"", at);
            const std::string key = end == std::string::npos ? "" : text.substr(at + 2, end - at - 2);
            if (key.find('.') != std::string::npos && key.find_first_of(" \"<>") == std::string::npos) keys.insert(key);
        }
    }
    return keys;
}

TEST(SampleDiscStringsTest, EveryKeyAMovieShowsHasATextInEveryLanguage) {
    const std::set<std::string> keys = KeysTheMoviesShow();
    ASSERT_GE(keys.size(), 20u);
    EXPECT_TRUE(keys.count("MENU.MAIN"));

    // "language/" as the disc holds it: the archive's files and the loose ones (the patch folder).
    TestSupport::MemoryFileSystem files;
    for (const char* from : {"pak/language", "disc/language"}) {
        const fs::path root = fs::path(TAVIMO_SAMPLE_DISC_SOURCES) / from;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file())
                files.Add("language/" + fs::relative(entry.path(), root).generic_string(), ReadAll(entry.path()));
        }
    }
    ServiceLinks::SetFileSystem(&files);
    ServiceLinks::SetFileLoaderQueue(nullptr);
    for (int id = 0; id < Language::NUM_LANGUAGES; ++id) {
        Language::Language language(static_cast<Language::LanguageID>(id));
        language.Load();
        ASSERT_TRUE(language.IsLoaded());
        SCOPED_TRACE(language.GetLanguageKey());
        ASSERT_TRUE(language.HasStrings());
        for (const std::string& key : keys) {
            const std::string text = language.GetIngameString(key);
            EXPECT_TRUE(!text.empty() && text != key) << key << " has no text";
        }
    }
    ServiceLinks::SetFileSystem(nullptr);
}

}  // namespace
