#pragma once
// The tracker variables: the names choreography files give an evaluator's "var", the ids the evaluators
// carry, and the input source each variable depends on.
#include "App/ExerciseTracker/InputHistories.h"
#include "Core/CrossPlat/Math/Vector.h"
#include "Core/CrossPlat/Util/Types.h"

namespace InputTracker {

// One tracker variable: 0 to 121 in table order. 0-16 read the remote's acceleration, 17-23 its MotionPlus
// rates, 24-38 the Balance Board, the rest camera regions and skeleton angles (no camera on this console).
enum VarId : s32 {
    VAR_INVALID = -1,
    VAR_ACCX = 0,
    VAR_ACCY = 1,
    VAR_ACCZ = 2,
    VAR_DIFF_ACCX_AVE = 3,
    VAR_DIFF_ACCY_AVE = 4,
    VAR_DIFF_ACCZ_AVE = 5,
    VAR_MAG_DIFF_ACC_AVE = 6,
    VAR_ACCMAG = 7,
    VAR_ACCMAGXY = 8,
    VAR_ACCMAGXZ = 9,
    VAR_ACCMAGYZ = 10,
    VAR_ACCANGLEX = 11,
    VAR_ACCANGLEY = 12,
    VAR_ACCANGLEZ = 13,
    VAR_DIFF_ACCANGLEX_AVE = 14,
    VAR_DIFF_ACCANGLEY_AVE = 15,
    VAR_DIFF_ACCANGLEZ_AVE = 16,
    VAR_ANGVELX = 17,
    VAR_ANGVELY = 18,
    VAR_ANGVELZ = 19,
    VAR_REL_ROTATION_ANGLE = 20,
    VAR_REL_ROTATION_AXIS_X = 21,
    VAR_REL_ROTATION_AXIS_Y = 22,
    VAR_REL_ROTATION_AXIS_Z = 23,
    VAR_RATIO_WEIGHT_TO_USER = 24,
    VAR_RATIO_WEIGHT_AVE_TO_USER = 25,
    VAR_RATIO_WEIGHT_TO_AVE = 26,
    VAR_COBX = 27,
    VAR_COBY = 28,
    VAR_MAG_COB = 29,
    VAR_ABS_COBX = 30,
    VAR_ABS_COBY = 31,
    VAR_COBX_AVE = 32,
    VAR_COBY_AVE = 33,
    VAR_ABS_COBX_AVE = 34,
    VAR_ABS_COBY_AVE = 35,
    VAR_DIFF_COBX_AVE = 36,
    VAR_DIFF_COBY_AVE = 37,
    VAR_MAG_DIFF_COB_AVE = 38,
    VAR_CAM_FULL_VELX = 39,
    VAR_CAM_FULL_VELY = 40,
    VAR_CAM_FULL_VELZ = 41,
    VAR_CAM_FULL_VELMAG = 42,
    VAR_CAM_TILE0_VELX = 43,
    VAR_CAM_TILE0_VELY = 44,
    VAR_CAM_TILE0_VELZ = 45,
    VAR_CAM_TILE0_VELMAG = 46,
    VAR_CAM_TILE1_VELX = 47,
    VAR_CAM_TILE1_VELY = 48,
    VAR_CAM_TILE1_VELZ = 49,
    VAR_CAM_TILE1_VELMAG = 50,
    VAR_CAM_TILE2_VELX = 51,
    VAR_CAM_TILE2_VELY = 52,
    VAR_CAM_TILE2_VELZ = 53,
    VAR_CAM_TILE2_VELMAG = 54,
    VAR_CAM_TILE3_VELX = 55,
    VAR_CAM_TILE3_VELY = 56,
    VAR_CAM_TILE3_VELZ = 57,
    VAR_CAM_TILE3_VELMAG = 58,
    VAR_CAM_TILE4_VELX = 59,
    VAR_CAM_TILE4_VELY = 60,
    VAR_CAM_TILE4_VELZ = 61,
    VAR_CAM_TILE4_VELMAG = 62,
    VAR_CAM_TILE5_VELX = 63,
    VAR_CAM_TILE5_VELY = 64,
    VAR_CAM_TILE5_VELZ = 65,
    VAR_CAM_TILE5_VELMAG = 66,
    VAR_CAM_TILE6_VELX = 67,
    VAR_CAM_TILE6_VELY = 68,
    VAR_CAM_TILE6_VELZ = 69,
    VAR_CAM_TILE6_VELMAG = 70,
    VAR_CAM_TILE7_VELX = 71,
    VAR_CAM_TILE7_VELY = 72,
    VAR_CAM_TILE7_VELZ = 73,
    VAR_CAM_TILE7_VELMAG = 74,
    VAR_CAM_TILE8_VELX = 75,
    VAR_CAM_TILE8_VELY = 76,
    VAR_CAM_TILE8_VELZ = 77,
    VAR_CAM_TILE8_VELMAG = 78,
    VAR_CAM_LEFTCOLUMN_VELX = 79,
    VAR_CAM_LEFTCOLUMN_VELY = 80,
    VAR_CAM_LEFTCOLUMN_VELZ = 81,
    VAR_CAM_LEFTCOLUMN_VELMAG = 82,
    VAR_CAM_RIGHTCOLUMN_VELX = 83,
    VAR_CAM_RIGHTCOLUMN_VELY = 84,
    VAR_CAM_RIGHTCOLUMN_VELZ = 85,
    VAR_CAM_RIGHTCOLUMN_VELMAG = 86,
    VAR_CAM_BOTTOMROW_VELX = 87,
    VAR_CAM_BOTTOMROW_VELY = 88,
    VAR_CAM_BOTTOMROW_VELZ = 89,
    VAR_CAM_BOTTOMROW_VELMAG = 90,
    DEPRECATED_VAR_CAM_TILE0_CHANGE = 91,
    DEPRECATED_VAR_CAM_TILE1_CHANGE = 92,
    DEPRECATED_VAR_CAM_TILE2_CHANGE = 93,
    DEPRECATED_VAR_CAM_TILE3_CHANGE = 94,
    DEPRECATED_VAR_CAM_TILE4_CHANGE = 95,
    DEPRECATED_VAR_CAM_TILE5_CHANGE = 96,
    DEPRECATED_VAR_CAM_TILE6_CHANGE = 97,
    DEPRECATED_VAR_CAM_TILE7_CHANGE = 98,
    DEPRECATED_VAR_CAM_TILE8_CHANGE = 99,
    VAR_SKEL_LEFT_ELBOW = 100,
    VAR_SKEL_LEFT_ELBOW_VEL = 101,
    VAR_SKEL_RIGHT_ELBOW = 102,
    VAR_SKEL_RIGHT_ELBOW_VEL = 103,
    VAR_SKEL_LEFT_ARM = 104,
    VAR_SKEL_LEFT_ARM_VEL = 105,
    VAR_SKEL_RIGHT_ARM = 106,
    VAR_SKEL_RIGHT_ARM_VEL = 107,
    VAR_SKEL_ARMS = 108,
    VAR_SKEL_ARMS_VEL = 109,
    VAR_SKEL_LEFT_KNEE = 110,
    VAR_SKEL_LEFT_KNEE_VEL = 111,
    VAR_SKEL_RIGHT_KNEE = 112,
    VAR_SKEL_RIGHT_KNEE_VEL = 113,
    VAR_SKEL_LEFT_LEG = 114,
    VAR_SKEL_LEFT_LEG_VEL = 115,
    VAR_SKEL_RIGHT_LEG = 116,
    VAR_SKEL_RIGHT_LEG_VEL = 117,
    VAR_SKEL_LEGS = 118,
    VAR_SKEL_LEGS_VEL = 119,
    VAR_SKEL_SPINE = 120,
    VAR_SKEL_SPINE_VEL = 121,
    TOTAL_VARS = 122,
};

// The 122 variables in id order, for the readers and their table: the remote's and the board's, then the
// camera's and the skeleton's.
#define INPUT_TRACKER_DEVICE_VARS(X) \
    X(VAR_ACCX) X(VAR_ACCY) X(VAR_ACCZ) X(VAR_DIFF_ACCX_AVE) X(VAR_DIFF_ACCY_AVE) X(VAR_DIFF_ACCZ_AVE) \
    X(VAR_MAG_DIFF_ACC_AVE) X(VAR_ACCMAG) X(VAR_ACCMAGXY) X(VAR_ACCMAGXZ) X(VAR_ACCMAGYZ) X(VAR_ACCANGLEX) \
    X(VAR_ACCANGLEY) X(VAR_ACCANGLEZ) X(VAR_DIFF_ACCANGLEX_AVE) X(VAR_DIFF_ACCANGLEY_AVE) X(VAR_DIFF_ACCANGLEZ_AVE) \
    X(VAR_ANGVELX) X(VAR_ANGVELY) X(VAR_ANGVELZ) X(VAR_REL_ROTATION_ANGLE) X(VAR_REL_ROTATION_AXIS_X) \
    X(VAR_REL_ROTATION_AXIS_Y) X(VAR_REL_ROTATION_AXIS_Z) X(VAR_RATIO_WEIGHT_TO_USER) X(VAR_RATIO_WEIGHT_AVE_TO_USER) \
    X(VAR_RATIO_WEIGHT_TO_AVE) X(VAR_COBX) X(VAR_COBY) X(VAR_MAG_COB) X(VAR_ABS_COBX) X(VAR_ABS_COBY) X(VAR_COBX_AVE) \
    X(VAR_COBY_AVE) X(VAR_ABS_COBX_AVE) X(VAR_ABS_COBY_AVE) X(VAR_DIFF_COBX_AVE) X(VAR_DIFF_COBY_AVE) \
    X(VAR_MAG_DIFF_COB_AVE)
#define INPUT_TRACKER_CAMERA_VARS(X) \
    X(VAR_CAM_FULL_VELX) X(VAR_CAM_FULL_VELY) X(VAR_CAM_FULL_VELZ) X(VAR_CAM_FULL_VELMAG) X(VAR_CAM_TILE0_VELX) \
    X(VAR_CAM_TILE0_VELY) X(VAR_CAM_TILE0_VELZ) X(VAR_CAM_TILE0_VELMAG) X(VAR_CAM_TILE1_VELX) X(VAR_CAM_TILE1_VELY) \
    X(VAR_CAM_TILE1_VELZ) X(VAR_CAM_TILE1_VELMAG) X(VAR_CAM_TILE2_VELX) X(VAR_CAM_TILE2_VELY) X(VAR_CAM_TILE2_VELZ) \
    X(VAR_CAM_TILE2_VELMAG) X(VAR_CAM_TILE3_VELX) X(VAR_CAM_TILE3_VELY) X(VAR_CAM_TILE3_VELZ) X(VAR_CAM_TILE3_VELMAG) \
    X(VAR_CAM_TILE4_VELX) X(VAR_CAM_TILE4_VELY) X(VAR_CAM_TILE4_VELZ) X(VAR_CAM_TILE4_VELMAG) X(VAR_CAM_TILE5_VELX) \
    X(VAR_CAM_TILE5_VELY) X(VAR_CAM_TILE5_VELZ) X(VAR_CAM_TILE5_VELMAG) X(VAR_CAM_TILE6_VELX) X(VAR_CAM_TILE6_VELY) \
    X(VAR_CAM_TILE6_VELZ) X(VAR_CAM_TILE6_VELMAG) X(VAR_CAM_TILE7_VELX) X(VAR_CAM_TILE7_VELY) X(VAR_CAM_TILE7_VELZ) \
    X(VAR_CAM_TILE7_VELMAG) X(VAR_CAM_TILE8_VELX) X(VAR_CAM_TILE8_VELY) X(VAR_CAM_TILE8_VELZ) X(VAR_CAM_TILE8_VELMAG) \
    X(VAR_CAM_LEFTCOLUMN_VELX) X(VAR_CAM_LEFTCOLUMN_VELY) X(VAR_CAM_LEFTCOLUMN_VELZ) X(VAR_CAM_LEFTCOLUMN_VELMAG) \
    X(VAR_CAM_RIGHTCOLUMN_VELX) X(VAR_CAM_RIGHTCOLUMN_VELY) X(VAR_CAM_RIGHTCOLUMN_VELZ) X(VAR_CAM_RIGHTCOLUMN_VELMAG) \
    X(VAR_CAM_BOTTOMROW_VELX) X(VAR_CAM_BOTTOMROW_VELY) X(VAR_CAM_BOTTOMROW_VELZ) X(VAR_CAM_BOTTOMROW_VELMAG) \
    X(DEPRECATED_VAR_CAM_TILE0_CHANGE) X(DEPRECATED_VAR_CAM_TILE1_CHANGE) X(DEPRECATED_VAR_CAM_TILE2_CHANGE) \
    X(DEPRECATED_VAR_CAM_TILE3_CHANGE) X(DEPRECATED_VAR_CAM_TILE4_CHANGE) X(DEPRECATED_VAR_CAM_TILE5_CHANGE) \
    X(DEPRECATED_VAR_CAM_TILE6_CHANGE) X(DEPRECATED_VAR_CAM_TILE7_CHANGE) X(DEPRECATED_VAR_CAM_TILE8_CHANGE) \
    X(VAR_SKEL_LEFT_ELBOW) X(VAR_SKEL_LEFT_ELBOW_VEL) X(VAR_SKEL_RIGHT_ELBOW) X(VAR_SKEL_RIGHT_ELBOW_VEL) \
    X(VAR_SKEL_LEFT_ARM) X(VAR_SKEL_LEFT_ARM_VEL) X(VAR_SKEL_RIGHT_ARM) X(VAR_SKEL_RIGHT_ARM_VEL) X(VAR_SKEL_ARMS) \
    X(VAR_SKEL_ARMS_VEL) X(VAR_SKEL_LEFT_KNEE) X(VAR_SKEL_LEFT_KNEE_VEL) X(VAR_SKEL_RIGHT_KNEE) \
    X(VAR_SKEL_RIGHT_KNEE_VEL) X(VAR_SKEL_LEFT_LEG) X(VAR_SKEL_LEFT_LEG_VEL) X(VAR_SKEL_RIGHT_LEG) \
    X(VAR_SKEL_RIGHT_LEG_VEL) X(VAR_SKEL_LEGS) X(VAR_SKEL_LEGS_VEL) X(VAR_SKEL_SPINE) X(VAR_SKEL_SPINE_VEL)
#define INPUT_TRACKER_VARS(X) INPUT_TRACKER_DEVICE_VARS(X) INPUT_TRACKER_CAMERA_VARS(X)

// The motion history of one dancing player: one sample a video frame from the remote and the Balance Board,
// read back as the 122 tracker variables. Owned by the player's exercise tracker.
class TrackerHistory {
public:
    // The input source a variable depends on; evaluators of a missing source are ignored.
    enum InputClass : s32 {
        INPUT_INVALID = 0,
        INPUT_ACCELERATION = 1,
        INPUT_ANGVEL = 2,
        INPUT_BALANCE_BOARD = 3,
        INPUT_FULL_VISION = 4,
        INPUT_SEGMENTED_VISION = 5,
        INPUT_VISION_CHANGE = 6,
        INPUT_SKELETAL_METRICS = 7,
    };

