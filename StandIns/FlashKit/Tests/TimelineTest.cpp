// Frame code as the format's action list, and timelines that loop or go back. The code of a frame a goto reaches
// runs after the code that made the goto (a frame's, a clip's, a handler's, a function the program calls), after
// what the list held before it; a timeline going back keeps each display object that stays at its depth from the
// same placement, takes away what the frame does not hold and places only what it holds anew; a chain of gotos
// without end is bounded, said once, and counts as code run away. The movies are written from the file format's
// description (InputMovies.h).
#include <string>
#include <vector>

#include "FlashKit/FlashKitHost.h"
#include "FlashKit/GFxViewImpl.h"
#include "StandIns/FlashKit/Tests/InputMovies.h"
#include "StandIns/FlashKit/Tests/KitFixture.h"

namespace {

using namespace InputMovies;

// gotoAndStop(n) and gotoAndPlay(n) as the authoring tools write them for a constant frame: GotoFrame (the frame
// from 0), then Stop or Play; and the stack's form, GotoFrame2 of a frame from 1 with its play flag.
Asm GotoAndStop(int frame) { return Asm().Rec(0x81, {uint8_t(frame - 1), uint8_t((frame - 1) >> 8)}).Op(0x07); }
Asm GotoAndPlay(int frame) { return Asm().Rec(0x81, {uint8_t(frame - 1), uint8_t((frame - 1) >> 8)}).Op(0x06); }
Asm GotoFrame2(int frame, bool play) { return Asm().Int(frame).Rec(0x9F, {uint8_t(play ? 1 : 0)}); }
// name = name + 1 (a movie of version 6: undefined counts as 0).
Asm Count(const std::string& name) { return Asm().Set(name, Asm().Get(name).Int(1).Op(0x47)); }

ClipAction On(void (*set)(Events&), const std::string& text) {
    ClipAction a;
    set(a.events);
    a.code = Log(text).End();
    return a;
}
void LoadEvent(Events& e) { e.load = true; }
void UnloadEvent(Events& e) { e.unload = true; }

class Timelines : public KitTest {
protected:
    GFxMovieView* Start(const Bytes& movie) { return StartMovie(movie); }
    // What the code logged since the last look.
    static std::string Logged(GFxMovieView* v) {
        std::string text;
        GFxHost::GetVariableText(v, "log", &text);
        v->SetVariable("log", GFxValue(""));
        return text;
    }
    static bool Playing(GFxMovieView* v) {
        unsigned frame = 0;
        bool playing = false;
        return GFxHost::GetClipState(v, "_root", &frame, &playing) && playing;
    }
};

// The usual preloader: frame 1 goes on to frame 3 once every frame is loaded, frame 2 goes back to frame 1, frame
// 3 stops. Frame 3's stop comes after the Play that follows the goto, so the movie stops there, having run frame
// 1's code once; in either form of the goto.
TEST_F(Timelines, ThePreloaderStopsAtItsThirdFrame) {
    for (const bool stackForm : {false, true}) {
        const Asm go = stackForm ? GotoFrame2(3, true) : GotoAndPlay(3);
        // if (_framesloaded >= _totalframes) gotoAndPlay(3): Less2, then If jumps over the goto while it is less.
        const Asm first = Asm().Code(Count("first")).Get("_framesloaded").Get("_totalframes").Op(0x48)
                              .Rec(0x9D, {uint8_t(go.b.size()), 0}).Code(go);
        GFxMovieView* v = Start(Movie({}, {Code(first.End()), Code(GotoAndPlay(1).End()),
                                           Code(Asm().Code(Count("third")).Op(0x07).End())},
                                      6));
        ASSERT_NE(v, nullptr);
        for (int i = 0; i < 10; ++i) v->Advance(1.0f / 30, 0);
        EXPECT_EQ(CurrentFrame(v), 3u) << "stack form " << stackForm;
        EXPECT_FALSE(Playing(v)) << "stack form " << stackForm;
        EXPECT_EQ(Variable(v, "first"), "1") << "stack form " << stackForm;
        EXPECT_EQ(Variable(v, "third"), "1") << "stack form " << stackForm;
        Drop(v);
    }
}

// The code a goto reaches runs once the code that made it has ended, after what the action list held already (the
// other clips' first frames), whether it goes on to a later frame, back to an earlier one, in a clip's frame, or
// from frame to frame in a chain.
TEST_F(Timelines, CodeAGotoReachesRunsAfterTheCodeThatMadeIt) {
    const Bytes kid = Sprite(2, {Code(Log("k1a;").Code(GotoAndStop(3)).Code(Log("k1b;")).End()), Code(Log("k2;").End()),
                                 Code(Log("k3;").End())});
    const Bytes other = Sprite(3, {Code(Log("other;").End())});
    const struct {
        const char* what;
        Bytes movie;
        std::vector<std::string> logged;  // at the start, then after each frame
    } cases[] = {
        {"a later frame",
         Movie({}, {Code(Log("a;").Code(GotoAndStop(3)).Code(Log("b;")).End()), Code(Log("two;").End()),
                    Code(Log("c;").End())}),
         {"a;b;c;", ""}},
        {"an earlier frame",
         Movie({}, {Code(Log("one;").End()), Code(Log("2a;").Code(GotoAndStop(1)).Code(Log("2b;")).End())}),
         {"one;", "2a;2b;one;", ""}},
        {"a clip's frame",
         Movie({kid, other}, {Frame({Code(Log("r1;").Op(0x07).End()), Place(1, 2, "kid"), Place(2, 3, "other")})}),
         {"r1;k1a;k1b;other;k3;", ""}},
        {"a chain",
         Movie({}, {Code(Log("1a;").Code(GotoAndStop(2)).Code(Log("1b;")).End()),
                    Code(Log("2a;").Code(GotoAndStop(3)).Code(Log("2b;")).End()), Code(Log("3;").End())}),
         {"1a;1b;2a;2b;3;", ""}},
    };
    for (const auto& c : cases) {
        opener_->files["m.swf"] = c.movie;
        GFxMovieView* v = View(Load("m.swf"));
        v->SetVariable("log", GFxValue(""));
        v->Advance(0, 0);
        for (size_t i = 0; i < c.logged.size(); ++i) {
            if (i) v->Advance(1.0f / 30, 0);
            EXPECT_EQ(Logged(v), c.logged[i]) << c.what << ", frame " << i + 1;
        }
        Drop(v);
    }
}

// A goto the program makes (GotoFrame, a function it invokes that goes to a frame) runs the frame's code at the end
// of the call, before it returns; a goto in a clip's event or a button's runs it at the end of the event, once every
// clip and button the event reaches has run its code, each goto's frame in turn.
TEST_F(Timelines, AGotoOfTheProgramOrOfAnEventRunsTheFramesCodeAtItsEnd) {
    const Asm go = Log("go1;").Code(GotoAndStop(3)).Code(Log("go2;"));
    const Asm first = Asm().Function("go", {}, go).Code(Log("f1;")).Op(0x07);
    ClipAction down;
    down.events.mouseDown = true;
    down.code = Log("down1;").Code(Method(Asm().Get("_root"), "gotoAndStop", 1, Asm().Int(2))).Code(Log("down2;")).End();
    ClipAction otherDown;
    otherDown.events.mouseDown = true;
    otherDown.code = Log("other;").End();
    InputMovies::Condition press;
    press.overUpToOverDown = true;
    const Bytes button = Button2(4, false, {{true, true, true, true, 3, 1, 0, 0}},
                                 {{press, Log("press;").Code(GotoAndStop(3)).Code(Log("pressed;")).End()}});
    GFxMovieView* v = Start(Movie({Sprite(2, {Bytes()}), Square(3, 2000), button},
                                  {Frame({Code(first.End()), Place(1, 2, "kid", 0, 0, {down}), Place(2, 2, "other", 0, 0, {otherDown}),
                                          Place(3, 4, "btn")}),
                                   Code(Log("f2;").End()), Code(Log("f3;").End())},
                                  6));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Logged(v), "f1;");
    EXPECT_TRUE(v->Invoke("_root.go", nullptr, nullptr, 0));
    EXPECT_EQ(Logged(v), "go1;go2;f3;");
    v->GotoFrame(1);
    EXPECT_EQ(Logged(v), "f2;");
    v->GotoFrame(2);
    EXPECT_EQ(Logged(v), "f3;");
    v->HandleEvent(GFxMouseEvent(GFxEvent::MouseDown, 0, 10, 10, 0.0f, 0));
    EXPECT_EQ(Logged(v), "down1;down2;other;press;pressed;f2;f3;");
    EXPECT_EQ(CurrentFrame(v), 3u);
}

