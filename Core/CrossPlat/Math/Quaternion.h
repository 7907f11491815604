#pragma once
#include "Core/CrossPlat/Math/Vector.h"

namespace QZCore {
namespace Math {

template <typename T>
struct Quaternion {
    T w, x, y, z;

    Quaternion() : w(1), x(0), y(0), z(0) {}
    Quaternion(T w_, T x_, T y_, T z_) : w(w_), x(x_), y(y_), z(z_) {}

    // Rotation by angle (radians) about axis; angle 0 is the identity whatever the axis.
    Quaternion(T angle, const Vector3<T>& axis) {
        if (angle == T(0)) {
            w = T(1);
            x = y = z = T(0);
            return;
        }
        T half = angle * T(0.5);
        T length = static_cast<T>(std::sqrt(static_cast<double>(axis.x) * axis.x + static_cast<double>(axis.y) * axis.y +
                                            static_cast<double>(axis.z) * axis.z));
        T s = std::sin(half);
        x = axis.x / length * s;
        y = axis.y / length * s;
        z = axis.z / length * s;
        w = std::cos(half);
    }
};

// The Hamilton product, a on the left; no normalisation.
template <typename T>
Quaternion<T> operator*(const Quaternion<T>& a, const Quaternion<T>& b) {
    return Quaternion<T>(a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
                         a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                         a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                         a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w);
}

}  // namespace Math
}  // namespace QZCore
