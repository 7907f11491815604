#pragma once
// What the console renderer's tests stand on: the kit's memory system, a renderer with the NTSC mode
// attached, a fresh recording of the graphics stand-in, and helpers over the recorded calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/VI.h"
#include "Core/Plat/Scaleform/Wii/GRendererWiiImpl.h"
#include "Core/Plat/Scaleform/Wii/WiiScaleform.h"

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        GXHost::Reset();
        VIHost::Reset();
        scaleform_.reset(new QZCore::Scaleform::WiiScaleform());
        r_ = static_cast<GRendererWiiImpl*>(GRendererWii::CreateRenderer());
        mode_ = GXNtsc480Prog;
        r_->SetDependentVideoMode(&mode_, nullptr, 640, 480);
    }
    void TearDown() override {
        GXHost::SetRasterize(false);
        r_->Release();
        scaleform_.reset();
    }
    // A display over the whole 640 x 480 buffer showing the frame (0, 0)-(640, 480) one unit a pixel.
    void Begin(GColor background = GColor(0, 0, 0, 0), UInt flags = 0) {
        r_->BeginDisplay(background, GViewport(640, 480, 0, 0, 640, 480, flags), 0, 640, 0, 480);
    }
    GTextureWiiImpl* MakeTexture(GImageBase::ImageFormat format, UInt32 w, UInt32 h, UInt usage = 0,
                                 UInt mipmaps = 0) {
        GImage* img = new GImage(format, w, h);
        img->MipMapCount = mipmaps;
        for (UInt32 y = 0; y < h; ++y)
            for (UInt32 x = 0; x < img->Pitch; ++x) img->GetScanline(y)[x] = UByte(x * 7 + y * 13);
        GTextureWiiImpl* t = static_cast<GTextureWiiImpl*>(r_->CreateTexture());
        t->InitTexture(img, usage);
        img->Release();
        return t;
    }
    static int Count(const char* name) { return GXHost::CountCalls(name); }

    std::unique_ptr<QZCore::Scaleform::WiiScaleform> scaleform_;
    GRendererWiiImpl* r_ = nullptr;
    GXRenderModeObj mode_;
};
