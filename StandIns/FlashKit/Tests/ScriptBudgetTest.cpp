// Movie code written to hurt, from the format's description: each kind is stopped within its budget of work or
// of script memory, the movie named, and the view (and the game) runs on.
#include <string>
#include <vector>

#include "FlashKit/ActionMachine.h"
#include "FlashKit/GFxPlayerImpl.h"
#include "StandIns/FlashKit/Tests/ActionCode.h"
#include "StandIns/FlashKit/Tests/HostileMovies.h"
#include "StandIns/FlashKit/Tests/InputMovies.h"
#include "StandIns/FlashKit/Tests/KitFixture.h"

namespace {

using namespace ActionCode;
using GFxKitInternal::kEntryWork;
using GFxKitInternal::kFrameWork;
using GFxKitInternal::kMovieHeapLimit;

// name = name + 1
Asm Count(const char* name) { return Asm().Set(name, Asm().Get(name).Int(1).Op(0x47)); }
// s = a text of 16 KiB: 16 characters doubled ten times.
Asm LongText() {
    Asm a = Asm().Set("s", Asm().Str("0123456789abcdef"));
    for (int i = 0; i < 10; ++i) a.Set("s", Asm().Get("s").Get("s").Op(0x47));
    return a;
}
// A function "ok" answering "ok", defined before the hostile code runs.
Asm Ok() { return Asm().Function("ok", {}, Asm().Str("ok").Op(0x3E)); }

struct Hostile {
    const char* what;
    Asm code;
    std::string why;  // the end of the stop line
    int frames;
};

class ScriptBudget : public KitTest {
protected:
    std::string Number(GFxMovieView* v, const char* path) {
        std::string t;
        GFxHost::GetVariableText(v, path, &t);
        return t;
    }
};

const std::string kSpent =
    "stopped: it spent its " + std::to_string(kEntryWork) + " units of work (it runs too long or makes too much)";
const std::string kFrameSpent =
    "stopped: the movie's code spent its " + std::to_string(kFrameWork) + " units of work for this frame";
const char* kMemory = "stopped: its strings, objects and variables would pass the 8192 KiB of the kit's heap the movie may take";

TEST_F(ScriptBudget, HostileFrameCodeIsStoppedNamingTheMovie) {
    ASSERT_EQ(kMovieHeapLimit, size_t(8) << 20);
    const std::vector<Hostile> cases = {
        // Arrays and objects of 65,535 elements made in a loop.
        {"InitArray loop", Asm().Forever(Asm().Int(65535).Op(0x42).Op(0x17)), kSpent, 1},
        {"InitObject loop", Asm().Forever(Asm().Int(65535).Op(0x43).Op(0x17)), kSpent, 1},
        {"new Array(1e9) joined", Asm().Set("r", Asm().Str("").Num(1e9).Int(1).Str("Array").Op(0x40).Op(0x47)), kSpent, 1},
        {"InitArray of 1e9", Asm().Num(1e9).Op(0x42).Op(0x17), kSpent, 1},
        // An array grown one element at a time: a[i] = i; i = i + 1.
        {"array grown", Asm().Set("a", Asm().Int(0).Op(0x42)).Set("i", Asm().Int(0))
             .Forever(Asm().Get("a").Get("i").Get("i").Op(0x4F).Code(Count("i"))), kSpent, 1},
        // A string doubled by Add2 and by StringAdd: the copies are work, and the heap's 8 MiB come first.
        {"Add2 doubling", Asm().Set("s", Asm().Str("0123456789abcdef")).Forever(Asm().Set("s", Asm().Get("s").Get("s").Op(0x47))),
         kMemory, 1},
        {"StringAdd doubling", Asm().Set("s", Asm().Str("0123456789abcdef")).Forever(Asm().Set("s", Asm().Get("s").Get("s").Op(0x21))),
         kMemory, 1},
        // Calls of a name nothing defines, and a count of 1e9.
        {"undefined calls", Asm().Forever(Asm().Call("nowhere", 0).Op(0x17)), kSpent, 1},
        {"count to 1e9", Asm().Set("i", Asm().Int(0)).While(Asm().Get("i").Num(1e9).Op(0x48), Count("i")), kSpent, 1},
        {"call with 1e9 arguments", Asm().Forever(Asm().Num(1e9).Str("ok").Op(0x3D).Op(0x17)), kSpent, 1},
        // Built-ins pay for what they visit and compare: a sort of an array 4e9 long is stopped before it reads
        // its elements, a search of a 32 KiB text for one of 16 KiB compares 16 MiB and is stopped in its one call.
        {"sort of 4e9 elements",
         Asm().Set("a", Asm().Int(0).Op(0x42)).Get("a").Str("length").Num(4e9).Op(0x4F)
             .Int(0).Get("a").Str("sort").Op(0x52).Op(0x17).Set("done", Asm().Int(1)),
         kSpent, 1},
        {"a search comparing 16 MiB", Asm().Code(LongText()).Set("r", Asm().Get("s").Str("z").Op(0x47).Int(1)
             .Get("s").Get("s").Op(0x47).Str("indexOf").Op(0x52)).Set("done", Asm().Int(1)), kSpent, 1},
        // A toString that asks for its own object's text, without end.
        {"toString of this", Asm().Set("o", Asm().Int(0).Op(0x43)).Get("o").Str("toString")
             .Function("", {}, Asm().Str("x").Get("this").Op(0x47).Op(0x3E)).Op(0x4F).Set("r", Asm().Str("").Get("o").Op(0x47)),
         "stopped: texts or plain values of objects asked inside each other more than 16 deep", 1},
        // The timeline walked end to end: each frame walked counts (n counts the walks).
        {"frames walked", Asm().Set("n", Asm().Int(0)).Forever(Count("n").Rec(0x81, {0xCF, 0x07}).Rec(0x81, {1, 0})), kSpent,
         2000},
    };
    for (const Hostile& c : cases) {
        std::string name = "hostile" + std::to_string(&c - cases.data()) + ".swf";
        opener_->files[name] = MovieWithCode(Asm().Code(Ok()).Code(c.code).End(), c.frames);
        GFxMovieView* v = View(Load(name));
        ASSERT_NE(v, nullptr) << c.what;
        testing::internal::CaptureStdout();
        v->Advance(0, 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Flash: movie " + name + ": frame 1 of _root " + c.why), std::string::npos) << c.what << ": " << out;
        GFxHost::ScriptWork work = GFxHost::GetScriptWork(v);
        EXPECT_LE(work.mostInAFrame, kEntryWork) << c.what;
        EXPECT_LE(work.memory, kMovieHeapLimit) << c.what;
        EXPECT_EQ(work.stops, 1u) << c.what;
        EXPECT_EQ(Number(v, "done"), "") << c.what << ": the code after the built-in ran";
        if (std::string(c.what) == "frames walked") {
            EXPECT_LE(std::stoi(Number(v, "n")), int(kEntryWork / 500)) << "walks of 2,000 frames, each 500 units";
        }
        // The movie still answers.
        GFxValue r;
        EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0)) << c.what;
        EXPECT_STREQ(r.GetString(), "ok") << c.what;
        Drop(v);
    }
}

