#pragma once
#include <string>
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace Flow {

// One attribute of an XML element, kept as text.
class Attribute {
public:
    Attribute(const char* name, const char* value);

    std::string GetName() const { return name_; }
    std::string GetValue() const { return value_; }
    // Decimal floating-point number (leading white space skipped, reading stops at the first character that
    // does not fit, 0.0 when nothing fits); values beyond the float range give the infinity of their sign.
    f32 GetValueR32() const;
    // Decimal integer (optional sign, 0 when no digits), saturated to the signed 32-bit range and returned as
    // unsigned: "-1" gives 4294967295.
    u32 GetValueU32() const;
    // The same number's low 8 bits: "300" gives 44.
    u8 GetValueU8() const;
    // True exactly for "true".
    bool GetValueBool() const;

    // The signed 32-bit reading of a decimal text, saturated at the ends of the range.
    static s32 ParseInt(const char* text);

private:
    std::string name_;
    std::string value_;
};

// The attributes of one element in document order (duplicates kept).
class Attributes {
public:
    // The first attribute named exactly `name`: stores it in `*out` and returns true; otherwise false with
    // `*out` unchanged.
    bool Find(const char* name, Attribute** out);

    std::vector<Attribute> list;
};

}  // namespace Flow
