#pragma once
// Reading the fields of a movie file: little-endian integers, bit fields, strings, rectangles, matrices and
// colour transforms, bounded by the data given. A read past the end yields zeros and marks the reader bad;
// callers check Bad() where it matters. Header-only so that the tools read files exactly as the kit does: the
// header and body of a movie (OpenMovie), its tags one at a time (NextTag) and its placements (ReadPlace).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace SwfFormat {

class Reader {
public:
    Reader(const uint8_t* data, size_t length) : data_(data), length_(length) {}

    bool Bad() const { return bad_; }
    size_t Position() const { return pos_; }
    size_t Length() const { return length_; }
    size_t Remaining() const { return pos_ <= length_ ? length_ - pos_ : 0; }
    const uint8_t* Here() const { return data_ + pos_; }
    void Seek(size_t pos) {
        Align();
        if (pos > length_) {
            bad_ = true;
            pos_ = length_;
        } else {
            pos_ = pos;
        }
    }
    void Skip(size_t n) {
        Align();
        if (n > Remaining()) {
            bad_ = true;
            pos_ = length_;
        } else {
            pos_ += n;
        }
    }
    void Align() { bitCount_ = 0; }

    uint8_t U8() {
        Align();
        if (pos_ >= length_) {
            bad_ = true;
            return 0;
        }
        return data_[pos_++];
    }
    uint16_t U16() {
        uint16_t lo = U8();
        return uint16_t(lo | (uint16_t(U8()) << 8));
    }
    int16_t S16() { return int16_t(U16()); }
    uint32_t U32() {
        uint32_t lo = U16();
        return lo | (uint32_t(U16()) << 16);
    }
    uint32_t EncodedU32() {
        uint32_t v = 0;
        for (int i = 0; i < 5; ++i) {
            uint8_t b = U8();
            v |= uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        return v;
    }
    // Unsigned bit field of n bits (n up to 32), most significant bit first.
    uint32_t UB(unsigned n) {
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i) {
            if (bitCount_ == 0) {
                if (pos_ >= length_) {
                    bad_ = true;
                    return 0;
                }
                bitBuf_ = data_[pos_++];
                bitCount_ = 8;
            }
            --bitCount_;
            v = (v << 1) | ((bitBuf_ >> bitCount_) & 1u);
        }
        return v;
    }
    int32_t SB(unsigned n) {
        if (n == 0) return 0;
        uint32_t v = UB(n);
        if (n < 32 && (v & (1u << (n - 1)))) v |= ~0u << n;
        return int32_t(v);
    }
    // 16.16 fixed point in n bits.
    double FB(unsigned n) { return SB(n) / 65536.0; }
    // Up to the terminator (which is consumed); a string that runs off the end is bad.
    std::string String() {
        Align();
        std::string s;
        while (pos_ < length_ && data_[pos_] != 0) s.push_back(char(data_[pos_++]));
        if (pos_ >= length_) {
            bad_ = true;
            return s;
        }
        ++pos_;
        return s;
    }
    struct Rect {
        int32_t xMin, xMax, yMin, yMax;
    };
    Rect ReadRect() {
        Align();
        unsigned n = UB(5);
        Rect r;
        r.xMin = SB(n);
        r.xMax = SB(n);
        r.yMin = SB(n);
        r.yMax = SB(n);
        Align();
        return r;
    }
    // a, b, c, d, tx, ty: x' = a x + c y + tx, y' = b x + d y + ty.
    struct Matrix {
        double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    };
    Matrix ReadMatrix() {
        Align();
        Matrix m;
        if (UB(1)) {
            unsigned n = UB(5);
            m.a = FB(n);
            m.d = FB(n);
        }
        if (UB(1)) {
            unsigned n = UB(5);
            m.b = FB(n);
            m.c = FB(n);
        }
        unsigned n = UB(5);
        m.tx = SB(n);
        m.ty = SB(n);
        Align();
        return m;
    }
    // Multiplies in 8.8 fixed point, adds in colour units.
    struct Cxform {
        double mul[4] = {1, 1, 1, 1};
        double add[4] = {0, 0, 0, 0};
    };
    Cxform ReadCxform(bool withAlpha) {
        Align();
        Cxform c;
        bool hasAdd = UB(1) != 0;
        bool hasMul = UB(1) != 0;
        unsigned n = UB(4);
        int k = withAlpha ? 4 : 3;
        if (hasMul)
            for (int i = 0; i < k; ++i) c.mul[i] = SB(n) / 256.0;
        if (hasAdd)
            for (int i = 0; i < k; ++i) c.add[i] = SB(n);
        Align();
        return c;
    }

private:
    const uint8_t* data_;
    size_t length_;
    size_t pos_ = 0;
    uint32_t bitBuf_ = 0;
    unsigned bitCount_ = 0;
    bool bad_ = false;
};

