// The exercise tracker: frames and samples, the life of a test, grace timing, products, ignored sources,
// rep ends and rep scores.
#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "App/ExerciseTracker/ExerciseTracker.h"
#include "App/ExerciseTracker/Tests/TrackerTestSupport.h"

namespace {

using InputTracker::ExerciseTracker;
using TrackerTest::Limit;
using TrackerTest::Tags;
using TrackerTest::With;
using Vec3 = QZCore::Math::Vector3<float>;

typedef std::function<float(s32)> Signal;

// A tracker fed one reading a frame: ACCX and ACCY from two signals, MotionPlus rates of zero when present.
struct Dance {
    Dance(const std::vector<VornProjects::Evaluator>& evaluators, const std::vector<VornProjects::Tag>& tags = {},
          bool immediate = true)
        : tracker(evaluators, tags, 25.0f, 0.0f, false, immediate) {}

    void Feed(s32 frame, float ax, float ay = 0.0f) {
        const Vec3 accel(ax, ay, 1.0f);
        const Vec3 angvel(0.0f, 0.0f, 0.0f);
        tracker.AddInputs(frame, &accel, motionPlus ? &angvel : nullptr, 0.0f, nullptr, nullptr, nullptr, 0, nullptr);
    }
    // Feeds frames from..to and collects every finished result with the frame it finished on.
    void Frames(
        s32 from, s32 to, const Signal& x, const Signal& y = [](s32) { return 0.0f; }) {
        for (s32 f = from; f <= to; ++f) {
            Feed(f, x(f), y(f));
            for (const ExerciseTracker::EvaluatorScore& s : tracker.GetRecentEvaluatorScores()) {
                finished.push_back(Finished{f, s});
            }
        }
    }
    struct Finished {
        s32 frame;
        ExerciseTracker::EvaluatorScore score;
    };
    const Finished* Find(u32 id) const {
        for (const Finished& f : finished) {
            if (f.score.id == id) return &f;
        }
        return nullptr;
    }

