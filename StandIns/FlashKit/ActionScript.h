#pragma once
// Flash kit stand-in: the movies' action bytecode (SWF version 10 and below). A view runs the DoAction code of
// the frames it reaches and the functions that code defines (DefineFunction, DefineFunction2): the stack,
// registers, local and timeline variables, clips' members and properties, calls, arithmetic, comparison,
// strings, branches and the timeline calls. Actions it does not know are counted when the movie is read and
// skipped when run. Values are kit values (GFxValue): strings the interpreter makes are managed kit strings,
// functions and objects are kit objects; everything it holds lives on the kit heap.
#include "FlashKit/GFxViewImpl.h"

namespace GFxKitInternal {

// Whether the interpreter runs the action code (the rest is counted as skipped).
bool IsKnownAction(UByte code);
// Counts the actions of a block of code (DefineFunction bodies included) the interpreter does not run.
UInt32 CountUnknownActions(const UByte* code, UPInt length);

// A script object: named members (arrays keep their elements as "0", "1", ... and "length").
struct AsObject : GRefCountBase {
    KMap<GString, GFxValue> members;
    virtual bool IsFunction() const { return false; }
};

// A function a movie defined: where its code lies in the movie (kept alive by the view's definition), its
// parameters and the timeline it was defined on.
struct AsFunction : AsObject {
    const UByte* code = nullptr;
    UInt32 length = 0;
    bool v2 = false;          // DefineFunction2: registers and the preload flags
    UByte registerCount = 0;  // v2
    UInt16 flags = 0;         // v2 preload / suppress flags
    KVector<GString> params;
    KVector<UByte> paramRegisters;  // v2: 0 for a named parameter
    KVector<GString> pool;          // the constant pool in force where it was defined
    DisplayObject* home = nullptr;  // one reference
    GString name;
    ~AsFunction() override;
    bool IsFunction() const override { return true; }
};

// Actions run by one top-level call (nested calls included) before it is stopped.
const UInt32 kActionBudget = 200000;
// Values one call's stack may hold; code that pushes more is stopped like a call past the budget.
const UInt32 kMaxStack = 4096;

// The timeline calls a clip answers itself (play, stop, nextFrame, prevFrame, gotoAndPlay, gotoAndStop with a
// frame number from 1 or a label); false for another name or a clip without a timeline.
bool TimelineMethod(ViewImpl& view, DisplayObject* clip, const char* method, const GFxValue* args, UInt numArgs);

// Runs the action code of a frame on the clip (functions it defines become the clip's variables).
void RunFrameCode(ViewImpl& view, DisplayObject* clip, const UByte* code, UPInt length);

// Calls the function with `self` as this; the return value in *result. False when `fn` is no function of the
// movie. A call that runs past the budget is stopped (printed with the movie's name) and answers undefined.
bool CallFunction(ViewImpl& view, const GFxValue& fn, DisplayObject* self, const GFxValue* args, UInt numArgs,
                  GFxValue* result);

// The function stored under the variable path in the view (e.g. "_root.setScore"), or undefined.
GFxValue FindFunction(ViewImpl& view, const std::string& path);

}  // namespace GFxKitInternal