// Tag codes the kit and the tools name.
enum TagCode {
    Tag_End = 0,
    Tag_ShowFrame = 1,
    Tag_DefineShape = 2,
    Tag_PlaceObject = 4,
    Tag_RemoveObject = 5,
    Tag_DefineBits = 6,
    Tag_DefineButton = 7,
    Tag_JPEGTables = 8,
    Tag_SetBackgroundColor = 9,
    Tag_DefineFont = 10,
    Tag_DefineText = 11,
    Tag_DoAction = 12,
    Tag_DefineFontInfo = 13,
    Tag_DefineBitsLossless = 20,
    Tag_DefineBitsJPEG2 = 21,
    Tag_DefineShape2 = 22,
    Tag_PlaceObject2 = 26,
    Tag_RemoveObject2 = 28,
    Tag_DefineShape3 = 32,
    Tag_DefineText2 = 33,
    Tag_DefineButton2 = 34,
    Tag_DefineBitsJPEG3 = 35,
    Tag_DefineBitsLossless2 = 36,
    Tag_DefineEditText = 37,
    Tag_DefineSprite = 39,
    Tag_FrameLabel = 43,
    Tag_DefineFont2 = 48,
    Tag_ExportAssets = 56,
    Tag_ImportAssets = 57,
    Tag_DoInitAction = 59,
    Tag_ScriptLimits = 65,
    Tag_DefineFontInfo2 = 62,
    Tag_FileAttributes = 69,
    Tag_PlaceObject3 = 70,
    Tag_ImportAssets2 = 71,
    Tag_DefineFont3 = 75,
    Tag_DefineShape4 = 83,
};

// Skips a filter list (PlaceObject3, DefineButton2); returns the number of filters.
inline unsigned SkipFilterList(Reader& r) {
    unsigned count = r.U8();
    for (unsigned i = 0; i < count && !r.Bad(); ++i) {
        switch (r.U8()) {
            case 0: r.Skip(23); break;  // drop shadow
            case 1: r.Skip(9); break;   // blur
            case 2: r.Skip(15); break;  // glow
            case 3: r.Skip(27); break;  // bevel
            case 4:                     // gradient glow
            case 7: {                   // gradient bevel
                unsigned colours = r.U8();
                r.Skip(colours * 5u + 19u);
                break;
            }
            case 5: {  // convolution
                unsigned x = r.U8(), y = r.U8();
                r.Skip(8u + 4u * x * y + 5u);
                break;
            }
            case 6: r.Skip(80); break;  // colour matrix
            default: r.Skip(r.Remaining() + 1); break;  // unknown: bad
        }
    }
    return count;
}

// ---- The movie, its tags and its placements --------------------------------------------------------------

struct MovieHeader {
    bool compressed = false;
    uint8_t version = 0;
    uint32_t storedLength = 0;  // the whole file's length once inflated, header included
};