// n values in one Push record (integers).
Asm Pushed(int n) {
    std::vector<uint8_t> d;
    for (int i = 0; i < n; ++i) d.insert(d.end(), {7, uint8_t(i), uint8_t(i >> 8), 0, 0});
    return Asm().Rec(0x96, d);
}

// Work is charged where it is done, whatever action does it: a loop whose every round moves 4,000 values (one
// Push, then a call that takes them as its arguments) pays for each value pushed and popped, so that its entry
// ends after a handful of rounds, not after thousands of rounds priced as a few actions each.
TEST_F(ScriptBudget, EveryValueMovedIsWork) {
    const struct {
        const char* what;
        Asm round;
        int values;  // values pushed and popped in one round
    } cases[] = {
        {"undefined function", Pushed(4000).Int(4000).Str("nowhere").Op(0x3D).Op(0x17), 4000},
        {"method of undefined", Pushed(4000).Int(4000).Undefined().Str("nowhere").Op(0x52).Op(0x17), 4000},
        {"defined function", Pushed(4000).Int(4000).Str("ok").Op(0x3D).Op(0x17), 4000},
        {"method of an object", Pushed(4000).Int(4000).Int(0).Op(0x43).Str("nowhere").Op(0x52).Op(0x17), 4000},
        {"array literal", Pushed(2000).Int(2000).Op(0x42).Op(0x17), 2000},
    };
    for (const auto& c : cases) {
        const std::string name = "moved" + std::to_string(&c - cases) + ".swf";
        opener_->files[name] = MovieWithCode(Asm().Code(Ok()).Set("k", Asm().Int(0)).Forever(Asm().Code(Count("k")).Code(c.round)).End());
        GFxMovieView* v = View(Load(name));
        testing::internal::CaptureStdout();
        v->Advance(0, 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Flash: movie " + name + ": frame 1 of _root " + kSpent), std::string::npos) << c.what << ": " << out;
        // A value pushed and popped is a unit at least.
        EXPECT_LE(std::stoi(Number(v, "k")) * c.values, int(kEntryWork)) << c.what;
        Drop(v);
    }
}

// An array or object literal pays once for each element it makes: 700 elements (or 350 members) in one Push
// fit an entry's budget.
TEST_F(ScriptBudget, ALiteralPaysOnceForEachElement) {
    std::vector<uint8_t> pairs;
    for (int i = 0; i < 350; ++i) {
        const std::string key = "k" + std::to_string(i);
        pairs.push_back(0);
        pairs.insert(pairs.end(), key.begin(), key.end() + 1);
        pairs.insert(pairs.end(), {7, uint8_t(i), uint8_t(i >> 8), 0, 0});
    }
    const struct {
        const char* what;
        Asm literal;
        const char* member;
        const char* value;
    } cases[] = {
        {"array of 700", Pushed(700).Int(700).Op(0x42), "length", "700"},
        {"array of 700, its last element", Pushed(700).Int(700).Op(0x42), "699", "0"},
        {"object of 350", Asm().Rec(0x96, pairs).Int(350).Op(0x43), "k349", "349"},
    };
    for (const auto& c : cases) {
        const std::string name = "literal" + std::to_string(&c - cases) + ".swf";
        opener_->files[name] =
            MovieWithCode(Asm().Set("o", c.literal).Set("r", Asm().Get("o").Str(c.member).Op(0x4E)).End());
        GFxMovieView* v = View(Load(name));
        testing::internal::CaptureStdout();
        v->Advance(0, 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("stopped"), std::string::npos) << c.what << ": " << out;
        EXPECT_EQ(Number(v, "r"), c.value) << c.what;
        EXPECT_EQ(GFxHost::GetScriptWork(v).stops, 0u) << c.what;
        Drop(v);
    }
}

// A built-in pays for the walks it makes over a text, where it makes them: the count of its characters, and a
// walk to a position only in a text of characters wider than a byte. A character near the end of a 512 KiB text,
// and a search from there, fit one entry's budget.
TEST_F(ScriptBudget, ALongTextIsPaidForByTheWalksMade) {
    // s = text doubled 15 times (32,768 copies): 512 KiB, made over the first frame.
    auto text = [](const char* t) {
        Asm a = Asm().Set("s", Asm().Str(t));
        for (int i = 0; i < 15; ++i) a.Set("s", Asm().Get("s").Get("s").Op(0x21));
        return a;
    };
    auto method = [](const char* m, const Asm& args, int n) { return Asm().Code(args).Int(n).Get("s").Str(m).Op(0x52).Op(0x3E); };
    const struct {
        const char* what;
        const char* text;  // 16 bytes
        Asm call;          // the body of the function called
        const char* answer;
    } cases[] = {
        {"charAt(524287) of 512 KiB", "0123456789abcdef", method("charAt", Asm().Int(524287), 1), "f"},
        {"indexOf(\"f\", 524280) in 512 KiB", "0123456789abcdef", method("indexOf", Asm().Int(524280).Str("f"), 2), "524287"},
        {"lastIndexOf(\"0\") in 512 KiB", "0123456789abcdef", method("lastIndexOf", Asm().Str("0"), 1), "524272"},
        {"charAt(262143) of 256 Ki characters of UTF-8", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         method("charAt", Asm().Int(262143), 1), "\xC3\xA9"},
        {"substr(262142, 1) of 256 Ki characters of UTF-8", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         method("substr", Asm().Int(1).Int(262142), 2), "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        const std::string name = "walked" + std::to_string(&c - cases) + ".swf";
        opener_->files[name] = MovieWithCode(Asm().Code(text(c.text)).Function("read", {}, c.call).End());
        GFxMovieView* v = View(Load(name));
        testing::internal::CaptureStdout();
        v->Advance(0, 0);
        v->Advance(1.0f / 30, 0);
        GFxValue r;
        EXPECT_TRUE(v->Invoke("_root.read", &r, nullptr, 0)) << c.what;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("stopped"), std::string::npos) << c.what << ": " << out;
        std::string answer = r.IsNumber() ? std::to_string(int(r.GetNumber())) : r.GetString() ? r.GetString() : "(not a text)";
        EXPECT_EQ(answer, c.answer) << c.what;
        Drop(v);
    }
}

// A long name, path or label is paid for before it is read: a path of a million dots pays for each, a name for
// the scan that finds it is no path, a sort without case for both texts mapped at each comparison, a goto for the
// label it looks up and reads as a number. No more rounds of these loops fit an entry than what each round pays
// before its read allows.
TEST_F(ScriptBudget, ALongNameOrLabelIsPaidBeforeItIsRead) {
    using namespace GFxKitInternal;
    const UInt32 kMiB = 1u << 20;
    const struct {
        const char* what;
        const char* letter;  // s is this doubled 20 times: 1 MiB
        Asm round;
        UInt32 paid;  // units a round pays at least, before it reads the text
    } cases[] = {
        {"GetVariable of a path of 1 MiB of dots", ".", Asm().Get("s").Op(0x1C).Op(0x17), kMiB},
        {"GetVariable of a name of 1 MiB", "x", Asm().Get("s").Op(0x1C).Op(0x17), kMiB / kScanBytesPerWork},
        {"sort without case of two 1 MiB texts", "a",
         Asm().Int(1).Int(1).Get("s").Str("A").Op(0x21).Get("s").Str("B").Op(0x21).Int(2).Op(0x42).Str("sort").Op(0x52).Op(0x17),
         2 * kMiB / kCaseBytesPerWork},
        {"gotoAndStop of a 1 MiB label", "x", Asm().Get("s").Rec(0x9F, {0}), kMiB / 2 / kCharsPerWork},
    };
    for (const auto& c : cases) {
        const std::string name = "long" + std::to_string(&c - cases) + ".swf";
        Asm code = Asm().Set("s", Asm().Str(c.letter));
        for (int i = 0; i < 20; ++i) code.Set("s", Asm().Get("s").Get("s").Op(0x21));
        code.Set("k", Asm().Int(0)).Forever(Asm().Code(Count("k")).Code(c.round));
        opener_->files[name] = MovieWithCode(code.End(), 2);
        GFxMovieView* v = View(Load(name));
        testing::internal::CaptureStdout();
        v->Advance(0, 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Flash: movie " + name + ": frame 1 of _root " + kSpent), std::string::npos) << c.what << ": " << out;
        EXPECT_LE(UInt32(std::stoi(Number(v, "k"))), kEntryWork / c.paid + 1) << c.what << ": rounds begun";
        Drop(v);
    }
}

// Loops of the size ordinary movies run fit one entry whole: a loop tracing 1,000 lines, and 5,000 statements of
// ordinary code (1,250 rounds of a loop's test, a sum, an array pushed onto and a count).
TEST_F(ScriptBudget, OrdinaryLoopsRunWholeInOneFrame) {
    // i = 0; while (i < 1000) { trace("line " + i); i = i + 1 }; done = i
    const Asm traced = Asm().Set("i", Asm().Int(0))
                           .While(Asm().Get("i").Int(1000).Op(0x48), Asm().Str("line ").Get("i").Op(0x47).Op(0x26).Code(Count("i")))
                           .Set("done", Asm().Get("i"));
    // i = 0; sum = 0; a = []; while (i < 1250) { sum = sum + i; a.push(i); i = i + 1 }; done = sum + "," + a.length
    const Asm statements =
        Asm().Set("i", Asm().Int(0)).Set("sum", Asm().Int(0)).Set("a", Asm().Int(0).Op(0x42))
            .While(Asm().Get("i").Int(1250).Op(0x48),
                   Asm().Set("sum", Asm().Get("sum").Get("i").Op(0x47)).Get("i").Int(1).Get("a").Str("push").Op(0x52).Op(0x17)
                       .Code(Count("i")))
            .Set("done", Asm().Get("sum").Str(",").Op(0x47).Get("a").Str("length").Op(0x4E).Op(0x47));
    const struct {
        const char* what;
        Asm code;
        const char* done;
        int lines;  // traced
    } cases[] = {
        {"1,000 lines traced", traced, "1000", 1000},
        {"5,000 statements", statements, "780625,1250", 0},
    };
    GFxHost::SetTraceMovies(true);
    for (const auto& c : cases) {
        const std::string name = "ordinary" + std::to_string(&c - cases) + ".swf";
        opener_->files[name] = MovieWithCode(c.code.End());
        GFxMovieView* v = View(Load(name));
        testing::internal::CaptureStdout();
        v->Advance(0, 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("stopped"), std::string::npos) << c.what << ": " << out.substr(0, 2000);
        EXPECT_EQ(Number(v, "done"), c.done) << c.what;
        int lines = 0;
        for (size_t at = out.find("trace \"line "); at != std::string::npos; at = out.find("trace \"line ", at + 1)) ++lines;
        EXPECT_EQ(lines, c.lines) << c.what;
        if (c.lines) {
            EXPECT_NE(out.find("trace \"line 999\""), std::string::npos) << c.what;
        }
        Drop(v);
    }
    GFxHost::SetTraceMovies(false);
}

// A view whose code is stopped for its work frame after frame is stopped for good after kStretchFrames such frames,
// or once they have gone on for its movie's script timeout (a ScriptLimits tag's, else 15 s), said once: its code
// (frame code and the program's calls) never runs again, costs nothing, and its timeline plays on. Stops further
// apart than a second of the view's time never add up.
TEST_F(ScriptBudget, CodeStoppedFrameAfterFrameIsStoppedForGood) {
    using GFxKitInternal::kStretchFrames;
    // function spin() { while (true) {} }  function ok() { calls = calls + 1; return "ok" }
    const Asm code = Asm().Function("spin", {}, Asm().Forever(Asm()))
                         .Function("ok", {}, Asm().Code(Count("calls")).Str("ok").Op(0x3E)).Set("calls", Asm().Int(0));
    // A ScriptLimits tag: depth (0: the default) and timeout in seconds.
    auto limits = [](uint16_t timeout) {
        return HostileMovies::Tag(65, {0, 0, uint8_t(timeout), uint8_t(timeout >> 8)});
    };
    const struct {
        const char* what;
        int timeout;      // the movie's ScriptLimits timeout, 0 for none
        double interval;  // seconds of the view's time between two stopped calls
        int calls;
        int forGoodAt;    // the stopped call after which its code is stopped for good (0: never)
        const char* why;
    } cases[] = {
        {"every frame", 0, 1.0 / 30, 40, int(kStretchFrames), ""},
        {"every half second", 0, 0.5, 40, int(kStretchFrames), ""},
        {"every 1.5 s", 0, 1.5, 40, 0, ""},
        {"every half second, a timeout of 1 s", 1, 0.5, 10, 3, ", its script timeout of 1 s"},
        {"every frame, a timeout of 60 s", 60, 1.0 / 30, 40, int(kStretchFrames), ""},
    };
    for (const auto& c : cases) {
        const std::string name = "runaway" + std::to_string(&c - cases) + ".swf";
        opener_->files[name] = MovieWithCode(code.End(), 2000, 8, {}, c.timeout ? limits(uint16_t(c.timeout)) : std::vector<uint8_t>());
        GFxMovieView* v = View(Load(name));
        v->Advance(0, 0);
        testing::internal::CaptureStdout();
        int forGoodAt = 0;
        const std::string said = "Flash: movie " + name + ": its code ran past its budget in ";
        GFxValue r;
        for (int call = 1; call <= c.calls; ++call) {
            v->Invoke("_root.spin", &r, nullptr, 0);
            const std::string out = testing::internal::GetCapturedStdout();
            if (!forGoodAt && out.find(said) != std::string::npos) {
                forGoodAt = call;
                const std::string expected = said + std::to_string(call) + " frames on end (";
                EXPECT_NE(out.find(expected), std::string::npos) << c.what << ": " << out;
                EXPECT_NE(out.find(std::string(" s of its time") + c.why +
                                   "): its code is stopped for good, as a player stops a slow script"),
                          std::string::npos)
                    << c.what << ": " << out;
            } else {
                EXPECT_EQ(out.find(said), std::string::npos) << c.what << ": said again at call " << call;
            }
            testing::internal::CaptureStdout();
            v->Advance(float(c.interval), 0);
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(forGoodAt, c.forGoodAt) << c.what;
        // The cheap call runs, or, stopped for good, not at all (the movie trace says so); the frame's work is
        // nothing then.
        GFxHost::SetTraceMovies(true);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0)) << c.what;
        GFxHost::SetTraceMovies(false);
        EXPECT_EQ(testing::internal::GetCapturedStdout().find("invoke _root.ok() -> not run: the movie's code was stopped for good") !=
                      std::string::npos,
                  c.forGoodAt != 0)
            << c.what;
        EXPECT_EQ(r.IsString() ? std::string(r.GetString()) : std::string("(not run)"), c.forGoodAt ? "(not run)" : "ok")
            << c.what;
        EXPECT_EQ(Number(v, "calls"), c.forGoodAt ? "0" : "1") << c.what;
        if (c.forGoodAt) {
            EXPECT_EQ(GFxHost::GetScriptWork(v).thisFrame, 0u) << c.what;
        }
        unsigned frame = 0;
        bool playing = false;
        ASSERT_TRUE(GFxHost::GetClipState(v, "_root", &frame, &playing));
        EXPECT_EQ(frame, unsigned(c.calls + 1)) << c.what << ": the timeline plays on";
        Drop(v);
    }
}

// Stops further apart than a second of the view's time never add up, whatever restarts come between them: a
// restart starts the code's getTimer again, not the view's time the stops are measured in.
TEST_F(ScriptBudget, StopsFarApartNeverAddUpAcrossRestarts) {
    const Asm code = Asm().Function("spin", {}, Asm().Forever(Asm())).Code(Ok());
    opener_->files["apart.swf"] = MovieWithCode(code.End(), 2);
    GFxMovieView* v = View(Load("apart.swf"));
    v->Advance(0, 0);
    testing::internal::CaptureStdout();
    GFxValue r;
    for (unsigned call = 0; call < 2 * GFxKitInternal::kStretchFrames; ++call) {
        v->Invoke("_root.spin", &r, nullptr, 0);
        v->Advance(1.5f, 0);
        v->Restart();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("its code ran past its budget"), std::string::npos) << out;
    EXPECT_EQ(GFxHost::GetScriptWork(v).stops, 2 * GFxKitInternal::kStretchFrames);
    EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0));
    EXPECT_EQ(r.IsString() ? std::string(r.GetString()) : std::string("(not run)"), "ok");
}

