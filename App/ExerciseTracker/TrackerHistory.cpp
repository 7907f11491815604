/*
 * Turns samples from the remote and the balance board into numbered variables that can be read for
 * the present or a past moment. AddInputs passes each sample to two histories, which store it with
 * its averages, and for the remote its angles and orientation. A GetVar_ reader then fetches the
 * entry numBack samples ago and computes its value on request, without changing the histories. Two
 * tables tie ids to the rest: varInfo gives the name and input class, varReaders_ the reader. Both
 * follow the order of the VarId enum, so a new variable needs its enum value, its row and its
 * reader in matching places.
 */
#include "App/ExerciseTracker/TrackerHistory.h"

#include <cmath>
#include <cstring>

namespace InputTracker {

// Position equals id. The lookups below compare the id field, but other code indexes the table
// directly, so a row has to go where its enum value is. The array has TOTAL_VARS rows whatever the
// list holds: a row left out would leave a zeroed one at the end, with a null name that
// StringToVarId would hand to strlen. Names are matched as text, so changing one breaks the data
// that uses it.
const TrackerHistory::VarInfo TrackerHistory::varInfo[TOTAL_VARS] = {
    {"ACCX", VAR_ACCX, TrackerHistory::INPUT_ACCELERATION},
    {"ACCY", VAR_ACCY, TrackerHistory::INPUT_ACCELERATION},
    {"ACCZ", VAR_ACCZ, TrackerHistory::INPUT_ACCELERATION},
    {"DIFF_ACCX_AVE", VAR_DIFF_ACCX_AVE, TrackerHistory::INPUT_ACCELERATION},
    {"DIFF_ACCY_AVE", VAR_DIFF_ACCY_AVE, TrackerHistory::INPUT_ACCELERATION},
    {"DIFF_ACCZ_AVE", VAR_DIFF_ACCZ_AVE, TrackerHistory::INPUT_ACCELERATION},
    {"MAG_DIFF_ACC_AVE", VAR_MAG_DIFF_ACC_AVE, TrackerHistory::INPUT_ACCELERATION},
    {"ACCMAG", VAR_ACCMAG, TrackerHistory::INPUT_ACCELERATION},
    {"ACCMAGXY", VAR_ACCMAGXY, TrackerHistory::INPUT_ACCELERATION},
    {"ACCMAGXZ", VAR_ACCMAGXZ, TrackerHistory::INPUT_ACCELERATION},
    {"ACCMAGYZ", VAR_ACCMAGYZ, TrackerHistory::INPUT_ACCELERATION},
    {"ACCANGLEX", VAR_ACCANGLEX, TrackerHistory::INPUT_ACCELERATION},
    {"ACCANGLEY", VAR_ACCANGLEY, TrackerHistory::INPUT_ACCELERATION},
    {"ACCANGLEZ", VAR_ACCANGLEZ, TrackerHistory::INPUT_ACCELERATION},
    {"DIFF_ACCANGLEX_AVE", VAR_DIFF_ACCANGLEX_AVE, TrackerHistory::INPUT_ACCELERATION},
    {"DIFF_ACCANGLEY_AVE", VAR_DIFF_ACCANGLEY_AVE, TrackerHistory::INPUT_ACCELERATION},
    {"DIFF_ACCANGLEZ_AVE", VAR_DIFF_ACCANGLEZ_AVE, TrackerHistory::INPUT_ACCELERATION},
    {"ANGVELX", VAR_ANGVELX, TrackerHistory::INPUT_ANGVEL},
    {"ANGVELY", VAR_ANGVELY, TrackerHistory::INPUT_ANGVEL},
    {"ANGVELZ", VAR_ANGVELZ, TrackerHistory::INPUT_ANGVEL},
    {"REL_ROTATION_ANGLE", VAR_REL_ROTATION_ANGLE, TrackerHistory::INPUT_ANGVEL},
    {"REL_ROTATION_AXIS_X", VAR_REL_ROTATION_AXIS_X, TrackerHistory::INPUT_ANGVEL},
    {"REL_ROTATION_AXIS_Y", VAR_REL_ROTATION_AXIS_Y, TrackerHistory::INPUT_ANGVEL},
    {"REL_ROTATION_AXIS_Z", VAR_REL_ROTATION_AXIS_Z, TrackerHistory::INPUT_ANGVEL},
    {"RATIO_WEIGHT_TO_USER", VAR_RATIO_WEIGHT_TO_USER, TrackerHistory::INPUT_BALANCE_BOARD},
    {"RATIO_WEIGHT_AVE_TO_USER", VAR_RATIO_WEIGHT_AVE_TO_USER, TrackerHistory::INPUT_BALANCE_BOARD},
    {"RATIO_WEIGHT_TO_AVE", VAR_RATIO_WEIGHT_TO_AVE, TrackerHistory::INPUT_BALANCE_BOARD},
    {"COBX", VAR_COBX, TrackerHistory::INPUT_BALANCE_BOARD},
    {"COBY", VAR_COBY, TrackerHistory::INPUT_BALANCE_BOARD},
    {"MAG_COB", VAR_MAG_COB, TrackerHistory::INPUT_BALANCE_BOARD},
    {"ABS_COBX", VAR_ABS_COBX, TrackerHistory::INPUT_BALANCE_BOARD},
    {"ABS_COBY", VAR_ABS_COBY, TrackerHistory::INPUT_BALANCE_BOARD},
    {"COBX_AVE", VAR_COBX_AVE, TrackerHistory::INPUT_BALANCE_BOARD},
    {"COBY_AVE", VAR_COBY_AVE, TrackerHistory::INPUT_BALANCE_BOARD},
    {"ABS_COBX_AVE", VAR_ABS_COBX_AVE, TrackerHistory::INPUT_BALANCE_BOARD},
    {"ABS_COBY_AVE", VAR_ABS_COBY_AVE, TrackerHistory::INPUT_BALANCE_BOARD},
    {"DIFF_COBX_AVE", VAR_DIFF_COBX_AVE, TrackerHistory::INPUT_BALANCE_BOARD},
    {"DIFF_COBY_AVE", VAR_DIFF_COBY_AVE, TrackerHistory::INPUT_BALANCE_BOARD},
    {"MAG_DIFF_COB_AVE", VAR_MAG_DIFF_COB_AVE, TrackerHistory::INPUT_BALANCE_BOARD},
    {"VAR_CAM_FULL_VELX", VAR_CAM_FULL_VELX, TrackerHistory::INPUT_FULL_VISION},
    {"VAR_CAM_FULL_VELY", VAR_CAM_FULL_VELY, TrackerHistory::INPUT_FULL_VISION},
    {"VAR_CAM_FULL_VELZ", VAR_CAM_FULL_VELZ, TrackerHistory::INPUT_FULL_VISION},
    {"VAR_CAM_FULL_VELMAG", VAR_CAM_FULL_VELMAG, TrackerHistory::INPUT_FULL_VISION},
    {"VAR_CAM_TILE0_VELX", VAR_CAM_TILE0_VELX, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE0_VELY", VAR_CAM_TILE0_VELY, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE0_VELZ", VAR_CAM_TILE0_VELZ, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE0_VELMAG", VAR_CAM_TILE0_VELMAG, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE1_VELX", VAR_CAM_TILE1_VELX, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE1_VELY", VAR_CAM_TILE1_VELY, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE1_VELZ", VAR_CAM_TILE1_VELZ, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE1_VELMAG", VAR_CAM_TILE1_VELMAG, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE2_VELX", VAR_CAM_TILE2_VELX, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE2_VELY", VAR_CAM_TILE2_VELY, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE2_VELZ", VAR_CAM_TILE2_VELZ, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE2_VELMAG", VAR_CAM_TILE2_VELMAG, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE3_VELX", VAR_CAM_TILE3_VELX, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE3_VELY", VAR_CAM_TILE3_VELY, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE3_VELZ", VAR_CAM_TILE3_VELZ, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE3_VELMAG", VAR_CAM_TILE3_VELMAG, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE4_VELX", VAR_CAM_TILE4_VELX, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE4_VELY", VAR_CAM_TILE4_VELY, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE4_VELZ", VAR_CAM_TILE4_VELZ, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE4_VELMAG", VAR_CAM_TILE4_VELMAG, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE5_VELX", VAR_CAM_TILE5_VELX, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE5_VELY", VAR_CAM_TILE5_VELY, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE5_VELZ", VAR_CAM_TILE5_VELZ, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE5_VELMAG", VAR_CAM_TILE5_VELMAG, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE6_VELX", VAR_CAM_TILE6_VELX, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE6_VELY", VAR_CAM_TILE6_VELY, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE6_VELZ", VAR_CAM_TILE6_VELZ, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE6_VELMAG", VAR_CAM_TILE6_VELMAG, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE7_VELX", VAR_CAM_TILE7_VELX, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE7_VELY", VAR_CAM_TILE7_VELY, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE7_VELZ", VAR_CAM_TILE7_VELZ, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE7_VELMAG", VAR_CAM_TILE7_VELMAG, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE8_VELX", VAR_CAM_TILE8_VELX, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE8_VELY", VAR_CAM_TILE8_VELY, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE8_VELZ", VAR_CAM_TILE8_VELZ, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE8_VELMAG", VAR_CAM_TILE8_VELMAG, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_LEFTCOLUMN_VELX", VAR_CAM_LEFTCOLUMN_VELX, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_LEFTCOLUMN_VELY", VAR_CAM_LEFTCOLUMN_VELY, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_LEFTCOLUMN_VELZ", VAR_CAM_LEFTCOLUMN_VELZ, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_LEFTCOLUMN_VELMAG", VAR_CAM_LEFTCOLUMN_VELMAG, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_RIGHTCOLUMN_VELX", VAR_CAM_RIGHTCOLUMN_VELX, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_RIGHTCOLUMN_VELY", VAR_CAM_RIGHTCOLUMN_VELY, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_RIGHTCOLUMN_VELZ", VAR_CAM_RIGHTCOLUMN_VELZ, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_RIGHTCOLUMN_VELMAG", VAR_CAM_RIGHTCOLUMN_VELMAG, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_BOTTOMROW_VELX", VAR_CAM_BOTTOMROW_VELX, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_BOTTOMROW_VELY", VAR_CAM_BOTTOMROW_VELY, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_BOTTOMROW_VELZ", VAR_CAM_BOTTOMROW_VELZ, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_BOTTOMROW_VELMAG", VAR_CAM_BOTTOMROW_VELMAG, TrackerHistory::INPUT_SEGMENTED_VISION},
    {"VAR_CAM_TILE0_CHANGE", DEPRECATED_VAR_CAM_TILE0_CHANGE, TrackerHistory::INPUT_VISION_CHANGE},
    {"VAR_CAM_TILE1_CHANGE", DEPRECATED_VAR_CAM_TILE1_CHANGE, TrackerHistory::INPUT_VISION_CHANGE},
    {"VAR_CAM_TILE2_CHANGE", DEPRECATED_VAR_CAM_TILE2_CHANGE, TrackerHistory::INPUT_VISION_CHANGE},
    {"VAR_CAM_TILE3_CHANGE", DEPRECATED_VAR_CAM_TILE3_CHANGE, TrackerHistory::INPUT_VISION_CHANGE},
    {"VAR_CAM_TILE4_CHANGE", DEPRECATED_VAR_CAM_TILE4_CHANGE, TrackerHistory::INPUT_VISION_CHANGE},
    {"VAR_CAM_TILE5_CHANGE", DEPRECATED_VAR_CAM_TILE5_CHANGE, TrackerHistory::INPUT_VISION_CHANGE},
    {"VAR_CAM_TILE6_CHANGE", DEPRECATED_VAR_CAM_TILE6_CHANGE, TrackerHistory::INPUT_VISION_CHANGE},
    {"VAR_CAM_TILE7_CHANGE", DEPRECATED_VAR_CAM_TILE7_CHANGE, TrackerHistory::INPUT_VISION_CHANGE},
    {"VAR_CAM_TILE8_CHANGE", DEPRECATED_VAR_CAM_TILE8_CHANGE, TrackerHistory::INPUT_VISION_CHANGE},
    {"VAR_SKEL_LEFT_ELBOW", VAR_SKEL_LEFT_ELBOW, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_LEFT_ELBOW_VEL", VAR_SKEL_LEFT_ELBOW_VEL, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_RIGHT_ELBOW", VAR_SKEL_RIGHT_ELBOW, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_RIGHT_ELBOW_VEL", VAR_SKEL_RIGHT_ELBOW_VEL, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_LEFT_ARM", VAR_SKEL_LEFT_ARM, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_LEFT_ARM_VEL", VAR_SKEL_LEFT_ARM_VEL, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_RIGHT_ARM", VAR_SKEL_RIGHT_ARM, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_RIGHT_ARM_VEL", VAR_SKEL_RIGHT_ARM_VEL, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_ARMS", VAR_SKEL_ARMS, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_ARMS_VEL", VAR_SKEL_ARMS_VEL, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_LEFT_KNEE", VAR_SKEL_LEFT_KNEE, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_LEFT_KNEE_VEL", VAR_SKEL_LEFT_KNEE_VEL, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_RIGHT_KNEE", VAR_SKEL_RIGHT_KNEE, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_RIGHT_KNEE_VEL", VAR_SKEL_RIGHT_KNEE_VEL, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_LEFT_LEG", VAR_SKEL_LEFT_LEG, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_LEFT_LEG_VEL", VAR_SKEL_LEFT_LEG_VEL, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_RIGHT_LEG", VAR_SKEL_RIGHT_LEG, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_RIGHT_LEG_VEL", VAR_SKEL_RIGHT_LEG_VEL, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_LEGS", VAR_SKEL_LEGS, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_LEGS_VEL", VAR_SKEL_LEGS_VEL, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_SPINE", VAR_SKEL_SPINE, TrackerHistory::INPUT_SKELETAL_METRICS},
    {"VAR_SKEL_SPINE_VEL", VAR_SKEL_SPINE_VEL, TrackerHistory::INPUT_SKELETAL_METRICS},
};

// Finds the row whose name is the whole text or is followed by a space, with case counting.
// "ACCMAG next" matches row 7, since the character after the six letters is a space. "ACCMAGXY"
// fits the same six letters but goes on with X, so the search moves on to row 8. On failure the
// result is false and out keeps its value, so callers can preset a default.
bool TrackerHistory::StringToVarId(const char* name, VarId* out) {
    if (name == nullptr) return false;
    for (const VarInfo& info : varInfo) {
        // The length belongs to the table name, so trailing words in the text do not matter.
        // name[length] may be read only after strncmp has found that many equal characters, which
        // proves the text is at least that long; the order of the two tests must stay.
        const size_t length = std::strlen(info.varName);
        // strncmp stops at the end of a shorter `name`, so nothing past its terminator is read.
        if (std::strncmp(name, info.varName, length) == 0 && (name[length] == '\0' || name[length] == ' ')) {
            *out = info.id;
            return true;
        }
    }
    return false;
}

// Searches by id instead of indexing, so an id such as -1 or 122 matches no row and yields
// INPUT_INVALID without reading outside the table.
TrackerHistory::InputClass TrackerHistory::GetInputClass(VarId id) {
    for (const VarInfo& info : varInfo) {
        if (info.id == id) return info.inputClass;
    }
    return INPUT_INVALID;
}

// The motion history.

TrackerHistory::TrackerHistory(float length, float refreshRate, float userWeight)
    : invUserWeight_(userWeight > 0.0f ? 1.0f / userWeight : 0.0f),
      wiiRemoteHistory_(nullptr),
      balanceBoardHistory_(nullptr),
      cameraHistory_(nullptr) {
    // The initialiser list has stored the reciprocal of the user weight, with 0 for a weight of
    // zero or less: 50 gives 0.02, and 0 makes the ratios to the user read 0 instead of dividing
    // by zero. Both histories get the same length and rate, so a numBack means the same age in
    // either.
    balanceBoardHistory_ = new BalanceBoardHistory(length, refreshRate);
    wiiRemoteHistory_ = new WiiRemoteHistory(length, refreshRate);
}

// The object owns its histories. cameraHistory_ stays null after construction, and deleting a null
// pointer does nothing.
TrackerHistory::~TrackerHistory() {
    delete cameraHistory_;
    delete wiiRemoteHistory_;
    delete balanceBoardHistory_;
}

// Adds one sample to both histories in the same call, which keeps their indices in step. Without a
// board the caller still passes a weight, normally 0, so the board history advances as well. The
// vision and skeleton arguments are unnamed because nothing here stores them.
void TrackerHistory::AddInputs(const QZCore::Math::Vector3<float>& accel, const QZCore::Math::Vector3<float>& angvel,
                               float weight, const QZCore::Math::Vector2<float>& cob,
                               const QZCore::Math::Vector3<float>& /*fullVelocity*/,
                               const QZCore::Math::Vector3<float>* /*tileVelocities*/, u32 /*numTiles*/,
                               const CameraHistory::SkeletalMetrics* /*skeletalMetrics*/) {
    wiiRemoteHistory_->AddInputs(accel, angvel);
    balanceBoardHistory_->AddInputs(weight, cob);
}

// The macro list expands to one member pointer per variable, such as
// &TrackerHistory::GetVar_VAR_ACCX. GetVarReader indexes this array by id, so the list must run in
// enum order, and each name in it needs a GetVar_ definition below or the program will not link.
const TrackerHistory::VarReader TrackerHistory::varReaders_[TOTAL_VARS] = {
#define INPUT_TRACKER_READER_ENTRY(var) &TrackerHistory::GetVar_##var,
    INPUT_TRACKER_VARS(INPUT_TRACKER_READER_ENTRY)
#undef INPUT_TRACKER_READER_ENTRY
};

// Returns a member pointer that the caller applies to a history, so an id can be resolved once and
// read many times.
TrackerHistory::VarReader TrackerHistory::GetVarReader(VarId id) const {
    // An id outside the table gets the ACCX reader, so the result can be called in every case. The
    // pointer does not tell a bad id from a real ACCX; GetInputClass does, with INPUT_INVALID.
    if (id < 0 || id >= TOTAL_VARS) return &TrackerHistory::GetVar_VAR_ACCX;
    return varReaders_[id];
}

namespace {

const float kPi = 3.1415927f;
// Exactly twice kPi in float, so one wrap shifts an angle by two of the same half turns.
const float kTwoPi = 6.2831855f;

float WrapDifference(float t) {
    if (t > kPi) t -= kTwoPi;
    if (t < -kPi) t += kTwoPi;
    return t;
}

// The squares are summed in float and only the root is taken in double, then rounded back: (-0.3,
// 0.4) gives 0.5.
float Length2(float x, float y) { return static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y))); }

