#include "App/Flow/Attribute.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "Core/CrossPlat/Util/StringFunc.h"

namespace Flow {

Attribute::Attribute(const char* name, const char* value) : name_(name ? name : ""), value_(value ? value : "") {}

f32 Attribute::GetValueR32() const {
    const double value = std::strtod(value_.c_str(), nullptr);
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    return static_cast<f32>(value);
}

s32 Attribute::ParseInt(const char* text) { return QZCore::Util::Func::CStrToS32Saturated(text); }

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
