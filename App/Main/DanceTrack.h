#pragma once
// One danced track: loads the choreography, the HUD, the commentary and the dance video, makes one motion
// tracker per dancing slot, prepares the dancer drawing, the pose photos, the stage backdrops and the
// pose-icon strip, asks the console whether the remotes need calibrating, and then, once per frame, drives
// everything from the dance video's frame until the video ends, survival is lost or the short version's end
// is reached. It ends with a fade to black that carries the closing text.
#include <string>
#include <vector>

#include "App/ExerciseTracker/DanceTracker.h"
#include "App/RichPresence/RichPresenceSettings.h"
#include "Core/CrossPlat/FSM/FiniteStateMachine.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Graphics {
class IBinkToBitmapPlayer;
}
namespace Input {
class IInputDevices;
class IWiiRemote;
}  // namespace Input
}  // namespace QZCore
namespace Input {
class VisionSystemWrapper;
}
namespace Game {
class DancerAtlasRenderer;
class HudController;
class PoseSnapshot;
class PreRenderLayer;
}  // namespace Game
namespace Speech {
class TriggerSpeechPlayer;
}
namespace VornProjects {
class Project;
}

namespace App {

class IconStrip;
class StageEffects;

class DanceTrack : public QZCore::FSM::FiniteStateMachine {
public:
    explicit DanceTrack(Input::VisionSystemWrapper* visionSystem);
    ~DanceTrack() override;
    DanceTrack(const DanceTrack&) = delete;
    DanceTrack& operator=(const DanceTrack&) = delete;

    using QZCore::FSM::FiniteStateMachine::ObjectTick;

    bool isFinished() const { return isFinished_; }
    float GetTimeElapsed() const { return timeElapsed_; }
    bool StillCalibrating() const { return isCalibrating_; }
    // Calibrating, starting, dancing or ending.
    bool IsLoaded() const { return GetCurrentState() > 3; }
    // Only while dancing.
    bool CanPause() const { return GetCurrentState() == 6; }

    // From the pause menu: calibrates again (state 4 when `enterState`), then the dance resumes where it stood.
    void EnterCalibration(bool fromPause, unsigned long player, bool enterState);
    void SetMusicLevel(float level);
    void PauseAudio();
    void UnpauseAudio();
    // Hooks of the pause menu; nothing on this console.
    void Pause() {}
    void LoseLife(unsigned char) {}
    void SetPlayerVisibility(unsigned long, unsigned long) {}

    virtual bool QuitRequested() { return false; }
    // A side 0 or 1, or -1 for every side: true while calibration runs and UpdateCalibration must be called.
    virtual bool StartCalibration(unsigned long side) = 0;
    // True once the calibration is over.
    virtual bool UpdateCalibration(float dt) = 0;
    virtual void InProgressCalibration(float) {}
    virtual void StartMusic() {}
    virtual void EndMusic() {}

    s32 GetDanceEndFrame() const { return danceEndFrame_; }
    s32 GetShortDanceEndFrame() const { return shortDanceEndFrame_; }
    InputTracker::DanceTracker& GetDanceTracker() { return danceTracker; }

protected:
    u32 FSMTick(u32 state, float dt) override;

    void InitialiseDance();
    bool IsDanceReady();
    void CreateInputTracker(int slot, bool shortVersion);
    void ShutdownDance();
    // The dance frame; true when the track ends.
    bool DanceFrame(float dt);
    // The closing text of a survival game lost.
    std::string SurvivalLostText() const;
    // Prints the parts and moves the score manager scored since the last call.
    void PrintNewScores();
    // Prints the commentary line that started in this frame's scoring, if one did.
    void PrintNewCommentary(bool wasSpeaking);
    // The motion record for the replay tool, when the host asks for one: each tick's readings of the slots
    // as the trackers read them, one line per video frame.
    void RecordMotion(s32 frame, int slots, const QZCore::Input::IWiiRemote* const* remotes, float dt);
    void FlushMotionLine();

    Input::VisionSystemWrapper* visionSystem_;
    StageEffects* m_stageEffects;
    VornProjects::Project* m_DanceVornProject;
    QZCore::Graphics::IBinkToBitmapPlayer* m_DanceMoviePlayer;
    Game::DancerAtlasRenderer* m_DancerAtlasRender;
    Game::PreRenderLayer* pBinkRenderingLayer;
    Game::PoseSnapshot* m_PoseSnapshots;
    IconStrip* m_IconStrip;
    s32 shortDanceEndFrame_;
    s32 danceEndFrame_;
    bool isFinished_;
    InputTracker::DanceTracker danceTracker;
    Game::HudController* hudController_;
    float timeElapsed_;
    Speech::TriggerSpeechPlayer* speechPlayer_;
    RichPresence::RichPresenceSettings richPresence_;
    bool calibrationFromPause_;
    bool isCalibrating_;
    bool danceReady_;
    QZCore::Input::IInputDevices* motionRecord_;
    s32 motionFrame_;
    std::string motionLine_[2];
    size_t printedParts_[2];
    size_t printedMoves_[2];
    std::string spokenLine_;
};

}  // namespace App
