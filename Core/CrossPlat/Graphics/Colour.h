/*
 * Holds a colour as four bytes and compares it with alpha included, so Empty and Black differ
 * although red, green and blue are 0 in both.
 */
#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Graphics {

// An 8-bit-per-channel colour, red first.
struct Colour {
    u8 R, G, B, A;

    // Equal to Empty, whereas three channels alone give an opaque colour.
    Colour() : R(0), G(0), B(0), A(0) {}
    Colour(u8 r, u8 g, u8 b, u8 a = 255) : R(r), G(g), B(b), A(a) {}

    bool operator==(const Colour& o) const { return R == o.R && G == o.G && B == o.B && A == o.A; }
    bool operator!=(const Colour& o) const { return !(*this == o); }

    static const Colour Empty;
    static const Colour Black;
    static const Colour Red;
    static const Colour Orange;
    static const Colour Yellow;
    static const Colour Green;
    static const Colour Blue;
    static const Colour White;
};

}  // namespace Graphics
}  // namespace QZCore
