#pragma once
// The console's screen builder: its own rows ("pause.swf", "awards.swf", "playersetup.swf", "pressstart.swf",
// "menumain.swf") come before the common table.
#include "App/Flash/FlashMovieBuilder.h"

namespace FlashMovies {

class WiiFlashMovieBuilder : public FlashMovieBuilder {
public:
    struct BuilderInfo {
        const char* fileName;
        AppFlashMovie* (WiiFlashMovieBuilder::*builder)(const std::string& path);
    };
    static constexpr u32 kRows = 5;
    static const BuilderInfo s_BuilderInfoList[kRows];

    using FlashMovieBuilder::CreateFlashMovie;
    AppFlashMovie* CreateFlashMovie(const std::string& path, const std::string& fileName) override;

    AppFlashMovie* BuildPauseFlash(const std::string& path);
    AppFlashMovie* BuildAwardsFlash(const std::string& path);
    AppFlashMovie* BuildPlayerSetupFlash(const std::string& path);
    AppFlashMovie* BuildMotionPlusFlash(const std::string& path);
};

}  // namespace FlashMovies
