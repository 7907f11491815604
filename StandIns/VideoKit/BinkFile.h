#pragma once
// The video container the kit stand-in reads (all words 32-bit little-endian):
//
//   0   "BIK" and a revision byte
//   4   file size - 8
//   8   number of frames F (at least 1)
//   12  bytes of the largest frame
//   16  flags: kFlagAlpha (the frames carry an A plane)
//   20  width, 24 height (1 to kMaxDimension)
//   28  frame rate numerator, 32 denominator (both above 0)
//   36  reserved
//   40  number of audio tracks T (at most kMaxTracks)
//   44  T words: bytes of each track's largest block; T words: sample rate; T words: channels (1 or 2)
//   44 + 12 T   the frame index: F words, each the frame's offset in the file, bit 0 set on key frames
//
// Frame i runs from its offset to the next one's (the last to the end of the file): per audio track a word
// with the block's byte count and that many bytes of interleaved 16-bit PCM, then a word with the packed
// picture's byte count and the packed picture, and a padding byte when that leaves the next frame at an odd
// offset (bit 0 of an index word marks key frames). The packed picture is a raw deflate stream followed by a
// word with zlib's Adler-32 of the stream's bytes (revisions kRevision, kRevisionSpan and kRevisionRaw), or a
// zlib stream, whose own check value covers the unpacked bytes (any other revision byte, as written before).
// The picture has the planes Y (width x height), Cr and Cb ((width + 1) / 2 x (height + 1) / 2) and, with
// kFlagAlpha, A (width x height). It unpacks to their rows in that order, each a row kind byte and what that
// kind carries:
//   kRowKeep   nothing: the row is as in the frame before;
//   kRowAbove  nothing: the row is the one above it in the same plane (never a plane's first row);
//   kRowFill   one byte that every byte of the row holds;
//   kRowAdd    the row's bytes as differences (mod 256) from the row in the frame before;
//   kRowBytes  the row's bytes;
//   kRowSpan   (revisions kRevision and kRevisionSpan) a 16-bit little-endian start column S and count N, then
//              N bytes: the row as in the frame before, columns S to S + N - 1 (N at least 1, in the row)
//              replaced.
// and in revision kRevision only (16-bit little-endian numbers):
//   kRowKeepRun   a count N (at least 1, no more than the plane's rows from this one): this row and the N - 1
//                 after it, each as kRowKeep;
//   kRowAboveRun  a count N, as kRowKeepRun: N rows, each as kRowAbove (never from a plane's first row);
//   kRowMove      a row distance D (at least 1): the row is the frame before's row D rows further down in the
//                 same plane (which it must hold), as when the picture there moves up.
// A key frame uses none of kRowKeep, kRowKeepRun, kRowAdd, kRowSpan and kRowMove; a frame that does is shown
// by decoding from its key frame on. Rows that did not change, repeat the row above or hold one value thus cost
// almost nothing to unpack, and a run of them costs one entry.
//
// The helpers here are shared by the kit, the tools that make videos and the tests: the checks of a header
// and its tables, a writer, and the test picture and tone whose frames carry their own numbers.
#include <cstdint>
#include <string>
#include <vector>

#include "ConsoleSdk/HostMemory.h"

namespace BinkFile {

const uint32_t kHeaderSize = 44;
const uint32_t kFlagAlpha = 1;
const uint32_t kMaxDimension = 4096;
const uint32_t kMaxTracks = 8;
const uint32_t kMaxAudioBlock = 1u << 20;

// The revision byte after "BIK" the writer puts (the readers take any): as kRevisionSpan, and runs of rows kept
// or repeating the row above are one entry each (kRowKeepRun, kRowAboveRun), a row that the frame before holds
// a few rows further down is that row's distance (kRowMove): the decoder's work per row and the bytes it
// unpacks follow the rows that changed in content, not the rows of the picture.
const uint8_t kRevision = 'm';
// Files written before: a row that changed only in part carries only the part that changed (kRowSpan), which
// costs less to unpack and apply than a whole row of differences; the writer packs with deflate's fixed codes
// (also in kRevision), which unpack without building code tables for each picture (any deflate stream reads).
const uint8_t kRevisionSpan = 'l';
// Files written before: pictures as raw deflate streams, each with a check value of its packed bytes (far
// fewer than the unpacked ones a zlib stream's covers), rows changed in part as kRowAdd.
const uint8_t kRevisionRaw = 'k';
// Files written before: pictures as zlib streams.
const uint8_t kRevisionZlib = 'j';

// Row kinds of an unpacked picture.
const uint8_t kRowKeep = 0;
const uint8_t kRowAbove = 1;
const uint8_t kRowFill = 2;
const uint8_t kRowAdd = 3;
const uint8_t kRowBytes = 4;
const uint8_t kRowSpan = 5;
const uint8_t kRowKeepRun = 6;
const uint8_t kRowAboveRun = 7;
const uint8_t kRowMove = 8;
// The farthest a writer looks for a row that moved (kRowMove).
const uint32_t kMoveReach = 16;

// Pictures of revision `revision` are raw deflate streams with a check value of their packed bytes.
inline bool RawPacked(uint8_t revision) {
    return revision == kRevision || revision == kRevisionSpan || revision == kRevisionRaw;
}
// The last row kind pictures of revision `revision` may use.
inline uint8_t LastRowKind(uint8_t revision) {
    return revision == kRevision ? kRowMove : revision == kRevisionSpan ? kRowSpan : kRowBytes;
}

struct Track {
    uint32_t maxBlock;
    uint32_t rate;
    uint32_t channels;
};

struct Header {
    uint8_t revision;
    uint32_t fileSize;  // from the size field
    uint32_t frames;
    uint32_t largestFrame;
    uint32_t flags;
    uint32_t width, height;
    uint32_t rateNum, rateDen;
    uint32_t numTracks;
    Host::HostVector<Track> tracks;
    Host::HostVector<uint32_t> index;  // F words as stored (bit 0: key frame)

