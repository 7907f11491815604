/*
 * Reads a clip's transform text with one sscanf and builds its matrix step by step; a zero angle
 * skips the rotation and leaves only the depth shift.
 */
#include "Core/CrossPlat/Scaleform/CustomTransform.h"

#include <cstdio>

#include "Core/CrossPlat/Math/Matrix.h"

namespace QZCore {
namespace Scaleform {

bool CalcCustomTransform(const char* text, Math::Matrix* out) {
    if (!text || !out) return false;
    float z = 0, rotation = 0, axis = 0;
    char letter = 0;
    if (std::sscanf(text, "z=%f,rot%c=%f,axis=%f", &z, &letter, &rotation, &axis) != 4) return false;
    out->SetIdentity();
    if (rotation != 0.0f) {
        Math::Matrix r;
        if (letter == 'x') {
            // The axis is moved onto the origin for the turn and back afterwards: with
            // rotx=90,axis=5 a point at y = 5 goes to 0, stays there and returns to 5.
            out->SetTranslationComponent(0, -axis, 0);
            r.SetRotationDeg(Math::Vector3<float>(1, 0, 0), rotation);
            out->PreMultiply(r);
            out->AddTranslationComponent(0, axis, 0);
        } else {
            out->SetTranslationComponent(-axis, 0, 0);
            r.SetRotationDeg(Math::Vector3<float>(0, 1, 0), rotation);
            out->PreMultiply(r);
            out->AddTranslationComponent(axis, 0, 0);
        }
    }
    out->AddTranslationComponentZAway(0, 0, z);
    return true;
}

}  // namespace Scaleform
}  // namespace QZCore
