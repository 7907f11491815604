/*
 * Computes a CRC-32 one byte at a time through a 256-entry table chosen by polynomial. A
 * calculator holds only a pointer to the shared table and the running register, which starts at
 * all ones, is carried from one Update to the next and is complemented when read.
 */
#include "Core/CrossPlat/Util/Crc32.h"

#include "Core/CrossPlat/Debug/Assert.h"

namespace QZCore {
namespace Util {

namespace {

struct CrcTable {
    u32 entries[256];
    explicit CrcTable(u32 reflectedPolynomial) {
        for (u32 n = 0; n < 256; ++n) {
            u32 c = n;
            // Eight one-bit steps: a 1 leaving the low end xors in the polynomial, so entry 0
            // stays 0 and entry 128 is the polynomial itself.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ reflectedPolynomial : c >> 1;
            entries[n] = c;
        }
    }
};

// Function-local statics are built exactly once, and a second thread waits until the first has finished.
const u32* KoopmanTable() {
    static const CrcTable table(0xEB31D82Eu);
    return table.entries;
}

const u32* IeeeTable() {
    static const CrcTable table(0xEDB88320u);
    return table.entries;
}

}  // namespace

Crc32::Crc32(Polynomial polynomial) : speedUpTable_(nullptr), crc32_(0xFFFFFFFFu) {
    switch (polynomial) {
        case CRC32_KOOPMAN:
            speedUpTable_ = KoopmanTable();
            break;
        case CRC32_IEEE_802_3:
            speedUpTable_ = IeeeTable();
            break;
    }
    QZ_ASSERT_MSG(speedUpTable_ != nullptr, "Crc32: unknown polynomial %d", static_cast<int>(polynomial));
}

void Crc32::Update(const unsigned char* data, u32 length) {
    u32 crc = crc32_;
    for (u32 i = 0; i < length; ++i) crc = speedUpTable_[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    crc32_ = crc;
}

}  // namespace Util
}  // namespace QZCore
