// Whole-file reads through the engine (disc file system, archive) against plain read() + zlib on the same
// bytes: a large stored archive entry, a large compressed one and a loose file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "ConsoleSdk/HostDisc.h"
#include "Core/CrossPlat/File/PakFileSystem.h"
#include "Core/CrossPlat/File/Tests/HostScheduler.h"
#include "Core/Plat/File/Wii/WiiFileSystem.h"
#include "tools/pakpack/PakWriter.h"

namespace {

namespace fs = std::filesystem;
const size_t kSize = 8 << 20;

struct Fixture {
    HostScheduler scheduler;
    std::string root;
    std::vector<u8> data;
    std::vector<u8> compressed;
    u64 compressedOffset = 0;
    std::unique_ptr<QZCore::File::WiiFileSystem> disc;
    std::unique_ptr<QZCore::File::PakFileSystem> pak;

    Fixture() {
        // Text-like data that deflates to about a third.
        data.resize(kSize);
        u32 x = 1;
        for (size_t i = 0; i < kSize; ++i) {
            x = x * 1103515245u + 12345u;
            data[i] = static_cast<u8>("etaoin shrdlu\n"[(x >> 16) % 14]);
        }
        char pattern[] = "/tmp/tavimo-bench-XXXXXX";
        root = mkdtemp(pattern);
        PakPack::PakWriter writer;
        writer.AddFile("stored.bin", data, false);
        writer.AddFile("compressed.bin", data, true);
        writer.WriteTo(root + "/data.pak");
        std::ofstream(root + "/loose.bin", std::ios::binary).write(reinterpret_cast<const char*>(data.data()), kSize);
        uLongf size = compressBound(kSize);
        compressed.resize(size);
        compress2(compressed.data(), &size, data.data(), kSize, Z_BEST_COMPRESSION);
        compressed.resize(size);
        std::ofstream(root + "/compressed.z", std::ios::binary)
            .write(reinterpret_cast<const char*>(compressed.data()), compressed.size());
        Host::DiscSetFolder(root);
        QZCore::File::WiiFileSystem::Settings settings;
        settings.applicationName = "Tavimo";
        disc.reset(new QZCore::File::WiiFileSystem(settings, scheduler));
        pak.reset(new QZCore::File::PakFileSystem(*disc, "data.pak", scheduler));
    }
    ~Fixture() {
        pak.reset();
        disc.reset();
        fs::remove_all(root);
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void EngineRead(benchmark::State& state, QZCore::File::IFileSystem& fs, const char* name) {
    std::vector<u8> out(kSize);
    for (auto _ : state) {
        QZCore::File::IFile* f = fs.OpenFile(name, true);
        if (f->Read(out.data(), kSize, 0) != kSize) state.SkipWithError("short read");
        fs.CloseFile(f);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

void PlainRead(const std::string& path, std::vector<u8>& out) {
    int fd = ::open(path.c_str(), O_RDONLY);
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

void BM_EngineStoredEntry(benchmark::State& state) { EngineRead(state, *F().pak, "stored.bin"); }
void BM_EngineCompressedEntry(benchmark::State& state) { EngineRead(state, *F().pak, "compressed.bin"); }
void BM_EngineLooseFile(benchmark::State& state) { EngineRead(state, *F().disc, "loose.bin"); }

void BM_PlainRead(benchmark::State& state) {
    std::vector<u8> out(kSize);
    for (auto _ : state) {
        PlainRead(F().root + "/loose.bin", out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

void BM_PlainReadAndInflate(benchmark::State& state) {
    std::vector<u8> in(F().compressed.size());
    std::vector<u8> out(kSize);
    for (auto _ : state) {
        PlainRead(F().root + "/compressed.z", in);
        uLongf size = kSize;
        uncompress(out.data(), &size, in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}

BENCHMARK(BM_EngineStoredEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineLooseFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineCompressedEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadAndInflate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
