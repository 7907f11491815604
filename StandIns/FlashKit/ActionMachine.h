#pragma once
// Flash kit stand-in, inside the interpreter: what its parts share (ActionValues.cpp, ActionScopes.cpp,
// ActionObjects.cpp, ActionOps.cpp, ActionScript.cpp and the built-in objects' files, ActionArray.cpp ...).
// Only they include this header.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "FlashKit/ActionScript.h"

// The interpreter's commonest work (a unit spent, a value pushed or popped), made in place wherever it is called.
#define KIT_INLINE inline __attribute__((always_inline))

namespace GFxKitInternal {

// ---- The budgets' prices -------------------------------------------------------------------------------------
//
// Work is charged where it is done, in the primitives every action and every built-in goes through: a value
// pushed, popped or passed, an element or member made, bytes copied, compared or scanned, a name looked up, a
// call, a frame walked. The prices make a unit about the same host time whatever the action and its operands
// (bench_action_work's BM_ActionWork measures each action and built-in with its costliest operands against them).

const UInt32 kWorkPerAction = 1;       // an action read and dispatched
const UInt32 kValuesPerWork = 3;       // value weights moved for one unit (a value pushed, popped or passed)
const UInt32 kPlainValue = 2;          // the weight of a plain value (number, boolean, undefined, ...)
const UInt32 kManagedValue = 15;       // the weight of a string, object or clip moved (its count)
const UInt32 kWorkPerElement = 20;     // an element, member or variable made (a map node)
const UInt32 kWorkPerDisplayObject = 8;  // a display object a goto places, beside its tag walked
const UInt32 kWorkPerJoined = 2;       // an element of an array joined as text, beside its lookup and its text
const UInt32 kWorkPerString = 4;       // a string made (its block), beside its bytes
const UInt32 kWorkPerObject = 6;       // an object or array made (its block), beside its members
const UInt32 kWorkPerNumberText = 6;   // a number written as text, beside its bytes
const UInt32 kBytesPerWork = 448;      // bytes copied, compared or joined (a block at a time) for one unit
const UInt32 kFoldedBytesPerWork = 48;  // bytes of a name compared whatever their case (before SWF 7), eight at a time
const UInt32 kFoldedWideBytesPerWork = 2;  // and bytes of its characters beyond ASCII (SWF 6), one by one
const UInt32 kScanBytesPerWork = 80;   // bytes scanned for their characters (lengths and positions in UTF-8)
const UInt32 kCharsPerWork = 10;       // bytes read one by one (numbers parsed, texts escaped)
const UInt32 kSearchBytesPerWork = 18; // bytes compared one by one in a search (indexOf, lastIndexOf, split)
const UInt32 kCaseBytesPerWork = 8;    // bytes of a text case-mapped (an ASCII byte by its letter)
const UInt32 kWorkPerWideCaseByte = 1; // and each byte past the first of a character wider than a byte (decoded,
                                       // looked up, written)
const UInt32 kWordsDividedPerWork = 2; // 32-bit words of a number divided for its digits (toString(radix)), a pass
const UInt32 kDigitsPerWork = 3;       // giving as many digits as a word holds, and those digits written
const UInt32 kWorkPerCall = 8;         // a call, defined or not (its lookups, its frame)
const UInt32 kWorkPerTry = 3;          // a try block opened (its record read, its place on the frame) and left
const UInt32 kFramesWalkedPerWork = 3; // frames a goto walks for one unit
const UInt32 kTagsWalkedPerWork = 2;   // tags of those frames it runs (placements moved, removed) for one unit
const UInt32 kWorkPerClipCall = 7;     // a timeline call or a clip's property read or set, beside its lookups
const UInt32 kWorkPerObjectLooked = 1; // a display object looked at for the fields the code's variables show
const UInt32 kWorkPerVisit = 1;        // an element or member a built-in reads, moves or compares
const UInt32 kMaxWithDepth = 16;       // with blocks open at once in one frame of code
const UInt32 kMaxTryDepth = 16;        // try blocks open at once in one frame of code
const UInt32 kMaxTextDepth = 16;       // arrays inside arrays joined as text, toString calls inside toString
const UInt32 kMaxProtoDepth = 64;      // prototypes a member is looked up through

struct Machine;

// ---- Script memory -----------------------------------------------------------------------------------------

struct ScriptNode;

// What one view's code holds: every string, object, scope and variable it made is charged here while it
// lives. Shared (counted) by the view and by what its code made, which may outlive the view. What the code makes
// lives in the movie's heap, and the heap bounds it: the movie, its views, their drawing and their code together
// take at most the heap's limit.
struct ScriptAccount : GRefCountBase {
    ScriptAccount(GMemoryHeap* movieHeap, NameCase nameCase) : heap(movieHeap), names(nameCase) {
        if (heap) heap->AddRef();
    }
    ~ScriptAccount() override {
        if (heap) heap->Release();
    }
    GMemoryHeap* heap;  // the movie's, one reference (null: a movie read without one, bounded by nothing here)
    NameCase names;     // how the movie's code tells names apart (its version's)
    UPInt live = 0;
    ScriptNode* nodes = nullptr;  // objects and scopes alive, for ending their cycles with the view
    Machine* running = nullptr;   // the entry running the view's code now, which pays for what its objects do
    UInt32 changes = 0;           // members set or deleted so far (the bound fields look again when it moved)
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

// A string made by the view's code (a managed string of the kit), its block charged to the view's script memory
// until the last value lets go.
struct ScriptString : GFxValue::StringHead {
    ScriptAccount* account;
    UPInt charged;          // the block's bytes
    ClipProperty property;  // the clip property its text names as its account's code compares names, or kNoProperty
};
// The interface of the strings the view's code makes (ActionValues.cpp).
extern GFxValue::ObjectInterface* const gScriptStrings;

// Bytes charged for one member or variable beyond its name: the map node and its value.
const UPInt kMemberBytes = 64;

// A member's attributes, as ASSetPropFlags sets them: not listed by for-in, not deleted, not written; and the
// versions of the movies that see it (a member with kOnlySwf7Up is not there for a SWF 6 movie's code).
enum MemberFlag : UInt16 {
    kDontEnum = 1,
    kDontDelete = 2,
    kReadOnly = 4,
    kOnlySwf6Up = 0x80,
    kIgnoreSwf6 = 0x100,
    kOnlySwf7Up = 0x400,
    kOnlySwf8Up = 0x1000,
    kOnlySwf9Up = 0x2000,
};
const UInt16 kMemberFlags = kDontEnum | kDontDelete | kReadOnly | kOnlySwf6Up | kIgnoreSwf6 | kOnlySwf7Up | kOnlySwf8Up |
                            kOnlySwf9Up;
// A built-in member deleted from its holder (kept in the holder's flags of its built-in table).
const UInt16 kNativeGone = 0x8000;
// Whether a member with these flags is there for the code of a movie of this version.
inline bool SeenBy(UInt16 flags, UInt32 version) {
    return !((flags & kOnlySwf6Up) && version < 6) && !((flags & kIgnoreSwf6) && version == 6) &&
           !((flags & kOnlySwf7Up) && version < 7) && !((flags & kOnlySwf8Up) && version < 8) &&
           !((flags & kOnlySwf9Up) && version < 9);
}

struct Member {
    GFxValue value;
    UInt32 order = 0;  // members are listed (for-in) in the order they were made
    UInt16 flags = 0;
};

// An object the view's code made, with named members (arrays keep their elements as "0", "1", ... and
// "length"; scopes their variables). Linked into the account's list while alive.
struct ScriptNode : GRefCountBase {
    explicit ScriptNode(ScriptAccount* account);
    ~ScriptNode() override;
    // Adds or replaces a member (a new one with `flags`); false (and nothing changed) when a new member passes
    // the script memory or the running entry's work. Each lookup and each member made is work of the entry
    // running the view's code.
    bool Put(const GString& name, const GFxValue& value, UInt16 flags = 0, bool* made = nullptr);
    bool Erase(const GString& name);
    const GFxValue* Find(const GString& name) const;
    Member* FindMember(const GString& name);
    // The member's value to change in place, or null.
    GFxValue* Slot(const GString& name) {
        Member* m = FindMember(name);
        return m ? &m->value : nullptr;
    }
    // Lets go of every value it holds (the view's end).
    virtual void Clear();

