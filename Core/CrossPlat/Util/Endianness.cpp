/*
 * Finds the machine's byte order by reading four known characters as one word.
 */
#include "Core/CrossPlat/Util/Endianness.h"

#include <cstring>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Util {
namespace Endianness {

namespace {
u32 ReadMarker() {
    const char marker[4] = {'0', '1', '2', '3'};
    u32 word;
    std::memcpy(&word, marker, sizeof(word));
    return word;
}
}  // namespace

// The characters are 0x30 to 0x33 in memory order, so a big-endian machine reads 0x30313233.
bool IsBigEndian = (ReadMarker() == 0x30313233u);
bool IsLittleEndian = (ReadMarker() == 0x33323130u);

}  // namespace Endianness
}  // namespace Util
}  // namespace QZCore
