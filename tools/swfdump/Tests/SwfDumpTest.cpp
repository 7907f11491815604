// The movie lister on movies made for the purpose and on the sample disc's movies.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "StandIns/FlashKit/Tests/KitFixture.h"
#include "TextFormats/Tests/SparseFile.h"
#include "tools/swfdump/SwfDump.h"
#include "tools/swfmake/SwfWriter.h"

namespace {

std::vector<uint8_t> Make(const std::string& d) {
    std::vector<uint8_t> bytes;
    std::string path, error;
    EXPECT_TRUE(SwfMake::Build(d, &bytes, &path, &error)) << error;
    return bytes;
}

// A movie larger than the kit loads, or a description larger than any real one, is refused by its size, unread.
TEST(SwfDump, MoviesAndDescriptionsBeyondTheirBoundsAreRefusedUnread) {
    const SparseFile movie("huge.swf", SwfDump::kMaxMovieBytes + 1);
    std::string out, error;
    EXPECT_FALSE(SwfDump::DumpFile(movie.path, &out, &error));
    EXPECT_EQ(movie.path + ": is 67108865 bytes, beyond the 64 MiB a movie may be", error);
    const SparseFile description("huge.txt", SwfMake::kMaxDescriptionBytes + 1);
    std::vector<uint8_t> bytes;
    std::string path;
    EXPECT_FALSE(SwfMake::BuildFile(description.path, &bytes, &path, &error));
    EXPECT_EQ(description.path + ": is 16777217 bytes, beyond the 16 MiB a movie description may be", error);
}

TEST(SwfDump, ListsHeaderTagsLabelsAndPlacementsInStreamOrder) {
    std::vector<uint8_t> plain = Make(
        "compressed no\nstage 640 480\nrate 24\nshape 1 rect 0 0 10 10 fill #ffffff\n"
        "sprite 2\nplace 1 1 name inner\nframe\nlabel two\nmove 1 at 5 5\nframe\nend\n"
        "place 1 2 name outer\nlabel first\nframe\nremove 1\nframe\n");
    std::string out, error;
    ASSERT_TRUE(SwfDump::Dump(plain, &out, &error)) << error;
    std::string expected = "header 8 0 " + std::to_string(plain.size()) +
                           " 0 12800 0 9600 6144 2\n"
                           "tag 0 69 4\n"
                           "tag 0 32 31\n"
                           "tag 0 39 39\n"
                           "tag 2 26 13\n"
                           "place 2 1 1 1 inner\n"
                           "tag 2 1 0\n"
                           "tag 2 43 4\n"
                           "label 2 2 two\n"
                           "tag 2 26 6\n"
                           "place 2 2 1 0 -\n"
                           "tag 2 1 0\n"
                           "tag 2 0 0\n"
                           "tag 0 26 13\n"
                           "place 0 1 1 2 outer\n"
                           "tag 0 43 6\n"
                           "label 0 1 first\n"
                           "tag 0 1 0\n"
                           "tag 0 28 2\n"
                           "tag 0 1 0\n"
                           "tag 0 0 0\n";
    EXPECT_EQ(out, expected);
    // The compressed form lists the same items.
    std::string outC;
    ASSERT_TRUE(SwfDump::Dump(SwfMake::Compress(plain), &outC, &error)) << error;
    EXPECT_EQ(outC.substr(outC.find('\n')), out.substr(out.find('\n')));
    EXPECT_EQ(outC.substr(0, 11), "header 8 1 ");
}

TEST(SwfDump, ReadsPlaceObjectOneAndThreeAndRefusesWhatRunsPastTheEnd) {
    // PlaceObject (character 5 at depth 3) and a PlaceObject3 with a class name, written by hand.
    // Header, an empty rectangle (one byte), rate 12.0, one frame.
    std::vector<uint8_t> f = {'F', 'W', 'S', 10, 0, 0, 0, 0, 0x00, 0x00, 0x0C, 0x01, 0x00};
    auto tag = [&](unsigned code, std::vector<uint8_t> body) {
        f.push_back(uint8_t((code << 6) | body.size()));
        f.push_back(uint8_t(((code << 6) | body.size()) >> 8));
        f.insert(f.end(), body.begin(), body.end());
    };
    tag(4, {5, 0, 3, 0, 0x00});
    tag(70, {0x22, 0x08, 4, 0, 'C', 0, 9, 0, 'n', 0});
    tag(0, {});
    uint32_t n = uint32_t(f.size());
    for (int k = 0; k < 4; ++k) f[4 + size_t(k)] = uint8_t(n >> (8 * k));
    std::string out, error;
    ASSERT_TRUE(SwfDump::Dump(f, &out, &error)) << error;
    EXPECT_NE(out.find("place 0 1 3 5 -\n"), std::string::npos) << out;
    EXPECT_NE(out.find("place 0 1 4 9 n\n"), std::string::npos) << out;
    std::vector<uint8_t> cut(f.begin(), f.end() - 3);
    EXPECT_FALSE(SwfDump::Dump(cut, &out, &error));
    EXPECT_FALSE(SwfDump::Dump({'Z', 'W', 'S', 13, 0, 0, 0, 0, 0}, &out, &error));
}

#if defined(TAVIMO_KIT_FIXTURES)
std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(TAVIMO_KIT_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The movies written from the format's description, whole and cut short: a file cut anywhere is an error.
TEST(SwfDump, ListsTheKitsFixturesAndRefusesThemCutShort) {
    std::string out, error;
    ASSERT_TRUE(SwfDump::Dump(Fixture("place.swf"), &out, &error)) << error;
    EXPECT_NE(out.find("place 0 1 2 1 every\n"), std::string::npos) << out;
    EXPECT_NE(out.find("place 0 1 4 1 three\n"), std::string::npos) << out;
    EXPECT_NE(out.find("place 0 1 6 1 image\n"), std::string::npos) << out;  // no class name without its flag
    ASSERT_TRUE(SwfDump::Dump(Fixture("sprites.swf"), &out, &error)) << error;
    EXPECT_NE(out.find("label 2 2 middle\n"), std::string::npos) << out;
    for (const char* name : {"sprites.swf", "bitmaps.swf", "shapes.swf"}) {
        std::vector<uint8_t> whole = Fixture(name);
        ASSERT_TRUE(SwfDump::Dump(whole, &out, &error)) << name << ": " << error;
        // Cut in the middle, and at the last tag's boundary (the End tag goes) where the tags show it.
        std::vector<size_t> keeps = {whole.size() / 2};
        if (whole[0] == 'F') keeps.push_back(whole.size() - 2);
        for (size_t keep : keeps) {
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(keep));
            EXPECT_FALSE(SwfDump::Dump(cut, &out, &error)) << name << " cut to " << keep;
        }
    }
    EXPECT_FALSE(SwfDump::Dump(Fixture("compressed-empty.swf"), &out, &error));
}

// The kit's log, keeping its last message.
struct LastMessage : GFxLog {
    std::string text;
    void LogMessageVarg(LogMessageType, const char* format, va_list args) override {
        char buffer[1024];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        text = buffer;
    }
};

// The lister and the kit give one answer on every movie, with the same reason: the kit's fixtures (valid and
// hostile), the swf_movie fuzz target's committed inputs, and each of them cut in half.
TEST(SwfDump, AnswersAsTheKitDoesOnEveryMovie) {
    CountingAllocator pages;
    GSystem::Init(GMemoryHeap::HeapDesc(0, 16, 0x4000, 0x4000, 0x40000, 0, 1, 0), &pages);
    std::vector<std::string> files;
    const char* source = std::getenv("TAVIMO_SOURCE_DIR");
    for (std::string dir : {std::string(TAVIMO_KIT_FIXTURES), std::string(source ? source : ".") + "/fuzz/corpus/swf_movie"})
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".swf") files.push_back(e.path().string());
    EXPECT_GE(files.size(), 50u);
    MemoryOpener* opener = new MemoryOpener();
    LastMessage* log = new LastMessage();
    GFxLoader* loader = new GFxLoader(opener);
    loader->SetState(GFxState::State_Log, log);
    int refused = 0;
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (bool cut : {false, true}) {
            std::vector<uint8_t> bytes(whole.begin(), cut ? whole.begin() + long(whole.size() / 2) : whole.end());
            opener->files["movie.swf"] = bytes;
            log->text.clear();
            GFxMovieDef* def = loader->CreateMovie("movie.swf");
            std::string out, error;
            bool listed = SwfDump::Dump(bytes, &out, &error);
            EXPECT_EQ(listed, def != nullptr) << f << (cut ? " cut in half: " : ": ") << error;
            if (def) {
                def->Release();
            } else {
                EXPECT_EQ("Error: cannot load movie 'movie.swf': " + error + "\n", log->text) << f;
                ++refused;
            }
        }
    }
    EXPECT_GE(refused, 20);
    delete loader;
    log->Release();
    opener->Release();
    GSystem::Destroy();
}
#endif

#if defined(TAVIMO_SAMPLE_DISC_DIR)
TEST(SwfDump, ReadsEverySampleMovie) {
    int movies = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::string(TAVIMO_SAMPLE_DISC_DIR) + "/flash")) {
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string out, error;
        EXPECT_TRUE(SwfDump::Dump(bytes, &out, &error)) << e.path() << ": " << error;
        EXPECT_NE(out.find("tag 0 0 0\n"), std::string::npos) << e.path();
        ++movies;
    }
    EXPECT_GE(movies, 3);
}
#endif

}  // namespace
