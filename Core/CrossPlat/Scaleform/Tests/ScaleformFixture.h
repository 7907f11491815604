/*
 * Wires a Flash loader to in-memory movies and a recording renderer, so tests can run the layer
 * without a console. The fixture builds the service, then the renderer holder, then a device that
 * borrows the holder, and takes them down in reverse. MakeLoader creates the loader on first use
 * over the shared file map and the holder, and AddMovie compiles a text description into that map
 * under a name. Counters in the holder and public fields in the input doubles let a test read or
 * set state directly.
 */
#pragma once
// What the Flash layer's tests stand on: the player's system started on the engine's page allocator, a display
// device and a renderer holder over a recording renderer, files in memory.
#include <gtest/gtest.h>

#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Input/IButton.h"
#include "Core/CrossPlat/Input/IPointer.h"
#include "Core/CrossPlat/Scaleform/Tests/MovieFiles.h"
#include "Core/CrossPlat/Scaleform/IScaleform.h"
#include "Core/CrossPlat/Scaleform/Loader.h"
#include "Core/CrossPlat/Scaleform/ScaleformBridges.h"
#include "StandIns/FlashKit/Tests/KitFixture.h"

// A button and a pointer whose state the test sets, for the input bridges.
struct TestButton : QZCore::Input::IButton {
    bool down = false;
    bool IsPressed() const override { return down; }
};
struct TestPointer : QZCore::Input::IPointer {
    bool valid = true;
    float x = 0, y = 0;
    // Writes the coordinates even when it returns false, so a caller has to go by the return value
    // and not by whether the point changed.
    bool GetScreenPosition(QZCore::Math::Point2<float>* p) const override {
        p->x = x;
        p->y = y;
        return valid;
    }
};

class TestScaleform : public QZCore::Scaleform::IScaleform {
public:
    QZCore::Scaleform::Loader* CreateLoader(QZCore::File::IFileSystem& files,
                                            QZCore::Scaleform::IRenderer& renderer) const override {
        return new QZCore::Scaleform::Loader(files, renderer);
    }
    void DestroyLoader(QZCore::Scaleform::Loader* loader) const override { delete loader; }
};

class TestRendererHolder : public QZCore::Scaleform::IRenderer {
public:
    // The config is built from renderer_, which is safe to read here because renderer_ is declared
    // before config_ and members are initialised in declaration order.
    TestRendererHolder() : renderer_(new RecordingRenderer()), config_(new GFxRenderConfig(renderer_)) {}
    // Releases in the reverse order of creation, since the config was built over the renderer.
    ~TestRendererHolder() override {
        config_->Release();
        renderer_->Release();
    }
    GRenderer* GetRenderer() const override { return renderer_; }
    GFxRenderConfig* GetRenderConfig() const override { return config_; }
    void Begin() override { ++begins; }
    void End() override { ++ends; }
    GTexture* CreateScaleformTexture() override { return renderer_->CreateTexture(); }
    // Ignores the bitmap and makes a blank-sized 4 by 4 texture; fromBitmap is what tells a test
    // that this path ran and not CreateScaleformTexture. The caller gives the result back through
    // DestroyScaleformTexture.
    GTexture* CreateScaleformTextureFromBitmap(QZCore::Graphics::IBitmap*) override {
        ++fromBitmap;
        GImage* img = new GImage(GImageBase::Image_ARGB_8888, 4, 4);
        GTexture* t = renderer_->CreateTexture();
        t->InitTexture(img);
        img->Release();
        return t;
    }
    void DestroyScaleformTexture(GTexture* t) override { t->Release(); }
    RecordingRenderer& Recorder() { return *renderer_; }
    int begins = 0, ends = 0, fromBitmap = 0;

private:
    RecordingRenderer* renderer_;
    GFxRenderConfig* config_;
};

class TestDevice : public QZCore::Display::IDevice {
public:
    // The renderer is borrowed, never deleted here, and may be null for tests that only need the
    // screen size.
    explicit TestDevice(QZCore::Scaleform::IRenderer* r) : renderer_(r) {}
    u32 GetWidth() const override { return 640; }
    u32 GetHeight() const override { return 456; }
    bool IsWidescreen() const override { return false; }
    float GetRefreshRate() const override { return 59.94f; }
    float GetPixelAspect() const override { return 1.25f; }
    QZCore::Math::Rectangle<float> GetSafeArea() const override { return QZCore::Math::Rectangle<float>(0, 0, 640, 456); }
    // The queue and the Bink, 2D and 3D renderers are null, so code run against this device must
    // reach only the Scaleform renderer.
    QZCore::Display::IGPSyncQueue* GetGPSyncQueue() const override { return nullptr; }
    void AcquireOwnership() const override {}
    void ReleaseOwnership() const override {}
    QZCore::Scaleform::IRenderer* GetScaleformRenderer() const override { return renderer_; }
    QZCore::Bink::IRenderer* GetBinkRenderer() const override { return nullptr; }
    QZCore::Graphics::IRenderer2D* GetRenderer2D() const override { return nullptr; }
    QZCore::Graphics::IRenderer3D* GetRenderer3D() const override { return nullptr; }
    void DebugDrawText(u32, u32, u32, const char*, ...) const override {}
    QZCore::Display::IEmergencyExceptionHandler* CreateEmergencyExceptionHandler() const override { return nullptr; }
    void DestroyEmergencyExceptionHandler(QZCore::Display::IEmergencyExceptionHandler*) const override {}
    bool GetBackBuffer(QZCore::Graphics::IBitmap&) const override { return false; }

private:
    QZCore::Scaleform::IRenderer* renderer_;
};

class ScaleformTest : public ::testing::Test {
protected:
    void SetUp() override {
        scaleform_.reset(new TestScaleform());
        holder_.reset(new TestRendererHolder());
        device_.reset(new TestDevice(holder_.get()));
        GFxHost::SetRecording(true);
    }
    // The loader was made over the holder and is deleted through scaleform_, so it has to go while
    // both still exist. The device keeps a bare pointer to the holder and therefore goes before
    // it.
    void TearDown() override {
        GFxHost::SetRecording(false);
        if (loader_) scaleform_->DestroyLoader(loader_);
        device_.reset();
        holder_.reset();
        scaleform_.reset();
    }
    // Later calls return the same loader, so a test can call this freely without keeping the
    // reference.
    QZCore::Scaleform::Loader& MakeLoader() {
        if (!loader_) loader_ = scaleform_->CreateLoader(files_, *holder_);
        return *loader_;
    }
    // A failed build ends only this function, because ASSERT_TRUE returns from the function it
    // stands in; the test that called it runs on. Adding the same name twice replaces the first
    // movie.
    void AddMovie(const std::string& name, const std::string& description) {
        std::vector<uint8_t> bytes;
        std::string path, error;
        ASSERT_TRUE(SwfMake::Build(description, &bytes, &path, &error)) << error;
        files_.files[name] = std::vector<u8>(bytes.begin(), bytes.end());
    }

    FlashTest::MovieFiles files_;
    std::unique_ptr<TestScaleform> scaleform_;
    std::unique_ptr<TestRendererHolder> holder_;
    std::unique_ptr<TestDevice> device_;
    // A raw pointer because it must be freed by DestroyLoader. It starts null in each test, as
    // gtest constructs a new fixture object every time.
    QZCore::Scaleform::Loader* loader_ = nullptr;
};
