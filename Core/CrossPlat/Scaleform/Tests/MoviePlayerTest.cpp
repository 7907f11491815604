// Movies loading and playing: views, advance, render set-up, variables, invokes, the calls movies make.
#include <functional>

#include "Core/CrossPlat/Input/IButton.h"
#include "Core/CrossPlat/Input/IPointer.h"
#include "Core/CrossPlat/Locale/ITranslator.h"
#include "Core/CrossPlat/Scaleform/Movie.h"
#include "Core/CrossPlat/Scaleform/MoviePlayer.h"
#include "Core/CrossPlat/Scaleform/Tests/ScaleformFixture.h"
#include "FlashKit/GFxViewImpl.h"

namespace {

using QZCore::Scaleform::ASValue;
using QZCore::Scaleform::Movie;
using QZCore::Scaleform::MoviePlayer;

// Eight frames at 10 a second, so a frame lasts 0.1 s. The field's text is a translator's key and
// its variable is "caption", which lets a test reach the text both ways. No stage size is given;
// the tests count on 1280 by 720.
const char* kSteps = R"(
compressed yes
rate 10
font 1 _sans
field 2 0 0 300 40 size 20 font 1 var caption text "<MENU.OK>"
shape 3 rect 0 0 10 10 fill #ffffff
sprite 4
  place 1 3 name square
  frame
end
place 1 2 name caption
place 2 4 name clip at 100 50
frame
frame
frame
frame
frame
frame
frame
frame
)";

// A player that remembers the calls it was asked to handle.
class Player : public MoviePlayer {
public:
    explicit Player(QZCore::Locale::ITranslator* t = nullptr) : MoviePlayer(t) {}
    std::vector<std::string> calls;
    std::vector<std::vector<ASValue>> args;
    // Runs after the call is recorded and before the base player sees it, so a test can change the
    // player in the middle of a call.
    std::function<void()> onCall;
    bool ExternalInterfaceCallback(const std::string& name, const std::vector<ASValue>& a) override {
        calls.push_back(name);
        args.push_back(a);
        if (onCall) onCall();
        // The base player's answer is passed on unchanged: recording a call does not count as
        // taking it.
        return MoviePlayer::ExternalInterfaceCallback(name, a);
    }
};

class MoviePlayerTest : public ScaleformTest {
protected:
    // With no task queue the movie loads without waiting, so the first TickLoad already finds it
    // ready.
    std::unique_ptr<Movie> Load(const std::string& name) {
        return std::unique_ptr<Movie>(new Movie(name, MakeLoader(), *device_, nullptr));
    }
    // Reads the answer where a handler leaves it, in the view's implementation, so a test can call
    // the handler directly and still see its reply.
    ASValue Reply(GFxMovieView* v) { return ASValue(v->GetImpl()->retVal); }
    // The steps movie loaded at once and playing its first frame in the player.
    std::unique_ptr<Movie> Start(Player& player) {
        AddMovie("steps.swf", kSteps);
        std::unique_ptr<Movie> movie = Load("steps.swf");
        player.SetMovie(*movie);
        // EXPECT, since gtest's ASSERT cannot be used in a function that returns a value. A
        // failure here does not stop the test, so callers check the view themselves before using
        // it.
        EXPECT_TRUE(player.TickLoad());
        player.Advance(0);
        return movie;
    }
};

TEST_F(MoviePlayerTest, TheViewComesWhenTheMovieHasLoaded) {
    AddMovie("steps.swf", kSteps);
    FlashTest::ManualQueue queue;
    Movie movie("steps.swf", MakeLoader(), *device_, &queue);
    Player player;
    player.SetMovie(movie);
    // The load is still waiting in the queue, so there is no definition yet and the player has to
    // ask again later.
    EXPECT_FALSE(player.TickLoad());
    EXPECT_EQ(movie.GetMovieDef(), nullptr);
    queue.RunAll();
    EXPECT_TRUE(player.TickLoad());
    EXPECT_NE(movie.GetMovieDef(), nullptr);
    QZCore::Math::Rectangle<float> canvas;
    player.GetFlashMovieCanvas(&canvas);
    EXPECT_EQ(canvas.width, 1280);
    EXPECT_EQ(canvas.height, 720);
    player.ClearMovie();
}

// Frames are counted from 0 here. At 10 frames a second, 5 s would be 50 frames; the second
// advance is cut short and moves from frame 0 to frame 3.
TEST_F(MoviePlayerTest, TheFirstAdvanceBuildsFrameOneAndLaterOnesCatchUpTwoFrames) {
    AddMovie("steps.swf", kSteps);
    std::unique_ptr<Movie> movie = Load("steps.swf");
    Player player;
    player.SetMovie(*movie);
    ASSERT_TRUE(player.TickLoad());
    GFxMovieView* v = player.GetMovieView();
    player.Advance(5.0f);  // passed as 0 s
    EXPECT_EQ(v->GetCurrentFrame(), 0u);
    player.Advance(5.0f);  // at most 1 + 2 frames
    EXPECT_EQ(v->GetCurrentFrame(), 3u);
}