    ExerciseTracker tracker;
    bool motionPlus = true;
    std::vector<Finished> finished;
};

Signal Inside(s32 from, s32 to) {
    return [from, to](s32 f) { return f >= from && f <= to ? 1.0f : 0.0f; };
}
Signal Always(float v) {
    return [v](s32) { return v; };
}

VornProjects::Evaluator Id(VornProjects::Evaluator e, u32 id) {
    e.id = id;
    return e;
}

TEST(ExerciseTrackerTest, ReadingsOfOneVideoFrameAreAveragedIntoOneSample) {
    Dance run({});
    run.Feed(10, 0.2f);
    run.Feed(10, 0.4f);
    run.Feed(11, 0.8f);
    const InputTracker::TrackerHistory& h = run.tracker.GetHistory();
    EXPECT_EQ(11, run.tracker.GetTimelineFrame());
    // Frame 10's sample is the first reading alone; frame 11's the mean of the second and the third.
    EXPECT_FLOAT_EQ(0.6f, h.ReadVar(InputTracker::VAR_ACCX, 0, 0));
    EXPECT_FLOAT_EQ(0.2f, h.ReadVar(InputTracker::VAR_ACCX, 1, 0));
    EXPECT_FLOAT_EQ(0.0f, h.ReadVar(InputTracker::VAR_ACCX, 2, 0));
}

TEST(ExerciseTrackerTest, WithoutGraceATestIsScoredOnceOnItsLastFrame) {
    Dance run({Id(Limit(100, 10), 7)});
    EXPECT_EQ(1u, run.tracker.NumFutureEvaluators());
    run.Frames(1, 99, Inside(100, 108));
    EXPECT_EQ(1u, run.tracker.NumFutureEvaluators());
    run.Frames(100, 100, Inside(100, 108));
    EXPECT_EQ(1u, run.tracker.NumRunningEvaluators());
    run.Frames(101, 120, Inside(100, 108));
    ASSERT_EQ(1u, run.finished.size());
    EXPECT_EQ(109, run.finished[0].frame);
    EXPECT_FLOAT_EQ(0.9f, run.finished[0].score.scoreWithProducts);
    EXPECT_FLOAT_EQ(1.0f, run.finished[0].score.timingScore);
    EXPECT_EQ(7u, run.finished[0].score.id);
    EXPECT_EQ(0u, run.tracker.NumComputingEvaluators());
    EXPECT_FLOAT_EQ(1.0f, run.tracker.GetEvaluatorScores()[0].complete);
}

TEST(ExerciseTrackerTest, GraceShiftsTheWindowLaterAndEarlierWithAFallingFactor) {
    // A test of frames 100..109 with grace 10 that passes only when its whole window is inside: the frame it
    // finishes on and its factor tell which window first held the motion. At distance d the late window is
    // 100 + d/2 .. 109 + d and the early one 100 - d .. 109 - d/2, both with the factor 1 - d/10.
    struct Case {
        const char* what;
        s32 from, to;  // frames of motion
        s32 frame;     // finished on
        float score, timing;
    } cases[] = {
        {"on time", 100, 109, 109, 1.0f, 1.0f},      {"late by two", 101, 111, 111, 0.8f, 0.8f},
        {"early by two", 98, 108, 111, 0.8f, 0.8f},  {"late by four", 102, 113, 113, 0.6f, 0.6f},
        {"early by four", 96, 107, 113, 0.6f, 0.6f}, {"late by eight", 104, 117, 117, 0.2f, 0.2f},
        {"never", 0, -1, 119, 0.0f, 0.1f},
    };
    for (const Case& c : cases) {
        Dance run({With(Limit(100, 10), [](VornProjects::Evaluator& e) {
            e.grace = 10;
            e.thresholdTest = 1.0f;
        })});
        run.Frames(1, 130, Inside(c.from, c.to));
        ASSERT_EQ(1u, run.finished.size()) << c.what;
        EXPECT_EQ(c.frame, run.finished[0].frame) << c.what;
        EXPECT_FLOAT_EQ(c.score, run.finished[0].score.scoreWithProducts) << c.what;
        EXPECT_FLOAT_EQ(c.timing, run.finished[0].score.timingScore) << c.what;
    }
}

TEST(ExerciseTrackerTest, AOneFrameTestIsScoredOnTheFrameAfterIt) {
    for (s32 motion : {50, 51}) {
        Dance run({Limit(50, 1)});
        run.Frames(1, 60, Inside(motion, motion));
        ASSERT_EQ(1u, run.finished.size());
        EXPECT_EQ(51, run.finished[0].frame);
        // Scored over frame 50 alone.
        EXPECT_FLOAT_EQ(motion == 50 ? 1.0f : 0.0f, run.finished[0].score.scoreWithProducts);
    }
}

TEST(ExerciseTrackerTest, NoEarlyWindowReachesBeforeFrameZeroOfTheTest) {
    // Frames 3..6, grace 5. Frames up to 4 (and the zeros before the dance) are inside, later ones not: the
    // early window of distance 4 (-1..4) would hold it, but a test starting at 3 gets no early window then.
    Dance run({With(Limit(3, 4, InputTracker::VAR_ACCX, -0.5f, 1.5f), [](VornProjects::Evaluator& e) {
        e.grace = 5;
        e.thresholdTest = 1.0f;
    })});
    run.Frames(1, 20, [](s32 f) { return f <= 4 ? 1.0f : 5.0f; });
    ASSERT_EQ(1u, run.finished.size());
    EXPECT_EQ(11, run.finished[0].frame);
    EXPECT_FLOAT_EQ(0.0f, run.finished[0].score.scoreWithProducts);
}

TEST(ExerciseTrackerTest, ProductsCoveringHalfOfATestMultiplyItsScore) {
    struct Case {
        s32 productFrom;
        float withProducts;
    } cases[] = {{105, 0.0f}, {106, 1.0f}, {95, 0.0f}, {94, 1.0f}, {100, 0.0f}};
    for (const Case& c : cases) {
        // The product reads ACCY, which stays 0: a joined product scores 0.
        Dance run({Id(Limit(100, 10), 1),
                   Id(With(Limit(c.productFrom, 10, InputTracker::VAR_ACCY),
                           [](VornProjects::Evaluator& e) { e.combine = VornProjects::COMBINE_PRODUCT; }),
                      2)});
        run.Frames(1, 130, Always(1.0f));
        // The product is never reported on its own.
        ASSERT_EQ(1u, run.finished.size()) << c.productFrom;
        EXPECT_EQ(1u, run.finished[0].score.id);
        EXPECT_FLOAT_EQ(c.withProducts, run.finished[0].score.scoreWithProducts) << c.productFrom;
        EXPECT_FLOAT_EQ(1.0f, run.finished[0].score.scoreWithoutProducts) << c.productFrom;
        // Once nothing can use it, the product is gone.
        EXPECT_EQ(0u, run.tracker.NumProductEvaluators()) << c.productFrom;
    }
}

TEST(ExerciseTrackerTest, WithoutMotionPlusTheRateTestsFinishWithoutAResult) {
    const std::vector<VornProjects::Evaluator> evaluators = {
        Id(Limit(100, 10), 1),
        Id(Limit(100, 10, InputTracker::VAR_ANGVELX, -0.5f, 0.5f), 2),
        Id(Limit(100, 10, InputTracker::VAR_REL_ROTATION_ANGLE, -0.5f, 0.5f), 3),
    };
    for (bool motionPlus : {true, false}) {
        Dance run(evaluators, Tags({{200, "Part"}}));
        run.motionPlus = motionPlus;
        run.Frames(1, 200, Always(1.0f));
        EXPECT_NE(nullptr, run.Find(1));
        EXPECT_EQ(motionPlus, run.Find(2) != nullptr);
        EXPECT_EQ(motionPlus, run.Find(3) != nullptr);
        EXPECT_FLOAT_EQ(motionPlus ? 1.0f : 0.0f, run.tracker.GetEvaluatorScores()[1].complete);
        ExerciseTracker::Score rep;
        ASSERT_FALSE(run.tracker.GetRepScore(&rep));
        EXPECT_FLOAT_EQ(1.0f, rep.overall);
    }
}

TEST(ExerciseTrackerTest, AProductOnAMissingSourceNeverMultipliesAScore) {
    // A summing test without grace joined by a MotionPlus product: without MotionPlus the product is ignored
    // before it is joined, so the test keeps its own score.
    const std::vector<VornProjects::Evaluator> evaluators = {
        Id(Limit(100, 10), 1),
        Id(With(Limit(100, 10, InputTracker::VAR_ANGVELX),
                [](VornProjects::Evaluator& e) { e.combine = VornProjects::COMBINE_PRODUCT; }),
           2),
    };
    for (bool motionPlus : {true, false}) {
        Dance run(evaluators);
        run.motionPlus = motionPlus;
        run.Frames(1, 130, Always(1.0f));
        ASSERT_EQ(1u, run.finished.size());
        // With MotionPlus the rates are 0, outside the product's band: the product scores 0.
        EXPECT_FLOAT_EQ(motionPlus ? 0.0f : 1.0f, run.finished[0].score.scoreWithProducts) << motionPlus;
        EXPECT_FLOAT_EQ(1.0f, run.finished[0].score.scoreWithoutProducts);
    }
}

TEST(ExerciseTrackerTest, RecordsOutOfStartOrderStartOnTheirOwnFrames) {
    Dance run({Id(Limit(200, 10), 1), Id(Limit(100, 10), 2), Id(Limit(100, 5), 3)});
    run.Frames(1, 115, Always(1.0f));
    ASSERT_EQ(2u, run.finished.size());
    // Records of one frame keep their order.
    EXPECT_EQ(3u, run.finished[0].score.id);
    EXPECT_EQ(104, run.finished[0].frame);
    EXPECT_EQ(2u, run.finished[1].score.id);
    EXPECT_EQ(109, run.finished[1].frame);
    // The table keeps the records' order.
    EXPECT_EQ(1u, run.tracker.GetEvaluatorScores()[0].id);
    EXPECT_FLOAT_EQ(0.0f, run.tracker.GetEvaluatorScores()[0].complete);
    EXPECT_FLOAT_EQ(0.1f, run.tracker.GetEvaluatorScores()[0].timingScore);
}

TEST(ExerciseTrackerTest, ATestOfNoFramesScoresZeroNotNaN) {
    // "length" missing from the file: 0 frames.
    for (s32 grace : {0, 10}) {
        Dance run({With(Limit(100, 0), [grace](VornProjects::Evaluator& e) { e.grace = grace; }),
                   With(Limit(90, 40, InputTracker::VAR_ACCY),
                        [](VornProjects::Evaluator& e) { e.combine = VornProjects::COMBINE_PRODUCT; })},
                  Tags({{150, "Part"}}));
        run.Frames(1, 150, grace == 0 ? Always(1.0f) : Inside(101, 101));
        ASSERT_EQ(1u, run.finished.size());
        const float score = run.finished[0].score.scoreWithProducts;
        EXPECT_FALSE(std::isnan(score));
        // Without grace the window is empty; with grace a later window holds frame 101 (distance 2, factor
        // 0.8), and no product is joined to a test of no frames.
        EXPECT_FLOAT_EQ(grace == 0 ? 0.0f : 0.8f, score) << grace;
        ExerciseTracker::Score rep;
        ASSERT_FALSE(run.tracker.GetRepScore(&rep));
        EXPECT_FALSE(std::isnan(rep.overall));
    }
}

TEST(ExerciseTrackerTest, FramesSkippedPastTheGraceLeaveAZeroNotANegativeScore) {
    Dance run({With(Limit(100, 10), [](VornProjects::Evaluator& e) { e.grace = 5; })});
    run.Frames(1, 105, Always(1.0f));
    run.Frames(120, 120, Always(1.0f));
    ASSERT_EQ(1u, run.finished.size());
    EXPECT_EQ(120, run.finished[0].frame);
    EXPECT_EQ(0.0f, run.finished[0].score.scoreWithProducts);
    EXPECT_FLOAT_EQ(0.1f, run.finished[0].score.timingScore);
    // A skip far past the grace reads no window (it would span most of the skip): the same 0 at once.
    Dance far({With(Limit(100, 10), [](VornProjects::Evaluator& e) { e.grace = 5; })});
    far.Frames(1, 105, Always(1.0f));
    far.Frames(2000000000, 2000000000, Always(1.0f));
    ASSERT_EQ(1u, far.finished.size());
    EXPECT_EQ(0.0f, far.finished[0].score.scoreWithProducts);
}

// The lowest frame a motion file holds, far before a test's end, does not end the test: the distance to its
// end is held within the timeline (it wrapped round to a late finish).
TEST(ExerciseTrackerTest, AFrameFarBeforeATestsEndLeavesItOpen) {
    Dance run({With(Limit(10, 1), [](VornProjects::Evaluator& e) { e.grace = 5; })});
    run.Frames(1, 12, Always(0.0f));
    run.Frames(-2147483647, -2147483647, Always(0.0f));
    EXPECT_TRUE(run.finished.empty());
    EXPECT_EQ(1u, run.tracker.NumComputingEvaluators());
    run.Frames(13, 16, Always(0.0f));
    ASSERT_EQ(1u, run.finished.size());
    EXPECT_EQ(15, run.finished[0].frame);
}

// What no tracker can take is named before one is built; what it can take builds.
TEST(ExerciseTrackerDeathTest, MarkupNoTrackerCanTakeIsNamedAndStopsTheTracker) {
    using E = VornProjects::Evaluator;
    auto peak = [](E& e) {
        e.type = VornProjects::ET_PEAK;
        e.limits[0] = {-0.2f, 0.2f};
        e.limits[1] = {1.0f, 3.0f};
    };
    auto wave = [peak](E& e) {
        peak(e);
        e.type = VornProjects::ET_WAVE;
        e.limits[2] = {-3.0f, -1.0f};
    };
    struct Case {
        const char* what;
        std::function<void(E&)> change;
        const char* reason;  // null: a tracker takes it
    } cases[] = {
        {"a limit test", [](E&) {}, nullptr},
        {"a peak test", peak, nullptr},
        {"a wave test", wave, nullptr},
        {"not a test, whatever it holds",
         [](E& e) {
             e.type = VornProjects::ET_INVALID;
             e.limits[0] = {1.0f, 0.0f};
             e.length = INT32_MAX;
         },
         nullptr},
        {"an inverted Limit band", [](E& e) { e.limits[0] = {1.5f, 0.5f}; }, "band 1.5..0.5 is inverted"},
        {"a band of \"nan\"", [](E& e) { e.limits[0].limit_min = NAN; }, "is inverted"},
        {"a pass mark of 1.5", [](E& e) { e.thresholdTest = 1.5f; }, "pass mark 1.5 is above 1"},
        {"a peak band touching its base", [peak](E& e) {
             peak(e);
             e.limits[1] = {0.2f, 3.0f};
         }, "touches base"},
        {"a wave test with two bands", [wave](E& e) {
             wave(e);
             e.limits[2] = {0.0f, 0.0f};
         }, "both sides"},
        {"a length to the end of the 32-bit range", [](E& e) { e.length = INT32_MAX; }, "beyond the dance timeline"},
        {"a start before the timeline", [](E& e) { e.frame = -ExerciseTracker::kMaxFrame - 1; }, "beyond"},
        {"a grace after it", [](E& e) { e.grace = ExerciseTracker::kMaxFrame + 1; }, "beyond"},
    };
    for (const Case& c : cases) {
        const std::vector<E> evaluators = {Limit(5, 10), Id(With(Limit(20, 10), c.change), 7)};
        u32 id = 99;
        const std::string fault = ExerciseTracker::MarkupFault(evaluators, Tags({{40, "Part"}}), &id);
        if (c.reason == nullptr) {
            EXPECT_EQ("", fault) << c.what;
            EXPECT_EQ(0u, id) << c.what;
            ExerciseTracker tracker(evaluators, {}, 25.0f, 0.0f, false, true);
        } else {
            EXPECT_NE(std::string::npos, fault.find(c.reason)) << c.what << ": " << fault;
            EXPECT_EQ(7u, id) << c.what;
            EXPECT_DEATH(ExerciseTracker(evaluators, {}, 25.0f, 0.0f, false, true), "") << c.what;
        }
    }
    u32 id = 99;
    EXPECT_NE("", ExerciseTracker::MarkupFault({Limit(5, 10)}, Tags({{INT32_MAX, "Part"}}), &id));
    EXPECT_EQ(0u, id);
}

TEST(ExerciseTrackerTest, RecentScoresAreHandedOutOnce) {
    Dance run({Limit(10, 5), Limit(10, 5), With(Limit(10, 5), [](VornProjects::Evaluator& e) {
                   e.combine = VornProjects::COMBINE_NONE;
                   e.trigger = "clap";
                   e.thresholdTest = 0.0f;  // a trigger's pass mark of 0 or less becomes 0.5
               })});
    for (s32 f = 1; f <= 14; ++f) run.Feed(f, 1.0f);
    EXPECT_EQ(2u, run.tracker.GetRecentEvaluatorScores().size());
    EXPECT_TRUE(run.tracker.GetRecentEvaluatorScores().empty());
    ASSERT_EQ(1u, run.tracker.GetRecentTriggers().size());
    EXPECT_EQ("clap", run.tracker.GetRecentTriggers()[0]);
}

// ---- Rep ends and rep scores ----

TEST(ExerciseTrackerTest, RepEndsComeFromTheTagsOrTheirFallbacks) {
    struct Case {
        const char* what;
        std::vector<std::pair<s32, std::string>> tags;
        std::vector<VornProjects::Evaluator> evaluators;
        std::vector<s32> ends;
    } cases[] = {
        {"parts", {{500, "Part"}, {1000, "Part"}}, {}, {500, 1000}},
        {"all three names in order",
         {{100, "RepEndsHere"}, {150, "Speech"}, {200, "Move"}, {300, "Part"}},
         {},
         {100, 200, 300}},
        {"only an outro", {{3000, "Outro"}}, {}, {3000}},
        {"the last outro", {{100, "Outro"}, {200, "Outro"}, {250, "Other"}}, {}, {200}},
        {"rep tags win over an outro", {{100, "Outro"}, {50, "Part"}}, {}, {50}},
        {"names are exact", {{100, "part"}, {200, "MOVE"}}, {Limit(10, 111), Limit(400, 81)}, {480}},
        {"no tags: the end of the last test", {}, {Limit(400, 81), Limit(10, 111)}, {480}},
        {"products count too",
         {},
         {Limit(10, 10),
          With(Limit(600, 1), [](VornProjects::Evaluator& e) { e.combine = VornProjects::COMBINE_PRODUCT; })},
         {600}},
        {"tests ending before frame 0", {}, {Limit(-50, 10)}, {0}},
        {"nothing at all", {}, {}, {}},
    };
    for (const Case& c : cases) {
        ExerciseTracker tracker(c.evaluators, Tags(c.tags), 25.0f, 0.0f, false, true);
        EXPECT_EQ(c.ends, tracker.GetEndRepFrames()) << c.what;
    }
}

TEST(ExerciseTrackerTest, ARepScoreHoldsTheResultsFinishedBeforeItsEnd) {
    Dance run({Id(Limit(100, 10), 1), Id(Limit(600, 10), 2), Id(Limit(991, 10), 3)},
              Tags({{500, "Part"}, {1000, "Part"}}));
    ExerciseTracker::Score rep;
    run.Frames(1, 499, Inside(0, 1000));
    EXPECT_TRUE(run.tracker.GetRepScore(&rep));
    run.Frames(500, 500, Inside(0, 1000));
    ASSERT_FALSE(run.tracker.GetRepScore(&rep));
    EXPECT_FLOAT_EQ(1.0f, rep.overall);
    EXPECT_EQ(500, rep.endFrame);
    // Frames 600..604 inside: 0.5. The test ending on frame 1000 finishes after that frame's rep end, so it
    // belongs to the next rep.
    run.Frames(501, 1000, Inside(0, 604));
    ASSERT_FALSE(run.tracker.GetRepScore(&rep));
    EXPECT_FLOAT_EQ(0.5f, rep.overall);
    EXPECT_EQ(1000, rep.endFrame);
    EXPECT_TRUE(run.tracker.GetRepScore(&rep));
    EXPECT_NE(nullptr, run.Find(3));
    EXPECT_EQ(2u, run.tracker.GetTrainerRepCount());
    EXPECT_EQ(2u, run.tracker.GetUserRepCount());
}

TEST(ExerciseTrackerTest, TheRepScoreIsTheWeightedMeanWithClasses) {
    const std::vector<VornProjects::Evaluator> evaluators = {
        // 1.0 with weight 1 (control), 0.5 with weight 3 (position), a timing-class result of 0.5 and weight 0.
        Limit(100, 10),
        With(Limit(100, 10, InputTracker::VAR_ACCY),
             [](VornProjects::Evaluator& e) {
                 e.weight = 3.0f;
                 e.evClass = VornProjects::CLASS_POSITION;
             }),
        With(Limit(100, 10, InputTracker::VAR_ACCY),
             [](VornProjects::Evaluator& e) {
                 e.weight = 0.0f;
                 e.evClass = VornProjects::CLASS_NONE;
             }),
    };
    Dance run(evaluators, Tags({{200, "Part"}}));
    run.Frames(1, 200, Always(1.0f), Inside(100, 104));
    ExerciseTracker::Score rep;
    ASSERT_FALSE(run.tracker.GetRepScore(&rep));
    EXPECT_FLOAT_EQ(0.625f, rep.overall);
    EXPECT_EQ(ExerciseTracker::MASK_CONTROL | ExerciseTracker::MASK_POSITION | ExerciseTracker::MASK_TIMING,
              rep.availClasses);
    EXPECT_FLOAT_EQ(1.0f, rep.classScores[VornProjects::CLASS_CONTROL]);
    EXPECT_FLOAT_EQ(0.5f, rep.classScores[VornProjects::CLASS_POSITION]);
    // No timing-class result carries weight: the timing score is 0.
    EXPECT_FLOAT_EQ(0.0f, rep.classScores[VornProjects::CLASS_TIMING]);
    EXPECT_FLOAT_EQ(0.0f, rep.classScores[VornProjects::CLASS_BALANCE]);
}

TEST(ExerciseTrackerTest, RepsWithoutResultsRepeatTheLastScoreFromResults) {
    struct Case {
        const char* what;
        std::vector<VornProjects::Evaluator> evaluators;
        Signal motion;
        std::vector<float> overall;  // reps ending at 50, 200 and 300
    } cases[] = {
        {"0.8 then nothing", {Limit(100, 10)}, Inside(100, 107), {0.5f, 0.8f, 0.8f}},
        {"weight 0 scores 0 and is remembered",
         {With(Limit(100, 10), [](VornProjects::Evaluator& e) { e.weight = 0.0f; })},
         Always(1.0f),
         {0.5f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Dance run(c.evaluators, Tags({{50, "Part"}, {200, "Part"}, {300, "Part"}}));
        run.Frames(1, 300, c.motion);
        std::vector<float> overall;
        ExerciseTracker::Score rep;
        while (!run.tracker.GetRepScore(&rep)) {
            overall.push_back(rep.overall);
            EXPECT_EQ(overall.size() == 2 ? ExerciseTracker::MASK_CONTROL | ExerciseTracker::MASK_TIMING
                                          : ExerciseTracker::MASK_NONE,
                      rep.availClasses)
                << c.what;
        }
        EXPECT_EQ(c.overall, overall) << c.what;
    }
}

TEST(ExerciseTrackerTest, AVeryPoorRepHasNoClassScores) {
    Dance run({Limit(100, 20)}, Tags({{200, "Part"}}));
    run.Frames(1, 200, Inside(100, 100));
    ExerciseTracker::Score rep;
    ASSERT_FALSE(run.tracker.GetRepScore(&rep));
    EXPECT_FLOAT_EQ(0.05f, rep.overall);
    for (float c : rep.classScores) EXPECT_EQ(0.0f, c);
    EXPECT_EQ(0u, run.tracker.GetUserRepCount());
}

TEST(ExerciseTrackerTest, EveryRepEndAFrameHasPassedEndsThere) {
    Dance run({Limit(100, 10)}, Tags({{500, "RepEndsHere"}, {501, "Part"}}));
    run.Frames(1, 499, Always(1.0f));
    EXPECT_EQ(0u, run.tracker.GetTrainerRepCount());
    run.Frames(502, 502, Always(1.0f));
    EXPECT_EQ(2u, run.tracker.GetTrainerRepCount());
    ExerciseTracker::Score first, second;
    ASSERT_FALSE(run.tracker.GetRepScore(&first));
    ASSERT_FALSE(run.tracker.GetRepScore(&second));
    EXPECT_TRUE(run.tracker.GetRepScore(&second));
    EXPECT_EQ(500, first.endFrame);
    EXPECT_FLOAT_EQ(1.0f, first.overall);
    EXPECT_EQ(501, second.endFrame);
    EXPECT_FLOAT_EQ(1.0f, second.overall);  // no results of its own: the last score again
}

TEST(ExerciseTrackerTest, ARepScoreIsTakenByTheFrameOfItsRepEnd) {
    Dance run({Limit(100, 10), Limit(260, 10)}, Tags({{200, "RepEndsHere"}, {300, "Part"}}));
    run.Frames(1, 300, Inside(100, 109));
    ExerciseTracker::Score rep;
    EXPECT_TRUE(run.tracker.GetRepScore(250, &rep));  // none formed at 250; the one of 200 is dropped
    ASSERT_FALSE(run.tracker.GetRepScore(300, &rep));
    EXPECT_FLOAT_EQ(0.0f, rep.overall);
    EXPECT_TRUE(run.tracker.GetRepScore(&rep));
}

TEST(ExerciseTrackerTest, DeferredScoringWaitsForTheRepsTestsToFinish) {
    // Frames 100..109 with grace 10, passing only whole; the motion is four frames late, so the late window
    // of distance 4 (102..113) holds it on frame 113, after the rep end at 110.
    Dance run({With(Limit(100, 10),
                    [](VornProjects::Evaluator& e) {
                        e.grace = 10;
                        e.thresholdTest = 1.0f;
                    })},
              Tags({{110, "Part"}}), false);
    ExerciseTracker::Score rep;
    run.Frames(1, 112, Inside(102, 113));
    EXPECT_TRUE(run.tracker.GetRepScore(&rep));
    EXPECT_EQ(1u, run.tracker.NumComputingEvaluators());
    run.Frames(113, 113, Inside(102, 113));
    ASSERT_FALSE(run.tracker.GetRepScore(&rep));
    EXPECT_EQ(110, rep.endFrame);
    EXPECT_FLOAT_EQ(0.6f, rep.overall);
    EXPECT_EQ(1u, run.tracker.GetUserRepCount());
}

TEST(ExerciseTrackerTest, FinaliseLastRepFinishesEveryTestInItsGraceWithoutARepScore) {
    Dance run({With(Limit(100, 10),
                    [](VornProjects::Evaluator& e) {
                        e.grace = 10;
                        e.thresholdTest = 1.0f;
                    })},
              Tags({{500, "Part"}}));
    run.Frames(1, 111, Inside(102, 113));
    EXPECT_EQ(1u, run.tracker.NumComputingEvaluators());
    run.tracker.FinaliseLastRep();
    EXPECT_EQ(0u, run.tracker.NumComputingEvaluators());
    const std::vector<ExerciseTracker::EvaluatorScore> scores = run.tracker.GetRecentEvaluatorScores();
    ASSERT_EQ(1u, scores.size());
    EXPECT_FLOAT_EQ(0.0f, scores[0].scoreWithProducts);
    ExerciseTracker::Score rep;
    EXPECT_TRUE(run.tracker.GetRepScore(&rep));
}

}  // namespace
