/*
 * Holds a position and a size; default construction leaves built-in component types uninitialised.
 */
#pragma once

namespace QZCore {
namespace Math {

template <typename T>
struct Rectangle {
    T x, y, width, height;

    Rectangle() {}
    Rectangle(T x_, T y_, T width_, T height_) : x(x_), y(y_), width(width_), height(height_) {}
};

}  // namespace Math
}  // namespace QZCore
