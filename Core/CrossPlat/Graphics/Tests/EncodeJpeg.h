#pragma once
// Synthetic JPEG pictures encoded with libjpeg's own compressor, for the tests and the fuzz seeds.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace TestSupport {

enum JpegKind { JPEG_BASELINE, JPEG_PROGRESSIVE, JPEG_GRAYSCALE, JPEG_CMYK };

// A checkered gradient of the given size; `restartRows` puts a restart marker every so many rows of blocks.
inline std::vector<unsigned char> EncodeJpeg(JpegKind kind, int width, int height, int quality = 85,
                                             int restartRows = 0) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = width;
    c.image_height = height;
    c.input_components = kind == JPEG_GRAYSCALE ? 1 : (kind == JPEG_CMYK ? 4 : 3);
    c.in_color_space = kind == JPEG_GRAYSCALE ? JCS_GRAYSCALE : (kind == JPEG_CMYK ? JCS_CMYK : JCS_RGB);
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (kind == JPEG_PROGRESSIVE) jpeg_simple_progression(&c);
    c.restart_in_rows = restartRows;
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(width * c.input_components);
    while (c.next_scanline < c.image_height) {
        const int y = c.next_scanline;
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < c.input_components; ++k)
                row[x * c.input_components + k] =
                    static_cast<unsigned char>((x * 7 + y * 3 + k * 60 + ((x / 8 + y / 8) % 2) * 90) & 0xFF);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<unsigned char> bytes(out, out + outSize);
    std::free(out);
    return bytes;
}

}  // namespace TestSupport
