// Flash kit stand-in, the clips a movie's code makes, copies, moves and removes, as the ActionScript 2 language
// reference and the format's action model give them: attachMovie (a sprite the movie exports), createEmptyMovieClip,
// createTextField, duplicateMovieClip and its action CloneSprite, removeMovieClip and RemoveSprite, swapDepths, the
// depth methods, getBytesLoaded and getBytesTotal, localToGlobal and globalToLocal, and the drag (startDrag, stopDrag,
// StartDrag, EndDrag, _droptarget). Also what the kit says of the built-in names a player has and it lacks.
//
// Depths. A clip's depth in its parent's list is the file's depth of the placement that made it (1 and above); the
// code reads it less kDepthBias (-16383 and above) and makes clips at the depths it names, 0 and above as the
// language reference asks (and below, as players take them). A clip made at a depth that holds another replaces it
// (its unload code runs once the new one stands there). removeMovieClip removes only clips at depths of 0 and above:
// what the timelines placed stays, unless swapDepths moved it there. A clip swapDepths moved is no longer its
// timeline's: the timeline's moves and removals at its depth, and a timeline going back, leave it where it is.
// What code made stays through its parent's timeline looping and going back.
#include "FlashKit/ActionClips.h"

#include <cmath>
#include <cstring>

#include "FlashKit/ActionLibrary.h"

