// Flash kit stand-in, the interpreter's values: the strings, objects and arrays code makes (charged to the
// view's script memory), and the conversions between values as the action model defines them.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FlashKit/ActionMachine.h"

namespace GFxKitInternal {

// ---- Strings the code makes ----------------------------------------------------------------------------------

namespace {

// A string made by the view's code: its first word the characters (as every managed string of the kit), its
// bytes charged to the view's script memory until the last value lets go.
struct ScriptString {
    const char* chars;
    std::atomic<SInt> refs;
    ScriptAccount* account;
    UPInt bytes;
};

class ScriptStrings : public GFxValue::ObjectInterface {
public:
    void ObjectAddRef(GFxValue* val, void* obj) override {
        if (obj && val->GetType() == GFxValue::VT_String)
            static_cast<ScriptString*>(obj)->refs.fetch_add(1, std::memory_order_relaxed);
        else
            GFxValue::ObjectInterface::ObjectAddRef(val, obj);
    }
    void ObjectRelease(GFxValue* val, void* obj) override {
        if (!obj || val->GetType() != GFxValue::VT_String) {
            GFxValue::ObjectInterface::ObjectRelease(val, obj);
            return;
        }
        ScriptString* s = static_cast<ScriptString*>(obj);
        if (s->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        s->account->Give(s->bytes);
        s->account->Release();
        s->~ScriptString();
        GMemory::Free(s);
    }
};
ScriptStrings gScriptStrings;

}  // namespace

GFxValue Interpreter::Str(const char* s, UPInt n) {
    GFxValue v;
    v.SetString("");
    UPInt bytes = sizeof(ScriptString) + n + 1;
    // Stopped: the code runs no further, the empty value is only passed along until then.
    if (!m_.Spend(kWorkPerString) || !m_.SpendBytes(n) || !m_.Take(bytes)) return v;
    MakeString(v, s, n, nullptr, 0, bytes);
    return v;
}

void Interpreter::MakeString(GFxValue& v, const char* a, UPInt na, const char* b, UPInt nb, UPInt bytes) {
    ScriptString* node = new (GMemory::Alloc(bytes)) ScriptString();
    char* text = reinterpret_cast<char*>(node + 1);
    std::memcpy(text, a, na);
    if (nb) std::memcpy(text + na, b, nb);
    text[na + nb] = 0;
    node->chars = text;
    node->refs.store(1);
    node->account = m_.state.account;
    node->account->AddRef();
    node->bytes = bytes;
    v.SetUndefined();
    v.pObjectInterface = &gScriptStrings;
    v.Type = GFxValue::ValueType(GFxValue::VT_String | GFxValue::VTC_ManagedBit);
    v.mValue.pData = node;
}

GFxValue Interpreter::Concat(const GFxValue& x, const GFxValue& y) {
    // Strings are read where they lie; other values as their text. The joined text is made once, in place, and
    // asked for before it is made, so that no text past the script memory is ever built.
    GString xt, yt;
    const char* a = Text(x, xt);
    const char* b = Text(y, yt);
    UPInt na = std::strlen(a), nb = std::strlen(b);
    GFxValue v;
    v.SetString("");
    UPInt bytes = sizeof(ScriptString) + na + nb + 1;
    if (!m_.Spend(kWorkPerString) || !m_.SpendBytes(na + nb) || !m_.Take(bytes)) return v;
    MakeString(v, a, na, b, nb, bytes);
    return v;
}

const char* Interpreter::Text(const GFxValue& v, GString& holder) {
    if (!v.IsString()) return (holder = ToString(v)).c_str();
    const char* s = v.GetString() ? v.GetString() : "";
    return s;
}

GString IndexText(UInt32 i) {
    char b[12];
    char* p = b + sizeof(b);
    *--p = 0;
    do {
        *--p = char('0' + i % 10);
        i /= 10;
    } while (i);
    return GString(p);
}

// ---- Objects -------------------------------------------------------------------------------------------------

ScriptNode::ScriptNode(ScriptAccount* a) : account(a) {
    account->AddRef();
    next = account->nodes;
    if (next) next->prev = this;
    account->nodes = this;
}

ScriptNode::~ScriptNode() {
    members.clear();
    if (prev) prev->next = next;
    else if (account->nodes == this) account->nodes = next;
    if (next) next->prev = prev;
    account->Give(charged);
    account->Release();
}

const GFxValue* ScriptNode::Find(const GString& name) const {
    if (account->running) account->running->SpendLookup(members.size(), name.size());
    auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
}

GFxValue* ScriptNode::Slot(const GString& name) {
    if (account->running) account->running->SpendLookup(members.size(), name.size());
    auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
}

bool ScriptNode::Put(const GString& name, const GFxValue& value, bool* made) {
    Machine* m = account->running;
    if (m) m->SpendLookup(members.size(), name.size());
    if (made) *made = false;
    auto it = members.find(name);
    if (it != members.end()) {
        it->second = value;
        return true;
    }
    // A member made: its node, and its name copied.
    if (m && !m->Spend(kWorkPerElement + UInt32(name.size() / kBytesPerWork))) return false;
    UPInt bytes = kMemberBytes + name.size();
    if (!account->Take(bytes)) return false;
    charged += bytes;
    members.emplace_hint(it, name, value);
    if (made) *made = true;
    return true;
}

bool ScriptNode::Erase(const GString& name) {
    if (account->running) account->running->SpendLookup(members.size(), name.size());
    auto it = members.find(name);
    if (it == members.end()) return false;
    UPInt bytes = kMemberBytes + name.size();
    account->Give(bytes);
    charged -= bytes < charged ? bytes : charged;
    // The value may hold the last reference to this node's owner: let go of it after the map changed.
    GFxValue value = it->second;
    members.erase(it);
    return true;
}

void ScriptNode::Clear() {
    KMap<GString, GFxValue> gone;
    gone.swap(members);
}

Scope::Scope(ScriptAccount* a, Scope* up) : ScriptNode(a), parent(up) {
    if (parent) parent->AddRef();
}

// Lets go of a reference held by a pointer, the pointer cleared first.
template <class T>
static void LetGo(T*& held) {
    T* p = held;
    held = nullptr;
    if (p) p->Release();
}

void Scope::Clear() {
    ScriptNode::Clear();
    LetGo(parent);
}

AsFunction::~AsFunction() {
    if (home) home->Release();
    if (pool) pool->Release();
    if (scope) scope->Release();
}

void AsFunction::Clear() {
    AsObject::Clear();
    LetGo(scope);
}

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

GFxValue Interpreter::NewObject() {
    if (!m_.Spend(kWorkPerObject) || !m_.Take(sizeof(AsObject))) return GFxValue();
    AsObject* o = new AsObject(m_.state.account);
    o->charged = sizeof(AsObject);
    GFxValue v = ObjectValue(o, GFxValue::VT_Object);
    o->Release();
    return v;
}

GFxValue Interpreter::NewArray() {
    GFxValue v = NewObject();
    if (AsObject* o = AsObj(v)) {
        v.Type = GFxValue::ValueType(GFxValue::VT_Array | GFxValue::VTC_ManagedBit);
        if (!o->Put("length", GFxValue(0.0))) m_.OutOfMemory();
    }
    return v;
}

// ---- Conversions ---------------------------------------------------------------------------------------------

GString NumberText(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    if (n == 0) return "0";
    // As "%.15g" writes it.
    char b[40];
    const std::to_chars_result r = std::to_chars(b, b + sizeof(b) - 1, n, std::chars_format::general, 15);
    *r.ptr = 0;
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

UPInt CharCount(const char* s, UPInt bytes) {
    UPInt n = 0;
    for (UPInt i = 0; i < bytes; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
    return n;
}

UPInt CharOffset(const char* s, UPInt bytes, UPInt index) {
    UPInt seen = 0;
    for (UPInt i = 0; i < bytes; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (seen++ == index) return i;
    }
    return bytes;
}

double Interpreter::ToNumber(const GFxValue& v) const {
    switch (v.GetType()) {
        case GFxValue::VT_Number: return v.GetNumber();
        case GFxValue::VT_Boolean: return v.GetBool() ? 1 : 0;
        case GFxValue::VT_String: {
            const char* s = v.GetString() ? v.GetString() : "";
            m_.SpendChars(std::strlen(s));
            return ParseNumber(s, version_);
        }
        case GFxValue::VT_Undefined:
        case GFxValue::VT_Null: return version_ >= 7 ? NAN : 0.0;
        default: return NAN;
    }
}

// Add, Equals and Less of SWF 4 convert both sides to numbers, and what is not a number counts as 0 (a text
// by the number it starts with).
double Interpreter::ToNumber4(const GFxValue& v) const {
    if (v.IsNumber() || v.IsBool()) return ToNumber(v);
    if (!v.IsString()) return 0;
    double n = ToNumber(v);
    if (!std::isnan(n)) return n;
    const char* s = v.GetString() ? v.GetString() : "";
    char* end = nullptr;
    n = std::strtod(s, &end);
    return end == s || std::isnan(n) ? 0 : n;
}

GString Interpreter::ToString(const GFxValue& v, UInt32 depth) {
    switch (v.GetType()) {
        case GFxValue::VT_Number: {
            const double n = v.GetNumber();
            // A whole number is written digit by digit; any other through the general conversion.
            if (n == std::trunc(n) && std::fabs(n) <= 4294967295.0) {
                m_.Spend(1);
                return n < 0 ? "-" + IndexText(UInt32(-n)) : IndexText(UInt32(n));
            }
            m_.Spend(kWorkPerNumberText);
            return NumberText(n);
        }
        case GFxValue::VT_Boolean: return v.GetBool() ? "true" : "false";
        case GFxValue::VT_String: {
            const char* s = v.GetString() ? v.GetString() : "";
            GString out(s);
            m_.SpendBytes(out.size());
            return out;
        }
        case GFxValue::VT_Null: return "null";
        case GFxValue::VT_Undefined: return version_ >= 7 ? "undefined" : "";
        case GFxValue::VT_DisplayObject: return AsClip(v) ? ClipTarget(AsClip(v)) : "";
        case GFxValue::VT_Array: {
            // The elements as text joined by commas, each element's work and bytes counted.
            AsObject* o = AsObj(v);
            if (!o || depth >= kMaxTextDepth) return "";
            const GFxValue* lengthValue = o->Find("length");
            double length = lengthValue ? ToNumber(*lengthValue) : 0;
            GString text;
            for (double i = 0; i < length && !m_.stopped; ++i) {
                if (!m_.Spend(kWorkPerJoined)) break;
                if (i > 0) text += ',';
                const GFxValue* e = o->Find(i < 4294967295.0 ? IndexText(UInt32(i)) : NumberText(i));
                if (e) text += ToString(*e, depth + 1);
                else if (version_ >= 7) text += "undefined";
                if (!m_.state.account->HasRoom(text.size() + sizeof(ScriptString))) {
                    m_.OutOfMemory();
                    break;
                }
            }
            return m_.stopped ? GString() : text;
        }
        default: return AsFunc(v) ? "[type Function]" : "[object Object]";
    }
}

bool Interpreter::ToBool(const GFxValue& v) const {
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

SInt32 Interpreter::ToInt32(double d) {
    if (!std::isfinite(d)) return 0;
    double t = std::fmod(std::trunc(d), 4294967296.0);
    if (t < 0) t += 4294967296.0;
    return SInt32(UInt32(t));
}

bool Interpreter::LooseEquals(const GFxValue& a, const GFxValue& b) {
    GFxValue::ValueType ta = a.GetType(), tb = b.GetType();
    bool nullishA = ta == GFxValue::VT_Undefined || ta == GFxValue::VT_Null;
    bool nullishB = tb == GFxValue::VT_Undefined || tb == GFxValue::VT_Null;
    if (nullishA || nullishB) return nullishA && nullishB;
    if (ta == tb) {
        if (ta == GFxValue::VT_String) m_.SpendBytes(std::strlen(a.GetString() ? a.GetString() : ""));
        return StrictEquals(a, b);
    }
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

bool Interpreter::StrictEquals(const GFxValue& a, const GFxValue& b) {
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
GFxValue Interpreter::Less(const GFxValue& a, const GFxValue& b) {
    if (a.IsString() && b.IsString()) {
        const char* x = a.GetString() ? a.GetString() : "";
        m_.SpendBytes(std::strlen(x));
        return GFxValue(std::strcmp(x, b.GetString() ? b.GetString() : "") < 0);
    }
    double x = ToNumber(a), y = ToNumber(b);
    if (std::isnan(x) || std::isnan(y)) return GFxValue();
    return GFxValue(x < y);
}

GFxValue Interpreter::Truth(bool b) const { return version_ >= 5 ? GFxValue(b) : GFxValue(b ? 1.0 : 0.0); }

// parseInt: leading blanks, a sign, "0x" for hexadecimal and a leading "0" before a digit for octal when no radix
// says otherwise ("0777" is 511); NaN without a digit.
GFxValue Interpreter::ParseInt(const GString& text, const GFxValue* radixValue) {
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    double r = radixValue && !radixValue->IsUndefined() ? ToNumber(*radixValue) : 0;
    int radix = std::isfinite(r) ? int(std::trunc(std::fmod(r, 1e9))) : 0;
    if (radix != 0 && (radix < 2 || radix > 36)) return GFxValue(Double(NAN));
    if ((radix == 0 || radix == 16) && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s += 2;
        radix = 16;
    }
    if (radix == 0) radix = s[0] == '0' && s[1] >= '0' && s[1] <= '9' ? 8 : 10;
    double value = 0;
    bool any = false;
    m_.SpendChars(2 * std::strlen(s));
    for (; *s; ++s) {
        int d = *s >= '0' && *s <= '9' ? *s - '0' : *s >= 'a' && *s <= 'z' ? *s - 'a' + 10 : *s >= 'A' && *s <= 'Z' ? *s - 'A' + 10 : 99;
        if (d >= radix) break;
        value = value * radix + d;
        any = true;
    }
    if (!any) return GFxValue(Double(NAN));
    return GFxValue(Double(negative ? -value : value));
}

GFxValue Pop(Frame& f) { return f.stack.Pop(); }

const char* const kPropertyNames[22] = {"_x",     "_y",      "_xscale",       "_yscale", "_currentframe", "_totalframes",
                                        "_alpha", "_visible", "_width",       "_height", "_rotation",     "_target",
                                        "_framesloaded", "_name", "_droptarget", "_url",  "_highquality",  "_focusrect",
                                        "_soundbuftime", "_quality", "_xmouse", "_ymouse"};

}  // namespace GFxKitInternal