// Calls nest as deep as the movie's ScriptLimits tag says, 256 without one (or with a depth of 0), and at most
// kMaxScriptCallDepth whatever the tag asks: function f(n) { if (n > 0) return f(n - 1) + 1; return 0 } nests n + 1
// calls.
TEST_F(ScriptBudget, CallsNestAsDeepAsTheMoviesScriptLimitsSay) {
    const Asm recurse = Asm().Get("n").Int(1).Op(0x0B).Int(1).Str("f").Op(0x3D).Int(1).Op(0x47).Op(0x3E);
    const Asm body = Asm().Get("n").Int(0).Op(0x67).Op(0x12)
                         .Rec(0x9D, {uint8_t(recurse.b.size()), uint8_t(recurse.b.size() >> 8)}).Code(recurse).Int(0).Op(0x3E);
    const Asm code = Asm().Function("f", {"n"}, body);
    const struct {
        int depth;  // the tag's, -1 for no tag
        int deepest;
    } cases[] = {
        {-1, 256}, {0, 256}, {10, 10}, {300, 300}, {65535, int(GFxKitInternal::kMaxScriptCallDepth)},
    };
    for (const auto& c : cases) {
        const std::string name = "deep" + std::to_string(&c - cases) + ".swf";
        std::vector<uint8_t> tag;
        if (c.depth >= 0) tag = HostileMovies::Tag(65, {uint8_t(c.depth), uint8_t(c.depth >> 8), 0, 0});
        opener_->files[name] = MovieWithCode(code.End(), 1, 8, {}, tag);
        GFxMovieView* v = View(Load(name));
        v->Advance(0, 0);
        GFxValue r, n(double(c.deepest - 1));
        testing::internal::CaptureStdout();
        EXPECT_TRUE(v->Invoke("_root.f", &r, &n, 1));
        EXPECT_EQ(r.IsNumber() ? r.GetNumber() : -1, c.deepest - 1) << c.depth;
        n = GFxValue(double(c.deepest));
        v->Advance(1.0f / 30, 0);
        EXPECT_TRUE(v->Invoke("_root.f", &r, &n, 1));
        EXPECT_TRUE(r.IsUndefined()) << c.depth;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Flash: movie " + name + ": f stopped: calls nested more than " + std::to_string(c.deepest) +
                           " deep"),
                  std::string::npos)
            << c.depth << ": " << out;
        Drop(v);
    }
}

