/*
 * Plays a small looping video for each of two player slots and offers the slot bitmaps to the
 * movie as images. PlayScreen only notes a name; Advance hands the loaded video of that name to
 * the slot's player, PreRender brings the current frame into the bitmap, and LoadImageLoaderImage
 * gives the bitmap to the movie. advanceBeforeRender_ joins Advance and PreRender: it holds a
 * newly set video at its start until its first pre-render pass. Players refer to videos and
 * bitmaps, so a player has to be destroyed before either of them.
 */
#include "App/Flash/HudFeedbackFlash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "App/File/AppFileSystem.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/Bink/Movie.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Display/IDisplayDevices.h"
#include "Core/CrossPlat/Graphics/IBinkToBitmapPlayer.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Graphics/IRenderer2D.h"
#include "Core/CrossPlat/Scaleform/Loader.h"
#include "Core/CrossPlat/Util/Random.h"

namespace FlashMovies {

// The header's extern declaration lets other sources link to this constant. The constructor adds
// "*" to register it as a pattern, and LoadImageLoaderImage strips it to find the slot number.
const char* const LISTENER_KEY = "img://hud_screen_";

namespace {

using QZCore::Scaleform::ASValue;

// The decode threads of the slot players: below normal, on the third processor.
const u32 kPlayerCpu = 3;

// Null while there is no app, so callers test the result before they create or destroy anything
// through it.
QZCore::Graphics::IGraphics* Graphics() {
    QZCore::Core::IPlatApp* app = Globals::App();
    return app != nullptr ? app->GetGraphics() : nullptr;
}

// Follows app, displays, primary device and renderer, and gives null at the first one that is
// absent.
QZCore::Graphics::IRenderer2D* Renderer2D() {
    QZCore::Core::IPlatApp* app = Globals::App();
    QZCore::Display::IDisplayDevices* displays = app != nullptr ? app->GetDisplayDevices() : nullptr;
    QZCore::Display::IDevice* device = displays != nullptr ? displays->GetPrimaryDevice() : nullptr;
    return device != nullptr ? device->GetRenderer2D() : nullptr;
}

// A u8 slot index widens to u32 on the way in, so slots and scores reach the movie as the same
// kind of value.
ASValue Number(u32 value) { return ASValue(value); }

}  // namespace

// The layer knows only this entry; the work is done by the movie that owns it.
void HudFeedbackPreRender::Render() {
    if (parent != nullptr) parent->PreRender();
}

// Both arrays start as null and are filled slot by slot, so a failure costs only that slot its
// video. The pre-render layer is kept as a plain pointer and used again in the destructor, so it
// has to outlive this object.
HudFeedbackFlash::HudFeedbackFlash(QZCore::Scaleform::Loader* loader, const char* fileName, u32 flags, bool asynchLoad,
                                   Game::PreRenderLayer* preRenderLayer)
    : GameConfigFlash(fileName, flags, asynchLoad),
      screenPlayers_{nullptr, nullptr},
      screenBitmap_{nullptr, nullptr},
      advanceBeforeRender_{false, false},
      scaleformLoader_(loader),
      pPreRender(nullptr),
      pPreRenderLayer(preRenderLayer) {
    if (scaleformLoader_ != nullptr)
        scaleformLoader_->RegisterImageLoaderListener(std::string(LISTENER_KEY) + "*", this);
    pPreRender = new HudFeedbackPreRender(this);
    // The entry joins the layer before any player exists; a pass at that point draws nothing,
    // because IsShowing refuses a null player.
    if (pPreRenderLayer != nullptr) pPreRenderLayer->AddEntry(pPreRender, false);
    QZCore::Graphics::IGraphics* graphics = Graphics();
    for (u8 i = 0; i < kSlots; ++i) {
        if (graphics != nullptr) {
            screenBitmap_[i] =
                graphics->CreateBitmap(kScreenWidth, kScreenHeight, QZCore::Graphics::PIXELFORMAT_R8G8B8A8,
                                       static_cast<QZCore::Graphics::MemoryLocation>(1));
        }
        if (screenBitmap_[i] != nullptr) screenBitmap_[i]->SetRGBAOrdering(QZCore::Graphics::ORDERING_ARGB);
        MakePlayer(i);
        // A slot without its bitmap or its player shows no video.
        if (screenBitmap_[i] == nullptr || screenPlayers_[i] == nullptr) {
            std::printf("HUD feedback: screen %u has no %s, it shows no video\n", static_cast<unsigned>(i),
                        screenBitmap_[i] == nullptr ? "bitmap" : "video player");
        }
    }
}

HudFeedbackFlash::~HudFeedbackFlash() {
    // The loader forgets this listener first, so it cannot ask for a slot bitmap that is being
    // destroyed.
    if (scaleformLoader_ != nullptr) scaleformLoader_->UnregisterImageLoaderListener(this);
    QZCore::Graphics::IGraphics* graphics = Graphics();
    for (u8 i = 0; i < kSlots; ++i) {
        // The player goes before its bitmap, which it was given as its target by SetMovie.
        DestroyPlayer(i);
        if (screenBitmap_[i] != nullptr && graphics != nullptr) graphics->DestroyBitmap(screenBitmap_[i]);
        screenBitmap_[i] = nullptr;
    }
    // The players that referred to the videos are gone.
    for (auto& entry : screenBinks_) delete entry.second;
    screenBinks_.clear();
    // The layer holds a pointer to the entry, so the entry has to leave the layer before it is
    // deleted.
    if (pPreRenderLayer != nullptr) pPreRenderLayer->RemoveEntry(pPreRender);
    delete pPreRender;
}

// Overwrites the slot's pointer without releasing an old player: the slot has to be empty, as it
// is in the constructor and after DestroyPlayer. The pointer stays null when there is no graphics.
void HudFeedbackFlash::MakePlayer(u8 player) {
    QZCore::Graphics::IGraphics* graphics = Graphics();
    if (graphics != nullptr) {
        screenPlayers_[player] = graphics->CreateBinkToBitmapPlayer(QZCore::Thread::PRIORITY_BELOW_NORMAL, kPlayerCpu);
    }
    // A new player has no video yet, so no first frame is owed to PreRender.
    advanceBeforeRender_[player] = false;
    // Every screen video repeats until it is replaced.
    if (screenPlayers_[player] != nullptr) screenPlayers_[player]->SetLooping(true);
}

// Leaves the slot empty and may be called on a slot that already is.
void HudFeedbackFlash::DestroyPlayer(u8 player) {
    QZCore::Graphics::IGraphics* graphics = Graphics();
    if (screenPlayers_[player] != nullptr && graphics != nullptr)
        graphics->DestroyBinkToBitmapPlayer(screenPlayers_[player]);
    screenPlayers_[player] = nullptr;
    advanceBeforeRender_[player] = false;
}

// Names still pending in nextMovieName_ are kept over the change, and Advance looks them up among
// the new videos.
void HudFeedbackFlash::LoadScreenVideos(std::vector<std::string> fileNames) {
    if (!screenBinks_.empty()) {
        // A slot's player may still play one of the videos about to go: the players go first, and new ones
        // start without a video.
        for (u8 i = 0; i < kSlots; ++i) {
            // A slot that never got a player has nothing to release and is not given one here.
            if (screenPlayers_[i] == nullptr) continue;
            DestroyPlayer(i);
            MakePlayer(i);
        }
        for (auto& entry : screenBinks_) delete entry.second;
        screenBinks_.clear();
    }
    QZCore::File::IFileSystem* fileSystem = Globals::FileSystem();
    // The old videos are already gone at this point, so without a file system the set stays empty.
    if (fileSystem == nullptr) return;
    for (const std::string& name : fileNames) {
        // A second entry for a name would overwrite the pointer to the first video and lose it:
        // the list a, b, a creates two videos.
        if (screenBinks_.count(name) != 0) continue;
        // Read whole into memory (no read-ahead manager) on the file loader queue.
        screenBinks_[name] = new QZCore::Bink::Movie(*fileSystem, name, Globals::FileLoaderQueue(), nullptr);
    }
}

// Takes effect at the next Reset; the slots go on with what they play now.
void HudFeedbackFlash::SetDefaultScreens(std::vector<std::string> fileNames) { defaultScreens_ = fileNames; }

// Only notes the name, so it may be called before the video has been created. An empty name
// cancels a pending one, because Advance reads empty as nothing to start.
void HudFeedbackFlash::PlayScreen(u8 player, std::string fileName) {
    if (player >= kSlots) return;
    nextMovieName_[player] = fileName;
}

// The null result pointer means that whatever the script function returns is dropped.
void HudFeedbackFlash::Send(const char* path, Args& args) { Invoke(path, args, nullptr); }

// The slot is passed on as given: these senders index no array with it, so they make no range
// check.
void HudFeedbackFlash::SetPlayerScreen(u8 player, u32 screen) {
    Args args{Number(player), Number(screen)};
    Send("_root.setPlayerScreen", args);
}

void HudFeedbackFlash::SetPlayerPartScore(u8 player, u32 score) {
    Args args{Number(player), Number(score)};
    Send("_root.setPlayerPartScore", args);
}

void HudFeedbackFlash::SetPlayerMoveScore(u8 player, u32 score) {
    Args args{Number(player), Number(score)};
    Send("_root.setPlayerMoveScore", args);
}

void HudFeedbackFlash::StartCountdown() {
    Args none;
    Send("_root.startCountdown", none);
}

void HudFeedbackFlash::EndPlayerMove(u8 player) {
    Args args{Number(player)};
    Send("_root.endPlayerMove", args);
}

// Loading is tested before the size is asked for. A video of exactly 128 x 96 fits, one of 129 x
// 96 does not. The slot is not checked here; the callers loop below kSlots.
bool HudFeedbackFlash::IsShowing(u8 player) {
    QZCore::Graphics::IBinkToBitmapPlayer* screen = screenPlayers_[player];
    return screen != nullptr && screen->IsLoaded() && screen->GetWidth() <= kScreenWidth &&
           screen->GetHeight() <= kScreenHeight;
}

// With both slots pending, slot 0 starts its video in this advance and slot 1 in the next. A name
// that finds no video does not use up the turn, so the other slot can still start.
void HudFeedbackFlash::Advance(float deltaT) {
    bool started = false;
    for (u8 i = 0; i < kSlots; ++i) {
        if (!nextMovieName_[i].empty() && !started) {
            const std::string name = nextMovieName_[i];
            // Cleared before the lookup, so an unknown name is tried once and dropped instead of
            // being looked up on every advance. The copy above keeps it for the lookup and the
            // message.
            nextMovieName_[i].clear();
            auto found = screenBinks_.find(name);
            if (found != screenBinks_.end() && screenPlayers_[i] != nullptr && screenBitmap_[i] != nullptr) {
                QZCore::Graphics::IBinkToBitmapPlayer* screen = screenPlayers_[i];
                screen->SetMovie(found->second, screenBitmap_[i]);
                // Holds back the timed advance below until PreRender has dealt with the first
                // frame; otherwise this frame's deltaT would already move the new video on.
                advanceBeforeRender_[i] = true;
                started = true;
                // The frame would be cut to the bitmap: such a video is neither advanced nor drawn.
                if (screen->IsLoaded() && !IsShowing(i)) {
                    std::printf("HUD feedback: %s is %u x %u, larger than the %u x %u screen: not shown\n",
                                name.c_str(), static_cast<unsigned>(screen->GetWidth()),
                                static_cast<unsigned>(screen->GetHeight()), static_cast<unsigned>(kScreenWidth),
                                static_cast<unsigned>(kScreenHeight));
                }
            }
        }
        // Skips a slot whose first frame is still owed, and one whose video is absent, loading or
        // too large.
        if (!advanceBeforeRender_[i] && IsShowing(i)) screenPlayers_[i]->Advance(deltaT);
    }
    GameConfigFlash::Advance(deltaT);
}

// Works without a renderer too; only the Begin and End around the slots are left out then.
void HudFeedbackFlash::PreRender() {
    QZCore::Graphics::IRenderer2D* renderer = Renderer2D();
    if (renderer != nullptr) renderer->Begin();
    for (u8 i = 0; i < kSlots; ++i) {
        if (!IsShowing(i)) continue;
        if (advanceBeforeRender_[i]) {
            // Cleared only once the video can be shown, so a video still loading keeps its claim
            // to an untimed first frame.
            advanceBeforeRender_[i] = false;
            // Zero time: the player is advanced for its first frame without moving on in the
            // video.
            screenPlayers_[i]->Advance(0.0f);
        }
        // The returned bitmap is not needed; the call is made to bring the current frame into the
        // slot's bitmap.
        screenPlayers_[i]->GetBitmap();
    }
    if (renderer != nullptr) renderer->End();
}

void HudFeedbackFlash::Render() { GameConfigFlash::Render(); }

// One unfinished video holds the whole movie back, while an empty set does not.
bool HudFeedbackFlash::IsLoaded() {
    for (const auto& entry : screenBinks_) {
        if (!entry.second->IsLoaded()) return false;
    }
    return GameConfigFlash::IsLoaded();
}

// Calls MoviePlayer's version by name, past any override in between. Players and loaded videos
// stay, so a slot shows its old video until Advance starts the new one.
void HudFeedbackFlash::Reset() {
    QZCore::Scaleform::MoviePlayer::Reset();
    for (u8 i = 0; i < kSlots; ++i) {
        if (!defaultScreens_.empty()) {
            // The remainder keeps the index inside the list: with three names it is 0, 1 or 2.
            // Each slot draws on its own, so both may get the same video.
            PlayScreen(i, defaultScreens_[static_cast<size_t>(QZCore::Util::Rand()) % defaultScreens_.size()]);
        } else {
            // Replaces any pending name. Unless a loaded video has exactly this name, Advance
            // drops it and the slot stays as it is.
            PlayScreen(i, "No Default Found");
        }
    }
}

bool HudFeedbackFlash::LoadImageLoaderImage(const std::string& url, ImageInfo& info) {
    const size_t keyLength = std::strlen(LISTENER_KEY);
    if (url.compare(0, keyLength, LISTENER_KEY) != 0) return false;
    // The slot number as the movie writes it: decimal, octal after a leading 0, hexadecimal after 0x.
    const char* number = url.c_str() + keyLength;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would make a
    // good number look bad.
    errno = 0;
    const long slot = std::strtol(number, &end, 0);
    // Declines an address with no number after the prefix, or one too large for a long. Characters
    // after the number are ignored: "1" and "1a" both mean slot 1.
    if (end == number || errno != 0) return false;
    // Only the two slots have a screen.
    if (slot < 0 || slot >= static_cast<long>(kSlots) || screenBitmap_[slot] == nullptr) return false;
    info.isMemoryImage_ = true;
    // The bitmap still belongs to this object and stays the same until the destructor; only its
    // contents change from frame to frame.
    info.memImage_ = screenBitmap_[slot];
    info.targetWidth_ = 2 * kScreenWidth;
    info.targetHeight_ = 2 * kScreenHeight;
    return true;
}

}  // namespace FlashMovies
