/*
 * Runs one dance as a state machine: start the loads (1), build what needs the loaded choreography
 * (2), wait for the effects, icons and photos (3), calibrate (4), start (5), dance (6), wait for
 * the fade (7), tear down (8). While dancing, the video's current frame is the clock: remote
 * readings enter the trackers under it, the score manager reads the trackers, and the HUD, photos,
 * backdrops and icons follow. Slot 0 is the team manager's left player and slot 1 the right one; a
 * right player of -1 means a single dancer. The objects created along the way belong to the track
 * and go in ShutdownDance, called by state 8 or by the destructor.
 */
#include "App/Main/DanceTrack.h"

#include <cstdio>

#include "App/DataTracking/DanceItemLists.h"
#include "App/File/AppFileSystem.h"
#include "App/Flash/FlashManager.h"
#include "App/Game/CustomDancerRenderer.h"
#include "App/Game/DancerAtlasRenderer.h"
#include "App/Game/GameConfig.h"
#include "App/Flash/HudFlash.h"
#include "App/Game/HudController.h"
#include "App/Game/PoseSnapshot.h"
#include "App/Game/PreRenderLayer.h"
#include "App/IconStrip/IconStrip.h"
#include "App/Input/GameControllerManagerWii.h"
#include "App/Language/Language.h"
#include "App/Main/DanceRules.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/PlayerData.h"
#include "App/Scoring/ScoreLine.h"
#include "App/Speech/TriggerSpeechPlayer.h"
#include "App/StageEffects/StageEffects.h"
#include "App/Tracks/TrackConfig.h"
#include "App/Tracks/TrackManager.h"
#include "App/VornProjects/Project.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Graphics/IBinkToBitmapPlayer.h"
#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Input/IAccelerometer.h"
#include "Core/CrossPlat/Input/IGyroscope.h"
#include "Core/CrossPlat/Input/IInputDevices.h"
#include "Core/CrossPlat/Input/IWiiRemote.h"
#include "Core/CrossPlat/Thread/Thread.h"