// The rotation from the base sample to the sample at numBack.
QZCore::Math::Quaternion<double> RelativeRotation(const WiiRemoteHistory& h, u32 numBack, u32 baseNumBack) {
    // Both references point into the ring, which is fine here because no sample is added while
    // they are in use. An index beyond the ring gives the oldest entry, so a far base measures
    // from there.
    const QZCore::Math::Quaternion<double>& q = h.GetPastEntry(numBack)->orientation;
    const QZCore::Math::Quaternion<double>& b = h.GetPastEntry(baseNumBack)->orientation;
    // Negating x, y and z gives the conjugate, which for a unit quaternion is the inverse, so the
    // product undoes the base orientation and leaves the turn since then. Ten samples of 0.1 rad
    // about z give a 1 rad turn: w = cos 0.5 = 0.878 and z = sin 0.5 = 0.479. The order of the
    // factors matters, as quaternion products do not commute.
    return q * QZCore::Math::Quaternion<double>(b.w, -b.x, -b.y, -b.z);
}

float RelativeAxis(const QZCore::Math::Quaternion<double>& r, double component) {
    // At w = 1 or -1 the divisor would be 0, and beyond that, which rounding can cause, the root
    // of a negative number. Those cases return the raw component, which is 0 for the identity.
    if (r.w > -1.0 && r.w < 1.0) return static_cast<float>(component / std::sqrt(1.0 - r.w * r.w));
    return static_cast<float>(component);
}

}  // namespace

