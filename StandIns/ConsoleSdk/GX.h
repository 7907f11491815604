#pragma once
// Stand-in for the console's graphics processor interface. Every call is recorded so that tests can look
// at what was asked (state, primitives with their vertices, texture objects, draw-sync tokens, display
// copies); see GXHost.h for the recording and the software picture of the embedded frame buffer.
#include <cstdint>

#include "ConsoleSdk/MTX.h"
#include "ConsoleSdk/OS.h"  // GXColor

typedef uint8_t GXBool;
#define GX_TRUE 1
#define GX_FALSE 0
#define GX_ENABLE 1
#define GX_DISABLE 0

typedef enum _GXPrimitive {
    GX_POINTS = 0xB8,
    GX_LINES = 0xA8,
    GX_LINESTRIP = 0xB0,
    GX_TRIANGLES = 0x90,
    GX_TRIANGLESTRIP = 0x98,
    GX_TRIANGLEFAN = 0xA0,
    GX_QUADS = 0x80,
} GXPrimitive;

typedef enum _GXVtxFmt {
    GX_VTXFMT0 = 0,
    GX_VTXFMT1 = 1,
    GX_VTXFMT2 = 2,
    GX_VTXFMT3 = 3,
    GX_VTXFMT4 = 4,
    GX_VTXFMT5 = 5,
    GX_VTXFMT6 = 6,
    GX_VTXFMT7 = 7,
    GX_MAX_VTXFMT = 8
} GXVtxFmt;

typedef enum _GXAttr {
    GX_VA_PNMTXIDX = 0,
    GX_VA_POS = 9,
    GX_VA_NRM = 10,
    GX_VA_CLR0 = 11,
    GX_VA_CLR1 = 12,
    GX_VA_TEX0 = 13,
    GX_VA_TEX1 = 14,
    GX_VA_TEX2 = 15,
    GX_VA_TEX3 = 16,
    GX_VA_TEX4 = 17,
    GX_VA_TEX5 = 18,
    GX_VA_TEX6 = 19,
    GX_VA_TEX7 = 20,
    GX_VA_MAX_ATTR = 26,
} GXAttr;

typedef enum _GXAttrType { GX_NONE = 0, GX_DIRECT = 1, GX_INDEX8 = 2, GX_INDEX16 = 3 } GXAttrType;
typedef enum _GXCompCnt {
    GX_POS_XY = 0,
    GX_POS_XYZ = 1,
    GX_CLR_RGB = 0,
    GX_CLR_RGBA = 1,
    GX_TEX_S = 0,
    GX_TEX_ST = 1
} GXCompCnt;
typedef enum _GXCompType {
    GX_U8 = 0,
    GX_S8 = 1,
    GX_U16 = 2,
    GX_S16 = 3,
    GX_F32 = 4,
    GX_RGB565 = 0,
    GX_RGB8 = 1,
    GX_RGBX8 = 2,
    GX_RGBA4 = 3,
    GX_RGBA6 = 4,
    GX_RGBA8 = 5,
} GXCompType;

typedef enum _GXProjectionType { GX_PERSPECTIVE = 0, GX_ORTHOGRAPHIC = 1 } GXProjectionType;
#define GX_PNMTX0 0
#define GX_PNMTX1 3
#define GX_PNMTX2 6
#define GX_TEXMTX0 30
#define GX_IDENTITY 60
typedef enum _GXTexMtxType { GX_MTX3x4 = 0, GX_MTX2x4 = 1 } GXTexMtxType;

typedef enum _GXCompare {
    GX_NEVER = 0,
    GX_LESS = 1,
    GX_EQUAL = 2,
    GX_LEQUAL = 3,
    GX_GREATER = 4,
    GX_NEQUAL = 5,
    GX_GEQUAL = 6,
    GX_ALWAYS = 7,
} GXCompare;
typedef enum _GXAlphaOp { GX_AOP_AND = 0, GX_AOP_OR = 1, GX_AOP_XOR = 2, GX_AOP_XNOR = 3 } GXAlphaOp;