    NameMap<Member> members;  // in the order of the account's names
    // The member found or made last, when `name` is its name byte for byte (code reads the same member again and
    // again: a clip's counter read, changed and read back), else null; its lookup is paid by the caller.
    Member* Cached(const GString& name) const { return Cached(name.data(), name.size()); }
    Member* Cached(const char* name, UPInt bytes) const {
        if (!last || last->first.size() != bytes) return nullptr;
        // A name is a few bytes: compared in place.
        const char* known = last->first.data();
        for (UPInt i = 0; i < bytes; ++i)
            if (known[i] != name[i]) return nullptr;
        return &last->second;
    }
    mutable std::pair<const GString, Member>* last = nullptr;  // a node of `members`, or null
    UInt32 made = 0;  // members made so far
    ScriptAccount* account;  // one reference
    UPInt charged = 0;
    ScriptNode* prev = nullptr;
    ScriptNode* next = nullptr;
};

struct NativeTable;

// An object of the code: a plain object or array, a function (the movie's own or a built-in), the getter and
// setter of a property (addProperty), or super. Its members are its own, then those of its built-in table
// (a built-in prototype's methods, Math's functions), then those of its prototype (__proto__), and so on.
struct AsObject : ScriptNode {
    enum Kind : UByte { Plain, Function, Native, Accessor, Super };
    explicit AsObject(ScriptAccount* account, Kind k = Plain) : ScriptNode(account), kind(k) {}
    ~AsObject() override;
    bool IsFunction() const { return kind == Function || kind == Native; }
    void Clear() override;

