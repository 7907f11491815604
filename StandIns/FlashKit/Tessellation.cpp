#include "FlashKit/Tessellation.h"

#include <algorithm>

namespace GFxKitInternal {

bool Tessellate(const KVector<Segment>& segs, UInt32 fill, const VertexSpace& space, KVector<Mesh>& out, Budget& budget,
                UInt64& steps) {
    // The bands' edges, the segments in order, those spanning a band and their crossings: at most two, one, one
    // and one of each a segment.
    if (segs.size() > budget.Room() / (2 * sizeof(Float) + 2 * sizeof(UInt32) + 3 * sizeof(Float))) return false;
    KVector<Float> ys;
    KVector<UInt32> order;
    ys.reserve(2 * segs.size());
    order.reserve(segs.size());
    for (UInt32 i = 0; i < segs.size(); ++i) {
        const Segment& s = segs[i];
        if (s.y0 != s.y1) {
            ys.push_back(s.y0);
            ys.push_back(s.y1);
            order.push_back(i);
        }
    }
    if (ys.empty()) return true;
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    auto top = [&](UInt32 i) { return std::min(segs[i].y0, segs[i].y1); };
    auto bottom = [&](UInt32 i) { return std::max(segs[i].y0, segs[i].y1); };
    std::sort(order.begin(), order.end(), [&](UInt32 a, UInt32 b) { return top(a) < top(b); });
    Mesh mesh;
    mesh.fill = fill;
    struct Cross {
        Float xa, xb, mid;
    };
    KVector<Cross> cross;
    KVector<UInt32> active;
    cross.reserve(order.size());
    active.reserve(order.size());
    size_t next = 0;
    for (size_t band = 0; band + 1 < ys.size(); ++band) {
        Float ya = ys[band], yb = ys[band + 1];
        // Segments end and start only at the band edges.
        size_t kept = 0;
        for (UInt32 i : active)
            if (bottom(i) >= yb) active[kept++] = i;
        active.resize(kept);
        while (next < order.size() && top(order[next]) <= ya) {
            if (bottom(order[next]) >= yb) active.push_back(order[next]);
            ++next;
        }
        steps += active.size() + 1;
        cross.clear();
        for (UInt32 i : active) {
            const Segment& s = segs[i];
            Float t0 = (ya - s.y0) / (s.y1 - s.y0), t1 = (yb - s.y0) / (s.y1 - s.y0);
            Float xa = s.x0 + (s.x1 - s.x0) * t0, xb = s.x0 + (s.x1 - s.x0) * t1;
            cross.push_back({xa, xb, (xa + xb) * 0.5f});
        }
        std::sort(cross.begin(), cross.end(), [](const Cross& a, const Cross& b) { return a.mid < b.mid; });
        for (size_t i = 0; i + 1 < cross.size(); i += 2) {
            if (mesh.vertices.size() / 2 + 4 > 65535) {
                if (!budget.Grow(out)) return false;
                out.push_back(std::move(mesh));
                mesh = Mesh();
                mesh.fill = fill;
            }
            if (!budget.Grow(mesh.vertices, 8) || !budget.Grow(mesh.indices, 6)) return false;
            UInt16 base = UInt16(mesh.vertices.size() / 2);
            const Cross& l = cross[i];
            const Cross& rr = cross[i + 1];
            SInt16 v[8] = {space.X(l.xa),  space.Y(ya), space.X(rr.xa), space.Y(ya),
                           space.X(rr.xb), space.Y(yb), space.X(l.xb),  space.Y(yb)};
            mesh.vertices.insert(mesh.vertices.end(), v, v + 8);
            UInt16 idx[6] = {base, UInt16(base + 1), UInt16(base + 2), base, UInt16(base + 2), UInt16(base + 3)};
            mesh.indices.insert(mesh.indices.end(), idx, idx + 6);
        }
    }
    if (!mesh.indices.empty()) {
        if (!budget.Grow(out)) return false;
        out.push_back(std::move(mesh));
    }
    return true;
}

}  // namespace GFxKitInternal