typedef enum _GXBlendMode { GX_BM_NONE = 0, GX_BM_BLEND = 1, GX_BM_LOGIC = 2, GX_BM_SUBTRACT = 3 } GXBlendMode;
typedef enum _GXBlendFactor {
    GX_BL_ZERO = 0,
    GX_BL_ONE = 1,
    GX_BL_SRCCLR = 2,
    GX_BL_DSTCLR = 2,  // as a source factor: the same value reads the destination colour
    GX_BL_INVSRCCLR = 3,
    GX_BL_INVDSTCLR = 3,
    GX_BL_SRCALPHA = 4,
    GX_BL_INVSRCALPHA = 5,
    GX_BL_DSTALPHA = 6,
    GX_BL_INVDSTALPHA = 7,
} GXBlendFactor;
typedef enum _GXLogicOp { GX_LO_CLEAR = 0, GX_LO_COPY = 3, GX_LO_NOOP = 5 } GXLogicOp;

typedef enum _GXCullMode { GX_CULL_NONE = 0, GX_CULL_FRONT = 1, GX_CULL_BACK = 2, GX_CULL_ALL = 3 } GXCullMode;
typedef enum _GXClipMode { GX_CLIP_ENABLE = 0, GX_CLIP_DISABLE = 1 } GXClipMode;

typedef enum _GXChannelID {
    GX_COLOR0 = 0,
    GX_COLOR1 = 1,
    GX_ALPHA0 = 2,
    GX_ALPHA1 = 3,
    GX_COLOR0A0 = 4,
    GX_COLOR1A1 = 5
} GXChannelID;
typedef enum _GXColorSrc { GX_SRC_REG = 0, GX_SRC_VTX = 1 } GXColorSrc;
#define GX_LIGHT_NULL 0
typedef enum _GXDiffuseFn { GX_DF_NONE = 0, GX_DF_SIGN = 1, GX_DF_CLAMP = 2 } GXDiffuseFn;
typedef enum _GXAttnFn { GX_AF_SPEC = 0, GX_AF_SPOT = 1, GX_AF_NONE = 2 } GXAttnFn;

typedef enum _GXTexCoordID {
    GX_TEXCOORD0 = 0,
    GX_TEXCOORD1 = 1,
    GX_TEXCOORD2 = 2,
    GX_TEXCOORD3 = 3,
    GX_TEXCOORD4 = 4,
    GX_TEXCOORD5 = 5,
    GX_TEXCOORD6 = 6,
    GX_TEXCOORD7 = 7,
    GX_MAX_TEXCOORD = 8,
    GX_TEXCOORD_NULL = 0xFF
} GXTexCoordID;
typedef enum _GXTexGenType { GX_TG_MTX3x4 = 0, GX_TG_MTX2x4 = 1 } GXTexGenType;
typedef enum _GXTexGenSrc {
    GX_TG_POS = 0,
    GX_TG_NRM = 1,
    GX_TG_TEX0 = 4,
    GX_TG_TEX1 = 5,
    GX_TG_TEX2 = 6,
    GX_TG_TEX3 = 7,
    GX_TG_TEX4 = 8,
    GX_TG_TEX5 = 9,
    GX_TG_TEX6 = 10,
    GX_TG_TEX7 = 11
} GXTexGenSrc;
#define GX_PTIDENTITY 125
#define GX_TEXMTX1 33
#define GX_TEXMTX2 36
typedef enum _GXTexMapID {
    GX_TEXMAP0 = 0,
    GX_TEXMAP1 = 1,
    GX_TEXMAP2 = 2,
    GX_TEXMAP3 = 3,
    GX_TEXMAP4 = 4,
    GX_TEXMAP5 = 5,
    GX_TEXMAP6 = 6,
    GX_TEXMAP7 = 7,
    GX_MAX_TEXMAP = 8,
    GX_TEXMAP_NULL = 0xFF
} GXTexMapID;
typedef enum _GXChannelIDRas { GX_COLOR0A0_RAS = 4, GX_COLOR1A1_RAS = 5, GX_COLOR_NULL = 0xFF } GXRasChannel;
typedef enum _GXTevStageID {
    GX_TEVSTAGE0 = 0,
    GX_TEVSTAGE1 = 1,
    GX_TEVSTAGE2 = 2,
    GX_TEVSTAGE3 = 3,
    GX_TEVSTAGE4 = 4,
    GX_TEVSTAGE5 = 5,
    GX_TEVSTAGE6 = 6,
    GX_TEVSTAGE7 = 7,
    GX_MAX_TEVSTAGE = 16
} GXTevStageID;
// Stage operations: MODULATE texture x rasterised colour, DECAL texture, REPLACE texture, PASSCLR colour.
typedef enum _GXTevMode { GX_MODULATE = 0, GX_DECAL = 1, GX_BLEND = 2, GX_REPLACE = 3, GX_PASSCLR = 4 } GXTevMode;

