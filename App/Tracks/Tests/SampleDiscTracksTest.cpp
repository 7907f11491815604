// The sample disc's tracks as the game finds them on the built disc: the catalogue, the covers of the
// console language, and each track's choreography project.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "App/Main/Globals.h"
#include "App/Main/ImageCache.h"
#include "App/Main/Tests/ContentGlobals.h"
#include "App/Tracks/TrackManager.h"
#include "App/VornProjects/Project.h"
#include "App/VornProjects/SegmentListUtil.h"

#if !defined(TAVIMO_SAMPLE_DISC_DIR)
#error "The build names the sample disc's folder"
#endif

namespace {

using QZCore::Locale::LanguageId;
using namespace VornProjects;

// The built sample disc folder, every file of it (the archive "data.pak" included) held in memory. (The
// console's disc stand-in keeps state that outlives the game's memory, which these tests take down.)
QZCore::File::IFileSystem* MakeBuiltDisc(QZCore::Thread::IScheduler&) {
    namespace fs = std::filesystem;
    TestSupport::MountableFiles* files = new TestSupport::MountableFiles();
    const fs::path root = TAVIMO_SAMPLE_DISC_DIR;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream data;
        data << in.rdbuf();
        files->Add(fs::relative(entry.path(), root).generic_string(), data.str());
    }
    return files;
}

class SampleDiscTracksTest : public ::testing::TestWithParam<std::pair<LanguageId, const char*>> {
protected:
    SampleDiscTracksTest() : globals_(GetParam().first, MakeBuiltDisc) {}

    TestSupport::ContentGlobals globals_;
};

