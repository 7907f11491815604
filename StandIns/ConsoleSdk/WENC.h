#pragma once
// Stand-in for the remote-speaker encoder (WENC): an encoder of our own turning 16-bit samples into 4-bit
// adaptive differential codes, two a byte (40 samples into 20 bytes), the first sample in the high half.
#include <cstdint>

// The encoder's state for one remote, kept by the caller between blocks.
typedef struct WENCInfo {
    uint8_t data[32];
} WENCInfo;

// WENCGetEncodeData's flag: the first block of a new playback (the state starts afresh), or a block that
// continues the one before.
#define WENC_FLAG_FIRST 0
#define WENC_FLAG_CONT 1

extern "C" {

// Encodes `samples` samples (an even count) into samples / 2 bytes; returns the bytes written.
int32_t WENCGetEncodeData(WENCInfo* info, uint32_t flag, const int16_t* pcm, int32_t samples, uint8_t* out);

}  // extern "C"

namespace WENCHost {

// The speaker's side: decodes what WENCGetEncodeData made (the same flag, its own state).
void Decode(WENCInfo* info, uint32_t flag, const uint8_t* in, int32_t samples, int16_t* pcm);

}  // namespace WENCHost
