// The sample tracks' HUD feedback videos on the built disc: every video a track's screen lists name is there,
// plays, and fits the feedback screens' 128 x 96 bitmaps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "App/Tracks/TrackConfig.h"
#include "App/Tracks/TrackConfigLoader.h"
#include "Core/CrossPlat/Bink/MovieCheck.h"

#if !defined(TAVIMO_SAMPLE_DISC_DIR)
#error "The build names the sample disc's folder"
#endif

namespace {

// Checks the feedback videos of two sample tracks straight from the built disc folder, without a
// track manager. For each track, the test parses config.xml into a TrackConfig, takes the video
// names it lists, and passes each video's bytes to the movie check. ReadFile gives an empty string
// for a file it cannot open, so the tests for empty data also catch missing files.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    return data.str();
}

TEST(SampleDiscScreensTest, EveryListedFeedbackVideoIsThereAndFitsTheScreens) {
    namespace fs = std::filesystem;
    const fs::path root = TAVIMO_SAMPLE_DISC_DIR;
    size_t checked = 0;
    for (const char* track : {"MorningGroove", "CityLights"}) {
        SCOPED_TRACE(track);
        const std::string folder = std::string("tracks/") + track + "/", file = folder + "config.xml";
        const std::string xml = ReadFile(root / file);
        ASSERT_FALSE(xml.empty());
        std::vector<Tracks::TrackConfig*> tracks;
        Tracks::TrackConfigLoader loader(tracks, folder, file);
        loader.ParseBuffer(xml.data(), static_cast<s32>(xml.size()));
        ASSERT_EQ(1u, tracks.size());
        const std::vector<std::string> names = tracks[0]->GetScreenFilenames();
        EXPECT_FALSE(tracks[0]->GetScreenDefaultFilenames().empty());
        for (const std::string& name : names) {
            // The names are paths from the disc's root, not from the track's folder, so they are
            // joined to root.
            const std::string video = ReadFile(root / name);
            ASSERT_FALSE(video.empty()) << name;
            const QZCore::Bink::MovieCheckResult result =
                QZCore::Bink::CheckMovieFile(video.data(), static_cast<u32>(video.size()));
            EXPECT_TRUE(result.ok) << name << ": " << result.message;
            EXPECT_LE(result.width, 128u) << name;
            EXPECT_LE(result.height, 96u) << name;
            ++checked;
        }
        delete tracks[0];
    }
    // The count runs over both tracks; without it, empty name lists would skip the inner loop and
    // pass.
    EXPECT_GE(checked, 8u);
}

}  // namespace
