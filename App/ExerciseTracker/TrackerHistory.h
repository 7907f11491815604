#pragma once
// The tracker variables: the names choreography files give an evaluator's "var", the ids the evaluators
// carry, and the input source each variable depends on.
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

// The motion history of one dancing player. Only the variable table and its lookups are here so far.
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
};

}  // namespace InputTracker
