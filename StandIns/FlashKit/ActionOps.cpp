// Flash kit stand-in, the interpreter's actions: one case per action code, each spending its work.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "FlashKit/ActionClips.h"
#include "FlashKit/ActionLibrary.h"
#include "FlashKit/FlashKitHost.h"
#include "FlashKit/SwfReader.h"

namespace GFxKitInternal {

namespace {

void DropValues(Frame& f, UInt n) {
    for (UInt i = 0; i < n; ++i) Pop(f);
}

// The arguments of a call: `count` values popped (as many as the stacks hold), a few kept in place.
typedef InlineValues<4> Arguments;
void PopArguments(Frame& f, double count, Arguments* args) {
    UInt32 n = std::isnan(count) || count < 0 ? 0 : UInt32(std::min<double>(count, f.stack.size()));
    for (UInt32 i = 0; i < n; ++i) args->push_back(Pop(f));
}

}  // namespace

void Interpreter::Call(AsFunction* fn, const GFxValue& self, const GFxValue* args, UInt n, GFxValue* ret,
                       AsObject* home) {
    if (m_.Halted()) return;
    if (!m_.Deeper()) return;
    const UInt32 registers = fn->v2 ? std::max<UInt32>(fn->registerCount, 1) : 4;
    if (!m_.Spend(kWorkPerCall) || !m_.SpendValues((n + registers / 2) * kPlainValue) || !m_.Take(sizeof(Scope))) return;
    ++m_.depth;
    fn->AddRef();
    Scope* scope = new Scope(m_.state.account, fn->scope);
    scope->charged = sizeof(Scope);
    Frame f;
    f.target = fn->home ? fn->home : v_.root;
    f.original = f.target;
    f.self = self.IsUndefined() ? ClipValue(f.target) : self;
    f.scope = scope;
    f.regs.resize(registers);
    // The arguments as an array, named "arguments" unless a DefineFunction2 suppresses it; its callee and caller
    // are read through its table (ActionFunction.cpp).
    GFxValue argsArray;
    bool wantArgs = !fn->v2 || (fn->flags & 0x04) || !(fn->flags & 0x08);
    if (wantArgs) {
        if (AsArguments* list = MakeNode<AsArguments>(Prototype(kArrayClass))) {
            list->isArray = true;
            list->natives = &kArgumentsTable;
            list->callee = ObjectValue(fn);
            list->caller = running_ ? ObjectValue(running_) : GFxValue(GFxValue::VT_Null);
            argsArray = ObjectValue(list);
            list->Release();
            if (!list->Put("length", GFxValue(0.0), kDontEnum | kDontDelete)) m_.OutOfMemory();
        }
        for (UInt i = 0; i < n && !m_.stopped; ++i) SetMember(argsArray, IndexText(i), args[i]);
        if (!fn->v2 || !(fn->flags & 0x08)) DefineLocal(f, "arguments", argsArray, false);
    }
    if (fn->v2) {
        UInt32 r = 1;
        auto preload = [&](UInt16 flag, auto make) {
            if ((fn->flags & flag) && r < f.regs.size()) f.regs[r++] = make();
        };
        preload(0x01, [&] { return f.self; });
        preload(0x04, [&] { return argsArray; });
        preload(0x10, [&] { return MakeSuper(f.self, home); });
        preload(0x40, [&] { return ClipValue(v_.root); });
        preload(0x80, [&] { return f.target->parent ? ClipValue(f.target->parent) : GFxValue(); });
        preload(0x100, [&] {
            AsObject* g = Global();
            return g ? ObjectValue(g) : GFxValue();
        });
        // super as a local, unless it is preloaded or suppressed.
        if (home && !(fn->flags & 0x30)) DefineLocal(f, "super", MakeSuper(f.self, home), false);
    } else if (home && version_ >= 6) {
        // A DefineFunction has super from SWF 6 (ActionScript 1 and 2 code published for Flash Player 6): made
        // when its code names it (LookupName).
        f.superHome = home;
        home->AddRef();
    }
    for (UInt i = 0; i < fn->params.size() && !m_.stopped; ++i) {
        GFxValue a = i < n ? args[i] : GFxValue();
        UByte reg = i < fn->paramRegisters.size() ? fn->paramRegisters[i] : 0;
        if (reg && reg < f.regs.size()) f.regs[reg] = a;
        else DefineLocal(f, fn->params[i], a, false);
    }
    f.pool = fn->pool;
    if (f.pool) f.pool->AddRef();
    AsFunction* const caller = running_;
    running_ = fn;
    if (!m_.stopped) Run(f, fn->code, fn->length, ret);
    running_ = caller;
    f.withs.clear();
    f.stack.clear();
    f.regs.clear();
    f.self.SetUndefined();
    // A scope that only the functions defined in it hold (each held only by the scope) is let go of whole.
    SInt held = 0;
    for (auto& m : scope->members) {
        AsFunction* inner = AsFunc(m.second.value);
        if (inner && inner->scope == scope && inner->GetRefCount() == 1) ++held;
    }
    if (scope->GetRefCount() == 1 + held) scope->Clear();
    scope->Release();
    fn->Release();
    --m_.depth;
}

// Call (SWF 4's call()): the value names a frame, by its label or its number from 1, after "target:" for another
// clip's; the code of that frame (its DoAction blocks, in order) runs on that clip's timeline as a call does, and
// the code that called it goes on after it. A frame that is not there runs nothing.
void Interpreter::CallFrame(Frame& f, const GFxValue& where) {
    const GString text = ToString(where);
    if (!m_.SpendBytes(text.size()) || !m_.SpendScan(text.size())) return;
    const size_t colon = text.find_last_of(':');
    DisplayObject* clip = colon == GString::npos ? f.target : TargetClip(f, Str(text.substr(0, colon)));
    if (!clip || !clip->timeline || m_.Halted()) return;
    const GString name = colon == GString::npos ? text : text.substr(colon + 1);
    const Timeline& timeline = *clip->timeline;
    if (!m_.SpendLabelLookup(timeline.labels.size(), name.data(), name.size()) || !m_.SpendChars(name.size())) return;
    UInt32 frame = 0;
    auto label = timeline.labels.find(name);
    if (label != timeline.labels.end()) {
        frame = label->second;
    } else {
        const double n = ParseNumber(name.c_str(), 7);
        if (!(n >= 1 && n <= double(timeline.frames.size()))) return;
        frame = UInt32(n) - 1;
    }
    if (frame >= timeline.frames.size() || !m_.Deeper() || !m_.Spend(kWorkPerCall)) return;
    const GFxValue held = ClipValue(clip);  // the called code may take the clip away
    ++m_.depth;
    for (const ControlTag& tag : timeline.frames[frame]) {
        if (tag.kind != ControlTag::Action || tag.code.empty()) continue;
        Frame g;
        g.target = g.original = clip;
        g.self = ClipValue(clip);
        g.regs.resize(4);
        Run(g, tag.code.data(), tag.code.size(), nullptr);
        if (m_.Halted()) break;
    }
    --m_.depth;
}

// ---- Try blocks ------------------------------------------------------------------------------------------------
// A try block runs its try block; a value thrown in it goes to its catch block (into a register or a variable),
// else to its finally block and on up once that ends. Leaving the try or catch block, by its end or by a jump,
// runs the finally block first; a return runs each finally block it leaves first. A jump out of a finally block,
// or a return or throw in it, drops what waited for it.

bool Interpreter::FollowTries(Frame& f, UPInt& pc, GFxValue* ret) {
    while (!f.tries.empty() && !m_.Halted()) {
        Frame::Try& t = f.tries.back();
        if (t.state == Frame::Try::InTry && pc >= t.tryStart && pc < t.catchStart) return false;
        if (t.state == Frame::Try::InCatch && pc >= t.catchStart && pc < t.finallyStart) return false;
        if (t.state == Frame::Try::InFinally && pc >= t.finallyStart && pc < t.end) return false;
        if (t.state != Frame::Try::InFinally) {
            // Its end reached (or a jump to what follows it), or a jump out: to the finally block first.
            const UPInt after = t.state == Frame::Try::InTry ? t.catchStart : t.finallyStart;
            if (pc < after || pc > t.end) {
                t.pending = Frame::Try::Jump;
                t.target = pc;
            }
            t.state = Frame::Try::InFinally;
            pc = t.finallyStart;
            continue;
        }
        const bool atEnd = pc == t.end;
        const Frame::Try::Pending pending = t.pending;
        const GFxValue value = t.value;
        const UPInt target = t.target;
        f.tries.pop_back();
        if (!atEnd) continue;
        if (pending == Frame::Try::Jump) pc = target;
        else if (pending == Frame::Try::Throw) m_.Throw(value);
        else if (pending == Frame::Try::Return && ReturnThrough(f, pc, value, ret)) return true;
    }
    return false;
}

bool Interpreter::CatchThrow(Frame& f, UPInt& pc) {
    f.storeName = nullptr;
    while (m_.throwing && !m_.stopped && !f.tries.empty()) {
        Frame::Try& t = f.tries.back();
        const bool hasFinally = t.finallyStart < t.end;
        if (t.state == Frame::Try::InTry && (t.flags & 1)) {
            const GFxValue value = m_.thrown;
            m_.throwing = false;
            m_.thrown.SetUndefined();
            t.state = Frame::Try::InCatch;
            pc = t.catchStart;
            while (f.stack.size() > t.stackSize) Pop(f);
            if (t.flags & 4) {
                if (t.reg < f.regs.size()) f.regs[t.reg] = value;
            } else {
                const GString name = t.name;
                DefineLocal(f, name, value, false);
            }
            return true;
        }
        if (t.state != Frame::Try::InFinally && hasFinally) {
            t.pending = Frame::Try::Throw;
            t.value = m_.thrown;
            m_.throwing = false;
            m_.thrown.SetUndefined();
            t.state = Frame::Try::InFinally;
            pc = t.finallyStart;
            while (f.stack.size() > t.stackSize) Pop(f);
            return true;
        }
        f.tries.pop_back();
    }
    return !m_.throwing;
}

bool Interpreter::ReturnThrough(Frame& f, UPInt& pc, const GFxValue& value, GFxValue* ret) {
    while (!f.tries.empty()) {
        Frame::Try& t = f.tries.back();
        if (t.state != Frame::Try::InFinally && t.finallyStart < t.end) {
            t.state = Frame::Try::InFinally;
            t.pending = Frame::Try::Return;
            t.value = value;
            pc = t.finallyStart;
            return false;
        }
        f.tries.pop_back();
    }
    if (ret) *ret = value;
    return true;
}

namespace {
// The name a Push of a pool's value past the pool's end gives.
const GFxValue& ThisKeyMissing() {
    static const GFxValue none;
    return none;
}
}  // namespace

// A step of the code read once ran as the loop's tests would have it before the next action (no try or with block
// open, and it threw none; pc where the next action read once lies, `at` its index): the next one at once, with the
// tests that step may have changed (the entry stopped, its units, the stack's room).
#define NEXT_READ_ONCE()                                                                                     \
    {                                                                                                        \
        m_.stacked = base + UInt32(f.stack.size());                                                          \
        if (__builtin_expect(!f.blocks && !m_.stopped && m_.left >= kWorkPerAction && m_.stacked <= kMaxStack && \
                                 at < opCount,                                                               \
                             1)) {                                                                           \
            m_.left -= kWorkPerAction;                                                                       \
            goto readOnce;                                                                                   \
        }                                                                                                    \
        continue;                                                                                            \
    }

void Interpreter::Run(Frame& f, const UByte* code, UPInt length, GFxValue* ret) {
    const UInt32 base = m_.stacked;
    f.stack.machine = &m_;
    // The block's actions as read once; `at` the index of the one expected at pc.
    const DecodedCode* const decoded = Decoded(code, length);
    const DecodedCode::Op* const ops = decoded ? decoded->ops : nullptr;
    const UPInt opCount = decoded ? decoded->opCount : 0;
    const DecodedCode::Item* const items = decoded ? decoded->items.data() : nullptr;
    UPInt at = 0;
    UPInt pc = 0;
    for (;;) {
        // Try and with blocks and a value thrown are rare: one test for them before each action.
        if (__builtin_expect(f.blocks || m_.throwing, 0)) {
            if (!f.tries.empty() && FollowTries(f, pc, ret)) break;
            if (m_.throwing && !CatchThrow(f, pc)) break;
            // A with block ends where its code ends, or when a jump leaves it.
            while (!f.withs.empty() && (pc >= f.withs.back().end || pc < f.withs.back().start)) f.withs.pop_back();
        }
        if (pc >= length || m_.stopped) break;
        m_.stacked = base + UInt32(f.stack.size());
        if (m_.stacked > kMaxStack) {
            m_.Stop("its stack holds more than " + std::to_string(kMaxStack) + " values");
            break;
        }
        // The action's unit (Spend's test, the entry not stopped: told above).
        if (__builtin_expect(m_.left < kWorkPerAction, 0)) {
            m_.OutOfWork(kWorkPerAction);
            break;
        }
        m_.left -= kWorkPerAction;
        UByte op;
        UPInt len = 0;
        if (ops && ((at < opCount && ops[at].at == pc) || (at = decoded->Find(pc)) < opCount)) {
        readOnce:
            const DecodedCode::Op& o = ops[at++];
            op = o.op;
            switch (o.step) {
                case DecodedCode::kAction: break;
                case DecodedCode::kEnd: goto done;
                case DecodedCode::kPushValue: {
                    // (The stack's room for it told above.)
                    const DecodedCode::Item& it = items[o.first];
                    if (it.text) m_.Spend(1);
                    f.stack.push_back(it.value);
                    pc = o.next;
                    NEXT_READ_ONCE()
                }
                case DecodedCode::kPushNumber: {
                    const GFxValue& number = items[o.first].value;
                    pc = o.next;
                    if (f.blocks || f.stack.empty() || !f.stack.back().IsNumber()) {
                        f.stack.push_back(number);
                        NEXT_READ_ONCE()
                    }
                    // The arithmetic on a number at once, its right side never on the stack: the number pushed
                    // and popped, the left side popped and the answer pushed, and the action's unit.
                    if (!m_.SpendValues(4 * kPlainValue) || !m_.Spend(kWorkPerAction)) continue;
                    GFxValue& top = f.stack.Top();
                    const double x = top.GetNumber(), y = number.GetNumber();
                    const UByte arithmetic = ops[at].op;
                    top.mValue.NValue = Double(arithmetic == 0x3F   ? Remainder(x, y)
                                               : arithmetic == 0x0B ? x - y
                                               : arithmetic == 0x0C ? x * y
                                                                    : x + y);
                    pc = ops[at++].next;
                    NEXT_READ_ONCE()
                }
                case DecodedCode::kStepThisStore:
                case DecodedCode::kStepThisRead: {
                    // this.name = value, this.name: this and the name paid as pushed and popped, this as above,
                    // the name's Push (its unit, its text's lookup), and the GetMember's unit.
                    if (f.blocks || base + f.stack.size() >= kMaxStack) {
                        at += PushDecoded(f, *decoded, o, base, pc);
                        continue;
                    }
                    const DecodedCode::Op& push = ops[at + 1];
                    const DecodedCode::Item& name = items[push.first];
                    const GFxValue& key = name.kind == DecodedCode::Item::Value ? name.value
                                          : f.pool && name.index < f.pool->values.size() ? f.pool->values[name.index]
                                                                                         : ThisKeyMissing();
                    const bool store = o.step == DecodedCode::kStepThisStore;
                    const UInt32 units = 1 + 2 * (kManagedValue / kValuesPerWork) + kWorkPerAction + 2 +
                                         kWorkPerAction + (name.text ? 1 : 0) + (store ? 0 : kWorkPerAction);
                    if (key.IsManagedValue() && f.self.IsManagedValue()) {
                        if (!m_.Spend(units + 4 * (kManagedValue / kValuesPerWork))) continue;
                    } else if (!m_.Spend(units) || !m_.SpendValue(f.self.IsManagedValue()) ||
                               !m_.SpendValue(f.self.IsManagedValue()) || !m_.SpendValue(key.IsManagedValue()) ||
                               !m_.SpendValue(key.IsManagedValue())) {
                        continue;
                    }
                    if (store) {
                        // The SetMember takes them from the frame.
                        f.storeName = &key;
                        f.storeAt = o.store;
                        pc = push.next;
                        at += 2;
                        // The next action at once (its SetMember ahead, the stack as it was), its unit paid.
                        if (!m_.Spend(kWorkPerAction)) continue;
                        goto readOnce;
                    }
                    pc = ops[at + 2].next;
                    at += 3;
                    m_.stacked = base + UInt32(f.stack.size());
                    // A variable of this clip's table read last (a counter read, changed and read back): read at
                    // once, paid as ReadMember pays for it (the name's copy, its lookup).
                    if (DisplayObject* clip = AsClip(f.self)) {
                        const char* text = key.GetString();
                        const UPInt bytes = TextBytes(key);
                        Member* known = clip->vars && text && bytes && text[0] != '_' && !IsTextField(clip)
                                            ? clip->vars->Cached(text, bytes)
                                            : nullptr;
                        if (known && PropertyNamed(key, text, bytes) == kNoProperty) {
                            if (m_.SpendBytes(bytes) && m_.SpendNameLookup(clip->vars->members.size(), text, bytes))
                                f.stack.push_back(known->value);
                            NEXT_READ_ONCE()
                        }
                    }
                    ReadMember(f, key, f.self);
                    if (m_.throwing && !CatchThrow(f, pc)) goto done;
                    continue;
                }
                case DecodedCode::kPushThis: {
                    pc = o.next;
                    if (f.blocks || base + f.stack.size() >= kMaxStack) {
                        m_.Spend(1);
                        f.stack.push_back(items[o.first].value);
                        continue;
                    }
                    // The frame's this, paid as the text (its lookup, push and pop), the GetVariable and the name's
                    // copy and scan.
                    if (!m_.Spend(1 + 2 * (kManagedValue / kValuesPerWork) + kWorkPerAction + 2)) continue;
                    f.stack.push_back(f.self);
                    pc = ops[at++].next;
                    NEXT_READ_ONCE()
                }
                case DecodedCode::kArithmetic: {
                    // Two numbers at once, paid as the two values popped and the answer pushed.
                    if (f.stack.size() < 2) break;
                    GFxValue& x = f.stack.Under();
                    const GFxValue& y = f.stack.Top();
                    if (!x.IsNumber() || !y.IsNumber()) break;
                    if (!m_.SpendValues(3 * kPlainValue)) continue;
                    const double a = x.GetNumber(), b = y.GetNumber();
                    x.mValue.NValue =
                        Double(op == 0x3F ? Remainder(a, b) : op == 0x0B ? a - b : op == 0x0C ? a * b : a + b);
                    f.stack.Drop();
                    pc = o.next;
                    NEXT_READ_ONCE()
                }
                case DecodedCode::kStore: {
                    // The SetMember of a `this.name = ...` statement read once: this and the name kept off the stack.
                    if (!f.storeName || f.storeAt != o.at) break;
                    pc = o.next;
                    GFxValue value = Pop(f);
                    const GFxValue& name = *f.storeName;
                    f.storeName = nullptr;
                    // A property of this clip (`_x`, `_rotation`) written at once, paid as WriteMember pays (the
                    // name's copy); any other name through it.
                    DisplayObject* const clip = AsClip(f.self);
                    const char* text = clip ? name.GetString() : nullptr;
                    const UPInt bytes = text ? TextBytes(name) : 0;
                    const ClipProperty p = text ? PropertyNamed(name, text, bytes) : kNoProperty;
                    if (!(p != kNoProperty && m_.SpendBytes(bytes) && (WriteProperty(clip, p, value) || m_.stopped)) &&
                        !m_.stopped)
                        WriteMember(f.self, name, value);
                    if (m_.throwing) {
                        if (!CatchThrow(f, pc)) goto done;
                        continue;
                    }
                    NEXT_READ_ONCE()
                }
                default:
                    at += PushDecoded(f, *decoded, o, base, pc);
                    if (m_.throwing && !CatchThrow(f, pc)) goto done;
                    continue;
            }
            const UPInt header = op >= 0x80 ? 3 : 1;
            pc = o.at + header;
            len = o.next - pc;
        } else {
            op = code[pc++];
            if (op == 0) break;
            if (op >= 0x80) {
                if (pc + 2 > length) break;
                len = code[pc] | (UPInt(code[pc + 1]) << 8);
                pc += 2;
                if (len > length - pc) break;
            }
        }
        SwfFormat::Reader a(code + pc, len);
        UPInt next = pc + len;
        pc = next;
        bool ended = false;
        switch (op) {
            // Timeline.
            case 0x04: TimelineMethod(v_, f.target, "nextFrame", nullptr, 0); break;
            case 0x05: TimelineMethod(v_, f.target, "prevFrame", nullptr, 0); break;
            case 0x06: TimelineMethod(v_, f.target, "play", nullptr, 0); break;
            case 0x07: TimelineMethod(v_, f.target, "stop", nullptr, 0); break;
            case 0x81: {
                GFxValue frame(Double(a.U16() + 1));
                TimelineMethod(v_, f.target, "gotoAndStop", &frame, 1);
                break;
            }
            case 0x8C: {
                std::string label = a.String();
                GFxValue labelValue = Str(label.c_str(), label.size());
                TimelineMethod(v_, f.target, "gotoAndStop", &labelValue, 1);
                break;
            }
            case 0x9F: {
                UByte flags = a.U8();
                UInt16 bias = (flags & 2) ? a.U16() : 0;
                GFxValue frame = Pop(f);
                DisplayObject* clip = f.target;
                // A frame given as text may name the timeline before a colon, in either path syntax: "/clip:3",
                // "/clip:label", "_root.clip:label"; a timeline that is not there goes nowhere.
                if (frame.IsString()) {
                    const GString text = ToString(frame);
                    const size_t colon = text.find_last_of(':');
                    if (colon != GString::npos) {
                        if (!m_.SpendBytes(text.size()) || !m_.SpendScan(text.size())) break;
                        clip = TargetClip(f, Str(text.substr(0, colon)));
                        frame = Str(text.substr(colon + 1));
                    }
                }
                if (frame.IsNumber()) frame = GFxValue(Double(frame.GetNumber() + bias));
                if (clip) TimelineMethod(v_, clip, (flags & 1) ? "gotoAndPlay" : "gotoAndStop", &frame, 1);
                break;
            }
            case 0x8B: {
                std::string t = a.String();
                f.target = t.empty() ? f.original : TargetClip(f, Str(t.c_str(), t.size()));
                if (!f.target) f.target = f.original;
                break;
            }
            case 0x20: {
                // An empty target (tellTarget("")) goes back to the code's own timeline, as SetTarget's does.
                GFxValue t = Pop(f);
                DisplayObject* clip = AsClip(t);
                if (!clip) {
                    const GString text = ToString(t);
                    clip = text.empty() ? f.original : AsClip(Resolve(f, text));
                }
                f.target = clip ? clip : f.original;
                break;
            }
            // Arithmetic and logic. Add, Subtract, Multiply, Divide, Equals and Less are SWF 4's: both sides as
            // numbers, by the movie's version (Number4).
            case 0x0A: case 0x0B: case 0x0C: case 0x0D: {
                GFxValue yv = Pop(f), xv = Pop(f);
                const double x = NumberOf4(xv), y = NumberOf4(yv);
                // "If A is zero, the result NaN, Infinity, or -Infinity is pushed to the stack in SWF 5 and later.
                // In SWF 4, the result is the string #ERROR#."
                if (op == 0x0D && y == 0 && version_ < 5) {
                    f.stack.push_back(Str("#ERROR#", 7));
                    break;
                }
                double r = op == 0x0A ? x + y : op == 0x0B ? x - y : op == 0x0C ? x * y : x / y;
                f.stack.push_back(GFxValue(Double(r)));
                break;
            }
            case 0x3F: {
                double y = NumberOf(Pop(f)), x = NumberOf(Pop(f));
                f.stack.push_back(GFxValue(Double(Remainder(x, y))));
                break;
            }
            case 0x0E: case 0x0F: {
                GFxValue yv = Pop(f), xv = Pop(f);
                const double x = NumberOf4(xv), y = NumberOf4(yv);
                f.stack.push_back(Truth(op == 0x0E ? x == y : x < y));
                break;
            }
            case 0x10: case 0x11: {
                bool y = ToBool(Pop(f)), x = ToBool(Pop(f));
                f.stack.push_back(Truth(op == 0x10 ? (x && y) : (x || y)));
                break;
            }
            case 0x12: f.stack.push_back(Truth(!ToBool(Pop(f)))); break;
            case 0x18: f.stack.push_back(GFxValue(Double(ToInt32(ToNumber(Pop(f)))))); break;
            case 0x4A: f.stack.push_back(GFxValue(Double(ToNumber(Pop(f))))); break;
            case 0x4B: f.stack.push_back(Str(ToString(Pop(f)))); break;
            case 0x50: case 0x51: f.stack.push_back(GFxValue(Double(NumberOf(Pop(f)) + (op == 0x50 ? 1 : -1)))); break;
            case 0x47: {
                // Each side as a primitive first (an object's valueOf, then its toString; a clip is its path):
                // text when either is text, else the sum of the numbers.
                GFxValue y = Pop(f), x = Pop(f);
                if (x.IsNumber() && y.IsNumber()) {
                    f.stack.push_back(GFxValue(Double(x.GetNumber() + y.GetNumber())));
                    break;
                }
                GFxValue px = AsClip(x) ? Str(ToString(x)) : ToPrimitive(x, false);
                GFxValue py = AsClip(y) ? Str(ToString(y)) : ToPrimitive(y, false);
                if (px.IsString() || py.IsString()) {
                    f.stack.push_back(Concat(px, py));
                } else {
                    f.stack.push_back(GFxValue(Double(ToNumber(px) + ToNumber(py))));
                }
                break;
            }
            case 0x48: {
                GFxValue y = Pop(f), x = Pop(f);
                f.stack.push_back(Less(x, y));
                break;
            }
            case 0x67: {
                GFxValue y = Pop(f), x = Pop(f);
                f.stack.push_back(Less(y, x));
                break;
            }
            case 0x49: {
                GFxValue y = Pop(f), x = Pop(f);
                f.stack.push_back(GFxValue(LooseEquals(x, y)));
                break;
            }
            case 0x66: {
                GFxValue y = Pop(f), x = Pop(f);
                if (x.IsString() && y.IsString() && !m_.SpendBytes(TextBytes(x))) break;
                f.stack.push_back(GFxValue(StrictEquals(x, y)));
                break;
            }
            case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: {
                SInt32 y = ToInt32(ToNumber(Pop(f))), x = ToInt32(ToNumber(Pop(f)));
                double r = 0;
                switch (op) {
                    case 0x60: r = x & y; break;
                    case 0x61: r = x | y; break;
                    case 0x62: r = x ^ y; break;
                    case 0x63: r = SInt32(UInt32(x) << (y & 31)); break;
                    case 0x64: r = x >> (y & 31); break;
                    default: r = UInt32(x) >> (y & 31); break;
                }
                f.stack.push_back(GFxValue(Double(r)));
                break;
            }
            // Strings: lengths and positions in characters from SWF 6 (the text is UTF-8), in bytes before.
            case 0x13: case 0x29: case 0x68: {
                GFxValue yv = Pop(f), xv = Pop(f);
                GString xt, yt;
                UPInt nx = 0, ny = 0;
                const char* x = Text(xv, xt, &nx);
                const char* y = Text(yv, yt, &ny);
                if (!m_.SpendBytes(std::min(nx, ny))) break;
                int order = std::memcmp(x, y, std::min(nx, ny));
                if (order == 0) order = nx < ny ? -1 : nx > ny ? 1 : 0;
                f.stack.push_back(Truth(op == 0x13 ? order == 0 : op == 0x29 ? order < 0 : order > 0));
                break;
            }
            case 0x14: case 0x31: {
                const StringText t(*this, Pop(f), op == 0x31 || version_ >= 6);
                if (!m_.Halted()) f.stack.push_back(GFxValue(Double(t.count)));
                break;
            }
            case 0x21: {
                GFxValue y = Pop(f), x = Pop(f);
                f.stack.push_back(Concat(x, y));
                break;
            }
            case 0x15: case 0x35: {
                double count = ToNumber(Pop(f)), index = ToNumber(Pop(f));
                // Counted, then walked to the start and on to the end.
                const StringText t(*this, Pop(f), op == 0x35 || version_ >= 6);
                const double size = double(t.count);
                double from = std::isnan(index) || index < 1 ? 0 : std::min(size, std::trunc(index) - 1);
                // A count that is no number or below 0 takes the rest of the text.
                double n = std::isnan(count) || count < 0 ? size - from : std::min(std::trunc(count), size - from);
                const UPInt begin = t.At(from), end = t.After(begin, UPInt(n));
                if (m_.Halted()) break;
                f.stack.push_back(Str(t.s + begin, end - begin));
                break;
            }
            case 0x32: {
                GFxValue v = Pop(f);
                GString held;
                const char* s = Text(v, held);
                f.stack.push_back(GFxValue(Double(static_cast<unsigned char>(s[0]))));
                break;
            }
            case 0x36: {
                // The first character's code point.
                GFxValue v = Pop(f);
                GString held;
                UPInt n = 0, taken = 0;
                const char* s = Text(v, held, &n);
                f.stack.push_back(GFxValue(Double(n == 0 ? 0 : DecodeChar(s, n, 0, &taken))));
                break;
            }
            case 0x33: {
                char s[2] = {char(ToInt32(ToNumber(Pop(f))) & 0xFF), 0};
                f.stack.push_back(Str(s, s[0] ? 1 : 0));
                break;
            }
            case 0x37: {
                // A code point as UTF-8.
                UInt32 c = UInt32(ToInt32(ToNumber(Pop(f)))) & 0x1FFFFF;
                char s[4];
                UPInt n = EncodeChar(c, s);
                f.stack.push_back(Str(s, c ? n : 0));
                break;
            }
            case 0x44: {
                GFxValue x = Pop(f);
                const char* t = "object";
                switch (x.GetType()) {
                    case GFxValue::VT_Undefined: t = "undefined"; break;
                    case GFxValue::VT_Null: t = "null"; break;
                    case GFxValue::VT_Boolean: t = "boolean"; break;
                    case GFxValue::VT_Number: t = "number"; break;
                    case GFxValue::VT_String: t = "string"; break;
                    case GFxValue::VT_DisplayObject: t = AsClip(x) && IsTextField(AsClip(x)) ? "object" : "movieclip"; break;
                    default: t = AsCallable(x) ? "function" : "object"; break;
                }
                f.stack.push_back(Str(t, std::strlen(t)));
                break;
            }
            // The stack and registers.
            case 0x17: Pop(f); break;
            case 0x4C: f.stack.push_back(f.stack.empty() ? GFxValue() : f.stack.back()); break;
            case 0x4D: {
                GFxValue y = Pop(f), x = Pop(f);
                f.stack.push_back(y);
                f.stack.push_back(x);
                break;
            }
            case 0x87: {
                UByte r = a.U8();
                if (r < f.regs.size()) f.regs[r] = f.stack.empty() ? GFxValue() : f.stack.back();
                break;
            }
            case 0x88: {
                // The pool this code's ConstantPool made when it first ran, else a new one: its texts made values.
                const UByte* at = a.Here();
                ScriptState& state = m_.state;
                auto known = state.pools.find(at);
                ConstantPool* pool = known != state.pools.end() ? known->second : nullptr;
                if (pool) {
                    if (!m_.Spend(1)) break;
                    pool->AddRef();
                } else {
                    UInt16 count = a.U16();
                    const UPInt bytes = sizeof(ConstantPool) + count * sizeof(GFxValue);
                    if (!m_.SpendBytes(len) || !m_.Spend(2 * count) || !m_.Take(bytes)) break;
                    pool = new ConstantPool(m_.state.account);
                    pool->charged = bytes;
                    pool->values.reserve(count);
                    for (UInt16 i = 0; i < count && !a.Bad() && !m_.stopped; ++i) {
                        const UByte* text = a.Here();
                        const UByte* zero = static_cast<const UByte*>(std::memchr(text, 0, a.Remaining()));
                        if (!zero) break;
                        pool->values.push_back(Literal(text, UPInt(zero - text)));
                        a.Skip(UPInt(zero - text) + 1);
                    }
                    // Kept for the next run of this code (when the script memory has room for its place).
                    if (!m_.stopped && state.account->Take(kMemberBytes)) {
                        state.literalsCharged += kMemberBytes;
                        pool->AddRef();
                        state.pools.emplace(at, pool);
                    }
                }
                if (f.pool) f.pool->Release();
                f.pool = pool;
                break;
            }
            case 0x96:
                // (A read past the record's end leaves the reader at its end: nothing remains once it is bad.)
                while (a.Position() < a.Length() && base + f.stack.size() <= kMaxStack && !m_.stopped) {
                    UByte type = a.U8();
                    switch (type) {
                        case 0: {
                            // A text up to its zero (or the record's end, which ends the push).
                            const UByte* at = a.Here();
                            const UPInt left = a.Remaining();
                            // `this` read at once (the push's last text, the next action GetVariable): the frame's
                            // this, paid as the text (its lookup, push and pop), the action and the name's copy and
                            // scan are. Told before the text is scanned for its end: four bytes and the zero.
                            if (left == 5 && at[4] == 0 && pc < length && code[pc] == 0x1C && f.tries.empty() &&
                                base + f.stack.size() < kMaxStack && IsThis(reinterpret_cast<const char*>(at), 4)) {
                                const UInt32 text = 1 + 2 * (kManagedValue / kValuesPerWork);
                                if (!m_.Spend(text + kWorkPerAction + 2)) break;
                                f.stack.push_back(f.self);
                                ++pc;
                                a.Skip(5);
                                break;
                            }
                            // The end of a name (a few bytes) found in place, a longer text's by memchr.
                            const UPInt near = std::min<UPInt>(left, 32);
                            UPInt n = 0;
                            while (n < near && at[n]) ++n;
                            const UByte* zero =
                                n < near ? at + n : static_cast<const UByte*>(std::memchr(at + n, 0, left - n));
                            n = zero ? UPInt(zero - at) : left;
                            f.stack.push_back(zero ? PushedLiteral(at, n) : Str(reinterpret_cast<const char*>(at), n));
                            a.Skip(zero ? n + 1 : left + 1);
                            break;
                        }
                        case 1: {
                            UInt32 bits = a.U32();
                            float fl;
                            std::memcpy(&fl, &bits, 4);
                            f.stack.push_back(GFxValue(Double(fl)));
                            break;
                        }
                        case 2: f.stack.push_back(GFxValue(GFxValue::VT_Null)); break;
                        case 3: f.stack.push_back(GFxValue()); break;
                        case 4: {
                            UByte r = a.U8();
                            f.stack.push_back(r < f.regs.size() ? f.regs[r] : GFxValue());
                            break;
                        }
                        case 5: f.stack.push_back(GFxValue(a.U8() != 0)); break;
                        case 6: {
                            // The high word first, each word little-endian.
                            uint64_t hi = a.U32(), lo = a.U32();
                            uint64_t bits = (hi << 32) | lo;
                            double d;
                            std::memcpy(&d, &bits, 8);
                            f.stack.push_back(GFxValue(Double(d)));
                            break;
                        }
                        case 7: f.stack.push_back(GFxValue(Double(SInt32(a.U32())))); break;
                        case 8:
                        case 9: {
                            UInt32 i = type == 8 ? a.U8() : a.U16();
                            f.stack.push_back(f.pool && i < f.pool->values.size() ? f.pool->values[i] : GFxValue());
                            break;
                        }
                        default: a.Skip(a.Remaining() + 1); break;
                    }
                }
                break;
            // Branches.
            case 0x99:
            case 0x9D: {
                SInt16 offset = a.S16();
                if (op == 0x9D && !ToBool(Pop(f))) break;
                long target = long(next) + offset;
                if (target < 0 || UPInt(target) > length) ended = true;
                else pc = UPInt(target);
                break;
            }
            // With: the object's members come first in the names the block's code looks up.
            case 0x94: {
                UInt16 size = a.U16();
                GFxValue object = Pop(f);
                if (a.Bad() || size > length - next) {
                    ended = true;
                    break;
                }
                if ((AsClip(object) || AsObj(object)) && f.withs.size() < kMaxWithDepth) {
                    f.withs.push_back(Frame::With{object, next, next + size});
                    f.blocks = true;
                }
                break;
            }
            // Variables and members.
            case 0x1C: {
                // `this`, the name a clip's code reads most, is the frame's own, whatever else holds that name: read
                // without its text made, paid as GetVariable pays (the name's copy and its scan for a path).
                const GFxValue name = Pop(f);
                if (IsThis(name)) {
                    f.stack.push_back(m_.SpendBytes(4) && m_.SpendScan(4) ? f.self : GFxValue());
                    break;
                }
                f.stack.push_back(GetVariable(f, ToString(name)));
                break;
            }
            case 0x1D: {
                GFxValue value = Pop(f);
                SetVariable(f, ToString(Pop(f)), value);
                break;
            }
            case 0x3C: {
                GFxValue value = Pop(f);
                DefineLocal(f, ToString(Pop(f)), value, false);
                break;
            }
            case 0x41: DefineLocal(f, ToString(Pop(f)), GFxValue(), true); break;
            case 0x3A: {
                GString name = ToString(Pop(f));
                GFxValue obj = Pop(f);
                f.stack.push_back(GFxValue(DeleteMember(obj, name)));
                break;
            }
            case 0x3B: f.stack.push_back(GFxValue(DeleteVariable(f, ToString(Pop(f))))); break;
            // A clip's property named by a text of the code (`_x`, `_rotation`) is read or written without the name
            // made as text (paid as its copy); any other member by its name.
            case 0x4E: {
                const GFxValue key = Pop(f);
                const GFxValue obj = Pop(f);
                ReadMember(f, key, obj);
                break;
            }
            case 0x4F: {
                // (A `this.name = ...` statement read once stores at its kStore step.)
                GFxValue value = Pop(f);
                const GFxValue key = Pop(f);
                const GFxValue obj = Pop(f);
                WriteMember(obj, key, value);
                break;
            }
            case 0x22: {
                double index = ToNumber(Pop(f));
                DisplayObject* clip = TargetClip(f, Pop(f));
                GFxValue out;
                if (clip && index >= 0 && index < 22 && m_.Spend(kWorkPerClipCall) && !ReadProperty(clip, ClipProperty(int(index)), &out))
                    ClipMember(clip, PropertyName(ClipProperty(int(index))), &out);
                f.stack.push_back(out);
                break;
            }
            case 0x23: {
                GFxValue value = Pop(f);
                double index = ToNumber(Pop(f));
                DisplayObject* clip = TargetClip(f, Pop(f));
                if (clip && index >= 0 && index < 22 && m_.Spend(kWorkPerClipCall) &&
                    !WriteProperty(clip, ClipProperty(int(index)), value) && !m_.stopped)
                    SetClipVar(clip, PropertyName(ClipProperty(int(index))), value);
                break;
            }
            case 0x42:
            case 0x43: {
                double count = ToNumber(Pop(f));
                UInt32 n = std::isnan(count) || count < 0 ? 0 : UInt32(std::min(count, 65535.0));
                // Each element is charged as it is made (ScriptNode::Put), and the values as they are popped.
                GFxValue obj = op == 0x43 ? NewObject() : NewArray();
                AsObject* o = AsObj(obj);
                for (UInt32 i = 0; i < n && !m_.stopped; ++i) {
                    GFxValue value = Pop(f);
                    if (op == 0x43) SetMember(obj, ToString(Pop(f)), value);
                    else if (o && !o->Put(IndexText(i), value)) m_.OutOfMemory();
                }
                // The elements' count, once.
                if (op == 0x42 && o && !m_.stopped) SetMember(obj, "length", GFxValue(Double(n)));
                f.stack.push_back(obj);
                break;
            }
            // Functions: each keeps the scope it is defined in.
            case 0x9B:
            case 0x8E: {
                std::string name = a.String();
                UInt16 params = a.U16();
                UByte registerCount = 0;
                UInt16 flags = 0;
                if (op == 0x8E) {
                    registerCount = a.U8();
                    flags = a.U16();
                }
                AsObject* functionProto = Prototype(kFunctionClass);  // call, apply
                if (!m_.Spend(kWorkPerCall + params) || !m_.Take(sizeof(AsFunction) + params * 40u)) break;
                AsFunction* fn = new AsFunction(m_.state.account);
                fn->charged = sizeof(AsFunction) + params * 40u;
                fn->proto = functionProto;
                if (functionProto) functionProto->AddRef();
                GFxValue value = ObjectValue(fn, GFxValue::VT_Object);
                fn->Release();
                fn->v2 = op == 0x8E;
                fn->name = GString(name.c_str());
                fn->registerCount = registerCount;
                fn->flags = flags;
                for (UInt16 i = 0; i < params && !a.Bad(); ++i) {
                    fn->paramRegisters.push_back(fn->v2 ? a.U8() : 0);
                    fn->params.push_back(GString(a.String().c_str()));
                }
                // The body follows the record; a body longer than the code left ends the block.
                UInt16 size = a.U16();
                if (a.Bad() || size > length - next) {
                    ended = true;
                    break;
                }
                fn->code = code + next;
                fn->length = size;
                fn->home = f.target;
                fn->home->AddRef();
                fn->pool = f.pool;
                if (fn->pool) fn->pool->AddRef();
                fn->scope = f.scope;
                if (fn->scope) fn->scope->AddRef();
                pc = next + size;
                if (fn->name.empty()) f.stack.push_back(value);
                else DefineLocal(f, fn->name, value, false);
                break;
            }
            case 0x3D: {
                GString name = ToString(Pop(f));
                Arguments args;
                PopArguments(f, ToNumber(Pop(f)), &args);
                f.stack.push_back(GlobalCall(f, name, args.data(), UInt(args.size())));
                break;
            }
            case 0x52: {
                GFxValue method = Pop(f);
                GFxValue obj = Pop(f);
                Arguments args;
                PopArguments(f, ToNumber(Pop(f)), &args);
                GString name = method.IsUndefined() ? GString() : ToString(method);
                f.stack.push_back(MethodCall(obj, name, args.data(), UInt(args.size())));
                break;
            }
            case 0x3E:
                ended = ReturnThrough(f, pc, Pop(f), ret);
                break;
            default:
                if (!MoreActions(f, op, code + next - len, len, length, pc, ended)) SkipUnknown(op);
                break;
        }
        if (ended) break;
        if (m_.throwing && !CatchThrow(f, pc)) break;
    }
done:
    m_.stacked = base;
}

#undef NEXT_READ_ONCE

// GetMember: a clip's property named by a text of the code (`_x`, `_rotation`) read without the name made as text
// (paid as its copy), a variable of its table at once; any other member by its name.
void Interpreter::ReadMember(Frame& f, const GFxValue& key, const GFxValue& obj) {
    const char* text = nullptr;
    UPInt bytes = 0;
    GString name = NameText(key, &text, &bytes);
    DisplayObject* const clip = text ? AsClip(obj) : nullptr;
    const ClipProperty p = clip ? PropertyNamed(key, text, bytes) : kNoProperty;
    GFxValue out;
    if (p != kNoProperty && ReadProperty(clip, p, &out)) {
        f.stack.push_back(out);
        return;
    }
    // A variable of a clip's table (no property's name, no text field's text) read from the table at once, paid as
    // ClipMember's lookup; one not there is looked for as any member.
    if (clip && clip->vars && bytes && text[0] != '_' && !IsTextField(clip)) {
        ScriptNode* table = clip->vars;
        Member* known = table->Cached(text, bytes);
        if (!known) {
            name.assign(text, bytes);
            auto found = table->members.find(name);
            if (found != table->members.end()) known = &(table->last = &*found)->second;
        }
        if (known) {
            if (Machine* running = table->account->running) running->SpendNameLookup(table->members.size(), text, bytes);
            f.stack.push_back(known->value);
            return;
        }
    }
    if (text) name.assign(text, bytes);
    f.stack.push_back(GetMember(obj, name));
}

// SetMember: a clip's property named by a text of the code written without the name made as text, a variable of
// its table put there at once; any other member by its name.
void Interpreter::WriteMember(const GFxValue& obj, const GFxValue& key, const GFxValue& value) {
    const char* text = nullptr;
    UPInt bytes = 0;
    GString name = NameText(key, &text, &bytes);
    if (!text) return SetMember(obj, name, value);
    DisplayObject* const clip = AsClip(obj);
    const ClipProperty p = clip ? PropertyNamed(key, text, bytes) : kNoProperty;
    if (p != kNoProperty && (WriteProperty(clip, p, value) || m_.stopped)) return;
    // A variable of a clip that has its table (no property's name, no handler's, not `enabled`, no text field) put
    // there at once, as SetClipVar puts it: the one written last changed in place, as Put changes it.
    const char first = bytes ? char(text[0] | 0x20) : 0;
    if (clip && clip->vars && !clip->gone && first && text[0] != '_' && first != 'o' && first != 'e' &&
        !IsTextField(clip)) {
        ScriptNode* table = clip->vars;
        if (Member* known = table->Cached(text, bytes)) {
            if (Machine* running = table->account->running) running->SpendNameLookup(table->members.size(), text, bytes);
            ++table->account->changes;
            known->value = value;
            return;
        }
        name.assign(text, bytes);
        if (!table->Put(name, value)) m_.OutOfMemory();
        return;
    }
    name.assign(text, bytes);
    SetMember(obj, name, value);
}

void TraceLine(const std::string& line);  // FlashKitHost.cpp

// ---- The actions added in SWF 5 to 8 beyond the first ones ------------------------------------------------------
// Those the kit has nothing to do for (quality, sounds, URLs, waits for frames a loaded movie has) still take from
// the stack and give what the format says they do.

bool Interpreter::MoreActions(Frame& f, UByte op, const UByte* data, UPInt len, UPInt length,
                              UPInt& pc, bool& ended) {
    SwfFormat::Reader a(data, len);
    const UPInt next = pc;
    switch (op) {
        case 0x08: case 0x09: case 0x8A: break;  // quality, sounds, wait
        case 0x8D: DropValues(f, 1); break;        // wait
        case 0x24: CloneSpriteAction(*this, f); break;
        case 0x25: RemoveSpriteAction(*this, f); break;
        case 0x27: StartDragAction(*this, f); break;
        case 0x28: EndDragAction(*this); break;
        case 0x9E: CallFrame(f, Pop(f)); break;
        case 0x83: {
            // GetURL: the address and the target in the record.
            const std::string url = a.String(), target = a.String();
            if (!a.Bad()) GetUrl(f, Str(url.c_str(), url.size()), Str(target.c_str(), target.size()), 0);
            break;
        }
        case 0x9A: {
            // GetURL2: the target on top, the address under it.
            const UByte flags = a.U8();
            GFxValue target = Pop(f), url = Pop(f);
            GetUrl(f, url, target, flags);
            break;
        }
        case 0x26: {
            GString text = ToString(Pop(f));
            if (GFxHost::TraceMovies()) {
                std::string shown;
                for (char c : text) shown += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
                TraceLine("movie " + v_.fileKey + " trace \"" + shown + "\"");
            }
            break;
        }
        case 0x2A: m_.Throw(Pop(f)); break;
        case 0x8F: {
            // try: the three blocks follow the record; the code runs on into the try block.
            if (!m_.Spend(kWorkPerTry)) break;
            UByte flags = a.U8();
            UInt16 trySize = a.U16(), catchSize = a.U16(), finallySize = a.U16();
            Frame::Try t;
            t.flags = flags & 7;
            t.reg = (flags & 4) ? a.U8() : 0;
            if (!(flags & 4)) t.name = GString(a.String().c_str());
            if (a.Bad() || UPInt(trySize) + catchSize + finallySize > length - next) {
                ended = true;
                break;
            }
            if (f.tries.size() >= kMaxTryDepth) {
                m_.Stop("try blocks nested more than " + std::to_string(kMaxTryDepth) + " deep");
                break;
            }
            t.tryStart = next;
            t.catchStart = next + trySize;
            t.finallyStart = t.catchStart + catchSize;
            t.end = t.finallyStart + finallySize;
            t.stackSize = f.stack.size();
            t.state = Frame::Try::InTry;
            t.pending = Frame::Try::None;
            t.target = 0;
            f.tries.push_back(t);
            f.blocks = true;
            break;
        }
        case 0x30: {
            // random(n): a whole number from 0 below n, from the view's own sequence.
            f.stack.push_back(GFxValue(Double(RandomBelow(m_.state, ToNumber(Pop(f))))));
            break;
        }
        case 0x34: f.stack.push_back(GFxValue(Double(std::floor(v_.playedTime * 1000)))); break;
        case 0x45: {
            DisplayObject* clip = AsClip(Pop(f));
            f.stack.push_back(clip ? Str(ClipTarget(clip)) : GFxValue());
            break;
        }
        case 0x46:
        case 0x55: {
            // for-in: null, then the names, the first listed on top.
            const UInt32 base = m_.stacked - UInt32(f.stack.size());
            GFxValue obj = Pop(f);
            if (op == 0x46) obj = GetVariable(f, ToString(obj));
            KVector<GString> names;
            Enumerate(obj, &names);
            f.stack.push_back(GFxValue(GFxValue::VT_Null));
            for (UPInt i = names.size(); i-- > 0 && base + f.stack.size() <= kMaxStack && !m_.stopped;)
                f.stack.push_back(Str(names[i]));
            break;
        }
        case 0x40:
        case 0x53: {
            // new Name(args), new obj.method(args) (new obj(args) when the method has no name).
            GFxValue ctor;
            if (op == 0x40) {
                ctor = GetVariable(f, ToString(Pop(f)));
            } else {
                GFxValue method = Pop(f);
                GFxValue obj = Pop(f);
                ctor = method.IsUndefined() || (method.IsString() && !*method.GetString()) ? obj : GetMember(obj, ToString(method));
            }
            Arguments args;
            PopArguments(f, ToNumber(Pop(f)), &args);
            f.stack.push_back(Construct(ctor, args.data(), UInt(args.size())));
            break;
        }
        case 0x54: {
            GFxValue ctor = Pop(f), obj = Pop(f);
            f.stack.push_back(GFxValue(InstanceOf(obj, ctor)));
            break;
        }
        case 0x2B: {
            // A cast: the object when it is an instance of the class, else null.
            GFxValue obj = Pop(f), ctor = Pop(f);
            f.stack.push_back(InstanceOf(obj, ctor) ? obj : GFxValue(GFxValue::VT_Null));
            break;
        }
        case 0x2C: {
            // implements: the constructor, the count, the interfaces; kept on its prototype for instanceof.
            GFxValue ctor = Pop(f);
            Arguments faces;
            PopArguments(f, ToNumber(Pop(f)), &faces);
            AsObject* proto = FunctionPrototype(AsCallable(ctor));
            if (!proto) break;
            GFxValue list = NewArrayOf(faces.data(), UInt(faces.size()));
            if (AsObject* l = AsObj(list)) {
                l->AddRef();
                if (proto->interfaces) proto->interfaces->Release();
                proto->interfaces = l;
            }
            break;
        }
        case 0x69: {
            // extends: the subclass's prototype a new object above which lies the superclass's.
            GFxValue superclass = Pop(f), subclass = Pop(f);
            AsObject* superProto = FunctionPrototype(AsCallable(superclass));
            if (!AsCallable(subclass) || !superProto) break;
            GFxValue proto = NewObject();
            AsObject* p = AsObj(proto);
            if (!p) break;
            SetMember(proto, "__proto__", ObjectValue(superProto));
            if (!p->Put("__constructor__", superclass, kDontEnum)) {
                if (!m_.stopped) m_.OutOfMemory();
                break;
            }
            SetMember(subclass, "prototype", proto);
            break;
        }
        default: return false;
    }
    return true;
}

void Interpreter::SkipUnknown(UByte op) {
    if (!GFxHost::TraceMovies() || v_.movie.toldUnknownAction.exchange(true)) return;
    char hex[8];
    std::snprintf(hex, sizeof(hex), "0x%02X", op);
    TraceLine("movie " + v_.fileKey + " skips action " + hex +
              ", which the kit does not know (and any other it does not know, unsaid)");
}

}  // namespace GFxKitInternal
