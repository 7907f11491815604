#pragma once
// Judges one dancing player against the choreography. Fed the player's remote every game frame with the
// dance video's frame number, it averages the readings of a video frame into one motion-history sample,
// starts each movement test when the video reaches its first frame, scores it once its last frame has
// passed, re-scores it over windows shifted later and earlier while its grace lasts (a timing factor falling
// from 1 to 0), multiplies in the product tests that cover at least half of it, and hands the results on:
// every finished summing test to GetRecentEvaluatorScores, and at every rep end (a "RepEndsHere", "Move" or
// "Part" tag) one rep score made of the summing tests finished since the previous rep end.
//
// Life of a test: future -> running (first frame reached) -> computing (last frame reached; products joined)
// -> complete (best score kept, reported) -> taken into the next rep score. A product test goes to the product
// pool when it starts and is deleted once no later test can use it and no score holds it. A test whose input
// source is missing (no MotionPlus for the angular-velocity variables; never a board or a camera here) is
// ignored: it finishes without a result.
#include <list>
#include <string>
#include <vector>

#include "App/ExerciseTracker/InputEvaluators.h"
#include "App/ExerciseTracker/TrackerHistory.h"
#include "App/VornProjects/VornProjectData.h"
#include "Core/CrossPlat/Math/Vector.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Input {
class IWiiRemote;
class IBalanceBoard;
class IPS3MotionController;
struct CameraBufferStore;
}  // namespace Input
namespace Vision {
class MetricsState;
}
}  // namespace QZCore

namespace InputTracker {

class ExerciseTracker {
public:
    // The classes present in a rep score, one bit a VornProjects::ClassId.
    enum ClassMask : u32 {
        MASK_NONE = 0,
        MASK_BALANCE = 1,
        MASK_CONTROL = 2,
        MASK_POSITION = 4,
        MASK_TIMING = 8,
    };

    // One rep score: the weighted mean of the rep's summing results and its per-class breakdown. `endFrame`
    // is the frame of the rep end that formed it, so a part can take the score of its own end.
    struct Score {
        float overall;
        u32 availClasses;
        float classScores[VornProjects::TOTAL_CLASSES];  // balance, control, position, timing
        s32 endFrame;
    };

    // The public result of one test: its best score without and with its products, the timing factor of the
    // best, its weight, 1.0 once finished, and the evaluator record's id.
    struct EvaluatorScore {
        float scoreWithoutProducts;
        float scoreWithProducts;
        float timingScore;
        float weight;
        float complete;
        u32 id;
    };

    struct EvaluatorScoringInfo {
        VornProjects::ClassId classId;
        VornProjects::EvaluatorCombine combineType;
        float weight;
        std::string trigger;
    };
    // A test's window is startFrame..endFrame inclusive.
    struct EvaluatorTimingInfo {
        s32 startFrame;
        s32 endFrame;
        s32 grace;
        TrackerHistory::InputClass inputClass;
        bool ignore;
    };
    struct EvaluatorInfo {
        IInputEvaluator* evaluator;  // owned
        EvaluatorScoringInfo s;
        EvaluatorTimingInfo t;
        u32 scoreIndex;  // into evaluatorScores_
    };
    struct ProductEvaluatorInfo {
        IInputEvaluator* evaluator;  // owned
        EvaluatorTimingInfo t;
        u32 usageCount;  // score caches holding it
    };

    // The scoring state of one test being scored: the best over every window tried so far.
    class EvaluatorScoreCache {
    public:
        EvaluatorScoreCache(IInputEvaluator* evaluator, const std::vector<ProductEvaluatorInfo*>& products);
        // Deletes the evaluator and lets go of the products.
        ~EvaluatorScoreCache();
        EvaluatorScoreCache(const EvaluatorScoreCache&) = delete;
        EvaluatorScoreCache& operator=(const EvaluatorScoreCache&) = delete;

        // Scores the window evFrameFrom + graceFrom .. evFrameTo + graceTo (each product over its overlap with
        // the test, shifted alike) scaled by graceScaling; true once the best equals the factor.
        bool UpdateScoreEvaluation(const TrackerHistory& history, s32 currentFrame, s32 evFrameFrom, s32 graceFrom,
                                   s32 evFrameTo, s32 graceTo, float graceScaling, bool randomiseScores);
        float GetScore() const { return bestScore_; }
        float GetTiming() const { return bestTiming_; }
        float GetScoreWithoutProducts() const { return bestScoreWithoutProducts_; }

