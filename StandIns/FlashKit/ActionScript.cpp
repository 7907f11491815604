// Flash kit stand-in: the interpreter of the movies' action bytecode.
#include "FlashKit/ActionScript.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FlashKit/SwfReader.h"

namespace GFxKitInternal {

void KitMessage(const std::string& line);  // FlashKitHost.cpp

AsFunction::~AsFunction() {
    if (home) home->Release();
}

namespace {

// ---- Values ------------------------------------------------------------------------------------------------

GFxValue Str(const char* s) {
    GFxValue v;
    v.SetManagedString(s);
    return v;
}
GFxValue Str(const GString& s) { return Str(s.c_str()); }

GFxValue ObjectValue(GRefCountBase* obj, GFxValue::ValueType type) {
    GFxValue v;
    v.pObjectInterface = KitObjects();
    v.Type = GFxValue::ValueType(type | GFxValue::VTC_ManagedBit);
    v.mValue.pData = obj;
    obj->AddRef();  // the value's own reference
    return v;
}
GFxValue ClipValue(DisplayObject* clip) { return ObjectValue(static_cast<GRefCountBase*>(clip), GFxValue::VT_DisplayObject); }

DisplayObject* AsClip(const GFxValue& v) {
    if (v.GetType() != GFxValue::VT_DisplayObject || !v.mValue.pData) return nullptr;
    return static_cast<DisplayObject*>(static_cast<GRefCountBase*>(v.mValue.pData));
}
AsObject* AsObj(const GFxValue& v) {
    if ((v.GetType() != GFxValue::VT_Object && v.GetType() != GFxValue::VT_Array) || !v.mValue.pData) return nullptr;
    return static_cast<AsObject*>(static_cast<GRefCountBase*>(v.mValue.pData));
}
AsFunction* AsFunc(const GFxValue& v) {
    AsObject* o = AsObj(v);
    return o && o->IsFunction() ? static_cast<AsFunction*>(o) : nullptr;
}

GString NumberText(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    if (n == 0) return "0";
    char b[40];
    std::snprintf(b, sizeof(b), "%.15g", n);
    // The player writes exponents without leading zeros ("1e-7", "1e+21").
    GString s(b);
    size_t e = s.find('e');
    if (e != GString::npos) {
        size_t digits = e + 2;
        while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
    }
    return s;
}

double ParseNumber(const char* s, UInt32 version) {
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
    if (!*s) return version >= 7 ? NAN : 0.0;
    char* end = nullptr;
    double v;
    if ((s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) && s[2])
        v = double(std::strtoll(s + 2, &end, 16));
    else
        v = std::strtod(s, &end);
    while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
    if (!end || *end || end == s) return NAN;
    return v;
}

GString ClipTarget(const DisplayObject* clip) {
    std::string p = clip->Path();
    return GString(("_level0" + p.substr(5)).c_str());
}

}  // namespace

bool IsKnownAction(UByte code) {
    switch (code) {
        case 0x04: case 0x05: case 0x06: case 0x07: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E:
        case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x17: case 0x18:
        case 0x1C: case 0x1D: case 0x20: case 0x21: case 0x22: case 0x23: case 0x29: case 0x32: case 0x33:
        case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F: case 0x40: case 0x41: case 0x42:
        case 0x43: case 0x44: case 0x47: case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D:
        case 0x4E: case 0x4F: case 0x50: case 0x51: case 0x52: case 0x60: case 0x61: case 0x62: case 0x63:
        case 0x64: case 0x65: case 0x66: case 0x67: case 0x68: case 0x81: case 0x87: case 0x88: case 0x8B:
        case 0x8C: case 0x8E: case 0x96: case 0x99: case 0x9B: case 0x9D: case 0x9F: return true;
        default: return false;
    }
}

UInt32 CountUnknownActions(const UByte* code, UPInt length) {
    UInt32 unknown = 0;
    UPInt pos = 0;
    while (pos < length) {
        UByte c = code[pos++];
        if (c == 0) {
            // The end of a block; a function body ends without one, so more code may follow.
            continue;
        }
        UPInt len = 0;
        if (c >= 0x80) {
            if (pos + 2 > length) return unknown + 1;
            len = code[pos] | (UPInt(code[pos + 1]) << 8);
            pos += 2;
        }
        if (!IsKnownAction(c)) ++unknown;
        if (len > length - pos) return unknown + (IsKnownAction(c) ? 1 : 0);
        pos += len;
    }
    return unknown;
}

namespace {

// ---- The machine -----------------------------------------------------------------------------------------

struct Machine {
    ViewImpl& view;
    UInt32 left = kActionBudget;
    bool stopped = false;
    bool fieldsDirty = false;
    UInt32 depth = 0;
    GString what;  // the entry point, for the message
    explicit Machine(ViewImpl& v) : view(v) {}
};

thread_local Machine* gMachine = nullptr;

struct Frame {
    DisplayObject* target;          // the timeline whose variables the code sees
    DisplayObject* original;        // the target before SetTarget
    DisplayObject* self;            // this
    KMap<GString, GFxValue>* locals;  // null for frame code
    KVector<GFxValue> regs;
    KVector<GString> pool;
    KVector<GFxValue> stack;
};

class Interpreter {
public:
    Interpreter(Machine& m) : m_(m), v_(m.view), version_(m.view.movie.version) {}

