// Flash kit stand-in, the built-in Function: what every function has from Function's prototype, call and apply.
#include "FlashKit/ActionLibrary.h"

namespace GFxKitInternal {

namespace {

// f.call(thisObject, arguments...)
GFxValue FunctionCall(Interpreter& in, const NativeArgs& a) {
    return in.CallValue(a.self, a[0], a.n > 1 ? a.args + 1 : nullptr, a.n > 1 ? a.n - 1 : 0);
}

// f.apply(thisObject, argumentArray): the array's elements as the arguments (as many as the stacks hold).
GFxValue FunctionApply(Interpreter& in, const NativeArgs& a) {
    KVector<GFxValue> args;
    if (AsObject* list = AsObj(a[1])) {
        const UInt32 count = std::min<UInt32>(in.ArrayLength(list), kMaxStack);
        if (!in.SpendVisits(count)) return GFxValue();
        args.reserve(count);
        for (UInt32 i = 0; i < count; ++i) args.push_back(in.ArrayGet(list, i));
    }
    return in.CallValue(a.self, a[0], args.data(), UInt(args.size()));
}

// Function() makes nothing: a function comes from the movie's code.
GFxValue FunctionConstruct(Interpreter&, const NativeArgs&) { return GFxValue(); }

const NativeMember kFunctionMethods[] = {
    {"apply", NativeMember::Method, FunctionApply, 0},
    {"call", NativeMember::Method, FunctionCall, 0},
};
const NativeTable kFunctionMethodTable = Table(kFunctionMethods);

// arguments.callee: "A reference to the function that is currently executing." arguments.caller: "A reference to
// the calling function. The value of this property is null if the current function was not called by another
// function."
AsArguments* ArgumentsOf(const NativeArgs& a) {
    AsObject* o = AsObj(a.self);
    return o && o->natives == &kArgumentsTable ? static_cast<AsArguments*>(o) : nullptr;
}
GFxValue ArgumentsCallee(Interpreter&, const NativeArgs& a) {
    AsArguments* list = ArgumentsOf(a);
    return list ? list->callee : GFxValue();
}
GFxValue ArgumentsCaller(Interpreter&, const NativeArgs& a) {
    AsArguments* list = ArgumentsOf(a);
    return list ? list->caller : GFxValue();
}
// Both may be written over, as any member of the arguments.
GFxValue ArgumentsSetCallee(Interpreter&, const NativeArgs& a) {
    if (AsArguments* list = ArgumentsOf(a)) list->callee = a[0];
    return GFxValue();
}
GFxValue ArgumentsSetCaller(Interpreter&, const NativeArgs& a) {
    if (AsArguments* list = ArgumentsOf(a)) list->caller = a[0];
    return GFxValue();
}

const NativeMember kArgumentsMembers[] = {
    {"callee", NativeMember::Getter, ArgumentsCallee, 0, ArgumentsSetCallee},
    {"caller", NativeMember::Getter, ArgumentsCaller, 0, ArgumentsSetCaller},
};

}  // namespace

const NativeTable kArgumentsTable = Table(kArgumentsMembers);

const BuiltinClassInfo kFunctionInfo = {"Function", FunctionConstruct, nullptr, &kFunctionMethodTable};

}  // namespace GFxKitInternal