// Defines one remote reader. The expression refers to the fetched entry as E, so that name is part
// of the macro's contract. The base index is unnamed because these variables depend on a single
// moment.
#define INPUT_TRACKER_REMOTE_READER(var, expr)                                    \
    float TrackerHistory::GetVar_##var(u32 numBack, u32 /*baseNumBack*/) const { \
        const WiiRemoteHistory::Entry& E = *wiiRemoteHistory_->GetPastEntry(numBack); \
        return (expr);                                                            \
    }
// The board counterpart, with the entry named B. The expression is expanded inside a member
// function, so it can also use fields such as invUserWeight_.
#define INPUT_TRACKER_BOARD_READER(var, expr)                                        \
    float TrackerHistory::GetVar_##var(u32 numBack, u32 /*baseNumBack*/) const {    \
        const BalanceBoardHistory::Entry& B = *balanceBoardHistory_->GetPastEntry(numBack); \
        return (expr);                                                               \
    }

// ACCX to ACCZ and the angular velocities are the raw sample, while magnitudes and angles come
// from the 0.1 s average. The DIFF variables subtract the 0.2 s average from the 0.1 s one, so
// they are 0 for a steady reading and take the sign of a recent change. The components of normp
// are named after the axis left out, so XY reads z and YZ reads x. Angle differences go through
// WrapDifference because the two averages may lie on either side of pi.
INPUT_TRACKER_REMOTE_READER(VAR_ACCX, E.curr.accel.x)
INPUT_TRACKER_REMOTE_READER(VAR_ACCY, E.curr.accel.y)
INPUT_TRACKER_REMOTE_READER(VAR_ACCZ, E.curr.accel.z)
INPUT_TRACKER_REMOTE_READER(VAR_DIFF_ACCX_AVE, E.ave01.accel.x - E.ave02.accel.x)
INPUT_TRACKER_REMOTE_READER(VAR_DIFF_ACCY_AVE, E.ave01.accel.y - E.ave02.accel.y)
INPUT_TRACKER_REMOTE_READER(VAR_DIFF_ACCZ_AVE, E.ave01.accel.z - E.ave02.accel.z)
INPUT_TRACKER_REMOTE_READER(VAR_MAG_DIFF_ACC_AVE, (E.ave01.accel - E.ave02.accel).Length())
INPUT_TRACKER_REMOTE_READER(VAR_ACCMAG, E.ave01.norm)
INPUT_TRACKER_REMOTE_READER(VAR_ACCMAGXY, E.ave01.normp.z)
INPUT_TRACKER_REMOTE_READER(VAR_ACCMAGXZ, E.ave01.normp.y)
INPUT_TRACKER_REMOTE_READER(VAR_ACCMAGYZ, E.ave01.normp.x)
INPUT_TRACKER_REMOTE_READER(VAR_ACCANGLEX, E.ave01.angle.x)
INPUT_TRACKER_REMOTE_READER(VAR_ACCANGLEY, E.ave01.angle.y)
INPUT_TRACKER_REMOTE_READER(VAR_ACCANGLEZ, E.ave01.angle.z)
INPUT_TRACKER_REMOTE_READER(VAR_DIFF_ACCANGLEX_AVE, WrapDifference(E.ave01.angle.x - E.ave02.angle.x))
INPUT_TRACKER_REMOTE_READER(VAR_DIFF_ACCANGLEY_AVE, WrapDifference(E.ave01.angle.y - E.ave02.angle.y))
INPUT_TRACKER_REMOTE_READER(VAR_DIFF_ACCANGLEZ_AVE, WrapDifference(E.ave01.angle.z - E.ave02.angle.z))
INPUT_TRACKER_REMOTE_READER(VAR_ANGVELX, E.curr.angvel.x)
INPUT_TRACKER_REMOTE_READER(VAR_ANGVELY, E.curr.angvel.y)
INPUT_TRACKER_REMOTE_READER(VAR_ANGVELZ, E.curr.angvel.z)

