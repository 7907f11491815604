/*
 * Stands in for the display and the video player so that drawing code can run without hardware.
 * RecordingDisplays hands out one device, which hands out one 2D and one 3D renderer, and what
 * those are asked stays in public fields for a test to read. In the other direction a test writes
 * fields such as the device's height or the player's loaded flag, and the getters return them.
 * Nothing here resets itself, so a test that checks several frames clears the logs between them.
 */
#pragma once
// A display whose 2D and 3D renderers write down what they are asked, and a bitmap video player whose state
// the test sets, for the dancer drawing tests.
#include <string>
#include <vector>

#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Display/IDisplayDevices.h"
#include "Core/CrossPlat/Graphics/IBinkToBitmapPlayer.h"
#include "Core/CrossPlat/Graphics/IRenderer2D.h"
#include "Core/CrossPlat/Graphics/IRenderer3D.h"

namespace TestSupport {

// The log `calls` gets a line for Begin, End, SetBitmap, SetAlphaBlend, SetTextureFilterMode and
// the DrawBitmap that takes one rectangle. The other drawing and state calls leave no trace, so a
// comparison with the log cannot show that they were made.
class RecordingRenderer2D : public QZCore::Graphics::IRenderer2D {
public:
    u32 GetScreenWidth() const override { return 640; }
    u32 GetScreenHeight() const override { return 456; }
    QZCore::Math::Rectangle<u32> GetScreenRectangle() const override { return {0, 0, 640, 456}; }
    void Begin() override { calls.push_back("Begin"); }
    void End() override { calls.push_back("End"); }
    void SetColour(const QZCore::Graphics::Colour&) override {}
    void SetStyle(RenderStyle) override {}
    void SetBitmap(const QZCore::Graphics::IBitmap* bitmap, u32 unit) override {
        // Keeps the last bitmap whatever its unit was; the unit appears only in the log. The
        // pointer is borrowed and is used for comparison.
        bound = bitmap;
        calls.push_back("SetBitmap " + std::to_string(unit));
    }
    void SetTextureCoords(const QZCore::Math::Point2<float>&, const QZCore::Math::Point2<float>&, int) override {}
    void DrawPoint(const QZCore::Math::Point2<s32>&) override {}
    void DrawPointList(const QZCore::Math::Point2<s32>*, int) override {}
    void DrawLine(const QZCore::Math::Point2<s32>&, const QZCore::Math::Point2<s32>&) override {}
    void DrawLineList(const QZCore::Math::Point2<s32>*, int) override {}
    void DrawLineStrip(const QZCore::Math::Point2<s32>*, int, bool) override {}
    void DrawRectangle(const QZCore::Math::Rectangle<u32>&) override {}
    void DrawBitmap(const QZCore::Math::Point2<s32>&) override {}
    void DrawBitmap(const QZCore::Math::Rectangle<u32>& destination) override {
        drawn.push_back(destination);
        calls.push_back("DrawBitmap");
    }
    void DrawBitmap(const QZCore::Math::Rectangle<u32>&, const QZCore::Math::Rectangle<u32>&) override {}
    // Stays false even between Begin and End, so code that asks this will not see an open pair.
    bool IsInBeginEnd() const override { return false; }
    // The mode is logged as its number, so expected strings such as "Blend 3" depend on the order
    // of the enumerators.
    void SetAlphaBlend(BlendMode mode) override { calls.push_back("Blend " + std::to_string(mode)); }
    void SetTextureFilterMode(u32 unit, QZCore::Graphics::PlatEffect::TextureFilterMode mode) override {
        calls.push_back("Filter " + std::to_string(unit) + " " + std::to_string(mode));
    }

