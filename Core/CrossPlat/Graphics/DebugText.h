#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Graphics {

class IBitmap;
class IGraphics;
class IRenderer2D;

// Short debug strings in a built-in 8 x 8 pixel font, drawn through a 2D renderer.
class DebugText {
public:
    static const int kNumGlyphs = 95;  // codes 32 to 126
    static const u32 gFontBitmap[kNumGlyphs * 8];

    DebugText(IGraphics& graphics, IRenderer2D& renderer);
    ~DebugText();
    DebugText(const DebugText&) = delete;
    DebugText& operator=(const DebugText&) = delete;

    // Creates and fills the 128 x 48 font bitmap on first need.
    void InitBitmap();
    // Draws msg with its top-left corner at (x, y), each character a fontSize x fontSize square.
    void DrawDebugText(u32 x, u32 y, u32 fontSize, const char* msg);

    const IBitmap* GetBitmap() const { return bitmap_; }

private:
    IGraphics& graphics_;
    IRenderer2D& renderer_;
    IBitmap* bitmap_;
    bool bitmapInitialised_;
};

}  // namespace Graphics
}  // namespace QZCore
