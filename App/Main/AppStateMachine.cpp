/*
 * Drives the program frame by frame from start-up through the menus to the dance games and back.
 * Tick polls the controllers and handles errors first; a console pause or an error on screen then
 * stops the update, while drawing goes on. The update moves the logo, the screen flow and the
 * services, then the state machine, then the save schedule. Several start-up states form pairs,
 * one starting a load and the next polling it. SetNextAppState takes the next state from the list
 * given to RunAppStates, while GoTo names it directly.
 */
#include "App/Main/AppStateMachine.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "App/Common/ServiceLinks.h"
#include "App/DataTracking/DanceManagers.h"
#include "App/File/AppFileSystem.h"
#include "App/Flash/ExceptionHandler.h"
#include "App/Flash/FlashManager.h"
#include "App/Flash/LogoIntroFlash.h"
#include "App/Flow/DanceFlowFactory.h"
#include "App/Flow/FlowManager.h"
#include "App/Game/SnapshotManager.h"
#include "App/Input/GameControllerManagerWii.h"
#include "App/Language/Language.h"
#include "App/Language/TranslatorImpl.h"
#include "App/Main/DanceGame.h"
#include "App/Main/Globals.h"
#include "App/Main/StartupConfig.h"
#include "App/Music/MusicManager.h"
#include "App/PlayerData/PlayerData.h"
#include "App/PlayerData/PlayerDataServices.h"
#include "App/Render/ActiveRenderLayers.h"
#include "App/Scoring/Scoreboard.h"
#include "App/Sound/SoundBanks.h"
#include "App/Sound/SoundManager.h"
#include "App/Speech/SubtitleManager.h"
#include "App/Main/UISpeechManager.h"
#include "App/Tracks/TrackManager.h"
#include "App/UIVideo/UIVideoManager.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Display/IDisplayDevices.h"
#include "Core/CrossPlat/Display/IEmergencyExceptionHandler.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/Exceptions/IException.h"
#include "Core/CrossPlat/Input/IInputDevices.h"
#include "Core/CrossPlat/Input/IWiiRemote.h"
#include "Core/CrossPlat/Scaleform/IRenderer.h"
#include "Core/CrossPlat/Sound/IDevice.h"
#include "Core/CrossPlat/Sound/ISoundDevices.h"
#include "Core/CrossPlat/Util/Random.h"
#include "Core/Plat/Core/Wii/ResetPowerOff.h"