// Each call of the program spends its own budget, and all the code of one frame together the frame's: calls past
// it do not run until the view advances.
TEST_F(ScriptBudget, TheCodeOfOneFrameIsBoundedWhateverTheProgramCalls) {
    Asm code = Asm().Function("spin", {}, Asm().Forever(Asm().Int(65535).Op(0x42).Op(0x17))).Code(Ok());
    opener_->files["spin.swf"] = MovieWithCode(code.End());
    GFxMovieView* v = View(Load("spin.swf"));
    v->Advance(0, 0);
    testing::internal::CaptureStdout();
    GFxValue r;
    for (int frame = 0; frame < 3; ++frame) {
        for (int call = 0; call < 4; ++call) EXPECT_TRUE(v->Invoke("_root.spin", &r, nullptr, 0));
        v->Advance(1.0f / 30, 0);
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Flash: movie spin.swf: spin " + kSpent), std::string::npos) << out;
    EXPECT_NE(out.find("Flash: movie spin.swf: spin " + kFrameSpent), std::string::npos) << out;
    GFxHost::ScriptWork work = GFxHost::GetScriptWork(v);
    EXPECT_LE(work.mostInAFrame, kFrameWork);
    EXPECT_GE(work.mostInAFrame, kFrameWork - 100) << "the frame's work was spent";
    EXPECT_EQ(work.stops, 12u);
    // A new frame of work: the cheap call runs.
    EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0));
    EXPECT_STREQ(r.GetString(), "ok");
}

