// The language the kit's movies are written in (ActionScript 2 in SWF 8 and before), each answer as the file
// format's description and the language reference give it: try, catch and finally with throws across calls,
// actions the interpreter does not know, for-in, instanceof and the class actions, new, typeof, delete, the
// built-in library and trace.
#include <string>
#include <vector>

#include "FlashKit/ActionMachine.h"
#include "StandIns/FlashKit/Tests/ActionCode.h"
#include "StandIns/FlashKit/Tests/KitFixture.h"

namespace {

using namespace ActionCode;

class ActionLanguage : public KitTest {
protected:
    // Runs the code as the first frame of a movie; what it left in _root.r, and what the run printed.
    std::string Result(const Asm& code, std::string* out = nullptr, int frames = 1) {
        std::string name = "lang" + std::to_string(++movies_) + ".swf";
        opener_->files[name] = MovieWithCode(code.End(), frames);
        GFxMovieDef* def = Load(name);
        if (!def) return "no movie";
        GFxMovieView* v = View(def);
        testing::internal::CaptureStdout();
        v->Advance(0, 0);
        for (int f = 1; f < frames; ++f) v->Advance(1.0f, 0);
        std::string printed = testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        GFxValue r;
        v->GetVariable(&r, "_root.r");
        std::string result = Typed(r);
        Drop(v);
        return result;
    }
    int movies_ = 0;
};

struct Case {
    const char* what;
    Asm code;
    std::string want;
};

// r = r + <value the code pushes>
Asm Append(const Asm& value) { return Asm().Set("r", Asm().Get("r").Code(value).Op(0x47)); }
// The value on top of the stack into r.
Asm TopIntoR() { return Asm().Str("r").Op(0x4D).Op(0x1D); }

// ---- try, catch, finally ----------------------------------------------------------------------------------------

TEST_F(ActionLanguage, TryCatchFinallyAnswersAsTheFormatSays) {
    const Asm setOne = Asm().Set("r", Asm().Str("1"));
    const Asm catchE = Append(Asm().Get("e"));
    const Asm finallyF = Append(Asm().Str("f"));
    const Asm throwX = Asm().Str("x").Op(0x2A);
    // function thrower() { throw "deep"; }  function inner() { try { throw "x" } finally { log = "i" } }
    const Asm thrower = Asm().Function("thrower", {}, Asm().Str("deep").Op(0x2A));
    const Asm inner =
        Asm().Function("inner", {}, Asm().Try(2, "", 0, throwX, Asm(), Asm().Set("log", Asm().Str("i"))).Str("after").Op(0x3E));
    // function g() { try { return "ret" } finally { log = "fin" } }
    const Asm returning =
        Asm().Function("g", {}, Asm().Try(2, "", 0, Asm().Str("ret").Op(0x3E), Asm(), Asm().Set("log", Asm().Str("fin"))));
    const std::vector<Case> cases = {
        // try { r = "1" } catch (e) { r += e } finally { r += "f" }, without and with a throw.
        {"no throw", Asm().Try(3, "e", 0, setOne, catchE, finallyF), "string 1f"},
        {"a throw", Asm().Try(3, "e", 0, Asm().Code(setOne).Code(throwX), catchE, finallyF), "string 1xf"},
        // As compilers write it: the try block ends with a jump over the catch block.
        {"a jump over the catch", Asm().Try(3, "e", 0, Asm().Code(setOne).Skip(int(catchE.b.size())), catchE, finallyF),
         "string 1f"},
        {"into a register", Asm().Try(5, "", 2, Asm().Int(5).Op(0x2A), Asm().Set("r", Asm().Rec(0x96, {4, 2}).Int(1).Op(0x47)), Asm()),
         "number 6"},
        // A throw in a called function unwinds to the caller's try block; the rest of the block does not run.
        {"across calls",
         Asm().Code(thrower).Set("r", Asm().Str("a")).Try(1, "e", 0, Asm().Call("thrower", 0).Op(0x17).Code(Append(Asm().Str("never"))),
                                                           catchE, Asm()),
         "string adeep"},
        // A finally block without a catch block runs, then the value goes on up to the caller's catch block.
        {"finally then on up",
         Asm().Code(inner).Set("log", Asm().Str("")).Try(1, "e", 0, Asm().Call("inner", 0).Op(0x17), Asm().Set("r", Asm().Get("log").Get("e").Op(0x47)), Asm()),
         "string ix"},
        // A return in a try block runs its finally block first.
        {"return through finally", Asm().Code(returning).Set("r", Asm().Call("g", 0).Get("log").Op(0x47)), "string retfin"},
        // A throw in a catch block goes to the finally block, then to the try block around.
        {"throw in catch",
         Asm().Set("r", Asm().Str("")).Try(1, "o", 0,
                                         Asm().Try(3, "e", 0, throwX, Asm().Str("y").Op(0x2A), finallyF),
                                         Append(Asm().Get("o")), Asm()),
         "string fy"},
        // A jump out of a try block (a break) runs the finally block, then goes where it jumped.
        {"break through finally",
         Asm().Set("r", Asm().Str("")).Try(2, "", 0, Asm().Code(Append(Asm().Str("a"))).Skip(int(finallyF.b.size() + Append(Asm().Str("no")).b.size())),
                                         Asm(), finallyF)
             .Code(Append(Asm().Str("no")))
             .Code(Append(Asm().Str("z"))),
         "string afz"},
    };
    for (const Case& c : cases) EXPECT_EQ(Result(c.code), c.want) << c.what;
}

// What nothing catches stops the entry, and the stop's line says what was thrown; the movie answers again after.
TEST_F(ActionLanguage, AThrowNothingCatchesStopsTheEntry) {
    std::string out;
    EXPECT_EQ(Result(Asm().Set("r", Asm().Str("before")).Str("boom").Op(0x2A).Set("r", Asm().Str("after")), &out), "string before");
    EXPECT_NE(out.find("Flash: movie lang1.swf: frame 1 of _root stopped: it threw \"boom\", which nothing caught"),
              std::string::npos)
        << out;
    // function fail() { throw new Error("bad") }: a call from the program answers undefined.
    Asm code = Asm()
                   .Function("fail", {}, Asm().Str("bad").Int(1).Str("Error").Op(0x40).Op(0x2A))
                   .Function("ok", {}, Asm().Str("ok").Op(0x3E));
    opener_->files["fail.swf"] = MovieWithCode(code.End());
    GFxMovieView* v = View(Load("fail.swf"));
    v->Advance(0, 0);
    testing::internal::CaptureStdout();
    GFxValue r(1.0);
    EXPECT_TRUE(v->Invoke("_root.fail", &r, nullptr, 0));
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(r.IsUndefined());
    EXPECT_NE(out.find("Flash: movie fail.swf: fail stopped: it threw an object with the message \"bad\", which nothing caught"),
              std::string::npos)
        << out;
    EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0));
    EXPECT_EQ(Typed(r), "string ok");
}

