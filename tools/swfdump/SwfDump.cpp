#include "tools/swfdump/SwfDump.h"

#include "StandIns/FlashKit/SwfReader.h"

namespace SwfDump {

namespace {

using SwfFormat::Reader;

struct Dumper {
    std::string& out;
    std::string error;

    void Line(const std::string& s) { out += s + "\n"; }

    bool Tags(Reader& r, unsigned sprite, int depth) {
        unsigned frame = 1;
        SwfFormat::Tag tag;
        while (r.Remaining() > 0) {
            if (!SwfFormat::NextTag(r, tag, error)) return false;
            Line("tag " + std::to_string(sprite) + " " + std::to_string(tag.code) + " " + std::to_string(tag.length));
            Reader& t = tag.body;
            switch (tag.code) {
                case SwfFormat::Tag_End: return true;
                case SwfFormat::Tag_ShowFrame: ++frame; break;
                case SwfFormat::Tag_FrameLabel: {
                    std::string name = t.String();
                    if (t.Bad()) return Fail("bad frame label");
                    Line("label " + std::to_string(sprite) + " " + std::to_string(frame) + " " + name);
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
                    Place(sprite, frame, p.depth, p.hasCharacter ? p.characterId : 0, p.hasName ? p.name : "-");
                    break;
                }
                case SwfFormat::Tag_DefineSprite: {
                    if (depth > 0) return Fail("sprite inside a sprite");
                    unsigned id = t.U16();
                    t.U16();
                    if (t.Bad()) return Fail("bad DefineSprite");
                    Reader inner(t.Here(), t.Remaining());
                    if (!Tags(inner, id, depth + 1)) return false;
                    break;
                }
                default: break;
            }
        }
        if (sprite != 0) return Fail("sprite " + std::to_string(sprite) + " has no end tag");
        return true;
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

}  // namespace

bool Dump(const std::vector<uint8_t>& file, std::string* out, std::string* error) {
    out->clear();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // The listing reads movies of any length the format allows, up to 256 MiB once inflated.
    SwfFormat::MovieHeader header;
    std::vector<uint8_t> inflated;
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::string why;
    if (!SwfFormat::OpenMovie(file.data(), file.size(), size_t(256) << 20, header, inflated, data, size, why))
        return fail(why);
    bool compressed = header.compressed;
    uint32_t length = header.storedLength;
    Reader r(data, size);
    Reader::Rect rect = r.ReadRect();
    uint16_t rate = r.U16(), frames = r.U16();
    if (r.Bad()) return fail("truncated movie header");
    *out += "header " + std::to_string(file[3]) + " " + (compressed ? "1" : "0") + " " + std::to_string(length) + " " +
            std::to_string(rect.xMin) + " " + std::to_string(rect.xMax) + " " + std::to_string(rect.yMin) + " " +
            std::to_string(rect.yMax) + " " + std::to_string(rate) + " " + std::to_string(frames) + "\n";
    Dumper d{*out, std::string()};
    if (!d.Tags(r, 0, 0)) return fail(d.error);
    return true;
}

}  // namespace SwfDump
