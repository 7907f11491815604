// The Flash layer's costs.
// OpenCompressedMovie: a compressed movie of 1 MiB (uncompressed; shapes and placements, as a menu movie
// holds) opened through the game's file opener and read whole as the kit reads it (the file read from a file
// system in memory, the stream inflated as it is read into a buffer made beforehand) against zlib's
// uncompress of the same compressed bytes into a buffer made beforehand. Left out on both sides: the kit's
// parse of the inflated movie.
// ParseAndFirstDisplay: the largest sample movie read by the Flash kit from memory, a view made, its first
// frame built and drawn into a renderer that does nothing.
// LoadWorstFixture: each of the kit's fixtures that asks most of the reader (written from the file format's
// description: a stored length of 64 MiB in 8 bytes, 64 MiB and 4 MiB of lossless pixels, sprites declaring
// 65,535 frames, 32,000 edges, a field of 61,200 characters) opened through the game's file opener and read
// by the kit, or refused; no view is made.
// LoadAndDrawHostileMovie: each of the movies of StandIns/FlashKit/Tests/HostileMovies.h (a stream that
// inflates to 60 MiB, a million moves, a million frames, a shape whose filling makes triangles in the square of
// its edges, 15,000 text records of 255 glyphs, a field of 900,000 characters, a 1024 x 1024 bitmap drawn, a
// movie that fills its heap and then asks for 8,000 display objects)
// opened through the game's file opener, read by the kit or refused, and when read drawn for four frames into
// a renderer that does nothing; the counter kit_peak_bytes is the most its heap held.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "Core/CrossPlat/Scaleform/Tests/MovieFiles.h"
#include "Core/CrossPlat/Scaleform/IScaleform.h"
#include "Core/CrossPlat/Scaleform/QZFile.h"
#include "FlashKit/GFxMovie.h"
#include "FlashKit/NullRenderer.h"
#include "StandIns/FlashKit/Tests/HostileMovies.h"
#include "tools/swfmake/SwfWriter.h"

namespace {

class BenchScaleform : public QZCore::Scaleform::IScaleform {
public:
    QZCore::Scaleform::Loader* CreateLoader(QZCore::File::IFileSystem&, QZCore::Scaleform::IRenderer&) const override {
        return nullptr;
    }
    void DestroyLoader(QZCore::Scaleform::Loader*) const override {}
};

BenchScaleform& System() {
    static BenchScaleform* s = new BenchScaleform();
    return *s;
}

// About 1 MiB of movie: many shapes of varied colours and sizes, each placed.
std::vector<uint8_t> MegabyteMovie() {
    std::string d = "compressed yes\n";
    unsigned seed = 7;
    int id = 1;
    std::vector<uint8_t> bytes;
    for (;;) {
        for (int i = 0; i < 500; ++i, ++id) {
            seed = seed * 1103515245u + 12345u;
            char line[160];
            std::snprintf(line, sizeof(line), "shape %d rect %u %u %u %u fill #%06x line 1 #%06x\nplace %d %d at %u %u\n",
                          id, seed % 1000, (seed >> 8) % 600, 10 + (seed >> 4) % 300, 10 + (seed >> 12) % 200,
                          seed & 0xFFFFFF, (seed >> 3) & 0xFFFFFF, id, id, (seed >> 5) % 1280, (seed >> 9) % 720);
            d += line;
        }
        std::string path, error;
        SwfMake::Build(d + "frame\n", &bytes, &path, &error);
        uint32_t length = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (uint32_t(bytes[7]) << 24);
        if (length >= (1u << 20)) return bytes;
    }
}

void BM_OpenCompressedMovie_FileOpener(benchmark::State& state) {
    System();
    FlashTest::MovieFiles files;
    files.files["m.swf"] = MegabyteMovie();
    QZCore::Scaleform::QZFileOpener opener(files);
    std::vector<UByte> out(1u << 20);
    for (auto _ : state) {
        GFile* f = opener.GetGFxFileOpener()->OpenFile("m.swf", 0, 0);
        if (out.size() < size_t(f->GetLength())) out.resize(size_t(f->GetLength()));
        SInt n = f->Read(out.data(), f->GetLength());
        benchmark::DoNotOptimize(n);
        f->Release();
    }
    state.counters["compressed_bytes"] = double(files.files["m.swf"].size());
}
BENCHMARK(BM_OpenCompressedMovie_FileOpener)->Unit(benchmark::kMillisecond);

void BM_OpenCompressedMovie_ZlibUncompress(benchmark::State& state) {
    std::vector<uint8_t> movie = MegabyteMovie();
    uint32_t length = movie[4] | (movie[5] << 8) | (movie[6] << 16) | (uint32_t(movie[7]) << 24);
    std::vector<uint8_t> out(length - 8);
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        int rc = uncompress(out.data(), &size, movie.data() + 8, uLong(movie.size() - 8));
        benchmark::DoNotOptimize(rc);
    }
}
BENCHMARK(BM_OpenCompressedMovie_ZlibUncompress)->Unit(benchmark::kMillisecond);