namespace App {

namespace {

// How many video frames before the first icon the countdown is due: with a first icon at frame 200
// it is asked for from frame 125 on.
const s32 kCountdownFrames = 75;

// Dereferenced without a test, so the game configuration must exist whenever this track is ticked.
Game::GameConfig& Config() { return *Globals::GameConfig(); }

// The name of a player's profile; empty without one.
std::string PlayerName(s8 player) {
    // -1 stands for no player and has to be caught before the cast, which would turn it into
    // 4294967295.
    if (player < 0 || PlayerData::gPlayerData == nullptr) return std::string();
    PlayerData::BasePlayer* p = PlayerData::gPlayerData->GetPlayer(static_cast<u32>(player));
    return p ? std::string(p->GetProfile().userName) : std::string();
}

void SetPortMode(u32 port, GameInput::ControllerMode mode) {
    if (GameInput::GameControllerManagerWii* controllers = Globals::ControllerManager())
        controllers->SetControllerActive(port, mode);
}

}  // namespace

// Nothing is loaded yet: the base is given 1, the state in which FSMTick calls InitialiseDance.
// The pointers start null so that ShutdownDance can run on a track that was never ticked. A short
// end of -1 means no cut, and a motion frame of -1 means that no record has been begun.
DanceTrack::DanceTrack(Input::VisionSystemWrapper* visionSystem)
    : FiniteStateMachine(1),
      visionSystem_(visionSystem),
      m_stageEffects(nullptr),
      m_DanceVornProject(nullptr),
      m_DanceMoviePlayer(nullptr),
      m_DancerAtlasRender(nullptr),
      pBinkRenderingLayer(nullptr),
      m_PoseSnapshots(nullptr),
      m_IconStrip(nullptr),
      shortDanceEndFrame_(-1),
      danceEndFrame_(0),
      isFinished_(false),
      hudController_(nullptr),
      timeElapsed_(0.0f),
      speechPlayer_(nullptr),
      calibrationFromPause_(false),
      isCalibrating_(false),
      danceReady_(false),
      motionRecord_(nullptr),
      motionFrame_(-1),
      printedParts_(),
      printedMoves_() {}

DanceTrack::~DanceTrack() {
    // State 8 sets isFinished_ after its own ShutdownDance; only a dance left before that is torn
    // down here.
    if (!isFinished_) ShutdownDance();
}

// The result of StartCalibration is not used here: with `enterState` the machine goes to state 4
// either way and leaves it when UpdateCalibration returns true.
void DanceTrack::EnterCalibration(bool fromPause, unsigned long, bool enterState) {
    calibrationFromPause_ = fromPause;
    // Paired with the DecSecondCursorRef in state 4, which calibrationFromPause_ selects; the
    // count must go up and down together.
    if (fromPause) Globals::FlashManager()->IncSecondCursorRef();
    if (enterState) currentState = 4;
    // One calibration for every dancing player: the calibration itself goes through the sides.
    StartCalibration(static_cast<unsigned long>(-1));
}

void DanceTrack::SetMusicLevel(float level) {
    if (m_DanceMoviePlayer) m_DanceMoviePlayer->SetLevel(level);
}

void DanceTrack::PauseAudio() {
    if (speechPlayer_) speechPlayer_->Pause();
    if (hudController_) hudController_->Pause();
}

void DanceTrack::UnpauseAudio() {
    if (speechPlayer_) speechPlayer_->Unpause();
    if (hudController_) hudController_->Unpause();
}

// Each case sets currentState itself and the returned value is always 0. A state that still waits
// for something leaves currentState alone, so the next call asks again.
u32 DanceTrack::FSMTick(u32 state, float dt) {
    Score::ScoreManager& scores = Config().ScoreManager();
    Score::TeamManager& teams = Config().TeamManager();
    switch (state) {
        case 1:
            InitialiseDance();
            currentState = 2;
            break;
        case 2:
            // The call that first returns true has just built the trackers and the drawing, so
            // from here on the project is loaded and SetPoses can be given it.
            if (IsDanceReady()) {
                const Tracks::TrackConfig& track = *Config().TrackConfig();
                scores.SetActivePlayers(teams.GetLeftPlayer(), teams.GetRightPlayer());
                scores.SetRanks(Globals::TrackManager()->GetConfig().GetRanks(), track.GetRanks(),
                                track.GetMaxScore(Config().IsLongTrack()));
                scores.SetPoses(m_DanceVornProject);
                hudController_->SetPlayerName(0, PlayerName(teams.GetLeftPlayer()).c_str());
                if (teams.GetRightPlayer() != -1) {
                    hudController_->Show(1);
                    hudController_->SetPlayerName(1, PlayerName(teams.GetRightPlayer()).c_str());
                } else {
                    hudController_->Hide(1);
                    hudController_->SetPlayerName(1, "");
                }
                scores.InitHud(hudController_);
                currentState = 3;
            }
            break;
        case 3:
            // Asked for again on each tick spent in this state, not once per dance.
            if (GameInput::GameControllerManagerWii* controllers = Globals::ControllerManager())
                controllers->ActivateMPlus(static_cast<u32>(-1));
            // IsDanceReady creates these three at its end and they load on their own. State 5
            // calls Begin on each of them, so it must not be reached before all three are loaded.
            if (m_stageEffects->IsLoaded() && m_IconStrip->IsLoaded() && m_PoseSnapshots->IsLoaded()) {
                calibrationFromPause_ = false;
                // When no calibration is needed, state 4 is skipped and the dance starts directly.
                currentState = StartCalibration(static_cast<unsigned long>(-1)) ? 4 : 5;
            }
            break;
        case 4:
            // Set here on each tick because state 4 has two entrances, state 3 and
            // EnterCalibration, and neither sets the flag.
            isCalibrating_ = true;
            if (UpdateCalibration(dt)) {
                isCalibrating_ = false;
                // After a calibration from the pause menu the dance is already under way: going
                // through state 5 would start the music and call the Begin methods a second time.
                if (calibrationFromPause_) {
                    Globals::FlashManager()->DecSecondCursorRef();
                    currentState = 6;
                } else {
                    currentState = 5;
                    oneShotDontReturn = true;
                }
            }
            break;
        case 5:
            std::printf("dance: \"%s\" starts, %s version, dance end frame %d\n",
                        Config().TrackConfig()->GetName().c_str(), Config().IsLongTrack() ? "long" : "short",
                        danceEndFrame_);
            StartMusic();
            m_IconStrip->Begin();
            m_PoseSnapshots->Begin(hudController_->GetHUDFlash());
            m_stageEffects->Begin();
            currentState = 6;
            oneShotDontReturn = true;
            break;
        case 6:
            // When DanceFrame returns true it has already asked for the fade to black, the
            // notification state 7 waits for.
            if (DanceFrame(dt)) currentState = 7;
            break;
        case 7:
            // The dance's objects are kept until the fade is reported visible, since ShutdownDance
            // deletes what draws the scene.
            if (Globals::FlashManager()->IsNotificationVisible(FlashMovies::FMN_FADE_TO_BLACK, 0)) currentState = 8;
            break;
        case 8:
            // EndMusic comes before ShutdownDance so that the derived class's hook still finds the
            // movie player. The state stays 8 afterwards: the owner learns from isFinished() that
            // the track is over.
            EndMusic();
            ShutdownDance();
            isFinished_ = true;
            Globals::FlashManager()->HideNotification(FlashMovies::FMN_FADE_TO_BLACK, 0);
            break;
        default:
            break;
    }
    return 0;
}

// One frame in a fixed order: tick the drawing, HUD and speech, feed the trackers, score what they
// found, move the visuals on, then test for the end. On the frame that ends the track, the last
// results are scored and the closing text is shown before true is returned.
bool DanceTrack::DanceFrame(float dt) {
    Score::ScoreManager& scores = Config().ScoreManager();
    m_DancerAtlasRender->Tick(dt);
    hudController_->Tick(dt);
    InProgressCalibration(dt);
    speechPlayer_->Tick(dt, -1);
    timeElapsed_ += dt;
    // The frame is read twice. This one stamps the remote readings and serves the progress bar and
    // the end tests; the second, read after the inputs are in, goes to the scoring and the
    // visuals.
    const s32 frameA = static_cast<s32>(m_DanceMoviePlayer->GetCurrentFrame());
    // Holds on every frame from that point on, so StartCountdown is called repeatedly. With a
    // first icon at frame 50 the limit is -25 and the countdown is asked for from the first frame.
    if (frameA >= m_IconStrip->GetFirstIconFrame() - kCountdownFrames) hudController_->StartCountdown();

    // No camera on this console: a slot without a remote goes through the tracker's road without one.
    QZCore::Input::IInputDevices* input = Globals::App()->GetInputDevices();
    // With one dancer the second remote is not read at all and remotes[1] stays null.
    const int slots = Config().TeamManager().GetRightPlayer() != -1 ? 2 : 1;
    const QZCore::Input::IWiiRemote* remotes[2] = {nullptr, nullptr};
    for (int slot = 0; slot < slots; ++slot) {
        const QZCore::Input::IWiiRemote* remote = input ? input->GetWiiRemote(static_cast<u32>(slot)) : nullptr;
        remotes[slot] = remote;
        if (remote) {
            danceTracker.AddInputs(slot, frameA, remote);
        } else {
            danceTracker.AddInputs(slot, frameA, nullptr, nullptr, nullptr);
        }
    }

    if (input && input->IsRecordingMotion()) {
        // Kept so that the last line can still be written from ShutdownDance, outside a dance
        // frame.
        motionRecord_ = input;
        RecordMotion(frameA, slots, remotes, dt);
    }

    const s32 frameB = static_cast<s32>(m_DanceMoviePlayer->GetCurrentFrame());
    // Must be read before scores.Update, which is given the speech player and can start a line;
    // PrintNewCommentary compares the two moments.
    const bool wasSpeaking = speechPlayer_->IsSourcePlaying();
    scores.Update(danceTracker, hudController_, speechPlayer_, frameB, dt);
    PrintNewScores();
    PrintNewCommentary(wasSpeaking);
    m_PoseSnapshots->Update(dt, frameB);
    m_stageEffects->Update(dt, frameB);
    m_IconStrip->Update(dt, frameB);
    hudController_->SetTrackProgress(DanceRules::TrackProgress(frameA, danceEndFrame_));

    const bool survival = Config().TeamManager().GetMode() == Score::MODE_SURVIVAL;
    std::string text;
    // The order decides which text wins: a survival game lost on the frame where the video ends
    // still closes as completed, and a loss goes before the short version's end. The test for a
    // short end above 0 is needed because a long dance holds -1, which every frame would pass. A
    // lost game does not finalise the last rep.
    if (m_DanceMoviePlayer->IsFinished()) {
        danceTracker.FinaliseLastRep();
        text = DanceRules::CompletedText(survival);
    } else if (scores.HasLostSurvival()) {
        text = SurvivalLostText();
    } else if (shortDanceEndFrame_ > 0 && frameA >= shortDanceEndFrame_) {
        danceTracker.FinaliseLastRep();
        text = DanceRules::CompletedText(survival);
    } else {
        return false;
    }
    // What the last rep closed is scored before the track ends, as the replay tool scores it.
    scores.Update(danceTracker, hudController_, speechPlayer_, frameB, dt);
    // RecordMotion writes a line only when the next frame arrives, and after this one none will.
    FlushMotionLine();
    PrintNewScores();
    std::printf("dance: ends at frame %d after %.1f s: %s\n", frameA, static_cast<double>(timeElapsed_),
                text.c_str());
    Globals::FlashManager()->ShowNotification(FlashMovies::FMN_FADE_TO_BLACK, text, 0);
    return true;
}

// Slot 0 holds the left player's lives and slot 1 the right player's, the same order as the names;
// swapping only one pair would name the loser as the winner.
std::string DanceTrack::SurvivalLostText() const {
    const Score::ScoreManager& scores = Config().ScoreManager();
    const Score::TeamManager& teams = Config().TeamManager();
    return DanceRules::SurvivalLostText(Config().GetPlayerCount(), scores.GetLives(0), scores.GetLives(1),
                                        Globals::Language()->GetIngameString("LABEL.PLAYERWINS"),
                                        PlayerName(teams.GetLeftPlayer()), PlayerName(teams.GetRightPlayer()));
}

// The counters in printedParts_ and printedMoves_ last for the whole dance: with 3 parts printed
// and 5 now scored, parts 3 and 4 are printed and the counter stands at 5. DanceFrame calls this
// after each scoring, including the extra one at the end.
void DanceTrack::PrintNewScores() {
    const Score::ScoreManager& scores = Config().ScoreManager();
    for (u8 slot = 0; slot < 2; ++slot) {
        const Score::ScoreManager::ActiveScoreData& data = scores.GetActiveScoreData(slot);
        if (data.activePlayer < 0) continue;
        for (; printedParts_[slot] < data.partScores.size(); ++printedParts_[slot]) {
            const size_t p = printedParts_[slot];
            std::printf("dance: slot %u %s\n", slot,
                        Score::ScoreLine(static_cast<u32>(p), data.partScores[p], data.lastHUDScore).c_str());
        }
        const std::vector<InputTracker::MoveLookup>& moves = danceTracker.AllMoves(slot);
        // A move's line needs both its score and the tracker's lookup, which names its parts. A
        // move that has only one of them yet is left for a later call.
        for (; printedMoves_[slot] < data.moveScores.size() && printedMoves_[slot] < moves.size();
             ++printedMoves_[slot]) {
            const size_t m = printedMoves_[slot];
            // The dance score is the total at the time of printing, so moves printed in one call
            // show the same total.
            std::printf("dance: slot %u %s\n", slot,
                        Score::ScoreLine(static_cast<u32>(m), moves[m].partIndexes_, data.moveScores[m],
                                         scores.GetScoreData(static_cast<u8>(data.activePlayer)).danceScore)
                            .c_str());
        }
    }
}

void DanceTrack::PrintNewCommentary(bool wasSpeaking) {
    if (!speechPlayer_->IsSourcePlaying()) return;
    // A line asked for cuts the one that plays: a new line is a line that starts or another key.
    const std::string& line = speechPlayer_->GetSourceTag().filename;
    // The same line played again after a silence is printed again, as wasSpeaking is then false;
    // the same line asked for while it still plays is not.
    if (wasSpeaking && line == spokenLine_) return;
    spokenLine_ = line;
    std::printf("speech: commentary line %s plays, %.1f s into the dance\n", line.c_str(),
                static_cast<double>(timeElapsed_));
}

namespace {

// A reading as the motion file writes it: "ax,ay,az", with ",wx,wy,wz" when a MotionPlus reports, or "-".
std::string MotionReading(const QZCore::Input::IWiiRemote* remote) {
    // The dash keeps the tick's place, so a slot without a remote still gives one reading per
    // tick.
    if (!remote) return "-";
    const QZCore::Math::Vector3<float> a = remote->GetAccelerometer()->GetValue();
    char text[160];
    // Tested on each reading, so a line can hold readings of three and of six numbers side by
    // side.
    if (const QZCore::Input::IGyroscope* gyro = remote->GetMotionPlus()) {
        const QZCore::Math::Vector3<float> w = gyro->GetValue();
        // Nine significant digits let a 32-bit float be read back as exactly the same value. Six
        // such numbers of up to 15 characters with five commas make 95, well within the buffer.
        std::snprintf(text, sizeof(text), "%.9g,%.9g,%.9g,%.9g,%.9g,%.9g", a.x, a.y, a.z, w.x, w.y, w.z);
    } else {
        std::snprintf(text, sizeof(text), "%.9g,%.9g,%.9g", a.x, a.y, a.z);
    }
    return text;
}

}  // namespace

// Several ticks can fall on one video frame, so readings are gathered per slot and written when
// the frame changes. Ticks r1 and r2 on frame 10 and r3 on frame 11 give the line "10 r1 r2" when
// r3 arrives, with r3 kept for the next line; a second slot follows after a bar, as in "10 r1 r2 |
// q1 q2".
void DanceTrack::RecordMotion(s32 frame, int slots, const QZCore::Input::IWiiRemote* const* remotes, float dt) {
    // A negative motionFrame_ means the first recorded tick of this dance. The header is written
    // only then, with that tick's dt.
    if (motionFrame_ < 0) {
        char header[120];
        std::snprintf(header, sizeof(header), "#! tick_dt %.9g", static_cast<double>(dt));
        // Every dance of a run goes into one record: each begins with the line the replay picks dances by.
        motionRecord_->RecordMotionLine("#! dance");
        motionRecord_->RecordMotionLine("# \"" + Config().TrackConfig()->GetName() + "\", " +
                                        (Config().IsLongTrack() ? "long" : "short") + " version");
        motionRecord_->RecordMotionLine(header);
    } else if (frame != motionFrame_) {
        FlushMotionLine();
    }
    motionFrame_ = frame;
    for (int slot = 0; slot < slots; ++slot) motionLine_[slot] += " " + MotionReading(remotes[slot]);
}

void DanceTrack::FlushMotionLine() {
    // Slot 0 is filled on every recorded tick, so testing it alone is enough. Since both lines are
    // cleared below, the flush in ShutdownDance writes nothing after a dance that already flushed
    // at its end; motionFrame_ is kept, so the header is not repeated.
    if (!motionRecord_ || motionLine_[0].empty()) return;
    std::string line = std::to_string(motionFrame_) + motionLine_[0];
    if (!motionLine_[1].empty()) line += " |" + motionLine_[1];
    motionRecord_->RecordMotionLine(line);
    motionLine_[0].clear();
    motionLine_[1].clear();
}

// Starts the loads that depend on nothing else; IsDanceReady then asks for their completion and
// builds the rest.
void DanceTrack::InitialiseDance() {
    Globals::ItemListManager()->GetList(DataTracking::ITEMLIST_TRACK)->Reset();
    m_DanceMoviePlayer =
        Globals::App()->GetGraphics()->CreateBinkToBitmapPlayer(QZCore::Thread::Thread::PRIORITY_NORMAL, 3);
    const Tracks::TrackConfig& track = *Config().TrackConfig();
    m_DanceVornProject = new VornProjects::Project(track.GetLongVornFilename().c_str(), Globals::FileLoaderQueue());
    // Made before the HUD, which takes it, and later shared with the dancer renderer;
    // ShutdownDance deletes both users before the layer.
    pBinkRenderingLayer = new Game::PreRenderLayer();
    hudController_ = new Game::HudController(Globals::ScaleformLoader(), track, pBinkRenderingLayer);
    speechPlayer_ = new Speech::TriggerSpeechPlayer(Globals::Language()->GetLanguageKey());
    speechPlayer_->LoadSpeech();
}

// Polled by state 2. The first call that finds everything loaded does the building below and
// returns true at once; while something is missing, nothing is built. InitialiseDance must have
// run, as the loading tests dereference its objects.
bool DanceTrack::IsDanceReady() {
    if (danceReady_) return true;
    if (!m_DanceMoviePlayer || !m_DanceVornProject->IsLoaded() ||
        !hudController_->IsLoaded() || !speechPlayer_->IsLoaded())
        return false;
    // Without this latch another call would build a second set of objects and lose the pointers to
    // the first.
    danceReady_ = true;
    const Tracks::TrackConfig& track = *Config().TrackConfig();
    hudController_->Reset();
    m_DanceMoviePlayer->SetLooping(false);
    // Both versions play the long video and the long choreography; the short one differs in being
    // stopped at shortDanceEndFrame_.
    m_DanceMoviePlayer->SetMovie(*Globals::FileSystem(), track.GetLongBinkFilename(), Globals::FileLoaderQueue(),
                                 Globals::FileReadAheadManager(), nullptr);
    const bool shortVersion = !Config().IsLongTrack();
    CreateInputTracker(0, shortVersion);
    SetPortMode(0, GameInput::CM_REQUIRED);
    if (Config().TeamManager().GetRightPlayer() != -1) {
        CreateInputTracker(1, shortVersion);
        SetPortMode(1, GameInput::CM_REQUIRED);
    } else {
        SetPortMode(1, GameInput::CM_UNUSED);
    }
    m_DancerAtlasRender =
        new Game::DancerAtlasRenderer(Globals::ActiveRenderLayers(), Globals::FileSystem(),
                                      m_DanceVornProject->GetData(), m_DanceMoviePlayer, pBinkRenderingLayer);
    // Counts the slots of this dance, 1 or 2, and matters only for the modes without a presence of
    // their own. The player count above all modes comes from the game configuration instead.
    const u8 dancing = Config().TeamManager().GetRightPlayer() != -1 ? 2 : 1;
    richPresence_.SetPlayerCount(Config().GetPlayerCount());
    richPresence_.SetArtist(static_cast<int>(track.GetArtistNameID()));
    richPresence_.SetTrack(static_cast<int>(track.GetTrackNameID()));
    switch (Config().TeamManager().GetMode()) {
        case Score::MODE_SURVIVAL:
            richPresence_.StartSurvival();
            break;
        case Score::MODE_TEAM:
            richPresence_.StartBattle();
            break;
        case Score::MODE_VS:
            richPresence_.StartParty();
            break;
        default:
            if (dancing == 1) {
                richPresence_.StartDance(shortVersion);
            } else {
                richPresence_.StartTwoPlayerDance(shortVersion);
            }
            break;
    }
    // These are given the project pointer, so ShutdownDance deletes them before the project. State
    // 3 waits for their loading.
    m_PoseSnapshots = new Game::PoseSnapshot(m_DanceVornProject);
    m_stageEffects = new StageEffects(m_DanceVornProject, track.GetDirectory());
    m_IconStrip = new IconStrip(m_DanceVornProject, track.GetDirectory());
    return true;
}

// Called once per dancing slot, with the project loaded. Besides the slot's tracker it sets the
// two end frames that DanceFrame uses for the progress bar and the short version's end.
void DanceTrack::CreateInputTracker(int slot, bool shortVersion) {
    const VornProjects::VornProjectData& data = *m_DanceVornProject->GetData();
    const VornProjects::TagStoreEntry* partsEntry = data.FindTagStoreEntry("Parts");
    QZ_ASSERT_MSG(partsEntry != nullptr, "The choreography %s has no \"Parts\" tag line",
                  Config().TrackConfig()->GetLongVornFilename().c_str());
    std::vector<VornProjects::Evaluator> evaluators;
    std::vector<VornProjects::Tag> partTags;
    DanceRules::UnrollDance(data, *partsEntry, shortVersion, evaluators, partTags, shortDanceEndFrame_,
                            danceEndFrame_);
    // A test no tracker can take is a damaged project, refused as one.
    u32 evaluatorId = 0;
    const std::string fault = DanceRules::MarkupFault(data, *partsEntry, evaluators, partTags, &evaluatorId);
    if (!fault.empty()) {
        const std::string file = Config().TrackConfig()->GetLongVornFilename();
        const s32 line = m_DanceVornProject->GetEvaluatorLine(evaluatorId);
        // The line is named only when the lookup gives one above 0; otherwise the message carries
        // the fault alone.
        if (line > 0) {
            QZ_FATAL("Choreography \"%s\": line %d: evaluator %u: %s", file.c_str(), line, evaluatorId, fault.c_str());
        }
        QZ_FATAL("Choreography \"%s\": %s", file.c_str(), fault.c_str());
    }
    danceTracker.CreateExerciseTracker(slot, evaluators, partTags, 25.0f, false);
}

// Can run at any stage of the dance, as whatever was not built is still null. Users go before what
// they use: the HUD and the dancer renderer before the shared layer, the renderer before the movie
// player, and the project last. Nulling each pointer makes SetMusicLevel and PauseAudio do nothing
// afterwards and leaves a second call nothing to delete.
void DanceTrack::ShutdownDance() {
    // A dance left before its end (quit from the pause menu) still records the frame its trackers read last.
    FlushMotionLine();
    delete hudController_;
    hudController_ = nullptr;
    delete m_PoseSnapshots;
    m_PoseSnapshots = nullptr;
    delete m_DancerAtlasRender;
    m_DancerAtlasRender = nullptr;
    delete m_stageEffects;
    m_stageEffects = nullptr;
    delete m_IconStrip;
    m_IconStrip = nullptr;
    delete pBinkRenderingLayer;
    pBinkRenderingLayer = nullptr;
    delete speechPlayer_;
    speechPlayer_ = nullptr;
    Game::ICustomDancerRenderer::DestroyDistortionBitmap();
    // The player was created by the graphics system and goes back to it instead of being deleted.
    if (m_DanceMoviePlayer) Globals::App()->GetGraphics()->DestroyBinkToBitmapPlayer(m_DanceMoviePlayer);
    m_DanceMoviePlayer = nullptr;
    // The trackers hold the project's tags: they go before the project.
    for (int slot = 0; slot < InputTracker::DanceTracker::kNumSlots; ++slot) danceTracker.RemoveExerciseTracker(slot);
    delete m_DanceVornProject;
    m_DanceVornProject = nullptr;
    // IsDanceReady left port 1 required or unused, depending on the right player; neither may
    // outlast the dance.
    SetPortMode(1, GameInput::CM_OPTIONAL);
}

}  // namespace App
