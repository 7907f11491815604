// Flash kit stand-in, the interpreter's entry points: frame code, the program's calls, and the budgets of
// work and memory they run under.
#include "FlashKit/ActionScript.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FlashKit/ActionMachine.h"
#include "FlashKit/FlashKitHost.h"

namespace GFxKitInternal {

void KitMessage(const std::string& line);  // FlashKitHost.cpp
void TraceLine(const std::string& line);   // FlashKitHost.cpp
void NoteRun(ViewImpl& view, const EntryName& what);  // MovieInput.cpp

bool IsKnownAction(UByte code) {
    switch (code) {
        case 0x04: case 0x05: case 0x06: case 0x07: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E:
        case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x17: case 0x18:
        case 0x1C: case 0x1D: case 0x20: case 0x21: case 0x22: case 0x23: case 0x29: case 0x31: case 0x32: case 0x33:
        case 0x35: case 0x36: case 0x37:
        case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F: case 0x40: case 0x41: case 0x42:
        case 0x43: case 0x44: case 0x47: case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D:
        case 0x4E: case 0x4F: case 0x50: case 0x51: case 0x52: case 0x60: case 0x61: case 0x62: case 0x63:
        case 0x64: case 0x65: case 0x66: case 0x67: case 0x68: case 0x81: case 0x87: case 0x88: case 0x8B:
        case 0x8C: case 0x8E: case 0x94: case 0x96: case 0x99: case 0x9B: case 0x9D: case 0x9F: return true;
        // SWF 5 to 8's others (MoreActions), those with nothing for the kit to do among them.
        case 0x08: case 0x09: case 0x24: case 0x25: case 0x26: case 0x27: case 0x28: case 0x2A: case 0x2B:
        case 0x2C: case 0x30: case 0x34: case 0x45: case 0x46: case 0x53: case 0x54: case 0x55: case 0x69:
        case 0x83: case 0x8A: case 0x8D: case 0x8F: case 0x9A: case 0x9E: return true;
        default: return false;
    }
}

UInt32 CountUnknownActions(const UByte* code, UPInt length) {
    UInt32 unknown = 0;
    UPInt pos = 0;
    while (pos < length) {
        UByte c = code[pos++];
        if (c == 0) {
            // The end of a block; a function body ends without one, so more code may follow.
            continue;
        }
        UPInt len = 0;
        if (c >= 0x80) {
            if (pos + 2 > length) return unknown + 1;
            len = code[pos] | (UPInt(code[pos + 1]) << 8);
            pos += 2;
        }
        if (!IsKnownAction(c)) ++unknown;
        if (len > length - pos) return unknown + (IsKnownAction(c) ? 1 : 0);
        pos += len;
    }
    return unknown;
}

// ---- Budgets -------------------------------------------------------------------------------------------------

namespace {

// Stops of a view's code printed one by one; past them they are counted, and the count printed with the view's end.
const UInt32 kPrintedStops = 16;

thread_local Machine* gMachine = nullptr;

std::string Units(UInt32 n) { return std::to_string(n) + " units of work"; }

// The most units one entry of any movie's code may spend below its own limit (0: none), GFxHost::SetScriptLimitCap.
std::atomic<UInt32> gLimitCap{0};

// What one entry of the movie's code may spend: its script limit, at most the cap.
UInt32 EntryLimit(const MovieData& movie) {
    const UInt32 cap = gLimitCap.load(std::memory_order_relaxed), limit = ScriptLimitUnits(movie);
    return cap && cap < limit ? cap : limit;
}

}  // namespace

Machine* RunningMachine() { return gMachine; }

ScriptState& StateOf(ViewImpl& view) {
    if (!view.script) {
        view.script = new (GMemory::Alloc(sizeof(ScriptState))) ScriptState();
        view.script->account = new ScriptAccount(view.movie.heap, NameCaseOf(view.movie.version));
    }
    return *view.script;
}

Machine::Machine(ViewImpl& v, ScriptState& s)
    : view(v), state(s), budget(EntryLimit(v.movie)), left(budget), names(NameCaseOf(v.movie.version)) {}

void Machine::Stop(const std::string& why) {
    if (stopped) return;
    stopped = true;
    throwing = false;
    Report(what.Say(), why);
}

void Machine::Report(const std::string& who, const std::string& why) {
    ++state.stops;
    if (state.stops > kPrintedStops) return;
    KitMessage("movie " + view.fileKey + ": " + who + " stopped: " + why);
    if (state.stops == kPrintedStops)
        KitMessage("movie " + view.fileKey + ": its code was stopped " + std::to_string(kPrintedStops) +
                   " times: further stops are counted, not printed");
}

void Machine::StopRunaway(const std::string& why) {
    if (stopped) return;
    GFxKitInternal::StopRunaway(view, what.Say(), why);
}

void StopRunaway(ViewImpl& view, const std::string& who, const std::string& why, bool say) {
    ScriptState& s = StateOf(view);
    if (s.stoppedForGood) return;
    s.stoppedForGood = true;
    ++s.stops;
    // The entry running the view's code ends here, paying for what it did.
    if (Machine* m = s.account->running) {
        m->stopped = true;
        m->throwing = false;
    }
    if (!say || s.saidForGood) return;
    s.saidForGood = true;
    KitMessage("movie " + view.fileKey + ": " + who + " stopped: " + why +
               ": its code is stopped for good, as a player stops a runaway script");
}

bool CodeRunning(const ViewImpl& view) { return gMachine && &gMachine->view == &view; }

void LetCodeRunAgain(ViewImpl& view) {
    // Its next stop for good is not said again.
    if (view.script) view.script->stoppedForGood = false;
}

// Spend's way when what is left does not cover the units (or the entry was stopped already).
bool Machine::OutOfWork(UInt32) {
    if (stopped) return false;
    // The entry spent its movie's script limit: a runaway. An entry stopped for anything else (a throw nothing
    // caught, a stack too full, memory) is charged only for the work it did, and the view's code runs on.
    left = 0;
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%g", double(budget) / kScriptUnitsPerSecond);
    StopRunaway("it ran past its movie's script limit of " + Units(budget) + " (" + seconds + " s)");
    return false;
}

bool Machine::Deeper() {
    if (depth < view.movie.maxCallDepth) return true;
    StopRunaway("calls nested more than " + std::to_string(view.movie.maxCallDepth) + " deep, a recursion without end");
    return false;
}

bool Machine::SpendFoldedLookup(UPInt entries, const char* name, UPInt bytes, NameCase folded) {
    // The bytes of characters beyond ASCII (SWF 6's UTF-8), counted eight at a time: one bit each, summed by a
    // multiply into the top byte.
    UPInt wide = 0;
    if (folded == kUtf8FoldedNames) {
        UPInt i = 0;
        for (; i + 8 <= bytes; i += 8) {
            UInt64 w;
            std::memcpy(&w, name + i, sizeof w);
            wide += UPInt((((w & 0x8080808080808080ull) >> 7) * 0x0101010101010101ull) >> 56);
        }
        for (; i < bytes; ++i) wide += static_cast<unsigned char>(name[i]) >> 7;
    }
    UPInt levels = 1;
    while (entries >>= 1) ++levels;
    const UPInt deep = levels > 10 ? 2 * (levels - 10) : 0;
    const UPInt perLevel = 1 + (bytes - wide) / kFoldedBytesPerWork + wide / kFoldedWideBytesPerWork;
    return Spend(UInt32(std::min<UPInt>(1 + levels * perLevel * 2 / 3 + deep, 0xFFFFFFFFu)));
}

bool Machine::Take(UPInt bytes) {
    if (stopped) return false;
    if (state.account->Take(bytes)) return true;
    OutOfMemory();
    return false;
}

std::string Machine::HeapSpent() const {
    const UPInt limit = state.account->heap ? state.account->heap->GetDesc().Limit : 0;
    return "its strings, objects and variables would pass the " + std::to_string(limit >> 10) +
           " KiB of the kit's heap the movie may take";
}

void Machine::OutOfMemory() { StopRunaway(HeapSpent()); }

void ChargeObjectMade(ViewImpl& view) {
    if (view.script && view.script->account->running) view.script->account->running->Spend(kWorkPerDisplayObject);
}

void NewFrameOfWork(ViewImpl& view) {
    if (view.script) view.script->spentThisFrame = 0;
}

bool CodeStoppedForGood(const ViewImpl& view) { return view.script && view.script->stoppedForGood; }

void EndScripts(ViewImpl& view) {
    if (!view.script) return;
    ScriptState* s = view.script;
    view.script = nullptr;
    // What the code made may hold each other in cycles: each lets go of what it holds, then of itself.
    KVector<ScriptNode*> nodes;
    for (ScriptNode* n = s->account->nodes; n; n = n->next) {
        n->AddRef();
        nodes.push_back(n);
    }
    for (ScriptNode* n : nodes) n->Clear();
    for (ScriptNode* n : nodes) n->Release();
    EndDecodedCode(*s);
    for (auto& p : s->pools) p.second->Release();
    s->pools.clear();
    s->literals.clear();
    for (ScriptState::RecentLiteral& r : s->recentLiterals) r.value.SetUndefined();
    s->account->Give(s->literalsCharged);
    for (UInt c = 0; c < kClassCount; ++c) {
        if (s->constructors[c]) s->constructors[c]->Release();
        if (s->prototypes[c]) s->prototypes[c]->Release();
    }
    if (s->global) s->global->Release();
    if (s->stops > kPrintedStops)
        KitMessage("movie " + view.fileKey + ": its code was stopped " + std::to_string(s->stops) + " times in all");
    // The movie trace tells how far inside its budget the view's code kept.
    if (GFxHost::TraceMovies())
        TraceLine("movie " + view.fileKey + " ends: its code's most work was " + std::to_string(s->mostInAnEntry) +
                  " units in one entry (of its " + std::to_string(EntryLimit(view.movie)) + ")");
    s->account->Release();
    s->~ScriptState();
    GMemory::Free(s);
}

ScriptFigures GetScriptFigures(ViewImpl& view) {
    ScriptFigures out;
    if (!view.script) return out;
    out.mostWorkInAnEntry = view.script->mostInAnEntry;
    out.workThisFrame = view.script->spentThisFrame;
    out.stops = view.script->stops;
    out.stoppedForGood = view.script->stoppedForGood;
    out.memory = view.script->account->live;
    return out;
}

namespace {

// A value thrown and not caught, as the stop's line tells it (no code of the movie's runs for it).
std::string ThrownText(const GFxValue& v) {
    if (v.IsString()) return std::string("\"") + (v.GetString() ? v.GetString() : "") + "\"";
    if (v.IsNumber()) return NumberText(v.GetNumber()).c_str();
    if (v.IsBool()) return v.GetBool() ? "true" : "false";
    if (v.IsNull()) return "null";
    if (v.IsUndefined()) return "undefined";
    if (DisplayObject* clip = AsClip(v)) return ClipTarget(clip).c_str();
    // An object: its message (an Error's), else what it is.
    UInt32 depth = 0;
    for (AsObject* o = AsObj(v); o && depth < kMaxProtoDepth; o = o->proto, ++depth) {
        const GFxValue* m = o->Find("message");
        if (m && m->IsString()) return std::string("an object with the message \"") + m->GetString() + "\"";
    }
    return AsCallable(v) ? "a function" : "an object";
}

// Ends what a value thrown and caught by no frame of the entry leaves: the entry is stopped (code run inside other
// code, as the unload code a goto runs, ends alone: the code around it runs on).
void Uncaught(Machine& m, bool owner, const EntryName& who) {
    if (!m.throwing) return;
    const std::string why = "it threw " + ThrownText(m.thrown) + ", which nothing caught";
    m.throwing = false;
    m.thrown.SetUndefined();
    if (owner) m.Stop(why);
    else m.Report(who.Say(), why);
}

// One entry into the view's code: a machine of its own, or the one already running the view's code (the unload
// code of what a goto takes away, a call the program makes from a handler the code called).
struct Entry {
    Machine* machine;
    bool owner = false;
    Machine* saved = nullptr;
    alignas(Machine) unsigned char storage[sizeof(Machine)];  // its own machine, in place
    Entry(ViewImpl& view, const EntryName& what) : machine(gMachine) {
        if (machine && &machine->view == &view) return;
        ScriptState& state = StateOf(view);
        machine = new (storage) Machine(view, state);
        machine->what = what;
        owner = true;
        saved = gMachine;
        gMachine = machine;
        state.account->running = machine;
        // Code stopped for good does not run, unsaid.
        if (state.stoppedForGood) {
            machine->stopped = true;
            machine->budget = machine->left = 0;
        }
    }
    ~Entry() {
        if (!owner) return;
        const UInt32 spent = machine->budget - machine->left;
        ScriptState& s = machine->state;
        s.account->running = nullptr;
        s.spentThisFrame += spent;
        s.mostInAnEntry = std::max(s.mostInAnEntry, spent);
        gMachine = saved;
        machine->~Machine();
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
};

}  // namespace

namespace {

// Code run on a clip's timeline as one entry (a frame's, a sprite's init code, an event's), `who` naming it.
void RunTimelineCode(ViewImpl& view, DisplayObject* clip, const EntryName& who, const UByte* code, UPInt length) {
    if (!length) return;
    Entry entry(view, who);
    if (entry.machine->stopped) return;
    Interpreter in(*entry.machine);
    Frame f;
    f.target = f.original = clip;
    f.self = ClipValue(clip);
    f.regs.resize(4);
    in.Run(f, code, length, nullptr);
    Uncaught(*entry.machine, entry.owner, who);
}

}  // namespace

std::string EntryName::Say() const {
    const std::string path = clip ? clip->Path() : std::string();
    switch (kind) {
        case kFrame: return "frame " + std::to_string(number + 1) + " of " + path;
        case kInitCode:
            return "init code of sprite " + std::to_string(sprite) + " in frame " + std::to_string(number + 1) + " of " + path;
        case kClipEvent: return "onClipEvent(" + std::string(ClipEventName(number)) + ") of " + path;
        case kHandler: return path + "." + word;
        default: return word;
    }
}

void RunFrameCode(ViewImpl& view, DisplayObject* clip, UInt32 frame, const UByte* code, UPInt length) {
    RunTimelineCode(view, clip, EntryName::Of(EntryName::kFrame, clip, frame), code, length);
}

void RunInitCode(ViewImpl& view, DisplayObject* clip, UInt16 sprite, UInt32 frame, const UByte* code, UPInt length) {
    EntryName who = EntryName::Of(EntryName::kInitCode, clip, frame);
    who.sprite = sprite;
    RunTimelineCode(view, clip, who, code, length);
}

void RunEventCode(ViewImpl& view, DisplayObject* target, const UByte* code, UPInt length, const EntryName& what) {
    if (!length) return;
    NoteRun(view, what);
    RunTimelineCode(view, target, what, code, length);
}

bool CallEventHandler(ViewImpl& view, const GFxValue& object, const char* name, const GFxValue* args, UInt numArgs,
                      const EntryName& what) {
    Entry entry(view, what);
    if (entry.machine->stopped) return false;
    Interpreter in(*entry.machine);
    if (!entry.machine->Spend(kWorkPerCall)) return false;
    const GFxValue fn = in.GetMember(object, GString(name));
    if (!AsCallable(fn) || entry.machine->Halted()) return false;
    NoteRun(view, what);
    in.CallValue(fn, object, args, numArgs);
    Uncaught(*entry.machine, entry.owner, what);
    return true;
}

bool CallFunction(ViewImpl& view, const GFxValue& fn, const GFxValue& self, const GFxValue* args, UInt numArgs,
                  GFxValue* result) {
    AsFunction* f = AsFunc(fn);
    if (!f) return false;
    const EntryName who = EntryName::Text(f->name.empty() ? "a function" : f->name.c_str());
    Entry entry(view, who);
    GFxValue ret;
    if (!entry.machine->stopped) {
        // The caller's strings are its own: the function may keep them, so it gets kit copies.
        InlineValues<8> own;
        for (UInt i = 0; i < numArgs && args && !entry.machine->stopped; ++i) {
            own.push_back(args[i]);
            if (!args[i].IsString()) continue;
            const UPInt bytes = std::strlen(args[i].GetString()) + 1 + 2 * sizeof(void*);
            // A text of the program's the heap has no room for stops the call, not the view's code.
            if (entry.machine->state.account->HasRoom(bytes)) own.back().SetManagedString(args[i].GetString());
            else entry.machine->Stop(entry.machine->HeapSpent());
        }
        Interpreter in(*entry.machine);
        if (!entry.machine->stopped) in.Call(f, self, own.data(), UInt(own.size()), &ret);
        Uncaught(*entry.machine, entry.owner, who);
        if (entry.machine->stopped) ret.SetUndefined();
    }
    if (result) *result = ret;
    return true;
}


}  // namespace GFxKitInternal

namespace GFxHost {

void SetScriptLimitCap(unsigned units) { GFxKitInternal::gLimitCap.store(units, std::memory_order_relaxed); }

}  // namespace GFxHost
