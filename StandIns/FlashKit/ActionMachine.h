#pragma once
// Flash kit stand-in, inside the interpreter: what its parts share (ActionValues.cpp, ActionScopes.cpp,
// ActionOps.cpp, ActionScript.cpp). Only they include this header.
#include <atomic>

#include "FlashKit/ActionScript.h"

namespace GFxKitInternal {

// ---- The budgets' prices -------------------------------------------------------------------------------------
//
// Work is charged where it is done, in the primitives every action and every built-in goes through: a value
// pushed, popped or passed, an element or member made, bytes copied, compared or scanned, a name looked up, a
// call, a frame walked. The prices make a unit about the same host time whatever the action and its operands
// (bench_flash's BM_ActionWork measures each action with its costliest operands against them).

const UInt32 kWorkPerAction = 1;       // an action read and dispatched
const UInt32 kValuesPerWork = 2;       // plain values (numbers, booleans, ...) pushed, popped or passed for one unit
const UInt32 kManagedValue = 8;        // a string, object or clip moved counts as this many plain values (its count)
const UInt32 kWorkPerElement = 16;     // an element, member, variable or display object made (a map node)
const UInt32 kWorkPerJoined = 2;       // an element of an array joined as text, beside its lookup and its text
const UInt32 kWorkPerString = 4;       // a string made (its block), beside its bytes
const UInt32 kWorkPerObject = 10;      // an object or array made (its block), beside its members
const UInt32 kWorkPerNumberText = 6;   // a number written as text, beside its bytes
const UInt32 kBytesPerWork = 384;      // bytes copied, compared or joined (a block at a time) for one unit
const UInt32 kScanBytesPerWork = 64;   // bytes scanned for their characters (lengths and positions in UTF-8)
const UInt32 kCharsPerWork = 12;       // bytes read one by one (numbers parsed; case mapped counts twice)
const UInt32 kWorkPerCall = 8;         // a call, defined or not (its lookups, its frame)
const UInt32 kWorkPerClipCall = 3;     // a timeline call or a clip's property read or set, beside its lookups
const UInt32 kWorkPerObjectLooked = 1; // a display object looked at for the fields the code's variables show
const UInt32 kMaxWithDepth = 16;       // with blocks open at once in one frame of code
const UInt32 kMaxTextDepth = 16;       // arrays inside arrays joined as text

struct Machine;

// ---- Script memory -----------------------------------------------------------------------------------------

struct ScriptNode;

// What one view's code holds: every string, object, scope and variable it made is charged here while it
// lives. Shared (counted) by the view and by what its code made, which may outlive the view. What the code makes
// lives in the movie's heap, and the heap bounds it: the movie, its views, their drawing and their code together
// take at most the heap's limit.
struct ScriptAccount : GRefCountBase {
    explicit ScriptAccount(GMemoryHeap* movieHeap) : heap(movieHeap) {
        if (heap) heap->AddRef();
    }
    ~ScriptAccount() override {
        if (heap) heap->Release();
    }
    GMemoryHeap* heap;  // the movie's, one reference (null: a movie read without one, bounded by nothing here)
    UPInt live = 0;
    ScriptNode* nodes = nullptr;  // objects and scopes alive, for ending their cycles with the view
    Machine* running = nullptr;   // the entry running the view's code now, which pays for what its objects do
    // Whether the movie's heap has room for `bytes` more beside the slack its own records need.
    bool HasRoom(UPInt bytes) const { return HasRoomBesideSlack(heap, bytes); }
    // The one place the interpreter asks for memory: false when the movie's heap has no room for `bytes` more.
    bool Take(UPInt bytes) {
        if (!HasRoom(bytes)) return false;
        live += bytes;
        return true;
    }
    void Give(UPInt bytes) { live -= bytes < live ? bytes : live; }
};

// Bytes charged for one member or variable beyond its name: the map node and its value.
const UPInt kMemberBytes = 64;

// An object the view's code made, with named members (arrays keep their elements as "0", "1", ... and
// "length"; scopes their variables). Linked into the account's list while alive.
struct ScriptNode : GRefCountBase {
    explicit ScriptNode(ScriptAccount* account);
    ~ScriptNode() override;
    // Adds or replaces a member; false (and nothing changed) when a new member passes the script memory or the
    // running entry's work. Each lookup and each member made is work of the entry running the view's code.
    bool Put(const GString& name, const GFxValue& value, bool* made = nullptr);
    // The member's value to change in place, or null.
    GFxValue* Slot(const GString& name);
    bool Erase(const GString& name);
    const GFxValue* Find(const GString& name) const;
    // Lets go of every value it holds (the view's end).
    virtual void Clear();