    // One record of the variable table: the name choreography files use, its id and its input source.
    struct VarInfo {
        const char* varName;
        VarId id;
        InputClass inputClass;
    };

    // The table, in id order: the record of id i is varInfo[i].
    static const VarInfo varInfo[TOTAL_VARS];

    // The first table name that `name` begins with, followed by the end of the text or a space, gives the
    // id: stored in `*out`, and true. Otherwise false and `*out` untouched. Case-sensitive; "ACCMAG extra"
    // is ACCMAG, "ACCMAGXY" is ACCMAGXY.
    static bool StringToVarId(const char* name, VarId* out);
    // The input class of the variable; INPUT_INVALID for an id outside the table (VAR_INVALID included).
    static InputClass GetInputClass(VarId id);

    // `length` seconds of samples at `refreshRate` a second; a `userWeight` above 0 scales the weight ratios.
    TrackerHistory(float length, float refreshRate, float userWeight);
    ~TrackerHistory();
    TrackerHistory(const TrackerHistory&) = delete;
    TrackerHistory& operator=(const TrackerHistory&) = delete;

    // One sample: the remote's acceleration and angular velocity, the board's weight and centre of balance.
    // The camera's values are accepted and not used (no camera on this console).
    void AddInputs(const QZCore::Math::Vector3<float>& accel, const QZCore::Math::Vector3<float>& angvel,
                   float weight, const QZCore::Math::Vector2<float>& cob,
                   const QZCore::Math::Vector3<float>& fullVelocity, const QZCore::Math::Vector3<float>* tileVelocities,
                   u32 numTiles, const CameraHistory::SkeletalMetrics* skeletalMetrics);