namespace App {

namespace {

const Render::RenderLayerPriority kErrorScreenLayer = 17;
const Render::RenderLayerPriority kLogoLayer = 15;

// The flow's save wait over the player data.
class PlayerSaveState : public ServiceLinks::SaveState {
public:
    // Without player data there is nothing to wait for, so the flow is told "saved" here and "not
    // about to save" below.
    bool IsSaved() override { return PlayerData::gPlayerData == nullptr || PlayerData::gPlayerData->IsSaved(); }
    bool IsAboutToSave() const override {
        return PlayerData::gPlayerData != nullptr && PlayerData::gPlayerData->IsAboutToSave();
    }
};
// A static object, so the pointer that state 23 registers stays valid however the player data
// comes and goes; both answers look at gPlayerData afresh.
PlayerSaveState gPlayerSaveState;

FlashMovies::FlashManager* Screens() { return Globals::FlashManager(); }

// How long the program's end waits for each of its last saves, in console time: the tables' and the
// statistics' writes into their container, then the profile save that stores the container with the record.
const double kLeavingSaveSeconds = 5.0;

// The console's sound output, held while an error is on screen.
QZCore::Sound::IDevice* SoundDevice() {
    // Null when the program has no sound devices; EnterException and LeaveException check for it
    // and then leave the sound alone.
    QZCore::Sound::ISoundDevices* devices = Globals::App()->GetSoundDevices();
    return devices ? devices->GetPrimaryDevice() : nullptr;
}

// Sends the flow to one of the groups the start-up needs and prints where it went. A disc whose flow lacks
// the group, or cannot enter it, leaves the game nowhere to go: the program stops and says so rather than
// wait for ever.
void GoToFlowGroup(const char* group) {
    Flow::gFlowManager->GoToGroup(group);
    const Flow::FlowObject& flow = Flow::gFlowManager->GetFlowObject();
    // GoToGroup may have only begun the change. The target is then the next group, otherwise it is
    // already the current one.
    const Flow::NavGroup* going = flow.IsChangeInitialised() ? flow.NextGroup() : flow.CurrentGroup();
    if (!going || going->GetName() != group) {
        // Tells two failures apart: a group that is in the flow but could not be entered, and one
        // that is not there at all.
        bool exists = false;
        for (const Flow::NavGroup* g : Flow::gFlowManager->GetGroups()) exists = exists || g->GetName() == group;
        QZ_ASSERT_MSG(!exists, "The screen flow cannot enter its group \"%s\"", group);
        QZ_ASSERT_MSG(false, "The screen flow has no group \"%s\" (Navigation/root.xml on the disc or in data.pak)",
                      group);
    }
    std::printf("flow: group \"%s\"\n", group);
}

}  // namespace

// The pointers start null and are filled later by FSMTick and HandleExceptions, so a run that ends
// early leaves the destructor with some still null.
AppStateMachine::AppStateMachine()
    : FiniteStateMachine(0),
      exceptionHandlerMovie_(nullptr),
      isExceptionHandlerAvailable_(false),
      emergency_(nullptr),
      inException_(false),
      danceFlowFactory_(nullptr),
      game_(nullptr),
      uiVideoManager_(nullptr),
      uiSpeechManager_(nullptr),
      introMovie_(nullptr),
      exceptionHandlerDrawn_(false) {}

// Takes things down users first: the game, then the flow and its factory, then the video and
// speech managers that the factory was given, then the player data and the movies. The core files
// are unloaded last.
AppStateMachine::~AppStateMachine() {
    delete game_;
    game_ = nullptr;
    // The flow's loader makes its nodes through the factory: the flow goes first.
    delete Flow::gFlowManager;
    Flow::gFlowManager = nullptr;
    delete danceFlowFactory_;
    danceFlowFactory_ = nullptr;
    delete uiVideoManager_;
    delete uiSpeechManager_;
    // The save state and both hooks lead to the player data, so they are unregistered before it is
    // deleted below.
    ServiceLinks::SetPlayerSaveState(nullptr);
    if (QZCore::Core::ResetPowerOff* reset = QZCore::Core::ResetPowerOff::GetInstance()) {
        reset->SetSaveHook(nullptr);
        reset->SetGameUnsavedReport(nullptr);
    }
    // The profile pictures' container goes with the player data that holds them.
    if (Globals::SnapshotManager()) Globals::SnapshotManager()->RemoveContainer("profile");
    delete PlayerData::gPlayerData;
    PlayerData::gPlayerData = nullptr;
    if (exceptionHandlerMovie_) {
        // A movie has to leave the render layers before it is deleted, or the layers would keep a
        // dangling pointer. It may not be a layer yet: state 6 creates it and state 7 adds it once
        // loaded.
        if (Globals::ActiveRenderLayers()->LayerExists(exceptionHandlerMovie_)) {
            Globals::ActiveRenderLayers()->RemoveLayer(exceptionHandlerMovie_);
        }
        delete exceptionHandlerMovie_;
    }
    isExceptionHandlerAvailable_ = false;
    if (introMovie_) {
        if (Globals::ActiveRenderLayers()->LayerExists(introMovie_))
            Globals::ActiveRenderLayers()->RemoveLayer(introMovie_);
        delete introMovie_;
    }
    if (emergency_) {
        // The display device made this handler, so it is handed back to the device instead of
        // being deleted here.
        Globals::App()->GetDisplayDevices()->GetPrimaryDevice()->DestroyEmergencyExceptionHandler(emergency_);
    }
    Globals::App()->UnloadCoreFiles();
}

void AppStateMachine::Trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    // Flushed line by line, so the last message is out even if the program stops right after it.
    std::fflush(stdout);
}

// Copies 32 entries whatever they hold and enters the first at once. It replaces the rest of any
// earlier list.
void AppStateMachine::RunAppStates(const StateList& list) {
    appStates_.assign(list.Entries, list.Entries + 32);
    SetNextAppState();
}

void AppStateMachine::SetNextAppState() {
    // A used-up list gives state 0, for which FSMTick has no case, so the machine idles. With 4,
    // 6, 8 in the list, state 4 goes to 5 by itself, and 5 then takes 6 from the list.
    const u32 next = appStates_.empty() ? 0 : appStates_.front();
    if (!appStates_.empty()) appStates_.erase(appStates_.begin());
    GoTo(next);
}

// The change of state is made here, as FSMTick returns 0 whatever happens. The calling case still
// runs on to its break, so code after a GoTo is executed.
void AppStateMachine::GoTo(u32 state) {
    currentState = state;
    oneShotDontReturn = true;
    stateHistory_.push_back(state);
}

