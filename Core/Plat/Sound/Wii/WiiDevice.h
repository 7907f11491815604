#pragma once
#include <atomic>

#include "Core/CrossPlat/Sound/IDevice.h"
#include "Core/Plat/Sound/Wii/WiiBuffer.h"

namespace QZCore {
namespace Config {
class WiiConfig;
}
namespace Input {
class WiiInputDevices;
}
namespace Metrics {
class Metric;
}
namespace Sound {

class WiiRemoteSpeakers;

// The console's one sound device: hands out voice buffers and mixes them through the audio DSP at 32000
// samples per second to the TV (in the console's sound mode) and the remote speakers. The DSP library calls
// it back once per audio frame (96 samples, 3 ms) at interrupt time.
class WiiDevice : public IDevice {
public:
    WiiDevice(const Config::WiiConfig& config, Input::WiiInputDevices& inputDevices);
    ~WiiDevice() override;
    WiiDevice(const WiiDevice&) = delete;
    WiiDevice& operator=(const WiiDevice&) = delete;

    u32 GetDefaultSampleRate() const override { return WiiBuffer::DSP_SAMPLE_RATE; }
    IBufferStatic* CreateBufferStatic(u32 numChannels, u32 speakerMask, const s16* samples, u32 sizeInSamples,
                                      bool background) override;
    IBufferStream* CreateBufferStream(u32 numChannels, u32 speakerMask, u32 sizeInSamples, u32 eventThreshold,
                                      bool background, int index) override;
    void DestroyBufferStatic(IBufferStatic* buffer) override;
    void DestroyBufferStream(IBufferStream* buffer) override;
    void SetMasterLevel(float dB) override { masterLevel_.store(dB, std::memory_order_relaxed); }
    float GetMasterLevel() const override { return masterLevel_.load(std::memory_order_relaxed); }
    void Pause() override;
    void Unpause() override;

    WiiBuffer::MixMode GetMixMode() const { return mixMode_; }
    u32 GetPauseCount() const { return pauseCounter_.load(); }
    WiiRemoteSpeakers* GetRemoteSpeakers() const { return remoteSpeakers_; }
    // Live buffers (for tests and the memory report's readers).
    u32 GetBufferCount() const;

private:
    static void FrameCallback();
    static void ExceedCallback(u32 cycles);
    void DoFrame();
    void Link(WiiBuffer* buffer);
    void Destroy(WiiBuffer* buffer);

    WiiBuffer* bufferList_;  // first of the live buffers, linked through their prev_/next_
    WiiBuffer::MixMode mixMode_;
    std::atomic<float> masterLevel_;
    std::atomic<u32> pauseCounter_;
    WiiRemoteSpeakers* remoteSpeakers_;
    [[maybe_unused]] Metrics::Metric* metrics_;  // a DSP load meter; never created here

    static WiiDevice* gInstance;
};

}  // namespace Sound
}  // namespace QZCore
