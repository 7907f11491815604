// Sound banks, the sound pack description and the sample cache over banks and files of an in-memory disc.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "App/Sound/SoundBanks.h"
#include "App/Sound/SoundCache.h"
#include "App/Sound/Tests/AudioGlobals.h"
#include "Core/CrossPlat/Sound/ISource.h"
#include "tools/soundbank/SoundBank.h"

using Sound::SoundBanks;
using Sound::SoundCache;
using Sound::SoundPack;

namespace {

std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

// A bank of named samples, each given as its bytes.
std::vector<u8> Bank(const std::vector<std::pair<std::string, std::string>>& samples) {
    std::vector<SoundBankTool::PackedSample> packed;
    for (const auto& s : samples) packed.push_back(SoundBankTool::PackedSample{s.first, Bytes(s.second)});
    return SoundBankTool::BuildBank(packed);
}

void Put32(std::vector<u8>& f, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<u8>(v >> (8 * i));
}

std::string At(const void* p, int length) { return p ? std::string(static_cast<const char*>(p), length) : "(null)"; }

class SoundBanksTest : public TestSupport::AudioFixture {
protected:
    // The sample's bytes once its bank has loaded, as text.
    std::string Lookup(const std::string& name) {
        int length = -1;
        const void* p = SoundBanks::GetBuffer(name, &length);
        if (!p) {
            EXPECT_EQ(0, length);
        }
        return At(p, length);
    }
    void Load(const std::string& bank) {
        ASSERT_TRUE(FramesUntil([&] { return SoundBanks::IsLoaded(bank); })) << bank;
    }
};

// Names are hashed exactly as given: letter case counts and a leading blank finds nothing. A bank still
// loading answers nothing and has its read started by the lookup.
TEST_F(SoundBanksTest, SamplesAreFoundByTheExactHashOfTheirName) {
    Files().files["sounds/ui.dat"] = Bank({{"Click.ogg", "upper"}, {"click.ogg", "lower"}, {"", "empty name"}});
    SoundBanks::AddBank(Sound::SOUND_FOLDER, "ui");
    EXPECT_EQ("(null)", Lookup("Click.ogg")) << "not loaded yet";
    Load("ui");
    EXPECT_EQ("upper", Lookup("Click.ogg"));
    EXPECT_EQ("lower", Lookup("click.ogg"));
    EXPECT_EQ("(null)", Lookup(" Click.ogg"));
    EXPECT_EQ("(null)", Lookup("Click.OGG"));
    EXPECT_EQ("empty name", Lookup(""));
    EXPECT_EQ(Sound::SampleNameHash("Click.ogg"), SoundBankTool::NameHash("Click.ogg"));
    EXPECT_EQ(0u, Sound::SampleNameHash("")) << "no bytes: the complement of the initial value";
}

// The first entry of a hash in a bank wins, and the bank added first wins; adding a name again changes
// nothing, not even its path; a bank with no entries or no file finds nothing and names go on to the next.
TEST_F(SoundBanksTest, TheFirstEntryAndTheFirstBankWin) {
    Files().files["sounds/a.dat"] = Bank({{"Dup.ogg", "a-first"}, {"Dup.ogg", "a-second"}});
    Files().files["sounds/b.dat"] = Bank({{"Dup.ogg", "b"}, {"OnlyB.ogg", "only b"}});
    Files().files["sounds/empty.dat"] = Bank({});
    SoundBanks::AddBank(Sound::SOUND_FOLDER, "missing");
    SoundBanks::AddBank(Sound::SOUND_FOLDER, "empty");
    SoundBanks::AddBank(Sound::SOUND_FOLDER, "a");
    SoundBanks::AddBank("elsewhere/", "a");
    SoundBanks::AddBank(Sound::SOUND_FOLDER, "b");
    ASSERT_EQ(4u, SoundBanks::bank->size());
    for (const char* b : {"missing", "empty", "a", "b"}) Load(b);
    EXPECT_EQ("a-first", Lookup("Dup.ogg"));
    EXPECT_EQ("only b", Lookup("OnlyB.ogg"));
    EXPECT_EQ(0u, SoundBanks::BankBytes("missing"));
}

// An index that says more than the file holds hands out nothing outside the file: the count is cut to the
// entries that fit, entries reaching past the end are skipped (the next entry of the same name is found),
// and the bank is named on the error output.
TEST_F(SoundBanksTest, IndexEntriesOutsideTheBankFileAreSkipped) {
    std::vector<u8> bad = Bank({{"Past.ogg", "0123456789"},
                                {"Long.ogg", "abcdef"},
                                {"Good.ogg", "good"},
                                {"Past.ogg", "kept"},
                                {"Wrap.ogg", "w"}});
    const u32 size = static_cast<u32>(bad.size());
    Put32(bad, 8 + 0 * 12, size + 100);  // offset past the end
    Put32(bad, 8 + 1 * 12 + 4, size);    // length past the end
    Put32(bad, 8 + 4 * 12, 16);          // offset + length wraps around 32 bits
    Put32(bad, 8 + 4 * 12 + 4, 0xFFFFFFF8u);
    Files().files["sounds/bad.dat"] = bad;
    std::vector<u8> huge = Bank({{"Huge.ogg", "h"}});
    Put32(huge, 4, 0xFFFFFFFFu);  // count far beyond the file
    Files().files["sounds/huge.dat"] = huge;
    Files().files["sounds/short.dat"] = Bytes("abc");
    testing::internal::CaptureStderr();
    for (const char* b : {"bad", "huge", "short"}) {
        SoundBanks::AddBank(Sound::SOUND_FOLDER, b);
        Load(b);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("kept", Lookup("Past.ogg"));
    EXPECT_EQ("(null)", Lookup("Long.ogg"));
    EXPECT_EQ("(null)", Lookup("Wrap.ogg"));
    EXPECT_EQ("good", Lookup("Good.ogg"));
    EXPECT_EQ("h", Lookup("Huge.ogg")) << "the entry that fits is read";
    EXPECT_EQ("(null)", Lookup("Missing.ogg"));
    EXPECT_NE(std::string::npos, err.find("sounds/bad.dat: entry 0")) << err;
    EXPECT_NE(std::string::npos, err.find("sounds/bad.dat: entry 1")) << err;
    EXPECT_NE(std::string::npos, err.find("sounds/bad.dat: entry 4")) << err;
    EXPECT_NE(std::string::npos, err.find("sounds/huge.dat: its index of 4294967295 entries")) << err;
    EXPECT_NE(std::string::npos, err.find("sounds/short.dat: 3 bytes")) << err;
}

// Deleting a bank while its file is read gives the read up; adding the name again makes a new bank.
TEST_F(SoundBanksTest, DeletingABankDuringItsReadAbandonsTheRead) {
    Files().files["sounds/ui.dat"] = Bank({{"Click.ogg", "click"}});
    SoundBanks::AddBank(Sound::SOUND_FOLDER, "ui");
    EXPECT_FALSE(SoundBanks::IsLoaded("ui"));  // the read starts
    SoundBanks::DeleteBank("ui");
    SoundBanks::DeleteBank("ui");  // no bank of that name: nothing
    EXPECT_TRUE(SoundBanks::bank->empty());
    EXPECT_FALSE(SoundBanks::IsLoaded("ui"));
    Frames(5);
    SoundBanks::AddBank(Sound::SOUND_FOLDER, "ui");
    Load("ui");
    EXPECT_EQ("click", Lookup("Click.ogg"));
}

// ---- The pack description --------------------------------------------------------------------------------

class SoundPackTest : public SoundBanksTest {
protected:
    // The description of that text, parsed.
    std::unique_ptr<SoundPack> Pack(const std::string& xml) {
        Files().Add("sounds/pack.xml", xml);
        std::unique_ptr<SoundPack> pack(new SoundPack(Sound::SOUND_FOLDER, "pack"));
        EXPECT_TRUE(FramesUntil([&] { return pack->IsLoaded(); }));
        return pack;
    }
    static std::string Names(const SoundPack& pack, const std::string& bank) {
        std::string out;
        for (int i = 0; i < 8; ++i) out += "[" + pack.GetFilenameForEach(bank, i) + "]";
        return out;
    }
};

TEST_F(SoundPackTest, TheDescriptionListsEachBanksSamplesInOrder) {
    auto pack = Pack(
        "<Root><Other><SoundDataMaster><Count>2</Count><Title> Menu sounds </Title><SoundsFileData>"
        "<SoundDataHeader><SoundsConcatenateFileName>ui</SoundsConcatenateFileName><Count>3</Count>"
        "<EachSoundData>"
        "<SoundData><Filename>A.ogg</Filename><Crc>-1</Crc><Lenght>12</Lenght></SoundData>"
        "<SoundData><Lenght>5</Lenght><Filename>Late.ogg</Filename></SoundData>"
        "<SoundData><Filename>C.ogg</Filename><Crc>4294967297</Crc><Lenght>7</Lenght><Filename>X</Filename>"
        "</SoundData>"
        "<SoundData><Filename>Hidden.ogg</Filename><Lenght>1</Lenght></SoundData>"
        "</EachSoundData><Count>9</Count></SoundDataHeader>"
        "<SoundDataHeader><SoundsConcatenateFileName>two</SoundsConcatenateFileName><Count>9</Count>"
        "<EachSoundData><Wrapper/><SoundData><Filename>T.ogg</Filename><Lenght>1</Lenght></SoundData>"
        "</EachSoundData></SoundDataHeader>"
        "<SoundDataHeader><SoundsConcatenateFileName>third</SoundsConcatenateFileName><Count>1</Count>"
        "<EachSoundData><SoundData><Filename>Beyond.ogg</Filename></SoundData></EachSoundData>"
        "</SoundDataHeader></SoundsFileData><Count>7</Count></SoundDataMaster></Other></Root>");
    EXPECT_EQ(" Menu sounds ", pack->GetTitle()) << "text whole, untrimmed";
    EXPECT_EQ(2, pack->GetCountBanks()) << "nothing after SoundsFileData is read";
    ASSERT_EQ(3u, pack->GetPacks().size());
    const auto& ui = pack->GetPacks()[0];
    EXPECT_EQ(3, ui.count);
    EXPECT_EQ(0xFFFFFFFFu, ui.eachSounds[0].crc);
    EXPECT_EQ(12, ui.eachSounds[0].lenght);
    EXPECT_EQ(1u, ui.eachSounds[2].crc) << "64 bits cut to the low 32";
    EXPECT_EQ("C.ogg", ui.eachSounds[2].filename) << "nothing after Lenght is read";
    // "Lenght" first leaves the name empty, which ends the list at that index; the count hides the fourth.
    EXPECT_EQ("[A.ogg][][C.ogg][][][][][]", Names(*pack, "ui"));
    // An element before the sample is a sample of its own, filled from the SoundData after it.
    EXPECT_EQ("[T.ogg][T.ogg][][][][][][]", Names(*pack, "two"));
    EXPECT_EQ("[][][][][][][][]", Names(*pack, "third")) << "beyond the master count";
    EXPECT_EQ("[][][][][][][][]", Names(*pack, "UI"));
}

// A master that does not read (no SoundsFileData) is passed over for the next one in document order, even
// when it is nested inside it; what it had read is dropped.
TEST_F(SoundPackTest, TheFirstMasterThatReadsIsTheDescription) {
    auto pack = Pack(
        "<Root><SoundDataMaster><Count>1</Count><Title>outer</Title>"
        "<SoundDataMaster><Count>5</Count><Title>broken</Title></SoundDataMaster>"
        "<SoundsFileData><SoundDataHeader><SoundsConcatenateFileName>ui</SoundsConcatenateFileName>"
        "<Count>1</Count><EachSoundData><SoundData><Filename>Outer.ogg</Filename></SoundData></EachSoundData>"
        "</SoundDataHeader></SoundsFileData></SoundDataMaster></Root>");
    EXPECT_EQ("outer", pack->GetTitle());
    EXPECT_EQ("[Outer.ogg][][][][][][][]", Names(*pack, "ui"));

    SoundPack parsed(Sound::SOUND_FOLDER, "pack");
    const char* nested =
        "<R><SoundDataMaster><Title>first</Title><SoundsFileData><SoundDataHeader><Count>1</Count>"
        "</SoundDataHeader></SoundsFileData>"
        "<SoundDataMaster><Count>1</Count><Title>inner</Title><SoundsFileData><SoundDataHeader>"
        "<SoundsConcatenateFileName>ui</SoundsConcatenateFileName><Count>1</Count><EachSoundData><SoundData>"
        "<Filename>Inner.ogg</Filename></SoundData></EachSoundData></SoundDataHeader></SoundsFileData>"
        "</SoundDataMaster></SoundDataMaster></R>";
    mxml_node_t* tree = mxmlLoadString(nullptr, nested, MXML_OPAQUE_CALLBACK);
    ASSERT_NE(nullptr, tree);
    EXPECT_TRUE(parsed.ParseXMLTree(tree));
    EXPECT_EQ("inner", parsed.GetTitle());
    EXPECT_EQ(1u, parsed.GetPacks().size()) << "the failed master's entry is gone";
    EXPECT_EQ("Inner.ogg", parsed.GetFilenameForEach("ui", 0));
    mxmlDelete(tree);
    // The master as the document's root element, without a declaration before it.
    tree = mxmlLoadString(nullptr,
                          "<SoundDataMaster><Title>root</Title><SoundsFileData><SoundDataHeader><EachSoundData/>"
                          "</SoundDataHeader></SoundsFileData></SoundDataMaster>",
                          MXML_OPAQUE_CALLBACK);
    ASSERT_NE(nullptr, tree);
    EXPECT_TRUE(parsed.ParseXMLTree(tree));
    EXPECT_EQ("root", parsed.GetTitle());
    mxmlDelete(tree);
    tree = mxmlLoadString(nullptr, "<R><SoundDataMaster><Count>1</Count></SoundDataMaster></R>", MXML_OPAQUE_CALLBACK);
    EXPECT_FALSE(parsed.ParseXMLTree(tree));
    mxmlDelete(tree);
    EXPECT_TRUE(FramesUntil([&] { return parsed.IsLoaded(); }));
}

// ---- The sample cache ------------------------------------------------------------------------------------

TEST_F(SoundBanksTest, TheCacheKeepsWhatIsWantedAndDropsTheRest) {
    const std::vector<u8> tone = TestSupport::Tone(1, 0.1, 1000);
    Files().files["a.ogg"] = tone;
    Files().files["b.ogg"] = tone;
    SoundCache cache;
    EXPECT_TRUE(cache.IsLoaded()) << "empty";
    EXPECT_TRUE(cache.AddSample("a.ogg", false));
    EXPECT_FALSE(cache.AddSample("a.ogg", false));
    EXPECT_TRUE(cache.AddSample("b.ogg", true));
    EXPECT_EQ(nullptr, cache.GetSample("a.ogg")) << "no source before the sweep";
    EXPECT_FALSE(cache.IsLoaded());
    cache.Sweep();
    ASSERT_TRUE(FramesUntil([&] { return cache.IsLoaded(); }));
    QZCore::Sound::ISource* a = cache.GetSample("a.ogg");
    ASSERT_NE(nullptr, a);
    cache.MarkAllForDeletion();
    cache.AddSample("a.ogg", false);
    cache.Sweep();
    EXPECT_EQ(a, cache.GetSample("a.ogg")) << "re-added: the same source";
    cache.MarkAllForDeletion();
    cache.Sweep();
    EXPECT_EQ(nullptr, cache.GetSample("a.ogg"));
    EXPECT_NE(nullptr, cache.GetSample("b.ogg")) << "kept";
    EXPECT_EQ(1u, cache.Size());
    EXPECT_TRUE(cache.IsLoaded());
    EXPECT_EQ(nullptr, cache.GetSample("zzz"));
}

TEST_F(SoundBanksTest, TheLastThreeLettersChooseSpeexOrVorbis) {
    const struct {
        const char* name;
        Sound::SampleType type;
    } rows[] = {{"a.SPX", Sound::SAMPLE_SPX}, {"a.spx", Sound::SAMPLE_SPX}, {"spx", Sound::SAMPLE_SPX},
                {"a.Spx", Sound::SAMPLE_OGG}, {"a.sPX", Sound::SAMPLE_OGG}, {"a.ogg", Sound::SAMPLE_OGG},
                {"a.OGG", Sound::SAMPLE_OGG}, {"px", Sound::SAMPLE_OGG},    {"", Sound::SAMPLE_OGG},
                {"a.wav", Sound::SAMPLE_OGG}};
    for (const auto& r : rows) EXPECT_EQ(r.type, SoundCache::TypeOfName(r.name)) << r.name;
}

// A name whose bank loads only after the sweep is read from its file (and stays so); a name of a bank
// already loaded is never read from a file.
TEST_F(SoundBanksTest, ABankLoadedAfterTheSweepLeavesTheSampleAFileSource) {
    const std::vector<u8> tone = TestSupport::Tone(1, 0.1, 1000);
    Files().files["sounds/ui.dat"] = SoundBankTool::BuildBank({{"Late.ogg", tone}, {"Early.ogg", tone}});
    Files().files["Late.ogg"] = tone;
    SoundBanks::AddBank(Sound::SOUND_FOLDER, "ui");
    SoundCache cache;
    cache.AddSample("Late.ogg", false);
    cache.Sweep();  // the bank's read starts here
    ASSERT_TRUE(FramesUntil([&] { return cache.IsLoaded() && SoundBanks::IsLoaded("ui"); }));
    cache.AddSample("Early.ogg", false);
    cache.Sweep();
    ASSERT_TRUE(FramesUntil([&] { return cache.IsLoaded(); }));
    int late = 0, early = 0;
    for (const std::string& p : Files().opened) {
        late += p == "Late.ogg";
        early += p == "Early.ogg";
    }
    EXPECT_EQ(1, late);
    EXPECT_EQ(0, early);
}

}  // namespace
