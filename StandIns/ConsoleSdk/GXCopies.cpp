// Graphics processor stand-in: copies of the embedded frame buffer into the external frame buffers (display
// copies) and into textures, the pictures they carry while drawing in software, and what the video interface
// shows of them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ConsoleSdk/GXCall.h"

namespace GXInternal {

int GXCopies::NewSnapshot(int width, int height, int lines) {
    int s;
    if (!freeSnapshots.empty()) {
        s = freeSnapshots.back();
        freeSnapshots.pop_back();
    } else {
        s = static_cast<int>(snapshots.size());
        snapshots.emplace_back();
    }
    Snapshot& snap = snapshots[s];
    snap.width = width;
    snap.height = height;
    snap.lines = lines;
    snap.refs = 1;
    snap.shows = -1;
    snap.image.resize(static_cast<size_t>(width) * height);
    return s;
}

void GXCopies::ConvertInto(const Snapshot& snap, uint8_t* out) const {
    const int stride = snap.Stride();
    for (int line = 0; line < snap.lines; ++line) {
        const int sy =
            std::min(static_cast<int>(static_cast<int64_t>(line) * snap.height / snap.lines), snap.height - 1);
        const uint32_t* row = &snap.image[static_cast<size_t>(sy) * snap.width];
        uint8_t* q = out + static_cast<size_t>(line) * stride * 2;
        for (int x = 0; x < snap.width; x += 2, q += 4) {
            int y0, u0, v0, y1, u1, v1;
            RgbToYuv(row[x], y0, u0, v0);
            RgbToYuv(row[std::min(x + 1, snap.width - 1)], y1, u1, v1);
            q[0] = static_cast<uint8_t>(y0);
            q[1] = static_cast<uint8_t>((u0 + u1) / 2);
            q[2] = static_cast<uint8_t>(y1);
            q[3] = static_cast<uint8_t>((v0 + v1) / 2);
        }
    }
}

void GXCopies::KeepShownBytes(const void* dest) {
    LastShown& s = lastShown;
    if (s.xfb != dest || s.snapshot >= 0 || s.saved) return;
    const size_t size = static_cast<size_t>((s.width + 15) / 16 * 16) * s.height * 2;
    const uint8_t* from = static_cast<const uint8_t*>(dest);
    s.bytes.assign(from, from + size);
    s.saved = true;
}

void GXCopies::Materialise(const void* dest) {
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i].dest != dest) continue;
        const int s = written[i].snapshot;
        written.erase(written.begin() + static_cast<std::ptrdiff_t>(i));
        KeepShownBytes(dest);
        ConvertInto(snapshots[s], static_cast<uint8_t*>(const_cast<void*>(dest)));
        Unref(s);
        return;
    }
}

}  // namespace GXInternal

using namespace GXInternal;

extern "C" {

float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight) {
    if (efbHeight == 0) return 1.0f;
    return static_cast<float>(xfbHeight) / static_cast<float>(efbHeight);
}

uint16_t GXGetNumXfbLines(uint16_t efbHeight, float yScale) {
    return static_cast<uint16_t>(std::floor(efbHeight * yScale + 0.5f));
}

void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    GX_CALL("GXSetDispCopySrc");
    uint16_t* s = G().state.copySrc;
    s[0] = left;
    s[1] = top;
    s[2] = width;
    s[3] = height;
}

void GXSetDispCopyDst(uint16_t width, uint16_t height) {
    GX_CALL("GXSetDispCopyDst");
    G().state.copyDst[0] = width;
    G().state.copyDst[1] = height;
}

uint32_t GXSetDispCopyYScale(float yScale) {
    GX_CALL("GXSetDispCopyYScale");
    G().state.copyYScale = yScale;
    return GXGetNumXfbLines(G().state.copySrc[3], yScale);
}

void GXSetCopyClear(GXColor clearColour, uint32_t clearZ) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetCopyClear");
        G().state.copyClear = clearColour;
        G().state.copyClearZ = clearZ;
    });
}

