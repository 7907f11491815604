#pragma once
// A camera input and the buffers it hands out. This console has none (IInputDevices::GetCamera() is null);
// the type exists for the game's camera features, which stay inert here.
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Input {

// One camera picture: 32-bit pixels, width x height.
struct CameraRawBuffer {
    const u32* buffer_ = nullptr;
    u32 width_ = 0;
    u32 height_ = 0;
};

// An RGB picture: the byte positions of red, green, blue and alpha within each 32-bit pixel.
struct CameraRGBBuffer {
    u8 rgbOffsets[4] = {0, 1, 2, 3};
    CameraRawBuffer buffer;
};

// What a camera hands out for one frame.
struct CameraBufferStore {
    const CameraRGBBuffer* bufferRGB = nullptr;  // null when the frame has no RGB picture
};

class ICamera {
public:
    virtual ~ICamera() {}
    // A frame newer than the last one acquired is there.
    virtual bool IsNewFrameAvailable() const = 0;
    // The buffers of the newest frame, held until ReleaseCameraBuffers; null when there are none.
    virtual const CameraBufferStore* AcquireCameraBuffers() = 0;
    virtual void ReleaseCameraBuffers(const CameraBufferStore* buffers) = 0;
};

}  // namespace Input
}  // namespace QZCore
