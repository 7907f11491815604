#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Util {

// Table-driven reflected CRC-32 (least significant bit first). Make one calculator per value: Update may
// go on after GetValue, but there is no reset. Tables are built once per polynomial, on first use, safely
// from any thread, and shared by every calculator of that polynomial.
class Crc32 {
public:
    enum Polynomial {
        CRC32_KOOPMAN = 0,     // reflected 0xEB31D82E
        CRC32_IEEE_802_3 = 1,  // reflected 0xEDB88320
    };

    // Any other selector is a programming error and stops on a fatal assertion.
    explicit Crc32(Polynomial polynomial);

    void Update(const unsigned char* data, u32 length);
    // The complement of the running value: 0 for no bytes.
    u32 GetValue() const { return ~crc32_; }

private:
    const u32* speedUpTable_;
    u32 crc32_;
};

}  // namespace Util
}  // namespace QZCore
