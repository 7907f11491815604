#pragma once
// One script value exchanged with Flash movies: arguments of Invoke and of the calls movies make to the
// game, values of SetVariable, return values. Strings are copied into a string the player manages, so a value
// made from a temporary stays sound; values the player manages (its strings and objects) hold a reference for
// as long as the ASValue lives. Values are made while the Flash player's system runs.
#include <string>

#include "Core/CrossPlat/Util/Types.h"

class GFxValue;

namespace QZCore {
namespace Scaleform {

class ASValue {
public:
    enum Type { Undefined = 0, Null = 1, Boolean = 2, Number = 3, String = 4, Other = 5 };

    ASValue();
    ASValue(float value);
    ASValue(double value);
    ASValue(int value);
    ASValue(long value);
    ASValue(unsigned int value);
    ASValue(unsigned long value);
    ASValue(unsigned short value);
    ASValue(bool value);
    ASValue(const char* value);
    ASValue(const std::string& value);
    ASValue(const GFxValue& value);
    ASValue(const ASValue& other);
    ASValue& operator=(const ASValue& other);
    ~ASValue();

    Type GetType() const;
    // The getters answer for a value of their own type; a value of another type gives false, 0, 0 or "".
    bool GetBool() const;
    float GetFloat() const;
    double GetNumber() const;
    // Truncated toward zero and clamped to the signed 32-bit range (not-a-number gives 0).
    s32 GetInt() const;
    std::string GetString() const;

    GFxValue& GetGFxValue() { return *value_; }
    const GFxValue& GetGFxValue() const { return *value_; }

private:
    GFxValue* value_;
};

}  // namespace Scaleform
}  // namespace QZCore
