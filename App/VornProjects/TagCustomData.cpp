#include "App/VornProjects/TagCustomData.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "App/Flow/Attribute.h"

namespace VornProjects {

namespace {

// The runtime library's text-to-int reading, saturated at the ends of the 32-bit range.
s32 ReadInt(const std::string& value) { return Flow::Attribute::ParseInt(value.c_str()); }

// The runtime library's text-to-float reading; values beyond the float range give the infinity of their sign.
f32 ReadFloat(const std::string& value) {
    const double d = std::strtod(value.c_str(), nullptr);
    if (d > FLT_MAX) return HUGE_VALF;
    if (d < -FLT_MAX) return -HUGE_VALF;
    return static_cast<f32>(d);
}

// The index of `name` among the type's field names, -1 when it is none of them.
template <size_t N>
int IndexOf(const char* const (&fields)[N], const std::string& name) {
    for (size_t i = 0; i < N; ++i) {
        if (name == fields[i]) return static_cast<int>(i);
    }
    return -1;
}

const char* const kPauseFields[] = {"Time"};
const char* const kSayFields[] = {"SampleName", "LengthMS"};
const char* const kMusicFields[] = {"MusicName"};
const char* const kBackdropFields[] = {"Backdrop", "CrossfadeFrames"};
const char* const kPoseIconFields[] = {"Icon"};
const char* const kBGEffectFields[] = {"BgEffect"};
const char* const kDanceMoveFields[] = {"Move"};

}  // namespace

TagCustomData* TagCustomData::CreateFromTypeName(const std::string& typeName) {
    if (typeName == "PauseCustomData") return new PauseCustomData();
    if (typeName == "SayCustomData") return new SayCustomData();
    if (typeName == "MusicCustomData") return new MusicCustomData();
    if (typeName == "BackdropCustomData") return new BackdropCustomData();
    if (typeName == "PoseIconCustomData") return new PoseIconCustomData();
    if (typeName == "BGEffectCustomData") return new BGEffectCustomData();
    if (typeName == "DanceMoveCustomData") return new DanceMoveCustomData();
    return nullptr;
}

TagCustomData::ElementKind TagCustomData::KindOfElement(int) const { return ELEMENT_TEXT; }

int PauseCustomData::FindElementFromString(const std::string& name) { return IndexOf(kPauseFields, name); }

void PauseCustomData::ProcessElement(int element, const std::string& value) {
    if (element == 0) time = ReadFloat(value);
}

TagCustomData::ElementKind PauseCustomData::KindOfElement(int element) const {
    return element == 0 ? ELEMENT_DECIMAL : ELEMENT_TEXT;
}

int SayCustomData::FindElementFromString(const std::string& name) { return IndexOf(kSayFields, name); }

void SayCustomData::ProcessElement(int element, const std::string& value) {
    if (element == 0) {
        sampleName = value;
    } else if (element == 1) {
        lengthMS = ReadInt(value);
    }
}

TagCustomData::ElementKind SayCustomData::KindOfElement(int element) const {
    return element == 1 ? ELEMENT_INTEGER : ELEMENT_TEXT;
}

int MusicCustomData::FindElementFromString(const std::string& name) { return IndexOf(kMusicFields, name); }

void MusicCustomData::ProcessElement(int element, const std::string& value) {
    if (element == 0) musicName = value;
}

int BackdropCustomData::FindElementFromString(const std::string& name) { return IndexOf(kBackdropFields, name); }

void BackdropCustomData::ProcessElement(int element, const std::string& value) {
    if (element == 0) {
        backdrop = value;
    } else if (element == 1) {
        crossfadeFrames = ReadInt(value);
    }
}

TagCustomData::ElementKind BackdropCustomData::KindOfElement(int element) const {
    return element == 1 ? ELEMENT_INTEGER : ELEMENT_TEXT;
}

int PoseIconCustomData::FindElementFromString(const std::string& name) { return IndexOf(kPoseIconFields, name); }

void PoseIconCustomData::ProcessElement(int element, const std::string& value) {
    if (element == 0) icon = value;
}

int BGEffectCustomData::FindElementFromString(const std::string& name) { return IndexOf(kBGEffectFields, name); }

void BGEffectCustomData::ProcessElement(int element, const std::string& value) {
    if (element == 0) bgEffect = value;
}

int DanceMoveCustomData::FindElementFromString(const std::string& name) { return IndexOf(kDanceMoveFields, name); }

void DanceMoveCustomData::ProcessElement(int element, const std::string& value) {
    if (element == 0) move = value;
}

}  // namespace VornProjects