typedef enum _GXTexFmt {
    GX_TF_I4 = 0x0,
    GX_TF_I8 = 0x1,
    GX_TF_IA4 = 0x2,
    GX_TF_IA8 = 0x3,
    GX_TF_RGB565 = 0x4,
    GX_TF_RGB5A3 = 0x5,
    GX_TF_RGBA8 = 0x6,
    GX_TF_CMPR = 0xE,
} GXTexFmt;
typedef enum _GXCITexFmt { GX_TF_C4 = 0x8, GX_TF_C8 = 0x9, GX_TF_C14X2 = 0xA } GXCITexFmt;
typedef enum _GXTlutFmt { GX_TL_IA8 = 0, GX_TL_RGB565 = 1, GX_TL_RGB5A3 = 2 } GXTlutFmt;
typedef enum _GXTlut { GX_TLUT0 = 0, GX_TLUT1 = 1, GX_MAX_TLUT = 16 } GXTlut;
typedef enum _GXTexWrapMode { GX_CLAMP = 0, GX_REPEAT = 1, GX_MIRROR = 2 } GXTexWrapMode;
typedef enum _GXTexFilter {
    GX_NEAR = 0,
    GX_LINEAR = 1,
    GX_NEAR_MIP_NEAR = 2,
    GX_LIN_MIP_NEAR = 3,
    GX_NEAR_MIP_LIN = 4,
    GX_LIN_MIP_LIN = 5
} GXTexFilter;
typedef enum _GXAnisotropy { GX_ANISO_1 = 0, GX_ANISO_2 = 1, GX_ANISO_4 = 2 } GXAnisotropy;

