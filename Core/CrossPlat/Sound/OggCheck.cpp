/*
 * Decodes an Ogg file held in memory from start to end and reports whether it was refused, decoded
 * or incomplete. CheckOggFile picks Speex or Vorbis from the first packet, opens the matching
 * decoder, reads its properties and then counts frames chunk by chunk. Finish compares that count
 * with the declared length and the number of damaged stretches. Errors return early with the
 * decoder's message, and a run stopped by the frame limit skips Finish.
 */
#include "Core/CrossPlat/Sound/OggCheck.h"

#include <ogg/ogg.h>

#include <cstring>
#include <vector>

#include "Core/CrossPlat/ByteStream/MemoryReader.h"
#include "Core/CrossPlat/Sound/StreamOggSpeex.h"
#include "Core/CrossPlat/Sound/StreamOggVorbis.h"

namespace QZCore {
namespace Sound {

namespace {

// Frames asked for in each read; getting fewer is how both decoding loops recognise the end.
const u32 kChunkFrames = 1024;

// Whether the first page's first packet starts with the Speex header's signature.
bool LooksLikeSpeex(const u8* data, u32 size) {
    if (size < 27 || std::memcmp(data, "OggS", 4) != 0) return false;
    // An Ogg page header is 27 bytes, the last of which counts the entries of the segment table
    // behind it. With one segment the packet starts at 28, so 36 bytes are needed to compare the
    // signature.
    const u32 segments = data[26];
    const u32 body = 27 + segments;
    return size >= body + 8 && std::memcmp(data + body, "Speex   ", 8) == 0;
}

// Stretches of the file that hold no intact page (the Vorbis decoder skips them without a word).
u32 CountDamagedStretches(const u8* data, u32 size) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    u32 damaged = 0, at = 0;
    for (;;) {
        ogg_page page;
        const int found = ogg_sync_pageout(&sync, &page);
        // libogg reports lost sync once and then stays quiet until it finds a page again, so this
        // counts gaps and not bytes.
        if (found < 0) {
            ++damaged;
            continue;
        }
        if (found > 0) continue;
        // Reached only when the sync layer wants more data. A page cut off by the end of the file
        // is therefore not counted as damage.
        if (at >= size) break;
        const u32 n = size - at < 4096 ? size - at : 4096;
        char* buffer = ogg_sync_buffer(&sync, n);
        std::memcpy(buffer, data + at, n);
        ogg_sync_wrote(&sync, n);
        at += n;
    }
    ogg_sync_clear(&sync);
    return damaged;
}

// Whether an intact page at any place in the file (also one inside another page, which a decoder that seeks
// may come upon) belongs to another logical stream than the first page found.
bool HasSeveralStreams(const u8* data, u32 size) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    bool first = true, several = false;
    int serial = 0;
    // Steps one byte at a time instead of page by page, so that pages lying inside another page's
    // data are found too.
    for (u32 at = 0; at + 27 <= size && !several; ++at) {
        if (std::memcmp(data + at, "OggS", 4) != 0) continue;
        // The page its header describes, if the file holds all of it.
        const u32 segments = data[at + 26];
        if (at + 27 + segments > size) continue;
        u32 n = 27 + segments;
        // The table entries add up to the body's length: two segments of 255 and 10 bytes make a
        // page of 27 + 2 + 265 = 294 bytes.
        for (u32 i = 0; i < segments; ++i) n += data[at + 27 + i];
        if (n > size - at) continue;
        // Drops what the previous candidate left, so each one is judged on its own bytes.
        ogg_sync_reset(&sync);
        char* buffer = ogg_sync_buffer(&sync, n);
        std::memcpy(buffer, data + at, n);
        ogg_sync_wrote(&sync, n);
        ogg_page page;
        // A positive result means a whole page whose checksum matches; the letters OggS occurring
        // by chance in sound data are passed over here.
        if (ogg_sync_pageseek(&sync, &page) <= 0) continue;
        if (first) {
            serial = ogg_page_serialno(&page);
            first = false;
        } else {
            several = ogg_page_serialno(&page) != serial;
        }
    }
    ogg_sync_clear(&sync);
    return several;
}

// The order of the tests decides the message. Damage comes first because it can also explain a
// wrong frame count; a declared length of 0 means unknown and is not compared. With 48000 declared
// and 47000 decoded the result is INCOMPLETE, and if no test applies the caller's DECODED stands.
void Finish(OggCheckResult& r, u32 damagedStretches) {
    if (r.outcome == OggCheckResult::REFUSED) return;
    if (damagedStretches > 0) {
        r.outcome = OggCheckResult::INCOMPLETE;
        r.message = std::to_string(damagedStretches) + " damaged stretch(es) skipped; " + std::to_string(r.frames) +
                    " frames decoded";
    } else if (r.frames == 0) {
        r.outcome = OggCheckResult::INCOMPLETE;
        r.message = "no sound after its headers";
    } else if (r.declaredFrames != 0 && r.frames < r.declaredFrames) {
        r.outcome = OggCheckResult::INCOMPLETE;
        r.message =
            "decoding ended after " + std::to_string(r.frames) + " of " + std::to_string(r.declaredFrames) + " frames";
    } else if (r.declaredFrames != 0 && r.frames > r.declaredFrames) {
        r.outcome = OggCheckResult::INCOMPLETE;
        r.message = std::to_string(r.frames) + " frames decoded where its last page says " +
                    std::to_string(r.declaredFrames);
    }
}

}  // namespace

