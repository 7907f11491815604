/*
 * Finds sound samples by name inside bank files held in memory, and reads the XML description that
 * lists the sounds of each bank. AddBank only registers a bank; the first IsLoaded or GetBuffer
 * that reaches it starts the read on the file loader queue, and later calls poll until the buffer
 * can be claimed and its index checked. The list of banks is static and lives only as long as the
 * SoundBanks object, so the lookups test it for null. SoundPack is polled in the same way and
 * parses its XML once.
 */
#include "App/Sound/SoundBanks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "App/Common/ServiceLinks.h"
#include "App/XMLUtils/XMLLoader.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Util/Crc32.h"
#include "Core/CrossPlat/Util/StringFunc.h"

namespace Sound {

const char* const SOUND_FOLDER = "sounds/";

SoundBanks* gSoundBanks = nullptr;
SoundPack* gSoundPack = nullptr;
// Set by the constructor and null again after the destructor.
std::vector<SoundBanks::Bank*>* SoundBanks::bank = nullptr;

namespace {

// The entry count is the word at byte 4 of the header.
const u32 kHeaderBytes = 8;
// Three words: the sample's offset from the start of the file, its length, and the hash of its
// name at byte 8.
const u32 kEntryBytes = 12;

// Header and index words are little-endian whatever the host.
u32 ReadLE32(const void* buffer, u32 at) {
    // Bytes 01 02 00 00 give 513. Nothing is checked here, so the caller must know that at + 4
    // lies within the buffer.
    const u8* p = static_cast<const u8*>(buffer) + at;
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

// Usable at any stage of loading: a bank holds a reader, a claimed buffer, or neither. Pointers
// that GetBuffer gave out into this bank are dangling afterwards.
void DeleteBankData(SoundBanks::Bank* b) {
    delete b->file;
    b->file = nullptr;
    if (b->buffer) QZCore::Memory::Policy::Free(b->buffer);
    b->buffer = nullptr;
    delete b;
}

}  // namespace

// Must give the same values as the hashes stored in the bank index. It runs over the exact bytes
// of the name, so a difference in case is a different sample.
u32 SampleNameHash(const std::string& name) {
    QZCore::Util::Crc32 crc(QZCore::Util::Crc32::CRC32_KOOPMAN);
    crc.Update(reinterpret_cast<const unsigned char*>(name.data()), static_cast<u32>(name.size()));
    return crc.GetValue();
}

SoundBanks::SoundBanks() {
    // The list is static, so a second SoundBanks at the same time would replace the first one's
    // list.
    QZ_ASSERT(bank == nullptr);
    bank = new std::vector<Bank*>();
}

SoundBanks::~SoundBanks() {
    for (Bank* b : *bank) DeleteBankData(b);
    delete bank;
    bank = nullptr;
}

// The first registration of a name stays: a second one with another path is ignored. The path is
// joined to the name as it is, so it has to end in a separator.
void SoundBanks::AddBank(const std::string& path, const std::string& name) {
    for (Bank* b : *bank) {
        if (b->name == name) return;
    }
    Bank* b = new Bank();
    b->name = name;
    b->path = path;
    bank->push_back(b);
}

// One polling step, which does not wait. The first call creates the reader and returns false,
// later calls return false until the reader is ready, and the call that finds it ready takes the
// data over and returns true.
bool SoundBanks::IsLoaded(Bank* b) {
    if (b->isLoaded) return true;
    if (!b->buffer && !b->file) {
        b->file = new QZCore::ByteStream::WholeBufferedFileReader(
            *ServiceLinks::FileSystem(), b->path + b->name + ".dat", ServiceLinks::FileLoaderQueue(),
            QZCore::Memory::Policies::Normal());
        return false;
    }
    if (!b->file->IsReady()) return false;
    // Set even if no buffer comes back, so a bank that could not be read counts as loaded with no
    // samples and is not requested again.
    b->isLoaded = true;
    b->length = static_cast<u32>(b->file->GetLength());
    // The buffer now belongs to the bank and outlives the reader deleted below; DeleteBankData
    // frees it.
    b->buffer = b->file->ClaimBuffer();
    if (!b->buffer) b->length = 0;
    delete b->file;
    b->file = nullptr;
    CheckIndex(*b);
    return true;
}

// Settles how many index entries may be read, so that the loop in GetBuffer stays inside the
// buffer. Entries pointing outside the file are only reported here; they stay in the count, and
// GetBuffer passes over them.
void SoundBanks::CheckIndex(Bank& b) {
    b.count = 0;
    if (b.length < kHeaderBytes) {
        if (b.length != 0) {
            std::fprintf(stderr, "sound bank %s%s.dat: %u bytes, too short for its header; no samples\n",
                         b.path.c_str(), b.name.c_str(), b.length);
        }
        return;
    }
    const u32 count = ReadLE32(b.buffer, 4);
    // Whole entries that fit after the header: a file of 100 bytes has room for (100 - 8) / 12 =
    // 7, so a count of 9 is cut to 7.
    const u32 fits = (b.length - kHeaderBytes) / kEntryBytes;
    b.count = count <= fits ? count : fits;
    if (count > fits) {
        std::fprintf(stderr,
                     "sound bank %s%s.dat: its index of %u entries runs past the end of the file (%u bytes); the "
                     "first %u are read\n",
                     b.path.c_str(), b.name.c_str(), count, b.length, fits);
    }
    for (u32 i = 0; i < b.count; ++i) {
        const u32 at = kHeaderBytes + i * kEntryBytes;
        const u32 offset = ReadLE32(b.buffer, at), length = ReadLE32(b.buffer, at + 4);
        // Written as a subtraction because offset + length can wrap: 0xFFFFFFF0 + 0x20 would come
        // out as 0x10 and pass. The first test keeps the subtraction itself from wrapping.
        if (offset > b.length || length > b.length - offset) {
            std::fprintf(stderr,
                         "sound bank %s%s.dat: entry %u (offset %u, length %u) lies outside the file (%u bytes); "
                         "skipped\n",
                         b.path.c_str(), b.name.c_str(), i, offset, length, b.length);
        }
    }
}

// An unknown name gives false just like a bank still loading, so a caller that waits for true must
// have registered the bank.
bool SoundBanks::IsLoaded(const std::string& name) {
    if (bank == nullptr) return false;
    for (Bank* b : *bank) {
        if (b->name == name) return IsLoaded(b);
    }
    return false;
}

// Searches the banks in the order they were added and returns the first match, pointing into the
// bank's own buffer; the caller must not free it. Asking also moves the loading of the banks it
// passes forward, so null can mean that the sample's bank is not in memory yet.
const void* SoundBanks::GetBuffer(const std::string& name, int* length) {
    *length = 0;
    // Without the effect manager there is no list of banks: every sample is a loose file.
    if (bank == nullptr) return nullptr;
    const u32 hash = SampleNameHash(name);
    for (Bank* b : *bank) {
        if (!IsLoaded(b)) continue;
        for (u32 i = 0; i < b->count; ++i) {
            const u32 at = kHeaderBytes + i * kEntryBytes;
            if (ReadLE32(b->buffer, at + 8) != hash) continue;
            const u32 offset = ReadLE32(b->buffer, at), size = ReadLE32(b->buffer, at + 4);
            // An entry outside the file is passed over (the load said so once).
            if (offset > b->length || size > b->length - offset || size > 0x7FFFFFFFu) continue;
            *length = static_cast<int>(size);
            return static_cast<const u8*>(b->buffer) + offset;
        }
    }
    *length = 0;
    return nullptr;
}

// Unlike IsLoaded this never starts a load; a bank that is unknown or still loading counts as 0.
u32 SoundBanks::BankBytes(const std::string& name) {
    if (bank == nullptr) return 0;
    for (Bank* b : *bank) {
        if (b->name == name) return b->isLoaded ? b->length : 0;
    }
    return 0;
}

void SoundBanks::DeleteBank(const std::string& name) {
    if (bank == nullptr) return;
    for (auto it = bank->begin(); it != bank->end(); ++it) {
        if ((*it)->name == name) {
            DeleteBankData(*it);
            bank->erase(it);
            // The erase has invalidated the iterator, so the loop must not go on.
            return;
        }
    }
}

// ---- Sound pack description ------------------------------------------------------------------------------

namespace {

// The element's text: its first child's, whole; empty when it has none.
std::string Text(mxml_node_t* element) {
    mxml_node_t* child = mxmlGetFirstChild(element);
    if (!child) return std::string();
    // The type of the child depends on how the tree was loaded, so both kinds are accepted.
    if (mxmlGetType(child) == MXML_OPAQUE) {
        const char* t = mxmlGetOpaque(child);
        return t ? t : "";
    }
    if (mxmlGetType(child) == MXML_TEXT) {
        const char* t = mxmlGetText(child, nullptr);
        return t ? t : "";
    }
    return std::string();
}

bool Is(mxml_node_t* node, const char* name) {
    // Text between elements, such as line breaks, also appears as nodes and must not be asked for
    // an element name.
    if (mxmlGetType(node) != MXML_ELEMENT) return false;
    const char* e = mxmlGetElement(node);
    return e && std::string(e) == name;
}

// Keeps the low 32 bits, so a value written as signed or unsigned reads the same: -1 and
// 4294967295 both give 0xFFFFFFFF.
u32 ReadS64Low(const std::string& text) {
    return static_cast<u32>(static_cast<u64>(QZCore::Util::Func::CStrToS64(text.c_str())));
}

}  // namespace

SoundPack::SoundPack(const std::string& p, const std::string& name)
    : isLoaded(false), path(p), countBanks(0), xmlName(name), xmlLoader(nullptr) {
    xmlLoader = new XMLUtils::XMLLoader(path + xmlName + ".xml", ServiceLinks::FileLoaderQueue());
}

SoundPack::~SoundPack() {
    delete xmlLoader;
    xmlLoader = nullptr;
}

// Polled until the loader is ready. What the parse keeps is copied into strings and numbers, so
// the loader can be deleted straight after it.
bool SoundPack::IsLoaded() {
    if (isLoaded) return true;
    if (!xmlLoader->IsReady()) return false;
    const bool parsed = ParseXMLTree(xmlLoader->GetTree());
    QZ_ASSERT_MSG(parsed, "The sound pack description %s%s.xml has no readable SoundDataMaster", path.c_str(),
                  xmlName.c_str());
    delete xmlLoader;
    xmlLoader = nullptr;
    isLoaded = true;
    return true;
}

bool SoundPack::LoadData(const std::string& name) { return SoundBanks::IsLoaded(name); }

bool SoundPack::ParseXMLTree(mxml_node_t* tree) {
    // Every "SoundDataMaster" in document order, nested ones included; the first that reads is the
    // description, and what a master that did not read had added is dropped. The walk starts at the tree's
    // first node itself (a document without a declaration has its root element there) and goes on through
    // its children and its following siblings.
    for (mxml_node_t* master = tree; master; master = mxmlWalkNext(master, nullptr, MXML_DESCEND)) {
        if (!Is(master, "SoundDataMaster")) continue;
        if (ParseSoundsMasterHeaderElements(master)) return true;
        countBanks = 0;
        title.clear();
        packs.clear();
    }
    return false;
}

// SoundsFileData ends the reading, so Count and Title take effect only when they stand before it.
// Without that element, or with a header that does not read, the master is rejected and
// ParseXMLTree clears what was added.
bool SoundPack::ParseSoundsMasterHeaderElements(mxml_node_t* master) {
    for (mxml_node_t* c = mxmlGetFirstChild(master); c; c = mxmlGetNextSibling(c)) {
        if (Is(c, "Count")) {
            countBanks = std::atoi(Text(c).c_str());
        } else if (Is(c, "Title")) {
            title = Text(c);
        } else if (Is(c, "SoundsFileData")) {
            for (mxml_node_t* h = mxmlGetFirstChild(c); h; h = mxmlGetNextSibling(h)) {
                if (!Is(h, "SoundDataHeader")) continue;
                packs.emplace_back();
                if (!ParseSoundsElements(h, packs.back())) return false;
            }
            return true;
        }
    }
    return false;
}

bool SoundPack::ParseSoundsElements(mxml_node_t* header, Packs& pack) {
    for (mxml_node_t* c = mxmlGetFirstChild(header); c; c = mxmlGetNextSibling(c)) {
        if (Is(c, "SoundsConcatenateFileName")) {
            pack.title = Text(c);
        } else if (Is(c, "Count")) {
            pack.count = std::atoi(Text(c).c_str());
        } else if (Is(c, "EachSoundData")) {
            for (mxml_node_t* e = mxmlGetFirstChild(c); e; e = mxmlGetNextSibling(e)) {
                if (mxmlGetType(e) != MXML_ELEMENT) continue;
                // Every child element makes an entry, whatever its name, which keeps an entry's
                // index equal to its position among the elements.
                pack.eachSounds.emplace_back();
                mxml_node_t* data = e;
                while (data && !Is(data, "SoundData")) data = mxmlGetNextSibling(data);
                if (data) ParseSoundsElementsEachFile(data, pack.eachSounds.back());
            }
            return true;
        }
    }
    return false;
}

// Lenght ends the reading, so Filename and Crc must come before it. The tag is matched in exactly
// this spelling.
void SoundPack::ParseSoundsElementsEachFile(mxml_node_t* soundData, EachSounds& sound) {
    for (mxml_node_t* c = mxmlGetFirstChild(soundData); c; c = mxmlGetNextSibling(c)) {
        if (Is(c, "Filename")) {
            sound.filename = Text(c);
        } else if (Is(c, "Crc")) {
            sound.crc = ReadS64Low(Text(c));
        } else if (Is(c, "Lenght")) {
            sound.lenght = static_cast<s32>(ReadS64Low(Text(c)));
            return;
        }
    }
}

std::string SoundPack::GetFilenameForEach(const std::string& bankName, int index) const {
    // The declared count may differ from the packs actually read, so the smaller one limits the
    // search, and a negative count searches nothing.
    const size_t visited = countBanks < 0 ? 0 : std::min(static_cast<size_t>(countBanks), packs.size());
    for (size_t i = 0; i < visited; ++i) {
        const Packs& p = packs[i];
        if (p.title != bankName) continue;
        // The index has to be within both the declared count and the entries read. The first bank
        // with this title decides, and a bad index gives an empty name without trying later ones.
        if (index < 0 || index >= p.count || static_cast<size_t>(index) >= p.eachSounds.size()) return std::string();
        return p.eachSounds[static_cast<size_t>(index)].filename;
    }
    return std::string();
}

}  // namespace Sound
