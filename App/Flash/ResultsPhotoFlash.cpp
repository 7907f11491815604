/*
 * Picks the presenter's comment on the photos of a dance by building a video name from the grades
 * of the chosen poses. The movie has to call "HasPhotos" first: it fetches the scoring player's
 * result, which "PlayFeedbackVideo" then reads. The name played last is kept so that the
 * destructor can stop it.
 */
#include "App/Flash/ResultsPhotoFlash.h"

#include <algorithm>

#include "App/Flash/FacebookDialog.h"
#include "App/Game/GameConfig.h"
#include "App/Main/Globals.h"
#include "App/Tracks/TrackManager.h"

namespace FlashMovies {

using QZCore::Scaleform::ASValue;

namespace {

// Highest score first; the order of equal scores is not kept.
bool sortFunc(const ResultsPhotoFlash::ScoreInfo& a, const ResultsPhotoFlash::ScoreInfo& b) {
    // The comparison must stay strict: std::sort needs equal elements to compare false both ways,
    // which ">=" would break.
    return a.score > b.score;
}

const char* GradeCode(Score::MovePoints grade) {
    switch (grade) {
        case Score::MovePoints_Perfect:
            return "VG";
        case Score::MovePoints_Amazing:
        case Score::MovePoints_Great:
        case Score::MovePoints_OK:
            return "G";
        case Score::MovePoints_Poor:
            return "B";
        default:
            return "VB";
    }
}

}  // namespace

const ResultsPhotoFlash::CallbackInfo ResultsPhotoFlash::gCallbackInfo[2] = {
    {"PlayFeedbackVideo", &ResultsPhotoFlash::PlayFeedbackVideo},
    {"HasPhotos", &ResultsPhotoFlash::HasPhotos},
};

ResultsPhotoFlash::ResultsPhotoFlash(const char* fileName, u32 flags, bool asynchLoad)
    : PlayBinkMovie(fileName, flags, asynchLoad), m_ScoreData(nullptr), reloadedTrackImages_(false) {}

ResultsPhotoFlash::~ResultsPhotoFlash() { PlayBinkMovie::StopMovie(Args{ASValue(moviePlayed_)}); }

bool ResultsPhotoFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 2, methodName, args)) return true;
    return PlayBinkMovie::ExternalInterfaceCallback(methodName, args);
}

void ResultsPhotoFlash::Advance(float deltaT) {
    AppFlashMovie::Advance(deltaT);
    // The flag limits the cover request to the first frame; without it CacheCovers would run on
    // every Advance.
    if (reloadedTrackImages_) return;
    if (Tracks::TrackManager* tracks = Globals::TrackManager()) tracks->CacheCovers();
    reloadedTrackImages_ = true;
}

s32 ResultsPhotoFlash::BestPhoto(const std::vector<u8>& poseScores) {
    s32 best = -1;
    u8 bestScore = 0;
    for (size_t i = 0; i < poseScores.size(); ++i) {
        // Starting from 0 with a strict comparison, the first of equal scores wins: {40, 90, 90}
        // gives 1. An empty list, or one holding only zeros, gives -1.
        if (poseScores[i] > bestScore) {
            bestScore = poseScores[i];
            best = s32(i);
        }
    }
    return best;
}

std::string ResultsPhotoFlash::PhotoVideo(const std::vector<u8>& poseScores, const std::vector<u32>& poses,
                                          const Score::ScoreManager& scores) {
    std::vector<ScoreInfo> photos;
    for (u32 pose : poses) {
        // Poses without a score are dropped here, which also keeps the index in range; a pose
        // listed twice counts twice.
        if (pose < poseScores.size()) photos.push_back(ScoreInfo(pose, poseScores[pose]));
    }
    std::sort(photos.begin(), photos.end(), sortFunc);
    std::string video = "ResultsPhotos";
    // One code is appended per photo, best score first. With scores {40, 90, 70} and poses {0, 2,
    // 5}, pose 5 is dropped and the codes for 0.7 and 0.4 follow in that order. Equal scores get
    // the same code, so their unsettled order cannot change the name.
    for (const ScoreInfo& photo : photos)
        video += GradeCode(scores.GetPartPerformance(static_cast<float>(photo.score / 100.0)));
    return video;
}

void ResultsPhotoFlash::HasPhotos(const Args& args) {
    Game::GameConfig* config = Globals::GameConfig();
    if (!args.empty() || !config) return;
    // The score manager keeps the results of its two dancing slots.
    const u8 slot = config->ScoreManager().GetScoringPlayer();
    if (slot > 1) return;
    // Only the address is kept, so the score manager's result must stay in place until
    // PlayFeedbackVideo has read it.
    m_ScoreData = &config->ScoreManager().GetLastDanceScoreData(slot);
    FacebookDialog::selectedImageIndex = BestPhoto(m_ScoreData->poseScores);
    SetExternalInterfaceRetVal(ASValue(u32(m_ScoreData->poseScores.size())));
}

void ResultsPhotoFlash::PlayFeedbackVideo(const Args& args) {
    Game::GameConfig* config = Globals::GameConfig();
    // Without the result "HasPhotos" fetches there are no poses to comment on.
    if (!m_ScoreData || !config) return;
    std::vector<u32> poses;
    for (size_t i = 0; i < args.size(); ++i) {
        if (!IsNumber(args, i)) continue;
        const s32 pose = args[i].GetInt();
        // Negative numbers are dropped before the cast, which would turn -1 into 4294967295.
        if (pose >= 0) poses.push_back(u32(pose));
    }
    moviePlayed_ = PhotoVideo(m_ScoreData->poseScores, poses, config->ScoreManager());
    PlayBinkMovie::PlayMovie(Args{ASValue(moviePlayed_)});
}

}  // namespace FlashMovies
