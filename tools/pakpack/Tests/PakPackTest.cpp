/*
 * Builds archives in memory with PakWriter and checks the result byte by byte through the field
 * offsets of PakFormat, once per byte order. Files go in through AddFile, Build returns the whole
 * archive, and offsets found in it index that same buffer. The other tests cover refusals: a file
 * too large for AddFolder, and names that clash with or break the rules of those already added.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Core/CrossPlat/File/PakFormat.h"
#include "StandIns/ConsoleSdk/HostDisc.h"
#include "tools/pakpack/PakWriter.h"

namespace {

namespace Fmt = QZCore::File::PakFormat;

TEST(PakWriter, HeaderAndRootFollowTheLayout) {
    for (bool big : {true, false}) {
        PakPack::PakWriter writer(big);
        ASSERT_TRUE(writer.AddFile("Dir/B.txt", {1, 2, 3}, false));
        ASSERT_TRUE(writer.AddFile("a.txt", {4}, false));
        std::vector<u8> a = writer.Build();
        EXPECT_EQ(a[0], big ? 1 : 0);
        EXPECT_EQ(Fmt::Get64(&a[Fmt::kSignatureField], big), Fmt::kSignature);
        if (big) {
            // The signature spelled out as bytes, so the big-endian order is checked without
            // relying on Get64, which could share a mistake with the writer.
            const u8 sig[8] = {0, 0, 0, 3, 1, 0x4B, 0x41, 0x50};
            EXPECT_TRUE(std::equal(sig, sig + 8, a.begin() + 8));
        }
        EXPECT_EQ(Fmt::Get32(&a[Fmt::kNumFilesField], big), 2u);
        const u8* root = &a[Fmt::kRootField];
        EXPECT_EQ(root[Fmt::kFlagsField], Fmt::kFlagDirectory);
        EXPECT_EQ(Fmt::Get32(root + Fmt::kNDirField, big), 1u);
        EXPECT_EQ(Fmt::Get32(root + Fmt::kNEntriesField, big), 2u);
        u32 table = Fmt::Get32(root + Fmt::kPEntriesField, big);
        // Directories first: "dir", then the file "a.txt"; names stored in lower case.
        EXPECT_STREQ(reinterpret_cast<const char*>(&a[Fmt::Get32(&a[table + Fmt::kNameField], big)]), "dir");
        // Entries lie 48 bytes apart, so table + 48 is the second one.
        EXPECT_STREQ(reinterpret_cast<const char*>(&a[Fmt::Get32(&a[table + 48 + Fmt::kNameField], big)]), "a.txt");
        u64 start = Fmt::Get64(&a[table + 48 + Fmt::kStartOffsetField], big);
        // Start offsets count from the beginning of the archive, and file data may not begin
        // inside the header.
        EXPECT_GE(start, Fmt::Get32(&a[Fmt::kTotalHeaderSizeField], big));
        EXPECT_EQ(a[start], 4);
    }
}

// A file larger than the console reads from its disc is refused by its size, unread.
TEST(PakWriter, AFileBeyondTheDiscsBoundIsRefusedUnread) {
    const std::string folder =
        (std::filesystem::path(::testing::TempDir()) / ("pak-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/huge.bin").close();
    // Sets the length without writing any data, so the test needs no 2 GiB of content.
    std::filesystem::resize_file(folder + "/huge.bin", Host::kLargestDiscFile + 1);
    PakPack::PakWriter writer;
    std::string error;
    EXPECT_FALSE(PakPack::AddFolder(writer, folder, PakPack::CompressMode::STORE_ALL, {}, &error));
    EXPECT_EQ(folder + "/huge.bin: is 2147483649 bytes, beyond the 2048 MiB a file of the disc may be", error);
    std::filesystem::remove_all(folder);
}

TEST(PakWriter, RefusesClashesAndBadNames) {
    PakPack::PakWriter writer;
    ASSERT_TRUE(writer.AddFile("x/y.txt", {}, false));
    EXPECT_FALSE(writer.AddFile("X/Y.TXT", {}, false));
    // "x" is already a directory because of "x/y.txt", and on the next line "x/y.txt" is already a
    // file, so neither can take the other role.
    EXPECT_FALSE(writer.AddFile("x", {}, false));
    EXPECT_FALSE(writer.AddFile("x/y.txt/z", {}, false));
    EXPECT_FALSE(writer.AddFile("../up.txt", {}, false));
    EXPECT_FALSE(writer.AddFile("a//b", {}, false));
    EXPECT_FALSE(writer.AddFile("", {}, false));
}

}  // namespace
