// Flash kit stand-in, the built-in Array: the Array function and constructor, its sort options and an array's
// methods. An array keeps its elements as members "0", "1", ... and "length"; each element a method visits,
// moves or compares is charged, each element made as any member, each element joined as one made.
#include <cmath>

#include "FlashKit/ActionLibrary.h"

namespace GFxKitInternal {

// ---- Elements ----------------------------------------------------------------------------------------------------

UInt32 Interpreter::ArrayLength(AsObject* o) {
    const GFxValue* member = o ? o->Find("length") : nullptr;
    if (!member) return 0;
    const GFxValue length = *member;  // its valueOf may change the object
    double n = length.IsNumber() ? length.GetNumber() : ToNumber(length);
    return !(n > 0) ? 0 : n >= 4294967295.0 ? 0xFFFFFFFFu : UInt32(n);
}

GFxValue Interpreter::ArrayGet(AsObject* o, UInt32 i) {
    const GFxValue* v = o ? o->Find(IndexText(i)) : nullptr;
    return v ? *v : GFxValue();
}

void Interpreter::ArraySet(const GFxValue& array, UInt32 i, const GFxValue& v) { SetMember(array, IndexText(i), v); }

// A new length: the elements at and past it go (each visited, whichever is fewer: those past it or all).
void Interpreter::SetArrayLength(const GFxValue& array, double lengthIn) {
    AsObject* o = AsObj(array);
    if (!o) return;
    const double length = std::isnan(lengthIn) || lengthIn < 0 ? 0 : std::min(std::floor(lengthIn), 4294967295.0);
    const UInt32 old = ArrayLength(o);
    if (length < old) {
        const UInt32 from = UInt32(length);
        if (UPInt(old - from) <= o->members.size()) {
            if (!SpendVisits(old - from)) return;
            for (UInt32 i = from; i < old; ++i) o->Erase(IndexText(i));
        } else {
            if (!SpendVisits(o->members.size())) return;
            KVector<GString> gone;
            for (auto& m : o->members) {
                const GString& name = m.first;
                if (name.empty() || name[0] < '0' || name[0] > '9') continue;
                double index = ParseNumber(name.c_str(), version_);
                if (index >= length && name == IndexText(UInt32(std::min(index, 4294967295.0)))) gone.push_back(name);
            }
            for (const GString& name : gone) o->Erase(name);
        }
    }
    o->Put("length", GFxValue(Double(length)), kDontEnum | kDontDelete);
}

GString Interpreter::Join(AsObject* o, const GString& separator, UInt32 depth) {
    const UInt32 length = ArrayLength(o);
    GString text;
    for (UInt32 i = 0; i < length && !m_.Halted(); ++i) {
        if (!m_.Spend(kWorkPerJoined)) break;
        if (i > 0) text += separator;
        const GFxValue* e = o->Find(IndexText(i));
        if (e) text += ToString(*e, depth + 1);
        else if (version_ >= 7) text += "undefined";
        if (!m_.state.account->HasRoom(text.size() + 64)) {
            m_.OutOfMemory();
            break;
        }
    }
    return m_.Halted() ? GString() : text;
}

namespace {

// This as an array (any object: the methods work on what its "length" and elements say).
AsObject* ArraySelf(const NativeArgs& a) { return AsObj(a.self); }

// A position: negative counts back from the end; kept within [0, length].
double ArrayClamp(double i, double length) {
    if (i < 0) i += length;
    return i < 0 ? 0 : i > length ? length : i;
}

// Moves `count` elements from `from` to `to` (either way), each a visit; a missing element leaves a hole.
void ArrayMove(Interpreter& in, const GFxValue& array, UInt32 from, UInt32 to, UInt32 count) {
    AsObject* o = AsObj(array);
    if (!in.SpendVisits(count)) return;
    auto move = [&](UInt32 k) {
        const GFxValue* v = o->Find(IndexText(from + k));
        if (v) {
            GFxValue copy = *v;
            in.ArraySet(array, to + k, copy);
        } else {
            o->Erase(IndexText(to + k));
        }
    };
    if (to < from) {
        for (UInt32 k = 0; k < count && !in.m_.Halted(); ++k) move(k);
    } else {
        for (UInt32 k = count; k-- > 0 && !in.m_.Halted();) move(k);
    }
}

GFxValue ArrayJoin(Interpreter& in, const NativeArgs& a) {
    AsObject* o = ArraySelf(a);
    if (!o) return GFxValue();
    GString separator = a[0].IsUndefined() ? GString(",") : in.ToString(a[0]);
    return in.Str(in.Join(o, separator, in.m_.converting));
}

GFxValue ArrayToString(Interpreter& in, const NativeArgs& a) {
    AsObject* o = ArraySelf(a);
    return o ? in.Str(in.Join(o, ",", in.m_.converting)) : GFxValue();
}

GFxValue ArrayPush(Interpreter& in, const NativeArgs& a) {
    AsObject* o = ArraySelf(a);
    if (!o) return GFxValue();
    UInt32 length = in.ArrayLength(o);
    for (UInt i = 0; i < a.n && !in.m_.Halted(); ++i) in.ArraySet(a.self, length + i, a[i]);
    in.SetArrayLength(a.self, double(length) + a.n);
    return GFxValue(Double(in.ArrayLength(o)));
}

GFxValue ArrayPop(Interpreter& in, const NativeArgs& a) {
    AsObject* o = ArraySelf(a);
    const UInt32 length = in.ArrayLength(o);
    if (!length) {
        if (o) in.SetArrayLength(a.self, 0);
        return GFxValue();
    }
    GFxValue last = in.ArrayGet(o, length - 1);
    in.SetArrayLength(a.self, length - 1);
    return last;
}

GFxValue ArrayShift(Interpreter& in, const NativeArgs& a) {
    AsObject* o = ArraySelf(a);
    const UInt32 length = in.ArrayLength(o);
    if (!length) return GFxValue();
    GFxValue first = in.ArrayGet(o, 0);
    ArrayMove(in, a.self, 1, 0, length - 1);
    in.SetArrayLength(a.self, length - 1);
    return first;
}

GFxValue ArrayUnshift(Interpreter& in, const NativeArgs& a) {
    AsObject* o = ArraySelf(a);
    if (!o) return GFxValue();
    const UInt32 length = in.ArrayLength(o);
    ArrayMove(in, a.self, 0, a.n, length);
    for (UInt i = 0; i < a.n && !in.m_.Halted(); ++i) in.ArraySet(a.self, i, a[i]);
    in.SetArrayLength(a.self, double(length) + a.n);
    return GFxValue(Double(in.ArrayLength(o)));
}

GFxValue ArrayReverse(Interpreter& in, const NativeArgs& a) {
    AsObject* o = ArraySelf(a);
    const UInt32 length = in.ArrayLength(o);
    if (!in.SpendVisits(length)) return GFxValue();
    for (UInt32 i = 0, j = length ? length - 1 : 0; i < j && !in.m_.Halted(); ++i, --j) {
        GFxValue x = in.ArrayGet(o, i), y = in.ArrayGet(o, j);
        in.ArraySet(a.self, i, y);
        in.ArraySet(a.self, j, x);
    }
    return a.self;
}

// A new array of the elements [from, to) of `source`.
GFxValue ArrayPart(Interpreter& in, AsObject* source, UInt32 from, UInt32 to) {
    GFxValue part = in.NewArray();
    if (!AsObj(part) || !in.SpendVisits(to > from ? to - from : 0)) return part;
    for (UInt32 i = from; i < to && !in.m_.Halted(); ++i) in.ArraySet(part, i - from, in.ArrayGet(source, i));
    in.SetArrayLength(part, to > from ? to - from : 0);
    return part;
}

GFxValue ArraySlice(Interpreter& in, const NativeArgs& a) {
    AsObject* o = ArraySelf(a);
    if (!o) return GFxValue();
    const double length = in.ArrayLength(o);
    const double from = ArrayClamp(IntegerArg(in, a, 0, 0), length), to = ArrayClamp(IntegerArg(in, a, 1, length), length);
    return ArrayPart(in, o, UInt32(from), UInt32(std::max(from, to)));
}

GFxValue ArrayConcat(Interpreter& in, const NativeArgs& a) {
    AsObject* o = ArraySelf(a);
    GFxValue out = o ? ArrayPart(in, o, 0, in.ArrayLength(o)) : in.NewArray();
    UInt32 at = in.ArrayLength(AsObj(out));
    for (UInt i = 0; i < a.n && !in.m_.Halted(); ++i) {
        AsObject* more = AsObj(a[i]);
        if (more && more->isArray) {
            const UInt32 n = in.ArrayLength(more);
            if (!in.SpendVisits(n)) break;
            for (UInt32 k = 0; k < n && !in.m_.Halted(); ++k) in.ArraySet(out, at++, in.ArrayGet(more, k));
            in.SetArrayLength(out, at);
        } else {
            in.ArraySet(out, at++, a[i]);
        }
    }
    return out;
}

// splice(start, count, items...): the elements removed, as an array; the items in their place.
GFxValue ArraySplice(Interpreter& in, const NativeArgs& a) {
    AsObject* o = ArraySelf(a);
    if (!o || !a.n) return GFxValue();
    const double length = in.ArrayLength(o);
    const double start = ArrayClamp(IntegerArg(in, a, 0, 0), length);
    const double count = std::min(std::max(IntegerArg(in, a, 1, length - start), 0.0), length - start);
    const UInt32 from = UInt32(start), removed = UInt32(count), added = a.n > 2 ? a.n - 2 : 0;
    GFxValue out = ArrayPart(in, o, from, from + removed);
    const UInt32 tail = UInt32(length) - from - removed;
    if (added != removed) ArrayMove(in, a.self, from + removed, from + added, tail);
    for (UInt32 i = 0; i < added && !in.m_.Halted(); ++i) in.ArraySet(a.self, from + i, a[2 + i]);
    in.SetArrayLength(a.self, length - removed + added);
    return out;
}

// ---- Sorting ------------------------------------------------------------------------------------------------------

enum SortOption : UInt32 { kCaseInsensitive = 1, kDescending = 2, kUniqueSort = 4, kReturnIndexedArray = 8, kNumeric = 16 };

// One sort: the elements, and how two compare (a compare function's answer, or by their text or number, by a
// field for sortOn). Each comparison is charged; a compare function's call as any call.
struct ArraySorter {
    Interpreter& in;
    KVector<GFxValue> items;
    GFxValue compare;              // a function, or undefined
    KVector<GString> fields;       // sortOn's fields, first first
    KVector<UInt32> fieldOptions;  // each field's options
    bool equalSeen = false;

