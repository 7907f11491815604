// Flash kit stand-in, the built-in TextField: a text field's members beside its text (which it shows and sets
// as its own member, ClipMember and SetMember) and its properties.
#include "FlashKit/ActionLibrary.h"

namespace GFxKitInternal {

namespace {

// The characters of the field's text.
GFxValue TextFieldLength(Interpreter& in, const NativeArgs& a) {
    DisplayObject* field = AsClip(a.self);
    if (!field || !IsTextField(field)) return GFxValue();
    in.m_.SpendBytes(field->text.size());
    return GFxValue(Double(CharCount(field->text.data(), field->text.size())));
}

const NativeMember kTextFieldMethods[] = {
    {"length", NativeMember::Getter, TextFieldLength, 0},
};
const NativeTable kTextFieldMethodTable = Table(kTextFieldMethods);

GFxValue TextFieldConstruct(Interpreter& in, const NativeArgs& a) {
    return a.construct ? in.NewObjectOf(kTextFieldClass) : GFxValue();
}

}  // namespace

const BuiltinClassInfo kTextFieldInfo = {"TextField", TextFieldConstruct, nullptr, &kTextFieldMethodTable};

}  // namespace GFxKitInternal