float TrackerHistory::GetVar_VAR_REL_ROTATION_ANGLE(u32 numBack, u32 baseNumBack) const {
    const QZCore::Math::Quaternion<double> r = RelativeRotation(*wiiRemoteHistory_, numBack, baseNumBack);
    // Rounding in the product can push w slightly past 1, where acos gives NaN; that is treated as
    // no rotation.
    if (r.w > 1.0 || r.w < -1.0) return 0.0f;
    // w is the cosine of half the angle, so the result runs from 0 to 2 pi and carries no sign: w
    // = 0.878 gives 2 x 0.5 = 1.0. A negative w gives an angle above pi, for example -0.5 gives
    // about 4.19; it is not folded to the shorter turn.
    return static_cast<float>(2.0 * std::acos(r.w));
}
float TrackerHistory::GetVar_VAR_REL_ROTATION_AXIS_X(u32 numBack, u32 baseNumBack) const {
    const QZCore::Math::Quaternion<double> r = RelativeRotation(*wiiRemoteHistory_, numBack, baseNumBack);
    // The sign of the axis carries the direction that the angle lacks. Four steps of -0.1 rad
    // about x give w = 0.980 and x = -0.199, so the axis reads -1 while the angle reads 0.4.
    return RelativeAxis(r, r.x);
}
float TrackerHistory::GetVar_VAR_REL_ROTATION_AXIS_Y(u32 numBack, u32 baseNumBack) const {
    const QZCore::Math::Quaternion<double> r = RelativeRotation(*wiiRemoteHistory_, numBack, baseNumBack);
    // Each axis reader builds the rotation again from the same two entries, so X, Y and Z agree as
    // parts of one axis when called with the same indices and no sample added in between.
    return RelativeAxis(r, r.y);
}
float TrackerHistory::GetVar_VAR_REL_ROTATION_AXIS_Z(u32 numBack, u32 baseNumBack) const {
    const QZCore::Math::Quaternion<double> r = RelativeRotation(*wiiRemoteHistory_, numBack, baseNumBack);
    // With no rotation all three components read 0, not a unit axis, so a test on the axis alone
    // fails at rest.
    return RelativeAxis(r, r.z);
}

