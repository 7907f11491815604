#pragma once
// The game's sources read as text by the tests that check them against the sample disc (the keys they ask the
// string tables for, the calls they make on movies): where they are, a file's bytes, and a C++ source as tokens.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if !defined(TAVIMO_SAMPLE_DISC_SOURCES)
#error "The build names the sample disc's source folder"
#endif

namespace SourceText {

// The sample disc's sources (SampleDisc/) and the source tree they are part of.
inline const std::filesystem::path& DiscSources() {
    static const std::filesystem::path sources(TAVIMO_SAMPLE_DISC_SOURCES);
    return sources;
}
inline std::filesystem::path SourceTree() { return DiscSources().parent_path(); }

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    return data.str();
}

// A source file as tokens: string literals (their text, escapes kept), names and single punctuation
// characters; comments, character literals and white space are left out.
struct Token {
    enum Kind { String, Name, Punct } kind;
    std::string text;
};

inline std::vector<Token> Tokens(const std::string& source) {
    std::vector<Token> tokens;
    size_t i = 0;
    const size_t n = source.size();
    while (i < n) {
        const char c = source[i];
        if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos) break;
        } else if (source.compare(i, 2, "/*") == 0) {
            i = source.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < n && source[j] != c && source[j] != '\n') j += source[j] == '\\' ? 2 : 1;
            if (c == '"') tokens.push_back({Token::String, source.substr(i + 1, std::min(j, n) - i - 1)});
            i = j + 1;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < n && (std::isalnum(static_cast<unsigned char>(source[j])) || source[j] == '_')) ++j;
            tokens.push_back({Token::Name, source.substr(i, j - i)});
            i = j;
        } else {
            if (!std::isspace(static_cast<unsigned char>(c))) tokens.push_back({Token::Punct, std::string(1, c)});
            ++i;
        }
    }
    return tokens;
}

// The game's own sources under `root` (App/ or Core/): its .cpp and .h files, the tests left out.
inline std::vector<std::filesystem::path> GameSources(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::filesystem::path& path = entry.path();
        if (entry.is_regular_file() && (path.extension() == ".cpp" || path.extension() == ".h") &&
            path.generic_string().find("/Tests/") == std::string::npos)
            files.push_back(path);
    }
    return files;
}

}  // namespace SourceText
