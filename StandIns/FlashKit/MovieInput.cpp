// Flash kit stand-in: the program's input as a Flash player hands it to a movie. Mouse events (each of the kit's
// mice on its own: where it is, the button or clip it is over, the one it pressed) drive buttons through their
// states (up, over, down, drawn as they change) and run their condition actions, and the clips that act as
// buttons (their onPress, onRelease, ... or onClipEvent(press) ...); every clip's onClipEvent(mouseDown) ... and
// onMouseDown ... and the Mouse object's listeners hear each mouse event wherever it is. Key events run the Key
// object's listeners, onClipEvent(keyDown) and (keyUp), the focused clip's onKeyDown and onKeyUp, and the buttons'
// and clips' key presses. The timeline's own events (load, unload, enterFrame) run here too.
//
// A view whose movie has nothing that an event could reach (no button, no clip waiting for it, no handler or
// listener its code set) only notes where the mouse is and which keys are held.
#include <cmath>
#include <cstring>

#include "FlashKit/ActionMachine.h"
#include "FlashKit/FlashKitHost.h"
#include "FlashKit/GFxViewImpl.h"

namespace GFxKitInternal {

void TraceLine(const std::string& line);  // FlashKitHost.cpp

// ---- The handlers the code sets ------------------------------------------------------------------------------

namespace {

// The event handlers a clip's code may set, by name (sorted), with their bits.
enum Handler : UInt32 {
    kOnDragOut = 1u << 0,
    kOnDragOver = 1u << 1,
    kOnEnterFrame = 1u << 2,
    kOnKeyDown = 1u << 3,
    kOnKeyUp = 1u << 4,
    kOnLoad = 1u << 5,
    kOnMouseDown = 1u << 6,
    kOnMouseMove = 1u << 7,
    kOnMouseUp = 1u << 8,
    kOnPress = 1u << 9,
    kOnRelease = 1u << 10,
    kOnReleaseOutside = 1u << 11,
    kOnRollOut = 1u << 12,
    kOnRollOver = 1u << 13,
    kOnUnload = 1u << 14,
};
const char* const kHandlerNames[] = {"onDragOut",  "onDragOver",  "onEnterFrame", "onKeyDown",        "onKeyUp",
                                     "onLoad",     "onMouseDown", "onMouseMove",  "onMouseUp",        "onPress",
                                     "onRelease",  "onReleaseOutside", "onRollOut", "onRollOver",       "onUnload"};
const UInt32 kButtonHandlers = kOnPress | kOnRelease | kOnReleaseOutside | kOnRollOver | kOnRollOut | kOnDragOver | kOnDragOut;

const char* HandlerName(UInt32 bit) {
    for (UInt i = 0; i < sizeof(kHandlerNames) / sizeof(kHandlerNames[0]); ++i)
        if (bit == 1u << i) return kHandlerNames[i];
    return "";
}

// A button's state changes (the condition bits), each as a clip acting as a button hears it.
struct Transition {
    UInt16 condition;
    UInt32 clipEvent;
    UInt32 handler;
    const char* name;  // as on() names it
};
const Transition kRollOver = {kIdleToOverUp, kEventRollOver, kOnRollOver, "rollOver"};
const Transition kRollOut = {kOverUpToIdle, kEventRollOut, kOnRollOut, "rollOut"};
const Transition kPress = {kOverUpToOverDown, kEventPress, kOnPress, "press"};
const Transition kRelease = {kOverDownToOverUp, kEventRelease, kOnRelease, "release"};
const Transition kDragOut = {kOverDownToOutDown, kEventDragOut, kOnDragOut, "dragOut"};
const Transition kDragOver = {kOutDownToOverDown, kEventDragOver, kOnDragOver, "dragOver"};
const Transition kReleaseOutside = {kOutDownToIdle, kEventReleaseOutside, kOnReleaseOutside, "releaseOutside"};
// A menu button (TrackAsMenu) entered and left while the mouse is held: for clips, a drag over and out.
const Transition kMenuDragOver = {kIdleToOverDown, kEventDragOver, kOnDragOver, "dragOver"};
const Transition kMenuDragOut = {kOverDownToIdle, kEventDragOut, kOnDragOut, "dragOut"};

}  // namespace

const char* ClipEventName(UInt32 event) {
    static const char* const names[] = {"load",    "enterFrame", "unload",     "mouseMove",  "mouseDown",
                                        "mouseUp", "keyDown",    "keyUp",      "data",       "initialize",
                                        "press",   "release",    "releaseOutside", "rollOver", "rollOut",
                                        "dragOver", "dragOut",   "keyPress",   "construct"};
    for (UInt i = 0; i < sizeof(names) / sizeof(names[0]); ++i)
        if (event == 1u << i) return names[i];
    return "";
}

void NoteHandlerSet(ViewImpl& view, DisplayObject* clip, const GString& name) {
    const NameCase names = NameCaseOf(view.movie.version);
    const char* const* end = kHandlerNames + sizeof(kHandlerNames) / sizeof(kHandlerNames[0]);
    const char* const* at = end;
    if (names != kExactNames) {
        // "ONPRESS" is onPress before SWF 7.
        at = std::find_if(kHandlerNames, end, [&](const char* handler) { return SameName(name, handler, names); });
    } else {
        if (name.size() < 6 || name[0] != 'o' || name[1] != 'n') return;
        at = std::lower_bound(kHandlerNames, end, name.c_str(),
                              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
        if (at != end && name != *at) at = end;
    }
    if (at == end) return;
    const UInt32 bit = 1u << UInt32(at - kHandlerNames);
    clip->handlers |= bit;
    view.handlers |= bit;
}

void NoteRun(ViewImpl& view, const EntryName& what) {
    if (!GFxHost::TraceMovies()) return;
    if (!view.inputEvent.empty()) {
        TraceLine("movie " + view.fileKey + " takes " + view.inputEvent.c_str());
        view.inputEvent.clear();
    }
    TraceLine("movie " + view.fileKey + " runs " + what.Say());
}

namespace {

// ---- Where things are ----------------------------------------------------------------------------------------

bool InRect(const GRectF& r, const GPointF& p) { return p.x >= r.Left && p.x <= r.Right && p.y >= r.Top && p.y <= r.Bottom; }

bool InTriangle(const GPointF& p, Float ax, Float ay, Float bx, Float by, Float cx, Float cy) {
    const Float d1 = (p.x - bx) * (ay - by) - (ax - bx) * (p.y - by);
    const Float d2 = (p.x - cx) * (by - cy) - (bx - cx) * (p.y - cy);
    const Float d3 = (p.x - ax) * (cy - ay) - (cx - ax) * (p.y - ay);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0, positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// Whether a shape's fill covers the point (its own twips): a point in one of its triangles.
bool InShape(const ShapeChar* s, const GPointF& twips) {
    GPointF p = twips;
    if (!(s->vertexToTwips == GMatrix2D::Identity)) {
        GMatrix2D inverse;
        if (!inverse.SetInverse(s->vertexToTwips)) return false;
        p = inverse.Transform(twips);
    }
    for (const Mesh& mesh : s->meshes) {
        const SInt16* v = mesh.vertices.data();
        const UPInt count = mesh.vertices.size() / 2;
        for (UPInt i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const UInt16 a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
            if (a >= count || b >= count || c >= count) continue;
            if (InTriangle(p, v[2 * a], v[2 * a + 1], v[2 * b], v[2 * b + 1], v[2 * c], v[2 * c + 1])) return true;
        }
    }
    return false;
}

// The bounds of a character in its own twips (a sprite's first frame, a button's up state); false for none.
bool CharBounds(const MovieData& movie, const Character* ch, GRectF* out, UInt32 depth);

void Grow(GRectF* r, bool* any, const GRectF& more) {
    if (!*any) {
        *r = more;
        *any = true;
        return;
    }
    r->Left = std::fmin(r->Left, more.Left);
    r->Top = std::fmin(r->Top, more.Top);
    r->Right = std::fmax(r->Right, more.Right);
    r->Bottom = std::fmax(r->Bottom, more.Bottom);
}

bool CharBounds(const MovieData& movie, const Character* ch, GRectF* out, UInt32 depth) {
    if (!ch || depth > kMaxNesting) return false;
    switch (ch->kind) {
        case Character::Shape: *out = static_cast<const ShapeChar*>(ch)->bounds; return true;
        case Character::Text: *out = static_cast<const TextChar*>(ch)->bounds; return true;
        case Character::EditText: *out = static_cast<const EditTextChar*>(ch)->bounds; return true;
        case Character::Sprite: {
            const Timeline& t = static_cast<const SpriteChar*>(ch)->timeline;
            bool any = false;
            if (t.frames.empty()) return false;
            for (const ControlTag& tag : t.frames[0]) {
                GRectF r;
                if (tag.kind != ControlTag::Place || !tag.hasCharacter ||
                    !CharBounds(movie, movie.Find(tag.characterId), &r, depth + 1))
                    continue;
                Grow(out, &any, tag.hasMatrix ? tag.matrix.EncloseTransform(r) : r);
            }
            return any;
        }
        case Character::Button: {
            bool any = false;
            for (const ButtonRecord& rec : static_cast<const ButtonChar*>(ch)->records) {
                GRectF r;
                if ((rec.states & kButtonUp) && CharBounds(movie, movie.Find(rec.characterId), &r, depth + 1))
                    Grow(out, &any, rec.matrix.EncloseTransform(r));
            }
            return any;
        }
        default: return false;
    }
}

// Whether a character covers a point of its own twips: a shape where it is filled (within its bounds when not
// `exact`), a text within its bounds, a sprite where its first frame's characters do, a button where its hit
// area does.
bool CharHit(const MovieData& movie, const Character* ch, const GPointF& p, bool exact, UInt32 depth) {
    if (!ch || depth > kMaxNesting) return false;
    switch (ch->kind) {
        case Character::Shape: {
            const ShapeChar* s = static_cast<const ShapeChar*>(ch);
            return InRect(s->bounds, p) && (!exact || InShape(s, p));
        }
        case Character::Text:
        case Character::EditText: {
            GRectF r;
            return CharBounds(movie, ch, &r, depth) && InRect(r, p);
        }
        case Character::Sprite: {
            const Timeline& t = static_cast<const SpriteChar*>(ch)->timeline;
            if (t.frames.empty()) return false;
            for (const ControlTag& tag : t.frames[0]) {
                if (tag.kind != ControlTag::Place || !tag.hasCharacter) continue;
                GPointF local = p;
                if (tag.hasMatrix) {
                    GMatrix2D inverse;
                    if (!inverse.SetInverse(tag.matrix)) continue;
                    local = inverse.Transform(p);
                }
                if (CharHit(movie, movie.Find(tag.characterId), local, exact, depth + 1)) return true;
            }
            return false;
        }
        case Character::Button:
            for (const ButtonRecord& rec : static_cast<const ButtonChar*>(ch)->records) {
                if (!(rec.states & kButtonHit)) continue;
                GMatrix2D inverse;
                if (inverse.SetInverse(rec.matrix) &&
                    CharHit(movie, movie.Find(rec.characterId), inverse.Transform(p), exact, depth + 1))
                    return true;
            }
            return false;
        default: return false;
    }
}

// The point (stage twips) in the object's own twips.
bool Local(const DisplayObject* o, const GPointF& stage, GPointF* out) {
    GMatrix2D inverse;
    if (!inverse.SetInverse(o->GetWorldMatrix())) return false;
    *out = inverse.Transform(stage);
    return true;
}

}  // namespace

// Whether the object covers the point (stage twips): what it shows (with `exact`, where its shapes are filled;
// else within their bounds), a button where its hit area is.
bool HitObject(ViewImpl& v, const DisplayObject* o, const GPointF& stage, bool exact, UInt32 depth) {
    if (depth > kMaxNesting || !o->visible) return false;
    GPointF local;
    if (!Local(o, stage, &local)) return false;
    if (o->ch && o->ch->kind == Character::Button) return CharHit(v.movie, o->ch, local, exact, 0);
    // A text field within its box as its code sized it, or as it sizes itself to its text.
    const bool field = o->ch && o->ch->kind == Character::EditText;
    if (field && InRect(FieldFormatOf(*o).bounds, local)) return true;
    if (o->ch && !field && o->ch->kind != Character::Sprite && CharHit(v.movie, o->ch, local, exact, 0)) return true;
    if (o->image && InRect(GRectF(0, 0, o->image->GetWidth() * 20.0f, o->image->GetHeight() * 20.0f), local))
        return true;
    for (auto& c : o->children)
        if (!c.second->clipDepth && HitObject(v, c.second, stage, exact, depth + 1)) return true;
    return false;
}

// The object's bounds on the stage (twips); false when it shows nothing.
bool ObjectBounds(const DisplayObject* o, GRectF* out, UInt32 depth) {
    if (depth > kMaxNesting) return false;
    bool any = false;
    const GMatrix2D world = o->GetWorldMatrix();
    if (o->ch) {
        switch (o->ch->kind) {
            case Character::Shape: Grow(out, &any, world.EncloseTransform(static_cast<const ShapeChar*>(o->ch)->bounds)); break;
            case Character::Text: Grow(out, &any, world.EncloseTransform(static_cast<const TextChar*>(o->ch)->bounds)); break;
            case Character::EditText:
                // A field's box as its code sized it, or as it sizes itself to its text.
                Grow(out, &any, world.EncloseTransform(FieldFormatOf(*o).bounds));
                break;
            default: break;
        }
    }
    if (o->image)
        Grow(out, &any, world.EncloseTransform(GRectF(0, 0, o->image->GetWidth() * 20.0f, o->image->GetHeight() * 20.0f)));
    for (auto& c : o->children) {
        GRectF r;
        if (!c.second->clipDepth && ObjectBounds(c.second, &r, depth + 1)) Grow(out, &any, r);
    }
    return any;
}

namespace {

// Whether the object takes the mouse as a button: a button, or a clip whose code set a button handler or that
// was placed with button events; and its `enabled` is not false.
bool IsEntity(const DisplayObject* o) {
    if (!o->enabled || !o->ch) return false;
    if (o->ch->kind == Character::Button) return true;
    return o->ch->kind == Character::Sprite && ((o->handlers & kButtonHandlers) || (o->clipEvents & kButtonClipEvents));
}

bool IsMenu(const DisplayObject* o) {
    return o->ch && o->ch->kind == Character::Button && static_cast<const ButtonChar*>(o->ch)->trackAsMenu;
}

// The topmost button or clip acting as one under the point (stage twips): the highest depth first, a clip's
// children above it; a clip acting as a button takes the mouse for all it holds.
DisplayObject* TopEntity(ViewImpl& v, DisplayObject* clip, const GPointF& stage, UInt32 depth) {
    if (depth > kMaxNesting || !clip->visible) return nullptr;
    for (auto it = clip->children.rbegin(); it != clip->children.rend(); ++it) {
        DisplayObject* o = it->second;
        if (o->clipDepth || !o->visible) continue;
        if (IsEntity(o)) {
            if (HitObject(v, o, stage, true, depth + 1)) return o;
            continue;
        }
        if (o->ch && o->ch->kind == Character::Sprite)
            if (DisplayObject* found = TopEntity(v, o, stage, depth + 1)) return found;
    }
    return nullptr;
}

void Hold(DisplayObject*& slot, DisplayObject* o) {
    if (o) o->AddRef();
    if (slot) slot->Release();
    slot = o;
}

// The viewport's point (pixels) on the stage (twips), as the view draws the stage into the viewport.
GPointF StagePoint(const ViewImpl& v, Float x, Float y) {
    const GRectF stage = v.movie.frameRect;
    Float x0 = stage.Left, x1 = stage.Right, y0 = stage.Top, y1 = stage.Bottom;
    if (v.scaleMode != GFxMovieView::SM_ExactFit) {
        const GRectF visible = v.view.GetVisibleFrameRect();
        x0 = visible.Left * 20;
        x1 = visible.Right * 20;
        y0 = visible.Top * 20;
        y1 = visible.Bottom * 20;
    }
    const Float w = v.viewport.Width > 0 ? Float(v.viewport.Width) : 1, h = v.viewport.Height > 0 ? Float(v.viewport.Height) : 1;
    return GPointF(x0 + x / w * (x1 - x0), y0 + y / h * (y1 - y0));
}

// ---- Running what an event reaches ----------------------------------------------------------------------------

std::string Number(double d) {
    char b[32];
    std::snprintf(b, sizeof(b), "%g", d);
    return b;
}

// The clips (one reference each, in display order: a clip before what it holds) whose onClipEvent blocks wait
// for one of `events` or whose code set one of `handlers`.
void Collect(DisplayObject* clip, UInt32 events, UInt32 handlers, KVector<DisplayObject*>* out, UInt32 depth) {
    if (depth > kMaxNesting) return;
    if ((clip->clipEvents & events) || (clip->handlers & handlers)) {
        clip->AddRef();
        out->push_back(clip);
    }
    for (auto& c : clip->children) Collect(c.second, events, handlers, out, depth + 1);
}

void CollectAll(ViewImpl& v, UInt32 events, UInt32 handlers, KVector<DisplayObject*>* out) {
    Collect(v.root, events, handlers, out, 0);
    for (auto& l : v.levels) Collect(l.second, events, handlers, out, 0);
}

void ReleaseAll(KVector<DisplayObject*>& list) {
    for (DisplayObject* o : list) o->Release();
    list.clear();
}

// The clip's onClipEvent blocks for the event (and, for a key press, the key), in the order placed.
void RunClipEvent(ViewImpl& v, DisplayObject* clip, UInt32 event, UInt32 key = 0) {
    if (!(clip->clipEvents & event) || !clip->clipActions) return;
    for (const ClipAction& a : clip->clipActions->actions) {
        if (!(a.events & event) || (event == kEventKeyPress && a.key != key)) continue;
        // Its code took it away (its unload code runs as it goes).
        if (event != kEventUnload && !OnStage(v, clip)) return;
        RunEventCode(v, clip, a.code.data(), a.code.size(), EntryName::Of(EntryName::kClipEvent, clip, event));
    }
}

// The clip's handler method (when its code set one), with the arguments.
void RunHandler(ViewImpl& v, DisplayObject* clip, UInt32 handler, const GFxValue* args = nullptr, UInt n = 0) {
    if (!(clip->handlers & handler)) return;
    const char* name = HandlerName(handler);
    CallEventHandler(v, ClipValue(clip), name, args, n, EntryName::Of(EntryName::kHandler, clip, 0, name));
}

// Each listener of a broadcasting object of the code (its `_listeners`), as it stood when the event came.
void Broadcast(ViewImpl& v, AsObject* source, const char* sourceName, const char* method, const GFxValue* args,
               UInt n) {
    if (!source) return;
    const GFxValue* list = source->Find("_listeners");
    AsObject* array = list ? AsObj(*list) : nullptr;
    if (!array) return;
    KVector<GFxValue> listeners;
    for (UInt32 i = 0;; ++i) {
        const GFxValue* e = array->Find(IndexText(i));
        if (!e) break;
        listeners.push_back(*e);
    }
    for (const GFxValue& l : listeners) {
        const std::string who = AsClip(l) ? ClipTarget(AsClip(l)).c_str() : std::string("an object");
        const std::string what = std::string(method) + " of a " + sourceName + " listener (" + who + ")";
        CallEventHandler(v, l, method, args, n, EntryName::Text(what.c_str()));
    }
}

AsObject* BuiltinObject(ViewImpl& v, BuiltinClass c) { return v.script ? v.script->constructors[c] : nullptr; }

bool HasListeners(ViewImpl& v, BuiltinClass c) {
    AsObject* o = BuiltinObject(v, c);
    const GFxValue* list = o ? o->Find("_listeners") : nullptr;
    AsObject* array = list ? AsObj(*list) : nullptr;
    return array && array->Find("0");
}

// A button's or clip's state change for one mouse: its condition actions and handler, then the state it shows.
void Fire(ViewImpl& v, DisplayObject* e, const Transition& t, UInt mouse) {
    if (!e || !OnStage(v, e)) return;
    e->AddRef();
    const GFxValue index = GFxValue(Double(mouse));
    if (e->ch->kind == Character::Button) {
        const ButtonChar* b = static_cast<const ButtonChar*>(e->ch);
        for (const ButtonAction& a : b->actions) {
            if (!(a.conditions & t.condition)) continue;
            if (!OnStage(v, e)) break;
            const std::string what = "on(" + std::string(t.name) + ") of " + e->Path() + " for mouse " + std::to_string(mouse);
            RunEventCode(v, e->parent, a.code.data(), a.code.size(), EntryName::Text(what.c_str()));
        }
    } else {
        if (t.clipEvent & e->clipEvents) RunClipEvent(v, e, t.clipEvent);
    }
    if (OnStage(v, e)) RunHandler(v, e, t.handler, &index, 1);
    e->Release();
}

// The state a button or clip acting as one shows: down while a mouse holds it pressed over it (or, a menu
// button, is held over it), over while one is over it or holds it pressed outside, else up.
UByte ShownState(const ViewImpl& v, const DisplayObject* e) {
    UByte state = kButtonUp;
    for (const ViewImpl::Mouse& m : v.mice) {
        if (m.pressed == e) state = std::max<UByte>(state, m.over == e ? kButtonDown : kButtonOver);
        else if (m.over == e && !m.pressed) state = std::max<UByte>(state, IsMenu(e) && m.down ? kButtonDown : kButtonOver);
    }
    return state;
}

void ShowState(ViewImpl& v, DisplayObject* e) {
    if (!e || !OnStage(v, e)) return;
    const UByte state = ShownState(v, e);
    if (e->ch->kind == Character::Button) {
        if (state != e->buttonState) v.ShowButtonState(e, state);
        return;
    }
    // A clip acting as a button goes to its frame "_up", "_over" or "_down" when it has them.
    if (state == e->buttonState || !e->timeline) return;
    e->buttonState = state;
    const char* label = state == kButtonDown ? "_down" : state == kButtonOver ? "_over" : "_up";
    if (e->timeline->labels.count(GString(label))) {
        GFxValue frame(label);
        TimelineMethod(v, e, "gotoAndStop", &frame, 1);
    }
}

// ---- Mouse events ----------------------------------------------------------------------------------------------

bool MouseReaches(const ViewImpl& v) {
    return v.movie.hasButtons || (v.movie.clipEvents & kMouseClipEvents) ||
           (v.handlers & (kButtonHandlers | kOnMouseDown | kOnMouseUp | kOnMouseMove));
}

void ForgetGone(ViewImpl& v, ViewImpl::Mouse& m) {
    if (m.over && !OnStage(v, m.over)) Hold(m.over, nullptr);
    if (m.pressed && !OnStage(v, m.pressed)) Hold(m.pressed, nullptr);
}

// Every clip and listener that hears the mouse wherever it is.
void MouseEverywhere(ViewImpl& v, UInt32 clipEvent, UInt32 handler, const char* method, UInt mouse) {
    const GFxValue index = GFxValue(Double(mouse));
    if ((v.movie.clipEvents & clipEvent) || (v.handlers & handler)) {
        KVector<DisplayObject*> clips;
        CollectAll(v, clipEvent, handler, &clips);
        for (DisplayObject* c : clips) {
            if (!OnStage(v, c)) continue;
            RunClipEvent(v, c, clipEvent);
            RunHandler(v, c, handler, &index, 1);
        }
        ReleaseAll(clips);
    }
    if (HasListeners(v, kMouseObject)) Broadcast(v, BuiltinObject(v, kMouseObject), "Mouse", method, &index, 1);
}

// The mouse moved to the point (stage twips): what it left and entered, while its button was up, held over a
// button it pressed, or held over menu buttons.
// True when that changed what it is over.
bool MouseOver(ViewImpl& v, UInt mouse, const GPointF& stage) {
    ViewImpl::Mouse& m = v.mice[mouse];
    DisplayObject* now = TopEntity(v, v.root, stage, 0);
    // Held down without a button pressed, the mouse reaches menu buttons only.
    if (m.down && !m.pressed && now && !IsMenu(now)) now = nullptr;
    if (now == m.over) return false;
    DisplayObject* was = m.over;
    if (was) was->AddRef();
    Hold(m.over, now);
    if (m.pressed) {
        if (was == m.pressed) Fire(v, was, kDragOut, mouse);
        if (now == m.pressed) Fire(v, now, kDragOver, mouse);
    } else if (m.down) {
        if (was && IsMenu(was)) Fire(v, was, kMenuDragOut, mouse);
        if (now && IsMenu(now)) Fire(v, now, kMenuDragOver, mouse);
    } else {
        if (was) Fire(v, was, kRollOut, mouse);
        if (now) Fire(v, now, kRollOver, mouse);
    }
    ShowState(v, was);
    ShowState(v, m.over);
    if (was) was->Release();
    return true;
}

// The mouse whose event the code runs for (its `_xmouse`, `_ymouse`, the index its handlers are given), while
// the object lives.
struct EventMouse {
    EventMouse(ViewImpl& view, UInt mouse) : v(view), saved(view.eventMouse) { v.eventMouse = mouse; }
    ~EventMouse() { v.eventMouse = saved; }
    EventMouse(const EventMouse&) = delete;
    EventMouse& operator=(const EventMouse&) = delete;
    ViewImpl& v;
    UInt saved;
};

// Notes where the event puts the mouse, on the stage in twips.
GPointF PlaceMouse(ViewImpl& v, const GFxMouseEvent& e, UInt mouse) {
    ViewImpl::Mouse& m = v.mice[mouse];
    const GPointF stage = StagePoint(v, e.x, e.y);
    m.x = stage.x / 20;
    m.y = stage.y / 20;
    m.placed = true;
    return stage;
}

bool HandleMouse(ViewImpl& v, const GFxMouseEvent& e) {
    const UInt mouse = e.MouseIndex < ViewImpl::kMice ? e.MouseIndex : 0;
    ViewImpl::Mouse& m = v.mice[mouse];
    const GPointF stage = PlaceMouse(v, e, mouse);
    const bool wasDown = m.down;
    if (!MouseReaches(v) && !HasListeners(v, kMouseObject)) {
        if (e.Type != GFxEvent::MouseMove) m.down = e.Type == GFxEvent::MouseDown;
        return false;
    }
    if (GFxHost::TraceMovies()) {
        const char* what = e.Type == GFxEvent::MouseMove ? "move" : e.Type == GFxEvent::MouseDown ? "down" : "up";
        v.inputEvent = GString(("mouse " + std::to_string(mouse) + " " + what + " at " + Number(m.x) + ", " + Number(m.y)).c_str());
    }
    ForgetGone(v, m);
    // The code run for this mouse reads its position.
    EventMouse eventMouse(v, mouse);
    switch (e.Type) {
        case GFxEvent::MouseMove:
            MouseEverywhere(v, kEventMouseMove, kOnMouseMove, "onMouseMove", mouse);
            MouseOver(v, mouse, stage);
            break;
        case GFxEvent::MouseDown: {
            MouseEverywhere(v, kEventMouseDown, kOnMouseDown, "onMouseDown", mouse);
            ForgetGone(v, m);
            // Where it is pressed, then the press of what is there.
            MouseOver(v, mouse, stage);
            m.down = true;
            if (wasDown || !m.over) break;
            DisplayObject* pressed = m.over;
            pressed->AddRef();
            // A button takes the mouse it is pressed with until it is let go (a menu button does not).
            if (!IsMenu(pressed)) Hold(m.pressed, pressed);
            Fire(v, pressed, kPress, mouse);
            ShowState(v, pressed);
            pressed->Release();
            break;
        }
        case GFxEvent::MouseUp: {
            MouseEverywhere(v, kEventMouseUp, kOnMouseUp, "onMouseUp", mouse);
            ForgetGone(v, m);
            if (m.pressed) {
                // Where it is let go, dragged out of or over the button it held; then the release, inside or out.
                MouseOver(v, mouse, stage);
                m.down = false;
                DisplayObject* pressed = m.pressed;
                pressed->AddRef();
                Hold(m.pressed, nullptr);
                if (m.over == pressed) {
                    Fire(v, pressed, kRelease, mouse);
                } else {
                    Fire(v, pressed, kReleaseOutside, mouse);
                    Hold(m.over, nullptr);
                }
                ShowState(v, pressed);
                pressed->Release();
            } else {
                m.down = false;
                if (m.over && IsMenu(m.over) && wasDown) {
                    DisplayObject* over = m.over;
                    over->AddRef();
                    Fire(v, over, kRelease, mouse);
                    ShowState(v, over);
                    over->Release();
                }
            }
            // What is under it now, its button up.
            ForgetGone(v, m);
            MouseOver(v, mouse, stage);
            break;
        }
        default: break;
    }
    v.inputEvent.clear();
    return true;
}

// ---- Key events ------------------------------------------------------------------------------------------------

// The key's code among a button's or clip's key presses (the format's table: arrows, Home, End, Insert, Delete,
// Backspace, Enter, Page Up and Down, Tab, Escape; a printable key its character); 0 for none.
UInt32 PressCode(UInt keyCode, UInt ascii) {
    switch (keyCode) {
        case 37: return 1;
        case 39: return 2;
        case 36: return 3;
        case 35: return 4;
        case 45: return 5;
        case 46: return 6;
        case 8: return 8;
        case 13: return 13;
        case 38: return 14;
        case 40: return 15;
        case 33: return 16;
        case 34: return 17;
        case 9: return 18;
        case 27: return 19;
        default: return ascii >= 32 && ascii <= 126 ? ascii : 0;
    }
}

// The character a key gives when the event names none: a digit, a letter (lower case), space, Enter, Escape,
// Backspace, Tab.
UInt AsciiOf(UInt keyCode) {
    if ((keyCode >= '0' && keyCode <= '9') || keyCode == 32 || keyCode == 13 || keyCode == 27 || keyCode == 8 ||
        keyCode == 9)
        return keyCode;
    if (keyCode >= 'A' && keyCode <= 'Z') return keyCode + ('a' - 'A');
    return 0;
}

bool KeyReaches(ViewImpl& v) {
    return v.movie.buttonKeys || (v.movie.clipEvents & kKeyClipEvents) || (v.focus && (v.handlers & (kOnKeyDown | kOnKeyUp))) ||
           HasListeners(v, kKeyObject);
}

void CollectButtons(DisplayObject* clip, KVector<DisplayObject*>* out, UInt32 depth) {
    if (depth > kMaxNesting) return;
    for (auto& c : clip->children) {
        DisplayObject* o = c.second;
        if (o->ch && o->ch->kind == Character::Button && o->enabled && static_cast<const ButtonChar*>(o->ch)->keyConditions >> 9) {
            o->AddRef();
            out->push_back(o);
        }
        CollectButtons(o, out, depth + 1);
    }
}

bool HandleKey(ViewImpl& v, const GFxKeyEvent& e) {
    const UInt code = e.KeyCode & 0xFF;
    const bool down = e.Type == GFxEvent::KeyDown;
    if (down) {
        v.keysDown[code >> 5] |= 1u << (code & 31);
    } else {
        v.keysDown[code >> 5] &= ~(1u << (code & 31));
    }
    // Key.getCode and getAscii answer the key of the last key event, pressed or released: a key-up handler reads
    // the key let go, even while another pressed after it is held.
    v.lastKey = e.KeyCode;
    v.lastAscii = e.AsciiCode ? e.AsciiCode : AsciiOf(e.KeyCode);
    if (!KeyReaches(v)) return false;
    if (GFxHost::TraceMovies())
        v.inputEvent = GString(("key " + std::string(down ? "down " : "up ") + std::to_string(e.KeyCode)).c_str());
    const UInt32 clipEvent = down ? UInt32(kEventKeyDown) : UInt32(kEventKeyUp);
    const char* method = down ? "onKeyDown" : "onKeyUp";
    if (HasListeners(v, kKeyObject)) Broadcast(v, BuiltinObject(v, kKeyObject), "Key", method, nullptr, 0);
    if (v.movie.clipEvents & (clipEvent | kEventKeyPress)) {
        KVector<DisplayObject*> clips;
        CollectAll(v, clipEvent | (down ? UInt32(kEventKeyPress) : 0u), 0, &clips);
        const UInt32 press = PressCode(e.KeyCode, v.lastAscii);
        for (DisplayObject* c : clips) {
            if (!OnStage(v, c)) continue;
            RunClipEvent(v, c, clipEvent);
            if (down && press) RunClipEvent(v, c, kEventKeyPress, press);
        }
        ReleaseAll(clips);
    }
    if (v.focus && OnStage(v, v.focus)) {
        DisplayObject* focus = v.focus;
        focus->AddRef();
        RunHandler(v, focus, down ? kOnKeyDown : kOnKeyUp);
        focus->Release();
    }
    // A button's key presses: each button on the stage that waits for this key.
    const UInt32 press = PressCode(e.KeyCode, v.lastAscii);
    if (down && press && v.movie.buttonKeys) {
        KVector<DisplayObject*> buttons;
        CollectButtons(v.root, &buttons, 0);
        for (DisplayObject* b : buttons) {
            for (const ButtonAction& a : static_cast<const ButtonChar*>(b->ch)->actions) {
                if (ConditionKey(a.conditions) != press || !OnStage(v, b)) continue;
                const std::string what = "on(keyPress " + std::to_string(press) + ") of " + b->Path();
                RunEventCode(v, b->parent, a.code.data(), a.code.size(), EntryName::Text(what.c_str()));
            }
        }
        ReleaseAll(buttons);
    }
    v.inputEvent.clear();
    return true;
}

}  // namespace

// ---- The entry points ------------------------------------------------------------------------------------------

GFxMovieView::HE_ReturnValueType HandleInput(ViewImpl& v, const GFxEvent& event) {
    if (!v.started) {
        // Nothing runs before the first frame, but the mouse is where it is: what it is over once the frame is
        // shown is looked at then (MiceAtRest).
        if (event.Type == GFxEvent::MouseMove || event.Type == GFxEvent::MouseDown || event.Type == GFxEvent::MouseUp) {
            const GFxMouseEvent& e = static_cast<const GFxMouseEvent&>(event);
            const UInt mouse = e.MouseIndex < ViewImpl::kMice ? e.MouseIndex : 0;
            PlaceMouse(v, e, mouse);
            if (event.Type != GFxEvent::MouseMove) v.mice[mouse].down = event.Type == GFxEvent::MouseDown;
        }
        return GFxMovieView::HE_NotHandled;
    }
    bool reached = false;
    switch (event.Type) {
        case GFxEvent::MouseMove:
        case GFxEvent::MouseDown:
        case GFxEvent::MouseUp: reached = HandleMouse(v, static_cast<const GFxMouseEvent&>(event)); break;
        case GFxEvent::KeyDown:
        case GFxEvent::KeyUp: reached = HandleKey(v, static_cast<const GFxKeyEvent&>(event)); break;
        default: break;
    }
    return reached ? GFxMovieView::HE_Handled : GFxMovieView::HE_NotHandled;
}

void ClipPlaced(ViewImpl& v, DisplayObject* clip) {
    if (clip->clipEvents & (kEventInitialize | kEventConstruct | kEventLoad)) {
        clip->AddRef();
        RunClipEvent(v, clip, kEventConstruct);
        RunClipEvent(v, clip, kEventInitialize);
        RunClipEvent(v, clip, kEventLoad);
        clip->Release();
    }
}

void MiceAtRest(ViewImpl& v) {
    if (!MouseReaches(v)) return;
    // What the mice are over is what would be drawn.
    v.RefreshFields();
    for (UInt mouse = 0; mouse < ViewImpl::kMice; ++mouse) {
        ViewImpl::Mouse& m = v.mice[mouse];
        if (!m.placed) continue;
        ForgetGone(v, m);
        if (GFxHost::TraceMovies())
            v.inputEvent =
                GString(("mouse " + std::to_string(mouse) + " at rest at " + Number(m.x) + ", " + Number(m.y)).c_str());
        EventMouse eventMouse(v, mouse);
        MouseOver(v, mouse, GPointF(m.x * 20, m.y * 20));
        v.inputEvent.clear();
    }
}

void EnterFrame(ViewImpl& v) {
    if (!(v.movie.clipEvents & kEventEnterFrame) && !(v.handlers & kOnEnterFrame)) return;
    // The list in the room the last step's took (a step entered while one runs makes its own).
    KVector<DisplayObject*> clips;
    clips.swap(v.enterFrameRoom);
    CollectAll(v, kEventEnterFrame, kOnEnterFrame, &clips);
    for (DisplayObject* c : clips) {
        if (!OnStage(v, c)) continue;
        RunClipEvent(v, c, kEventEnterFrame);
        RunHandler(v, c, kOnEnterFrame);
    }
    ReleaseAll(clips);
    if (clips.capacity() > v.enterFrameRoom.capacity()) clips.swap(v.enterFrameRoom);
}

void EndInput(ViewImpl& v) {
    // The listeners the code added to Key and Mouse belong to its run: a restarted view's code begins with
    // none (the code of its first frame adds its own again).
    for (BuiltinClass c : {kKeyObject, kMouseObject})
        if (AsObject* o = BuiltinObject(v, c)) o->Erase("_listeners");
    for (ViewImpl::Mouse& m : v.mice) {
        Hold(m.over, nullptr);
        Hold(m.pressed, nullptr);
    }
    Hold(v.focus, nullptr);
    EndDrag(v);
    for (ViewImpl::Load& l : v.loads)
        if (l.target) l.target->Release();
    v.loads.clear();
    for (auto& l : v.levels) l.second->Release();
    v.levels.clear();
}

void SetFocus(ViewImpl& v, DisplayObject* clip) { Hold(v.focus, clip); }

void ViewImpl::Removed(DisplayObject* obj) {
    if (!(movie.clipEvents & kEventUnload) && !(handlers & kOnUnload)) return;
    KVector<DisplayObject*> clips;
    Collect(obj, kEventUnload, kOnUnload, &clips, 0);
    for (DisplayObject* c : clips) {
        RunClipEvent(*this, c, kEventUnload);
        RunHandler(*this, c, kOnUnload);
    }
    ReleaseAll(clips);
}

void ViewImpl::ShowButtonState(DisplayObject* button, UByte state) {
    const ButtonChar* b = static_cast<const ButtonChar*>(button->ch);
    button->buttonState = state;
    // What the button showed goes, then what the state shows comes (sprites from their first frame, their load
    // event and first frame's code on the action list: after the code of the frame that placed the button, or at
    // the end of the event that changed its state).
    ClearChildren(button);
    for (const ButtonRecord& rec : b->records) {
        if (!(rec.states & state)) continue;
        DisplayObject* part = Instantiate(button, rec.characterId, rec.depth);
        if (!part) continue;
        part->matrix = rec.matrix;
        part->cxform = rec.cxform;
        part->blend = rec.blend;
        Name(part, GString());
        // Two records of one depth: the later stands.
        if (DisplayObject* old = button->children.Put(part)) TakeAway(old);
        if (part->ch->kind == Character::Sprite) StartSprite(part);
    }
}

}  // namespace GFxKitInternal