// The full set-up of a combiner stage: out = (d + ((1 - c) a + c b) + bias) x scale for ADD (d - (...) for
// SUB), each input one of the arguments below; c counts 255 as exactly 1.
typedef enum _GXTevRegID {
    GX_TEVPREV = 0,
    GX_TEVREG0 = 1,
    GX_TEVREG1 = 2,
    GX_TEVREG2 = 3,
    GX_MAX_TEVREG = 4
} GXTevRegID;
typedef enum _GXTevColorArg {
    GX_CC_CPREV = 0,
    GX_CC_APREV = 1,
    GX_CC_C0 = 2,
    GX_CC_A0 = 3,
    GX_CC_C1 = 4,
    GX_CC_A1 = 5,
    GX_CC_C2 = 6,
    GX_CC_A2 = 7,
    GX_CC_TEXC = 8,
    GX_CC_TEXA = 9,
    GX_CC_RASC = 10,
    GX_CC_RASA = 11,
    GX_CC_ONE = 12,
    GX_CC_HALF = 13,
    GX_CC_KONST = 14,
    GX_CC_ZERO = 15
} GXTevColorArg;
typedef enum _GXTevAlphaArg {
    GX_CA_APREV = 0,
    GX_CA_A0 = 1,
    GX_CA_A1 = 2,
    GX_CA_A2 = 3,
    GX_CA_TEXA = 4,
    GX_CA_RASA = 5,
    GX_CA_KONST = 6,
    GX_CA_ZERO = 7
} GXTevAlphaArg;
typedef enum _GXTevOp { GX_TEV_ADD = 0, GX_TEV_SUB = 1 } GXTevOp;
typedef enum _GXTevBias { GX_TB_ZERO = 0, GX_TB_ADDHALF = 1, GX_TB_SUBHALF = 2 } GXTevBias;
typedef enum _GXTevScale { GX_CS_SCALE_1 = 0, GX_CS_SCALE_2 = 1, GX_CS_SCALE_4 = 2, GX_CS_DIVIDE_2 = 3 } GXTevScale;
typedef enum _GXTevKColorID {
    GX_KCOLOR0 = 0,
    GX_KCOLOR1 = 1,
    GX_KCOLOR2 = 2,
    GX_KCOLOR3 = 3,
    GX_MAX_KCOLOR = 4
} GXTevKColorID;
// Which constant a stage's KONST input is: 1 (all ones) or konstant colour n, whole or one of its channels.
typedef enum _GXTevKColorSel {
    GX_TEV_KCSEL_1 = 0x00,
    GX_TEV_KCSEL_K0 = 0x0C,
    GX_TEV_KCSEL_K1 = 0x0D,
    GX_TEV_KCSEL_K2 = 0x0E,
    GX_TEV_KCSEL_K3 = 0x0F,
} GXTevKColorSel;
typedef enum _GXTevKAlphaSel {
    GX_TEV_KASEL_1 = 0x00,
    GX_TEV_KASEL_K0_A = 0x1C,
    GX_TEV_KASEL_K1_A = 0x1D,
    GX_TEV_KASEL_K2_A = 0x1E,
    GX_TEV_KASEL_K3_A = 0x1F,
} GXTevKAlphaSel;
typedef enum _GXTevSwapSel {
    GX_TEV_SWAP0 = 0,
    GX_TEV_SWAP1 = 1,
    GX_TEV_SWAP2 = 2,
    GX_TEV_SWAP3 = 3,
    GX_MAX_TEVSWAP = 4
} GXTevSwapSel;
// Which channel of the input lands in each position of a swap table.
typedef enum _GXTevColorChan { GX_CH_RED = 0, GX_CH_GREEN = 1, GX_CH_BLUE = 2, GX_CH_ALPHA = 3 } GXTevColorChan;
typedef enum _GXFogType { GX_FOG_NONE = 0, GX_FOG_LIN = 2 } GXFogType;

// Indirect texturing: an indirect stage reads offsets from a texture; a combiner stage adds them, through an
// offset matrix, to its texture coordinate.
typedef enum _GXIndTexStageID {
    GX_INDTEXSTAGE0 = 0,
    GX_INDTEXSTAGE1 = 1,
    GX_INDTEXSTAGE2 = 2,
    GX_INDTEXSTAGE3 = 3,
    GX_MAX_INDTEXSTAGE = 4
} GXIndTexStageID;
typedef enum _GXIndTexScale { GX_ITS_1 = 0, GX_ITS_2 = 1, GX_ITS_4 = 2, GX_ITS_8 = 3 } GXIndTexScale;
typedef enum _GXIndTexFormat { GX_ITF_8 = 0, GX_ITF_5 = 1, GX_ITF_4 = 2, GX_ITF_3 = 3 } GXIndTexFormat;
typedef enum _GXIndTexBiasSel { GX_ITB_NONE = 0, GX_ITB_S = 1, GX_ITB_T = 2, GX_ITB_ST = 3 } GXIndTexBiasSel;
typedef enum _GXIndTexMtxID { GX_ITM_OFF = 0, GX_ITM_0 = 1, GX_ITM_1 = 2, GX_ITM_2 = 3 } GXIndTexMtxID;
typedef enum _GXIndTexWrap { GX_ITW_OFF = 0, GX_ITW_256 = 1 } GXIndTexWrap;
typedef enum _GXIndTexAlphaSel { GX_ITBA_OFF = 0 } GXIndTexAlphaSel;

