#pragma once
// Flash player kit stand-in, inside: the state of one view (display lists, variables, time).
#include <cstring>
#include <string>

#include "FlashKit/ClipObjects.h"
#include "FlashKit/GFxPlayerImpl.h"
#include "FlashKit/TextLayout.h"

namespace GFxKitInternal {

struct ScriptState;
struct ScriptNode;
struct ClipsState;

// What a text field's code changed of it (TextField's members): the style of its text and the style text set later
// takes (setTextFormat, setNewTextFormat), its flags, how it sizes itself to its text, whether its text is HTML.
// Made when its code first changes one; a field without it is laid out as its record says.
struct FieldState {
    static void* operator new(std::size_t size) { return GMemory::Alloc(size); }
    static void operator delete(void* p) { GMemory::Free(p); }
    TextStyle style, newStyle;
    bool wordWrap = false, multiline = false, html = false;
    UByte autoSize = 0;  // 0 none, 1 left, 2 centre, 3 right
    // Its box (twips, its own coordinates): its record's until its code sets its _width or _height.
    GRectF box;
    // Its bounds as sized to its text, worked out again once its text or format changed.
    mutable bool sized = false;
    mutable GRectF sizedBounds;
};

class ViewImpl;
// The display objects of a view that are alive (a view may hold kMaxObjectsPerView at once): shared by the view and
// each of them, which may outlive it; the view while it lives (a value's clip that went is looked for in it).
struct ObjectCount : GRefCountBase {
    UInt32 alive = 0;
    ViewImpl* view = nullptr;
};
struct DisplayObject;
// The state of a text field its code changes, made from its record when first needed (null: no room in its movie's
// heap); ActionTextField.cpp.
FieldState* FieldStateOf(ViewImpl& view, DisplayObject* field);
// A text field's _width or _height set (pixels in its parent): its box takes that size, its text laid out again
// in it (a field is not scaled as a clip is). False for a size below 0 or a field scaled to nothing on that axis.
bool SizeFieldBox(ViewImpl& view, DisplayObject* field, bool width, double pixels);

struct DisplayObject : ScriptObject {
    // (What each step of the view reads of every object, in its walks, its enterFrame code and its drawing, comes
    // first: in the object's first lines of memory.)
    const Character* ch = nullptr;
    DisplayObject* parent = nullptr;
    // Sprites (and the root): the timeline, the last frame run (0-based), whether it plays.
    const Timeline* timeline = nullptr;
    // Its own table: its variables and the members its code or the program set on it (functions its frame code
    // defines, handlers, ...), made when first set, charged to the view's script memory (one reference; null: none).
    ScriptNode* vars = nullptr;
    // Input: the onClipEvent blocks it was placed with (the movie's, which outlives the view) and their events;
    // the event handlers the code set on it (kHandler... bits: onPress, onKeyDown, ...); a button's state shown
    // (kButtonUp, kButtonOver or kButtonDown); whether it takes the mouse (its `enabled`).
    const ClipActions* clipActions = nullptr;
    UInt32 clipEvents = 0;
    UInt32 handlers = 0;
    ChildList children;  // one reference each
    UInt32 currentFrame = 0;
    UInt32 bornStep = 0;
    // The view's step whose enterFrame code went to another frame of its timeline: that frame is the one shown, the
    // timeline is not advanced past it in the same step.
    UInt32 enterFrameGoto = 0;
    // Its depth in its parent's list: a placement's depth in the file, or the depth its code made it at (or moved it
    // to) and 16384 (ActionClips.h).
    SInt32 depth = 0;
    UInt16 charId = 0;
    UInt16 clipDepth = 0;
    UByte blend = 0;
    bool visible = true;
    bool playing = true;
    // Taken off the stage for good, its unload code run: its table let go of, what it held taken off it. A value of
    // the code that refers to it finds the clip that stands at the path it had (GoneClip), or nothing.
    bool gone = false;
    // Its place, size, turn or alpha set by code (or by the program): the timeline's moves no longer change its
    // matrix or colours, as a player leaves a clip where its code put it.
    bool movedByCode = false;
    UByte buttonState = 0;
    bool enabled = true;
    // A sprite placed whose first frame's code has not run yet (no goto has taken it elsewhere since).
    bool firstFramePending = false;
    GMatrix2D matrix;
    GRenderer::Cxform cxform;
    // An image loaded into the clip.
    GImageInfoBase* image = nullptr;
    // The scales and rotation the code last set (_xscale, _yscale, _rotation), read back as set while the matrix
    // is the one they made (a move of the timeline's makes it another); set is false until the code sets one.
    struct ScaleRotation {
        double xscale = 100, yscale = 100, rotation = 0;  // percent; degrees, -180 to 180
        Float a = 0, b = 0, c = 0, d = 0;            // the matrix's scale and rotation they made
        bool set = false;
    } scaleRotation;

