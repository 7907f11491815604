#pragma once
// The second in-dance movie ("flash/feedback.swf"), drawn under the dancer: a feedback screen per player slot
// (0 and 1) showing a small looping video chosen from the track's screen videos, the points of each part and
// of the move in progress, the end of each move and the count-down before the first move.
//
// Every screen video of the track is read into memory when the list is given; switching a slot's video only
// hands a loaded video to the slot's bitmap video player, at most one switch per advance. Each drawn frame a
// pre-render entry (run before the other layers) has each slot's player copy its current frame into the
// slot's 128 x 96 bitmap, which the movie shows through the image address "img://hud_screen_" + slot.
#include <map>
#include <string>
#include <vector>

#include "App/Flash/GameConfigFlash.h"
#include "App/Game/PreRenderLayer.h"
#include "Core/CrossPlat/Scaleform/ImageLoader.h"

namespace QZCore {
namespace Bink {
class Movie;
}
namespace Graphics {
class IBinkToBitmapPlayer;
class IBitmap;
}  // namespace Graphics
namespace Scaleform {
class Loader;
}
}  // namespace QZCore

namespace FlashMovies {

// The prefix of the slot images; the slot number follows.
extern const char* const LISTENER_KEY;

class HudFeedbackFlash;

// Draws the slots' current video frames into their bitmaps before the frame's other layers.
class HudFeedbackPreRender : public Game::PreRenderEntry {
public:
    explicit HudFeedbackPreRender(HudFeedbackFlash* owner) : parent(owner) {}
    ~HudFeedbackPreRender() override {}
    void Render() override;

    HudFeedbackFlash* parent;
};

class HudFeedbackFlash : public GameConfigFlash, public QZCore::Scaleform::ImageLoader {
public:
    static const u32 kSlots = 2;
    // The slot bitmaps, shown by the movie at twice their size. Larger videos are not shown.
    static const u32 kScreenWidth = 128;
    static const u32 kScreenHeight = 96;

    HudFeedbackFlash(QZCore::Scaleform::Loader* loader, const char* fileName, u32 flags, bool asynchLoad,
                     Game::PreRenderLayer* preRenderLayer);
    ~HudFeedbackFlash() override;

    // Replaces the loaded videos by these (each name once), loading in the background. Slots that played an
    // earlier video are left without one.
    void LoadScreenVideos(std::vector<std::string> fileNames);
    // The names Reset picks each slot's first video from.
    void SetDefaultScreens(std::vector<std::string> fileNames);
    // The video the slot starts on a later advance, replacing one still pending. A name that was not loaded
    // leaves the slot as it is.
    void PlayScreen(u8 player, std::string fileName);

    void SetPlayerScreen(u8 player, u32 screen);
    void SetPlayerPartScore(u8 player, u32 score);
    void SetPlayerMoveScore(u8 player, u32 score);
    void StartCountdown();
    void EndPlayerMove(u8 player);

    // The movie player's reset, then a default video (picked at random) for each slot.
    void Reset() override;
    // Starts at most one pending video, advances the slots' videos, then the movie.
    void Advance(float deltaT) override;
    void Render() override;
    // False while a screen video is still loading; then the movie's own loading.
    bool IsLoaded() override;
    // Answers "img://hud_screen_0" and "img://hud_screen_1" (the number as decimal, octal or hexadecimal)
    // with the slot's bitmap shown at 256 x 192; declines every other address.
    bool LoadImageLoaderImage(const std::string& url, ImageInfo& info) override;

    // The pre-render pass: draws each slot's current frame into its bitmap.
    void PreRender();

    // For tests and the run's report.
    size_t GetScreenVideoCount() const { return screenBinks_.size(); }
    const std::string& GetPendingScreen(u8 player) const { return nextMovieName_[player]; }
    QZCore::Graphics::IBitmap* GetScreenBitmap(u8 player) const { return screenBitmap_[player]; }
    QZCore::Graphics::IBinkToBitmapPlayer* GetScreenPlayer(u8 player) const { return screenPlayers_[player]; }

private:
    void Send(const char* path, Args& args);
    void MakePlayer(u8 player);
    void DestroyPlayer(u8 player);
    // The slot's player has a loaded video that fits the slot's bitmap.
    bool IsShowing(u8 player);

    std::map<std::string, QZCore::Bink::Movie*> screenBinks_;
    QZCore::Graphics::IBinkToBitmapPlayer* screenPlayers_[kSlots];
    QZCore::Graphics::IBitmap* screenBitmap_[kSlots];
    std::string nextMovieName_[kSlots];
    bool advanceBeforeRender_[kSlots];
    QZCore::Scaleform::Loader* scaleformLoader_;
    std::vector<std::string> defaultScreens_;
    HudFeedbackPreRender* pPreRender;
    Game::PreRenderLayer* pPreRenderLayer;
};

}  // namespace FlashMovies
