#pragma once
// The graphics processor stand-in's copies of the embedded frame buffer's picture into the external frame
// buffers, drawn in software: the pictures queued with their copies, turned into YUV only when something reads a
// frame buffer, and the last frame that showed something (for TAVIMO_FRAME_PNG).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ConsoleSdk/HostMemory.h"

namespace GXInternal {

// TAVIMO_FRAME_PNG_AT without TAVIMO_FRAME_PNG_FROM: software drawing starts this many display copies before.
const uint32_t kPictureLead = 10;
// A picture asked for as the run goes (AskPictureAfter): drawn from the copy before it, which redraws the
// whole frame.
const uint32_t kAskedLead = 1;

// The source rectangle of a display copy as it was when the copy was queued (software drawing only), kept
// until the frame buffer it went to is read, overwritten or no longer on screen.
struct Snapshot {
    Host::HostVector<uint32_t> image;
    int width = 0, height = 0, lines = 0;
    int refs = 0;
    // Whether a pixel is not black, once looked at (-1: not yet): the picture stays as its copy made it, and
    // the screen shows it again at every retrace until another copy reaches its frame buffer.
    mutable int shows = -1;
    int Stride() const { return (width + 15) / 16 * 16; }
    bool ShowsSomething() const {
        if (shows < 0) shows = std::any_of(image.begin(), image.end(), [](uint32_t c) { return (c >> 8) != 0; });
        return shows != 0;
    }
};

// A copy the processor carried out whose picture is not yet in the frame buffer's memory.
struct Written {
    const void* dest;
    int snapshot;
};

// The last frame that showed something (else the last one on screen): its picture, or a copy of its frame
// buffer's bytes once a later copy was about to overwrite them, or else the frame buffer itself.
struct LastShown {
    const void* xfb = nullptr;
    int width = 0, height = 0;
    int snapshot = -1;
    bool something = false;  // not all black
    bool saved = false;
    Host::HostVector<uint8_t> bytes;
};

// BT.601 studio range, in integers.
inline void RgbToYuv(uint32_t c, int& y, int& u, int& v) {
    const int r = c >> 24, g = (c >> 16) & 0xFF, b = (c >> 8) & 0xFF;
    y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
    u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
    v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
}

inline uint32_t YuvToRgb(int y, int u, int v) {
    const int c = 298 * (y - 16) + 128, d = u - 128, e = v - 128;
    const int r = std::clamp((c + 409 * e) >> 8, 0, 255);
    const int g = std::clamp((c - 100 * d - 208 * e) >> 8, 0, 255);
    const int b = std::clamp((c + 516 * d) >> 8, 0, 255);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// A pixel of a YUV 4:2:2 frame buffer whose rows are `stride` pixels apart.
inline uint32_t YuvPixel(const uint8_t* xfb, int stride, int x, int y) {
    const uint8_t* p = xfb + (static_cast<size_t>(y) * stride + (x & ~1)) * 2;
    return YuvToRgb((x & 1) ? p[2] : p[0], p[1], p[3]);
}

// The picture of a display copy asked for, made and not yet on screen.
struct AwaitedPicture {
    uint32_t copy;
    int snapshot;
};

// The pictures of the copies queued and carried out, the last frame shown, and which display copies the picture
// settings (TAVIMO_FRAME_PNG_FROM, TAVIMO_FRAME_PNG_AT) wait for.
struct GXCopies {
    uint32_t drawFrom = 0;       // TAVIMO_FRAME_PNG_FROM: the display copy from which software drawing starts
    uint32_t displayCopies = 0;  // counted only while waiting for it or for the picture's copy
    uint32_t pictureAt = 0;      // TAVIMO_FRAME_PNG_AT: the display copy whose picture is written; 0 none
    Host::HostVector<uint32_t> laterPictures;  // the copies after it, in order, each drawn from a few before it
    Host::HostVector<uint32_t> framePngAt;     // the copies TAVIMO_FRAME_PNG_AT names (drawn from kPictureLead before)
    bool askedPictures = false;                // TAVIMO_SCREEN_PNG: pictures asked for as the run goes
    bool drawToEnd = false;                    // TAVIMO_FRAME_PNG without _AT: the drawing never stops
    // The pictures of the copies asked for that were made, in order, until each is on screen (the next copy
    // asked for may be made before the one before it is shown).
    Host::HostVector<AwaitedPicture> awaited;
    Host::HostVector<Snapshot> snapshots;
    Host::HostVector<int> freeSnapshots;
    Host::HostVector<Written> written;
    LastShown lastShown;

    // How many copies before a picture's copy its software drawing starts.
    uint32_t LeadOf(uint32_t copy) const {
        return std::binary_search(framePngAt.begin(), framePngAt.end(), copy) ? kPictureLead : kAskedLead;
    }
    // The copy from which the drawing for the picture of `copy` starts, not before the next copy.
    uint32_t DrawFromFor(uint32_t copy) const {
        const uint32_t lead = LeadOf(copy);
        return std::max(copy > lead ? copy - lead : 1, displayCopies + 1);
    }
    // One more picture, at a copy still to come; `drawing` says whether the software drawing is on already.
    void AddPicture(uint32_t copy, bool drawing) {
        if (copy == pictureAt || std::binary_search(laterPictures.begin(), laterPictures.end(), copy)) return;
        if (pictureAt != 0 && copy > pictureAt) {
            laterPictures.insert(std::upper_bound(laterPictures.begin(), laterPictures.end(), copy), copy);
            return;
        }
        if (pictureAt != 0) laterPictures.insert(laterPictures.begin(), pictureAt);
        pictureAt = copy;
        // Software drawing starts in time for it (it may be on already for a picture further on).
        if (!drawing) drawFrom = drawFrom != 0 ? std::min(drawFrom, DrawFromFor(copy)) : DrawFromFor(copy);
    }

    int NewSnapshot(int width, int height, int lines);
    void Unref(int s) {
        if (s >= 0 && --snapshots[s].refs == 0) freeSnapshots.push_back(s);
    }
    void ForgetAwaitedPictures() {
        for (const AwaitedPicture& a : awaited) Unref(a.snapshot);
        awaited.clear();
    }

    // Writes a picture into a frame buffer as YUV 4:2:2, two pixels to four bytes.
    void ConvertInto(const Snapshot& snap, uint8_t* out) const;
    // The frame buffer on screen last is about to change: keep its bytes first.
    void KeepShownBytes(const void* dest);
    // Puts the picture of the copy last carried out into a frame buffer in its memory, when one is due.
    void Materialise(const void* dest);
};

}  // namespace GXInternal
