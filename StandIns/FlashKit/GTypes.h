#pragma once
// Flash player kit stand-in: the kit's scalar types and its small geometry records (colours, points,
// rectangles, 2D and 3D matrices, the viewport).
#include <cstddef>
#include <cstdint>

typedef std::uint8_t UByte;
typedef std::int8_t SByte;
typedef std::uint16_t UInt16;
typedef std::int16_t SInt16;
typedef std::uint32_t UInt32;
typedef std::int32_t SInt32;
typedef std::uint64_t UInt64;
typedef std::int64_t SInt64;
typedef unsigned int UInt;
typedef int SInt;
typedef std::size_t UPInt;
typedef std::ptrdiff_t SPInt;
typedef float Float;
typedef double Double;

// A colour as one word: alpha in the top byte, then red, green, blue.
class GColor {
public:
    UInt32 Raw;

    GColor() : Raw(0) {}
    explicit GColor(UInt32 raw) : Raw(raw) {}
    GColor(UByte r, UByte g, UByte b, UByte a = 255) : Raw((UInt32(a) << 24) | (UInt32(r) << 16) | (UInt32(g) << 8) | b) {}

    UByte GetAlpha() const { return UByte(Raw >> 24); }
    UByte GetRed() const { return UByte(Raw >> 16); }
    UByte GetGreen() const { return UByte(Raw >> 8); }
    UByte GetBlue() const { return UByte(Raw); }
    void SetAlpha(UByte a) { Raw = (Raw & 0x00FFFFFFu) | (UInt32(a) << 24); }
    UInt32 ToColor32() const { return Raw; }
    bool operator==(const GColor& o) const { return Raw == o.Raw; }
    bool operator!=(const GColor& o) const { return Raw != o.Raw; }
};

template <class T>
class GPoint {
public:
    T x, y;
    GPoint() : x(0), y(0) {}
    GPoint(T x_, T y_) : x(x_), y(y_) {}
    bool operator==(const GPoint& o) const { return x == o.x && y == o.y; }
};
typedef GPoint<Float> GPointF;

template <class T>
class GRect {
public:
    T Left, Top, Right, Bottom;
    GRect() : Left(0), Top(0), Right(0), Bottom(0) {}
    GRect(T l, T t, T r, T b) : Left(l), Top(t), Right(r), Bottom(b) {}
    T Width() const { return Right - Left; }
    T Height() const { return Bottom - Top; }
    bool operator==(const GRect& o) const {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
};
typedef GRect<Float> GRectF;

// A 2D affine matrix: x' = M_[0][0] x + M_[0][1] y + M_[0][2], y' = M_[1][0] x + M_[1][1] y + M_[1][2].
class GMatrix2D {
public:
    Float M_[2][3];

    static const GMatrix2D Identity;

    GMatrix2D() { SetIdentity(); }
    GMatrix2D(Float sx, Float r1, Float tx, Float r0, Float sy, Float ty) {
        M_[0][0] = sx;
        M_[0][1] = r1;
        M_[0][2] = tx;
        M_[1][0] = r0;
        M_[1][1] = sy;
        M_[1][2] = ty;
    }
    void SetIdentity();
    // this = m applied after this.
    GMatrix2D& Append(const GMatrix2D& m);
    // this = m applied before this.
    GMatrix2D& Prepend(const GMatrix2D& m);
    GPointF Transform(const GPointF& p) const;
    // The bounds of a transformed rectangle.
    GRectF EncloseTransform(const GRectF& r) const;
    // this = the inverse of m (the identity when m has none); returns false when m has none.
    bool SetInverse(const GMatrix2D& m);
    GMatrix2D& AppendScaling(Float sx, Float sy);
    GMatrix2D& AppendTranslation(Float tx, Float ty);
    Float GetXScale() const;
    Float GetYScale() const;
    Float GetRotation() const;  // radians
    bool operator==(const GMatrix2D& o) const;
};

// A 4x4 matrix in the row-vector convention: a point is the row (x, y, z, 1) times the matrix, so the
// translation sits in the fourth row.
class GMatrix3D {
public:
    Float M_[4][4];

    static const GMatrix3D Identity;

    GMatrix3D() { SetIdentity(); }
    explicit GMatrix3D(const GMatrix2D& m);
    void SetIdentity();
    // this = a x b (a applied first).
    void SetProduct(const GMatrix3D& a, const GMatrix3D& b);
    // this = the inverse of m; false (and the identity) when m has none.
    bool MatrixInverse(const GMatrix3D& m);
    void Transpose();
};

// Where a movie is drawn in the frame buffer, in pixels.
class GViewport {
public:
    enum {
        View_IsRenderTexture = 0x1,  // drawing into a texture
        View_AlphaComposite = 0x2,
        View_UseScissorRect = 0x4,
    };
    SInt BufferWidth, BufferHeight;
    SInt Left, Top, Width, Height;
    SInt ScissorLeft, ScissorTop, ScissorWidth, ScissorHeight;
    Float Scale, AspectRatio;
    UInt Flags;

    GViewport()
        : BufferWidth(0),
          BufferHeight(0),
          Left(0),
          Top(0),
          Width(1),
          Height(1),
          ScissorLeft(0),
          ScissorTop(0),
          ScissorWidth(0),
          ScissorHeight(0),
          Scale(1.0f),
          AspectRatio(1.0f),
          Flags(0) {}
    GViewport(SInt bufW, SInt bufH, SInt left, SInt top, SInt w, SInt h, UInt flags = 0)
        : BufferWidth(bufW),
          BufferHeight(bufH),
          Left(left),
          Top(top),
          Width(w),
          Height(h),
          ScissorLeft(0),
          ScissorTop(0),
          ScissorWidth(0),
          ScissorHeight(0),
          Scale(1.0f),
          AspectRatio(1.0f),
          Flags(flags) {}
};
