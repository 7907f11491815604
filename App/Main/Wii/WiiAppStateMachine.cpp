/*
 * Runs the console's start-up as a list of numbered states on top of AppStateMachine. FSMTick
 * first advances the strap reminder, whatever the state, then handles states 43 to 50 itself and
 * leaves the rest to the base class. The reminder therefore keeps playing while other states go
 * on, and states 46 and 47 hold the sequence until it has finished and been deleted. The
 * skipSections bits, set once in the constructor from the reset code, decide whether the reminder
 * and the logo are left out. The award notifications are created in state 48, connected to the
 * award service in 49 and disconnected in the destructor.
 */
#include "App/Main/Wii/WiiAppStateMachine.h"
#include "App/Main/Wii/WiiDanceGame.h"

#include "App/File/AppFileSystem.h"
#include "App/Flash/LogoIntroFlash.h"
#include "App/Flash/StrapReminder.h"
#include "App/Input/GameControllerManagerWii.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/PlayerData.h"
#include "App/Render/ActiveRenderLayers.h"
#include "App/RichPresence/WiiAchievementManager.h"
#include "App/Scoring/Scoreboard.h"
#include "Core/CrossPlat/Locale/ILocale.h"
#include "Core/CrossPlat/RichPresence/IAchievementManager.h"
#include "Core/Plat/Core/Wii/WiiApp.h"
#include "Core/Plat/RichPresence/Wii/WiiTrophyManager.h"

