/*
 * Turns a text list of sample files into a packed bank and an XML description of it.
 * WriteBankFiles drives the rest: ReadBankList parses the list, each sample is read whole from the
 * input folder, loose ones are copied out at once and the others gathered, and then BuildBank and
 * BuildDescription form the two outputs in memory. NameHash ties the outputs together, so a
 * sample's name must reach both unchanged. The first failure ends the run, and loose files copied
 * before it stay on disk.
 */
#include "tools/soundbank/SoundBank.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "Core/CrossPlat/Util/Crc32.h"
#include "TextFormats/BoundedFile.h"
#include "TextFormats/ListLines.h"

namespace SoundBankTool {

namespace {

// Overwrites four bytes that `out` already has, low byte first whatever the host's byte order. The
// caller must have sized the vector to at least at + 4.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Quotes pass through, which is enough for element text, the one place BuildDescription puts these
// strings; an attribute value would need them escaped too.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
    // The search starts at 1 so that the leading slash of an absolute path is not taken for an
    // empty folder name. "out/sounds/ui.dat" makes "out", then "out/sounds"; a folder that exists
    // already is no failure.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        if (mkdir(path.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

}  // namespace

uint32_t NameHash(const std::string& name) {
    QZCore::Util::Crc32 crc(QZCore::Util::Crc32::CRC32_KOOPMAN);
    crc.Update(reinterpret_cast<const unsigned char*>(name.data()), static_cast<u32>(name.size()));
    return crc.GetValue();
}

// Entries go into `list` as the lines are read, so after a failure it may still hold those from
// before the bad line.
bool ReadBankList(const std::string& text, BankList& list, std::string* error) {
    const bool read =
        TextFormats::ForEachListLine(text, [&](int number, const std::string& line, std::istringstream& words) {
            std::string first, second, extra;
            words >> first;
            if (first == "bank" || first == "title") {
                // Takes the rest of the line rather than one word, so "title Menu sounds " gives
                // "Menu sounds". A later bank or title line replaces an earlier one.
                std::getline(words >> std::ws, second);
                while (!second.empty() && (second.back() == ' ' || second.back() == '\r')) second.pop_back();
                (first == "bank" ? list.bank : list.title) = second;
                return true;
            }
            // Words that are not there leave their strings empty, so the test below can tell how
            // many the line had.
            words >> second >> extra;
            // The name is appended to both the input and the output folder, so a leading slash or
            // a ".." is refused to keep it below them.
            if ((!second.empty() && second != "loose") || !extra.empty() || first[0] == '/' ||
                first.find("..") != std::string::npos) {
                if (error) *error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
                return false;
            }
            list.samples.push_back(Sample{first, second == "loose"});
            return true;
        });
    if (!read) return false;
    // Checked once the whole list is read, so the bank line may stand anywhere in it. The name
    // becomes a file name directly under "sounds", hence no slash.
    if (list.bank.empty() || list.bank.find('/') != std::string::npos || list.bank.find("..") != std::string::npos) {
        if (error) *error = "the list names no usable bank";
        return false;
    }
    return true;
}

std::vector<uint8_t> BuildBank(const std::vector<PackedSample>& samples) {
    const size_t indexEnd = 8 + 12 * samples.size();
    std::vector<uint8_t> out(indexEnd, 0);
    Put32(out, 0, 0x4B4E4253u);  // "SBNK"
    Put32(out, 4, static_cast<uint32_t>(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i) {
        // Pads to the next multiple of 32. With two samples the index ends at 8 + 24 = 32, so the
        // first starts at 32; if it has 3 bytes, the data ends at 35 and the second starts at 64.
        out.resize((out.size() + 31) / 32 * 32, 0);
        const size_t offset = out.size();
        out.insert(out.end(), samples[i].bytes.begin(), samples[i].bytes.end());
        // Offsets count from the start of the file, not from the end of the index.
        Put32(out, 8 + 12 * i, static_cast<uint32_t>(offset));
        Put32(out, 8 + 12 * i + 4, static_cast<uint32_t>(samples[i].bytes.size()));
        Put32(out, 8 + 12 * i + 8, NameHash(samples[i].name));
    }
    return out;
}

// `lengths` runs parallel to list.samples, loose ones included; a sample beyond its end is given
// length 0.
std::string BuildDescription(const BankList& list, const std::vector<uint32_t>& lengths) {
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SoundDataMaster>\n  <Count>1</Count>\n  <Title>"
      << Escape(list.title) << "</Title>\n  <SoundsFileData>\n    <SoundDataHeader>\n"
      << "      <SoundsConcatenateFileName>" << Escape(list.bank) << "</SoundsConcatenateFileName>\n"
      << "      <Count>" << list.samples.size() << "</Count>\n      <EachSoundData>\n";
    for (size_t i = 0; i < list.samples.size(); ++i) {
        x << "        <SoundData><Filename>" << Escape(list.samples[i].name) << "</Filename><Crc>"
          << NameHash(list.samples[i].name) << "</Crc><Lenght>" << (i < lengths.size() ? lengths[i] : 0)
          << "</Lenght></SoundData>\n";
    }
    x << "      </EachSoundData>\n    </SoundDataHeader>\n  </SoundsFileData>\n</SoundDataMaster>\n";
    return x.str();
}

bool WriteBankFiles(const std::string& listPath, const std::string& inDir, const std::string& outDir,
                    std::string* error) {
    BankList list;
    if (!TextFormats::ParseTextFile(
            listPath, kMaxListBytes, "a sound bank list", error,
            [&list](const std::string& text, std::string* why) { return ReadBankList(text, list, why); }))
        return false;
    std::vector<PackedSample> packed;
    std::vector<uint32_t> lengths;
    for (const Sample& s : list.samples) {
        const std::string path = inDir + "/" + s.name;
        std::vector<uint8_t> bytes;
        const std::string unread = TextFormats::ReadWholeFile(path, kMaxSampleBytes, "a sample", &bytes);
        if (!unread.empty()) {
            if (error) *error = path + ": " + unread;
            return false;
        }
        // Recorded before the loose test, so that lengths keeps one entry for each listed sample
        // while `packed` skips the loose ones.
        lengths.push_back(static_cast<uint32_t>(bytes.size()));
        if (s.loose) {
            if (!WriteFile(outDir + "/" + s.name, bytes.data(), bytes.size())) {
                if (error) *error = "cannot write " + outDir + "/" + s.name;
                return false;
            }
        } else {
            packed.push_back(PackedSample{s.name, bytes});
        }
    }
    // Reached only when every sample has been read, so an unreadable one leaves no new bank or
    // description behind.
    const std::vector<uint8_t> bank = BuildBank(packed);
    const std::string xml = BuildDescription(list, lengths);
    const std::string base = outDir + "/sounds/" + list.bank;
    // The bank is written first, and if that fails the description is not attempted.
    if (!WriteFile(base + ".dat", bank.data(), bank.size()) || !WriteFile(base + ".xml", xml.data(), xml.size())) {
        if (error) *error = "cannot write " + base + ".dat/.xml";
        return false;
    }
    return true;
}

}  // namespace SoundBankTool