    GString name;
    UInt32 level = 0;  // nesting below the root
    // The frame of its parent's timeline whose tag placed it (kNotPlaced: not placed by a timeline, or moved off its
    // depth by swapDepths): a timeline going back keeps it when the frame it goes to holds it from that same
    // placement. What is not the timeline's its frames neither move nor take away.
    UInt32 placeFrame = kNotPlaced;
    static const UInt32 kNotPlaced = 0xFFFFFFFFu;
    DisplayObject* goneFrom = nullptr;  // gone: the parent it was taken from, for its path (one reference)
    // Its name is the view's "instance<N>": no placement named it.
    bool namedByView = false;
    // Text fields: the text shown (the variable it shows is its record's, EditTextChar::variableName).
    GString text;
    // The view's display that last drew the field (its count) and whether it drew a character then: a text that
    // appears where none was is what a picture of each screen waits for (TAVIMO_SCREEN_PNG).
    mutable UInt32 drawnInDisplay = 0;
    mutable bool drewText = false;
    FieldState* field = nullptr;  // owned; null until its code changes the field's format

    // The count of its view's display objects it is in (one reference), or null (a root or a level's clip).
    ObjectCount* counted = nullptr;
    ~DisplayObject() override;
    GMatrix2D GetWorldMatrix() const override {
        GMatrix2D m = matrix;
        for (const DisplayObject* p = parent; p; p = p->parent) m.Append(p->matrix);
        return m;
    }
    // Its target path as the messages and traces give it ("_root.menu.play", "_level1.menu").
    std::string Path() const;
};

// Whether the display object is a text field, and one bound to a variable (its record names one).
inline bool IsTextField(const DisplayObject* o) { return o->ch && o->ch->kind == Character::EditText; }
bool IsBoundField(const DisplayObject* o);

class ViewImpl {
public:
    static void* operator new(std::size_t size) { return GMemory::Alloc(size); }
    static void operator delete(void* p) { GMemory::Free(p); }

    ViewImpl(GFxMovieView& view, MovieData& movie);
    ~ViewImpl();

    // Whether a text the program hands the view (`what`, for the message) may become the view's own copy: false,
    // the movie named and why, when the movie's heap has no room for it.
    bool HasRoomForText(const char* text, const std::string& what);

    GFxMovieView& view;
    MovieData& movie;
    std::string fileKey;  // last path component, lower case
    DisplayObject* root = nullptr;
    bool started = false;
    Float timeAcc = 0;
    double playedTime = 0;  // seconds the view was advanced by since it started (the code's getTimer)
    double viewTime = 0;    // seconds the view was advanced by since it was made: a restart does not turn it back
    UInt32 step = 0;
    UInt32 displays = 0;  // times the view was drawn
    ObjectCount* objects = nullptr;  // one reference
    GViewport viewport;
    GFxMovieView::ScaleModeType scaleMode = GFxMovieView::SM_ShowAll;
    Float bgAlpha = 1.0f;
    UInt mouseCursors = 1;
    ScriptState* script = nullptr;  // the interpreter's (ActionScript.h), made when code or the program first needs it
    UInt32 instances = 0;           // the unnamed instances named so far ("instance1", "instance2", ...)
    // The text fields placed that show a variable (one reference each; those gone are dropped as they are met), and
    // what had changed when they last showed their variables: the tables' changes (ScriptAccount::changes) and the
    // stage's (display objects placed, taken away or renamed).
    KVector<DisplayObject*> boundFields;
    UInt32 stageChanges = 0;
    UInt32 fieldsSeenChanges = ~0u, fieldsSeenStage = ~0u;
    ClipsState* clips = nullptr;    // the drag and what the kit said it does not run (ActionClips.cpp), or null
    bool enteringFrame = false;     // the clips' enterFrame code of a step is running
    KVector<DisplayObject*> enterFrameRoom;  // the room of the last step's list of clips to enter (empty)
    KVector<UInt16> initRun;        // the sprites whose init code (DoInitAction) has run, in order

