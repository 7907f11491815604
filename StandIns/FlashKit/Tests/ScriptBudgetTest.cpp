// Movie code written to hurt, from the format's description: each kind is stopped within its budget of work (its
// movie's script limit) or of script memory, the movie named, and the game runs on; a runaway's view with its code
// stopped for good.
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
using GFxKitInternal::kMovieHeapLimit;
using GFxKitInternal::kScriptUnitsPerSecond;

// A ScriptLimits tag: the deepest calls may nest (0: the default) and the script timeout in seconds (0: the default).
std::vector<uint8_t> Limits(uint16_t timeout, uint16_t depth = 0) {
    return HostileMovies::Tag(65, {uint8_t(depth), uint8_t(depth >> 8), uint8_t(timeout), uint8_t(timeout >> 8)});
}
// Hostile code runs in movies of a script timeout of 1 s: what stops it is the same as at the default, sooner.
const UInt32 kLimit = kScriptUnitsPerSecond;
const UInt32 kDefaultLimit = GFxKitInternal::kDefaultScriptTimeout * kScriptUnitsPerSecond;

// name = name + 1
Asm Count(const char* name) { return Asm().Set(name, Asm().Get(name).Int(1).Op(0x47)); }
// s = a text of 64 KiB: 16 characters doubled twelve times.
Asm LongText() {
    Asm a = Asm().Set("s", Asm().Str("0123456789abcdef"));
    for (int i = 0; i < 12; ++i) a.Set("s", Asm().Get("s").Get("s").Op(0x47));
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

const std::string kForGood = ": its code is stopped for good, as a player stops a runaway script";
const std::string kSpent = "stopped: it ran past its movie's script limit of " + std::to_string(kLimit) + " units of work (1 s)" + kForGood;
const std::string kMemory =
    "stopped: its strings, objects and variables would pass the 8192 KiB of the kit's heap the movie may take" + kForGood;

TEST_F(ScriptBudget, HostileFrameCodeIsStoppedNamingTheMovie) {
    ASSERT_EQ(kMovieHeapLimit, size_t(8) << 20);
    const std::vector<Hostile> cases = {
        // Arrays and objects of 65,535 elements made in a loop.
        {"InitArray loop", Asm().Forever(Asm().Int(65535).Op(0x42).Op(0x17)), kSpent, 1},
        {"InitObject loop", Asm().Forever(Asm().Int(65535).Op(0x43).Op(0x17)), kSpent, 1},
        // An array of 1e9 elements joined as text: its text passes the heap before the limit.
        {"new Array(1e9) joined", Asm().Set("r", Asm().Str("").Num(1e9).Int(1).Str("Array").Op(0x40).Op(0x47)), kMemory, 1},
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
        // its elements, a search of a 128 KiB text for one of 64 KiB compares 256 MiB and is stopped in its one call.
        {"sort of 4e9 elements",
         Asm().Set("a", Asm().Int(0).Op(0x42)).Get("a").Str("length").Num(4e9).Op(0x4F)
             .Int(0).Get("a").Str("sort").Op(0x52).Op(0x17).Set("done", Asm().Int(1)),
         kSpent, 1},
        {"a search comparing 256 MiB", Asm().Code(LongText()).Set("r", Asm().Get("s").Str("z").Op(0x47).Int(1)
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
        opener_->files[name] = MovieWithCode(Asm().Code(Ok()).Code(c.code).End(), c.frames, 8, {}, Limits(1));
        GFxMovieView* v = View(Load(name));
        ASSERT_NE(v, nullptr) << c.what;
        testing::internal::CaptureStdout();
        v->Advance(0, 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Flash: movie " + name + ": frame 1 of _root " + c.why), std::string::npos) << c.what << ": " << out;
        GFxHost::ScriptWork work = GFxHost::GetScriptWork(v);
        EXPECT_LE(work.mostInAnEntry, kLimit) << c.what;
        EXPECT_LE(work.memory, kMovieHeapLimit) << c.what;
        EXPECT_EQ(work.stops, 1u) << c.what;
        EXPECT_EQ(Number(v, "done"), "") << c.what << ": the code after the built-in ran";
        if (std::string(c.what) == "frames walked") {
            EXPECT_LE(std::stoi(Number(v, "n")), int(kLimit / 500)) << "walks of 2,000 frames, each 500 units";
        }
        // A runaway's code is stopped for good (code past its limit, or that fills its heap); code stopped by its
        // texts nested too deep runs on.
        const bool runaway = c.why == kSpent || c.why == kMemory;
        EXPECT_EQ(work.stoppedForGood, runaway) << c.what;
        GFxValue r;
        EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0)) << c.what;
        EXPECT_EQ(Typed(r), runaway ? "undefined" : "string ok") << c.what;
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
        opener_->files[name] =
            MovieWithCode(Asm().Code(Ok()).Set("k", Asm().Int(0)).Forever(Asm().Code(Count("k")).Code(c.round)).End(), 1, 8, {}, Limits(1));
        GFxMovieView* v = View(Load(name));
        testing::internal::CaptureStdout();
        v->Advance(0, 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Flash: movie " + name + ": frame 1 of _root " + kSpent), std::string::npos) << c.what << ": " << out;
        // A value pushed and popped is a unit at least.
        EXPECT_LE(std::stoi(Number(v, "k")) * c.values, int(kLimit)) << c.what;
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
        opener_->files[name] = MovieWithCode(code.End(), 2, 8, {}, Limits(1));
        GFxMovieView* v = View(Load(name));
        testing::internal::CaptureStdout();
        v->Advance(0, 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Flash: movie " + name + ": frame 1 of _root " + kSpent), std::string::npos) << c.what << ": " << out;
        EXPECT_LE(UInt32(std::stoi(Number(v, "k"))), kLimit / c.paid + 1) << c.what << ": rounds begun";
        Drop(v);
    }
}

// Work a player runs whole runs whole in one entry, however long its frame, far inside the movie's script limit:
// loops of the size ordinary movies run (a loop tracing 1,000 lines; 5,000 statements of ordinary code: 1,250 rounds
// of a loop's test, a sum, an array pushed onto and a count), and heavier work, each of more than a million units
// (2,000 objects sorted with a compare function, a text read character by character, a count to 50,000).
TEST_F(ScriptBudget, WorkAPlayerRunsWholeRunsWholeInOneEntry) {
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
    // a = []; i = 0; while (i < 2000) { a.push({k: i * 7919 % 2000}); i = i + 1 }
    const Asm objects =
        Asm().Set("a", Asm().Int(0).Op(0x42)).Set("i", Asm().Int(0))
            .While(Asm().Get("i").Int(2000).Op(0x48),
                   Asm().Str("k").Get("i").Int(7919).Op(0x0C).Int(2000).Op(0x3F).Int(1).Op(0x43).Int(1).Get("a").Str("push")
                       .Op(0x52).Op(0x17).Code(Count("i")));
    // a.sort(function (x, y) { return x.k - y.k }); done = a[0].k + "," + a[1000].k + "," + a[1999].k
    auto k = [](const char* index) { return Asm().Get("a").Str(index).Op(0x4E).Str("k").Op(0x4E); };
    const Asm sorted =
        Asm().Code(objects)
            .Function("", {"x", "y"}, Asm().Get("x").Str("k").Op(0x4E).Get("y").Str("k").Op(0x4E).Op(0x0B).Op(0x3E))
            .Int(1).Get("a").Str("sort").Op(0x52).Op(0x17)
            .Set("done", Asm().Code(k("0")).Str(",").Op(0x47).Code(k("1000")).Op(0x47).Str(",").Op(0x47).Code(k("1999")).Op(0x47));
    // s = 16 KiB of "abc,"; i = 0; n = 0; while (i < s.length) { if (s.charAt(i) == ",") n = n + 1; i = i + 1 }; done = n
    Asm text = Asm().Set("s", Asm().Str("abc,"));
    for (int d = 0; d < 12; ++d) text.Set("s", Asm().Get("s").Get("s").Op(0x47));
    const Asm comma = Asm().Get("i").Int(1).Get("s").Str("charAt").Op(0x52).Str(",").Op(0x49).Op(0x12);
    const Asm parsed = Asm().Code(text).Set("i", Asm().Int(0)).Set("n", Asm().Int(0))
                           .While(Asm().Get("i").Get("s").Str("length").Op(0x4E).Op(0x48),
                                  Asm().Code(comma).Rec(0x9D, {uint8_t(Count("n").b.size()), 0}).Code(Count("n")).Code(Count("i")))
                           .Set("done", Asm().Get("n"));
    // i = 0; while (i < 50000) i = i + 1; done = i
    const Asm counted = Asm().Set("i", Asm().Int(0)).While(Asm().Get("i").Int(50000).Op(0x48), Count("i")).Set("done", Asm().Get("i"));
    const struct {
        const char* what;
        Asm code;
        const char* done;
        int lines;     // traced
        UInt32 units;  // spent at least
    } cases[] = {
        {"1,000 lines traced", traced, "1000", 1000, 0},
        {"5,000 statements", statements, "780625,1250", 0, 0},
        {"2,000 objects sorted with a compare function", sorted, "0,1000,1999", 0, 1000000},
        {"16 KiB of text read character by character", parsed, "4096", 0, 1000000},
        {"a count to 50,000", counted, "50000", 0, 1000000},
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
        const GFxHost::ScriptWork work = GFxHost::GetScriptWork(v);
        EXPECT_GE(work.mostInAnEntry, c.units) << c.what;
        EXPECT_EQ(work.stops, 0u) << c.what;
        Drop(v);
    }
    GFxHost::SetTraceMovies(false);
}

// One entry may spend its movie's script limit: the timeout of its ScriptLimits tag (else 15 s; at most 20 s),
// two million units a second. An entry past it is a runaway: stopped, said once naming the movie, the entry and why,
// and its view's code stopped for good: its frames' code and the program's calls never run again (the movie trace
// says so of each call), unsaid, cost nothing, and its timeline plays on.
TEST_F(ScriptBudget, AnEntryPastItsScriptLimitStopsItsViewsCodeForGood) {
    // function spin() { while (true) {} }  function ok() { calls = calls + 1; return "ok" }
    const Asm code = Asm().Function("spin", {}, Asm().Forever(Asm()))
                         .Function("ok", {}, Asm().Code(Count("calls")).Str("ok").Op(0x3E)).Set("calls", Asm().Int(0));
    const struct {
        const char* what;
        int timeout;  // the tag's, -1 for no tag
        UInt32 limit;
        bool run;     // spin() run to its stop
    } cases[] = {
        {"no ScriptLimits tag", -1, kDefaultLimit, true},
        {"a timeout of 0", 0, kDefaultLimit, false},
        {"a timeout of 1 s", 1, kScriptUnitsPerSecond, true},
        {"a timeout of 20 s", 20, 20 * kScriptUnitsPerSecond, false},
        {"a timeout of 65535 s", 65535, 20 * kScriptUnitsPerSecond, false},
    };
    for (const auto& c : cases) {
        const std::string name = "runaway" + std::to_string(&c - cases) + ".swf";
        opener_->files[name] = MovieWithCode(code.End(), 100, 8, {}, c.timeout >= 0 ? Limits(uint16_t(c.timeout)) : std::vector<uint8_t>());
        GFxMovieDef* def = Load(name);
        ASSERT_NE(def, nullptr) << c.what;
        EXPECT_EQ(GFxKitInternal::ScriptLimitUnits(*def->GetData()), c.limit) << c.what;
        if (!c.run) continue;
        GFxMovieView* v = View(def);
        v->Advance(0, 0);
        testing::internal::CaptureStdout();
        GFxValue r;
        for (int call = 0; call < 3; ++call) {
            v->Invoke("_root.spin", &r, nullptr, 0);
            v->Advance(1.0f / 30, 0);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string said = "Flash: movie " + name + ": spin stopped: it ran past its movie's script limit of " +
                                 std::to_string(c.limit) + " units of work (" + std::to_string(c.limit / kScriptUnitsPerSecond) +
                                 " s)" + kForGood + "\n";
        EXPECT_EQ(out, said) << c.what << ": said once, nothing after it";
        GFxHost::ScriptWork work = GFxHost::GetScriptWork(v);
        EXPECT_EQ(work.mostInAnEntry, c.limit) << c.what;
        EXPECT_TRUE(work.stoppedForGood) << c.what;
        EXPECT_EQ(work.stops, 1u) << c.what;
        // The cheap call does not run, the movie trace says so, and the frame's work is nothing.
        GFxHost::SetTraceMovies(true);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0)) << c.what;
        GFxHost::SetTraceMovies(false);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("invoke _root.ok() -> not run: the movie's code was stopped for good"),
                  std::string::npos)
            << c.what;
        EXPECT_EQ(Typed(r), "undefined") << c.what;
        EXPECT_EQ(Number(v, "calls"), "0") << c.what;
        EXPECT_EQ(GFxHost::GetScriptWork(v).thisFrame, 0u) << c.what;
        unsigned frame = 0;
        bool playing = false;
        ASSERT_TRUE(GFxHost::GetClipState(v, "_root", &frame, &playing));
        EXPECT_EQ(frame, 4u) << c.what << ": the timeline plays on";
        Drop(v);
    }
}

// A view the program restarts shows its first frame again, but code stopped for good stays stopped: a clip the
// first frame places calls a function that never ends; its stop is said once, and after the restart neither that
// code nor the program's calls run, unsaid.
TEST_F(ScriptBudget, CodeStoppedForGoodStaysStoppedThroughARestart) {
    namespace M = InputMovies;
    // function spin() { runs = runs + 1; while (true) {} }  function ok() { return "ok" }  runs = 0
    const Asm root = Asm().Function("spin", {}, Asm().Code(Count("runs")).Forever(Asm())).Code(Ok()).Set("runs", Asm().Int(0));
    // A clip of two frames whose first calls _root.spin(), placed by the root's first frame after its code.
    const M::Bytes spinning = M::Code(M::Method(Asm().Get("_root"), "spin", 0).Op(0x17).End());
    M::Bytes first = M::Code(root.End());
    M::Append(first, M::Place(1, 2, "pusher"));
    M::Bytes limits = Limits(1);
    opener_->files["restart.swf"] = M::Movie({limits, M::Sprite(2, {spinning, M::Bytes()})}, {first});
    GFxMovieView* v = View(Load("restart.swf"));
    ASSERT_NE(v, nullptr);
    testing::internal::CaptureStdout();
    v->Advance(0, 0);
    GFxValue r;
    EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0));
    EXPECT_EQ(Typed(r), "undefined");
    v->Restart();
    EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0));
    EXPECT_EQ(Typed(r), "undefined");
    v->Advance(1.0f / 30, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Flash: movie restart.swf: frame 1 of _root.pusher " + kSpent + "\n");
    EXPECT_EQ(Number(v, "runs"), "1");
    EXPECT_EQ(GFxHost::GetScriptWork(v).stops, 1u);
}

