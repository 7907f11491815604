// The Flash kit stand-in runs the functions and frame code of its movies.
#include <cmath>
#include <cstring>

#include "StandIns/FlashKit/Tests/ActionCode.h"
#include "StandIns/FlashKit/Tests/KitFixture.h"
#include "FlashKit/ActionScript.h"
#include "FlashKit/GFxViewImpl.h"

namespace {

// A panel per player (name, score field, a meter), functions on the root and one in the panel's timeline.
const char* kScores = R"(
file scores.swf
compressed no
font 1 _sans
shape 2 rect 0 0 100 10 fill #ffffff
field 3 0 0 200 30 font 1 var score text "0"
field 4 0 40 200 30 font 1
sprite 5
  place 1 3 name score
  place 2 4 name label
  place 3 2 name meter
  stop
  function describe(what)
    return what + " of " + this._name
  end
  frame
  label lit
  frame
end
place 1 5 name player0 at 10 10
place 2 5 name player1 at 300 10
function setPlayerTotalScore(player, total)
  var panel = _root["player" + player]
  set panel.score = total
  set best = total
  if total >= 1000
    panel.gotoAndStop("lit")
  endif
  return panel.score
end
function setMeter(player, percent)
  var v = percent
  if v > 100
    set v = 100
  else
    if v < 0
      set v = 0
    endif
  endif
  set _root["player" + player].meter._xscale = v
  return v
end
function setPlayerVisible(player, on)
  set _root["player" + player]._visible = on
end
function setLabel(player, text)
  set _root["player" + player].label.text = "<" + text + ">"
  set lastLabel = text
end
function count(n)
  var i = 0
  var sum = 0
  while i < n
    set i = i + 1
    set sum = sum + i
  endwhile
  return sum
end
function joinNames()
  var text = ""
  var i = 0
  while i < names.length
    set text = text + names[i] + "\n"
    set i = i + 1
  endwhile
  return text
end
function isUp()
  return best == 10
end
stop
frame
action set reached = "second"
frame
)";

GFxValue Call(GFxMovieView* v, const char* path, std::vector<GFxValue> args) {
    GFxValue result;
    v->Invoke(path, &result, args.empty() ? nullptr : args.data(), UInt(args.size()));
    return result;
}

std::string Text(GFxMovieView* v, const std::string& path) {
    std::string t;
    GFxHost::GetFieldText(v, path, &t);
    return t;
}

using namespace ActionCode;

class ActionScript : public KitTest {};

TEST_F(ActionScript, FunctionsTheMovieDefinesAnswerTheProgramsCalls) {
    AddMovie("scores.swf", kScores);
    GFxMovieView* v = View(Load("scores.swf"));
    v->Advance(0, 0);
    // A number into a bound field through a computed clip path; the function's value comes back.
    EXPECT_EQ(Typed(Call(v, "_root.setPlayerTotalScore", {GFxValue(1.0), GFxValue(250.0)})), "number 250");
    EXPECT_EQ(Text(v, "_root.player1.score"), "250");
    EXPECT_EQ(Text(v, "_root.player0.score"), "0");
    unsigned frame = 0;
    bool playing = true;
    ASSERT_TRUE(GFxHost::GetClipState(v, "_root.player1", &frame, &playing));
    EXPECT_EQ(frame, 1u);
    Call(v, "_root.setPlayerTotalScore", {GFxValue(1.0), GFxValue(1500.0)});
    ASSERT_TRUE(GFxHost::GetClipState(v, "_root.player1", &frame, &playing));
    EXPECT_EQ(frame, 2u) << "the clip went to its label";
    EXPECT_FALSE(playing);
    // Properties of nested clips, with branches.
    GFxValue xs;
    for (double pct : {50.0, 180.0, -5.0}) {
        Call(v, "_root.setMeter", {GFxValue(0.0), GFxValue(pct)});
        ASSERT_TRUE(v->GetVariable(&xs, "_root.player0.meter._xscale"));
        EXPECT_NEAR(xs.GetNumber(), std::min(100.0, std::max(0.0, pct)), 0.01) << pct;
    }
    Call(v, "_root.setPlayerVisible", {GFxValue(1.0), GFxValue(false)});
    GFxValue visible;
    ASSERT_TRUE(v->GetVariable(&visible, "_root.player1._visible"));
    EXPECT_FALSE(visible.GetBool());
    // A text field's text, joined from strings; the caller's string is copied before the call returns.
    {
        std::string name = "P1";
        Call(v, "_root.setLabel", {GFxValue(0.0), GFxValue(name.c_str())});
        name = "xx";
    }
    EXPECT_EQ(Text(v, "_root.player0.label"), "<P1>");
    std::string last;
    ASSERT_TRUE(GFxHost::GetVariableText(v, "lastLabel", &last));
    EXPECT_EQ(last, "P1");
    EXPECT_EQ(Typed(Call(v, "_root.count", {GFxValue(100.0)})), "number 5050");
    // A function of a sprite's timeline, called by its path, sees the clip as this.
    EXPECT_EQ(Typed(Call(v, "_root.player1.describe", {GFxValue("score")})), "string score of player1");
    // An array the program set, read by the movie.
    const char* names[] = {"Ann", "Bo"};
    ASSERT_TRUE(v->SetVariableArray(GFxMovieView::SA_String, "_root.names", 0, names, 2));
    EXPECT_EQ(Typed(Call(v, "_root.joinNames", {})), "string Ann\nBo\n");
    // A timeline variable a function set.
    std::string best;
    ASSERT_TRUE(GFxHost::GetVariableText(v, "best", &best));
    EXPECT_EQ(best, "1500");
}