TEST_F(MoviePlayerTest, RenderFitsTheViewportToThePosition) {
    std::unique_ptr<Movie> movie;  // outlives the player
    Player player;
    movie = Start(player);
    ASSERT_NE(player.GetMovieView(), nullptr);
    GFxMovieView* v = player.GetMovieView();
    struct Case {
        float x, y, w, h;
        int left, top, width, height;
        GFxMovieView::ScaleModeType mode;
        float aspect;
    } cases[] = {
        {-1, 40, 100, 300, 0, 40, 640, 300, GFxMovieView::SM_NoBorder, 1.25f},
        {10.7f, 0, 620.9f, 456, 10, 0, 620, 456, GFxMovieView::SM_ExactFit, 1.0f},
        {-0.5f, 0, 100, 100, 0, 0, 100, 100, GFxMovieView::SM_ExactFit, 1.0f},
    };
    // An x of -1 takes the display's whole width, 640, whatever width is given, and another scale
    // mode. Being negative is not enough: -0.5 keeps its width of 100 and starts at 0. Fractions
    // are cut, not rounded: 10.7 becomes 10 and 620.9 becomes 620.
    for (const Case& c : cases) {
        player.SetScreenPosition(QZCore::Math::Rectangle<float>(c.x, c.y, c.w, c.h));
        player.SetBackgroundAlpha(0.5f);
        player.Render();
        GViewport vp;
        v->GetViewport(&vp);
        EXPECT_EQ(vp.BufferWidth, 640);
        EXPECT_EQ(vp.BufferHeight, 456);
        EXPECT_EQ(vp.Left, c.left);
        EXPECT_EQ(vp.Top, c.top);
        EXPECT_EQ(vp.Width, c.width);
        EXPECT_EQ(vp.Height, c.height);
        EXPECT_EQ(v->GetViewScaleMode(), c.mode);
        EXPECT_FLOAT_EQ(vp.AspectRatio, c.aspect);
        EXPECT_FLOAT_EQ(v->GetBackgroundAlpha(), 0.5f);
    }
    // One begin and one end for each of the three cases; Start only advances the movie and adds
    // none.
    EXPECT_EQ(holder_->begins, 3);
    EXPECT_EQ(holder_->ends, 3);
    EXPECT_GT(holder_->Recorder().Count("BeginDisplay"), 0u);
}

TEST_F(MoviePlayerTest, VariablesArraysInvokesAndTranslatedFields) {
    struct Dictionary : QZCore::Locale::ITranslator {
        bool Translate(const std::string& key, bool, std::string& text) override {
            // Only the one key is known. Other text is handed back as it came, with false.
            text = key == "<MENU.OK>" ? "Fine" : key;
            return key == "<MENU.OK>";
        }
    } dictionary;
    AddMovie("steps.swf", kSteps);
    std::unique_ptr<Movie> movie = Load("steps.swf");
    Player player(&dictionary);
    player.SetMovie(*movie);
    ASSERT_TRUE(player.TickLoad());
    player.Advance(0);
    GFxMovieView* v = player.GetMovieView();
    std::string text;
    ASSERT_TRUE(GFxHost::GetFieldText(v, "caption", &text));
    EXPECT_EQ(text, "Fine");
    // Set twice with no advance or read between: the later value has to win, and plain text has to
    // come through untranslated.
    player.SetVariable("caption", ASValue("<MENU.OK>"));
    player.SetVariable("caption", ASValue(std::string("plain")));
    ASSERT_TRUE(GFxHost::GetFieldText(v, "caption", &text));
    EXPECT_EQ(text, "plain");
    // An empty array must still make the variable, shown as "[]", and not leave it unset.
    player.SetVariableArray("list", std::vector<long>{});
    ASSERT_TRUE(GFxHost::GetVariableText(v, "list", &text));
    EXPECT_EQ(text, "[]");
    player.SetVariableArray("flags", std::vector<bool>{true, false});
    player.SetVariableArray("names", std::vector<std::string>{"a", "b"});
    player.SetVariableArray("ids", std::vector<unsigned long>{7});
    ASSERT_TRUE(GFxHost::GetVariableText(v, "flags", &text));
    // Booleans reach the movie as the numbers 1 and 0.
    EXPECT_EQ(text, "[1, 0]");
    ASSERT_TRUE(GFxHost::GetVariableText(v, "names", &text));
    EXPECT_EQ(text, "[a, b]");
    std::vector<ASValue> args = {ASValue(3)};
    // Starts as a number, so that Undefined afterwards shows the invoke wrote its result.
    ASValue result(1.0f);
    player.Invoke("_root.gotoAndStop", args, &result);
    EXPECT_EQ(result.GetType(), ASValue::Undefined);
    // The movie's code counts frames from 1 and the view from 0: gotoAndStop(3) lands on 2.
    EXPECT_EQ(v->GetCurrentFrame(), 2u);
    std::vector<ASValue> none;
    player.Invoke("_root.Missing", none, &result);
    EXPECT_EQ(result.GetType(), ASValue::Undefined);
    // The invoke of a name the movie does not have is recorded too.
    ASSERT_EQ(GFxHost::TakeInvocations(v).size(), 2u);
}