namespace GFxKitInternal {

void KitMessage(const std::string& line);  // FlashKitHost.cpp
// MovieInput.cpp.
bool HitObject(ViewImpl& v, const DisplayObject* o, const GPointF& stage, bool exact, UInt32 depth);

// What the view's clips code keeps beside its display lists: the drag, the clip last dropped and what it was dropped
// on, and the names the kit said it does not run. Made when first needed, in the movie's heap.
struct ClipsState {
    static void* operator new(std::size_t size) { return GMemory::Alloc(size); }
    static void operator delete(void* p) { GMemory::Free(p); }
    DisplayObject* dragged = nullptr;  // one reference, or null
    UInt mouse = 0;                    // the mouse it follows
    bool lockCenter = false;
    bool offsetSet = false;            // the clip's offset from the mouse (pixels in its parent) is known
    double offsetX = 0, offsetY = 0;
    bool constrained = false;
    double left = 0, top = 0, right = 0, bottom = 0;  // pixels in its parent
    DisplayObject* dropped = nullptr;  // one reference, or null
    GString dropTarget;
    KVector<const char*> told;  // the names said, as the tables below spell them
};

namespace {

// The depths code may make clips at, as its code reads them.
const double kLowestDepth = -16384;
const double kHighestDepth = 2130690044;

ClipsState* ClipsOf(ViewImpl& v) {
    if (!v.clips && v.movie.HasRoom(sizeof(ClipsState))) v.clips = new ClipsState();
    return v.clips;
}

void Hold(DisplayObject*& slot, DisplayObject* o) {
    if (o) o->AddRef();
    if (slot) slot->Release();
    slot = o;
}

// A clip made by code without a character of the movie: createEmptyMovieClip's, a sprite of one empty frame.
const SpriteChar* EmptySprite() {
    static const SpriteChar* const sprite = [] {
        static SpriteChar s;
        s.timeline.frameCount = 1;
        return &s;
    }();
    return sprite;
}

// createTextField's record: a field of no font, 12 pixels high, black, one line, its box its own (FieldState).
const EditTextChar* CodeField() {
    static const EditTextChar field;
    return &field;
}

// A clip whose children code may make: the root, a level's clip or a sprite (not a button or a text field).
bool HoldsClips(const DisplayObject* clip) { return clip && (!clip->ch || clip->ch->kind == Character::Sprite); }

// The clip the method was called on when it holds clips and is on the stage.
DisplayObject* OwnerOf(Interpreter& in, const NativeArgs& a) {
    DisplayObject* clip = AsClip(a.self);
    return HoldsClips(clip) && OnStage(in.v_, clip) ? clip : nullptr;
}

// A depth the code names: within the depths code may make clips at, as its parent's list counts it.
bool DepthOf(Interpreter& in, const GFxValue& value, SInt32* depth) {
    const double d = in.ToNumber(value);
    if (!(d >= kLowestDepth && d <= kHighestDepth)) return false;
    *depth = SInt32(std::trunc(d)) + kDepthBias;
    return true;
}

// Copies the members of an init object (those for-in lists: its own, then its prototypes') onto the clip.
void CopyMembers(Interpreter& in, const GFxValue& init, DisplayObject* clip) {
    if (!AsObj(init) && !AsClip(init)) return;
    KVector<GString> names;
    in.Enumerate(init, &names);
    const GFxValue target = ClipValue(clip);
    for (const GString& name : names) {
        if (in.m_.Halted()) return;
        in.SetMember(target, name, in.GetMember(init, name));
    }
}

// Puts a display object code made (its depth and name set) into its parent's list, its init object's members copied
// onto it, and starts it as a placement starts what it places (a sprite's first frame placed now, its load event
// and first frame's code on the action list); what stood at its depth goes once it stands there.
void PutAtDepth(Interpreter& in, DisplayObject* parent, DisplayObject* obj, const GFxValue* init) {
    ViewImpl& v = in.v_;
    DisplayObject* old = parent->children.Put(obj);
    ++v.stageChanges;
    // Held while it starts: what its init object or the unload code of what it replaces do may take it away.
    obj->AddRef();
    if (init) CopyMembers(in, *init, obj);
    if (obj->parent == parent) v.SetUpPlaced(obj);
    obj->Release();
    if (old) v.TakeAway(old);
}

// A new display object of the character at the depth of the parent, under the name (an empty one: the view's next
// "instance<N>"); null when the view has no room.
DisplayObject* Make(Interpreter& in, DisplayObject* parent, const Character* ch, UInt16 id, SInt32 depth,
                    const GString& name) {
    DisplayObject* obj = in.v_.Instantiate(parent, ch, id, depth);
    if (obj) in.v_.Name(obj, name);
    return obj;
}

// A copy of the clip (a sprite's, or an empty one's) at the depth of its parent: its character, place and look and
// its onClipEvent blocks, not its variables; it starts at its first frame. Null when there is none.
DisplayObject* Duplicate(Interpreter& in, DisplayObject* clip, const GString& name, SInt32 depth, const GFxValue* init) {
    if (!clip || !clip->parent || !clip->ch || clip->ch->kind != Character::Sprite || !OnStage(in.v_, clip))
        return nullptr;
    DisplayObject* parent = clip->parent;
    DisplayObject* copy = Make(in, parent, clip->ch, clip->charId, depth, name);
    if (!copy) return nullptr;
    copy->matrix = clip->matrix;
    copy->cxform = clip->cxform;
    copy->scaleRotation = clip->scaleRotation;
    copy->visible = clip->visible;
    copy->blend = clip->blend;
    copy->clipActions = clip->clipActions;
    copy->clipEvents = clip->clipEvents;
    // Held: the clip it copies may be what its depth held, and what its init object does may take it away.
    copy->AddRef();
    PutAtDepth(in, parent, copy, init);
    DisplayObject* const placed = copy->parent ? copy : nullptr;
    copy->Release();
    return placed;
}

// Takes the clip away when code may: a clip (or a text field) at a depth of 0 or above; its unload code runs, and
// it is gone.
bool Remove(ViewImpl& v, DisplayObject* clip) {
    if (!clip || !clip->parent || clip->depth < kDepthBias) return false;
    DisplayObject* parent = clip->parent;
    auto it = parent->children.find(clip->depth);
    if (it == parent->children.end() || it->second != clip) return false;
    parent->children.Erase(it);
    v.TakeAway(clip);
    return true;
}

// The clip's matrix to the stage, in double (x' = a x + c y + tx, y' = b x + d y + ty; twips).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};
Affine WorldOf(const DisplayObject* clip) {
    Affine w;
    for (const DisplayObject* o = clip; o; o = o->parent) {
        const GMatrix2D& m = o->matrix;
        const double m00 = m.M_[0][0], m01 = m.M_[0][1], m02 = m.M_[0][2];
        const double m10 = m.M_[1][0], m11 = m.M_[1][1], m12 = m.M_[1][2];
        Affine n;
        n.a = m00 * w.a + m01 * w.b, n.c = m00 * w.c + m01 * w.d, n.tx = m00 * w.tx + m01 * w.ty + m02;
        n.b = m10 * w.a + m11 * w.b, n.d = m10 * w.c + m11 * w.d, n.ty = m10 * w.tx + m11 * w.ty + m12;
        w = n;
    }
    return w;
}

// A point of the stage (pixels) in the clip's own coordinates (null: the stage's); false when the clip is squashed
// to nothing.
bool StageToLocal(const DisplayObject* clip, double* x, double* y) {
    const Affine w = WorldOf(clip);
    const double det = w.a * w.d - w.b * w.c;
    if (det == 0 || !std::isfinite(det)) return false;
    const double px = *x * 20 - w.tx, py = *y * 20 - w.ty;
    *x = (w.d * px - w.c * py) / det / 20;
    *y = (w.a * py - w.b * px) / det / 20;
    return true;
}

void LocalToStage(const DisplayObject* clip, double* x, double* y) {
    const Affine w = WorldOf(clip);
    const double px = *x * 20, py = *y * 20;
    *x = (w.a * px + w.c * py + w.tx) / 20;
    *y = (w.b * px + w.d * py + w.ty) / 20;
}

// The topmost clip under the stage point (twips) among what `clip` holds, the dragged clip and what it holds left
// out: a sprite under it, else `clip` itself when something of its own is there; null when nothing is.
const DisplayObject* Under(ViewImpl& v, const DisplayObject* clip, const DisplayObject* dragged, const GPointF& p,
                           UInt32 depth) {
    if (depth > kMaxNesting) return nullptr;
    for (auto it = clip->children.rbegin(); it != clip->children.rend(); ++it) {
        const DisplayObject* o = it->second;
        if (o == dragged || o->clipDepth || !o->visible) continue;
        if (o->ch && o->ch->kind == Character::Sprite) {
            if (const DisplayObject* inner = Under(v, o, dragged, p, depth + 1)) return inner;
            continue;
        }
        if (HitObject(v, o, p, true, depth + 1)) return clip;
    }
    return nullptr;
}

// The slash path of what the dragged clip is over now: the clip under its mouse.
GString DropTargetNow(ViewImpl& v, const ClipsState& s) {
    const ViewImpl::Mouse& m = v.mice[s.mouse];
    if (!m.placed) return GString();
    const DisplayObject* under = Under(v, v.root, s.dragged, GPointF(m.x * 20, m.y * 20), 0);
    return under ? ClipSlashTarget(under) : GString();
}

// Starts dragging the clip (the one dragged before is let go): it follows the mouse of the event being handled
// (else the first), its registration point under the mouse with `lockCenter`, else where it was from the mouse,
// within the rectangle (pixels in its parent) when `constrained`.
void StartDrag(ViewImpl& v, DisplayObject* clip, bool lockCenter, bool constrained, double x1, double y1, double x2,
               double y2) {
    ClipsState* s = ClipsOf(v);
    if (!s || !clip || !OnStage(v, clip)) return;
    Hold(s->dragged, clip);
    s->mouse = v.eventMouse < ViewImpl::kMice ? v.eventMouse : 0;
    s->lockCenter = lockCenter;
    s->offsetSet = false;
    s->constrained = constrained && std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2);
    s->left = std::fmin(x1, x2);
    s->right = std::fmax(x1, x2);
    s->top = std::fmin(y1, y2);
    s->bottom = std::fmax(y1, y2);
    FollowDrag(v);
}

// Ends the drag, noting what the clip was dropped on.
void StopDrag(Interpreter& in) {
    ClipsState* s = in.v_.clips;
    if (!s || !s->dragged) return;
    if (PayForWalk(in, in.v_.root, true)) s->dropTarget = DropTargetNow(in.v_, *s);
    Hold(s->dropped, s->dragged);
    Hold(s->dragged, nullptr);
}

// ---- What the kit does not run ---------------------------------------------------------------------------------

// The names of a player's _global the kit lacks, and the members of its built-in objects it lacks, sorted.
const char* const kGlobalsNotRun[] = {
    "Accessibility", "AsBroadcaster", "Button", "Camera", "Color", "ContextMenu", "ContextMenuItem", "CustomActions",
    "Date", "LoadVars", "LocalConnection", "Microphone", "NetConnection", "NetStream", "PrintJob", "SharedObject",
    "Sound", "Stage", "System", "TextSnapshot", "Video", "XML", "XMLNode", "XMLSocket", "clearInterval",
    "clearTimeout", "getVersion", "loadVariables", "loadVariablesNum", "print", "printAsBitmap", "printAsBitmapNum",
    "printNum", "setInterval", "setTimeout", "showRedrawRegions", "updateAfterEvent",
};
const char* const kMovieClipNotRun[] = {
    "attachAudio", "attachBitmap", "beginBitmapFill", "beginFill", "beginGradientFill", "clear", "curveTo",
    "endFill", "getRect", "getSWFVersion", "getTextSnapshot", "getURL", "lineGradientStyle", "lineStyle", "lineTo",
    "loadVariables", "moveTo", "setMask",
};
const char* const kTextFieldNotRun[] = {"addListener", "removeListener", "replaceSel", "replaceText"};
const char* const kTextFieldStaticsNotRun[] = {"getFontList"};
const char* const kObjectNotRun[] = {"unwatch", "watch"};
const char* const kObjectStaticsNotRun[] = {"registerClass"};
const char* const kSelectionNotRun[] = {"addListener", "getBeginIndex", "getCaretIndex", "getEndIndex",
                                        "removeListener", "setSelection"};
const char* const kFlashNotRun[] = {"display", "filters", "geom", "net", "text"};

struct NamesNotRun {
    const char* holder;
    const char* const* names;
    UInt count;
};
template <UInt N>
constexpr NamesNotRun Names(const char* holder, const char* const (&names)[N]) {
    return NamesNotRun{holder, names, N};
}

// The table's spelling of the name, as the movie's version compares names; null when it is not there.
const char* Listed(Interpreter& in, const NamesNotRun& list, const GString& name) {
    for (UInt i = 0; i < list.count; ++i)
        if (in.IsWord(name, list.names[i])) return list.names[i];
    return nullptr;
}

// Says once a view that the kit does not run the name.
void Tell(Interpreter& in, const char* holder, const char* name) {
    ClipsState* s = ClipsOf(in.v_);
    if (!s || std::find(s->told.begin(), s->told.end(), name) != s->told.end()) return;
    if (!GrowWithin(*GMemory::GetCurrentHeap(), s->told, 1, kMovieHeapSlack)) return;
    s->told.push_back(name);
    KitMessage("movie " + in.v_.fileKey + ": " + (holder ? std::string(holder) + "." : std::string()) + name +
               " is not run by the kit");
}

bool TellIfListed(Interpreter& in, const NamesNotRun& list, const GString& name) {
    const char* listed = Listed(in, list, name);
    if (listed) Tell(in, list.holder, listed);
    return listed != nullptr;
}

}  // namespace