    explicit ArraySorter(Interpreter& i) : in(i) {}

    int Order(const GFxValue& x, const GFxValue& y, UInt32 options) {
        if (!in.SpendVisits(1)) return 0;
        // Undefined goes last whatever the order.
        if (x.IsUndefined() || y.IsUndefined()) return x.IsUndefined() == y.IsUndefined() ? 0 : x.IsUndefined() ? 1 : -1;
        int order;
        if (options & kNumeric) {
            double a = in.ToNumber(x), b = in.ToNumber(y);
            order = a < b ? -1 : a > b ? 1 : 0;
        } else {
            GString a = in.ToString(x), b = in.ToString(y);
            if (!in.m_.SpendBytes(std::min(a.size(), b.size()))) return 0;
            if (options & kCaseInsensitive) {
                // Both texts case-mapped for each comparison: paid for each time.
                a = PaidCaseOf(in, a, false);
                b = PaidCaseOf(in, b, false);
            }
            const int c = a.compare(b);
            order = c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        return (options & kDescending) ? -order : order;
    }

    int Compare(UInt32 i, UInt32 j, UInt32 options) {
        const GFxValue& x = items[i];
        const GFxValue& y = items[j];
        int order = 0;
        if (AsCallable(compare)) {
            GFxValue pair[2] = {x, y};
            double r = in.ToNumber(in.CallValue(compare, GFxValue(), pair, 2));
            order = r < 0 ? -1 : r > 0 ? 1 : 0;
            if (options & kDescending) order = -order;
        } else if (fields.empty()) {
            order = Order(x, y, options);
        } else {
            // Each field read of both, beside its lookups.
            for (UPInt k = 0; k < fields.size() && order == 0 && in.SpendVisits(2); ++k)
                order = Order(in.GetMember(x, fields[k]), in.GetMember(y, fields[k]), fieldOptions[k]);
        }
        return order;
    }

    // A stable merge sort of the elements' places; false when the code stopped or threw on the way.
    bool Sort(KVector<UInt32>* order, UInt32 options) {
        const UInt32 n = UInt32(items.size());
        order->resize(n);
        for (UInt32 i = 0; i < n; ++i) (*order)[i] = i;
        KVector<UInt32> buffer(n);
        for (UInt32 width = 1; width < n; width *= 2) {
            for (UInt32 lo = 0; lo < n; lo += 2 * width) {
                const UInt32 mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
                UInt32 i = lo, j = mid, k = lo;
                while (i < mid && j < hi) {
                    if (in.m_.Halted()) return false;
                    const int c = Compare((*order)[i], (*order)[j], options);
                    if (c == 0) equalSeen = true;
                    buffer[k++] = c <= 0 ? (*order)[i++] : (*order)[j++];
                }
                while (i < mid) buffer[k++] = (*order)[i++];
                while (j < hi) buffer[k++] = (*order)[j++];
            }
            order->swap(buffer);
        }
        if (options & kUniqueSort) {
            // Equal neighbours the merge did not compare.
            for (UInt32 i = 1; i < n && !equalSeen && !in.m_.Halted(); ++i)
                equalSeen = Compare((*order)[i - 1], (*order)[i], options) == 0;
        }
        return !in.m_.Halted();
    }

    // The sorted array written back (or the places, asked for), as the options say.
    GFxValue Finish(const GFxValue& array, UInt32 options) {
        KVector<UInt32> order;
        if (!Sort(&order, options)) return GFxValue();
        if ((options & kUniqueSort) && equalSeen) return GFxValue(0.0);
        if (options & kReturnIndexedArray) {
            GFxValue places = in.NewArray();
            for (UInt32 i = 0; i < order.size() && !in.m_.Halted(); ++i) in.ArraySet(places, i, GFxValue(Double(order[i])));
            return places;
        }
        for (UInt32 i = 0; i < order.size() && !in.m_.Halted(); ++i) in.ArraySet(array, i, items[order[i]]);
        return array;
    }
};

// Reads the elements to sort, each a visit (all are charged before any is read).
bool ArrayTake(Interpreter& in, AsObject* o, ArraySorter& s) {
    const UInt32 length = in.ArrayLength(o);
    if (!in.SpendVisits(length) || !RoomFor(in, UPInt(length) * (sizeof(GFxValue) + 2 * sizeof(UInt32)))) return false;
    s.items.reserve(length);
    for (UInt32 i = 0; i < length; ++i) s.items.push_back(in.ArrayGet(o, i));
    return true;
}

// sort(), sort(options), sort(compareFunction[, options]).
GFxValue ArraySort(Interpreter& in, const NativeArgs& a) {
    AsObject* o = ArraySelf(a);
    if (!o) return GFxValue();
    ArraySorter s(in);
    UInt32 options = 0;
    if (AsCallable(a[0])) {
        s.compare = a[0];
        options = UInt32(Interpreter::ToInt32(in.ToNumber(a[1])));
    } else if (a.n) {
        options = UInt32(Interpreter::ToInt32(in.ToNumber(a[0])));
    }
    if (!ArrayTake(in, o, s)) return GFxValue();
    return s.Finish(a.self, options);
}

// sortOn(field or [fields], [options or [options per field]]).
GFxValue ArraySortOn(Interpreter& in, const NativeArgs& a) {
    AsObject* o = ArraySelf(a);
    if (!o || !a.n) return GFxValue();
    ArraySorter s(in);
    if (AsObject* list = AsObj(a[0])) {
        const UInt32 n = std::min<UInt32>(in.ArrayLength(list), kMaxStack);
        for (UInt32 i = 0; i < n && !in.m_.Halted(); ++i) s.fields.push_back(in.ToString(in.ArrayGet(list, i)));
    } else {
        s.fields.push_back(in.ToString(a[0]));
    }
    UInt32 options = 0;
    AsObject* optionList = AsObj(a[1]);
    if (!optionList && a.n > 1) options = UInt32(Interpreter::ToInt32(in.ToNumber(a[1])));
    for (UPInt k = 0; k < s.fields.size(); ++k) {
        s.fieldOptions.push_back(optionList && k < in.ArrayLength(optionList)
                                     ? UInt32(Interpreter::ToInt32(in.ToNumber(in.ArrayGet(optionList, UInt32(k)))))
                                     : options);
    }
    if (!ArrayTake(in, o, s)) return GFxValue();
    // The first field's options say what the sort as a whole answers (UNIQUESORT, RETURNINDEXEDARRAY).
    return s.Finish(a.self, s.fieldOptions.empty() ? options : s.fieldOptions[0]);
}

// Array(), Array(length), Array(element, ...): called or with new alike.
GFxValue ArrayConstruct(Interpreter& in, const NativeArgs& a) {
    if (a.n == 1 && a[0].IsNumber()) {
        const double n = a[0].GetNumber();
        if (n >= 0 && n < 4294967296.0 && n == std::floor(n)) {
            GFxValue array = in.NewArray();
            in.SetArrayLength(array, n);
            return array;
        }
    }
    return in.NewArrayOf(a.args, a.n);
}

const NativeMember kArrayMethods[] = {
    {"concat", NativeMember::Method, ArrayConcat, 0},
    {"join", NativeMember::Method, ArrayJoin, 0},
    {"pop", NativeMember::Method, ArrayPop, 0},
    {"push", NativeMember::Method, ArrayPush, 0},
    {"reverse", NativeMember::Method, ArrayReverse, 0},
    {"shift", NativeMember::Method, ArrayShift, 0},
    {"slice", NativeMember::Method, ArraySlice, 0},
    {"sort", NativeMember::Method, ArraySort, 0},
    {"sortOn", NativeMember::Method, ArraySortOn, 0},
    {"splice", NativeMember::Method, ArraySplice, 0},
    {"toString", NativeMember::Method, ArrayToString, 0},
    {"unshift", NativeMember::Method, ArrayUnshift, 0},
};
const NativeMember kArrayStatics[] = {
    {"CASEINSENSITIVE", NativeMember::Constant, nullptr, kCaseInsensitive},
    {"DESCENDING", NativeMember::Constant, nullptr, kDescending},
    {"NUMERIC", NativeMember::Constant, nullptr, kNumeric},
    {"RETURNINDEXEDARRAY", NativeMember::Constant, nullptr, kReturnIndexedArray},
    {"UNIQUESORT", NativeMember::Constant, nullptr, kUniqueSort},
};
const NativeTable kArrayMethodTable = Table(kArrayMethods);
const NativeTable kArrayStaticTable = Table(kArrayStatics);

}  // namespace

const BuiltinClassInfo kArrayInfo = {"Array", ArrayConstruct, &kArrayStaticTable, &kArrayMethodTable};

}  // namespace GFxKitInternal
