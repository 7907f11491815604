#pragma once
namespace QZCore {
namespace Math {
class Matrix;
}
namespace Scaleform {

// A clip's custom 3D transform text "z=%f,rot%c=%f,axis=%f" as a matrix: rotation about a line through the
// axis position (letter x: a horizontal line at y = axis; any other letter: a vertical line at x = axis), then
// pushed z away from the viewer. False, `out` untouched, unless all four parts are read.
bool CalcCustomTransform(const char* text, Math::Matrix* out);

}  // namespace Scaleform
}  // namespace QZCore