// ---- Actions without work for the kit, and actions it does not know ----------------------------------------------

// Each action takes from the stack and gives what the format says, whether or not the kit has work for it: a
// value pushed before it is still on top after it (and what it gives, popped).
TEST_F(ActionLanguage, EveryActionTakesAndGivesWhatTheFormatSays) {
    const Asm u = Asm().Undefined();
    const std::vector<Case> cases = {
        {"GetURL", Asm().Rec(0x83, {'u', 0, 't', 0}), ""},
        {"GetURL2", Asm().Str("url").Str("_self").Rec(0x9A, {0}), ""},
        {"RemoveSprite", Asm().Str("box").Op(0x25), ""},
        {"CloneSprite", Asm().Str("box").Str("copy").Int(5).Op(0x24), ""},
        {"StartDrag", Asm().Int(0).Int(0).Str("box").Op(0x27), ""},
        {"StartDrag constrained", Asm().Int(1).Int(2).Int(3).Int(4).Int(1).Int(0).Str("box").Op(0x27), ""},
        {"EndDrag, StopSounds, ToggleQuality", Asm().Op(0x28).Op(0x09).Op(0x08), ""},
        {"WaitForFrame", Asm().Rec(0x8A, {0, 0, 0}), ""},
        {"WaitForFrame2", Asm().Int(1).Rec(0x8D, {0}), ""},
        {"Call of a frame not there", Asm().Int(5).Rec(0x9E, {}), ""},
        {"Trace", Asm().Str("t").Op(0x26), ""},
        {"RandomNumber", Asm().Int(10).Op(0x30).Op(0x17), ""},
        {"GetTime", Asm().Op(0x34).Op(0x17), ""},
        {"TargetPath", Asm().Get("box").Op(0x45).Op(0x17), ""},
        {"InstanceOf", Asm().Code(u).Code(u).Op(0x54).Op(0x17), ""},
        {"CastOp", Asm().Code(u).Code(u).Op(0x2B).Op(0x17), ""},
        {"ImplementsOp", Asm().Code(u).Int(1).Code(u).Op(0x2C), ""},
        {"Extends", Asm().Code(u).Code(u).Op(0x69), ""},
        {"NewMethod", Asm().Int(0).Get("Math").Str("nothing").Op(0x53).Op(0x17), ""},
        {"Throw caught", Asm().Try(1, "e", 0, Asm().Str("t").Op(0x2A), Asm(), Asm()), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Result(Asm().Str("keep").Code(c.code).Code(TopIntoR())), "string keep") << c.what;
    }
}

// ---- Code read once ----------------------------------------------------------------------------------------------

