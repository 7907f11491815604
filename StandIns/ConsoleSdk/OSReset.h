#pragma once
// Stand-in for the console's RESET and POWER buttons and the ways of leaving the program. Leaving is
// recorded (Host::LastLeave), printed on stdout and ends the run with status 0; tests install a handler
// that sees the request instead (it must not return: the program never goes on after leaving).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern "C" {

typedef void (*OSResetCallback)(void);
typedef void (*OSPowerCallback)(void);

// The previous callback is returned. The host script's "console reset" and "console power" press them.
OSResetCallback OSSetResetCallback(OSResetCallback callback);
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback);

// The reset code this start was given: the top bits 100 with the code in the low 29 bits after the program
// restarted itself (host setting TAVIMO_RESTART_CODE, decimal), else 0 (started from the console menu).
uint32_t OSGetResetCode(void);

// Starts the program again; the next start reads the code back.
[[noreturn]] void OSRestart(uint32_t resetCode);
[[noreturn]] void OSShutdownSystem(void);
[[noreturn]] void OSReturnToMenu(void);
[[noreturn]] void OSReturnToDataManager(void);
// Settings pages 1 (calendar) .. 7 (update).
[[noreturn]] void OSReturnToSetting(uint32_t page);
// Runs another program with its arguments (a null pointer ends the list).
[[noreturn]] void OSExecl(const char* path, ...);

}  // extern "C"

namespace Host {

struct LeaveRecord {
    std::string how;    // "restart", "power off", "menu", "data management", "setting", "execute"
    uint32_t code = 0;  // the restart code or the settings page
    std::string path;
    std::vector<std::string> arguments;
};

// Called, in the order added, just before the program leaves (a stand-in finishing a file it writes).
void AddLeaveHook(void (*hook)());
// Called instead of ending the process; it must not return (a test throws from it).
void SetLeaveHandler(std::function<void(const LeaveRecord&)> handler);
// Presses the console's buttons (what the script's "console" commands do).
void PressResetButton();
void PressPowerButton();

}  // namespace Host