void NoteNotRun(Interpreter& in, const char* holder, const char* name) { Tell(in, holder, name); }

// ---- The view's side -------------------------------------------------------------------------------------------

void FollowDrag(ViewImpl& v) {
    ClipsState* s = v.clips;
    if (!s || !s->dragged) return;
    DisplayObject* clip = s->dragged;
    if (!OnStage(v, clip)) {
        Hold(s->dragged, nullptr);
        return;
    }
    const ViewImpl::Mouse& m = v.mice[s->mouse];
    if (!m.placed) return;
    double x = m.x, y = m.y;
    if (!StageToLocal(clip->parent, &x, &y)) return;
    if (!s->lockCenter) {
        if (!s->offsetSet) {
            s->offsetX = clip->matrix.M_[0][2] / 20.0 - x;
            s->offsetY = clip->matrix.M_[1][2] / 20.0 - y;
            s->offsetSet = true;
        }
        x += s->offsetX;
        y += s->offsetY;
    }
    if (s->constrained) {
        x = std::fmin(std::fmax(x, s->left), s->right);
        y = std::fmin(std::fmax(y, s->top), s->bottom);
    }
    clip->matrix.M_[0][2] = Float(x * 20);
    clip->matrix.M_[1][2] = Float(y * 20);
    // Dragged, it is where the mouse put it: the timeline's moves leave it there.
    clip->movedByCode = true;
}