// this.name and this.name = value, as compilers write them, read once into steps of their own: each answers as its
// actions do one by one (code read each time from its bytes), with jumps into the middle of a statement, a throw in
// it, a with block around it, values pushed before it and names from the constant pool.
TEST_F(ActionLanguage, StatementsReadOnceAnswerAsTheirActions) {
    auto self = [] { return Asm().Str("this").Op(0x1C); };
    auto get = [&](const std::string& name) { return self().Str(name).Op(0x4E); };
    auto set = [&](const std::string& name, const Asm& value) { return self().Str(name).Code(value).Op(0x4F); };
    // function bad() { return {valueOf: function () { throw "v"; }}; }
    const Asm bad = Asm().Function("bad", {}, Asm().Str("valueOf").Function("", {}, Asm().Str("v").Op(0x2A)).Int(1).Op(0x43).Op(0x3E));
    // function bump() { this.r = this.r + this.o; this.r = "never"; }, this.o = bad()
    const Asm bump =
        Asm().Function("bump", {}, Asm().Code(set("r", get("r").Code(get("o")).Op(0x47))).Code(set("r", Asm().Str("never"))));
    // A jump from before a statement to its last push, the stack made as the statement's first actions make it:
    // this, "r", 20; the statement itself (this.r = 10 + 1) never runs whole.
    const Asm toPlusOne = Asm().Int(1).Op(0x47).Op(0x4F);
    const Asm skipped = Asm().Code(self()).Str("r").Int(10);
    const Asm intoStatement = Asm().Code(self()).Str("r").Int(20).Skip(int(skipped.b.size())).Code(skipped).Code(toPlusOne);
    // The pool: "this", "r"; pushed from it (type 8).
    const Asm pool = Asm().Rec(0x88, {2, 0, 't', 'h', 'i', 's', 0, 'r', 0});
    auto fromPool = [](uint8_t i) { return Asm().Rec(0x96, {8, i}); };
    const std::vector<Case> cases = {
        {"a counter", Asm().Code(set("r", Asm().Int(1))).Code(set("r", get("r").Int(1).Op(0x47))).Code(set("r", get("r").Int(3).Op(0x0C).Int(4).Op(0x3F))),
         "number 2"},
        {"arithmetic on a text", Asm().Code(set("r", Asm().Str("a"))).Code(set("r", get("r").Int(1).Op(0x47))), "string a1"},
        {"a text as a number", Asm().Code(set("r", Asm().Str("7"))).Code(set("r", get("r").Int(3).Op(0x3F))), "number 1"},
        {"SWF 4 arithmetic", Asm().Code(set("r", Asm().Int(9))).Code(set("r", get("r").Int(2).Op(0x0B).Int(5).Op(0x0A))), "number 12"},
        {"a property", Asm().Code(set("_x", Asm().Int(7))).Code(set("r", get("_x").Int(1).Op(0x47))), "number 8"},
        {"in a loop", Asm().Code(set("r", Asm().Int(0))).While(get("r").Int(5).Op(0x48), set("r", get("r").Int(1).Op(0x47))),
         "number 5"},
        {"a jump into a statement", intoStatement, "number 21"},
        {"a throw in a statement",
         Asm().Code(bad).Code(bump).Code(set("o", Asm().Call("bad", 0))).Code(set("r", Asm().Int(1))).Try(1, "e", 0, Asm().Call("bump", 0).Op(0x17), Asm(), Asm())
             .Code(set("r", get("r").Str("e").Op(0x1C).Op(0x47))),
         "string 1v"},
        {"in a with block", Asm().Code(set("r", Asm().Int(1))).Code(self()).With(set("r", get("r").Int(1).Op(0x47))), "number 2"},
        {"values pushed before it", Asm().Rec(0x96, {7, 1, 0, 0, 0, 7, 2, 0, 0, 0, 0, 't', 'h', 'i', 's', 0}).Op(0x1C).Str("r").Int(5).Op(0x4F)
                                         .Op(0x47).Code(get("r")).Op(0x47).Code(TopIntoR()),
         "number 8"},
        {"names from the pool", Asm().Code(pool).Code(self()).Code(fromPool(1)).Int(4).Op(0x4F)
                                     .Code(fromPool(0)).Op(0x1C).Code(fromPool(1)).Op(0x4E).Int(2).Op(0x0C)
                                     .Code(self()).Code(fromPool(1)).Op(0x4E).Op(0x47).Code(TopIntoR()),
         "number 12"},
        {"a value left under it", Asm().Str("keep").Code(set("r", get("r").Op(0x17).Int(3))).Code(TopIntoR()), "string keep"},
        // Two functions whose code is alike but for the numbers it pushes: each block pushes its own.
        {"two blocks alike but for their numbers",
         Asm().Function("a", {}, set("r", get("r").Int(1).Op(0x47))).Function("b", {}, set("r", get("r").Int(10).Op(0x47)))
             .Code(set("r", Asm().Int(0))).Call("a", 0).Op(0x17).Call("b", 0).Op(0x17).Call("a", 0).Op(0x17),
         "number 12"},
        // r = ((a - b) * (a % b) + b) + b, each side a value read: arithmetic on two numbers made before it.
        {"arithmetic on values read", Asm().Code(set("a", Asm().Int(7))).Code(set("b", Asm().Int(3)))
                                          .Code(set("r", get("a").Code(get("b")).Op(0x0B).Code(get("a")).Code(get("b")).Op(0x3F)
                                                             .Op(0x0C).Code(get("b")).Op(0x47).Code(get("b")).Op(0x0A))),
         "number 10"},
    };
    for (bool once : {true, false}) {
        GFxKitInternal::gReadCodeOnce = once;
        for (const Case& c : cases) EXPECT_EQ(Result(c.code), c.want) << c.what << (once ? " (read once)" : " (from its bytes)");
    }
    GFxKitInternal::gReadCodeOnce = true;
}

// What is read once never takes the room the code's own work needs: a block of 25,000 statements (its actions read
// once would take most of the movie's 8 MiB heap) that then makes a text of 2 MiB runs whole, from its bytes.
TEST_F(ActionLanguage, ABlockReadOnceLeavesItsCodeTheHeap) {
    Asm code = Asm().Set("r", Asm().Int(0));
    for (int i = 0; i < 25000; ++i) code.Code(Append(Asm().Int(1)));
    code.Set("s", Asm().Str("0123456789abcdef"));
    for (int i = 0; i < 17; ++i) code.Set("s", Asm().Get("s").Get("s").Op(0x47));
    std::string out;
    EXPECT_EQ(Result(code, &out), "number 25000");
    EXPECT_EQ(out.find("stopped"), std::string::npos) << out;
}

