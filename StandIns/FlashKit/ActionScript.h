#pragma once
// Flash kit stand-in: the movies' action bytecode (SWF version 10 and below). A view runs the DoAction code of
// the frames it reaches and the functions that code defines (DefineFunction, DefineFunction2): the stack,
// registers, local and timeline variables, scopes (with, the scope a function was defined in), clips' members
// and properties, objects with prototypes, arrays, calls, try blocks and throws, for-in, arithmetic,
// comparison, strings, branches, the timeline calls and the built-in library. Actions it does not know are
// counted when the movie is read and skipped (by their length) when run.
//
// The interpreter is split by concern: ActionValues.cpp (values and their conversions), ActionScopes.cpp
// (names, members, scopes and calls), ActionObjects.cpp (prototypes, the built-in classes, new, instanceof,
// for-in), ActionOps.cpp (the actions), this file's ActionScript.cpp (the entry points and the budgets of work),
// and a file per built-in object (ActionGlobal.cpp, ActionObject.cpp, ActionString.cpp, ActionArray.cpp, ...).
// What the code makes (strings, objects, arrays, variables) is charged to the view's script memory; what it does
// (each action, each element made, each byte copied or joined, each frame walked, each call, each element a
// built-in visits) to the entry's budget of work, the movie's script limit.
#include <cstring>

#include "FlashKit/GFxViewImpl.h"