void EndDrag(ViewImpl& v) {
    if (v.clips) Hold(v.clips->dragged, nullptr);
}

void EndClips(ViewImpl& v) {
    ClipsState* s = v.clips;
    if (!s) return;
    v.clips = nullptr;
    Hold(s->dragged, nullptr);
    Hold(s->dropped, nullptr);
    delete s;
}

// ---- The methods ---------------------------------------------------------------------------------------------------

// attachMovie(id, name, depth[, init]): a new clip of the sprite the movie exports as `id`, returned (from SWF 6).
GFxValue ClipAttachMovie(Interpreter& in, const NativeArgs& a) {
    DisplayObject* parent = OwnerOf(in, a);
    SInt32 depth = 0;
    if (!parent || a.n < 3 || !in.m_.Spend(kWorkPerClipCall) || !DepthOf(in, a[2], &depth)) return GFxValue();
    const GString id = in.ToString(a[0]), name = in.ToString(a[1]);
    const KMap<GString, UInt16>& exports = in.v_.movie.exports;
    if (!in.m_.SpendNameLookup(exports.size(), id)) return GFxValue();
    auto it = exports.find(id);
    // Before SWF 7 a linkage name is one whatever its case, as every name of the code.
    if (it == exports.end() && in.names_ != kExactNames)
        it = std::find_if(exports.begin(), exports.end(), [&](const auto& e) { return in.IsWord(id, e.first.c_str()); });
    const Character* ch = it != exports.end() ? in.v_.movie.Find(it->second) : nullptr;
    if (!ch || ch->kind != Character::Sprite) return GFxValue();
    DisplayObject* clip = Make(in, parent, ch, it->second, depth, name);
    if (!clip) return GFxValue();
    const GFxValue value = ClipValue(clip);
    PutAtDepth(in, parent, clip, a.n >= 4 ? &a.args[3] : nullptr);
    return in.version_ >= 6 ? value : GFxValue();
}