// A timeline that loops keeps the clip its first frame placed: its load event and first frame's code run once,
// what its code counts goes on counting, and a button the mouse rests over is rolled over once.
TEST_F(Timelines, ALoopKeepsTheClipsThatStayAtTheirDepth) {
    ClipAction load = On(LoadEvent, "load;");
    ClipAction enterFrame;
    enterFrame.events.enterFrame = true;
    enterFrame.code = Count("ticks").End();
    InputMovies::Condition over;
    over.idleToOverUp = true;
    const Bytes button = Button2(4, false, {{true, true, true, true, 3, 1, 0, 0}}, {{over, Log("rollOver;").End()}});
    GFxMovieView* v = Start(Movie({Sprite(2, {Code(Asm().Set("ticks", Asm().Int(0)).Code(Log("first;")).End())}),
                                   Square(3, 2000), button},
                                  {Frame({Place(1, 2, "kid", 0, 0, {load, enterFrame}), Place(2, 4, "btn", 4000, 4000)}),
                                   Bytes()},
                                  6));
    ASSERT_NE(v, nullptr);
    v->HandleEvent(GFxMouseEvent(GFxEvent::MouseMove, 0, 250, 250, 0.0f, 0));
    EXPECT_EQ(Logged(v), "load;first;rollOver;");
    for (int i = 0; i < 200; ++i) v->Advance(1.0f / 30, 0);
    EXPECT_EQ(Logged(v), "") << "the clip and the button stay through 100 loops";
    EXPECT_EQ(Variable(v, "kid.ticks"), "200");
    EXPECT_EQ(CurrentFrame(v), 1u);
}