namespace GFxKitInternal {

// Whether the interpreter runs the action code (the rest is counted as skipped).
bool IsKnownAction(UByte code);
// Counts the actions of a block of code (DefineFunction bodies included) the interpreter does not run.
UInt32 CountUnknownActions(const UByte* code, UPInt length);

// What one entry may spend (the code of one frame of one clip, or one call from the program, with the nested calls
// and the frame code they reach): its movie's script limit, the timeout of its ScriptLimits tag (else the default,
// kDefaultScriptTimeout, at most kMaxScriptTimeout) counted in units of work at this rate, so that a run stops the
// same code at the same place on any host. Work a player runs whole runs whole, however long its frame; an entry
// that runs past the limit is a runaway: it is stopped and its view's code is stopped for good, said once.
// The rate is the kit's own, no measure of a host: this one runs a unit of ordinary code in about 12 ns and the
// dearest in 13 to 27 (bench_action_work), so that a stop at the default limit costs a Release build at most about
// 0.8 s of its processor time (docs/flash-movies.md).
const UInt32 kScriptUnitsPerSecond = 2000000;
inline UInt32 ScriptLimitUnits(const MovieData& movie) { return movie.scriptTimeout * kScriptUnitsPerSecond; }
// Values the stacks of one entry may hold (nested calls together); code that pushes more is stopped.
const UInt32 kMaxStack = 4096;

// The timeline calls a clip answers itself (play, stop, nextFrame, prevFrame, gotoAndPlay, gotoAndStop with a
// frame number from 1 or a label; ActionMovieClip.cpp); false for another name or a clip without a timeline.
bool TimelineMethod(ViewImpl& view, DisplayObject* clip, const char* method, const GFxValue* args, UInt numArgs);

// Runs the action code of a frame (0-based) on the clip (functions it defines become the clip's variables).
void RunFrameCode(ViewImpl& view, DisplayObject* clip, UInt32 frame, const UByte* code, UPInt length);
// Runs a sprite's init code (DoInitAction) on the clip whose frame holds it.
void RunInitCode(ViewImpl& view, DisplayObject* clip, UInt16 sprite, UInt32 frame, const UByte* code, UPInt length);
// Whether the view's code was stopped for good (a runaway: an entry past its script limit, a recursion without
// end): none of it runs any more, a restart of the view included.
bool CodeStoppedForGood(const ViewImpl& view);
// Whether code of the view is running on this thread now (the action list waits for it to end).
bool CodeRunning(const ViewImpl& view);
// Stops the view's code for good as a runaway (code past its script limit, a recursion without end, gotos chained
// or nested without end), the entry running it now with it: `who` (the entry, or what ran away) and `why` told in
// the one line the view's runaway gets when `say`, else the stop only counted. Nothing more is said once it was.
void StopRunaway(ViewImpl& view, const std::string& who, const std::string& why, bool say = true);
// Lets code stopped for good run again, its next stop for good unsaid (the benchmarks, which time one stopped entry
// after another on one view).
void LetCodeRunAgain(ViewImpl& view);

// What an entry of the view's code is, as a stop's message and the movie trace name it: "frame 2 of _root.menu",
// "init code of sprite 5 in frame 1 of _root", "onClipEvent(enterFrame) of _root.dot", "_root.dot.onEnterFrame",
// or a text of the caller's. Its words are made only when they are said (a clip's path is no work of an entry's).
// What it points at (the clip, the text) lives while the entry runs.
struct EntryName {
    enum Kind : UByte { kText, kFrame, kInitCode, kClipEvent, kHandler };
    Kind kind = kText;
    const DisplayObject* clip = nullptr;
    UInt32 number = 0;           // kFrame, kInitCode: the frame (0-based); kClipEvent: the event (ClipEvent)
    UInt32 sprite = 0;           // kInitCode: the sprite the code is for
    const char* word = "";       // kHandler: the handler's name; kText: the text
    static EntryName Text(const char* text) {
        EntryName n;
        n.word = text;
        return n;
    }
    static EntryName Of(Kind kind, const DisplayObject* clip, UInt32 number, const char* word = "") {
        EntryName n;
        n.kind = kind;
        n.clip = clip;
        n.number = number;
        n.word = word;
        return n;
    }
    std::string Say() const;
};
// The name onClipEvent gives an event ("enterFrame"; MovieInput.cpp).
const char* ClipEventName(UInt32 event);

// Runs the code of an event (a clip's onClipEvent block, a button's on() actions) on `target`'s timeline as one
// entry; `what` names it in the trace and in a stop's message.
void RunEventCode(ViewImpl& view, DisplayObject* target, const UByte* code, UPInt length, const EntryName& what);

// Calls the method `name` of `object` (a clip, or an object of the code) with the arguments, as one entry, when it
// has one (traced as `what` before it runs); false when it has none.
bool CallEventHandler(ViewImpl& view, const GFxValue& object, const char* name, const GFxValue* args, UInt numArgs,
                      const EntryName& what);

// A call of the program the movie's code makes (ExternalInterface.call, fscommand; `fromMovie`, traced) or the
// host script makes for it: delivered on this thread to the view's external-interface handler (the view's own,
// else the one its loader had), the program's heap current while it answers. A call made while another is being
// answered is delivered the same way and gets its own answer; the one it was made in keeps its own. False when
// no handler took it (or there is none); *answer is what the handler set with SetExternalInterfaceRetVal,
// undefined when it set nothing.
bool CallProgram(ViewImpl& view, const std::string& name, const GFxValue* args, UInt numArgs, GFxValue* answer,
                 bool fromMovie);

// Notes an event handler (onPress, onKeyDown, onEnterFrame, ...) set as a clip's member, so that its events
// reach the clip (MovieInput.cpp); other names are let be.
void NoteHandlerSet(ViewImpl& view, DisplayObject* clip, const GString& name);

// Calls the function with `self` as this (undefined: the timeline it was defined on); the return value in *result.
// False when `fn` is no function of the movie. A call that spends its budget is stopped (printed with the movie's
// name) and answers undefined.
bool CallFunction(ViewImpl& view, const GFxValue& fn, const GFxValue& self, const GFxValue* args, UInt numArgs,
                  GFxValue* result);

// A display object made while the view's code runs (a goto's placements): work of the running entry.
void ChargeObjectMade(ViewImpl& view);

// A new frame of the view (each advance, and its restart): the work of its code is counted from nothing again.
void NewFrameOfWork(ViewImpl& view);
// Ends the view's scripts: what its code made lets go of each other (cycles included) and its counts are
// printed when code was stopped more often than printed.
void EndScripts(ViewImpl& view);

// What the view's code has spent: the most work of one entry so far, the work of its current frame, the entries
// stopped, whether it was stopped for good, the script memory held now.
struct ScriptFigures {
    UInt32 mostWorkInAnEntry = 0;
    UInt32 workThisFrame = 0;
    UInt32 stops = 0;
    bool stoppedForGood = false;
    UPInt memory = 0;
};
ScriptFigures GetScriptFigures(ViewImpl& view);

// The bytes of a string value's text (0 for other values): a managed string knows its size, any other is
// measured. A text ends at its first zero: no string the code makes holds one.
inline UPInt TextBytes(const GFxValue& v) {
    if (v.GetType() != GFxValue::VT_String) return 0;
    if (v.Type & GFxValue::VTC_ManagedBit)
        return v.mValue.pData ? static_cast<const GFxValue::StringHead*>(v.mValue.pData)->bytes : 0;
    return v.mValue.pString ? std::strlen(v.mValue.pString) : 0;
}

}  // namespace GFxKitInternal
