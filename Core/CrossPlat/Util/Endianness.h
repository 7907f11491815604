#pragma once

namespace QZCore {
namespace Util {
namespace Endianness {

// The machine's byte order, found at static initialisation. Read them only from running code (not from
// another static initialiser).
extern bool IsBigEndian;
extern bool IsLittleEndian;

}  // namespace Endianness
}  // namespace Util
}  // namespace QZCore
