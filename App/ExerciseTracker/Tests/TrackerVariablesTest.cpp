// The tracker variable table: the names choreography files use, their ids and the input source each reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "App/ExerciseTracker/TrackerHistory.h"

namespace {

using InputTracker::TrackerHistory;
using InputTracker::VarId;

// The ranges are inclusive and join without a gap from 0 to 121, so every row is checked. Position
// must equal id, because code that indexes varInfo by id would otherwise get another variable's
// row.
TEST(TrackerVariablesTest, TableHoldsTheVariablesInIdOrderWithTheirInputClasses) {
    struct Range {
        int first, last;
        TrackerHistory::InputClass inputClass;
    } ranges[] = {
        {0, 16, TrackerHistory::INPUT_ACCELERATION},        {17, 23, TrackerHistory::INPUT_ANGVEL},
        {24, 38, TrackerHistory::INPUT_BALANCE_BOARD},      {39, 42, TrackerHistory::INPUT_FULL_VISION},
        {43, 90, TrackerHistory::INPUT_SEGMENTED_VISION},   {91, 99, TrackerHistory::INPUT_VISION_CHANGE},
        {100, 121, TrackerHistory::INPUT_SKELETAL_METRICS},
    };
    for (const Range& r : ranges) {
        for (int id = r.first; id <= r.last; ++id) {
            const TrackerHistory::VarInfo& info = TrackerHistory::varInfo[id];
            EXPECT_EQ(id, info.id) << info.varName;
            EXPECT_EQ(r.inputClass, info.inputClass) << info.varName;
            EXPECT_EQ(r.inputClass, TrackerHistory::GetInputClass(static_cast<VarId>(id))) << info.varName;
            // Every stored name finds its own record.
            VarId found = InputTracker::VAR_INVALID;
            // The round trip also shows that no earlier row captures a longer name. VAR_SKEL_SPINE
            // comes before VAR_SKEL_SPINE_VEL and is a prefix of it, yet the longer name must find
            // 121.
            EXPECT_TRUE(TrackerHistory::StringToVarId(info.varName, &found)) << info.varName;
            EXPECT_EQ(id, found) << info.varName;
        }
    }
    // Enumerators and stored names of each group.
    struct Named {
        VarId id;
        int value;
        const char* name;
    } named[] = {
        {InputTracker::VAR_ACCX, 0, "ACCX"},
        {InputTracker::VAR_ACCMAG, 7, "ACCMAG"},
        {InputTracker::VAR_ANGVELZ, 19, "ANGVELZ"},
        {InputTracker::VAR_REL_ROTATION_ANGLE, 20, "REL_ROTATION_ANGLE"},
        {InputTracker::VAR_MAG_DIFF_COB_AVE, 38, "MAG_DIFF_COB_AVE"},
        {InputTracker::VAR_CAM_FULL_VELX, 39, "VAR_CAM_FULL_VELX"},
        {InputTracker::VAR_CAM_BOTTOMROW_VELMAG, 90, "VAR_CAM_BOTTOMROW_VELMAG"},
        {InputTracker::DEPRECATED_VAR_CAM_TILE0_CHANGE, 91, "VAR_CAM_TILE0_CHANGE"},
        {InputTracker::DEPRECATED_VAR_CAM_TILE8_CHANGE, 99, "VAR_CAM_TILE8_CHANGE"},
        {InputTracker::VAR_SKEL_LEFT_ELBOW, 100, "VAR_SKEL_LEFT_ELBOW"},
        {InputTracker::VAR_SKEL_SPINE_VEL, 121, "VAR_SKEL_SPINE_VEL"},
    };
    // The numbers are pinned on both sides, enum and table. Stored names differ from enumerators
    // by group: motion and board names drop VAR_, camera and skeleton names keep it, and the
    // vision-change names drop DEPRECATED_.
    for (const Named& n : named) {
        EXPECT_EQ(n.value, static_cast<int>(n.id)) << n.name;
        EXPECT_STREQ(n.name, TrackerHistory::varInfo[n.value].varName);
    }
    // The count is one more than the last id, 121, and the invalid id lies below the first, so
    // neither is a valid row.
    EXPECT_EQ(122, InputTracker::TOTAL_VARS);
    EXPECT_EQ(-1, InputTracker::VAR_INVALID);
}

TEST(TrackerVariablesTest, NameLookupMatchesAWholeNameOrANameFollowedByABlank) {
    struct Case {
        const char* text;
        bool found;
        // Compared only when found is true; a failed lookup is checked against -7 instead.
        int id;
    } cases[] = {
        {"ACCMAGXY", true, 8},
        {"ACCMAG", true, 7},
        {"ACCMAG and more words", true, 7},
        {"ACCX", true, 0},
        {"accx", false, -1},     // case-sensitive
        {"ACCX\tY", false, -1},  // only a space ends a name
        {"ACC", false, -1},      // a part of a name
        {"ACCXY", false, -1},
        {"", false, -1},
        {" ACCX", false, -1},
        {"VAR_ACCX", false, -1},  // enumerator names are not the stored names
        {"ANGVELX", true, 17},
        {"VAR_SKEL_SPINE", true, 120},
        {"VAR_SKEL_SPINE_VEL", true, 121},
    };
    for (const Case& c : cases) {
        // -7 is neither a table id nor VAR_INVALID, so a write of either on failure would show.
        VarId id = static_cast<VarId>(-7);  // untouched on failure
        EXPECT_EQ(c.found, TrackerHistory::StringToVarId(c.text, &id)) << c.text;
        EXPECT_EQ(c.found ? c.id : -7, static_cast<int>(id)) << c.text;
    }
    VarId id = InputTracker::VAR_ACCY;
    // A null name is refused before the table is searched, and the id keeps the value it had.
    EXPECT_FALSE(TrackerHistory::StringToVarId(nullptr, &id));
    EXPECT_EQ(InputTracker::VAR_ACCY, id);
}

TEST(TrackerVariablesTest, IdsOutsideTheTableHaveNoInputClass) {
    // -1 and 122 sit right next to the valid range 0 to 121; the other two lie far outside it.
    for (int id : {-1, 122, 1000, -1000}) {
        EXPECT_EQ(TrackerHistory::INPUT_INVALID, TrackerHistory::GetInputClass(static_cast<VarId>(id))) << id;
    }
}

}  // namespace
