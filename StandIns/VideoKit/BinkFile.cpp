/*
 * Turns a movie in memory into a video file, checks the front of such a file, and makes pictures
 * and tones to fill test movies with. Write codes each frame's planes row by row with CodePlane,
 * deflates the result with Pack and appends it after the audio blocks, then fills in the sizes it
 * only knows at the end. A reader calls ParseFixedHeader first and ParseTables second, because the
 * second relies on counts the first has stored and bounded in the Header. MakePicture and MakeTone
 * depend only on their arguments, so a decoded frame can be compared with a freshly made one.
 */
#include "VideoKit/BinkFile.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace BinkFile {

namespace {

uint32_t Word(const uint8_t* p) {
    // Each byte is widened before its shift: a plain uint8_t promotes to int, and a byte of 0x80
    // or more shifted by 24 would not fit there.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutWord(std::vector<uint8_t>& out, uint32_t w) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}
// Overwrites four bytes that must already exist; Write uses it to fill in words it reserved
// earlier.
void SetWord(std::vector<uint8_t>& out, size_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(w >> (8 * i));
}

std::string Str(const char* what, uint64_t value) { return std::string(what) + " " + std::to_string(value); }

// The planes are borrowed, and both must hold width x height bytes, since rows are found by
// multiplying and compared without a bounds check.
struct PlaneRows {
    const std::vector<uint8_t>* now;
    const std::vector<uint8_t>* before;  // the frame before's plane; null in key frames
    uint32_t width, height;
    bool spans;  // rows changed in part as kRowSpan, else kRowAdd
    bool runs;   // runs of kept rows and rows as the one above as one entry, rows that moved as kRowMove
};

void PutHalf(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The rows of one plane, each with the first kind that fits.
void CodePlane(const PlaneRows& p, std::vector<uint8_t>& out) {
    const size_t w = p.width;
    auto rowAt = [&p, w](uint32_t r) { return p.now->data() + r * w; };
    auto kept = [&p, w, &rowAt](uint32_t r) {
        return p.before && std::memcmp(rowAt(r), p.before->data() + r * w, w) == 0;
    };
    auto above = [w, &rowAt](uint32_t r) { return r > 0 && std::memcmp(rowAt(r), rowAt(r) - w, w) == 0; };
    for (uint32_t r = 0; r < p.height; ++r) {
        const uint8_t* row = rowAt(r);
        const uint8_t* old = p.before ? p.before->data() + size_t(r) * w : nullptr;
        const bool keep = kept(r);
        if (keep || above(r)) {
            // The rows after it of the same kind (a kept row counts as kept, as the writer picks it first).
            uint32_t run = 1;
            // The run stops at 0xFFFF because its count is stored in 16 bits. A run of rows like
            // the one above also ends at the first kept row, which gets its own entry.
            while (p.runs && r + run < p.height && run < 0xFFFF &&
                   (keep ? kept(r + run) : !kept(r + run) && above(r + run)))
                ++run;
            if (run == 1) {
                out.push_back(keep ? kRowKeep : kRowAbove);
            } else {
                out.push_back(keep ? kRowKeepRun : kRowAboveRun);
                PutHalf(out, run);
                // The loop's own increment steps over the last row of the run. With rows 5 to 7
                // kept, run is 3, r becomes 7 and coding goes on at row 8.
                r += run - 1;
            }
            continue;
        }
        uint32_t moved = 0;  // the distance to the frame before's row this one is, if any
        auto movedUp = [&]() {
            // The nearest match wins: if row 10 equals the old rows 13 and 15, moved becomes 3.
            // The search stays inside the plane and never runs in key frames, where old is null.
            for (uint32_t d = 1; p.runs && old && d <= kMoveReach && r + d < p.height && !moved; ++d)
                if (std::memcmp(row, old + d * w, w) == 0) moved = d;
            return moved != 0;
        };
        // Tested before the search for a moved row, as it needs no earlier frame and takes two
        // bytes instead of three.
        if (std::all_of(row, row + p.width, [row](uint8_t b) { return b == row[0]; })) {
            out.push_back(kRowFill);
            out.push_back(row[0]);
        } else if (movedUp()) {
            out.push_back(kRowMove);
            PutHalf(out, moved);
        } else if (old && p.spans && (row[0] == old[0] || row[p.width - 1] == old[p.width - 1])) {
            // Changed in part: the columns from the first to the last that changed. (A row changed at both
            // ends stays a row of differences, which packs smaller.)
            uint32_t from = 0, to = p.width;
            while (row[from] == old[from]) ++from;
            while (row[to - 1] == old[to - 1]) --to;
            out.push_back(kRowSpan);
            PutHalf(out, from);
            PutHalf(out, to - from);
            out.insert(out.end(), row + from, row + to);
        } else if (old) {
            out.push_back(kRowAdd);
            // The cast wraps the difference to a byte, so adding it back mod 256 restores the row:
            // 5 after 250 is stored as 11, and 250 + 11 gives 5 again.
            for (uint32_t c = 0; c < p.width; ++c) out.push_back(static_cast<uint8_t>(row[c] - old[c]));
        } else {
            out.push_back(kRowBytes);
            out.insert(out.end(), row, row + p.width);
        }
    }
}

// A picture packed at zlib's level 6: a raw deflate stream and the Adler-32 of its bytes, or (`raw` false) a
// zlib stream; with `fixedCodes` in blocks of deflate's fixed codes only.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& picture, bool raw, bool fixedCodes) {
    z_stream z = {};
    deflateInit2(&z, 6, Z_DEFLATED, raw ? -MAX_WBITS : MAX_WBITS, 8, fixedCodes ? Z_FIXED : Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size for these settings, so the single deflate call with
    // Z_FINISH has room for the whole stream.
    std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(picture.size())));
    z.next_in = const_cast<uint8_t*>(picture.data());
    z.avail_in = static_cast<uInt>(picture.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    // The sum covers the deflate stream alone, as it is worked out before the word is appended.
    // The inner adler32 call with a null buffer supplies the starting value.
    if (raw) PutWord(packed, static_cast<uint32_t>(adler32(adler32(0, nullptr, 0), packed.data(), z.total_out)));
    return packed;
}

}  // namespace

// Needs 44 readable bytes. The length is settled first because later checks measure against it. On
// failure the header is left partly filled and must not be used.
bool ParseFixedHeader(const uint8_t* b, uint64_t fileLength, Header* h, std::string* error) {
    if (b[0] != 'B' || b[1] != 'I' || b[2] != 'K') {
        *error = "not a video (signature)";
        return false;
    }
    h->revision = b[3];
    h->fileSize = Word(b + 4) + 8u;
    // The first test catches a size word so large that adding 8 wrapped around in 32 bits.
    if (Word(b + 4) > 0xFFFFFFFFu - 8u || h->fileSize != fileLength) {
        *error = "file length " + std::to_string(fileLength) + " differs from its header's " +
                 std::to_string(uint64_t(Word(b + 4)) + 8);
        return false;
    }
    h->frames = Word(b + 8);
    h->largestFrame = Word(b + 12);
    h->flags = Word(b + 16);
    h->width = Word(b + 20);
    h->height = Word(b + 24);
    h->rateNum = Word(b + 28);
    h->rateDen = Word(b + 32);
    h->numTracks = Word(b + 40);
    // Each frame needs a four-byte index word, so a 100-byte file can have at most (100 - 44) / 4
    // = 14 frames. This bound also keeps the 32-bit sum in TablesSize from overflowing.
    if (h->frames == 0 || h->frames > (fileLength - kHeaderSize) / 4) {
        *error = Str("frame count", h->frames) + " does not fit the file";
        return false;
    }
    if (h->numTracks > kMaxTracks) {
        *error = Str("audio track count", h->numTracks) + " is too large";
        return false;
    }
    // Now the track tables count too: 14 frames and one track need 44 + 12 + 56 = 112 bytes, which
    // a 100-byte file does not have.
    if (uint64_t(kHeaderSize) + 12ull * h->numTracks + 4ull * h->frames > fileLength) {
        *error = "frame index runs past the end of the file";
        return false;
    }
    // The upper limit also keeps PictureBytes within 32 bits: 4096 x 4096 with alpha comes to
    // 41943040 bytes.
    if (h->width == 0 || h->height == 0 || h->width > kMaxDimension || h->height > kMaxDimension) {
        *error = "picture size " + std::to_string(h->width) + "x" + std::to_string(h->height) + " is not supported";
        return false;
    }
    if (h->rateNum == 0 || h->rateDen == 0) {
        *error = "frame rate " + std::to_string(h->rateNum) + "/" + std::to_string(h->rateDen) + " is not above 0";
        return false;
    }
    if (h->flags & ~kFlagAlpha) {
        *error = Str("unknown flags", h->flags);
        return false;
    }
    return true;
}

// Needs a header that ParseFixedHeader accepted and TablesSize() readable bytes. It checks where
// frames lie, not what they contain.
bool ParseTables(const uint8_t* b, Header* h, std::string* error) {
    const uint32_t t = h->numTracks;
    h->tracks.resize(t);
    for (uint32_t i = 0; i < t; ++i) {
        Track& tr = h->tracks[i];
        // The tables are stored by field, not by track: with two tracks, the second one's block
        // size is at byte 4, its rate at 12 and its channels at 20.
        tr.maxBlock = Word(b + 4 * i);
        tr.rate = Word(b + 4 * (t + i));
        tr.channels = Word(b + 4 * (2 * t + i));
        // The channel count is tested first, so the remainder below never divides by zero. A block
        // must hold whole 16-bit samples for every channel, which means a multiple of 4 bytes in
        // stereo.
        if (tr.channels < 1 || tr.channels > 2 || tr.rate == 0 || tr.rate > 192000 || tr.maxBlock > kMaxAudioBlock ||
            tr.maxBlock % (2 * tr.channels) != 0) {
            *error = Str("audio track", i) + " is not supported";
            return false;
        }
    }
    h->index.resize(h->frames);
    const uint8_t* idx = b + 12 * t;
    uint32_t largest = 0;
    // Even a frame without sound or picture data has one count word per track and one for the
    // picture.
    const uint32_t minFrame = 4 * t + 4;
    // The whole index is loaded before any check, because FrameEnd looks at the following frame's
    // entry.
    for (uint32_t i = 0; i < h->frames; ++i) h->index[i] = Word(idx + 4 * i);
    if (h->FrameStart(0) != h->DataStart()) {
        *error = "first frame does not follow the index";
        return false;
    }
    if (!h->IsKey(0)) {
        *error = "first frame is not a key frame";
        return false;
    }
    for (uint32_t i = 0; i < h->frames; ++i) {
        const uint32_t start = h->FrameStart(i), end = h->FrameEnd(i);
        // Order matters: end < start is ruled out before the unsigned subtraction, which would
        // otherwise wrap to a huge size.
        if (end < start || end > h->fileSize || end - start < minFrame) {
            *error = Str("frame", i + 1) + " lies outside the file";
            return false;
        }
        largest = std::max(largest, end - start);
    }
    if (largest > h->largestFrame) {
        *error = Str("frame of", largest) + " bytes is larger than the header says";
        return false;
    }
    // The header's figure is only a bound: the frame buffer is made for the largest frame the index holds,
    // so a header that claims gigabytes costs nothing.
    h->largestFrame = largest;
    return true;
}

// Every plane must match the movie's size, with chroma rounded up (a width of 5 gives 3 columns);
// a missing audio block is written as an empty one.
std::vector<uint8_t> Write(const Movie& m) {
    const uint32_t t = static_cast<uint32_t>(m.tracks.size());
    const uint32_t f = static_cast<uint32_t>(m.frames.size());
    std::vector<uint8_t> out(kHeaderSize, 0);
    out[0] = 'B', out[1] = 'I', out[2] = 'K', out[3] = m.revision;
    SetWord(out, 8, f);
    SetWord(out, 16, m.alpha ? kFlagAlpha : 0);
    SetWord(out, 20, m.width);
    SetWord(out, 24, m.height);
    SetWord(out, 28, m.rateNum);
    SetWord(out, 32, m.rateDen);
    SetWord(out, 40, t);
    const size_t tables = out.size();
    // Reserves the tables so that the first frame starts right behind them, where ParseTables
    // expects it.
    for (uint32_t i = 0; i < 3 * t + f; ++i) PutWord(out, 0);
    for (uint32_t i = 0; i < t; ++i) {
        SetWord(out, tables + 4 * (t + i), m.tracks[i].rate);
        SetWord(out, tables + 4 * (2 * t + i), m.tracks[i].channels);
    }
    std::vector<uint32_t> maxBlock(t, 0);
    uint32_t largest = 0;
    const uint32_t cw = (m.width + 1) / 2, ch = (m.height + 1) / 2;
    for (uint32_t i = 0; i < f; ++i) {
        const Frame& fr = m.frames[i];
        const bool key = fr.key || i == 0;
        const size_t start = out.size();
        // The offset is even, which leaves bit 0 free: a key frame at 1000 is stored as 1001.
        SetWord(out, tables + 12 * t + 4 * i, static_cast<uint32_t>(start) | (key ? 1u : 0u));
        for (uint32_t k = 0; k < t; ++k) {
            const uint32_t bytes = k < fr.audio.size() ? static_cast<uint32_t>(fr.audio[k].size() * 2) : 0;
            PutWord(out, bytes);
            const size_t at = out.size();
            out.resize(at + bytes);
            for (uint32_t s = 0; s < bytes / 2; ++s) {
                const uint16_t v = static_cast<uint16_t>(fr.audio[k][s]);
                out[at + 2 * s] = static_cast<uint8_t>(v);
                out[at + 2 * s + 1] = static_cast<uint8_t>(v >> 8);
            }
            maxBlock[k] = std::max(maxBlock[k], bytes);
        }
        const Frame* before = key ? nullptr : &m.frames[i - 1];
        std::vector<uint8_t> coded;
        const bool spans = m.revision == kRevision || m.revision == kRevisionSpan, runs = m.revision == kRevision;
        CodePlane({&fr.y, before ? &before->y : nullptr, m.width, m.height, spans, runs}, coded);
        CodePlane({&fr.cr, before ? &before->cr : nullptr, cw, ch, spans, runs}, coded);
        CodePlane({&fr.cb, before ? &before->cb : nullptr, cw, ch, spans, runs}, coded);
        if (m.alpha) CodePlane({&fr.a, before ? &before->a : nullptr, m.width, m.height, spans, runs}, coded);
        const std::vector<uint8_t> packed = Pack(coded, RawPacked(m.revision), spans);
        PutWord(out, static_cast<uint32_t>(packed.size()));
        out.insert(out.end(), packed.begin(), packed.end());
        // Frames start at even offsets: bit 0 of an index word is the key-frame mark.
        if (out.size() % 2) out.push_back(0);
        // Measured after padding, since ParseTables takes a frame's size as the distance to the
        // next offset.
        largest = std::max(largest, static_cast<uint32_t>(out.size() - start));
    }
    for (uint32_t i = 0; i < t; ++i) SetWord(out, tables + 4 * i, maxBlock[i]);
    SetWord(out, 12, largest);
    SetWord(out, 4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

// The planes exercise different row kinds. Y moves up four rows per frame, so away from the stamp
// and the lowest rows it suits kRowMove with distance 4. Cr repeats one row, Cb holds one value
// per row, and A is the same in every frame.
void MakePicture(uint32_t w, uint32_t h, bool alpha, uint32_t n, Frame* frame) {
    const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    frame->y.resize(size_t(w) * h);
    frame->cr.resize(size_t(cw) * ch);
    frame->cb.resize(size_t(cw) * ch);
    frame->a.clear();
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c) frame->y[size_t(r) * w + c] = static_cast<uint8_t>(16 + (c + r + 4 * n) % 220);
    for (uint32_t r = 0; r < ch; ++r)
        for (uint32_t c = 0; c < cw; ++c) {
            frame->cr[size_t(r) * cw + c] = static_cast<uint8_t>(96 + (2 * c + n) % 64);
            frame->cb[size_t(r) * cw + c] = static_cast<uint8_t>(96 + (2 * r + 3 * n) % 64);
        }
    if (alpha) {
        frame->a.resize(size_t(w) * h);
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t c = 0; c < w; ++c) frame->a[size_t(r) * w + c] = static_cast<uint8_t>(255 - (c % 32) * 4);
    }
    if (w >= 8) {
        // Frame 300 (0x12C) is stamped 2C 01 00 00 A5 D3; the marker and the inverted low byte let
        // ReadStamp tell a stamp from ordinary picture bytes.
        for (int i = 0; i < 4; ++i) frame->y[i] = static_cast<uint8_t>(n >> (8 * i));
        frame->y[4] = 0xA5;
        frame->y[5] = static_cast<uint8_t>(~n);
    }
}

uint32_t ReadStamp(const uint8_t* y) {
    const uint32_t n = Word(y);
    if (y[4] != 0xA5 || y[5] != static_cast<uint8_t>(~n)) return 0;
    return n;
}

uint64_t ToneSamplesBefore(uint32_t rate, uint32_t rateNum, uint32_t rateDen, uint32_t number) {
    // Counting from the start and rounding down once keeps the sound from drifting. At 44100 Hz
    // and 30000/1001 frames a second the totals are 1471, 2942 and 4414, so the third frame gets
    // 1472 samples and the first two 1471.
    return uint64_t(number) * rate * rateDen / rateNum;
}

// The number must be at least 1, as n - 1 is unsigned. The sine runs on the sample's position in
// the whole track, so its phase carries on from frame to frame.
std::vector<int16_t> MakeTone(uint32_t rate, uint32_t channels, uint32_t rateNum, uint32_t rateDen, uint32_t n) {
    const uint64_t from = ToneSamplesBefore(rate, rateNum, rateDen, n - 1);
    const uint64_t to = ToneSamplesBefore(rate, rateNum, rateDen, n);
    std::vector<int16_t> out;
    out.reserve((to - from) * channels);
    // Ranges from 2000 to 9500, well within 16 bits, and repeats every 16 frames: frames 3 and 19
    // both get 3500.
    const double loud = 2000.0 + 500.0 * (n % 16);
    for (uint64_t i = from; i < to; ++i)
        for (uint32_t c = 0; c < channels; ++c) {
            const double hz = c == 0 ? 440.0 : 660.0;
            out.push_back(static_cast<int16_t>(std::lround(loud * std::sin(2.0 * M_PI * hz * double(i) / rate))));
        }
    return out;
}

}  // namespace BinkFile
