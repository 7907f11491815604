#pragma once
// Layout of the packed archive "data.pak": shared by the archive file system and the packer tool.
//
// Header (72 bytes at offset 0): isBigEndian (1 byte), 7 unused bytes, the 64-bit signature, the size of
// the directory area (header, every child table and every name), the number of files, and the root entry.
// Entry (48 bytes): data start, length, compressed length (64-bit each), number of directories among the
// children, number of children, offset of the child table, offset of the name (32-bit each, offsets from
// the start of the file, 0 = none), flags, 7 unused bytes. A child table lists the directories first, then
// the files, each group sorted by lower-case name in byte order.
#include "Core/CrossPlat/Util/Endianness.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace File {
namespace PakFormat {

const u64 kSignature = 0x00000003014B4150ull;

const u32 kHeaderSize = 72;
const u32 kEntrySize = 48;

// Header fields.
const u32 kIsBigEndianField = 0;
const u32 kSignatureField = 8;
const u32 kTotalHeaderSizeField = 16;
const u32 kNumFilesField = 20;
const u32 kRootField = 24;

// Entry fields.
const u32 kStartOffsetField = 0;
const u32 kLengthField = 8;
const u32 kCompressedLengthField = 16;
const u32 kNDirField = 24;
const u32 kNEntriesField = 28;
const u32 kPEntriesField = 32;
const u32 kNameField = 36;
const u32 kFlagsField = 40;

const u8 kFlagDirectory = 0x02;
const u8 kFlagCompressed = 0x04;

// Fields in the archive's own byte order.
using Util::Endianness::Read32;
using Util::Endianness::Read64;
using Util::Endianness::Write32;
using Util::Endianness::Write64;
inline u32 Get32(const u8* p, bool bigEndian) { return Read32(p, bigEndian); }
inline u64 Get64(const u8* p, bool bigEndian) { return Read64(p, bigEndian); }
inline void Put32(u8* p, u32 v, bool bigEndian) { Write32(p, v, bigEndian); }
inline void Put64(u8* p, u64 v, bool bigEndian) { Write64(p, v, bigEndian); }

}  // namespace PakFormat
}  // namespace File
}  // namespace QZCore
