#pragma once
// Runs the built game as its own process on the sample disc, headless, for tests and benchmarks: the
// host settings given (TAVIMO_...=value) replace any the caller's environment has.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace GameProcess {

struct Run {
    bool exitedCleanly = false;  // status 0
    std::string output;          // stdout and stderr together
    double seconds = 0.0;        // wall time from start to exit
    long leftAtFrame = -1;       // from "Tavimo left the program: ... (frame N)"
};

inline Run RunGame(const std::string& game, const std::vector<std::string>& settings, const std::string& outPath) {
    std::vector<std::string> env(settings);
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("TAVIMO_", 0) != 0) env.push_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char* argv[] = {const_cast<char*>(game.c_str()), nullptr};
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, game.c_str(), &actions, nullptr, argv, envp.data()) == 0) waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    run.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream in(outPath);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    const size_t left = run.output.rfind("Tavimo left the program:");
    const size_t frame = left == std::string::npos ? left : run.output.find("(frame ", left);
    if (frame != std::string::npos) run.leftAtFrame = std::strtol(run.output.c_str() + frame + 7, nullptr, 10);
    return run;
}

// The default script without its power button: the game stays in the main menu until a frame limit.
inline std::string MenuScript(const std::string& defaultScript) {
    std::ifstream in(defaultScript);
    std::string line, script;
    while (std::getline(in, line)) {
        if (line.find("console power") == std::string::npos) script += line + "\n";
    }
    return script;
}

}  // namespace GameProcess