    private:
        IInputEvaluator* evaluator_;
        std::vector<ProductEvaluatorInfo*> productEvaluators_;
        float bestScore_;
        float bestTiming_;
        float bestScoreWithoutProducts_;
        bool scoreInitialised_;
    };

    struct ComputingEvaluatorInfo {
        EvaluatorScoreCache* evaluatorScore;  // owned
        EvaluatorScoringInfo s;
        EvaluatorTimingInfo t;
        u32 scoreIndex;
        bool wasInPrevRep;
    };
    struct CompleteEvaluatorInfo {
        float score;
        float timingScore;
        EvaluatorScoringInfo s;
        bool wasInPrevRep;
    };
    // The readings of the current video frame, summed until the frame changes.
    struct BufferedInputs {
        u32 count;
        QZCore::Math::Vector3<float> accel;
        QZCore::Math::Vector3<float> angvel;
        float weight;
        QZCore::Math::Vector2<float> cob;
        QZCore::Math::Vector3<float> fullVelocity;
        QZCore::Math::Vector3<float> tileVelocities[CameraHistory::kNumTiles];
        CameraHistory::SkeletalMetrics skeletalMetrics;
    };

    // The frames, lengths and graces of tests a tracker takes, either side of 0 (over a week of video at 25
    // frames a second): no sum the tracker forms of them and of a frame given to AddInputs leaves 32 bits.
    static const s32 kMaxFrame = 1 << 24;
    // Why no tracker can be built on these records, or empty when one can: a test whose bands, pass mark or
    // count its evaluator refuses, a test's start, length or grace beyond kMaxFrame, or a tag beyond it.
    // *evaluatorId is the failing record's id (0 for a tag or none). The constructor asserts all of it.
    static std::string MarkupFault(const std::vector<VornProjects::Evaluator>& evaluators,
                                   const std::vector<VornProjects::Tag>& reps, u32* evaluatorId);
    // Whether a test's start, length or grace of `frames` lies within kMaxFrame either side of 0.
    static bool WithinTimeline(s32 frames);

    // Builds a test for every limit, peak and wave record (others are skipped) and the rep ends from the tags.
    // Tests start in the order of their first frames (records with equal first frames in record order).
    ExerciseTracker(const std::vector<VornProjects::Evaluator>& evaluators, const std::vector<VornProjects::Tag>& reps,
                    float movieRefreshRate, float userWeight, bool randomiseScores, bool immediateScoring);
    ~ExerciseTracker();
    ExerciseTracker(const ExerciseTracker&) = delete;
    ExerciseTracker& operator=(const ExerciseTracker&) = delete;

    // One game frame of a remote (null: none) and a Balance Board (the game passes none). With `mirror` the
    // side-to-side motion is reversed.
    void AddInputs(s32 timelineFrame, const QZCore::Input::IWiiRemote* wiimote,
                   const QZCore::Input::IBalanceBoard* bboard, bool mirror);
    // One game frame of another console's motion controller and camera. This console has neither: the frame
    // advances with a zero sample and every input class is ignored.
    void AddInputs(s32 timelineFrame, const QZCore::Input::IPS3MotionController* motcon,
                   const QZCore::Vision::MetricsState* visionMetrics,
                   const QZCore::Input::CameraBufferStore* cameraBuffers, u32 playerNum, bool mirror);
    // The step both entry points end in; a null pointer is a missing source.
    void AddInputs(s32 timelineFrame, const QZCore::Math::Vector3<float>* accel,
                   const QZCore::Math::Vector3<float>* angvel, float weight, const QZCore::Math::Vector2<float>* cob,
                   const QZCore::Math::Vector3<float>* fullVelocity, const QZCore::Math::Vector3<float>* tileVelocities,
                   u32 numTiles, const CameraHistory::SkeletalMetrics* skeletalMetrics);

    // The summing results finished since the previous call, oldest first; the list is emptied.
    std::vector<EvaluatorScore> GetRecentEvaluatorScores();

