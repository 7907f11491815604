#include "App/Flash/LogoIntroFlash.h"

#include "App/Main/Globals.h"
#include "App/Render/ActiveRenderLayers.h"

namespace FlashMovies {

LogoIntroFlash::LogoIntroFlash(const char* fileName, u32 flags, bool asynchLoad)
    : AppFlashMovie(fileName, flags, asynchLoad), isFinished_(false), isReady_(false) {}

void LogoIntroFlash::Ready() {
    if (Render::ActiveRenderLayers* layers = Globals::ActiveRenderLayers()) layers->AddLayer(this, kLogoLayer);
    renderThisFrame = true;
    isReady_ = true;
}

bool LogoIntroFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (methodName == "finished") {
        isFinished_ = true;
        return true;
    }
    return AppFlashMovie::ExternalInterfaceCallback(methodName, args);
}

}  // namespace FlashMovies