// Here the present value is the 0.1 s average, not the raw sample as in ACCX, and the AVE
// variables use the one-second average. The ratio of the two falls back to 1 when the long average
// is not positive, which avoids dividing by zero on an empty board. While the long window is
// filling the ratio runs high: a first weight of 1 gives 0.5 / 0.04 = 12.5. Likewise a first cob x
// of 0.5 gives a DIFF_COBX_AVE of 0.25 - 0.02 = 0.23.
INPUT_TRACKER_BOARD_READER(VAR_RATIO_WEIGHT_TO_USER, invUserWeight_ * B.ave01.weight)
INPUT_TRACKER_BOARD_READER(VAR_RATIO_WEIGHT_AVE_TO_USER, invUserWeight_ * B.ave1.weight)
INPUT_TRACKER_BOARD_READER(VAR_RATIO_WEIGHT_TO_AVE, B.ave1.weight > 0.0f ? B.ave01.weight / B.ave1.weight : 1.0f)
INPUT_TRACKER_BOARD_READER(VAR_COBX, B.ave01.cob.x)
INPUT_TRACKER_BOARD_READER(VAR_COBY, B.ave01.cob.y)
INPUT_TRACKER_BOARD_READER(VAR_MAG_COB, Length2(B.ave01.cob.x, B.ave01.cob.y))
INPUT_TRACKER_BOARD_READER(VAR_ABS_COBX, std::fabs(B.ave01.cob.x))
INPUT_TRACKER_BOARD_READER(VAR_ABS_COBY, std::fabs(B.ave01.cob.y))
INPUT_TRACKER_BOARD_READER(VAR_COBX_AVE, B.ave1.cob.x)
INPUT_TRACKER_BOARD_READER(VAR_COBY_AVE, B.ave1.cob.y)
INPUT_TRACKER_BOARD_READER(VAR_ABS_COBX_AVE, std::fabs(B.ave1.cob.x))
INPUT_TRACKER_BOARD_READER(VAR_ABS_COBY_AVE, std::fabs(B.ave1.cob.y))
INPUT_TRACKER_BOARD_READER(VAR_DIFF_COBX_AVE, B.ave01.cob.x - B.ave1.cob.x)
INPUT_TRACKER_BOARD_READER(VAR_DIFF_COBY_AVE, B.ave01.cob.y - B.ave1.cob.y)
INPUT_TRACKER_BOARD_READER(VAR_MAG_DIFF_COB_AVE, Length2(B.ave01.cob.x - B.ave1.cob.x, B.ave01.cob.y - B.ave1.cob.y))

#undef INPUT_TRACKER_REMOTE_READER
#undef INPUT_TRACKER_BOARD_READER

// Camera and skeleton variables: this console makes no camera history, so they read 0 (the vision-change
// variables read 0 everywhere).
#define INPUT_TRACKER_CAMERA_READER(var)                                             \
    float TrackerHistory::GetVar_##var(u32 /*numBack*/, u32 /*baseNumBack*/) const { \
        return 0.0f;                                                                 \
    }
INPUT_TRACKER_CAMERA_VARS(INPUT_TRACKER_CAMERA_READER)
#undef INPUT_TRACKER_CAMERA_READER

}  // namespace InputTracker