    // False when the oldest queued rep score was delivered to *out (and taken off the queue); true when the
    // queue was empty (*out untouched).
    bool GetRepScore(Score* out);
    // The same for the rep end of frame `repEndFrame`: scores of earlier rep ends still queued are dropped
    // first (they end no part); false when the oldest then left was formed at that frame and is delivered.
    bool GetRepScore(s32 repEndFrame, Score* out);
    // The end of the dance: every test still in its grace is finished at once. No rep score is formed.
    void FinaliseLastRep();

    // Read-only views for the score display and tests.
    const std::vector<EvaluatorScore>& GetEvaluatorScores() const { return evaluatorScores_; }
    const std::vector<s32>& GetEndRepFrames() const { return endRepFrames_; }
    const TrackerHistory& GetHistory() const { return *trackerHistory_; }
    s32 GetTimelineFrame() const { return timelineFrame_; }
    float GetMovieRefreshRate() const { return movieRefreshRate_; }
    u32 GetUserRepCount() const { return userRepCount_; }
    u32 GetTrainerRepCount() const { return trainerRepCount_; }
    const std::vector<std::string>& GetRecentTriggers() const { return recentTriggers_; }
    // Tests in each stage of their life, and the product tests alive.
    size_t NumFutureEvaluators() const { return futureEvaluators_.size(); }
    size_t NumRunningEvaluators() const { return runningEvaluators_.size(); }
    size_t NumComputingEvaluators() const { return computingEvaluators_.size(); }
    size_t NumProductEvaluators() const { return productEvaluators_.size(); }

private:
    void ProcessMarkup(const VornProjects::Evaluator& evaluatorDef);
    void TagLimit(const VornProjects::Evaluator& evaluatorDef);
    void TagPeak(const VornProjects::Evaluator& evaluatorDef);
    void TagWave(const VornProjects::Evaluator& evaluatorDef);
    void AddTest(IInputEvaluator* evaluator, const VornProjects::Evaluator& evaluatorDef);
    static float PassMark(const VornProjects::Evaluator& evaluatorDef);
    // What every limit, peak and wave test is built with besides the record's own values.
    static constexpr float kLimitTime = 1.0f;
    static const u32 kPeakCount = 1;
    static const u32 kWaveCount = 2;
    void FindRepEnds(const std::vector<VornProjects::Tag>& reps);
    void ClearBufferedInputs();
    void NormaliseBufferedInputs();
    void MarkInputClassAsIgnored(TrackerHistory::InputClass inputClass);
    void CheckFinishedEvaluators();
    void CheckAndProcessEndRep();
    void UpdateComputingEvaluators();
    // Records the test's result, deletes its cache and removes it; answers the next record.
    std::list<ComputingEvaluatorInfo>::iterator FinaliseEvaluatorEvaluation(
        std::list<ComputingEvaluatorInfo>::iterator it);
    bool IsProductEvaluatorExpired(const ProductEvaluatorInfo& product) const;
    void CalcPrevRepScore();
    float EstimatePrevRepScore() const;
    bool AreThereComputingEvaluatorsFromPrevRep() const;
    void CountRepFromEstimate();

    float movieRefreshRate_;
    bool randomiseScores_;
    bool immediateScoring_;
    TrackerHistory* trackerHistory_;
    s32 timelineFrame_;
    std::vector<s32> endRepFrames_;
    u32 repsInMarkup_;
    BufferedInputs bufferedInputs_;
    std::vector<EvaluatorScore> evaluatorScores_;
    std::vector<EvaluatorScore> recentEvaluatorScores_;
    std::vector<std::string> recentTriggers_;
    std::list<EvaluatorInfo> futureEvaluators_;
    std::list<EvaluatorInfo> runningEvaluators_;
    std::list<ProductEvaluatorInfo> productEvaluators_;
    std::list<ComputingEvaluatorInfo> computingEvaluators_;
    std::list<CompleteEvaluatorInfo> completeEvaluators_;
    std::vector<Score> prevRepScores_;
    float lastValidScore_;
    u32 trainerRepCount_;
    u32 userRepCount_;
    bool userRepIncreased_;
    Score exerciseScoreTotals_;
    Score exerciseScoreCounts_;
    s32 prevRepEndFrame_;  // the frame of the latest rep end, which a deferred rep score is tagged with
};

}  // namespace InputTracker
