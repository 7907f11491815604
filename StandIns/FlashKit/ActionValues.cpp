// Flash kit stand-in, the interpreter's values: the strings, objects and arrays code makes (charged to the
// view's script memory), and the conversions between values as the action model defines them.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FlashKit/ActionMachine.h"

namespace GFxKitInternal {

// ---- Strings the code makes ----------------------------------------------------------------------------------

namespace {

class ScriptStrings : public GFxValue::ObjectInterface {
public:
    void StringEnded(GFxValue::StringHead* node) override {
        ScriptString* s = static_cast<ScriptString*>(node);
        s->account->Give(s->charged);
        s->account->Release();
        s->~ScriptString();
        GMemory::Free(s);
    }
};
ScriptStrings gScriptStringsInterface;

}  // namespace

GFxValue::ObjectInterface* const gScriptStrings = &gScriptStringsInterface;

GFxValue Interpreter::Str(const char* s, UPInt n) {
    GFxValue v;
    v.SetString("");
    UPInt bytes = sizeof(ScriptString) + n + 1;
    // Stopped: the code runs no further, the empty value is only passed along until then.
    if (!m_.Spend(kWorkPerString) || !m_.SpendBytes(n) || !m_.Take(bytes)) return v;
    MakeString(v, s, n, nullptr, 0, bytes);
    return v;
}

GFxValue Interpreter::Literal(const UByte* at, UPInt bytes) {
    ScriptState& state = m_.state;
    const char* text = reinterpret_cast<const char*>(at);
    const UPInt hash = TextHashOf(text, bytes);
    ScriptState::RecentLiteral& recent = state.recentLiterals[hash % ScriptState::kRecentLiterals];
    // Looked up, not made.
    if (const GFxValue* v = RecentText(text, bytes, hash)) {
        m_.Spend(1);
        return *v;
    }
    GString key(text, bytes);
    auto known = state.literals.find(key);
    if (known != state.literals.end()) {
        m_.Spend(1);
        recent.hash = hash;
        recent.bytes = bytes;
        recent.value = known->second;
        recent.chars = recent.value.GetString();
        return known->second;
    }
    GFxValue v = Str(text, bytes);
    // Kept for the next push of this text (when the script memory has room for its place).
    if (!m_.stopped && state.account->Take(kMemberBytes + bytes)) {
        state.literalsCharged += kMemberBytes + bytes;
        state.literals.emplace(std::move(key), v);
        recent.hash = hash;
        recent.bytes = bytes;
        recent.value = v;
        recent.chars = recent.value.GetString();
    }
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
    node->bytes = na + nb;
    node->property = na + nb > 1 && text[0] == '_' ? PropertyOf(text, na + nb, names_) : kNoProperty;
    node->account = m_.state.account;
    node->account->AddRef();
    node->charged = bytes;
    v.SetUndefined();
    v.pObjectInterface = gScriptStrings;
    v.Type = GFxValue::ValueType(GFxValue::VT_String | GFxValue::VTC_ManagedBit);
    v.mValue.pData = node;
}

GFxValue Interpreter::Concat(const GFxValue& x, const GFxValue& y) {
    // Strings are read where they lie; other values as their text. The joined text is made once, in place, and
    // asked for before it is made, so that no text past the script memory is ever built.
    GString xt, yt;
    UPInt na = 0, nb = 0;
    const char* a = Text(x, xt, &na);
    const char* b = Text(y, yt, &nb);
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

const char* Interpreter::Text(const GFxValue& v, GString& holder, UPInt* bytes) {
    if (!v.IsString()) {
        holder = ToString(v);
        *bytes = holder.size();
        return holder.c_str();
    }
    *bytes = TextBytes(v);
    return v.GetString() ? v.GetString() : "";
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

ScriptNode::ScriptNode(ScriptAccount* a) : members(NameOrder{a->names}), account(a) {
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
    if (account->running) account->running->SpendNameLookup(members.size(), name);
    if (Member* known = Cached(name)) return &known->value;
    auto it = members.find(name);
    if (it == members.end()) return nullptr;
    last = const_cast<std::pair<const GString, Member>*>(&*it);
    return &it->second.value;
}

Member* ScriptNode::FindMember(const GString& name) {
    if (account->running) account->running->SpendNameLookup(members.size(), name);
    if (Member* known = Cached(name)) return known;
    auto it = members.find(name);
    if (it == members.end()) return nullptr;
    last = &*it;
    return &it->second;
}

bool ScriptNode::Put(const GString& name, const GFxValue& value, UInt16 flags, bool* madeNew) {
    Machine* m = account->running;
    if (m) m->SpendNameLookup(members.size(), name);
    if (madeNew) *madeNew = false;
    if (Member* known = Cached(name)) {
        ++account->changes;
        known->value = value;
        return true;
    }
    auto it = members.find(name);
    ++account->changes;
    if (it != members.end()) {
        last = &*it;
        it->second.value = value;
        return true;
    }
    // A member made: its node, and its name copied.
    if (m && !m->Spend(kWorkPerElement + UInt32(name.size() / kBytesPerWork))) return false;
    UPInt bytes = kMemberBytes + name.size();
    if (!account->Take(bytes)) return false;
    charged += bytes;
    auto placed = members.emplace_hint(it, name, Member());
    last = &*placed;
    Member& member = placed->second;
    member.value = value;
    member.order = made++;
    member.flags = flags;
    if (madeNew) *madeNew = true;
    return true;
}

bool ScriptNode::Erase(const GString& name) {
    if (account->running) account->running->SpendNameLookup(members.size(), name);
    auto it = members.find(name);
    if (it == members.end()) return false;
    UPInt bytes = kMemberBytes + name.size();
    ++account->changes;
    account->Give(bytes);
    charged -= bytes < charged ? bytes : charged;
    // The value may hold the last reference to this node's owner: let go of it after the map changed.
    GFxValue value = it->second.value;
    last = nullptr;
    members.erase(it);
    return true;
}

void ScriptNode::Clear() {
    NameMap<Member> gone(members.key_comp());
    last = nullptr;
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

AsObject::~AsObject() {
    if (proto) proto->Release();
    if (interfaces) interfaces->Release();
    if (nativeFlags) GMemory::Free(nativeFlags);  // its bytes are among those charged
}

void AsObject::Clear() {
    ScriptNode::Clear();
    LetGo(proto);
    LetGo(interfaces);
    GFxValue gone = primitive;
    primitive.SetUndefined();
}

void AsAccessor::Clear() {
    AsObject::Clear();
    GFxValue g = getter, s = setter;
    getter.SetUndefined();
    setter.SetUndefined();
}

void AsSuper::Clear() {
    AsObject::Clear();
    GFxValue a = self, b = constructor;
    self.SetUndefined();
    constructor.SetUndefined();
}

void AsArguments::Clear() {
    AsObject::Clear();
    GFxValue a = callee, b = caller;
    callee.SetUndefined();
    caller.SetUndefined();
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
GFxValue ObjectValue(AsObject* obj) { return ObjectValue(obj, obj->isArray ? GFxValue::VT_Array : GFxValue::VT_Object); }
GFxValue ClipValue(DisplayObject* clip) { return ObjectValue(static_cast<GRefCountBase*>(clip), GFxValue::VT_DisplayObject); }

AsObject* AsObj(const GFxValue& v) {
    if ((v.GetType() != GFxValue::VT_Object && v.GetType() != GFxValue::VT_Array) || !v.mValue.pData) return nullptr;
    return static_cast<AsObject*>(static_cast<GRefCountBase*>(v.mValue.pData));
}
AsFunction* AsFunc(const GFxValue& v) {
    AsObject* o = AsObj(v);
    return o && o->kind == AsObject::Function ? static_cast<AsFunction*>(o) : nullptr;
}
AsObject* AsCallable(const GFxValue& v) {
    AsObject* o = AsObj(v);
    return o && o->IsFunction() ? o : nullptr;
}

GFxValue Interpreter::NewObjectOf(BuiltinClass c) {
    AsObject* o = MakeNode<AsObject>(Prototype(c));
    if (!o) return GFxValue();
    o->isArray = c == kArrayClass;
    GFxValue v = ObjectValue(o);
    o->Release();
    if (o->isArray && !o->Put("length", GFxValue(0.0), kDontEnum | kDontDelete)) m_.OutOfMemory();
    return v;
}

GFxValue Interpreter::NewObject() { return NewObjectOf(kObjectClass); }
GFxValue Interpreter::NewArray() { return NewObjectOf(kArrayClass); }

GFxValue Interpreter::NewArrayOf(const GFxValue* items, UInt n) {
    GFxValue a = NewArray();
    for (UInt i = 0; i < n && !m_.stopped; ++i) SetMember(a, IndexText(i), items[i]);
    return a;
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

// A text as a number, as the language's conversion reads one (ECMA-262's StringNumericLiteral): blanks around a
// decimal number (a sign, digits, a point, more digits, an exponent), "Infinity" with its sign, or "0x" and
// hexadecimal digits; anything else is NaN ("100ABC", "inf", "1e"). An empty text is 0, NaN from SWF 7.
double ParseNumber(const char* s, UInt32 version) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (blank(*s)) ++s;
    if (!*s) return version >= 7 ? NAN : 0.0;
    char* end = nullptr;
    double v;
    const char* digits = *s == '+' || *s == '-' ? s + 1 : s;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && std::isxdigit(static_cast<unsigned char>(s[2]))) {
        v = double(std::strtoull(s + 2, &end, 16));
    } else if (std::strncmp(digits, "Infinity", 8) == 0) {
        v = *s == '-' ? -HUGE_VAL : HUGE_VAL;
        end = const_cast<char*>(digits + 8);
    } else if ((*digits >= '0' && *digits <= '9' && !(digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) ||
               (*digits == '.' && digits[1] >= '0' && digits[1] <= '9')) {
        // A decimal number: the runtime's conversion reads no more than one (its other forms, "inf", "nan" and
        // hexadecimal ones, start with no digit or with "0x").
        v = std::strtod(s, &end);
    } else {
        return NAN;
    }
    while (blank(*end)) ++end;
    return *end ? NAN : v;
}

GString ClipTarget(const DisplayObject* clip) {
    std::string p = clip->Path();
    // The root's path starts "_root"; a level's clip is named for its level already.
    if (p.compare(0, 5, "_root") == 0) p = "_level0" + p.substr(5);
    return GString(p.c_str());
}

GString ClipSlashTarget(const DisplayObject* clip) {
    // Each name under the level's clip after a slash; level 0's clip is "/" itself, another level's its name.
    std::string p;
    const DisplayObject* c = clip;
    for (; c->parent; c = c->parent) p = "/" + std::string(c->name.c_str()) + p;
    if (!c->name.empty()) p = c->name.c_str() + p;
    return GString(p.empty() ? "/" : p.c_str());
}

namespace {
// The UTF-8 continuation bytes (10xxxxxx) among the eight of `w`: bit 7 set and bit 6 clear in each byte.
inline UPInt Continuations(const char* s) {
    std::uint64_t w;
    std::memcpy(&w, s, sizeof w);
    // One bit a byte, summed by a multiply into the top byte (a processor without a population count
    // instruction would call a library routine for each word).
    const std::uint64_t ones = (w & ~(w << 1) & 0x8080808080808080ull) >> 7;
    return UPInt((ones * 0x0101010101010101ull) >> 56);
}
}  // namespace

UPInt CharCount(const char* s, UPInt bytes) {
    // Eight bytes at a time, then the rest one by one.
    UPInt n = 0, i = 0;
    for (; i + 8 <= bytes; i += 8) n += 8 - Continuations(s + i);
    for (; i < bytes; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
    return n;
}

UInt32 DecodeChar(const char* s, UPInt bytes, UPInt at, UPInt* taken) {
    UInt32 c = static_cast<unsigned char>(s[at]);
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= 0x3F >> more;
    UPInt n = 1;
    for (int k = 1; k <= more && at + n < bytes && (static_cast<unsigned char>(s[at + n]) & 0xC0) == 0x80; ++k, ++n)
        c = (c << 6) | (static_cast<unsigned char>(s[at + n]) & 0x3F);
    *taken = n;
    return c;
}

UPInt EncodeChar(UInt32 c, char s[4]) {
    UPInt n = 0;
    if (c < 0x80) {
        s[n++] = char(c);
    } else if (c < 0x800) {
        s[n++] = char(0xC0 | (c >> 6));
        s[n++] = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s[n++] = char(0xE0 | (c >> 12));
        s[n++] = char(0x80 | ((c >> 6) & 0x3F));
        s[n++] = char(0x80 | (c & 0x3F));
    } else {
        s[n++] = char(0xF0 | ((c >> 18) & 0x07));
        s[n++] = char(0x80 | ((c >> 12) & 0x3F));
        s[n++] = char(0x80 | ((c >> 6) & 0x3F));
        s[n++] = char(0x80 | (c & 0x3F));
    }
    return n;
}

UPInt CharOffset(const char* s, UPInt bytes, UPInt index) {
    // Whole words of eight bytes passed while the character sought starts beyond them, then byte by byte.
    UPInt seen = 0, i = 0;
    for (; i + 8 <= bytes; i += 8) {
        const UPInt starts = 8 - Continuations(s + i);
        if (seen + starts > index) break;
        seen += starts;
    }
    for (; i < bytes; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (seen++ == index) return i;
    }
    return bytes;
}

double Interpreter::ToNumber(const GFxValue& v) {
    switch (v.GetType()) {
        case GFxValue::VT_Number: return v.GetNumber();
        case GFxValue::VT_Boolean: return v.GetBool() ? 1 : 0;
        case GFxValue::VT_String: {
            const char* s = v.GetString() ? v.GetString() : "";
            // Its bytes, read by the runtime's conversion (about twice as fast as one by one).
            if (!m_.SpendChars(TextBytes(v) / 2)) return NAN;
            return ParseNumber(s, version_);
        }
        case GFxValue::VT_Undefined:
        case GFxValue::VT_Null: return version_ >= 7 ? NAN : 0.0;
        case GFxValue::VT_Object:
        case GFxValue::VT_Array: {
            // Its valueOf (a Number object's number), else its text as a number.
            GFxValue p = ToPrimitive(v, false);
            return AsObj(p) ? NAN : ToNumber(p);
        }
        default: return NAN;
    }
}

// The SWF 4 actions (Add, Subtract, Multiply, Divide, Equals, Less) take both sides as numbers. The format: "Converts
// A and B to floating-point; non-numeric values evaluate to 0." So a version 4 movie has it, a text by the number it
// is whole ("100ABC" is no number: 0). From SWF 5, where + and == became the language's own, the player takes them
// as the language's Number() would ("the Number function is inserted around all operands to these operators", as
// the language's reference says of Flash 4 files opened later): what is no number is NaN.
double Interpreter::Number4(const GFxValue& v) {
    if (version_ >= 5) return ToNumber(v);
    if (!v.IsNumber() && !v.IsBool() && !v.IsString()) return 0;
    const double n = ToNumber(v);
    return std::isnan(n) && !v.IsNumber() ? 0 : n;
}

// The stop of a value whose text or plain value asks for itself (an array holding itself, a toString of this).
static std::string TooDeepConversions() {
    return "texts or plain values of objects asked inside each other more than " + std::to_string(kMaxTextDepth) + " deep";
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
            // Paid for before it is copied: a stopped entry's text is empty.
            const UPInt n = TextBytes(v);
            if (!m_.SpendBytes(n)) return GString();
            return GString(v.GetString() ? v.GetString() : "", n);
        }
        case GFxValue::VT_Null: return "null";
        case GFxValue::VT_Undefined: return version_ >= 7 ? "undefined" : "";
        case GFxValue::VT_DisplayObject: return AsClip(v) ? ClipTarget(AsClip(v)) : "";
        case GFxValue::VT_Array:
        case GFxValue::VT_Object: {
            // Its toString (an array's joins its elements by commas, each element's work and bytes counted).
            if (!AsObj(v)) return "";
            if (depth >= kMaxTextDepth) {
                m_.Stop(TooDeepConversions());
                return "";
            }
            GFxValue p = ToPrimitive(v, true);
            if (AsObj(p)) return AsCallable(p) ? "[type Function]" : "[object Object]";
            return ToString(p, depth + 1);
        }
        default: return "";
    }
}

GFxValue Interpreter::ToPrimitive(const GFxValue& value, bool text) {
    const GFxValue v = value;  // the code its methods run may let go of where the value lay
    AsObject* o = AsObj(v);
    if (!o) return v;
    if (!o->primitive.IsUndefined()) return o->primitive;
    if (m_.converting >= kMaxTextDepth) m_.Stop(TooDeepConversions());
    if (m_.Halted()) return GFxValue("");
    ++m_.converting;
    GFxValue out = v;
    for (int pass = 0; pass < 2 && !m_.Halted(); ++pass) {
        // A text is asked of toString first; a number of valueOf first (which gives an object itself).
        const char* name = (pass == 0) == text ? "toString" : "valueOf";
        Found found;
        if (!FindMember(v, name, &found)) continue;
        found.holder->AddRef();  // the method's home, kept while a getter's code runs
        GFxValue fn = FoundValue(v, found);
        GFxValue r = AsCallable(fn) ? CallValue(fn, v, nullptr, 0, found.holder) : v;
        found.holder->Release();
        if (!AsObj(r)) {
            out = r;
            break;
        }
    }
    --m_.converting;
    return m_.Halted() ? GFxValue("") : out;
}

bool Interpreter::ToBool(const GFxValue& v) {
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
        if (ta == GFxValue::VT_String) {
            const UPInt na = TextBytes(a);
            return m_.SpendBytes(na) && na == TextBytes(b) && StrictEquals(a, b);
        }
        return StrictEquals(a, b);
    }
    bool objA = a.mValue.pData && (ta == GFxValue::VT_Object || ta == GFxValue::VT_DisplayObject || ta == GFxValue::VT_Array);
    bool objB = b.mValue.pData && (tb == GFxValue::VT_Object || tb == GFxValue::VT_DisplayObject || tb == GFxValue::VT_Array);
    if (objA || objB) {
        if (objA && objB) return a.mValue.pData == b.mValue.pData;
        // An object against a plain value: compared as its plain value (a clip as its text).
        GFxValue x = ta == GFxValue::VT_DisplayObject ? Str(ToString(a)) : ToPrimitive(a, false);
        GFxValue y = tb == GFxValue::VT_DisplayObject ? Str(ToString(b)) : ToPrimitive(b, false);
        if (AsObj(x) || AsObj(y) || m_.Halted()) return false;
        return LooseEquals(x, y);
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
        case GFxValue::VT_String: {
            const UPInt n = TextBytes(a);
            return n == TextBytes(b) && std::memcmp(a.GetString() ? a.GetString() : "", b.GetString() ? b.GetString() : "", n) == 0;
        }
        case GFxValue::VT_DisplayObject: {
            // Two references to clips are the same when they lead to the same clip: one kept of a clip that went
            // leads to the clip that stands at its path now.
            if (a.mValue.pData == b.mValue.pData) return true;
            const DisplayObject* x = AsClip(a);
            return x && x == AsClip(b);
        }
        default: return a.mValue.pData == b.mValue.pData;
    }
}

// a < b as the language compares (ECMA-262's abstract relational comparison): each side as a plain value (an
// object's valueOf, then its toString; a clip is its path), then two texts by their characters, anything else as
// numbers; undefined for NaN.
GFxValue Interpreter::Less(const GFxValue& left, const GFxValue& right) {
    const GFxValue a = AsClip(left) ? Str(ToString(left)) : ToPrimitive(left, false);
    const GFxValue b = AsClip(right) ? Str(ToString(right)) : ToPrimitive(right, false);
    if (m_.Halted()) return GFxValue();
    if (a.IsString() && b.IsString()) {
        const char* x = a.GetString() ? a.GetString() : "";
        if (!m_.SpendBytes(TextBytes(a))) return GFxValue();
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
    // Its blanks and digits read one by one, paid before: an entry that cannot pay reads none.
    if (!m_.SpendChars(2 * text.size())) return GFxValue(Double(NAN));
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
    for (; *s; ++s) {
        int d = *s >= '0' && *s <= '9' ? *s - '0' : *s >= 'a' && *s <= 'z' ? *s - 'a' + 10 : *s >= 'A' && *s <= 'Z' ? *s - 'A' + 10 : 99;
        if (d >= radix) break;
        value = value * radix + d;
        any = true;
    }
    if (!any) return GFxValue(Double(NAN));
    return GFxValue(Double(negative ? -value : value));
}



}  // namespace GFxKitInternal
