#pragma once
#include "Core/CrossPlat/Math/Matrix.h"
#include "Core/CrossPlat/Math/Vector.h"

namespace QZCore {
namespace Math {

// The points p with n . p + d = 0.
struct Plane {
    Vector3<float> n;
    float d;
};

// The points start + t * endVec, for every t.
class Line {
public:
    Point3<float> start;
    Vector3<float> endVec;

    // Intersects the whole line (t may be negative) with the plane; false, outputs untouched, when the line
    // is parallel to it.
    bool PlaneIntersection(const Plane& plane, Point3<float>* point, float* t) const;
    // start as a point (translation included), endVec as a direction.
    void Transform(const Matrix& matrix);
};

}  // namespace Math
}  // namespace QZCore
