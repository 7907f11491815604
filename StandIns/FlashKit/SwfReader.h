#pragma once
// Reading the fields of a movie file: little-endian integers, bit fields, strings, rectangles, matrices and
// colour transforms, bounded by the data given. A read past the end yields zeros and marks the reader bad;
// callers check Bad() where it matters. Header-only so that the tools read files exactly as the kit does.
#include <cstddef>
#include <cstdint>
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

}  // namespace SwfFormat
