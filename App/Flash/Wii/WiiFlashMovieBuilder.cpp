#include "App/Flash/Wii/WiiFlashMovieBuilder.h"

#include "App/Flash/AppFlashMovie.h"
#include "App/Flash/GameConfigFlash.h"
#include "App/Flash/Wii/AwardsFlash.h"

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

// The console's pause and awards screens are built on the screen base, its player set-up and MotionPlus
// screens on the game set-up base, until their own classes join the program.
AppFlashMovie* WiiFlashMovieBuilder::BuildPauseFlash(const std::string& path) {
    return new AppFlashMovie(path.c_str(), FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS, true);
}
AppFlashMovie* WiiFlashMovieBuilder::BuildAwardsFlash(const std::string& path) {
    return new AwardsFlash(path.c_str(), FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS, true);
}
AppFlashMovie* WiiFlashMovieBuilder::BuildPlayerSetupFlash(const std::string& path) {
    return new GameConfigFlash(path.c_str(), FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS, true);
}
AppFlashMovie* WiiFlashMovieBuilder::BuildMotionPlusFlash(const std::string& path) {
    return new GameConfigFlash(path.c_str(), FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS, true);
}

}  // namespace FlashMovies