// createEmptyMovieClip(name, depth): a new clip of nothing, returned.
GFxValue ClipCreateEmptyMovieClip(Interpreter& in, const NativeArgs& a) {
    DisplayObject* parent = OwnerOf(in, a);
    SInt32 depth = 0;
    if (!parent || a.n < 2 || !in.m_.Spend(kWorkPerClipCall) || !DepthOf(in, a[1], &depth)) return GFxValue();
    DisplayObject* clip = Make(in, parent, EmptySprite(), 0, depth, in.ToString(a[0]));
    if (!clip) return GFxValue();
    const GFxValue value = ClipValue(clip);
    PutAtDepth(in, parent, clip, nullptr);
    return value;
}

// createTextField(name, depth, x, y, width, height): a new empty text field at (x, y) of that size (pixels), one line
// in a 12-pixel font, black (Times New Roman, as its format says); returned from SWF 8, nothing before.
GFxValue ClipCreateTextField(Interpreter& in, const NativeArgs& a) {
    DisplayObject* parent = OwnerOf(in, a);
    SInt32 depth = 0;
    if (!parent || a.n < 2 || !in.m_.Spend(kWorkPerClipCall) || !DepthOf(in, a[1], &depth)) return GFxValue();
    double box[4];
    for (UInt i = 0; i < 4; ++i) {
        box[i] = in.ToNumber(a[2 + i]);
        if (!std::isfinite(box[i])) box[i] = 0;
    }
    DisplayObject* field = Make(in, parent, CodeField(), 0, depth, in.ToString(a[0]));
    if (!field) return GFxValue();
    FieldState* s = FieldStateOf(in.v_, field);
    if (!s) {
        field->parent = nullptr;
        field->Release();
        in.m_.OutOfMemory();
        return GFxValue();
    }
    field->matrix.M_[0][2] = Float(box[0] * 20);
    field->matrix.M_[1][2] = Float(box[1] * 20);
    s->box = GRectF(0, 0, Float(std::fmax(box[2], 0) * 20), Float(std::fmax(box[3], 0) * 20));
    s->style.font = s->newStyle.font = GString("Times New Roman");
    const GFxValue value = ClipValue(field);
    PutAtDepth(in, parent, field, nullptr);
    return in.version_ >= 8 ? value : GFxValue();
}

