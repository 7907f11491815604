#pragma once
// The graphics processor stand-in: one processor for the whole program, made on the first call. It queues the
// commands in a FIFO with a breakpoint, passes draw-sync tokens and carries out display copies when it reaches
// them, keeps the state the calls set, puts primitives together from their vertices, and hands them to the
// recording (GXRecording.h) and the software drawing (GXRasterizer.h); its copies are in GXCopies.h. Every call
// holds its lock (GXLock.h); a plain run's calls only count their bytes (GXTally.h). Its memory is the host's.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

#include "ConsoleSdk/GX.h"
#include "ConsoleSdk/GXCopies.h"
#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/GXLock.h"
#include "ConsoleSdk/GXRasterizer.h"
#include "ConsoleSdk/GXRecording.h"
#include "ConsoleSdk/GXTally.h"
#include "ConsoleSdk/HostMemory.h"

namespace GXInternal {

struct Pending {
    uint64_t position;  // FIFO position just past the command
    bool isCopy;
    uint16_t token;
    void* dest;
    int snapshot = -1;  // copies drawn in software: the picture copied
};

// The processor: its lock, FIFO, syncs, state and the primitive in progress; what it records, copies and draws
// are the parts it is made of.
struct GX : GXRecording, GXCopies, GXRasterizer {
    static GXLock mutex;  // set up before any code runs
    GXFifoObj fifo = {};
    uint64_t writePos = 0;
    uint64_t readPos = 0;
    bool breakEnabled = false;
    uint64_t breakPos = 0;
    Host::HostDeque<Pending> pending;
    uint16_t drawSyncToken = 0;
    GXDrawSyncCallback drawSyncCallback = nullptr;
    GXHost::State state;
    bool inBegin = false;
    bool beginHolds = false;  // the thread that called GXBegin holds the lock until its GXEnd
    // The primitive in progress is neither kept nor drawn: its vertices count bytes only.
    bool skipVertices = false;
    GXHost::Primitive current;
    GXHost::Vertex vertex;
    bool rasterize = false;
    // Nothing reads the state: no picture is asked for and no test has looked (Watch). Never set again once off.
    bool plain = true;

    GX();
    // TAVIMO_FRAME_PNG, _FROM, _AT and TAVIMO_SCREEN_PNG: which display copies are drawn and pictured.
    void ReadPictureSettings();

    // Primitives are put together only for someone: a recording or the software drawing.
    bool KeepsPrimitives() const { return recording || rasterize; }

    // The calling thread has taken the processor: its tally joins the FIFO, and in a plain run its calls go the
    // quick way from now on.
    void TakeTally() {
        if (tTally > 0) writePos += static_cast<uint64_t>(tTally);
        if (plain) {
            if (!tGXEnd.tallied) tGXEnd.tallied = true;
            tTally = 0;
        } else {
            tTally = kLongWay;
        }
    }
    // Something reads the state from now on (a test, a picture): every call keeps it. The calling thread's calls
    // go the long way at once, another thread's from its next call that takes the processor.
    void Watch() {
        plain = false;
        TakeTally();
    }

    void EnsureEfb() {
        if (efb.empty()) efb.assign(static_cast<size_t>(kEfbWidth) * kEfbHeight, efbFill);
        if (zbuf.empty()) zbuf.assign(static_cast<size_t>(kEfbWidth) * kEfbHeight, state.copyClearZ & 0xFFFFFF);
    }

    // The lock a GXBegin kept (its caller's), let go at the end of the primitive, or when a reset forgets one
    // that never ended. Called with the lock held once more.
    void LetGoOfPrimitive() {
        if (!beginHolds) return;
        beginHolds = false;
        mutex.unlock();
    }

    void ResetState();

    void Write(uint32_t bytes) { writePos += bytes; }

    uint64_t Limit() const { return breakEnabled ? std::min(writePos, breakPos) : writePos; }

    // Runs every queued command the processor may reach.
    void Process();
    void ExecuteCopy(const Pending& p);

    void VertexDone() {
        if (KeepsPrimitives()) {
            current.vertices.push_back(vertex);
            vertex = GXHost::Vertex();
            return;
        }
        StartUnkeptVertex();
    }
    // Nobody keeps the vertex: only what tells its attributes apart starts again.
    void StartUnkeptVertex() {
        vertex.texCount = 0;
        vertex.hasColour = vertex.hasColour1 = vertex.hasTex = false;
    }

    // The attribute that completes a vertex, kept up to date with the vertex description.
    GXAttr lastAttr = GX_VA_POS;
    // The attributes that can end a vertex come in the order of their numbers: position, colour 0 and 1,
    // texture coordinates 0 to 7.
    void DescribeAttr(GXAttr attr, GXAttrType type) {
        state.vtxDesc[attr] = type;
        if (attr < GX_VA_CLR0 || attr > GX_VA_TEX7) return;
        if (type != GX_NONE) {
            lastAttr = std::max(lastAttr, attr);
        } else if (attr == lastAttr) {
            UpdateLastAttr();
        }
    }
    void UpdateLastAttr();
    float posScale = 1.0f;  // of the current primitive's format
};

// The processor lives in static storage, not on the heap, whose blocks may belong to the game's memory. It is
// never destroyed: interrupt-time callers may outlive static destruction.
alignas(GX) inline unsigned char gStorage[sizeof(GX)];

__attribute__((noinline)) GX* MakeG();

// The processor once made: every way to the lock goes through G() first, so a holder finds it here.
__attribute__((always_inline)) inline GX& Made() { return *std::launder(reinterpret_cast<GX*>(gStorage)); }

// Every call goes through here: kept to a test of the guard and a load.
__attribute__((always_inline)) inline GX& G() {
    static GX* const gx = MakeG();
    return *gx;
}

}  // namespace GXInternal