    Kind kind;
    bool isArray = false;
    AsObject* proto = nullptr;             // __proto__, one reference
    const NativeTable* natives = nullptr;  // built-in members beside its own
    UInt16* nativeFlags = nullptr;  // the attributes of each of them, once the code changed one (else by kind)
    GFxValue primitive;                    // a String, Number or Boolean object's value
    AsObject* interfaces = nullptr;        // a prototype's interfaces (ImplementsOp), an array; one reference
};

// A function's scope while it runs (its locals), and after it, while a function defined in it lives.
struct Scope : ScriptNode {
    Scope(ScriptAccount* account, Scope* parent);
    void Clear() override;
    Scope* parent;  // one reference; null for the function's timeline
};

// The constant pool in force (ConstantPool), shared by the code and the functions defined under it: its texts as
// values of the code, made once (a Push of one is a copy of its value).
struct ConstantPool : GRefCountBase {
    explicit ConstantPool(ScriptAccount* a) : account(a) { a->AddRef(); }
    ~ConstantPool() override {
        values.clear();
        account->Give(charged);
        account->Release();
    }
    KVector<GFxValue> values;
    ScriptAccount* account;
    UPInt charged = 0;
};

// A function a movie defined: where its code lies in the movie (kept alive by the view's definition), its
// parameters, the timeline and the scope it was defined in.
struct AsFunction : AsObject {
    explicit AsFunction(ScriptAccount* a) : AsObject(a, Function) {}
    ~AsFunction() override;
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

// ---- The built-in library -----------------------------------------------------------------------------------

class Interpreter;

// What a built-in function is called with: this, the arguments, whether `new` called it, and whether a subclass's
// constructor called it as its base class's on its own object (`super(...)`, this that object).
struct NativeArgs {
    const GFxValue& self;
    const GFxValue* args;
    UInt n;
    bool construct;
    bool onThis = false;
    const GFxValue& operator[](UInt i) const;
};
typedef GFxValue (*NativeFn)(Interpreter& in, const NativeArgs& a);

// One member of a built-in object: a function, a number, a getter (a value made from this), or one of the
// built-in classes (the global names Array, String, ...).
struct NativeMember {
    enum Kind : UByte { Method, Constant, Getter, Class };
    const char* name;
    Kind kind;
    NativeFn fn;
    double value;               // a Constant's number, a Class's BuiltinClass
    NativeFn setter = nullptr;  // a Getter's, when it may be set (a text field's wordWrap, ...)
};
// A built-in member's attributes until the code changes them, as ECMA-262 gives the built-in objects' (section
// 15): methods, classes and properties one may set are not listed by for-in { DontEnum }; constants and the
// values read alone (Math.PI, a string's length) are not deleted or written either { DontEnum, DontDelete,
// ReadOnly }.
inline UInt16 NativeDefaultFlags(const NativeMember& n) {
    const bool fixed = n.kind == NativeMember::Constant || (n.kind == NativeMember::Getter && !n.setter);
    return fixed ? UInt16(kDontEnum | kDontDelete | kReadOnly) : UInt16(kDontEnum);
}
// A built-in object's members, sorted by name (strcmp) and looked up by halves.
struct NativeTable {
    const NativeMember* members;
    UInt count;
};
const NativeMember* FindNative(const NativeTable* table, const char* name);
// The member a name of the code names, as the movie's version compares names.
const NativeMember* FindNative(const NativeTable* table, const GString& name, NameCase names);

// The built-in classes; each view makes a class (its constructor and prototype) when its code first needs it.
enum BuiltinClass : UByte {
    kObjectClass,
    kFunctionClass,
    kArrayClass,
    kStringClass,
    kNumberClass,
    kBooleanClass,
    kErrorClass,
    kMovieClipClass,
    kTextFieldClass,
    kTextFormatClass,
    kMathObject,  // an object, no class: its constructor slot holds it
    // Input, calls of the program and loads (ActionInput.cpp): objects without a class as Math, and a class.
    kKeyObject,
    kMouseObject,
    kSelectionObject,
    kFlashPackage,             // flash
    kExternalPackage,          // flash.external
    kExternalInterfaceObject,  // flash.external.ExternalInterface
    kMovieClipLoaderClass,
    kClassCount
};
struct BuiltinClassInfo {
    const char* name;
    NativeFn constructor;     // called, or with new; null for Math
    const NativeTable* statics;  // the constructor's members (Math's own)
    const NativeTable* methods;  // the prototype's members
};
// Each class's table, in its own file (ActionObject.cpp, ActionArray.cpp, ...).
extern const BuiltinClassInfo kObjectInfo, kFunctionInfo, kArrayInfo, kStringInfo, kNumberInfo, kBooleanInfo,
    kErrorInfo, kMovieClipInfo, kTextFieldInfo, kTextFormatInfo, kMathInfo;
extern const BuiltinClassInfo kKeyInfo, kMouseInfo, kSelectionInfo, kFlashPackageInfo, kExternalPackageInfo,
    kExternalInterfaceInfo, kMovieClipLoaderInfo;
// fscommand (ProgramCalls.cpp): when the address of a GetURL or GetURL2 is "FSCommand:<command>", calls the
// program's <command> with the target's text as its argument and is true; false for any other address.
bool FsCommand(Interpreter& in, const GString& url, const GFxValue& target);
// The MovieClip methods of input and loading (ActionInput.cpp): hitTest, getBounds, loadMovie, unloadMovie.
GFxValue ClipHitTest(Interpreter& in, const NativeArgs& a);
GFxValue ClipGetBounds(Interpreter& in, const NativeArgs& a);
GFxValue ClipLoadMovie(Interpreter& in, const NativeArgs& a);
GFxValue ClipUnloadMovie(Interpreter& in, const NativeArgs& a);
// Pays, before, for a walk of the clip and all it holds (its bounds, _width and _height, hitTest): each display
// object looked at (its matrix to the stage made, as much as a call) and, with `triangles`, each triangle of a
// shape's fill tested. False (the entry stopped) when the entry cannot pay for it.
bool PayForWalk(Interpreter& in, const DisplayObject* clip, bool triangles);
// The global functions and names (ActionGlobal.cpp).
extern const NativeTable kGlobalTable;
// Every table, for the tests' check of their order.
const NativeTable* const* AllNativeTables(UInt* count);

// A built-in function as a value of the code (a member read, not called): made once per holder and kept there.
struct AsNative : AsObject {
    explicit AsNative(ScriptAccount* a, NativeFn f) : AsObject(a, Native), fn(f) {}
    NativeFn fn;
};

// A property's getter and setter (Object.addProperty), kept as the member's value.
struct AsAccessor : AsObject {
    explicit AsAccessor(ScriptAccount* a) : AsObject(a, Accessor) {}
    void Clear() override;
    GFxValue getter, setter;
};

// super in a method: the members of the prototype above the one the method was found in, called with the
// method's this; called itself, the constructor that prototype names (__constructor__).
struct AsSuper : AsObject {
    explicit AsSuper(ScriptAccount* a) : AsObject(a, Super) {}
    void Clear() override;
    GFxValue self, constructor;
};

// A call's arguments: an array of the values passed, with callee (the function called) and caller (the movie's
// function that called it, null from frame code or the program) read through its built-in table, made when read.
struct AsArguments : AsObject {
    explicit AsArguments(ScriptAccount* a) : AsObject(a) {}
    void Clear() override;
    GFxValue callee, caller;
};
extern const NativeTable kArgumentsTable;

// ---- The machine ---------------------------------------------------------------------------------------------

// A hash of a text's bytes (FNV-1a).
inline UPInt TextHashOf(const char* s, UPInt bytes) {
    UInt64 h = 0xcbf29ce484222325ull;
    for (UPInt i = 0; i < bytes; ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 0x100000001b3ull;
    return UPInt(h);
}

// A block of code as the interpreter reads it once, when it first runs: each action's place and the end of its
// record, and a Push's values made once (its texts as the view's values of them, numbers as numbers). An action
// that reads a name the Push before it gave (GetVariable of `this`, GetMember) is folded into that Push.
struct DecodedCode {
    struct Item {
        enum Kind : UByte { Value, Register, Pool };
        Kind kind = Value;
        bool text = false;  // a text of the code (paid as a text pushed)
        UInt16 index = 0;   // the register's or the pool's
        GFxValue value;
    };
    enum Fold : UByte {
        kNoFold,
        kThis,    // its last value the text `this`, read by the GetVariable after it: the frame's this
        kMember,  // its last value a name, read from the value under it by the GetMember after it
        kThisMember,  // kThis, then a Push of one name read from this by the GetMember after that: this.name
        kThisStore,   // kThis, then a Push of one name, a value made and a SetMember: this.name = value
        kNumber,      // its last value a number, the right side of the arithmetic after it
    };
    // How an action read once runs: its commonest forms in the interpreter's loop itself, other Pushes by
    // PushDecoded, other actions as read from their bytes.
    enum Step : UByte {
        kAction,     // any action but a Push
        kEnd,        // the block ends here
        kPush,       // a Push: PushDecoded
        kPushValue,  // a Push of one value kept here, nothing folded
        kPushNumber, // a Push of one number, kNumber
        kPushThis,   // a Push of the text `this` alone, kThis
        kStepThisStore,  // the same, kThisStore
        kStepThisRead,   // the same, kThisMember
        kArithmetic,     // Add, Add2, Subtract, Multiply or Modulo: two numbers at once, other values as read
        kStore,          // a SetMember: a `this.name = value` statement's at once, another as read
    };
    struct Op {
        UInt32 at;     // where the action's code lies in the block
        UInt32 next;   // where the action after it lies (after the one folded into it)
        UInt32 first;  // a Push's first value
        UInt32 store;  // kThisStore: where the SetMember lies in the block
        UInt16 count;  // and how many it gives
        UInt16 texts;  // how many of them are texts of the code (each paid as its lookup)
        UByte op;      // the action's code; 0 where the block ends (its end, or a record running past it)
        UByte fold;    // a Push's Fold
        UByte step;    // how the interpreter runs it (Step)
        bool values : 1;  // whether all are values kept here (no register's, no pool's)
        bool bytes : 1;   // a Push read from its bytes each time (a text without its end, a value of no known type)
    };
    static_assert(sizeof(Op) == 24, "an action read once in 24 bytes (a block's actions are read through often)");
    UPInt length = 0;
    // Its actions: its own list's, or the list of a block read before whose actions lie as its own do, shared (the
    // clips placed from one sprite each have a block of their own, alike but for the values it pushes: one list of
    // actions is read through for all of them).
    const Op* ops = nullptr;
    UPInt opCount = 0;
    KVector<Op> ownOps;  // empty when it shares another block's
    KVector<Item> items;
    UPInt charged = 0;
    // The index of the action that starts at `pc`, or opCount (a jump into a record, or past where the block was
    // read to).
    UPInt Find(UPInt pc) const {
        UPInt lo = 0, hi = opCount;
        while (lo < hi) {
            const UPInt mid = (lo + hi) / 2;
            if (ops[mid].at < pc) lo = mid + 1;
            else hi = mid;
        }
        return lo < opCount && ops[lo].at == pc ? lo : opCount;
    }
};

// The interpreter's state of one view.
struct ScriptState {
    ScriptAccount* account = nullptr;  // one reference
    UInt32 spentThisFrame = 0;
    UInt32 mostInAnEntry = 0;
    UInt32 stops = 0;
    // Whether the view's code was stopped for good (a runaway): none of it runs again; whether that was said.
    bool stoppedForGood = false;
    bool saidForGood = false;
    // The texts the view's code writes (a Push's strings, a ConstantPool's) as values of the code, made the first
    // time their code runs and kept while the code lives, by their text: a Push of one is a copy of its value (each
    // clip's code that writes "this" pushes the one value). Each ConstantPool run again is the same pool, by where it
    // lies in the movie's code (which outlives it; one reference each).
    struct TextHash {
        UPInt operator()(const GString& s) const { return TextHashOf(s.data(), s.size()); }
    };
    std::unordered_map<GString, GFxValue, TextHash, std::equal_to<GString>, GHeapAllocator<std::pair<const GString, GFxValue>>>
        literals;
    KMap<const UByte*, ConstantPool*> pools;
    // The blocks of code read once, by where they lie (null for one the script memory had no room for): a table of
    // places a power of two long, at most half full, each block at the place its hash gives or the next free one.
    struct CodePlace {
        const UByte* code = nullptr;
        DecodedCode* decoded = nullptr;
    };
    KVector<CodePlace> decoded;
    UPInt decodedCount = 0;
    // The place of a block in the table (its own, or the free one it would take); the table not empty.
    KIT_INLINE CodePlace& PlaceOf(const UByte* code) {
        const UPInt mask = decoded.size() - 1;
        // The product's top bits (Fibonacci hashing), as many as the table's size takes.
        const unsigned bits = unsigned(__builtin_ctzll(UInt64(decoded.size())));
        UPInt i = UPInt((UInt64(UPInt(code)) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        while (decoded[i].code && decoded[i].code != code) i = (i + 1) & mask;
        return decoded[i];
    }
    UPInt decodedCharged = 0;  // what the blocks read once take of the script memory
    // The blocks whose lists of actions others share, by a hash of the list (one block each).
    KMap<UInt64, const DecodedCode*> actionLists;
    UPInt literalsCharged = 0;  // the bytes of the tables charged to the script memory
    // The texts pushed last, a place each by their hash, looked at before `literals`.
    struct RecentLiteral {
        UPInt hash = 0;
        UPInt bytes = 0;
        const char* chars = nullptr;  // the value's
        GFxValue value;
    };
    static const UPInt kRecentLiterals = 256;
    RecentLiteral recentLiterals[kRecentLiterals];
    // The built-in classes made so far and _global (one reference each), and Math.random's state.
    AsObject* constructors[kClassCount] = {};
    AsObject* prototypes[kClassCount] = {};
    AsObject* global = nullptr;
    bool accessors = false;  // whether the code made a property (addProperty): setters are then looked for
    UInt64 randomState = 0x2545F4914F6CDD1DULL;
};
ScriptState& StateOf(ViewImpl& view);
// Lets go of the blocks of code read once (the view's end; ActionDecode.cpp).
void EndDecodedCode(ScriptState& state);
// Whether code is read once (true), or each action from its bytes each time: the kit's tests run code both ways.
extern bool gReadCodeOnce;

// The view's own sequence of random numbers (xorshift), the same each run.
inline UInt64 NextRandom(ScriptState& s) {
    UInt64& x = s.randomState;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}
// A whole number from 0 below n (0 when n is below 1).
inline double RandomBelow(ScriptState& s, double n) {
    const double max = std::isfinite(n) && n >= 1 ? std::min(std::floor(n), 4294967296.0) : 0;
    return max > 0 ? double(NextRandom(s) % UInt64(max)) : 0;
}

// One entry's run: its budget, whether it was stopped, the values its stacks hold.
struct Machine {
    ViewImpl& view;
    ScriptState& state;
    UInt32 budget;        // what the entry was given: its movie's script limit
    UInt32 left;          // what it still may spend
    bool stopped = false;
    UInt32 depth = 0;
    UInt32 stacked = 0;  // values on the stacks of the entry's frames
    UInt32 converting = 0;  // toString and valueOf calls inside a conversion
    const NameCase names;   // how the movie's code compares names
    EntryName what;       // the entry point, for the message
    // A value thrown and not yet caught: the frames end until a try block of one takes it.
    bool throwing = false;
    GFxValue thrown;
    Machine(ViewImpl& v, ScriptState& s);
    void Throw(const GFxValue& value) {
        thrown = value;
        throwing = !stopped;
    }
    // Whether the code runs no further for now: stopped, or a value thrown.
    bool Halted() const { return stopped || throwing; }
    // Spends units of work; false (and the entry stopped, the reason printed) when they are not left. What is left
    // is taken here, with a compare and a subtraction; only running out calls on.
    KIT_INLINE bool Spend(UInt32 units) {
        if (units <= left && !stopped) {
            left -= units;
            return true;
        }
        return OutOfWork(units);
    }
    bool OutOfWork(UInt32 units);
    // A call one deeper: false past the movie's depth (ScriptLimits, 256 by default), a recursion without end: the
    // entry is stopped and the view's code with it, for good.
    bool Deeper();
    bool SpendBytes(UPInt bytes) { return Spend(UInt32(std::min<UPInt>(bytes / kBytesPerWork + 1, 0xFFFFFFFFu))); }
    bool SpendScan(UPInt bytes) { return Spend(UInt32(std::min<UPInt>(bytes / kScanBytesPerWork + 1, 0xFFFFFFFFu))); }
    bool SpendChars(UPInt bytes) { return Spend(UInt32(std::min<UPInt>(bytes / kCharsPerWork + 1, 0xFFFFFFFFu))); }
    bool SpendSearch(UPInt bytes) { return Spend(UInt32(std::min<UPInt>(bytes / kSearchBytesPerWork + 1, 0xFFFFFFFFu))); }
    // Values pushed, popped, passed or compared, by their weights (kPlainValue, kManagedValue), kValuesPerWork a
    // unit: owed until they make a whole unit.
    KIT_INLINE bool SpendValues(UPInt values) {
        if (values < kValuesPerWork - valuesOwed) {
            valuesOwed += UInt32(values);
            return !stopped;
        }
        values += valuesOwed;
        const UPInt units = values / kValuesPerWork;
        valuesOwed = UInt32(values - units * kValuesPerWork);
        return Spend(UInt32(std::min<UPInt>(units, 0xFFFFFFFFu)));
    }
    // A name of `bytes` looked up in a map of `entries`: each level of the tree compares the name once.
    KIT_INLINE bool SpendLookup(UPInt entries, UPInt bytes) {
        // The tree's levels: the bits of its count (one level for none).
        const UPInt levels = entries ? UPInt(64 - __builtin_clzll(UInt64(entries))) : 1;
        // Past ten levels (a thousand names) the tree's nodes leave the processor's nearer caches: two units more each.
        const UPInt deep = levels > 10 ? 2 * (levels - 10) : 0;
        return Spend(UInt32(std::min<UPInt>(1 + levels * (1 + bytes / kBytesPerWork) * 2 / 3 + deep, 0xFFFFFFFFu)));
    }
    // A name of the code looked up in a map of the code's names: before SWF 7 each comparison folds case, dearer
    // by the byte (kFoldedBytesPerWork; kFoldedWideBytesPerWork for the bytes of characters beyond ASCII in SWF 6).
    KIT_INLINE bool SpendNameLookup(UPInt entries, const GString& name) {
        return SpendNameLookup(entries, name.data(), name.size());
    }
    KIT_INLINE bool SpendNameLookup(UPInt entries, const char* name, UPInt bytes) {
        return names == kExactNames ? SpendLookup(entries, bytes) : SpendFoldedLookup(entries, name, bytes, names);
    }
    bool SpendFoldedLookup(UPInt entries, const char* name, UPInt bytes, NameCase folded);
    // A frame label of `bytes` looked up among a timeline's `entries`, whatever its case (LabelCaseOf).
    bool SpendLabelLookup(UPInt entries, const char* label, UPInt bytes) {
        return SpendFoldedLookup(entries, label, bytes, LabelCaseOf(view.movie.version));
    }
    UInt32 valuesOwed = 0;  // values moved not yet a whole unit
    // One value moved (pushed or popped) by its weight: SpendValues for one value, without a division.
    KIT_INLINE bool SpendValue(bool managed) {
        static_assert(kManagedValue % kValuesPerWork == 0 && kPlainValue < kValuesPerWork, "the weights as priced");
        if (managed) return Spend(kManagedValue / kValuesPerWork);
        valuesOwed += kPlainValue;
        if (valuesOwed < kValuesPerWork) return !stopped;
        valuesOwed -= kValuesPerWork;
        return Spend(1);
    }
    // Memory for what the code makes; false (and the entry stopped) when the view's script memory is spent.
    bool Take(UPInt bytes);
    // The code would take its movie's heap past its limit: a runaway (a loop without end that makes strings or
    // objects ends there, where a player's would run into its script timeout), its view's code stopped for good.
    void OutOfMemory();
    // Why an entry is stopped for the heap, as the kit says it.
    std::string HeapSpent() const;
    // Stops the entry, printing the movie's name, the entry point and why; what it spent so far is what it pays.
    void Stop(const std::string& why);
    // Stops the entry as a runaway, and the view's code with it for good (the free StopRunaway), the entry point
    // and why said.
    void StopRunaway(const std::string& why);
    // Prints that `who` was stopped and why, counted with the view's stops (the entry itself runs on).
    void Report(const std::string& who, const std::string& why);
};

// x % y, as fmod gives it: of two whole numbers below 2^53 (the commonest) by the integer remainder, which is the
// same number (exact, the sign of x, -0 for a negative x divided evenly).
inline double Remainder(double x, double y) {
    const double kWhole = 9007199254740992.0;
    if (std::fabs(x) < kWhole && std::fabs(y) < kWhole) {
        const SInt64 ix = SInt64(x), iy = SInt64(y);
        if (double(ix) == x && double(iy) == y && iy != 0) {
            const double r = double(ix % iy);
            return r == 0 ? std::copysign(0.0, x) : r;
        }
    }
    return std::fmod(x, y);
}

// The machine running code on this thread, if any (a goto inside code spends the frames it walks).
Machine* RunningMachine();

// Values kept in place up to N, beyond that in a block of the current heap: a frame's registers and its stack need
// no block of their own for the few values most code holds. A value is moved as its bytes (it points at nothing
// inside itself).
template <UInt N>
class InlineValues {
public:
    InlineValues() : data_(reinterpret_cast<GFxValue*>(inline_)) {}
    InlineValues(const InlineValues&) = delete;
    InlineValues& operator=(const InlineValues&) = delete;
    ~InlineValues() {
        clear();
        if (data_ != reinterpret_cast<GFxValue*>(inline_)) GMemory::Free(data_);
    }
    UPInt size() const { return size_; }
    bool empty() const { return size_ == 0; }
    GFxValue& operator[](UPInt i) { return data_[i]; }
    const GFxValue& operator[](UPInt i) const { return data_[i]; }
    GFxValue& back() { return data_[size_ - 1]; }
    const GFxValue& back() const { return data_[size_ - 1]; }
    GFxValue* data() { return data_; }
    void push_back(const GFxValue& v) {
        if (size_ == capacity_) Grow(size_ + 1);
        new (data_ + size_) GFxValue(v);
        ++size_;
    }
    // A value handed over as its bytes, without its reference counted again: `v` is left undefined.
    KIT_INLINE void push_back(GFxValue&& v) {
        if (size_ == capacity_) Grow(size_ + 1);
        std::memcpy(static_cast<void*>(data_ + size_), static_cast<const void*>(&v), sizeof(GFxValue));
        v.pObjectInterface = nullptr;
        v.Type = GFxValue::VT_Undefined;
        ++size_;
    }
    void pop_back() { data_[--size_].~GFxValue(); }
    // The last value taken off into `out` (undefined, holding nothing) as its bytes.
    KIT_INLINE void TakeBack(GFxValue* out) {
        --size_;
        std::memcpy(static_cast<void*>(out), static_cast<const void*>(data_ + size_), sizeof(GFxValue));
    }
    void resize(UPInt n) {
        while (size_ > n) pop_back();
        if (n > capacity_) Grow(n);
        for (; size_ < n; ++size_) new (data_ + size_) GFxValue();
    }
    void clear() {
        while (size_) pop_back();
    }

private:
    void Grow(UPInt atLeast) {
        UPInt capacity = capacity_ * 2 > atLeast ? capacity_ * 2 : atLeast;
        GFxValue* grown = static_cast<GFxValue*>(GMemory::Alloc(capacity * sizeof(GFxValue)));
        std::memcpy(static_cast<void*>(grown), static_cast<const void*>(data_), size_ * sizeof(GFxValue));
        if (data_ != reinterpret_cast<GFxValue*>(inline_)) GMemory::Free(data_);
        data_ = grown;
        capacity_ = capacity;
    }
    GFxValue* data_;
    UPInt size_ = 0, capacity_ = N;
    alignas(GFxValue) unsigned char inline_[N * sizeof(GFxValue)];
};

// A frame's stack of values: each value pushed or popped is work of the entry that runs the frame (Run attaches
// its machine; a frame not yet run moves its values free).
class ValueStack {
public:
    Machine* machine = nullptr;
    KIT_INLINE void push_back(const GFxValue& v) {
        if (machine) machine->SpendValue(v.IsManagedValue());
        values_.push_back(v);
    }
    KIT_INLINE void push_back(GFxValue&& v) {
        if (machine) machine->SpendValue(v.IsManagedValue());
        values_.push_back(std::move(v));
    }
    // The top value taken off (undefined when the stack is empty).
    KIT_INLINE GFxValue Pop() {
        if (machine) machine->SpendValue(!values_.empty() && values_.back().IsManagedValue());
        GFxValue v;
        if (!values_.empty()) values_.TakeBack(&v);
        return v;
    }
    const GFxValue& back() const { return values_.back(); }
    // The top value, changed in place (its weight unchanged: a number made another).
    GFxValue& Top() { return values_.back(); }
    // The value under the top (two there), changed in place as Top is.
    GFxValue& Under() { return values_[values_.size() - 2]; }
    // The top value taken off, its weight paid by the caller.
    void Drop() { values_.pop_back(); }
    bool empty() const { return values_.empty(); }
    UPInt size() const { return values_.size(); }
    void clear() { values_.clear(); }

private:
    InlineValues<8> values_;
};

// One frame of running code: frame code (no scope) or a function's call.
struct Frame {
    DisplayObject* target = nullptr;    // the timeline whose variables the code sees
    DisplayObject* original = nullptr;  // the target before SetTarget
    GFxValue self;                      // this: a clip, an object, or undefined
    Scope* scope = nullptr;             // the function's locals and, through parents, the scopes it was made in
    InlineValues<4> regs;
    ConstantPool* pool = nullptr;  // one reference, or null
    ValueStack stack;
    struct With {
        GFxValue object;
        UPInt start, end;  // the block's code
    };
    KVector<With> withs;  // innermost last
    // An open try block (ActionTry): where its three blocks lie, which one runs, and what waits for its
    // finally block to end (a throw, a jump out of the block, a return).
    struct Try {
        UPInt tryStart, catchStart, finallyStart, end;
        UPInt stackSize;  // the stack when the block began: a caught throw leaves it so
        UByte flags;      // the action's: 1 a catch block, 2 a finally block, 4 caught into a register
        UByte reg;
        GString name;     // the variable a catch block gets the value in
        enum State : UByte { InTry, InCatch, InFinally } state;
        enum Pending : UByte { None, Throw, Jump, Return } pending;
        GFxValue value;   // what was thrown or returned
        UPInt target;     // where a jump out goes
    };
    KVector<Try> tries;  // innermost last
    // Whether a try or with block was opened in the frame: from then on, each action looks whether one ends first.
    bool blocks = false;
    // A DefineFunction's call from SWF 6, as a method or a constructor: the object it was found in, whose
    // prototype `super` names when the code asks for it (one reference, or null).
    AsObject* superHome = nullptr;
    // A `this.name = ...` statement's store begun (code read once): the name, kept by the code, and where its
    // SetMember lies; this and the name are not on the stack.
    const GFxValue* storeName = nullptr;
    UPInt storeAt = 0;
    ~Frame() {
        if (pool) pool->Release();
        if (superHome) superHome->Release();
    }
};

// Values (ActionValues.cpp).
GFxValue ObjectValue(GRefCountBase* obj, GFxValue::ValueType type);
GFxValue ObjectValue(AsObject* obj);  // an array's value is an array
GFxValue ClipValue(DisplayObject* clip);
AsObject* AsObj(const GFxValue& v);
AsFunction* AsFunc(const GFxValue& v);  // a function of the movie's (not a built-in one)
AsObject* AsCallable(const GFxValue& v);  // any function
GString NumberText(double n);
GString IndexText(UInt32 i);  // an array index as text (NumberText's answer, faster)
double ParseNumber(const char* s, UInt32 version);
// A clip's target path as the code reads it: "_level0.a.b" for the root's clips, "_level5.a" for a level's.
GString ClipTarget(const DisplayObject* clip);
// Its `_target`: the path in SWF 4's slash syntax, "/menu/play" ("/" for level 0's clip, "_level1/menu" above it).
GString ClipSlashTarget(const DisplayObject* clip);
// The level a name "_levelN" names (N of up to six digits), "_LEVEL1" too when names are folded.
bool LevelOf(const GString& name, UInt32* level, NameCase names = kExactNames);
// Characters (code points) of UTF-8 text; the byte offset of character `index` (the length when past it).
UPInt CharCount(const char* s, UPInt bytes);
UPInt CharOffset(const char* s, UPInt bytes, UPInt index);
// The code point at byte `at` of UTF-8 text and the bytes it takes; a code point as UTF-8 (its bytes).
UInt32 DecodeChar(const char* s, UPInt bytes, UPInt at, UPInt* taken);
UPInt EncodeChar(UInt32 c, char out[4]);
// A character's upper and lower case (Unicode's simple case mapping; ActionCase.cpp).
UInt32 UpperCase(UInt32 c);
UInt32 LowerCase(UInt32 c);
// A text in upper or lower case (UTF-8 text, or bytes of which only ASCII letters change).
GString CaseOf(const char* s, UPInt bytes, bool upper, bool utf8);
inline GString CaseOf(const GString& s, bool upper, bool utf8) { return CaseOf(s.data(), s.size(), upper, utf8); }
KIT_INLINE GFxValue Pop(Frame& f) { return f.stack.Pop(); }
// A clip's table (DisplayObject::vars), made when `make` (its memory charged to the script memory, not its work);
// null when it has none, is gone, or the script memory has no room for it (ClipObjects.cpp).
ScriptNode* TableOf(ViewImpl& view, DisplayObject* clip, bool make);

class Interpreter {
public:
    explicit Interpreter(Machine& m)
        : m_(m), v_(m.view), version_(m.view.movie.version), names_(NameCaseOf(m.view.movie.version)) {}

    // Runs code until it returns (the value in *ret), ends, throws what it does not catch, or the entry is stopped.
    void Run(Frame& f, const UByte* code, UPInt length, GFxValue* ret);
    // Try blocks (ActionOps.cpp): where the code goes once it reaches pc (true: the frame returns, the value in
    // *ret); a thrown value caught (false: the frame does not catch it); a return through the finally blocks
    // (true: the frame returns now).
    bool FollowTries(Frame& f, UPInt& pc, GFxValue* ret);
    bool CatchThrow(Frame& f, UPInt& pc);
    bool ReturnThrough(Frame& f, UPInt& pc, const GFxValue& value, GFxValue* ret);
    // The actions of SWF 5 to 8 beyond the first ones (`data` the record's bytes); false for an action the
    // interpreter does not know, which is skipped (by its length) and said once a movie in the movie trace.
    bool MoreActions(Frame& f, UByte op, const UByte* data, UPInt len, UPInt length, UPInt& pc,
                     bool& ended);
    void SkipUnknown(UByte op);
    // The block read once (ActionDecode.cpp): null for a block whose actions the script memory has no room for,
    // or one read before with another length.
    KIT_INLINE const DecodedCode* Decoded(const UByte* code, UPInt length) {
        ScriptState& state = m_.state;
        if (!gReadCodeOnce) return nullptr;
        if (!state.decoded.empty()) {
            const ScriptState::CodePlace& known = state.PlaceOf(code);
            if (known.code) return known.decoded && known.decoded->length == length ? known.decoded : nullptr;
        }
        return ReadCode(code, length);
    }
    // A block read for the first time (none when code is not read once).
    const DecodedCode* ReadCode(const UByte* code, UPInt length);
    // A Push read once: its values on the stack, and the actions folded into it run (pc the action after them);
    // how many actions after it were folded into it.
    UPInt PushDecoded(Frame& f, const DecodedCode& code, const DecodedCode::Op& o, UInt32 base, UPInt& pc);
    // GetMember: obj[key] pushed (a clip's property or variable read at once).
    void ReadMember(Frame& f, const GFxValue& key, const GFxValue& obj);
    // SetMember: obj[key] = value.
    void WriteMember(const GFxValue& obj, const GFxValue& key, const GFxValue& value);
    // Calls a function of the movie; `home` is the object it was found in (its super is the prototype above).
    void Call(AsFunction* fn, const GFxValue& self, const GFxValue* args, UInt n, GFxValue* ret,
              AsObject* home = nullptr);

    // Values and their conversions (ActionValues.cpp).
    GFxValue Str(const char* s, UPInt n);
    GFxValue Str(const GString& s) { return Str(s.c_str(), s.size()); }
    // A text the code writes where it lies in the code (`bytes` long): the view's one value of it, made the first
    // time (a string's work), then looked up (ScriptState::literals).
    GFxValue Literal(const UByte* at, UPInt bytes);
    // The same, its first look (among the texts pushed last) made in place: a Push's commonest work.
    KIT_INLINE GFxValue PushedLiteral(const UByte* at, UPInt bytes) {
        const char* text = reinterpret_cast<const char*>(at);
        if (const GFxValue* v = RecentText(text, bytes, TextHashOf(text, bytes))) {
            m_.Spend(1);
            return *v;
        }
        return Literal(at, bytes);
    }
    // The value of a text among those pushed last (its hash given), or null.
    KIT_INLINE const GFxValue* RecentText(const char* text, UPInt bytes, UPInt hash) const {
        const ScriptState::RecentLiteral& recent = m_.state.recentLiterals[hash % ScriptState::kRecentLiterals];
        if (recent.hash != hash || recent.bytes != bytes) return nullptr;
        UPInt i = 0;
        while (i < bytes && recent.chars[i] == text[i]) ++i;
        return i == bytes ? &recent.value : nullptr;
    }
    GFxValue Concat(const GFxValue& x, const GFxValue& y);  // the texts of both, joined
    void MakeString(GFxValue& v, const char* a, UPInt na, const char* b, UPInt nb, UPInt bytes);
    double ToNumber(const GFxValue& v);
    double Number4(const GFxValue& v);  // as the SWF 4 actions take a side, by the movie's version
    // A number as it is (what both give for one), any other value through them: the arithmetic's commonest case.
    KIT_INLINE double NumberOf(const GFxValue& v) { return v.IsNumber() ? v.GetNumber() : ToNumber(v); }
    KIT_INLINE double NumberOf4(const GFxValue& v) { return v.IsNumber() ? v.GetNumber() : Number4(v); }
    GString ToString(const GFxValue& v, UInt32 depth = 0);
    // A name the code gave as a value: a string's characters where they lie (*text, *bytes; the copy ToString
    // would make paid for), the empty text returned; any other value (or a string the entry cannot pay for) as
    // ToString gives it, *text null.
    GString NameText(const GFxValue& v, const char** text, UPInt* bytes) {
        if (v.IsString()) {
            const UPInt n = TextBytes(v);
            if (m_.SpendBytes(n)) {
                *text = v.GetString() ? v.GetString() : "";
                *bytes = n;
                return GString();
            }
        }
        return ToString(v);
    }
    // The clip property a name of the code (a string's text where it lies) names, or kNoProperty: a text the code
    // made knows its own.
    KIT_INLINE ClipProperty PropertyNamed(const GFxValue& key, const char* text, UPInt bytes) const {
        if (key.pObjectInterface == gScriptStrings && (key.Type & GFxValue::VTC_ManagedBit) && key.mValue.pData) {
            const ScriptString* s = static_cast<const ScriptString*>(key.mValue.pData);
            if (s->account->names == names_) return s->property;
        }
        return bytes > 1 && text[0] == '_' ? PropertyOf(text, bytes, names_) : kNoProperty;
    }
    // Whether a value is the name `this` (a string, as the movie's version compares names).
    bool IsThis(const GFxValue& v) const {
        return v.IsString() && v.GetString() && TextBytes(v) == 4 && IsThis(v.GetString(), 4);
    }
    bool IsThis(const char* text, UPInt bytes) const {
        return names_ == kExactNames ? bytes == 4 && std::memcmp(text, "this", 4) == 0
                                     : CompareNames(text, bytes, "this", 4, names_) == 0;
    }
    // An object as a plain value: its valueOf, else its toString (the text first when `text`); others as they are.
    GFxValue ToPrimitive(const GFxValue& v, bool text);
    // A value's text: a string's own characters (not copied), else the text made in `holder`; and its bytes.
    const char* Text(const GFxValue& v, GString& holder);
    const char* Text(const GFxValue& v, GString& holder, UPInt* bytes);
    bool ToBool(const GFxValue& v);
    static SInt32 ToInt32(double d);
    bool LooseEquals(const GFxValue& a, const GFxValue& b);
    static bool StrictEquals(const GFxValue& a, const GFxValue& b);
    GFxValue Less(const GFxValue& a, const GFxValue& b);
    GFxValue Truth(bool b) const;  // a comparison's answer: 1 or 0 in SWF 4 movies
    GFxValue NewArray();
    GFxValue NewObject();
    // A new object whose prototype is the class's; undefined when the script memory is spent.
    GFxValue NewObjectOf(BuiltinClass c);
    GFxValue NewArrayOf(const GFxValue* items, UInt n);
    GFxValue NewNative(NativeFn fn);
    // A new object of the code (one member's work and its size charged), `proto` its prototype; the caller
    // holds the reference new gave. Null when the entry is stopped or its work or memory is spent.
    template <class T, class... Args>
    T* MakeNode(AsObject* proto, Args... args) {
        if (m_.stopped || !m_.Spend(kWorkPerObject) || !m_.Take(sizeof(T))) return nullptr;
        T* o = new T(m_.state.account, args...);
        o->charged = sizeof(T);
        o->proto = proto;
        if (proto) proto->AddRef();
        return o;
    }
    GFxValue ParseInt(const GString& s, const GFxValue* radix);

    // Names, members, scopes and calls (ActionScopes.cpp).
    // A clip's child by name (the lowest depth of two of one name), its lookup paid.
    DisplayObject* Child(DisplayObject* clip, const GString& name) const;
    // A clip's own member: a property, a field's text, a variable of its table, a child.
    bool ClipMember(DisplayObject* clip, const GString& name, GFxValue* out);
    // A clip's property as the code reads it (_name and _target as texts of the code's, _parent a clip); false for one
    // the kit keeps no value of (_quality, ...: a variable of that name is read then).
    bool ReadProperty(DisplayObject* clip, ClipProperty p, GFxValue* out);
    // A clip's property set by the code (a size paid for as a walk of what it holds); false for one the kit keeps no
    // value of, or when the entry cannot pay.
    bool WriteProperty(DisplayObject* clip, ClipProperty p, const GFxValue& value);
    GFxValue GetMember(const GFxValue& obj, const GString& name);
    void SetClipVar(DisplayObject* clip, const GString& name, const GFxValue& value);
    // A text field's text set by its code (text, htmlText): shown, and its variable's value.
    void SetFieldText(DisplayObject* field, const GString& text);
    bool EraseClipVar(DisplayObject* clip, const GString& name);
    void SetMember(const GFxValue& obj, const GString& name, const GFxValue& value);
    bool DeleteMember(const GFxValue& obj, const GString& name);
    bool LookupName(Frame& f, const GString& name, GFxValue* out);
    GFxValue Resolve(Frame& f, const GString& path);
    bool IsPath(const GString& name);
    GFxValue GetVariable(Frame& f, const GString& name);
    void SetVariable(Frame& f, const GString& name, const GFxValue& value);
    void DefineLocal(Frame& f, const GString& name, const GFxValue& value, bool keep);
    bool DeleteVariable(Frame& f, const GString& name);
    DisplayObject* TargetClip(Frame& f, const GFxValue& target);
    GFxValue CallValue(const GFxValue& fn, const GFxValue& self, const GFxValue* args, UInt n,
                       AsObject* home = nullptr);
    GFxValue GlobalCall(Frame& f, const GString& name, const GFxValue* args, UInt n);
    GFxValue MethodCall(const GFxValue& obj, const GString& method, const GFxValue* args, UInt n);
    // GetURL and GetURL2 (ActionInput.cpp): "FSCommand:<command>" calls the program with the target as its
    // argument (FsCommand); an image address loads into the clip or level the target names.
    void GetUrl(Frame& f, const GFxValue& url, const GFxValue& target, UByte flags);
    // Call: the code of a frame ("label", "5", "target:label") run as a call on its clip's timeline.
    void CallFrame(Frame& f, const GFxValue& where);

    // Prototypes, classes and the built-in library (ActionObjects.cpp).
    // Where a member was found: an own member of `holder` (or of the view's variables, for a clip), or an
    // entry of its built-in table.
    struct Found {
        AsObject* holder = nullptr;
        Member* member = nullptr;
        const NativeMember* native = nullptr;
        GFxValue value;  // a clip's member
    };
    // Looks a member up through the value's own members, built-in tables and prototypes.
    bool FindMember(const GFxValue& obj, const GString& name, Found* out);
    // The value of a member found (a getter called, a built-in function made a value of the code).
    GFxValue FoundValue(const GFxValue& obj, Found& found);
    // The prototype a value's members come from after its own (a string's is String's, a clip's MovieClip's).
    AsObject* ProtoOf(const GFxValue& v);
    // A built-in class of the view (made when first needed) and its prototype; null when the script memory
    // has no room for it.
    AsObject* Constructor(BuiltinClass c);
    AsObject* Prototype(BuiltinClass c);
    AsObject* Global();
    // A name of _global (what the code put there, or a built-in name).
    bool GlobalName(const GString& name, GFxValue* out);
    GFxValue CallNative(NativeFn fn, const GFxValue& self, const GFxValue* args, UInt n, bool construct,
                        bool onThis = false);
    // new: an object of the constructor's prototype, the constructor called on it (a built-in one makes its own).
    GFxValue Construct(const GFxValue& constructor, const GFxValue* args, UInt n);
    bool InstanceOf(const GFxValue& obj, const GFxValue& constructor);
    // A function's prototype, made when first asked for.
    AsObject* FunctionPrototype(AsObject* fn);
    // The names for-in lists, in its order (own members in the order they were made, then the prototypes').
    void Enumerate(const GFxValue& obj, KVector<GString>* names);
    GFxValue MakeSuper(const GFxValue& self, AsObject* home);
    // Sets the attributes of members (ASSetPropFlags): `names` null for all, else a list or an array of names.
    void SetMemberFlags(const GFxValue& obj, const GFxValue& names, UInt16 set, UInt16 clear);
    // The object's own members as the language sees them (ASSetPropFlags's version flags and deleted built-ins
    // heeded): its own member of that name, else its built-in one; false when it has neither. Either may be
    // null in *member and *native.
    bool OwnMember(AsObject* o, const GString& name, Member** member, const NativeMember** native);
    // A built-in member's attributes in its holder; their place, made when first changed (null: no room).
    UInt16 NativeFlags(const AsObject* o, const NativeMember* n) const;
    UInt16* NativeFlagsSlot(AsObject* o, const NativeMember* n);

    // Array helpers: its length, elements read and written, charged per element visited (ActionArray.cpp).
    UInt32 ArrayLength(AsObject* o);
    GFxValue ArrayGet(AsObject* o, UInt32 i);
    void ArraySet(const GFxValue& array, UInt32 i, const GFxValue& v);
    void SetArrayLength(const GFxValue& array, double length);
    GString Join(AsObject* o, const GString& separator, UInt32 depth);

    // Work a built-in does beside what it makes: elements or members visited, bytes scanned or compared.
    bool SpendVisits(UPInt n) { return m_.Spend(UInt32(std::min<UPInt>(n * kWorkPerVisit, 0xFFFFFFFFu))); }

    // Whether a name the code gave is that word, as the movie's version compares names.
    template <UPInt N>
    bool Is(const GString& name, const char (&word)[N]) const {
        if (names_ == kExactNames) return name.size() == N - 1 && std::memcmp(name.data(), word, N - 1) == 0;
        return CompareNames(name.data(), name.size(), word, N - 1, names_) == 0;
    }
    // The same for a word known only as the code runs (a table's entry, a linkage name).
    bool IsWord(const GString& name, const char* word) const {
        const UPInt n = std::strlen(word);
        if (names_ == kExactNames) return name.size() == n && std::memcmp(name.data(), word, n) == 0;
        return CompareNames(name.data(), name.size(), word, n, names_) == 0;
    }


    Machine& m_;
    ViewImpl& v_;
    UInt32 version_;
    NameCase names_;
    AsFunction* running_ = nullptr;  // the movie's function running now (the caller of the next call)
};

}  // namespace GFxKitInternal
