#include "Core/CrossPlat/Debug/PlatAssert.h"

#include "ConsoleSdk/OS.h"

namespace QZCore {
namespace Debug {
namespace PlatAssert {

const char* GetUserFriendlyMessage() {
    return "An error has occurred.\nPress the Eject Button, remove the\nGame Disc, and turn off the power to the\n"
           "console.\nPlease read the Wii Operations Manual for\nfurther instructions.";
}

void Process(const char* message) {
    const GXColor white = {255, 255, 255, 0};
    const GXColor black = {0, 0, 0, 0};
    OSFatal(white, black, message);
}

}  // namespace PlatAssert
}  // namespace Debug
}  // namespace QZCore
