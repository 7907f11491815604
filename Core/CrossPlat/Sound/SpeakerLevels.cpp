/*
 * Folds a sound's per-speaker levels down to fewer outputs and turns intensities into 16-bit
 * gains. The fold-downs are fixed weighted sums without clamping, so loud sets can exceed 1. Gains
 * go from intensity to decibels, then to a table index, then to the table entry.
 */
#include "Core/CrossPlat/Sound/SpeakerLevels.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace QZCore {
namespace Sound {

SpeakerLevels::SpeakerLevels() {
    for (float& level : levels_) level = 0.0f;
}

// Because bytes are compared, 0.0 and -0.0 count as different.
bool SpeakerLevels::operator!=(const SpeakerLevels& other) const {
    return std::memcmp(levels_, other.levels_, sizeof(levels_)) != 0;
}

void SpeakerLevels::ToMono(u32, DownmixMono& out) const {
    const float* v = levels_;
    out.m = v[FRONT_LEFT] + v[FRONT_CENTER] + v[FRONT_RIGHT] + v[BACK_LEFT] + v[BACK_CENTER] + v[BACK_RIGHT] +
            v[SIDE_LEFT] + v[SIDE_RIGHT] + v[LFE];
}

// A front centre level of 1 gives 0.5 on each side.
void SpeakerLevels::ToStereo(u32, DownmixStereo& out) const {
    const float* v = levels_;
    const float c = 0.5f * (v[FRONT_CENTER] + v[BACK_CENTER] + v[LFE]);
    out.l = v[FRONT_LEFT] + v[SIDE_LEFT] + v[BACK_LEFT] + c;
    out.r = v[FRONT_RIGHT] + v[SIDE_RIGHT] + v[BACK_RIGHT] + c;
}

void SpeakerLevels::ToDolbySurround(u32, DownmixSurround& out) const {
    const float* v = levels_;
    out.fl = v[FRONT_LEFT] + 0.5f * (v[FRONT_CENTER] + v[SIDE_LEFT] + v[LFE]);
    out.fr = v[FRONT_RIGHT] + 0.5f * (v[FRONT_CENTER] + v[SIDE_RIGHT] + v[LFE]);
    out.s = 0.5f * (v[BACK_LEFT] + v[BACK_CENTER] + v[BACK_RIGHT]) + 0.25f * (v[SIDE_LEFT] + v[SIDE_RIGHT]);
}

// The weights of each of the nine speakers add up to 1: side left splits into 0.5 front left,
// 0.375 back left and 0.125 back right.
void SpeakerLevels::ToDolbyProLogic2(u32, DownmixProLogic2& out) const {
    const float* v = levels_;
    out.fl = v[FRONT_LEFT] + 0.5f * (v[FRONT_CENTER] + v[SIDE_LEFT] + v[LFE]);
    out.fr = v[FRONT_RIGHT] + 0.5f * (v[FRONT_CENTER] + v[SIDE_RIGHT] + v[LFE]);
    out.bl = 0.75f * v[BACK_LEFT] + 0.25f * v[BACK_RIGHT] + 0.5f * v[BACK_CENTER] + 0.375f * v[SIDE_LEFT] +
             0.125f * v[SIDE_RIGHT];
    out.br = 0.25f * v[BACK_LEFT] + 0.75f * v[BACK_RIGHT] + 0.5f * v[BACK_CENTER] + 0.125f * v[SIDE_LEFT] +
             0.375f * v[SIDE_RIGHT];
}

float IntensityToDB(float intensity) {
    // Very small intensities give less than -96 (1e-12 gives -120); Index clamps them to entry 0.
    if (intensity > 0.0f) return static_cast<float>(10.0 * std::log10(static_cast<double>(intensity)));
    return -96.0f;
}

u16 DBToLinear::gVolumeTable[DBToLinear::kTableSize];
bool DBToLinear::gTableInitialised = false;

namespace {
std::once_flag gTableOnce;
}

DBToLinear::DBToLinear() {
    // The first construction builds the table (voice channels are made on several threads).
    std::call_once(gTableOnce, [] {
        gVolumeTable[0] = 0;
        for (u32 i = 1; i < kTableSize; ++i) {
            // The exponent is dB / 20. Entry 900 stands for -6 dB: the exponent is -0.3 and the
            // gain 16422. The signed cast matters, as i - 960 would wrap in unsigned arithmetic.
            const float e = 0.005f * static_cast<float>(static_cast<s32>(i) - 960);
            const float g = static_cast<float>(std::pow(10.0, static_cast<double>(e)));
            gVolumeTable[i] = static_cast<u16>(32767.0f * g);
        }
        gTableInitialised = true;
    });
}

u32 DBToLinear::Index(float dB) {
    // Truncated towards zero; levels far outside the table clamp before the conversion to an integer.
    const float tenths = 10.0f * dB;
    // Written as a negated comparison so that NaN also lands on entry 0. Otherwise -0.25 dB
    // becomes -2.5, truncates to -2 and gives index 958.
    if (!(tenths > -960.0f)) return 0;
    if (tenths >= 0.0f) return kTableSize - 1;
    const s32 index = static_cast<s32>(tenths) + 960;
    return static_cast<u32>(index < 0 ? 0 : index);
}

}  // namespace Sound
}  // namespace QZCore
