// Graphics processor stand-in: the calls that set up the colour combiner's stages (the short forms, the full
// set-up of each stage's inputs and operations, colour registers and konstant colours, swap tables) and the
// indirect stages.
#include <cstring>

#include "ConsoleSdk/GXCall.h"

using namespace GXInternal;

extern "C" {

void GXSetNumTevStages(uint8_t count) {
    StateCall("GXSetNumTevStages", [=](GX& g) {
        g.state.numTevStages = count;
        g.state.combiner.numTevStages = count;
    });
}
void GXSetTevOp(GXTevStageID stage, GXTevMode mode) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetTevOp");
        // The software drawing follows stage 0 in this short form.
        if (stage == GX_TEVSTAGE0) G().state.tevMode = mode;
        if (stage >= GX_MAX_TEVSTAGE) return;
        GXHost::TevStage& st = G().state.combiner.stage[stage];
        const GXTevColorArg prevC = stage == 0 ? GX_CC_RASC : GX_CC_CPREV;
        const GXTevAlphaArg prevA = stage == 0 ? GX_CA_RASA : GX_CA_APREV;
        switch (mode) {
            case GX_MODULATE:
                st.colorIn[0] = GX_CC_ZERO, st.colorIn[1] = GX_CC_TEXC, st.colorIn[2] = prevC,
                st.colorIn[3] = GX_CC_ZERO;
                st.alphaIn[0] = GX_CA_ZERO, st.alphaIn[1] = GX_CA_TEXA, st.alphaIn[2] = prevA,
                st.alphaIn[3] = GX_CA_ZERO;
                break;
            case GX_DECAL:
                st.colorIn[0] = prevC, st.colorIn[1] = GX_CC_TEXC, st.colorIn[2] = GX_CC_TEXA,
                st.colorIn[3] = GX_CC_ZERO;
                st.alphaIn[0] = GX_CA_ZERO, st.alphaIn[1] = GX_CA_ZERO, st.alphaIn[2] = GX_CA_ZERO,
                st.alphaIn[3] = prevA;
                break;
            case GX_REPLACE:
                st.colorIn[0] = GX_CC_ZERO, st.colorIn[1] = GX_CC_ZERO, st.colorIn[2] = GX_CC_ZERO,
                st.colorIn[3] = GX_CC_TEXC;
                st.alphaIn[0] = GX_CA_ZERO, st.alphaIn[1] = GX_CA_ZERO, st.alphaIn[2] = GX_CA_ZERO,
                st.alphaIn[3] = GX_CA_TEXA;
                break;
            default:
                st.colorIn[0] = GX_CC_ZERO, st.colorIn[1] = GX_CC_ZERO, st.colorIn[2] = GX_CC_ZERO,
                st.colorIn[3] = prevC;
                st.alphaIn[0] = GX_CA_ZERO, st.alphaIn[1] = GX_CA_ZERO, st.alphaIn[2] = GX_CA_ZERO,
                st.alphaIn[3] = prevA;
                break;
        }
        st.colorOp = st.alphaOp = GX_TEV_ADD;
        st.colorBias = st.alphaBias = GX_TB_ZERO;
        st.colorScale = st.alphaScale = GX_CS_SCALE_1;
        st.colorClamp = st.alphaClamp = GX_TRUE;
        st.colorOut = st.alphaOut = GX_TEVPREV;
    });
}
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, GXTexMapID map, GXRasChannel channel) {
    StateCall("GXSetTevOrder", [=](GX& g) {
        if (stage == GX_TEVSTAGE0) {
            g.state.tevCoord = coord;
            g.state.tevMap = map;
        }
        if (stage >= GX_MAX_TEVSTAGE) return;
        GXHost::TevStage& st = g.state.combiner.stage[stage];
        st.coord = coord;
        st.map = map;
        st.channel = channel;
    });
}
#define GX_STAGE(stage)                     \
    if ((stage) >= GX_MAX_TEVSTAGE) return; \
    GXHost::TevStage& st = g.state.combiner.stage[stage]

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d) {
    StateCall("GXSetTevColorIn", [=](GX& g) {
        GX_STAGE(stage);
        st.colorIn[0] = a, st.colorIn[1] = b, st.colorIn[2] = c, st.colorIn[3] = d;
    });
}
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d) {
    StateCall("GXSetTevAlphaIn", [=](GX& g) {
        GX_STAGE(stage);
        st.alphaIn[0] = a, st.alphaIn[1] = b, st.alphaIn[2] = c, st.alphaIn[3] = d;
    });
}
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out) {
    StateCall("GXSetTevColorOp", [=](GX& g) {
        GX_STAGE(stage);
        st.colorOp = op, st.colorBias = bias, st.colorScale = scale, st.colorClamp = clamp, st.colorOut = out;
    });
}
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out) {
    StateCall("GXSetTevAlphaOp", [=](GX& g) {
        GX_STAGE(stage);
        st.alphaOp = op, st.alphaBias = bias, st.alphaScale = scale, st.alphaClamp = clamp, st.alphaOut = out;
    });
}
void GXSetTevColor(GXTevRegID reg, GXColor c) {
    StateCall("GXSetTevColor", [=](GX& g) {
        if (reg < GX_MAX_TEVREG) g.state.combiner.reg[reg] = GXColorS10{c.r, c.g, c.b, c.a};
    });
}
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 c) {
    StateCall("GXSetTevColorS10", [=](GX& g) {
        // Signed 10-bit registers: values beyond -1024..1023 wrap as the hardware's fields do.
        auto s10 = [](int16_t v) { return static_cast<int16_t>(((v & 0x7FF) ^ 0x400) - 0x400); };
        if (reg < GX_MAX_TEVREG) g.state.combiner.reg[reg] = GXColorS10{s10(c.r), s10(c.g), s10(c.b), s10(c.a)};
    });
}
void GXSetTevKColor(GXTevKColorID id, GXColor c) {
    StateCall("GXSetTevKColor", [=](GX& g) {
        if (id < GX_MAX_KCOLOR) g.state.combiner.kColor[id] = c;
    });
}
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel) {
    StateCall("GXSetTevKColorSel", [=](GX& g) {
        GX_STAGE(stage);
        st.kcsel = sel;
    });
}
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel) {
    StateCall("GXSetTevKAlphaSel", [=](GX& g) {
        GX_STAGE(stage);
        st.kasel = sel;
    });
}
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel ras, GXTevSwapSel tex) {
    StateCall("GXSetTevSwapMode", [=](GX& g) {
        GX_STAGE(stage);
        st.rasSwap = ras, st.texSwap = tex;
    });
}
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha) {
    StateCall("GXSetTevSwapModeTable", [=](GX& g) {
        if (table >= GX_MAX_TEVSWAP) return;
        GXTevColorChan* t = g.state.combiner.swapTable[table];
        t[0] = red, t[1] = green, t[2] = blue, t[3] = alpha;
    });
}
void GXSetNumIndStages(uint8_t count) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetNumIndStages");
        G().state.combiner.numIndStages = count;
    });
}
void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetIndTexOrder");
        if (stage >= GX_MAX_INDTEXSTAGE) return;
        G().state.combiner.ind[stage].coord = coord;
        G().state.combiner.ind[stage].map = map;
    });
}
void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetIndTexCoordScale");
        if (stage >= GX_MAX_INDTEXSTAGE) return;
        G().state.combiner.ind[stage].scaleS = scaleS;
        G().state.combiner.ind[stage].scaleT = scaleT;
    });
}
void GXSetIndTexMtx(GXIndTexMtxID id, const float offset[2][3], int8_t scaleExp) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetIndTexMtx");
        if (id < GX_ITM_0 || id > GX_ITM_2) return;
        GXHost::IndMtx& m = G().state.combiner.indMtx[id - GX_ITM_0];
        std::memcpy(m.offset, offset, sizeof(m.offset));
        m.scaleExp = scaleExp;
    });
}
void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                      GXIndTexMtxID matrix, GXIndTexWrap wrapS, GXIndTexWrap wrapT, GXBool addPrev, GXBool utcLod,
                      GXIndTexAlphaSel alphaSel) {
    GX_QUICK(kCommandBytes);
    LongWay([=] {
        GX_CALL("GXSetTevIndirect");
        GX_STAGE(stage);
        st.indirect = true;
        st.indStage = indStage, st.indFormat = format, st.indBias = bias, st.indMtx = matrix;
        st.indWrapS = wrapS, st.indWrapT = wrapT, st.indAddPrev = addPrev, st.indUtcLod = utcLod;
        st.indAlphaSel = alphaSel;
    });
}
void GXSetTevDirect(GXTevStageID stage) {
    StateCall("GXSetTevDirect", [=](GX& g) {
        GX_STAGE(stage);
        st.indirect = false;
        st.indStage = GX_INDTEXSTAGE0, st.indFormat = GX_ITF_8, st.indBias = GX_ITB_NONE, st.indMtx = GX_ITM_OFF;
        st.indWrapS = st.indWrapT = GX_ITW_OFF;
        st.indAddPrev = st.indUtcLod = GX_FALSE;
        st.indAlphaSel = GX_ITBA_OFF;
    });
}

}  // extern "C"
