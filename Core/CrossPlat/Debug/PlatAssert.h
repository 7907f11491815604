#pragma once

namespace QZCore {
namespace Debug {
namespace PlatAssert {

// The fixed player-facing text of the fatal screen, the same for every language.
const char* GetUserFriendlyMessage();

// Shows the text full-screen, white on black, and stops the program. Implemented by the console layer.
[[noreturn]] void Process(const char* message);

}  // namespace PlatAssert
}  // namespace Debug
}  // namespace QZCore