    KMap<GString, GFxValue> members;
    ScriptAccount* account;  // one reference
    UPInt charged = 0;
    ScriptNode* prev = nullptr;
    ScriptNode* next = nullptr;
};

struct AsObject : ScriptNode {
    using ScriptNode::ScriptNode;
    virtual bool IsFunction() const { return false; }
};

// A function's scope while it runs (its locals), and after it, while a function defined in it lives.
struct Scope : ScriptNode {
    Scope(ScriptAccount* account, Scope* parent);
    void Clear() override;
    Scope* parent;  // one reference; null for the function's timeline
};

// The constant pool in force (ConstantPool), shared by the code and the functions defined under it.
struct ConstantPool : GRefCountBase {
    explicit ConstantPool(ScriptAccount* a) : account(a) { a->AddRef(); }
    ~ConstantPool() override {
        account->Give(charged);
        account->Release();
    }
    KVector<GString> strings;
    ScriptAccount* account;
    UPInt charged = 0;
};

// A function a movie defined: where its code lies in the movie (kept alive by the view's definition), its
// parameters, the timeline and the scope it was defined in.
struct AsFunction : AsObject {
    using AsObject::AsObject;
    ~AsFunction() override;
    bool IsFunction() const override { return true; }
    void Clear() override;
    const UByte* code = nullptr;
    UInt32 length = 0;
    bool v2 = false;          // DefineFunction2: registers and the preload flags
    UByte registerCount = 0;  // v2
    UInt16 flags = 0;         // v2 preload / suppress flags
    KVector<GString> params;
    KVector<UByte> paramRegisters;  // v2: 0 for a named parameter
    ConstantPool* pool = nullptr;   // one reference, or null
    DisplayObject* home = nullptr;  // one reference
    Scope* scope = nullptr;         // one reference; null when defined by frame code
    GString name;
};

// ---- The machine ---------------------------------------------------------------------------------------------

// The interpreter's state of one view.
struct ScriptState {
    ScriptAccount* account = nullptr;  // one reference
    UInt32 frameLeft = kFrameWork;     // what this frame of the view still may spend
    UInt32 spentThisFrame = 0;
    UInt32 mostInAFrame = 0;
    UInt32 stops = 0;
    UPInt varsCharged = 0;  // bytes of the view's variables charged by the code
    // The program's arrays (SetVariableArray) as the code's own arrays, made when first read, until the
    // program changes an array again.
    KMap<GString, GFxValue> programArrays;
    UInt32 programArraysSeen = 0;
};
ScriptState& StateOf(ViewImpl& view);

// One entry's run: its budget, whether it was stopped, the values its stacks hold.
struct Machine {
    ViewImpl& view;
    ScriptState& state;
    UInt32 budget;        // what the entry was given
    UInt32 left;          // what it still may spend
    bool byFrame;         // the budget is what the frame had left (less than an entry's)
    bool stopped = false;
    bool fieldsDirty = false;
    UInt32 depth = 0;
    UInt32 stacked = 0;  // values on the stacks of the entry's frames
    GString what;         // the entry point, for the message
    Machine(ViewImpl& v, ScriptState& s);
    // Spends units of work; false (and the entry stopped, the reason printed) when they are not left. What is left
    // is taken here, with a compare and a subtraction; only running out calls on.
    bool Spend(UInt32 units) {
        if (units <= left && !stopped) {
            left -= units;
            return true;
        }
        return OutOfWork(units);
    }
    bool OutOfWork(UInt32 units);
    bool SpendBytes(UPInt bytes) { return Spend(UInt32(std::min<UPInt>(bytes / kBytesPerWork + 1, 0xFFFFFFFFu))); }
    bool SpendScan(UPInt bytes) { return Spend(UInt32(std::min<UPInt>(bytes / kScanBytesPerWork + 1, 0xFFFFFFFFu))); }
    bool SpendChars(UPInt bytes) { return Spend(UInt32(std::min<UPInt>(bytes / kCharsPerWork + 1, 0xFFFFFFFFu))); }
    // Values pushed, popped, passed or compared, kValuesPerWork a unit: owed until they make a whole unit.
    bool SpendValues(UPInt values) {
        if (values < kValuesPerWork - valuesOwed) {
            valuesOwed += UInt32(values);
            return !stopped;
        }
        values += valuesOwed;
        valuesOwed = UInt32(values % kValuesPerWork);
        return Spend(UInt32(std::min<UPInt>(values / kValuesPerWork, 0xFFFFFFFFu)));
    }
    // A name of `bytes` looked up in a map of `entries`: each level of the tree compares the name once.
    bool SpendLookup(UPInt entries, UPInt bytes);
    UInt32 valuesOwed = 0;  // values moved not yet a whole unit
    // Memory for what the code makes; false (and the entry stopped) when the view's script memory is spent.
    bool Take(UPInt bytes);
    void OutOfMemory();
    // Stops the entry, printing the movie's name, the entry point and why.
    void Stop(const std::string& why);
};

// A frame's stack of values: each value pushed or popped is work of the entry that runs the frame (Run attaches
// its machine; a frame not yet run moves its values free).
class ValueStack {
public:
    Machine* machine = nullptr;
    void push_back(const GFxValue& v) {
        if (machine) machine->SpendValues(v.IsManagedValue() ? kManagedValue : 1);
        values_.push_back(v);
    }
    // The top value taken off (undefined when the stack is empty).
    GFxValue Pop() {
        if (machine) machine->SpendValues(!values_.empty() && values_.back().IsManagedValue() ? kManagedValue : 1);
        if (values_.empty()) return GFxValue();
        GFxValue v = values_.back();
        values_.pop_back();
        return v;
    }
    const GFxValue& back() const { return values_.back(); }
    bool empty() const { return values_.empty(); }
    UPInt size() const { return values_.size(); }
    void clear() { values_.clear(); }

private:
    KVector<GFxValue> values_;
};

// One frame of running code: frame code (no scope) or a function's call.
struct Frame {
    DisplayObject* target = nullptr;    // the timeline whose variables the code sees
    DisplayObject* original = nullptr;  // the target before SetTarget
    GFxValue self;                      // this: a clip, an object, or undefined
    Scope* scope = nullptr;             // the function's locals and, through parents, the scopes it was made in
    KVector<GFxValue> regs;
    ConstantPool* pool = nullptr;  // one reference, or null
    ValueStack stack;
    struct With {
        GFxValue object;
        UPInt start, end;  // the block's code
    };
    KVector<With> withs;  // innermost last
    ~Frame() {
        if (pool) pool->Release();
    }
};

// Values (ActionValues.cpp).
GFxValue ObjectValue(GRefCountBase* obj, GFxValue::ValueType type);
GFxValue ClipValue(DisplayObject* clip);
DisplayObject* AsClip(const GFxValue& v);
AsObject* AsObj(const GFxValue& v);
AsFunction* AsFunc(const GFxValue& v);
GString NumberText(double n);
GString IndexText(UInt32 i);  // an array index as text (NumberText's answer, faster)
double ParseNumber(const char* s, UInt32 version);
GString ClipTarget(const DisplayObject* clip);
// Characters (code points) of UTF-8 text; the byte offset of character `index` (the length when past it).
UPInt CharCount(const char* s, UPInt bytes);
UPInt CharOffset(const char* s, UPInt bytes, UPInt index);
GFxValue Pop(Frame& f);
extern const char* const kPropertyNames[22];

class Interpreter {
public:
    explicit Interpreter(Machine& m) : m_(m), v_(m.view), version_(m.view.movie.version) {}