    std::vector<std::string> calls;
    std::vector<QZCore::Math::Rectangle<u32>> drawn;
    const QZCore::Graphics::IBitmap* bound = nullptr;
};

// Unlike the 2D fake this one keeps no log, only the latest state: the last triangle list, bitmap
// and blend mode.
class RecordingRenderer3D : public QZCore::Graphics::IRenderer3D {
public:
    u32 GetScreenWidth() const override { return 640; }
    u32 GetScreenHeight() const override { return 456; }
    QZCore::Math::Rectangle<u32> GetScreenRectangle() const override { return {0, 0, 640, 456}; }
    void Begin() override {}
    void End() override {}
    void SetColour(const QZCore::Graphics::Colour&) override {}
    void SetStyle(RenderStyle) override {}
    void SetBitmap(const QZCore::Graphics::IBitmap* bitmap, u32) override { bound = bitmap; }
    void SetModelView(const QZCore::Math::Matrix&) override {}
    void SetProjection(const QZCore::Math::ProjectionMatrix&) override {}
    void DrawPoint(const QZCore::Math::Vector3<float>&) override {}
    void DrawPointList(const QZCore::Math::Vector3<float>*, u32) override {}
    void DrawLine(const QZCore::Math::Vector3<float>&, const QZCore::Math::Vector3<float>&) override {}
    void DrawLineList(const QZCore::Math::Vector3<float>*, u32) override {}
    void DrawLineStrip(const QZCore::Math::Vector3<float>*, u32, bool) override {}
    void DrawTriangle(const QZCore::Math::Vector3<float>&, const QZCore::Math::Vector3<float>&,
                      const QZCore::Math::Vector3<float>&) override {}
    // `count` is in triangles, not vertices: a quad arrives as 2 and is stored as 6 vertices. The
    // vertices are copied, since the caller's array may be gone when the test looks, and each call
    // replaces the list before it.
    void DrawTriangleList(const Vertex* vertices, u32 count) override {
        triangles.assign(vertices, vertices + 3 * count);
    }
    void SetTextureFilterMode(u32, QZCore::Graphics::PlatEffect::TextureFilterMode) override {}
    void SetAlphaBlend(BlendMode mode) override { blend = mode; }
    void Flush() override {}

    std::vector<Vertex> triangles;
    const QZCore::Graphics::IBitmap* bound = nullptr;
    BlendMode blend = BLEND_NONE;
};

// Width, refresh rate and safe area are fixed; height and widescreen follow the fields. The queue,
// the Scaleform and Bink renderers and the exception handler are null, so code under test must not
// dereference them.
class RecordingDevice : public QZCore::Display::IDevice {
public:
    u32 GetWidth() const override { return 640; }
    u32 GetHeight() const override { return height; }
    bool IsWidescreen() const override { return widescreen; }
    float GetRefreshRate() const override { return 59.94f; }
    float GetPixelAspect() const override { return 1.0f; }
    QZCore::Math::Rectangle<float> GetSafeArea() const override { return {0, 0, 640, 456}; }
    QZCore::Display::IGPSyncQueue* GetGPSyncQueue() const override { return nullptr; }
    void AcquireOwnership() const override {}
    void ReleaseOwnership() const override {}
    QZCore::Scaleform::IRenderer* GetScaleformRenderer() const override { return nullptr; }
    QZCore::Bink::IRenderer* GetBinkRenderer() const override { return nullptr; }
    QZCore::Graphics::IRenderer2D* GetRenderer2D() const override { return &renderer2D; }
    QZCore::Graphics::IRenderer3D* GetRenderer3D() const override { return &renderer3D; }
    void DebugDrawText(u32, u32, u32, const char*, ...) const override {}
    QZCore::Display::IEmergencyExceptionHandler* CreateEmergencyExceptionHandler() const override { return nullptr; }
    void DestroyEmergencyExceptionHandler(QZCore::Display::IEmergencyExceptionHandler*) const override {}
    bool GetBackBuffer(QZCore::Graphics::IBitmap&) const override { return false; }

