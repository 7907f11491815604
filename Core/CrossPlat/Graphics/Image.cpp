#include "Core/CrossPlat/Graphics/Image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/Graphics/QZjmemsrc.h"
#include "Core/CrossPlat/Memory/OperatorNew.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Thread/Mutex.h"

namespace QZCore {
namespace Graphics {

namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    u32 warnings;
    char firstWarning[JMSG_LENGTH_MAX];
};

// libjpeg's error exit must not return: leave the decode through the jump set up by ReadJpeg.
void JpegErrorExit(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    std::memset(message, 0, sizeof(message));
    (*cinfo->err->format_message)(cinfo, message);
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// A warning (level -1) is libjpeg's word for corrupt data it decoded past; traces (0 and up) are not counted.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    JpegError* error = reinterpret_cast<JpegError*>(cinfo->err);
    if (error->warnings++ == 0) (*cinfo->err->format_message)(cinfo, error->firstWarning);
}

// The largest block new[] can have now: the largest free block among the heaps of its policy (the host's
// memory before the engine's heaps are up, bounded by 2 GiB). A picture whose pixels need more cannot be
// held: it is refused, where the allocation would end on the out-of-memory fatal screen.
u64 LargestBlockForNew() {
    const u64 kHostBound = 0x7FFFFFFFu;
    const Memory::Policy* policy = Memory::GetOperatorNewPolicy();
    if (policy == nullptr) return kHostBound;
    u64 largest = 0;
    for (u32 i = 0; i < policy->GetNumAllocators(); ++i) {
        const Memory::IAllocator* allocator = policy->GetAllocator(i);
        Thread::Mutex* mutex = allocator->GetMutex();
        if (mutex) mutex->Lock();
        const u64 block = allocator->GetLargestFreeBlock();
        if (mutex) mutex->Unlock();
        if (block > largest) largest = block;
    }
    return largest < kHostBound ? largest : kHostBound;
}

}  // namespace

Image::~Image() { delete[] data_; }

Image* Image::ReadJpeg(unsigned char* data, u32 fileSize, void*) {
    if (!data || fileSize == 0) return nullptr;
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegEmitMessage;
    err.warnings = 0;
    err.firstWarning[0] = '\0';
    // Everything the jump may cross is set up before it and read through volatile pointers after it.
    Image* volatile image = nullptr;
    JSAMPROW* volatile rows = nullptr;
    jpeg_create_decompress(&cinfo);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete[] rows;
        delete image;
        return nullptr;
    }
    QZjpeg_mem_src(&cinfo, data, fileSize);
    // libjpeg's own working memory (whole-picture buffers of progressive files) stays within what the heaps
    // could give the pixels; beyond that it stops with its "no backing store" error.
    const u64 room = LargestBlockForNew();
    cinfo.mem->max_memory_to_use = static_cast<long>(room);
    jpeg_read_header(&cinfo, TRUE);
    // Only pictures libjpeg can hand out as RGB: a CMYK or YCCK file is refused.
    if (cinfo.jpeg_color_space != JCS_YCbCr && cinfo.jpeg_color_space != JCS_RGB &&
        cinfo.jpeg_color_space != JCS_GRAYSCALE) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const u64 rowBytes = static_cast<u64>(cinfo.output_width) * cinfo.output_components;
    const u64 dataSize = rowBytes * cinfo.output_height;
    if (cinfo.output_components != 3 || rowBytes == 0 || dataSize > room ||
        u64(cinfo.output_height) * sizeof(JSAMPROW) > room) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    image = new Image();
    image->width_ = cinfo.output_width;
    image->height_ = cinfo.output_height;
    image->pitch_ = static_cast<u32>(rowBytes);
    image->dataSize_ = static_cast<u32>(dataSize);
    image->format_ = 1;
    image->data_ = new u8[static_cast<size_t>(dataSize)];
    rows = new JSAMPROW[cinfo.output_height];
    for (u32 i = 0; i < cinfo.output_height; ++i) rows[i] = image->data_ + static_cast<size_t>(i) * rowBytes;
    // As many rows a call as the decoder can hand out.
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, &rows[cinfo.output_scanline], cinfo.output_height - cinfo.output_scanline);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    delete[] rows;
    image->warnings_ = err.warnings;
    image->firstWarning_ = err.firstWarning;
    return image;
}

void Image::ToBitmap(IBitmap* bitmap) const {
    if (!bitmap) return;
    BufferDef def;
    def.width = width_;
    def.height = height_;
    def.pitch = pitch_;
    def.bpp = format_ == 1 ? 3 : (format_ == 0 ? 4 : 0);
    def.alpha_index = format_ == 0 ? 0 : -1;
    def.red_index = 1;
    def.green_index = 2;
    def.blue_index = 3;
    def.flags = 0;
    bitmap->Lock(LockMode_WriteNew);
    bitmap->FromBuffer(data_, def);
    bitmap->Unlock();
}

}  // namespace Graphics
}  // namespace QZCore
