#pragma once
#include "ConsoleSdk/OSFont.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Display {

// Text in the console's built-in ROM font, drawn as textured quads; needs no loaded files.
class WiiRomFont {
public:
    WiiRomFont();
    ~WiiRomFont();
    WiiRomFont(const WiiRomFont&) = delete;
    WiiRomFont& operator=(const WiiRomFont&) = delete;

    // Draws text from (x, y) in pixels, y the baseline of the first line, wrapping at maxWidth pixels
    // (0: no wrapping). UTF-8 sequences of two bytes draw the font's 8-bit code.
    void Puts(s16 x, s16 y, s16 z, const char* text, u32 maxWidth);
    // One glyph quad at (x, y, z) in 1/16 pixel, texels from (s, t).
    void DrawFontChar(int x, int y, int z, int s, int t);

    const OSFontHeader* GetHeader() const { return fontData_; }
    s16 GetFontSize() const { return fontSize_; }
    s16 GetFontSpace() const { return fontSpace_; }

private:
    // The advance of one character in 1/16 pixel.
    int Advance(u8 code) const;
    // Decodes the character at p; returns the byte after it.
    static const char* NextChar(const char* p, u8* code);

    OSFontHeader* fontData_;
    s16 fontSize_;
    s16 fontSpace_;
};

}  // namespace Display
}  // namespace QZCore