// A clip whose two frames go to each other (each frame's code gotoAndPlay the other) runs away: its gotos chain
// without end. Past the kit's bound on them the view's code is stopped for good, said once (naming the clip's
// frame whose code the last goto reached); the rest of the view plays on.
TEST_F(ScriptBudget, GotosBackAndForthStopTheViewsCodeForGood) {
    namespace M = InputMovies;
    auto go = [](int frame) { return M::Code(M::Method(Asm().Get("this"), "gotoAndPlay", 1, Asm().Int(frame)).Op(0x17).End()); };
    M::Bytes first = M::Code(Ok().End());
    M::Append(first, M::Place(1, 2, "bouncer"));
    opener_->files["bounce.swf"] = M::Movie({M::Sprite(2, {go(2), go(1)})}, {first, M::Bytes()});
    GFxMovieView* v = View(Load("bounce.swf"));
    ASSERT_NE(v, nullptr);
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 4; ++frame) v->Advance(frame ? 1.0f / 30 : 0, 0);
    GFxValue r;
    EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Flash: movie bounce.swf: frame ", 0), 0u) << out;
    EXPECT_NE(out.find(" of _root.bouncer stopped: "), std::string::npos) << out;
    EXPECT_EQ(out.find("\n"), out.size() - 1) << "said once: " << out;
    EXPECT_TRUE(out.size() > kForGood.size() && out.compare(out.size() - kForGood.size() - 1, kForGood.size(), kForGood) == 0)
        << out;
    EXPECT_EQ(Typed(r), "undefined");
    unsigned frame = 0;
    bool playing = false;
    ASSERT_TRUE(GFxHost::GetClipState(v, "_root", &frame, &playing));
    EXPECT_EQ(frame, 2u) << "the root's timeline plays on";
}