// A clip its code moved stays where the code put it while the timeline loops: the loop's placement and its moves no
// longer change its place or colours; a clip the code never moved follows them.
TEST_F(Timelines, AClipItsCodeMovedStaysWhereTheCodePutItThroughTheLoops) {
    // PlaceObject2 moving the depth's object (Move, HasMatrix) to (x, y) twips.
    auto moveTo = [](uint16_t depth, int32_t x, int32_t y) {
        Bytes body{0x05};
        Put16(body, depth);
        Append(body, Matrix(65536, x, y));
        return Tag(kPlaceObject2, body, true);
    };
    // Each frame's code notes where both are (bx, ox); frame 2's, once, sets box._x = 50.
    const Asm note = Asm().Set("bx", Asm().Get("box._x")).Set("ox", Asm().Get("other._x"));
    const Asm once = Asm().Set("box._x", Asm().Int(50)).Set("moved", Asm().Int(1));
    const Asm second = Asm().Get("moved").Rec(0x9D, {uint8_t(once.b.size()), 0}).Code(once).Code(note);
    GFxMovieView* v = Start(Movie({Square(3, 200)},
                                  {Frame({Place(1, 3, "box", 0, 0), Place(2, 3, "other", 0, 0), Code(note.End())}),
                                   Frame({moveTo(1, 2000, 0), moveTo(2, 2000, 0), Code(second.End())})},
                                  6));
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 21; ++i) {
        v->Advance(1.0f / 30, 0);
        EXPECT_EQ(Variable(v, "bx"), "50") << "after frame " << i + 2;
        EXPECT_EQ(Variable(v, "ox"), i % 2 ? "0" : "100") << "after frame " << i + 2;
    }
}

