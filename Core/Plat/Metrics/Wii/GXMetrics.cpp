/*
 * Samples the graphics processor's performance counters on every second frame and averages them
 * for display. UpdateCounters works on static state shared by both groups: TakeReading stores the
 * raw values and notes which counters they belong to, and each metric's Update then picks up the
 * reading of its own group. UpdateCounters therefore has to run before Update in a frame. With
 * both lists holding the no-counter value, Init registers no metric, yet the counter calls are
 * still made.
 */
#include "Core/Plat/Metrics/Wii/GXMetrics.h"

#include <cstdio>

#include "ConsoleSdk/OS.h"

namespace QZCore {
namespace Metrics {

namespace {
// The counters measured, one list per group; the no-counter value turns a group off.
const GXPerf0 gPerf0Metrics[] = {GX_PERF0_NONE};
// Only the first entry of each list is read.
const GXPerf1 gPerf1Metrics[] = {GX_PERF1_NONE};

struct CounterInfo {
    u32 perf;
    const char* name;
    // True for counters shown as a percentage of bus clock cycles; false shows the plain number,
    // which includes the two CLOCKS counters.
    bool cycles;
};

const CounterInfo kPerf0Names[] = {
    {GX_PERF0_XF_WAIT_IN, "XF_WAIT_IN", true},       {GX_PERF0_XF_WAIT_OUT, "XF_WAIT_OUT", true},
    {GX_PERF0_XF_XFRM_CLKS, "XF_XFRM_CLKS", true},   {GX_PERF0_XF_LIT_CLKS, "XF_LIT_CLKS", true},
    {GX_PERF0_XF_BOT_CLKS, "XF_BOT_CLKS", true},     {GX_PERF0_XF_REGLD_CLKS, "XF_REGLD_CLKS", true},
    {GX_PERF0_XF_REGRD_CLKS, "XF_REGRD_CLKS", true}, {GX_PERF0_TRIANGLES, "TRIANGLES", false},
    {GX_PERF0_CLOCKS, "P0 CLOCKS", false},
};
const CounterInfo kPerf1Names[] = {
    {GX_PERF1_TEXELS, "TEXELS", false},
    {GX_PERF1_TX_IDLE, "TX_IDLE", true},
    {GX_PERF1_TX_REGS, "TX_REGS", true},
    {GX_PERF1_TX_MEMSTALL, "TX_MEMSTALL", true},
    {GX_PERF1_VC_ALL_STALLS, "VC_ALL_STALLS", false},
    {GX_PERF1_VERTICES, "VERTICES", false},
    {GX_PERF1_VC_MISS_REQ, "VC_MISS_REQ", false},
    {GX_PERF1_CLOCKS, "P1 CLOCKS", false},
};

// Type 0 searches the first table and any other type the second. The result is null for a counter
// without an entry, which callers turn into an empty name and a plain count.
const CounterInfo* FindCounter(u32 type, u32 perf) {
    const CounterInfo* table = type == 0 ? kPerf0Names : kPerf1Names;
    const size_t n =
        type == 0 ? sizeof(kPerf0Names) / sizeof(kPerf0Names[0]) : sizeof(kPerf1Names) / sizeof(kPerf1Names[0]);
    for (size_t i = 0; i < n; ++i)
        if (table[i].perf == perf) return &table[i];
    return nullptr;
}

bool gOddFrame = false;
}  // namespace

GXMetrics* GXMetrics::gMetrics[2] = {nullptr, nullptr};
GXPerf0 GXMetrics::gCurrentPerf0 = GX_PERF0_NONE;
GXPerf0 GXMetrics::gNextPerf0 = GX_PERF0_NONE;
GXPerf1 GXMetrics::gCurrentPerf1 = GX_PERF1_NONE;
GXPerf1 GXMetrics::gNextPerf1 = GX_PERF1_NONE;
u32 GXMetrics::gCurrentPerf0Reading = 0;
u32 GXMetrics::gCurrentPerf1Reading = 0;
bool GXMetrics::gValidReadings = false;

const char* GXMetrics::CounterName(u32 type, u32 perf) {
    const CounterInfo* info = FindCounter(type, perf);
    return info ? info->name : "";
}

bool GXMetrics::CountsCycles(u32 type, u32 perf) {
    const CounterInfo* info = FindCounter(type, perf);
    return info && info->cycles;
}

GXMetrics::GXMetrics(u32 type, GXPerf0 perf0, GXPerf1 perf1)
    : type_(type),
      perf_(type == 0 ? static_cast<u32>(perf0) : static_cast<u32>(perf1)),
      isCycles_(CountsCycles(type, perf_)),
      name_(CounterName(type, perf_)),
      text_{},
      counterAverage_(16, 0.0) {}

// The values read now were counted under the previous selection, so next becomes current before
// the read and a new next is chosen after it.
void GXMetrics::TakeReading() {
    gCurrentPerf0 = gNextPerf0;
    gCurrentPerf1 = gNextPerf1;
    GXReadGPMetric(&gCurrentPerf0Reading, &gCurrentPerf1Reading);
    gValidReadings = true;
    // Each group measures the one counter of its list.
    gNextPerf0 = gPerf0Metrics[0];
    gNextPerf1 = gPerf1Metrics[0];
}

void GXMetrics::Init() {
    u32 created = 0;
    if (gPerf0Metrics[0] != GX_PERF0_NONE) {
        gMetrics[created] = new GXMetrics(0, gPerf0Metrics[0], GX_PERF1_NONE);
        Metrics::Register(*gMetrics[created]);
        ++created;
    }
    if (gPerf1Metrics[0] != GX_PERF1_NONE) {
        gMetrics[created] = new GXMetrics(1, GX_PERF0_NONE, gPerf1Metrics[0]);
        Metrics::Register(*gMetrics[created]);
        ++created;
    }
    // Slots are filled from the front, so a group 1 metric sits in slot 0 when group 0 is off. The
    // rest are nulled.
    for (u32 i = created; i < 2; ++i) gMetrics[i] = nullptr;
    gNextPerf0 = gPerf0Metrics[0];
    gNextPerf1 = gPerf1Metrics[0];
    TakeReading();
    gOddFrame = false;
    GXSetGPMetric(gNextPerf0, gNextPerf1);
    GXClearGPMetric();
}

// After Init the first call makes the frame odd and drops the reading, the second takes a new one,
// the third drops it again. Clearing on every call keeps a reading to the span since the previous
// call.
void GXMetrics::UpdateCounters() {
    gOddFrame = !gOddFrame;
    if (gOddFrame) {
        gValidReadings = false;
    } else if (!gValidReadings) {
        TakeReading();
        GXSetGPMetric(gNextPerf0, gNextPerf1);
    }
    GXClearGPMetric();
}

void GXMetrics::Shutdown() {
    for (GXMetrics*& metric : gMetrics) {
        // Unregistered before deletion, so the registry keeps no pointer to a dead metric. A
        // second Shutdown finds only nulls.
        if (metric) {
            Metrics::Unregister(*metric);
            delete metric;
            metric = nullptr;
        }
    }
}

u32 GXMetrics::GetNumCreated() { return (gMetrics[0] ? 1u : 0u) + (gMetrics[1] ? 1u : 0u); }

void GXMetrics::Update(float dt) {
    if (!gValidReadings) return;
    const u32 current = type_ == 0 ? static_cast<u32>(gCurrentPerf0) : static_cast<u32>(gCurrentPerf1);
    if (current != perf_) return;
    const double reading = type_ == 0 ? gCurrentPerf0Reading : gCurrentPerf1Reading;
    // Cycles become a share of the bus cycles in dt seconds: with dt 0.02, a reading of one
    // hundredth of OS_BUS_CLOCK gives 0.5, which GetText prints as 50.0%.
    const double value = isCycles_ ? reading / (static_cast<double>(OS_BUS_CLOCK) * dt) : reading;
    counterAverage_.AddSample(value);
}

const char* GXMetrics::GetText() const {
    const double average = counterAverage_.GetAverage();
    if (isCycles_)
        std::snprintf(text_, sizeof(text_), "%s: %.1f%%", name_, 100.0 * average);
    else
        std::snprintf(text_, sizeof(text_), "%s: %.0f", name_, average);
    // The buffer belongs to the metric, so the next GetText on the same object overwrites the
    // text.
    return text_;
}

}  // namespace Metrics
}  // namespace QZCore
