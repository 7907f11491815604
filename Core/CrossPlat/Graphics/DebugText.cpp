/*
 * Draws debug strings as squares cut from one font bitmap, made for the first non-empty string and
 * destroyed with the object. DrawDebugText calls InitBitmap each time, so a failed create or lock
 * is tried again on the next call. Filling and drawing both place glyphs 16 to a row and must
 * change together.
 */
#include "Core/CrossPlat/Graphics/DebugText.h"

#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Graphics/IRenderer2D.h"

namespace QZCore {
namespace Graphics {

DebugText::DebugText(IGraphics& graphics, IRenderer2D& renderer)
    : graphics_(graphics), renderer_(renderer), bitmap_(nullptr), bitmapInitialised_(false) {}

DebugText::~DebugText() {
    if (bitmap_) graphics_.DestroyBitmap(bitmap_);
}

void DebugText::InitBitmap() {
    if (!bitmap_) {
        bitmap_ = graphics_.CreateBitmap(128, 48, PIXELFORMAT_L8, MEMORYLOCATION_DEFAULT);
        bitmapInitialised_ = false;
        if (!bitmap_) return;
    }
    if (bitmapInitialised_) return;
    if (!bitmap_->Lock(LockMode_WriteNew)) return;
    for (int g = 0; g < kNumGlyphs; ++g) {
        for (int y = 0; y < 8; ++y) {
            const u32 row = gFontBitmap[g * 8 + y];
            for (int x = 0; x < 8; ++x) {
                // The leftmost pixel is in the top four bits; times 17 spreads 0 to 15 over 0 to
                // 255, so 8 gives 136.
                const u8 v = static_cast<u8>(((row >> ((7 - x) * 4)) & 0xF) * 17);
                bitmap_->SetPixel((g % 16) * 8 + x, (g / 16) * 8 + y, Colour(v, v, v, 255));
            }
        }
    }
    bitmap_->Unlock();
    bitmapInitialised_ = true;
}

void DebugText::DrawDebugText(u32 x, u32 y, u32 fontSize, const char* msg) {
    if (!msg || !*msg) return;
    InitBitmap();
    if (!bitmap_) return;
    renderer_.Begin();
    renderer_.SetStyle(IRendererBase::STYLE_SOLID);
    renderer_.SetColour(Colour::White);
    renderer_.SetBitmap(bitmap_, 0);
    for (u32 i = 0; msg[i]; ++i) {
        // Bytes from 128 up turn negative and also become '?'. 'A' (65) gives glyph 33, cut from
        // (8, 16).
        int g = static_cast<signed char>(msg[i]) - 32;
        // Codes outside the font are drawn as '?'.
        if (g < 0 || g >= kNumGlyphs) g = '?' - 32;
        const Math::Rectangle<u32> source((g % 16) * 8, (g / 16) * 8, 8, 8);
        const Math::Rectangle<u32> destination(x + i * fontSize, y, fontSize, fontSize);
        renderer_.DrawBitmap(destination, source);
    }
    renderer_.End();
}

}  // namespace Graphics
}  // namespace QZCore
