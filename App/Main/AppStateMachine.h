#pragma once
#include <string>
#include <vector>

#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/FSM/FiniteStateMachine.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Display {
class IEmergencyExceptionHandler;
}
}  // namespace QZCore
namespace FlashMovies {
class ExceptionHandler;
class LogoIntroFlash;
}  // namespace FlashMovies
namespace Flow {
class DanceFlowFactory;
}
namespace Input {
class VisionSystemWrapper;
}
namespace Game {
class UIVideoManager;
class UISpeechManager;
}  // namespace Game

namespace App {

class DanceGame;

// The game object the frame loop ticks: feeds the controllers, shows queued errors (the game pauses while
// one is on screen), runs the update and render passes, and brings the game up through a start list of
// numbered states, one loading step after the other, then runs the menus.
class AppStateMachine : public QZCore::Core::IPlatApp::AppMain, public QZCore::FSM::FiniteStateMachine {
public:
    struct StateList {
        u32 Entries[32];
    };

    AppStateMachine();
    ~AppStateMachine() override;

    int Tick(float dt, QZCore::Core::IPlatApp::PauseState pause) override;
    void Reset() override {}

    virtual void UpdateTick(float dt);
    virtual void RenderTick();
    virtual bool InputExceptionsEnabled() { return true; }
    virtual bool ExeptionHandlerDisabled() { return false; }
    // A new dance game; the console's machine makes its own (none here).
    virtual DanceGame* createGame() { return nullptr; }

    // 1 while an error is being shown.
    u32 HandleExceptions(float dt);
    void RunAppStates(const StateList& list);
    void SetNextAppState();

    Game::UIVideoManager* GetUIVideoManager() const { return uiVideoManager_; }
    // The camera-vision service: none on this console.
    Input::VisionSystemWrapper* GetVisionSystem() const { return visionSystem_; }
    bool IsInException() const { return inException_; }
    bool IsExceptionHandlerAvailable() const { return isExceptionHandlerAvailable_; }
    // The states run so far, in order (the start-up trace).
    const std::vector<u32>& GetStateHistory() const { return stateHistory_; }

protected:
    u32 FSMTick(u32 state, float dt) override;
    // Moves to a fixed state, to run in the same frame.
    void GoTo(u32 state);
    // Prints one line of the start-up trace.
    static void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The player data's save schedule, every frame once the record is loaded; prints how each save ended.
    void TickPlayerData(float dt);
    // The reset handler's call as the program leaves (POWER, RESET, the HOME Button Menu's reset, a
    // restart): the saves the game asked for and has not yet written, held back by the profile's
    // once-a-minute rule or still waiting for their turn, are written now, and the run says what became of
    // them.
    static void SaveBeforeLeaving();
    // An error comes on screen or goes: the sound output is held for as long as one is shown.
    void EnterException();
    void LeaveException();

    std::vector<u32> appStates_;
    FlashMovies::ExceptionHandler* exceptionHandlerMovie_;
    bool isExceptionHandlerAvailable_;
    QZCore::Display::IEmergencyExceptionHandler* emergency_;
    bool inException_;
    Flow::DanceFlowFactory* danceFlowFactory_;
    DanceGame* game_;
    Game::UIVideoManager* uiVideoManager_;
    Game::UISpeechManager* uiSpeechManager_;
    FlashMovies::LogoIntroFlash* introMovie_;
    bool exceptionHandlerDrawn_;
    std::string lastFlowPlace_;
    std::vector<u32> stateHistory_;
    Input::VisionSystemWrapper* visionSystem_ = nullptr;
};

}  // namespace App
