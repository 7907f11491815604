// The remote-speaker encoder stand-in: adaptive differential coding with 4-bit codes and a step size that
// follows the signal (89 steps, growing about 10% each).
#include "ConsoleSdk/WENC.h"

#include <cstring>

namespace {

// Encode picks a 4-bit code for a sample against the running prediction, then moves that
// prediction with Apply, the same routine Decode runs on each code, so both ends follow one path.
// Between blocks the state rests in the caller's WENCInfo, read by Load and written back by Store.
// The blocks of a playback must therefore be coded in order, with a separate record for each end.
const int16_t kSteps[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
                            25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
                            88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
                            307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
                            1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
                            3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
                            12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by a code's low three bits: sizes 0 to 3 move one step down, 4 to 7 move two to eight
// up.
const int8_t kIndexMove[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

struct State {
    int32_t predicted;
    int32_t index;
};

// With a flag other than WENC_FLAG_FIRST the record must hold what Store left, since its index
// goes into kSteps as it is.
State Load(const WENCInfo* info, uint32_t flag) {
    State s = {0, 0};
    if (flag != WENC_FLAG_FIRST) std::memcpy(&s, info->data, sizeof(s));
    return s;
}

void Store(WENCInfo* info, const State& s) {
    std::memset(info->data, 0, sizeof(info->data));
    std::memcpy(info->data, &s, sizeof(s));
}

// Applies one code to the state (what both ends do) and returns the new sample.
int32_t Apply(State& s, uint8_t code) {
    const int32_t step = kSteps[s.index];
    int32_t diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    s.predicted += (code & 8) ? -diff : diff;
    // Keeps the prediction within 16 bits, so Decode's cast loses nothing.
    if (s.predicted > 32767) s.predicted = 32767;
    if (s.predicted < -32768) s.predicted = -32768;
    s.index += kIndexMove[code & 7];
    // Keeps the index within kSteps for the next lookup.
    if (s.index < 0) s.index = 0;
    if (s.index > 88) s.index = 88;
    return s.predicted;
}

// Takes a step, a half and a quarter off the difference in turn. From a fresh state (step 7),
// sample 100 gives code 7; Apply then predicts 0 + 7 + 3 + 1 = 11 and moves the index to 8, step
// 16.
uint8_t Encode(State& s, int16_t sample) {
    const int32_t step = kSteps[s.index];
    int32_t diff = sample - s.predicted;
    uint8_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    if (diff >= step) {
        code |= 4;
        diff -= step;
    }
    if (diff >= step >> 1) {
        code |= 2;
        diff -= step >> 1;
    }
    if (diff >= step >> 2) code |= 1;
    Apply(s, code);
    return code;
}

}  // namespace

extern "C" {

int32_t WENCGetEncodeData(WENCInfo* info, uint32_t flag, const int16_t* pcm, int32_t samples, uint8_t* out) {
    State s = Load(info, flag);
    const int32_t bytes = samples / 2;
    for (int32_t i = 0; i < bytes; ++i) {
        const uint8_t hi = Encode(s, pcm[2 * i]);
        const uint8_t lo = Encode(s, pcm[2 * i + 1]);
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    Store(info, s);
    return bytes;
}

}  // extern "C"

namespace WENCHost {

void Decode(WENCInfo* info, uint32_t flag, const uint8_t* in, int32_t samples, int16_t* pcm) {
    State s = Load(info, flag);
    for (int32_t i = 0; i < samples; ++i) {
        const uint8_t code = (i & 1) ? (in[i / 2] & 0x0F) : (in[i / 2] >> 4);
        pcm[i] = static_cast<int16_t>(Apply(s, code));
    }
    Store(info, s);
}

}  // namespace WENCHost