    // Runs code until it returns (the value in *ret), ends, or the entry is stopped.
    void Run(Frame& f, const UByte* code, UPInt length, GFxValue* ret);
    void Call(AsFunction* fn, const GFxValue& self, const GFxValue* args, UInt n, GFxValue* ret);

    // Values and their conversions (ActionValues.cpp).
    GFxValue Str(const char* s, UPInt n);
    GFxValue Str(const GString& s) { return Str(s.c_str(), s.size()); }
    GFxValue Concat(const GFxValue& x, const GFxValue& y);  // the texts of both, joined
    void MakeString(GFxValue& v, const char* a, UPInt na, const char* b, UPInt nb, UPInt bytes);
    double ToNumber(const GFxValue& v) const;
    double ToNumber4(const GFxValue& v) const;  // the SWF 4 actions' rule: what is no number is 0
    GString ToString(const GFxValue& v, UInt32 depth = 0);
    // A value's text: a string's own characters (not copied), else the text made in `holder`.
    const char* Text(const GFxValue& v, GString& holder);
    bool ToBool(const GFxValue& v) const;
    static SInt32 ToInt32(double d);
    bool LooseEquals(const GFxValue& a, const GFxValue& b);
    static bool StrictEquals(const GFxValue& a, const GFxValue& b);
    GFxValue Less(const GFxValue& a, const GFxValue& b);
    GFxValue Truth(bool b) const;  // a comparison's answer: 1 or 0 in SWF 4 movies
    GFxValue NewArray();
    GFxValue NewObject();
    GFxValue ParseInt(const GString& s, const GFxValue* radix);

