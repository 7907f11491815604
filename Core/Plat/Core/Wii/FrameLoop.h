#pragma once
#include "Core/CrossPlat/Core/IPlatApp.h"

namespace QZCore {
namespace Core {

// The platform's share of one displayed frame, in the order the frame loop runs it around the game's tick.
class IFrameSteps {
public:
    virtual ~IFrameSteps() {}
    // All remotes and the Balance Board are read.
    virtual void TickInput() = 0;
    // The measured duration of the frame just shown.
    virtual float GetDeltaT() = 0;
    // Asked before the menu's own tick of the frame, so it reflects the menu after the previous frame.
    virtual IPlatApp::PauseState GetPauseState() const = 0;
    virtual void TickHomeButtonMenu(float deltaT) = 0;
    // May fade the screen out and leave the program.
    virtual void TickResetPowerOff(float deltaT) = 0;
    // Draws the metrics over the frame and presents it (waits for the frame's retrace).
    virtual void Present() = 0;
};

// Input, game tick, HOME Button Menu, reset/power, present: once per displayed frame while the game's tick
// returns 0.
void RunFrames(IFrameSteps& steps, IPlatApp::AppMain& game);

// The restart code this run was started with, from the console's reset code and the program's arguments:
// a restart by the program itself (top bits 100) carries the code in the low 29 bits; a start by the
// console's MotionPlus video (top bits 110) carries it as decimal text in the first argument when there are
// exactly two arguments and the second is "MPLS_FIRST" or "MPLS_NORMAL". Anything else is 0.
u32 ReadRestartCode(u32 osResetCode, int argc, char** argv);

// The application command line: the program's second argument when there are at least two, else "".
const char* ReadCommandLine(int argc, char** argv);

}  // namespace Core
}  // namespace QZCore