// A view the program restarts shows its first frame again, a frame of the view as its first advance's is: the
// clip that frame places runs its first frame's code once, after the frame's code, with an entry's whole budget,
// and the program's calls that follow still run.
TEST_F(ScriptBudget, ARestartedViewsFirstFrameIsAFrameOfItsOwn) {
    namespace M = InputMovies;
    // function spin() { runs = runs + 1; while (true) {} }  function ok() { return "ok" }  runs = 0
    const Asm root = Asm().Function("spin", {}, Asm().Code(Count("runs")).Forever(Asm())).Code(Ok()).Set("runs", Asm().Int(0));
    // A clip of two frames whose first calls _root.spin(), placed by the root's first frame after its code.
    const M::Bytes spinning = M::Code(M::Method(Asm().Get("_root"), "spin", 0).Op(0x17).End());
    M::Bytes first = M::Code(root.End());
    M::Append(first, M::Place(1, 2, "pusher"));
    opener_->files["restart.swf"] = M::Movie({M::Sprite(2, {spinning, M::Bytes()})}, {first});
    GFxMovieView* v = View(Load("restart.swf"));
    ASSERT_NE(v, nullptr);
    for (const char* start : {"the first advance", "a restart"}) {
        testing::internal::CaptureStdout();
        if (start[0] == 't') v->Advance(0, 0);
        else v->Restart();
        GFxValue r;
        EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0)) << start;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Flash: movie restart.swf: frame 1 of _root.pusher " + kSpent), std::string::npos) << start << ": " << out;
        EXPECT_EQ(out.find(kFrameSpent), std::string::npos) << start << ": " << out;
        EXPECT_EQ(Number(v, "runs"), "1") << start;
        EXPECT_EQ(r.IsString() ? std::string(r.GetString()) : std::string("(not run)"), "ok") << start;
    }
    EXPECT_EQ(GFxHost::GetScriptWork(v).stops, 2u);
}