// Going back, each depth shows what the frame holds: the clip placed there by the same placement is kept; one the
// frame holds another character at, or the same character from a later placement, is replaced; one placed by a
// later frame goes. Going on by a goto places only what the frame holds, not what the frames between placed and
// took away. The unload code of what goes runs before the frame's code, the load code of what is placed after it.
TEST_F(Timelines, GoingBackKeepsOnlyWhatStaysFromTheSamePlacement) {
    const Bytes a = Sprite(10, {Bytes()}), b = Sprite(11, {Bytes()});
    auto placed = [](uint16_t depth, uint16_t character, const std::string& name, const std::string& tag) {
        return Place(depth, character, name, 0, 0, {On(LoadEvent, "load" + tag + ";"), On(UnloadEvent, "unload" + tag + ";")});
    };
    GFxMovieView* v = Start(Movie(
        {a, b},
        {Frame({Code(Log("f1;").Op(0x07).End()), placed(1, 10, "one", "A1"), placed(2, 10, "two", "A2"),
                placed(3, 10, "three", "A3")}),
         Frame({Code(Log("f2;").End()), Remove(2), placed(2, 11, "two", "B2"), Remove(3), placed(3, 10, "three", "A3again"),
                placed(4, 10, "four", "A4"), placed(5, 10, "five", "X5")}),
         Frame({Code(Log("f3;").End()), Remove(5)})},
        6));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Logged(v), "f1;loadA1;loadA2;loadA3;");
    v->GotoFrame(1);
    EXPECT_EQ(Logged(v), "unloadA2;unloadA3;f2;loadB2;loadA3again;loadA4;loadX5;");
    v->GotoFrame(0);
    EXPECT_EQ(Logged(v), "unloadB2;unloadA3again;unloadA4;unloadX5;f1;loadA2;loadA3;");
    const std::string back = GFxHost::DumpDisplayList(v);
    EXPECT_NE(back.find("1 sprite 10 one"), std::string::npos) << back;
    EXPECT_NE(back.find("2 sprite 10 two"), std::string::npos) << back;
    EXPECT_NE(back.find("3 sprite 10 three"), std::string::npos) << back;
    EXPECT_EQ(back.find("four"), std::string::npos) << back;
    // On from frame 1 to 3: frame 2's clip at depth 5, which frame 3 takes away, is never made.
    v->GotoFrame(2);
    EXPECT_EQ(Logged(v), "unloadA2;unloadA3;f3;loadB2;loadA3again;loadA4;");
}

// Clip events belong to clips: a shape placed with them runs none, neither its load nor its unload, while a clip
// placed with the same ones runs both.
TEST_F(Timelines, AShapePlacedWithClipEventsRunsNone) {
    auto placed = [](uint16_t depth, uint16_t character, const std::string& tag) {
        return Place(depth, character, "", 0, 0, {On(LoadEvent, "load" + tag + ";"), On(UnloadEvent, "unload" + tag + ";")});
    };
    GFxMovieView* v = Start(Movie({Square(3, 200), Sprite(4, {Bytes()})},
                                  {Frame({Code(Log("f1;").End()), placed(1, 3, "Shape"), placed(2, 4, "Clip")}),
                                   Frame({Code(Log("f2;").Op(0x07).End()), Remove(1), Remove(2)})},
                                  6));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Logged(v), "f1;loadClip;");
    v->Advance(1.0f / 30, 0);
    EXPECT_EQ(Logged(v), "unloadClip;f2;");
}

// Two frames whose code goes to each other: the chain ends after kMaxGotoChain gotos, said once, as code run away:
// the view's code is stopped for good at once; the view plays on.
TEST_F(Timelines, AChainOfGotosWithoutEndIsCutAndSaidOnce) {
    GFxMovieView* v = nullptr;
    testing::internal::CaptureStdout();
    v = Start(Movie({}, {Code(Asm().Code(Count("n")).Code(GotoAndPlay(2)).End()),
                         Code(Asm().Code(Count("n")).Code(GotoAndPlay(1)).End())},
                    6));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Variable(v, "n"), std::to_string(GFxKitInternal::kMaxGotoChain + 1));
    for (int i = 0; i < 40; ++i) v->Advance(1.0f / 30, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string said = "Flash: movie m.swf: frame 2 of _root stopped: it was reached by more than " +
                             std::to_string(GFxKitInternal::kMaxGotoChain) +
                             " gotos one after the other, the code of each frame going to another: its code is stopped for "
                             "good, as a player stops a runaway script\n";
    const size_t at = out.find(said);
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find("gotos one after the other", at + said.size()), std::string::npos) << "said once: " << out;
    // Nothing of its code ran after the chain was cut.
    EXPECT_EQ(Variable(v, "n"), std::to_string(GFxKitInternal::kMaxGotoChain + 1));
    // Its code stopped, the timeline plays on.
    const unsigned frame = CurrentFrame(v);
    v->Advance(1.0f / 30, 0);
    EXPECT_NE(CurrentFrame(v), frame);
}