// One frame. While the console itself is paused HandleExceptions is not called, so an error screen
// stands still too. The returned 0 carries no information.
int AppStateMachine::Tick(float dt, QZCore::Core::IPlatApp::PauseState pause) {
    bool paused = pause != QZCore::Core::IPlatApp::PAUSE_NONE;
    GameInput::GameControllerManagerWii* controllers = Globals::ControllerManager();
    if (controllers) {
        // The queue is passed on only when the error screen is ready to show what lands in it and
        // input errors are enabled.
        controllers->Tick(isExceptionHandlerAvailable_ && InputExceptionsEnabled() ? Globals::ExceptionQueue()
                                                                                   : nullptr);
    }
    // An error on screen holds the game as the console's pause does: the press that answered or closed the error
    // screen (or woke a remote) is the screen's alone, never also a press of the screen under it once it has gone.
    if (!paused) paused = HandleExceptions(dt) == 1;
    if (paused) {
        // Buttons held when the pause ends are ignored until released.
        QZCore::Input::IInputDevices* input = Globals::App()->GetInputDevices();
        // Two remotes are enough: state 14 marks the controllers from 2 upwards as unused.
        for (u32 port = 0; port < 2 && input; ++port) {
            if (QZCore::Input::IWiiRemote* remote = input->GetWiiRemote(port)) remote->createMaskNow();
        }
    }
    // Set before both calls below because each reads it: UpdateTick then returns at once, while
    // RenderTick still draws, which keeps the error visible.
    SetPaused(paused);
    UpdateTick(dt);
    RenderTick();
    return 0;
}

void AppStateMachine::UpdateTick(float dt) {
    if (IsPaused()) return;
    // The logo is advanced, shown and finally deleted here, not in the state machine. State 33
    // waits for introMovie_ to become null, so the reset to null is what lets start-up go on.
    if (introMovie_ && introMovie_->IsReady()) {
        introMovie_->Advance(dt);
        introMovie_->renderThisFrame = true;
        if (introMovie_->IsFinished()) {
            introMovie_->renderThisFrame = false;
            if (Globals::ActiveRenderLayers()->LayerExists(introMovie_)) {
                Globals::ActiveRenderLayers()->RemoveLayer(introMovie_);
            }
            delete introMovie_;
            introMovie_ = nullptr;
            Trace("start: logo played\n");
        }
    }
    // The flow exists from state 12 on but is still loading at first, so it is updated only once
    // its groups are there.
    if (Flow::gFlowManager && Flow::gFlowManager->IsLoaded()) {
        Flow::gFlowManager->Update(dt);
        const std::string place = Flow::gFlowManager->GetGroupName() + "/" + Flow::gFlowManager->GetNodeName() +
                                  (Flow::gFlowManager->IsHalted() ? " (halted)" : "");
        // Traced when the place changes, not every frame; a halt changes the text too and so gets
        // a line of its own.
        if (place != lastFlowPlace_) {
            lastFlowPlace_ = place;
            Trace("flow: %s\n", place.c_str());
        }
    }
    // Both are null until state 12 creates them, whereas the services below are ticked from the
    // first frame.
    if (uiVideoManager_) uiVideoManager_->Tick(dt);
    if (uiSpeechManager_) uiSpeechManager_->Tick(dt);
    Globals::TrackManager()->Tick(dt);
    Globals::FlashManager()->Tick(dt);
    Globals::SoundManager()->UpdateFader(dt);
    Globals::SubtitleManager()->Tick(dt);
    // The states run after the flow's update, so a halt reached above is seen by states 34, 36 and
    // 40 in the same frame.
    FiniteStateMachine::Tick(dt);
    TickPlayerData(dt);
}

