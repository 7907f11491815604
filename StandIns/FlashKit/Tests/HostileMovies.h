#pragma once
// Movies that ask the most of whoever reads and draws them, written here byte by byte from the SWF file
// format's own description (the header, RECT, MATRIX, the tag headers, shape records, text records, bitmaps,
// placements), using nothing of the kit. The large ones are made when a test asks for them rather than
// committed: each is small on disc (compressed where the format allows) and large once read.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace HostileMovies {

typedef std::vector<uint8_t> Bytes;

// Bit fields, most significant bit first; Flush pads to a byte.
class Bits {
public:
    void UB(unsigned n, uint32_t v) {
        for (unsigned i = n; i-- > 0;) {
            acc_ = uint8_t((acc_ << 1) | ((v >> i) & 1u));
            if (++count_ == 8) {
                out_.push_back(acc_);
                acc_ = 0;
                count_ = 0;
            }
        }
    }
    void SB(unsigned n, int32_t v) { UB(n, uint32_t(v) & (n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1))); }
    Bytes Flush() {
        if (count_) UB(8 - count_, 0);
        Bytes b;
        b.swap(out_);
        return b;
    }

private:
    Bytes out_;
    uint8_t acc_ = 0;
    unsigned count_ = 0;
};

// The bits a signed field needs for every value given.
inline unsigned SignedBits(std::initializer_list<int64_t> values) {
    unsigned n = 1;
    for (int64_t v : values)
        while (!(v >= -(int64_t(1) << (n - 1)) && v < (int64_t(1) << (n - 1)))) ++n;
    return n;
}

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

inline Bytes Rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
    Bits b;
    unsigned n = SignedBits({xmin, xmax, ymin, ymax});
    b.UB(5, n);
    for (int32_t v : {xmin, xmax, ymin, ymax}) b.SB(n, v);
    return b.Flush();
}

// A translation only.
inline Bytes Matrix(int32_t tx, int32_t ty) {
    Bits b;
    b.UB(1, 0);  // no scale
    b.UB(1, 0);  // no rotation
    unsigned n = (tx || ty) ? SignedBits({tx, ty}) : 0;
    b.UB(5, n);
    if (n) {
        b.SB(n, tx);
        b.SB(n, ty);
    }
    return b.Flush();
}

// A scale (16.16) and no translation.
inline Bytes ScaleMatrix(int32_t sx, int32_t sy) {
    Bits b;
    b.UB(1, 1);
    unsigned n = SignedBits({sx, sy});
    b.UB(5, n);
    b.SB(n, sx);
    b.SB(n, sy);
    b.UB(1, 0);
    b.UB(5, 0);
    return b.Flush();
}

// A record header: the short form below 63 bytes unless the long one is asked for.
inline Bytes Tag(uint32_t code, const Bytes& body, bool longForm = false) {
    Bytes t;
    if (body.size() < 0x3F && !longForm) {
        Put16(t, (code << 6) | uint32_t(body.size()));
    } else {
        Put16(t, (code << 6) | 0x3F);
        Put32(t, uint32_t(body.size()));
    }
    Append(t, body);
    return t;
}

const uint32_t kShowFrame = 1, kDefineShape = 2, kDefineText = 11, kDefineBitsLossless = 20, kPlaceObject2 = 26,
               kDefineEditText = 37;

