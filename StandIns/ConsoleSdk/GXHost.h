#pragma once
// Host side of the graphics stand-in: what tests and the host can see of the recorded calls, the simulated
// processor (command FIFO with breakpoint, draw-sync tokens, display copies) and the software picture of
// the embedded frame buffer.
//
// A plain run costs next to nothing. Nothing reads the processor's state there (no picture is asked for, no test
// has reset, recorded or drawn): a call that only sets state, a vertex, GXBegin and GXEnd count their command
// bytes into the calling thread's own tally and keep nothing else; the tally joins the FIFO's write position
// when the thread next takes the processor (any other call: commands, position reads, breakpoints) or ends, so
// the processor sees the same bytes before the same commands and the drawing thread's own reads see them all.
// Only what the stand-in reads itself is kept: the projection (the HOME Button Menu draws in it) and the
// display copy's settings. Calls are recorded only while a test asks (Reset starts a recording, SetRecording
// ends it, and a recording holds at most kMaxRecorded entries of each kind); frames are drawn and copied only
// while software drawing is on (TAVIMO_FRAME_PNG or a test), and a copy is turned into the frame buffer's YUV
// only when something reads it (XfbPixel, the PNG). The stand-in's memory is the host's, never the game's
// arenas.
//
// Every call may come from any thread. Outside a plain run the thread that calls GXBegin holds the processor
// until its GXEnd, so the vertices in between cost next to nothing and other threads see a primitive whole (a
// GXBegin that never ends keeps them waiting, as a stalled processor would); in a plain run another thread sees
// a primitive's bytes all at once, when the drawing thread hands its tally over. The thread that draws keeps a
// bias on the processor between its calls, so its calls take no lock; another thread that needs the processor
// takes the bias away and gets it at the end of the call (or primitive) in progress. While a recording keeps
// calls, nobody has the bias.
#include <cstdint>
#include <string>
#include <vector>

#include "ConsoleSdk/GX.h"
#include "ConsoleSdk/HostMemory.h"

