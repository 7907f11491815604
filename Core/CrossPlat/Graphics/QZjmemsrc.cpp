/*
 * Feeds libjpeg from one block of memory that is handed over whole, so the decoder asks for more
 * input only once the data has run out. At that point a made-up end marker is supplied, and
 * decoding finishes with a warning.
 */
#include "Core/CrossPlat/Graphics/QZjmemsrc.h"

#include <jerror.h>

namespace QZCore {
namespace Graphics {

namespace {

const JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

void UseFakeEoi(j_decompress_ptr cinfo) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = kFakeEoi;
    cinfo->src->bytes_in_buffer = 2;
}

// TRUE tells libjpeg that bytes are available; FALSE would suspend the decode instead.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    UseFakeEoi(cinfo);
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long numBytes) {
    if (numBytes <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    // A skip ending exactly at the end counts too: with 10 bytes left, skipping 10 leaves nothing
    // to read.
    if (static_cast<size_t>(numBytes) >= src->bytes_in_buffer) {
        UseFakeEoi(cinfo);
        return;
    }
    src->next_input_byte += numBytes;
    src->bytes_in_buffer -= static_cast<size_t>(numBytes);
}

}  // namespace

void QZjpeg_mem_src(j_decompress_ptr cinfo, const unsigned char* buffer, size_t size) {
    // The permanent pool lasts as long as the decompressor, so a second call on it reuses the
    // manager.
    if (!cinfo->src) {
        cinfo->src = static_cast<jpeg_source_mgr*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    }
    jpeg_source_mgr* src = cinfo->src;
    src->init_source = InitSource;
    src->fill_input_buffer = FillInputBuffer;
    src->skip_input_data = SkipInputData;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = TermSource;
    src->bytes_in_buffer = size;
    src->next_input_byte = buffer;
}

}  // namespace Graphics
}  // namespace QZCore
