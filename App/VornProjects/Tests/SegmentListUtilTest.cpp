// Timeline unrolling: items of the edited video placed on the dance timeline.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "App/VornProjects/SegmentListUtil.h"

namespace {

using namespace VornProjects;

// Only the output length, looping and concurrency vary.
SegmentDefinition Seg(u32 frames, bool looping = false, ConcurrentType concurrent = CONCURRENT_NONE) {
    SegmentDefinition s;
    s.numOutputFrames = frames;
    s.looping = looping;
    s.concurrent = concurrent;
    return s;
}

// Keeps the order it is given and does not sort, so the out-of-order rows reach UnrollLoops as
// written. The name records the original frame, which ties a copy to its source after its frame
// has moved.
std::vector<Tag> Tags(std::initializer_list<s32> frames) {
    std::vector<Tag> tags;
    for (s32 f : frames) {
        Tag t;
        t.frame = f;
        t.name = "t" + std::to_string(f);
        tags.push_back(t);
    }
    return tags;
}

// (frame, count) of every output item, in order.
std::vector<std::pair<s32, u32>> Out(const std::vector<Tag>& tags) {
    std::vector<std::pair<s32, u32>> out;
    for (const Tag& t : tags) out.push_back(std::make_pair(t.frame, t.count));
    return out;
}

typedef std::vector<std::pair<s32, u32>> Frames;

struct Case {
    const char* name;
    std::vector<SegmentDefinition> segments;
    std::vector<AutoPause> pauses;
    // Total passes over a looping run, not extra ones: 3 yields three copies, and 0 acts like 1.
    // externalLoops counts passes over the whole list the same way.
    u32 internalLoops;
    u32 externalLoops;
    std::vector<Tag> tags;
    // Counts start at 0 on each pass over the list and again when a looping run opens or repeats,
    // but carry on when it closes: the item at 60 in the three-pass row gets 2, following 0 and 1.
    Frames expected;
};

TEST(SegmentListUtilTest, ItemsOnTheDanceTimeline) {
    // In the looping run of two segments, one pass is 10 + 10 = 20 frames, so the three passes
    // start at 0, 20 and 40, and the item at 20, which belongs to the third segment, moves to 60.
    // The pause {5, 10} leaves 5 in place and moves 6 to 16. The pause {2, 5} inside a looping
    // segment stretches each pass to 15 frames, so item 3 lands on 8 and then 23.
    const Case cases[] = {
        {"items beyond the segments are dropped",
         {Seg(100), Seg(50)},
         {},
         1,
         1,
         Tags({0, 120, 149, 150, 400}),
         {{0, 0}, {120, 1}, {149, 2}}},
        {"an end-concurrent segment adds no frames and takes no item",
         {Seg(100), Seg(30, false, CONCURRENT_END), Seg(100)},
         {},
         1,
         1,
         Tags({150, 199, 200}),
         {{150, 0}, {199, 1}}},
        {"an item at a pause's frame goes before the pause; later ones are delayed",
         {Seg(100)},
         {{5, 10}},
         1,
         1,
         Tags({0, 5, 6, 50}),
         {{0, 0}, {5, 1}, {16, 2}, {60, 3}}},
        {"a looping run of two segments is repeated, and the timeline moves on past its copies",
         {Seg(10, true), Seg(10, true), Seg(10)},
         {},
         3,
         1,
         Tags({0, 15, 20}),
         {{0, 0}, {15, 1}, {20, 0}, {35, 1}, {40, 0}, {55, 1}, {60, 2}}},
        {"the whole list repeats after its logical length",
         {Seg(100), Seg(50)},
         {},
         1,
         2,
         Tags({10, 140}),
         {{10, 0}, {140, 1}, {160, 0}, {290, 1}}},
        {"items at the frame a run opens count from 0",
         {Seg(10), Seg(10, true)},
         {},
         1,
         1,
         Tags({2, 10, 10, 10, 12}),
         {{2, 0}, {10, 0}, {10, 1}, {10, 2}, {12, 3}}},
        {"no items", {Seg(100)}, {}, 2, 2, Tags({}), {}},
        {"no segments", {}, {}, 1, 1, Tags({0, 5}), {}},
        {"loop counts of 0 play once", {Seg(10, true), Seg(10)}, {}, 0, 0, Tags({1, 11}), {{1, 0}, {11, 1}}},
        {"the count is not reset when a run closes",
         {Seg(5), Seg(5, true), Seg(5)},
         {},
         1,
         1,
         Tags({1, 6, 7, 12}),
         {{1, 0}, {6, 0}, {7, 1}, {12, 2}}},
        {"a pause delays the items of a looping run and lengthens it",
         {Seg(10, true)},
         {{2, 5}},
         2,
         1,
         Tags({1, 3}),
         {{1, 0}, {8, 1}, {16, 0}, {23, 1}}},
        // An item whose frame has passed (negative, or out of order) is skipped; the items after it are still
        // taken.
        {"a negative frame is skipped", {Seg(100)}, {}, 1, 1, Tags({-5, 0, 10}), {{0, 0}, {10, 1}}},
        {"an item out of order is skipped", {Seg(100)}, {}, 1, 1, Tags({20, 10, 30, 40}), {{20, 0}, {30, 1}, {40, 2}}},
        {"a pause out of order is skipped, later pauses still apply",
         {Seg(100)},
         {{50, 3}, {10, 100}, {60, 5}},
         1,
         1,
         Tags({55, 70}),
         {{58, 0}, {78, 1}}},
        {"very long segments are stepped over, not walked",
         {Seg(0x7FFFFFFF), Seg(0xFFFFFFFFu)},
         {},
         1,
         1,
         Tags({2000000000}),
         {{2000000000, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three default items would show up as extra {0, 0} pairs if UnrollLoops appended to
        // its output instead of replacing it.
        std::vector<Tag> out(3);  // cleared first
        SegmentListUtil::UnrollLoops(c.segments, c.pauses, c.internalLoops, c.externalLoops, c.tags, out);
        EXPECT_EQ(c.expected, Out(out));
    }
}

// Copies are whole items: names, custom data (shared) and evaluator fields come along.
TEST(SegmentListUtilTest, CopiesKeepEverythingButFrameAndCount) {
    // Lives on the stack and outlasts both tag vectors, which only point at it. Such tags must
    // stay out of a VornProjectData, whose Clear deletes customData.
    BackdropCustomData backdrop;
    std::vector<Tag> tags = Tags({3});
    tags[0].customData = &backdrop;
    std::vector<Tag> unrolledTags;
    SegmentListUtil::UnrollLoops(std::vector<SegmentDefinition>{Seg(10, true)}, {}, 2, 1, tags, unrolledTags);
    // Stops the test on a wrong size, since index 1 is read below.
    ASSERT_EQ(2u, unrolledTags.size());
    for (const Tag& t : unrolledTags) {
        EXPECT_EQ("t3", t.name);
        EXPECT_EQ(&backdrop, t.customData);
    }
    EXPECT_EQ(13, unrolledTags[1].frame);

    std::vector<Evaluator> evaluators(2);
    evaluators[0].frame = 4;
    evaluators[0].id = 7;
    evaluators[0].var = InputTracker::VAR_ANGVELZ;
    evaluators[0].trigger = "clap";
    evaluators[1].frame = 8;
    evaluators[1].id = 3;
    std::vector<Evaluator> unrolled;
    SegmentListUtil::UnrollLoops(std::vector<SegmentDefinition>{Seg(5), Seg(5, true)}, {{0, 2}}, 2, 2, evaluators,
                                 unrolled);
    ASSERT_EQ(6u, unrolled.size());
    // First pass at +2 (the pause after frame 0), the run (frames 5-9, logical 7-11) once more at +5, then
    // the whole list again after the logical length 17.
    const s32 frames[] = {6, 10, 15, 23, 27, 32};
    const u32 ids[] = {7, 3, 3, 7, 3, 3};
    // The looping run opens at frame 5, between the two evaluators, so the one at 8 starts from 0
    // again on every pass.
    const u32 counts[] = {0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < unrolled.size(); ++i) {
        EXPECT_EQ(frames[i], unrolled[i].frame) << i;
        EXPECT_EQ(ids[i], unrolled[i].id) << i;
        EXPECT_EQ(counts[i], unrolled[i].count) << i;
    }
    // Index 3 is the first item of the second pass over the list, so these fields come from a copy
    // made by the external loop.
    EXPECT_EQ(InputTracker::VAR_ANGVELZ, unrolled[3].var);
    EXPECT_EQ("clap", unrolled[3].trigger);
}

}  // namespace
