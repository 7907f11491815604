#include "ConsoleSdk/OSReset.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/HostScript.h"

namespace {

struct State {
    std::mutex mutex;
    OSResetCallback reset = nullptr;
    OSPowerCallback power = nullptr;
    std::function<void(const Host::LeaveRecord&)> leaveHandler;
    std::vector<void (*)()> leaveHooks;
};

State& S() {
    static State state;
    return state;
}

void Subscribe() {
    static std::once_flag once;
    std::call_once(once, [] {
        Host::ScriptPlayer::Instance().Subscribe("console", [](const Host::ScriptCommand& c) {
            if (c.Word(0) == "reset") Host::PressResetButton();
            if (c.Word(0) == "power") Host::PressPowerButton();
        });
    });
}

[[noreturn]] void Leave(const Host::LeaveRecord& record) {
    std::function<void(const Host::LeaveRecord&)> handler;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        handler = S().leaveHandler;
    }
    if (handler) handler(record);
    std::vector<void (*)()> hooks;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        hooks = S().leaveHooks;
    }
    for (void (*hook)() : hooks) hook();
    // What was on screen last, when a picture was asked for: the program ends here without running the
    // handlers of a normal exit.
    GXHost::WriteFramePngOnLeave();
    std::string line = "Tavimo left the program: " + record.how;
    if (record.how == "restart" || record.how == "setting") line += " " + std::to_string(record.code);
    if (!record.path.empty()) line += " " + record.path;
    for (const std::string& a : record.arguments) line += " \"" + a + "\"";
    line += " (frame " + std::to_string(Host::FrameAtTicks(Host::ClockTicks())) + ")";
    std::printf("%s\n", line.c_str());
    // A run that could not do all its script asked has not shown what the script was written for: it fails.
    const std::string notDone = Host::ClosingLineOfCommandsNotDone();
    std::fflush(stdout);
    if (!notDone.empty()) std::fprintf(stderr, "%s\n", notDone.c_str());
    std::fflush(stderr);
    std::_Exit(notDone.empty() ? 0 : Host::kExitScriptNotDone);
}

}  // namespace

extern "C" {

OSResetCallback OSSetResetCallback(OSResetCallback callback) {
    Subscribe();
    std::lock_guard<std::mutex> lock(S().mutex);
    OSResetCallback old = S().reset;
    S().reset = callback;
    return old;
}

OSPowerCallback OSSetPowerCallback(OSPowerCallback callback) {
    Subscribe();
    std::lock_guard<std::mutex> lock(S().mutex);
    OSPowerCallback old = S().power;
    S().power = callback;
    return old;
}

uint32_t OSGetResetCode(void) {
    const int code = Host::SettingInt("RESTART_CODE", -1);
    if (code < 0) return 0;
    return 0x80000000u | (static_cast<uint32_t>(code) & 0x1FFFFFFFu);
}

void OSRestart(uint32_t resetCode) {
    Host::LeaveRecord r;
    r.how = "restart";
    r.code = resetCode;
    Leave(r);
}

void OSShutdownSystem(void) {
    Host::LeaveRecord r;
    r.how = "power off";
    Leave(r);
}

void OSReturnToMenu(void) {
    Host::LeaveRecord r;
    r.how = "menu";
    Leave(r);
}

void OSReturnToDataManager(void) {
    Host::LeaveRecord r;
    r.how = "data management";
    Leave(r);
}

void OSReturnToSetting(uint32_t page) {
    Host::LeaveRecord r;
    r.how = "setting";
    r.code = page;
    Leave(r);
}

void OSExecl(const char* path, ...) {
    Host::LeaveRecord r;
    r.how = "execute";
    r.path = path ? path : "";
    va_list args;
    va_start(args, path);
    for (;;) {
        const char* a = va_arg(args, const char*);
        if (!a) break;
        r.arguments.push_back(a);
    }
    va_end(args);
    Leave(r);
}

}  // extern "C"

namespace Host {

void AddLeaveHook(void (*hook)()) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().leaveHooks.push_back(hook);
}

void SetLeaveHandler(std::function<void(const LeaveRecord&)> handler) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().leaveHandler = handler;
}

void PressResetButton() {
    OSResetCallback cb;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        cb = S().reset;
    }
    if (cb) cb();
}

void PressPowerButton() {
    OSPowerCallback cb;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        cb = S().power;
    }
    if (cb) cb();
}

}  // namespace Host
