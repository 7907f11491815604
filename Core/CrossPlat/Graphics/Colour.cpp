/*
 * Defines the shared colour constants with their alpha written out: Empty is fully transparent,
 * while the others are opaque at 255.
 */
#include "Core/CrossPlat/Graphics/Colour.h"

namespace QZCore {
namespace Graphics {

const Colour Colour::Empty(0, 0, 0, 0);
const Colour Colour::Black(0, 0, 0, 255);
const Colour Colour::Red(255, 0, 0, 255);
const Colour Colour::Orange(240, 128, 0, 255);
const Colour Colour::Yellow(255, 255, 0, 255);
const Colour Colour::Green(0, 255, 0, 255);
const Colour Colour::Blue(0, 0, 255, 255);
const Colour Colour::White(255, 255, 255, 255);

}  // namespace Graphics
}  // namespace QZCore
