// A player's input reaching a movie's code the game's way (the input bridges a MoviePlayer feeds), and the
// movie's code calling the game the game's way (the loader's global handler first, then the player's own; the
// answer back into the code; a call no handler takes; a call made while another is handled). The movies are
// written from the file format's description.
#include <functional>

#include "Core/CrossPlat/Input/IButton.h"
#include "Core/CrossPlat/Input/IPointer.h"
#include "Core/CrossPlat/Scaleform/Movie.h"
#include "Core/CrossPlat/Scaleform/MoviePlayer.h"
#include "Core/CrossPlat/Scaleform/Tests/ScaleformFixture.h"
#include "StandIns/FlashKit/Tests/InputMovies.h"

namespace {

using namespace InputMovies;
using QZCore::Scaleform::ASValue;
using MovieFile = QZCore::Scaleform::Movie;
using QZCore::Scaleform::MoviePlayer;

using Button = TestButton;
using Pointer = TestPointer;

// A screen: answers "ScreenAsk" (its argument doubled) and "Inner", and runs what the test gives it for a call.
class Screen : public MoviePlayer {
public:
    Screen() : MoviePlayer(nullptr) {}
    std::vector<std::string> calls;
    std::function<void(const std::string&)> also;
    bool ExternalInterfaceCallback(const std::string& name, const std::vector<ASValue>& args) override {
        calls.push_back(name);
        if (also) also(name);
        if (name == "ScreenAsk") {
            SetExternalInterfaceRetVal(ASValue(args.at(0).GetFloat() * 2));
            return true;
        }
        if (name == "Inner") {
            SetExternalInterfaceRetVal(ASValue("in"));
            return true;
        }
        return MoviePlayer::ExternalInterfaceCallback(name, args);
    }
};

// The loader's global handler: answers "GlobalAsk" and what the test gives it, and notes which view each call
// came from while it was handled.
struct Global : QZCore::Scaleform::ExternalInterfaceHandler {
    std::vector<std::string> calls;
    std::function<bool(const std::string&)> take;
    bool ExternalInterfaceCallback(const std::string& name, const std::vector<ASValue>&) override {
        calls.push_back(name);
        if (name == "GlobalAsk") {
            pMovieView_->SetExternalInterfaceRetVal(GFxValue("global"));
            return true;
        }
        return take && take(name);
    }
};

class MovieInputTest : public ScaleformTest {
protected:
    void TearDown() override {
        screen_.ClearMovie();
        movie_.reset();
        ScaleformTest::TearDown();
    }
    // The movie started in the screen, drawn where the screen says.
    void Start(const Bytes& bytes, const QZCore::Math::Rectangle<float>& where = QZCore::Math::Rectangle<float>(0, 0, 640, 456)) {
        files_.files["flash/input.swf"] = std::vector<u8>(bytes.begin(), bytes.end());
        MakeLoader().RegisterGlobalExternalInterfaceHandler(&global_);
        movie_.reset(new MovieFile("flash/input.swf", MakeLoader(), *device_, nullptr));
        screen_.SetMovie(*movie_);
        ASSERT_TRUE(screen_.TickLoad());
        screen_.SetScreenPosition(where);
        screen_.Render();
        screen_.Advance(0);
    }
    std::string Logged() {
        std::string text;
        GFxHost::GetVariableText(screen_.GetMovieView(), "log", &text);
        screen_.SetVariable("log", ASValue(""));
        return text;
    }
    void Buttons() {
        screen_.UpdateButtonInput(buttons_[0], buttons_[1], buttons_[2], buttons_[3], buttons_[4], buttons_[5],
                                  buttons_[6], buttons_[7], buttons_[8], buttons_[9], buttons_[10], buttons_[11],
                                  buttons_[12]);
    }

