// A voice line's "SUBTITLE=" comment as the game reads it: the prefix taken off, the text cut into its timed
// pieces (a timed list, a long text cut after its sentences, or one piece), over the line's length.
#include <string>
#include <utility>
#include <vector>

#include "App/Speech/SubtitleManager.h"
#include "Core/CrossPlat/Sound/SourcePlayer.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Run(const uint8_t* data, size_t size) {
    // The comment arrives as a zero-terminated text: what comes after a zero byte is not part of it.
    const std::string comment(reinterpret_cast<const char*>(data), size);
    const std::string text = QZCore::Sound::SourcePlayer::SubtitleFromComment(comment.c_str());
    size_t seen = 0;
    for (float duration : {0.0f, 2.5f, 40.0f}) {
        std::vector<std::pair<std::string, float>> pieces;
        Speech::SubtitleManager::Split(text, duration, pieces);
        for (const std::pair<std::string, float>& piece : pieces) seen += piece.first.size() + (piece.second > 0.0f);
    }
    (void)seen;
}

// The forms of the sample disc's lines: a plain line, a timed list, a long text with an ellipsis and "?!".
void WriteSeeds(const std::string& folder) {
    const char* const seeds[] = {
        "SUBTITLE=Let's dance!",
        "SUBTITLE=*0First#2Second#-1Third",
        "SUBTITLE=Ready\xE2\x80\xA6 steady! Go?! Keep moving: left, right... and again!! Now the last part, all together.",
        "*12#",
    };
    int n = 0;
    for (const char* seed : seeds) {
        const std::string text(seed);
        Fuzz::WriteFile(folder + "/seed" + std::to_string(n++), text.data(), text.size());
    }
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, WriteSeeds, "SUBTITLE=*2Hello#3there#0")
