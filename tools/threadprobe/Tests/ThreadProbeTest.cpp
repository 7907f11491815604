// The thread probe: every way of making a second thread puts the running test on the list, whether the thread
// was made by the test's own process or by a program it started with a cleared environment; a program that
// makes none leaves the list alone.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the probed program with `args` and an environment of PATH, the list and (when given) the test's name;
// returns what the list holds afterwards.
std::string ListAfter(const std::vector<std::string>& args, const char* testName, const std::string& list) {
    std::remove(list.c_str());
    std::vector<std::string> env = {
        std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        "TAVIMO_THREAD_LOG=" + list};
    if (testName != nullptr) env.push_back(std::string("TAVIMO_TEST_NAME=") + testName);
    std::vector<std::string> argv = {TAVIMO_THREADPROBE_SUBJECT};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a, e;
    for (std::string& s : argv) a.push_back(s.data());
    for (std::string& s : env) e.push_back(s.data());
    a.push_back(nullptr);
    e.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, a[0], nullptr, nullptr, a.data(), e.data()) != 0) return "(not started)";
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(failed)";
    std::ifstream in(list);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ThreadProbeTest, EveryWayOfMakingAThreadListsTheTest) {
    const std::string list = ::testing::TempDir() + "threadprobe-test-" + std::to_string(getpid()) + ".txt";
    // The test, its own program, the program that ran the thread.
    const std::string listed = "Probed.Test\tthreadprobe_subject\tthreadprobe_subject\n";
    const std::string child = "Probed.Test\tthreadprobe_subject\tthreadprobe_child\n";
    struct Case {
        std::vector<std::string> args;
        const char* name;
        std::string expected;
    } const cases[] = {
        {{"none"}, "Probed.Test", ""},
        {{"pthread"}, "Probed.Test", listed},
        // C11 threads: the C library makes them without calling pthread_create by its name.
        {{"thrd"}, "Probed.Test", listed},
        {{"thrd-_exit"}, "Probed.Test", listed},
        // The thread ended in an image the process left by execve; the new one makes none.
        {{"thrd-exec"}, "Probed.Test", listed},
        // A program started with PATH alone for its environment is counted as the test that started it, whose
        // own program is the one the ThreadSanitizer stage builds.
        {{"clean", "pthread"}, "Probed.Test", child},
        {{"clean", "thrd"}, "Probed.Test", child},
        {{"clean", "none"}, "Probed.Test", ""},
        // The name from the parent's command line, a GoogleTest filter, as ctest starts a discovered test.
        {{"--gtest_filter=Filtered.Test", "clean", "thrd"},
         nullptr,
         "Filtered.Test\tthreadprobe_subject\tthreadprobe_child\n"},
    };
    for (const Case& c : cases) {
        std::string args;
        for (const std::string& a : c.args) args += a + " ";
        EXPECT_EQ(c.expected, ListAfter(c.args, c.name, list)) << args;
    }
    std::remove(list.c_str());
}

}  // namespace