namespace GXHost {

struct Vertex {
    float pos[3];
    float tex[2];   // texture coordinate 0
    float tex1[2];  // texture coordinate 1
    uint8_t texCount;
    uint8_t colour[4];
    bool hasTex;
    bool hasColour;
    uint8_t colour1[4];
    bool hasColour1;
    float texAll[8][2];  // texture coordinates 0 to 7 as sent
};

// The full set-up of one combiner stage.
struct TevStage {
    GXTevColorArg colorIn[4];  // a, b, c, d
    GXTevAlphaArg alphaIn[4];
    GXTevOp colorOp, alphaOp;
    GXTevBias colorBias, alphaBias;
    GXTevScale colorScale, alphaScale;
    GXBool colorClamp, alphaClamp;
    GXTevRegID colorOut, alphaOut;
    GXTexCoordID coord;
    GXTexMapID map;
    GXRasChannel channel;
    GXTevKColorSel kcsel;
    GXTevKAlphaSel kasel;
    GXTevSwapSel rasSwap, texSwap;
    bool indirect;  // the fields below were set by GXSetTevIndirect (GXSetTevDirect clears them)
    GXIndTexStageID indStage;
    GXIndTexFormat indFormat;
    GXIndTexBiasSel indBias;
    GXIndTexMtxID indMtx;
    GXIndTexWrap indWrapS, indWrapT;
    GXBool indAddPrev, indUtcLod;
    GXIndTexAlphaSel indAlphaSel;
};

struct IndStage {
    GXTexCoordID coord;
    GXTexMapID map;
    GXIndTexScale scaleS, scaleT;
};

struct IndMtx {
    float offset[2][3];
    int8_t scaleExp;
};

struct TexGen {
    GXTexGenType type;
    GXTexGenSrc src;
    uint32_t mtx;
};

// Everything the colour combiner draws with.
struct Combiner {
    uint8_t numTevStages, numIndStages, numTexGens, numChans;
    TevStage stage[GX_MAX_TEVSTAGE];
    IndStage ind[GX_MAX_INDTEXSTAGE];
    IndMtx indMtx[3];
    GXColorS10 reg[GX_MAX_TEVREG];  // PREV, REG0..2 as set (GXSetTevColor stores its 8-bit values)
    GXColor kColor[GX_MAX_KCOLOR];
    TexGen texGen[GX_MAX_TEXCOORD];
    GXTevColorChan swapTable[GX_MAX_TEVSWAP][4];  // the channel each table puts in red, green, blue, alpha
};

// One colour channel's control: lighting, where ambient and material colours come from, the registers.
struct Channel {
    GXBool lighting;
    GXColorSrc ambSrc, matSrc;
    GXColor amb, mat;
};

// One GXBegin..GXEnd with the state it was drawn with.
struct Primitive {
    GXPrimitive type;
    GXVtxFmt format;
    uint16_t declaredCount;
    Host::HostVector<Vertex> vertices;
    GXColor matColour;
    GXColorSrc matSrc;
    GXBlendMode blend;
    GXBlendFactor blendSrc;
    GXBlendFactor blendDst;
    bool textured;     // the first stage samples texture map 0
    GXTexObj texture;  // texture map 0 as loaded when drawn
    GXProjectionType projectionType;
    Mtx44 projection;
    Mtx posMtx;
    // Kept while a test records: the combiner and every texture map as they were when drawn.
    Combiner combiner;
    GXTexObj maps[GX_MAX_TEXMAP];
    Mtx texMtx[10];
    GXPixelFmt pixelFmt;
    GXBool alphaUpdate;
    GXClipMode clip;
};

// One GXCopyTex: the source rectangle, the destination and its format.
struct TexCopy {
    void* dest;
    uint16_t left, top, width, height;
    uint16_t dstWidth, dstHeight;
    GXTexFmt format;
    GXBool mipmap;
    bool clear;
    GXPixelFmt pixelFmt;  // the embedded frame buffer's format at the copy
};

struct DisplayCopy {
    void* dest;
    bool clear;
    bool executed;
};

struct State {
    GXProjectionType projectionType;
    Mtx44 projection;
    Mtx posMtx[10];
    Mtx texMtx[10];
    uint32_t currentMtx;
    float viewport[6];
    uint32_t scissor[4];
    GXBlendMode blend;
    GXBlendFactor blendSrc, blendDst;
    GXLogicOp logicOp;
    GXCompare alphaComp0;
    GXCullMode cull;
    GXClipMode clip;
    GXBool zCompare, zUpdate;
    GXCompare zFunc;
    GXBool colourUpdate, alphaUpdate;
    uint8_t pointSize;
    float zScale, zOffset;
    uint8_t numChans, numTexGens, numTevStages;
    GXBool chanLighting;
    GXColorSrc chanAmbSrc, chanMatSrc;
    GXColor matColour, ambColour;
    GXTevMode tevMode;
    GXTexMapID tevMap;
    GXTexCoordID tevCoord;
    uint32_t texGenMtx;
    GXAttrType vtxDesc[GX_VA_MAX_ATTR];
    GXCompCnt attrCount[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
    GXCompType attrType[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
    uint8_t attrFrac[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
    GXTexObj texMap[GX_MAX_TEXMAP];
    bool texMapLoaded[GX_MAX_TEXMAP];
    GXTlutObj tlut[GX_MAX_TLUT];
    GXPixelFmt pixelFmt;
    GXColor copyClear;
    uint32_t copyClearZ;
    uint16_t copySrc[4];
    uint16_t copyDst[2];
    float copyYScale;
    Combiner combiner;
    uint16_t texCopySrc[4];
    uint16_t texCopyDst[2];
    GXTexFmt texCopyFormat;
    GXBool texCopyMipmap;
    Channel chan[2];  // GX_COLOR0A0 and GX_COLOR1A1
    bool texScaleManual[GX_MAX_TEXCOORD];
    uint16_t texScale[GX_MAX_TEXCOORD][2];
    GXFogType fog;
    GXBool dstAlphaEnable;
    uint8_t dstAlpha;
    bool viewportJitter;  // the last viewport was set with a field
    uint32_t jitterField;
    GXBool copyFilterAA, copyFilterVF;
};

// At most this many calls, primitives, copies and tokens are kept in one recording; later ones are not.
const size_t kMaxRecorded = 1 << 20;
// Primitives carry their vertices and state: fewer are kept.
const size_t kMaxRecordedPrimitives = 1 << 16;

// Forgets every recording, resets the processor and the state, and starts recording (tests). From then on every
// call keeps the state, also with the recording off.
void Reset();
// Records calls, primitives, display copies and passed tokens while on (off at power-on). Turning it on keeps
// the state from then on.
void SetRecording(bool on);
// Tests: a plain run again (as at power-on without a picture asked for): no recording, no software drawing,
// and the calls that only set state keep nothing (GetState shows what the others set).
void SetPlain();
// Tests: the picture settings (TAVIMO_FRAME_PNG, _FROM, _AT, TAVIMO_SCREEN_PNG) read again, as at power-on, the
// display copies counted from 0 again.
void ReadPictureSettings();
State GetState();
// Names of the calls made since the last Reset, in order.
std::vector<std::string> Calls();
int CountCalls(const char* name);
std::vector<Primitive> Primitives();
void ClearRecording();  // calls and primitives only
std::vector<DisplayCopy> DisplayCopies();
std::vector<uint16_t> PassedDrawSyncTokens();

std::vector<TexCopy> TexCopies();

// The combiner's colour for one pixel as the stages compute it: `texel[m]` is what texture map m samples
// there (RGBA; an intensity texture gives I in every channel), `ras` the rasterised colour. Texture
// coordinates and indirect offsets are the caller's: only the stage arithmetic is modelled (the sum of d and
// the blend of a and b by c, bias, scale, clamp to 0..255 or to signed 10 bits, the output registers).
GXColor CombineStages(const Combiner& combiner, const GXColor texel[GX_MAX_TEXMAP], GXColor ras);
// The same per stage: `texel[s]` is what stage s samples (before its swap table), `ras[s]` its rasterised
// colour (before its swap table). Swap tables apply here. `combiner` is the caller's own copy of the stages, read
// unchecked by the sanitizers (the copy was checked as it was taken).
GXColor CombinePixel(const Combiner& combiner, const GXColor* texel, const GXColor* ras);
// The texel of a texture at texel coordinates (x, y), wrapped or clamped as the descriptor says, as 0xRRGGBBAA
// (intensity formats give I in every channel). RGBA8, I8, I4, C8 and CMPR tiles; level 0.
uint32_t SampleTexel(const GXTexObj& tex, int x, int y);
// Where a pixel samples a texture: (s, t) in level 0's texels at the pixel's top-left corner, and how far they
// move one pixel right (dsdx, dtdx) and one pixel down (dsdy, dtdy).
struct TexSamplePoint {
    float s, t;
    float dsdx, dtdx, dsdy, dtdy;
};
// What the texture unit gives there with the descriptor's filters: the level of detail from how far the
// coordinates move in a pixel (plus the bias, within the descriptor's LOD range); at or below 0 the
// magnification filter, above it the minification filter. GX_NEAR takes the texel under the corner;
// GX_LINEAR weighs the four texels around the pixel's centre (so a texture drawn texel for pixel is drawn as
// it is); the mipmap filters take the nearest level or blend the two around the level of detail, when the
// texture has levels.
uint32_t SampleFiltered(const GXTexObj& tex, const TexSamplePoint& p);

// The processor's positions in the command FIFO (bytes since GXInit).
uint64_t WritePosition();
uint64_t ReadPosition();
bool HeldAtBreakpoint();

// Software drawing into a picture of the embedded frame buffer and its depth buffer: up to 16 combiner stages
// by the stage formula over two colour channels and eight texture coordinates (point sampling, clamp or
// repeat), the blender (blend, subtract, none), colour and alpha updates, destination alpha, the depth test
// and scissor; display copies carry the picture into the external frame buffers and texture copies into
// tiled texture memory. Indirect stages are recorded, not drawn. Off by default (on when TAVIMO_FRAME_PNG is set,
// from the display copy TAVIMO_FRAME_PNG_FROM counts when that is set too);
// tests turn it on to look at pixels (and every call keeps the state from then on). While off, nothing is drawn
// or copied and no picture is kept.
void SetRasterize(bool on);
// A pixel of the embedded frame buffer as 0xRRGGBBAA, and its depth (24 bits).
uint32_t EfbPixel(int x, int y);
uint32_t EfbDepth(int x, int y);
// Tests: fills the embedded frame buffer's colour (0xRRGGBBAA) and depth.
void FillEfb(uint32_t colour, uint32_t depth);
// A pixel of an external frame buffer (YUV 4:2:2) converted back to 0xRRGGBB.
uint32_t XfbPixel(const void* xfb, int x, int y);

// Writes the last frame that showed something (the last picture the video interface put on screen that
// was not black) as a PNG; false when there is none or the file cannot be written. With TAVIMO_FRAME_PNG set
// this happens when the program leaves (power-off, reset, restart, the console menu) or exits.
bool WriteShownFramePng(const char* path);
// Writes TAVIMO_FRAME_PNG when it is set, once (nothing after the fatal screen wrote it).
void WriteFramePngOnLeave();
// The picture of a display copy asked for is on screen. With TAVIMO_FRAME_PNG_AT naming it: writes it as
// TAVIMO_FRAME_PNG (with the copy's number before the extension when several are asked for), in place of the
// picture on leaving, and says so; a screen picture (NoteNewText) is written into its folder.
void WriteFramePngAt(uint32_t displayCopy);
// With TAVIMO_SCREEN_PNG: asks for a picture of the display copy `copies` copies from now (2 or more: the
// drawing starts with the copy before it); returns that copy, or 0 when no picture can be asked for. It is
// written as the other pictures are (WriteFramePngAt).
uint32_t AskPictureAfter(uint32_t copies);
// TAVIMO_SCREEN_PNG: a text newly shown on screen, by the movie named `what`: a picture of the screen is written
// TAVIMO_SCREEN_PNG_AFTER display copies later into the folder, "<number>-<what>.png" (numbered from 0001 in the
// order written), and said (`screen picture: <file> written (frame F)`). Texts newly shown while a picture waits
// are in that picture. Nothing without the setting. Returns the display copy the picture will show (0: none).
uint32_t NoteNewText(const char* what);
// The display copies made so far while pictures are asked for as the run goes (what is drawn now goes into the
// next one).
uint32_t DisplayCopiesMade();
// Called once a screen picture is written, after it is said, with its file and the display copy it shows (the
// Flash kit says which of the texts newly shown it drew into that copy).
void SetScreenPictureHook(void (*hook)(const char* file, uint32_t copy));
// Whether TAVIMO_SCREEN_PNG asks for pictures of the screens (read once).
bool ScreenPictures();
// The display copies TAVIMO_FRAME_PNG_AT asks pictures of: whole numbers from 1 to 4294967295 separated by
// commas, in any order, kept rising (a copy named twice is one picture). False with the reason for a list
// that cannot be done: an empty item, a word that is no number or 0.
bool ReadPictureCopies(const std::string& text, Host::HostVector<uint32_t>* copies, std::string* error);
// The picture settings as a run reads them: false with the reason when TAVIMO_FRAME_PNG_AT cannot be read or
// is given without TAVIMO_FRAME_PNG (no picture would be written), or TAVIMO_SCREEN_PNG_AFTER is no number of
// copies from 2 to 600. The run stops before power-on then.
bool CheckPictureSettings(std::string* error);
// The console's fatal screen: the text in the ROM font over the background, in a frame of the size on
// screen, written as TAVIMO_FRAME_PNG when it is set.
void DrawFatalScreen(GXColor foreground, GXColor background, const char* message);

// Internal: the video stand-in tells which frame buffer is on screen (null while the output is black) and
// its width and height.
void SetShownFrame(const void* xfb, int width, int height);
// Internal: the last frame that showed something, as RGB rows; false when none did.
bool ShownFrameRgb(Host::HostVector<uint8_t>* rgb, int* width, int* height);
// The embedded frame buffer's colours as drawn so far (0xRRGGBBAA, row after row); false while nothing is drawn in
// software. With ShownFrameColours, what the Flash kit compares to say where a clip it drew still shows on a
// screen picture (TAVIMO_SCREEN_PNG_PLACES).
bool EfbColours(Host::HostVector<uint32_t>* colours, int* width, int* height);
// The colours the display copy of the frame last shown carried from the embedded frame buffer (0xRRGGBBAA, row
// after row from the copy's top left, before they became the frame buffer's YUV); false when it was not drawn in
// software. While a screen picture's hook runs, that picture's.
bool ShownFrameColours(Host::HostVector<uint32_t>* colours, int* width, int* height);

}  // namespace GXHost
