// The bank packer: its list, the bank's layout and the description it writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TextFormats/Tests/SparseFile.h"
#include "tools/soundbank/SoundBank.h"

namespace {

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(SoundBankTest, TheListNamesTheBankAndItsSamples) {
    SoundBankTool::BankList list;
    std::string error;
    ASSERT_TRUE(SoundBankTool::ReadBankList("# c\nbank ui\ntitle Menu sounds \nA.ogg\n\nsounds/B.ogg loose # x\n", list,
                                            &error))
        << error;
    EXPECT_EQ("ui", list.bank);
    EXPECT_EQ("Menu sounds", list.title);
    ASSERT_EQ(2u, list.samples.size());
    EXPECT_FALSE(list.samples[0].loose);
    EXPECT_TRUE(list.samples[1].loose);
    for (const char* bad : {"A.ogg\n", "bank ui\nA.ogg packed\n", "bank ui\n/abs.ogg\n", "bank ui\n../up.ogg\n",
                            "bank ../x\n", "bank ui\nA.ogg loose extra\n"}) {
        SoundBankTool::BankList l;
        EXPECT_FALSE(SoundBankTool::ReadBankList(bad, l, &error)) << bad;
    }
}

// Header word, count, then {offset, length, Koopman CRC-32 of the name} per sample, little-endian; each
// sample whole at its offset, on a 32-byte boundary.
TEST(SoundBankTest, TheBankIndexesEverySample) {
    const std::vector<SoundBankTool::PackedSample> samples = {{"A.ogg", {1, 2, 3}}, {"B.ogg", {4, 5}}};
    const std::vector<uint8_t> bank = SoundBankTool::BuildBank(samples);
    ASSERT_EQ(2u, Get32(bank, 4));
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint32_t offset = Get32(bank, 8 + 12 * i), length = Get32(bank, 12 + 12 * i);
        EXPECT_EQ(0u, offset % 32);
        ASSERT_EQ(samples[i].bytes.size(), length);
        EXPECT_EQ(samples[i].bytes, std::vector<uint8_t>(bank.begin() + offset, bank.begin() + offset + length));
        EXPECT_EQ(SoundBankTool::NameHash(samples[i].name), Get32(bank, 16 + 12 * i));
    }
    // The Koopman polynomial, reflected, over "123456789".
    EXPECT_EQ(0x2D3DD0AEu, SoundBankTool::NameHash("123456789"));
    SoundBankTool::BankList list;
    list.bank = "ui";
    list.title = "a & b";
    list.samples = {{"A.ogg", false}, {"<B>.ogg", true}};
    const std::string xml = SoundBankTool::BuildDescription(list, {3, 7});
    EXPECT_NE(std::string::npos, xml.find("<Title>a &amp; b</Title>"));
    EXPECT_NE(std::string::npos,
              xml.find("<Filename>&lt;B&gt;.ogg</Filename><Crc>" + std::to_string(SoundBankTool::NameHash("<B>.ogg")) +
                       "</Crc><Lenght>7</Lenght>"));
}

// A list or a sample larger than any real one is refused by its size before it is read, and one that cannot be
// read by its path; no bank is written.
TEST(SoundBankTest, FilesBeyondTheirBoundsAreRefusedUnread) {
    const SparseFile sample("A.ogg", SoundBankTool::kMaxSampleBytes + 1);
    const std::string in = std::filesystem::path(sample.path).parent_path().string(), out = sample.path + "-bank";
    const std::string name = std::filesystem::path(sample.path).filename().string();
    std::string error;
    {
        const SparseFile list("bank.txt", 0);
        std::ofstream(list.path) << "bank ui\n" << name << "\n";
        EXPECT_FALSE(SoundBankTool::WriteBankFiles(list.path, in, out, &error));
        EXPECT_EQ(sample.path + ": is 2147483648 bytes, beyond the 2147483647 bytes a sample may be", error);
    }
    const SparseFile list("bank.txt", SoundBankTool::kMaxListBytes + 1);
    EXPECT_FALSE(SoundBankTool::WriteBankFiles(list.path, in, out, &error));
    EXPECT_EQ(list.path + ": is 1048577 bytes, beyond the 1 MiB a sound bank list may be", error);
    EXPECT_FALSE(SoundBankTool::WriteBankFiles(out + ".txt", in, out, &error));
    EXPECT_EQ(out + ".txt: cannot be read", error);
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
