// Flash kit stand-in, code read once: a block of code is read, the first time it runs, into a list of its actions
// (where each lies, where its record ends) and its Pushes' values, so that the interpreter neither reads a record's
// header nor makes a Push's values again each time it runs it. What the block reads is the same either way: a run that jumps
// where no action was read starts (into a record, past the block's end) reads its actions from their bytes.
#include <algorithm>
#include <cstring>

#include "FlashKit/ActionMachine.h"
#include "FlashKit/SwfReader.h"

namespace GFxKitInternal {

namespace {

// How an action moves the stack: the values it reads at least, and how many more or fewer it leaves; false for
// one that reads a count from the stack, jumps, opens a block or stores.
bool StackEffect(UByte op, SInt* needs, SInt* net) {
    switch (op) {
        case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x13:
        case 0x21: case 0x29: case 0x3F: case 0x47: case 0x48: case 0x49: case 0x4E: case 0x60: case 0x61:
        case 0x62: case 0x63: case 0x64: case 0x65: case 0x66: case 0x67: case 0x68:
            *needs = 2;
            *net = -1;
            return true;
        case 0x12: case 0x14: case 0x18: case 0x1C: case 0x31: case 0x32: case 0x33: case 0x36: case 0x37:
        case 0x44: case 0x4A: case 0x4B: case 0x50: case 0x51:
            *needs = 1;
            *net = 0;
            return true;
        case 0x4C:
            *needs = 1;
            *net = 1;
            return true;
        case 0x17:
            *needs = 1;
            *net = -1;
            return true;
        default: return false;
    }
}

// What a Push of a register or pool value past their ends gives.
const GFxValue kNothingPushed;

void FreeDecoded(DecodedCode* d) {
    d->~DecodedCode();
    GMemory::Free(d);
}

}  // namespace

bool gReadCodeOnce = true;

void EndDecodedCode(ScriptState& state) {
    // Let go of in the order the code lies in, not the table's (which follows where the host put the movie): the
    // heap's use the same in every run.
    KVector<ScriptState::CodePlace> blocks;
    for (const ScriptState::CodePlace& p : state.decoded)
        if (p.code) blocks.push_back(p);
    std::sort(blocks.begin(), blocks.end(), [](const ScriptState::CodePlace& a, const ScriptState::CodePlace& b) {
        return a.code < b.code;
    });
    for (const ScriptState::CodePlace& b : blocks)
        if (b.decoded) FreeDecoded(b.decoded);
    KVector<ScriptState::CodePlace>().swap(state.decoded);
    state.decodedCount = 0;
    state.decodedCharged = 0;
    state.actionLists.clear();
}

namespace {


// Keeps a block's place (false when the script memory has no room for a larger table).
bool KeepDecoded(ScriptState& state, const UByte* code, DecodedCode* d) {
    if ((state.decodedCount + 1) * 2 > state.decoded.size()) {
        const UPInt size = state.decoded.empty() ? 64 : state.decoded.size() * 2;
        const UPInt more = (size - state.decoded.size()) * sizeof(ScriptState::CodePlace);
        if (!state.account->Take(more)) return false;
        state.literalsCharged += more;
        KVector<ScriptState::CodePlace> old(size);
        old.swap(state.decoded);
        for (const ScriptState::CodePlace& p : old)
            if (p.code) state.PlaceOf(p.code) = p;
    }
    ScriptState::CodePlace& place = state.PlaceOf(code);
    place.code = code;
    place.decoded = d;
    ++state.decodedCount;
    return true;
}

}  // namespace

const DecodedCode* Interpreter::ReadCode(const UByte* code, UPInt length) {
    ScriptState& state = m_.state;
    if (!gReadCodeOnce) return nullptr;
    // Read once, as a scan of its bytes (the Pushes' texts paid as their lookups or making are).
    if (m_.stopped || !m_.SpendScan(length)) return nullptr;
    DecodedCode* d = new (GMemory::Alloc(sizeof(DecodedCode))) DecodedCode();
    d->length = length;
    // A block that does not fit runs from its bytes, this time and the next ones (its place kept when there is
    // room for it).
    auto fromItsBytes = [&]() -> const DecodedCode* {
        FreeDecoded(d);
        if (state.account->Take(kMemberBytes)) {
            state.literalsCharged += kMemberBytes;
            KeepDecoded(state, code, nullptr);
        }
        return nullptr;
    };
    // What is read once leaves the code's own work most of the heap: the blocks read once of a view take at most a
    // quarter of its movie's heap, and a block's lists grow (twice as long) only while the heap keeps as much room
    // again beside them.
    const UPInt quarter = state.account->heap ? state.account->heap->GetDesc().Limit / 4 : 0;
    auto fits = [&](UPInt bytes) {
        return state.account->HasRoom(2 * bytes) && (!quarter || state.decodedCharged + bytes <= quarter);
    };
    bool full = false;
    auto room = [&](auto& list) {
        if (list.size() < list.capacity()) return true;
        const UPInt held = d->ownOps.capacity() * sizeof(DecodedCode::Op) + d->items.capacity() * sizeof(DecodedCode::Item);
        const UPInt more = std::max<UPInt>(list.capacity() * 2, 8);
        if (!fits(held + more * sizeof(list[0]))) {
            full = true;
            return false;
        }
        list.reserve(more);
        return true;
    };
    UPInt pc = 0;
    while (pc < length && !full) {
        DecodedCode::Op o{};
        o.at = UInt32(pc);
        o.next = UInt32(pc + 1);
        const UByte op = code[pc++];
        UPInt len = 0;
        bool end = op == 0;
        if (!end && op >= 0x80) {
            if (pc + 2 > length) {
                end = true;
            } else {
                len = code[pc] | (UPInt(code[pc + 1]) << 8);
                pc += 2;
                end = len > length - pc;
            }
        }
        if (end) {
            // The interpreter stops here (the block's end, or a record longer than the block).
            o.op = 0;
            if (room(d->ownOps)) d->ownOps.push_back(o);
            break;
        }
        o.op = op;
        o.next = UInt32(pc + len);
        if (op == 0x96) {
            // The values as the Push gives them (as its bytes are read: a value cut short by the record's end is
            // read as zeros past it); a text without its end, or a type the format has not, read each time.
            o.first = UInt32(d->items.size());
            SwfFormat::Reader a(code + pc, len);
            while (a.Position() < a.Length() && !o.bytes && !m_.stopped) {
                DecodedCode::Item it;
                const UByte type = a.U8();
                switch (type) {
                    case 0: {
                        const UByte* at = a.Here();
                        const UByte* zero = static_cast<const UByte*>(std::memchr(at, 0, a.Remaining()));
                        if (!zero) {
                            o.bytes = true;
                            break;
                        }
                        it.value = Literal(at, UPInt(zero - at));
                        it.text = true;
                        a.Skip(UPInt(zero - at) + 1);
                        break;
                    }
                    case 1: {
                        UInt32 bits = a.U32();
                        float fl;
                        std::memcpy(&fl, &bits, 4);
                        it.value = GFxValue(Double(fl));
                        break;
                    }
                    case 2: it.value = GFxValue(GFxValue::VT_Null); break;
                    case 3: break;
                    case 4:
                        it.kind = DecodedCode::Item::Register;
                        it.index = a.U8();
                        break;
                    case 5: it.value = GFxValue(a.U8() != 0); break;
                    case 6: {
                        uint64_t hi = a.U32(), lo = a.U32();
                        uint64_t bits = (hi << 32) | lo;
                        double v;
                        std::memcpy(&v, &bits, 8);
                        it.value = GFxValue(Double(v));
                        break;
                    }
                    case 7: it.value = GFxValue(Double(SInt32(a.U32()))); break;
                    case 8:
                    case 9:
                        it.kind = DecodedCode::Item::Pool;
                        it.index = type == 8 ? a.U8() : a.U16();
                        break;
                    default: o.bytes = true; break;
                }
                if (o.bytes) break;
                if (!room(d->items)) break;
                d->items.push_back(it);
            }
            o.count = UInt16(std::min<UPInt>(d->items.size() - o.first, 0xFFFF));
            o.values = true;
            for (UPInt k = o.first; k < d->items.size(); ++k) {
                o.texts += d->items[k].text ? 1 : 0;
                o.values = o.values && d->items[k].kind == DecodedCode::Item::Value;
            }
            if (o.bytes || d->items.size() - o.first > 0xFFFF) {
                o.bytes = true;
                d->items.resize(o.first);
                o.count = 0;
            }
        }
        if (full || !room(d->ownOps)) break;
        d->ownOps.push_back(o);
        pc += len;
    }
    if (full) return fromItsBytes();
    // Where code may come from elsewhere than the action before: jumps' targets, and the edges of the blocks
    // of functions, with and try. No fold reaches across one.
    KVector<UInt32> entered;
    for (const DecodedCode::Op& o : d->ownOps) {
        const UByte* data = code + o.at + 3;
        const UPInt size = o.op >= 0x80 ? o.next - (o.at + 3) : 0;
        auto u16 = [&](UPInt at) -> UPInt { return at + 2 <= size ? UPInt(data[at] | (data[at + 1] << 8)) : 0; };
        switch (o.op) {
            case 0x99:
            case 0x9D:
                if (size >= 2) entered.push_back(UInt32(long(o.next) + SInt16(u16(0))));
                break;
            case 0x94:
                entered.push_back(o.next);
                entered.push_back(UInt32(o.next + u16(0)));
                break;
            case 0x9B:
            case 0x8E:
                // The body's size is the record's last word.
                entered.push_back(o.next);
                if (size >= 2) entered.push_back(UInt32(o.next + u16(size - 2)));
                break;
            case 0x8F: {
                const UPInt t = u16(1), c = u16(3), f = u16(5);
                entered.push_back(o.next);
                entered.push_back(UInt32(o.next + t));
                entered.push_back(UInt32(o.next + t + c));
                entered.push_back(UInt32(o.next + t + c + f));
                break;
            }
            default: break;
        }
    }
    std::sort(entered.begin(), entered.end());
    auto isEntered = [&](UInt32 at) { return std::binary_search(entered.begin(), entered.end(), at); };
    // Folds: a Push's last value read by the action right after it.
    UPInt busy = 0;  // the ops up to this one belong to a statement read as one
    for (UPInt i = 0; i + 1 < d->ownOps.size(); ++i) {
        DecodedCode::Op& o = d->ownOps[i];
        if (o.op != 0x96 || o.bytes || !o.count || isEntered(d->ownOps[i + 1].at)) continue;
        const DecodedCode::Item& last = d->items[o.first + o.count - 1];
        const UByte after = d->ownOps[i + 1].op;
        if (after == 0x1C && last.text && IsThis(last.value)) {
            o.fold = DecodedCode::kThis;
            if (i + 3 >= d->ownOps.size()) continue;
            const DecodedCode::Op& name = d->ownOps[i + 2];
            if (name.op != 0x96 || name.bytes || name.count != 1 || isEntered(name.at) ||
                d->items[name.first].kind == DecodedCode::Item::Register)
                continue;
            // this.name read.
            if (d->ownOps[i + 3].op == 0x4E) {
                if (!isEntered(d->ownOps[i + 3].at)) o.fold = DecodedCode::kThisMember;
                continue;
            }
            // this.name = value: the actions up to its SetMember make one value above the name, reading none below it
            // (one such statement at a time: none inside another's).
            if (i < busy) continue;
            SInt depth = 0;
            for (UPInt j = i + 3; j < d->ownOps.size() && j < i + 64; ++j) {
                const DecodedCode::Op& q = d->ownOps[j];
                if (isEntered(q.at)) break;
                if (q.op == 0x4F) {
                    if (depth == 1) {
                        o.fold = DecodedCode::kThisStore;
                        o.store = q.at;
                        busy = j;
                    }
                    break;
                }
                SInt needs = 0, net = 0;
                if (q.op == 0x96) {
                    if (q.bytes) break;
                    net = q.count;
                } else if (!StackEffect(q.op, &needs, &net)) {
                    break;
                }
                if (depth < needs) break;
                depth += net;
            }
        } else if (after == 0x4E) {
            o.fold = DecodedCode::kMember;
        } else if (last.kind == DecodedCode::Item::Value && last.value.IsNumber() &&
                   (after == 0x47 || after == 0x3F || after == 0x0A || after == 0x0B || after == 0x0C)) {
            o.fold = DecodedCode::kNumber;
        }
    }
    for (DecodedCode::Op& o : d->ownOps) {
        if (o.op == 0) o.step = DecodedCode::kEnd;
        else if (o.op == 0x47 || o.op == 0x3F || o.op == 0x0A || o.op == 0x0B || o.op == 0x0C)
            o.step = DecodedCode::kArithmetic;
        else if (o.op == 0x4F) o.step = DecodedCode::kStore;
        else if (o.op != 0x96 || o.bytes) o.step = DecodedCode::kAction;
        else if (o.count != 1 || !o.values) o.step = DecodedCode::kPush;
        else if (o.fold == DecodedCode::kNoFold) o.step = DecodedCode::kPushValue;
        else if (o.fold == DecodedCode::kNumber) o.step = DecodedCode::kPushNumber;
        else if (o.fold == DecodedCode::kThis) o.step = DecodedCode::kPushThis;
        else if (o.fold == DecodedCode::kThisStore) o.step = DecodedCode::kStepThisStore;
        else if (o.fold == DecodedCode::kThisMember) o.step = DecodedCode::kStepThisRead;
        else o.step = DecodedCode::kPush;
    }
    if (m_.stopped) {
        FreeDecoded(d);
        return nullptr;
    }
    d->ownOps.shrink_to_fit();
    d->items.shrink_to_fit();
    // Actions that lie as those of a block read before are that block's list.
    const UInt64 listHash =
        TextHashOf(reinterpret_cast<const char*>(d->ownOps.data()), d->ownOps.size() * sizeof(DecodedCode::Op));
    const auto alike = state.actionLists.find(listHash);
    const DecodedCode* twin = alike != state.actionLists.end() ? alike->second : nullptr;
    if (twin && twin->opCount == d->ownOps.size() &&
        std::memcmp(twin->ops, d->ownOps.data(), twin->opCount * sizeof(DecodedCode::Op)) == 0) {
        d->ops = twin->ops;
        d->opCount = twin->opCount;
        KVector<DecodedCode::Op>().swap(d->ownOps);
    } else {
        d->ops = d->ownOps.data();
        d->opCount = d->ownOps.size();
        twin = nullptr;
    }
    // Its place in the table, itself, its actions and values.
    d->charged = kMemberBytes + sizeof(DecodedCode) + d->ownOps.capacity() * sizeof(DecodedCode::Op) +
                 d->items.capacity() * sizeof(DecodedCode::Item);
    if (!fits(d->charged) || !state.account->Take(d->charged)) return fromItsBytes();
    state.literalsCharged += d->charged;
    if (!KeepDecoded(state, code, d)) {
        state.account->Give(d->charged);
        state.literalsCharged -= d->charged;
        FreeDecoded(d);
        return nullptr;
    }
    state.decodedCharged += d->charged;
    // The first of its list, for the blocks read after it (kept while the view's code lives, as it is).
    if (!twin && alike == state.actionLists.end() && state.account->Take(kMemberBytes)) {
        state.literalsCharged += kMemberBytes;
        state.actionLists.emplace(listHash, d);
    }
    return d;
}

UPInt Interpreter::PushDecoded(Frame& f, const DecodedCode& code, const DecodedCode::Op& o, UInt32 base, UPInt& pc) {
    pc = o.next;
    const DecodedCode::Item* item = code.items.data() + o.first;
    const DecodedCode::Item* const end = item + o.count;
    // The folded action's name stays off the stack (inside a try or with block each action runs on its own: its
    // block may end between them).
    const bool folded = o.fold != DecodedCode::kNoFold && !f.blocks;
    const DecodedCode::Item* const last = folded ? end - 1 : end;
    // A value of the Push where it is kept (a text of the code paid as its lookup).
    auto value = [&](const DecodedCode::Item& it) -> const GFxValue& {
        switch (it.kind) {
            case DecodedCode::Item::Register: return it.index < f.regs.size() ? f.regs[it.index] : kNothingPushed;
            case DecodedCode::Item::Pool:
                return f.pool && it.index < f.pool->values.size() ? f.pool->values[it.index] : kNothingPushed;
            default:
                if (it.text) m_.Spend(1);
                return it.value;
        }
    };
    const UPInt n = UPInt(last - item);
    if (o.values && base + f.stack.size() + n <= kMaxStack + 1) {
        // All of them kept here, and room for them: their texts paid at once.
        const UPInt texts = o.texts - (folded && last->text ? 1 : 0);
        if (texts && !m_.Spend(UInt32(texts))) return 0;
        for (; item < last; ++item) f.stack.push_back(item->value);
    } else {
        for (; item < last; ++item) {
            if (base + f.stack.size() > kMaxStack || m_.stopped) return 0;
            f.stack.push_back(value(*item));
        }
    }
    if (!folded || m_.stopped) return 0;
    if (base + f.stack.size() >= kMaxStack) {
        // No room for the name: pushed, and the action after it runs on its own.
        if (base + f.stack.size() <= kMaxStack) f.stack.push_back(value(*last));
        return 0;
    }
    // What a value weighs pushed and popped, in units (a plain value's weight owed as SpendValue owes it).
    const UInt32 managedTwice = 2 * (kManagedValue / kValuesPerWork);
    switch (o.fold) {
        case DecodedCode::kNumber: {
            // The arithmetic on a number at once (its right side never on the stack); any other value through the
            // action itself.
            if (f.stack.empty() || !f.stack.back().IsNumber()) {
                f.stack.push_back(last->value);
                return 0;
            }
            // The number pushed and popped, the left side popped and the answer pushed, and the action's unit.
            if (!m_.SpendValues(4 * kPlainValue) || !m_.Spend(kWorkPerAction)) return 0;
            GFxValue& top = f.stack.Top();
            const double x = top.GetNumber(), y = last->value.GetNumber();
            double r;
            switch ((&o)[1].op) {
                case 0x3F: r = Remainder(x, y); break;
                case 0x0B: r = x - y; break;
                case 0x0C: r = x * y; break;
                default: r = x + y; break;
            }
            top.mValue.NValue = Double(r);
            pc = o.next + 1;
            return 1;
        }
        case DecodedCode::kMember: {
            // The name, paid as pushed and popped, and the GetMember's unit.
            const GFxValue& key = value(*last);
            const bool managed = key.IsManagedValue();
            if (!m_.Spend(kWorkPerAction) || !m_.SpendValue(managed) || !m_.SpendValue(managed)) return 0;
            pc = o.next + 1;
            const GFxValue obj = Pop(f);
            m_.stacked = base + UInt32(f.stack.size());
            ReadMember(f, key, obj);
            return 1;
        }
        default: break;
    }
    // The frame's this, paid as the text (its lookup, push and pop), the action and the name's copy and scan.
    const UInt32 thisText = 1 + managedTwice + kWorkPerAction + 2;
    if (o.fold == DecodedCode::kThis) {
        if (!m_.Spend(thisText)) return 0;
        f.stack.push_back(f.self);
        pc = o.next + 1;
        return 1;
    }
    // this.name = value, this.name: this and the name paid as pushed and popped, and the name's Push (its unit and
    // its text's lookup); the GetMember's unit.
    const DecodedCode::Op& push = (&o)[2];
    const DecodedCode::Item& name = code.items[push.first];
    const GFxValue& key = name.kind == DecodedCode::Item::Value ? name.value : value(name);
    const UInt32 units = thisText + kWorkPerAction + (name.text ? 1 : 0) + (o.fold == DecodedCode::kThisMember ? kWorkPerAction : 0);
    if (key.IsManagedValue() && f.self.IsManagedValue()) {
        if (!m_.Spend(units + 2 * managedTwice)) return 0;
    } else if (!m_.Spend(units) || !m_.SpendValue(f.self.IsManagedValue()) || !m_.SpendValue(f.self.IsManagedValue()) ||
               !m_.SpendValue(key.IsManagedValue()) || !m_.SpendValue(key.IsManagedValue())) {
        return 0;
    }
    if (o.fold == DecodedCode::kThisStore) {
        // The SetMember takes them from the frame.
        f.storeName = &key;
        f.storeAt = o.store;
        pc = push.next;
        return 2;
    }
    pc = (&o)[3].next;
    m_.stacked = base + UInt32(f.stack.size());
    ReadMember(f, key, f.self);
    return 3;
}

}  // namespace GFxKitInternal