typedef struct _GXColorS10 {
    int16_t r, g, b, a;
} GXColorS10;

typedef enum _GXPixelFmt { GX_PF_RGB8_Z24 = 0, GX_PF_RGBA6_Z24 = 1, GX_PF_RGB565_Z16 = 2 } GXPixelFmt;
typedef enum _GXZFmt16 { GX_ZC_LINEAR = 0 } GXZFmt16;

typedef enum _GXPerf0 {
    GX_PERF0_VERTICES = 0,
    GX_PERF0_CLIP_VTX,
    GX_PERF0_CLIP_CLKS,
    GX_PERF0_XF_WAIT_IN,
    GX_PERF0_XF_WAIT_OUT,
    GX_PERF0_XF_XFRM_CLKS,
    GX_PERF0_XF_LIT_CLKS,
    GX_PERF0_XF_BOT_CLKS,
    GX_PERF0_XF_REGLD_CLKS,
    GX_PERF0_XF_REGRD_CLKS,
    GX_PERF0_CLIP_RATIO,
    GX_PERF0_TRIANGLES,
    GX_PERF0_CLOCKS = 34,
    GX_PERF0_NONE = 35,
} GXPerf0;
typedef enum _GXPerf1 {
    GX_PERF1_TEXELS = 0,
    GX_PERF1_TX_IDLE,
    GX_PERF1_TX_REGS,
    GX_PERF1_TX_MEMSTALL,
    GX_PERF1_TC_CHECK1_2,
    GX_PERF1_TC_CHECK3_4,
    GX_PERF1_TC_CHECK5_6,
    GX_PERF1_TC_CHECK7_8,
    GX_PERF1_TC_MISS,
    GX_PERF1_VC_ELEMQ_FULL,
    GX_PERF1_VC_MISSQ_FULL,
    GX_PERF1_VC_MEMREQ_FULL,
    GX_PERF1_VC_STATUS7,
    GX_PERF1_VC_MISSREP_FULL,
    GX_PERF1_VC_STREAMBUF_LOW,
    GX_PERF1_VC_ALL_STALLS,
    GX_PERF1_VERTICES,
    GX_PERF1_FIFO_REQ,
    GX_PERF1_CALL_REQ,
    GX_PERF1_VC_MISS_REQ,
    GX_PERF1_CP_ALL_REQ,
    GX_PERF1_CLOCKS,
    GX_PERF1_NONE,
} GXPerf1;

// Video timing of a render mode's TV mode: (format << 2) | scan mode.
typedef enum _VITVMode {
    VI_TVMODE_NTSC_INT = 0,
    VI_TVMODE_NTSC_DS = 1,
    VI_TVMODE_NTSC_PROG = 2,
    VI_TVMODE_PAL_INT = 4,
    VI_TVMODE_PAL_DS = 5,
    VI_TVMODE_EURGB60_INT = 20,
    VI_TVMODE_EURGB60_DS = 21,
    VI_TVMODE_EURGB60_PROG = 22,
} VITVMode;
typedef enum _VIXFBMode { VI_XFBMODE_SF = 0, VI_XFBMODE_DF = 1 } VIXFBMode;

// A video mode: frame-buffer sizes, the position of the picture on the TV and the copy filter.
typedef struct _GXRenderModeObj {
    VITVMode viTVmode;
    uint16_t fbWidth;
    uint16_t efbHeight;
    uint16_t xfbHeight;
    uint16_t viXOrigin;
    uint16_t viYOrigin;
    uint16_t viWidth;
    uint16_t viHeight;
    VIXFBMode xFBmode;
    uint8_t field_rendering;
    uint8_t aa;
    uint8_t sample_pattern[12][2];
    uint8_t vfilter[7];
} GXRenderModeObj;