    // Runs code; true when it returned (the value in *ret).
    void Run(Frame& f, const UByte* code, UPInt length, GFxValue* ret);
    void Call(AsFunction* fn, DisplayObject* self, const GFxValue* args, UInt n, GFxValue* ret);

    double ToNumber(const GFxValue& v) const {
        switch (v.GetType()) {
            case GFxValue::VT_Number: return v.GetNumber();
            case GFxValue::VT_Boolean: return v.GetBool() ? 1 : 0;
            case GFxValue::VT_String: return ParseNumber(v.GetString() ? v.GetString() : "", version_);
            case GFxValue::VT_Undefined:
            case GFxValue::VT_Null: return version_ >= 7 ? NAN : 0.0;
            default: return NAN;
        }
    }
    GString ToString(const GFxValue& v) const {
        switch (v.GetType()) {
            case GFxValue::VT_Number: return NumberText(v.GetNumber());
            case GFxValue::VT_Boolean: return v.GetBool() ? "true" : "false";
            case GFxValue::VT_String: return v.GetString() ? v.GetString() : "";
            case GFxValue::VT_Null: return "null";
            case GFxValue::VT_Undefined: return version_ >= 7 ? "undefined" : "";
            case GFxValue::VT_DisplayObject: return AsClip(v) ? ClipTarget(AsClip(v)) : "";
            default: return AsFunc(v) ? "[type Function]" : "[object Object]";
        }
    }
    bool ToBool(const GFxValue& v) const {
        switch (v.GetType()) {
            case GFxValue::VT_Number: return v.GetNumber() != 0 && !std::isnan(v.GetNumber());
            case GFxValue::VT_Boolean: return v.GetBool();
            case GFxValue::VT_String:
                if (version_ >= 7) return v.GetString() && *v.GetString();
                return ToNumber(v) != 0 && !std::isnan(ToNumber(v));
            case GFxValue::VT_Undefined:
            case GFxValue::VT_Null: return false;
            default: return true;
        }
    }
    static SInt32 ToInt32(double d) {
        if (!std::isfinite(d)) return 0;
        double t = std::fmod(std::trunc(d), 4294967296.0);
        if (t < 0) t += 4294967296.0;
        return SInt32(UInt32(t));
    }
    bool LooseEquals(const GFxValue& a, const GFxValue& b) const {
        GFxValue::ValueType ta = a.GetType(), tb = b.GetType();
        bool nullishA = ta == GFxValue::VT_Undefined || ta == GFxValue::VT_Null;
        bool nullishB = tb == GFxValue::VT_Undefined || tb == GFxValue::VT_Null;
        if (nullishA || nullishB) return nullishA && nullishB;
        if (ta == tb) return StrictEquals(a, b);
        bool objA = a.mValue.pData && (ta == GFxValue::VT_Object || ta == GFxValue::VT_DisplayObject || ta == GFxValue::VT_Array);
        bool objB = b.mValue.pData && (tb == GFxValue::VT_Object || tb == GFxValue::VT_DisplayObject || tb == GFxValue::VT_Array);
        if (objA || objB) {
            if (objA && objB) return a.mValue.pData == b.mValue.pData;
            // A clip or object against a plain value: compared as its text.
            return ToString(a) == ToString(b);
        }
        double x = ToNumber(a), y = ToNumber(b);
        return x == y;
    }
    static bool StrictEquals(const GFxValue& a, const GFxValue& b) {
        if (a.GetType() != b.GetType()) return false;
        switch (a.GetType()) {
            case GFxValue::VT_Undefined:
            case GFxValue::VT_Null: return true;
            case GFxValue::VT_Number: return a.GetNumber() == b.GetNumber();
            case GFxValue::VT_Boolean: return a.GetBool() == b.GetBool();
            case GFxValue::VT_String: return std::strcmp(a.GetString() ? a.GetString() : "", b.GetString() ? b.GetString() : "") == 0;
            default: return a.mValue.pData == b.mValue.pData;
        }
    }
    // a < b as the player compares: strings by their characters, the rest as numbers; undefined for NaN.
    GFxValue Less(const GFxValue& a, const GFxValue& b) const {
        if (a.IsString() && b.IsString()) return GFxValue(ToString(a) < ToString(b));
        double x = ToNumber(a), y = ToNumber(b);
        if (std::isnan(x) || std::isnan(y)) return GFxValue();
        return GFxValue(x < y);
    }

