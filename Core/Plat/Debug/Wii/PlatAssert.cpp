#include "Core/CrossPlat/Debug/PlatAssert.h"

#include <atomic>
#include <cstring>

#include "ConsoleSdk/OS.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/Plat/Core/Wii/ResetPowerOff.h"

namespace QZCore {
namespace Debug {
namespace PlatAssert {

const char* GetUserFriendlyMessage() {
    return "An error has occurred.\nPress the Eject Button, remove the\nGame Disc, and turn off the power to the\n"
           "console.\nPlease read the Wii Operations Manual for\nfurther instructions.";
}

namespace {
// The first fatal error's text, kept while the game's last save runs: another failing thread would write the
// assertion buffer meanwhile.
std::atomic<bool> gStopping{false};
char gStopMessage[Assert::kMessageSize];
}  // namespace

void Process(const char* message) {
    if (!gStopping.exchange(true) && message != nullptr) {
        std::strncpy(gStopMessage, message, sizeof(gStopMessage) - 1);
        message = gStopMessage;
    }
    // What the player was shown as saved goes to the storage first, within the console's bounds.
    Core::ResetPowerOff::SaveBeforeFatalStopOfInstance();
    const GXColor white = {255, 255, 255, 0};
    const GXColor black = {0, 0, 0, 0};
    OSFatal(white, black, message);
}

}  // namespace PlatAssert
}  // namespace Debug
}  // namespace QZCore