TEST_F(ActionScript, TheMoviesAnswerGoesBeforeTheHostScriptsAndFrameCodeRunsWhenReached) {
    AddMovie("scores.swf", kScores);
    GFxMovieView* v = View(Load("scores.swf"));
    v->Advance(0, 0);
    GFxHost::SetInvokeReturn("scores.swf", "isUp", GFxHost::Value::Bool(true));
    GFxHost::SetInvokeReturn("scores.swf", "notInTheMovie", GFxHost::Value::Num(4));
    EXPECT_EQ(Typed(Call(v, "_root.isUp", {})), "boolean false");
    Call(v, "_root.setPlayerTotalScore", {GFxValue(0.0), GFxValue(10.0)});
    EXPECT_EQ(Typed(Call(v, "_root.isUp", {})), "boolean true");
    EXPECT_EQ(Typed(Call(v, "_root.notInTheMovie", {})), "number 4");
    std::string reached;
    EXPECT_FALSE(GFxHost::GetVariableText(v, "reached", &reached));
    v->GotoFrame(1);
    ASSERT_TRUE(GFxHost::GetVariableText(v, "reached", &reached));
    EXPECT_EQ(reached, "second");
}

// Texts drawn are printed once per movie and text when asked (TAVIMO_TRACE_TEXTS), and never otherwise.
TEST_F(ActionScript, TextsDrawnArePrintedOnlyWhenAsked) {
    AddMovie("scores.swf", kScores);
    GFxMovieView* v = View(Load("scores.swf"));
    v->Advance(0, 0);
    for (bool asked : {false, true}) {
        GFxHost::SetTraceTexts(asked);
        testing::internal::CaptureStdout();
        Call(v, "_root.setLabel", {GFxValue(1.0), GFxValue(asked ? "GO" : "WAIT")});
        v->Display();
        v->Display();
        std::string out = testing::internal::GetCapturedStdout();
        size_t at = out.find("Flash: movie scores.swf shows \"<GO>\"\n");
        if (asked) {
            EXPECT_NE(at, std::string::npos) << out;
            EXPECT_EQ(out.find("<GO>", at + 40), std::string::npos) << "printed once: " << out;
            EXPECT_NE(out.find("Flash: movie scores.swf shows \"0\"\n"), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("shows"), std::string::npos) << out;
        }
    }
    GFxHost::SetTraceTexts(false);
}