void BM_ParseAndFirstDisplay_LargestSampleMovie(benchmark::State& state) {
    System();
    std::ifstream in(TAVIMO_SAMPLE_MOVIE, std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        state.SkipWithError("the sample movie is missing (build the sample disc)");
        return;
    }
    FlashTest::MovieFiles files;
    files.files["m.swf"] = bytes;
    QZCore::Scaleform::QZFileOpener opener(files);
    GFxLoader* loader = new GFxLoader(opener.GetGFxFileOpener());
    NullRenderer* renderer = new NullRenderer();
    GFxRenderConfig* config = new GFxRenderConfig(renderer);
    loader->SetState(GFxState::State_RenderConfig, config);
    for (auto _ : state) {
        GFxMovieDef* def = loader->CreateMovie("m.swf");
        GFxMovieView* view = def->CreateInstance(GFxMovieDef::MemoryParams(), false);
        view->Advance(0, 0);
        view->Display();
        view->Release();
        def->Release();
    }
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["triangles"] = double(renderer->triangles) / double(state.iterations());
    delete loader;
    config->Release();
    renderer->Release();
}
BENCHMARK(BM_ParseAndFirstDisplay_LargestSampleMovie)->Unit(benchmark::kMicrosecond);

const char* const kWorstFixtures[] = {"compressed-empty.swf", "lossless-4096.swf", "lossless-1024.swf",
                                     "declared-frames.swf",  "many-edges.swf",    "long-field.swf"};

void BM_LoadWorstFixture(benchmark::State& state) {
    System();
    const char* name = kWorstFixtures[state.range(0)];
    std::ifstream in(std::string(TAVIMO_KIT_FIXTURES) + "/" + name, std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    state.SetLabel(name);
    FlashTest::MovieFiles files;
    files.files["m.swf"] = bytes;
    QZCore::Scaleform::QZFileOpener opener(files);
    GFxLoader* loader = new GFxLoader(opener.GetGFxFileOpener());
    bool loaded = false;
    for (auto _ : state) {
        GFxMovieDef* def = loader->CreateMovie("m.swf");
        loaded = def != nullptr;
        if (def) def->Release();
    }
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["loaded"] = loaded ? 1 : 0;
    delete loader;
}
BENCHMARK(BM_LoadWorstFixture)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_LoadAndDrawHostileMovie(benchmark::State& state) {
    System();
    const HostileMovies::Movie& m = HostileMovies::All()[size_t(state.range(0))];
    state.SetLabel(m.name);
    FlashTest::MovieFiles files;
    files.files["m.swf"] = m.bytes;
    QZCore::Scaleform::QZFileOpener opener(files);
    GFxLoader* loader = new GFxLoader(opener.GetGFxFileOpener());
    NullRenderer* renderer = new NullRenderer();
    GFxRenderConfig* config = new GFxRenderConfig(renderer);
    loader->SetState(GFxState::State_RenderConfig, config);
    bool loaded = false;
    UPInt peak = 0;
    for (auto _ : state) {
        GMemoryHeap* probe = GMemory::GetGlobalHeap()->CreateHeap("probe", GMemoryHeap::HeapDesc());
        {
            GHeapScope scope(probe);
            GFxMovieDef* def = loader->CreateMovie("m.swf");
            loaded = def != nullptr;
            if (def) {
                GFxMovieView* view = def->CreateInstance(GFxMovieDef::MemoryParams(), false);
                for (int i = 0; i < 4; ++i) {
                    view->Advance(i ? 1.0f / 30 : 0.0f, 0);
                    view->Display();
                }
                view->Release();
                def->Release();
            }
        }
        peak = probe->GetStats().PeakFootprint;
        probe->Release();
    }
    state.counters["file_bytes"] = double(m.bytes.size());
    state.counters["loaded"] = loaded ? 1 : 0;
    state.counters["kit_peak_bytes"] = double(peak);
    delete loader;
    config->Release();
    renderer->Release();
}
BENCHMARK(BM_LoadAndDrawHostileMovie)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
