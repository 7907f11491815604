#include "App/Flash/Wii/WiiFlashMovieBuilder.h"

#include "App/Flash/AppFlashMovie.h"
#include "App/Flash/GameConfigFlash.h"
#include "App/Flash/PlayerSetupFlash.h"
#include "App/Flash/Wii/AwardsFlash.h"
#include "App/Flash/Wii/WiiMotionPlusFlash.h"
#include "App/Flash/Wii/WiiPauseFlash.h"

namespace FlashMovies {

const WiiFlashMovieBuilder::BuilderInfo WiiFlashMovieBuilder::s_BuilderInfoList[kRows] = {
    {"pause.swf", &WiiFlashMovieBuilder::BuildPauseFlash},
    {"awards.swf", &WiiFlashMovieBuilder::BuildAwardsFlash},
    {"playersetup.swf", &WiiFlashMovieBuilder::BuildPlayerSetupFlash},
    {"pressstart.swf", &WiiFlashMovieBuilder::BuildMotionPlusFlash},
    {"menumain.swf", &WiiFlashMovieBuilder::BuildMotionPlusFlash},
};

AppFlashMovie* WiiFlashMovieBuilder::CreateFlashMovie(const std::string& path, const std::string& fileName) {
    if (fileName.empty()) return nullptr;
    // From the last row to the first; names compare exactly.
    for (u32 row = kRows; row > 0; --row) {
        const BuilderInfo& info = s_BuilderInfoList[row - 1];
        if (fileName == info.fileName) return (this->*(info.builder))(path + fileName);
    }
    return FlashMovieBuilder::CreateFlashMovie(path, fileName);
}

AppFlashMovie* WiiFlashMovieBuilder::BuildPauseFlash(const std::string& path) {
    return new WiiPauseFlash(path.c_str(), FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS, true);
}
AppFlashMovie* WiiFlashMovieBuilder::BuildAwardsFlash(const std::string& path) {
    return new AwardsFlash(path.c_str(), FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS, true);
}
AppFlashMovie* WiiFlashMovieBuilder::BuildPlayerSetupFlash(const std::string& path) {
    return new PlayerSetupFlash(path.c_str(), FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS, true);
}
AppFlashMovie* WiiFlashMovieBuilder::BuildMotionPlusFlash(const std::string& path) {
    return new WiiMotionPlusFlash(path.c_str(), FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS, true);
}

}  // namespace FlashMovies
