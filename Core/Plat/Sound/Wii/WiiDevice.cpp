/*
 * Runs the console's sound output: it creates buffers, keeps the live ones in a linked list and
 * lets each of them work once per audio frame. The frame callback walks that list at interrupt
 * time, so changes to it are made with interrupts off. Each frame also gathers which remotes the
 * buffers use and play on, and passes that to the remote speakers. Pauses are counted, and buffers
 * still get their frames during one.
 */
#include "Core/Plat/Sound/Wii/WiiDevice.h"

#include "ConsoleSdk/AX.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/SC.h"
#include "Core/CrossPlat/Config/PlatConfig.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/Plat/Sound/Wii/InterruptsOff.h"
#include "Core/Plat/Sound/Wii/WiiRemoteSpeakers.h"

namespace QZCore {
namespace Sound {

namespace {

const char* ModeName(WiiBuffer::MixMode mode) {
    switch (mode) {
        case WiiBuffer::MONO:
            return "mono";
        case WiiBuffer::STEREO:
            return "stereo";
        case WiiBuffer::SURROUND:
            return "surround";
        case WiiBuffer::PROLOGIC2:
            return "Pro Logic II";
    }
    return "?";
}

}  // namespace

WiiDevice* WiiDevice::gInstance = nullptr;

WiiDevice::WiiDevice(const Config::WiiConfig& config, Input::WiiInputDevices& inputDevices)
    : bufferList_(nullptr),
      mixMode_(WiiBuffer::STEREO),
      masterLevel_(0.0f),
      pauseCounter_(0),
      remoteSpeakers_(nullptr),
      metrics_(nullptr) {
    // Made before the frame callback is registered, so that DoFrame has it from the first frame.
    remoteSpeakers_ = new WiiRemoteSpeakers(inputDevices);
    gInstance = this;
    AIInit(nullptr);
    AXInit();
    AXSetCompressor(0);
    AXRegisterCallback(&FrameCallback);
    AXRegisterExceedCallback(&ExceedCallback);
    switch (SCGetSoundMode()) {
        case SC_SOUND_MODE_STEREO:
            mixMode_ = WiiBuffer::STEREO;
            break;
        case SC_SOUND_MODE_SURROUND:
            switch (config.GetSurroundMode()) {
                case Config::WiiConfig::SURROUND:
                    mixMode_ = WiiBuffer::SURROUND;
                    break;
                case Config::WiiConfig::PROLOGIC2:
                    mixMode_ = WiiBuffer::PROLOGIC2;
                    break;
                default:
                    mixMode_ = WiiBuffer::STEREO;
                    break;
            }
            break;
        default:
            mixMode_ = WiiBuffer::MONO;
            break;
    }
    // Mono has no DSP mode of its own here: the DSP runs in stereo, while mixMode_ stays MONO and
    // reaches each buffer through its constructor.
    AXSetMode(mixMode_ == WiiBuffer::SURROUND ? AX_MODE_SURROUND
                                              : (mixMode_ == WiiBuffer::PROLOGIC2 ? AX_MODE_DPL2 : AX_MODE_STEREO));
    OSReport("sound: device ready, %s output at %u Hz, %u voices\n", ModeName(mixMode_), WiiBuffer::DSP_SAMPLE_RATE,
             static_cast<u32>(AX_MAX_VOICES));
}

WiiDevice::~WiiDevice() {
    {
        // With interrupts off no frame can be half done, so a callback after this block finds a
        // null instance and does nothing.
        InterruptsOff off;
        gInstance = nullptr;
    }
    AXRegisterCallback(nullptr);
    AXQuit();
    delete remoteSpeakers_;
    // Buffers still live are the owners' to destroy; the device only forgets them.
    InterruptsOff off;
    bufferList_ = nullptr;
}

void WiiDevice::Link(WiiBuffer* buffer) {
    // Keeps DoFrame from seeing the list between these writes, when the old head already points
    // back to a buffer that is not yet first.
    InterruptsOff off;
    buffer->prev_ = nullptr;
    buffer->next_ = bufferList_;
    if (bufferList_) bufferList_->prev_ = buffer;
    bufferList_ = buffer;
}

IBufferStatic* WiiDevice::CreateBufferStatic(u32 numChannels, u32 speakerMask, const s16* samples, u32 sizeInSamples,
                                             bool) {
    WiiBufferStatic* buffer = new WiiBufferStatic(numChannels, speakerMask, mixMode_, samples, sizeInSamples);
    Link(buffer);
    return buffer;
}

IBufferStream* WiiDevice::CreateBufferStream(u32 numChannels, u32 speakerMask, u32 sizeInSamples, u32 eventThreshold,
                                             bool, int) {
    WiiBufferStream* buffer = new WiiBufferStream(numChannels, speakerMask, mixMode_, sizeInSamples, eventThreshold);
    Link(buffer);
    return buffer;
}

void WiiDevice::Destroy(WiiBuffer* buffer) {
    // The voices fade out and are freed by the frame callback within about two frames, paused or not.
    buffer->Stop();
    while (buffer->IsPlaying()) OSSleepTicks(OSMillisecondsToTicks(1));
    {
        // The buffer stays linked until its voices are free, because DoFrame reaches only listed
        // buffers and the fade needs those calls. Taking B out of C, B, A links C and A to each
        // other; a buffer without a predecessor moves the head only if it is the head.
        InterruptsOff off;
        if (buffer->prev_) {
            buffer->prev_->next_ = buffer->next_;
        } else if (bufferList_ == buffer) {
            bufferList_ = buffer->next_;
        }
        if (buffer->next_) buffer->next_->prev_ = buffer->prev_;
        buffer->prev_ = buffer->next_ = nullptr;
    }
    delete buffer;
}

void WiiDevice::DestroyBufferStatic(IBufferStatic* buffer) {
    if (buffer) Destroy(static_cast<WiiBufferStatic*>(buffer));
}

void WiiDevice::DestroyBufferStream(IBufferStream* buffer) {
    if (buffer) Destroy(static_cast<WiiBufferStream*>(buffer));
}

void WiiDevice::Pause() {
    // Pauses nest: only the step from 0 to 1 stops the speakers, and only the step back to 0
    // restarts them. After two Pause calls the first Unpause just lowers the count to 1.
    if (pauseCounter_.fetch_add(1) == 0) {
        remoteSpeakers_->Pause();
        OSReport("sound: output paused\n");
    }
}

void WiiDevice::Unpause() {
    u32 count = pauseCounter_.load();
    QZ_ASSERT_MSG(count > 0, "Sound: Unpause without a Pause");
    if (pauseCounter_.fetch_sub(1) == 1) {
        remoteSpeakers_->Unpause();
        OSReport("sound: output resumed\n");
    }
}

u32 WiiDevice::GetBufferCount() const {
    InterruptsOff off;
    u32 n = 0;
    for (WiiBuffer* b = bufferList_; b; b = b->next_) ++n;
    return n;
}

void WiiDevice::FrameCallback() {
    if (gInstance) gInstance->DoFrame();
}

void WiiDevice::ExceedCallback(u32) {}

void WiiDevice::DoFrame() {
    const bool running = pauseCounter_.load() == 0;
    const float level = GetMasterLevel();
    u32 used = 0, playing = 0;
    for (WiiBuffer* b = bufferList_; b; b = b->next_) {
        b->FrameCallback(running, level);
        used |= b->GetUsedControllersMask();
        playing |= b->GetPlayingControllersMask();
    }
    if (remoteSpeakers_) {
        // Bit k stands for remote k. Buffers using masks 1 and 4 give used = 5, so remotes 0 and 2
        // are reported in use, 1 and 3 not.
        for (u32 k = 0; k < 4; ++k) remoteSpeakers_->SetStatus(k, (used >> k) & 1, (playing >> k) & 1);
    }
}

}  // namespace Sound
}  // namespace QZCore