// What a function keeps between calls comes from its movie's heap, which the movie's own bitmap mostly fills:
// when the heap has no room left the code is stopped, the movie named, the heap never past its limit, and the
// view's own calls still run. Stops past the first sixteen are counted, not printed.
TEST_F(ScriptBudget, WhatCodeKeepsIsBoundedByTheMoviesHeap) {
    // function grow() { var s = "<1 KB>"; 6 times s = s + s; list[count] = s; count = count + 1 }
    Asm body;
    body.Str("s").Str(std::string(1000, 'x')).Op(0x3C);
    for (int i = 0; i < 6; ++i) body.Set("s", Asm().Get("s").Get("s").Op(0x47));
    body.Get("list").Get("count").Get("s").Op(0x4F).Code(Count("count"));
    Asm code = Asm().Set("list", Asm().Int(0).Op(0x42)).Set("count", Asm().Int(0)).Function("grow", {}, body).Code(Ok());
    // A 1300 x 1300 bitmap (6.4 MiB of pixels) in front of the code.
    opener_->files["grow.swf"] = MovieWithCode(code.End(), 1, 8, {}, HostileMovies::Lossless(1, 1300));
    GFxMovieDef* def = Load("grow.swf");
    ASSERT_NE(def, nullptr);
    GFxMovieView* v = View(def);
    v->Advance(0, 0);
    testing::internal::CaptureStdout();
    GFxValue r;
    for (int i = 0; i < 60; ++i) {
        v->Invoke("_root.grow", &r, nullptr, 0);
        v->Advance(1.0f / 30, 0);
        EXPECT_LE(GFxHost::GetScriptWork(v).memory, kMovieHeapLimit);
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Flash: movie grow.swf: grow " + std::string(kMemory)), std::string::npos) << out;
    EXPECT_NE(out.find("Flash: movie grow.swf: its code was stopped 16 times: further stops are counted, not printed"),
              std::string::npos)
        << out;
    int kept = std::stoi(Number(v, "count"));
    // What the bitmap leaves of the heap, about 1.5 MiB, at 64 KiB a call.
    EXPECT_GE(kept, 15);
    EXPECT_LE(kept, 24);
    const GMemoryHeap::Stats heap = def->GetData()->heap->GetStats();
    EXPECT_LE(heap.PeakFootprint, kMovieHeapLimit);
    EXPECT_EQ(heap.OverLimitBlocks, 0u);
    EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0));
    EXPECT_STREQ(r.GetString(), "ok");
    testing::internal::CaptureStdout();
    Drop(v);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Flash: movie grow.swf: its code was stopped " + std::to_string(60 - kept) + " times in all"),
              std::string::npos)
        << out;
}