// Checks the 8-byte header and finds the body (what follows the header, exactly storedLength - 8 bytes).
// An uncompressed body is used in place; a compressed one is inflated into `inflated` (any byte container
// with resize, data and size), which grows with what the stream really gives: a stored length the stream
// cannot back costs no memory. `limit` bounds the body's length; a body over it is refused before any room
// is made. False with the reason when the file is not a whole movie.
template <class Bytes>
bool OpenMovie(const uint8_t* data, size_t length, size_t limit, MovieHeader& header, Bytes& inflated,
               const uint8_t*& body, size_t& bodyLength, std::string& error) {
    if (length < 8) {
        error = "not a movie: shorter than its header";
        return false;
    }
    if (data[0] == 'Z' && data[1] == 'W' && data[2] == 'S') {
        error = "LZMA-compressed movies are not read";
        return false;
    }
    header.compressed = data[0] == 'C' && data[1] == 'W' && data[2] == 'S';
    if (!header.compressed && !(data[0] == 'F' && data[1] == 'W' && data[2] == 'S')) {
        error = "not a movie: bad signature";
        return false;
    }
    header.version = data[3];
    header.storedLength = uint32_t(data[4]) | (uint32_t(data[5]) << 8) | (uint32_t(data[6]) << 16) |
                          (uint32_t(data[7]) << 24);
    if (header.storedLength <= 8) {
        error = "movie length out of range";
        return false;
    }
    size_t want = header.storedLength - 8;
    if (want > limit) {
        error = "the movie's stored length (" + std::to_string(header.storedLength) + " bytes) is beyond what may be read";
        return false;
    }
    if (!header.compressed) {
        if (want > length - 8) {
            error = "movie shorter than its stored length";
            return false;
        }
        body = data + 8;
        bodyLength = want;
        return true;
    }
    // The stream is inflated twice: once into a small piece, counting, then into room of the exact size only
    // when the stream has shown it holds that much.
    for (int pass = 0; pass < 2; ++pass) {
        inflated.resize(pass == 0 ? (want < 16384 ? want : 16384) : want);
        z_stream z;
        std::memset(&z, 0, sizeof(z));
        if (inflateInit(&z) != Z_OK) {
            error = "the inflater cannot start";
            return false;
        }
        z.next_in = const_cast<Bytef*>(data + 8);
        z.avail_in = uInt(length - 8 > 0x7FFFFFFFu ? 0x7FFFFFFFu : length - 8);
        size_t got = 0;
        int rc = Z_OK;
        while (got < want) {
            size_t room = inflated.size() < want - got ? inflated.size() : want - got;
            Bytef* out = reinterpret_cast<Bytef*>(&inflated[0]);
            z.next_out = pass == 0 ? out : out + got;
            z.avail_out = uInt(pass == 0 ? room : want - got);
            rc = inflate(&z, Z_NO_FLUSH);
            size_t before = z.avail_out;
            got += (pass == 0 ? room : want - got) - before;
            if (rc != Z_OK) break;
        }
        inflateEnd(&z);
        if (got < want) {
            inflated.resize(0);
            error = rc == Z_DATA_ERROR ? "corrupt compressed data" : "compressed movie shorter than its stored length";
            return false;
        }
    }
    body = reinterpret_cast<const uint8_t*>(inflated.data());
    bodyLength = want;
    return true;
}

// One tag: its code and its body (a reader over exactly the tag's bytes).
struct Tag {
    uint32_t code = 0;
    uint32_t length = 0;
    size_t offset = 0;  // of the body in the stream the tag was read from
    Reader body{nullptr, 0};
};

// The next tag of a tag stream; false with the reason when its header or body runs past the end.
inline bool NextTag(Reader& r, Tag& tag, std::string& error) {
    uint16_t head = r.U16();
    tag.code = head >> 6;
    tag.length = head & 0x3F;
    if (tag.length == 0x3F) tag.length = r.U32();
    if (r.Bad()) {
        error = "truncated tag header";
        return false;
    }
    if (tag.length > r.Remaining()) {
        error = "tag " + std::to_string(tag.code) + " runs past the end of the file";
        return false;
    }
    tag.offset = r.Position();
    tag.body = Reader(r.Here(), tag.length);
    r.Skip(tag.length);
    return true;
}

// Whether a tag adds to the movie's dictionary: a character (shapes, morph shapes, bitmaps, fonts and what
// describes them, texts, sounds, buttons and their sounds and colours, sprites, video, binary data) or the
// JPEG tables its bitmaps share. Only the movie's own timeline holds these: a sprite's timeline holds control
// tags alone (frames, placements, removals, labels, actions, sounds).
inline bool IsDefinitionTag(uint32_t code) {
    switch (code) {
        case 2: case 6: case 7: case 8: case 10: case 11: case 13: case 14: case 17: case 20: case 21: case 22:
        case 23: case 32: case 33: case 34: case 35: case 36: case 37: case 39: case 46: case 48: case 60: case 62:
        case 73: case 75: case 83: case 84: case 87: case 88: case 90: case 91:
            return true;
        default:
            return false;
    }
}