extern GXRenderModeObj GXNtsc480IntDf;
extern GXRenderModeObj GXNtsc480Prog;
extern GXRenderModeObj GXPal528IntDf;
extern GXRenderModeObj GXEurgb60Hz480IntDf;
extern GXRenderModeObj GXEurgb60Hz480Prog;

// Opaque in the real interface; the stand-in's fields are readable by tests.
typedef struct _GXFifoObj {
    uint8_t* base;
    uint32_t size;
    uint32_t hiWatermark;
} GXFifoObj;

typedef struct _GXTexObj {
    void* image;
    uint16_t width;
    uint16_t height;
    uint32_t format;  // a GXTexFmt or GXCITexFmt
    GXTexWrapMode wrapS;
    GXTexWrapMode wrapT;
    GXBool mipmap;
    GXBool isColourIndexed;
    uint32_t tlutName;
    GXTexFilter minFilter;
    GXTexFilter magFilter;
    float minLod, maxLod, lodBias;
    GXBool biasClamp, edgeLod;
    GXAnisotropy maxAniso;
} GXTexObj;

typedef struct _GXTlutObj {
    void* lut;
    GXTlutFmt format;
    uint16_t numEntries;
} GXTlutObj;

typedef void (*GXDrawSyncCallback)(uint16_t token);

extern "C" {

// Set-up and the command FIFO.
GXFifoObj* GXInit(void* base, uint32_t size);
GXFifoObj* GXGetCPUFifo(void);
void GXGetFifoPtrs(GXFifoObj* fifo, void** readPtr, void** writePtr);
void GXFlush(void);
void GXEnableBreakPt(void* breakPt);
void GXDisableBreakPt(void);
void GXGetGPStatus(GXBool* overhi, GXBool* underlow, GXBool* readIdle, GXBool* cmdIdle, GXBool* brkpt);
void GXSetDrawSync(uint16_t token);
uint16_t GXReadDrawSync(void);
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback);
void GXSetDrawDone(void);
void GXWaitDrawDone(void);
void GXDrawDone(void);

// Frame buffers and copies.
float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight);
uint16_t GXGetNumXfbLines(uint16_t efbHeight, float yScale);
void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetDispCopyDst(uint16_t width, uint16_t height);
uint32_t GXSetDispCopyYScale(float yScale);
void GXSetCopyClear(GXColor clearColour, uint32_t clearZ);
void GXCopyDisp(void* dest, GXBool clear);
void GXSetPixelFmt(GXPixelFmt pixelFmt, GXZFmt16 zFmt);
void GXSetAlphaUpdate(GXBool update);
void GXSetColorUpdate(GXBool update);
void GXSetZMode(GXBool compareEnable, GXCompare func, GXBool updateEnable);

// Transform and raster state.
void GXSetProjection(const Mtx44 m, GXProjectionType type);
void GXLoadPosMtxImm(const Mtx m, uint32_t id);
void GXLoadTexMtxImm(const Mtx m, uint32_t id, GXTexMtxType type);
void GXSetCurrentMtx(uint32_t id);
void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ);
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height);
void GXSetZScaleOffset(float scale, float offset);
void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1);
void GXSetBlendMode(GXBlendMode type, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op);
void GXSetCullMode(GXCullMode mode);
void GXSetClipMode(GXClipMode mode);
void GXSetPointSize(uint8_t pointSize, uint32_t texOffsets);
void GXSetLineWidth(uint8_t width, uint32_t texOffsets);
void GXSetNumChans(uint8_t count);
void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, uint32_t lightMask,
                   GXDiffuseFn diffFn, GXAttnFn attnFn);
void GXSetChanMatColor(GXChannelID chan, GXColor colour);
void GXSetChanAmbColor(GXChannelID chan, GXColor colour);
void GXSetNumTexGens(uint8_t count);
void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType func, GXTexGenSrc src, uint32_t mtx, GXBool normalize,
                       uint32_t postMtx);
