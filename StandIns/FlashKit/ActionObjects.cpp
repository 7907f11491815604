// Flash kit stand-in, the interpreter's objects: members looked up through prototypes and the built-in tables,
// the built-in classes each view makes when its code first needs them, _global, new, instanceof, super, and the
// names for-in lists.
#include <cmath>
#include <cstring>

#include "FlashKit/ActionClips.h"
#include "FlashKit/ActionMachine.h"

namespace GFxKitInternal {

namespace {

const BuiltinClassInfo* const kClassInfos[kClassCount] = {&kObjectInfo,  &kFunctionInfo,  &kArrayInfo,
                                                          &kStringInfo,  &kNumberInfo,    &kBooleanInfo,
                                                          &kErrorInfo,   &kMovieClipInfo, &kTextFieldInfo,
                                                          &kTextFormatInfo, &kMathInfo,    &kKeyInfo,
                                                          &kMouseInfo,  &kSelectionInfo, &kFlashPackageInfo,
                                                          &kExternalPackageInfo, &kExternalInterfaceInfo,
                                                          &kMovieClipLoaderInfo};

const GFxValue kNoValue;

void SetProto(AsObject* o, AsObject* proto) {
    if (proto) proto->AddRef();
    if (o->proto) o->proto->Release();
    o->proto = proto;
}

}  // namespace

const GFxValue& NativeArgs::operator[](UInt i) const { return i < n ? args[i] : kNoValue; }

const NativeMember* FindNative(const NativeTable* table, const char* name) {
    if (!table) return nullptr;
    UInt lo = 0, hi = table->count;
    while (lo < hi) {
        UInt mid = (lo + hi) / 2;
        int order = std::strcmp(table->members[mid].name, name);
        if (order == 0) return &table->members[mid];
        if (order < 0) lo = mid + 1;
        else hi = mid;
    }
    return nullptr;
}

const NativeMember* FindNative(const NativeTable* table, const GString& name, NameCase names) {
    const NativeMember* exact = FindNative(table, name.c_str());
    if (exact || names == kExactNames || !table) return exact;
    // Its name in another case: each member's looked at (the tables are short).
    for (UInt i = 0; i < table->count; ++i)
        if (SameName(name, table->members[i].name, names)) return &table->members[i];
    return nullptr;
}

const NativeTable* const* AllNativeTables(UInt* count) {
    static const NativeTable* tables[2 * kClassCount + 2];
    UInt n = 0;
    for (const BuiltinClassInfo* info : kClassInfos) {
        if (info->statics) tables[n++] = info->statics;
        if (info->methods) tables[n++] = info->methods;
    }
    tables[n++] = &kGlobalTable;
    tables[n++] = &kArgumentsTable;
    *count = n;
    return tables;
}

// ---- Classes -------------------------------------------------------------------------------------------------

AsObject* Interpreter::Prototype(BuiltinClass c) {
    if (!m_.state.prototypes[c] && !m_.state.constructors[c]) Constructor(c);
    return m_.state.prototypes[c];
}

// Makes the class: its prototype (the class's methods; above it Object's prototype) and its constructor (a
// built-in function with the class's own members), each naming the other. Object's and Function's are made
// first, as every class's prototypes lead to them.
AsObject* Interpreter::Constructor(BuiltinClass c) {
    ScriptState& s = m_.state;
    if (s.constructors[c] || m_.stopped) return s.constructors[c];
    const BuiltinClassInfo& info = *kClassInfos[c];
    AsObject* objectProto = c == kObjectClass ? nullptr : Prototype(kObjectClass);
    // Object's class makes Function's on the way (its constructor is a function): that may be this one.
    if (s.constructors[c] || (c != kObjectClass && !objectProto)) return s.constructors[c];
    if (!info.constructor) {
        // An object of its own (Math, Key, ...): its members are the table's.
        AsObject* math = MakeNode<AsObject>(objectProto);
        if (math) math->natives = info.statics;
        return s.constructors[c] = math;
    }
    if (!s.prototypes[c]) {
        AsObject* proto = MakeNode<AsObject>(objectProto);
        if (!proto) return nullptr;
        proto->natives = info.methods;
        s.prototypes[c] = proto;
    }
    AsObject* proto = s.prototypes[c];
    AsObject* functionProto = c == kFunctionClass ? proto : Prototype(kFunctionClass);
    AsNative* ctor = functionProto ? MakeNode<AsNative>(functionProto, info.constructor) : nullptr;
    if (!ctor) return nullptr;
    ctor->natives = info.statics;
    s.constructors[c] = ctor;
    if (!ctor->Put("prototype", ObjectValue(proto), kDontEnum | kDontDelete) ||
        !proto->Put("constructor", ObjectValue(ctor), kDontEnum))
        m_.OutOfMemory();
    return ctor;
}

AsObject* Interpreter::Global() {
    ScriptState& s = m_.state;
    if (s.global || m_.stopped) return s.global;
    s.global = MakeNode<AsObject>(nullptr);
    if (s.global) s.global->natives = &kGlobalTable;
    return s.global;
}

bool Interpreter::GlobalName(const GString& name, GFxValue* out) {
    if (Is(name, "_global")) {
        AsObject* g = Global();
        if (g) *out = ObjectValue(g);
        return g != nullptr;
    }
    // Until the code puts something in _global only the built-in names are there (made when first asked for). A
    // name a player's _global has and the kit lacks is said (ActionClips.cpp).
    if (!m_.state.global && !FindNative(&kGlobalTable, name, names_)) {
        NoteGlobalNotRun(*this, name);
        return false;
    }
    AsObject* g = Global();
    if (!g) return false;
    const GFxValue global = ObjectValue(g);
    Found found;
    if (!FindMember(global, name, &found)) {
        if (!m_.Halted()) NoteGlobalNotRun(*this, name);
        return false;
    }
    *out = FoundValue(global, found);
    return true;
}

GFxValue Interpreter::NewNative(NativeFn fn) {
    AsNative* f = MakeNode<AsNative>(Prototype(kFunctionClass), fn);
    if (!f) return GFxValue();
    GFxValue v = ObjectValue(f);
    f->Release();
    return v;
}

AsObject* Interpreter::FunctionPrototype(AsObject* fn) {
    if (!fn) return nullptr;
    if (const GFxValue* p = fn->Find("prototype")) return AsObj(*p);
    if (fn->kind != AsObject::Function) return nullptr;
    GFxValue proto = NewObject();
    AsObject* p = AsObj(proto);
    if (!p) return nullptr;
    if (!p->Put("constructor", ObjectValue(fn), kDontEnum) || !fn->Put("prototype", proto, kDontEnum | kDontDelete)) {
        m_.OutOfMemory();
        return nullptr;
    }
    return p;
}

// ---- Members -------------------------------------------------------------------------------------------------

AsObject* Interpreter::ProtoOf(const GFxValue& v) {
    switch (v.GetType()) {
        case GFxValue::VT_String: return Prototype(kStringClass);
        case GFxValue::VT_Number: return Prototype(kNumberClass);
        case GFxValue::VT_Boolean: return Prototype(kBooleanClass);
        case GFxValue::VT_DisplayObject: {
            DisplayObject* clip = AsClip(v);
            return clip ? Prototype(IsTextField(clip) ? kTextFieldClass : kMovieClipClass) : nullptr;
        }
        case GFxValue::VT_Object:
        case GFxValue::VT_Array: {
            AsObject* o = AsObj(v);
            return o ? o->proto : nullptr;
        }
        default: return nullptr;
    }
}

// ---- Built-in members as properties ------------------------------------------------------------------------------
// A holder's built-in members are its properties as much as the members the code made: each has attributes, which
// ASSetPropFlags changes, and may be deleted, written over (the written value keeps its attributes) or hidden from
// movies of some versions. Their attributes live in the holder once the code changes one, one word a member.

UInt16 Interpreter::NativeFlags(const AsObject* o, const NativeMember* n) const {
    return o->nativeFlags ? o->nativeFlags[n - o->natives->members] : NativeDefaultFlags(*n);
}

UInt16* Interpreter::NativeFlagsSlot(AsObject* o, const NativeMember* n) {
    if (!o->nativeFlags) {
        const UPInt bytes = o->natives->count * sizeof(UInt16);
        if (!SpendVisits(o->natives->count) || !m_.Take(bytes)) return nullptr;
        o->charged += bytes;
        o->nativeFlags = static_cast<UInt16*>(GMemory::Alloc(bytes));
        for (UInt i = 0; i < o->natives->count; ++i) o->nativeFlags[i] = NativeDefaultFlags(o->natives->members[i]);
    }
    return &o->nativeFlags[n - o->natives->members];
}

bool Interpreter::OwnMember(AsObject* o, const GString& name, Member** member, const NativeMember** native) {
    *member = nullptr;
    *native = nullptr;
    if (Member* m = o->FindMember(name)) {
        if (SeenBy(m->flags, version_)) *member = m;
        return *member != nullptr;
    }
    const NativeMember* n = FindNative(o->natives, name, names_);
    if (n && !(NativeFlags(o, n) & kNativeGone) && SeenBy(NativeFlags(o, n), version_)) *native = n;
    return *native != nullptr;
}

// An object's own members first, then its built-in table, then its prototype's, and so on (each prototype looked
// through is work). A clip's and a plain value's lookups start at their class's prototype (a clip's own members
// are its variables, children and properties: ClipMember); super's at the prototype above.
bool Interpreter::FindMember(const GFxValue& obj, const GString& name, Found* out) {
    AsObject* o = AsObj(obj);
    if (!o || o->kind == AsObject::Super) o = ProtoOf(obj);
    for (UInt32 depth = 0; o && depth < kMaxProtoDepth; ++depth, o = o->proto) {
        if (depth && !SpendVisits(1)) return false;
        Member* m;
        const NativeMember* n;
        if (!OwnMember(o, name, &m, &n)) continue;
        out->holder = o;
        out->member = m;
        out->native = n;
        return true;
    }
    return false;
}

GFxValue Interpreter::FoundValue(const GFxValue& obj, Found& found) {
    if (found.member) {
        AsObject* accessor = AsObj(found.member->value);
        if (!accessor || accessor->kind != AsObject::Accessor) return found.member->value;
        // A property (addProperty): its getter's answer.
        GFxValue getter = static_cast<AsAccessor*>(accessor)->getter;
        return CallValue(getter, obj, nullptr, 0, found.holder);
    }
    if (!found.native) return GFxValue();
    switch (found.native->kind) {
        case NativeMember::Constant: return GFxValue(Double(found.native->value));
        case NativeMember::Getter: return CallNative(found.native->fn, obj, nullptr, 0, false);
        case NativeMember::Class: {
            AsObject* c = Constructor(BuiltinClass(int(found.native->value)));
            return c ? ObjectValue(c) : GFxValue();
        }
        case NativeMember::Method: {
            // The built-in function as a value of the code: made once, kept as its holder's member with the
            // built-in's attributes.
            GFxValue fn = NewNative(found.native->fn);
            if (AsObj(fn) && !found.holder->Put(GString(found.native->name), fn, NativeFlags(found.holder, found.native)))
                m_.OutOfMemory();
            return fn;
        }
    }
    return GFxValue();
}

GFxValue Interpreter::CallNative(NativeFn fn, const GFxValue& self, const GFxValue* args, UInt n, bool construct,
                                 bool onThis) {
    if (m_.Halted()) return GFxValue();
    if (!m_.Deeper()) return GFxValue();
    if (!m_.Spend(n)) return GFxValue();
    ++m_.depth;
    GFxValue r = fn(*this, NativeArgs{self, args, n, construct, onThis});
    --m_.depth;
    return m_.Halted() ? GFxValue() : r;
}

// ---- new, instanceof, super ------------------------------------------------------------------------------------

GFxValue Interpreter::Construct(const GFxValue& constructor, const GFxValue* args, UInt n) {
    AsObject* c = AsCallable(constructor);
    if (!c) return GFxValue();
    if (c->kind == AsObject::Native) return CallNative(static_cast<AsNative*>(c)->fn, GFxValue(), args, n, true);
    // The constructor's answer is dropped: new gives the object made.
    AsObject* proto = FunctionPrototype(c);
    GFxValue obj = NewObject();
    AsObject* o = AsObj(obj);
    if (!o) return GFxValue();
    if (proto) SetProto(o, proto);
    if (!o->Put("__constructor__", constructor, kDontEnum)) {
        if (!m_.stopped) m_.OutOfMemory();
        return GFxValue();
    }
    GFxValue dropped;
    Call(static_cast<AsFunction*>(c), obj, args, n, &dropped, proto);
    return obj;
}

// Whether the constructor's prototype is among the object's prototypes, or the constructor among the interfaces
// one of them implements (and those the interfaces extend).
bool Interpreter::InstanceOf(const GFxValue& obj, const GFxValue& constructor) {
    AsObject* c = AsCallable(constructor);
    if (!c || (!AsObj(obj) && !AsClip(obj))) return false;
    AsObject* target = FunctionPrototype(c);
    if (!target) return false;
    UInt32 steps = 0;
    for (AsObject* p = ProtoOf(obj); p && steps < kMaxProtoDepth; p = p->proto, ++steps) {
        if (!SpendVisits(1)) return false;
        if (p == target) return true;
        // The interfaces a prototype lists, and those their prototypes list in turn.
        KVector<AsObject*> pending;
        if (p->interfaces) pending.push_back(p->interfaces);
        for (UPInt k = 0; k < pending.size() && k < kMaxProtoDepth; ++k) {
            const UInt32 count = ArrayLength(pending[k]);
            if (!SpendVisits(count)) return false;
            for (UInt32 i = 0; i < count && !m_.stopped; ++i) {
                AsObject* face = AsCallable(ArrayGet(pending[k], i));
                if (face == c) return true;
                AsObject* faceProto = face ? FunctionPrototype(face) : nullptr;
                if (faceProto && faceProto->interfaces) pending.push_back(faceProto->interfaces);
            }
        }
    }
    return false;
}

GFxValue Interpreter::MakeSuper(const GFxValue& self, AsObject* home) {
    AsSuper* s = home ? MakeNode<AsSuper>(home->proto) : nullptr;
    if (!s) return GFxValue();
    s->self = self;
    // The constructor new made the home with, else its prototype's (an object of a built-in class, B.prototype =
    // new Error(), names its class so).
    if (const GFxValue* c = home->Find("__constructor__")) s->constructor = *c;
    else if (const GFxValue* c = home->proto ? home->proto->Find("constructor") : nullptr) s->constructor = *c;
    GFxValue v = ObjectValue(s);
    s->Release();
    return v;
}

// ---- for-in ----------------------------------------------------------------------------------------------------

void Interpreter::Enumerate(const GFxValue& obj, KVector<GString>* names) {
    if (DisplayObject* clip = AsClip(obj)) {
        // A clip's variables, the last made first as an object's members, then its children by depth: those the code
        // reaches as objects (clips, buttons, fields) and any other a placement named; its properties are not listed.
        if (ScriptNode* table = clip->vars) {
            KVector<std::pair<UInt32, const GString*>> listed;
            for (auto& m : table->members) {
                if (!SpendVisits(1)) return;
                listed.push_back({m.second.order, &m.first});
            }
            std::sort(listed.begin(), listed.end(), [](const std::pair<UInt32, const GString*>& x,
                                                       const std::pair<UInt32, const GString*>& y) { return x.first > y.first; });
            for (auto& l : listed) names->push_back(*l.second);
        }
        for (auto& c : clip->children) {
            if (!SpendVisits(1)) return;
            const Character::Kind kind = c.second->ch ? c.second->ch->kind : Character::Sprite;
            const bool object = kind == Character::Sprite || kind == Character::Button || kind == Character::EditText;
            if (object || !c.second->namedByView) names->push_back(c.second->name);
        }
        return;
    }
    AsObject* first = AsObj(obj);
    // Whether an object below `o` (from the first) has a member of this name: it hides o's.
    auto shadowed = [&](AsObject* o, const GString& name) {
        Member* m;
        const NativeMember* n;
        for (AsObject* below = first; below != o; below = below->proto)
            if (OwnMember(below, name, &m, &n)) return true;
        return false;
    };
    UInt32 depth = 0;
    for (AsObject* o = first; o && depth < kMaxProtoDepth && !m_.stopped; o = o->proto, ++depth) {
        // Own members, the last made first (so an object literal's in the order written, as compilers push them
        // last first); a prototype's after, unless a member below has the name. Then the built-in members the
        // code made enumerable (ASSetPropFlags), in their table's order.
        KVector<std::pair<UInt32, const GString*>> listed;
        for (auto& m : o->members) {
            if (!SpendVisits(1)) return;
            if ((m.second.flags & kDontEnum) || !SeenBy(m.second.flags, version_)) continue;
            if (!shadowed(o, m.first)) listed.push_back({m.second.order, &m.first});
        }
        std::sort(listed.begin(), listed.end(), [](const std::pair<UInt32, const GString*>& x,
                                                   const std::pair<UInt32, const GString*>& y) { return x.first > y.first; });
        for (auto& l : listed) names->push_back(*l.second);
        for (UInt i = 0; o->nativeFlags && i < o->natives->count && !m_.stopped; ++i) {
            if (!SpendVisits(1)) return;
            const UInt16 flags = o->nativeFlags[i];
            if ((flags & (kDontEnum | kNativeGone)) || !SeenBy(flags, version_)) continue;
            const GString name(o->natives->members[i].name);
            if (!o->members.count(name) && !shadowed(o, name)) names->push_back(name);
        }
        // More than the stacks hold is never pushed.
        if (names->size() > kMaxStack) return;
    }
}

// ASSetPropFlags(object, names, set, clear): the attributes of the named members (every member for null), the
// object's own and its built-in ones alike.
void Interpreter::SetMemberFlags(const GFxValue& obj, const GFxValue& which, UInt16 set, UInt16 clear) {
    AsObject* o = AsObj(obj);
    if (!o) return;
    auto apply = [&](UInt16& flags) { flags = UInt16((flags & ~clear & ~kNativeGone) | set | (flags & kNativeGone)); };
    if (which.IsNull() || which.IsUndefined()) {
        for (auto& m : o->members) {
            if (!SpendVisits(1)) return;
            apply(m.second.flags);
        }
        for (UInt i = 0; o->natives && i < o->natives->count; ++i) {
            UInt16* flags = NativeFlagsSlot(o, &o->natives->members[i]);
            if (!flags) return;
            apply(*flags);
        }
        return;
    }
    KVector<GString> names;
    if (AsObject* list = AsObj(which)) {
        const UInt32 count = ArrayLength(list);
        for (UInt32 i = 0; i < count && !m_.stopped; ++i) names.push_back(ToString(ArrayGet(list, i)));
    } else {
        // "a,b,c"
        GString text = ToString(which);
        size_t at = 0;
        while (at <= text.size()) {
            size_t comma = text.find(',', at);
            if (comma == GString::npos) comma = text.size();
            names.push_back(text.substr(at, comma - at));
            at = comma + 1;
        }
    }
    for (const GString& name : names) {
        if (!SpendVisits(1)) return;
        if (Member* m = o->FindMember(name)) apply(m->flags);
        if (const NativeMember* n = FindNative(o->natives, name, names_)) {
            UInt16* flags = NativeFlagsSlot(o, n);
            if (!flags) return;
            apply(*flags);
        }
    }
}

}  // namespace GFxKitInternal