    // A variable's value `numBack` samples before the newest (0 the newest); `baseNumBack`, counted the same
    // way, is the sample the relative-rotation variables measure from. Reads further back than the history
    // holds see its oldest sample.
    typedef float (TrackerHistory::*VarReader)(u32 numBack, u32 baseNumBack) const;
    // The reader of a variable; an id outside the table gets the reader of VAR_ACCX.
    VarReader GetVarReader(VarId id) const;
    float ReadVar(VarId id, u32 numBack, u32 baseNumBack) const { return (this->*GetVarReader(id))(numBack, baseNumBack); }

#define INPUT_TRACKER_DECLARE_READER(var) float GetVar_##var(u32 numBack, u32 baseNumBack) const;
    INPUT_TRACKER_VARS(INPUT_TRACKER_DECLARE_READER)
#undef INPUT_TRACKER_DECLARE_READER

    const WiiRemoteHistory& GetWiiRemoteHistory() const { return *wiiRemoteHistory_; }
    const BalanceBoardHistory& GetBalanceBoardHistory() const { return *balanceBoardHistory_; }

private:
    static const VarReader varReaders_[TOTAL_VARS];

    float invUserWeight_;
    WiiRemoteHistory* wiiRemoteHistory_;
    BalanceBoardHistory* balanceBoardHistory_;
    CameraHistory* cameraHistory_;  // never made on this console
};

}  // namespace InputTracker