OggCheckResult CheckOggFile(const void* data, u32 size, u32 maxFrames) {
    OggCheckResult r;
    const u8* bytes = static_cast<const u8*>(data);
    ByteStream::MemoryReader reader(data, size);
    if (LooksLikeSpeex(bytes, size)) {
        r.kind = "speex";
        StreamOggSpeex::SpeexFile file(reader);
        // The length is measured only after the headers were accepted; the one check below covers
        // a failure of either step.
        if (file.InitSpeex()) file.MeasureLength(reader, 0);
        if (file.Failed()) {
            r.message = file.GetError();
            return r;
        }
        r.channels = 1;
        r.sampleRate = file.GetSampleRate();
        r.declaredFrames = file.GetLength();
        r.subtitle = file.GetComment();
        std::vector<s16> chunk(kChunkFrames);
        r.outcome = OggCheckResult::DECODED;
        for (;;) {
            const u32 got = file.Read(chunk.data(), kChunkFrames);
            // Checked before the frames are added, so a failed read does not count.
            if (file.Failed()) {
                r.outcome = OggCheckResult::REFUSED;
                r.message = file.GetError();
                return r;
            }
            r.frames += got;
            if (got < kChunkFrames) break;
            // The limit is tested after whole chunks: a limit of 1500 stops at 2048 frames. A
            // limit of 0 means none. Finish is skipped because a deliberately shortened run would
            // look incomplete.
            if (maxFrames && r.frames >= maxFrames) return r;
        }
        Finish(r, file.GetDamagedStretches());
        return r;
    }
    r.kind = "vorbis";
    // Refused before the decoder sees them: the engine plays no chained or multiplexed file, and vorbisfile
    // loses memory on some damaged ones while it looks for their links.
    if (HasSeveralStreams(bytes, size)) {
        r.message = "Ogg Vorbis: more than one logical stream (a chained or multiplexed file)";
        return r;
    }
    StreamOggVorbis::Decoder decoder;
    if (!decoder.Open(reader, &reader, &r.message)) return r;
    r.channels = decoder.GetNumChannels();
    r.sampleRate = decoder.GetSampleRate();
    u32 length = 0;
    const int known = decoder.GetLength(length, &r.message);
    // Negative is a failure with its message already set. A positive result only means the length
    // is unknown, so declaredFrames is left alone and decoding goes on.
    if (known < 0) return r;
    if (known == 0) r.declaredFrames = length;
    // Samples are interleaved, so the buffer needs room for every channel of each frame.
    std::vector<s16> chunk(static_cast<size_t>(kChunkFrames) * r.channels);
    r.outcome = OggCheckResult::DECODED;
    for (;;) {
        // Signed, so that an error can be told from 0 frames at the end.
        const s64 got = decoder.Read(chunk.data(), kChunkFrames, &r.message);
        if (got < 0) {
            r.outcome = OggCheckResult::REFUSED;
            return r;
        }
        r.frames += static_cast<u32>(got);
        if (got < kChunkFrames) break;
        if (maxFrames && r.frames >= maxFrames) return r;
    }
    // The Vorbis decoder does not report skipped data, so the damage is counted in a separate pass
    // over the bytes, and only once decoding has reached the end.
    Finish(r, CountDamagedStretches(bytes, size));
    return r;
}

}  // namespace Sound
}  // namespace QZCore
