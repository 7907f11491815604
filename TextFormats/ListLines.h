#pragma once
// The lines of a list as our tools' lists are written: one item a line, its words apart, '#' starting a comment
// that runs to the line's end, lines of nothing else skipped.
#include <sstream>
#include <string>

namespace TextFormats {

// Calls `item(number, line, words)` for each line that holds a word once its comment is cut: `number` counts
// from 1, `line` is the line without its comment, `words` reads its words from the first. Stops at the first
// call that returns false, and returns false then.
template <typename Item>
bool ForEachListLine(const std::string& text, Item item) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r\n\v\f") == std::string::npos) continue;
        std::istringstream words(line);
        if (!item(number, line, words)) return false;
    }
    return true;
}

}  // namespace TextFormats