// Called through the hook that state 23 gives to the reset and power-off handling. The score
// tables and statistics go first, because the profile's save is what carries them to the storage.
// Each of the two waits gets its own limit of 5 seconds, so together they may take about 10.
void AppStateMachine::SaveBeforeLeaving() {
    const Score::ContainerFile::Leaving tables = Score::ContainerFile::FinishBeforeLeaving(kLeavingSaveSeconds);
    // Running out of time here does not end the method: the profile is still saved.
    if (!tables.finished) {
        Trace("save: a high-score table or the statistics still busy after %.0f s, not written\n",
              kLeavingSaveSeconds);
    }
    PlayerData::PlayerData* playerData = PlayerData::gPlayerData;
    if (playerData == nullptr || !playerData->IsReady()) {
        // Both ways out tell the score files that the last save is over. The argument is true when
        // leaving; TickPlayerData passes false.
        Score::ContainerFile::TellStored(true);
        return;
    }
    // The tables reach the storage with the profile's record.
    if (tables.saveAsked) playerData->RequestSave();
    // A save asked for just above is already known to this call, so it covers the tables as well.
    // Having nothing to save is no failure and prints nothing.
    switch (playerData->SaveBeforeLeaving(kLeavingSaveSeconds)) {
        case PlayerData::PlayerData::LEAVING_STORED:
            Trace("save: profile saved before leaving\n");
            break;
        case PlayerData::PlayerData::LEAVING_NOT_STORED:
            Trace(playerData->IsSavingDisabled() ? "save: profile not saved before leaving (saving is off)\n"
                                                 : "save: profile not saved before leaving\n");
            break;
        case PlayerData::PlayerData::LEAVING_UNFINISHED:
            Trace("save: profile not saved before leaving (the save did not end within %.0f s)\n",
                  kLeavingSaveSeconds);
            break;
        case PlayerData::PlayerData::LEAVING_NOTHING_TO_SAVE:
            break;
    }
    // What the tables and statistics kept for the profile's save came to.
    Score::ContainerFile::TellStored(true);
}

void AppStateMachine::TickPlayerData(float dt) {
    // Once the record is loaded the store runs its save schedule every frame, so a new profile's forced
    // save starts in the frame that creates it; each save is told when it has ended, as it ended.
    PlayerData::PlayerData* playerData = PlayerData::gPlayerData;
    if (!playerData || !playerData->IsReady()) return;
    playerData->Tick(dt);
    // The score files are told of a finished save whether it was stored or not; in frames where
    // none has ended they are left alone.
    switch (playerData->TakeSaveOutcome()) {
        case PlayerData::PlayerData::SAVE_STORED:
            Trace("save: profile saved\n");
            Score::ContainerFile::TellStored(false);
            break;
        case PlayerData::PlayerData::SAVE_NOT_STORED:
            Trace(playerData->IsSavingDisabled() ? "save: profile not saved (saving is off)\n"
                                                 : "save: profile not saved\n");
            Score::ContainerFile::TellStored(false);
            break;
        case PlayerData::PlayerData::SAVE_NONE_FINISHED:
            break;
    }
}

// Runs while paused too. Ownership of the device is taken before any drawing and given back after
// all of it, and BeginFrame and EndFrame enclose the layers in the same way.
void AppStateMachine::RenderTick() {
    QZCore::Display::IDisplayDevices* displays = Globals::App()->GetDisplayDevices();
    QZCore::Display::IDevice* device = displays ? displays->GetPrimaryDevice() : nullptr;
    if (device) device->AcquireOwnership();
    QZCore::Scaleform::IRenderer* flash = device ? device->GetScaleformRenderer() : nullptr;
    if (flash) flash->BeginFrame();
    Globals::ActiveRenderLayers()->Tick();
    if (flash) flash->EndFrame();
    // Drawn after the layers and only while the game is held; it stands in for the error movie
    // when that cannot be used.
    if (IsPaused() && emergency_) emergency_->Render();
    if (device) device->ReleaseOwnership();
}

