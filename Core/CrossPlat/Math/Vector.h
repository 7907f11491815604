/*
 * Provides the small vector and point types that the math code shares. The layers build on each
 * other: VectorNComponents holds the storage, VectorN adds indexing and length for every size, and
 * the concrete types add constructors. Arithmetic operators exist only on Vector3. Points derive
 * from the same storage but are distinct types, which lets overloads such as Matrix::Multiply
 * translate a position and leave a direction untranslated.
 */
#pragma once
#include <cmath>

namespace QZCore {
namespace Math {

// Storage of an N-component vector: named components over the array comp_. Default construction leaves
// the components uninitialised; users set them.
template <int N, typename T>
struct VectorNComponents;

template <typename T>
struct VectorNComponents<2, T> {
    // The names and the array share the same memory, so v.y and v[1] are the same component. The
    // unnamed struct is a compiler extension, not standard C++.
    union {
        struct {
            T x, y;
        };
        T comp_[2];
    };
};

template <typename T>
struct VectorNComponents<3, T> {
    union {
        struct {
            T x, y, z;
        };
        T comp_[3];
    };
};

template <typename T>
struct VectorNComponents<4, T> {
    union {
        struct {
            T x, y, z, w;
        };
        T comp_[4];
    };
};

template <int N, typename T>
struct VectorN : public VectorNComponents<N, T> {
    static const int kNumComponents = N;

    // The index is not checked and must lie in 0 to N - 1. The this-> is required because comp_
    // belongs to a base that depends on the template parameters.
    T& operator[](int i) { return this->comp_[i]; }
    const T& operator[](int i) const { return this->comp_[i]; }

    // Squares summed in the component type, the root taken in double precision.
    T Length() const {
        // For (3, 4, 0) the sum is 25 and the length 5. With an integer T the root is truncated.
        T sum = T(0);
        for (int i = 0; i < N; ++i) sum += this->comp_[i] * this->comp_[i];
        return static_cast<T>(std::sqrt(static_cast<double>(sum)));
    }
};

template <typename T>
struct Vector2 : public VectorN<2, T> {
    Vector2() {}
    Vector2(T x_, T y_) {
        this->x = x_;
        this->y = y_;
    }
};

template <typename T>
struct Vector3 : public VectorN<3, T> {
    // Leaves x, y and z unset for built-in types, so creating an array of vectors costs no writes.
    Vector3() {}
    Vector3(T x_, T y_, T z_) {
        this->x = x_;
        this->y = y_;
        this->z = z_;
    }
    // Conversion between precisions: rounded to the target type component by component.
    template <typename U>
    explicit Vector3(const Vector3<U>& other) {
        // The constructor is explicit, so a change of precision has to be written out by the
        // caller.
        this->x = static_cast<T>(other.x);
        this->y = static_cast<T>(other.y);
        this->z = static_cast<T>(other.z);
    }

    Vector3 operator+(const Vector3& o) const { return Vector3(this->x + o.x, this->y + o.y, this->z + o.z); }
    Vector3 operator-(const Vector3& o) const { return Vector3(this->x - o.x, this->y - o.y, this->z - o.z); }
    Vector3 operator-() const { return Vector3(-this->x, -this->y, -this->z); }
    Vector3 operator*(T s) const { return Vector3(this->x * s, this->y * s, this->z * s); }
    Vector3& operator+=(const Vector3& o) {
        this->x += o.x;
        this->y += o.y;
        this->z += o.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& o) {
        this->x -= o.x;
        this->y -= o.y;
        this->z -= o.z;
        return *this;
    }
    // Computed in T without widening; the sign tells whether two directions point the same way or
    // apart.
    T Dot(const Vector3& o) const { return this->x * o.x + this->y * o.y + this->z * o.z; }
};

template <typename T>
struct Vector4 : public VectorN<4, T> {
    Vector4() {}
    Vector4(T x_, T y_, T z_, T w_) {
        this->x = x_;
        this->y = y_;
        this->z = z_;
        this->w = w_;
    }
};

// Positions: the same layout as the vectors, x first.
template <int N, typename T>
struct PointN : public VectorN<N, T> {};

template <typename T>
struct Point2 : public PointN<2, T> {
    Point2() {}
    Point2(T x_, T y_) {
        this->x = x_;
        this->y = y_;
    }
};

// Not convertible to or from Vector3, so a position cannot be passed by mistake where a direction
// is expected.
template <typename T>
struct Point3 : public PointN<3, T> {
    Point3() {}
    Point3(T x_, T y_, T z_) {
        this->x = x_;
        this->y = y_;
        this->z = z_;
    }
};

}  // namespace Math
}  // namespace QZCore
