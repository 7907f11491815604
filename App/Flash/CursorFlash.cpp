#include "App/Flash/CursorFlash.h"

#include "App/Main/Globals.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Timer/Stopwatch.h"

namespace FlashMovies {

CursorFlash::CursorFlash(const char* fileName, u32 flags, bool asynchLoad)
    : AppFlashMovie(fileName, flags, asynchLoad),
      hoverTimer(nullptr),
      lastPercent(0),
      activeCursor(0),
      delayLength_(0.0f),
      hoverLength_(0.0f),
      pressed_(false) {
    QZCore::Core::IPlatApp* app = Globals::App();
    if (app && app->GetTimer()) hoverTimer = new QZCore::Timer::Stopwatch(*app->GetTimer());
}

CursorFlash::~CursorFlash() { delete hoverTimer; }

void CursorFlash::StartHoverTimer(u8, float, float) {}

void CursorFlash::StopHoverTimer() {}

void CursorFlash::Advance(float deltaT) {
    AppFlashMovie::Advance(deltaT);
    pressed_ = false;
}

}  // namespace FlashMovies
