#pragma once
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Graphics {

class IBitmap;

// Decoded pixels: format 1 is 3-byte RGB (what the JPEG decoder makes), format 0 4-byte RGBA.
class Image {
public:
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Decodes a JPEG file held in memory into RGB. Returns null for data libjpeg refuses (corrupt files,
    // colour spaces other than RGB-convertible YCbCr, RGB and grayscale) and for images too large to hold.
    static Image* ReadJpeg(unsigned char* data, u32 fileSize, void* unused);
    // Copies the pixels into a bitmap through its lock (the bitmap takes packed rows of pitch bytes).
    void ToBitmap(IBitmap* bitmap) const;

    u32 GetWidth() const { return width_; }
    u32 GetHeight() const { return height_; }
    u32 GetPitch() const { return pitch_; }
    u32 GetDataSize() const { return dataSize_; }
    u32 GetFormat() const { return format_; }
    const u8* GetData() const { return data_; }
    // The corrupt-data warnings libjpeg gave while decoding (a truncated file gives "Premature end of JPEG
    // file", data zeroed inside "Corrupt JPEG data: ..."): the picture is then partly made up. The first one's
    // text, empty when there was none.
    u32 GetWarnings() const { return warnings_; }
    const std::string& GetFirstWarning() const { return firstWarning_; }

private:
    Image() : width_(0), height_(0), data_(nullptr), dataSize_(0), pitch_(0), format_(1), warnings_(0) {}

    u32 width_;
    u32 height_;
    u8* data_;
    u32 dataSize_;
    u32 pitch_;
    u32 format_;
    u32 warnings_;
    std::string firstWarning_;
};

}  // namespace Graphics
}  // namespace QZCore
