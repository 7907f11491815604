#pragma once
// Writes a sound bank ("sounds/<bank>.dat") and its sound pack description ("sounds/<bank>.xml") from one
// list of sample files. The bank's index finds each sample by the engine's Koopman CRC-32 of the file name
// exactly as the description lists it.
//
// The list, one name a line ("#" starts a comment):
//   bank <name>           the bank's name (first)
//   title <text>          the description's title (optional)
//   <file name> [loose]   a sample, in the description's order; "loose" ones are listed but not packed:
//                         the game reads them from a file of that name
#include <cstdint>
#include <string>
#include <vector>

namespace SoundBankTool {

struct Sample {
    std::string name;
    bool loose = false;
};

struct BankList {
    std::string bank;
    std::string title;
    std::vector<Sample> samples;
};

struct PackedSample {
    std::string name;
    std::vector<uint8_t> bytes;
};

bool ReadBankList(const std::string& text, BankList& list, std::string* error);
// The bank file of the packed samples, in their order: header word, count, {offset, length, hash} each,
// then the samples, each starting on a 32-byte boundary. Every word little-endian.
std::vector<uint8_t> BuildBank(const std::vector<PackedSample>& samples);
// The description: one bank entry listing every sample with its hash and length.
std::string BuildDescription(const BankList& list, const std::vector<uint32_t>& lengths);
uint32_t NameHash(const std::string& name);
// A list file larger than this is refused unread (the sample disc's is under a kilobyte); so is a sample larger
// than the game reads from a bank.
const uint64_t kMaxListBytes = uint64_t(1) << 20;
const uint64_t kMaxSampleBytes = 0x7FFFFFFF;
// Reads the list's files from `inDir`, writes `outDir`/sounds/<bank>.dat and .xml, and copies the loose
// files to `outDir`/<name>. False with a message (the path of a file that was not read and why, or the list's
// line it cannot read).
bool WriteBankFiles(const std::string& listPath, const std::string& inDir, const std::string& outDir,
                    std::string* error);

}  // namespace SoundBankTool
