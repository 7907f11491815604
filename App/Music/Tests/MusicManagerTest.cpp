// The music manager and the music library over an in-memory disc and the console's sound device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Music/MusicManager.h"
#include "App/Sound/Tests/AudioGlobals.h"
#include "Core/CrossPlat/Sound/SourcePlayer.h"

using Music::MusicManager;

namespace {

class MusicManagerTest : public TestSupport::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        Files().files["Music/A.ogg"] = TestSupport::Tone(2, 1.0, 440, 660);
        Files().files["Music/B.ogg"] = TestSupport::Tone(2, 1.0, 550, 825);
        music_.reset(new MusicManager(0));
    }
    void TearDown() override {
        music_.reset();
        AudioFixture::TearDown();
    }
    int Opens(const std::string& path) {
        int n = 0;
        for (const std::string& p : Files().opened) n += p == path;
        return n;
    }
    void StartOn(const std::string& file) {
        music_->PreloadFile(file);
        ASSERT_TRUE(FramesUntil([&] { return music_->IsReady(); }));
        music_->Start();
        Frames(2);
    }
    // The library read from the files given, as "category: path@bpm, ...; ...".
    std::string Library(MusicManager& m) {
        EXPECT_TRUE(FramesUntil([&] { return m.IsTrackListReady(); }));
        std::string out;
        MusicManager::TrackList& list = m.GetTrackList();
        for (size_t i = 0; i < list.getCategoryCount(); ++i) {
            MusicManager::TrackList::Category* c = nullptr;
            list.getCategory(i, c);
            out += (i ? "; " : "") + c->getName() + ":";
            for (const auto& t : c->getTrackList()) out += " " + t.getName() + "@" + std::to_string(int(t.getBpm()));
        }
        return out;
    }

    std::unique_ptr<MusicManager> music_;
};

// A second preload of the same name reads nothing; preloading the piece that plays changes nothing; another
// piece stops the music at once and the manager is not ready until it is read.
TEST_F(MusicManagerTest, PreloadsReadEachNameOnce) {
    EXPECT_FALSE(music_->IsReady());
    music_->PreloadFile("Music/A.ogg");
    music_->PreloadFile("Music/A.ogg");
    ASSERT_TRUE(FramesUntil([&] { return music_->IsReady(); }));
    EXPECT_EQ(1, Opens("Music/A.ogg"));
    music_->SetLooping(true);
    music_->Start();
    Frames(2);
    EXPECT_FALSE(music_->IsStopped());
    music_->PreloadFile("Music/A.ogg");
    EXPECT_TRUE(music_->IsReady());
    EXPECT_FALSE(music_->IsStopped());
    EXPECT_EQ(1, Opens("Music/A.ogg"));
    EXPECT_EQ(music_->GetBoundPieceBytes(), Files().files["Music/A.ogg"].size());
    music_->PreloadFile("Music/B.ogg");
    EXPECT_TRUE(music_->IsStopped()) << "the music stops at once";
    ASSERT_TRUE(FramesUntil([&] { return music_->IsReady(); }));
    music_->Start();
    Frames(2);
    EXPECT_FALSE(music_->IsStopped());
}

// The left channel goes to the front left speaker at 0.5, the right to the front right; a level set before
// the first start reaches the voice with it; Start while playing changes nothing, after Stop it plays again.
TEST_F(MusicManagerTest, TheSidesAndTheLevelReachTheVoices) {
    music_->SetLevel(-10.0f);
    StartOn("Music/A.ogg");
    Frames(3);
    const Gains left = VoiceGains(music_->GetPlayer(), 0), right = VoiceGains(music_->GetPlayer(), 1);
    EXPECT_EQ(Gain(-10.0f), left.level);
    EXPECT_EQ(IntensityGain(0.5f), left.left);
    EXPECT_EQ(0, left.right);
    EXPECT_EQ(0, right.left);
    EXPECT_EQ(IntensityGain(0.5f), right.right);
    music_->SetLevel(-20.0f);
    Frames(3);
    EXPECT_EQ(Gain(-20.0f), VoiceGains(music_->GetPlayer(), 1).level);
    EXPECT_FLOAT_EQ(-20.0f, music_->GetLevel());
    music_->Start();
    EXPECT_FALSE(music_->IsStopped());
    music_->Stop();
    ASSERT_TRUE(FramesUntil([&] { return music_->IsStopped(); }));
    EXPECT_TRUE(SilentOver(10));
    music_->Start();
    Frames(3);
    EXPECT_FALSE(music_->IsStopped());
    EXPECT_FALSE(SilentOver(10));
}

