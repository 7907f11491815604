// Flash kit stand-in, the built-in Boolean: the Boolean function and constructor and a Boolean's methods.
#include "FlashKit/ActionLibrary.h"

namespace GFxKitInternal {

namespace {

GFxValue BooleanValueOf(Interpreter&, const NativeArgs& a) {
    GFxValue v = PlainSelf(a);
    return v.IsBool() ? v : GFxValue();
}

GFxValue BooleanToString(Interpreter& in, const NativeArgs& a) {
    GFxValue v = PlainSelf(a);
    return v.IsBool() ? in.Str(v.GetBool() ? "true" : "false", v.GetBool() ? 4 : 5) : GFxValue();
}

// Boolean(value) is its truth; new Boolean(value) a Boolean object holding it.
GFxValue BooleanConstruct(Interpreter& in, const NativeArgs& a) {
    GFxValue truth(a.n ? in.ToBool(a[0]) : false);
    return a.construct ? NewWrapper(in, kBooleanClass, truth) : truth;
}

const NativeMember kBooleanMethods[] = {
    {"toString", NativeMember::Method, BooleanToString, 0},
    {"valueOf", NativeMember::Method, BooleanValueOf, 0},
};
const NativeTable kBooleanMethodTable = Table(kBooleanMethods);

}  // namespace

const BuiltinClassInfo kBooleanInfo = {"Boolean", BooleanConstruct, nullptr, &kBooleanMethodTable};

}  // namespace GFxKitInternal
