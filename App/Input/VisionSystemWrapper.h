#pragma once
// The camera-vision service of consoles with a camera: body segmentation and the camera's exposure. This
// console never makes one (the application state machine holds none); the screens that use it check first.
namespace Input {

class VisionSystemWrapper {
public:
    VisionSystemWrapper() : disableSegmentation_(false), forceAutoExposure_(false) {}
    virtual ~VisionSystemWrapper() {}

    // Switches body segmentation off for good (tracking falls back to the basic mode).
    virtual void DisableSegmentation() { disableSegmentation_ = true; }
    virtual bool IsSegmentationDisabled() const { return disableSegmentation_; }
    virtual void ForceAutoExposure(bool on) { forceAutoExposure_ = on; }
    bool IsAutoExposureForced() const { return forceAutoExposure_; }

private:
    bool disableSegmentation_;
    bool forceAutoExposure_;
};

}  // namespace Input