    // ---- Names, members, properties ----

    GString VarKey(DisplayObject* clip, const GString& name) const {
        if (!clip || clip == v_.root || !clip->parent) return name;
        std::string p = clip->Path();
        return GString(v_.VarKey(p + "." + name.c_str()).c_str());
    }
    DisplayObject* Child(DisplayObject* clip, const GString& name) const {
        for (auto& c : clip->children)
            if (c.second->name == name) return c.second;
        return nullptr;
    }
    bool ClipMember(DisplayObject* clip, const GString& name, GFxValue* out) {
        if (!name.empty() && name[0] == '_') {
            if (name == "_name") return *out = Str(clip->name), true;
            if (name == "_target") return *out = Str(ClipTarget(clip)), true;
            if (name == "_parent") return clip->parent ? (*out = ClipValue(clip->parent), true) : (out->SetUndefined(), true);
            if (name == "_framesloaded") return v_.GetProperty(clip, "_totalframes", out);
            if (v_.GetProperty(clip, name.c_str(), out)) return true;
        }
        if (name == "text" && clip->ch && clip->ch->kind == Character::EditText) return *out = Str(clip->text), true;
        GString key = VarKey(clip, name);
        auto it = v_.vars.find(key);
        if (it != v_.vars.end()) return *out = it->second, true;
        if (DisplayObject* c = Child(clip, name)) return *out = ClipValue(c), true;
        // An array the program set (SetVariableArray), as an array of the script's own.
        auto a = v_.arrays.find(key);
        if (a != v_.arrays.end()) {
            *out = NewArray();
            for (UInt32 i = 0; i < a->second.size(); ++i) SetMember(*out, NumberText(i), a->second[i]);
            return true;
        }
        return false;
    }
    GFxValue GetMember(const GFxValue& obj, const GString& name) {
        GFxValue out;
        if (DisplayObject* clip = AsClip(obj)) {
            ClipMember(clip, name, &out);
        } else if (AsObject* o = AsObj(obj)) {
            auto it = o->members.find(name);
            if (it != o->members.end()) out = it->second;
        } else if (obj.IsString() && name == "length") {
            out = GFxValue(Double(std::strlen(obj.GetString() ? obj.GetString() : "")));
        }
        return out;
    }
    void SetClipVar(DisplayObject* clip, const GString& name, const GFxValue& value) {
        v_.vars[VarKey(clip, name)] = value;
        m_.fieldsDirty = true;
    }
    void SetMember(const GFxValue& obj, const GString& name, const GFxValue& value) {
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
            o->members[name] = value;
            if (o->members.count("length") && !name.empty() && name[0] >= '0' && name[0] <= '9') {
                double index = ParseNumber(name.c_str(), version_);
                double len = ToNumber(o->members["length"]);
                if (index + 1 > len) o->members["length"] = GFxValue(Double(index + 1));
            }
        }
    }

