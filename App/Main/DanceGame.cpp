/*
 * Runs one dance game from set-up to the final results as a state machine. FSMTick loads the
 * track, shows the versus and presenter screens, swaps the menu assets for the HUD files, ticks
 * the dance and handles pausing. TrackEnded then records the result, and ResultsDecision picks the
 * next track, round, tie-break or the end. The menu screens belong to the flow manager: a state
 * sends the flow somewhere, and a later state waits until it halts and reads the node it halted
 * on. The team and score managers carry the standings between tracks, while track_ lives for one
 * track.
 */
#include "App/Main/DanceGame.h"

#include <cstdio>

#include "App/DataTracking/DanceItemLists.h"
#include "App/Flash/AppFlashMovie.h"
#include "App/Flash/FlashManager.h"
#include "App/Flash/LoadingScreenFlash.h"
#include "App/Flow/FlowManager.h"
#include "App/Game/GameConfig.h"
#include "App/Game/HudController.h"
#include "App/Game/SnapshotManager.h"
#include "App/Main/DanceRules.h"
#include "App/Main/DanceTrack.h"
#include "App/Main/Globals.h"
#include "App/Main/UISpeechManager.h"
#include "App/Music/MusicManager.h"
#include "App/PlayerData/PlayerData.h"
#include "App/Render/ActiveRenderLayers.h"
#include "App/Scoring/ScoreTypes.h"
#include "App/Speech/SubtitleManager.h"
#include "App/Tracks/TrackConfig.h"
#include "App/Tracks/TrackManager.h"
#include "App/UIVideo/UIVideoManager.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Util/Random.h"

