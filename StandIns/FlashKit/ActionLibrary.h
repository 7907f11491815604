#pragma once
// Flash kit stand-in, inside the interpreter: what the built-in objects' files (ActionGlobal.cpp,
// ActionObject.cpp, ActionString.cpp, ...) share to read their arguments. Only they include this header.
#include <cmath>

#include "FlashKit/ActionMachine.h"

namespace GFxKitInternal {

// A whole-number argument (ToInteger: towards zero, NaN as 0, the infinities kept); `absent` when not passed.
inline double IntegerArg(Interpreter& in, const NativeArgs& a, UInt i, double absent) {
    if (i >= a.n || a[i].IsUndefined()) return absent;
    double d = in.ToNumber(a[i]);
    if (std::isnan(d)) return 0;
    return std::isinf(d) ? d : std::trunc(d);
}

// A built-in object's members as a table (the array sorted by name).
template <UInt N>
constexpr NativeTable Table(const NativeMember (&members)[N]) {
    return NativeTable{members, N};
}

// Whether the script memory has room for a text or list of `bytes` the built-in is about to make (stopped when
// not): asked before the work of making it.
inline bool RoomFor(Interpreter& in, UPInt bytes) {
    if (in.m_.state.account->HasRoom(bytes)) return true;
    in.m_.OutOfMemory();
    return false;
}

// A String, Number or Boolean object holding `value`.
inline GFxValue NewWrapper(Interpreter& in, BuiltinClass c, const GFxValue& value) {
    GFxValue o = in.NewObjectOf(c);
    if (AsObject* w = AsObj(o)) w->primitive = value;
    return o;
}

// The plain value this is (a String, Number or Boolean object's value), else this.
inline GFxValue PlainSelf(const NativeArgs& a) {
    AsObject* o = AsObj(a.self);
    return o && !o->primitive.IsUndefined() ? o->primitive : a.self;
}

}  // namespace GFxKitInternal