    // A name as a variable: this, _root, _parent, locals, the timeline's variables and clips, the root's.
    bool LookupName(Frame& f, const GString& name, GFxValue* out) {
        if (name == "this") return *out = f.self ? ClipValue(f.self) : GFxValue(), true;
        if (name == "_root" || name == "_level0") return *out = ClipValue(v_.root), true;
        if (name == "_parent") return f.target->parent ? (*out = ClipValue(f.target->parent), true) : false;
        if (f.locals) {
            auto it = f.locals->find(name);
            if (it != f.locals->end()) return *out = it->second, true;
        }
        if (ClipMember(f.target, name, out)) return true;
        if (f.target != v_.root && ClipMember(v_.root, name, out)) return true;
        return false;
    }
    static bool IsPath(const GString& name) { return name.find_first_of("./:") != GString::npos; }
    // "a.b.c", "/a/b:c", "_root.a": the value the path names.
    GFxValue Resolve(Frame& f, const GString& pathIn) {
        GString path = pathIn;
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
        while (pos <= path.size()) {
            size_t dot = path.find('.', pos);
            GString part = path.substr(pos, dot == GString::npos ? GString::npos : dot - pos);
            pos = dot == GString::npos ? path.size() + 1 : dot + 1;
            if (part.empty()) continue;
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
    GFxValue GetVariable(Frame& f, const GString& name) {
        if (IsPath(name)) return Resolve(f, name);
        GFxValue out;
        LookupName(f, name, &out);
        return out;
    }
    void SetVariable(Frame& f, const GString& name, const GFxValue& value) {
        if (IsPath(name)) {
            size_t cut = name.find_last_of("./:");
            GFxValue owner = cut == 0 ? ClipValue(v_.root) : Resolve(f, name.substr(0, cut));
            SetMember(owner, name.substr(cut + 1), value);
            return;
        }
        if (f.locals) {
            auto it = f.locals->find(name);
            if (it != f.locals->end()) {
                it->second = value;
                return;
            }
        }
        SetClipVar(f.target, name, value);
    }
    DisplayObject* TargetClip(Frame& f, const GFxValue& target) {
        if (DisplayObject* c = AsClip(target)) return c;
        GString t = ToString(target);
        if (t.empty()) return f.target;
        return AsClip(Resolve(f, t));
    }

    // ---- Calls ----

    bool TimelineCall(DisplayObject* clip, const GString& method, const GFxValue* args, UInt n) {
        return TimelineMethod(v_, clip, method.c_str(), args, n);
    }
    GFxValue CallValue(const GFxValue& fn, DisplayObject* self, const GFxValue* args, UInt n) {
        GFxValue ret;
        if (AsFunction* f = AsFunc(fn)) Call(f, self, args, n, &ret);
        return ret;
    }
    GFxValue GlobalCall(Frame& f, const GString& name, const GFxValue* args, UInt n) {
        GFxValue fn = GetVariable(f, name);
        if (AsFunc(fn)) return CallValue(fn, f.self ? f.self : f.target, args, n);
        GFxValue a0 = n ? args[0] : GFxValue();
        if (name == "Number") return GFxValue(Double(ToNumber(a0)));
        if (name == "String") return Str(ToString(a0));
        if (name == "Boolean") return GFxValue(ToBool(a0));
        if (name == "isNaN") return GFxValue(std::isnan(ToNumber(a0)));
        if (name == "int") return GFxValue(Double(ToInt32(ToNumber(a0))));
        if (name == "parseInt" || name == "parseFloat") {
            GString s = ToString(a0);
            char* end = nullptr;
            double v = name == "parseInt" ? double(std::strtoll(s.c_str(), &end, n > 1 ? int(ToNumber(args[1])) : 10))
                                          : std::strtod(s.c_str(), &end);
            return GFxValue(Double(end == s.c_str() ? NAN : v));
        }
        TimelineCall(f.target, name, args, n);
        return GFxValue();
    }
    GFxValue MethodCall(const GFxValue& obj, const GString& method, const GFxValue* args, UInt n) {
        if (method.empty()) return CallValue(obj, nullptr, args, n);
        GFxValue fn = GetMember(obj, method);
        if (AsFunc(fn)) return CallValue(fn, AsClip(obj), args, n);
        if (DisplayObject* clip = AsClip(obj)) {
            TimelineCall(clip, method, args, n);
        } else if (AsObject* o = AsObj(obj)) {
            if (method == "push" && o->members.count("length")) {
                for (UInt i = 0; i < n; ++i)
                    SetMember(obj, NumberText(ToNumber(o->members["length"])), args[i]);
                return o->members["length"];
            }
        } else if (obj.IsString() && method == "toUpperCase") {
            GString s = ToString(obj);
            for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
            return Str(s);
        }
        return GFxValue();
    }
    GFxValue NewArray() {
        AsObject* o = new AsObject();
        o->members["length"] = GFxValue(0.0);
        GFxValue v = ObjectValue(o, GFxValue::VT_Array);
        o->Release();
        return v;
    }

private:
    Machine& m_;
    ViewImpl& v_;
    UInt32 version_;
};

// The stack pops undefined when code pops more than it pushed.
GFxValue Pop(Frame& f) {
    if (f.stack.empty()) return GFxValue();
    GFxValue v = f.stack.back();
    f.stack.pop_back();
    return v;
}

const char* const kPropertyNames[] = {"_x",     "_y",      "_xscale",       "_yscale", "_currentframe", "_totalframes",
                                      "_alpha", "_visible", "_width",       "_height", "_rotation",     "_target",
                                      "_framesloaded", "_name", "_droptarget", "_url",  "_highquality",  "_focusrect",
                                      "_soundbuftime", "_quality", "_xmouse", "_ymouse"};

void Interpreter::Call(AsFunction* fn, DisplayObject* self, const GFxValue* args, UInt n, GFxValue* ret) {
    if (m_.stopped) return;
    if (m_.depth >= 64) {
        m_.stopped = true;
        KitMessage("movie " + v_.fileKey + ": " + m_.what.c_str() + " stopped: calls nested more than 64 deep");
        return;
    }
    ++m_.depth;
    fn->AddRef();
    KMap<GString, GFxValue> locals;
    Frame f;
    f.target = fn->home ? fn->home : v_.root;
    f.original = f.target;
    f.self = self ? self : f.target;
    f.locals = &locals;
    f.regs.resize(fn->v2 ? std::max<UInt32>(fn->registerCount, 1) : 4);
    if (fn->v2) {
        UInt32 r = 1;
        auto preload = [&](UInt16 flag, const GFxValue& v) {
            if ((fn->flags & flag) && r < f.regs.size()) f.regs[r++] = v;
        };
        preload(0x01, ClipValue(f.self));
        GFxValue argsArray;
        if ((fn->flags & 0x04) || !(fn->flags & 0x08)) {
            argsArray = NewArray();
            for (UInt i = 0; i < n; ++i) SetMember(argsArray, NumberText(i), args[i]);
        }
        preload(0x04, argsArray);
        if (!(fn->flags & 0x08)) locals["arguments"] = argsArray;
        preload(0x10, GFxValue());
        preload(0x40, ClipValue(v_.root));
        preload(0x80, f.target->parent ? ClipValue(f.target->parent) : GFxValue());
        preload(0x100, GFxValue());
    }
    for (UInt i = 0; i < fn->params.size(); ++i) {
        GFxValue a = i < n ? args[i] : GFxValue();
        UByte reg = i < fn->paramRegisters.size() ? fn->paramRegisters[i] : 0;
        if (reg && reg < f.regs.size()) f.regs[reg] = a;
        else locals[fn->params[i]] = a;
    }
    f.pool = fn->pool;
    Run(f, fn->code, fn->length, ret);
    fn->Release();
    --m_.depth;
}

void Interpreter::Run(Frame& f, const UByte* code, UPInt length, GFxValue* ret) {
    UPInt pc = 0;
    while (pc < length && !m_.stopped) {
        if (m_.left == 0) {
            m_.stopped = true;
            KitMessage("movie " + v_.fileKey + ": " + m_.what.c_str() + " stopped after " +
                       std::to_string(kActionBudget) + " actions: it runs too long");
            return;
        }
        --m_.left;
        if (f.stack.size() > kMaxStack) {
            m_.stopped = true;
            KitMessage("movie " + v_.fileKey + ": " + m_.what.c_str() + " stopped: its stack holds more than " +
                       std::to_string(kMaxStack) + " values");
            return;
        }
        UByte op = code[pc++];
        if (op == 0) return;
        UPInt len = 0;
        if (op >= 0x80) {
            if (pc + 2 > length) return;
            len = code[pc] | (UPInt(code[pc + 1]) << 8);
            pc += 2;
            if (len > length - pc) return;
        }
        SwfFormat::Reader a(code + pc, len);
        UPInt next = pc + len;
        pc = next;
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
                GFxValue label = Str(a.String().c_str());
                TimelineMethod(v_, f.target, "gotoAndStop", &label, 1);
                break;
            }
            case 0x9F: {
                UByte flags = a.U8();
                UInt16 bias = (flags & 2) ? a.U16() : 0;
                GFxValue frame = Pop(f);
                if (frame.IsNumber()) frame = GFxValue(Double(frame.GetNumber() + bias));
                TimelineMethod(v_, f.target, (flags & 1) ? "gotoAndPlay" : "gotoAndStop", &frame, 1);
                break;
            }
            case 0x8B: {
                std::string t = a.String();
                f.target = t.empty() ? f.original : TargetClip(f, Str(t.c_str()));
                if (!f.target) f.target = f.original;
                break;
            }
            case 0x20: {
                GFxValue t = Pop(f);
                f.target = TargetClip(f, t);
                if (!f.target) f.target = f.original;
                break;
            }
            // Arithmetic and logic.
            case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x3F: {
                double y = ToNumber(Pop(f)), x = ToNumber(Pop(f));
                double r = op == 0x0A ? x + y : op == 0x0B ? x - y : op == 0x0C ? x * y : op == 0x0D ? x / y : std::fmod(x, y);
                f.stack.push_back(GFxValue(Double(r)));
                break;
            }
            case 0x0E: case 0x0F: {
                double y = ToNumber(Pop(f)), x = ToNumber(Pop(f));
                f.stack.push_back(GFxValue(op == 0x0E ? x == y : x < y));
                break;
            }
            case 0x10: case 0x11: {
                bool y = ToBool(Pop(f)), x = ToBool(Pop(f));
                f.stack.push_back(GFxValue(op == 0x10 ? (x && y) : (x || y)));
                break;
            }
            case 0x12: f.stack.push_back(GFxValue(!ToBool(Pop(f)))); break;
            case 0x18: f.stack.push_back(GFxValue(Double(std::trunc(ToNumber(Pop(f)))))); break;
            case 0x4A: f.stack.push_back(GFxValue(Double(ToNumber(Pop(f))))); break;
            case 0x4B: f.stack.push_back(Str(ToString(Pop(f)))); break;
            case 0x50: case 0x51: f.stack.push_back(GFxValue(Double(ToNumber(Pop(f)) + (op == 0x50 ? 1 : -1)))); break;
            case 0x47: {
                GFxValue y = Pop(f), x = Pop(f);
                bool text = x.IsString() || y.IsString() || AsObj(x) || AsObj(y) || AsClip(x) || AsClip(y);
                if (text) f.stack.push_back(Str(ToString(x) + ToString(y)));
                else f.stack.push_back(GFxValue(Double(ToNumber(x) + ToNumber(y))));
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
            // Strings.
            case 0x13: case 0x29: case 0x68: {
                GString y = ToString(Pop(f)), x = ToString(Pop(f));
                f.stack.push_back(GFxValue(op == 0x13 ? x == y : op == 0x29 ? x < y : x > y));
                break;
            }
            case 0x14: f.stack.push_back(GFxValue(Double(ToString(Pop(f)).size()))); break;
            case 0x21: {
                GString y = ToString(Pop(f)), x = ToString(Pop(f));
                f.stack.push_back(Str(x + y));
                break;
            }
            case 0x15: {
                double count = ToNumber(Pop(f)), index = ToNumber(Pop(f));
                GString s = ToString(Pop(f));
                double from = std::isnan(index) || index < 1 ? 0 : std::min(double(s.size()), index - 1);
                double n = std::isnan(count) || count < 0 ? double(s.size()) : count;
                f.stack.push_back(Str(s.substr(size_t(from), size_t(std::min(n, double(s.size()))))));
                break;
            }
            case 0x32: {
                GString s = ToString(Pop(f));
                f.stack.push_back(GFxValue(Double(s.empty() ? 0 : static_cast<unsigned char>(s[0]))));
                break;
            }
            case 0x33: {
                char s[2] = {char(ToInt32(ToNumber(Pop(f))) & 0xFF), 0};
                f.stack.push_back(Str(s));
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
                    case GFxValue::VT_DisplayObject: t = "movieclip"; break;
                    default: t = AsFunc(x) ? "function" : "object"; break;
                }
                f.stack.push_back(Str(t));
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
                UInt16 count = a.U16();
                f.pool.clear();
                for (UInt16 i = 0; i < count && !a.Bad(); ++i) f.pool.push_back(GString(a.String().c_str()));
                break;
            }
            case 0x96:
                while (a.Remaining() > 0 && !a.Bad() && f.stack.size() <= kMaxStack) {
                    UByte type = a.U8();
                    switch (type) {
                        case 0: f.stack.push_back(Str(a.String().c_str())); break;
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
                            f.stack.push_back(i < f.pool.size() ? Str(f.pool[i]) : GFxValue());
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
                if (target < 0 || UPInt(target) > length) return;
                pc = UPInt(target);
                break;
            }
            // Variables and members.
            case 0x1C: f.stack.push_back(GetVariable(f, ToString(Pop(f)))); break;
            case 0x1D: {
                GFxValue value = Pop(f);
                SetVariable(f, ToString(Pop(f)), value);
                break;
            }
            case 0x3C: {
                GFxValue value = Pop(f);
                GString name = ToString(Pop(f));
                if (f.locals) (*f.locals)[name] = value;
                else SetClipVar(f.target, name, value);
                break;
            }
            case 0x41: {
                GString name = ToString(Pop(f));
                if (f.locals) f.locals->emplace(name, GFxValue());
                else if (!v_.vars.count(VarKey(f.target, name))) SetClipVar(f.target, name, GFxValue());
                break;
            }
            case 0x3A: {
                GString name = ToString(Pop(f));
                GFxValue obj = Pop(f);
                bool done = false;
                if (AsObject* o = AsObj(obj)) done = o->members.erase(name) > 0;
                else if (DisplayObject* c = AsClip(obj)) done = v_.vars.erase(VarKey(c, name)) > 0;
                f.stack.push_back(GFxValue(done));
                break;
            }
            case 0x3B: {
                GString name = ToString(Pop(f));
                bool done = f.locals && f.locals->erase(name) > 0;
                if (!done) done = v_.vars.erase(VarKey(f.target, name)) > 0;
                f.stack.push_back(GFxValue(done));
                break;
            }
            case 0x4E: {
                GString name = ToString(Pop(f));
                GFxValue obj = Pop(f);
                f.stack.push_back(GetMember(obj, name));
                break;
            }
            case 0x4F: {
                GFxValue value = Pop(f);
                GString name = ToString(Pop(f));
                GFxValue obj = Pop(f);
                SetMember(obj, name, value);
                break;
            }
            case 0x22: {
                double index = ToNumber(Pop(f));
                DisplayObject* clip = TargetClip(f, Pop(f));
                GFxValue out;
                if (clip && index >= 0 && index < 22) ClipMember(clip, kPropertyNames[int(index)], &out);
                f.stack.push_back(out);
                break;
            }
            case 0x23: {
                GFxValue value = Pop(f);
                double index = ToNumber(Pop(f));
                DisplayObject* clip = TargetClip(f, Pop(f));
                if (clip && index >= 0 && index < 22) v_.SetProperty(clip, kPropertyNames[int(index)], value);
                break;
            }
            case 0x40:
            case 0x42:
            case 0x43: {
                GString ctor = op == 0x40 ? ToString(Pop(f)) : GString();
                double count = ToNumber(Pop(f));
                UInt32 n = std::isnan(count) || count < 0 ? 0 : UInt32(std::min(count, 65535.0));
                GFxValue obj;
                if (op == 0x43 || (op == 0x40 && ctor != "Array")) {
                    AsObject* o = new AsObject();
                    obj = ObjectValue(o, GFxValue::VT_Object);
                    o->Release();
                } else {
                    obj = NewArray();
                }
                for (UInt32 i = 0; i < n; ++i) {
                    GFxValue value = Pop(f);
                    if (op == 0x43) SetMember(obj, ToString(Pop(f)), value);
                    else if (op == 0x42 || n > 1) SetMember(obj, NumberText(i), value);
                    else if (value.IsNumber()) SetMember(obj, "length", value);  // new Array(n)
                }
                f.stack.push_back(obj);
                break;
            }
            // Functions.
            case 0x9B:
            case 0x8E: {
                AsFunction* fn = new AsFunction();
                fn->v2 = op == 0x8E;
                fn->name = GString(a.String().c_str());
                UInt16 params = a.U16();
                if (fn->v2) {
                    fn->registerCount = a.U8();
                    fn->flags = a.U16();
                }
                for (UInt16 i = 0; i < params && !a.Bad(); ++i) {
                    fn->paramRegisters.push_back(fn->v2 ? a.U8() : 0);
                    fn->params.push_back(GString(a.String().c_str()));
                }
                UInt16 size = a.U16();
                if (a.Bad() || size > length - next) {
                    fn->Release();
                    return;
                }
                fn->code = code + next;
                fn->length = size;
                fn->home = f.target;
                fn->home->AddRef();
                fn->pool = f.pool;
                GFxValue value = ObjectValue(fn, GFxValue::VT_Object);
                fn->Release();
                pc = next + size;
                if (fn->name.empty()) f.stack.push_back(value);
                else if (f.locals) (*f.locals)[fn->name] = value;
                else SetClipVar(f.target, fn->name, value);
                break;
            }
            case 0x3D: {
                GString name = ToString(Pop(f));
                double count = ToNumber(Pop(f));
                UInt32 n = std::isnan(count) || count < 0 ? 0 : UInt32(std::min<double>(count, f.stack.size()));
                KVector<GFxValue> args;
                for (UInt32 i = 0; i < n; ++i) args.push_back(Pop(f));
                f.stack.push_back(GlobalCall(f, name, args.data(), n));
                break;
            }
            case 0x52: {
                GFxValue method = Pop(f);
                GFxValue obj = Pop(f);
                double count = ToNumber(Pop(f));
                UInt32 n = std::isnan(count) || count < 0 ? 0 : UInt32(std::min<double>(count, f.stack.size()));
                KVector<GFxValue> args;
                for (UInt32 i = 0; i < n; ++i) args.push_back(Pop(f));
                GString name = method.IsUndefined() ? GString() : ToString(method);
                f.stack.push_back(MethodCall(obj, name, args.data(), n));
                break;
            }
            case 0x3E:
                if (ret) *ret = Pop(f);
                return;
            default: break;  // counted when the movie was read; skipped here
        }
    }
}

struct Entry {
    Machine* machine;
    bool owner;
    Entry(ViewImpl& view, const GString& what) : machine(gMachine), owner(false) {
        if (!machine || &machine->view != &view) {
            machine = new (GMemory::Alloc(sizeof(Machine))) Machine(view);
            machine->what = what;
            owner = true;
            saved = gMachine;
            gMachine = machine;
        }
    }
    ~Entry() {
        if (!owner) return;
        if (machine->fieldsDirty) machine->view.RefreshFields(machine->view.root);
        gMachine = saved;
        machine->~Machine();
        GMemory::Free(machine);
    }
    Machine* saved = nullptr;
};

}  // namespace

bool TimelineMethod(ViewImpl& v, DisplayObject* clip, const char* methodIn, const GFxValue* args, UInt numArgs) {
    if (!clip || !clip->timeline) return false;
    std::string method(methodIn);
    auto frameOf = [&](const GFxValue& a, UInt32* f) {
        if (a.IsNumber() && a.GetNumber() >= 1) {
            *f = UInt32(std::min(a.GetNumber(), 65535.0)) - 1;
            return true;
        }
        if (a.IsString()) {
            auto it = clip->timeline->labels.find(GString(a.GetString()));
            if (it != clip->timeline->labels.end()) {
                *f = it->second;
                return true;
            }
            double n = ParseNumber(a.GetString(), 7);
            if (n >= 1 && n < 65536) {
                *f = UInt32(n) - 1;
                return true;
            }
        }
        return false;
    };
    UInt32 frame = 0;
    if (method == "play") clip->playing = true;
    else if (method == "stop") clip->playing = false;
    else if (method == "nextFrame") v.GotoFrame(clip, clip->currentFrame + 1), clip->playing = false;
    else if (method == "prevFrame") {
        if (clip->currentFrame) v.GotoFrame(clip, clip->currentFrame - 1);
        clip->playing = false;
    } else if ((method == "gotoAndPlay" || method == "gotoAndStop") && numArgs >= 1 && args) {
        if (frameOf(args[0], &frame)) {
            v.GotoFrame(clip, frame);
            clip->playing = method == "gotoAndPlay";
        }
    } else {
        return false;
    }
    return true;
}

void RunFrameCode(ViewImpl& view, DisplayObject* clip, const UByte* code, UPInt length) {
    if (!length) return;
    Entry entry(view, GString(("frame " + std::to_string(clip->currentFrame + 1) + " of " + clip->Path()).c_str()));
    if (entry.machine->stopped) return;
    Interpreter in(*entry.machine);
    Frame f;
    f.target = f.original = f.self = clip;
    f.locals = nullptr;
    f.regs.resize(4);
    in.Run(f, code, length, nullptr);
}

bool CallFunction(ViewImpl& view, const GFxValue& fn, DisplayObject* self, const GFxValue* args, UInt numArgs,
                  GFxValue* result) {
    AsFunction* f = AsFunc(fn);
    if (!f) return false;
    Entry entry(view, f->name.empty() ? GString("a function") : f->name);
    GFxValue ret;
    if (!entry.machine->stopped) {
        // The caller's strings are its own: the function may keep them, so it gets kit copies.
        KVector<GFxValue> own;
        for (UInt i = 0; i < numArgs && args; ++i) {
            own.push_back(args[i]);
            if (args[i].IsString()) own.back().SetManagedString(args[i].GetString());
        }
        Interpreter in(*entry.machine);
        in.Call(f, self, own.data(), UInt(own.size()), &ret);
        if (entry.machine->stopped) ret.SetUndefined();
    }
    if (result) *result = ret;
    return true;
}

GFxValue FindFunction(ViewImpl& view, const std::string& path) {
    auto it = view.vars.find(GString(view.VarKey(path).c_str()));
    if (it == view.vars.end() || !AsFunc(it->second)) return GFxValue();
    return it->second;
}

}  // namespace GFxKitInternal
