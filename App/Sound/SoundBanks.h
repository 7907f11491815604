#pragma once
// Sound banks ("sounds/<name>.dat": a little-endian index of {offset, length, name hash} entries, then the
// sample files back to back) and the sound pack description ("sounds/<name>.xml") that lists, per bank,
// the file names of its samples. Both are process-wide and used on the main thread only.
#include <mxml.h>

#include <string>
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace ByteStream {
class WholeBufferedFileReader;
}
}  // namespace QZCore
namespace XMLUtils {
class XMLLoader;
}

namespace Sound {

extern const char* const SOUND_FOLDER;  // "sounds/"

// The name hash of a sample: the Koopman CRC-32 of the name's bytes as given.
u32 SampleNameHash(const std::string& name);

class SoundBanks {
public:
    struct Bank {
        bool isLoaded = false;
        std::string name;
        std::string path;
        QZCore::ByteStream::WholeBufferedFileReader* file = nullptr;
        void* buffer = nullptr;
        // Bytes in `buffer`, and the index entries that lie inside them (set once loaded).
        u32 length = 0;
        u32 count = 0;
    };

    // Creates the empty list; the destructor deletes every bank.
    SoundBanks();
    ~SoundBanks();
    SoundBanks(const SoundBanks&) = delete;
    SoundBanks& operator=(const SoundBanks&) = delete;

    static void AddBank(const std::string& path, const std::string& name);
    static bool IsLoaded(Bank* bank);
    static bool IsLoaded(const std::string& name);
    // The bytes of the named sample in the first loaded bank that holds it, or null (length 0).
    static const void* GetBuffer(const std::string& name, int* length);
    static void DeleteBank(const std::string& name);
    // Bytes held by the named bank (0 until it has loaded), for the run's memory report.
    static u32 BankBytes(const std::string& name);

    static std::vector<Bank*>* bank;

private:
    // Reads the index of a bank that has just loaded: entries past the file's end are left out.
    static void CheckIndex(Bank& bank);
};

extern SoundBanks* gSoundBanks;

class SoundPack {
public:
    struct EachSounds {
        std::string filename;
        u32 crc = 0;
        s32 lenght = 0;
    };
    struct Packs {
        std::string title;
        int count = 0;
        std::vector<EachSounds> eachSounds;
    };

    // Starts loading path + xmlName + ".xml" on the file loader queue.
    SoundPack(const std::string& path, const std::string& xmlName);
    ~SoundPack();
    SoundPack(const SoundPack&) = delete;
    SoundPack& operator=(const SoundPack&) = delete;

    // Polls the load and parses the document once; true from then on.
    bool IsLoaded();
    // Whether the bank of that name is loaded (and moves its load along).
    bool LoadData(const std::string& name);
    // The file name of sample `index` of the bank entry `bankName`; empty past its count or without one.
    std::string GetFilenameForEach(const std::string& bankName, int index) const;

    const std::string& GetTitle() const { return title; }
    int GetCountBanks() const { return countBanks; }
    const std::vector<Packs>& GetPacks() const { return packs; }

    // The parse of a loaded tree, also for tests and the fuzz target: true when a "SoundDataMaster" read.
    bool ParseXMLTree(mxml_node_t* tree);

private:
    bool ParseSoundsMasterHeaderElements(mxml_node_t* master);
    bool ParseSoundsElements(mxml_node_t* header, Packs& pack);
    void ParseSoundsElementsEachFile(mxml_node_t* soundData, EachSounds& sound);

    bool isLoaded;
    std::string path;
    int countBanks;
    std::string xmlName;
    std::string title;
    XMLUtils::XMLLoader* xmlLoader;
    std::vector<Packs> packs;
};

extern SoundPack* gSoundPack;

}  // namespace Sound
