/*
 * Intersects a line with a plane by solving n . (start + t * endVec) + d = 0 for t, and carries a
 * line through an affine matrix.
 */
#include "Core/CrossPlat/Math/Line.h"

namespace QZCore {
namespace Math {

bool Line::PlaneIntersection(const Plane& plane, Point3<float>* point, float* t) const {
    const float denom = -(plane.n.x * endVec.x + plane.n.y * endVec.y + plane.n.z * endVec.z);
    const float epsilon = 1e-6f;
    // Tested before the division; the outputs are written only past this point.
    if (denom > -epsilon && denom < epsilon) return false;
    const float value = (plane.d + (plane.n.x * start.x + plane.n.y * start.y + plane.n.z * start.z)) / denom;
    *t = value;
    point->x = start.x + endVec.x * value;
    point->y = start.y + endVec.y * value;
    point->z = start.z + endVec.z * value;
    return true;
}

void Line::Transform(const Matrix& matrix) {
    matrix.Multiply(&start);
    matrix.Multiply(&endVec);
}

}  // namespace Math
}  // namespace QZCore
