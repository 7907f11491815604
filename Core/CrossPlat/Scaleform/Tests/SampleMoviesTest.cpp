// The sample disc's movies, as the build made them, load through the game's file opener, loader and movie
// player from the disc, and play as written.
#include "App/File/Tests/DiscMounts.h"
#include "Core/CrossPlat/Locale/ITranslator.h"
#include "Core/CrossPlat/Scaleform/Movie.h"
#include "Core/CrossPlat/Scaleform/MoviePlayer.h"
#include "Core/CrossPlat/Scaleform/QZFileOpener.h"
#include "Core/CrossPlat/Scaleform/Tests/ScaleformFixture.h"

#if defined(TAVIMO_SAMPLE_DISC_DIR)

namespace {

using QZCore::Scaleform::ASValue;

struct Keys : QZCore::Locale::ITranslator {
    bool Translate(const std::string& key, bool, std::string& text) override {
        if (key.size() > 2 && key.front() == '<' && key.back() == '>') {
            text = "[" + key.substr(1, key.size() - 2) + "]";
            return true;
        }
        text = key;
        return false;
    }
};

class Player : public QZCore::Scaleform::MoviePlayer {
public:
    explicit Player(QZCore::Locale::ITranslator* t) : MoviePlayer(t) {}
    std::vector<std::string> calls;
    bool ExternalInterfaceCallback(const std::string& name, const std::vector<ASValue>& args) override {
        std::string s = name + "(";
        for (const ASValue& a : args) s += std::to_string(int(a.GetType())) + ":" + a.GetString() + ";";
        calls.push_back(s + ")");
        SetExternalInterfaceRetVal(ASValue("done"));
        return MoviePlayer::ExternalInterfaceCallback(name, args);
    }
};

class SampleMovies : public ScaleformTest {
protected:
    void SetUp() override {
        ScaleformTest::SetUp();
        disc_.reset(new TestSupport::DiscMounts(TAVIMO_SAMPLE_DISC_DIR));
        loader_ = scaleform_->CreateLoader(disc_->App(), *holder_);
    }
    void TearDown() override {
        scaleform_->DestroyLoader(loader_);
        loader_ = nullptr;
        disc_.reset();
        ScaleformTest::TearDown();
    }
    std::unique_ptr<TestSupport::DiscMounts> disc_;
};

TEST_F(SampleMovies, EveryMovieLoadsFromTheDiscAndDraws) {
    for (const char* name : {"flash/mainmenu.swf", "flash/intro.swf", "flash/exceptionhandler.swf"}) {
        FlashTest::ManualQueue queue;
        QZCore::Scaleform::Movie movie(name, *loader_, *device_, &queue);
        queue.RunAll();
        Player player(nullptr);
        player.SetMovie(movie);
        ASSERT_TRUE(player.TickLoad()) << name;
        player.Advance(0);
        player.Render();
        EXPECT_GT(holder_->Recorder().triangles + holder_->Recorder().quads, 0) << name;
        EXPECT_EQ(movie.GetMovieDef()->GetFrameRect(), GRectF(0, 0, 1280, 720)) << name;
        player.ClearMovie();
    }
}

TEST_F(SampleMovies, TheMainMenuPlaysItsLabelsStopsCallsAndKeys) {
    Keys keys;
    loader_->GetFileOpener()->PreloadFile("flash/mainmenu.swf", nullptr);
    ASSERT_TRUE(loader_->GetFileOpener()->IsFilePreloaded("flash/mainmenu.swf"));
    QZCore::Scaleform::Movie movie("flash/mainmenu.swf", *loader_, *device_, nullptr);
    Player player(&keys);
    player.SetMovie(movie);
    ASSERT_TRUE(player.TickLoad());
    player.Advance(0);
    GFxMovieView* v = player.GetMovieView();
    std::string text;
    ASSERT_TRUE(GFxHost::GetFieldText(v, "_root.title", &text));
    EXPECT_EQ(text, "[MENU.SURVIVAL]");
    ASSERT_TRUE(GFxHost::GetFieldText(v, "_root.playButton.label", &text));
    EXPECT_EQ(text, "[MENU.CONFIRM]");
    // Intro, then the idle frame stops the timeline.
    for (int i = 0; i < 10; ++i) player.Advance(1.0f / 30);
    unsigned frame;
    bool playing;
    ASSERT_TRUE(GFxHost::GetClipState(v, "_root", &frame, &playing));
    EXPECT_EQ(frame, 3u);
    EXPECT_FALSE(playing);
    ASSERT_TRUE(GFxHost::GetClipState(v, "_root.playButton", &frame, &playing));
    EXPECT_EQ(frame, 1u);
    EXPECT_FALSE(playing);
    // The spinner loops through its label.
    ASSERT_TRUE(GFxHost::GetClipState(v, "_root.spinner", &frame, &playing));
    EXPECT_TRUE(playing);
    std::vector<ASValue> args = {ASValue("over")};
    player.Invoke("_root.playButton.gotoAndStop", args, nullptr);
    ASSERT_TRUE(GFxHost::GetClipState(v, "_root.playButton", &frame, &playing));
    EXPECT_EQ(frame, 2u);
    player.SetVariable("status", ASValue("<MENU.STATUS>"));
    ASSERT_TRUE(GFxHost::GetFieldText(v, "status", &text));
    EXPECT_EQ(text, "[MENU.STATUS]");
    GFxHost::QueueCall("MainMenu.swf", "NavEvent", {GFxHost::Value::Str("play"), GFxHost::Value::Num(1)});
    player.Advance(1.0f / 30);
    ASSERT_EQ(player.calls.size(), 1u);
    EXPECT_EQ(player.calls[0], "NavEvent(4:play;3:;)");
    std::vector<GFxHost::CallReply> replies = GFxHost::TakeCallReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].reply.text, "done");
    player.ClearMovie();
    loader_->GetFileOpener()->UnloadFile("flash/mainmenu.swf");
}

}  // namespace

#endif
