// Graphics processor stand-in: what tests and the host see of it and set (GXHost.h).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleSdk/GXCall.h"

using namespace GXInternal;

namespace GXHost {

void Reset() {
    GX_LOCK;
    GX& g = G();
    g.calls.clear();
    g.primitives.clear();
    g.copies.clear();
    g.texCopies.clear();
    g.passedTokens.clear();
    g.writePos = g.readPos = 0;
    g.breakEnabled = false;
    g.drawSyncToken = 0;
    g.drawSyncCallback = nullptr;
    g.Unref(g.lastShown.snapshot);
    g.lastShown = LastShown();
    g.ResetState();
    g.recording = true;
    g.mutex.SetBiasAllowed(false);
    g.Watch();
}

void SetRecording(bool on) {
    GX_LOCK;
    G().recording = on;
    G().mutex.SetBiasAllowed(!on);
    if (on) G().Watch();
}

void SetPlain() {
    GX_LOCK;
    GX& g = G();
    g.recording = false;
    g.mutex.SetBiasAllowed(true);
    g.rasterize = false;
    g.drawFrom = g.pictureAt = 0;
    g.laterPictures.clear();
    g.framePngAt.clear();
    g.askedPictures = false;
    Host::HostVector<uint32_t>().swap(g.efb);
    Host::HostVector<uint32_t>().swap(g.zbuf);
    g.plain = true;
    g.TakeTally();
}

void ReadPictureSettings() {
    GX_LOCK;
    GX& g = G();
    g.ReadPictureSettings();
    if (!g.rasterize) {
        Host::HostVector<uint32_t>().swap(g.efb);
        Host::HostVector<uint32_t>().swap(g.zbuf);
    }
    if (!g.plain) g.Watch();
}

State GetState() {
    GX_LOCK;
    return G().state;
}
std::vector<std::string> Calls() {
    GX_LOCK;
    return std::vector<std::string>(G().calls.begin(), G().calls.end());
}
int CountCalls(const char* name) {
    GX_LOCK;
    return static_cast<int>(
        std::count_if(G().calls.begin(), G().calls.end(), [name](const char* c) { return std::strcmp(c, name) == 0; }));
}
std::vector<Primitive> Primitives() {
    GX_LOCK;
    return std::vector<Primitive>(G().primitives.begin(), G().primitives.end());
}
void ClearRecording() {
    GX_LOCK;
    G().calls.clear();
    G().primitives.clear();
}
std::vector<DisplayCopy> DisplayCopies() {
    GX_LOCK;
    return std::vector<DisplayCopy>(G().copies.begin(), G().copies.end());
}
std::vector<TexCopy> TexCopies() {
    GX_LOCK;
    return std::vector<TexCopy>(G().texCopies.begin(), G().texCopies.end());
}
std::vector<uint16_t> PassedDrawSyncTokens() {
    GX_LOCK;
    return std::vector<uint16_t>(G().passedTokens.begin(), G().passedTokens.end());
}
uint64_t WritePosition() {
    GX_LOCK;
    return G().writePos;
}
uint64_t ReadPosition() {
    GX_LOCK;
    return G().readPos;
}
bool HeldAtBreakpoint() {
    GX_LOCK;
    return G().breakEnabled && !G().pending.empty() && G().pending.front().position > G().breakPos;
}
void SetRasterize(bool on) {
    GX_LOCK;
    GX& g = G();
    g.rasterize = on;
    if (on) {
        g.Watch();
        g.EnsureEfb();
    } else {
        Host::HostVector<uint32_t>().swap(g.efb);
        Host::HostVector<uint32_t>().swap(g.zbuf);
    }
}
uint32_t EfbPixel(int x, int y) {
    GX_LOCK;
    if (x < 0 || y < 0 || x >= kEfbWidth || y >= kEfbHeight) return 0;
    if (G().efb.empty()) return G().efbFill;
    return G().efb[static_cast<size_t>(y) * kEfbWidth + x];
}
uint32_t EfbDepth(int x, int y) {
    GX_LOCK;
    if (x < 0 || y < 0 || x >= kEfbWidth || y >= kEfbHeight || G().zbuf.empty()) return 0;
    return G().zbuf[static_cast<size_t>(y) * kEfbWidth + x];
}
void FillEfb(uint32_t colour, uint32_t depth) {
    GX_LOCK;
    GX& g = G();
    g.Watch();
    g.EnsureEfb();
    std::fill(g.efb.begin(), g.efb.end(), colour);
    std::fill(g.zbuf.begin(), g.zbuf.end(), depth & 0xFFFFFF);
}

}  // namespace GXHost
