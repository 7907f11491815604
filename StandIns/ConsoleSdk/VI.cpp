#include <cctype>
// Video interface stand-in: the display retrace simulated on the host clock.
#include "ConsoleSdk/VI.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/HostScript.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/OSInternal.h"

namespace {

struct VI {
    std::recursive_mutex mutex;  // held while a retrace runs its callback
    bool initialised = false;
    bool threadStarted = false;
    bool configured = false;
    GXRenderModeObj mode = {};
    bool pal50 = false;
    int64_t epochTicks = 0;       // clock at the retrace counted as epochCount
    uint32_t epochCount = 0;
    uint32_t count = 0;
    VIRetraceCallback postRetrace = nullptr;
    void* nextFrameBuffer = nullptr;
    bool nextBlack = true;
    bool flushed = false;
    void* shown = nullptr;
    bool black = true;
    std::atomic<int> tvFormat{-1};
    std::atomic<int> scanMode{-1};

    // The tick of retrace number n (counted from the epoch).
    int64_t TickOf(uint32_t n) const {
        const int64_t k = static_cast<int64_t>(n - epochCount);
        if (pal50) return epochTicks + k * OS_TIMER_CLOCK / 50;
        return epochTicks + k * static_cast<int64_t>(OS_TIMER_CLOCK) * 1001 / 60000;
    }

    // Runs every retrace that is due by now.
    void Sync() {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        const int64_t now = Host::ClockTicks();
        while (TickOf(count + 1) <= now) Retrace();
    }

    void Retrace() {
        ++count;
        if (flushed) {
            shown = nextFrameBuffer;
            black = nextBlack;
            flushed = false;
            GXHost::SetShownFrame(black ? nullptr : shown, mode.fbWidth, mode.xfbHeight);
        }
        // What the players do with the controllers, the console and the disc happens on the retrace of
        // its frame.
        Host::ScriptPlayer::Instance().AdvanceTo(TickOf(count));
        if (postRetrace) postRetrace(count);
    }

    void Rebase() {
        // Keeps the retrace count continuous across a change of field rate.
        epochTicks = TickOf(count);
        epochCount = count;
    }

    // The retrace thread sleeps on the console clock until each retrace and runs it (unless a thread that
    // looked at the video interface ran it first). Its sleeps are the points the virtual clock leaps to.
    void ThreadMain() {
        for (;;) {
            int64_t next;
            {
                std::lock_guard<std::recursive_mutex> lock(mutex);
                next = TickOf(count + 1);
            }
            Host::WaitClockUntil(next, true);
            Sync();
        }
    }
};

VI& V() {
    static VI* vi = new VI();  // never destroyed: its thread runs until the process ends
    return *vi;
}

}  // namespace

extern "C" {

void VIInit(void) {
    VI& v = V();
    std::lock_guard<std::recursive_mutex> lock(v.mutex);
    if (!v.initialised) {
        v.initialised = true;
        v.epochTicks = Host::ClockTicks();
        v.epochCount = v.count;
    }
    if (!v.threadStarted) {
        v.threadStarted = true;
        Host::StartClockThread([] { V().ThreadMain(); }).detach();
    }
}

void VIConfigure(const GXRenderModeObj* mode) {
    VI& v = V();
    std::lock_guard<std::recursive_mutex> lock(v.mutex);
    v.Sync();
    v.Rebase();
    v.mode = *mode;
    v.configured = true;
    v.pal50 = mode->viTVmode == VI_TVMODE_PAL_INT || mode->viTVmode == VI_TVMODE_PAL_DS;
}

void VIFlush(void) {
    VI& v = V();
    std::lock_guard<std::recursive_mutex> lock(v.mutex);
    v.flushed = true;
}

void VIWaitForRetrace(void) {
    Host::RefuseAtInterruptTime("VIWaitForRetrace");
    VI& v = V();
    int64_t next;
    uint32_t target;
    {
        std::lock_guard<std::recursive_mutex> lock(v.mutex);
        v.Sync();
        target = v.count + 1;
        next = v.TickOf(target);
    }
    // The main thread's wait lets the virtual clock leap straight to the retrace once the other threads wait.
    const bool leap = OSStandIn::IsMainHostThread();
    if (leap) Host::SetClockLeap(true);
    Host::WaitClockUntil(next, true);
    if (leap) Host::SetClockLeap(false);
    v.Sync();
}

uint32_t VIGetRetraceCount(void) {
    VI& v = V();
    std::lock_guard<std::recursive_mutex> lock(v.mutex);
    v.Sync();
    return v.count;
}

uint32_t VIGetNextField(void) { return ((VIGetRetraceCount() + 1) & 1) == 0 ? VI_FIELD_ABOVE : VI_FIELD_BELOW; }

VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback) {
    VI& v = V();
    std::lock_guard<std::recursive_mutex> lock(v.mutex);
    VIRetraceCallback old = v.postRetrace;
    v.postRetrace = callback;
    return old;
}