// duplicateMovieClip(name, depth[, init]): a copy of the clip in its parent, returned (from SWF 6).
GFxValue ClipDuplicateMovieClip(Interpreter& in, const NativeArgs& a) {
    DisplayObject* clip = AsClip(a.self);
    SInt32 depth = 0;
    if (!clip || a.n < 2 || !in.m_.Spend(kWorkPerClipCall) || !DepthOf(in, a[1], &depth)) return GFxValue();
    DisplayObject* copy = Duplicate(in, clip, in.ToString(a[0]), depth, a.n >= 3 ? &a.args[2] : nullptr);
    return copy && in.version_ >= 6 ? ClipValue(copy) : GFxValue();
}

// removeMovieClip(), and a text field's removeTextField(): the clip goes when its depth is 0 or above.
GFxValue ClipRemoveMovieClip(Interpreter& in, const NativeArgs& a) {
    if (in.m_.Spend(kWorkPerClipCall)) Remove(in.v_, AsClip(a.self));
    return GFxValue();
}

// swapDepths(depth or clip): the clip and what stands at that depth of its parent (a clip of the same parent, or
// the one its name names) change places; the clip alone moves there when nothing does. Neither is its timeline's
// any more.
GFxValue ClipSwapDepths(Interpreter& in, const NativeArgs& a) {
    DisplayObject* clip = AsClip(a.self);
    if (!clip || !clip->parent || a.n < 1 || !OnStage(in.v_, clip) || !in.m_.Spend(kWorkPerClipCall)) return GFxValue();
    DisplayObject* parent = clip->parent;
    SInt32 depth = 0;
    DisplayObject* other = AsClip(a[0]);
    if (!other && a[0].IsString()) other = in.Child(parent, in.ToString(a[0]));
    if (other) {
        if (other->parent != parent) return GFxValue();
        depth = other->depth;
    } else if (a[0].IsString() || !DepthOf(in, a[0], &depth)) {
        return GFxValue();
    }
    if (depth == clip->depth) return GFxValue();
    // Each taken off the list with the list's reference and put back at the other's depth.
    auto at = parent->children.find(depth);
    other = at != parent->children.end() ? at->second : nullptr;
    if (other) parent->children.Erase(at);
    parent->children.Erase(parent->children.find(clip->depth));
    if (other) {
        other->depth = clip->depth;
        other->placeFrame = DisplayObject::kNotPlaced;
        parent->children.Put(other);
    }
    clip->depth = depth;
    clip->placeFrame = DisplayObject::kNotPlaced;
    parent->children.Put(clip);
    ++in.v_.stageChanges;
    return GFxValue();
}

GFxValue ClipGetDepth(Interpreter& in, const NativeArgs& a) {
    DisplayObject* clip = AsClip(a.self);
    if (!clip || !in.m_.Spend(kWorkPerClipCall)) return GFxValue();
    return GFxValue(Double(double(clip->depth) - kDepthBias));
}