// Pauses nest; the count is not clamped, so an Unpause before any Pause swallows the next Pause.
TEST_F(MusicManagerTest, PausesNest) {
    music_->SetLooping(true);
    StartOn("Music/A.ogg");
    const struct {
        bool pause;
        long count;
        bool silent;
    } steps[] = {{true, 1, true},    {true, 2, true},  {false, 1, true}, {false, 0, false},
                 {false, -1, false}, {true, 0, false}, {true, 1, true},  {false, 0, false}};
    for (const auto& s : steps) {
        if (s.pause)
            music_->Pause();
        else
            music_->Unpause();
        EXPECT_EQ(s.count, music_->GetPauseCount());
        Frames(20);
        EXPECT_EQ(s.silent, SilentOver(10)) << "count " << s.count;
    }
}

// A piece longer than the preallocated buffer is refused by the read: nothing plays.
TEST_F(MusicManagerTest, APieceLongerThanTheBufferPlaysNothing) {
    MusicManager preview(Files().files["Music/A.ogg"].size() - 1);
    preview.PreloadFile("Music/A.ogg");
    ASSERT_TRUE(FramesUntil([&] { return preview.IsReady(); }));
    preview.Start();
    Frames(5);
    EXPECT_TRUE(preview.IsStopped());
    EXPECT_TRUE(SilentOver(10));
    MusicManager fits(Files().files["Music/B.ogg"].size());
    fits.PreloadFile("Music/B.ogg");
    ASSERT_TRUE(FramesUntil([&] { return fits.IsReady(); }));
    fits.Start();
    Frames(3);
    EXPECT_FALSE(fits.IsStopped());
    EXPECT_EQ(Files().files["Music/B.ogg"].size(), fits.GetBoundPieceBytes());
}

// Folders with ".svn" anywhere in their name and plain files are skipped; categories gather pieces across
// folders in listing order; a piece with the same path and tempo is listed once; a folder without a
// readable config adds nothing, a damaged one what was read before the damage.
TEST_F(MusicManagerTest, TheLibraryReadsEachUsedFolder) {
    Files().Add("Music/B/config.xml",
                "<L><Track f=\"b1.ogg\" b=\"100\" c=\"title\"/><x><Track f=\"b2.ogg\" b=\"90\" c=\"menu\" d=\"x\"/></x>"
                "<Track f=\"b1.ogg\" b=\"100\" c=\"title\"/><Track f=\"b1.ogg\" b=\"101\" c=\"title\"/>"
                "<Track f=\"short.ogg\" b=\"1\"/></L>");
    Files().Add("Music/C/config.xml", "<L><Track a=\"c1.ogg\" b=\"120.5\" c=\"menu\"/><Track a=\"c2.ogg\"");
    Files().Add("Music/D/other.xml", "<L><Track a=\"d.ogg\" b=\"1\" c=\"title\"/></L>");
    Files().Add("Music/x.svny/config.xml", "<L><Track a=\"svn.ogg\" b=\"1\" c=\"title\"/></L>");
    Files().Add("Music/.svn/config.xml", "<L><Track a=\"svn.ogg\" b=\"1\" c=\"title\"/></L>");
    Files().Add("Music/config.xml", "<L><Track a=\"root.ogg\" b=\"1\" c=\"title\"/></L>");
    EXPECT_TRUE(music_->IsTrackListReady()) << "never parsed";
    music_->Parse("Music/");
    EXPECT_EQ("title: Music/B/b1.ogg@100 Music/B/b1.ogg@101; menu: Music/B/b2.ogg@90 Music/C/c1.ogg@120",
              Library(*music_));
    MusicManager::TrackList::Category* c = nullptr;
    EXPECT_TRUE(music_->GetTrackList().findCategory("menu", c));
    EXPECT_EQ("menu", c->getName());
    EXPECT_FALSE(music_->GetTrackList().findCategory("Menu", c));
    EXPECT_EQ("menu", c->getName()) << "unchanged when not found";
}

// A read given up by a new Parse, or by the manager's end, may still run on the loader queue: it never
// reaches the library that replaced it, nor a manager that is gone.
TEST_F(MusicManagerTest, AbandonedConfigReadsLeaveTheLibraryAlone) {
    Files().Add("Old/A/config.xml", "<L><Track a=\"old.ogg\" b=\"1\" c=\"title\"/></L>");
    Files().Add("Music/B/config.xml", "<L><Track a=\"new.ogg\" b=\"2\" c=\"title\"/></L>");
    music_->Parse("Old/");
    // Once the listing is in, the config reads are handed to the queue; then the library is read anew.
    ASSERT_TRUE(FramesUntil([&] {
        if (Opens("Old/A/config.xml") != 0) return true;
        EXPECT_FALSE(music_->IsTrackListReady());
        return false;
    }));
    music_->Parse("Music/");
    EXPECT_EQ("title: Music/B/new.ogg@2", Library(*music_));
    {
        MusicManager gone(0);
        gone.Parse("Old/");
        ASSERT_TRUE(FramesUntil([&] {
            if (Opens("Old/A/config.xml") == 2) return true;
            EXPECT_FALSE(gone.IsTrackListReady());
            return false;
        }));
    }
    Frames(20);
    EXPECT_EQ("title: Music/B/new.ogg@2", Library(*music_));
}

}  // namespace
