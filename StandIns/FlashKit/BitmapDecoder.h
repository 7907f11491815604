#pragma once
// Flash kit stand-in: the image data of a movie's bitmap tags decoded into a bitmap's pixels. DefineBits,
// DefineBitsJPEG2 and DefineBitsJPEG3 hold JPEG data; the last two may hold PNG or GIF data instead, told apart
// by their first bytes. JPEG goes through libjpeg, PNG through libpng, GIF through giflib.
#include "FlashKit/GFxPlayerImpl.h"

namespace GFxKitInternal {

enum class ImageFormat { Jpeg, Png, Gif };

// The format of a tag's image data: PNG and GIF by their signatures, JPEG otherwise.
ImageFormat FormatOfImage(const UByte* data, UPInt size);

// The JPEG data of a tag, or of JPEGTables and a DefineBits together, as one stream libjpeg reads: every start
// and end of image marker before the image's first scan goes and one start of image leads. So tables and image
// written as two streams (SOI tables EOI SOI image EOI, in one tag or in two), and the stray EOI SOI older files
// put in front, read as the one image they are. Appends to `out`, which it leaves no longer than the input and
// two bytes.
void JoinJpegStreams(const UByte* tables, UPInt tablesSize, const UByte* image, UPInt imageSize, KVector<UByte>& out);

// What decoding gave: the pixels, bad data, a size beyond kMaxBitmapSide, or pixels beyond the room allowed.
enum class DecodeStatus { Ok, Bad, BadSize, OverRoom };

// Decodes image data into `bmp` (its size and ARGB pixels, straight alpha). Its pixels and the decoder's working
// row in `row` take at most `room` bytes of the kit's heap: beyond that, or beyond kMaxBitmapSide a side, nothing
// is made. A JPEG is opaque; PNG and GIF keep their own transparency.
DecodeStatus DecodeImage(const UByte* data, UPInt size, BitmapChar& bmp, KVector<UByte>& row, UPInt room);

}  // namespace GFxKitInternal
