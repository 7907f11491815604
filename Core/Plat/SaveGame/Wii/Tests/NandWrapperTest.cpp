#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <cstring>

#include "ConsoleSdk/VI.h"
#include "Core/Plat/SaveGame/Wii/NandFatalErrors.h"
#include "Core/Plat/SaveGame/Wii/NandWrapper.h"
#include "StorageFixture.h"

using QZCore::SaveGame::NandFatalErrors;
using QZCore::SaveGame::NandReadWrapper;
using QZCore::SaveGame::NandWrapper;
using QZCore::SaveGame::NandWriteWrapper;

namespace {

class NandWrapperTest : public StorageFixture {};

TEST_F(NandWrapperTest, ExistsAndQueryTellMissingFromUnreadable) {
    EXPECT_FALSE(NandWrapper::Exists("TavimoApp"));
    EXPECT_EQ(NandWrapper::Query("TavimoApp"), NandWrapper::FILE_MISSING);
    Store("TavimoApp", {1, 2});
    EXPECT_TRUE(NandWrapper::Exists("TavimoApp"));
    // A failed open that is not "no such file" is not taken for a missing file.
    for (int i = 0; i < 3; ++i) Host::Nand::FailCall(Host::Nand::CALL_OPEN, NAND_RESULT_ACCESS);
    EXPECT_EQ(NandWrapper::Query("TavimoApp"), NandWrapper::FILE_UNREADABLE);
    for (int i = 0; i < 3; ++i) Host::Nand::FailCall(Host::Nand::CALL_OPEN, NAND_RESULT_ACCESS);
    EXPECT_TRUE(NandWrapper::Exists("TavimoApp"));
    // A passing failure is retried.
    Host::Nand::FailCall(Host::Nand::CALL_OPEN, NAND_RESULT_ACCESS);
    EXPECT_EQ(NandWrapper::Query("TavimoApp"), NandWrapper::FILE_PRESENT);
    EXPECT_TRUE(NandWrapper::Delete("TavimoApp"));
    EXPECT_TRUE(NandWrapper::Delete("TavimoApp"));
    EXPECT_FALSE(IsStored("TavimoApp"));
}

TEST_F(NandWrapperTest, SafeCreateReplacesTheFileThroughTheTemporaryFolder) {
    Store("TavimoApp", std::vector<uint8_t>(10, 1));
    Host::Nand::ClearCallLog();
    {
        NandWriteWrapper file("TavimoApp", NandWriteWrapper::CREATE_SAFE);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.Write("\x05\x06\x07", 3));
        EXPECT_TRUE(Host::Nand::FileExists("/tmp/TavimoApp"));
        EXPECT_EQ(Stored("TavimoApp"), std::vector<uint8_t>(10, 1));
    }
    EXPECT_EQ(Stored("TavimoApp"), (std::vector<uint8_t>{5, 6, 7}));
    EXPECT_FALSE(Host::Nand::FileExists("/tmp/TavimoApp"));
    std::vector<std::string> log = Host::Nand::CallLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "move /tmp/TavimoApp " + std::string(Host::Nand::HomeDir()));
}

TEST_F(NandWrapperTest, CreatedFilesStartEmptyEvenOverALeftover) {
    Store("banner.bin", std::vector<uint8_t>(10, 1));
    ASSERT_TRUE(Host::Nand::WriteFile("/tmp/scoreboards", std::vector<uint8_t>(10, 1)));
    for (NandWriteWrapper::OpenMode mode : {NandWriteWrapper::CREATE_NEW, NandWriteWrapper::CREATE_SAFE}) {
        const char* name = mode == NandWriteWrapper::CREATE_NEW ? "banner.bin" : "scoreboards";
        NandWriteWrapper file(name, mode);
        EXPECT_TRUE(file.Write("\x02\x02", 2));
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(Stored(name), (std::vector<uint8_t>{2, 2})) << name;
    }
    // Writing over an existing file keeps what lies past the new bytes.
    NandWriteWrapper file("banner.bin", NandWriteWrapper::OPEN_EXISTING);
    EXPECT_TRUE(file.Write("\x03", 1));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(Stored("banner.bin"), (std::vector<uint8_t>{3, 2}));
}

TEST_F(NandWrapperTest, AFailedSafeWriteNeverReplacesTheStoredFile) {
    Store("TavimoApp", std::vector<uint8_t>(4, 1));
    for (int32_t failure : {NAND_RESULT_MAXBLOCKS, 2}) {
        Host::Nand::FailCall(Host::Nand::CALL_WRITE, failure);
        NandWriteWrapper file("TavimoApp", NandWriteWrapper::CREATE_SAFE);
        EXPECT_FALSE(file.Write("\x09\x09\x09\x09", 4));
        EXPECT_FALSE(file.Close());
        EXPECT_EQ(Stored("TavimoApp"), std::vector<uint8_t>(4, 1));
        EXPECT_FALSE(Host::Nand::FileExists("/tmp/TavimoApp"));
    }
    // A move that fails is reported too.
    Host::Nand::FailCall(Host::Nand::CALL_MOVE, NAND_RESULT_ACCESS);
    NandWriteWrapper file("TavimoApp", NandWriteWrapper::CREATE_SAFE);
    EXPECT_TRUE(file.Write("\x09", 1));
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(Stored("TavimoApp"), std::vector<uint8_t>(4, 1));
}