    // ---- Input (MovieInput.cpp) ----
    // Each of the kit's mice: where it is on the stage (pixels), whether its button is held, the button or
    // clip it is over and the one it pressed (each one reference, or null).
    struct Mouse {
        Float x = 0, y = 0;
        bool placed = false;  // the view has been told where it is
        bool down = false;
        DisplayObject* over = nullptr;
        DisplayObject* pressed = nullptr;
    };
    static const UInt kMice = 4;
    Mouse mice[kMice];
    UInt eventMouse = 0;  // the mouse of the event being handled (_xmouse and _ymouse answer for it), else 0
    UInt32 keysDown[8] = {};  // key codes 0-255 held
    UInt lastKey = 0, lastAscii = 0;
    UInt32 handlers = 0;      // every handler bit the code set on a clip (DisplayObject::handlers OR-ed)
    DisplayObject* focus = nullptr;  // the clip with the keyboard's focus (one reference), or null
    bool mouseHidden = false;
    // The event being handled as the movie trace tells it, printed before the first thing it runs; empty once
    // printed (or when the trace is off).
    GString inputEvent;
    // The action list: the code the timelines reached, waiting to run, in order. A frame a timeline reaches adds
    // its init code (DoInitAction, to a list of its own that runs first), then its code, then each clip it placed
    // (its load event and first frame's code); code a goto reaches waits so for the code that made the goto to
    // end. The list runs once no code of the view is running: after the timelines' advance, and at the end of
    // each event, call or goto of the program (RunActionList).
    struct Action {
        enum Kind : UByte { InitCode, FrameCode, Placed };
        Kind kind = FrameCode;
        UInt32 tag = 0;    // InitCode: the tag's place in its frame
        UInt32 frame = 0;  // InitCode, FrameCode: the frame (0-based) whose tags hold the code
        // Gotos that led to it: 0 for what the view's advance reached, one more than the code that made the goto
        // for what a goto reached (kMaxGotoChain bounds it).
        UInt32 chain = 0;
        DisplayObject* clip = nullptr;  // one reference
        // The clip's timeline when it was added: code of a timeline the clip no longer shows does not run.
        const Timeline* timeline = nullptr;
    };
    KVector<Action> initActions, actions;
    UPInt initActionsRun = 0, actionsRun = 0;  // how many of each have been taken off the list
    bool runningActions = false;
    UInt32 runningChain = 0;    // the chain of the action running now (0 outside the list)
    UInt32 queueChain = 0;      // the chain of what is added to the list now: 0 in the view's advance, one more
                                // than the running action's in a goto
    UInt32 gotoNesting = 0;     // gotos running inside the unload code of what a goto took away
    bool toldRunaway = false;   // a goto chain or nesting past its bound was said
    // Images the movie's code asked to load (loadMovie, MovieClipLoader.loadClip), done at the next advance.
    struct Load {
        GString url;
        DisplayObject* target = nullptr;  // one reference
        UInt32 level = 0;                 // or the level, when target is null
        GFxValue loader;                  // the MovieClipLoader that asked, or undefined
    };
    KVector<Load> loads;
    // Clips the movie's code loaded into levels above the root (loadMovieNum), by level (one reference each).
    KMap<UInt32, DisplayObject*> levels;
    // The calls the movie's code is making of the program, innermost last: each one's answer (set by
    // SetExternalInterfaceRetVal) and whether a handler took it.
    struct ProgramCall {
        GFxValue answer;
        bool answered = false;
        bool taken = true;
    };
    KVector<ProgramCall> programCalls;
    GFxValue retVal;  // the last answer set, inside a call or not

