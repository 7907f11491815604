#pragma once
#include <vector>

#include "Core/CrossPlat/Graphics/IBitmap.h"

namespace QZCore {
namespace Graphics {

// An ordered list of bitmaps; whoever fills it owns the bitmaps in it.
class BitmapCollection : public std::vector<IBitmap*> {};

}  // namespace Graphics
}  // namespace QZCore
