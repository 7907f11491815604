#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Util {
namespace Endianness {

// The machine's byte order, found at static initialisation. Read them only from running code (not from
// another static initialiser).
extern bool IsBigEndian;
extern bool IsLittleEndian;

// Words stored in a given byte order, whatever the machine's: stored files keep the console's (big-endian),
// the archive names its own.
inline u32 Read32(const u8* p, bool bigEndian) {
    return bigEndian ? (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3])
                     : (u32(p[3]) << 24) | (u32(p[2]) << 16) | (u32(p[1]) << 8) | u32(p[0]);
}

inline u64 Read64(const u8* p, bool bigEndian) {
    const u64 a = Read32(p, bigEndian);
    const u64 b = Read32(p + 4, bigEndian);
    return bigEndian ? (a << 32) | b : (b << 32) | a;
}

inline void Write32(u8* p, u32 v, bool bigEndian) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (bigEndian ? 24 - 8 * i : 8 * i));
}

inline void Write64(u8* p, u64 v, bool bigEndian) {
    Write32(p, static_cast<u32>(bigEndian ? v >> 32 : v), bigEndian);
    Write32(p + 4, static_cast<u32>(bigEndian ? v : v >> 32), bigEndian);
}

inline u16 ReadBig16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }
inline u32 ReadBig32(const u8* p) { return Read32(p, true); }
inline void WriteBig32(u8* p, u32 v) { Write32(p, v, true); }

}  // namespace Endianness
}  // namespace Util
}  // namespace QZCore