TEST_F(MoviePlayerTest, CallsGoToTheGlobalHandlerFirstThenThePlayer) {
    struct Global : QZCore::Scaleform::ExternalInterfaceHandler {
        std::vector<std::string> names;
        bool ExternalInterfaceCallback(const std::string& name, const std::vector<ASValue>&) override {
            names.push_back(name);
            // Takes "NavEvent" alone; false for the others sends them on to the player.
            return name == "NavEvent";
        }
    } global;
    // Loaded from a folder, while the calls below are queued under the bare file name.
    AddMovie("flash/steps.swf", kSteps);
    std::unique_ptr<Movie> movie = Load("flash/steps.swf");
    MakeLoader().RegisterGlobalExternalInterfaceHandler(&global);
    Player player;
    player.SetMovie(*movie);
    ASSERT_TRUE(player.TickLoad());
    player.Advance(0);
    GFxHost::QueueCall("steps.swf", "NavEvent", {GFxHost::Value::Str("next")});
    GFxHost::QueueCall("steps.swf", "PlaySound", {GFxHost::Value::Num(3), GFxHost::Value::Bool(true)});
    GFxHost::QueueCall("steps.swf", "ismouseover", {});
    // The queued calls are made during this advance, in the order they were queued.
    player.Advance(0.01f);
    EXPECT_EQ(global.names, (std::vector<std::string>{"NavEvent", "PlaySound", "ismouseover"}));
    EXPECT_EQ(player.calls, (std::vector<std::string>{"PlaySound", "ismouseover"}));
    // The player's first call is "PlaySound", as "NavEvent" never came to it. Its arguments keep
    // their types, a number and a boolean.
    ASSERT_EQ(player.args[0].size(), 2u);
    EXPECT_EQ(player.args[0][0].GetType(), ASValue::Number);
    EXPECT_EQ(player.args[0][0].GetInt(), 3);
    EXPECT_TRUE(player.args[0][1].GetBool());
    // "ismouseover" differs from "IsMouseOver" only in case: not the base player's, no reply.
    std::vector<GFxHost::CallReply> replies = GFxHost::TakeCallReplies();
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[2].reply.type, GFxHost::Value::Undefined);
}

TEST_F(MoviePlayerTest, IsMouseOverPicksThePointerOverTheRectangle) {
    std::unique_ptr<Movie> movie;  // outlives the player
    Player player;
    movie = Start(player);
    ASSERT_NE(player.GetMovieView(), nullptr);
    GFxMovieView* v = player.GetMovieView();
    auto ask = [&](std::vector<ASValue> a) {
        // Cleared before each question, so an answer left by the one before cannot pass for a new
        // one.
        v->GetImpl()->retVal.SetUndefined();
        player.ExternalInterfaceCallback("IsMouseOver", a);
        return Reply(v);
    };
    // The arguments are a placement text, a rectangle from 0 to 100 across and 0 to 50 down, then
    // the two pointers' positions.
    auto args = [](const char* t, float p1x, float p1y, float p2x, float p2y) {
        return std::vector<ASValue>{ASValue(t), ASValue(0.0f), ASValue(0.0f), ASValue(100.0f), ASValue(50.0f),
                                    ASValue(p1x), ASValue(p1y), ASValue(p2x), ASValue(p2y)};
    };
    // Both pointers are inside and the first wins. Next, x = 500 puts pointer 0 outside, leaving
    // 1; then x = -20 puts pointer 1 outside as well, leaving -1.
    EXPECT_EQ(ask(args("", 10, 10, 20, 20)).GetInt(), 0);
    EXPECT_EQ(ask(args("", 500, 10, 20, 20)).GetInt(), 1);
    EXPECT_EQ(ask(args("", 500, 10, -20, 20)).GetInt(), -1);
    // The clip's plane turned edge-on to both rays: neither meets it.
    EXPECT_EQ(ask(args("z=-1000,roty=90,axis=0", 0, 0, 0, 0)).GetInt(), -1);
    // Too few arguments, or arguments of the wrong type, are over nothing.
    EXPECT_EQ(ask({ASValue(""), ASValue(1.0f)}).GetInt(), -1);
    std::vector<ASValue> wrong = args("", 10, 10, 20, 20);
    // Replaces the rectangle's 100 with text.
    wrong[3] = ASValue("wide");
    EXPECT_EQ(ask(wrong).GetInt(), -1);
    // Even a call with bad arguments gets a number back, not the undefined value that was set
    // before it.
    EXPECT_EQ(Reply(v).GetType(), ASValue::Number);
}

