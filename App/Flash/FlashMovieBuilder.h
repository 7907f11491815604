#pragma once
// Turns a movie file name into the screen object that answers that movie: a table of file names and builder
// members, each constructing its screen class with the input flags the movie needs, loading in the
// background. A name no row lists gets the plain screen base. A console's builder puts its own table first.
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace FlashMovies {

class AppFlashMovie;

class FlashMovieBuilder {
public:
    struct BuilderInfo {
        const char* fileName;
        AppFlashMovie* (FlashMovieBuilder::*builder)(const std::string& path);
    };
    static constexpr u32 kRows = 47;
    static const BuilderInfo s_BuilderInfoList[kRows];

    virtual ~FlashMovieBuilder() {}
    // The screen for "flash/" + fileName, through the console's table first.
    AppFlashMovie* CreateFlashMovie(const std::string& fileName);
    // A new screen for path + fileName, or null for an empty file name. The caller owns it.
    virtual AppFlashMovie* CreateFlashMovie(const std::string& path, const std::string& fileName);

    AppFlashMovie* BuildTestBed(const std::string& path);
    AppFlashMovie* BuildStageFlash(const std::string& path);
    AppFlashMovie* BuildIconListFlash(const std::string& path);
    AppFlashMovie* BuildTrackSelectFlash(const std::string& path);
    AppFlashMovie* BuildTrackSelectLightFlash(const std::string& path);
    AppFlashMovie* BuildLeaderboardFlash(const std::string& path);
    AppFlashMovie* BuildStatsFlash(const std::string& path);
    AppFlashMovie* BuildResultFlash(const std::string& path);
    AppFlashMovie* BuildResultsRoundFlash(const std::string& path);
    AppFlashMovie* BuildPlayerPhotoFlash(const std::string& path);
    AppFlashMovie* BuildGameConfigFlash(const std::string& path);
    AppFlashMovie* BuildRemoteCalibrateFlash(const std::string& path);
    AppFlashMovie* BuildOrbCalibrateFlash(const std::string& path);
    AppFlashMovie* BuildBodyCalibrateFlash(const std::string& path);
    AppFlashMovie* BuildPauseFlash(const std::string& path);
    AppFlashMovie* BuildSecondControllerFlash(const std::string& path);
    AppFlashMovie* BuildCurrentPlayersFlash(const std::string& path);
    AppFlashMovie* BuildResultsFeedbackFlash(const std::string& path);
    AppFlashMovie* BuildResultsPhotoFlash(const std::string& path);
    AppFlashMovie* BuildFacebookFlash(const std::string& path);
    AppFlashMovie* BuildLoadingFlash(const std::string& path);
    AppFlashMovie* BuildMenuVideoFlash(const std::string& path);
    AppFlashMovie* BuildLogoIntroFlash(const std::string& path);
    AppFlashMovie* BuildOptionsFlash(const std::string& path);
    AppFlashMovie* BuildFacebookDialog(const std::string& path);
    AppFlashMovie* BuildMessageDialog(const std::string& path);
};

}  // namespace FlashMovies