// Values convert as the player's rules say (the movie's version 8).
TEST_F(ActionScript, ValuesConvertAsThePlayerDoes) {
    AddMovie("ops.swf", R"(
compressed no
function add(a, b)
  return a + b
end
function sub(a, b)
  return a - b
end
function less(a, b)
  return a < b
end
function same(a, b)
  return a == b
end
function text(a)
  return "" + a
end
function truth(a)
  if a
    return "yes"
  endif
  return "no"
end
function whole(a)
  return int(a) % 7
end
frame
)");
    GFxMovieView* v = View(Load("ops.swf"));
    v->Advance(0, 0);
    struct Case {
        const char* fn;
        std::vector<GFxValue> args;
        const char* want;
    };
    const Case cases[] = {
        {"add", {GFxValue(1.0), GFxValue(2.0)}, "number 3"},
        {"add", {GFxValue("1"), GFxValue(2.0)}, "string 12"},
        {"add", {GFxValue(true), GFxValue(1.0)}, "number 2"},
        {"add", {GFxValue(), GFxValue(1.0)}, "number NaN"},
        {"sub", {GFxValue("10"), GFxValue(" 4 ")}, "number 6"},
        {"sub", {GFxValue("ten"), GFxValue(4.0)}, "number NaN"},
        {"less", {GFxValue("10"), GFxValue("9")}, "boolean true"},
        {"less", {GFxValue(10.0), GFxValue("9")}, "boolean false"},
        {"less", {GFxValue(), GFxValue(1.0)}, "undefined"},
        {"same", {GFxValue("5"), GFxValue(5.0)}, "boolean true"},
        {"same", {GFxValue(GFxValue::VT_Null), GFxValue()}, "boolean true"},
        {"same", {GFxValue(0.0), GFxValue()}, "boolean false"},
        {"text", {GFxValue(0.1 + 0.2)}, "string 0.3"},
        {"text", {GFxValue(1e21)}, "string 1e+21"},
        {"text", {GFxValue(-0.0000001)}, "string -1e-7"},
        {"text", {GFxValue(1.0 / 0.0)}, "string Infinity"},
        {"text", {GFxValue()}, "string undefined"},
        {"text", {GFxValue(false)}, "string false"},
        {"truth", {GFxValue("")}, "string no"},
        {"truth", {GFxValue("0")}, "string yes"},
        {"truth", {GFxValue(std::nan(""))}, "string no"},
        {"whole", {GFxValue(-9.9)}, "number -2"},
    };
    for (const Case& c : cases) {
        GFxValue r;
        v->Invoke((std::string("_root.") + c.fn).c_str(), &r, c.args.data(), UInt(c.args.size()));
        EXPECT_EQ(Typed(r), c.want) << c.fn;
    }
}

// A function that never ends is stopped at its movie's script limit, and a recursion without end at the depth of
// its calls, the movie named: each view's code is stopped for good, its calls answer undefined.
TEST_F(ActionScript, AFunctionThatLoopsForeverIsStopped) {
    AddMovie("forever.swf", R"(
compressed no
function spin(n)
  var i = 0
  while true
    set i = i + 1
  endwhile
  return i
end
function again(n)
  return again(n + 1)
end
function ok()
  return "ok"
end
frame
)");
    GFxMovieDef* def = Load("forever.swf");
    GFxMovieView* spinning = View(def);
    GFxMovieView* recursing = View(def);
    spinning->Advance(0, 0);
    recursing->Advance(0, 0);
    testing::internal::CaptureStdout();
    GFxValue r(1.0);
    EXPECT_TRUE(spinning->Invoke("_root.spin", &r, nullptr, 0));
    EXPECT_TRUE(r.IsUndefined());
    GFxValue zero(0.0);
    EXPECT_TRUE(recursing->Invoke("_root.again", &r, &zero, 1));
    EXPECT_TRUE(r.IsUndefined());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Flash: movie forever.swf: spin stopped: it ran past its movie's script limit of " +
                       std::to_string(GFxKitInternal::kDefaultScriptTimeout * GFxKitInternal::kScriptUnitsPerSecond) +
                       " units of work (15 s): its code is stopped for good"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Flash: movie forever.swf: again stopped: calls nested more than 256 deep, a recursion without end: "
                       "its code is stopped for good"),
              std::string::npos)
        << out;
    for (GFxMovieView* v : {spinning, recursing}) {
        v->Advance(1.0f / 60, 0);
        EXPECT_EQ(Typed(Call(v, "_root.ok", {})), "undefined");
    }
}