    void Start();
    void StepFrame();
    // The advance of a timeline and of those it holds: each playing one to its next frame (its code added to the
    // action list).
    void StepClip(DisplayObject* clip);
    // The frame's placements and removals, one tag after the other; its init code added to the action list, and
    // its code when `queueCode`.
    void ExecuteFrame(DisplayObject* clip, UInt32 frame, bool queueCode);
    // The timeline to another frame (clamped to its last) at once, as a player's goto does: its display objects
    // as the frame holds them (what stays at its depth from the same placement is kept, what the frame does not
    // hold goes, what it holds anew is placed), the init code of the frames walked and the frame's code added to
    // the action list; nothing for the frame it shows.
    void GotoFrame(DisplayObject* clip, UInt32 frame);
    void Place(DisplayObject* clip, const ControlTag& tag, UInt32 frame);
    DisplayObject* Instantiate(DisplayObject* parent, UInt16 id, SInt32 depth);
    // A display object of the character (its id in the movie, or 0) at the depth of the parent, not yet in its list;
    // null past the view's display objects or its movie's heap.
    DisplayObject* Instantiate(DisplayObject* parent, const Character* ch, UInt16 id, SInt32 depth);
    // A display object made for a placement tag of the clip's timeline (its frame), not yet in its parent's list.
    DisplayObject* NewPlaced(DisplayObject* clip, const ControlTag& tag, UInt32 frame);
    // What a display object placed and put in its parent's list starts with, by its kind: a sprite its first
    // frame (StartSprite), a button its up state, a field its text.
    void SetUpPlaced(DisplayObject* obj);
    // A sprite placed: its first frame's placements now, its load event and first frame's code on the action list.
    void StartSprite(DisplayObject* obj);
    // Adds to the action list (each with the chain `queueChain`): the frame's init code for sprites whose init code
    // has not run yet (each marked as run), the frame's code (when it has any), a clip placed.
    void QueueInitCode(DisplayObject* clip, UInt32 frame);
    void QueueFrameCode(DisplayObject* clip, UInt32 frame);
    void QueuePlaced(DisplayObject* clip);
    // Runs the action list until it is empty, unless code of the view is running or the list is running already
    // (whoever runs it then takes what was added).
    void RunActionList();
    void RunAction(const Action& action);
    void DropActionList();
    void ClearChildren(DisplayObject* clip);
    // A display object taken off its parent's list (removed, replaced, a timeline going back, a button's state
    // changed) for good, the list's reference given: its unload code and that of what it holds run (Removed), then it
    // and all it holds are gone (Gone), and the reference is let go of.
    void TakeAway(DisplayObject* obj);
    // Its unload events, and those of what it holds (MovieInput.cpp).
    void Removed(DisplayObject* obj);
    // It and all it holds gone (ClipObjects.cpp): each table let go of (what the code made in cycles through it
    // with it), each list emptied, each keeping the parent it was taken from for its path.
    void Gone(DisplayObject* obj);
    // A name given to a display object on its parent's list (a placement's, or its code's _name), or to one not yet
    // on a list (before it is put there); an empty name gives it the view's next "instance<N>".
    void Name(DisplayObject* obj, const GString& name);
    // A button's children for the state shown (kButtonUp, kButtonOver, kButtonDown).
    void ShowButtonState(DisplayObject* button, UByte state);
    // The level's clip (0: the root), made for a load when `make`; null when there is none.
    DisplayObject* Level(UInt32 level, bool make);

