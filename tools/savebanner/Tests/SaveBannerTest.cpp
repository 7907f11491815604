/*
 * Checks the banner tool from both ends: descriptions are parsed or refused, and finished banners
 * are handed to the real WiiSaveGame. That last test points the host's NAND at a temporary folder,
 * runs the save game with stub collaborators, and compares the stored banner.bin with the bytes
 * MakeBanner returned.
 */
#include "SaveBanner.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include "ConsoleSdk/NAND.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/Thread/Tests/FakeScheduler.h"
#include "Core/Plat/SaveGame/Wii/WiiSaveGame.h"
#include "TextFormats/Tests/SparseFile.h"

namespace {

TEST(SaveBannerTest, DescriptionsAreCheckedLineByLine) {
    SaveBannerTool::Description d;
    std::string error;
    EXPECT_TRUE(SaveBannerTool::ParseDescription("# c\ntitle=Dance\r\nsubtitle=Moves\nicons=3\n\n", d, error));
    EXPECT_EQ(d.title, "Dance");
    EXPECT_EQ(d.subtitle, "Moves");
    EXPECT_EQ(d.icons, 3u);
    // The title has 32 characters, one more than fits, and the subtitle ends in a two-byte UTF-8
    // letter outside ASCII.
    for (const char* bad : {"icons=9", "icons=0", "colour=red", "title", "title=" "0123456789012345678901234567890X",
                            "subtitle=caf\xC3\xA9"}) {
        SaveBannerTool::Description other;
        EXPECT_FALSE(SaveBannerTool::ParseDescription(bad, other, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

// Satisfies the interface the save game requires; the test needs no locking or reset, so each
// method does nothing.
class Guard : public QZCore::SaveGame::ISaveGuard {
    void Lock() override {}
    void Unlock() override {}
    void ScheduleDataManagerReset() override {}
};

// Serves a banner from memory and is ready at once. It keeps its own copy, so the pointer from
// GetBuffer is valid as long as the object lives.
class Bytes : public QZCore::SaveGame::ISaveBannerReader {
public:
    explicit Bytes(std::vector<uint8_t> b) : b_(std::move(b)) {}
    bool IsReady() const override { return true; }
    const u8* GetBuffer() const override { return b_.data(); }
    u32 GetLength() const override { return static_cast<u32>(b_.size()); }
    std::vector<uint8_t> b_;
};

// Every icon count gives a banner the save game accepts and copies to storage unchanged.
// A description larger than any real one is refused by its size, unread.
TEST(SaveBannerTest, ADescriptionBeyondItsBoundIsRefusedUnread) {
    // One byte over the limit of 2^20, which makes the 1048577 in the message.
    const SparseFile file("banner.txt", SaveBannerTool::kMaxDescriptionBytes + 1);
    SaveBannerTool::Description description;
    std::string error;
    EXPECT_FALSE(SaveBannerTool::ReadDescriptionFile(file.path, description, error));
    EXPECT_EQ(file.path + ": is 1048577 bytes, beyond the 1 MiB a banner description may be", error);
}

TEST(SaveBannerTest, BannersPassTheSaveGamesChecks) {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/tavimo-banner-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Host::Nand::SetRoot(pattern);
    FakeScheduler scheduler;
    QZCore::Exceptions::ExceptionQueue queue(scheduler);
    Guard guard;
    for (uint32_t icons = 1; icons <= 8; ++icons) {
        SaveBannerTool::Description d;
        // The longest subtitle allowed, so its field is filled up to the terminator.
        d.subtitle = std::string(31, 's');
        d.icons = icons;
        std::vector<uint8_t> banner = SaveBannerTool::MakeBanner(d);
        // 0x60A0 is the 0xA0 bytes before the images plus the 0x6000-byte banner image.
        EXPECT_EQ(banner.size(), 0x60A0u + icons * 0x1200u);
        // Removes the banner of the previous round, so the file read below must come from this
        // one.
        NANDDelete((std::string(Host::Nand::HomeDir()) + "/banner.bin").c_str());
        QZCore::SaveGame::WiiSaveGame save("Tavimo", "TavimoApp", "SaveGameIcons/usabanner.bin", guard);
        save.LoadBanner(new Bytes(banner));
        u8 data[4] = {};
        save.Load(data, 4, nullptr, queue, nullptr);
        std::vector<uint8_t> stored;
        ASSERT_TRUE(Host::Nand::ReadFile(std::string(Host::Nand::HomeDir()) + "/banner.bin", stored));
        EXPECT_EQ(stored, banner);
    }
    EXPECT_EQ(std::system((std::string("rm -rf ") + pattern).c_str()), 0);
}

}  // namespace
