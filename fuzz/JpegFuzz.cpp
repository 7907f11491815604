// JPEG pictures decoded from memory, as the image cache decodes track covers and backdrops.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// libjpeg's header needs size_t and FILE first.
#include <jpeglib.h>

#include "Core/CrossPlat/Graphics/Image.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Run(const uint8_t* data, size_t size) {
    // The decoder reads the bytes in place: a copy of exactly the input's size, so a read past it is seen.
    std::vector<unsigned char> bytes(data, data + size);
    QZCore::Graphics::Image* image =
        QZCore::Graphics::Image::ReadJpeg(bytes.empty() ? nullptr : bytes.data(), static_cast<u32>(bytes.size()), nullptr);
    if (image == nullptr) return;
    // Every pixel is there to be read.
    unsigned sum = 0;
    const u8* pixels = image->GetData();
    for (u32 i = 0; i < image->GetDataSize(); i += 61) sum += pixels[i];
    if (image->GetDataSize() > 0) sum += pixels[image->GetDataSize() - 1];
    (void)sum;
    delete image;
}

// Small pictures of each kind the encoder makes: colour and grey, baseline and progressive, with restart
// markers, of sizes that leave partial blocks.
void WriteSeeds(const std::string& folder) {
    struct Kind {
        const char* name;
        int width, height, components;
        bool progressive;
        int restartRows;
        int quality;
    } kinds[] = {
        {"rgb-baseline", 17, 9, 3, false, 0, 90},
        {"rgb-progressive", 33, 20, 3, true, 0, 75},
        {"grey", 16, 16, 1, false, 1, 50},
        {"rgb-restart", 40, 24, 3, false, 1, 95},
    };
    for (const Kind& k : kinds) {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        unsigned char* out = nullptr;
        unsigned long outSize = 0;
        jpeg_mem_dest(&cinfo, &out, &outSize);
        cinfo.image_width = k.width;
        cinfo.image_height = k.height;
        cinfo.input_components = k.components;
        cinfo.in_color_space = k.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, k.quality, TRUE);
        if (k.progressive) jpeg_simple_progression(&cinfo);
        cinfo.restart_in_rows = k.restartRows;
        jpeg_start_compress(&cinfo, TRUE);
        std::vector<unsigned char> row(static_cast<size_t>(k.width * k.components));
        while (cinfo.next_scanline < cinfo.image_height) {
            for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(i * 7 + cinfo.next_scanline * 13);
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&cinfo, rows, 1);
        }
        jpeg_finish_compress(&cinfo);
        Fuzz::WriteFile(folder + "/" + k.name + ".jpg", out, outSize);
        jpeg_destroy_compress(&cinfo);
        free(out);
    }
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, WriteSeeds, "")
