#include "ConsoleSdk/GXProcessor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ConsoleSdk/Host.h"

namespace GXInternal {

GXLock GX::mutex;

thread_local GXThreadEnd tGXEnd;

__attribute__((noinline)) GX* MakeG() { return new (gStorage) GX(); }

GXThreadEnd::~GXThreadEnd() {
    if (tallied && tTally > 0) {
        GX::mutex.lock();
        Made().TakeTally();
        GX::mutex.unlock();
    }
    tTally = kLongWay;
    if (armed) GX::mutex.Forget();
}

GX::GX() {
    ReadPictureSettings();
    ResetState();
}

void GX::ReadPictureSettings() {
    rasterize = !Host::Setting("FRAME_PNG").empty();
    askedPictures = !Host::Setting("SCREEN_PNG").empty();
    if (rasterize || askedPictures) plain = false;
    drawFrom = pictureAt = displayCopies = 0;
    laterPictures.clear();
    framePngAt.clear();
    drawToEnd = false;
    ForgetAwaitedPictures();
    if (rasterize) {
        drawFrom = static_cast<uint32_t>(std::strtoul(Host::Setting("FRAME_PNG_FROM").c_str(), nullptr, 10));
        // The display copies whose pictures are written ("880" or "3650,4395,6470"), taken in rising order;
        // a run checks the setting before power-on (CheckPictureSettings).
        Host::HostVector<uint32_t> copies;
        std::string error;
        if (GXHost::ReadPictureCopies(Host::Setting("FRAME_PNG_AT"), &copies, &error) && !copies.empty()) {
            pictureAt = copies.front();
            laterPictures.assign(copies.begin() + 1, copies.end());
            framePngAt = copies;
        }
        drawToEnd = pictureAt == 0;
        // A picture at a display copy: drawn from a few copies before it unless told otherwise.
        if (pictureAt != 0 && Host::Setting("FRAME_PNG_FROM").empty())
            drawFrom = pictureAt > kPictureLead ? pictureAt - kPictureLead : 1;
        rasterize = drawFrom == 0;
    }
}

void GX::ResetState() {
    LetGoOfPrimitive();
    inBegin = false;
    std::memset(&state, 0, sizeof(state));
    for (int i = 0; i < 10; ++i) {
        PSMTXIdentity(state.posMtx[i]);
        PSMTXIdentity(state.texMtx[i]);
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) state.projection[r][c] = (r == c) ? 1.0f : 0.0f;
    state.projectionType = GX_ORTHOGRAPHIC;
    state.viewport[2] = kEfbWidth;
    state.viewport[3] = kEfbHeight;
    state.viewport[5] = 1.0f;
    state.scissor[2] = kEfbWidth;
    state.scissor[3] = kEfbHeight;
    state.colourUpdate = GX_TRUE;
    state.matColour = {255, 255, 255, 255};
    state.tevMode = GX_PASSCLR;
    state.tevMap = GX_TEXMAP_NULL;
    state.texGenMtx = GX_IDENTITY;
    state.copyYScale = 1.0f;
    state.copyClearZ = 0xFFFFFF;
    // Every stage passes the rasterised colour of channel 0 until it is set up.
    for (GXHost::TevStage& st : state.combiner.stage) {
        st.coord = GX_TEXCOORD_NULL;
        st.map = GX_TEXMAP_NULL;
        st.channel = GX_COLOR0A0_RAS;
        for (auto& a : st.colorIn) a = GX_CC_ZERO;
        for (auto& a : st.alphaIn) a = GX_CA_ZERO;
        st.colorIn[3] = GX_CC_RASC;
        st.alphaIn[3] = GX_CA_RASA;
        st.colorClamp = st.alphaClamp = GX_TRUE;
    }
    for (int i = 0; i < GX_MAX_TEXCOORD; ++i)
        state.combiner.texGen[i] = GXHost::TexGen{GX_TG_MTX2x4, GXTexGenSrc(GX_TG_TEX0 + i), GX_IDENTITY};
    for (auto& table : state.combiner.swapTable) {
        table[0] = GX_CH_RED, table[1] = GX_CH_GREEN, table[2] = GX_CH_BLUE, table[3] = GX_CH_ALPHA;
    }
    for (GXHost::Channel& c : state.chan) {
        c.mat = {255, 255, 255, 255};
        c.amb = {0, 0, 0, 0};
    }
    state.combiner.numTevStages = 1;
    state.texCopyFormat = GX_TF_RGBA8;
    efbFill = 0x000000FFu;
    Host::HostVector<uint32_t>().swap(zbuf);
    if (rasterize) {
        efb.assign(static_cast<size_t>(kEfbWidth) * kEfbHeight, efbFill);
        EnsureEfb();
    } else {
        Host::HostVector<uint32_t>().swap(efb);
    }
    lastAttr = GX_VA_POS;
    for (const Pending& p : pending) Unref(p.snapshot);
    pending.clear();
    for (const Written& w : written) Unref(w.snapshot);
    written.clear();
}

void GX::Process() {
    const uint64_t limit = Limit();
    while (!pending.empty() && pending.front().position <= limit) {
        Pending p = std::move(pending.front());
        pending.pop_front();
        readPos = std::max(readPos, p.position);
        if (p.isCopy) {
            ExecuteCopy(p);
        } else {
            drawSyncToken = p.token;
            if (recording && passedTokens.size() < GXHost::kMaxRecorded) passedTokens.push_back(p.token);
            if (drawSyncCallback) drawSyncCallback(p.token);
        }
    }
    readPos = std::max(readPos, limit);
}

void GX::ExecuteCopy(const Pending& p) {
    for (auto& c : copies)
        if (c.dest == p.dest && !c.executed) {
            c.executed = true;
            break;
        }
    // Without software drawing nothing was drawn, and nothing will read the frame buffer.
    if (p.snapshot < 0) return;
    KeepShownBytes(p.dest);
    for (Written& w : written) {
        if (w.dest != p.dest) continue;
        Unref(w.snapshot);
        w.snapshot = p.snapshot;
        return;
    }
    written.push_back({p.dest, p.snapshot});
}

void GX::UpdateLastAttr() {
    lastAttr = GX_VA_POS;
    if (state.vtxDesc[GX_VA_CLR0] != GX_NONE) lastAttr = GX_VA_CLR0;
    if (state.vtxDesc[GX_VA_CLR1] != GX_NONE) lastAttr = GX_VA_CLR1;
    for (int a = GX_VA_TEX0; a <= GX_VA_TEX7; ++a)
        if (state.vtxDesc[a] != GX_NONE) lastAttr = GXAttr(a);
}

}  // namespace GXInternal
