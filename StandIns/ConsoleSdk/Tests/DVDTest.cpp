/*
 * Runs the DVD calls against a disc laid out from a host folder. Before each test the fixture
 * builds a small tree in a new temporary directory and makes it the disc, so lookups, directory
 * listings and reads meet known names and bytes. The later tests eject and insert the disc or
 * force a drive state, by direct call or by script, and watch the drive status, the callbacks and
 * a blocked reader. Asking for the drive status is also the poll that completes asynchronous
 * commands, so the order of the checks matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleSdk/DVD.h"
#include "ConsoleSdk/HostDisc.h"

namespace {

namespace fs = std::filesystem;

class DiscFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/tavimo-dvd-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        Write("Sounds/UI.dat", std::string(100, 'u'));
        Write("Sounds/Music/title.ogg", "ogg");
        // 70000 bytes is more than four blocks of 0x4000 and no multiple of 32, so reads can start
        // inside the file and end in padding.
        Write("readme.TXT", Pattern(70000));
        Write("AAA/check.swf", "check file");
        fs::create_directories(root_ + "/Empty");
        Host::DiscSetFolder(root_);
    }
    void TearDown() override {
        Host::DiscSetFolder(std::string());
        fs::remove_all(root_);
    }

    // Makes the parent folders first, since a stream does not create them. The temporary stream
    // closes at the end of its statement, so the bytes are in the file on return.
    void Write(const std::string& rel, const std::string& data) {
        fs::path p = fs::path(root_) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << data;
    }
    static std::string Pattern(size_t n) {
        std::string s(n, 0);
        // i * 7 alone repeats every 256 bytes; i / 251 shifts it so that blocks differ. Byte 0 is
        // 0 but byte 0x4000 is 65, so a read from the wrong block shows.
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
        return s;
    }

    std::string root_;
};

// Either slash separates names and an empty path is the root. A path with ".." is refused even
// where it would lead back to an existing file.
TEST_F(DiscFolder, LookupIgnoresCaseAndStaysInsideTheFolder) {
    struct Case {
        const char* path;
        bool exists;
        bool isDir;
    } cases[] = {
        {"Sounds/UI.dat", true, false},
        {"sounds/ui.DAT", true, false},
        {"/SOUNDS\\ui.dat", true, false},
        {"sounds", true, true},
        {"sounds/", true, true},
        {"", true, true},
        {"./sounds/./ui.dat", true, false},
        {"sounds/../readme.txt", false, false},
        {"../", false, false},
        {"sounds/ui.dat/x", false, false},
        {"missing", false, false},
    };
    for (const Case& c : cases) {
        int32_t entry = DVDConvertPathToEntrynum(c.path);
        EXPECT_EQ(entry >= 0, c.exists) << c.path;
        // A negative entry stands for no file, so only found paths are asked whether they are
        // directories.
        if (entry >= 0) {
            EXPECT_EQ(DVDEntrynumIsDir(entry) != 0, c.isDir) << c.path;
        }
    }
}

TEST_F(DiscFolder, DirectoryReadListsChildrenByName) {
    DVDDir dir;
    ASSERT_TRUE(DVDOpenDir("SOUNDS", &dir));
    std::vector<std::pair<std::string, bool>> seen;
    DVDDirEntry e;
    while (DVDReadDir(&dir, &e)) seen.emplace_back(e.name, e.isDir != 0);
    DVDCloseDir(&dir);
    // Comparing whole vectors also checks the order, and that names keep the host's spelling
    // although the path was given in capitals.
    std::vector<std::pair<std::string, bool>> expected = {{"Music", true}, {"UI.dat", false}};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(DVDOpenDir("readme.txt", &dir));
    EXPECT_FALSE(DVDOpenDir("nowhere", &dir));
}

TEST_F(DiscFolder, ReadsByAddressWithPaddingAfterTheFile) {
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("README.txt", &info));
    EXPECT_EQ(info.length, 70000u);
    alignas(32) static char buffer[0x4000 * 5];
    std::string expected = Pattern(70000);
    // The whole file in one read, rounded up to 32 bytes: the tail past the file is zero.
    std::memset(buffer, 0xAA, sizeof(buffer));
    ASSERT_EQ(DVDReadPrio(&info, buffer, 70016, 0, 2), 70016);
    EXPECT_EQ(std::memcmp(buffer, expected.data(), 70000), 0);
    // 70000 rounds up to 70016, which leaves 16 bytes. The 0xAA fill proves that the read itself
    // wrote the zeros.
    EXPECT_EQ(std::string(buffer + 70000, 16), std::string(16, '\0'));
    // A read addressed by disc position, as the block buffer does it.
    DVDFileInfo part = info;
    // startAddr counts 4-byte words, so 0x4000 bytes further on is 0x1000 more.
    part.startAddr = info.startAddr + 0x4000 / 4;
    part.length = 0x4000;
    ASSERT_EQ(DVDReadPrio(&part, buffer, 0x4000, 0, 2), 0x4000);
    EXPECT_EQ(std::memcmp(buffer, expected.data() + 0x4000, 0x4000), 0);
    // A file cut short on the host after the disc was laid out reads as padding past its new end.
    fs::resize_file(fs::path(root_) / "readme.TXT", 1000);
    std::memset(buffer, 0xAA, sizeof(buffer));
    // info still holds the length from when it was opened, so the read is in range and returns its
    // full count.
    ASSERT_EQ(DVDReadPrio(&info, buffer, 0x4000, 0, 2), 0x4000);
    EXPECT_EQ(std::memcmp(buffer, expected.data(), 1000), 0);
    EXPECT_EQ(std::string(buffer + 1000, 0x4000 - 1000), std::string(0x4000 - 1000, '\0'));
}

// Each refused read breaks one rule: buffer alignment, length, offset, or the rounded end of the
// file.
TEST_F(DiscFolder, RefusesMisalignedAndOverlongReads) {
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("sounds/ui.dat", &info));
    alignas(32) static char buffer[256];
    EXPECT_LT(DVDReadPrio(&info, buffer + 4, 32, 0, 2), 0);
    EXPECT_LT(DVDReadPrio(&info, buffer, 33, 0, 2), 0);
    EXPECT_LT(DVDReadPrio(&info, buffer, 32, 2, 2), 0);
    EXPECT_LT(DVDReadPrio(&info, buffer, 160, 0, 2), 0);  // the file is 100 bytes, 128 rounded up
    EXPECT_EQ(DVDReadPrio(&info, buffer, 128, 0, 2), 128);
    EXPECT_FALSE(DVDOpen("sounds", &info));
}

// Kept in static objects, which lambdas without captures can reach.
struct AsyncResult {
    std::atomic<int> calls{0};
    int32_t result = 0;
};

TEST_F(DiscFolder, AsynchronousCommandsCompleteAtTheNextPoll) {
    static AsyncResult read;
    static AsyncResult check;
    // Statics outlive the test, so a repeated run in one process would start with old counts.
    read.calls = 0;
    check.calls = 0;
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("aaa/CHECK.swf", &info));
    alignas(32) static char buffer[32];
    ASSERT_TRUE(DVDReadAsyncPrio(
        &info, buffer, 32, 0,
        [](int32_t r, DVDFileInfo*) {
            // The result is stored before the atomic count rises, so whoever sees the new count
            // sees its result too.
            read.result = r;
            ++read.calls;
        },
        2));
    DVDCommandBlock block{};
    ASSERT_TRUE(DVDCheckDiskAsync(&block, [](int32_t r, DVDCommandBlock*) {
        check.result = r;
        ++check.calls;
    }));
    EXPECT_EQ(read.calls, 0);
    // This status call is the poll that runs both callbacks; the counts below would still be 0
    // without it.
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_IDLE);
    EXPECT_EQ(read.calls, 1);
    EXPECT_EQ(read.result, 32);
    EXPECT_EQ(std::string(buffer, 10), "check file");
    EXPECT_EQ(check.calls, 1);
    EXPECT_EQ(check.result, DVD_CHECK_GAME_DISC);

    // With the disc out a check fails, and a read waits for the disc.
    Host::DiscEject();
    ASSERT_TRUE(DVDCheckDiskAsync(&block, [](int32_t r, DVDCommandBlock*) {
        check.result = r;
        ++check.calls;
    }));
    ASSERT_TRUE(DVDReadAsyncPrio(
        &info, buffer, 32, 0, [](int32_t, DVDFileInfo*) { ++read.calls; }, 2));
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
    EXPECT_FALSE(DVDIsDiskIdentified());
    EXPECT_EQ(check.result, 0);
    // Still 1 from the first read: the second one stays queued, while the check has already ended
    // with 0.
    EXPECT_EQ(read.calls, 1);
    Host::DiscInsert();
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_IDLE);
    EXPECT_EQ(read.calls, 2);
}

TEST_F(DiscFolder, SynchronousReadWaitsWhileTheDiscIsOut) {
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("sounds/ui.dat", &info));
    Host::DiscEject();
    std::atomic<int32_t> result{-100};
    std::thread reader([&] {
        alignas(32) char buffer[128];
        result = DVDReadPrio(&info, buffer, 128, 0, 2);
    });
    // Holds whether or not the reader has started its read; the result below is 128 either way.
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
    Host::DiscInsert();
    // Joining comes before the result is checked, and before info, which the thread uses by
    // reference, goes away.
    reader.join();
    EXPECT_EQ(result, 128);
}

TEST_F(DiscFolder, ForcedDriveStateIsReportedUntilCleared) {
    Host::DiscSetDriveState(DVD_STATE_RETRY);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY);
    Host::DiscClearDriveState();
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_IDLE);
}

}  // namespace

#include "ConsoleSdk/HostScript.h"

namespace {

TEST_F(DiscFolder, HostScriptEjectsAndInsertsTheDisc) {
    DVDInit();
    Host::HostScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("@10 disc eject\n@20 disc insert\n", "", &error)) << error;
    Host::ScriptPlayer::Instance().Load(script);
    // The bound is inclusive: running until 10 carries out the command at @10 but not yet the one
    // at @20.
    Host::ScriptPlayer::Instance().RunUntil(10);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
    Host::ScriptPlayer::Instance().RunUntil(20);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_IDLE);
    // The player is one shared instance, so the script would otherwise stay loaded after this
    // test.
    Host::ScriptPlayer::Instance().Clear();
}

}  // namespace