// swfmake refuses function text it cannot read, naming the line.
TEST_F(ActionScript, SwfmakeNamesTheLineOfAFunctionItCannotRead) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"frame\nfunction f(a\nend\n", "line 2: function needs '(<param>, ...)'"},
        {"function f()\n  return 1\n", "a function has no end"},
        {"function f()\n  endif\nend\n", "line 2: endif without if"},
        {"function f()\n  if true\nend\n", "line 3: an if or while has no end"},
        {"function f()\n  set g() = 1\nend\n", "line 2: set needs a variable or a member to set"},
        {"function f()\n  return \"open\nend\n", "line 2: a string has no closing quote"},
        {"function f()\n  return 1 +\nend\n", "line 2: an expression is missing"},
        {"action if true\n", "a frame action is one plain statement"},
        {"class 9\nend\n", "line 1: class needs <id> <name> [extends <base>]"},
        {"class 9 A\n  function f()\n  end\n", "a class has no end"},
        {"class 9 A\n  set x = 1\nend\n", "line 2: a class holds functions and static values"},
        {"class 9 A\n  function f()\n    return 1 +\n  end\nend\n", "line 3: an expression is missing"},
        {"sprite 5\nclass 9 A\nend\nend\n", "line 2: a class inside a sprite"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string path, error;
        EXPECT_FALSE(SwfMake::Build(c.text, &bytes, &path, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

// swfmake writes classes as the usual tools do (an exported sprite and its init code): a constructor, methods on
// the prototype, statics, a subclass whose constructor and method call its base class's through super, and a
// subclass without a constructor of its own; frame code makes them with new.
TEST_F(ActionScript, SwfmakeWritesClassesTheFramesCodeMakes) {
    AddMovie("classes.swf", R"(
class 20 Meter
  function Meter(label)
    set this.label = label
    set Meter.made = Meter.made + 1
  end
  function show(value)
    return this.label + " " + this.format(value)
  end
  function format(value)
    return value + "%"
  end
  static made = 0
  static function describe()
    return "meters: " + Meter.made
  end
end
class 21 Level extends Meter
  function Level(label, max)
    super(label + ":")
    set this.max = max
  end
  function format(value)
    return super.format(int(value * 100 / this.max))
  end
end
class 22 Plain extends Level
end
function make()
  var a = new Meter("music")
  var b = new Level("voices", 50)
  var c = new Plain("effects", 10)
  return a.show(40) + ", " + b.show(20) + ", " + c.show(5) + ", " + Meter.describe() + ", " + (b.max == 50)
end
frame
)");
    GFxMovieView* v = View(Load("classes.swf"));
    v->Advance(0, 0);
    // Plain has no constructor of its own: Level's is called with no arguments (its label "undefined:", its max
    // undefined, so int(NaN) is 0).
    EXPECT_EQ(Typed(Call(v, "_root.make", {})), "string music 40%, voices: 40%, undefined: 0%, meters: 3, true");
}

// ---- Bytecode as other tools write it -----------------------------------------------------------------

// DefineFunction with a constant pool, registers, jumps, the numbered properties, pushes of every kind and
// actions no version of the format defines (counted, skipped).
TEST_F(ActionScript, RunsBytecodeOfTheFormatsEveryKind) {
    std::vector<uint8_t> body;
    // r1 = arg; box._x = r1 * 2.5 (float) ; if (r1 > 3) return pool[1] + r1 else return (double 0.5) + true
    Append(body, Record(0x96, {0, 'n', 0}));
    body.push_back(0x1C);                       // GetVariable n
    Append(body, Record(0x87, {1}));            // StoreRegister 1
    body.push_back(0x17);
    Append(body, Record(0x96, {0, 'b', 'o', 'x', 0, 7, 0, 0, 0, 0, 4, 1, 1, 0x00, 0x00, 0x20, 0x40}));  // "box", 0 (_x), r1, 2.5f
    body.push_back(0x0C);                       // Multiply
    body.push_back(0x23);                       // SetProperty
    Append(body, Record(0x96, {4, 1, 7, 3, 0, 0, 0}));
    body.push_back(0x67);                       // Greater
    body.push_back(0x12);                       // Not
    std::vector<uint8_t> thenPart;
    Append(thenPart, Record(0x96, {4, 1, 8, 1}));
    thenPart.push_back(0x47);
    thenPart.push_back(0x3E);
    std::vector<uint8_t> elsePart;
    elsePart.push_back(0x70);                   // no action: skipped, counted
    Append(elsePart, Record(0x96, {6, 0x00, 0x00, 0xE0, 0x3F, 0, 0, 0, 0, 5, 1}));  // 0.5, true
    elsePart.push_back(0x47);
    elsePart.push_back(0x3E);
    Append(body, Record(0x9D, {uint8_t(thenPart.size()), 0}));
    Append(body, thenPart);
    Append(body, elsePart);
    std::vector<uint8_t> code;
    Append(code, Record(0x88, {2, 0, 'x', 0, ' ', 'p', 't', 's', 0}));  // pool: "x", " pts"
    std::vector<uint8_t> def = Bytes("score");
    Append(def, {1, 0});
    Append(def, Bytes("n"));
    Append(def, {uint8_t(body.size()), uint8_t(body.size() >> 8)});
    Append(code, Record(0x9B, def));
    Append(code, body);
    code.push_back(0x71);                       // no action: skipped, counted
    Append(code, Record(0x96, {0, 'r', 0, 0, 'a', 0}));
    code.push_back(0x1D);                       // r = "a"
    code.push_back(0);
    opener_->files["code.swf"] = MovieWithCode(code);
    GFxMovieView* v = View(Load("code.swf"));
    ASSERT_NE(v, nullptr);
    v->Advance(0, 0);
    EXPECT_EQ(GFxHost::SkippedActions(v), 2u);
    std::string r;
    ASSERT_TRUE(GFxHost::GetVariableText(v, "r", &r));
    EXPECT_EQ(r, "a");
    EXPECT_EQ(Typed(Call(v, "_root.score", {GFxValue(4.0)})), "string 4 pts");
    GFxValue x;
    ASSERT_TRUE(v->GetVariable(&x, "_root.box._x"));
    EXPECT_FLOAT_EQ(float(x.GetNumber()), 10.0f);
    EXPECT_EQ(Typed(Call(v, "_root.score", {GFxValue(1.0)})), "number 1.5");
}

// Paths in the slash syntax of SWF 4 (still read by later versions): "/" the root, "name/" a child, ":" before a
// variable, "../" the parent, from the timeline the code runs on (tellTarget's too) or from a clip the path reached.
TEST_F(ActionScript, SlashPathsReachTheParent) {
    using ActionCode::Asm;
    const auto tell = [](const std::string& target) { return Asm().Rec(0x8B, ActionCode::Bytes(target)); };
    // v = "R"; /box:w = "W"; tellTarget("/box") { /:r = ../:v + ..:v + /box/..:v + ../box:w; ../:s = "S";
    // tellTarget("../") { t = "T" } }
    const Asm code = Asm().Set("v", Asm().Str("R")).Set("/box:w", Asm().Str("W"))
                         .Code(tell("/box"))
                         .Set("/:r", Asm().Get("../:v").Get("..:v").Op(0x47).Get("/box/..:v").Op(0x47).Get("../box:w").Op(0x47))
                         .Set("../:s", Asm().Str("S"))
                         .Code(tell("../"))
                         .Set("t", Asm().Str("T"))
                         .Code(tell(""));
    for (uint8_t version : {4, 8}) {
        const std::string name = "slash" + std::to_string(version) + ".swf";
        opener_->files[name] = ActionCode::MovieWithCode(code.End(), 1, version);
        GFxMovieView* v = View(Load(name));
        ASSERT_NE(v, nullptr);
        v->Advance(0, 0);
        for (const auto& want : {std::make_pair("r", "RRRW"), std::make_pair("s", "S"), std::make_pair("t", "T")}) {
            std::string text;
            EXPECT_TRUE(GFxHost::GetVariableText(v, want.first, &text)) << int(version) << " " << want.first;
            EXPECT_EQ(text, want.second) << int(version) << " " << want.first;
        }
    }
}

// tellTarget of an expression (SetTarget2) to an empty target goes back to the timeline the code runs on, as
// SetTarget's empty target does: the code after it sets the root's variables again.
TEST_F(ActionScript, AnEmptyTargetGoesBackToTheCodesOwnTimeline) {
    using ActionCode::Asm;
    const auto tell = [](const Asm& target) { return Asm().Code(target).Op(0x20); };
    const Asm inBox = Asm().Set("v", Asm().Int(1));
    const struct {
        const char* what;
        Asm code;
    } cases[] = {
        {"tellTarget(\"box\") then tellTarget(\"\")", tell(Asm().Str("box")).Code(inBox).Code(tell(Asm().Str("")))},
        {"a target held in a variable", Asm().Set("t", Asm().Str("")).Code(tell(Asm().Str("box"))).Code(inBox).Code(tell(Asm().Get("/:t")))},
        {"SetTarget's own empty target", tell(Asm().Str("box")).Code(inBox).Rec(0x8B, ActionCode::Bytes(""))},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "target" + std::to_string(++n) + ".swf";
        opener_->files[name] = ActionCode::MovieWithCode(Asm(c.code).Set("r", Asm().Get("box.v")).End());
        GFxMovieView* v = View(Load(name));
        ASSERT_NE(v, nullptr);
        v->Advance(0, 0);
        GFxValue r;
        v->GetVariable(&r, "_root.r");
        EXPECT_EQ(Typed(r), "number 1") << c.what;
    }
}

// call() (SWF 4's Call) runs the code of a frame, named by its label or its number from 1 and after "target:" for
// another clip's, on that clip's timeline, then goes on after the call; a frame that is not there runs nothing.
TEST_F(ActionScript, CallRunsAFramesCodeAndGoesOn) {
    using ActionCode::Asm;
    using ActionCode::Tag;
    const auto add = [](const std::string& s) { return Asm().Set("/:r", Asm().Get("/:r").Str(s).Op(0x47)); };
    const auto call = [](const std::string& frame) { return Asm().Str(frame).Rec(0x9E, {}); };
    const auto label = [](const std::string& name) { return Tag(43, ActionCode::Bytes(name)); };
    // Sprite 2 ("box"): stops in frame 1; frame 2, labelled "inner", sets its own w and adds "i" to the root's r.
    std::vector<uint8_t> sprite = {2, 0, 2, 0};
    ActionCode::Append(sprite, Tag(12, Asm().Op(0x07).End()));
    ActionCode::Append(sprite, Tag(1, {}));
    ActionCode::Append(sprite, label("inner"));
    ActionCode::Append(sprite, Tag(12, Asm().Set("w", Asm().Str("W")).Code(add("i")).End()));
    ActionCode::Append(sprite, Tag(1, {}));
    ActionCode::Append(sprite, Tag(0, {}));
    // The root stops in frame 1, after calls to its frame "sub" (two blocks), its frame 3, the box's frame
    // "inner" by label and by number, and frames that are not there.
    const Asm first = Asm().Op(0x07).Set("r", Asm().Str("a")).Code(call("sub")).Code(add("c")).Code(call("3"))
                          .Code(call("box:inner")).Code(call("/box:2")).Code(call("nothing")).Code(call("9"))
                          .Code(call("box:9")).Code(call("nobody:1")).Code(add("e"));
    std::vector<uint8_t> swf = {'F', 'W', 'S', 6, 0, 0, 0, 0, 0x00, 0x00, 30, 3, 0};
    ActionCode::Append(swf, Tag(39, sprite));
    ActionCode::Append(swf, Tag(26, {0x22, 1, 0, 2, 0, 'b', 'o', 'x', 0}));
    ActionCode::Append(swf, Tag(12, first.End()));
    ActionCode::Append(swf, Tag(1, {}));
    ActionCode::Append(swf, label("sub"));
    ActionCode::Append(swf, Tag(12, add("b").End()));
    ActionCode::Append(swf, Tag(12, add("B").End()));
    ActionCode::Append(swf, Tag(1, {}));
    ActionCode::Append(swf, Tag(12, add("3").End()));
    ActionCode::Append(swf, Tag(1, {}));
    ActionCode::Append(swf, Tag(0, {}));
    for (int k = 0; k < 4; ++k) swf[4 + size_t(k)] = uint8_t(swf.size() >> (8 * k));
    opener_->files["call.swf"] = swf;
    GFxMovieView* v = View(Load("call.swf"));
    ASSERT_NE(v, nullptr);
    v->Advance(0, 0);
    std::string text;
    EXPECT_TRUE(GFxHost::GetVariableText(v, "r", &text));
    EXPECT_EQ(text, "abBc3iie");
    EXPECT_TRUE(GFxHost::GetVariableText(v, "box.w", &text));
    EXPECT_EQ(text, "W");
    // The calls moved no timeline.
    GFxValue frame;
    v->GetVariable(&frame, "_root._currentframe");
    EXPECT_EQ(Typed(frame), "number 1");
    v->GetVariable(&frame, "_root.box._currentframe");
    EXPECT_EQ(Typed(frame), "number 1");
}

// _xscale, _yscale and _rotation read back as the code set them (a rotation between -180 and 180), a mirror
// included: a negative scale reads negative, so that `_xscale *= -1` turns a clip and turns it back, and a rotation
// or a width set keeps the mirror. A clip the timeline placed mirrored reads a negative _xscale.
TEST_F(ActionScript, ScalesAndRotationReadBackAsTheCodeSetThem) {
    AddMovie("mirror.swf", R"(
compressed no
shape 2 rect 0 0 100 10 fill #ffffff
sprite 5
  place 1 2 name sq
end
place 1 5 name box at 10 10
place 2 5 name placed at 200 10 scale -1 1
function turn()
  set box._xscale = box._xscale * -1
  return box._xscale + " " + box.getBounds(_root).xMin + ".." + box.getBounds(_root).xMax
end
function set(property, value)
  set box[property] = value
  return box._xscale + " " + box._yscale + " " + box._rotation
end
function width(value)
  set box._width = value
  return box._xscale + " " + box._width
end
function placedScale()
  return placed._xscale + " " + placed._rotation
end
frame
)");
    GFxMovieView* v = View(Load("mirror.swf"));
    ASSERT_NE(v, nullptr);
    v->Advance(0, 0);
    const struct {
        const char* function;
        std::vector<GFxValue> args;
        const char* want;
    } steps[] = {
        {"turn", {}, "string -100 -90..10"},
        {"turn", {}, "string 100 10..110"},
        {"turn", {}, "string -100 -90..10"},
        {"width", {GFxValue(50.0)}, "string -50 50"},
        {"set", {GFxValue("_xscale"), GFxValue(-100.0)}, "string -100 100 0"},
        {"set", {GFxValue("_rotation"), GFxValue(90.0)}, "string -100 100 90"},
        {"set", {GFxValue("_rotation"), GFxValue(270.0)}, "string -100 100 -90"},
        {"set", {GFxValue("_rotation"), GFxValue(-190.0)}, "string -100 100 170"},
        {"set", {GFxValue("_yscale"), GFxValue(-50.0)}, "string -100 -50 170"},
        {"placedScale", {}, "string -100 0"},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(Typed(Call(v, (std::string("_root.") + step.function).c_str(), step.args)), step.want) << step.function;
    }
}

// Frame code that pushes without end is stopped at the stack's limit, long before the budget.
TEST_F(ActionScript, CodeThatOnlyPushesIsStoppedAtTheStacksLimit) {
    std::vector<uint8_t> code = Record(0x96, std::vector<uint8_t>(1000, 3));  // 1000 times undefined
    Append(code, Record(0x99, {0, 0}));
    const int16_t back = int16_t(-int(code.size()));
    code[code.size() - 2] = uint8_t(back);
    code[code.size() - 1] = uint8_t(uint16_t(back) >> 8);
    code.push_back(0);
    opener_->files["pushes.swf"] = MovieWithCode(code);
    GFxMovieView* v = View(Load("pushes.swf"));
    testing::internal::CaptureStdout();
    v->Advance(0, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Flash: movie pushes.swf: frame 1 of _root stopped: its stack holds more than 4096 values"),
              std::string::npos) << out;
}

// Bytecode that jumps out of its block or pushes past its record ends the block without harm.
TEST_F(ActionScript, DamagedCodeEndsItsBlock) {
    const std::vector<std::vector<uint8_t>> codes = {
        Record(0x99, {0x00, 0x80}),                  // jump far before the start
        Record(0x99, {0xF0, 0x7F}),                  // and past the end
        {0x96, 0x40, 0x00, 0x00},                    // a record longer than the code
        Record(0x96, {0, 'x'}),                      // a string without its end
        Record(0x96, {9, 200, 0}),                   // a constant never defined
        Record(0x9B, {'f', 0, 1, 0, 'a', 0, 0xFF, 0xFF}),  // a body longer than the code
        {0x3D, 0x3D, 0x52, 0x4F, 0x4E, 0x23, 0x22, 0x3E},   // pops of an empty stack
    };
    for (const std::vector<uint8_t>& c : codes) {
        std::vector<uint8_t> code = c;
        code.push_back(0);
        opener_->files["bad.swf"] = MovieWithCode(code);
        GFxMovieDef* def = Load("bad.swf");
        ASSERT_NE(def, nullptr);
        GFxMovieView* v = View(def);
        v->Advance(0, 0);
        v->Advance(1.0f, 0);
        Drop(v);
    }
}

}  // namespace

// A clip's variables read and set as its members (GetMember, SetMember) are its table's, as by their paths: made by
// the first set, changed by the next, read back; a name its table does not hold is still a child or a property of
// the clip. Texts of any length are pushed whole, the ending zero found past the first bytes too.
TEST_F(ActionScript, AClipsVariablesReadAndSetAsMembers) {
    using ActionCode::Asm;
    const std::string longText(45, 'q');
    const auto setMember = [](const std::string& owner, const std::string& name, const Asm& value) {
        return Asm().Get(owner).Str(name).Code(value).Op(0x4F);
    };
    const auto getMember = [](const std::string& owner, const std::string& name) {
        return Asm().Get(owner).Str(name).Op(0x4E);
    };
    const Asm code = Asm()
                         .Code(setMember("box", "v", Asm().Int(1)))
                         .Code(setMember("box", "v", Asm().Code(getMember("box", "v")).Int(2).Op(0x47)))
                         .Code(setMember("box", "other", Asm().Str(longText)))
                         .Set("r", getMember("box", "v"))
                         .Set("path", Asm().Get("box.v"))
                         .Set("long", getMember("box", "other"))
                         .Set("missing", Asm().Code(getMember("box", "none")).Op(0x44))
                         .Set("child", Asm().Code(getMember("_root", "box")).Op(0x44))
                         .Code(setMember("box", "_x", Asm().Int(7)))
                         .Set("x", getMember("box", "_x"));
    opener_->files["members.swf"] = ActionCode::MovieWithCode(code.End());
    GFxMovieView* v = View(Load("members.swf"));
    ASSERT_NE(v, nullptr);
    v->Advance(0, 0);
    const std::pair<const char*, std::string> want[] = {{"r", "3"},           {"path", "3"},   {"long", longText},
                                                        {"missing", "undefined"}, {"child", "movieclip"}, {"x", "7"}};
    for (const auto& w : want) {
        std::string text;
        EXPECT_TRUE(GFxHost::GetVariableText(v, w.first, &text)) << w.first;
        EXPECT_EQ(text, w.second) << w.first;
    }
}

// A member read again and again is the one of that name, whichever was read, set or deleted in between: two
// variables of a clip's table read in turn, one deleted and read again (undefined), made again, and an object's.
TEST_F(ActionScript, AMemberReadAgainIsTheOneOfItsName) {
    using ActionCode::Asm;
    const auto setMember = [](const std::string& owner, const std::string& name, const Asm& value) {
        return Asm().Get(owner).Str(name).Code(value).Op(0x4F);
    };
    const auto getMember = [](const std::string& owner, const std::string& name) {
        return Asm().Get(owner).Str(name).Op(0x4E);
    };
    const auto deleteMember = [](const std::string& owner, const std::string& name) {
        return Asm().Get(owner).Str(name).Op(0x3A).Op(0x17);
    };
    const Asm code = Asm()
                         .Code(setMember("box", "t", Asm().Int(1)))
                         .Code(setMember("box", "u", Asm().Int(2)))
                         .Set("t1", getMember("box", "t"))
                         .Set("u1", getMember("box", "u"))
                         .Set("t2", getMember("box", "t"))
                         .Code(deleteMember("box", "t"))
                         .Set("gone", Asm().Code(getMember("box", "t")).Op(0x44))
                         .Set("u2", getMember("box", "u"))
                         .Code(setMember("box", "t", Asm().Int(5)))
                         .Set("t3", getMember("box", "t"))
                         .Set("o", Asm().Int(0).Op(0x43))
                         .Code(setMember("o", "a", Asm().Int(8)))
                         .Set("a1", getMember("o", "a"))
                         .Code(deleteMember("o", "a"))
                         .Set("a2", Asm().Code(getMember("o", "a")).Op(0x44));
    opener_->files["again.swf"] = ActionCode::MovieWithCode(code.End());
    GFxMovieView* v = View(Load("again.swf"));
    ASSERT_NE(v, nullptr);
    v->Advance(0, 0);
    const std::pair<const char*, const char*> want[] = {{"t1", "1"}, {"u1", "2"},         {"t2", "1"}, {"gone", "undefined"},
                                                        {"u2", "2"}, {"t3", "5"},         {"a1", "8"}, {"a2", "undefined"}};
    for (const auto& w : want) {
        std::string text;
        EXPECT_TRUE(GFxHost::GetVariableText(v, w.first, &text)) << w.first;
        EXPECT_EQ(text, w.second) << w.first;
    }
}

// A member named by a text the code made as it ran is the clip's property that text names (read back as the
// property, by its number), else its variable.
TEST_F(ActionScript, AMemberNamedByAMadeTextIsItsProperty) {
    using ActionCode::Asm;
    const auto setNamed = [](const char* a, const char* b, int value) {
        return Asm().Get("box").Str(a).Str(b).Op(0x21).Int(value).Op(0x4F);
    };
    const auto getMember = [](const std::string& owner, const std::string& name) {
        return Asm().Get(owner).Str(name).Op(0x4E);
    };
    const Asm code = Asm()
                         .Code(setNamed("_", "x", 9))
                         .Code(setNamed("_", "xy", 4))
                         .Code(setNamed("_rot", "ation", 30))
                         .Set("x", Asm().Str("box").Int(0).Op(0x22))
                         .Set("xy", getMember("box", "_xy"))
                         .Set("r", Asm().Str("box").Int(10).Op(0x22));
    opener_->files["named.swf"] = ActionCode::MovieWithCode(code.End());
    GFxMovieView* v = View(Load("named.swf"));
    ASSERT_NE(v, nullptr);
    v->Advance(0, 0);
    const std::pair<const char*, const char*> want[] = {{"x", "9"}, {"xy", "4"}, {"r", "30"}};
    for (const auto& w : want) {
        std::string text;
        EXPECT_TRUE(GFxHost::GetVariableText(v, w.first, &text)) << w.first;
        EXPECT_EQ(text, w.second) << w.first;
    }
}
