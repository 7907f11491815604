#pragma once
// Typed data a tag of a choreography project may carry: a backdrop change, a pose icon, a speech sample and
// so on. A project owns each object; every copy of the tag points at the same one.
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace VornProjects {

class TagCustomData {
public:
    // The index of a field of this type, -1 when the type has no field of that name (exact comparison).
    virtual int FindElementFromString(const std::string& name) = 0;
    // Stores one value into the field with that index; an index the type does not know is ignored.
    virtual void ProcessElement(int element, const std::string& value) = 0;
    virtual ~TagCustomData() {}

    // What the field with that index holds: text, or a number as the runtime library reads it.
    enum ElementKind { ELEMENT_TEXT, ELEMENT_INTEGER, ELEMENT_DECIMAL };
    virtual ElementKind KindOfElement(int element) const;

    // A new object of the type named exactly `typeName` ("PauseCustomData", "SayCustomData",
    // "MusicCustomData", "BackdropCustomData", "PoseIconCustomData", "BGEffectCustomData",
    // "DanceMoveCustomData") with its defaults; null for any other name.
    static TagCustomData* CreateFromTypeName(const std::string& typeName);
};

// A pause of the dance: "Time" in seconds.
class PauseCustomData : public TagCustomData {
public:
    int FindElementFromString(const std::string& name) override;
    void ProcessElement(int element, const std::string& value) override;
    ElementKind KindOfElement(int element) const override;

    f32 time = 0.0f;
};

// A speech sample: "SampleName" and its length "LengthMS".
class SayCustomData : public TagCustomData {
public:
    int FindElementFromString(const std::string& name) override;
    void ProcessElement(int element, const std::string& value) override;
    ElementKind KindOfElement(int element) const override;

    std::string sampleName = "UNDEFINED";
    s32 lengthMS = 0;
};

// A piece of music: "MusicName".
class MusicCustomData : public TagCustomData {
public:
    int FindElementFromString(const std::string& name) override;
    void ProcessElement(int element, const std::string& value) override;

    std::string musicName = "UNDEFINED";
};

// A change of the stage backdrop: "Backdrop" and the cross-fade "CrossfadeFrames".
class BackdropCustomData : public TagCustomData {
public:
    int FindElementFromString(const std::string& name) override;
    void ProcessElement(int element, const std::string& value) override;
    ElementKind KindOfElement(int element) const override;

    std::string backdrop = "UNDEFINED";
    s32 crossfadeFrames = 0;
};

// A pose icon of the icon strip: "Icon".
class PoseIconCustomData : public TagCustomData {
public:
    int FindElementFromString(const std::string& name) override;
    void ProcessElement(int element, const std::string& value) override;

    std::string icon = "UNDEFINED";
};

// A background effect: "BgEffect".
class BGEffectCustomData : public TagCustomData {
public:
    int FindElementFromString(const std::string& name) override;
    void ProcessElement(int element, const std::string& value) override;

    std::string bgEffect = "UNDEFINED";
};

// The name of a dance move: "Move".
class DanceMoveCustomData : public TagCustomData {
public:
    int FindElementFromString(const std::string& name) override;
    void ProcessElement(int element, const std::string& value) override;

    std::string move = "UNDEFINED";
};

}  // namespace VornProjects
