// Flash kit stand-in, the built-in MovieClip: the timeline calls a clip answers (play, stop, nextFrame,
// prevFrame, gotoAndPlay, gotoAndStop), for the movie's code (as methods of a clip and the timeline actions) and
// for the program's calls alike. A clip's properties and variables are its own members (ClipMember).
#include <cstring>

#include "FlashKit/ActionClips.h"
#include "FlashKit/ActionLibrary.h"

namespace GFxKitInternal {

namespace {

typedef bool (*TimelineFn)(ViewImpl& v, DisplayObject* clip, const GFxValue* args, UInt n);

// A frame: a number from 1, a label, or a number in a text; false for none of the clip's.
bool ClipFrameOf(DisplayObject* clip, const GFxValue& a, UInt32* f) {
    if (a.IsNumber() && a.GetNumber() >= 1) {
        *f = UInt32(std::min(a.GetNumber(), 65535.0)) - 1;
        return true;
    }
    if (a.IsString()) {
        auto it = clip->timeline->labels.find(GString(a.GetString()));
        if (it != clip->timeline->labels.end()) {
            *f = it->second;
            return true;
        }
        double n = ParseNumber(a.GetString(), 7);
        if (n >= 1 && n < 65536) {
            *f = UInt32(n) - 1;
            return true;
        }
    }
    return false;
}

// A goto inside the view's code spends the frames it walks and their tags, each display object it makes
// (ChargeObjectMade) and, going back, each display object the timeline holds (kept or taken away).
bool ClipWalk(ViewImpl& v, DisplayObject* clip, UInt32 to) {
    Machine* m = RunningMachine();
    if (!m || &m->view != &v || to >= clip->timeline->frames.size()) return true;
    const bool back = to < clip->currentFrame;
    UInt32 from = back ? 0 : clip->currentFrame + 1;
    UPInt tags = 0;
    for (UInt32 f = from; f <= to; ++f) tags += clip->timeline->frames[f].size();
    const UPInt held = back ? clip->children.size() * kWorkPerObjectLooked : 0;
    const UPInt units = (to + 1 - from) / kFramesWalkedPerWork + tags / kTagsWalkedPerWork + held + 1;
    return m->Spend(UInt32(std::min<UPInt>(units, 0xFFFFFFFFu)));
}

bool ClipPlay(ViewImpl&, DisplayObject* clip, const GFxValue*, UInt) {
    clip->playing = true;
    return true;
}

bool ClipStop(ViewImpl&, DisplayObject* clip, const GFxValue*, UInt) {
    clip->playing = false;
    return true;
}

bool ClipNextFrame(ViewImpl& v, DisplayObject* clip, const GFxValue*, UInt) {
    if (ClipWalk(v, clip, clip->currentFrame + 1)) v.GotoFrame(clip, clip->currentFrame + 1);
    clip->playing = false;
    return true;
}

bool ClipPrevFrame(ViewImpl& v, DisplayObject* clip, const GFxValue*, UInt) {
    if (clip->currentFrame && ClipWalk(v, clip, clip->currentFrame - 1)) v.GotoFrame(clip, clip->currentFrame - 1);
    clip->playing = false;
    return true;
}

bool ClipGoto(ViewImpl& v, DisplayObject* clip, const GFxValue* args, UInt n, bool play) {
    if (n < 1 || !args) return false;
    // A label: copied, looked up among the clip's and read as a number, paid before.
    Machine* m = RunningMachine();
    if (m && &m->view == &v && args[0].IsString()) {
        const UPInt bytes = TextBytes(args[0]);
        if (!m->SpendBytes(bytes) || !m->SpendLabelLookup(clip->timeline->labels.size(), args[0].GetString(), bytes) ||
            !m->SpendChars(bytes / 2))
            return true;
    }
    UInt32 frame = 0;
    if (ClipFrameOf(clip, args[0], &frame) && ClipWalk(v, clip, std::min<UInt32>(frame, clip->timeline->frameCount - 1))) {
        v.GotoFrame(clip, frame);
        clip->playing = play;
    }
    return true;
}

bool ClipGotoAndPlay(ViewImpl& v, DisplayObject* clip, const GFxValue* args, UInt n) { return ClipGoto(v, clip, args, n, true); }
bool ClipGotoAndStop(ViewImpl& v, DisplayObject* clip, const GFxValue* args, UInt n) { return ClipGoto(v, clip, args, n, false); }

// A timeline call as a method of this clip.
template <TimelineFn F>
GFxValue OnThisClip(Interpreter& in, const NativeArgs& a) {
    DisplayObject* clip = AsClip(a.self);
    if (clip && clip->timeline) F(in.v_, clip, a.args, a.n);
    return GFxValue();
}

struct TimelineCall {
    const char* name;
    TimelineFn fn;
};
// By name, sorted.
const TimelineCall kTimelineCalls[] = {
    {"gotoAndPlay", ClipGotoAndPlay}, {"gotoAndStop", ClipGotoAndStop}, {"nextFrame", ClipNextFrame},
    {"play", ClipPlay},               {"prevFrame", ClipPrevFrame},     {"stop", ClipStop},
};

const NativeMember kMovieClipMethods[] = {
    {"attachMovie", NativeMember::Method, ClipAttachMovie, 0},
    {"createEmptyMovieClip", NativeMember::Method, ClipCreateEmptyMovieClip, 0},
    {"createTextField", NativeMember::Method, ClipCreateTextField, 0},
    {"duplicateMovieClip", NativeMember::Method, ClipDuplicateMovieClip, 0},
    {"getBounds", NativeMember::Method, ClipGetBounds, 0},
    {"getBytesLoaded", NativeMember::Method, ClipGetBytesLoaded, 0},
    {"getBytesTotal", NativeMember::Method, ClipGetBytesTotal, 0},
    {"getDepth", NativeMember::Method, ClipGetDepth, 0},
    {"getInstanceAtDepth", NativeMember::Method, ClipGetInstanceAtDepth, 0},
    {"getNextHighestDepth", NativeMember::Method, ClipGetNextHighestDepth, 0},
    {"globalToLocal", NativeMember::Method, ClipGlobalToLocal, 0},
    {"gotoAndPlay", NativeMember::Method, OnThisClip<ClipGotoAndPlay>, 0},
    {"gotoAndStop", NativeMember::Method, OnThisClip<ClipGotoAndStop>, 0},
    {"hitTest", NativeMember::Method, ClipHitTest, 0},
    {"loadMovie", NativeMember::Method, ClipLoadMovie, 0},
    {"localToGlobal", NativeMember::Method, ClipLocalToGlobal, 0},
    {"nextFrame", NativeMember::Method, OnThisClip<ClipNextFrame>, 0},
    {"play", NativeMember::Method, OnThisClip<ClipPlay>, 0},
    {"prevFrame", NativeMember::Method, OnThisClip<ClipPrevFrame>, 0},
    {"removeMovieClip", NativeMember::Method, ClipRemoveMovieClip, 0},
    {"startDrag", NativeMember::Method, ClipStartDrag, 0},
    {"stop", NativeMember::Method, OnThisClip<ClipStop>, 0},
    {"stopDrag", NativeMember::Method, ClipStopDrag, 0},
    {"swapDepths", NativeMember::Method, ClipSwapDepths, 0},
    {"unloadMovie", NativeMember::Method, ClipUnloadMovie, 0},
};
const NativeTable kMovieClipMethodTable = Table(kMovieClipMethods);

// new MovieClip() makes a plain object of the class (a clip comes from the movie's timeline): what a class
// extending MovieClip is built on.
GFxValue MovieClipConstruct(Interpreter& in, const NativeArgs& a) {
    return a.construct ? in.NewObjectOf(kMovieClipClass) : GFxValue();
}

}  // namespace

bool TimelineMethod(ViewImpl& v, DisplayObject* clip, const char* method, const GFxValue* args, UInt numArgs) {
    if (!clip || !clip->timeline) return false;
    Machine* m = RunningMachine();
    if (m && &m->view == &v && !m->Spend(kWorkPerClipCall)) return true;
    const TimelineCall* end = kTimelineCalls + sizeof(kTimelineCalls) / sizeof(kTimelineCalls[0]);
    const TimelineCall* call = std::lower_bound(kTimelineCalls, end, method, [](const TimelineCall& c, const char* name) {
        return std::strcmp(c.name, name) < 0;
    });
    if (call == end || std::strcmp(call->name, method) != 0) return false;
    return call->fn(v, clip, args, numArgs);
}

const BuiltinClassInfo kMovieClipInfo = {"MovieClip", MovieClipConstruct, nullptr, &kMovieClipMethodTable};

}  // namespace GFxKitInternal
