#pragma once
// libjpeg source manager over a caller's buffer. Named apart from the library's own jpeg_mem_src, which
// the system's libjpeg also exports.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace QZCore {
namespace Graphics {

// Installs the memory source on a decompressor. A file that ends early is completed with an end-of-image
// marker after a "Premature end of JPEG file" warning.
void QZjpeg_mem_src(j_decompress_ptr cinfo, const unsigned char* buffer, size_t size);

}  // namespace Graphics
}  // namespace QZCore