    uint32_t TablesSize() const { return 12 * numTracks + 4 * frames; }
    uint32_t DataStart() const { return kHeaderSize + TablesSize(); }
    uint32_t FrameStart(uint32_t i) const { return index[i] & ~1u; }
    uint32_t FrameEnd(uint32_t i) const { return i + 1 < frames ? (index[i + 1] & ~1u) : fileSize; }
    bool IsKey(uint32_t i) const { return (index[i] & 1u) != 0; }
    uint32_t ChromaWidth() const { return (width + 1) / 2; }
    uint32_t ChromaHeight() const { return (height + 1) / 2; }
    uint32_t PictureBytes() const {
        return width * height * ((flags & kFlagAlpha) ? 2 : 1) + 2 * ChromaWidth() * ChromaHeight();
    }
    uint32_t PictureRows() const { return height * ((flags & kFlagAlpha) ? 2 : 1) + 2 * ChromaHeight(); }
    // The most an unpacked picture can hold: every row of its own bytes.
    uint32_t UnpackedLimit() const { return PictureBytes() + PictureRows(); }
};

// The first 44 bytes: false with the reason when they cannot start a video of `fileLength` bytes.
bool ParseFixedHeader(const uint8_t* bytes, uint64_t fileLength, Header* header, std::string* error);
// The track tables and the frame index that follow (TablesSize() bytes); largestFrame becomes the largest
// frame the index holds (the header's figure may only be larger).
bool ParseTables(const uint8_t* bytes, Header* header, std::string* error);

// One frame to write: its planes, row after row (A only with alpha), and one block per track.
struct Frame {
    std::vector<uint8_t> y, cr, cb, a;
    std::vector<std::vector<int16_t>> audio;  // interleaved samples per track
    bool key = false;
};

struct Movie {
    uint32_t width = 0, height = 0;
    uint32_t rateNum = 25, rateDen = 1;
    bool alpha = false;
    std::vector<Track> tracks;  // maxBlock is worked out by the writer
    std::vector<Frame> frames;
    uint8_t revision = kRevision;  // or kRevisionSpan, kRevisionRaw, kRevisionZlib
};

// The file; frames not marked key are written against the frame before them (the first frame is always a
// key frame), each row with the first kind that fits of kRowKeep, kRowAbove, kRowFill, kRowMove (revision
// kRevision), then kRowSpan (kRowAdd before revision kRevisionSpan; kRowBytes in key frames); in revision
// kRevision two or more rows in a row kept, or as the row above, are written as one run.
std::vector<uint8_t> Write(const Movie& movie);

// The test picture of frame `number` (1-based): moving ramps, with the number in the first bytes of the Y
// plane (ReadStamp reads it back from a decoded plane).
void MakePicture(uint32_t width, uint32_t height, bool alpha, uint32_t number, Frame* frame);
// The number a decoded Y plane carries, or 0 when it carries none (the plane needs at least 8 columns).
uint32_t ReadStamp(const uint8_t* yPlane);
// The tone of frame `number` (1-based) of a track: a sine per channel whose loudness steps with the frame,
// the samples that fall into the frame at the movie's rate.
std::vector<int16_t> MakeTone(uint32_t rate, uint32_t channels, uint32_t rateNum, uint32_t rateDen, uint32_t number);
// Samples of a track that fall into frames 1 .. number (the tone's frame boundaries).
uint64_t ToneSamplesBefore(uint32_t rate, uint32_t rateNum, uint32_t rateDen, uint32_t number);

}  // namespace BinkFile