// getNextHighestDepth(): one above the highest depth of what the clip holds, 0 at least.
GFxValue ClipGetNextHighestDepth(Interpreter& in, const NativeArgs& a) {
    DisplayObject* clip = AsClip(a.self);
    if (!HoldsClips(clip) || !in.m_.Spend(kWorkPerClipCall)) return GFxValue();
    const double highest = clip->children.empty() ? -1 : double(clip->children.rbegin()->first) - kDepthBias;
    return GFxValue(Double(std::fmax(highest + 1, 0)));
}

// getInstanceAtDepth(depth): the clip, button or text field at that depth of the clip; undefined for none (and for a
// shape or a static text, which the code cannot name).
GFxValue ClipGetInstanceAtDepth(Interpreter& in, const NativeArgs& a) {
    DisplayObject* clip = AsClip(a.self);
    SInt32 depth = 0;
    if (!HoldsClips(clip) || a.n < 1 || !in.m_.Spend(kWorkPerClipCall) || !DepthOf(in, a[0], &depth)) return GFxValue();
    auto it = clip->children.find(depth);
    if (it == clip->children.end() || !it->second->ch) return GFxValue();
    const Character::Kind kind = it->second->ch->kind;
    const bool named = kind == Character::Sprite || kind == Character::Button || kind == Character::EditText;
    return named ? ClipValue(it->second) : GFxValue();
}

// getBytesLoaded(), getBytesTotal(): the whole file is loaded, so both are its length (the root's and any clip's of
// it); an image loaded into a clip, its pixels' bytes.
GFxValue ClipGetBytesTotal(Interpreter& in, const NativeArgs& a) {
    DisplayObject* clip = AsClip(a.self);
    if (!clip || !in.m_.Spend(kWorkPerClipCall)) return GFxValue();
    if (clip->image) return GFxValue(Double(double(clip->image->GetWidth()) * clip->image->GetHeight() * 4));
    return GFxValue(Double(in.v_.movie.fileLength));
}
GFxValue ClipGetBytesLoaded(Interpreter& in, const NativeArgs& a) { return ClipGetBytesTotal(in, a); }

namespace {

// The point object's x and y (pixels), changed in place by `convert`.
template <class Convert>
GFxValue ConvertPoint(Interpreter& in, const NativeArgs& a, Convert convert) {
    DisplayObject* clip = AsClip(a.self);
    if (!clip || a.n < 1 || (!AsObj(a[0]) && !AsClip(a[0])) || !in.m_.Spend(kWorkPerClipCall)) return GFxValue();
    double x = in.ToNumber(in.GetMember(a[0], "x")), y = in.ToNumber(in.GetMember(a[0], "y"));
    if (in.m_.Halted() || !convert(clip, &x, &y)) return GFxValue();
    in.SetMember(a[0], "x", GFxValue(Double(x + 0.0)));
    in.SetMember(a[0], "y", GFxValue(Double(y + 0.0)));
    return GFxValue();
}

}  // namespace

// localToGlobal(point), globalToLocal(point): the point's x and y from the clip's coordinates to the stage's, and back.
GFxValue ClipLocalToGlobal(Interpreter& in, const NativeArgs& a) {
    return ConvertPoint(in, a, [](const DisplayObject* clip, double* x, double* y) {
        LocalToStage(clip, x, y);
        return true;
    });
}
GFxValue ClipGlobalToLocal(Interpreter& in, const NativeArgs& a) { return ConvertPoint(in, a, StageToLocal); }

// startDrag([lockCenter[, left, top, right, bottom]]), stopDrag().
GFxValue ClipStartDrag(Interpreter& in, const NativeArgs& a) {
    DisplayObject* clip = AsClip(a.self);
    if (!clip || !in.m_.Spend(kWorkPerClipCall)) return GFxValue();
    const bool constrained = a.n >= 5;
    StartDrag(in.v_, clip, a.n >= 1 && in.ToBool(a[0]), constrained, constrained ? in.ToNumber(a[1]) : 0,
              constrained ? in.ToNumber(a[2]) : 0, constrained ? in.ToNumber(a[3]) : 0,
              constrained ? in.ToNumber(a[4]) : 0);
    return GFxValue();
}
GFxValue ClipStopDrag(Interpreter& in, const NativeArgs&) {
    if (in.m_.Spend(kWorkPerClipCall)) StopDrag(in);
    return GFxValue();
}

