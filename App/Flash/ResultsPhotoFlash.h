#pragma once
// The pose photos: tells the movie how many photos the shown player's dance has, and plays a presenter
// video that comments on the photographed poses, best first. Rebuilds the track covers on its first frame.
#include <string>
#include <vector>

#include "App/Flash/PlayBinkMovie.h"

namespace Score {
struct DanceScoreData;
class ScoreManager;
}  // namespace Score

namespace FlashMovies {

class ResultsPhotoFlash : public PlayBinkMovie {
public:
    struct ScoreInfo {
        ScoreInfo(u32 poseId, u8 poseScore) : id(poseId), score(poseScore) {}
        u32 id;
        u8 score;
    };
    struct CallbackInfo {
        const char* methodName;
        void (ResultsPhotoFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[2];

    ResultsPhotoFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~ResultsPhotoFlash() override;
    void Advance(float deltaT) override;
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

    // The first pose with the highest score when that score is above 0, else -1: the photo the publish
    // dialog offers first.
    static s32 BestPhoto(const std::vector<u8>& poseScores);
    // "ResultsPhotos" followed by the grade code of each listed pose, best score first; poses the list does
    // not have are skipped.
    static std::string PhotoVideo(const std::vector<u8>& poseScores, const std::vector<u32>& poses,
                                  const Score::ScoreManager& scores);
    // The collection played last (empty before).
    const std::string& GetMoviePlayed() const { return moviePlayed_; }

private:
    void PlayFeedbackVideo(const Args& args);
    void HasPhotos(const Args& args);

    const Score::DanceScoreData* m_ScoreData;
    std::string moviePlayed_;
    bool reloadedTrackImages_;
};

}  // namespace FlashMovies
