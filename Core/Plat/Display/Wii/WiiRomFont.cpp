#include "Core/Plat/Display/Wii/WiiRomFont.h"

#include "ConsoleSdk/GX.h"
#include "ConsoleSdk/MTX.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/Policy.h"

namespace QZCore {
namespace Display {

WiiRomFont::WiiRomFont() : fontData_(nullptr), fontSize_(0), fontSpace_(-16) {
    const u16 encode = OSGetFontEncode();
    const u32 size = encode == OS_FONT_ENCODE_ANSI ? 131360u : (encode == OS_FONT_ENCODE_SJIS ? 1183488u : 1314848u);
    fontData_ = static_cast<OSFontHeader*>(Memory::Policies::Graphics().Alloc(size, Memory::IAllocator::NORMAL, 32));
    const int ok = OSInitFont(fontData_);
    QZ_ASSERT_MSG(ok, "Cannot load the ROM font");
    fontSize_ = static_cast<s16>(fontData_->cellWidth * 16);
}

WiiRomFont::~WiiRomFont() { Memory::Policy::Free(fontData_); }

const char* WiiRomFont::NextChar(const char* p, u8* code) {
    const u8 first = static_cast<u8>(*p);
    if (first < 0x80) {
        *code = first;
        return p + 1;
    }
    // A two-byte sequence needs its continuation byte; a lead byte before the terminator stands alone.
    const u8 second = static_cast<u8>(p[1]);
    if ((second & 0xC0) != 0x80) {
        *code = '?';
        return p + 1;
    }
    *code = static_cast<u8>((((first * 64) & 0x7C0) | (second & 0x3F)) & 0xFF);
    return p + 2;
}

int WiiRomFont::Advance(u8 code) const {
    const char text[2] = {static_cast<char>(code), 0};
    void* image = nullptr;
    s32 sx = 0, sy = 0, width = 0;
    OSGetFontTexture(text, &image, &sx, &sy, &width);
    return width * fontSize_ / fontData_->cellWidth + fontSpace_;
}

void WiiRomFont::Puts(s16 x, s16 y, s16 z, const char* text, u32 maxWidth) {
    if (!text) return;
    const OSFontHeader& h = *fontData_;
    // Texture coordinates are texels, scaled into the sheet by the texture matrix.
    Mtx texMtx;
    PSMTXScale(texMtx, 1.0f / h.sheetWidth, 1.0f / h.sheetHeight, 1.0f);
    GXLoadTexMtxImm(texMtx, GX_TEXMTX0, GX_MTX2x4);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 4);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_S16, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0_RAS);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);

    const int lineAdvance = fontSize_ * h.leading / h.cellWidth;
    int xPos = 0;
    int yPos = y * 16;
    void* lastSheet = nullptr;
    GXTexObj texObj;
    for (const char* p = text; *p;) {
        if (maxWidth != 0 && *p == ' ' && xPos > 0) {
            int wordWidth = 0;
            for (const char* q = p + 1; *q && *q != ' ' && *q != '\n';) {
                u8 code;
                q = NextChar(q, &code);
                wordWidth += Advance(code);
            }
            if (xPos + wordWidth > static_cast<int>(maxWidth) * 16) {
                xPos = 0;
                yPos += lineAdvance;
                ++p;
                continue;
            }
        }
        if (*p == '\n') {
            xPos = 0;
            yPos += lineAdvance;
            ++p;
            continue;
        }
        u8 code;
        p = NextChar(p, &code);
        const char one[2] = {static_cast<char>(code), 0};
        void* sheet = nullptr;
        s32 sx = 0, sy = 0, width = 0;
        OSGetFontTexture(one, &sheet, &sx, &sy, &width);
        if (sheet != lastSheet) {
            GXInitTexObj(&texObj, sheet, h.sheetWidth, h.sheetHeight, static_cast<GXTexFmt>(h.sheetFormat), GX_CLAMP,
                         GX_CLAMP, GX_FALSE);
            GXInitTexObjLOD(&texObj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
            GXLoadTexObj(&texObj, GX_TEXMAP0);
            lastSheet = sheet;
        }
        DrawFontChar(x * 16 + xPos, yPos, z * 16, sx, sy);
        xPos += width * fontSize_ / h.cellWidth + fontSpace_;
    }
}

void WiiRomFont::DrawFontChar(int x, int y, int z, int s, int t) {
    const OSFontHeader& h = *fontData_;
    const int top = y - fontSize_ * h.ascent / h.cellWidth;
    const int bottom = y + fontSize_ * h.descent / h.cellWidth;
    const int right = x + fontSize_;
    const int s1 = s + h.cellWidth, t1 = t + h.cellHeight;
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3s16(static_cast<s16>(x), static_cast<s16>(top), static_cast<s16>(z));
    GXTexCoord2s16(static_cast<s16>(s), static_cast<s16>(t));
    GXPosition3s16(static_cast<s16>(right), static_cast<s16>(top), static_cast<s16>(z));
    GXTexCoord2s16(static_cast<s16>(s1), static_cast<s16>(t));
    GXPosition3s16(static_cast<s16>(right), static_cast<s16>(bottom), static_cast<s16>(z));
    GXTexCoord2s16(static_cast<s16>(s1), static_cast<s16>(t1));
    GXPosition3s16(static_cast<s16>(x), static_cast<s16>(bottom), static_cast<s16>(z));
    GXTexCoord2s16(static_cast<s16>(s), static_cast<s16>(t1));
    GXEnd();
}

}  // namespace Display
}  // namespace QZCore
