/*
 * Test-decodes a movie held in memory and reports problems as a message instead of stopping the
 * program. The header and index go through the loader's own check first, and the kit opens the
 * data only if that passes. Frames are then decoded in order, with one jump back at the end.
 */
#include "Core/CrossPlat/Bink/MovieCheck.h"

#include <vector>

#include "Core/CrossPlat/Bink/Movie.h"
#include "Core/CrossPlat/ByteStream/MemoryReader.h"
#include "VideoKit/Bink.h"

namespace QZCore {
namespace Bink {

MovieCheckResult CheckMovieFile(const void* data, u32 size, u32 maxFrames) {
    MovieCheckResult result;
    ByteStream::MemoryReader reader(data, size);
    std::vector<u32> offsets;
    u32 oneSecond = 0;
    // The returned result has ok still false, with the message filled in by the check.
    if (!Movie::LoaderTask::ExtractFrameIndexTable(reader, offsets, &oneSecond, &result.message)) return result;
    HBINK bink = BinkOpen(static_cast<const char*>(data), 0x0C100000u);
    if (!bink) {
        result.message = BinkGetError();
        return result;
    }
    result.frames = bink->Frames;
    result.width = bink->Width;
    result.height = bink->Height;
    HBINKTRACK track = BinkOpenTrack(bink, 0);
    std::vector<u8> block(track ? track->MaxSize + 2 : 0);
    const u32 last = maxFrames && maxFrames < bink->Frames ? maxFrames : bink->Frames;
    bool ok = true;
    auto decode = [&](u32 frame, s32 flags) {
        BinkGoto(bink, frame, flags);
        if (BinkDoFrame(bink) != 0) {
            result.message = BinkGetError();
            return false;
        }
        ++result.decoded;
        if (track) result.audioBytes += BinkGetTrackData(track, block.data());
        return true;
    };
    for (u32 f = 1; f <= last && ok; ++f) ok = decode(f, BINK_GOTO_STEP);
    // With last = 10 this jumps to frame 6 without the step flag. The jump is counted too, so a
    // full success gives decoded = 11.
    if (ok && last > 1) ok = decode(last / 2 + 1, 0);
    if (track) BinkCloseTrack(track);
    BinkClose(bink);
    result.ok = ok;
    return result;
}

}  // namespace Bink
}  // namespace QZCore
