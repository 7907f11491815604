#pragma once
// Fixed-size types of the engine. The console is a 32-bit machine: values it stores or exchanges as
// 32 bits (sizes, ids, flags, colours, stored fields) use u32/s32 here as well.
#include <cstdint>

typedef std::uint8_t u8;
typedef std::uint16_t u16;
typedef std::uint32_t u32;
typedef std::uint64_t u64;
typedef std::int8_t s8;
typedef std::int16_t s16;
typedef std::int32_t s32;
typedef std::int64_t s64;
typedef float f32;
typedef double f64;
