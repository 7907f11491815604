// The engine's JPEG decoder (Image::ReadJpeg: its own memory source, RGB out, a new picture each time)
// against libjpeg called directly on the same bytes (libjpeg's memory source, RGB out into a new buffer),
// baseline and progressive, from a track cover to a full 1280x720 picture. Both allocate the picture from
// the C library here (in the game the engine's comes from its heaps). Left out: what the game does with the
// picture afterwards (the bitmap copy).
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Core/CrossPlat/Graphics/Image.h"

using QZCore::Graphics::Image;

namespace {

const struct { int width, height; } kSizes[] = {{256, 256}, {640, 360}, {1280, 720}};

// A photograph-like picture: smooth gradients, edges and some noise, quality 85, libjpeg's defaults.
std::vector<unsigned char> Encode(bool progressive, int width, int height) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = width;
    c.image_height = height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    unsigned seed = 1;
    while (c.next_scanline < c.image_height) {
        const int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) % 24);
            const int edge = ((x / 64 + y / 48) % 3) * 40;
            row[x * 3] = static_cast<unsigned char>((x * 255 / width + edge + noise) & 0xFF);
            row[x * 3 + 1] = static_cast<unsigned char>((y * 255 / height + noise) & 0xFF);
            row[x * 3 + 2] = static_cast<unsigned char>(((x + y) * 128 / (width + height) + edge / 2 + noise) & 0xFF);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<unsigned char> bytes(out, out + outSize);
    std::free(out);
    return bytes;
}

std::vector<unsigned char>& Picture(bool progressive, int size) {
    static std::vector<unsigned char> pictures[2][3];
    std::vector<unsigned char>& p = pictures[progressive][size];
    if (p.empty()) p = Encode(progressive, kSizes[size].width, kSizes[size].height);
    return p;
}

void Label(benchmark::State& state, bool progressive, int size) {
    char label[64];
    std::snprintf(label, sizeof(label), "%s %dx%d", progressive ? "progressive" : "baseline", kSizes[size].width,
                  kSizes[size].height);
    state.SetLabel(label);
    state.SetItemsProcessed(state.iterations() * kSizes[size].width * kSizes[size].height);
}

void BM_ReadJpeg(benchmark::State& state) {
    const bool progressive = state.range(0) != 0;
    const int size = static_cast<int>(state.range(1));
    std::vector<unsigned char>& jpeg = Picture(progressive, size);
    for (auto _ : state) {
        std::unique_ptr<Image> image(Image::ReadJpeg(jpeg.data(), static_cast<u32>(jpeg.size()), nullptr));
        if (!image) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(image->GetData());
    }
    Label(state, progressive, size);
}

void BM_LibjpegDirect(benchmark::State& state) {
    const bool progressive = state.range(0) != 0;
    const int size = static_cast<int>(state.range(1));
    std::vector<unsigned char>& jpeg = Picture(progressive, size);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        const size_t rowBytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
        std::unique_ptr<unsigned char[]> pixels(new unsigned char[rowBytes * cinfo.output_height]);
        std::unique_ptr<JSAMPROW[]> rows(new JSAMPROW[cinfo.output_height]);
        for (JDIMENSION i = 0; i < cinfo.output_height; ++i) rows[i] = pixels.get() + i * rowBytes;
        while (cinfo.output_scanline < cinfo.output_height) {
            jpeg_read_scanlines(&cinfo, &rows[cinfo.output_scanline], cinfo.output_height - cinfo.output_scanline);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.get());
    }
    Label(state, progressive, size);
}

}  // namespace

// Each picture's two decoders run next to each other.
int main(int argc, char** argv) {
    for (int progressive = 0; progressive < 2; ++progressive) {
        for (int size = 0; size < 3; ++size) {
            benchmark::RegisterBenchmark("BM_ReadJpeg", BM_ReadJpeg)
                ->Args({progressive, size})
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("BM_LibjpegDirect", BM_LibjpegDirect)
                ->Args({progressive, size})
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