// Gives 1 while an error must hold the game and 0 otherwise. One call finishes a movie that has
// closed, collects file errors, then either serves the first queued error or, with the queue
// empty, winds down the last one.
u32 AppStateMachine::HandleExceptions(float dt) {
    u32 result = 0;
    // The movie was told to close in an earlier frame and is now done. It is hidden but kept for
    // the next error. As this comes before the queue is read, an error waiting now is entered
    // afresh, with its trace and reset.
    if (inException_ && !emergency_ && exceptionHandlerMovie_ && exceptionHandlerMovie_->IsExceptionFinished()) {
        LeaveException();
        exceptionHandlerDrawn_ = false;
        exceptionHandlerMovie_->renderThisFrame = false;
    }
    QZCore::Exceptions::ExceptionQueue* queue = Globals::ExceptionQueue();
    // File errors are put in the queue before it is read, so they can show in this same frame. The
    // translator is null until state 5 has created it.
    Globals::FileSystem()->CheckErrors(*queue, Language::TranslatorImpl::GetInstance());
    // An error acquired here is held for the rest of the branch and given back by the
    // ReleaseException at its end.
    QZCore::Exceptions::IException* error = queue->AcquireFirstException();
    if (error) {
        // Such an error draws itself, so the movie stays out of it. In the frame in which it
        // finishes, the result stays 0 and the sound resumes.
        if (error->UseOwnRendering()) {
            EnterException();
            error->Tick(dt, nullptr);
            if (!error->IsFinishedProcessing()) {
                result = 1;
            } else {
                LeaveException();
            }
        } else {
            // Done once on entering the error state, not once per error: an error that follows
            // while the state still lasts is neither traced nor given a Reset, and simply takes
            // over the screen.
            if (!inException_) {
                EnterException();
                Trace("error: %s\n", error->GetMessageText().c_str());
                for (u32 i = 0; i < error->GetNumChoices() && i < 3; ++i)
                    Trace("error: choice %c \"%s\"\n", char('A' + i), error->GetChoiceText(i).c_str());
                // Decided on entering. Before state 7 is through, the flag stays false and the
                // emergency handler takes the error; start-up stands still meanwhile, so the movie
                // cannot become ready halfway.
                if (isExceptionHandlerAvailable_ && !ExeptionHandlerDisabled()) {
                    exceptionHandlerMovie_->Reset();
                    exceptionHandlerDrawn_ = true;
                }
            }
            if (exceptionHandlerMovie_ && exceptionHandlerDrawn_) {
                // Set anew each frame and before Advance, so the movie shows the error now first
                // in the queue.
                exceptionHandlerMovie_->SetException(error);
                exceptionHandlerMovie_->renderThisFrame = true;
                exceptionHandlerMovie_->Advance(dt);
                error->Tick(dt, nullptr);
                if (exceptionHandlerMovie_->HasUserChosen()) {
                    const u32 choice = exceptionHandlerMovie_->GetUserChoice();
                    Trace("error: the player chose %c\n", char('A' + choice));
                    // The answer goes to the error itself. Choice 0 is traced as A, 1 as B.
                    error->Callback(choice);
                }
            } else {
                // Made once and kept while errors last, with its message refreshed each frame.
                // This path shows the text alone and hands no choice to the error.
                if (!emergency_) {
                    emergency_ =
                        Globals::App()->GetDisplayDevices()->GetPrimaryDevice()->CreateEmergencyExceptionHandler();
                }
                if (emergency_) emergency_->SetMessage(error->GetMessageText());
            }
            result = 1;
        }
        queue->ReleaseException(error);
    } else if (inException_) {
        // The queue is empty. The emergency handler can go at once, so the game runs on in this
        // very frame.
        if (emergency_) {
            Globals::App()->GetDisplayDevices()->GetPrimaryDevice()->DestroyEmergencyExceptionHandler(emergency_);
            emergency_ = nullptr;
            LeaveException();
        } else if (exceptionHandlerMovie_) {
            // Closing the movie takes time. Each frame comes back here and returns 1 until the
            // check at the top finds the movie finished, so the game stays held behind the closing
            // screen.
            exceptionHandlerMovie_->StartClose();
            exceptionHandlerMovie_->Advance(dt);
            result = 1;
        } else {
            LeaveException();
        }
    }
    return result;
}

// Repeated calls do nothing, which HandleExceptions relies on when it calls this every frame for
// an error that draws itself. The sound is thus paused once and resumed once.
void AppStateMachine::EnterException() {
    if (inException_) return;
    inException_ = true;
    if (QZCore::Sound::IDevice* sound = SoundDevice()) sound->Pause();
}

void AppStateMachine::LeaveException() {
    if (!inException_) return;
    inException_ = false;
    if (QZCore::Sound::IDevice* sound = SoundDevice()) sound->Unpause();
}