TEST_P(SampleDiscTracksTest, CatalogueCoversAndProjects) {
    const std::string language = GetParam().second;
    Tracks::TrackManager& manager = *Globals::TrackManager();
    manager.Load();
    ASSERT_TRUE(TestSupport::PollUntil([&] { return manager.IsLoaded(); }));
    std::vector<Tracks::TrackConfig*> tracks;
    ASSERT_TRUE(manager.GetTracks(tracks));
    ASSERT_EQ(2u, tracks.size());
    EXPECT_EQ("Morning Groove", tracks[0]->GetName());
    EXPECT_EQ("City Lights", tracks[1]->GetName());
    EXPECT_LT(tracks[0]->GetDifficulty(), tracks[1]->GetDifficulty());
    for (const Tracks::TrackConfig* t : tracks) {
        EXPECT_GE(t->GetUid(), 1u);
        EXPECT_LE(t->GetUid(), 28u);
        EXPECT_EQ(language, t->GetCover());
        EXPECT_NE("no screen", t->GetScreenFilename(8));
    }
    EXPECT_EQ(Tracks::TrackStyle_Pop, tracks[0]->GetTrackStyle());
    EXPECT_EQ(Tracks::TrackStyle_Club, tracks[1]->GetTrackStyle());
    // The maxima as danced (every part and move Perfect, every streak bonus; dance_replay_of_sample_tracks
    // holds them against the choreography). City Lights has no move past its short version's end.
    EXPECT_EQ(6180u, tracks[0]->GetMaxScore(true));
    EXPECT_EQ(3340u, tracks[0]->GetMaxScore(false));
    EXPECT_EQ(2755u, tracks[1]->GetMaxScore(true));  // 2204 x 1.25
    EXPECT_EQ(2755u, tracks[1]->GetMaxScore(false));
    EXPECT_EQ(256u, manager.GetConfig().GetArtWidth());
    EXPECT_EQ(256u, manager.GetConfig().GetArtHeight());

    // Every cover of the language is read and decodes at the catalogue's size.
    manager.CacheCovers();
    ASSERT_TRUE(TestSupport::PollUntil([&] {
        manager.Tick(0.016f);
        return manager.ImageCacheIsLoaded();
    }));
    Game::ImageCache& covers = *manager.GetImageCache();
    for (const Tracks::TrackConfig* t : tracks) {
        QZCore::Scaleform::ImageLoader::ImageInfo info;
        const std::string file = t->GetCoverFilename();
        EXPECT_NE(std::string::npos, file.find("cover_" + language + ".jpg"));
        ASSERT_TRUE(covers.LoadImageLoaderImage("img://cache_albam_art_" + file, info)) << file;
        EXPECT_EQ(256u, info.targetWidth_);
        EXPECT_EQ(256u, info.targetHeight_);
    }

    // The projects: segments with stage corners, looping and concurrent ones; evaluators of all three kinds on
    // several variables, one of them a MotionPlus variable; the tag lines the game reads; atlas mappings.
    for (const Tracks::TrackConfig* t : tracks) {
        SCOPED_TRACE(t->GetName());
        Project project(t->GetLongVornFilename().c_str(), Globals::FileLoaderQueue());
        ASSERT_TRUE(TestSupport::PollUntil([&] { return project.IsLoaded(); }));
        const VornProjectData& d = *project.GetData();
        EXPECT_GT(d.BPM, 0u);
        EXPECT_TRUE(d.equipment[0]);
        EXPECT_EQ(640u, d.movieWidth);
        bool looping = false, concurrentEnd = false;
        u32 timeline = 0;
        for (const SegmentDefinition& s : d.segments) {
            looping = looping || s.looping;
            concurrentEnd = concurrentEnd || s.concurrent == CONCURRENT_END;
            if (s.concurrent != CONCURRENT_END) timeline += s.numOutputFrames;
            EXPECT_NE(CAMERAANGLE_INVALID, s.cameraAngleInfo.cameraAngle);
        }
        EXPECT_TRUE(looping);
        EXPECT_TRUE(concurrentEnd);
        EXPECT_NE(0, d.segments.at(0).cameraAngleInfo.stageCorners[2].x);
        std::set<int> types, combines, classes, inputs;
        std::set<InputTracker::VarId> vars;
        bool grace = false, trigger = false;
        for (const Evaluator& e : d.evaluators) {
            types.insert(e.type);
            combines.insert(e.combine);
            classes.insert(e.evClass);
            vars.insert(e.var);
            inputs.insert(InputTracker::TrackerHistory::GetInputClass(e.var));
            grace = grace || e.grace > 0;
            trigger = trigger || !e.trigger.empty();
            EXPECT_LT(static_cast<u32>(e.frame + e.length), timeline);
        }
        EXPECT_EQ((std::set<int>{ET_LIMIT, ET_PEAK, ET_WAVE}), types);
        EXPECT_TRUE(combines.count(COMBINE_SUM) && combines.count(COMBINE_PRODUCT));
        EXPECT_GE(classes.size(), 3u);
        EXPECT_GE(vars.size(), 4u);
        EXPECT_TRUE(inputs.count(InputTracker::TrackerHistory::INPUT_ANGVEL));
        EXPECT_EQ(0u, vars.count(InputTracker::VAR_INVALID));
        EXPECT_TRUE(grace);
        EXPECT_TRUE(trigger);
        for (size_t i = 1; i < d.evaluators.size(); ++i) EXPECT_LE(d.evaluators[i - 1].frame, d.evaluators[i].frame);

        const TagStoreEntry* parts = d.FindTagStoreEntry("Parts");
        ASSERT_NE(nullptr, parts);
        std::set<std::string> names;
        for (const Tag& tag : parts->tags) names.insert(tag.name);
        EXPECT_EQ((std::set<std::string>{"Part", "Move", "RepEndsHere", "Outro"}), names);
        ASSERT_NE(nullptr, d.FindTagStoreEntry("End"));
        EXPECT_EQ("Short", d.FindTagStoreEntry("End")->tags.at(0).name);
        for (const char* line : {"Backdrop", "Icon", "SnapshotPoses", "Speech"})
            EXPECT_NE(nullptr, d.FindTagStoreEntry(line)) << line;
        EXPECT_NE(nullptr, dynamic_cast<BackdropCustomData*>(d.FindTagStoreEntry("Backdrop")->tags.at(0).customData));
        EXPECT_NE(nullptr, dynamic_cast<PoseIconCustomData*>(d.FindTagStoreEntry("Icon")->tags.at(0).customData));
        EXPECT_NE(nullptr, dynamic_cast<SayCustomData*>(d.FindTagStoreEntry("Speech")->tags.at(0).customData));
        EXPECT_FALSE(d.atlasInfos.empty());

        // As the dance unrolls them: loop counts 1, no pauses; every item is on the timeline at its own frame.
        std::vector<Tag> unrolledTags;
        SegmentListUtil::UnrollLoops(d.segments, d.exercisePauses, 1, 1, parts->tags, unrolledTags);
        ASSERT_EQ(parts->tags.size(), unrolledTags.size());
        for (size_t i = 0; i < unrolledTags.size(); ++i) EXPECT_EQ(parts->tags[i].frame, unrolledTags[i].frame);
        std::vector<Evaluator> unrolled;
        SegmentListUtil::UnrollLoops(d.segments, d.exercisePauses, 1, 1, d.evaluators, unrolled);
        EXPECT_EQ(d.evaluators.size(), unrolled.size());
    }
}

INSTANTIATE_TEST_SUITE_P(ConsoleLanguages, SampleDiscTracksTest,
                         ::testing::Values(std::make_pair(QZCore::Locale::LANGUAGE_ENGLISH_US, "en-us"),
                                           std::make_pair(QZCore::Locale::LANGUAGE_FRENCH_EU, "fr-fr")),
                         [](const ::testing::TestParamInfo<std::pair<LanguageId, const char*>>& info) {
                             return std::string(info.param.second).substr(0, 2);
                         });

}  // namespace