// Calls nest as deep as the movie's ScriptLimits tag says, 256 without one (or with a depth of 0), and at most
// kMaxScriptCallDepth whatever the tag asks: function f(n) { if (n > 0) return f(n - 1) + 1; return 0 } nests n + 1
// calls. A call one deeper is a recursion without end, as players take it: its view's code is stopped for good.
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
                           " deep, a recursion without end" + kForGood),
                  std::string::npos)
            << c.depth << ": " << out;
        EXPECT_TRUE(GFxHost::GetScriptWork(v).stoppedForGood) << c.depth;
        n = GFxValue(0.0);
        EXPECT_TRUE(v->Invoke("_root.f", &r, &n, 1));
        EXPECT_TRUE(r.IsUndefined()) << c.depth << ": not run";
        Drop(v);
    }
}

// An entry stopped for anything but its work or its calls' depth (a throw nothing caught, conversions nested too
// deep, a stack too full) pays for the work it did, not for its whole budget, and such stops, frame after frame,
// never stop the movie's code for good: its other code runs whole.
TEST_F(ScriptBudget, AnEntryStoppedForItsErrorsPaysOnlyTheWorkItDid) {
    // function work() { i = 0; while (i < 1000) { trace("line " + i); i = i + 1 } return i }
    const Asm work = Asm().Function("work", {}, Asm().Set("i", Asm().Int(0))
                                                    .While(Asm().Get("i").Int(1000).Op(0x48),
                                                           Asm().Str("line ").Get("i").Op(0x47).Op(0x26).Code(Count("i")))
                                                    .Get("i").Op(0x3E));
    const struct {
        const char* what;
        Asm fail;  // the body of fail()
        const char* why;
    } cases[] = {
        {"a throw nothing caught", Asm().Str("boom").Op(0x2A), "it threw \"boom\", which nothing caught"},
        {"a stack too full", Pushed(5000).Op(0x17), "its stack holds more than 4096 values"},
        // o = {}; o.toString = function () { return "x" + this }; return "" + o
        {"conversions nested too deep",
         Asm().Set("o", Asm().Int(0).Op(0x43)).Get("o").Str("toString")
             .Function("", {}, Asm().Str("x").Get("this").Op(0x47).Op(0x3E)).Op(0x4F).Str("").Get("o").Op(0x47).Op(0x3E),
         "texts or plain values of objects asked inside each other more than 16 deep"},
    };
    for (const auto& c : cases) {
        const std::string name = "errors" + std::to_string(&c - cases) + ".swf";
        opener_->files[name] = MovieWithCode(Asm().Function("fail", {}, c.fail).Code(work).End(), 100);
        GFxMovieView* v = View(Load(name));
        v->Advance(0, 0);
        testing::internal::CaptureStdout();
        GFxValue r;
        int whole = 0;
        for (unsigned frame = 0; frame < 60; ++frame) {
            for (int call = 0; call < 3; ++call) v->Invoke("_root.fail", &r, nullptr, 0);
            v->Invoke("_root.work", &r, nullptr, 0);
            if (r.IsNumber() && r.GetNumber() == 1000) ++whole;
            v->Advance(1.0f / 30, 0);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Flash: movie " + name + ": fail stopped: " + c.why), std::string::npos) << c.what << ": " << out.substr(0, 2000);
        EXPECT_EQ(whole, 60) << c.what << ": the frame's ordinary code ran whole";
        EXPECT_EQ(out.find("stopped for good"), std::string::npos) << c.what;
        EXPECT_FALSE(GFxHost::GetScriptWork(v).stoppedForGood) << c.what;
        EXPECT_LT(GFxHost::GetScriptWork(v).mostInAnEntry, kDefaultLimit / 2) << c.what;
        Drop(v);
    }
}

// A built-in that walks a clip and all it holds (getBounds, hitTest of a point or of another clip, _width) pays for
// each display object it looks at, before: a clip of 6,031 display objects costs each call at least that many
// calls' work, so that a loop of such calls is stopped within the entry's time.
TEST_F(ScriptBudget, ABuiltInThatWalksAClipPaysForEachDisplayObject) {
    namespace M = InputMovies;
    // Sprite 2 places 200 squares, sprite 3 places 30 of sprite 2: 6,030 display objects under "h".
    M::Bytes row, grid;
    for (uint16_t d = 1; d <= 200; ++d) M::Append(row, M::Place(d, 1, "", d * 10, d * 10));
    for (uint16_t d = 1; d <= 30; ++d) M::Append(grid, M::Place(d, 2, "", d * 20, 0));
    // function bounds() { return h.getBounds().xMax }  function hitClip() { return h.hitTest(h) }
    // function hitPoint() { return h.hitTest(5, 5) }    function hitShape() { return h.hitTest(5, 5, true) }
    // function width() { return h._width }
    const Asm code =
        Asm().Function("bounds", {}, M::Method(Asm().Get("h"), "getBounds", 0).Str("xMax").Op(0x4E).Op(0x3E))
            .Function("hitClip", {}, M::Method(Asm().Get("h"), "hitTest", 1, Asm().Get("h")).Op(0x3E))
            .Function("hitPoint", {}, M::Method(Asm().Get("h"), "hitTest", 2, Asm().Int(5).Int(5)).Op(0x3E))
            .Function("hitShape", {}, M::Method(Asm().Get("h"), "hitTest", 3, Asm().Rec(0x96, {5, 1}).Int(5).Int(5)).Op(0x3E))
            .Function("width", {}, Asm().Get("h").Str("_width").Op(0x4E).Op(0x3E));
    opener_->files["walks.swf"] =
        M::Movie({M::Square(1, 200), M::Sprite(2, {row}), M::Sprite(3, {grid})}, {M::Frame({M::Place(1, 3, "h"), M::Code(code.End())})});
    GFxMovieView* v = View(Load("walks.swf"));
    ASSERT_NE(v, nullptr);
    v->Advance(0, 0);
    const UInt32 objects = 6031;
    const struct {
        const char* function;
        UInt32 walks;  // of the clip
        const char* answer;
    } cases[] = {
        {"bounds", 1, "number 140"}, {"hitClip", 2, "boolean true"}, {"hitPoint", 1, "boolean true"},
        {"hitShape", 1, "boolean true"}, {"width", 1, "number 138.5"},
    };
    for (const auto& c : cases) {
        v->Advance(1.0f / 30, 0);
        GFxValue r;
        EXPECT_TRUE(v->Invoke((std::string("_root.") + c.function).c_str(), &r, nullptr, 0));
        EXPECT_EQ(Typed(r), c.answer) << c.function;
        EXPECT_GE(GFxHost::GetScriptWork(v).thisFrame, c.walks * objects * GFxKitInternal::kWorkPerCall) << c.function;
    }
}

// What a function keeps between calls comes from its movie's heap, which the movie's own bitmap mostly fills:
// when the heap has no room left the code is stopped, the movie named, the heap never past its limit; code that
// fills its heap has run away (a loop without end that makes strings or objects ends there), so the view's code is
// stopped for good, said once, and the program's calls answer undefined from then on.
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
    EXPECT_EQ(out, "Flash: movie grow.swf: grow " + kMemory + "\n") << "said once, and nothing after it";
    int kept = std::stoi(Number(v, "count"));
    // What the bitmap leaves of the heap, about 1.5 MiB, at 64 KiB a call.
    EXPECT_GE(kept, 15);
    EXPECT_LE(kept, 24);
    const GMemoryHeap::Stats heap = def->GetData()->heap->GetStats();
    EXPECT_LE(heap.PeakFootprint, kMovieHeapLimit);
    EXPECT_EQ(heap.OverLimitBlocks, 0u);
    EXPECT_TRUE(GFxHost::GetScriptWork(v).stoppedForGood);
    EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0));
    EXPECT_TRUE(r.IsUndefined()) << "the code stopped for good answers undefined";
    Drop(v);
}

