#pragma once
// Timeline unrolling: maps frame-sorted tags or evaluators of a choreography project onto the dance
// timeline.
//
// A project numbers its items by the frames of the edited dance video (the "output" frames). On the dance
// timeline (the "logical" frames) a run of looping segments may play several times, pauses may follow
// given output frames, and the whole list may play several times. UnrollLoops copies every item to its
// logical frame, repeats the copies of looped runs and of the whole list, and numbers the items of each
// looping run in `count`.
//
//  - A CONCURRENT_END segment plays over the end of the one before: it adds no frames, and no item is taken
//    in it.
//  - A looping run opens at the first looping segment and closes after the last looping segment in a row.
//    Its items are copied internalLoopCount - 1 more times, each copy L frames after the one before (L the
//    run's logical length), and the timeline moves on by L per copy.
//  - An item at an output frame with a pause is placed before the pause; the pause delays later frames.
//  - `count` is an item's position among the items taken since the latest looping run opened (since the
//    start before any run); it is not reset when a run closes, and copies keep the count they copy.
//  - Items at or beyond the end of the segments are dropped. An item (or a pause) whose frame has already
//    passed when it is reached, because it is negative or the list is out of order, is skipped; the items
//    after it are still taken.
//  - The whole list (N items, logical length T) is then copied externalLoopCount - 1 more times, each copy
//    T frames after the one before.
//
// Items are copied whole (a tag's custom data stays shared with the project); only `frame`, and `count` of
// first-pass copies, differ. Loop counts of 0 and 1 both mean once. The game passes 1 and 1 and no
// pauses, so there the logical frame of an item equals its frame.
//
// One pass over segments and items: runs of frames with no item and no pause are stepped over at once, so
// the work does not grow with the segments' lengths.
#include <vector>

#include "App/VornProjects/VornProjectData.h"
#include "Core/CrossPlat/Util/Types.h"

namespace VornProjects {
namespace SegmentListUtil {

// `Items` is std::vector<Tag> or std::vector<Evaluator>: elements with a signed `frame` and a `count`.
template <typename Items>
void UnrollLoops(const std::vector<SegmentDefinition>& segments, const std::vector<AutoPause>& pauses,
                 u32 internalLoopCount, u32 externalLoopCount, const Items& tags, Items& unrolledTags) {
    unrolledTags.clear();
    // Wide counters: segment lengths and pauses come from disc data.
    s64 outputFrame = 0;
    s64 logicalFrame = 0;
    u32 count = 0;
    bool looping = false;
    s64 runStartLogicalFrame = 0;
    size_t runStartIndex = 0;
    auto item = tags.begin();
    auto pause = pauses.begin();

    for (size_t s = 0; s < segments.size(); ++s) {
        const SegmentDefinition& segment = segments[s];
        if (segment.concurrent != CONCURRENT_END) {
            if (!looping && segment.looping) {
                looping = true;
                runStartIndex = unrolledTags.size();
                runStartLogicalFrame = logicalFrame;
                count = 0;
            }
            const s64 segmentEnd = outputFrame + segment.numOutputFrames;
            while (item != tags.end() && item->frame < outputFrame) ++item;
            while (pause != pauses.end() && pause->frame < outputFrame) ++pause;
            while (outputFrame < segmentEnd) {
                while (item != tags.end() && item->frame == outputFrame) {
                    unrolledTags.push_back(*item);
                    unrolledTags.back().frame = static_cast<s32>(logicalFrame);
                    unrolledTags.back().count = count;
                    ++item;
                    ++count;
                }
                logicalFrame += 1;
                if (pause != pauses.end() && pause->frame == outputFrame) {
                    logicalFrame += pause->length;
                    ++pause;
                }
                outputFrame += 1;
                // Frames before the next item or pause take nothing: step over them together.
                while (item != tags.end() && item->frame < outputFrame) ++item;
                while (pause != pauses.end() && pause->frame < outputFrame) ++pause;
                s64 next = segmentEnd;
                if (item != tags.end() && item->frame < next) next = item->frame;
                if (pause != pauses.end() && pause->frame < next) next = pause->frame;
                logicalFrame += next - outputFrame;
                outputFrame = next;
            }
        }
        const bool nextLoops = s + 1 < segments.size() && segments[s + 1].looping;
        if (looping && !nextLoops) {
            looping = false;
            const s64 runLength = logicalFrame - runStartLogicalFrame;
            const size_t runEnd = unrolledTags.size();
            for (u32 r = 1; r < internalLoopCount; ++r) {
                for (size_t i = runStartIndex; i < runEnd; ++i) {
                    unrolledTags.push_back(unrolledTags[i]);
                    unrolledTags.back().frame = static_cast<s32>(unrolledTags[i].frame + r * runLength);
                }
                logicalFrame += runLength;
            }
        }
    }

    const s64 totalLength = logicalFrame;
    const size_t total = unrolledTags.size();
    for (u32 r = 1; r < externalLoopCount; ++r) {
        for (size_t i = 0; i < total; ++i) {
            unrolledTags.push_back(unrolledTags[i]);
            unrolledTags.back().frame = static_cast<s32>(unrolledTags[i].frame + r * totalLength);
        }
    }
}

}  // namespace SegmentListUtil
}  // namespace VornProjects
