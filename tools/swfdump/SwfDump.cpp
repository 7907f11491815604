#include "tools/swfdump/SwfDump.h"

#include <zlib.h>

#include <cstring>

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
        while (r.Remaining() > 0) {
            uint16_t head = r.U16();
            uint32_t code = head >> 6, length = head & 0x3F;
            if (length == 0x3F) length = r.U32();
            if (r.Bad()) return Fail("truncated tag header");
            Line("tag " + std::to_string(sprite) + " " + std::to_string(code) + " " + std::to_string(length));
            if (length > r.Remaining()) return Fail("tag " + std::to_string(code) + " runs past the end of the file");
            Reader t(r.Here(), length);
            r.Skip(length);
            switch (code) {
                case SwfFormat::Tag_End: return true;
                case SwfFormat::Tag_ShowFrame: ++frame; break;
                case SwfFormat::Tag_FrameLabel: {
                    std::string name = t.String();
                    if (t.Bad()) return Fail("bad frame label");
                    Line("label " + std::to_string(sprite) + " " + std::to_string(frame) + " " + name);
                    break;
                }
                case SwfFormat::Tag_PlaceObject: {
                    unsigned id = t.U16(), d = t.U16();
                    if (t.Bad()) return Fail("bad PlaceObject");
                    Place(sprite, frame, d, id, "-");
                    break;
                }
                case SwfFormat::Tag_PlaceObject2:
                case SwfFormat::Tag_PlaceObject3: {
                    uint8_t flags = t.U8();
                    uint8_t flags2 = code == SwfFormat::Tag_PlaceObject3 ? t.U8() : 0;
                    unsigned d = t.U16();
                    if (code == SwfFormat::Tag_PlaceObject3 && ((flags2 & 0x08) || ((flags2 & 0x10) && (flags & 0x02))))
                        t.String();
                    unsigned id = (flags & 0x02) ? t.U16() : 0;
                    if (flags & 0x04) t.ReadMatrix();
                    if (flags & 0x08) t.ReadCxform(true);
                    if (flags & 0x10) t.U16();
                    std::string name = (flags & 0x20) ? t.String() : "-";
                    if (t.Bad()) return Fail("bad PlaceObject" + std::string(code == 26 ? "2" : "3"));
                    Place(sprite, frame, d, id, name);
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
    if (file.size() < 8) return fail("shorter than a movie header");
    bool compressed;
    if (file[0] == 'F' && file[1] == 'W' && file[2] == 'S') compressed = false;
    else if (file[0] == 'C' && file[1] == 'W' && file[2] == 'S') compressed = true;
    else if (file[0] == 'Z' && file[1] == 'W' && file[2] == 'S') return fail("LZMA-compressed movies are not read");
    else return fail("not a movie");
    uint32_t length = uint32_t(file[4]) | (uint32_t(file[5]) << 8) | (uint32_t(file[6]) << 16) | (uint32_t(file[7]) << 24);
    std::vector<uint8_t> body;
    if (compressed) {
        if (length < 8 || length > (256u << 20)) return fail("stored length out of range");
        body.resize(length - 8);
        z_stream z;
        std::memset(&z, 0, sizeof(z));
        if (inflateInit(&z) != Z_OK) return fail("zlib");
        z.next_in = const_cast<Bytef*>(file.data() + 8);
        z.avail_in = uInt(file.size() - 8);
        z.next_out = body.data();
        z.avail_out = uInt(body.size());
        int rc = inflate(&z, Z_FINISH);
        size_t got = body.size() - z.avail_out;
        inflateEnd(&z);
        body.resize(got);
        if (rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR) return fail("corrupt compressed data");
    } else {
        body.assign(file.begin() + 8, file.end());
        if (length >= 8 && length - 8 < body.size()) body.resize(length - 8);
    }
    Reader r(body.data(), body.size());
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