// A timeline that places a shape and takes it away again, loop after loop, places it at every loop, however many it
// has made: a view may hold kMaxObjectsPerView display objects at once, not make only so many in its life.
TEST_F(Timelines, ALoopPlacesWhatItTookAwayAtEveryLoop) {
    GFxMovieView* v = Start(Movie({Square(1, 200)}, {Place(1, 1, "box"), Remove(1)}));
    ASSERT_NE(v, nullptr);
    const int loops = int(GFxKitInternal::kMaxObjectsPerView) + 100;
    for (int i = 0; i < 2 * loops; ++i) v->Advance(1.0f / 30, 0);
    ASSERT_EQ(CurrentFrame(v), 1u);
    EXPECT_NE(GFxHost::DumpDisplayList(v).find("1 shape 1 box"), std::string::npos) << GFxHost::DumpDisplayList(v);
}

// A goto back looks at every display object its timeline holds, to keep it or take it away: the code that makes it
// pays for each (2,000 squares, kept, cost it at least 2,000 units of work).
TEST_F(Timelines, AGotoBackPaysForWhatItsTimelineHolds) {
    Bytes first;
    for (uint16_t depth = 1; depth <= 2000; ++depth) Append(first, Place(depth, 1, ""));
    GFxMovieView* v =
        Start(Movie({Square(1, 200)}, {first, Code(Asm().Function("back", {}, GotoAndStop(1)).Op(0x07).End())}));
    ASSERT_NE(v, nullptr);
    v->Advance(1.0f / 30, 0);
    v->Advance(1.0f / 30, 0);
    ASSERT_EQ(CurrentFrame(v), 2u);
    EXPECT_TRUE(v->Invoke("_root.back", nullptr, nullptr, 0));
    EXPECT_EQ(CurrentFrame(v), 1u);
    EXPECT_GE(GFxHost::GetScriptWork(v).thisFrame, 2000u);
}

// Two clips whose unload code goes to the frame that takes the other away (tellTarget("/") { gotoAndStop(n) }, as the
// tools write it: no call, so the calls' depth does not bound it): each goto runs inside the unload code the one
// before it ran, so they nest; past kMaxGotoNesting the goto is not made, said once, as code run away, and the view
// goes on (without the bound the nesting overflows the host's stack).
TEST_F(Timelines, GotosInUnloadCodeNestOnlySoDeep) {
    auto goingTo = [](int frame) {
        ClipAction a;
        a.events.unload = true;
        a.code = Asm().Code(Count("_root.n")).Rec(0x8B, ActionCode::Bytes("/")).Code(GotoAndStop(frame)).Rec(0x8B, ActionCode::Bytes("")).End();
        return a;
    };
    testing::internal::CaptureStdout();
    GFxMovieView* v = Start(Movie({Sprite(2, {Bytes()})},
                                  {Frame({Code(Asm().Op(0x07).End()), Place(1, 2, "a", 0, 0, {goingTo(1)})}),
                                   Frame({Remove(1), Place(2, 2, "b", 0, 0, {goingTo(2)})})},
                                  6));
    ASSERT_NE(v, nullptr);
    v->GotoFrame(1);
    v->Advance(1.0f / 30, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Variable(v, "n"), std::to_string(GFxKitInternal::kMaxGotoNesting));
    const std::string said = "gotos nested more than " + std::to_string(GFxKitInternal::kMaxGotoNesting) +
                             " deep in the unload code of what gotos took away: its code is stopped for good, as a "
                             "player stops a runaway script\n";
    const size_t at = out.find(said);
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find("gotos nested", at + said.size()), std::string::npos) << "said once: " << out;
}

