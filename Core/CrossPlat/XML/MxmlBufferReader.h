#pragma once
// The character reader behind the buffer loaders: one Unicode code point per call from a byte buffer.
// Only the loaders (and their tests) use it.
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace XML {

// The reader's position: the next unread byte and how many bytes are left.
struct buf_info {
    const char* ptr;
    s32 len;
};

// Values of the encoding state. A load starts in UTF-8; a byte order mark switches to UTF-16.
enum {
    kEncodingUtf8 = 0,
    kEncodingUtf16BigEndian = 1,
    kEncodingUtf16LittleEndian = 2,
};

const int kEndOfInput = -1;  // Mini-XML's EOF

// Returns the next code point, or kEndOfInput at the end of the buffer, at a control character that XML
// forbids (reported through Mini-XML's error function), or at a malformed or truncated sequence (silently).
// U+FEFF is never returned: byte order marks are skipped wherever they stand. Never reads past `len`.
int mxml_buffer_getc(buf_info* buf, int* encoding);

}  // namespace XML
}  // namespace QZCore