    // Changes GetHeight alone; the safe area and both renderers' screen sizes stay at 640 by 456.
    u32 height = 456;
    bool widescreen = false;
    // Mutable because the const getters hand out non-const pointers to these members.
    mutable RecordingRenderer2D renderer2D;
    mutable RecordingRenderer3D renderer3D;
};

class RecordingDisplays : public QZCore::Display::IDisplayDevices {
public:
    QZCore::Display::IDevice* GetPrimaryDevice() const override { return &device; }
    // The device lives inside this object, so pointers to it or to its renderers are valid only as
    // long as the object is.
    mutable RecordingDevice device;
};

// A player whose size, loading and bitmaps the test sets; it writes down its split rectangles and advances.
class FakeBitmapPlayer : public QZCore::Graphics::IBinkToBitmapPlayer {
public:
    // Accepts any movie and remembers its name and target bitmap, but leaves `loaded` alone, so
    // the test decides when loading is over.
    bool SetMovie(QZCore::File::IFileSystem&, const std::string& fileName, QZCore::Thread::ITaskQueue*,
                  QZCore::ByteStream::IReadAheadManager*, QZCore::Graphics::IBitmap* bitmap) override {
        movie = fileName;
        target = bitmap;
        return true;
    }
    bool SetMovie(QZCore::Bink::Movie*, QZCore::Graphics::IBitmap*) override { return true; }
    bool IsLoaded() override { return loaded; }
    QZCore::Graphics::IBitmap* GetBitmap() override {
        ++bitmapFetches;
        return target;
    }
    float Advance() override { return 0.0f; }
    // Moves one frame per call however large dt is, and sums dt separately. It stops on the last
    // frame, 99 of 100, without looping or setting `finished`. Comparing frame + 1 also holds for
    // a total of 0, where an unsigned total - 1 would wrap.
    void Advance(float dt) override {
        advanced += dt;
        ++advances;
        if (frame + 1 < totalFrames) ++frame;
    }
    bool IsFinished() const override { return finished; }
    void SetBackgroundColour(const QZCore::Graphics::Colour& colour) override { background = colour; }
    QZCore::Graphics::Colour GetBackgroundColour() const override { return background; }
    void SetAlphaEnabled(bool enabled) override { alpha = enabled; }
    void GotoFrame(s32, bool) override {}
    void SetLooping(bool loop) override { looping = loop; }
    bool IsPaused() const override { return false; }
    void Pause() override {}
    void UnPause() override {}
    void Reset() override {}
    u32 GetWidth() const override { return width; }
    u32 GetHeight() const override { return height; }
    u32 GetCurrentFrame() const override { return frame; }
    u32 GetTotalFrames() const override { return totalFrames; }
    float GetFrameRate() const override { return frameRate; }
    void SetupSplitCollection(u32 count, const QZCore::Math::Rectangle<float>* rects) override {
        // Copies the rectangles, so they can be checked after the caller's array is gone; a new
        // set-up replaces the earlier one.
        splits.assign(rects, rects + count);
    }
    QZCore::Graphics::IBitmap* GetBitmapRect(bool, u32 index) override {
        // An index past the list gives null, which with the default empty list means every index:
        // a video that has no split pictures yet.
        return index < splitBitmaps.size() ? splitBitmaps[index] : nullptr;
    }
    void SetLevel(float dB) override { level = dB; }

    bool loaded = false;
    bool finished = false;
    bool alpha = false;
    bool looping = false;
    u32 width = 640;
    u32 height = 352;
    u32 frame = 0;
    u32 totalFrames = 100;
    float frameRate = 25.0f;
    // Starts at a value other than 0, so a test can tell a level of 0 that was set from one that
    // never was.
    float level = 1.0f;
    float advanced = 0.0f;
    int advances = 0;
    int bitmapFetches = 0;
    std::string movie;
    QZCore::Graphics::IBitmap* target = nullptr;
    QZCore::Graphics::Colour background;
    std::vector<QZCore::Math::Rectangle<float>> splits;
    // Borrowed: the test keeps ownership of the bitmaps, and the fake deletes none of them.
    std::vector<QZCore::Graphics::IBitmap*> splitBitmaps;
};

}  // namespace TestSupport