// ---- The actions -------------------------------------------------------------------------------------------------

void CloneSpriteAction(Interpreter& in, Frame& f) {
    const GFxValue depthValue = Pop(f), name = Pop(f), source = Pop(f);
    if (!in.m_.Spend(kWorkPerClipCall)) return;
    // The depth as the file counts it: the usual tools add 16384 to the one the code names.
    const double depth = in.ToNumber(depthValue);
    DisplayObject* clip = in.TargetClip(f, source);
    if (!clip || !(depth >= 0 && depth <= kHighestDepth + kDepthBias)) return;
    Duplicate(in, clip, in.ToString(name), SInt32(std::trunc(depth)), nullptr);
}

void RemoveSpriteAction(Interpreter& in, Frame& f) {
    const GFxValue target = Pop(f);
    if (!in.m_.Spend(kWorkPerClipCall)) return;
    Remove(in.v_, in.TargetClip(f, target));
}

void StartDragAction(Interpreter& in, Frame& f) {
    const GFxValue target = Pop(f), lock = Pop(f), constrain = Pop(f);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const bool constrained = in.ToNumber(constrain) != 0;
    if (constrained) {
        y2 = in.ToNumber(Pop(f));
        x2 = in.ToNumber(Pop(f));
        y1 = in.ToNumber(Pop(f));
        x1 = in.ToNumber(Pop(f));
    }
    if (!in.m_.Spend(kWorkPerClipCall)) return;
    StartDrag(in.v_, in.TargetClip(f, target), in.ToBool(lock), constrained, x1, y1, x2, y2);
}

void EndDragAction(Interpreter& in) {
    if (in.m_.Spend(kWorkPerClipCall)) StopDrag(in);
}

GString DropTargetOf(Interpreter& in, const DisplayObject* clip) {
    ClipsState* s = in.v_.clips;
    if (!s) return GString();
    if (s->dragged == clip) return PayForWalk(in, in.v_.root, true) ? DropTargetNow(in.v_, *s) : GString();
    return s->dropped == clip ? s->dropTarget : GString();
}

// ---- What the kit does not run -------------------------------------------------------------------------------------

void NoteGlobalNotRun(Interpreter& in, const GString& name) {
    TellIfListed(in, Names(nullptr, kGlobalsNotRun), name);
}

void NoteMemberNotRun(Interpreter& in, const GFxValue& object, const GString& name, bool called) {
    if (DisplayObject* clip = AsClip(object)) {
        if (!called) return;
        const bool field = IsTextField(clip);
        if (TellIfListed(in, field ? Names("TextField", kTextFieldNotRun) : Names("MovieClip", kMovieClipNotRun), name))
            return;
        TellIfListed(in, Names("Object", kObjectNotRun), name);
        return;
    }
    AsObject* o = AsObj(object);
    // A member read and not there says nothing but of a built-in object.
    if (!o || (!called && !o->natives)) return;
    AsObject* const* constructors = in.m_.state.constructors;
    const NamesNotRun* list = nullptr;
    static const NamesNotRun kObjectStatics = Names("Object", kObjectStaticsNotRun);
    static const NamesNotRun kTextFieldStatics = Names("TextField", kTextFieldStaticsNotRun);
    static const NamesNotRun kSelection = Names("Selection", kSelectionNotRun);
    static const NamesNotRun kFlash = Names("flash", kFlashNotRun);
    if (o == constructors[kObjectClass]) list = &kObjectStatics;
    else if (o == constructors[kTextFieldClass]) list = &kTextFieldStatics;
    else if (o == constructors[kSelectionObject]) list = &kSelection;
    else if (o == constructors[kFlashPackage]) list = &kFlash;
    if (list && TellIfListed(in, *list, name)) return;
    if (called) TellIfListed(in, Names("Object", kObjectNotRun), name);
}

}  // namespace GFxKitInternal
