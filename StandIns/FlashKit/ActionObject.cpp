// Flash kit stand-in, the built-in Object: the Object function and constructor and what every object has from
// Object's prototype (addProperty, hasOwnProperty, isPropertyEnumerable, isPrototypeOf, toString, valueOf).
// watch, unwatch and registerClass are not there.
#include "FlashKit/ActionClips.h"
#include "FlashKit/ActionLibrary.h"

namespace GFxKitInternal {

namespace {

// A property: reading the member calls `getter`, setting it `setter` (none: it is read-only); true when made.
GFxValue ObjectAddProperty(Interpreter& in, const NativeArgs& a) {
    // A clip's variables are values: a property of a clip is not made, and said.
    if (AsClip(a.self)) {
        NoteNotRun(in, "MovieClip", "addProperty");
        return GFxValue(false);
    }
    AsObject* o = AsObj(a.self);
    GString name = in.ToString(a[0]);
    if (!o || name.empty() || !AsCallable(a[1]) || !(AsCallable(a[2]) || a[2].IsNull() || a[2].IsUndefined()))
        return GFxValue(false);
    AsAccessor* p = in.MakeNode<AsAccessor>(nullptr);
    if (!p) return GFxValue();
    p->getter = a[1];
    p->setter = a[2];
    GFxValue property = ObjectValue(p);
    p->Release();
    if (!o->Put(name, property)) {
        in.m_.OutOfMemory();
        return GFxValue();
    }
    in.m_.state.accessors = true;
    return GFxValue(true);
}

// The member of this, not of its prototypes (a clip's: its variables and named children); its attributes in *flags.
bool ObjectOwnMember(Interpreter& in, const NativeArgs& a, UInt16* flags) {
    const GString name = in.ToString(a[0]);
    if (DisplayObject* clip = AsClip(a.self)) {
        *flags = 0;
        return (clip->vars && clip->vars->Find(name)) || in.Child(clip, name);
    }
    AsObject* o = AsObj(a.self);
    Member* m;
    const NativeMember* n;
    if (!o || !in.OwnMember(o, name, &m, &n)) return false;
    *flags = m ? m->flags : in.NativeFlags(o, n);
    return true;
}

// Whether the object has the member itself, not through a prototype: its built-in members among them
// (Array.prototype has push, an array has not).
GFxValue ObjectHasOwnProperty(Interpreter& in, const NativeArgs& a) {
    UInt16 flags;
    return GFxValue(ObjectOwnMember(in, a, &flags));
}

// Whether the object's own member is listed by for-in.
GFxValue ObjectIsPropertyEnumerable(Interpreter& in, const NativeArgs& a) {
    UInt16 flags = 0;
    return GFxValue(ObjectOwnMember(in, a, &flags) && !(flags & kDontEnum));
}

// Whether this is among the prototypes of the argument.
GFxValue ObjectIsPrototypeOf(Interpreter& in, const NativeArgs& a) {
    AsObject* self = AsObj(a.self);
    UInt32 depth = 0;
    for (AsObject* p = AsObj(a[0]) ? AsObj(a[0])->proto : nullptr; p && self && depth < kMaxProtoDepth; p = p->proto, ++depth) {
        if (!in.SpendVisits(1)) return GFxValue();
        if (p == self) return GFxValue(true);
    }
    return GFxValue(false);
}

GFxValue ObjectToString(Interpreter& in, const NativeArgs& a) {
    if (AsCallable(a.self)) return in.Str("[type Function]", 15);
    return in.Str("[object Object]", 15);
}

GFxValue ObjectValueOf(Interpreter&, const NativeArgs& a) { return a.self; }

// Object(value), new Object(value): a new object for none (or null, undefined); a String, Number or Boolean
// object for such a value; an object itself.
GFxValue ObjectConstruct(Interpreter& in, const NativeArgs& a) {
    const GFxValue& v = a[0];
    if (AsObj(v) || AsClip(v)) return v;
    if (v.IsString()) return NewWrapper(in, kStringClass, v);
    if (v.IsNumber()) return NewWrapper(in, kNumberClass, v);
    if (v.IsBool()) return NewWrapper(in, kBooleanClass, v);
    return in.NewObject();
}

const NativeMember kObjectMethods[] = {
    {"addProperty", NativeMember::Method, ObjectAddProperty, 0},
    {"hasOwnProperty", NativeMember::Method, ObjectHasOwnProperty, 0},
    {"isPropertyEnumerable", NativeMember::Method, ObjectIsPropertyEnumerable, 0},
    {"isPrototypeOf", NativeMember::Method, ObjectIsPrototypeOf, 0},
    {"toString", NativeMember::Method, ObjectToString, 0},
    {"valueOf", NativeMember::Method, ObjectValueOf, 0},
};
const NativeTable kObjectMethodTable = Table(kObjectMethods);

}  // namespace

const BuiltinClassInfo kObjectInfo = {"Object", ObjectConstruct, nullptr, &kObjectMethodTable};

}  // namespace GFxKitInternal
