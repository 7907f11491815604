#pragma once
#include "ConsoleSdk/GX.h"
#include "Core/CrossPlat/Math/RunningAverage.h"
#include "Core/CrossPlat/Metrics/Metrics.h"

namespace QZCore {
namespace Metrics {

// One of the graphics processor's two performance counter groups as a metric. The counters to measure
// are fixed at build time; this build measures none, so Init creates no metric and the counters stay off.
class GXMetrics : public Metrics {
public:
    // type: 0 for counter group 0 (perf0 used), 1 for counter group 1 (perf1 used).
    GXMetrics(u32 type, GXPerf0 perf0, GXPerf1 perf1);
    ~GXMetrics() override {}

    void Update(float dt) override;
    // "NAME: 12.3%" for counters of clock cycles, "NAME: 123" for counts.
    const char* GetText() const override;

    // The frame buffer's calls: at its creation, its destruction and once per frame before the update.
    static void Init();
    static void Shutdown();
    static void UpdateCounters();

    // The display name of a counter ("" for counters without one) and whether it counts clock cycles.
    static const char* CounterName(u32 type, u32 perf);
    static bool CountsCycles(u32 type, u32 perf);
    // How many metrics Init created.
    static u32 GetNumCreated();

private:
    static void TakeReading();

    u32 type_;
    u32 perf_;
    bool isCycles_;
    const char* name_;
    mutable char text_[64];
    Math::RunningAverage<double, double, double> counterAverage_;

    static GXMetrics* gMetrics[2];
    static GXPerf0 gCurrentPerf0, gNextPerf0;
    static GXPerf1 gCurrentPerf1, gNextPerf1;
    static u32 gCurrentPerf0Reading, gCurrentPerf1Reading;
    static bool gValidReadings;
};

}  // namespace Metrics
}  // namespace QZCore
