/*
 * Pins down the decibel-to-gain table, the conversion from intensity to a table index, and the
 * weights that fold speaker levels down to fewer channels. Expected values are written out here,
 * so a changed rounding rule or weight shows up as a failure. The table tests go from level to
 * index to 16-bit gain, while the mix tests send one set of levels through the fold-downs.
 */
#include <gtest/gtest.h>

#include "Core/CrossPlat/Sound/SpeakerLevels.h"

using QZCore::Sound::DBToLinear;
using QZCore::Sound::IntensityToDB;
using QZCore::Sound::SpeakerLevels;

namespace {

// Entries are 0.1 dB apart with index 960 at 0 dB, and the gain is 32767 * 10^(dB / 20) cut down
// to a whole number. Index 760 is -20 dB, which gives 3276.7 and so 3276.
TEST(DBToLinear, TellingRowsOfTheGainTable) {
    const DBToLinear table;
    const struct {
        unsigned index;
        u16 gain;
    } rows[] = {{0, 0},      {56, 0},      {57, 1},      {60, 1},      {360, 32},   {660, 1036},
                {760, 3276}, {900, 16422}, {940, 26027}, {959, 32391}, {960, 32767}};
    for (const auto& r : rows) EXPECT_EQ(r.gain, table.Entry(r.index)) << "index " << r.index;
}

TEST(DBToLinear, LevelsAndIntensitiesFindTheirGain) {
    const DBToLinear table;
    // The index is 960 + 10 * dB, rounded and held to 0..960, so -0.05 dB still lands on 960 and
    // -200 dB on 0.
    const struct {
        float dB;
        unsigned index;
    } levels[] = {{0.0f, 960}, {3.0f, 960}, {-0.05f, 960}, {-0.1f, 959}, {-6.0f, 900}, {-96.0f, 0}, {-200.0f, 0}};
    for (const auto& l : levels) EXPECT_EQ(l.index, DBToLinear::Index(l.dB)) << l.dB << " dB";
    const struct {
        float intensity;
        u16 gain;
    } intensities[] = {{1.0f, 32767}, {0.5f, 23197}, {0.25f, 16422}, {0.001f, 1036},
                       {0.0f, 0},     {-1.0f, 0},    {2.0f, 32767}};
    for (const auto& i : intensities) EXPECT_EQ(i.gain, table.FromIntensity(i.intensity)) << i.intensity;
    EXPECT_FLOAT_EQ(-3.0103f, IntensityToDB(0.5f));
    EXPECT_EQ(-96.0f, IntensityToDB(0.0f));
    // Half intensity is 10 * log10(0.5) = -3.0103 dB, which gives 929.9 and rounds to 930.
    EXPECT_EQ(930u, DBToLinear::Index(IntensityToDB(0.5f)));
}

TEST(SpeakerLevels, CompareBytewiseAcrossEveryLevel) {
    SpeakerLevels a, b;
    EXPECT_FALSE(a != b);
    for (u32 id = 0; id < SpeakerLevels::NUM_SPEAKERS; ++id) {
        SpeakerLevels c;
        c.SetLevel(id, 0.5f);
        EXPECT_TRUE(c != a) << "speaker " << id;
        EXPECT_EQ(0.5f, c.GetLevel(id));
    }
}

// The four fold-downs of one level set each (remote levels never enter them).
TEST(SpeakerLevels, DownMixes) {
    SpeakerLevels s;
    // The last four ones are the remote levels; adding them would push the mono sum past its
    // expected 4.1375.
    const float values[13] = {1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.75f, 0.375f, 0.875f, 0.2f, 1, 1, 1, 1};
    for (u32 id = 0; id < 13; ++id) s.SetLevel(id, values[id]);
    const float FL = 1.0f, FC = 0.5f, FR = 0.25f, SL = 0.125f, SR = 0.0625f, BL = 0.75f, BC = 0.375f, BR = 0.875f,
                SUB = 0.2f;
    SpeakerLevels::DownmixMono m;
    s.ToMono(0, m);
    EXPECT_FLOAT_EQ(FL + FC + FR + BL + BC + BR + SL + SR + SUB, m.m);
    SpeakerLevels::DownmixStereo st;
    s.ToStereo(0, st);
    const float c = 0.5f * (FC + BC + SUB);
    EXPECT_FLOAT_EQ(FL + SL + BL + c, st.l);
    EXPECT_FLOAT_EQ(FR + SR + BR + c, st.r);
    SpeakerLevels::DownmixSurround su;
    s.ToDolbySurround(0, su);
    EXPECT_FLOAT_EQ(FL + 0.5f * (FC + SL + SUB), su.fl);
    EXPECT_FLOAT_EQ(FR + 0.5f * (FC + SR + SUB), su.fr);
    EXPECT_FLOAT_EQ(0.5f * (BL + BC + BR) + 0.25f * (SL + SR), su.s);
    SpeakerLevels::DownmixProLogic2 p;
    s.ToDolbyProLogic2(0, p);
    EXPECT_FLOAT_EQ(su.fl, p.fl);
    EXPECT_FLOAT_EQ(su.fr, p.fr);
    // The two back channels together carry twice the single surround channel: 1.0234375 +
    // 1.0703125 = 2 * 1.046875.
    EXPECT_FLOAT_EQ(0.75f * BL + 0.25f * BR + 0.5f * BC + 0.375f * SL + 0.125f * SR, p.bl);
    EXPECT_FLOAT_EQ(0.25f * BL + 0.75f * BR + 0.5f * BC + 0.125f * SL + 0.375f * SR, p.br);

    SpeakerLevels front;
    front.SetLevel(SpeakerLevels::FRONT_LEFT, 1);
    front.SetLevel(SpeakerLevels::FRONT_RIGHT, 1);
    front.ToStereo(SpeakerLevels::MASK_STEREO, st);
    EXPECT_EQ(1.0f, st.l);
    EXPECT_EQ(1.0f, st.r);
    SpeakerLevels centre;
    centre.SetLevel(SpeakerLevels::FRONT_CENTER, 1);
    centre.ToStereo(SpeakerLevels::MASK_MONO, st);
    EXPECT_EQ(0.5f, st.l);
    EXPECT_EQ(0.5f, st.r);
}

}  // namespace
