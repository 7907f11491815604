/*
 * Hands the icon names and frames to the icon strip movie and then keeps it informed of the
 * current frame.
 */
#include "App/Flash/IconListFlash.h"

namespace FlashMovies {

IconListFlash::IconListFlash(const char* fileName, u32 flags, bool asynchLoad)
    : AppFlashMovie(fileName, flags, asynchLoad) {}

IconListFlash::~IconListFlash() {}

void IconListFlash::SetupIcons(const std::vector<std::string>& names, const std::vector<long>& frames) {
    // Both arrays have to be in place before setupIcons is called, because that call carries no
    // arguments.
    SetVariableArray("_root.iconNames", names);
    SetVariableArray("_root.iconFrames", frames);
    std::vector<QZCore::Scaleform::ASValue> args;
    Invoke("_root.setupIcons", args, nullptr);
}

void IconListFlash::UpdateFrames(long frame) {
    std::vector<QZCore::Scaleform::ASValue> args;
    args.push_back(QZCore::Scaleform::ASValue(frame));
    Invoke("_root.frameUpdate", args, nullptr);
}

}  // namespace FlashMovies
