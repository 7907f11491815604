#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleSdk/NAND.h"

namespace {

class NandTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavimo-nand-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        Host::Nand::SetRoot(root_);
        home_ = Host::Nand::HomeDir();
    }
    void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

    std::string Home(const char* name) { return home_ + "/" + name; }

    // Creates `path` and writes `bytes` into it through the storage calls.
    int32_t Put(const std::string& path, const std::vector<uint8_t>& bytes) {
        int32_t r = NANDCreate(path.c_str(), NAND_PERM_OWNER_MASK, 0);
        if (r != NAND_RESULT_OK && r != NAND_RESULT_EXISTS) return r;
        NANDFileInfo info;
        r = NANDOpen(path.c_str(), &info, NAND_ACCESS_WRITE);
        if (r != NAND_RESULT_OK) return r;
        r = NANDWrite(&info, bytes.data(), static_cast<uint32_t>(bytes.size()));
        NANDClose(&info);
        return r;
    }

    std::vector<uint8_t> Get(const std::string& path) {
        std::vector<uint8_t> bytes;
        Host::Nand::ReadFile(path, bytes);
        return bytes;
    }

    std::string root_;
    std::string home_;
};

TEST_F(NandTest, HomeDirectoryIsInsideTheFolder) {
    char path[NAND_MAX_PATH + 1];
    ASSERT_EQ(NANDGetHomeDir(path), NAND_RESULT_OK);
    EXPECT_EQ(std::string(path), home_);
    EXPECT_EQ(Put(Home("TavimoApp"), {1, 2, 3}), 3);
    EXPECT_EQ(Get(Home("TavimoApp")), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(NandTest, PathsThatCouldLeaveTheFolderAreRefused) {
    const char* bad[] = {"relative", "/tmp/../../etc", "/tmp/./x", "/tmp//x", "/tmp/x/", "/tmp/thirteenchars",
                         "/tmp/..", "/title/00010000/52555641/data/0123456789012345678901234567890123456789"};
    for (const char* path : bad) {
        EXPECT_EQ(NANDCreate(path, NAND_PERM_OWNER_MASK, 0), NAND_RESULT_INVALID) << path;
        NANDFileInfo info;
        EXPECT_EQ(NANDOpen(path, &info, NAND_ACCESS_READ), NAND_RESULT_INVALID) << path;
        EXPECT_EQ(NANDDelete(path), NAND_RESULT_INVALID) << path;
    }
    EXPECT_EQ(NANDMove("/tmp/x", "/.."), NAND_RESULT_INVALID);
}

TEST_F(NandTest, OpenCreateAndWriteKeepTheConsoleRules) {
    NANDFileInfo info;
    EXPECT_EQ(NANDOpen(Home("missing").c_str(), &info, NAND_ACCESS_READ), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(NANDCreate("/nodir/file", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_NOEXISTS);
    ASSERT_EQ(Put(Home("f"), {1, 2, 3, 4, 5}), 5);
    // Creating over an existing file leaves it alone; writing from the start does not truncate.
    EXPECT_EQ(NANDCreate(Home("f").c_str(), NAND_PERM_OWNER_MASK, 0), NAND_RESULT_EXISTS);
    ASSERT_EQ(Put(Home("f"), {9, 9}), 2);
    EXPECT_EQ(Get(Home("f")), (std::vector<uint8_t>{9, 9, 3, 4, 5}));

    ASSERT_EQ(NANDOpen(Home("f").c_str(), &info, NAND_ACCESS_READ), NAND_RESULT_OK);
    uint32_t length = 0;
    EXPECT_EQ(NANDGetLength(&info, &length), NAND_RESULT_OK);
    EXPECT_EQ(length, 5u);
    uint8_t buffer[8] = {};
    EXPECT_EQ(NANDWrite(&info, buffer, 1), NAND_RESULT_ACCESS);
    EXPECT_EQ(NANDRead(&info, buffer, 3), 3);
    EXPECT_EQ(NANDRead(&info, buffer + 3, 8), 2);
    EXPECT_EQ(NANDRead(&info, buffer, 8), 0);
    EXPECT_EQ(std::memcmp(buffer, "\x09\x09\x03\x04\x05", 5), 0);
    EXPECT_EQ(NANDDelete(Home("f").c_str()), NAND_RESULT_BUSY);
    EXPECT_EQ(NANDClose(&info), NAND_RESULT_OK);
    EXPECT_EQ(NANDDelete(Home("f").c_str()), NAND_RESULT_OK);
    EXPECT_EQ(NANDDelete(Home("f").c_str()), NAND_RESULT_NOEXISTS);
}

TEST_F(NandTest, MoveReplacesTheFileInTheDestination) {
    ASSERT_EQ(Put(Home("save"), {1, 1, 1, 1}), 4);
    ASSERT_EQ(Put("/tmp/save", {2, 2}), 2);
    EXPECT_EQ(NANDMove("/tmp/save", home_.c_str()), NAND_RESULT_OK);
    EXPECT_EQ(Get(Home("save")), (std::vector<uint8_t>{2, 2}));
    EXPECT_FALSE(Host::Nand::FileExists("/tmp/save"));
    EXPECT_EQ(NANDMove("/tmp/save", home_.c_str()), NAND_RESULT_NOEXISTS);
}

TEST_F(NandTest, LimitsOnBlocksAndFiles) {
    uint32_t answer = 99;
    EXPECT_EQ(NANDCheck(3, 2, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, 0u);
    Host::Nand::SetBlockLimit(2);
    Host::Nand::SetFileLimit(2);
    std::vector<uint8_t> block(NAND_FSBLOCK_SIZE + 1, 7);
    EXPECT_EQ(Put(Home("a"), block), static_cast<int32_t>(block.size()));
    EXPECT_EQ(Host::Nand::UsedBlocks(), 2u);
    EXPECT_EQ(NANDCheck(1, 0, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, static_cast<uint32_t>(NAND_CHECK_HOME_NO_SPACE));
    EXPECT_EQ(NANDCheck(0, 2, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, static_cast<uint32_t>(NAND_CHECK_HOME_NO_INODES));
    EXPECT_EQ(Put(Home("b"), {1}), NAND_RESULT_MAXBLOCKS);
    EXPECT_EQ(NANDCreate(Home("c").c_str(), NAND_PERM_OWNER_MASK, 0), NAND_RESULT_MAXFILES);
    EXPECT_EQ(Host::Nand::UsedFiles(), 2u);
}

TEST_F(NandTest, InjectedFailuresAndShortTransfers) {
    ASSERT_EQ(Put(Home("f"), {1, 2, 3, 4}), 4);
    Host::Nand::FailCall(Host::Nand::CALL_WRITE, NAND_RESULT_CORRUPT);
    EXPECT_EQ(Put(Home("f"), {5, 5, 5, 5}), NAND_RESULT_CORRUPT);
    EXPECT_EQ(Get(Home("f")), (std::vector<uint8_t>{1, 2, 3, 4}));
    Host::Nand::FailCall(Host::Nand::CALL_WRITE, 1);
    EXPECT_EQ(Put(Home("f"), {5, 5, 5, 5}), 1);
    EXPECT_EQ(Get(Home("f")), (std::vector<uint8_t>{5, 2, 3, 4}));
    Host::Nand::FailCall(Host::Nand::CALL_OPEN, NAND_RESULT_BUSY, 1);
    NANDFileInfo info;
    EXPECT_EQ(NANDOpen(Home("f").c_str(), &info, NAND_ACCESS_READ), NAND_RESULT_OK);
    EXPECT_EQ(NANDClose(&info), NAND_RESULT_OK);
    EXPECT_EQ(NANDOpen(Home("f").c_str(), &info, NAND_ACCESS_READ), NAND_RESULT_BUSY);
    EXPECT_EQ(NANDOpen(Home("f").c_str(), &info, NAND_ACCESS_READ), NAND_RESULT_OK);
    Host::Nand::FailCall(Host::Nand::CALL_READ, 2);
    uint8_t buffer[4];
    EXPECT_EQ(NANDRead(&info, buffer, 4), 2);
    NANDClose(&info);
}

// A host call that fails on the storage's folder fails the console's call as storage that fails, and says why
// with the file's names on the console and on the host: a file the host turned into a folder behind the
// program's back fails its writes and reads whoever runs the tests.
TEST_F(NandTest, AHostFailureIsToldWithTheFilesNames) {
    ASSERT_EQ(Put(Home("f"), {1, 2}), 2);
    NANDFileInfo info;
    ASSERT_EQ(NANDOpen(Home("f").c_str(), &info, NAND_ACCESS_RW), NAND_RESULT_OK);
    const std::string host = root_ + Home("f");
    ASSERT_EQ(0, std::remove(host.c_str()));
    ASSERT_EQ(0, mkdir(host.c_str(), 0755));
    const std::string reason = " on the host (" + host + ": " + std::strerror(EISDIR) + ")\n";
    uint8_t bytes[2] = {3, 4};
    testing::internal::CaptureStderr();
    EXPECT_EQ(NANDWrite(&info, bytes, 2), NAND_RESULT_UNKNOWN);
    EXPECT_EQ(NANDRead(&info, bytes, 2), NAND_RESULT_UNKNOWN);
    EXPECT_EQ("storage: could not write \"" + Home("f") + "\"" + reason + "storage: could not read \"" + Home("f") +
                  "\"" + reason,
              testing::internal::GetCapturedStderr());
    NANDClose(&info);
}

// A write the host cuts short fails whole, as on storage that fails, and is said: past the process's file-size
// limit (which stands for a disk nearly full too, whose writes come up short the same way) a new file and one
// that grows keep their old lengths and bytes, the position stays, and the program lives on (no SIGXFSZ).
TEST_F(NandTest, AWriteTheHostCutsShortFailsWhole) {
    ASSERT_EQ(Put(Home("old"), std::vector<uint8_t>(300, 1)), 300);
    ASSERT_EQ(NANDCreate("/tmp/new", NAND_PERM_OWNER_MASK, 0), NAND_RESULT_OK);
    NANDFileInfo old, fresh;
    ASSERT_EQ(NANDOpen(Home("old").c_str(), &old, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    ASSERT_EQ(NANDOpen("/tmp/new", &fresh, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    const std::vector<uint8_t> twos(1000, 2), threes(300, 3);
    struct rlimit limit;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &limit));
    const struct rlimit before = limit;
    limit.rlim_cur = 400;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    testing::internal::CaptureStderr();
    const int32_t overNew = NANDWrite(&fresh, twos.data(), 1000);
    const int32_t inPlace = NANDWrite(&old, threes.data(), 300);
    const int32_t overOld = NANDWrite(&old, twos.data(), 1000);
    const std::vector<uint8_t> newAfter = Get("/tmp/new"), oldAfter = Get(Home("old"));
    const int32_t within = NANDWrite(&old, twos.data(), 100);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &before));
    EXPECT_EQ(overNew, NAND_RESULT_UNKNOWN);
    EXPECT_EQ(inPlace, 300);
    EXPECT_EQ(overOld, NAND_RESULT_UNKNOWN);
    EXPECT_EQ(newAfter.size(), 0u);
    EXPECT_EQ(oldAfter, threes);
    EXPECT_EQ(within, 100);
    std::vector<uint8_t> whole = threes;
    whole.resize(400, 2);
    EXPECT_EQ(Get(Home("old")), whole);  // after the 300 bytes: the failed write did not move the position
    EXPECT_EQ(said, "storage: could not write \"/tmp/new\" on the host (" + root_ + "/tmp/new: " +
                        std::strerror(EFBIG) + ")\nstorage: could not write \"" + Home("old") + "\" on the host (" +
                        root_ + Home("old") + ": " + std::strerror(EFBIG) + ")\n");
    NANDClose(&old);
    NANDClose(&fresh);
}

// A process that takes the storage folder holds it while it runs: another is refused, told the folder and the
// process; once that process is gone, killed or ended, the file it left in the folder refuses no one. The file is
// out of the storage calls' reach and not counted as stored.
TEST_F(NandTest, AFolderIsTakenByOneProcessAtATime) {
    struct Holder {
        pid_t pid = -1;
        int end = -1;  // closed: the holder ends
    };
    // A process of its own takes the folder and holds it until its end of the pipe closes.
    const auto hold = [] {
        Holder holder;
        int ready[2], end[2];
        if (pipe(ready) != 0 || pipe(end) != 0) return holder;
        holder.pid = fork();
        if (holder.pid == 0) {
            close(end[1]);
            std::string error;
            const char taken = Host::Nand::TakeFolder(&error) ? 1 : 0;
            char nothing;
            _exit(write(ready[1], &taken, 1) == 1 && taken && read(end[0], &nothing, 1) == 0 ? 0 : 1);
        }
        close(ready[1]);
        close(end[0]);
        char taken = 0;
        if (holder.pid < 0 || read(ready[0], &taken, 1) != 1 || !taken) ADD_FAILURE() << "no process took the folder";
        close(ready[0]);
        holder.end = end[1];
        return holder;
    };
    const auto refusal = [this](pid_t pid) {
        return "the folder " + root_ + " is in use by process " + std::to_string(pid) +
               ", another run of the game: a second run on it would write over that run's saves";
    };
    std::string error;
    const Holder killed = hold();
    EXPECT_FALSE(Host::Nand::TakeFolder(&error));
    EXPECT_EQ(error, refusal(killed.pid));
    kill(killed.pid, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(killed.pid, &status, 0), killed.pid);
    close(killed.end);
    const Holder ended = hold();
    error.clear();
    EXPECT_FALSE(Host::Nand::TakeFolder(&error));
    EXPECT_EQ(error, refusal(ended.pid));
    close(ended.end);
    EXPECT_EQ(waitpid(ended.pid, &status, 0), ended.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Host::Nand::TakeFolder(&error)) << error;
    struct stat left;
    EXPECT_EQ(0, stat((root_ + "/tavimo-in-use.lock").c_str(), &left));
    EXPECT_EQ(Host::Nand::UsedFiles(), 0u);
}

TEST_F(NandTest, CallsAreLoggedOnlyOnceATestAsks) {
    ASSERT_EQ(Put(Home("f"), {1}), 1);
    EXPECT_TRUE(Host::Nand::CallLog().empty());  // a plain run records nothing
    EXPECT_GT(Host::Nand::CallCount(), 0u);
    Host::Nand::ClearCallLog();
    ASSERT_EQ(Put(Home("g"), {1}), 1);
    ASSERT_FALSE(Host::Nand::CallLog().empty());
    EXPECT_EQ(Host::Nand::CallLog().front(), "create " + Home("g"));
}

TEST_F(NandTest, PowerCutFreezesTheStorageUntilRestart) {
    ASSERT_EQ(Put("/tmp/new", {1}), 1);
    Host::Nand::ClearCallLog();
    Host::Nand::CutPowerAfter(2);
    EXPECT_EQ(Put(Home("f"), {1, 2}), NAND_RESULT_ACCESS);  // create and open run, the write is lost
    EXPECT_TRUE(Host::Nand::PowerIsCut());
    EXPECT_EQ(NANDDelete(Home("f").c_str()), NAND_RESULT_ACCESS);
    EXPECT_EQ(Get(Home("f")).size(), 0u);
    EXPECT_TRUE(Host::Nand::FileExists(Home("f")));
    EXPECT_EQ(Host::Nand::CallLog().front(), "create " + Home("f"));

    Host::Nand::Restart();
    EXPECT_FALSE(Host::Nand::PowerIsCut());
    EXPECT_FALSE(Host::Nand::FileExists("/tmp/new"));
    EXPECT_EQ(NANDDelete(Home("f").c_str()), NAND_RESULT_OK);
}

}  // namespace
