/*
 * Wraps a GFxValue behind a pointer so that users of ASValue deal in plain C++ types. Each ASValue
 * owns its own GFxValue: constructors and assignment allocate one and the destructor deletes it.
 * The getters do not convert between types; they give a neutral result when the held type does not
 * match.
 */
#include "Core/CrossPlat/Scaleform/ASValue.h"

#include <cmath>

#include "FlashKit/GFxValue.h"

namespace QZCore {
namespace Scaleform {

ASValue::ASValue() : value_(new GFxValue()) {}
ASValue::ASValue(float value) : value_(new GFxValue(Double(value))) {}
ASValue::ASValue(double value) : value_(new GFxValue(Double(value))) {}
ASValue::ASValue(int value) : value_(new GFxValue(Double(value))) {}
// Numbers are held as doubles, so where long has 64 bits, integers beyond 2^53 may be rounded.
ASValue::ASValue(long value) : value_(new GFxValue(Double(value))) {}
ASValue::ASValue(unsigned int value) : value_(new GFxValue(Double(value))) {}
ASValue::ASValue(unsigned long value) : value_(new GFxValue(Double(value))) {}
ASValue::ASValue(unsigned short value) : value_(new GFxValue(Double(value))) {}
ASValue::ASValue(bool value) : value_(new GFxValue(value)) {}
// Strings are copied into a string the player manages: a value built from a temporary stays sound.
ASValue::ASValue(const char* value) : value_(new GFxValue()) {
    // A null pointer is kept away from the copying call and goes to SetString instead.
    if (value) value_->SetManagedString(value);
    else value_->SetString(nullptr);
}
ASValue::ASValue(const std::string& value) : value_(new GFxValue()) { value_->SetManagedString(value.c_str()); }
// The kit value's copy takes the managed reference.
ASValue::ASValue(const GFxValue& value) : value_(new GFxValue(value)) {}
ASValue::ASValue(const ASValue& other) : value_(new GFxValue(*other.value_)) {}

ASValue& ASValue::operator=(const ASValue& other) {
    if (this == &other) return *this;
    // The copy is made before the old value is deleted, so a failed allocation leaves this object
    // unchanged.
    GFxValue* copy = new GFxValue(*other.value_);
    delete value_;
    value_ = copy;
    return *this;
}

ASValue::~ASValue() { delete value_; }

ASValue::Type ASValue::GetType() const {
    switch (value_->GetType()) {
        case GFxValue::VT_Undefined: return Undefined;
        case GFxValue::VT_Null: return Null;
        case GFxValue::VT_Boolean: return Boolean;
        case GFxValue::VT_Number: return Number;
        case GFxValue::VT_String: return String;
        default: return Other;
    }
}

// A number is not read as a truth value: holding 1.0 still gives false.
bool ASValue::GetBool() const { return value_->IsBool() ? value_->GetBool() : false; }

double ASValue::GetNumber() const { return value_->IsNumber() ? value_->GetNumber() : 0.0; }

float ASValue::GetFloat() const { return float(GetNumber()); }

s32 ASValue::GetInt() const {
    double d = GetNumber();
    // NaN and out-of-range doubles are handled first because converting them to an integer is
    // undefined. 3e9 gives 2147483647, and -2.7 is cut towards zero to -2.
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return 2147483647;
    // Written as a subtraction because 2147483648 does not fit a 32-bit int before the minus sign
    // is applied.
    if (d <= -2147483648.0) return -2147483647 - 1;
    return s32(d);
}

std::string ASValue::GetString() const {
    const char* s = value_->GetString();
    // A std::string cannot be built from a null pointer, so null becomes an empty string.
    return s ? std::string(s) : std::string();
}

}  // namespace Scaleform
}  // namespace QZCore
