#pragma once
// A movie drawn as the game draws a screen: loaded by the Flash kit stand-in, drawn through the console renderer
// into the given viewport (stretched to it), and presented by the display, so that the graphics stand-in shows
// the frame (rasterizing is left on for the caller to read the picture and to turn off).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/VI.h"
#include "Core/CrossPlat/Scaleform/Tests/MovieFiles.h"
#include "Core/Plat/Display/Wii/Tests/FakeScheduler.h"
#include "Core/Plat/Display/Wii/WiiDevice.h"
#include "Core/Plat/Scaleform/Wii/WiiScaleform.h"
#include "FlashKit/GFxMovie.h"

namespace FlashTest {

// `advances` frames of a thirtieth of a second after the first.
inline void DrawMovieFrame(const std::vector<uint8_t>& swf, int x, int y, int width, int height, int advances) {
    GXHost::Reset();
    VIHost::Reset();
    GXHost::SetRasterize(true);
    QZCore::Scaleform::WiiScaleform scaleform;
    ClockFakeScheduler scheduler;
    QZCore::Display::WiiDevice device{QZCore::Display::WiiDisplayConfig(), scheduler};
    device.CreateScaleformRenderer(scaleform);
    QZCore::Scaleform::IRenderer& holder = *device.GetScaleformRenderer();
    MovieFiles files;
    files.files["flash/movie.swf"] = std::vector<u8>(swf.begin(), swf.end());
    QZCore::Scaleform::Loader* loader = scaleform.CreateLoader(files, holder);
    GFxMovieDef* def = loader->CreateMovie("flash/movie.swf", holder);
    ASSERT_NE(def, nullptr);
    GFxMovieView* view = def->CreateInstance(GFxMovieDef::MemoryParams(), false);
    view->SetViewport(GViewport(int(device.GetWidth()), int(device.GetHeight()), x, y, width, height, 0));
    view->SetViewScaleMode(GFxMovieView::SM_ExactFit);
    view->Advance(0, 0);
    for (int i = 0; i < advances; ++i) view->Advance(1.0f / 30, 0);
    holder.BeginFrame();
    view->Display();
    holder.EndFrame();
    // The copy is queued by this present and shown by the next.
    device.Present();
    device.Present();
    VIHost::StepRetraces(2);
    view->Release();
    def->Release();
    scaleform.DestroyLoader(loader);
    device.DestroyScaleformRenderer(scaleform);
}

}  // namespace FlashTest