// A frame label is found whatever the case it is asked in, in every version ("frame labels and symbol linkage IDs
// are not case sensitive", the language's own notes on Flash Player 7's names): by GoToLabel (gotoAndStop of a
// constant label), by GotoFrame2 of a text, by a clip's gotoAndStop, by Call; in SWF 6, whose texts are UTF-8, a
// letter beyond ASCII too. A label no case of which is there goes nowhere.
TEST_F(Timelines, AFrameLabelIsFoundWhateverTheCaseItIsAskedIn) {
    const struct {
        uint8_t version;
        std::string label, asked;
        bool found;
    } labels[] = {{5, "End", "eND", true},
                  {6, "Fin\xC3\x89", "FIN\xC3\xA9", true},
                  {7, "End", "end", true},
                  {8, "theEnd", "THEEND", true},
                  {8, "End", "Ending", false}};
    const struct {
        const char* what;
        Asm (*go)(const std::string& label);
        bool goes;  // Call runs the frame's code where the timeline stands
    } forms[] = {
        {"GoToLabel", [](const std::string& l) { return Asm().Rec(0x8C, ActionCode::Bytes(l)).Op(0x07); }, true},
        {"GotoFrame2", [](const std::string& l) { return Asm().Str(l).Rec(0x9F, {0}); }, true},
        {"gotoAndStop", [](const std::string& l) { return Method(Asm().Get("_root"), "gotoAndStop", 1, Asm().Str(l)).Op(0x17); }, true},
        {"Call", [](const std::string& l) { return Asm().Str(l).Rec(0x9E, {}).Op(0x07); }, false},
    };
    for (const auto& l : labels) {
        for (const auto& form : forms) {
            const std::string what = std::string(form.what) + " of " + l.asked + " in SWF " + std::to_string(l.version);
            const Bytes label = Tag(43, ActionCode::Bytes(l.label));
            opener_->files["m.swf"] = Movie({}, {Code(form.go(l.asked).End()), Code(Log("two;").End()),
                                                 Frame({label, Code(Log("end;").Op(0x07).End())})},
                                            l.version);
            GFxMovieDef* def = Load("m.swf");
            ASSERT_NE(def, nullptr) << what;
            GFxMovieView* v = View(def);
            v->SetVariable("log", GFxValue(""));
            v->Advance(0, 0);
            EXPECT_EQ(Logged(v), l.found ? "end;" : "") << what;
            EXPECT_EQ(CurrentFrame(v), l.found && form.goes ? 3u : 1u) << what;
            Drop(v);
        }
    }
}

// GotoFrame2's frame given as text may name the timeline it goes on before a colon ("/MovieClip:3 or
// /MovieClip:FrameLabel", the format says), in either path syntax: that clip goes, not the timeline the code runs
// on, and its frame's code runs; a clip that is not there goes nowhere.
TEST_F(Timelines, AGotoFrame2TextNamesTheTimelineBeforeItsColon) {
    const Bytes kid = Sprite(2, {Code(Asm().Op(0x07).End()), Frame({Tag(43, ActionCode::Bytes("lbl")), Code(Log("kid2;").End())})});
    const struct {
        const char* path;
        unsigned kidFrame;
    } cases[] = {{"/kid:lbl", 2}, {"kid:2", 2}, {"_root.kid:LBL", 2}, {"/kid:", 1}, {"/nobody:2", 1}};
    for (const auto& c : cases) {
        GFxMovieView* v = Start(Movie({kid}, {Frame({Place(1, 2, "kid")}),
                                              Code(Asm().Str(c.path).Rec(0x9F, {0}).Op(0x07).End())}));
        ASSERT_NE(v, nullptr) << c.path;
        Logged(v);
        v->Advance(1.0f / 30, 0);
        EXPECT_EQ(CurrentFrame(v, "_root.kid"), c.kidFrame) << c.path;
        EXPECT_EQ(Logged(v), c.kidFrame == 2 ? "kid2;" : "") << c.path;
        EXPECT_EQ(CurrentFrame(v), 2u) << c.path << ": the root stays";
        Drop(v);
    }
}

}  // namespace