TEST_F(NandWrapperTest, ReadHandleGoesOnAfterAShortReadAndGivesZeroWhenClosed) {
    Store("scoreboards", {1, 2, 3, 4, 5, 6});
    Host::Nand::FailCall(Host::Nand::CALL_READ, 2);
    NandReadWrapper file("scoreboards");
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetLength(), 6u);
    uint8_t buffer[6] = {};
    EXPECT_EQ(file.Read(buffer, 6), 6u);
    EXPECT_EQ(buffer[5], 6);

    NandReadWrapper missing("nothing");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.GetOpenResult(), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(missing.GetLength(), 0u);
    EXPECT_EQ(missing.Read(buffer, 6), 0u);
    NandWriteWrapper unwritable("nodir/x", NandWriteWrapper::OPEN_EXISTING);
    EXPECT_FALSE(unwritable.Write(buffer, 1));
}

TEST(NandFatalErrorsTest, TextsFollowLanguageAndTvFormat) {
    struct Case {
        u32 language, tvFormat;
        NandFatalErrors::FatalMessageId id;
        const char* begins;
    } cases[] = {
        {1, 0, NandFatalErrors::NAND_08, "The Wii system memory has been damaged."},
        {1, 1, NandFatalErrors::NAND_08, "The Wii System Memory has been damaged."},
        {0, 2, NandFatalErrors::NAND_11, "Could not access the Wii System Memory."},
        {3, 0, NandFatalErrors::NAND_08, "La m\xE9moire de la console Wii a \xE9t\xE9\n"},
        {3, 1, NandFatalErrors::NAND_08, "La m\xE9moire de la console Wii est\n"},
        {4, 0, NandFatalErrors::NAND_12, "Se ha producido un error al intentar\n"},
        {4, 2, NandFatalErrors::NAND_12, "Se ha producido un error durante la lectura\n"},
        {2, 1, NandFatalErrors::NAND_08, "Der Speicher der Wii-Konsole ist\nbesch\xE4" "digt."},
        {5, 0, NandFatalErrors::NAND_12, "Si \xE8 verificato un errore"},
        {6, 1, NandFatalErrors::NAND_11, "Het interne geheugen van het Wii-systeem\nkan niet"},
    };
    for (const Case& c : cases) {
        std::string text = NandFatalErrors::GetFatalMessage(c.id, c.language, c.tvFormat);
        EXPECT_EQ(text.compare(0, std::strlen(c.begins), c.begins), 0) << c.language << "/" << c.tvFormat;
    }
}

// The console's own language and television settings choose the text of the fatal screen.
TEST(NandFatalErrorsDeathTest, FatalResultsEndOnTheFatalScreen) {
    NandFatalErrors::CheckFatalError(NAND_RESULT_OK);
    NandFatalErrors::CheckFatalError(NAND_RESULT_NOEXISTS);
    NandFatalErrors::CheckFatalError(NAND_RESULT_ACCESS);
    NandFatalErrors::CheckFatalError(NAND_RESULT_MAXBLOCKS);
    struct Case {
        const char* language;
        uint32_t tvFormat;
        int32_t result;
        const char* shown;
    } cases[] = {
        {"german", VI_NTSC, NAND_RESULT_CORRUPT, "Der Speicher der Wii-Konsole ist"},
        {"english", VI_PAL, NAND_RESULT_CORRUPT, "The Wii System Memory has been damaged"},
        {"english", VI_NTSC, NAND_RESULT_CORRUPT, "The Wii system memory has been damaged"},
        {"japanese", VI_EURGB60, NAND_RESULT_BUSY, "Could not access the Wii System Memory"},
        {"english", VI_PAL, NAND_RESULT_ALLOC_FAILED, "Could not access the Wii System Memory"},
        {"english", VI_MPAL, NAND_RESULT_UNKNOWN, "An error occurred during the process"},
        {"dutch", VI_NTSC, NAND_RESULT_UNKNOWN, "Er is een fout opgetreden"},
    };
    const char* saved = std::getenv("TAVIMO_LANGUAGE");
    const std::string previous = saved ? saved : "";
    for (const Case& c : cases) {
        setenv("TAVIMO_LANGUAGE", c.language, 1);
        VIHost::SetTvFormat(c.tvFormat);
        EXPECT_EXIT(NandFatalErrors::CheckFatalError(c.result), ::testing::ExitedWithCode(1), c.shown)
            << c.language << "/" << c.tvFormat;
    }
    if (saved) {
        setenv("TAVIMO_LANGUAGE", previous.c_str(), 1);
    } else {
        unsetenv("TAVIMO_LANGUAGE");
    }
    VIHost::Reset();
}

}  // namespace