// The fields a view shows follow the variables its code sets: a field its code reads shows the value set just
// before, and every field shows it by the end of the program's call. Bringing them up is no work of an entry, and
// it looks at the fields that show a variable, not at every display object: 5,000 fields, set ten times.
TEST_F(ScriptBudget, FieldsShowWhatTheCodeSetWithoutItsEntryPayingForThem) {
    std::vector<uint8_t> objects;
    EditTextRecord field;
    field.id = 3;
    field.variable = "n";
    ActionCode::Append(objects, EditTextTag(field));
    for (uint16_t depth = 2; depth < 5002; ++depth) ActionCode::Append(objects, ActionCode::PlaceTag(3, depth, "f" + std::to_string(depth)));
    // function set() { n = n + 1; r = f5001.text }
    Asm code = Asm().Set("n", Asm().Int(0)).Function("set", {}, Count("n").Set("r", Asm().Get("f5001").Str("text").Op(0x4E))).Code(Ok());
    opener_->files["fields.swf"] = MovieWithCode(code.End(), 1, 8, {}, objects);
    GFxMovieView* v = View(Load("fields.swf"));
    v->Advance(0, 0);
    v->Advance(1.0f / 30, 0);
    GFxValue r;
    for (int call = 1; call <= 10; ++call) {
        v->Invoke("_root.set", &r, nullptr, 0);
        EXPECT_EQ(Number(v, "r"), std::to_string(call)) << "the field the code read showed its variable";
        std::string shown;
        for (const char* f : {"_root.f2", "_root.f2500", "_root.f5001"}) {
            ASSERT_TRUE(GFxHost::GetFieldText(v, f, &shown));
            EXPECT_EQ(shown, std::to_string(call)) << f;
        }
    }
    EXPECT_LT(GFxHost::GetScriptWork(v).mostInAnEntry, 1000u) << "a walk of the 5,000 fields would cost more";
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
    // The program's text stops the call, not the view's code.
    EXPECT_NE(out.find("Flash: movie full.swf: keep stopped: its strings, objects and variables would pass the 8192 KiB "
                       "of the kit's heap the movie may take\n"),
              std::string::npos)
        << out;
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
