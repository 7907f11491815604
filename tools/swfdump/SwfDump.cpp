/*
 * Lists a movie's header, tags, frame labels and placements as lines of text, and asks FlashKit
 * whether it would load the movie. DumpFile reads the file and hands the bytes to Dump, which
 * opens the movie, prints the header line and lets Dumper walk the timelines. KitLoads then runs
 * the kit's own loader on the same bytes. Success needs both the full listing and the kit's
 * consent, so text may already be in the output when the result is false.
 */
#include "tools/swfdump/SwfDump.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "FlashKit/GFxMovie.h"
#include "FlashKit/GFxPlayerImpl.h"
#include "FlashKit/MallocPages.h"
#include "StandIns/FlashKit/SwfReader.h"
#include "TextFormats/BoundedFile.h"

namespace SwfDump {

namespace {

using SwfFormat::Reader;

// Appends to the caller's string while it walks, so the lines before a failure remain. Fail
// records the reason and returns false, which lets a caller return its result directly.
struct Dumper {
    std::string& out;
    std::string error;

    void Line(const std::string& s) { out += s + "\n"; }

    // The tags of one timeline, walked by the rules the kit walks them by (SwfFormat::TimelineTags).
    bool Tags(Reader& r, bool sprite, unsigned spriteId) {
        // Frames count from 1 and belong to this call, so a nested sprite starts again at 1
        // without disturbing its parent's count.
        unsigned frame = 1;
        SwfFormat::Tag tag;
        SwfFormat::TimelineTags tags(r, sprite, spriteId);
        while (tags.Next(tag)) {
            Line("tag " + std::to_string(spriteId) + " " + std::to_string(tag.code) + " " + std::to_string(tag.length));
            Reader& t = tag.body;
            switch (tag.code) {
                // ShowFrame closes the current frame: a label or placement after the first one is
                // listed under frame 2.
                case SwfFormat::Tag_ShowFrame: ++frame; break;
                case SwfFormat::Tag_FrameLabel: {
                    std::string name = t.String();
                    if (t.Bad()) return Fail("bad frame label");
                    Line("label " + std::to_string(spriteId) + " " + std::to_string(frame) + " " + name);
                    break;
                }
                case SwfFormat::Tag_PlaceObject:
                case SwfFormat::Tag_PlaceObject2:
                case SwfFormat::Tag_PlaceObject3: {
                    SwfFormat::Place p;
                    if (!SwfFormat::ReadPlace(t, tag.code, p))
                        return Fail(tag.code == SwfFormat::Tag_PlaceObject ? "bad PlaceObject"
                                    : tag.code == SwfFormat::Tag_PlaceObject2 ? "bad PlaceObject2"
                                                                              : "bad PlaceObject3");
                    // A placement without a character prints id 0, and one without a name prints
                    // "-", so the line keeps its number of fields. Character 12 placed unnamed at
                    // depth 5 in the first frame of the main timeline gives "place 0 1 5 12 -".
                    Place(spriteId, frame, p.depth, p.hasCharacter ? p.characterId : 0, p.hasName ? p.name : "-");
                    break;
                }
                case SwfFormat::Tag_DefineSprite: {
                    unsigned id = t.U16();
                    // Skips the sprite's frame count; the sprite's own tags begin right after it.
                    t.U16();
                    if (t.Bad()) return Fail("bad DefineSprite");
                    // The inner reader gets only what is left of this tag's body, so the sprite's
                    // tags are read within it.
                    Reader inner(t.Here(), t.Remaining());
                    // The sprite's lines come directly after its own "tag" line and before its
                    // parent's next tag. On failure the inner call has already set the reason, so
                    // it is passed up as it is.
                    if (!Tags(inner, true, id)) return false;
                    break;
                }
                default: break;
            }
        }
        // Next returns false at the end of the timeline and on a broken tag alike; Failed tells
        // the two apart.
        return tags.Failed() ? Fail(tags.Error()) : true;
    }

    void Place(unsigned sprite, unsigned frame, unsigned depth, unsigned id, const std::string& name) {
        Line("place " + std::to_string(sprite) + " " + std::to_string(frame) + " " + std::to_string(depth) + " " +
             std::to_string(id) + " " + name);
    }