    // Names, members, scopes and calls (ActionScopes.cpp).
    GString VarKey(DisplayObject* clip, const GString& name) const;
    DisplayObject* Child(DisplayObject* clip, const GString& name) const;
    bool ClipMember(DisplayObject* clip, const GString& name, GFxValue* out);
    GFxValue GetMember(const GFxValue& obj, const GString& name);
    void SetClipVar(DisplayObject* clip, const GString& name, const GFxValue& value);
    bool EraseClipVar(DisplayObject* clip, const GString& name);
    void SetMember(const GFxValue& obj, const GString& name, const GFxValue& value);
    bool LookupName(Frame& f, const GString& name, GFxValue* out);
    GFxValue Resolve(Frame& f, const GString& path);
    GFxValue GetVariable(Frame& f, const GString& name);
    void SetVariable(Frame& f, const GString& name, const GFxValue& value);
    void DefineLocal(Frame& f, const GString& name, const GFxValue& value, bool keep);
    bool DeleteVariable(Frame& f, const GString& name);
    DisplayObject* TargetClip(Frame& f, const GFxValue& target);
    GFxValue CallValue(const GFxValue& fn, const GFxValue& self, const GFxValue* args, UInt n);
    GFxValue GlobalCall(Frame& f, const GString& name, const GFxValue* args, UInt n);
    GFxValue MethodCall(const GFxValue& obj, const GString& method, const GFxValue* args, UInt n);
    bool TimelineCall(DisplayObject* clip, const GString& method, const GFxValue* args, UInt n);

    Machine& m_;
    ViewImpl& v_;
    UInt32 version_;
};

}  // namespace GFxKitInternal