// The fields a view shows follow the variables its code sets, after each entry: each display object looked at
// then is work of the frame. A program calling a setter many times in one frame over 5,000 display objects finds
// the frame's work spent after as many calls as it pays for; the rest wait for the next frame.
TEST_F(ScriptBudget, ShowingWhatTheCodeSetIsWorkOfTheFrame) {
    std::vector<uint8_t> objects = HostileMovies::Field(3, "0");
    for (uint16_t depth = 2; depth < 5002; ++depth) HostileMovies::Append(objects, HostileMovies::Place(depth, 3, 0, 0));
    Asm code = Asm().Set("n", Asm().Int(0)).Function("set", {}, Count("n")).Code(Ok());
    opener_->files["fields.swf"] = MovieWithCode(code.End(), 1, 8, {}, objects);
    GFxMovieView* v = View(Load("fields.swf"));
    v->Advance(0, 0);
    v->Advance(1.0f / 30, 0);
    testing::internal::CaptureStdout();
    GFxValue r;
    // Each call looks at the 5,001 display objects (the root's 5,000 and the sprite "box"), beside its own code.
    const int looked = 5001, most = int(kFrameWork) / looked;
    for (int call = 0; call < 2 * most; ++call) v->Invoke("_root.set", &r, nullptr, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Flash: movie fields.swf: set " + kFrameSpent), std::string::npos) << out;
    const int ran = std::stoi(Number(v, "n"));
    EXPECT_GE(ran, most * 9 / 10);
    EXPECT_LE(ran, most + 1);
    EXPECT_LE(GFxHost::GetScriptWork(v).mostInAFrame, kFrameWork);
    // The next frame's calls run.
    v->Advance(1.0f / 30, 0);
    v->Invoke("_root.set", &r, nullptr, 0);
    EXPECT_EQ(std::stoi(Number(v, "n")), ran + 1);
}

// Texts the program hands a view become the movie's own copies, in its heap: one the heap has no room for (a
// variable set, an element of an array, the argument of a call) is refused, the movie named, the heap never
// past its limit, and the view takes smaller texts and answers its calls.
TEST_F(ScriptBudget, TextsTheProgramHandsAViewComeFromItsMoviesHeap) {
    Asm code = Asm().Code(Ok()).Function("keep", {"t"}, Asm().Set("kept", Asm().Get("t")));
    opener_->files["full.swf"] = MovieWithCode(code.End(), 1, 8, {}, HostileMovies::Lossless(1, 1300));
    GFxMovieDef* def = Load("full.swf");
    ASSERT_NE(def, nullptr);
    GFxMovieView* v = View(def);
    v->Advance(0, 0);
    const std::string big(2u << 20, 'x');
    const char* texts[] = {big.c_str()};
    const GFxValue arg(big.c_str());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(v->SetVariable("name", GFxValue(big.c_str())));
    EXPECT_FALSE(v->SetVariableArray(GFxMovieView::SA_String, "names", 3, texts, 1));
    GFxValue r;
    EXPECT_TRUE(v->Invoke("_root.keep", &r, &arg, 1));
    std::string out = testing::internal::GetCapturedStdout();
    const std::string beyond = " refused: its text of " + std::to_string(big.size() + 1 + 2 * sizeof(void*)) +
                               " bytes would pass the 8192 KiB of the kit's heap the movie may take";
    EXPECT_NE(out.find("Flash: movie full.swf: set name" + beyond), std::string::npos) << out;
    EXPECT_NE(out.find("Flash: movie full.swf: set names[3]" + beyond), std::string::npos) << out;
    EXPECT_NE(out.find("Flash: movie full.swf: keep " + std::string(kMemory)), std::string::npos) << out;
    const GMemoryHeap::Stats heap = def->GetData()->heap->GetStats();
    EXPECT_LE(heap.PeakFootprint, kMovieHeapLimit);
    EXPECT_EQ(heap.OverLimitBlocks, 0u);
    EXPECT_TRUE(v->SetVariable("name", GFxValue("Ana")));
    EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0));
    EXPECT_STREQ(r.GetString(), "ok");
}