    // What a path names (ClipObjects.cpp): from `base`, a part at a time, in either syntax ("a.b", "a/b:c", "/a",
    // "../a", "_parent.a", "_root.a", "_level1.a"), each part a clip's child, property or member, or an object's
    // member (its own, or up its prototypes); false when a part names nothing. No code of the movie runs for it.
    bool Resolve(DisplayObject* base, const char* path, UPInt bytes, GFxValue* out);
    // The clip a path from the root names, or null.
    DisplayObject* ResolveClip(const char* path);
    // A member of a clip or an object as the program reads it (ClipObjects.cpp): a clip's property, variable or child,
    // an object's member (its own, or up its prototypes); no getter runs. False when there is none.
    bool ReadMember(const GFxValue& owner, const GString& name, GFxValue* out);
    // The view's own copy of a value the program hands it (a string copied into the movie's heap); false, said, when
    // the heap has no room for it (`what` names the send).
    bool OwnValue(const GFxValue& value, GFxValue* own, const std::string& what);
    // Brings every bound field's text up to its variable's value when a table or the stage changed since they were
    // last brought up (at the end of each frame, event, call and send of the program, before each display, and a
    // field its code reads): the number of fields looked at.
    UInt32 RefreshFields();
    // The variable a bound field shows: the object its path names from the field's parent and the name in it; false
    // when its path names nothing.
    bool FieldVariable(DisplayObject* field, GFxValue* owner, GString* name);
    // Sets the variable a bound field shows (its text set by code or the program); false when its path names
    // nothing or the script memory has no room for it.
    bool SetFieldVariable(DisplayObject* field, const GFxValue& value);
    // The program's sends through paths (ClipObjects.cpp). A path is resolved from the root to the clip or object
    // its last part is a member of ("_root.a.b", "a/b:c"; the root's for a path of one part): false when it names
    // none. Then a member set in it (a clip's property, a field's text: shown, and its variable; the view's own copy
    // of a string), an array set in it (the array the member holds, else a new one put there; its elements from
    // `index`, or its length), each false, said (`what` the send), when the movie's heap has no room for it.
    bool PathOwner(const char* path, GFxValue* owner, GString* name);
    bool SetMemberOf(const GFxValue& owner, const GString& name, const GFxValue& value, const std::string& what);
    bool SetArrayOf(const GFxValue& owner, const GString& name, UInt index, const GFxValue* values, UInt count,
                    const std::string& what);
    bool SetArraySizeOf(const GFxValue& owner, const GString& name, UInt count, const std::string& what);
    // The movie's function a path names (undefined when it names none) and what it is a member of; false when the
    // path names no object.
    bool FindPathFunction(const char* path, GFxValue* fn, GFxValue* self);
    // What a path from the root names (a member, a property, a clip); false when a part names nothing.
    bool GetPath(const char* path, GFxValue* out) { return Resolve(root, path, std::strlen(path), out); }
    // Shows the field's variable when it has one (a bound field placed, or its variable changed).
    void ShowFieldVariable(DisplayObject* field);
    void ShowText(DisplayObject* field, const GString& text);
    bool SetProperty(DisplayObject* clip, ClipProperty prop, const GFxValue& v);
    bool GetProperty(DisplayObject* clip, ClipProperty prop, GFxValue* v) const;
};

// The clip that stands now at the path a gone display object had (ClipObjects.cpp), or null.
DisplayObject* GoneClip(DisplayObject* gone);
// The clip a value refers to: while it is on the stage the display object itself, once it went the one at the path
// it had (GoneClip); null for any other value.
inline DisplayObject* AsClip(const GFxValue& v) {
    if (v.GetType() != GFxValue::VT_DisplayObject || !v.mValue.pData) return nullptr;
    DisplayObject* clip = static_cast<DisplayObject*>(static_cast<GRefCountBase*>(v.mValue.pData));
    return clip->gone ? GoneClip(clip) : clip;
}

// Gotos that may lead one to the other through the frame code each reaches (a frame's code going to a frame whose
// code goes on to another, ...); the code a longer chain reaches does not run. A chain without end (two frames
// going to each other) so ends after this many, under a millisecond of the host's time.
const UInt32 kMaxGotoChain = 256;
// Gotos that may run inside the unload code of what another goto took away, one inside the other; a deeper one
// is not made (each would nest the host's stack further).
const UInt32 kMaxGotoNesting = 16;

// Whether the display object is still shown: under the root, or under a level's clip.
bool OnStage(const ViewImpl& view, const DisplayObject* o);
// The clip dragged (startDrag) put where its mouse is, at each frame of the view; the drag ended (the view's restart);
// the drag and what the kit said it does not run let go of (the view's end). ActionClips.cpp.
void FollowDrag(ViewImpl& view);
void EndDrag(ViewImpl& view);
void EndClips(ViewImpl& view);
// _xmouse (`x`) or _ymouse of a clip: the mouse of the event being handled (else the first) in the clip's own
// coordinates, in pixels to the twip (ActionInput.cpp).
double MouseInClip(const ViewImpl& view, const DisplayObject* clip, bool x);

std::string LowerBaseName(const char* url);
// A value as a field shows it (strings as they are).
std::string ValueText(const GFxValue& v);
// A value as the movie trace shows a call's argument: a string quoted, other values as their text.
std::string ArgText(const GFxValue& v);

// A pixel of the display a view changed as it drew (the screen pictures' places, TAVIMO_SCREEN_PNG_PLACES), with
// the colour it left there (0xRRGGBBAA).
struct PlacedPixel {
    UInt16 x, y;
    UInt32 colour;
};

}  // namespace GFxKitInternal