// Writes a movie's body (what follows the 8-byte header) piece by piece; Finish adds the End tag and gives the
// file, zlib-compressed as it is written when asked, so a large body is never held whole.
class MovieWriter {
public:
    explicit MovieWriter(bool compressed, uint8_t version = 8) : compressed_(compressed), version_(version) {
        if (compressed_) {
            z_ = z_stream();
            deflateInit(&z_, 9);
        }
        Bytes head = Rect(0, 12800, 0, 9120);
        Put16(head, 30 << 8);  // 30 frames a second
        Put16(head, 1);        // the frame count it declares
        Write(head);
    }
    void Write(const Bytes& b) { Write(b.data(), b.size()); }
    void Write(const uint8_t* p, size_t n) {
        length_ += n;
        if (!compressed_) {
            body_.insert(body_.end(), p, p + n);
            return;
        }
        pending_.insert(pending_.end(), p, p + n);
        if (pending_.size() >= (1u << 16)) Deflate(Z_NO_FLUSH);
    }
    // The body's bytes so far.
    size_t Length() const { return length_; }
    // The same bytes `times` times over.
    void Repeat(const Bytes& b, size_t times) {
        for (size_t i = 0; i < times; ++i) Write(b);
    }
    Bytes Finish() {
        Write(Tag(0, Bytes()));
        Bytes file = {uint8_t(compressed_ ? 'C' : 'F'), 'W', 'S', version_};
        Put32(file, uint32_t(8 + length_));
        if (compressed_) {
            Deflate(Z_FINISH);
            deflateEnd(&z_);
        }
        Append(file, body_);
        return file;
    }

private:
    void Deflate(int flush) {
        z_.next_in = pending_.data();
        z_.avail_in = uInt(pending_.size());
        Bytes out(1 << 16);
        int rc;
        do {
            z_.next_out = out.data();
            z_.avail_out = uInt(out.size());
            rc = deflate(&z_, flush);
            body_.insert(body_.end(), out.data(), out.data() + (out.size() - z_.avail_out));
        } while (z_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        pending_.clear();
    }

    bool compressed_;
    uint8_t version_;
    z_stream z_;
    size_t length_ = 0;
    Bytes pending_;  // written, not yet compressed
    Bytes body_;     // the body as written, or compressed
};

// The start of a shape's records with one fill style and no line style: the index bit counts, then a style change
// that chooses fill 1 on the right and moves to (0, 0).
inline void FillFromOrigin(Bits& b) {
    b.UB(4, 1);  // fill index bits
    b.UB(4, 0);  // line index bits
    b.UB(1, 0);  // style change: fill 1, move to 0 0
    b.UB(5, 0x05);
    b.UB(5, 1);
    b.SB(1, 0);
    b.SB(1, 0);
    b.UB(1, 1);
}

// One solid fill style (of a DefineShape: RGB) and no line style.
inline void OneSolidFill(Bytes& body, uint8_t r, uint8_t g, uint8_t b) {
    for (uint8_t v : {uint8_t(1), uint8_t(0x00), r, g, b, uint8_t(0)}) body.push_back(v);
}

// A filled square shape of the given id and side (DefineShape, one solid fill).
inline Bytes Square(uint16_t id, int32_t side) {
    Bytes body;
    Put16(body, id);
    Append(body, Rect(0, side, 0, side));
    OneSolidFill(body, 0xFF, 0x00, 0x00);
    Bits b;
    FillFromOrigin(b);
    unsigned n = SignedBits({side, -side});
    for (int k = 0; k < 4; ++k) {  // four straight edges: right, down, left, up
        b.UB(1, 1);
        b.UB(1, 1);
        b.UB(4, n - 2);
        b.UB(1, 0);                 // not general
        b.UB(1, k % 2 ? 1 : 0);     // vertical on the odd ones
        b.SB(n, k < 2 ? side : -side);
    }
    b.UB(6, 0);  // end of shape
    Append(body, b.Flush());
    return Tag(kDefineShape, body, true);
}

// PlaceObject2 of a character at a depth, or (character 0) a move of what the depth holds to tx, ty.
inline Bytes Place(uint16_t depth, uint16_t character, int32_t tx, int32_t ty) {
    Bytes body;
    body.push_back(uint8_t(0x04 | (character ? 0x02 : 0x01)));
    Put16(body, depth);
    if (character) Put16(body, character);
    Append(body, Matrix(tx, ty));
    return Tag(kPlaceObject2, body);
}

// ---- The movies ----

// A movie of one definition tag whose character (id 1) is placed alone in its one frame.
inline Bytes PlacedAlone(uint32_t code, const Bytes& body) {
    MovieWriter w(true);
    w.Write(Tag(code, body, true));
    w.Write(Place(1, 1, 0, 0));
    w.Write(Tag(kShowFrame, Bytes()));
    return w.Finish();
}

// "CWS" whose stream really inflates to 60 MiB: a header, one tag of zeros of its own code, the End tag.
inline Bytes InflatesTo60MiB() {
    MovieWriter w(true, 10);
    // The whole file, once inflated, 60 MiB: its header, what is written so far, this tag's header, the End tag.
    const uint32_t length = uint32_t((60u << 20) - 8 - w.Length() - 6 - 2);
    Bytes head;
    Put16(head, (255u << 6) | 0x3F);
    Put32(head, length);
    w.Write(head);
    Bytes zeros(1 << 16, 0);
    for (uint32_t left = length; left > 0;) {
        uint32_t n = left < zeros.size() ? left : uint32_t(zeros.size());
        w.Write(zeros.data(), n);
        left -= n;
    }
    return w.Finish();
}

// One square placed, then a million PlaceObject2 moves of it in the same frame.
inline Bytes MillionMoves() {
    MovieWriter w(true);
    w.Write(Square(1, 200));
    w.Write(Place(1, 1, 0, 0));
    w.Repeat(Place(1, 0, 100, 100), 1000000);
    w.Write(Tag(kShowFrame, Bytes()));
    return w.Finish();
}

// A million frames, each a ShowFrame and nothing else.
inline Bytes MillionFrames() {
    MovieWriter w(true);
    w.Repeat(Tag(kShowFrame, Bytes()), 1000000);
    return w.Finish();
}

// One filled shape of `edges` straight edges zigzagging from the top to the bottom of the stage, each tip a
// little lower than the last: every edge crosses nearly every band between two tips, so filling it makes
// triangles in the square of its edges.
inline Bytes Zigzag(int edges) {
    Bytes body;
    Put16(body, 1);
    Append(body, Rect(0, edges * 4 + 8, -edges * 2, 8000 + edges * 2));
    OneSolidFill(body, 0x00, 0x00, 0xFF);
    Bits b;
    FillFromOrigin(b);
    int32_t y = 0;
    for (int i = 0; i < edges; ++i) {
        // Down to the bottom, or back up to the top, a little lower each time, 4 twips to the right.
        int32_t ny = (i % 2 == 0) ? 8000 + i : -i;
        int32_t dy = ny - y;
        unsigned n = SignedBits({4, dy});
        b.UB(1, 1);
        b.UB(1, 1);
        b.UB(4, n - 2);
        b.UB(1, 1);  // general line
        b.SB(n, 4);
        b.SB(n, dy);
        y = ny;
    }
    b.UB(6, 0);
    Append(body, b.Flush());
    return PlacedAlone(kDefineShape, body);
}

// Static text of `records` text records of 255 glyphs each, one bit a glyph index and an advance.
inline Bytes ManyGlyphs(int records) {
    Bytes body;
    Put16(body, 1);
    Append(body, Rect(0, 12800, 0, 9120));
    Append(body, Matrix(0, 0));
    body.push_back(1);  // glyph index bits
    body.push_back(1);  // advance bits
    Bits glyphs;
    for (int g = 0; g < 255; ++g) {
        glyphs.UB(1, 0);
        glyphs.SB(1, 0);
    }
    Bytes record = {0x80, 255};  // a text record with no style: 255 glyphs follow
    Append(record, glyphs.Flush());
    for (int r = 0; r < records; ++r) Append(body, record);
    body.push_back(0);  // end of records
    return PlacedAlone(kDefineText, body);
}

// A text field a thousand kilometres wide holding `length` characters at a height of one twip: a field lays
// out what its bounds show, and every character of it shows.
inline Bytes WideField(size_t length) {
    Bytes body;
    Put16(body, 1);
    Append(body, Rect(0, 1 << 29, 0, 1 << 29));
    body.push_back(0x80 | 0x04 | 0x01);  // text, colour, font
    body.push_back(0x00);
    Put16(body, 99);  // a font the movie does not hold
    Put16(body, 1);   // one twip high
    for (uint8_t c : {0, 0, 0, 255}) body.push_back(c);
    body.push_back(0);  // no variable
    body.insert(body.end(), length, 'W');
    body.push_back(0);
    return PlacedAlone(kDefineEditText, body);
}

// A lossless bitmap of 32-bit pixels, every one opaque black (a few KB on disc for any side).
inline Bytes Lossless(uint16_t id, uint32_t side) {
    Bytes pixels(size_t(side) * side * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 0xFF;
    uLongf packed = compressBound(uLong(pixels.size()));
    Bytes z(packed);
    compress2(z.data(), &packed, pixels.data(), uLong(pixels.size()), 9);
    z.resize(packed);
    Bytes bitmap;
    Put16(bitmap, id);
    bitmap.push_back(5);  // 32-bit pixels
    Put16(bitmap, side);
    Put16(bitmap, side);
    Append(bitmap, z);
    return Tag(kDefineBitsLossless, bitmap, true);
}

// A 100-pixel square shape filled with the bitmap, clipped.
inline Bytes BitmapSquare(uint16_t id, uint16_t bitmap) {
    Bytes shape;
    Put16(shape, id);
    Append(shape, Rect(0, 2000, 0, 2000));
    shape.push_back(1);
    shape.push_back(0x41);  // clipped bitmap fill
    Put16(shape, bitmap);
    Append(shape, ScaleMatrix(20 << 16, 20 << 16));
    shape.push_back(0);
    Bits b;
    FillFromOrigin(b);
    for (int k = 0; k < 4; ++k) {
        b.UB(1, 1);
        b.UB(1, 1);
        b.UB(4, 13 - 2);
        b.UB(1, 0);
        b.UB(1, k % 2 ? 1 : 0);
        b.SB(13, k < 2 ? 2000 : -2000);
    }
    b.UB(6, 0);
    Append(shape, b.Flush());
    return Tag(kDefineShape, shape, true);
}

// A text field of a few characters, in the default font.
inline Bytes Field(uint16_t id, const std::string& text) {
    Bytes body;
    Put16(body, id);
    Append(body, Rect(0, 4000, 0, 800));
    body.push_back(0x80 | 0x04);  // text, colour
    body.push_back(0x00);
    for (uint8_t c : {255, 255, 255, 255}) body.push_back(c);
    body.push_back(0);
    body.insert(body.end(), text.begin(), text.end());
    body.push_back(0);
    return Tag(kDefineEditText, body, true);
}

// A 1024 x 1024 bitmap (4 KB on disc) drawn through a square's bitmap fill: valid, small, and 4 MiB of pixels.
inline Bytes BigBitmapDrawn() {
    MovieWriter w(true);
    w.Write(Lossless(1, 1024));
    w.Write(BitmapSquare(2, 1));
    w.Write(Place(1, 2, 0, 0));
    w.Write(Tag(kShowFrame, Bytes()));
    return w.Finish();
}

// A movie whose load leaves little of its heap (a 1200 x 1200 bitmap), then asks its view for 8,000 display
// objects and a text field: what the view and its drawing make would take the heap past its limit.
inline Bytes FullHeap() {
    MovieWriter w(true);
    w.Write(Lossless(1, 1200));
    w.Write(BitmapSquare(2, 1));
    w.Write(Field(3, "FULL"));
    w.Write(Place(1, 3, 0, 0));
    for (uint16_t depth = 2; depth < 8002; ++depth) w.Write(Place(depth, 2, depth, depth));
    w.Write(Tag(kShowFrame, Bytes()));
    return w.Finish();
}

struct Movie {
    const char* name;
    Bytes bytes;
    bool loads;  // read whole by a reader that holds the 8 MiB budget
};

// Every kind above, each under 1 MB on disc; made once.
inline const std::vector<Movie>& All() {
    static const std::vector<Movie> movies = {
        {"inflates-to-60MiB.swf", InflatesTo60MiB(), false},
        {"million-moves.swf", MillionMoves(), false},
        {"million-frames.swf", MillionFrames(), false},
        {"zigzag-4000.swf", Zigzag(4000), false},
        {"glyphs-15000-records.swf", ManyGlyphs(15000), false},
        {"wide-field.swf", WideField(900000), true},
        {"bitmap-1024-drawn.swf", BigBitmapDrawn(), true},
        {"full-heap.swf", FullHeap(), true},
    };
    return movies;
}

}  // namespace HostileMovies