void GXCopyDisp(void* dest, GXBool clear) {
    GX_CALL("GXCopyDisp");
    const bool picturePending = g.pictureAt != 0 && g.displayCopies < g.pictureAt;
    if ((g.drawFrom != 0 && !g.rasterize) || picturePending || g.askedPictures) ++g.displayCopies;
    if (g.drawFrom != 0 && !g.rasterize && g.displayCopies >= g.drawFrom &&
        (g.pictureAt == 0 || g.displayCopies < g.pictureAt)) {
        g.rasterize = true;  // from the next frame on
        g.EnsureEfb();
    }
    if (g.recording && g.copies.size() < GXHost::kMaxRecorded) g.copies.push_back({dest, clear != 0, false});
    Pending p = {};
    p.isCopy = true;
    p.dest = dest;
    p.snapshot = -1;
    if (g.rasterize) {
        // The picture as it is now; it reaches the frame buffer when the processor gets to the copy.
        const int left = g.state.copySrc[0], top = g.state.copySrc[1];
        int width = std::min<int>(g.state.copySrc[2], kEfbWidth - left);
        const int height = std::min<int>(g.state.copySrc[3], kEfbHeight - top);
        const int lines = g.state.copyDst[1] ? g.state.copyDst[1] : GXGetNumXfbLines(height, g.state.copyYScale);
        width = std::min<int>(width, g.state.copyDst[0] ? g.state.copyDst[0] : width);
        if (width > 0 && height > 0 && lines > 0) {
            g.EnsureEfb();
            p.snapshot = g.NewSnapshot(width, height, lines);
            Snapshot& snap = g.snapshots[p.snapshot];
            for (int y = 0; y < height; ++y)
                std::memcpy(&snap.image[static_cast<size_t>(y) * width],
                            &g.efb[static_cast<size_t>(top + y) * kEfbWidth + left], sizeof(uint32_t) * width);
        }
        if (picturePending && g.displayCopies == g.pictureAt) {
            // The picture's copy: kept until it is on screen, and the next picture asked for is waited for
            // now, drawn from a few copies before it.
            if (p.snapshot >= 0) {
                ++g.snapshots[p.snapshot].refs;
                g.awaited.push_back({g.pictureAt, p.snapshot});
            }
            if (!g.laterPictures.empty()) {
                g.pictureAt = g.laterPictures.front();
                g.laterPictures.erase(g.laterPictures.begin());
                g.drawFrom = g.DrawFromFor(g.pictureAt);
            } else {
                // None left: the drawing stays off until a picture is asked for again.
                g.pictureAt = 0;
                if (!g.drawToEnd) g.drawFrom = 0;
            }
            // The software drawing ends with the copy unless the next picture's drawing is due at once.
            if (!g.drawToEnd && (g.pictureAt == 0 || g.drawFrom > g.displayCopies + 1)) {
                g.rasterize = false;
                Host::HostVector<uint32_t>().swap(g.efb);
                Host::HostVector<uint32_t>().swap(g.zbuf);
            }
        }
    }
    if (clear) {
        const GXColor c = g.state.copyClear;
        g.efbFill = (uint32_t(c.r) << 24) | (uint32_t(c.g) << 16) | (uint32_t(c.b) << 8) | c.a;
        if (!g.efb.empty()) std::fill(g.efb.begin(), g.efb.end(), g.efbFill);
        if (!g.zbuf.empty()) std::fill(g.zbuf.begin(), g.zbuf.end(), g.state.copyClearZ & 0xFFFFFF);
    }
    p.position = g.writePos;
    g.pending.push_back(p);
}
void GXSetCopyFilter(GXBool aa, const uint8_t[12][2], GXBool vf, const uint8_t[7]) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetCopyFilter");
        G().state.copyFilterAA = aa;
        G().state.copyFilterVF = vf;
    });
}
void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetTexCopySrc");
        uint16_t* s = G().state.texCopySrc;
        s[0] = left, s[1] = top, s[2] = width, s[3] = height;
    });
}
void GXSetTexCopyDst(uint16_t width, uint16_t height, GXTexFmt format, GXBool mipmap) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetTexCopyDst");
        G().state.texCopyDst[0] = width;
        G().state.texCopyDst[1] = height;
        G().state.texCopyFormat = format;
        G().state.texCopyMipmap = mipmap;
    });
}
void GXCopyTex(void* dest, GXBool clear) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXCopyTex");
        const GXHost::State& st = g.state;
        const int left = st.texCopySrc[0], top = st.texCopySrc[1];
        const int width = std::min<int>(st.texCopySrc[2], kEfbWidth - left);
        const int height = std::min<int>(st.texCopySrc[3], kEfbHeight - top);
        if (g.recording && g.texCopies.size() < GXHost::kMaxRecorded)
            g.texCopies.push_back(GXHost::TexCopy{dest, st.texCopySrc[0], st.texCopySrc[1], st.texCopySrc[2],
                                                  st.texCopySrc[3], st.texCopyDst[0], st.texCopyDst[1],
                                                  st.texCopyFormat, st.texCopyMipmap, clear != 0, st.pixelFmt});
        // Only the software picture can be copied: without software drawing the texture keeps its texels.
        if (!g.rasterize || width <= 0 || height <= 0) return;
        g.EnsureEfb();
        if (dest && st.texCopyFormat == GX_TF_RGBA8) {
            // Tiles of 4 x 4 texels: 32 bytes of alpha and red, then 32 of green and blue, in rows of the
            // destination's width; nothing beyond the destination's size is written.
            uint8_t* out = static_cast<uint8_t*>(dest);
            const int dstWidth = st.texCopyDst[0] ? st.texCopyDst[0] : width;
            const int dstHeight = st.texCopyDst[1] ? st.texCopyDst[1] : height;
            const int tilesPerRow = (dstWidth + 3) / 4;
            for (int y = 0; y < std::min(height, dstHeight); ++y) {
                for (int x = 0; x < std::min(width, dstWidth); ++x) {
                    const uint32_t c = g.efb[static_cast<size_t>(top + y) * kEfbWidth + left + x];
                    uint8_t* tile = out + (static_cast<size_t>(y / 4) * tilesPerRow + x / 4) * 64;
                    const int i = (y % 4) * 4 + (x % 4);
                    tile[i * 2] = static_cast<uint8_t>(c);                // A
                    tile[i * 2 + 1] = static_cast<uint8_t>(c >> 24);      // R
                    tile[32 + i * 2] = static_cast<uint8_t>(c >> 16);     // G
                    tile[32 + i * 2 + 1] = static_cast<uint8_t>(c >> 8);  // B
                }
            }
        }
        if (clear) {
            const GXColor c = st.copyClear;
            const uint32_t fill = (uint32_t(c.r) << 24) | (uint32_t(c.g) << 16) | (uint32_t(c.b) << 8) | c.a;
            for (int y = 0; y < height; ++y) {
                std::fill_n(&g.efb[static_cast<size_t>(top + y) * kEfbWidth + left], width, fill);
                std::fill_n(&g.zbuf[static_cast<size_t>(top + y) * kEfbWidth + left], width, st.copyClearZ & 0xFFFFFF);
            }
        }
    });
}

}  // extern "C"

