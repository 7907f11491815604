#pragma once
// Flash player kit stand-in: one script value. Plain values (undefined, null, booleans, numbers, strings that
// point at the caller's characters) need nothing; managed values (bit 0x40 of the type: strings and display
// objects the kit owns) hold a reference through their object interface, taken on copy and given back on
// destruction.
#include "FlashKit/GMemory.h"
#include "FlashKit/GTypes.h"

class GFxValue {
public:
    enum ValueTypeControl { VTC_ManagedBit = 0x40, VTC_TypeMask = 0x0F };
    enum ValueType {
        VT_Undefined = 0,
        VT_Null = 1,
        VT_Boolean = 2,
        VT_Number = 3,
        VT_String = 4,
        VT_StringW = 5,
        VT_Object = 6,
        VT_Array = 7,
        VT_DisplayObject = 8,
        VT_ConvertBoolean = VTC_ManagedBit | VT_Boolean,
    };

    // What every managed string starts with: its characters, the count of the values that hold it and its bytes
    // (the zero after them not counted). A managed value that is no string refers to a counted object.
    struct StringHead {
        const char* chars;
        std::atomic<SInt> refs;
        UPInt bytes;
    };

    // What a managed value refers to: a kit string node (a StringHead) or a counted object (a display object of a
    // view, an object of its code). The counts are taken and given back in place, by the value; the interface is
    // asked only once a string's last value lets go.
    class ObjectInterface {
    public:
        virtual ~ObjectInterface() {}
        // A string no value holds any more: its block given back.
        virtual void StringEnded(StringHead* node);
        // The 3D matrix of a display object (identity when it has none); false when obj is not one.
        virtual bool GetMatrix3D(void* obj, GMatrix3D* out) const;
    };

    union ValueUnion {
        Double NValue;
        bool BValue;
        const char* pString;
        const char** pStringManaged;
        void* pData;
    };

    GFxValue() : pObjectInterface(nullptr), Type(VT_Undefined) { mValue.pData = nullptr; }
    GFxValue(ValueType t) : pObjectInterface(nullptr), Type(t) { mValue.pData = nullptr; }
    GFxValue(Double v) : pObjectInterface(nullptr), Type(VT_Number) { mValue.NValue = v; }
    GFxValue(bool v) : pObjectInterface(nullptr), Type(VT_Boolean) {
        mValue.pData = nullptr;
        mValue.BValue = v;
    }
    GFxValue(const char* s) : pObjectInterface(nullptr), Type(VT_String) { mValue.pString = s; }
    GFxValue(const GFxValue& o) : pObjectInterface(o.pObjectInterface), Type(o.Type), mValue(o.mValue) {
        if (IsManagedValue()) AcquireManagedValue();
    }
    // Made in place wherever a value ends: most hold nothing to give back, and that is told by a test of the type.
    inline __attribute__((always_inline)) ~GFxValue() {
        if (IsManagedValue()) ReleaseManagedValue();
    }
    GFxValue& operator=(const GFxValue& o) {
        if (this == &o) return *this;
        if (o.IsManagedValue()) const_cast<GFxValue&>(o).AcquireManagedValue();
        if (IsManagedValue()) ReleaseManagedValue();
        pObjectInterface = o.pObjectInterface;
        Type = o.Type;
        mValue = o.mValue;
        return *this;
    }

    ValueType GetType() const { return ValueType(Type & VTC_TypeMask); }
    inline __attribute__((always_inline)) bool IsManagedValue() const {
        return (Type & VTC_ManagedBit) != 0 && pObjectInterface != nullptr;
    }
    bool IsUndefined() const { return GetType() == VT_Undefined; }
    bool IsNull() const { return GetType() == VT_Null; }
    bool IsBool() const { return GetType() == VT_Boolean; }
    bool IsNumber() const { return GetType() == VT_Number; }
    bool IsString() const { return GetType() == VT_String; }
    bool IsDisplayObject() const { return GetType() == VT_DisplayObject; }
    bool GetBool() const { return mValue.BValue; }
    Double GetNumber() const { return mValue.NValue; }
    // The characters of a string value (plain or managed); null for other types.
    const char* GetString() const {
        if (GetType() != VT_String) return nullptr;
        return (Type & VTC_ManagedBit) ? (mValue.pStringManaged ? *mValue.pStringManaged : nullptr) : mValue.pString;
    }
    void SetUndefined() { *this = GFxValue(); }
    void SetNumber(Double v) { *this = GFxValue(v); }
    void SetBoolean(bool v) { *this = GFxValue(v); }
    void SetString(const char* s) { *this = GFxValue(s); }
    // A managed string holding its own copy of s, on the kit heap.
    void SetManagedString(const char* s);

    ObjectInterface* pObjectInterface;
    ValueType Type;
    ValueUnion mValue;

private:
    inline __attribute__((always_inline)) void AcquireManagedValue() {
        if (!mValue.pData) return;
        if (GetType() == VT_String)
            static_cast<StringHead*>(mValue.pData)->refs.fetch_add(1, std::memory_order_relaxed);
        else
            static_cast<GRefCountBase*>(mValue.pData)->AddRef();
    }
    inline __attribute__((always_inline)) void ReleaseManagedValue() {
        if (!mValue.pData) return;
        if (GetType() != VT_String) {
            static_cast<GRefCountBase*>(mValue.pData)->Release();
            return;
        }
        StringHead* node = static_cast<StringHead*>(mValue.pData);
        if (node->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) pObjectInterface->StringEnded(node);
    }
};