namespace App {

namespace {

const Render::RenderLayerPriority kLoadingScreenLayer = 11;

// Items of the "dance" list.
const u32 kComplete = 0;
const u32 kAnyoneComplete = 1;
const u32 kPlayers = 2;
const u32 kPlayedWithPimsa = 3;
const u32 kMode = 4;
const u32 kRounds = 5;
const u32 kRound = 6;
const u32 kLives = 7;
const u32 kTeamScoreDifference = 8;
const u32 kHour = 9;
const u32 kIconStrip = 10;
const u32 kScore = 11;
// Items of the "profile" list.
const u32 kHighestSurvivalScore = 21;

// The short accessors here dereference the globals unchecked, so the config, flow, Flash and item
// list managers must exist for as long as a dance game does.
Game::GameConfig& Config() { return *Globals::GameConfig(); }
Flow::FlowManager& Flow() { return *Flow::gFlowManager; }
FlashMovies::FlashManager& Screens() { return *Globals::FlashManager(); }

DataTracking::Item& DanceItem(u32 index) {
    return *Globals::ItemListManager()->GetList(DataTracking::ITEMLIST_DANCE)->GetItem(index);
}
DataTracking::ItemList& Profile() { return *Globals::ItemListManager()->GetList(DataTracking::ITEMLIST_PROFILE); }

// True only when the flow has stopped on this node; passing through it does not count.
bool HaltedOn(const char* node) { return Flow().IsHalted() && Flow().GetNodeName() == node; }

// Null when there is no player data, so callers test the result before they read preferences or
// progress.
PlayerData::SavedPlayer* SavedPlayer() {
    return PlayerData::gPlayerData ? PlayerData::gPlayerData->GetSavedPlayer() : nullptr;
}

void GoToFlow(const std::string& group, const std::string& node) {
    std::printf("game: flow to %s/%s\n", group.c_str(), node.c_str());
    Flow().GoTo(group, node);
}

}  // namespace

// The machine starts in kSetUpGame. The menus are still up at this point, so frontendAssetsLoaded_
// begins true and the first kReleaseMenuAssets does the release. The video and speech managers are
// borrowed and may be null.
DanceGame::DanceGame(Input::VisionSystemWrapper* visionSystem, Game::UIVideoManager* uiVideoManager,
                     Game::UISpeechManager* uiSpeechManager)
    : FiniteStateMachine(kSetUpGame),
      PauseState(),
      track_(nullptr),
      visionSystem_(visionSystem),
      playerWhoPaused(-1),
      m_LoadingScreen(nullptr),
      isFinished_(false),
      uiVideoManager_(uiVideoManager),
      uiSpeechManager_(uiSpeechManager),
      canPauseTimer(0.0f),
      frontendAssetsLoaded_(true) {
    Config().PreallocateBitmaps();
}

// The loading screen leaves the render layers before it is deleted, or the layer list would keep a
// dangling pointer. The "round" container holds the config's round snapshots and is removed before
// the config frees its bitmaps.
DanceGame::~DanceGame() {
    DeleteTrack();
    Game::HudController::UnloadFiles();
    if (m_LoadingScreen) {
        Globals::ActiveRenderLayers()->RemoveLayer(m_LoadingScreen);
        delete m_LoadingScreen;
    }
    Globals::SnapshotManager()->RemoveContainer("round");
    Config().DeallocateBitmaps();
}

// Finds a new press by comparing each port with its state at the previous call, so a held button
// counts once. With several new presses in one call the highest port wins: ports 0 and 2 together
// give 2. The result is -1 when there is none.
int DanceGame::PausedPressed() {
    int pressed = -1;
    for (int port = 0; port < 4; ++port) {
        const bool held = PlayerPressedPause(port);
        if (held && !PauseState[port]) pressed = port;
        PauseState[port] = held;
    }
    return pressed;
}

// Raises oneShotDontReturn along with the state change. The few places that assign currentState
// directly leave that flag alone.
void DanceGame::GoTo(u32 state) {
    currentState = state;
    oneShotDontReturn = true;
}

// Undoes kReleaseMenuAssets, and does nothing if the assets were not released, as on a quit from
// the first versus screen. The managers may not be ready on return, so kStartResults and
// kQuitToGameResults wait for them.
void DanceGame::RestoreMenuAssets() {
    if (frontendAssetsLoaded_) return;
    frontendAssetsLoaded_ = true;
    Screens().ReloadMenuBackground();
    if (uiVideoManager_) uiVideoManager_->AllocResources();
    if (uiSpeechManager_) uiSpeechManager_->AllocResources();
}

// Clearing the pointer makes a second call harmless, which matters because the destructor calls
// this again after a track has ended.
void DanceGame::DeleteTrack() {
    delete track_;
    track_ = nullptr;
}

// Returns 0 on every path; the next state is chosen through currentState, either directly or with
// GoTo. A state that only breaks is run again on a later tick, which is how the waiting states
// wait.
u32 DanceGame::FSMTick(u32 state, float dt) {
    Score::TeamManager& teams = Config().TeamManager();
    Score::ScoreManager& scores = Config().ScoreManager();
    const Score::Mode mode = teams.GetMode();
    switch (state) {
        case kSetUpGame: {
            // The menus halt for a dance only once a track is chosen.
            QZ_ASSERT_MSG(Config().TrackConfig() != nullptr, "A dance game started without a chosen track");
            teams.GenarateRounds();
            // Both lists are cleared before the items below are filled in, since a later reset
            // would wipe them.
            Globals::ItemListManager()->GetList(DataTracking::ITEMLIST_DANCE)->Reset();
            Globals::ItemListManager()->GetList(DataTracking::ITEMLIST_TRACK)->Reset();
            DanceItem(kPlayers).Set(teams.GetPlayerCount());
            DanceItem(kLives).Set(4);
            // Yes/no items in this list hold 1 for yes and -1 for no.
            DanceItem(kPlayedWithPimsa).Set(Config().TrackConfig()->IncludesPimsa() ? 1 : -1);
            // Stored one higher than the enum value, so a mode with value 0 is written as 1.
            DanceItem(kMode).Set(static_cast<s32>(mode) + 1);
            DanceItem(kRounds).Set(teams.GetRoundsCount());
            DanceItem(kRound).Set(1);
            DanceItem(kIconStrip).Set(SavedPlayer() && SavedPlayer()->GetPrefs().danceBar ? 1 : -1);
            Game::HudController::PreloadFiles();
            scores.SetSurvival(mode == Score::MODE_SURVIVAL);
            scores.SetMultiplayer(teams.GetPlayerCount() > 1);
            Globals::SnapshotManager()->AddContainer(
                new Game::SnapshotContainer("round", Config().GetRoundSnapshots()));
            // The cast gives null if the movie is of another class or was not created; the later
            // states therefore test m_LoadingScreen and carry on without it.
            m_LoadingScreen = dynamic_cast<FlashMovies::LoadingScreenFlash*>(
                Screens().CreateFlashMovie(Config().GetPlayerCount() == 1 ? "loading.swf" : "loadingmulti.swf"));
            if (m_LoadingScreen) Globals::ActiveRenderLayers()->AddLayer(m_LoadingScreen, kLoadingScreenLayer);
            Screens().ShowNotification(FlashMovies::FMN_LOADING, 0);
            std::printf("game: %u players, mode %u, %u rounds, \"%s\" (%s)\n", teams.GetPlayerCount(),
                        static_cast<u32>(mode), teams.GetRoundsCount(), Config().TrackConfig()->GetName().c_str(),
                        Config().IsLongTrack() ? "long" : "short");
            GoTo(kLoadTrack);
            break;
        }
        case kReloadStatsAndLoadTrack:
            if (m_LoadingScreen) m_LoadingScreen->ReloadStats();
            // The body of kLoadTrack runs at once.
            [[fallthrough]];
        case kLoadTrack:
            if (m_LoadingScreen && !m_LoadingScreen->IsLoaded()) {
                // Coming from kReloadStatsAndLoadTrack, this makes the wait continue in
                // kLoadTrack, so the stats are reloaded once and not on each tick.
                currentState = kLoadTrack;
                break;
            }
            // The old pointer is overwritten, so track_ must be null here. The constructor,
            // TrackEnded and the quit branches see to that on the paths that lead to this state.
            track_ = createTrack();
            Globals::TrackManager()->FlushCovers();
            Globals::MusicManager()->Stop();
            if (m_LoadingScreen) {
                m_LoadingScreen->renderThisFrame = false;
                m_LoadingScreen->SetBackgroundAlpha(0.0f);
                m_LoadingScreen->ScaleToDevice(1280, 720);
                m_LoadingScreen->Advance(0.0f);
            }
            Screens().HideNotification(FlashMovies::FMN_LOADING, 0);
            GoTo(kStartVersus);
            break;
        case kStartVersus:
            // Several players outside survival get the versus screens. Others go straight to the
            // "Halt" node of the same group, so kWaitVersus can wait and pop the group in both
            // cases.
            if (Config().GetPlayerCount() > 1 && mode != Score::MODE_SURVIVAL) {
                std::printf("game: flow to group VS\n");
                Flow().GoToGroup("VS");
                Screens().ShowCursor();
            } else {
                GoToFlow("VS", "Halt");
            }
            GoTo(kWaitVersus);
            break;
        case kWaitVersus:
            if (Screens().IsLoading() || !Flow().IsHalted()) break;
            // On a quit the VS group stays on the flow stack; kQuitToGameResults pops it.
            if (HaltedOn("Quit")) {
                DeleteTrack();
                RestoreMenuAssets();
                Globals::TrackManager()->CacheCovers();
                GoTo(kQuitToGameResults);
                break;
            }
            Screens().HideCursor();
            Flow().POPGroup();
            // The presenter is skipped when there is no loading screen or its part is already
            // done.
            if (!m_LoadingScreen || m_LoadingScreen->IsPimsaDone()) {
                Screens().UnloadMenuBackground();
                if (m_LoadingScreen) m_LoadingScreen->SetState(1);
                GoTo(kReleaseMenuAssets);
            } else {
                GoTo(kStartPresenter);
            }
            break;
        case kStartPresenter:
            if (m_LoadingScreen) {
                m_LoadingScreen->Reset();
                m_LoadingScreen->renderThisFrame = true;
                m_LoadingScreen->PlayPimsa();
            }
            GoTo(kPlayPresenter);
            break;
        case kPlayPresenter:
            if (m_LoadingScreen) m_LoadingScreen->Advance(dt);
            if (!m_LoadingScreen || m_LoadingScreen->IsPimsaDone()) {
                Screens().UnloadMenuBackground();
                if (m_LoadingScreen) m_LoadingScreen->SetState(1);
                GoTo(kReleaseMenuAssets);
            }
            break;
        case kReleaseMenuAssets:
            if (m_LoadingScreen) m_LoadingScreen->renderThisFrame = true;
            Screens().HideCursor();
            // The flag keeps the release to once per load. When survival goes on to another track
            // the menu assets are still out, and this block is passed over.
            if (frontendAssetsLoaded_) {
                frontendAssetsLoaded_ = false;
                Screens().UnloadMenuBackground();
                if (uiVideoManager_) uiVideoManager_->ReleaseResources();
                if (uiSpeechManager_) uiSpeechManager_->ReleaseResources();
            }
            GoTo(kWaitHudFiles);
            break;
        case kWaitHudFiles:
            if (m_LoadingScreen) m_LoadingScreen->Advance(dt);
            // These are the files that kSetUpGame began to preload; the dance does not start
            // without them.
            if (Game::HudController::AreFilesLoaded()) GoTo(kDancing);
            break;
        case kDancing:
            // The track is ticked before it has loaded as well, and the loading screen keeps
            // advancing until IsLoaded turns true.
            track_->ObjectTick(dt);
            if (track_->IsLoaded()) {
                if (m_LoadingScreen) {
                    Globals::SubtitleManager()->SetInGame(true);
                    m_LoadingScreen->renderThisFrame = false;
                }
            } else if (m_LoadingScreen) {
                m_LoadingScreen->Advance(dt);
            }
            if (track_->isFinished()) {
                // TrackEnded deletes track_, so the state must be left at once; the pause code
                // below would use a dead or null pointer.
                TrackEnded();
                break;
            }
            if (canPauseTimer > 0.0f) canPauseTimer -= dt;
            // The ports are read only when a pause is allowed, so PauseState keeps what it held at
            // the last such read.
            if (track_->CanPause() && canPauseTimer <= 0.0f) {
                playerWhoPaused = PausedPressed();
                // A press on a port beyond the player count is ignored: with two players, port 2
                // fails 2 < 2.
                if (playerWhoPaused != -1 && playerWhoPaused < teams.GetPlayerCount()) GoTo(kPause);
            }
            break;
        case kPause:
            std::printf("game: paused by port %d\n", playerWhoPaused);
            canPauseTimer = 3.5f;
            Globals::SubtitleManager()->SetInGame(false);
            // Pausing costs a life in survival, taken from the port that pressed.
            if (mode == Score::MODE_SURVIVAL) track_->LoseLife(static_cast<u8>(playerWhoPaused));
            track_->Pause();
            track_->PauseAudio();
            Flow().GoToGroup("Pause");
            Screens().ShowCursor();
            currentState = kPauseMenu;
            break;
        case kPauseMenu:
            if (canPauseTimer > 0.0f) canPauseTimer -= dt;
            if (Screens().IsLoading() || !Flow().IsHalted()) break;
            // Here too the group is left on the stack, for kQuitToGameResults to pop.
            if (HaltedOn("Quit")) {
                std::printf("game: quit from the pause menu\n");
                DeleteTrack();
                RestoreMenuAssets();
                Globals::TrackManager()->CacheCovers();
                GoTo(kQuitToGameResults);
            } else if (HaltedOn("Calibrate")) {
                // The Pause group is popped for the calibration, and kCalibrating enters it again
                // afterwards, so the flow stack stays balanced however often the player
                // calibrates.
                track_->EnterCalibration(true, static_cast<unsigned long>(playerWhoPaused), true);
                Screens().HideCursor();
                Flow().POPGroup();
                GoTo(kCalibrating);
            } else {
                std::printf("game: resumed\n");
                Globals::SubtitleManager()->SetInGame(true);
                Screens().HideCursor();
                // The music level and vanity mode are read afresh, so values changed during the
                // pause apply as soon as the dance resumes.
                track_->SetMusicLevel(Globals::MusicManager()->GetLevel());
                const u8 vanity = SavedPlayer() ? SavedPlayer()->GetPrefs().vanityMode : 0;
                track_->SetPlayerVisibility(0, vanity);
                track_->SetPlayerVisibility(1, vanity);
                track_->UnpauseAudio();
                Flow().POPGroup();
                // Resuming replaces what is left of the 3.5 set on pausing, so the next pause
                // needs 1.0 of dt to pass in kDancing.
                canPauseTimer = 1.0f;
                currentState = kDancing;
            }
            break;
        case kCalibrating:
            track_->ObjectTick(dt);
            if (track_->StillCalibrating()) break;
            canPauseTimer = 3.5f;
            Flow().GoToGroup("Pause");
            Screens().ShowCursor();
            GoTo(kPauseMenu);
            break;
        case kRestoreMenuAssets:
            RestoreMenuAssets();
            GoTo(kStartResults);
            break;
        case kStartResults:
            // RestoreMenuAssets has only just asked for these resources, so the results wait until
            // the movies and both managers are ready. A null manager counts as ready.
            if (Screens().IsLoading() || (uiVideoManager_ && !uiVideoManager_->IsReady()) ||
                (uiSpeechManager_ && !uiSpeechManager_->IsReady()))
                break;
            Screens().ShowCursor();
            Screens().SetMenuBackground(FlashMovies::FMBG_CAM_A);
            Flow().GoToNode("Results");
            GoTo(kResults);
            break;
        case kResults:
            if (Flow().IsHalted()) ResultsDecision();
            break;
        case kStartTrackSelect:
            Globals::TrackManager()->CacheCovers();
            Flow().GoToNode("TrackSelectGame");
            GoTo(kWaitTrackSelect);
            break;
        case kWaitTrackSelect:
            if (!Flow().IsHalted()) break;
            // The covers are cached just for the selection screen and dropped again once a track
            // is chosen.
            Globals::TrackManager()->FlushCovers();
            GoTo(kLoadTrack);
            break;
        case kStartRoundResults:
            Flow().GoToGroup("Results_Round");
            GoTo(kWaitRoundResults);
            break;
        case kWaitRoundResults:
            if (!Flow().IsHalted()) break;
            Flow().POPGroup();
            GoTo(kStartTrackSelect);
            break;
        case kQuitToGameResults:
            if (Screens().IsLoading() || (uiVideoManager_ && !uiVideoManager_->IsReady()) ||
                (uiSpeechManager_ && !uiSpeechManager_->IsReady()))
                break;
            // A quit can come from either group, and whichever is still open is popped before the
            // results group is entered.
            if (Flow().GetGroupName() == "Pause" || Flow().GetGroupName() == "VS") Flow().POPGroup();
            GoToFlow("Results_Game", mode == Score::MODE_TEAM || mode == Score::MODE_VS ? "PlayAgainMulti" : "Root");
            Screens().ShowCursor();
            Screens().SetMenuBackground(FlashMovies::FMBG_CAM_A);
            GoTo(kWaitGameResults);
            break;
        case kStartGameResults:
            GoToFlow("Results_Game", DanceRules::EndOfGameNode(mode, Config().GetPlayerCount()));
            GoTo(kWaitGameResults);
            break;
        case kWaitGameResults: {
            if (!Flow().IsHalted()) break;
            // The completion marks and scores are cleared only after the results flow has halted,
            // so its screens could still read them.
            DanceItem(kAnyoneComplete).Set(-1);
            if (teams.IsPlayerInGame(0)) DanceItem(kComplete).Set(-1);
            scores.Reset();
            scores.SetSurvival(mode == Score::MODE_SURVIVAL);
            if (HaltedOn("PlayTrackAgain")) {
                std::printf("game: the same track again\n");
                Globals::TrackManager()->FlushCovers();
                Flow().POPGroup();
                // A replay resets just the track and keeps this game object; the other choices
                // reset the whole dance and finish the game.
                teams.ResetTrack();
                GoTo(kReloadStatsAndLoadTrack);
                break;
            }
            teams.ResetDance();
            if (HaltedOn("NewTrack")) {
                Flow().POPGroup();
                Flow().GoToNode("TrackSelect");
            } else {
                Flow().POPGroup();
                Flow().POPGroup();
            }
            std::printf("game: over\n");
            isFinished_ = true;
            // kGameOver has no case of its own, so further ticks do nothing while the owner sees
            // isFinished_.
            GoTo(kGameOver);
            break;
        }
        case kTieBreak:
            GoTo(kTieBreakStep2);
            break;
        case kTieBreakStep2:
            GoTo(kTieBreakStep3);
            break;
        case kTieBreakStep3:
            GoTo(kLoadTrack);
            break;
        default:
            break;
    }
    return 0;
}

// Settles a finished dance. The order matters: what is needed from track_ is read first, then the
// track is deleted, survival moves on, the scores are finalised, and the rank is recorded from the
// final scores.
void DanceGame::TrackEnded() {
    Score::TeamManager& teams = Config().TeamManager();
    Score::ScoreManager& scores = Config().ScoreManager();
    // This is the chosen track's configuration, not track_, and it is still used after
    // DeleteTrack.
    Tracks::TrackConfig* track = Config().TrackConfig();
    DanceRules::TrackEnd end;
    end.uid = track->GetUid();
    end.longVersion = Config().IsLongTrack();
    end.includesPimsa = track->IncludesPimsa();
    end.secondsDanced = track_->GetTimeElapsed();
    PlayerData::SavedPlayer* saved = SavedPlayer();
    // Progress is saved for player 0 alone, and not for a lost survival run. It is decided here,
    // before NextTrack and FinaliseDance change the managers.
    const bool progress = saved && teams.IsPlayerInTrack(0) && !scores.HasLostSurvival();
    const Tracks::TrackStyle style = track->GetTrackStyle();
    if (progress) {
        DanceRules::RecordTrackPlayed(end, saved->GetProgress(), Profile());
        DanceItem(kRound).Set(teams.GetCurrentTrack() + 1);
    }
    DeleteTrack();
    const bool survival = teams.GetMode() == Score::MODE_SURVIVAL;
    bool goesOn = false;
    if (survival && !scores.HasLostSurvival()) {
        // Survival advances here and the other modes in ResultsDecision, so a track is counted
        // once. The end is tested after the advance.
        teams.NextTrack();
        goesOn = !teams.IsEndOfGame();
    }
    scores.FinaliseDance();
    for (u8 slot = 0; slot < 2; ++slot) {
        const Score::DanceScoreData& result = scores.GetLastDanceScoreData(slot);
        // A negative activePlayer marks a slot nobody danced in.
        if (result.activePlayer < 0) continue;
        std::printf("game: player %d dance score %u, total %u, rank %s\n", result.activePlayer, result.danceScore,
                    result.totalScore, Score::RankName(result.rank_));
    }
    if (progress) {
        // Player 0 may have danced in either slot: if slot 0 holds player 1, the rank is taken
        // from slot 1.
        const u8 slot = scores.GetLastDanceScoreData(0).activePlayer == 0 ? 0 : 1;
        DanceRules::RecordRank(scores.GetLastDanceScoreData(slot).rank_, end, style, saved->GetProgress(), Profile());
    }
    Globals::SubtitleManager()->SetInGame(false);
    if (goesOn) {
        scores.ResetDance();
        scores.NextSurvivalTrack();
        std::vector<Tracks::TrackConfig*> sameStyle;
        Globals::TrackManager()->GetStyle(track->GetStyle(), sameStyle);
        Config().SetTrack(DanceRules::NextSurvivalTrack(sameStyle, track, QZCore::Util::Rand()));
        std::printf("game: survival goes on with \"%s\"\n", Config().TrackConfig()->GetName().c_str());
        // The track is made here because kStartVersus comes after kLoadTrack, the state that
        // otherwise creates it. SetTrack has to come first so that the new choice is the
        // configured one.
        track_ = createTrack();
        currentState = kStartVersus;
    } else {
        GoTo(kRestoreMenuAssets);
    }
}

// Called from kResults each time the flow halts. The two early returns leave the state as it is,
// so the next halt comes back here.
void DanceGame::ResultsDecision() {
    Score::TeamManager& teams = Config().TeamManager();
    Score::ScoreManager& scores = Config().ScoreManager();
    const Score::Mode mode = teams.GetMode();
    // With a second dancer the results are shown twice. The first halt switches the scoring player
    // from 0 to 1 and replays the node; at the second this test fails and the decision goes on.
    if (Config().GetPlayerCount() > 1 && scores.GetScoringPlayer() == 0 && teams.GetRightPlayer() != -1) {
        scores.SetScoringPlayer(1);
        Flow().GoToNode("Results");
        return;
    }
    if (HaltedOn("LeaderboardHalt")) {
        Flow().GoToNode("Top10");
        return;
    }
    // Read before ResetDance, so the answer cannot depend on what the reset clears.
    const bool lost = scores.HasLostSurvival();
    scores.ResetDance();
    if (mode != Score::MODE_SURVIVAL) teams.NextTrack();
    if (teams.IsEndOfGame() || lost) {
        bool tied = false;
        // Survival and a solo dance cannot tie; team and versus modes are checked whatever the
        // player count.
        if (mode != Score::MODE_SURVIVAL &&
            (mode == Score::MODE_TEAM || mode == Score::MODE_VS || teams.GetPlayerCount() != 1)) {
            const std::vector<std::pair<u8, u32>> totals = scores.GetTeamScores(teams.GetPlayers());
            const std::vector<u8> tiedTeams = DanceRules::TiedTeams(totals);
            if (!tiedTeams.empty()) {
                // The extra round is for the tied teams only, and it sends the game to kTieBreak
                // instead of the final results.
                teams.AddTiedRound(tiedTeams);
                tied = true;
            }
        }
        // Only a strictly higher score replaces the record: 5000 against a stored 5000 changes
        // nothing, 5001 is written.
        if (mode == Score::MODE_SURVIVAL && teams.IsPlayerInGame(0) &&
            static_cast<s32>(scores.GetDanceScore(0)) > Profile().GetItem(kHighestSurvivalScore)->Get()) {
            Profile().GetItem(kHighestSurvivalScore)->Set(static_cast<s32>(scores.GetDanceScore(0)));
        }
        if (tied) {
            std::printf("game: tied, a tie-break round\n");
            GoTo(kTieBreak);
        } else {
            DanceItem(kAnyoneComplete).Set(1);
            if (teams.GetPlayerCount() > 1) {
                const std::vector<std::pair<u8, u32>> totals = scores.GetTeamScores(teams.GetPlayers());
                // The first total minus the last: 12000 and 9500 give 2500. No totals give 0.
                DanceItem(kTeamScoreDifference)
                    .Set(totals.empty() ? 0 : static_cast<s32>(totals.front().second - totals.back().second));
            }
            if (teams.IsPlayerInGame(0)) {
                DanceItem(kComplete).Set(1);
                DanceItem(kHour).Set(PlayerData::SavedPlayer::GetSystemHour(*Globals::App()->GetTimer()));
                DanceItem(kScore).Set(static_cast<s32>(scores.GetDanceScore(0)));
            }
            GoTo(kStartGameResults);
        }
    } else if (teams.IsEndOfRound()) {
        // The flag is cleared before the round results, otherwise the next decision could still
        // see the round as ended.
        teams.ResetRoundFlag();
        GoTo(kStartRoundResults);
    } else if (mode == Score::MODE_TEAM || mode == Score::MODE_VS) {
        GoTo(kStartTrackSelect);
    } else {
        GoTo(kLoadTrack);
    }
    // Reached once per decision, after the records above are updated; the early returns ask for no
    // save.
    if (PlayerData::gPlayerData) PlayerData::gPlayerData->RequestSave();
}

}  // namespace App
