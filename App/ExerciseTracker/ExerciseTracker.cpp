/*
 * Scores a player's motion against timed tests and gathers the results into rep scores. A test
 * moves from futureEvaluators_ to runningEvaluators_ at its first frame, to computingEvaluators_
 * at its last, where it is tried at shifted timings during its grace, and then to
 * completeEvaluators_ if it counts towards a rep. Product tests go to a list of their own and
 * multiply the scores of tests they overlap. AddInputs drives all this once per new video frame,
 * after storing the averaged sensor readings in the history that the evaluators read. Rep scores
 * queue up until GetRepScore takes them.
 */
#include "App/ExerciseTracker/ExerciseTracker.h"

#include <algorithm>
#include <cstring>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Input/IBalanceBoard.h"
#include "Core/CrossPlat/Input/IWiiRemote.h"
#include "Core/CrossPlat/Util/Random.h"

namespace InputTracker {

namespace {

// Seconds of motion history a player's tracker keeps.
const float kHistoryLength = 60.0f;

// Hundredths up to 0.99; the remainder never reaches 100, so 1 is not drawn.
float RandomScore() { return static_cast<float>(QZCore::Util::Rand() % 100) / 100.0f; }

Interval<float> Band(const VornProjects::EvaluatorInterval& limits) {
    return Interval<float>{limits.limit_min, limits.limit_max};
}

// Clears the bytes directly, so Score must stay plain data; a member with its own constructor,
// such as a string, would be corrupted by this.
void ClearScore(ExerciseTracker::Score* score) { std::memset(score, 0, sizeof(*score)); }

}  // namespace

// ---- Score cache ----

ExerciseTracker::EvaluatorScoreCache::EvaluatorScoreCache(IInputEvaluator* evaluator,
                                                          const std::vector<ProductEvaluatorInfo*>& products)
    : evaluator_(evaluator),
      productEvaluators_(products),
      bestScore_(0.0f),
      bestTiming_(0.1f),
      bestScoreWithoutProducts_(0.0f),
      scoreInitialised_(false) {
    // The count keeps a product alive while a score still points to it: AddInputs deletes only
    // products whose count is 0.
    for (ProductEvaluatorInfo* product : productEvaluators_) ++product->usageCount;
}

ExerciseTracker::EvaluatorScoreCache::~EvaluatorScoreCache() {
    for (ProductEvaluatorInfo* product : productEvaluators_) --product->usageCount;
    // The cache owns its main evaluator but only borrows the products, which belong to
    // productEvaluators_.
    delete evaluator_;
}

bool ExerciseTracker::EvaluatorScoreCache::UpdateScoreEvaluation(const TrackerHistory& history, s32 currentFrame,
                                                                 s32 evFrameFrom, s32 graceFrom, s32 evFrameTo,
                                                                 s32 graceTo, float graceScaling,
                                                                 bool randomiseScores) {
    // With random scores the first draw stands. Drawing again on each frame of the grace and
    // keeping the best would push results upwards.
    if (randomiseScores && scoreInitialised_) return false;
    // A factor of 0 scores 0 whatever the motion: the windows, which grow with a skip of frames, are not read.
    const bool timely = graceScaling > 0.0f;
    const u32 frame = static_cast<u32>(currentFrame);
    float productScaling = 1.0f;
    for (const ProductEvaluatorInfo* product : productEvaluators_) {
        if (product->t.ignore || !timely) continue;
        // The product is cut to the test's own window and then shifted with it. For a test on
        // frames 100 to 119, a product on 110 to 140 and shifts of -4 and -2, the test reads 96 to
        // 117 and the product 106 to 117.
        const s32 from = std::max(product->t.startFrame, evFrameFrom) + graceFrom;
        const s32 to = std::min(product->t.endFrame, evFrameTo) + graceTo;
        productScaling *= randomiseScores ? RandomScore()
                                          : product->evaluator->Evaluate(history, 1.0f, frame, static_cast<u32>(from),
                                                                         static_cast<u32>(to));
    }
    float v = 0.0f;
    if (timely) {
        v = randomiseScores ? RandomScore()
                            : evaluator_->Evaluate(history, 1.0f, frame, static_cast<u32>(evFrameFrom + graceFrom),
                                                   static_cast<u32>(evFrameTo + graceTo));
    }
    const float score = graceScaling * v;
    // The first attempt is stored even if it scores 0. Later ones must be strictly better, so on a
    // tie the earlier timing is kept. The timing kept is the factor of the winning attempt, or 0.1
    // when the score is 0.
    if (!scoreInitialised_ || bestScore_ < score * productScaling) {
        bestScore_ = score * productScaling;
        bestTiming_ = bestScore_ > 0.0f ? graceScaling : 0.1f;
    }
    // Tracked separately, so this best may come from a different attempt than bestScore_.
    if (!scoreInitialised_ || bestScoreWithoutProducts_ < score) bestScoreWithoutProducts_ = score;
    scoreInitialised_ = true;
    // True means that waiting cannot help: with evaluator results of at most 1, an attempt is
    // worth no more than its timing factor, and that factor falls as the grace runs out. A best of
    // 0.8 is final once the factor is down to 0.8.
    return bestScore_ >= graceScaling;
}

// ---- Construction ----

ExerciseTracker::ExerciseTracker(const std::vector<VornProjects::Evaluator>& evaluators,
                                 const std::vector<VornProjects::Tag>& reps, float movieRefreshRate, float userWeight,
                                 bool randomiseScores, bool immediateScoring)
    : movieRefreshRate_(movieRefreshRate),
      randomiseScores_(randomiseScores),
      immediateScoring_(immediateScoring),
      trackerHistory_(new TrackerHistory(kHistoryLength, movieRefreshRate, userWeight)),
      timelineFrame_(-10000),
      repsInMarkup_(0),
      lastValidScore_(0.5f),
      trainerRepCount_(0),
      userRepCount_(0),
      userRepIncreased_(false),
      prevRepEndFrame_(0) {
    ClearBufferedInputs();
    ClearScore(&exerciseScoreTotals_);
    ClearScore(&exerciseScoreCounts_);
    // This must come before FindRepEnds, which may need the tests' last frames. Score indexes are
    // handed out here in markup order and are not changed by the sort that follows.
    for (const VornProjects::Evaluator& evaluatorDef : evaluators) ProcessMarkup(evaluatorDef);
    // Tests start in the order of their first frames: a record out of order must not hold back the ones
    // after it. The sort is stable, so records of one frame keep their order.
    futureEvaluators_.sort(
        [](const EvaluatorInfo& a, const EvaluatorInfo& b) { return a.t.startFrame < b.t.startFrame; });
    FindRepEnds(reps);
}

ExerciseTracker::~ExerciseTracker() {
    // An evaluator has one owner at a time: the future or running record, the score cache, or the
    // product record. Each list therefore deletes only what it still holds.
    for (EvaluatorInfo& info : futureEvaluators_) delete info.evaluator;
    for (EvaluatorInfo& info : runningEvaluators_) delete info.evaluator;
    // Caches go before products, because a cache's destructor lowers the usage counts inside the
    // product records.
    for (ComputingEvaluatorInfo& info : computingEvaluators_) delete info.evaluatorScore;
    for (ProductEvaluatorInfo& info : productEvaluators_) delete info.evaluator;
    delete trackerHistory_;
}

void ExerciseTracker::ProcessMarkup(const VornProjects::Evaluator& evaluatorDef) {
    switch (evaluatorDef.type) {
        case VornProjects::ET_LIMIT:
            TagLimit(evaluatorDef);
            break;
        case VornProjects::ET_PEAK:
            TagPeak(evaluatorDef);
            break;
        case VornProjects::ET_WAVE:
            TagWave(evaluatorDef);
            break;
        default:
            break;
    }
}

float ExerciseTracker::PassMark(const VornProjects::Evaluator& evaluatorDef) {
    float threshold = evaluatorDef.thresholdTest;
    // A test that names a trigger but sets no threshold gets 0.5; other tests keep their threshold
    // as written, even 0 or below.
    if (!evaluatorDef.trigger.empty() && threshold <= 0.0f) threshold = 0.5f;
    return threshold;
}

void ExerciseTracker::TagLimit(const VornProjects::Evaluator& evaluatorDef) {
    const Interval<float> band = Band(evaluatorDef.limits[0]);
    // AddTest stores the new evaluator in a record, and the tracker deletes it from then on.
    // MarkupFault checks these same arguments, so a change to them here has to be made there as
    // well; the same goes for the peak and wave tests.
    AddTest(new LimitEvaluator(evaluatorDef.var, band, band, kLimitTime, PassMark(evaluatorDef), false), evaluatorDef);
}

void ExerciseTracker::TagPeak(const VornProjects::Evaluator& evaluatorDef) {
    AddTest(new PeakEvaluator(evaluatorDef.var, Band(evaluatorDef.limits[0]), Band(evaluatorDef.limits[1]),
                              kPeakCount, PassMark(evaluatorDef), false),
            evaluatorDef);
}

void ExerciseTracker::TagWave(const VornProjects::Evaluator& evaluatorDef) {
    AddTest(new WaveEvaluator(evaluatorDef.var, Band(evaluatorDef.limits[0]), Band(evaluatorDef.limits[1]),
                              Band(evaluatorDef.limits[2]), kWaveCount, PassMark(evaluatorDef), false),
            evaluatorDef);
}

bool ExerciseTracker::WithinTimeline(s32 frames) { return frames >= -kMaxFrame && frames <= kMaxFrame; }

// Looks for the first fault that would make the markup unusable, tests before tags, and returns it
// as text; an empty string means none was found. The id stays 0 when the fault lies in a tag. It
// can be called before a tracker is built, whereas AddTest asserts on the same frame limits.
std::string ExerciseTracker::MarkupFault(const std::vector<VornProjects::Evaluator>& evaluators,
                                         const std::vector<VornProjects::Tag>& reps, u32* evaluatorId) {
    *evaluatorId = 0;
    for (const VornProjects::Evaluator& e : evaluators) {
        std::string fault;
        switch (e.type) {
            case VornProjects::ET_LIMIT:
                fault = LimitEvaluator::Fault(Band(e.limits[0]), Band(e.limits[0]), kLimitTime, PassMark(e));
                break;
            case VornProjects::ET_PEAK:
                fault = PeakEvaluator::Fault(Band(e.limits[0]), Band(e.limits[1]), kPeakCount, PassMark(e));
                break;
            case VornProjects::ET_WAVE:
                fault = WaveEvaluator::Fault(Band(e.limits[0]), Band(e.limits[1]), Band(e.limits[2]), kWaveCount,
                                             PassMark(e));
                break;
            default:
                continue;  // not a test: the tracker skips it
        }
        // The frame limits are looked at only when the evaluator found nothing, so the first
        // message is not overwritten.
        if (fault.empty() && !(WithinTimeline(e.frame) && WithinTimeline(e.length) && WithinTimeline(e.grace))) {
            fault = "start " + std::to_string(e.frame) + ", length " + std::to_string(e.length) + " or grace " +
                    std::to_string(e.grace) + " frames is beyond the dance timeline";
        }
        if (!fault.empty()) {
            *evaluatorId = e.id;
            return fault;
        }
    }
    for (const VornProjects::Tag& tag : reps) {
        if (!WithinTimeline(tag.frame)) {
            return "tag \"" + tag.name + "\" at frame " + std::to_string(tag.frame) + " is beyond the dance timeline";
        }
    }
    return std::string();
}

void ExerciseTracker::AddTest(IInputEvaluator* evaluator, const VornProjects::Evaluator& evaluatorDef) {
    QZ_ASSERT_MSG(WithinTimeline(evaluatorDef.frame) && WithinTimeline(evaluatorDef.length) &&
                      WithinTimeline(evaluatorDef.grace),
                  "Test %u: start %d, length %d or grace %d is beyond the dance timeline", evaluatorDef.id,
                  evaluatorDef.frame, evaluatorDef.length, evaluatorDef.grace);
    EvaluatorInfo info;
    info.evaluator = evaluator;
    info.t.startFrame = evaluatorDef.frame;
    // The end frame is inclusive: start 100 and length 20 give 119. A length of 0 puts the end one
    // frame before the start, which CheckFinishedEvaluators treats as a test of no frames.
    info.t.endFrame = evaluatorDef.frame + evaluatorDef.length - 1;
    info.t.grace = evaluatorDef.grace;
    info.t.inputClass = TrackerHistory::GetInputClass(evaluatorDef.var);
    info.t.ignore = false;
    info.s.classId = evaluatorDef.evClass;
    info.s.combineType = evaluatorDef.combine;
    info.s.weight = evaluatorDef.weight;
    info.s.trigger = evaluatorDef.trigger;
    // Taken before the push below, so it is the index of the entry about to be added. The record
    // carries it from list to list, and FinaliseEvaluatorEvaluation uses it to find the entry.
    info.scoreIndex = static_cast<u32>(evaluatorScores_.size());
    futureEvaluators_.push_back(info);
    evaluatorScores_.push_back(EvaluatorScore{0.0f, 0.0f, 0.1f, evaluatorDef.weight, 0.0f, evaluatorDef.id});
}

// Rep ends come from the first source that has any: the rep tags, then the last "Outro" tag, then
// the latest end of a test. The tags should be in ascending order, since CheckAndProcessEndRep
// walks the list with a single cursor and an end out of order would hold back those behind it.
void ExerciseTracker::FindRepEnds(const std::vector<VornProjects::Tag>& reps) {
    for (const VornProjects::Tag& tag : reps) {
        if (tag.name == "RepEndsHere" || tag.name == "Move" || tag.name == "Part") endRepFrames_.push_back(tag.frame);
    }
    // Counted before the fallbacks, so an end derived from the outro or the tests leaves this at
    // 0.
    repsInMarkup_ = static_cast<u32>(endRepFrames_.size());
    if (endRepFrames_.empty()) {
        for (auto it = reps.rbegin(); it != reps.rend(); ++it) {
            if (it->name == "Outro") {
                endRepFrames_.push_back(it->frame);
                break;
            }
        }
    }
    if (endRepFrames_.empty() && !evaluatorScores_.empty()) {
        s32 lastFrame = 0;
        for (const EvaluatorInfo& info : futureEvaluators_) lastFrame = std::max(lastFrame, info.t.endFrame);
        endRepFrames_.push_back(lastFrame);
    }
}

// ---- Per frame ----

void ExerciseTracker::ClearBufferedInputs() {
    const QZCore::Math::Vector3<float> zero3(0.0f, 0.0f, 0.0f);
    bufferedInputs_.count = 0;
    bufferedInputs_.accel = zero3;
    bufferedInputs_.angvel = zero3;
    bufferedInputs_.weight = 0.0f;
    bufferedInputs_.cob = QZCore::Math::Vector2<float>(0.0f, 0.0f);
    bufferedInputs_.fullVelocity = zero3;
    for (QZCore::Math::Vector3<float>& tile : bufferedInputs_.tileVelocities) tile = zero3;
    std::memset(&bufferedInputs_.skeletalMetrics, 0, sizeof(bufferedInputs_.skeletalMetrics));
}

void ExerciseTracker::NormaliseBufferedInputs() {
    BufferedInputs& b = bufferedInputs_;
    // Needs a count of at least 1. AddInputs raises the count before it gets here, and
    // ClearBufferedInputs sets it back to 0 afterwards.
    const float scale = 1.0f / static_cast<float>(b.count);
    b.accel = b.accel * scale;
    b.angvel = b.angvel * scale;
    b.weight = b.weight / static_cast<float>(b.count);
    b.cob = QZCore::Math::Vector2<float>(b.cob.x * scale, b.cob.y * scale);
    b.fullVelocity = b.fullVelocity * scale;
    for (QZCore::Math::Vector3<float>& tile : b.tileVelocities) tile = tile * scale;
    for (CameraHistory::SkeletalMetrics::Joint& joint : b.skeletalMetrics.joints) {
        joint.angle *= scale;
        joint.angularVelocity *= scale;
    }
}

void ExerciseTracker::MarkInputClassAsIgnored(TrackerHistory::InputClass inputClass) {
    // Only tests already under way are marked, and nothing here unmarks them: one reading without
    // the source drops a test for good. Tests still in futureEvaluators_ are untouched and can be
    // scored if the source is back by the time they start.
    for (EvaluatorInfo& info : runningEvaluators_) {
        if (info.t.inputClass == inputClass) info.t.ignore = true;
    }
    for (ComputingEvaluatorInfo& info : computingEvaluators_) {
        if (info.t.inputClass == inputClass) info.t.ignore = true;
    }
    // Every product of the class, held by a score or not: one joined later must not multiply a frame's
    // evaluation with a source that is missing.
    for (ProductEvaluatorInfo& info : productEvaluators_) {
        if (info.t.inputClass == inputClass) info.t.ignore = true;
    }
}

void ExerciseTracker::AddInputs(s32 timelineFrame, const QZCore::Input::IWiiRemote* wiimote,
                                const QZCore::Input::IBalanceBoard* bboard, bool mirror) {
    QZCore::Math::Vector3<float> accel(0.0f, 0.0f, 0.0f);
    QZCore::Math::Vector3<float> angvel(0.0f, 0.0f, 0.0f);
    float weight = 0.0f;
    QZCore::Math::Vector2<float> cob(0.0f, 0.0f);
    const QZCore::Input::IGyroscope* gyroscope = nullptr;
    if (wiimote != nullptr) {
        accel = wiimote->GetAccelerometer()->GetValue();
        gyroscope = wiimote->GetMotionPlus();
        if (gyroscope != nullptr) angvel = gyroscope->GetValue();
    }
    if (bboard != nullptr) bboard->GetApproxWeightAndCoB(&weight, &cob);
    if (mirror) {
        // Mirroring left and right flips the x axis of an acceleration. A rotation behaves the
        // other way round: its x component stays and y and z change sign.
        accel.x = -accel.x;
        angvel.y = -angvel.y;
        angvel.z = -angvel.z;
        cob.x = -cob.x;
    }
    // Null stands for a missing source, which is different from a reading of zero: it makes the
    // tests of that input class ignored. A remote without a gyroscope therefore still feeds the
    // acceleration tests. The weight has no such marker of its own; the centre of balance speaks
    // for the whole board.
    AddInputs(timelineFrame, wiimote != nullptr ? &accel : nullptr, gyroscope != nullptr ? &angvel : nullptr, weight,
              bboard != nullptr ? &cob : nullptr, nullptr, nullptr, 0, nullptr);
}

void ExerciseTracker::AddInputs(s32 timelineFrame, const QZCore::Input::IPS3MotionController* /*motcon*/,
                                const QZCore::Vision::MetricsState* /*visionMetrics*/,
                                const QZCore::Input::CameraBufferStore* /*cameraBuffers*/, u32 /*playerNum*/,
                                bool /*mirror*/) {
    // With no source at all the call still moves the timeline on, so reps end and get scores. A
    // rep with no scored test takes over the last valid score.
    AddInputs(timelineFrame, nullptr, nullptr, 0.0f, nullptr, nullptr, nullptr, 0, nullptr);
}

void ExerciseTracker::AddInputs(s32 timelineFrame, const QZCore::Math::Vector3<float>* accel,
                                const QZCore::Math::Vector3<float>* angvel, float weight,
                                const QZCore::Math::Vector2<float>* cob,
                                const QZCore::Math::Vector3<float>* fullVelocity,
                                const QZCore::Math::Vector3<float>* tileVelocities, u32 numTiles,
                                const CameraHistory::SkeletalMetrics* skeletalMetrics) {
    BufferedInputs& b = bufferedInputs_;
    ++b.count;
    if (accel != nullptr) {
        b.accel += *accel;
    } else {
        MarkInputClassAsIgnored(TrackerHistory::INPUT_ACCELERATION);
    }
    if (angvel != nullptr) {
        b.angvel += *angvel;
    } else {
        MarkInputClassAsIgnored(TrackerHistory::INPUT_ANGVEL);
    }
    b.weight += weight;
    if (cob != nullptr) {
        b.cob = QZCore::Math::Vector2<float>(b.cob.x + cob->x, b.cob.y + cob->y);
    } else {
        MarkInputClassAsIgnored(TrackerHistory::INPUT_BALANCE_BOARD);
    }
    if (fullVelocity != nullptr) {
        b.fullVelocity += *fullVelocity;
    } else {
        MarkInputClassAsIgnored(TrackerHistory::INPUT_FULL_VISION);
    }
    if (tileVelocities != nullptr) {
        // The buffer holds kNumTiles tiles; further ones are dropped.
        const u32 n = std::min(numTiles, CameraHistory::kNumTiles);
        for (u32 i = 0; i < n; ++i) b.tileVelocities[i] += tileVelocities[i];
        // Tiles switch off the tests on full vision, and their absence switches off those on
        // segmented vision, so the two kinds are not scored from the same reading.
        MarkInputClassAsIgnored(TrackerHistory::INPUT_FULL_VISION);
    } else {
        MarkInputClassAsIgnored(TrackerHistory::INPUT_SEGMENTED_VISION);
    }
    MarkInputClassAsIgnored(TrackerHistory::INPUT_VISION_CHANGE);
    if (skeletalMetrics != nullptr) {
        for (int i = 0; i < 11; ++i) {
            b.skeletalMetrics.joints[i].angle += skeletalMetrics->joints[i].angle;
            b.skeletalMetrics.joints[i].angularVelocity += skeletalMetrics->joints[i].angularVelocity;
        }
    } else {
        MarkInputClassAsIgnored(TrackerHistory::INPUT_SKELETAL_METRICS);
    }

    // Readings of the same video frame are averaged into one sample.
    if (timelineFrame == timelineFrame_) return;
    // The first reading of a new frame closes the sample, so it is averaged with readings left
    // over from the frame before. For readings at frames 10, 10 and 11, the first is stored alone,
    // and the second is averaged with the third.
    timelineFrame_ = timelineFrame;
    NormaliseBufferedInputs();
    trackerHistory_->AddInputs(b.accel, b.angvel, b.weight, b.cob, b.fullVelocity, b.tileVelocities,
                               CameraHistory::kNumTiles, &b.skeletalMetrics);
    ClearBufferedInputs();

    // The order of these steps matters. The history already holds the new sample, which the
    // evaluators read. Tests that end now join the computing list before rep ends are handled, so
    // with deferred scoring a test ending on the rep's last frame still belongs to that rep.
    CheckFinishedEvaluators();
    CheckAndProcessEndRep();
    while (!futureEvaluators_.empty() && futureEvaluators_.front().t.startFrame <= timelineFrame_) {
        // The list is sorted by first frame, so checking the front is enough. A jump in the video
        // can start several tests in one call.
        EvaluatorInfo& info = futureEvaluators_.front();
        if (info.s.combineType == VornProjects::COMBINE_PRODUCT) {
            // The evaluator pointer is copied before the pop destroys the record that info refers
            // to; from here the product list owns it.
            productEvaluators_.push_back(ProductEvaluatorInfo{info.evaluator, info.t, 0});
            futureEvaluators_.pop_front();
        } else {
            runningEvaluators_.splice(runningEvaluators_.end(), futureEvaluators_, futureEvaluators_.begin());
        }
    }
    UpdateComputingEvaluators();
    for (auto it = productEvaluators_.begin(); it != productEvaluators_.end();) {
        // Both conditions are needed: no score is using the product now, and no test under way
        // could still need it.
        if (it->usageCount == 0 && IsProductEvaluatorExpired(*it)) {
            delete it->evaluator;
            it = productEvaluators_.erase(it);
        } else {
            ++it;
        }
    }
}

void ExerciseTracker::CheckFinishedEvaluators() {
    for (auto it = runningEvaluators_.begin(); it != runningEvaluators_.end();) {
        if (it->t.endFrame > timelineFrame_) {
            ++it;
            continue;
        }
        // Products covering at least half of the test multiply its score. A test of no frames has no half
        // to cover: nothing joins it.
        std::vector<ProductEvaluatorInfo*> joined;
        const s32 length = it->t.endFrame - it->t.startFrame + 1;
        if (length > 0) {
            for (ProductEvaluatorInfo& product : productEvaluators_) {
                // Test on 100 to 119, product on 110 to 140: the overlap is 119 - 110 + 1 = 10 of
                // 20 frames, exactly half, so the product joins. Starting at 111 it would cover 9
                // and stay out. Windows that do not meet give 0 or less.
                const s32 overlap =
                    std::min(product.t.endFrame, it->t.endFrame) - std::max(product.t.startFrame, it->t.startFrame) + 1;
                if (static_cast<float>(overlap) / static_cast<float>(length) >= 0.5f) joined.push_back(&product);
            }
        }
        ComputingEvaluatorInfo computing;
        // The evaluator passes to the cache, so erasing the running record below must not delete
        // it. The cache also keeps pointers to the joined products, which means productEvaluators_
        // must not move its elements.
        computing.evaluatorScore = new EvaluatorScoreCache(it->evaluator, joined);
        computing.s = it->s;
        computing.t = it->t;
        computing.scoreIndex = it->scoreIndex;
        computing.wasInPrevRep = false;
        computingEvaluators_.push_back(computing);
        it = runningEvaluators_.erase(it);
    }
}

void ExerciseTracker::UpdateComputingEvaluators() {
    // Asked before the loop, because finishing tests removes them from the list.
    const bool hadPrevRepTests = AreThereComputingEvaluatorsFromPrevRep();
    for (auto it = computingEvaluators_.begin(); it != computingEvaluators_.end();) {
        const EvaluatorTimingInfo& t = it->t;
        EvaluatorScoreCache& cache = *it->evaluatorScore;
        // Frames come as the caller gives them, anywhere in the 32-bit range: the distance is held within the
        // timeline, which keeps every window sum below inside 32 bits (a test's own frames are within it).
        const s32 distance = static_cast<s32>(
            std::max<s64>(-kMaxFrame, std::min<s64>(kMaxFrame, static_cast<s64>(timelineFrame_) - t.endFrame)));
        bool maxed;
        if (t.grace > 0) {
            // With a grace of 10, a distance of 4 gives a factor of 0.6. A test on frames 100 to
            // 119 is then tried late on 102 to 123, which ends at the current frame, and early on
            // 96 to 117.
            float graceScaling = 1.0f - static_cast<float>(distance) / static_cast<float>(t.grace);
            // Frames skipped past the end of the grace leave no timing to score, not a negative one.
            if (graceScaling < 0.0f) graceScaling = 0.0f;
            // Late: the window shifted later by as much as the player may be late; early: shifted earlier.
            maxed = cache.UpdateScoreEvaluation(*trackerHistory_, timelineFrame_, t.startFrame, distance / 2,
                                                t.endFrame, distance, graceScaling, randomiseScores_);
            // The early window is tried only if its start stays at 0 or above. Frame numbers are
            // passed on as unsigned, and a start of 3 shifted by -4 would wrap to a huge value.
            if (t.startFrame >= distance) {
                if (cache.UpdateScoreEvaluation(*trackerHistory_, timelineFrame_, t.startFrame, -distance, t.endFrame,
                                                -(distance / 2), graceScaling, randomiseScores_)) {
                    maxed = true;
                }
            }
        } else {
            maxed = cache.UpdateScoreEvaluation(*trackerHistory_, timelineFrame_, t.startFrame, 0, t.endFrame, 0, 1.0f,
                                                randomiseScores_);
        }
        // A test ends when no later attempt can beat its best, when its grace is used up, or when
        // its input was missing. Without a grace the first attempt is also the last.
        if (maxed || distance >= t.grace || t.ignore) {
            it = FinaliseEvaluatorEvaluation(it);
        } else {
            ++it;
        }
    }
    if (hadPrevRepTests) CountRepFromEstimate();
}

std::list<ExerciseTracker::ComputingEvaluatorInfo>::iterator ExerciseTracker::FinaliseEvaluatorEvaluation(
    std::list<ComputingEvaluatorInfo>::iterator it) {
    const EvaluatorScoreCache& cache = *it->evaluatorScore;
    // An ignored test leaves no trace: its entry in evaluatorScores_ stays as it was, and it adds
    // neither score nor weight to the rep, so a missing sensor does not pull the rep down.
    if (!it->t.ignore) {
        EvaluatorScore& entry = evaluatorScores_[it->scoreIndex];
        entry.scoreWithoutProducts = cache.GetScoreWithoutProducts();
        entry.scoreWithProducts = cache.GetScore();
        entry.complete = 1.0f;
        // Sum tests go into the rep's score. Tests with COMBINE_NONE affect no rep; they only fire
        // their trigger, and only with a full score of 1.
        if (it->s.combineType == VornProjects::COMBINE_SUM) {
            EvaluatorScore result = entry;
            result.timingScore = cache.GetTiming();
            recentEvaluatorScores_.push_back(result);
            completeEvaluators_.push_back(
                CompleteEvaluatorInfo{cache.GetScore(), cache.GetTiming(), it->s, it->wasInPrevRep});
        } else if (it->s.combineType == VornProjects::COMBINE_NONE) {
            if (cache.GetScore() >= 1.0f) recentTriggers_.push_back(it->s.trigger);
        }
    }
    // Copied out because the record is gone by the time the flag is tested. The returned iterator
    // lets callers finish tests while walking the list.
    const bool wasInPrevRep = it->wasInPrevRep;
    delete it->evaluatorScore;
    it = computingEvaluators_.erase(it);
    // Deferred scoring: the rep's score follows once the last of its tests has finished.
    if (!immediateScoring_ && wasInPrevRep && !AreThereComputingEvaluatorsFromPrevRep()) CalcPrevRepScore();
    return it;
}

bool ExerciseTracker::IsProductEvaluatorExpired(const ProductEvaluatorInfo& product) const {
    if (timelineFrame_ <= product.t.endFrame) return false;
    for (const EvaluatorInfo& info : runningEvaluators_) {
        // A running test may still be tried earlier by up to its grace. With a product ending at
        // 140, a test starting at 150 with a grace of 10 reaches back to 140 and keeps the
        // product.
        if (info.t.startFrame - info.t.grace <= product.t.endFrame) return false;
    }
    for (const ComputingEvaluatorInfo& info : computingEvaluators_) {
        if (info.t.startFrame - info.t.grace <= product.t.startFrame) return false;
    }
    return true;
}

std::vector<ExerciseTracker::EvaluatorScore> ExerciseTracker::GetRecentEvaluatorScores() {
    // The swap empties the member, so each score is handed out once.
    std::vector<EvaluatorScore> scores;
    scores.swap(recentEvaluatorScores_);
    return scores;
}

// ---- Rep ends ----

void ExerciseTracker::CheckAndProcessEndRep() {
    // Every rep end the frame has passed ends here, each with the score of its own frame.
    while (trainerRepCount_ < endRepFrames_.size() && endRepFrames_[trainerRepCount_] <= timelineFrame_) {
        const s32 repEndFrame = endRepFrames_[trainerRepCount_];
        // This is both the number of reps ended and the cursor into endRepFrames_.
        ++trainerRepCount_;
        // Tests still open from the rep before are cut short here, so at most one rep is waiting
        // for its score. Finishing the last of them may call CalcPrevRepScore, which reads
        // prevRepEndFrame_ and userRepIncreased_; that is why both are changed only after this
        // loop.
        for (auto it = computingEvaluators_.begin(); it != computingEvaluators_.end();) {
            if (it->wasInPrevRep) {
                it = FinaliseEvaluatorEvaluation(it);
            } else {
                ++it;
            }
        }
        prevRepEndFrame_ = repEndFrame;
        userRepIncreased_ = false;
        for (CompleteEvaluatorInfo& info : completeEvaluators_) info.wasInPrevRep = true;
        // Immediate scoring takes just the tests already complete, and those still in their grace
        // count in the next rep. Deferred scoring marks them as part of this rep and waits for the
        // last one to finish.
        if (immediateScoring_ || computingEvaluators_.empty()) {
            CalcPrevRepScore();
        } else {
            for (ComputingEvaluatorInfo& info : computingEvaluators_) info.wasInPrevRep = true;
        }
    }
}

void ExerciseTracker::CalcPrevRepScore() {
    Score score;
    ClearScore(&score);
    float classWeights[VornProjects::TOTAL_CLASSES] = {0.0f, 0.0f, 0.0f, 0.0f};
    float totalWeight = 0.0f;
    u32 numEvaluators = 0;
    for (auto it = completeEvaluators_.begin(); it != completeEvaluators_.end();) {
        if (!it->wasInPrevRep) {
            ++it;
            continue;
        }
        const float weight = it->s.weight;
        // A test with a negative weight lowers the sum but is left out of the total weight, so it
        // works as a penalty. Scores 0.8 at weight 1 and 0.4 at weight -0.5 give (0.8 - 0.2) / 1 =
        // 0.6.
        score.overall += it->score * weight;
        ++numEvaluators;
        if (weight > 0.0f) totalWeight += weight;
        score.availClasses |= MASK_TIMING;
        score.classScores[VornProjects::CLASS_TIMING] += it->timingScore;
        const s32 classId = it->s.classId;
        if (classId >= 0 && classId < VornProjects::TOTAL_CLASSES) {
            score.availClasses |= 1u << classId;
            score.classScores[classId] += it->score * weight;
            if (weight > 0.0f) classWeights[classId] += weight;
        }
        it = completeEvaluators_.erase(it);
    }
    // A sum pulled to 0 or below by penalties scores 0, and the weight check prevents a division
    // by zero.
    score.overall = (score.overall > 0.0f && totalWeight > 0.0f) ? score.overall / totalWeight : 0.0f;
    for (int c = 0; c < VornProjects::TOTAL_CLASSES; ++c) {
        score.classScores[c] =
            (score.classScores[c] > 0.0f && classWeights[c] > 0.0f) ? score.classScores[c] / classWeights[c] : 0.0f;
    }
    // A rep without scored tests repeats the last valid score. Before there is one, that is the
    // initial 0.5, which is just enough to count as a rep below.
    if (numEvaluators == 0) {
        score.overall = lastValidScore_;
    } else {
        lastValidScore_ = score.overall;
    }
    if (score.overall >= 0.5f) {
        // CountRepFromEstimate may have counted this rep already while its last tests were
        // running; the flag prevents counting it twice.
        if (!userRepIncreased_) ++userRepCount_;
    } else if (score.overall < 0.1f) {
        for (float& c : score.classScores) c = 0.0f;
    }
    // Set even for a rep that was not counted, so that no later estimate can add it.
    userRepIncreased_ = true;
    score.endFrame = prevRepEndFrame_;
    prevRepScores_.push_back(score);

    exerciseScoreTotals_.overall += score.overall;
    exerciseScoreCounts_.overall += 1.0f;
    exerciseScoreTotals_.availClasses |= score.availClasses;
    for (int c = 0; c < VornProjects::TOTAL_CLASSES; ++c) {
        // A class is averaged only over the reps that had tests of it, hence a separate count for
        // each class.
        if (score.availClasses & (1u << c)) {
            exerciseScoreTotals_.classScores[c] += score.classScores[c];
            exerciseScoreCounts_.classScores[c] += 1.0f;
        }
    }
}

// Weighs tests as CalcPrevRepScore does, but also takes in the best score so far of tests still in
// their grace and removes nothing. This lets a good rep be counted before its final score exists.
// Complete tests need no check of their combine type, since only sum tests are put in that list.
float ExerciseTracker::EstimatePrevRepScore() const {
    float sum = 0.0f;
    float totalWeight = 0.0f;
    for (const CompleteEvaluatorInfo& info : completeEvaluators_) {
        if (!info.wasInPrevRep) continue;
        sum += info.score * info.s.weight;
        if (info.s.weight > 0.0f) totalWeight += info.s.weight;
    }
    for (const ComputingEvaluatorInfo& info : computingEvaluators_) {
        if (!info.wasInPrevRep || info.t.ignore || info.s.combineType != VornProjects::COMBINE_SUM) continue;
        sum += info.evaluatorScore->GetScore() * info.s.weight;
        if (info.s.weight > 0.0f) totalWeight += info.s.weight;
    }
    return (sum > 0.0f && totalWeight > 0.0f) ? sum / totalWeight : 0.0f;
}

bool ExerciseTracker::AreThereComputingEvaluatorsFromPrevRep() const {
    for (const ComputingEvaluatorInfo& info : computingEvaluators_) {
        if (info.wasInPrevRep) return true;
    }
    return false;
}

void ExerciseTracker::CountRepFromEstimate() {
    if (!userRepIncreased_ && EstimatePrevRepScore() >= 0.5f) {
        userRepIncreased_ = true;
        ++userRepCount_;
    }
}

bool ExerciseTracker::GetRepScore(Score* out) {
    // True means there is no score, and the output is left untouched.
    if (prevRepScores_.empty()) return true;
    *out = prevRepScores_.front();
    prevRepScores_.erase(prevRepScores_.begin());
    return false;
}

bool ExerciseTracker::GetRepScore(s32 repEndFrame, Score* out) {
    size_t older = 0;
    while (older < prevRepScores_.size() && prevRepScores_[older].endFrame < repEndFrame) ++older;
    // Scores queue in the order their reps ended. With ends 100, 200 and 300 waiting, asking for
    // 200 drops 100 and returns 200; asking for 150 drops 100, reports none and leaves 200 in
    // place. Dropped scores cannot be asked for again.
    prevRepScores_.erase(prevRepScores_.begin(), prevRepScores_.begin() + static_cast<std::ptrdiff_t>(older));
    if (prevRepScores_.empty() || prevRepScores_.front().endFrame != repEndFrame) return true;
    return GetRepScore(out);
}

// Closes the tests in their grace with the best score they have so far. With deferred scoring this
// also completes the waiting rep. Tests still in runningEvaluators_ are not touched, and tests of
// a rep whose end was not reached produce no rep score.
void ExerciseTracker::FinaliseLastRep() {
    const bool hadPrevRepTests = AreThereComputingEvaluatorsFromPrevRep();
    for (auto it = computingEvaluators_.begin(); it != computingEvaluators_.end();)
        it = FinaliseEvaluatorEvaluation(it);
    if (hadPrevRepTests) CountRepFromEstimate();
}

}  // namespace InputTracker