namespace App {

namespace {

const Render::RenderLayerPriority kStrapLayer = 15;

void EnableHBM(float delay) {
    // The console's application is the only one this state machine runs on.
    static_cast<QZCore::Core::WiiApp*>(Globals::App())->EnableHBM(delay);
}

}  // namespace

// States run in this order, not by number. 45 and 49 are absent because 43 and 48 enter them
// directly with GoTo.
const AppStateMachine::StateList WiiAppStateMachine::gameStates = {{43, 31, 44, 1,  2,  4,  6,  10, 8,  12, 14,
                                                                    19, 21, 46, 23, 47, 33, 25, 28, 48, 34, 50,
                                                                    35, 37, 38, 0,  0,  0,  0,  0,  0,  0}};

WiiAppStateMachine::WiiAppStateMachine() : strapMovie_(nullptr), achievementManager_(nullptr), skipSections(0) {
    RunAppStates(gameStates);
    const u32 code = Globals::App()->GetResetCode();
    // Bit 1 drops the reminder and bit 2 the logo, so code 1 gives 1 and code 2 gives 3. Code 2 is
    // lowered to 1 at once, so the logo is skipped for one restart only, unless the code is set
    // again.
    if (code == 1) {
        skipSections = 1;
    } else if (code == 2) {
        skipSections = 3;
        Globals::App()->SetResetCode(1);
    }
}

WiiAppStateMachine::~WiiAppStateMachine() {
    if (achievementManager_) {
        // The award service lets go of the notifications and of the player's award flags before both go.
        if (QZCore::RichPresence::IAchievementManager* awards = Globals::App()->GetAchievementManager()) {
            static_cast<QZCore::RichPresence::WiiTrophyManager*>(awards)->SetTrophyEventHandle(nullptr);
            awards->ShutdownAchievementSystem();
        }
        delete achievementManager_;
    }
    // Still set only when the machine is destroyed before the reminder has ended. The layer check
    // is needed because state 43 creates the movie but only state 45 adds it as a layer.
    if (strapMovie_) {
        if (Globals::ActiveRenderLayers()->LayerExists(strapMovie_))
            Globals::ActiveRenderLayers()->RemoveLayer(strapMovie_);
        delete strapMovie_;
    }
}

void WiiAppStateMachine::RenderTick() { AppStateMachine::RenderTick(); }

DanceGame* WiiAppStateMachine::createGame() {
    return new WiiDanceGame(nullptr, uiVideoManager_, uiSpeechManager_);
}

u32 WiiAppStateMachine::FSMTick(u32 state, float dt) {
    if (strapMovie_ && strapMovie_->IsReady()) {
        strapMovie_->Advance(dt);
        strapMovie_->renderThisFrame = true;
        // The reminder stays up until the logo movie has loaded as well, so the logo can start as
        // soon as the reminder is taken away.
        if (introMovie_ && introMovie_->IsLoaded() && strapMovie_->IsFinished()) {
            // From here on, a state machine constructed with this code starts without the
            // reminder.
            Globals::App()->SetResetCode(1);
            strapMovie_->renderThisFrame = false;
            Globals::ActiveRenderLayers()->RemoveLayer(strapMovie_);
            delete strapMovie_;
            // The null pointer is a signal as well: state 47 waits for it, and
            // ExeptionHandlerDisabled returns false from then on.
            strapMovie_ = nullptr;
            Trace("start: wrist-strap reminder finished\n");
            introMovie_->Ready();
        }
    }
    GameInput::GameControllerManagerWii* controllers = Globals::ControllerManager();
    switch (state) {
        case 43:
            if ((skipSections & 1) == 0) {
                const std::string name = std::string("AAA/ZuzEzido") + FlashMovies::StrapReminder::GetCountryCode() + ".swf";
                Trace("start: wrist-strap reminder %s\n", name.c_str());
                strapMovie_ = new FlashMovies::StrapReminder(name.c_str(), 6, true);
                // Port 0 keeps its mode and all higher ports are switched off during the reminder;
                // state 46 sets ports 0 and 1 for play.
                for (u32 i = 1; i < controllers->MaxControllers(); ++i) {
                    controllers->SetControllerActive(i, GameInput::CM_UNUSED);
                }
                Globals::App()->LoadCoreFiles(*Globals::FileSystem(), Globals::FileLoaderQueue());
                GoTo(45);
            } else {
                Trace("start: restarted, no wrist-strap reminder\n");
                Globals::App()->LoadCoreFiles(*Globals::FileSystem(), Globals::FileLoaderQueue());
                // With no reminder on screen the HOME Button Menu gets no delay; state 45 passes
                // 1.5 instead, once the reminder is showing.
                EnableHBM(0.0f);
                SetNextAppState();
            }
            break;
        case 44:
            // True only for skipSections 1. On a full start the logo is started when the reminder
            // ends, and with 3 it is deleted in state 47.
            if ((skipSections & 1) != 0 && (skipSections & 2) == 0) {
                introMovie_->Ready();
            }
            SetNextAppState();
            break;
        case 45:
            // Checked again on each tick until the movie has loaded; only then is it stretched,
            // added as a layer and marked ready.
            if (strapMovie_->IsLoaded()) {
                strapMovie_->StretchOnDevice();
                Globals::ActiveRenderLayers()->AddLayer(strapMovie_, kStrapLayer);
                strapMovie_->SetParameters();
                strapMovie_->SetReady();
                EnableHBM(1.5f);
                SetNextAppState();
            }
            break;
        case 46:
            // A finished reminder is enough here, even if it is still waiting for the logo to
            // load. State 47 is stricter and needs it deleted.
            if (strapMovie_ == nullptr || strapMovie_->IsFinished()) {
                controllers->SetControllerActive(0, GameInput::CM_REQUIRED);
                controllers->SetControllerActive(1, GameInput::CM_OPTIONAL);
                SetNextAppState();
            }
            break;
        case 47:
            if (strapMovie_ == nullptr) {
                controllers->SetDisallowExtension(0, true);
                controllers->SetDisallowExtension(1, true);
                // The logo movie may already be a layer by now, so it is taken off the render list
                // before it is deleted.
                if ((skipSections & 2) != 0 && introMovie_) {
                    if (Globals::ActiveRenderLayers()->LayerExists(introMovie_)) {
                        Globals::ActiveRenderLayers()->RemoveLayer(introMovie_);
                    }
                    delete introMovie_;
                    introMovie_ = nullptr;
                    Trace("start: restarted, logo skipped\n");
                }
                SetNextAppState();
            }
            break;
        case 48: {
            // The high-score tables are read and written only while the player's data may be saved.
            const bool tables = !PlayerData::gPlayerData->IsSavingDisabled();
            Score::Scoreboard::EnableAccess(tables);
            Trace(tables ? "start: high-score tables on\n" : "start: high-score tables off, saving is disabled\n");
            Trace("start: awards\n");
            // Must exist before state 49, which hands this pointer to the award service.
            achievementManager_ = new RichPresence::WiiAchievementManager();
            GoTo(49);
            break;
        }
        case 49: {
            QZCore::RichPresence::IAchievementManager* awards = Globals::App()->GetAchievementManager();
            awards->InitAchievementSystem("Awards/RUVA.xml", Globals::FileSystem(), Globals::FileLoaderQueue(),
                                          Globals::GeneralPurposeTaskQueue());
            // The console's award service tells the notifications of each new award.
            static_cast<QZCore::RichPresence::WiiTrophyManager*>(awards)->SetTrophyEventHandle(achievementManager_);
            awards->SetAchievementSaveData(PlayerData::gPlayerData->GetSavedPlayer()->GetProgress().achievementsAwarded,
                                           40);
            SetNextAppState();
            break;
        }
        case 50:
            // The store's own tick follows at the end of the frame (AppStateMachine::TickPlayerData).
            PlayerData::gPlayerData->RequestSave();
            SetNextAppState();
            break;
        default:
            // Notifications advance only in states left to the base class, not in 43 to 50.
            if (achievementManager_) achievementManager_->Update(dt);
            return AppStateMachine::FSMTick(state, dt);
    }
    return 0;
}

}  // namespace App
