#pragma once
// Stand-in for the console's built-in ROM font: a small 8-bit font of our own (Latin-1), loaded into the
// caller's memory by OSInitFont as a header, a width table and one glyph sheet of 8-bit intensities in the
// graphics processor's I8 tile layout.
#include <cstdint>

#define OS_FONT_ENCODE_ANSI 0u
#define OS_FONT_ENCODE_SJIS 1u
#define OS_FONT_SIZE_ANSI 131360u
#define OS_FONT_SIZE_SJIS 1183488u

typedef struct OSFontHeader {
    uint16_t fontType;
    uint16_t firstChar;
    uint16_t lastChar;
    uint16_t invalChar;
    uint16_t ascent;
    uint16_t descent;
    uint16_t width;  // widest glyph
    uint16_t leading;
    uint16_t cellWidth;
    uint16_t cellHeight;
    uint32_t sheetSize;
    uint16_t sheetFormat;  // a GXTexFmt
    uint16_t sheetColumn;
    uint16_t sheetRow;
    uint16_t sheetWidth;
    uint16_t sheetHeight;
    uint16_t widthTable;  // offset of the width table from the header
    uint32_t sheetImage;  // offset of the first sheet from the header
} OSFontHeader;

extern "C" {

uint16_t OSGetFontEncode(void);
// Fills fontData (at least OS_FONT_SIZE_ANSI bytes, 32-byte aligned) with the font; 0 on failure.
int OSInitFont(OSFontHeader* fontData);
// The glyph of the first character of string (one byte per character in this encoding): its sheet, the
// texel position of its cell in the sheet and its width in pixels. Returns the next character. A code the
// font lacks gives the glyph of invalChar. Needs a font set up by OSInitFont.
const char* OSGetFontTexture(const char* string, void** image, int32_t* x, int32_t* y, int32_t* width);

}  // extern "C"

namespace OSFontHost {
// Ink (0 or 255) of a glyph's pixel in its cell, without going through a loaded font.
uint8_t GlyphTexel(uint8_t code, int x, int y);
// Makes OSInitFont fail (tests); false restores it.
void SetInitFails(bool fails);
}  // namespace OSFontHost
