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

const u32 kChunkFrames = 1024;

// Whether the first page's first packet starts with the Speex header's signature.
bool LooksLikeSpeex(const u8* data, u32 size) {
    if (size < 27 || std::memcmp(data, "OggS", 4) != 0) return false;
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
        if (found < 0) {
            ++damaged;
            continue;
        }
        if (found > 0) continue;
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

void Finish(OggCheckResult& r, u32 damagedStretches) {
    if (r.outcome == OggCheckResult::REFUSED) return;
    if (damagedStretches > 0) {
        r.outcome = OggCheckResult::INCOMPLETE;
        r.message = std::to_string(damagedStretches) + " damaged stretch(es) skipped; " + std::to_string(r.frames) +
                    " frames decoded";
    } else if (r.declaredFrames != 0 && r.frames < r.declaredFrames) {
        r.outcome = OggCheckResult::INCOMPLETE;
        r.message =
            "decoding ended after " + std::to_string(r.frames) + " of " + std::to_string(r.declaredFrames) + " frames";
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
            if (file.Failed()) {
                r.outcome = OggCheckResult::REFUSED;
                r.message = file.GetError();
                return r;
            }
            r.frames += got;
            if (got < kChunkFrames) break;
            if (maxFrames && r.frames >= maxFrames) return r;
        }
        Finish(r, file.GetDamagedStretches());
        return r;
    }
    r.kind = "vorbis";
    StreamOggVorbis::Decoder decoder;
    if (!decoder.Open(reader, &reader, &r.message)) return r;
    r.channels = decoder.GetNumChannels();
    r.sampleRate = decoder.GetSampleRate();
    u32 length = 0;
    const int known = decoder.GetLength(length, &r.message);
    if (known < 0) return r;
    if (known == 0) r.declaredFrames = length;
    std::vector<s16> chunk(static_cast<size_t>(kChunkFrames) * r.channels);
    r.outcome = OggCheckResult::DECODED;
    for (;;) {
        const s64 got = decoder.Read(chunk.data(), kChunkFrames, &r.message);
        if (got < 0) {
            r.outcome = OggCheckResult::REFUSED;
            return r;
        }
        r.frames += static_cast<u32>(got);
        if (got < kChunkFrames) break;
        if (maxFrames && r.frames >= maxFrames) return r;
    }
    Finish(r, CountDamagedStretches(bytes, size));
    return r;
}

}  // namespace Sound
}  // namespace QZCore
