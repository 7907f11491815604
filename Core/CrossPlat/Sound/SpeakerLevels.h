#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Sound {

// Where a sound goes: one linear intensity (0 silent, 1 full) per speaker of a 7.1 layout and per remote
// speaker. Level sets compare bytewise.
class SpeakerLevels {
public:
    enum SpeakerId {
        FRONT_LEFT = 0,
        FRONT_CENTER = 1,
        FRONT_RIGHT = 2,
        SIDE_LEFT = 3,
        SIDE_RIGHT = 4,
        BACK_LEFT = 5,
        BACK_CENTER = 6,
        BACK_RIGHT = 7,
        LFE = 8,
        CONTROLLER_0 = 9,
        CONTROLLER_1 = 10,
        CONTROLLER_2 = 11,
        CONTROLLER_3 = 12,
        NUM_SPEAKERS = 13,
    };

    enum SpeakerMask {
        MASK_FRONT_LEFT = 0x1,
        MASK_FRONT_CENTER = 0x2,
        MASK_FRONT_RIGHT = 0x4,
        MASK_SIDE_LEFT = 0x8,
        MASK_SIDE_RIGHT = 0x10,
        MASK_BACK_LEFT = 0x20,
        MASK_BACK_CENTER = 0x40,
        MASK_BACK_RIGHT = 0x80,
        MASK_LFE = 0x100,
        MASK_CONTROLLER_0 = 0x200,
        MASK_CONTROLLER_1 = 0x400,
        MASK_CONTROLLER_2 = 0x800,
        MASK_CONTROLLER_3 = 0x1000,
        MASK_MONO = 0x2,
        MASK_STEREO = 0x5,
        MASK_SURROUND = 0x45,
        MASK_QUAD = 0xA5,
        MASK_5_POINT_0 = 0xA7,
        MASK_5_POINT_1 = 0x1A7,
        MASK_7_POINT_0 = 0xBF,
        MASK_7_POINT_1 = 0x1BF,
    };

    struct DownmixMono {
        float m;
    };
    struct DownmixStereo {
        float l, r;
    };
    struct DownmixSurround {
        float fl, fr, s;
    };
    struct DownmixProLogic2 {
        float fl, fr, bl, br;
    };

    SpeakerLevels();

    void SetLevel(u32 speaker, float intensity) { levels_[speaker] = intensity; }
    float GetLevel(u32 speaker) const { return levels_[speaker]; }
    bool operator!=(const SpeakerLevels& other) const;
    bool operator==(const SpeakerLevels& other) const { return !(*this != other); }

    // The fold-downs to the console's output modes; the remote levels never enter them and the mask is not
    // consulted.
    void ToMono(u32 mask, DownmixMono& out) const;
    void ToStereo(u32 mask, DownmixStereo& out) const;
    void ToDolbySurround(u32 mask, DownmixSurround& out) const;
    void ToDolbyProLogic2(u32 mask, DownmixProLogic2& out) const;

private:
    float levels_[NUM_SPEAKERS];
};

// Power decibels of an intensity: 10 log10(x) for x > 0, else -96.
float IntensityToDB(float intensity);

// The shared table of 961 gains (full scale 32767) for -96 dB to 0 dB in steps of 0.1 dB. Built by the first
// accessor ever constructed, read-only afterwards.
class DBToLinear {
public:
    static const u32 kTableSize = 961;

    DBToLinear();
    // index = clamp(trunc(10 * dB) + 960, 0, 960).
    static u32 Index(float dB);
    u16 operator()(float dB) const { return gVolumeTable[Index(dB)]; }
    u16 Entry(u32 index) const { return gVolumeTable[index]; }
    // The gain of a speaker intensity: through IntensityToDB, then the table.
    u16 FromIntensity(float intensity) const { return (*this)(IntensityToDB(intensity)); }

private:
    static u16 gVolumeTable[kTableSize];
    static bool gTableInitialised;
};

}  // namespace Sound
}  // namespace QZCore
