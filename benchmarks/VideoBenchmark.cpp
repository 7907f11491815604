// Video: decoding the sample disc's video (320 x 240, 50 frames at 25 fps, a key frame each second, a
// stereo 32 kHz soundtrack; made in memory by bikmake with the disc's settings) through the engine's movie
// player against the video kit stand-in called directly on the same file image.
//
// Both sides decode every frame in order into two sets of planes and take each frame's soundtrack block. The
// engine's side adds what playing costs: the decode thread and the hand-over of each frame (two events),
// the texture set's fences (no GPU sync queue here: they pass at once) and, on the streamed road, the
// read-ahead reader and its manager's thread. Left out on both sides: making the file, opening it (a
// benchmark iteration replays the loaded movie from frame 1; on the engine's side that restart makes a new decode
// thread and texture set, and on the whole-file road a new kit handle, once per 50 frames), drawing (no Render) and the
// sound device (the engine's player is given none, so the soundtrack blocks are taken by neither side's mixer).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ConsoleSdk/Host.h"
#include "Core/CrossPlat/Bink/MoviePlayer.h"
#include "Core/CrossPlat/Bink/Tests/VideoDevice.h"
#include "Core/CrossPlat/ByteStream/ReadAheadManager.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/Plat/Thread/Wii/WiiScheduler.h"
#include "VideoKit/Bink.h"
#include "tools/bikmake/BikMake.h"

namespace {

using namespace QZCore;

const std::vector<uint8_t>& SampleVideo() {
    static const std::vector<uint8_t> file = [] {
        BikMake::Options o;
        o.width = 320, o.height = 240, o.frames = 50, o.keyEvery = 25, o.audioRate = 32000, o.audioChannels = 2;
        return BikMake::Make(o);
    }();
    return file;
}

void KitDirect(benchmark::State& state) {
    const std::vector<uint8_t>& file = SampleVideo();
    HBINK bink = BinkOpen(reinterpret_cast<const char*>(file.data()), BINK_OPEN_FROM_MEMORY | BINK_OPEN_NO_IO_THREAD);
    HBINKTRACK track = BinkOpenTrack(bink, 0);
    std::vector<uint8_t> block(track->MaxSize);
    u64 frames = 0;
    for (auto _ : state) {
        bink->lastdecompframe = 0;
        for (u32 f = 1; f <= bink->Frames; ++f) {
            BinkGoto(bink, f, BINK_GOTO_STEP | BINK_GOTO_QUICK);
            if (BinkDoFrame(bink) != 0) state.SkipWithError(BinkGetError());
            BinkGetTrackData(track, block.data());
        }
        frames += bink->Frames;
    }
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    BinkCloseTrack(track);
    BinkClose(bink);
}

void EnginePlayer(benchmark::State& state, bool streamed) {
    Host::SetClockVirtual(true);
    Thread::WiiScheduler scheduler;
    VideoDevice device;
    MemoryFileSystem files;
    files.files["video.bik"] = SampleVideo();
    std::unique_ptr<ByteStream::ReadAheadManager> readAhead(
        new ByteStream::ReadAheadManager(scheduler, 0x10000, Thread::PRIORITY_BELOW_NORMAL, 0));
    {
        Bink::Movie movie(files, "video.bik", nullptr, streamed ? readAhead.get() : nullptr);
        Bink::MoviePlayer player(device, nullptr, scheduler, Thread::PRIORITY_BELOW_NORMAL, 0);
        player.SetMovie(&movie, 1, nullptr, 0);
        if (!player.IsLoaded()) state.SkipWithError("not loaded");
        const float period = 1.0f / player.GetFrameRate();
        const u32 total = player.GetTotalFrames();
        u64 frames = 0;
        for (auto _ : state) {
            player.Reset();
            for (u32 f = 0; f < total; ++f) player.Advance(period);
            frames += total;
        }
        state.SetItemsProcessed(static_cast<int64_t>(frames));
        player.ClearMovie();
    }
}

void EngineWholeFile(benchmark::State& state) { EnginePlayer(state, false); }
void EngineStreamed(benchmark::State& state) { EnginePlayer(state, true); }

}  // namespace

BENCHMARK(KitDirect)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(EngineWholeFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(EngineStreamed)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
