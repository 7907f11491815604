// Flash kit stand-in, the interpreter's names: clips' members and properties, objects' members, the scope
// chain a name is looked up in (with blocks, the function's locals, the scopes it was defined in, its
// timeline), and calls of functions, methods and the global functions.
#include <cmath>
#include <cstring>

#include "FlashKit/ActionMachine.h"

namespace GFxKitInternal {

GString Interpreter::VarKey(DisplayObject* clip, const GString& name) const {
    if (!clip || clip == v_.root || !clip->parent) return name;
    // The clip's path, made a level at a time, and copied once more with the name.
    std::string p = clip->Path();
    m_.Spend(clip->level);
    m_.SpendBytes(2 * (p.size() + name.size()));
    return GString(v_.VarKey(p + "." + name.c_str()).c_str());
}

DisplayObject* Interpreter::Child(DisplayObject* clip, const GString& name) const {
    // Each child's name compared in turn.
    m_.SpendValues(clip->children.size());
    for (auto& c : clip->children)
        if (c.second->name == name) return c.second;
    return nullptr;
}

bool Interpreter::ClipMember(DisplayObject* clip, const GString& name, GFxValue* out) {
    if (!name.empty() && name[0] == '_') {
        m_.SpendBytes(name.size());
        if (name == "_name") return *out = Str(clip->name), true;
        if (name == "_target") return *out = Str(ClipTarget(clip)), true;
        if (name == "_parent") return clip->parent ? (*out = ClipValue(clip->parent), true) : (out->SetUndefined(), true);
        if (name == "_framesloaded") return v_.GetProperty(clip, "_totalframes", out);
        if (v_.GetProperty(clip, name.c_str(), out)) return true;
    }
    if (name == "text" && clip->ch && clip->ch->kind == Character::EditText) return *out = Str(clip->text), true;
    GString key = VarKey(clip, name);
    m_.SpendLookup(v_.vars.size(), key.size());
    auto it = v_.vars.find(key);
    if (it != v_.vars.end()) return *out = it->second, true;
    if (DisplayObject* c = Child(clip, name)) return *out = ClipValue(c), true;
    // An array the program set (SetVariableArray), as an array of the script's own: each element made counts.
    m_.SpendLookup(v_.arrays.size(), key.size());
    auto a = v_.arrays.find(key);
    if (a != v_.arrays.end()) {
        ScriptState& s = m_.state;
        if (s.programArraysSeen != v_.arraysSet) {
            s.programArrays.clear();
            s.programArraysSeen = v_.arraysSet;
        }
        m_.SpendLookup(s.programArrays.size(), key.size());
        auto cached = s.programArrays.find(key);
        if (cached != s.programArrays.end()) return *out = cached->second, true;
        UPInt n = a->second.size();
        *out = NewArray();
        for (UInt32 i = 0; i < n && !m_.stopped; ++i) SetMember(*out, IndexText(i), a->second[i]);
        if (!m_.stopped) s.programArrays[key] = *out;
        return true;
    }
    return false;
}

GFxValue Interpreter::GetMember(const GFxValue& obj, const GString& name) {
    GFxValue out;
    if (DisplayObject* clip = AsClip(obj)) {
        ClipMember(clip, name, &out);
    } else if (AsObject* o = AsObj(obj)) {
        if (const GFxValue* v = o->Find(name)) out = *v;
    } else if (obj.IsString() && name == "length") {
        const char* s = obj.GetString() ? obj.GetString() : "";
        UPInt bytes = std::strlen(s);
        m_.SpendScan(bytes);
        out = GFxValue(Double(version_ >= 6 ? CharCount(s, bytes) : bytes));
    }
    return out;
}

void Interpreter::SetClipVar(DisplayObject* clip, const GString& name, const GFxValue& value) {
    GString key = VarKey(clip, name);
    m_.SpendLookup(v_.vars.size(), key.size());
    auto it = v_.vars.find(key);
    if (it != v_.vars.end()) {
        it->second = value;
    } else {
        UPInt bytes = kMemberBytes + key.size();
        if (!m_.Spend(kWorkPerElement + UInt32(key.size() / kBytesPerWork)) || !m_.Take(bytes)) return;
        m_.state.varsCharged += bytes;
        v_.vars.emplace(key, value);
    }
    m_.fieldsDirty = true;
}

bool Interpreter::EraseClipVar(DisplayObject* clip, const GString& name) {
    GString key = VarKey(clip, name);
    m_.SpendLookup(v_.vars.size(), key.size());
    auto it = v_.vars.find(key);
    if (it == v_.vars.end()) return false;
    UPInt bytes = std::min(m_.state.varsCharged, kMemberBytes + key.size());
    m_.state.varsCharged -= bytes;
    m_.state.account->Give(bytes);
    GFxValue value = it->second;
    v_.vars.erase(it);
    return true;
}

void Interpreter::SetMember(const GFxValue& obj, const GString& name, const GFxValue& value) {
    if (DisplayObject* clip = AsClip(obj)) {
        if (!name.empty() && name[0] == '_' && v_.SetProperty(clip, name.c_str(), value)) return;
        if (name == "text" && clip->ch && clip->ch->kind == Character::EditText) {
            GString text = ToString(value);
            if (!clip->variable.empty()) {
                v_.vars[clip->variable] = Str(text);
                m_.fieldsDirty = true;
            }
            v_.ShowText(clip, text);
            return;
        }
        SetClipVar(clip, name, value);
    } else if (AsObject* o = AsObj(obj)) {
        // Put charges the lookup and the member it makes.
        bool made = false;
        if (!o->Put(name, value, &made)) {
            m_.OutOfMemory();
            return;
        }
        if (made && obj.GetType() == GFxValue::VT_Array && !name.empty() && name[0] >= '0' && name[0] <= '9') {
            GFxValue* length = o->Slot("length");
            double index = ParseNumber(name.c_str(), version_);
            if (length && index + 1 > ToNumber(*length)) *length = GFxValue(Double(index + 1));
        }
    }
}

// A name as a variable: this, _root, _parent, the open with blocks' objects (innermost first), the function's
// locals and the scopes it was defined in, then the timeline's variables and clips. A name found nowhere is
// undefined.
bool Interpreter::LookupName(Frame& f, const GString& name, GFxValue* out) {
    if (name == "this") return *out = f.self, true;
    if (name == "_root" || name == "_level0") return *out = ClipValue(v_.root), true;
    if (name == "_parent") return f.target->parent ? (*out = ClipValue(f.target->parent), true) : false;
    for (auto w = f.withs.rbegin(); w != f.withs.rend(); ++w) {
        if (m_.stopped) return false;
        if (DisplayObject* clip = AsClip(w->object)) {
            if (ClipMember(clip, name, out)) return true;
        } else if (AsObject* o = AsObj(w->object)) {
            if (const GFxValue* v = o->Find(name)) return *out = *v, true;
        }
    }
    for (Scope* s = f.scope; s && !m_.stopped; s = s->parent) {
        if (const GFxValue* v = s->Find(name)) return *out = *v, true;
    }
    return ClipMember(f.target, name, out);
}

static bool IsPath(const GString& name) { return name.find_first_of("./:") != GString::npos; }

// "a.b.c", "/a/b:c", "_root.a": the value the path names.
GFxValue Interpreter::Resolve(Frame& f, const GString& pathIn) {
    GString path = pathIn;
    m_.SpendBytes(path.size());
    GFxValue cur;
    bool absolute = !path.empty() && path[0] == '/';
    for (char& c : path)
        if (c == '/' || c == ':') c = '.';
    size_t pos = 0;
    if (absolute) {
        cur = ClipValue(v_.root);
        pos = 1;
    }
    bool first = !absolute;
    while (pos <= path.size() && !m_.stopped) {
        size_t dot = path.find('.', pos);
        GString part = path.substr(pos, dot == GString::npos ? GString::npos : dot - pos);
        pos = dot == GString::npos ? path.size() + 1 : dot + 1;
        if (part.empty()) continue;
        // The part, made.
        if (!m_.Spend(2)) break;
        if (first) {
            first = false;
            if (!LookupName(f, part, &cur)) return GFxValue();
            continue;
        }
        if (part == "..") {
            DisplayObject* c = AsClip(cur);
            cur = c && c->parent ? ClipValue(c->parent) : GFxValue();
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
        size_t cut = name.find_last_of("./:");
        GFxValue owner = cut == 0 ? ClipValue(v_.root) : Resolve(f, name.substr(0, cut));
        SetMember(owner, name.substr(cut + 1), value);
        return;
    }
    for (auto w = f.withs.rbegin(); w != f.withs.rend(); ++w) {
        GFxValue found;
        if (DisplayObject* clip = AsClip(w->object)) {
            if (ClipMember(clip, name, &found)) return SetMember(w->object, name, value);
        } else if (AsObject* o = AsObj(w->object)) {
            if (o->Find(name)) return SetMember(w->object, name, value);
        }
    }
    for (Scope* s = f.scope; s && !m_.stopped; s = s->parent) {
        if (s->Find(name)) {
            s->Put(name, value);
            return;
        }
    }
    SetClipVar(f.target, name, value);
}

// A local of the running function (of the timeline in frame code); `keep` leaves a value already there.
void Interpreter::DefineLocal(Frame& f, const GString& name, const GFxValue& value, bool keep) {
    if (!f.scope) {
        if (!keep || !v_.vars.count(VarKey(f.target, name))) SetClipVar(f.target, name, value);
        return;
    }
    if (keep && f.scope->Find(name)) return;
    if (!f.scope->Put(name, value)) m_.OutOfMemory();
}

bool Interpreter::DeleteVariable(Frame& f, const GString& name) {
    for (Scope* s = f.scope; s; s = s->parent)
        if (s->Erase(name)) return true;
    return EraseClipVar(f.target, name);
}

DisplayObject* Interpreter::TargetClip(Frame& f, const GFxValue& target) {
    if (DisplayObject* c = AsClip(target)) return c;
    GString t = ToString(target);
    if (t.empty()) return f.target;
    return AsClip(Resolve(f, t));
}

// ---- Calls ---------------------------------------------------------------------------------------------------

bool Interpreter::TimelineCall(DisplayObject* clip, const GString& method, const GFxValue* args, UInt n) {
    return TimelineMethod(v_, clip, method.c_str(), args, n);
}

GFxValue Interpreter::CallValue(const GFxValue& fn, const GFxValue& self, const GFxValue* args, UInt n) {
    GFxValue ret;
    if (AsFunction* f = AsFunc(fn)) Call(f, self, args, n, &ret);
    return ret;
}

GFxValue Interpreter::GlobalCall(Frame& f, const GString& name, const GFxValue* args, UInt n) {
    if (!m_.Spend(kWorkPerCall)) return GFxValue();
    GFxValue fn = GetVariable(f, name);
    if (AsFunc(fn)) return CallValue(fn, f.self.IsUndefined() ? ClipValue(f.target) : f.self, args, n);
    GFxValue a0 = n ? args[0] : GFxValue();
    if (name == "Number") return GFxValue(Double(ToNumber(a0)));
    if (name == "String") return Str(ToString(a0));
    if (name == "Boolean") return GFxValue(ToBool(a0));
    if (name == "isNaN") return GFxValue(std::isnan(ToNumber(a0)));
    if (name == "int") return GFxValue(Double(ToInt32(ToNumber(a0))));
    if (name == "parseInt") return ParseInt(ToString(a0), n > 1 ? &args[1] : nullptr);
    if (name == "parseFloat") {
        GString s = ToString(a0);
        m_.SpendChars(s.size());
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        return GFxValue(Double(end == s.c_str() ? NAN : v));
    }
    TimelineCall(f.target, name, args, n);
    return GFxValue();
}

GFxValue Interpreter::MethodCall(const GFxValue& obj, const GString& method, const GFxValue* args, UInt n) {
    if (!m_.Spend(kWorkPerCall)) return GFxValue();
    if (method.empty()) return CallValue(obj, GFxValue(), args, n);
    GFxValue fn = GetMember(obj, method);
    // A method's this is the object it was called on: a clip or a plain object.
    if (AsFunc(fn)) return CallValue(fn, obj, args, n);
    if (DisplayObject* clip = AsClip(obj)) {
        TimelineCall(clip, method, args, n);
    } else if (AsObject* o = AsObj(obj)) {
        if (method == "push" && obj.GetType() == GFxValue::VT_Array) {
            for (UInt i = 0; i < n && !m_.stopped; ++i) {
                const GFxValue* length = o->Find("length");
                const double at = length ? ToNumber(*length) : 0;
                SetMember(obj, at >= 0 && at < 4294967295.0 && at == std::trunc(at) ? IndexText(UInt32(at)) : NumberText(at), args[i]);
            }
            const GFxValue* length = o->Find("length");
            return length ? *length : GFxValue();
        }
        if (method == "join" && obj.GetType() == GFxValue::VT_Array && n == 0) return Str(ToString(obj));
    } else if (obj.IsString() && method == "toUpperCase") {
        GString s = ToString(obj);
        m_.SpendChars(2 * s.size());
        for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        return Str(s);
    }
    return GFxValue();
}

}  // namespace GFxKitInternal
