#include "App/Game/HudController.h"

#include <vector>

#include "App/Flash/HudFeedbackFlash.h"
#include "App/Flash/HudFlash.h"
#include "App/Main/Globals.h"
#include "App/Render/ActiveRenderLayers.h"
#include "App/Sound/SoundManager.h"
#include "App/Tracks/TrackConfig.h"
#include "Core/CrossPlat/Scaleform/Loader.h"
#include "Core/CrossPlat/Scaleform/QZFileOpener.h"

namespace Game {

const char* const HudController::HUD_FILENAME = "flash/hud.swf";
const char* const HudController::HUD_FEEDBACK_FILENAME = "flash/feedback.swf";
const char* const HudController::HUD_POST_AUDIENCE_CHEER = "AudienceCheeringPostDance.ogg";

bool HudController::preLoaded_ = false;

namespace {

// The in-dance movies are designed for 1280 x 720 and advanced once (a frame at 30 per second) when made.
const float kCanvasWidth = 1280.0f;
const float kCanvasHeight = 720.0f;
const float kFirstAdvance = 1.0f / 30.0f;
// The cheer plays in the middle, on the effects' strip 2.
const float kCheerPan = 0.5f;
const unsigned long kCheerStrip = 2;

// Null while there is no Scaleform loader; the preloading functions below then leave the files
// alone.
QZCore::Scaleform::QZFileOpener* FileOpener() {
    QZCore::Scaleform::Loader* loader = Globals::ScaleformLoader();
    return loader != nullptr ? loader->GetFileOpener() : nullptr;
}

// A multiplier as the HUD shows it: truncated to a whole number.
u32 Truncated(float value) {
    // Written as a negated comparison so that NaN ends here as well as negative values; a plain
    // "value < 0" would let NaN through to the cast.
    if (!(value >= 0.0f)) return 0;
    // 4294967296 is 2 to the power 32, the first value a u32 cannot hold. Casting it or anything
    // larger is undefined in C++, so it is capped; 2.75 passes both checks and gives 2.
    if (value >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<u32>(value);
}

// Prepares a movie for drawing over the scene: scaled from its design size, with a transparent
// background, and on its layer. It is registered at once but held back by renderThisFrame, which
// Tick turns on.
void Place(FlashMovies::FlashMoviePlayer* movie, int layer) {
    movie->ScaleToDevice(kCanvasWidth, kCanvasHeight);
    movie->SetBackgroundAlpha(0.0f);
    if (Globals::ActiveRenderLayers() != nullptr) Globals::ActiveRenderLayers()->AddLayer(movie, layer);
    movie->renderThisFrame = false;
}

// The stand-ins' controller refers to a track without screens.
const Tracks::TrackConfig& NoTrack() {
    static const Tracks::TrackConfig none;
    return none;
}

}  // namespace

void HudController::PreloadFiles() {
    if (preLoaded_) return;
    QZCore::Scaleform::QZFileOpener* opener = FileOpener();
    if (opener == nullptr) return;
    opener->PreloadFile(HUD_FILENAME, Globals::FileLoaderQueue());
    opener->PreloadFile(HUD_FEEDBACK_FILENAME, Globals::FileLoaderQueue());
    // Set only once both files are queued, so a call made before the loader exists can be repeated
    // later. It means requested, not read; AreFilesLoaded asks the file opener for that.
    preLoaded_ = true;
}

void HudController::UnloadFiles() {
    if (!preLoaded_) return;
    QZCore::Scaleform::QZFileOpener* opener = FileOpener();
    if (opener != nullptr) {
        opener->UnloadFile(HUD_FILENAME);
        opener->UnloadFile(HUD_FEEDBACK_FILENAME);
    }
    // Cleared even when the opener has gone, so that a later PreloadFiles queues the files again.
    preLoaded_ = false;
}

bool HudController::AreFilesLoaded() {
    QZCore::Scaleform::QZFileOpener* opener = FileOpener();
    return opener != nullptr && opener->IsFilePreloaded(HUD_FILENAME) && opener->IsFilePreloaded(HUD_FEEDBACK_FILENAME);
}

HudController::HudController()
    : hudFlash_(nullptr),
      hudFeedbackFlash_(nullptr),
      trackConfig_(NoTrack()),
      countdownStarted_(false),
      isPaused_(false) {}

// The track configuration is kept by reference and read again by PerformanceScreen, so it must
// outlive the controller.
HudController::HudController(QZCore::Scaleform::Loader* loader, const Tracks::TrackConfig& trackConfig,
                             PreRenderLayer* preRenderLayer)
    : hudFlash_(nullptr),
      hudFeedbackFlash_(nullptr),
      trackConfig_(trackConfig),
      countdownStarted_(false),
      isPaused_(false) {
    hudFlash_ = new FlashMovies::HudFlash(HUD_FILENAME, 0, false);
    countdownStarted_ = false;
    Place(hudFlash_, kHudLayer);
    hudFlash_->Advance(kFirstAdvance);

    hudFeedbackFlash_ = new FlashMovies::HudFeedbackFlash(loader, HUD_FEEDBACK_FILENAME, 0, false, preRenderLayer);
    Place(hudFeedbackFlash_, kFeedbackLayer);
    hudFeedbackFlash_->LoadScreenVideos(trackConfig_.GetScreenFilenames());
    hudFeedbackFlash_->SetDefaultScreens(trackConfig_.GetScreenDefaultFilenames());
    hudFeedbackFlash_->Advance(kFirstAdvance);
}

HudController::~HudController() {
    Render::ActiveRenderLayers* layers = Globals::ActiveRenderLayers();
    if (hudFlash_ != nullptr) {
        // The layer comes off before the movie is deleted, or the render layers would be left
        // holding a pointer to a deleted object.
        if (layers != nullptr) layers->RemoveLayer(hudFlash_);
        delete hudFlash_;
        hudFlash_ = nullptr;
    }
    if (hudFeedbackFlash_ != nullptr) {
        if (layers != nullptr) layers->RemoveLayer(hudFeedbackFlash_);
        delete hudFeedbackFlash_;
        hudFeedbackFlash_ = nullptr;
    }
}

// A movie that does not exist counts as loaded, so a controller without movies is ready at once
// and nobody waits for it.
bool HudController::IsLoaded() {
    if (hudFeedbackFlash_ != nullptr && !hudFeedbackFlash_->IsLoaded()) return false;
    if (hudFlash_ != nullptr && !hudFlash_->IsLoaded()) return false;
    return true;
}

// The pause state is left as it is: a controller reset while paused still needs Unpause.
void HudController::Reset() {
    if (hudFlash_ != nullptr) hudFlash_->Reset();
    if (hudFeedbackFlash_ != nullptr) hudFeedbackFlash_->Reset();
    countdownStarted_ = false;
}

void HudController::StartCountdown() {
    // Without a feedback movie the flag stays false, since no count-down has begun.
    if (countdownStarted_ || hudFeedbackFlash_ == nullptr) return;
    countdownStarted_ = true;
    hudFeedbackFlash_->StartCountdown();
}

void HudController::Tick(float dt) {
    if (hudFlash_ != nullptr) {
        hudFlash_->Advance(dt);
        hudFlash_->renderThisFrame = true;
    }
    if (hudFeedbackFlash_ != nullptr) {
        hudFeedbackFlash_->Advance(dt);
        hudFeedbackFlash_->renderThisFrame = true;
    }
}

// Only sound is paused here. Tick does not look at isPaused_, so the movies stand still only if
// the caller also stops ticking.
void HudController::Pause() {
    if (isPaused_) return;
    isPaused_ = true;
    if (Globals::SoundManager() != nullptr) Globals::SoundManager()->Pause(HUD_POST_AUDIENCE_CHEER);
    if (hudFeedbackFlash_ != nullptr) {
        std::vector<QZCore::Scaleform::ASValue> none;
        hudFeedbackFlash_->Invoke("_root.pauseAudio", none, nullptr);
    }
}

void HudController::Unpause() {
    if (!isPaused_) return;
    isPaused_ = false;
    if (Globals::SoundManager() != nullptr) Globals::SoundManager()->Unpause(HUD_POST_AUDIENCE_CHEER);
    if (hudFeedbackFlash_ != nullptr) {
        std::vector<QZCore::Scaleform::ASValue> none;
        hudFeedbackFlash_->Invoke("_root.unpauseAudio", none, nullptr);
    }
}

void HudController::SetPlayerName(u8 player, const char* name) {
    if (hudFlash_ != nullptr) hudFlash_->SetPlayerName(player, name);
}

void HudController::Show(u8 player) {
    if (hudFlash_ != nullptr) hudFlash_->SetPlayerVisible(player, true);
}

void HudController::Hide(u8 player) {
    if (hudFlash_ != nullptr) hudFlash_->SetPlayerVisible(player, false);
}

void HudController::SetTrackProgress(float fraction) {
    if (hudFlash_ != nullptr && fraction >= 0.0f && fraction <= 1.0f) hudFlash_->SetTrackProgress(fraction);
}

// Both values go to the feedback movie alone; the HUD's total changes when the whole move is
// scored.
void HudController::PartScore(u8 player, const Score::PartScoreData& part, u32 moveScore) {
    if (hudFeedbackFlash_ == nullptr) return;
    hudFeedbackFlash_->SetPlayerPartScore(player, part.score);
    hudFeedbackFlash_->SetPlayerMoveScore(player, moveScore);
}

void HudController::MoveScore(u8 player, const Score::MoveScoreData& move, u32, u32 danceScore) {
    if (hudFlash_ != nullptr) {
        // The values are handed over before EndPlayerMove, so the HUD already has them when the
        // move ends. Only the multiplier shown is truncated: with 1.5 the HUD gets 1, while
        // danceScore is passed on unchanged.
        hudFlash_->SetPlayerMultiplyer(player, Truncated(move.moveMultiplyer));
        hudFlash_->SetPlayerBonusScore(player, move.bonus);
        hudFlash_->SetPlayerTotalScore(player, danceScore);
        hudFlash_->EndPlayerMove(player);
    }
    if (hudFeedbackFlash_ != nullptr) hudFeedbackFlash_->EndPlayerMove(player);
}

// The player makes no difference: each call asks for the same cheer. Pause and Unpause find it by
// this file name, so all three must use the same constant.
void HudController::LastMove(u8) {
    if (Globals::SoundManager() != nullptr)
        Globals::SoundManager()->DoSfx(HUD_POST_AUDIENCE_CHEER, kCheerPan, 0, false, kCheerStrip);
}

void HudController::Performance(u8 player, float meter) {
    if (hudFlash_ != nullptr) hudFlash_->SetPerformanceBar(player, meter);
}

void HudController::PerformanceScreen(u8 player, Score::MovePoints rating) {
    if (hudFeedbackFlash_ == nullptr) return;
    // The rating's number serves both as the movie's screen index and as the key to the track's
    // videos, so changing the order of MovePoints affects both. The screen is chosen before its
    // video is started.
    hudFeedbackFlash_->SetPlayerScreen(player, static_cast<u32>(rating));
    hudFeedbackFlash_->PlayScreen(player, trackConfig_.GetScreenFilename(static_cast<u32>(rating)));
}

void HudController::SetLives(u8 player, u8 lives) {
    if (hudFlash_ != nullptr) hudFlash_->SetPlayerLives(player, lives);
}

void HudController::SetPerformanceMarker(u8 player, float limit) {
    if (hudFlash_ != nullptr) hudFlash_->SetPerformanceMarker(player, limit);
}

}  // namespace Game
