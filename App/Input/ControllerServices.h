#pragma once
// What the port controllers reach outside the input devices: the UI texts of their notices, the screen
// manager that shows the battery notice, and the platform application (pause state, timer). The game fills it
// from the global services (FromGlobals); tests fill it with their own.
#include <functional>
#include <string>

namespace QZCore {
namespace Core {
class IPlatApp;
}
}  // namespace QZCore
namespace FlashMovies {
class FlashManager;
}

namespace GameInput {

struct ControllerServices {
    // The translated text of a key ("NAND.CONT_10"); without it the key itself stands for the text.
    std::function<std::string(const std::string& key)> text;
    // The screen manager; null until there is one.
    FlashMovies::FlashManager* screens = nullptr;
    // The platform application: its pause state and its timer; null reads as never paused, and the
    // extension notice then goes only with the remote.
    const QZCore::Core::IPlatApp* app = nullptr;

    static ControllerServices FromGlobals();
};

}  // namespace GameInput
