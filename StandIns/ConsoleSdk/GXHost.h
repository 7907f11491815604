#pragma once
// Host side of the graphics stand-in: what tests and the host can see of the recorded calls, the simulated
// processor (command FIFO with breakpoint, draw-sync tokens, display copies) and the software picture of
// the embedded frame buffer.
#include <cstdint>
#include <string>
#include <vector>

#include "ConsoleSdk/GX.h"

namespace GXHost {

struct Vertex {
    float pos[3];
    float tex[2];
    uint8_t colour[4];
    bool hasTex;
    bool hasColour;
};

// One GXBegin..GXEnd with the state it was drawn with.
struct Primitive {
    GXPrimitive type;
    GXVtxFmt format;
    uint16_t declaredCount;
    std::vector<Vertex> vertices;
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
};

// Forgets every recording and resets the processor and the state (tests).
void Reset();
State GetState();
// Names of the calls made since the last Reset, in order.
std::vector<std::string> Calls();
int CountCalls(const char* name);
std::vector<Primitive> Primitives();
void ClearRecording();  // calls and primitives only
std::vector<DisplayCopy> DisplayCopies();
std::vector<uint16_t> PassedDrawSyncTokens();

// The processor's positions in the command FIFO (bytes since GXInit).
uint64_t WritePosition();
uint64_t ReadPosition();
bool HeldAtBreakpoint();

// Software drawing of flat and textured primitives into a picture of the embedded frame buffer. Off by
// default (on when TAVIMO_FRAME_PNG is set); tests turn it on to look at pixels.
void SetRasterize(bool on);
// A pixel of the embedded frame buffer as 0xRRGGBBAA.
uint32_t EfbPixel(int x, int y);
// A pixel of an external frame buffer (YUV 4:2:2) converted back to 0xRRGGBB.
uint32_t XfbPixel(const void* xfb, int x, int y);

// Writes the frame buffer last handed to the video interface as a PNG; false when there is none or the
// file cannot be written. With TAVIMO_FRAME_PNG set, this happens at exit and on the fatal screen.
bool WriteShownFramePng(const char* path);
// The console's fatal screen: the text in the ROM font over the background, straight into the frame
// buffer on screen (or a frame of its own when none is shown yet), then written as TAVIMO_FRAME_PNG.
void DrawFatalScreen(GXColor foreground, GXColor background, const char* message);

// Internal: the video stand-in tells which frame buffer is on screen and its width and height.
void SetShownFrame(const void* xfb, int width, int height);

}  // namespace GXHost
