#pragma once
// Stand-in for the console's built-in ROM font: a small 8-bit font of our own, loaded into the caller's memory
// by OSInitFont as a header, a width table and one glyph sheet of 8-bit intensities in the graphics processor's
// I8 tile layout. Its characters are the console's Western character set, Windows-1252 (Latin-1 and the signs
// and letters the set puts at codes 0x80 to 0x9F: the euro sign, typographic quotes and dashes, the ellipsis,
// the oe ligatures, ...): a code of the font is the character's byte in that set, and each character has a
// glyph of its own (the no-break space draws as a space). A code that names no character draws an empty box.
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
// font lacks gives the glyph of invalChar (the empty box). Needs a font set up by OSInitFont.
const char* OSGetFontTexture(const char* string, void** image, int32_t* x, int32_t* y, int32_t* width);

}  // extern "C"

namespace OSFontHost {
// The one place that says which characters the font draws, for everything that draws, traces or reads its
// text. The font's code of a character (a Unicode code point): false when the font has no glyph for it.
bool CodeOf(uint32_t character, uint8_t* code);
// The character a code of the font draws; 0 for a code that draws none (control codes, the placeholder, the
// five codes Windows-1252 leaves unassigned), whose glyph is the placeholder's.
uint32_t CharacterOf(uint8_t code);
// The code whose glyph, an empty box, stands for a character the font has none for.
const uint8_t kPlaceholder = 0x7F;
// Ink (0 or 255) of a glyph's pixel in its cell (8 x 12), without going through a loaded font.
uint8_t GlyphTexel(uint8_t code, int x, int y);
// Makes OSInitFont fail (tests); false restores it.
void SetInitFails(bool fails);
}  // namespace OSFontHost