// Modulo: the remainder of the division, with the sign of the dividend (ECMA-262's %, C's fmod), for whole numbers
// and fractions, large and small, zero and the infinities.
TEST_F(ActionLanguage, ModuloIsTheRemainderWithTheDividendsSign) {
    const struct {
        double x, y;
        const char* want;
    } cases[] = {
        {7, 3, "number 1"},           {-7, 3, "number -1"},          {7, -3, "number 1"},
        {-7, -3, "number -1"},        {4, 2, "number 0"},            {-4, 2, "number -0"},
        {-0.0, 5, "number -0"},       {7.5, 2, "number 1.5"},        {-7.5, 2, "number -1.5"},
        {5, 0, "number NaN"},         {0, 0, "number NaN"},          {1e300, 7, "number 1"},
        {9007199254740993.0, 10, "number 2"},  {-9007199254740991.0, 10, "number -1"},
        {1.0 / 0.0, 2, "number NaN"}, {5, 1.0 / 0.0, "number 5"},   {-5, -1.0 / 0.0, "number -5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Result(Asm().Set("r", Asm().Num(c.x).Num(c.y).Op(0x3F))), c.want) << c.x << " % " << c.y;
    }
}

// An action the interpreter does not know is skipped by its length, and the movie trace says so once a movie.
TEST_F(ActionLanguage, AnUnknownActionIsSkippedByItsLengthAndSaidOnce) {
    GFxHost::SetTraceMovies(true);
    std::string out;
    // 0xC1 carries three bytes that read as a push of "r" and a SetVariable if they were run; 0x70 none.
    Asm code = Asm().Str("keep").Rec(0xC1, {0x96, 0x1D, 0x17}).Op(0x70).Code(TopIntoR());
    EXPECT_EQ(Result(code, &out), "string keep");
    EXPECT_NE(out.find("Flash trace: movie lang1.swf skips action 0xC1, which the kit does not know"), std::string::npos) << out;
    EXPECT_EQ(out.find("skips action", out.find("skips action") + 1), std::string::npos) << "said once: " << out;
    GFxHost::SetTraceMovies(false);
    EXPECT_EQ(Result(code, &out), "string keep");
    EXPECT_EQ(out.find("skips action"), std::string::npos) << out;
}

// trace prints its text in the movie trace (TAVIMO_TRACE_MOVIES), and nothing without it; its line breaks (a text
// field's are "\r") on the one line, as \n and \r.
TEST_F(ActionLanguage, TracePrintsInTheMovieTrace) {
    for (bool on : {true, false}) {
        GFxHost::SetTraceMovies(on);
        std::string out;
        Result(Asm().Str("score ").Int(12).Op(0x47).Op(0x26).Str("a\nb\rc").Op(0x26), &out);
        const std::string movie = "Flash trace: movie lang" + std::to_string(movies_) + ".swf trace ";
        EXPECT_EQ(out.find(movie + "\"score 12\"\n" + movie + "\"a\\nb\\rc\"\n") != std::string::npos, on) << out;
    }
    GFxHost::SetTraceMovies(false);
}

// ---- Objects: for-in, instanceof, classes, new, typeof, delete ----------------------------------------------------

// {name: "Tara", age: 27, city: "San Francisco"} as compilers write an object literal.
Asm Tara() { return Asm().Str("name").Str("Tara").Str("age").Int(27).Str("city").Str("San Francisco").Int(3).Op(0x43); }

TEST_F(ActionLanguage, ObjectsAnswerAsTheFormatSays) {
    // function F() { this.made = 1 }  F.prototype.shared = 2
    const Asm f = Asm().Function("F", {}, Asm().Get("this").Str("made").Int(1).Op(0x4F))
                      .Get("F").Str("prototype").Op(0x4E).Str("shared").Int(2).Op(0x4F);
    const Asm newF = Asm().Int(0).Str("F").Op(0x40);
    // function A() {}  A.prototype.who = function () { return "A" }  function B() {}  B extends A
    const Asm ab = Asm().Function("A", {}, Asm()).Get("A").Str("prototype").Op(0x4E).Str("who")
                       .Function("", {}, Asm().Str("A").Op(0x3E)).Op(0x4F)
                       .Function("B", {}, Asm()).Get("B").Get("A").Op(0x69).Set("b", Asm().Int(0).Str("B").Op(0x40));
    // B.prototype.who = function () { return "B" + super.who() }  (super preloaded into register 1)
    const Asm superWho = Asm().Get("B").Str("prototype").Op(0x4E).Str("who")
                             .Function2("", {}, 0x10 | 0x02 | 0x08, 2, 2,
                                        Asm().Str("B").Int(0).Rec(0x96, {4, 1}).Str("who").Op(0x52).Op(0x47).Op(0x3E))
                             .Op(0x4F);
    auto is = [](const Asm& obj, const char* ctor) { return Asm().Code(obj).Get(ctor).Op(0x54); };
    const std::vector<Case> cases = {
        // for-in gives every member the code made, the language reference's example in its order, then those of
        // the prototype; not what ASSetPropFlags hides, nor a name twice.
        {"for-in", ForIn(Tara()), "string name,age,city,"},
        {"for-in up the prototype",
         Asm().Code(f).Set("o", newF).Get("o").Str("own").Int(3).Op(0x4F).Code(ForIn(Asm().Get("o"))), "string own,made,shared,"},
        {"for-in hidden and shadowed",
         Asm().Code(f).Set("o", newF).Get("o").Str("shared").Int(5).Op(0x4F)
             .Int(0).Int(1).Str("made").Get("o").Int(4).Str("ASSetPropFlags").Op(0x3D).Op(0x17).Code(ForIn(Asm().Get("o"))),
         "string shared,"},
        {"for-in of a clip's variables", Asm().Get("box").Str("v").Int(1).Op(0x4F).Code(ForIn(Asm().Get("box"))), "string v,"},
        // instanceof with new and prototypes.
        {"new F() instanceof F", Asm().Code(f).Set("r", is(newF, "F")), "boolean true"},
        {"instanceof Object", Asm().Code(f).Set("r", is(newF, "Object")), "boolean true"},
        {"an inherited member", Asm().Code(f).Set("r", Asm().Code(newF).Str("shared").Op(0x4E)), "number 2"},
        {"__proto__ is F.prototype",
         Asm().Code(f).Set("r", Asm().Code(newF).Str("__proto__").Op(0x4E).Get("F").Str("prototype").Op(0x4E).Op(0x66)),
         "boolean true"},
        {"constructor is F", Asm().Code(f).Set("r", Asm().Code(newF).Str("constructor").Op(0x4E).Get("F").Op(0x66)), "boolean true"},
        {"[] instanceof Array", Asm().Set("r", is(Asm().Int(0).Op(0x42), "Array")), "boolean true"},
        {"a string is no String", Asm().Set("r", is(Asm().Str("s"), "String")), "boolean false"},
        {"new String is", Asm().Set("r", is(Asm().Str("s").Int(1).Str("String").Op(0x40), "String")), "boolean true"},
        // Extends, super, ImplementsOp, CastOp.
        {"extends", Asm().Code(ab).Set("r", is(Asm().Get("b"), "A")), "boolean true"},
        {"inherited method", Asm().Code(ab).Set("r", Asm().Int(0).Get("b").Str("who").Op(0x52)), "string A"},
        {"super", Asm().Code(ab).Code(superWho).Set("r", Asm().Int(0).Get("b").Str("who").Op(0x52)), "string BA"},
        {"implements",
         Asm().Code(ab).Function("I", {}, Asm()).Get("I").Int(1).Get("B").Op(0x2C).Set("r", is(Asm().Get("b"), "I")),
         "boolean true"},
        {"cast to its class", Asm().Code(ab).Set("r", Asm().Get("A").Get("b").Op(0x2B).Get("b").Op(0x66)), "boolean true"},
        {"cast to another", Asm().Code(ab).Set("r", Asm().Get("Array").Get("b").Op(0x2B)), "null"},
        // new with the built-in constructors, and NewMethod.
        {"new Array(3)", Asm().Set("r", Asm().Int(3).Int(1).Str("Array").Op(0x40).Str("length").Op(0x4E)), "number 3"},
        {"new Array(1, 2)", Asm().Set("r", Asm().Str("").Int(2).Int(1).Int(2).Str("Array").Op(0x40).Op(0x47)), "string 1,2"},
        {"new String length", Asm().Set("r", Asm().Str("ab").Int(1).Str("String").Op(0x40).Str("length").Op(0x4E)), "number 2"},
        {"new Object()", Asm().Set("r", Asm().Int(0).Str("Object").Op(0x40).Op(0x44)), "string object"},
        {"new o.K()",
         Asm().Code(f).Set("o", Asm().Int(0).Op(0x43)).Get("o").Str("K").Get("F").Op(0x4F)
             .Set("r", is(Asm().Int(0).Get("o").Str("K").Op(0x53), "F")),
         "boolean true"},
        // typeof.
        {"typeof a built-in function", Asm().Set("r", Asm().Get("Math").Str("max").Op(0x4E).Op(0x44)), "string function"},
        {"typeof a String object", Asm().Set("r", Asm().Str("s").Int(1).Str("String").Op(0x40).Op(0x44)), "string object"},
        {"typeof a clip", Asm().Set("r", Asm().Get("box").Op(0x44)), "string movieclip"},
        {"typeof null", Asm().Set("r", Asm().Rec(0x96, {2}).Op(0x44)), "string null"},
        // delete: a member goes, one ASSetPropFlags keeps (2: not deleted) does not.
        {"delete", Asm().Set("o", Tara()).Get("o").Str("age").Op(0x3A).Op(0x17).Set("r", Asm().Get("o").Str("age").Op(0x4E)), "undefined"},
        {"delete kept",
         Asm().Set("o", Tara()).Int(0).Int(2).Str("age").Get("o").Int(4).Str("ASSetPropFlags").Op(0x3D).Op(0x17)
             .Set("r", Asm().Get("o").Str("age").Op(0x3A)),
         "boolean false"},
    };
    for (const Case& c : cases) EXPECT_EQ(Result(c.code), c.want) << c.what;
}

// ---- Calls' arguments ----------------------------------------------------------------------------------------------

// The language reference: arguments.callee is "a reference to the function that is currently executing";
// arguments.caller "a reference to the calling function. The value of this property is null if the current
// function was not called by another function." Neither is listed by for-in, nor is length.
TEST_F(ActionLanguage, ArgumentsNameTheirCalleeAndCaller) {
    const Asm callee = Asm().Get("arguments").Str("callee").Op(0x4E);
    // function (n) { if (n < 2) return 1; return n * arguments.callee(n - 1) }
    const Asm one = Asm().Int(1).Op(0x3E);
    const Asm factorial =
        Asm().Get("n").Int(2).Op(0x48).Op(0x12).Rec(0x9D, {uint8_t(one.b.size()), 0}).Code(one)
            .Get("n").Get("n").Int(1).Op(0x0B).Int(1).Get("arguments").Str("callee").Op(0x52).Op(0x0C).Op(0x3E);
    // function g() { return arguments.caller }  function h() { return g() }
    const Asm gh = Asm().Function("g", {}, Asm().Get("arguments").Str("caller").Op(0x4E).Op(0x3E))
                       .Function("h", {}, Asm().Call("g", 0).Op(0x3E));
    const std::vector<Case> cases = {
        {"callee is the function", Asm().Function("f", {}, Asm().Code(callee).Get("f").Op(0x66).Op(0x3E)).Set("r", Asm().Call("f", 0)),
         "boolean true"},
        {"callee calls itself", Asm().Set("r", Asm().Int(5).Int(1).Function("", {"n"}, factorial).Undefined().Op(0x52)), "number 120"},
        {"caller is the calling function", Asm().Code(gh).Set("r", Asm().Call("h", 0).Get("h").Op(0x66)), "boolean true"},
        {"caller of a call from frame code", Asm().Code(gh).Set("r", Asm().Call("g", 0)), "null"},
        {"for-in lists the arguments alone",
         Asm().Function("f", {}, ForIn(Asm().Get("arguments"))).Call("f", 2, Asm().Int(8).Int(7)).Op(0x17), "string 1,0,"},
    };
    for (const Case& c : cases) EXPECT_EQ(Result(c.code), c.want) << c.what;
}

// o.name
Asm Read(const Asm& object, const char* name) { return Asm().Code(object).Str(name).Op(0x4E); }
// object.method(the arguments the code pushes, last first)
Asm Invoke(const Asm& object, const char* method, int argc = 0, const Asm& args = Asm()) {
    return Asm().Code(args).Int(argc).Code(object).Str(method).Op(0x52);
}
// ASSetPropFlags(object, names, set, clear), its answer dropped; names null when empty.
Asm SetFlags(const Asm& object, const char* names, int set, int clear = 0) {
    const Asm list = *names ? Asm().Str(names) : Asm().Rec(0x96, {2});
    return Asm().Call("ASSetPropFlags", 4, Asm().Int(clear).Int(set).Code(list).Code(object)).Op(0x17);
}

// A text ends at its first zero: the built-ins that make a text from codes give what comes before it.
TEST_F(ActionLanguage, TextsMadeFromCodesEndAtTheirFirstZero) {
    const std::vector<Case> cases = {
        {"String.fromCharCode(80, 0, 82)",
         Asm().Set("r", Invoke(Asm().Get("String"), "fromCharCode", 3, Asm().Int(82).Int(0).Int(80))), "string P"},
        {"String.fromCharCode(65536, 66): 65536 is 0 in 16 bits", Asm().Set("r", Invoke(Asm().Get("String"), "fromCharCode", 2, Asm().Int(66).Int(65536))),
         "string "},
        {"unescape(\"a%00b\")", Asm().Set("r", Asm().Call("unescape", 1, Asm().Str("a%00b"))), "string a"},
        {"chr(0) + \"x\"", Asm().Set("r", Asm().Int(0).Op(0x33).Str("x").Op(0x21)), "string x"},
        {"mbchr(0) + \"x\"", Asm().Set("r", Asm().Int(0).Op(0x37).Str("x").Op(0x21)), "string x"},
    };
    for (const Case& c : cases) EXPECT_EQ(Result(c.code), c.want) << c.what;
}

// ---- Built-in members as properties -------------------------------------------------------------------------------

// A built-in object's members are its properties, with the attributes ECMA-262 gives them (section 15: "every other
// property described in this section has the attribute { DontEnum }"; Math's values "{ DontEnum, DontDelete,
// ReadOnly }"), which ASSetPropFlags changes as it does any member's (1 not enumerated, 2 not deleted, 4 read-only,
// and the versions that see a member: 8192 from SWF 9, so not this SWF 8 movie).
TEST_F(ActionLanguage, BuiltInMembersAreProperties) {
    const Asm math = Asm().Get("Math");
    const Asm stringProto = Read(Asm().Get("String"), "prototype");
    const Asm upper = Invoke(Asm().Str("ab"), "toUpperCase");
    const std::vector<Case> cases = {
        {"Math has PI", Asm().Set("r", Invoke(math, "hasOwnProperty", 1, Asm().Str("PI"))), "boolean true"},
        {"Array.prototype has push",
         Asm().Set("r", Invoke(Read(Asm().Get("Array"), "prototype"), "hasOwnProperty", 1, Asm().Str("push"))), "boolean true"},
        {"an array has not", Asm().Set("r", Invoke(Asm().Int(0).Op(0x42), "hasOwnProperty", 1, Asm().Str("push"))), "boolean false"},
        {"PI is not enumerated", Asm().Set("r", Invoke(math, "isPropertyEnumerable", 1, Asm().Str("PI"))), "boolean false"},
        {"for-in over Math", ForIn(math), "string "},
        {"un-hidden", Asm().Code(SetFlags(math, "PI,E", 0, 1)).Code(ForIn(math)), "string E,PI,"},
        {"un-hidden, enumerable", Asm().Code(SetFlags(math, "PI", 0, 1)).Set("r", Invoke(math, "isPropertyEnumerable", 1, Asm().Str("PI"))),
         "boolean true"},
        {"hidden again", Asm().Code(SetFlags(math, "", 0, 1)).Code(SetFlags(math, "", 1)).Code(ForIn(math)), "string "},
        {"hidden from this version", Asm().Code(SetFlags(stringProto, "toUpperCase", 8192)).Set("r", upper), "undefined"},
        {"seen again", Asm().Code(SetFlags(stringProto, "toUpperCase", 8192)).Code(SetFlags(stringProto, "toUpperCase", 0, 8192)).Set("r", upper),
         "string AB"},
        {"read-only", Asm().Code(math).Str("PI").Int(3).Op(0x4F).Set("r", Read(math, "PI")), "number 3.14159265358979"},
        {"not deleted", Asm().Set("r", Asm().Code(math).Str("PI").Op(0x3A)), "boolean false"},
        {"deleted", Asm().Code(stringProto).Str("toUpperCase").Op(0x3A).Op(0x17).Set("r", upper), "undefined"},
        {"deleted once read", Asm().Set("m", Read(stringProto, "toUpperCase")).Code(stringProto).Str("toUpperCase").Op(0x3A).Op(0x17).Set("r", upper),
         "undefined"},
        {"written over, kept from for-in",
         Asm().Code(math).Str("abs").Int(5).Op(0x4F)
             .Set("r", Asm().Str("").Code(Invoke(math, "isPropertyEnumerable", 1, Asm().Str("abs"))).Op(0x47).Code(Read(math, "abs")).Op(0x47)),
         "string false5"},
        {"with (Math) r = PI", Asm().Code(math).With(Asm().Set("r", Asm().Get("PI"))), "number 3.14159265358979"},
        {"with (Math) r = max(2, 7)", Asm().Code(math).With(Asm().Set("r", Asm().Call("max", 2, Asm().Int(7).Int(2)))), "number 7"},
    };
    for (const Case& c : cases) EXPECT_EQ(Result(c.code), c.want) << c.what;
}

// ---- The built-in library ------------------------------------------------------------------------------------------

// Each case is the body of a function (swfmake's syntax) and its answer as the language reference gives it.
struct LibraryCase {
    std::string body;
    std::string want;
};

TEST_F(ActionLanguage, TheBuiltInLibraryAnswersAsTheLanguageReferenceSays) {
    const std::string e = "\xC3\xA9", E = "\xC3\x89";  // é, É
    // Bytes that make no character (64 that continue none; a first byte without the byte it needs) are kept as
    // they are by case mapping, as length and charAt count them.
    const std::string lone(64, '\xA8');
    const std::vector<LibraryCase> cases = {
        // Global functions.
        {"return Number(\"12\") + 1", "number 13"},
        {"return String(12) + 1", "string 121"},
        {"return Boolean(\"\")", "boolean false"},
        {"return isNaN(\"x\")", "boolean true"},
        {"return isFinite(1 / 0)", "boolean false"},
        {"return int(-3.7)", "number -3"},
        {"return parseInt(\"ff\", 16)", "number 255"},
        {"return parseFloat(\"3.5e2px\")", "number 350"},
        {"return parseFloat(\"0x1A\")", "number 0"},
        {"return escape(\"a b&c\")", "string a%20b%26c"},
        {"return unescape(\"%41%20b\")", "string A b"},
        // String.
        {"return \"hello\".substr(-3, 2)", "string ll"},
        {"return \"hello\".substr(1)", "string ello"},
        {"return \"hello\".substring(3, 1)", "string el"},
        {"return \"hello\".slice(-3, -1)", "string ll"},
        {"return \"hello\".charAt(1)", "string e"},
        {"return \"hello\".charAt(9)", "string "},
        {"return \"hello\".charCodeAt(0)", "number 104"},
        {"return \"hello\".indexOf(\"l\")", "number 2"},
        {"return \"hello\".indexOf(\"l\", 3)", "number 3"},
        {"return \"hello\".lastIndexOf(\"l\")", "number 3"},
        {"return \"hello\".indexOf(\"z\")", "number -1"},
        {"return \"a,b,,c\".split(\",\").length", "number 4"},
        {"return \"a,b,c\".split(\",\", 2).join(\"|\")", "string a|b"},
        {"return \"abc\".split(\"\").join(\"-\")", "string a-b-c"},
        {"return \"ab\".concat(1, \"c\")", "string ab1c"},
        {"return \"MiXeD\".toLowerCase()", "string mixed"},
        {"return \"" + e + "t" + e + "\".toUpperCase()", "string " + E + "T" + E},
        {"return \"" + E + "\".toLowerCase()", "string " + e},
        {"return \"\xCF\x89\xD1\x8F\".toUpperCase()", "string \xCE\xA9\xD0\xAF"},  // Greek omega, Cyrillic ya
        {"return \"a" + lone + "b\".toUpperCase()", "string A" + lone + "B"},
        {"return \"\xC3" "A\xA9" "b\".toLowerCase()", "string \xC3" "a\xA9" "b"},
        {"return \"" + e + "a\".charAt(1)", "string a"},
        {"return \"" + e + "\".charCodeAt(0)", "number 233"},
        {"return String.fromCharCode(72, 233)", "string H" + e},
        // Number and Boolean.
        {"return (255).toString(16)", "string ff"},
        // Past 2^53 a number is its 53 bits shifted: its digits in any base are those of that whole number.
        {"return (100000000000000000000).toString(3)", "string 220200020122120112010222022122002000100201"},
        {"return (100000000000000000000).toString(7)", "string 344015313561621001452562"},
        {"return (2000000000000000000).toString(7)", "string 3403121616421660113362"},
        {"return (-2000000000000000000).toString(7)", "string -3403121616421660113362"},
        {"return (0).toString(7) + (0.5).toString(2)", "string 00.1"},
        {"return (10).toString(2)", "string 1010"},
        {"return (-255).toString(16)", "string -ff"},
        {"return (255).toString()", "string 255"},
        {"return \"\" + (0.1 + 0.2)", "string 0.3"},
        {"return Number.MAX_VALUE > 1e308", "boolean true"},
        {"return Number.POSITIVE_INFINITY", "number inf"},
        {"return isNaN(Number.NaN)", "boolean true"},
        {"return (true).toString()", "string true"},
        // Math.
        {"return Math.max(3, 9)", "number 9"},
        {"return Math.min(3, 9, -1)", "number -1"},
        {"return Math.abs(-2)", "number 2"},
        {"return Math.round(2.5) + Math.round(-2.5)", "number 1"},
        {"return Math.floor(-1.5) + Math.ceil(1.2)", "number 0"},
        {"return Math.pow(2, 10)", "number 1024"},
        {"return Math.sqrt(16)", "number 4"},
        {"return Math.floor(Math.PI * 1000)", "number 3141"},
        {"return Math.atan2(1, 1) * 4 == Math.PI", "boolean true"},
        {"var x = Math.random()\n return x >= 0 && x < 1", "boolean true"},
        // Array.
        {"var a = [10, 9, 1]\n a.sort()\n return a.join()", "string 1,10,9"},
        {"var a = [10, 9, 1]\n a.sort(Array.NUMERIC)\n return a.join()", "string 1,9,10"},
        {"var a = [10, 9, 1]\n a.sort(Array.NUMERIC + Array.DESCENDING)\n return a.join()", "string 10,9,1"},
        {"var a = [\"b\", \"A\", \"c\"]\n a.sort(Array.CASEINSENSITIVE)\n return a.join()", "string A,b,c"},
        {"var a = [\"b\", \"a\", \"c\"]\n return a.sort(Array.RETURNINDEXEDARRAY).join() + a.join()", "string 1,0,2b,a,c"},
        {"return [\"a\", \"b\", \"a\"].sort(Array.UNIQUESORT)", "number 0"},
        {"var a = [3, 1, 2]\n a.sort(byNumber)\n return a.join()", "string 1,2,3"},
        {"var a = [3, 1, 2]\n a.sort(byNumber, Array.DESCENDING)\n return a.join()", "string 3,2,1"},
        {"var p = Object()\n set p.n = 2\n var q = Object()\n set q.n = 1\n var a = [p, q]\n a.sortOn(\"n\")\n return a[0].n",
         "number 1"},
        {"var a = [1, 2, 3]\n return a.join(\" - \")", "string 1 - 2 - 3"},
        {"var a = [1, 2]\n return a.push(3, 4) + a.join()", "string 41,2,3,4"},
        {"var a = [1, 2, 3]\n return a.pop() + a.join()", "string 31,2"},
        {"var a = [1, 2, 3]\n return a.shift() + a.join()", "string 12,3"},
        {"var a = [2, 3]\n return a.unshift(0, 1) + a.join()", "string 40,1,2,3"},
        {"var a = [1, 2, 3]\n a.reverse()\n return a.join()", "string 3,2,1"},
        {"return [1, 2, 3, 4].slice(1, -1).join()", "string 2,3"},
        {"return [1, 2].concat(3, [4, 5]).join()", "string 1,2,3,4,5"},
        {"var a = [1, 2, 3, 4]\n return a.splice(1, 2, \"x\").join() + \"/\" + a.join()", "string 2,3/1,x,4"},
        {"var a = [1, 2, 3]\n set a.length = 1\n return a.join() + a[2]", "string 1undefined"},
        {"return [1, [2, 3]].toString()", "string 1,2,3"},
        // An element past the end lengthens the array; a member whose name is no element's does not.
        {"var a = [1]\n set a[3] = 9\n return a.length", "number 4"},
        {"var a = [1]\n set a[4294967294] = 9\n return a.length", "number 4294967295"},
        {"var a = [1]\n set a[1.5] = 9\n set a[\"02\"] = 9\n set a[\"1e3\"] = 9\n set a[4294967295] = 9\n"
         " return a.length + \" \" + a[1.5] + a[\"02\"] + a[\"1e3\"] + a[4294967295]",
         "string 1 9999"},
        // Object and Function.
        {"var o = Object()\n set o.a = 1\n return o.hasOwnProperty(\"a\") + \"\" + o.hasOwnProperty(\"toString\")",
         "string truefalse"},
        {"var o = Object()\n set o.a = 1\n return o.isPropertyEnumerable(\"a\")", "boolean true"},
        {"return Object().toString()", "string [object Object]"},
        {"return Object.prototype.isPrototypeOf([])", "boolean true"},
        {"var o = Object()\n set o.v = 7\n return getV.call(o, 1)", "number 8"},
        {"return Math.max.apply(null, [3, 9, 2])", "number 9"},
        {"var o = Object()\n o.addProperty(\"twice\", getTwice, null)\n set o.v = 4\n return o.twice", "number 8"},
    };
    std::string text = "compressed no\n"
                       "function byNumber(a, b)\n  return a - b\nend\n"
                       "function getV(n)\n  return this.v + n\nend\n"
                       "function getTwice()\n  return this.v * 2\nend\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        text += "function c" + std::to_string(i) + "()\n";
        std::string body = cases[i].body;
        for (size_t at = 0; (at = body.find("\n ", at)) != std::string::npos;) body.replace(at, 2, "\n");
        text += body + "\nend\n";
    }
    text += "frame\n";
    AddMovie("library.swf", text.c_str());
    GFxMovieView* v = View(Load("library.swf"));
    ASSERT_NE(v, nullptr);
    v->Advance(0, 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        GFxValue r;
        v->Invoke(("_root.c" + std::to_string(i)).c_str(), &r, nullptr, 0);
        EXPECT_EQ(Typed(r), cases[i].want) << cases[i].body;
    }
}

// Every built-in table is sorted by name, as its lookup by halves needs, and each of its names is found.
TEST_F(ActionLanguage, EveryBuiltInTableIsFoundByName) {
    UInt count = 0;
    const GFxKitInternal::NativeTable* const* tables = GFxKitInternal::AllNativeTables(&count);
    ASSERT_GE(count, 10u);
    for (UInt t = 0; t < count; ++t) {
        for (UInt i = 0; i < tables[t]->count; ++i) {
            const char* name = tables[t]->members[i].name;
            EXPECT_EQ(GFxKitInternal::FindNative(tables[t], name), &tables[t]->members[i]) << name;
        }
    }
}

}  // namespace
