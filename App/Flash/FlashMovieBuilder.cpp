#include "App/Flash/FlashMovieBuilder.h"

#include "App/Flash/AppFlashMovie.h"
#include "App/Flash/DialogFlashMovie.h"
#include "App/Flash/GameConfigFlash.h"
#include "App/Flash/IconListFlash.h"
#include "App/Flash/LoadingScreenFlash.h"
#include "App/Flash/LogoIntroFlash.h"
#include "App/Flash/StageFlash.h"

namespace FlashMovies {

namespace {

const u32 kNoInput = 0;
const u32 kPointer = FLASH_INPUT_POINTER;
const u32 kButtons = FLASH_INPUT_BUTTONS;
const u32 kBoth = FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS;

// Screens whose own classes are not part of this program yet are built as their nearest base here: the game
// set-up base for the screens that set up or show the game's players and results, else the screen base.
AppFlashMovie* Plain(const std::string& path, u32 flags) { return new AppFlashMovie(path.c_str(), flags, true); }
AppFlashMovie* SetUp(const std::string& path, u32 flags) { return new GameConfigFlash(path.c_str(), flags, true); }

}  // namespace

const FlashMovieBuilder::BuilderInfo FlashMovieBuilder::s_BuilderInfoList[kRows] = {
    {"testbed.swf", &FlashMovieBuilder::BuildTestBed},
    {"stage.swf", &FlashMovieBuilder::BuildStageFlash},
    {"iconstrip.swf", &FlashMovieBuilder::BuildIconListFlash},
    {"trackselect.swf", &FlashMovieBuilder::BuildTrackSelectFlash},
    {"trackselectlight.swf", &FlashMovieBuilder::BuildTrackSelectLightFlash},
    {"trackselectgame.swf", &FlashMovieBuilder::BuildTrackSelectFlash},
    {"leaderboard.swf", &FlashMovieBuilder::BuildLeaderboardFlash},
    {"stats.swf", &FlashMovieBuilder::BuildStatsFlash},
    {"results.swf", &FlashMovieBuilder::BuildResultFlash},
    {"roundresults.swf", &FlashMovieBuilder::BuildResultsRoundFlash},
    {"resultsteam.swf", &FlashMovieBuilder::BuildResultsRoundFlash},
    {"playerphoto.swf", &FlashMovieBuilder::BuildPlayerPhotoFlash},
    {"multiphoto.swf", &FlashMovieBuilder::BuildPlayerPhotoFlash},
    {"menumain.swf", &FlashMovieBuilder::BuildGameConfigFlash},
    {"menumode.swf", &FlashMovieBuilder::BuildGameConfigFlash},
    {"menustatsmode.swf", &FlashMovieBuilder::BuildGameConfigFlash},
    {"menumultitype.swf", &FlashMovieBuilder::BuildGameConfigFlash},
    {"playerselect.swf", &FlashMovieBuilder::BuildGameConfigFlash},
    {"remotecalibration.swf", &FlashMovieBuilder::BuildRemoteCalibrateFlash},
    {"orbcalibration.swf", &FlashMovieBuilder::BuildOrbCalibrateFlash},
    {"bodycalibration.swf", &FlashMovieBuilder::BuildBodyCalibrateFlash},
    {"pause.swf", &FlashMovieBuilder::BuildPauseFlash},
    {"secondcontroller.swf", &FlashMovieBuilder::BuildSecondControllerFlash},
    {"currentplayers.swf", &FlashMovieBuilder::BuildCurrentPlayersFlash},
    {"currentplayersgame.swf", &FlashMovieBuilder::BuildCurrentPlayersFlash},
    {"resultsfeedback.swf", &FlashMovieBuilder::BuildResultsFeedbackFlash},
    {"resultsphoto.swf", &FlashMovieBuilder::BuildResultsPhotoFlash},
    {"top10.swf", &FlashMovieBuilder::BuildLeaderboardFlash},
    {"top10feedback.swf", &FlashMovieBuilder::BuildLeaderboardFlash},
    {"menuplayagain.swf", &FlashMovieBuilder::BuildFacebookFlash},
    {"menuplayagainmulti.swf", &FlashMovieBuilder::BuildFacebookFlash},
    {"loadingmulti.swf", &FlashMovieBuilder::BuildLoadingFlash},
    {"loading.swf", &FlashMovieBuilder::BuildLoadingFlash},
    {"menuvideo.swf", &FlashMovieBuilder::BuildMenuVideoFlash},
    {"menuvideolight.swf", &FlashMovieBuilder::BuildMenuVideoFlash},
    {"logointro.swf", &FlashMovieBuilder::BuildLogoIntroFlash},
    {"menuoptions.swf", &FlashMovieBuilder::BuildOptionsFlash},
    {"optionsaudio.swf", &FlashMovieBuilder::BuildOptionsFlash},
    {"optionsgame.swf", &FlashMovieBuilder::BuildOptionsFlash},
    {"optionsphoto.swf", &FlashMovieBuilder::BuildOptionsFlash},
    {"optionsvisibility.swf", &FlashMovieBuilder::BuildOptionsFlash},
    {"pauseaudio.swf", &FlashMovieBuilder::BuildOptionsFlash},
    {"pausegame.swf", &FlashMovieBuilder::BuildOptionsFlash},
    {"pausephoto.swf", &FlashMovieBuilder::BuildOptionsFlash},
    {"pausevisibility.swf", &FlashMovieBuilder::BuildOptionsFlash},
    {"dialogfacebook.swf", &FlashMovieBuilder::BuildFacebookDialog},
    {"dialogmessage.swf", &FlashMovieBuilder::BuildMessageDialog},
};

AppFlashMovie* FlashMovieBuilder::CreateFlashMovie(const std::string& fileName) {
    return CreateFlashMovie("flash/", fileName);
}

AppFlashMovie* FlashMovieBuilder::CreateFlashMovie(const std::string& path, const std::string& fileName) {
    if (fileName.empty()) return nullptr;
    // From the last row to the first; names compare exactly.
    for (u32 row = kRows; row > 0; --row) {
        const BuilderInfo& info = s_BuilderInfoList[row - 1];
        if (fileName == info.fileName) return (this->*(info.builder))(path + fileName);
    }
    return Plain(path + fileName, kBoth);
}

AppFlashMovie* FlashMovieBuilder::BuildTestBed(const std::string& path) { return Plain(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildStageFlash(const std::string& path) {
    return new StageFlash(path.c_str(), kButtons, true);
}
AppFlashMovie* FlashMovieBuilder::BuildIconListFlash(const std::string& path) {
    return new IconListFlash(path.c_str(), kNoInput, true);
}
AppFlashMovie* FlashMovieBuilder::BuildTrackSelectFlash(const std::string& path) { return SetUp(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildTrackSelectLightFlash(const std::string& path) { return SetUp(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildLeaderboardFlash(const std::string& path) { return SetUp(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildStatsFlash(const std::string& path) { return Plain(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildResultFlash(const std::string& path) { return SetUp(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildResultsRoundFlash(const std::string& path) { return SetUp(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildPlayerPhotoFlash(const std::string& path) { return SetUp(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildGameConfigFlash(const std::string& path) { return SetUp(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildRemoteCalibrateFlash(const std::string& path) { return Plain(path, kNoInput); }
AppFlashMovie* FlashMovieBuilder::BuildOrbCalibrateFlash(const std::string& path) { return Plain(path, kNoInput); }
AppFlashMovie* FlashMovieBuilder::BuildBodyCalibrateFlash(const std::string& path) { return SetUp(path, kPointer); }
AppFlashMovie* FlashMovieBuilder::BuildPauseFlash(const std::string& path) { return Plain(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildSecondControllerFlash(const std::string& path) { return Plain(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildCurrentPlayersFlash(const std::string& path) { return SetUp(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildResultsFeedbackFlash(const std::string& path) { return SetUp(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildResultsPhotoFlash(const std::string& path) { return SetUp(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildFacebookFlash(const std::string& path) { return SetUp(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildLoadingFlash(const std::string& path) {
    return new LoadingScreenFlash(path.c_str(), kBoth, true);
}
AppFlashMovie* FlashMovieBuilder::BuildMenuVideoFlash(const std::string& path) { return Plain(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildLogoIntroFlash(const std::string& path) {
    return new LogoIntroFlash(path.c_str(), kNoInput, true);
}
AppFlashMovie* FlashMovieBuilder::BuildOptionsFlash(const std::string& path) { return Plain(path, kBoth); }
AppFlashMovie* FlashMovieBuilder::BuildFacebookDialog(const std::string& path) {
    return new DialogFlashMovie(path.c_str(), kBoth, true);
}
AppFlashMovie* FlashMovieBuilder::BuildMessageDialog(const std::string& path) {
    return new DialogFlashMovie(path.c_str(), kBoth, true);
}

}  // namespace FlashMovies
