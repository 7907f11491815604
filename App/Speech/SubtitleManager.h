#pragma once
// The subtitle of the voice line that plays: the speech players hand over each line's text and length; the
// manager cuts the text into timed pieces and shows one after the other, from its per-frame tick, as the
// screen manager's subtitle notification, in the menu place or, while a dance runs, the in-game place.
// Subtitles are shown only when the saved player's preferences ask for them. Main thread only.
//
// Text forms:
//   "*3first#2second"  a timed list: whole seconds (read as strtol reads them), then the piece's text;
//   more than 80 bytes a long text, cut after sentence ends (".", "!", "?", "?!", ":", the UTF-8 ellipsis),
//                      each piece staying for its share of the line's length by bytes;
//   anything else      one piece, staying for the line's length but at least 5 s.
#include <string>
#include <utility>
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace Speech {

// Where subtitles appear: the screen manager's subtitle notification (FMN_SUBTITLE).
class SubtitleScreen {
public:
    virtual ~SubtitleScreen() {}
    // ShowNotification(FMN_SUBTITLE, text, place): place 0 is the in-game place, 1 the menu place.
    virtual void ShowSubtitle(const std::string& text, u32 place) = 0;
    // HideNotification(FMN_SUBTITLE, 0).
    virtual void HideSubtitle() = 0;
};

class SubtitleManager {
public:
    static const u32 kLongTextBytes = 80;
    static constexpr float kShortestPiece = 5.0f;

    // Without a screen the manager keeps its timing and shows nothing.
    explicit SubtitleManager(SubtitleScreen* screen = nullptr);
    ~SubtitleManager();
    SubtitleManager(const SubtitleManager&) = delete;
    SubtitleManager& operator=(const SubtitleManager&) = delete;

    // Replaces the current subtitle by `text`, spread over `duration` seconds; nothing shows before the next
    // Tick.
    void Set(const std::string& text, float duration);
    // Once per frame.
    void Tick(float dt);
    // Takes the subtitle off the screen and forgets it.
    void Clear();
    // Forgets the subtitle; the screen keeps what it shows.
    void Reset();
    // Moves the subtitle between the menu place and the in-game place.
    void SetInGame(bool inGame);

    // Cuts a subtitle text into its timed pieces (text, seconds) as Set does: a timed list ("*" first), a long
    // text cut after its sentences, or one piece of at least kShortestPiece seconds. Empty text, no pieces.
    static void Split(const std::string& text, float duration, std::vector<std::pair<std::string, float>>& pieces);

    void SetScreen(SubtitleScreen* screen) { screen_ = screen; }
    // The pieces of the current subtitle (text, seconds), for tests and tools.
    const std::vector<std::pair<std::string, float>>& GetTimingData() const { return timingData_; }
    const std::string& GetLastSubtitle() const { return lastSubtitle_; }
    bool IsInGame() const { return inGame_; }

private:
    u32 Place() const { return inGame_ ? 0 : 1; }
    void Show(const std::string& text, u32 place);
    static void SplitTimedList(const std::string& text, std::vector<std::pair<std::string, float>>& pieces);
    static void SplitLongText(const std::string& text, float duration,
                              std::vector<std::pair<std::string, float>>& pieces);

    std::vector<std::pair<std::string, float>> timingData_;
    float subtitleTimer_;
    u32 subtitleIndex_;
    bool firstSubtitle_;
    std::string lastSubtitle_;
    bool inGame_;
    SubtitleScreen* screen_;
};

}  // namespace Speech
