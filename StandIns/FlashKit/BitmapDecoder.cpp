// Flash kit stand-in: JPEG, PNG and GIF data of bitmap tags decoded into pixels.
#include "FlashKit/BitmapDecoder.h"

#include <cstddef>
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>

namespace GFxKitInternal {

ImageFormat FormatOfImage(const UByte* data, UPInt size) {
    static const UByte kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return ImageFormat::Png;
    // GIF89a, as the format names it, and the GIF87a of older images.
    if (size >= 6 && std::memcmp(data, "GIF8", 4) == 0 && (data[4] == '9' || data[4] == '7') && data[5] == 'a')
        return ImageFormat::Gif;
    return ImageFormat::Jpeg;
}

namespace {

// Copies one JPEG stream's markers up to its first scan, leaving out every SOI and EOI; from the scan on, the rest
// as it is. Fill bytes before a marker go too. Data that is not a marker where one belongs ends the walk there,
// the rest copied as it is: the decoder judges it. True once the scan (or such data) was reached.
bool CopyJpegMarkers(const UByte* p, UPInt n, KVector<UByte>& out) {
    UPInt i = 0;
    while (i < n) {
        if (p[i] != 0xFF) break;
        UPInt j = i + 1;
        while (j < n && p[j] == 0xFF) ++j;
        if (j >= n) return false;  // only fill bytes left
        UByte m = p[j];
        if (m == 0xD8 || m == 0xD9) {  // start or end of image
            i = j + 1;
            continue;
        }
        if ((m >= 0xD0 && m <= 0xD7) || m == 0x01) {  // markers without a segment
            out.push_back(0xFF);
            out.push_back(m);
            i = j + 1;
            continue;
        }
        if (j + 2 >= n) break;
        UPInt length = (UPInt(p[j + 1]) << 8) | p[j + 2];
        if (length < 2 || length > n - (j + 1)) break;
        out.push_back(0xFF);
        out.insert(out.end(), p + j, p + j + 1 + length);
        i = j + 1 + length;
        if (m == 0xDA) break;  // start of scan: the entropy-coded data follows
    }
    out.insert(out.end(), p + i, p + n);
    return i < n;
}

}  // namespace

void JoinJpegStreams(const UByte* tables, UPInt tablesSize, const UByte* image, UPInt imageSize, KVector<UByte>& out) {
    out.reserve(out.size() + tablesSize + imageSize + 2);
    out.push_back(0xFF);
    out.push_back(0xD8);
    if (tablesSize && CopyJpegMarkers(tables, tablesSize, out)) {
        out.insert(out.end(), image, image + imageSize);
        return;
    }
    CopyJpegMarkers(image, imageSize, out);
}

namespace {

bool SizeInRange(UPInt w, UPInt h) { return w > 0 && h > 0 && w <= kMaxBitmapSide && h <= kMaxBitmapSide; }

// ---- JPEG ------------------------------------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegSilent(j_common_ptr, int) {}

// No object with a destructor lives in this function's frame: the decoder's errors jump back into it.
DecodeStatus DecodeJpeg(const UByte* data, UPInt size, BitmapChar& bmp, KVector<UByte>& row, UPInt room) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegSilent;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return DecodeStatus::Bad;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!SizeInRange(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return DecodeStatus::BadSize;
    }
    if (UPInt(info.image_width) * info.image_height * 4 + UPInt(info.image_width) * 3 > room) {
        jpeg_destroy_decompress(&info);
        return DecodeStatus::OverRoom;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    bmp.width = info.output_width;
    bmp.height = info.output_height;
    bmp.pixels.assign(UPInt(bmp.width) * bmp.height, 0xFF000000u);
    row.resize(UPInt(bmp.width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        UByte* rows[1] = {row.data()};
        UInt32 y = info.output_scanline;
        jpeg_read_scanlines(&info, rows, 1);
        for (UInt32 x = 0; x < bmp.width; ++x) {
            const UByte* p = &row[UPInt(x) * info.output_components];
            bmp.pixels[UPInt(y) * bmp.width + x] = 0xFF000000u | (UInt32(p[0]) << 16) | (UInt32(p[1]) << 8) | p[2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return DecodeStatus::Ok;
}

// ---- PNG -------------------------------------------------------------------------------------------------------

struct PngSource {
    const UByte* data;
    UPInt size, pos;
};

void PngRead(png_structp png, png_bytep out, size_t n) {
    PngSource* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > src->size - src->pos) png_error(png, "truncated");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}
void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngSilent(png_structp, png_const_charp) {}

// Each row is decoded as RGBA bytes straight into its place among the pixels (interlaced images pass by pass
// over the same rows), then turned into ARGB words where it lies. No object with a destructor lives in this
// function's frame: libpng's errors jump back into it.
DecodeStatus DecodePng(const UByte* data, UPInt size, BitmapChar& bmp, UPInt room) {
    PngSource src = {data, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngSilent);
    if (!png) return DecodeStatus::Bad;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return DecodeStatus::Bad;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodeStatus::Bad;
    }
    png_set_read_fn(png, &src, PngRead);
    // What the pixels do not need is skipped unread: every chunk but the header, the palette, its transparency,
    // the data and the end (text, colour profiles, unknown chunks); no chunk libpng keeps takes over 1 MiB.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, 1u << 20);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (!SizeInRange(w, h)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodeStatus::BadSize;
    }
    if (UPInt(w) * h * 4 > room) {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodeStatus::OverRoom;
    }
    // Every colour type and depth to 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != UPInt(w) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodeStatus::Bad;
    }
    bmp.width = w;
    bmp.height = h;
    bmp.pixels.assign(UPInt(w) * h, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(&bmp.pixels[UPInt(y) * w]), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    for (UInt32& px : bmp.pixels) {
        const UByte* c = reinterpret_cast<const UByte*>(&px);
        px = (UInt32(c[3]) << 24) | (UInt32(c[0]) << 16) | (UInt32(c[1]) << 8) | c[2];
    }
    return DecodeStatus::Ok;
}

// ---- GIF -------------------------------------------------------------------------------------------------------

struct GifSource {
    const UByte* data;
    UPInt size, pos;
};

int GifRead(GifFileType* gif, GifByteType* out, int n) {
    GifSource* src = static_cast<GifSource*>(gif->UserData);
    UPInt k = n > 0 ? std::min<UPInt>(UPInt(n), src->size - src->pos) : 0;
    std::memcpy(out, src->data + src->pos, k);
    src->pos += k;
    return int(k);
}

class GifFile {
public:
    GifFile(const UByte* data, UPInt size) : src_{data, size, 0} {
        int error = 0;
        gif_ = DGifOpen(&src_, GifRead, &error);
    }
    ~GifFile() {
        int error = 0;
        if (gif_) DGifCloseFile(gif_, &error);
    }
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
    GifFileType* operator->() const { return gif_; }
    explicit operator bool() const { return gif_ != nullptr; }
    GifFileType* get() const { return gif_; }

private:
    GifSource src_;
    GifFileType* gif_ = nullptr;
};

// The first image of the file (the format's GIF bitmaps are still images), on the logical screen, grown to hold
// the image where it reaches beyond; what the image does not cover is transparent, and so is its transparent
// colour.
DecodeStatus DecodeGif(const UByte* data, UPInt size, BitmapChar& bmp, KVector<UByte>& row, UPInt room) {
    GifFile gif(data, size);
    if (!gif) return DecodeStatus::Bad;
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return DecodeStatus::Bad;
        if (type == TERMINATE_RECORD_TYPE) return DecodeStatus::Bad;  // no image
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return DecodeStatus::Bad;
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) transparent = (ext[1] & 0x01) ? ext[4] : -1;
            while (ext) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return DecodeStatus::Bad;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) return DecodeStatus::Bad;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return DecodeStatus::Bad;
        break;
    }
    const GifImageDesc& d = gif->Image;
    if (d.Left < 0 || d.Top < 0 || d.Width < 0 || d.Height < 0) return DecodeStatus::Bad;
    UPInt w = std::max<UPInt>(UPInt(gif->SWidth > 0 ? gif->SWidth : 0), UPInt(d.Left) + UPInt(d.Width));
    UPInt h = std::max<UPInt>(UPInt(gif->SHeight > 0 ? gif->SHeight : 0), UPInt(d.Top) + UPInt(d.Height));
    if (!SizeInRange(w, h)) return DecodeStatus::BadSize;
    if (w * h * 4 + UPInt(d.Width) > room) return DecodeStatus::OverRoom;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) return DecodeStatus::Bad;
    UInt32 colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = 0;
        if (i < map->ColorCount && i != transparent) {
            const GifColorType& c = map->Colors[i];
            colours[i] = 0xFF000000u | (UInt32(c.Red) << 16) | (UInt32(c.Green) << 8) | c.Blue;
        }
    }
    bmp.width = UInt32(w);
    bmp.height = UInt32(h);
    bmp.pixels.assign(w * h, 0);
    row.resize(UPInt(d.Width) ? UPInt(d.Width) : 1);
    // Rows come in the order they are stored: interlaced images in four passes.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
        for (int y = start; y < d.Height; y += step) {
            if (DGifGetLine(gif.get(), row.data(), d.Width) == GIF_ERROR) return DecodeStatus::Bad;
            UInt32* out = &bmp.pixels[(UPInt(d.Top) + UPInt(y)) * w + UPInt(d.Left)];
            for (int x = 0; x < d.Width; ++x) out[x] = colours[row[UPInt(x)]];
        }
    }
    return DecodeStatus::Ok;
}

}  // namespace

DecodeStatus DecodeImage(const UByte* data, UPInt size, BitmapChar& bmp, KVector<UByte>& row, UPInt room) {
    switch (FormatOfImage(data, size)) {
        case ImageFormat::Png: return DecodePng(data, size, bmp, room);
        case ImageFormat::Gif: return DecodeGif(data, size, bmp, row, room);
        case ImageFormat::Jpeg: break;
    }
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return DecodeStatus::Bad;
    return DecodeJpeg(data, size, bmp, row, room);
}

}  // namespace GFxKitInternal