// Carries out the current state. A case does its work once and moves on, or changes nothing and is
// tried again next frame. playerData is read on entry, so what state 23 creates is first seen here
// by the call that runs state 24; states that use it must come later in the list.
u32 AppStateMachine::FSMTick(u32 state, float dt) {
    PlayerData::PlayerData* playerData = PlayerData::gPlayerData;
    FlashMovies::FlashManager* screens = Screens();
    switch (state) {
        // States 1 to 3, 16 to 20, 25 to 27 and 29 start nothing and wait for nothing; they just
        // pass control on.
        case 1:
            SetNextAppState();
            break;
        case 2:
            GoTo(3);
            break;
        case 3:
            SetNextAppState();
            break;
        case 4:
            Trace("start: UI strings\n");
            Globals::Language()->Load();
            GoTo(5);
            break;
        case 5:
            if (Globals::Language()->IsLoaded()) {
                // Without a single UI string every text on screen would be a bare key: the disc is unusable.
                QZ_ASSERT_MSG(Globals::Language()->HasStrings(), "No UI strings for %s on the disc (language/)",
                              Globals::Language()->GetLanguageKey().c_str());
                // Created only now, because from this point HandleExceptions hands the translator
                // out and its look-ups need the loaded strings.
                Language::TranslatorImpl::Create();
                SetNextAppState();
            }
            break;
        case 6:
            Trace("start: error screen\n");
            exceptionHandlerMovie_ = new FlashMovies::ExceptionHandler("flash/exceptionhandler.swf", 3, true);
            GoTo(7);
            break;
        case 7:
            if (exceptionHandlerMovie_->IsLoaded()) {
                exceptionHandlerMovie_->ScaleToDevice(1280, 720);
                exceptionHandlerMovie_->SetBackgroundAlpha(0.0f);
                Globals::ActiveRenderLayers()->AddLayer(exceptionHandlerMovie_, kErrorScreenLayer);
                // Added to the layers hidden; HandleExceptions shows it when an error comes.
                exceptionHandlerMovie_->renderThisFrame = false;
                // Set once the movie is loaded and placed: from here on errors use it, and Tick
                // lets the controllers queue theirs.
                isExceptionHandlerAvailable_ = true;
                SetNextAppState();
            }
            break;
        case 8:
            // The notification stays up across frames, so the waiting state must hide it before
            // moving on. States 12, 14, 21, 23 and 38 pair with their successors in the same way.
            screens->ShowNotification(FlashMovies::FMN_LOADING, 0);
            GoTo(9);
            break;
        case 9:
            if (Globals::App()->AreCoreFilesLoaded() == 1) {
                screens->HideNotification(FlashMovies::FMN_LOADING, 0);
                SetNextAppState();
            }
            break;
        case 10:
            Trace("start: screen manager\n");
            screens->Load();
            GoTo(11);
            break;
        case 11:
            if (!screens->IsLoading()) SetNextAppState();
            break;
        case 12:
            Trace("start: menu videos, menu speech, screen flow, music library\n");
            screens->ShowNotification(FlashMovies::FMN_LOADING, 0);
            uiVideoManager_ = Game::CreateUIVideoManager();
            uiSpeechManager_ = Game::CreateUISpeechManager();
            Flow::gFlowManager = new Flow::FlowManager();
            // The factory takes both managers, so they are created first. The flow must have the
            // factory before Load, since its nodes are made through it.
            if (!danceFlowFactory_) danceFlowFactory_ = new Flow::DanceFlowFactory(uiVideoManager_, uiSpeechManager_);
            Flow::gFlowManager->setFactory(danceFlowFactory_);
            Flow::gFlowManager->Load();
            Globals::MusicManager()->Parse("Music/");
            GoTo(13);
            break;
        case 13:
            // Four loads started by state 12 run side by side, and the slowest decides when
            // start-up goes on.
            if (Flow::gFlowManager->IsLoaded() && Globals::MusicManager()->IsTrackListReady() &&
                uiVideoManager_->IsReady() && uiSpeechManager_->IsReady()) {
                QZ_ASSERT_MSG(!Flow::gFlowManager->GetGroups().empty(),
                              "The screen flow could not be read (Navigation/root.xml on the disc or in data.pak)");
                // A random piece of the "title" category, or of the first category without one; a library
                // without categories, or an empty category, has nothing to preload.
                Music::MusicManager::TrackList& library = Globals::MusicManager()->GetTrackList();
                std::string category;
                const std::string piece = StartupConfig::PickTitlePiece(library, QZCore::Util::Rand(), &category);
                if (!piece.empty()) {
                    Trace("start: music library, %zu categories; preloading \"%s\" piece %s\n",
                          library.getCategoryCount(), category.c_str(), piece.c_str());
                    // Asked for early so that the piece has the following states to load in; state
                    // 35 starts it if it is ready by then.
                    Globals::MusicManager()->PreloadFile(piece);
                } else {
                    Trace("start: music library, %zu categories; no piece to play\n", library.getCategoryCount());
                }
                screens->HideNotification(FlashMovies::FMN_LOADING, 0);
                SetNextAppState();
            }
            break;
        case 14: {
            Trace("start: \"ui\" sounds and award rules\n");
            Globals::SoundManager()->AddSoundManager("ui", "ui");
            GameInput::GameControllerManagerWii* controllers = Globals::ControllerManager();
            // Controllers 0 and 1 stay as they are. With a maximum of 4, numbers 2 and 3 are
            // marked unused.
            for (u32 i = 2; i < controllers->MaxControllers(); ++i)
                controllers->SetControllerActive(i, GameInput::CM_UNUSED);
            screens->ShowNotification(FlashMovies::FMN_LOADING, 0);
            GoTo(15);
            break;
        }
        case 15:
            // Waits for two things: the sounds that state 14 asked for, and the award rules, which
            // state 14 does not start itself.
            if (Globals::SoundManager()->IsLoaded("ui") && Globals::WatchListManager()->IsLoaded()) {
                Trace("start: \"ui\" sounds ready, bank of %u bytes\n", Sound::SoundBanks::BankBytes("ui"));
                Trace("start: award rules loaded, %zu rules\n", Globals::WatchListManager()->GetRuleCount());
                screens->HideNotification(FlashMovies::FMN_LOADING, 0);
                SetNextAppState();
            }
            break;
        case 16:
            GoTo(17);
            break;
        case 17:
            GoTo(18);
            break;
        case 18:
            SetNextAppState();
            break;
        case 19:
            GoTo(20);
            break;
        case 20:
            SetNextAppState();
            break;
        case 21:
            Trace("start: track catalogue\n");
            Globals::TrackManager()->Load();
            screens->ShowNotification(FlashMovies::FMN_LOADING, 0);
            GoTo(22);
            break;
        case 22:
            if (Globals::TrackManager()->IsLoaded()) {
                std::vector<Tracks::TrackConfig*> tracks;
                Globals::TrackManager()->GetTracks(tracks);
                Trace("start: track catalogue loaded, %zu tracks, easiest first\n", tracks.size());
                for (size_t i = 0; i < tracks.size(); ++i) {
                    const Tracks::TrackConfig& t = *tracks[i];
                    Trace("  track %zu: \"%s\" by %s, difficulty %u, uid %u, %s, cover %s\n", i + 1,
                          t.GetName().c_str(), t.GetArtist().c_str(), t.GetDifficulty(), t.GetUid(),
                          t.GetDirectory().c_str(), t.GetCoverFilename().c_str());
                }
                screens->HideNotification(FlashMovies::FMN_LOADING, 0);
                SetNextAppState();
            }
            break;
        case 23:
            Trace("start: player data\n");
            PlayerData::gPlayerData = new PlayerData::PlayerData(*Globals::App()->GetSaveGame());
            // Registered after the player data exists, as the save state and the hooks work on it;
            // the destructor takes them back before deleting it.
            ServiceLinks::SetPlayerSaveState(&gPlayerSaveState);
            if (QZCore::Core::ResetPowerOff* reset = QZCore::Core::ResetPowerOff::GetInstance()) {
                reset->SetSaveHook(&AppStateMachine::SaveBeforeLeaving);
                reset->SetGameUnsavedReport(&PlayerData::PlayerData::ReportNotHandedOver);
            }
            screens->ShowNotification(FlashMovies::FMN_LOADING, 0);
            GoTo(24);
            break;
        case 24: {
            if (!playerData->IsLoaded()) break;
            PlayerData::SavedPlayer* player = playerData->GetSavedPlayer();
            // An empty user name marks a record that has no profile yet.
            if (player->GetProfile().userName[0] == '\0') {
                // When this fails the state is kept, so it is tried again next frame with the
                // loading notice still up.
                if (!player->InitialiseAfterCreation()) break;
                if (playerData->IsSavingDisabled()) {
                    // Nothing can be stored this run: no save is started, so none is told as failed.
                    Trace("save: new profile created, not saved (saving is off)\n");
                } else {
                    playerData->ForceSave();
                    Trace("save: new profile created, saving\n");
                }
            } else {
                Trace("start: profile loaded\n");
            }
            // Placed after both branches, so a new profile's volume is applied just like a loaded
            // one's.
            Globals::MusicManager()->SetLevel(StartupConfig::MusicLevelForVolume(player->GetPrefs().musicVolume));
            screens->HideNotification(FlashMovies::FMN_LOADING, 0);
            SetNextAppState();
            break;
        }
        case 25:
            GoTo(26);
            break;
        case 26:
        case 27:
            SetNextAppState();
            break;
        case 28:
            // The container is given the address of pictures inside the player data, so state 23
            // must have run, and the destructor removes the container first.
            Globals::SnapshotManager()->AddContainer(
                new Game::SnapshotContainer("profile", &PlayerData::gPlayerData->GetPlayer(0)->GetProfilePictures()));
            Globals::ItemListManager()->DataBind();
            Globals::WatchListManager()->DataBind();
            GoTo(29);
            break;
        case 29:
            SetNextAppState();
            break;
        case 30:
            // State 34 also comes here, by GoTo. The step after that is still taken from the list,
            // namely the entry that follows 34.
            uiVideoManager_->IdlePause(false);
            SetNextAppState();
            break;
        case 31:
            Trace("start: logo\n");
            // The builder's row for the logo makes its screen class.
            introMovie_ = dynamic_cast<FlashMovies::LogoIntroFlash*>(screens->CreateFlashMovie("logointro.swf"));
            QZ_ASSERT_MSG(introMovie_ != nullptr, "The screen builder has no logo screen");
            GoTo(32);
            break;
        case 32:
            if (introMovie_->IsLoaded()) {
                // Kept hidden while it is set up; UpdateTick shows it and plays it from the next
                // frame in which it is ready.
                introMovie_->renderThisFrame = false;
                introMovie_->SetBackgroundAlpha(0.0f);
                introMovie_->ScaleToDevice(1280, 720);
                introMovie_->Advance(0.0f);
                SetNextAppState();
            }
            break;
        case 33:
            // UpdateTick clears the pointer when the logo has ended, so the flow's first screens
            // do not start beneath it.
            if (introMovie_ == nullptr) {
                screens->ShowCursor();
                GoToFlowGroup("Intro");
                SetNextAppState();
            }
            break;
        case 34:
            if (Flow::gFlowManager->IsHalted()) GoTo(30);
            break;
        case 35:
            // Checked once, not waited for: without a ready piece, start-up goes on in silence.
            if (Globals::MusicManager()->IsReady()) {
                Globals::MusicManager()->SetLooping(true);
                Globals::MusicManager()->Start();
                Trace("start: music %s, %llu bytes, looping\n", Globals::MusicManager()->GetPreloadFileName().c_str(),
                      static_cast<unsigned long long>(Globals::MusicManager()->GetBoundPieceBytes()));
            }
            // The photo screens are for a player without a profile picture. State 36 waits for
            // them to halt, and both ways then continue with the same list entry.
            if (playerData->GetSavedPlayer()->HasProfilePicture()) {
                SetNextAppState();
            } else {
                GoToFlowGroup("Photo");
                GoTo(36);
            }
            break;
        case 36:
            if (Flow::gFlowManager->IsHalted()) SetNextAppState();
            break;
        case 37:
            GoToFlowGroup("Main");
            SetNextAppState();
            break;
        case 38:
            // From here GoTo leads through 39 to 42 and back to 38, and the list is no longer
            // used. The covers are cached on the first round; later rounds skip that if they are
            // still held.
            if (!Globals::TrackManager()->HasCovers()) Globals::TrackManager()->CacheCovers();
            screens->ShowNotification(FlashMovies::FMN_LOADING, 0);
            GoTo(39);
            break;
        case 39:
            if (Globals::TrackManager()->IsLoaded() && Globals::TrackManager()->ImageCacheIsLoaded()) {
                screens->HideNotification(FlashMovies::FMN_LOADING, 0);
                Trace("start: menus running\n");
                GoTo(40);
            }
            break;
        case 40:
            // The player data's save schedule follows in TickPlayerData, once per frame.
            Globals::WatchListManager()->Update();
            // A halt of the menus is the signal to start a dance game.
            if (Flow::gFlowManager->IsHalted()) GoTo(41);
            break;
        case 41:
            Trace("game: the menus halted on %s/%s, a dance game starts\n", Flow::gFlowManager->GetGroupName().c_str(),
                  Flow::gFlowManager->GetNodeName().c_str());
            // A null result is allowed: state 42 treats it like a finished game and returns to the
            // menus.
            game_ = createGame();
            GoTo(42);
            break;
        case 42:
            Globals::WatchListManager()->Update();
            if (game_) game_->ObjectTick(dt);
            // Checked after the tick, so a game that ends in this frame is also deleted in it.
            if (!game_ || game_->isFinished()) {
                delete game_;
                game_ = nullptr;
                // The menu music starts again, looping as in state 35; if no piece is ready, the
                // menus come back without it.
                if (Globals::MusicManager()->IsReady()) {
                    Globals::MusicManager()->SetLooping(true);
                    Globals::MusicManager()->Start();
                }
                Trace("game: back to the menus\n");
                GoTo(38);
            }
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace App
