#pragma once
// Flash kit stand-in: the tessellation of a shape's fills, the area its edges enclose as trapezoids in the
// shape's 16-bit vertex space, within the room the movie's heap has left.
#include <algorithm>
#include <cmath>

#include "FlashKit/GFxPlayerImpl.h"

namespace GFxKitInternal {

struct Segment {
    Float x0, y0, x1, y1;
};

// The bounds of a shape's points.
struct PointBounds {
    bool empty = true;
    Float minX = 0, maxX = 0, minY = 0, maxY = 0;
    void Add(Float x, Float y) {
        if (empty) {
            minX = maxX = x;
            minY = maxY = y;
            empty = false;
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

// Where a shape's 16-bit vertices lie among its twips. A shape keeps the coordinates its file gives (signed
// fields of up to 31 bits, and whatever its edges add up to). When all its points lie within +-32,767 twips its
// vertices are those twips; otherwise they are offsets from the middle of its points, in steps of the smallest
// power of two that holds them all (2 twips for a shape up to 131,064 twips across, 4 up to 262,128, and so on).
// While the shape is read its points are kept relative to its first one (the anchor), so that a shape far from
// its origin keeps its detail.
struct VertexSpace {
    double anchorX = 0, anchorY = 0;
    double originX = 0, originY = 0;  // the twips of vertex (0, 0)
    double step = 1;                  // twips a vertex unit

    SInt16 X(Float rel) const { return SInt16(std::lround((anchorX - originX + rel) / step)); }
    SInt16 Y(Float rel) const { return SInt16(std::lround((anchorY - originY + rel) / step)); }

    void Fit(const PointBounds& b) {
        const double lowX = anchorX + b.minX, highX = anchorX + b.maxX;
        const double lowY = anchorY + b.minY, highY = anchorY + b.maxY;
        if (lowX >= -32767 && highX <= 32767 && lowY >= -32767 && highY <= 32767) return;
        // An origin the drawing matrix (in floats) holds exactly.
        originX = double(Float(std::floor((lowX + highX) / 2)));
        originY = double(Float(std::floor((lowY + highY) / 2)));
        double half = std::max(std::max(originX - lowX, highX - originX), std::max(originY - lowY, highY - originY));
        while (half / step > 32766) step *= 2;
    }
    GMatrix2D ToTwips() const { return GMatrix2D(Float(step), 0, Float(originX), 0, Float(step), Float(originY)); }
};

// What a movie may still take of its heap while it is read: the heap's room less the slack kept for the small
// blocks made between two looks.
struct Budget {
    GMemoryHeap& heap;
    UPInt Room() const {
        const UPInt room = heap.GetRoom();
        return room > kMovieHeapSlack ? room - kMovieHeapSlack : 0;
    }
    bool Has(UPInt bytes) const { return bytes <= Room(); }
    template <class T>
    bool Grow(KVector<T>& v, UPInt more = 1) {
        return GrowWithin(heap, v, more, kMovieHeapSlack);
    }
};

// Fills the area the segments enclose (even-odd) with trapezoids, two triangles each. The bands are scanned
// top to bottom with the segments that span them, so the work follows the size of the output. False when the
// output would take more than the budget allows.
bool Tessellate(const KVector<Segment>& segs, UInt32 fill, const VertexSpace& space, KVector<Mesh>& out, Budget& budget,
                UInt64& steps);

}  // namespace GFxKitInternal
