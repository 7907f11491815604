// Flash kit stand-in, the interpreter's names: clips' members and properties, objects' members, the scope
// chain a name is looked up in (with blocks, the function's locals, the scopes it was defined in, its
// timeline), and calls of functions, methods and the global functions.
#include <cmath>
#include <cstring>

#include "FlashKit/ActionClips.h"
#include "FlashKit/ActionMachine.h"

namespace GFxKitInternal {

DisplayObject* Interpreter::Child(DisplayObject* clip, const GString& name) const {
    // Looked up in the index of the clip's children's names.
    m_.SpendNameLookup(clip->children.size(), name);
    return clip->children.Named(name);
}

bool Interpreter::ReadProperty(DisplayObject* clip, ClipProperty p, GFxValue* out) {
    switch (p) {
        case kPropName: return *out = Str(clip->name), true;
        case kPropTarget: return *out = Str(ClipSlashTarget(clip)), true;
        case kPropParent: return clip->parent ? (*out = ClipValue(clip->parent), true) : (out->SetUndefined(), true);
        case kPropFramesLoaded: return v_.GetProperty(clip, kPropTotalFrames, out);
        case kPropDropTarget: return *out = Str(DropTargetOf(*this, clip)), true;
        // The size of all the clip holds: a walk of its display objects, paid before.
        case kPropWidth:
        case kPropHeight:
            if (!PayForWalk(*this, clip, false)) return out->SetUndefined(), true;
            return v_.GetProperty(clip, p, out);
        default: return v_.GetProperty(clip, p, out);
    }
}

bool Interpreter::WriteProperty(DisplayObject* clip, ClipProperty p, const GFxValue& value) {
    // A size set scales the clip to what it holds: a walk of its display objects, paid before.
    if ((p == kPropWidth || p == kPropHeight) && !PayForWalk(*this, clip, false)) return false;
    return v_.SetProperty(clip, p, value);
}

bool Interpreter::ClipMember(DisplayObject* clip, const GString& name, GFxValue* out) {
    if (!name.empty() && name[0] == '_') {
        const ClipProperty p = PropertyOf(name, names_);
        if (p != kNoProperty && ReadProperty(clip, p, out)) return true;
    }
    if (IsTextField(clip) && Is(name, "text")) {
        // A bound field shows its variable's value as it is now.
        if (IsBoundField(clip)) v_.ShowFieldVariable(clip);
        return *out = Str(clip->text), true;
    }
    if (clip->vars) {
        if (const GFxValue* v = clip->vars->Find(name)) return *out = *v, true;
    }
    if (DisplayObject* c = Child(clip, name)) return *out = ClipValue(c), true;
    return false;
}

GFxValue Interpreter::GetMember(const GFxValue& obj, const GString& name) {
    GFxValue out;
    if (DisplayObject* clip = AsClip(obj)) {
        if (ClipMember(clip, name, &out) || m_.stopped) return out;
    } else if (AsObject* o = AsObj(obj)) {
        if (Member* m = o->FindMember(name); m && SeenBy(m->flags, version_)) {
            AsObject* accessor = AsObj(m->value);
            if (!accessor || accessor->kind != AsObject::Accessor) return m->value;
        }
        if (Is(name, "__proto__")) return o->proto ? ObjectValue(o->proto) : out;
        if (o->kind == AsObject::Function && Is(name, "prototype")) {
            AsObject* proto = FunctionPrototype(o);
            return proto ? ObjectValue(proto) : out;
        }
    } else if (obj.IsString() && Is(name, "length")) {
        const char* s = obj.GetString() ? obj.GetString() : "";
        UPInt bytes = TextBytes(obj);
        // Stopped: the entry runs no further, and the text is not walked.
        if (!m_.SpendScan(bytes)) return out;
        return GFxValue(Double(version_ >= 6 ? CharCount(s, bytes) : bytes));
    } else if (obj.IsUndefined() || obj.IsNull()) {
        return out;
    }
    // Up the prototypes and the built-in tables.
    Found found;
    if (FindMember(obj, name, &found)) out = FoundValue(obj, found);
    else if (!m_.Halted()) NoteMemberNotRun(*this, obj, name, false);
    return out;
}

void Interpreter::SetClipVar(DisplayObject* clip, const GString& name, const GFxValue& value) {
    // An event handler (onPress, onKeyDown, ...) makes the clip heard by the events it names; `enabled` false
    // keeps a button or a clip acting as one from the mouse.
    if (!name.empty() && (name[0] | 0x20) == 'o') NoteHandlerSet(v_, clip, name);
    else if (Is(name, "enabled")) clip->enabled = ToBool(value);
    // A clip that went keeps no variables.
    if (clip->gone) return;
    // Its table is made with its first variable; Put charges the lookup and the member it makes.
    if (!clip->vars && !m_.Spend(kWorkPerObject)) return;
    ScriptNode* table = TableOf(v_, clip, true);
    if (!table || !table->Put(name, value)) m_.OutOfMemory();
}

void Interpreter::SetFieldText(DisplayObject* field, const GString& text) {
    if (IsBoundField(field) && !v_.SetFieldVariable(field, Str(text)) && !m_.stopped) {
        GFxValue owner;
        GString name;
        // A variable its path names, which the script memory had no room for.
        if (v_.FieldVariable(field, &owner, &name)) m_.OutOfMemory();
    }
    v_.ShowText(field, text);
}

bool Interpreter::EraseClipVar(DisplayObject* clip, const GString& name) { return clip->vars && clip->vars->Erase(name); }

void Interpreter::SetMember(const GFxValue& obj, const GString& name, const GFxValue& value) {
    if (DisplayObject* clip = AsClip(obj)) {
        if (!name.empty() && name[0] == '_') {
            const ClipProperty p = PropertyOf(name, names_);
            if (p != kNoProperty && (WriteProperty(clip, p, value) || m_.stopped)) return;
        }
        if (Is(name, "text") && IsTextField(clip)) {
            SetFieldText(clip, ToString(value));
            return;
        }
        // A text field's members TextField gives it (wordWrap, autoSize, ...) are set through their setters.
        if (IsTextField(clip)) {
            Found found;
            if (FindMember(obj, name, &found)) {
                AsObject* accessor = found.member ? AsObj(found.member->value) : nullptr;
                if (accessor && accessor->kind == AsObject::Accessor) {
                    GFxValue setter = static_cast<AsAccessor*>(accessor)->setter;
                    CallValue(setter, obj, &value, 1);
                    return;
                }
                if (found.native && found.native->kind == NativeMember::Getter) {
                    if (found.native->setter) CallNative(found.native->setter, obj, &value, 1, false);
                    return;
                }
            }
            if (m_.stopped) return;
        }
        SetClipVar(clip, name, value);
    } else if (AsObject* o = AsObj(obj)) {
        if (Is(name, "__proto__")) {
            AsObject* p = AsObj(value);
            if (p) p->AddRef();
            if (o->proto) o->proto->Release();
            o->proto = p;
            return;
        }
        Member* m = o->FindMember(name);
        if (!m && m_.state.accessors) {
            // A property a prototype defines (addProperty) is set through its setter.
            Found found;
            if (FindMember(obj, name, &found) && found.member) m = found.member;
        }
        // A built-in member of the object's own: written over, it keeps its attributes (a read-only one is not).
        UInt16 flags = 0;
        if (!m && o->natives) {
            Member* own;
            const NativeMember* n;
            if (OwnMember(o, name, &own, &n) && n) {
                flags = NativeFlags(o, n);
                if (flags & kReadOnly) return;
                if (n->kind == NativeMember::Getter && n->setter) {
                    CallNative(n->setter, obj, &value, 1, false);
                    return;
                }
            }
        }
        if (m) {
            AsObject* accessor = AsObj(m->value);
            if (accessor && accessor->kind == AsObject::Accessor) {
                GFxValue setter = static_cast<AsAccessor*>(accessor)->setter;
                CallValue(setter, obj, &value, 1);
                return;
            }
            if (m->flags & kReadOnly) return;
            if (o->FindMember(name) != m) m = nullptr;  // found up the prototypes: the object gets its own
        }
        if (o->isArray && Is(name, "length")) {
            SetArrayLength(obj, ToNumber(value));
            return;
        }
        // Put charges the lookup and the member it makes.
        bool made = false;
        if (!o->Put(name, value, flags, &made)) {
            m_.OutOfMemory();
            return;
        }
        // Only an element lengthens an array: a name that is a whole number below 2^32 - 1 written as such ("1.5",
        // "02", "1e3" and "4294967295" are members like any other).
        if (made && o->isArray && !name.empty() && name[0] >= '0' && name[0] <= '9') {
            const double index = ParseNumber(name.c_str(), version_);
            if (index < 4294967295.0 && name == IndexText(UInt32(index)) && index + 1 > ArrayLength(o))
                o->Put("length", GFxValue(Double(index + 1)));
        }
    }
}

// delete: an object's own member goes unless it is kept (DontDelete); a built-in one as much as the code's (once
// its value was made it is both, and both go).
bool Interpreter::DeleteMember(const GFxValue& obj, const GString& name) {
    if (DisplayObject* clip = AsClip(obj)) return EraseClipVar(clip, name);
    AsObject* o = AsObj(obj);
    Member* m;
    const NativeMember* n;
    if (!o || !OwnMember(o, name, &m, &n)) return false;
    if ((m ? m->flags : NativeFlags(o, n)) & kDontDelete) return false;
    if (!n) n = FindNative(o->natives, name, names_);
    if (n) {
        UInt16* flags = NativeFlagsSlot(o, n);
        if (!flags) return false;
        *flags |= kNativeGone;
    }
    if (m) o->Erase(name);
    return true;
}

// A name as a variable: this, _global, _root, the levels (_level1 ...), _parent, the open with blocks' objects
// (innermost first), the function's locals and the scopes it was defined in, then the timeline's variables and
// clips, then _global's names (the code's and the built-in ones). A name found nowhere is undefined.
bool Interpreter::LookupName(Frame& f, const GString& name, GFxValue* out) {
    // The names of their own start with "t" or "_" (in either case before SWF 7: no other character folds to them).
    char first = name.empty() ? 0 : name[0];
    if (names_ != kExactNames && first >= 'A' && first <= 'Z') first = char(first + 32);
    if (first == 't' && Is(name, "this")) return *out = f.self, true;
    if (first == '_') {
        if (Is(name, "_global")) return GlobalName(name, out);
        if (Is(name, "_root") || Is(name, "_level0")) return *out = ClipValue(v_.root), true;
        // Another level: the clip an image was loaded into there, else nothing.
        UInt32 level = 0;
        if (LevelOf(name, &level, names_)) {
            DisplayObject* clip = v_.Level(level, false);
            return clip ? (*out = ClipValue(clip), true) : false;
        }
        if (Is(name, "_parent")) return f.target->parent ? (*out = ClipValue(f.target->parent), true) : false;
    }
    for (auto w = f.withs.rbegin(); w != f.withs.rend(); ++w) {
        if (m_.stopped) return false;
        if (DisplayObject* clip = AsClip(w->object)) {
            if (ClipMember(clip, name, out)) return true;
        } else if (AsObj(w->object)) {
            // The object's members, its prototypes' and built-in ones too: with (Math) { r = PI }.
            Found found;
            if (FindMember(w->object, name, &found)) return *out = FoundValue(w->object, found), true;
        }
    }
    if (f.superHome && Is(name, "super")) return *out = MakeSuper(f.self, f.superHome), true;
    for (Scope* s = f.scope; s && !m_.stopped; s = s->parent) {
        if (const GFxValue* v = s->Find(name)) return *out = *v, true;
    }
    if (ClipMember(f.target, name, out)) return true;
    return !m_.stopped && GlobalName(name, out);
}

// Whether a name is a path ("a.b", "/a", "a:b"): its bytes scanned for a separator, paid before.
bool Interpreter::IsPath(const GString& name) {
    if (!m_.SpendScan(name.size())) return false;
    // A short name (the most) a byte at a time; a long one by the library's scan, a block at a time.
    if (name.size() > 32) return std::strpbrk(name.c_str(), "./:") != nullptr;
    for (const char c : name)
        if (c == '.' || c == '/' || c == ':') return true;
    return false;
}

// "a.b.c", "/a/b:c", "_root.a": the value the path names. Its copy and its separators are paid before they are
// made, and each part as it is reached (an empty part too: "a....b" pays for each dot).
GFxValue Interpreter::Resolve(Frame& f, const GString& pathIn) {
    if (!m_.SpendBytes(pathIn.size()) || !m_.SpendScan(pathIn.size())) return GFxValue();
    const GString& path = pathIn;
    GFxValue cur;
    bool absolute = !path.empty() && path[0] == '/';
    size_t pos = 0;
    if (absolute) {
        cur = ClipValue(v_.root);
        pos = 1;
    }
    bool first = !absolute;
    while (pos <= path.size() && !m_.stopped) {
        // The next part, up to a separator ('/' and ':' of slash paths, '.' of dotted ones); in a slash path ".."
        // (before a '/', a ':' or the end) is a part of its own: the parent ("../:x", "clip/../other").
        size_t end;
        if (path.compare(pos, 2, "..") == 0 &&
            (pos + 2 == path.size() || path[pos + 2] == '/' || path[pos + 2] == ':'))
            end = pos + 2;
        else
            end = path.find_first_of("/:.", pos);
        GString part = path.substr(pos, end == GString::npos ? GString::npos : end - pos);
        pos = end == GString::npos ? path.size() + 1 : end + 1;
        // The part, made (an empty one too: the search for its end and its copy).
        if (!m_.Spend(3)) break;
        if (part.empty()) continue;
        if (part == "..") {
            // The parent of the clip the path has reached, or of the code's own timeline at its start.
            DisplayObject* c = first ? f.target : AsClip(cur);
            first = false;
            cur = c && c->parent ? ClipValue(c->parent) : GFxValue();
            continue;
        }
        if (first) {
            first = false;
            if (!LookupName(f, part, &cur)) return GFxValue();
            continue;
        }
        cur = GetMember(cur, part);
    }
    return cur;
}

GFxValue Interpreter::GetVariable(Frame& f, const GString& name) {
    if (IsPath(name)) return Resolve(f, name);
    GFxValue out;
    LookupName(f, name, &out);
    return out;
}

// A name set as a variable: where the lookup finds it (a with block's object, a scope), else on the timeline.
void Interpreter::SetVariable(Frame& f, const GString& name, const GFxValue& value) {
    if (IsPath(name)) {
        // Its last separator, read back from its end (paid as another scan).
        if (!m_.SpendScan(name.size())) return;
        size_t cut = name.size() - 1;
        while (name[cut] != '.' && name[cut] != '/' && name[cut] != ':') --cut;
        GFxValue owner = cut == 0 ? ClipValue(v_.root) : Resolve(f, name.substr(0, cut));
        SetMember(owner, name.substr(cut + 1), value);
        return;
    }
    for (auto w = f.withs.rbegin(); w != f.withs.rend(); ++w) {
        GFxValue found;
        if (DisplayObject* clip = AsClip(w->object)) {
            if (ClipMember(clip, name, &found)) return SetMember(w->object, name, value);
        } else if (AsObj(w->object)) {
            Found found;
            if (FindMember(w->object, name, &found)) return SetMember(w->object, name, value);
        }
    }
    for (Scope* s = f.scope; s && !m_.stopped; s = s->parent) {
        if (s->Find(name)) {
            s->Put(name, value);
            return;
        }
    }
    // A property of the timeline is set as such (`_x = 10` moves the clip), as it is read.
    if (!name.empty() && name[0] == '_') {
        const ClipProperty p = PropertyOf(name, names_);
        if (p != kNoProperty && (WriteProperty(f.target, p, value) || m_.stopped)) return;
    }
    SetClipVar(f.target, name, value);
}

// A local of the running function (of the timeline in frame code); `keep` leaves a value already there.
void Interpreter::DefineLocal(Frame& f, const GString& name, const GFxValue& value, bool keep) {
    if (!f.scope) {
        if (!keep || !f.target->vars || !f.target->vars->Find(name)) SetClipVar(f.target, name, value);
        return;
    }
    if (keep && f.scope->Find(name)) return;
    if (!f.scope->Put(name, value)) m_.OutOfMemory();
}

bool Interpreter::DeleteVariable(Frame& f, const GString& name) {
    for (Scope* s = f.scope; s; s = s->parent)
        if (s->Erase(name)) return true;
    if (EraseClipVar(f.target, name)) return true;
    return m_.state.global && DeleteMember(ObjectValue(m_.state.global), name);
}

DisplayObject* Interpreter::TargetClip(Frame& f, const GFxValue& target) {
    if (DisplayObject* c = AsClip(target)) return c;
    GString t = ToString(target);
    if (t.empty()) return f.target;
    return AsClip(Resolve(f, t));
}

// ---- Calls ---------------------------------------------------------------------------------------------------

GFxValue Interpreter::CallValue(const GFxValue& fn, const GFxValue& self, const GFxValue* args, UInt n, AsObject* home) {
    GFxValue ret;
    AsObject* o = AsCallable(fn);
    if (!o || m_.Halted()) return ret;
    if (o->kind == AsObject::Function) Call(static_cast<AsFunction*>(o), self, args, n, &ret, home);
    else ret = CallNative(static_cast<AsNative*>(o)->fn, self, args, n, false);
    return ret;
}

// A call by name: a function the name finds (the code's, or a global one), else a timeline call of the clip.
GFxValue Interpreter::GlobalCall(Frame& f, const GString& name, const GFxValue* args, UInt n) {
    if (!m_.Spend(kWorkPerCall)) return GFxValue();
    GFxValue fn = GetVariable(f, name);
    if (AsCallable(fn)) return CallValue(fn, f.self.IsUndefined() ? ClipValue(f.target) : f.self, args, n);
    // super(...) called by name: the constructor above, on this.
    if (AsObject* o = AsObj(fn); o && o->kind == AsObject::Super) return MethodCall(fn, GString(), args, n);
    // A method of the timeline's clip (MovieClip's: attachMovie(...), play()), called on it.
    return m_.Halted() ? GFxValue() : MethodCall(ClipValue(f.target), name, args, n);
}

// obj.method(args): this is the object it was called on (super's this, for super); a built-in method is called
// where its table lies, without being made a value.
GFxValue Interpreter::MethodCall(const GFxValue& obj, const GString& method, const GFxValue* args, UInt n) {
    if (!m_.Spend(kWorkPerCall)) return GFxValue();
    AsObject* o = AsObj(obj);
    AsSuper* super = o && o->kind == AsObject::Super ? static_cast<AsSuper*>(o) : nullptr;
    if (method.empty()) {
        // super(...): the constructor above, on this (a built-in one told so: Error's gives this its message).
        if (super) {
            AsObject* base = AsCallable(super->constructor);
            if (base && base->kind == AsObject::Native)
                return CallNative(static_cast<AsNative*>(base)->fn, super->self, args, n, false, true);
            return CallValue(super->constructor, super->self, args, n, FunctionPrototype(base));
        }
        return CallValue(obj, GFxValue(), args, n);
    }
    const GFxValue& self = super ? super->self : obj;
    if (DisplayObject* clip = AsClip(obj)) {
        GFxValue fn;
        if (ClipMember(clip, method, &fn)) return CallValue(fn, obj, args, n);
        if (m_.stopped) return GFxValue();
    } else if (obj.IsUndefined() || obj.IsNull()) {
        return GFxValue();
    }
    Found found;
    if (!FindMember(obj, method, &found)) {
        if (!m_.Halted()) NoteMemberNotRun(*this, obj, method, true);
        return GFxValue();
    }
    if (found.native && found.native->kind == NativeMember::Method)
        return CallNative(found.native->fn, self, args, n, false);
    // The holder is the method's home (its super): kept while a getter's code runs.
    found.holder->AddRef();
    GFxValue fn = FoundValue(self, found);
    GFxValue ret = CallValue(fn, self, args, n, found.holder);
    found.holder->Release();
    return ret;
}

}  // namespace GFxKitInternal
