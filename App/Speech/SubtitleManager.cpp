/*
 * Turns a line's text into timed pieces and shows them in turn on the screen. Set cuts the text
 * and primes the timer without showing anything; Tick counts down and, when a piece has run out,
 * shows the next. The last text shown is remembered so that SetInGame can move it. Without player
 * data Set leaves no pieces, and until that data is ready Tick does not count down.
 */
#include "App/Speech/SubtitleManager.h"

#include <cstdlib>

#include "App/PlayerData/PlayerData.h"

namespace Speech {

SubtitleManager::SubtitleManager(SubtitleScreen* screen)
    : subtitleTimer_(0.0f), subtitleIndex_(0), firstSubtitle_(false), inGame_(false), screen_(screen) {}

SubtitleManager::~SubtitleManager() {}

void SubtitleManager::Show(const std::string& text, u32 place) {
    if (screen_) screen_->ShowSubtitle(text, place);
}

void SubtitleManager::Reset() {
    timingData_.clear();
    subtitleTimer_ = 0.0f;
    subtitleIndex_ = 0;
    lastSubtitle_.clear();
}

void SubtitleManager::Clear() {
    Reset();
    if (screen_) screen_->HideSubtitle();
}

void SubtitleManager::SetInGame(bool inGame) {
    inGame_ = inGame;
    // Empty text wipes the place being left, whose number is the opposite of Place(): entering the
    // game clears place 1, then shows the last text again in place 0.
    Show(std::string(), inGame ? 1 : 0);
    Show(lastSubtitle_, Place());
}

void SubtitleManager::SplitTimedList(const std::string& text, std::vector<std::pair<std::string, float>>& pieces) {
    // Each entry starts at its "*" or "#": the seconds, then the text up to the next "#".
    size_t at = 0;
    while (at < text.size()) {
        const char* number = text.c_str() + at + 1;
        char* numberEnd = nullptr;
        // "*3first#2second" gives "first" for 3 s and "second" for 2 s. Without digits strtol
        // returns 0 and stops right after the mark, so each round still moves forward.
        const long seconds = std::strtol(number, &numberEnd, 10);
        const size_t textStart = static_cast<size_t>(numberEnd - text.c_str());
        const size_t next = text.find('#', textStart);
        const size_t textEnd = next == std::string::npos ? text.size() : next;
        pieces.emplace_back(text.substr(textStart, textEnd - textStart), static_cast<float>(seconds));
        at = textEnd;
    }
}

void SubtitleManager::SplitLongText(const std::string& text, float duration,
                                    std::vector<std::pair<std::string, float>>& pieces) {
    const size_t n = text.size();
    // 100 bytes over 8 s give 0.08 s a byte, so a 25-byte sentence stays 2 s. Split passes only
    // long texts, so n is not zero.
    const float secondsPerByte = duration / static_cast<float>(n);
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char following = i + 1 < n ? text[i + 1] : '\0';
        // "..." and "?!" are cut after their last character, and the ellipsis after its third
        // byte, which keeps the UTF-8 character whole. The text's last byte always ends a piece,
        // so no tail is lost.
        const bool ends = i + 1 == n ||
                          (i >= 2 && static_cast<unsigned char>(text[i - 2]) == 0xE2 &&
                           static_cast<unsigned char>(text[i - 1]) == 0x80 && c == 0xA6) ||
                          (c == '.' && following != '.') || (c == '!' && following != '!') ||
                          (c == '?' && following != '!') || c == ':';
        if (!ends) continue;
        const size_t length = i + 1 - start;
        pieces.emplace_back(text.substr(start, length), secondsPerByte * static_cast<float>(length));
        start = i + 1;
    }
}

void SubtitleManager::Split(const std::string& text, float duration,
                            std::vector<std::pair<std::string, float>>& pieces) {
    if (text.empty()) return;
    // Tested before the length, so a long timed list keeps its own times.
    if (text[0] == '*') {
        SplitTimedList(text, pieces);
    } else if (text.size() > kLongTextBytes) {
        SplitLongText(text, duration, pieces);
    } else {
        pieces.emplace_back(text, duration < kShortestPiece ? kShortestPiece : duration);
    }
}

void SubtitleManager::Set(const std::string& text, float duration) {
    Reset();
    PlayerData::PlayerData* playerData = PlayerData::gPlayerData;
    if (playerData == nullptr || !playerData->GetSavedPlayer()->GetPrefs().subtitles) return;
    Split(text, duration, timingData_);
    if (timingData_.empty()) return;
    // This value gets Tick into its countdown branch; Tick sets the full time again when it shows
    // the piece.
    subtitleTimer_ = timingData_.front().second;
    subtitleIndex_ = 0;
    firstSubtitle_ = true;
}

void SubtitleManager::Tick(float dt) {
    // Asking the player data whether it has loaded would drive its loading: only its own state is read.
    PlayerData::PlayerData* playerData = PlayerData::gPlayerData;
    if (playerData == nullptr || !playerData->IsReady()) return;
    std::string text;
    bool changed = false;
    if (subtitleTimer_ > 0.0f) {
        subtitleTimer_ -= dt;
        // A piece whose time runs out exactly on a frame gives way in that frame.
        if (firstSubtitle_ || subtitleTimer_ <= 0.0f) {
            // After the last piece the text stays empty, so the Show below wipes the subtitle; the
            // timer is then no longer above zero and later ticks show nothing.
            if (subtitleIndex_ < timingData_.size()) {
                text = timingData_[subtitleIndex_].first;
                subtitleTimer_ = timingData_[subtitleIndex_].second;
                ++subtitleIndex_;
            }
            changed = true;
        }
    }
    if (firstSubtitle_ || changed) {
        Show(text, Place());
        lastSubtitle_ = text;
        firstSubtitle_ = false;
    }
}

}  // namespace Speech
