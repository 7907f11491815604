#include "Core/Plat/Core/Wii/FrameLoop.h"

#include <cstring>

#include "Core/CrossPlat/Util/StringFunc.h"

namespace QZCore {
namespace Core {

void RunFrames(IFrameSteps& steps, IPlatApp::AppMain& game) {
    int quit = 0;
    do {
        steps.TickInput();
        const float deltaT = steps.GetDeltaT();
        quit = game.Tick(deltaT, steps.GetPauseState());
        steps.TickHomeButtonMenu(deltaT);
        steps.TickResetPowerOff(deltaT);
        steps.Present();
    } while (quit == 0);
}

u32 ReadRestartCode(u32 osResetCode, int argc, char** argv) {
    const u32 kind = osResetCode & 0xE0000000u;
    if (kind == 0x80000000u) {
        return osResetCode & 0x1FFFFFFFu;
    }
    if (kind == 0xC0000000u && argc == 2 && argv != nullptr && argv[0] != nullptr && argv[1] != nullptr &&
        (std::strcmp(argv[1], "MPLS_FIRST") == 0 || std::strcmp(argv[1], "MPLS_NORMAL") == 0)) {
        return static_cast<u32>(Util::Func::CStrToS64(argv[0]));
    }
    return 0;
}

const char* ReadCommandLine(int argc, char** argv) {
    if (argc >= 2 && argv != nullptr && argv[1] != nullptr) {
        return argv[1];
    }
    return "";
}

}  // namespace Core
}  // namespace QZCore