void VISetNextFrameBuffer(void* frameBuffer) {
    VI& v = V();
    std::lock_guard<std::recursive_mutex> lock(v.mutex);
    v.nextFrameBuffer = frameBuffer;
}

void VISetBlack(GXBool black) {
    VI& v = V();
    std::lock_guard<std::recursive_mutex> lock(v.mutex);
    v.nextBlack = black != 0;
}

uint32_t VIGetTvFormat(void) {
    const int forced = V().tvFormat.load();
    if (forced >= 0) return static_cast<uint32_t>(forced);
    std::string s = Host::Setting("TV_FORMAT", "NTSC");
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (s == "PAL") return VI_PAL;
    if (s == "MPAL") return VI_MPAL;
    if (s == "EURGB60") return VI_EURGB60;
    return VI_NTSC;
}

uint32_t VIGetScanMode(void) {
    const int forced = V().scanMode.load();
    if (forced >= 0) return static_cast<uint32_t>(forced);
    return Host::SettingBool("PROGRESSIVE", false) ? VI_PROGRESSIVE : VI_INTERLACE;
}

void VIHostBeginIdleWait(void) { Host::SetClockLeap(true); }
void VIHostEndIdleWait(void) { Host::SetClockLeap(false); }

}  // extern "C"

namespace VIHost {

void SetTvFormat(uint32_t format) { V().tvFormat = static_cast<int>(format); }
void SetScanMode(uint32_t scanMode) { V().scanMode = static_cast<int>(scanMode); }

void StepRetraces(int n) {
    for (int i = 0; i < n; ++i) VIWaitForRetrace();
}

GXRenderModeObj ConfiguredMode() {
    std::lock_guard<std::recursive_mutex> lock(V().mutex);
    return V().mode;
}
bool IsConfigured() {
    std::lock_guard<std::recursive_mutex> lock(V().mutex);
    return V().configured;
}
const void* ShownFrameBuffer() {
    std::lock_guard<std::recursive_mutex> lock(V().mutex);
    return V().shown;
}
bool IsBlack() {
    std::lock_guard<std::recursive_mutex> lock(V().mutex);
    return V().black;
}
int64_t FieldTicks() {
    std::lock_guard<std::recursive_mutex> lock(V().mutex);
    return V().TickOf(V().count + 1) - V().TickOf(V().count);
}

void Reset() {
    VI& v = V();
    std::lock_guard<std::recursive_mutex> lock(v.mutex);
    v.Sync();
    v.postRetrace = nullptr;
    v.configured = false;
    v.Rebase();
    v.pal50 = false;
    v.nextFrameBuffer = nullptr;
    v.shown = nullptr;
    v.black = v.nextBlack = true;
    v.flushed = false;
    v.tvFormat = -1;
    v.scanMode = -1;
}

}  // namespace VIHost