// The tags of one timeline in stream order, as the kit and the tools walk them: the movie's own or a sprite's, up
// to its End tag or, as players read a timeline whose End tag is missing, the end of its data. Every tag lies
// whole within its timeline, and a sprite's is never a definition. Next gives the End tag too; after it, at the
// end of the data, or on a fault (Error then says why), Next gives nothing.
class TimelineTags {
public:
    TimelineTags(Reader& r, bool sprite, unsigned spriteId = 0) : r_(r), sprite_(sprite), spriteId_(spriteId) {}

    bool Next(Tag& tag) {
        if (done_) return false;
        done_ = true;
        if (r_.Remaining() == 0) return false;
        if (!NextTag(r_, tag, error_)) return false;
        if (sprite_ && IsDefinitionTag(tag.code)) {
            error_ = "sprite " + std::to_string(spriteId_) + " holds a definition (tag " + std::to_string(tag.code) +
                     "): a sprite holds control tags only";
            return false;
        }
        done_ = tag.code == Tag_End;
        return true;
    }
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

private:
    Reader& r_;
    bool sprite_;
    unsigned spriteId_;
    bool done_ = false;
    std::string error_;
};

// What a PlaceObject, PlaceObject2 or PlaceObject3 tag says.
struct Place {
    uint16_t depth = 0;
    uint16_t characterId = 0;
    bool isMove = false, hasCharacter = false, hasMatrix = false, hasCxform = false, hasRatio = false;
    bool hasName = false, hasClipDepth = false, hasClassName = false, hasBlend = false, hasVisible = false;
    Reader::Matrix matrix;
    Reader::Cxform cxform;
    uint16_t ratio = 0;
    std::string name;
    std::string className;
    uint16_t clipDepth = 0;
    unsigned filterCount = 0;
    uint8_t blendMode = 0;
    uint8_t visible = 1;
    size_t clipActions = 0;  // where the clip actions start in the tag's body; 0 when it has none
};

// Reads a placement from the tag's body; false when the body is too short for what its flags say.
inline bool ReadPlace(Reader& t, uint32_t code, Place& p) {
    if (code == Tag_PlaceObject) {
        p.characterId = t.U16();
        p.depth = t.U16();
        p.hasCharacter = true;
        p.hasMatrix = true;
        p.matrix = t.ReadMatrix();
        if (t.Remaining() > 0) {
            p.hasCxform = true;
            p.cxform = t.ReadCxform(false);
        }
        return !t.Bad();
    }
    uint8_t flags = t.U8();
    uint8_t flags2 = code == Tag_PlaceObject3 ? t.U8() : 0;
    p.depth = t.U16();
    // The class name is there when its own flag says so.
    if (flags2 & 0x08) {
        p.hasClassName = true;
        p.className = t.String();
    }
    p.isMove = (flags & 0x01) != 0;
    if (flags & 0x02) {
        p.hasCharacter = true;
        p.characterId = t.U16();
    }
    if (flags & 0x04) {
        p.hasMatrix = true;
        p.matrix = t.ReadMatrix();
    }
    if (flags & 0x08) {
        p.hasCxform = true;
        p.cxform = t.ReadCxform(true);
    }
    if (flags & 0x10) {
        p.hasRatio = true;
        p.ratio = t.U16();
    }
    if (flags & 0x20) {
        p.hasName = true;
        p.name = t.String();
    }
    if (flags & 0x40) {
        p.hasClipDepth = true;
        p.clipDepth = t.U16();
    }
    if (flags2 & 0x01) p.filterCount = SkipFilterList(t);
    if (flags2 & 0x02) {
        p.hasBlend = true;
        p.blendMode = t.U8();
    }
    if (flags2 & 0x04) t.U8();  // bitmap caching
    if (flags2 & 0x20) {
        p.hasVisible = true;
        p.visible = t.U8();
    }
    if (flags2 & 0x40) t.Skip(4);  // opaque background colour
    if (flags & 0x80) p.clipActions = t.Position();
    return !t.Bad();
}

}  // namespace SwfFormat
