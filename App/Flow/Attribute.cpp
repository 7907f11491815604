#include "App/Flow/Attribute.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace Flow {

Attribute::Attribute(const char* name, const char* value) : name_(name ? name : ""), value_(value ? value : "") {}

f32 Attribute::GetValueR32() const {
    const double value = std::strtod(value_.c_str(), nullptr);
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    return static_cast<f32>(value);
}

s32 Attribute::ParseInt(const char* text) {
    const char* p = text;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate as a magnitude, stopping once it is past the range, so long digit runs cannot overflow.
    const s64 limit = negative ? 2147483648LL : 2147483647LL;
    s64 magnitude = 0;
    while (*p >= '0' && *p <= '9') {
        if (magnitude <= limit) magnitude = magnitude * 10 + (*p - '0');
        ++p;
    }
    if (magnitude > limit) magnitude = limit;
    return static_cast<s32>(negative ? -magnitude : magnitude);
}

u32 Attribute::GetValueU32() const { return static_cast<u32>(ParseInt(value_.c_str())); }

u8 Attribute::GetValueU8() const { return static_cast<u8>(GetValueU32() & 0xFF); }

bool Attribute::GetValueBool() const { return value_ == "true"; }

bool Attributes::Find(const char* name, Attribute** out) {
    for (Attribute& attribute : list) {
        if (attribute.GetName() == name) {
            *out = &attribute;
            return true;
        }
    }
    return false;
}

}  // namespace Flow
