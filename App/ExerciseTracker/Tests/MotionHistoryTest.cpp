// The motion history: ring and average sizes, derived values, tilt angles, orientation and the board.
#include <gtest/gtest.h>

#include <cmath>

#include "App/ExerciseTracker/TrackerHistory.h"

namespace {

using InputTracker::TrackerHistory;
using InputTracker::VarId;
using Vec3 = QZCore::Math::Vector3<float>;
using Vec2 = QZCore::Math::Vector2<float>;

const float kPi = 3.1415927f;

// Pushes one sample with the vision arguments zero or null, which AddInputs ignores here. One call
// advances both the remote and the board history, so the same numBack names the same moment in
// each.
void Add(TrackerHistory& h, const Vec3& accel, const Vec3& angvel = Vec3(0, 0, 0), float weight = 0.0f,
         const Vec2& cob = Vec2(0, 0)) {
    h.AddInputs(accel, angvel, weight, cob, Vec3(0, 0, 0), nullptr, 0, nullptr);
}

// The ring holds length times rate entries, 60 x 25 = 1500, and the averaging windows come from
// the rate too: 0.1 s is 2.5 samples, cut to 2, 0.2 s is 5 and 1 s is 25. The sums are divided by
// the full window even while it is still filling, which is why a single sample shows up as a
// fraction.
TEST(MotionHistoryTest, RingAndAverageSizesAtTwentyFiveSamplesASecond) {
    TrackerHistory h(60.0f, 25.0f, 0.0f);
    const InputTracker::WiiRemoteHistory& remote = h.GetWiiRemoteHistory();
    const InputTracker::BalanceBoardHistory& board = h.GetBalanceBoardHistory();
    EXPECT_EQ(1500u, remote.GetHistorySize());
    EXPECT_EQ(1500u, board.GetHistorySize());

    // One sample of (1, 0, 0) into averages that start at zero: 1/2 over 0.1 s, 1/5 over 0.2 s; the board's
    // weight 1/2 over 0.1 s and 1/25 over a second.
    Add(h, Vec3(1, 0, 0), Vec3(0, 0, 0), 1.0f, Vec2(0.5f, 0));
    const InputTracker::WiiRemoteHistory::Entry* e = remote.GetPastEntry(0);
    EXPECT_FLOAT_EQ(1.0f, e->curr.accel.x);
    EXPECT_FLOAT_EQ(0.5f, e->ave01.accel.x);
    EXPECT_FLOAT_EQ(0.2f, e->ave02.accel.x);
    EXPECT_FLOAT_EQ(0.5f, board.GetPastEntry(0)->ave01.weight);
    EXPECT_FLOAT_EQ(0.04f, board.GetPastEntry(0)->ave1.weight);
    // The centre of balance goes through the same 25-sample window as the weight: 0.5 / 25 = 0.02.
    EXPECT_FLOAT_EQ(0.02f, board.GetPastEntry(0)->ave1.cob.x);

    // Before the first sample: a zeroed entry with the identity orientation.
    const InputTracker::WiiRemoteHistory::Entry* before = remote.GetPastEntry(1);
    // Readers may ask for a moment before the first sample, so those entries must hold defined
    // values. The identity orientation matters most, since an all-zero quaternion would not
    // describe a rotation.
    EXPECT_EQ(0.0f, before->curr.accel.x);
    EXPECT_EQ(0.0f, before->ave01.norm);
    EXPECT_EQ(1.0, before->orientation.w);
    EXPECT_EQ(0.0, before->orientation.x);

    // The ring keeps 1500 samples: sample k (from 1) is numBack 1500 - k once 1500 are in.
    for (int k = 2; k <= 1500; ++k) Add(h, Vec3(static_cast<float>(k), 0, 0));
    EXPECT_FLOAT_EQ(1.0f, h.ReadVar(InputTracker::VAR_ACCX, 1499, 0));
    EXPECT_FLOAT_EQ(1500.0f, h.ReadVar(InputTracker::VAR_ACCX, 0, 0));
    // Sample 1501 takes the slot of sample 1, so the oldest one left, at numBack 1499, is now
    // sample 2.
    Add(h, Vec3(1501, 0, 0));
    EXPECT_FLOAT_EQ(2.0f, h.ReadVar(InputTracker::VAR_ACCX, 1499, 0));
    // Reads further back than the ring holds see its oldest sample, whatever the index.
    for (u32 numBack : {1500u, 1501u, 5000u, 0xFFFFFFFFu}) {
        EXPECT_FLOAT_EQ(2.0f, h.ReadVar(InputTracker::VAR_ACCX, numBack, 0)) << numBack;
        // Comparing pointers shows that the index is held at the oldest entry and not wrapped
        // round the ring. The largest u32 would also expose an overflow in the index arithmetic.
        EXPECT_EQ(remote.GetPastEntry(1499), remote.GetPastEntry(numBack)) << numBack;
        EXPECT_EQ(board.GetPastEntry(1499), board.GetPastEntry(numBack)) << numBack;
    }
    // The relative rotation measured from a base beyond the ring also reads the oldest sample.
    EXPECT_EQ(0.0f, h.ReadVar(InputTracker::VAR_REL_ROTATION_ANGLE, 0, 9999));
}

// The entry count drops the fraction of length times rate: 60 x 29.97 is about 1798.2 and gives
// 1798.
TEST(MotionHistoryTest, OtherRatesSizeTheWindowsInSinglePrecision) {
    struct Case {
        float length, rate;
        u32 entries;
    } cases[] = {{60.0f, 25.0f, 1500}, {1.0f, 10.0f, 10}, {2.0f, 50.0f, 100}, {60.0f, 29.97f, 1798}};
    for (const Case& c : cases) {
        TrackerHistory h(c.length, c.rate, 0.0f);
        EXPECT_EQ(c.entries, h.GetWiiRemoteHistory().GetHistorySize()) << c.rate;
    }
}

// The constructor has to end the process with a message containing "below 10", so each case runs
// as a death test. At 9.9 samples a second the 0.1 s window would span 0.99 of a sample, less than
// one whole reading.
TEST(MotionHistoryDeathTest, RatesBelowTenSamplesASecondStopTheProgram) {
    EXPECT_DEATH(TrackerHistory(60.0f, 9.9f, 0.0f), "below 10");
    EXPECT_DEATH(TrackerHistory(60.0f, 0.0f, 0.0f), "below 10");
}

// With both windows full of the same reading the averages equal it and the differences vanish. The
// plane magnitudes leave out one axis: for (3, 4, 0), XY gives 5, XZ gives 3 and YZ gives 4.
TEST(MotionHistoryTest, DerivedValuesOfASteadyReading) {
    TrackerHistory h(60.0f, 25.0f, 0.0f);
    // Five samples fill both averages with (3, 4, 0).
    for (int i = 0; i < 5; ++i) Add(h, Vec3(3, 4, 0));
    struct Case {
        VarId var;
        float value;
    } cases[] = {
        {InputTracker::VAR_ACCX, 3.0f},
        {InputTracker::VAR_ACCY, 4.0f},
        {InputTracker::VAR_ACCZ, 0.0f},
        {InputTracker::VAR_ACCMAG, 5.0f},
        {InputTracker::VAR_ACCMAGXY, 5.0f},
        {InputTracker::VAR_ACCMAGXZ, 3.0f},
        {InputTracker::VAR_ACCMAGYZ, 4.0f},
        {InputTracker::VAR_DIFF_ACCX_AVE, 0.0f},
        {InputTracker::VAR_MAG_DIFF_ACC_AVE, 0.0f},
        {InputTracker::VAR_ANGVELX, 0.0f},
    };
    for (const Case& c : cases) {
        // varInfo is indexed by the id itself to name the failing variable, which relies on the
        // table being in id order.
        EXPECT_NEAR(c.value, h.ReadVar(c.var, 0, 0), 1e-5f) << TrackerHistory::varInfo[c.var].varName;
    }
    // A step: the 0.1 s average moves faster than the 0.2 s one.
    Add(h, Vec3(5, 4, 0));
    // ave01.x = (3 + 5) / 2 = 4, ave02.x = (3 * 4 + 5) / 5 = 3.4
    EXPECT_NEAR(0.6f, h.ReadVar(InputTracker::VAR_DIFF_ACCX_AVE, 0, 0), 1e-5f);
    // Both averages keep y = 4 and z = 0, so the difference vector is (0.6, 0, 0) and its length
    // equals the x difference.
    EXPECT_NEAR(0.6f, h.ReadVar(InputTracker::VAR_MAG_DIFF_ACC_AVE, 0, 0), 1e-5f);
    // Averages are stored with their sample, so the entry before the step still reads a difference
    // of 0.
    EXPECT_NEAR(0.0f, h.ReadVar(InputTracker::VAR_DIFF_ACCX_AVE, 1, 0), 1e-5f);
}

// ComputeAngles works on a bare Measures, filling the angles from accel alone, so the first half
// needs no history. The second half checks that the variables reach the same angles through the
// averages.
TEST(MotionHistoryTest, TiltAnglesOfTheRemoteAtRest) {
    InputTracker::WiiRemoteHistory::Measures m;
    m.accel = Vec3(0, 0, 1);
    InputTracker::WiiRemoteHistory::ComputeAngles(&m);
    EXPECT_FLOAT_EQ(-kPi / 2, m.angle.x);
    EXPECT_FLOAT_EQ(-kPi / 2, m.angle.y);
    EXPECT_FLOAT_EQ(kPi / 2, m.angle.z);
    // Every angle ends in (-pi, pi]: atan2 of (0, -1) is pi, plus pi wraps to 0; along -x, z is pi/2 + pi
    // wrapped to -pi/2.
    m.accel = Vec3(-1, -1e-30f, 0);
    InputTracker::WiiRemoteHistory::ComputeAngles(&m);
    for (int i = 0; i < 3; ++i) {
        // The lower bound is strict and the upper one is not. atan2 with a tiny negative first
        // argument and a negative second one gives -pi, the end of the range that must not come
        // out.
        EXPECT_GT(m.angle[i], -kPi) << i;
        EXPECT_LE(m.angle[i], kPi) << i;
    }
    // The tracker variables read the 0.1 s average's angles.
    TrackerHistory h(60.0f, 25.0f, 0.0f);
    // Two samples fill the 0.1 s window but not the 0.2 s one, whose average is then (0, 0, 0.4).
    // The direction is the same and only the length differs, so the angle difference still comes
    // out as 0.
    for (int i = 0; i < 2; ++i) Add(h, Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(-kPi / 2, h.ReadVar(InputTracker::VAR_ACCANGLEX, 0, 0));
    EXPECT_FLOAT_EQ(kPi / 2, h.ReadVar(InputTracker::VAR_ACCANGLEZ, 0, 0));
    EXPECT_NEAR(0.0f, h.ReadVar(InputTracker::VAR_DIFF_ACCANGLEX_AVE, 0, 0), 1e-6f);
}

// The angle between two entries is the rate per sample times the samples between them: numBack 5
// against base 15 is 10 steps of 0.1, so 1.0 rad. Equal indices give 0.
TEST(MotionHistoryTest, RelativeRotationUnderAConstantRateAndAtRest) {
    TrackerHistory h(60.0f, 25.0f, 0.0f);
    // 2.5 rad/s about z at 25 samples a second: 0.1 rad a sample.
    for (int i = 0; i < 20; ++i) Add(h, Vec3(0, 0, 1), Vec3(0, 0, 2.5f));
    struct Case {
        u32 numBack, baseNumBack;
        float angle;
    } cases[] = {{0, 10, 1.0f}, {0, 1, 0.1f}, {5, 15, 1.0f}, {3, 3, 0.0f}, {0, 19, 1.9f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(c.angle, h.ReadVar(InputTracker::VAR_REL_ROTATION_ANGLE, c.numBack, c.baseNumBack), 1e-5f)
            << c.numBack << " from " << c.baseNumBack;
    }
    EXPECT_NEAR(0.0f, h.ReadVar(InputTracker::VAR_REL_ROTATION_AXIS_X, 0, 10), 1e-6f);
    EXPECT_NEAR(0.0f, h.ReadVar(InputTracker::VAR_REL_ROTATION_AXIS_Y, 0, 10), 1e-6f);
    // The turn is about +z, so the whole unit axis lies in its z component and the other two stay
    // 0.
    EXPECT_NEAR(1.0f, h.ReadVar(InputTracker::VAR_REL_ROTATION_AXIS_Z, 0, 10), 1e-5f);
    // Turning back the other way about x.
    TrackerHistory back(60.0f, 25.0f, 0.0f);
    for (int i = 0; i < 5; ++i) Add(back, Vec3(0, 0, 1), Vec3(-2.5f, 0, 0));
    // Five samples have four steps between the oldest and the newest, 4 x 0.1 = 0.4. The angle
    // stays positive for a backward turn; the direction shows in the sign of the axis.
    EXPECT_NEAR(0.4f, back.ReadVar(InputTracker::VAR_REL_ROTATION_ANGLE, 0, 4), 1e-5f);
    EXPECT_NEAR(-1.0f, back.ReadVar(InputTracker::VAR_REL_ROTATION_AXIS_X, 0, 4), 1e-5f);
    EXPECT_NEAR(-2.5f, back.ReadVar(InputTracker::VAR_ANGVELX, 0, 0), 1e-6f);

    // At rest the orientation stays the identity: angle and axes 0.
    TrackerHistory rest(60.0f, 25.0f, 0.0f);
    for (int i = 0; i < 10; ++i) Add(rest, Vec3(0, 0, 1));
    for (VarId var : {InputTracker::VAR_REL_ROTATION_ANGLE, InputTracker::VAR_REL_ROTATION_AXIS_X,
                      InputTracker::VAR_REL_ROTATION_AXIS_Y, InputTracker::VAR_REL_ROTATION_AXIS_Z}) {
        // Exact comparison works because w is exactly 1: acos(1) is 0, and the axis reader then
        // returns the zero component without dividing.
        EXPECT_EQ(0.0f, rest.ReadVar(var, 0, 9)) << TrackerHistory::varInfo[var].varName;
    }
    EXPECT_EQ(1.0, rest.GetWiiRemoteHistory().GetPastEntry(0)->orientation.w);
}

// A zero user weight makes both user ratios 0, and a zero average weight makes the ratio to the
// average fall back to 1. The loop runs over the consecutive board ids, so it depends on their
// order in the enum.
TEST(MotionHistoryTest, WithoutABoardTheRatioIsOneAndEveryOtherBoardVariableZero) {
    TrackerHistory h(60.0f, 25.0f, 0.0f);
    for (int i = 0; i < 30; ++i) Add(h, Vec3(0.3f, 0.1f, 1));
    for (int id = InputTracker::VAR_RATIO_WEIGHT_TO_USER; id <= InputTracker::VAR_MAG_DIFF_COB_AVE; ++id) {
        const float expected = id == InputTracker::VAR_RATIO_WEIGHT_TO_AVE ? 1.0f : 0.0f;
        EXPECT_EQ(expected, h.ReadVar(static_cast<VarId>(id), 0, 0)) << TrackerHistory::varInfo[id].varName;
    }
    // With a board and a user weight the ratios follow the averages.
    TrackerHistory board(60.0f, 25.0f, 50.0f);
    // 25 samples fill the one-second window, so both weight averages are 50 and the three ratios
    // are 1. The point (-0.3, 0.4) has magnitude 0.5, and its x loses the sign in the absolute
    // variable.
    for (int i = 0; i < 25; ++i) Add(board, Vec3(0, 0, 1), Vec3(0, 0, 0), 50.0f, Vec2(-0.3f, 0.4f));
    EXPECT_FLOAT_EQ(1.0f, board.ReadVar(InputTracker::VAR_RATIO_WEIGHT_TO_USER, 0, 0));
    EXPECT_FLOAT_EQ(1.0f, board.ReadVar(InputTracker::VAR_RATIO_WEIGHT_AVE_TO_USER, 0, 0));
    EXPECT_FLOAT_EQ(1.0f, board.ReadVar(InputTracker::VAR_RATIO_WEIGHT_TO_AVE, 0, 0));
    EXPECT_FLOAT_EQ(0.3f, board.ReadVar(InputTracker::VAR_ABS_COBX_AVE, 0, 0));
    EXPECT_FLOAT_EQ(0.5f, board.ReadVar(InputTracker::VAR_MAG_COB, 0, 0));
    EXPECT_NEAR(0.0f, board.ReadVar(InputTracker::VAR_MAG_DIFF_COB_AVE, 0, 0), 1e-6f);
}

TEST(MotionHistoryTest, ReadersByIdAndNameLookups) {
    TrackerHistory h(60.0f, 25.0f, 0.0f);
    Add(h, Vec3(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(h.GetVarReader(InputTracker::VAR_ACCX), &TrackerHistory::GetVar_VAR_ACCX);
    EXPECT_EQ(h.GetVarReader(InputTracker::VAR_REL_ROTATION_ANGLE), &TrackerHistory::GetVar_VAR_REL_ROTATION_ANGLE);
    EXPECT_EQ(h.GetVarReader(InputTracker::VAR_SKEL_SPINE_VEL), &TrackerHistory::GetVar_VAR_SKEL_SPINE_VEL);
    // Ids outside the table, from VAR_INVALID to the first one past the end, fall back to the ACCX
    // reader, so they return this sample's 0.25.
    for (int id : {-1, 122, 5000}) {
        EXPECT_EQ(h.GetVarReader(static_cast<VarId>(id)), &TrackerHistory::GetVar_VAR_ACCX) << id;
        EXPECT_EQ(0.25f, h.ReadVar(static_cast<VarId>(id), 0, 0)) << id;
    }
    EXPECT_EQ(0.75f, h.ReadVar(InputTracker::VAR_ACCZ, 0, 0));
    // No camera on this console: its variables read 0.
    EXPECT_EQ(0.0f, h.ReadVar(InputTracker::VAR_CAM_FULL_VELMAG, 0, 0));
    EXPECT_EQ(0.0f, h.ReadVar(InputTracker::VAR_SKEL_ARMS, 0, 0));

    struct Case {
        const char* text;
        int id;  // -1: not found
    } cases[] = {{"ACCMAGXY", 8}, {"ACCMAG next", 7}, {"accx", -1}, {"COBX_AVE", 32}};
    for (const Case& c : cases) {
        // Starting from VAR_INVALID lets a failed lookup, which leaves the id alone, compare equal
        // to the -1 in the case.
        VarId id = InputTracker::VAR_INVALID;
        EXPECT_EQ(c.id >= 0, TrackerHistory::StringToVarId(c.text, &id)) << c.text;
        EXPECT_EQ(c.id, static_cast<int>(id)) << c.text;
    }
    // The cases hold the first and last id of each input class and one id beyond either end of the
    // table, so a shifted boundary fails here.
    struct ClassCase {
        int id;
        TrackerHistory::InputClass inputClass;
    } classes[] = {{-1, TrackerHistory::INPUT_INVALID},
                   {0, TrackerHistory::INPUT_ACCELERATION},
                   {16, TrackerHistory::INPUT_ACCELERATION},
                   {17, TrackerHistory::INPUT_ANGVEL},
                   {23, TrackerHistory::INPUT_ANGVEL},
                   {24, TrackerHistory::INPUT_BALANCE_BOARD},
                   {38, TrackerHistory::INPUT_BALANCE_BOARD},
                   {39, TrackerHistory::INPUT_FULL_VISION},
                   {42, TrackerHistory::INPUT_FULL_VISION},
                   {43, TrackerHistory::INPUT_SEGMENTED_VISION},
                   {90, TrackerHistory::INPUT_SEGMENTED_VISION},
                   {91, TrackerHistory::INPUT_VISION_CHANGE},
                   {99, TrackerHistory::INPUT_VISION_CHANGE},
                   {100, TrackerHistory::INPUT_SKELETAL_METRICS},
                   {121, TrackerHistory::INPUT_SKELETAL_METRICS},
                   {122, TrackerHistory::INPUT_INVALID}};
    for (const ClassCase& c : classes) {
        EXPECT_EQ(c.inputClass, TrackerHistory::GetInputClass(static_cast<VarId>(c.id))) << c.id;
    }
}

}  // namespace