    bool Fail(const std::string& why) {
        error = why;
        return false;
    }
};

// ---- The kit's verdict ---------------------------------------------------------------------------------------


const char kName[] = "movie.swf";

// The one file, served from memory under the name the kit asks for; anything else (an import) is not there.
class OneFileOpener : public GFxFileOpenerBase {
public:
    // Keeps a reference and not a copy, so the vector must outlive the opener and the files it
    // opens.
    explicit OneFileOpener(const std::vector<uint8_t>& data) : data_(data) {}
    GFile* OpenFile(const char* url, SInt, SInt) override {
        return std::string(url) == kName ? new GMemoryFile(kName, data_.data(), SInt64(data_.size())) : nullptr;
    }
    SInt64 GetFileModifyTime(const char*) override { return 0; }
    GFile* OpenFileEx(const char* url, GFxLog*, SInt flags, SInt mode) override { return OpenFile(url, flags, mode); }

private:
    const std::vector<uint8_t>& data_;
};

// Keeps the reason the kit gives for refusing the movie.
class ReasonLog : public GFxLog {
public:
    std::string reason;
    void LogMessageVarg(LogMessageType, const char* format, va_list args) override {
        // A longer message is cut to 1023 characters.
        char text[1024];
        std::vsnprintf(text, sizeof(text), format, args);
        std::string s(text);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        const std::string prefix = std::string("Error: cannot load movie '") + kName + "': ";
        // The load error replaces anything noted before it, while another message is kept only
        // when nothing has been noted yet. The load error thus wins in whatever order they arrive,
        // and without one the first message stands.
        if (s.compare(0, prefix.size(), prefix) == 0) reason = s.substr(prefix.size());
        else if (reason.empty()) reason = s;
    }
};

// Whether the kit loads the movie, read as the game reads it; the kit's reason when it does not.
bool KitLoads(const std::vector<uint8_t>& file, std::string* why) {
    MallocPages pages;
    // Starts the kit's memory system only when no global heap exists, and later shuts down only
    // what was started here, so a caller that already runs the kit keeps its heap.
    bool ownSystem = GMemory::GetGlobalHeap() == nullptr;
    if (ownSystem) GSystem::Init(GMemoryHeap::HeapDesc(0, 16, 0x4000, 0x4000, 0x40000, 0, 1, 0), &pages);
    bool loads = false;
    {
        OneFileOpener* opener = new OneFileOpener(file);
        ReasonLog* log = new ReasonLog();
        GFxLoader* loader = new GFxLoader(opener);
        loader->SetState(GFxState::State_Log, log);
        // The name must be the one OneFileOpener compares with, or the movie itself would not be
        // found.
        GFxMovieDef* def = loader->CreateMovie(kName);
        loads = def != nullptr;
        if (def) def->Release();
        else *why = log->reason.empty() ? "the kit does not read it" : log->reason;
        // The reason has been copied out of the log by now, so the log can go. Loader, log and
        // opener are all let go before GSystem::Destroy takes down the memory system.
        delete loader;
        log->Release();
        opener->Release();
    }
    if (ownSystem) GSystem::Destroy();
    return loads;
}

}  // namespace

// `out` must not be null, but `error` may be. Listing and verdict keep separate reasons, because
// the kit is asked even when the listing has failed.
bool Dump(const std::vector<uint8_t>& file, std::string* out, std::string* error) {
    out->clear();
    std::string why, kitWhy;
    bool listed = false;
    // The listing reads movies of any length the format allows, up to 256 MiB once inflated.
    SwfFormat::MovieHeader header;
    std::vector<uint8_t> inflated;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (SwfFormat::OpenMovie(file.data(), file.size(), size_t(256) << 20, header, inflated, data, size, why)) {
        Reader r(data, size);
        Reader::Rect rect = r.ReadRect();
        // The rate is listed as the raw 16-bit value, which SWF defines as 8.8 fixed point: 24
        // frames a second appears as 6144.
        uint16_t rate = r.U16(), frames = r.U16();
        // One check after all the reads covers the rectangle, the rate and the frame count.
        if (r.Bad()) {
            why = "truncated movie header";
        } else {
            *out += "header " + std::to_string(file[3]) + " " + (header.compressed ? "1" : "0") + " " +
                    std::to_string(header.storedLength) + " " + std::to_string(rect.xMin) + " " +
                    std::to_string(rect.xMax) + " " + std::to_string(rect.yMin) + " " + std::to_string(rect.yMax) +
                    " " + std::to_string(rate) + " " + std::to_string(frames) + "\n";
            Dumper d{*out, std::string()};
            // The main timeline is listed as sprite 0.
            listed = d.Tags(r, false, 0);
            why = d.error;
        }
    }
    // The verdict is the kit's: a movie the kit refuses is refused here with the kit's reason.
    bool loads = KitLoads(file, &kitWhy);
    // The kit's reason comes first; the listing's own is given only for a movie that the kit
    // loads. When both succeed the message is empty.
    if (error) *error = !loads ? kitWhy : why;
    return loads && listed;
}

// Stops the build if the limit DumpFile reads by ever differs from the kit's.
static_assert(kMaxMovieBytes == GFxKitInternal::kMaxFileLength, "the kit's bound");

bool DumpFile(const std::string& path, std::string* out, std::string* error) {
    std::vector<uint8_t> file;
    std::string why = TextFormats::ReadWholeFile(path, kMaxMovieBytes, "a movie", &file);
    // A failed read skips Dump, and Dump puts its reason into the same string, so both kinds of
    // failure leave with the path in front. `error` is written without a test here and must not be
    // null.
    if (why.empty() && Dump(file, out, &why)) return true;
    *error = path + ": " + why;
    return false;
}

}  // namespace SwfDump