    Global global_;
    Screen screen_;
    std::unique_ptr<MovieFile> movie_;
    Button buttons_[13];
};

// A Key listener logs each key down and up with its code; the root's onMouseDown, onMouseUp and onMouseMove
// log the mouse they are given and where it is (_xmouse, _ymouse).
Bytes ListeningMovie() {
    auto join = [](std::initializer_list<Asm> parts) {
        Asm a = Asm().Str("");
        for (const Asm& p : parts) a.Code(p).Op(0x47);
        return a;
    };
    auto mouse = [&](const std::string& tag) {
        return Function({"i"}, Log(join({Asm().Str(tag), Asm().Get("i"), Asm().Str("@"), Asm().Get("_xmouse"),
                                         Asm().Str(","), Asm().Get("_ymouse"), Asm().Str(";")})));
    };
    Asm code;
    code.Set("log", Asm().Str(""))
        .Set("l", Asm().Int(0).Str("Object").Op(0x40))
        .Code(SetMember(Asm().Get("l"), "onKeyDown",
                        Function({}, Log(join({Asm().Str("d"), Method(Asm().Get("Key"), "getCode", 0), Asm().Str(";")})))))
        .Code(SetMember(Asm().Get("l"), "onKeyUp",
                        Function({}, Log(join({Asm().Str("u"), Method(Asm().Get("Key"), "getCode", 0), Asm().Str(";")})))))
        .Code(Method(Asm().Get("Key"), "addListener", 1, Asm().Get("l")))
        .Op(0x17)
        .Code(SetMember(Asm().Get("_root"), "onMouseDown", mouse("D")))
        .Code(SetMember(Asm().Get("_root"), "onMouseUp", mouse("U")))
        .Code(SetMember(Asm().Get("_root"), "onMouseMove", mouse("M")));
    return Movie({}, {Code(code.End())});
}

TEST_F(MovieInputTest, EachOfTheThirteenButtonsReachesTheMoviesCodeOnceWithItsKeyCode) {
    Start(ListeningMovie());
    // The bridges' order: left, right, up, down, accept, cancel, 3, 4, page up, page down, 1, 2, start.
    const unsigned codes[13] = {37, 39, 38, 40, 13, 27, 51, 52, 33, 34, 49, 50, 32};
    for (int i = 0; i < 13; ++i) {
        buttons_[i].down = true;
        Buttons();
        Buttons();  // held: nothing more
        buttons_[i].down = false;
        Buttons();
        screen_.Advance(1.0f / 60);
        EXPECT_EQ(Logged(), "d" + std::to_string(codes[i]) + ";u" + std::to_string(codes[i]) + ";") << "button " << i;
    }
}

TEST_F(MovieInputTest, FourPointersReachTheMoviesCodeEachAsItsOwnMouseWhereItPoints) {
    // Drawn at (100, 50) at half the size: a point of the display is twice as far into the stage.
    Start(ListeningMovie(), QZCore::Math::Rectangle<float>(100, 50, 320, 228));
    Pointer pointers[4];
    Button accept[4], cancel[4];
    for (int i = 0; i < 4; ++i) {
        pointers[i].x = 110.0f + 10 * i;
        pointers[i].y = 60.0f + 20 * i;
    }
    for (int i = 0; i < 4; ++i) screen_.UpdatePointerInput(pointers[i], accept[i], cancel[i], i);
    EXPECT_EQ(Logged(), "M0@20,20;M1@40,60;M2@60,100;M3@80,140;");
    for (int i = 0; i < 4; ++i) screen_.UpdatePointerInput(pointers[i], accept[i], cancel[i], i);
    EXPECT_EQ(Logged(), "") << "standing still";
    accept[2].down = true;
    for (int i = 0; i < 4; ++i) screen_.UpdatePointerInput(pointers[i], accept[i], cancel[i], i);
    accept[2].down = false;
    pointers[3].x = 420;  // the display's far edge: the stage's
    pointers[3].y = 278;
    for (int i = 0; i < 4; ++i) screen_.UpdatePointerInput(pointers[i], accept[i], cancel[i], i);
    EXPECT_EQ(Logged(), "D2@60,100;U2@60,100;M3@640,456;");
    // A pointer's cancel is Escape.
    cancel[1].down = true;
    for (int i = 0; i < 4; ++i) screen_.UpdatePointerInput(pointers[i], accept[i], cancel[i], i);
    EXPECT_EQ(Logged(), "d27;");
}

// Frame code asks the game: a call the global handler answers, one the screen answers, the base player's
// "IsMouseOver" (pointer 1 over the rectangle), one nobody takes.
TEST_F(MovieInputTest, AMoviesCallGoesToTheGlobalHandlerFirstThenTheScreenAndItsAnswerComesBack) {
    Asm code;
    code.Set("log", Asm().Str(""))
        .Code(Log(ExternalCall(1, Asm().Str("GlobalAsk"))))
        .Code(Log(Asm().Str(";")))
        .Code(Log(ExternalCall(2, Asm().Int(21).Str("ScreenAsk"))))
        .Code(Log(Asm().Str(";")))
        .Code(Log(ExternalCall(10, Asm().Int(0).Int(0).Int(10).Int(500).Int(50).Int(100).Int(0).Int(0).Str("").Str("IsMouseOver"))))
        .Code(Log(Asm().Str(";")))
        .Code(Log(ExternalCall(1, Asm().Str("Nobody"))));
    GFxHost::SetTraceMovies(true);
    testing::internal::CaptureStdout();
    Start(Movie({}, {Code(code.End())}));
    const std::string printed = testing::internal::GetCapturedStdout();
    GFxHost::SetTraceMovies(false);
    EXPECT_EQ(global_.calls, (std::vector<std::string>{"GlobalAsk", "ScreenAsk", "IsMouseOver", "Nobody"}));
    EXPECT_EQ(screen_.calls, (std::vector<std::string>{"ScreenAsk", "IsMouseOver", "Nobody"}));
    EXPECT_EQ(Logged(), "global;42;1;undefined");
    EXPECT_NE(printed.find("Flash trace: movie input.swf calls Nobody()\nFlash trace: movie input.swf call Nobody -> "
                           "undefined (no handler takes Nobody: the kit's default answer)"),
              std::string::npos)
        << printed;
}

// The global handler answering "Outer" invokes the movie, whose code calls "Inner" (which the screen answers):
// the inner call has its own answer, and the outer handler still knows the view it handles and answers its own.
TEST_F(MovieInputTest, ACallMadeWhileAnotherIsHandledIsHandledAndLeavesTheOuterOneAsItWas) {
    GFxMovieView* during = nullptr;
    std::string innerAnswer;
    global_.take = [&](const std::string& name) {
        if (name != "Outer") return false;
        GFxMovieView* view = global_.pMovieView_;
        GFxValue r;
        view->Invoke("_root.inner", &r, nullptr, 0);
        innerAnswer = r.IsString() ? r.GetString() : "not a string";
        during = global_.pMovieView_;
        view->SetExternalInterfaceRetVal(GFxValue("out"));
        return true;
    };
    Asm code;
    code.Set("log", Asm().Str(""))
        .Function("inner", {}, Asm().Code(ExternalCall(1, Asm().Str("Inner"))).Op(0x3E))
        .Code(Log(ExternalCall(1, Asm().Str("Outer"))));
    Start(Movie({}, {Code(code.End())}));
    EXPECT_EQ(innerAnswer, "in");
    EXPECT_EQ(during, screen_.GetMovieView());
    EXPECT_EQ(global_.pMovieView_, nullptr) << "set only while a call is handled";
    EXPECT_EQ(Logged(), "out");
}

// A key the movie takes makes the screen drop its own view: the bridges feeding it go once their tick is over.
TEST_F(MovieInputTest, AScreenMayDropItsViewFromACallItsInputMade) {
    Asm onKey = ExternalCall(1, Asm().Str("Close")).Op(0x17);
    Asm code;
    code.Set("l", Asm().Int(0).Str("Object").Op(0x40))
        .Code(SetMember(Asm().Get("l"), "onKeyDown", Function({}, onKey)))
        .Code(Method(Asm().Get("Key"), "addListener", 1, Asm().Get("l")))
        .Op(0x17);
    Start(Movie({}, {Code(code.End())}));
    screen_.also = [&](const std::string& name) {
        if (name == "Close") screen_.ClearMovie();
    };
    buttons_[0].down = buttons_[4].down = true;  // left and accept in one tick
    Buttons();
    EXPECT_EQ(screen_.GetMovieView(), nullptr);
    EXPECT_EQ(screen_.calls, (std::vector<std::string>{"Close"})) << "the view is gone: no more calls reach the screen";
}

}  // namespace