// Objects and scopes that hold each other (an object holding itself, a function kept in the scope it was made
// in, the built-in classes and the prototypes naming their constructors) are let go of with the view: every block
// the view took goes back, to the kit's heap and to the movie's.
TEST_F(ScriptBudget, WhatCodeMadeInCyclesIsLetGoWithTheView) {
    // function cycle() { var o = {}; o.me = o; var f = function () { return o }; o.f = f; keep = f }
    Asm body;
    body.Str("o").Int(0).Op(0x43).Op(0x3C);
    body.Get("o").Str("me").Get("o").Op(0x4F);
    body.Str("f").Function("", {}, Asm().Get("o").Op(0x3E)).Op(0x3C);
    body.Get("o").Str("f").Get("f").Op(0x4F);
    body.Set("keep", Asm().Get("f"));
    opener_->files["cycle.swf"] = MovieWithCode(Asm().Function("cycle", {}, body).End());
    GFxMovieDef* def = Load("cycle.swf");
    const UPInt blocks = GMemory::GetGlobalHeap()->GetStats().LiveBlocks;
    const UPInt movieBlocks = def->GetData()->heap->GetStats().LiveBlocks;
    GFxMovieView* v = View(def);
    v->Advance(0, 0);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(v->Invoke("_root.cycle", nullptr, nullptr, 0));
    EXPECT_GT(GFxHost::GetScriptWork(v).memory, 0u);
    Drop(v);
    EXPECT_EQ(GMemory::GetGlobalHeap()->GetStats().LiveBlocks, blocks);
    EXPECT_EQ(def->GetData()->heap->GetStats().LiveBlocks, movieBlocks);
}

}  // namespace