TEST_F(MoviePlayerTest, BackPlaneTiltsAboutTheChosenAxis) {
    std::unique_ptr<Movie> movie;  // outlives the player
    Player player;
    movie = Start(player);
    ASSERT_NE(player.GetMovieView(), nullptr);
    player.ExternalInterfaceCallback("BackPlane", {ASValue(90.0f), ASValue(0.0f), ASValue(0.0f), ASValue(0.0f)});
    // A point on the axis of a turn stays where it is. About the horizontal axis, y = 360, a
    // quarter turn would carry this one to y = 360 and 360 away in z, so the wrong axis would
    // show.
    QZCore::Math::Point3<float> p(640, 0, 0);  // on the vertical axis through the stage's middle
    player.GetRenderConfigData().backPlaneSkew.Multiply(&p);
    EXPECT_NEAR(p.x, 640, 1e-2);
    EXPECT_NEAR(p.z, 0, 1e-2);
    // The fifth argument, true, chooses the horizontal axis.
    player.ExternalInterfaceCallback("BackPlane", {ASValue(90.0f), ASValue(0.0f), ASValue(0.0f), ASValue(0.0f), ASValue(true)});
    QZCore::Math::Point3<float> q(0, 360, 0);  // on the horizontal axis
    player.GetRenderConfigData().backPlaneSkew.Multiply(&q);
    EXPECT_NEAR(q.y, 360, 1e-2);
    EXPECT_NEAR(q.z, 0, 1e-2);
    // A copy, since the next call could write over the player's own matrix.
    QZCore::Math::Matrix before = player.GetRenderConfigData().backPlaneSkew;
    player.ExternalInterfaceCallback("BackPlane", {ASValue(10.0f)});  // too few: ignored
    EXPECT_EQ(player.GetRenderConfigData().backPlaneSkew.mtx[0][0], before.mtx[0][0]);
}

TEST_F(MoviePlayerTest, PointersTellTheViewHowManyCursorsThereAre) {
    AddMovie("steps.swf", kSteps);
    std::unique_ptr<Movie> movie = Load("steps.swf");
    Player player;
    player.SetMovie(*movie);
    ASSERT_TRUE(player.TickLoad());
    struct P : QZCore::Input::IPointer {
        // The pointer has no position to give, yet its cursor is still counted.
        bool GetScreenPosition(QZCore::Math::Point2<float>*) const override { return false; }
    } pointer;
    struct B : QZCore::Input::IButton {
        bool IsPressed() const override { return false; }
    } button;
    // Index 2 means three cursors, 0 to 2. The later update for index 0 must not lower the count.
    player.UpdatePointerInput(pointer, button, button, 2);
    EXPECT_EQ(player.GetMovieView()->GetMouseCursorCount(), 3u);
    player.UpdatePointerInput(pointer, button, button, 0);
    EXPECT_EQ(player.GetMovieView()->GetMouseCursorCount(), 3u);
    // Done while the pointer and button still exist: declared after the player, they are destroyed
    // before it.
    player.Reset();
}

TEST_F(MoviePlayerTest, AHandlerMayDropItsOwnViewDuringTheAdvance) {
    std::unique_ptr<Movie> movie;  // outlives the player
    Player player;
    movie = Start(player);
    ASSERT_NE(player.GetMovieView(), nullptr);
    // The view goes in the middle of a call, and the base player then handles that same call
    // without one.
    player.onCall = [&]() { player.ClearMovie(); };
    GFxHost::QueueCall("steps.swf", "Close", {GFxHost::Value::Str("now")});
    GFxHost::QueueCall("steps.swf", "Again", {});
    player.Advance(0.01f);
    EXPECT_EQ(player.GetMovieView(), nullptr);
    EXPECT_EQ(player.calls, (std::vector<std::string>{"Close"})) << "the view is gone: no more calls reach the player";
    // "Again" was never delivered. Calls wait under the movie's file name, so one left over could
    // reach a later test's "steps.swf".
    GFxHost::DropPendingCalls();
}

}  // namespace
