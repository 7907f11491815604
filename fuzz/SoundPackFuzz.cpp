// The sound pack description and its sound bank: the input is a description, a zero byte, then a bank file.
// The description is parsed as the effect manager's first readiness step does, the bank read as the sample
// cache reads it, and every sample the description lists (and some it does not) looked up and read whole.
#include <cstring>
#include <string>
#include <vector>

#include "App/Common/ServiceLinks.h"
#include "App/Sound/SoundBanks.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"
#include "fuzz/FuzzSupport.h"
#include "tools/soundbank/SoundBank.h"

namespace {

const char kValid[] =
    "<SoundDataMaster><SoundsFileData><SoundDataHeader><EachSoundData/></SoundDataHeader></SoundsFileData>"
    "</SoundDataMaster>";

// Reads every byte of a sample handed out, so that one outside the bank's memory is seen.
size_t Touch(const std::string& name) {
    int length = 0;
    const u8* p = static_cast<const u8*>(Sound::SoundBanks::GetBuffer(name, &length));
    size_t sum = 0;
    for (int i = 0; p && i < length; ++i) sum += p[i];
    return sum;
}

void Run(const uint8_t* data, size_t size) {
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t xmlSize = zero ? static_cast<size_t>(zero - data) : size;
    const Fuzz::XmlVerdict verdict = Fuzz::CheckXml(data, xmlSize);
    Fuzz::IgnoreLeaks ignore(verdict.refused);
    TestSupport::MemoryFileSystem disc;
    disc.Add("sounds/valid.xml", kValid);
    if (zero) disc.files["sounds/ui.dat"].assign(zero + 1, data + size);
    ServiceLinks::SetFileSystem(&disc);
    ServiceLinks::SetFileLoaderQueue(nullptr);
    {
        Sound::SoundBanks banks;
        Sound::SoundPack pack(Sound::SOUND_FOLDER, "valid");
        pack.IsLoaded();
        mxml_node_t* tree = verdict.refused
                                ? nullptr
                                : QZCore::XML::mxmlLoadBuffer(nullptr, reinterpret_cast<const char*>(data),
                                                              static_cast<s32>(xmlSize), MXML_OPAQUE_CALLBACK);
        size_t seen = 0;
        if (tree) {
            Sound::SoundPack parsed(Sound::SOUND_FOLDER, "valid");
            if (parsed.ParseXMLTree(tree)) {
                Sound::SoundBanks::AddBank(Sound::SOUND_FOLDER, "ui");
                Sound::SoundBanks::IsLoaded("ui");
                Sound::SoundBanks::IsLoaded("ui");
                for (const Sound::SoundPack::Packs& p : parsed.GetPacks()) {
                    for (int i = 0; i <= p.count && i < 64; ++i) seen += Touch(parsed.GetFilenameForEach(p.title, i));
                    for (const Sound::SoundPack::EachSounds& s : p.eachSounds) seen += Touch(s.filename);
                }
                seen += Touch("") + Touch("Bonus2.ogg");
                Sound::SoundBanks::DeleteBank("ui");
            }
            mxmlDelete(tree);
        }
        (void)seen;
    }
    ServiceLinks::SetFileSystem(nullptr);
}

void WriteSeeds(const std::string& folder) {
    SoundBankTool::BankList list;
    list.bank = "ui";
    list.title = "seed";
    list.samples = {{"Bonus2.ogg", false}, {"Click.ogg", false}, {"Loose.ogg", true}};
    const std::string xml = SoundBankTool::BuildDescription(list, {4, 3, 2});
    const std::vector<uint8_t> bank =
        SoundBankTool::BuildBank({{"Bonus2.ogg", {1, 2, 3, 4}}, {"Click.ogg", {5, 6, 7}}});
    std::string seed = xml;
    seed.push_back('\0');
    seed.append(bank.begin(), bank.end());
    Fuzz::WriteFile(folder + "/bank.bin", seed.data(), seed.size());
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, WriteSeeds,
                   std::string("<SoundDataMaster><Count>1</Count><SoundsFileData><SoundDataHeader>"
                               "<SoundsConcatenateFileName>ui</SoundsConcatenateFileName><Count>1</Count>"
                               "<EachSoundData><SoundData><Filename>A</Filename></SoundData></EachSoundData>"
                               "</SoundDataHeader></SoundsFileData></SoundDataMaster>") +
                       std::string(1, '\0') + std::string("\0\0\0\0\1\0\0\0\24\0\0\0\1\0\0\0\0\0\0\0x", 21))