namespace GXHost {

uint32_t XfbPixel(const void* xfb, int x, int y) {
    GX_LOCK;
    G().Materialise(xfb);
    const int width = G().state.copyDst[0] ? G().state.copyDst[0] : 640;
    return YuvPixel(static_cast<const uint8_t*>(xfb), (width + 15) / 16 * 16, x, y);
}

void SetShownFrameImpl(const void* xfb, int width, int height);

void SetShownFrame(const void* xfb, int width, int height) {
    uint32_t pictureShown = 0;
    {
        GX_LOCK;
        GX& g = G();
        // A black screen, or a picture all black (the end of a fade), shows nothing: the last frame that
        // showed something stays.
        int picture = -1;
        for (const Written& w : g.written) {
            if (w.dest == xfb) picture = w.snapshot;
        }
        bool something = picture < 0 || g.snapshots[picture].ShowsSomething();
        auto awaited = std::find_if(g.awaited.begin(), g.awaited.end(),
                                    [picture](const AwaitedPicture& a) { return a.snapshot == picture; });
        if (xfb && picture >= 0 && awaited != g.awaited.end()) {
            // A picture asked for is on screen: it is written whatever it shows. Those before it that never
            // reached the screen are let go.
            something = true;
            pictureShown = awaited->copy;
        }
        if (xfb && (something || !g.lastShown.something)) {
            LastShown& s = g.lastShown;
            if (picture >= 0) ++g.snapshots[picture].refs;
            g.Unref(s.snapshot);
            s.xfb = xfb;
            s.width = width;
            s.height = height;
            s.snapshot = picture;
            s.saved = false;
            s.something = something;
        }
        if (pictureShown != 0) {
            for (auto a = g.awaited.begin(); a <= awaited; ++a) g.Unref(a->snapshot);
            g.awaited.erase(g.awaited.begin(), awaited + 1);
        }
    }
    SetShownFrameImpl(xfb, width, height);
    if (pictureShown != 0) WriteFramePngAt(pictureShown);
}

uint32_t DisplayCopiesMade() {
    GX_LOCK;
    return G().displayCopies;
}

uint32_t AskPictureAfter(uint32_t copies) {
    GX_LOCK;
    GX& g = G();
    if (!g.askedPictures || copies < 2) return 0;
    const uint32_t copy = g.displayCopies + copies;
    g.AddPicture(copy, g.rasterize);
    return copy;
}

bool ShownFrameRgb(Host::HostVector<uint8_t>* rgb, int* width, int* height) {
    GX_LOCK;
    GX& g = G();
    const LastShown& s = g.lastShown;
    if (!s.xfb || s.width <= 0 || s.height <= 0) return false;
    int stride = (s.width + 15) / 16 * 16;
    int w = s.width, h = s.height;
    Host::HostVector<uint8_t> converted;
    const uint8_t* yuv = static_cast<const uint8_t*>(s.xfb);
    if (s.snapshot >= 0) {
        const Snapshot& snap = g.snapshots[s.snapshot];
        converted.resize(static_cast<size_t>(snap.Stride()) * snap.lines * 2);
        g.ConvertInto(snap, converted.data());
        yuv = converted.data();
        stride = snap.Stride();
        w = std::min(w, snap.width);
        h = std::min(h, snap.lines);
    } else if (s.saved) {
        yuv = s.bytes.data();
    }
    rgb->resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = YuvPixel(yuv, stride, x, y);
            uint8_t* p = &(*rgb)[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
        }
    }
    *width = w;
    *height = h;
    return true;
}

bool EfbColours(Host::HostVector<uint32_t>* colours, int* width, int* height) {
    GX_LOCK;
    GX& g = G();
    if (!g.rasterize || g.efb.empty()) return false;
    colours->assign(g.efb.begin(), g.efb.end());
    *width = kEfbWidth;
    *height = kEfbHeight;
    return true;
}

bool ShownFrameColours(Host::HostVector<uint32_t>* colours, int* width, int* height) {
    GX_LOCK;
    GX& g = G();
    if (g.lastShown.snapshot < 0) return false;
    const Snapshot& snap = g.snapshots[g.lastShown.snapshot];
    colours->assign(snap.image.begin(), snap.image.end());
    *width = snap.width;
    *height = snap.height;
    return true;
}

}  // namespace GXHost