void GXSetNumTevStages(uint8_t count);
void GXSetTevOp(GXTevStageID stage, GXTevMode mode);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, GXTexMapID map, GXRasChannel colour);

// Full stage set-up, colour registers and konstant colours.
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out);
void GXSetTevColor(GXTevRegID reg, GXColor colour);
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 colour);
void GXSetTevKColor(GXTevKColorID id, GXColor colour);
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel);
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel);
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel ras, GXTevSwapSel tex);
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha);

// Texture coordinates in texels (manual scale) and cylindrical wrap; fog; destination alpha; field jitter of
// the viewport; the copy filter; the vertex cache.
void GXSetTexCoordScaleManual(GXTexCoordID coord, GXBool enable, uint16_t scaleS, uint16_t scaleT);
void GXSetTexCoordCylWrap(GXTexCoordID coord, GXBool s, GXBool t);
void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor colour);
void GXSetDstAlpha(GXBool enable, uint8_t alpha);
void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ, uint32_t field);
void GXSetCopyFilter(GXBool aa, const uint8_t samplePattern[12][2], GXBool vf, const uint8_t vfilter[7]);
void GXInvalidateVtxCache(void);

// Indirect stages.
void GXSetNumIndStages(uint8_t count);
void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map);
void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT);
void GXSetIndTexMtx(GXIndTexMtxID id, const float offset[2][3], int8_t scaleExp);
void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                      GXIndTexMtxID matrix, GXIndTexWrap wrapS, GXIndTexWrap wrapT, GXBool addPrev, GXBool utcLod,
                      GXIndTexAlphaSel alphaSel);
void GXSetTevDirect(GXTevStageID stage);

// Copies of the embedded frame buffer into a texture (tiled RGBA8 here), and the syncs around them.
void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetTexCopyDst(uint16_t width, uint16_t height, GXTexFmt format, GXBool mipmap);
void GXCopyTex(void* dest, GXBool clear);
void GXPixModeSync(void);
void GXInvalidateTexAll(void);

// Vertex formats and immediate vertices.
void GXClearVtxDesc(void);
void GXSetVtxDesc(GXAttr attr, GXAttrType type);
void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt count, GXCompType type, uint8_t frac);
void GXBegin(GXPrimitive type, GXVtxFmt fmt, uint16_t numVertices);
void GXPosition2f32(float x, float y);
void GXPosition3f32(float x, float y, float z);
void GXPosition3s16(int16_t x, int16_t y, int16_t z);
void GXPosition2s16(int16_t x, int16_t y);
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void GXTexCoord2f32(float s, float t);
void GXTexCoord2s16(int16_t s, int16_t t);
void GXEnd(void);

// Textures.
void GXInitTexObj(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, GXBool mipmap);
void GXInitTexObjCI(GXTexObj* obj, void* image, uint16_t width, uint16_t height, GXCITexFmt format, GXTexWrapMode wrapS,
                    GXTexWrapMode wrapT, GXBool mipmap, uint32_t tlutName);
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, GXBool biasClamp, GXBool edgeLod, GXAnisotropy maxAniso);
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT);
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map);
void GXInitTlutObj(GXTlutObj* obj, void* lut, GXTlutFmt format, uint16_t numEntries);
void GXLoadTlut(const GXTlutObj* obj, uint32_t tlutName);
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap, uint8_t maxLod);

// Performance counters (always zero in the stand-in).
void GXSetGPMetric(GXPerf0 perf0, GXPerf1 perf1);
void GXClearGPMetric(void);
void GXReadGPMetric(uint32_t* count0, uint32_t* count1);

// Data cache: the stand-in shares memory with its processor, so these only record the range.
void DCStoreRange(void* start, uint32_t nBytes);
void DCFlushRange(void* start, uint32_t nBytes);
void DCInvalidateRange(void* start, uint32_t nBytes);

}  // extern "C"
