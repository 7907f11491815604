// Video kit stand-in: our own container (BinkFile.h), decoded frame by frame into the caller's planes.
#include "VideoKit/Bink.h"

#include <zlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "VideoKit/BinkFile.h"
#include "VideoKit/BinkHost.h"

namespace {

BINKMEMALLOC gAlloc = nullptr;
BINKMEMFREE gFree = nullptr;
thread_local char gError[256] = "";
std::atomic<uint64_t> gFramesDecoded{0};

struct Recorded {
    const char* name;
    uint32_t frame;
    int32_t flags;
};
struct Recorder {
    std::mutex mutex;
    bool recording = false;
    Host::HostVector<Recorded> calls;
};
Recorder& R() {
    // Lives in static storage, never destroyed: decode threads may outlive static destruction.
    alignas(Recorder) static unsigned char storage[sizeof(Recorder)];
    static Recorder* r = new (storage) Recorder();
    return *r;
}

void Record(const char* name, uint32_t frame, int32_t flags) {
    Recorder& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.recording && r.calls.size() < (1u << 20)) r.calls.push_back(Recorded{name, frame, flags});
}

void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(gError, sizeof(gError), format, args);
    va_end(args);
}

struct TrackBlock {
    Host::HostVector<uint8_t> bytes;
    uint32_t size = 0;
};

// The kit's state behind a handle (host memory).
struct Movie {
    BINK bink = {};
    BinkFile::Header header;
    const uint8_t* image = nullptr;  // memory road
    bool userIo = false;
    BINKIO io = {};
    BINKFRAMEBUFFERS own = {};
    void* ownBlock = nullptr;
    BINKFRAMEBUFFERS* buffers = nullptr;
    int32_t gotoFlags = 0;
    Host::HostVector<uint8_t> frameBytes;  // as large as the largest frame, from the open on
    uint32_t frameSize = 0;                // the bytes of the frame read last
    Host::HostVector<uint8_t> picture;
    z_stream unpacker = {};  // set up at the first picture, reset for each one after
    bool unpackerReady = false;
    // What each row of each buffer set holds: a number given to a row's content when it is written, the
    // same in two rows whose bytes were copied from one to the other; 0 when not known. A row whose number
    // matches the number of the row it would be copied from needs no copy.
    Host::HostVector<uint64_t> rowTags;
    uint64_t lastTag = 0;
    TrackBlock blocks[BinkFile::kMaxTracks];
    bool trackOpen[BinkFile::kMaxTracks] = {};
};

Movie* M(HBINK bink) { return static_cast<Movie*>(bink->internal); }

bool ReadHeaderBytes(Movie& m, int64_t offset, void* dest, uint32_t size) {
    if (m.userIo) return m.io.ReadHeader(&m.io, offset, dest, size) == size;
    std::memcpy(dest, m.image + offset, size);
    return true;
}

// Reads frame i (0-based) into frameBytes.
bool ReadFrame(Movie& m, uint32_t i) {
    const uint32_t start = m.header.FrameStart(i), size = m.header.FrameEnd(i) - start;
    m.frameSize = size;  // at most the largest frame (the tables were checked)
    if (!m.userIo) {
        std::memcpy(m.frameBytes.data(), m.image + start, size);
        return true;
    }
    const uint32_t got = m.io.ReadFrame(&m.io, i + 1, start, m.frameBytes.data(), size);
    if (got != size) {
        Fail("frame %u: read %u of its %u bytes", i + 1, got, size);
        return false;
    }
    return true;
}

uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Half(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// The bytes a row of an unpacked picture carries after its kind byte (`left` of them there), or more than
// `left` when they do not fit the picture or a row of `width`.
size_t RowCarries(uint8_t kind, const uint8_t* src, size_t left, uint32_t width) {
    if (kind == BinkFile::kRowFill) return 1;
    if (kind != BinkFile::kRowSpan) return kind == BinkFile::kRowAdd || kind == BinkFile::kRowBytes ? width : 0;
    if (left < 4) return left + 1;
    const uint32_t from = Half(src), count = Half(src + 2);
    return count >= 1 && from + count <= width ? 4 + size_t(count) : left + 1;
}

struct PlaneRef {
    BINKPLANE* plane;
    uint32_t width, height;
};

// The planes of buffer set `set` the pictures of `h` fill, in their order in a picture: 3, or 4 with alpha.
int PlanesOf(const BinkFile::Header& h, BINKFRAMEPLANESET& s, PlaneRef planes[4]) {
    planes[0] = {&s.YPlane, h.width, h.height};
    planes[1] = {&s.cRPlane, h.ChromaWidth(), h.ChromaHeight()};
    planes[2] = {&s.cBPlane, h.ChromaWidth(), h.ChromaHeight()};
    planes[3] = {&s.APlane, h.width, h.height};
    return (h.flags & BinkFile::kFlagAlpha) ? 4 : 3;
}

uint8_t* RowOf(const PlaneRef& p, uint32_t r) {
    return p.plane->Buffer ? static_cast<uint8_t*>(p.plane->Buffer) + size_t(r) * p.plane->BufferPitch : nullptr;
}

// The tags of set `set`'s rows, a picture's rows in their order.
uint64_t* TagsOf(Movie& m, uint32_t set) {
    const size_t rows = m.header.PictureRows();
    if (m.rowTags.size() != rows * BINKMAXFRAMEBUFFERS) m.rowTags.assign(rows * BINKMAXFRAMEBUFFERS, 0);
    return m.rowTags.data() + rows * set;
}

// Unpacks frame i's picture (`packed` bytes at `p`) into m.picture; false when it does not unpack or does not
// match its check value (BinkFile.h: of the packed bytes, or in earlier revisions of the unpacked ones). One
// stream serves every picture of the movie.
bool Unpack(Movie& m, uint32_t i, const uint8_t* p, uint32_t packed, uLong* produced) {
    const bool raw = BinkFile::RawPacked(m.header.revision);
    if (raw) {
        if (packed < 4 || adler32(adler32(0, nullptr, 0), p, packed - 4) != Word(p + packed - 4)) {
            Fail("frame %u: picture does not unpack", i + 1);
            return false;
        }
        packed -= 4;
    }
    z_stream& z = m.unpacker;
    const int ready = m.unpackerReady ? inflateReset(&z) : inflateInit2(&z, raw ? -MAX_WBITS : MAX_WBITS);
    m.unpackerReady = m.unpackerReady || ready == Z_OK;
    if (ready != Z_OK) {
        Fail("frame %u: cannot unpack", i + 1);
        return false;
    }
    m.picture.resize(m.header.UnpackedLimit());
    z.next_in = const_cast<uint8_t*>(p);
    z.avail_in = packed;
    z.next_out = m.picture.data();
    z.avail_out = static_cast<uInt>(m.picture.size());
    const int result = inflate(&z, Z_FINISH);
    *produced = z.total_out;
    if (result != Z_STREAM_END) {
        Fail("frame %u: picture does not unpack", i + 1);
        return false;
    }
    return true;
}

// Applies frame i (0-based) to buffer set `set`: a key frame replaces the planes, any other adds its
// differences to the picture in set `base` (`set` itself, or the set decoded into before). With `keepAudio`
// the frame's blocks are kept for the open tracks.
bool ApplyFrame(Movie& m, uint32_t i, uint32_t set, uint32_t base, bool keepAudio) {
    if (!ReadFrame(m, i)) return false;
    const BinkFile::Header& h = m.header;
    const uint8_t* p = m.frameBytes.data();
    uint32_t left = m.frameSize;
    for (uint32_t t = 0; t < h.numTracks; ++t) {
        if (left < 4) {
            Fail("frame %u: audio block %u is cut off", i + 1, t);
            return false;
        }
        const uint32_t bytes = Word(p);
        p += 4;
        left -= 4;
        if (bytes > left || bytes > h.tracks[t].maxBlock || bytes % (2 * h.tracks[t].channels) != 0) {
            Fail("frame %u: audio block %u of %u bytes does not fit", i + 1, t, bytes);
            return false;
        }
        if (keepAudio && m.trackOpen[t]) {
            TrackBlock& b = m.blocks[t];
            b.bytes.assign(p, p + bytes);
            b.size = bytes;
        }
        p += bytes;
        left -= bytes;
    }
    if (left < 4 || Word(p) > left - 4) {
        Fail("frame %u: picture is cut off", i + 1);
        return false;
    }
    uLong produced = 0;
    if (!Unpack(m, i, p + 4, Word(p), &produced)) return false;
    PlaneRef planes[4], before[4];
    const int count = PlanesOf(h, m.buffers->Frames[set], planes);
    PlanesOf(h, m.buffers->Frames[base], before);
    uint64_t* tags = TagsOf(m, set);
    const uint64_t* baseTags = TagsOf(m, base);
    const uint8_t* src = m.picture.data();
    const uint8_t* const end = src + produced;
    const bool key = h.IsKey(i);
    const uint8_t lastKind = BinkFile::LastRowKind(h.revision);
    for (int k = 0; k < count; ++k) {
        const uint32_t w = planes[k].width, height = planes[k].height;
        uint8_t* const buffer = static_cast<uint8_t*>(planes[k].plane->Buffer);
        const size_t pitch = planes[k].plane->BufferPitch;
        // The plane as in the frame before: the base set's, unless this set holds it already (then the rows
        // below the one decoded still hold it: rows only move up).
        const uint8_t* const oldBuffer = base == set ? buffer : static_cast<const uint8_t*>(before[k].plane->Buffer);
        const size_t oldPitch = base == set ? pitch : before[k].plane->BufferPitch;
        size_t at = 0, oldAt = 0;
        for (uint32_t r = 0; r < height;) {
            if (src == end) {
                Fail("frame %u: picture ends before plane %d row %u", i + 1, k, r);
                return false;
            }
            const uint8_t coded = *src++;
            auto refuse = [&]() {
                Fail("frame %u: plane %d row %u of kind %u does not fit", i + 1, k, r, coded);
                return false;
            };
            // The kinds of most rows, which carry nothing, a count or one byte: as the row above, as in the
            // frame before (one row or a run of them), one value.
            uint8_t kind = coded;
            uint32_t rows = 1;
            if (coded == BinkFile::kRowKeepRun || coded == BinkFile::kRowAboveRun) {
                if (coded > lastKind || end - src < 2) return refuse();
                rows = Half(src);
                if (rows == 0 || rows > height - r) return refuse();
                src += 2;
                kind = coded == BinkFile::kRowKeepRun ? BinkFile::kRowKeep : BinkFile::kRowAbove;
            }
            if (kind == BinkFile::kRowAbove && r > 0) {
                for (uint32_t n = 0; n < rows; ++n, ++tags, at += pitch) {
                    if (!buffer) continue;
                    if (*tags == 0 || *tags != tags[-1]) std::memcpy(buffer + at, buffer + at - pitch, w);
                    *tags = tags[-1];
                }
                r += rows, baseTags += rows, oldAt += rows * oldPitch;
                continue;
            }
            if (kind == BinkFile::kRowKeep && !key) {
                for (uint32_t n = 0; n < rows; ++n, ++tags, ++baseTags, at += pitch, oldAt += oldPitch) {
                    if (buffer && oldBuffer && oldBuffer != buffer && (*tags == 0 || *tags != *baseTags)) {
                        std::memcpy(buffer + at, oldBuffer + oldAt, w);
                        *tags = *baseTags;
                    }
                }
                r += rows;
                continue;
            }
            if (rows != 1) return refuse();
            if (kind == BinkFile::kRowFill && src != end) {
                if (buffer) {
                    std::memset(buffer + at, *src, w);
                    *tags = ++m.lastTag;
                }
                ++src;
            } else if (kind == BinkFile::kRowMove) {
                // The frame before's row `d` rows further down (its tag with it).
                if (key || kind > lastKind || end - src < 2 || Half(src) == 0 || Half(src) >= height - r)
                    return refuse();
                const uint32_t d = Half(src);
                src += 2;
                if (buffer) {
                    const uint8_t* const moved = oldBuffer ? oldBuffer + oldAt + d * oldPitch : buffer + at + d * pitch;
                    if (*tags == 0 || *tags != baseTags[d]) std::memcpy(buffer + at, moved, w);
                    *tags = baseTags[d];
                }
            } else {
                const size_t carried = RowCarries(kind, src, size_t(end - src), w);
                const bool fits = kind <= lastKind && kind != BinkFile::kRowKeep && kind != BinkFile::kRowAbove &&
                                  kind != BinkFile::kRowFill &&
                                  !(key && (kind == BinkFile::kRowAdd || kind == BinkFile::kRowSpan)) &&
                                  carried <= size_t(end - src);
                if (!fits) return refuse();
                if (buffer) {
                    uint8_t* const row = buffer + at;
                    const uint8_t* const old = oldBuffer ? oldBuffer + oldAt : row;
                    switch (kind) {
                        case BinkFile::kRowAdd:
                            for (uint32_t c = 0; c < w; ++c) row[c] = static_cast<uint8_t>(old[c] + src[c]);
                            break;
                        case BinkFile::kRowSpan:
                            // The frame before's row (unless this set holds it already), then the part that
                            // changed.
                            if (old != row && (*tags == 0 || *tags != *baseTags)) std::memcpy(row, old, w);
                            std::memcpy(row + Half(src), src + 4, Half(src + 2));
                            break;
                        default:  // kRowBytes
                            std::memcpy(row, src, w);
                            break;
                    }
                    *tags = ++m.lastTag;
                }
                src += carried;
            }
            ++r, ++tags, ++baseTags, at += pitch, oldAt += oldPitch;
        }
    }
    if (src != end) {
        Fail("frame %u: picture holds %u bytes past its rows", i + 1, static_cast<uint32_t>(end - src));
        return false;
    }
    gFramesDecoded.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Set `to` made to hold the picture of set `from`: only the rows it does not hold already are copied.
void CopySet(Movie& m, uint32_t from, uint32_t to) {
    if (from == to) return;
    PlaneRef src[4], dst[4];
    const int count = PlanesOf(m.header, m.buffers->Frames[from], src);
    PlanesOf(m.header, m.buffers->Frames[to], dst);
    const uint64_t* fromTags = TagsOf(m, from);
    uint64_t* toTags = TagsOf(m, to);
    for (int k = 0; k < count; ++k) {
        for (uint32_t r = 0; r < src[k].height; ++r, ++fromTags, ++toTags) {
            const uint8_t* a = RowOf(src[k], r);
            uint8_t* b = RowOf(dst[k], r);
            if (!a || !b || (*toTags != 0 && *toTags == *fromTags)) continue;
            std::memcpy(b, a, src[k].width);
            *toTags = *fromTags;
        }
    }
}

void* KitAlloc(uint32_t bytes) { return gAlloc ? gAlloc(bytes) : std::malloc(bytes); }
void KitFree(void* p) {
    if (gFree) {
        gFree(p);
    } else {
        std::free(p);
    }
}

void Layout(const BinkFile::Header& h, BINKFRAMEBUFFERS* fb) {
    std::memset(fb, 0, sizeof(*fb));
    fb->TotalFrames = 2;
    fb->YABufferWidth = (h.width + 15) & ~15u;
    fb->YABufferHeight = (h.height + 15) & ~15u;
    fb->cRcBBufferWidth = fb->YABufferWidth / 2;
    fb->cRcBBufferHeight = fb->YABufferHeight / 2;
    fb->FrameNum = static_cast<uint32_t>(fb->TotalFrames - 1);
    for (int s = 0; s < fb->TotalFrames; ++s) {
        BINKFRAMEPLANESET& p = fb->Frames[s];
        p.YPlane.Allocate = p.cRPlane.Allocate = p.cBPlane.Allocate = 1;
        p.APlane.Allocate = (h.flags & BinkFile::kFlagAlpha) ? 1 : 0;
        p.YPlane.BufferPitch = p.APlane.BufferPitch = fb->YABufferWidth;
        p.cRPlane.BufferPitch = p.cBPlane.BufferPitch = fb->cRcBBufferWidth;
    }
}

// Frame buffers of the kit's own, for callers that register none.
bool AllocateOwnBuffers(Movie& m) {
    Layout(m.header, &m.own);
    const uint32_t ya = m.own.YABufferWidth * m.own.YABufferHeight;
    const uint32_t c = m.own.cRcBBufferWidth * m.own.cRcBBufferHeight;
    const uint32_t set = ya * (m.own.Frames[0].APlane.Allocate ? 2 : 1) + 2 * c;
    m.ownBlock = KitAlloc(2 * set);
    if (!m.ownBlock) {
        Fail("no memory for the frame buffers");
        return false;
    }
    std::memset(m.ownBlock, 0, 2 * size_t(set));
    uint8_t* p = static_cast<uint8_t*>(m.ownBlock);
    for (int s = 0; s < 2; ++s) {
        BINKFRAMEPLANESET& f = m.own.Frames[s];
        f.YPlane.Buffer = p;
        p += ya;
        f.cRPlane.Buffer = p;
        p += c;
        f.cBPlane.Buffer = p;
        p += c;
        if (f.APlane.Allocate) {
            f.APlane.Buffer = p;
            p += ya;
        }
    }
    m.buffers = &m.own;
    return true;
}

HBINK Open(const char* name, const BINK_OPEN_OPTIONS* options, uint32_t flags) {
    gError[0] = 0;
    void* mem = std::malloc(sizeof(Movie));
    if (!mem) return nullptr;
    Movie* m = new (mem) Movie();
    auto fail = [m]() -> HBINK {
        if (m->userIo && m->io.Close) m->io.Close(&m->io);
        m->~Movie();
        std::free(m);
        return nullptr;
    };
    m->bink.internal = m;
    m->bink.OpenFlags = flags;
    if (flags & BINK_OPEN_USER_IO) {
        if (!options || !options->UserOpen) {
            Fail("user I/O asked for without an opener");
            return fail();
        }
        m->io.bink = &m->bink;
        if (!options->UserOpen(&m->io, name, flags) || !m->io.ReadHeader || !m->io.ReadFrame) {
            Fail("the opener refused the file");
            m->userIo = false;
            return fail();
        }
        m->userIo = true;
    } else if (flags & BINK_OPEN_FROM_MEMORY) {
        if (!name) {
            Fail("no file image");
            return fail();
        }
        m->image = reinterpret_cast<const uint8_t*>(name);
    } else {
        Fail("the kit reads only from memory or through user I/O");
        return fail();
    }
    uint8_t fixed[BinkFile::kHeaderSize];
    if (!ReadHeaderBytes(*m, 0, fixed, sizeof(fixed))) {
        Fail("the header cannot be read");
        return fail();
    }
    // The file's length is what its header says: the memory image or the opener holds that many bytes.
    const uint64_t length = uint64_t(fixed[4] | fixed[5] << 8 | fixed[6] << 16 | uint32_t(fixed[7]) << 24) + 8;
    std::string error;
    if (!BinkFile::ParseFixedHeader(fixed, length, &m->header, &error)) {
        Fail("%s", error.c_str());
        return fail();
    }
    Host::HostVector<uint8_t> tables(m->header.TablesSize());
    if (!ReadHeaderBytes(*m, m->userIo ? int64_t(-1) : int64_t(BinkFile::kHeaderSize), tables.data(),
                         m->header.TablesSize()) ||
        !BinkFile::ParseTables(tables.data(), &m->header, &error)) {
        Fail("%s", error.empty() ? "the frame index cannot be read" : error.c_str());
        return fail();
    }
    const BinkFile::Header& h = m->header;
    m->bink.Width = h.width;
    m->bink.Height = h.height;
    m->bink.Frames = h.frames;
    m->bink.FrameNum = 1;
    m->bink.FrameRate = h.rateNum;
    m->bink.FrameRateDiv = h.rateDen;
    m->bink.NumTracks = h.numTracks;
    m->bink.lastdecompframe = 0;
    m->frameBytes.resize(h.largestFrame);
    if (!(flags & BINK_OPEN_NO_FRAME_BUFFERS) && !AllocateOwnBuffers(*m)) return fail();
    Record(options ? "BinkOpenWithOptions" : "BinkOpen", flags, 0);
    return &m->bink;
}

}  // namespace

extern "C" {

void BinkSetMemory(BINKMEMALLOC alloc, BINKMEMFREE free) {
    gAlloc = alloc;
    gFree = free;
}

HBINK BinkOpen(const char* name, uint32_t flags) { return Open(name, nullptr, flags & ~BINK_OPEN_USER_IO); }

HBINK BinkOpenWithOptions(const char* name, const BINK_OPEN_OPTIONS* options, uint32_t flags) {
    return Open(name, options, flags);
}

void BinkClose(HBINK bink) {
    if (!bink) return;
    Record("BinkClose", 0, 0);
    Movie* m = M(bink);
    if (m->userIo && m->io.Close) m->io.Close(&m->io);
    if (m->ownBlock) KitFree(m->ownBlock);
    if (m->unpackerReady) inflateEnd(&m->unpacker);
    m->~Movie();
    std::free(m);
}

void BinkGetFrameBuffersInfo(HBINK bink, BINKFRAMEBUFFERS* buffers) { Layout(M(bink)->header, buffers); }

void BinkRegisterFrameBuffers(HBINK bink, BINKFRAMEBUFFERS* buffers) {
    Record("BinkRegisterFrameBuffers", 0, 0);
    Movie* m = M(bink);
    m->buffers = buffers;
    m->rowTags.clear();  // what the new buffers hold is not known
    bink->lastdecompframe = 0;
}

int32_t BinkGoto(HBINK bink, uint32_t frame, int32_t flags) {
    Record("BinkGoto", frame, flags);
    if (frame < 1 || frame > bink->Frames) {
        Fail("frame %u does not exist", frame);
        return 0;
    }
    bink->FrameNum = frame;
    M(bink)->gotoFlags = flags;
    return 1;
}

int32_t BinkDoFrame(HBINK bink) {
    Movie& m = *M(bink);
    if (!m.buffers) {
        Fail("no frame buffers");
        return 1;
    }
    const uint32_t target = bink->FrameNum;
    const uint32_t held = bink->lastdecompframe;
    const uint32_t sets = static_cast<uint32_t>(m.buffers->TotalFrames);
    const uint32_t last = m.buffers->FrameNum % sets;
    const uint32_t next = (last + 1) % sets;
    for (TrackBlock& b : m.blocks) b.size = 0;
    uint32_t from, base = next;
    if (m.header.IsKey(target - 1)) {
        from = target;
    } else if ((m.gotoFlags & BINK_GOTO_STEP) && held >= 1 && target >= held && target - held <= 4) {
        base = last;
        from = held + 1;
        if (from > target) {
            from = target + 1;  // the same frame again: its picture is there already
            CopySet(m, last, next);
        }
    } else {
        from = target;
        while (from > 1 && !m.header.IsKey(from - 1)) --from;
    }
    bink->lastdecompframe = 0;
    if (from == target + 1 && !ReadFrame(m, target - 1)) return 1;
    for (uint32_t f = from; f <= target; ++f) {
        if (!ApplyFrame(m, f - 1, next, f == from ? base : next, f == target)) return 1;
    }
    if (from == target + 1) {
        // Only the soundtrack of the frame shown again.
        const uint8_t* p = m.frameBytes.data();
        for (uint32_t t = 0; t < m.header.numTracks; ++t) {
            if (m.frameSize - (p - m.frameBytes.data()) < 4) break;
            const uint32_t bytes = Word(p);
            if (bytes > m.header.tracks[t].maxBlock || 4 + bytes > m.frameSize - (p - m.frameBytes.data())) break;
            if (m.trackOpen[t]) {
                m.blocks[t].bytes.assign(p + 4, p + 4 + bytes);
                m.blocks[t].size = bytes;
            }
            p += 4 + bytes;
        }
    }
    m.buffers->FrameNum = next;
    bink->lastdecompframe = target;
    Record("BinkDoFrame", target, static_cast<int32_t>(target + 1 - from));
    return 0;
}

HBINKTRACK BinkOpenTrack(HBINK bink, uint32_t index) {
    Movie& m = *M(bink);
    if (index >= m.header.numTracks) return nullptr;
    void* mem = std::malloc(sizeof(BINKTRACK));
    if (!mem) return nullptr;
    BINKTRACK* t = static_cast<BINKTRACK*>(mem);
    t->Frequency = m.header.tracks[index].rate;
    t->Bits = 16;
    t->Channels = m.header.tracks[index].channels;
    t->MaxSize = m.header.tracks[index].maxBlock;
    t->bink = bink;
    t->index = index;
    m.trackOpen[index] = true;
    m.blocks[index].bytes.reserve(t->MaxSize);
    Record("BinkOpenTrack", index, 0);
    return t;
}

void BinkCloseTrack(HBINKTRACK track) {
    if (!track) return;
    M(track->bink)->trackOpen[track->index] = false;
    std::free(track);
}

uint32_t BinkGetTrackData(HBINKTRACK track, void* dest) {
    TrackBlock& b = M(track->bink)->blocks[track->index];
    const uint32_t n = b.size;
    if (n) std::memcpy(dest, b.bytes.data(), n);
    b.size = 0;
    return n;
}

const char* BinkGetError(void) { return gError; }

}  // extern "C"

namespace BinkHost {

void Reset() {
    Recorder& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.calls.clear();
    r.recording = true;
}
void SetRecording(bool on) {
    Recorder& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.recording = on;
}
std::vector<Call> Calls() {
    Recorder& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<Call> out;
    for (const Recorded& c : r.calls) out.push_back(Call{c.name, c.frame, c.flags});
    return out;
}
int CountCalls(const char* name) {
    int n = 0;
    for (const Call& c : Calls()) n += c.name == name ? 1 : 0;
    return n;
}
uint64_t FramesDecoded() { return gFramesDecoded.load(); }

}  // namespace BinkHost
