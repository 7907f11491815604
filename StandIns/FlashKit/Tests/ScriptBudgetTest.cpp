// Movie code written to hurt, from the format's description: each kind is stopped within its budget of work or
// of script memory, the movie named, and the view (and the game) runs on.
#include <string>
#include <vector>

#include "FlashKit/ActionScript.h"
#include "StandIns/FlashKit/Tests/ActionCode.h"
#include "StandIns/FlashKit/Tests/KitFixture.h"

namespace {

using namespace ActionCode;
using GFxKitInternal::kEntryWork;
using GFxKitInternal::kFrameWork;
using GFxKitInternal::kScriptMemory;

// name = name + 1
Asm Count(const char* name) { return Asm().Set(name, Asm().Get(name).Int(1).Op(0x47)); }
// A function "ok" answering "ok", defined before the hostile code runs.
Asm Ok() { return Asm().Function("ok", {}, Asm().Str("ok").Op(0x3E)); }

struct Hostile {
    const char* what;
    Asm code;
    const char* why;  // the end of the stop line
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

const char* kSpent = "stopped: it spent its 20000 units of work (it runs too long or makes too much)";
const char* kMemory = "stopped: its strings, objects and variables would pass the movie's 2048 KiB of script memory";

TEST_F(ScriptBudget, HostileFrameCodeIsStoppedNamingTheMovie) {
    ASSERT_EQ(kEntryWork, 20000u) << "the lines below name the budget";
    ASSERT_EQ(kScriptMemory, size_t(2) << 20);
    const std::vector<Hostile> cases = {
        // Arrays and objects of 65,535 elements made in a loop.
        {"InitArray loop", Asm().Forever(Asm().Int(65535).Op(0x42).Op(0x17)), kSpent, 1},
        {"InitObject loop", Asm().Forever(Asm().Int(65535).Op(0x43).Op(0x17)), kSpent, 1},
        {"new Array(1e9) joined", Asm().Set("r", Asm().Str("").Num(1e9).Int(1).Str("Array").Op(0x40).Op(0x47)), kSpent, 1},
        {"InitArray of 1e9", Asm().Num(1e9).Op(0x42).Op(0x17), kSpent, 1},
        // An array grown one element at a time: a[i] = i; i = i + 1.
        {"array grown", Asm().Set("a", Asm().Int(0).Op(0x42)).Set("i", Asm().Int(0))
             .Forever(Asm().Get("a").Get("i").Get("i").Op(0x4F).Code(Count("i"))), kSpent, 1},
        // A string doubled by Add2 and by StringAdd.
        {"Add2 doubling", Asm().Set("s", Asm().Str("0123456789abcdef")).Forever(Asm().Set("s", Asm().Get("s").Get("s").Op(0x47))),
         kSpent, 1},
        {"StringAdd doubling", Asm().Set("s", Asm().Str("0123456789abcdef")).Forever(Asm().Set("s", Asm().Get("s").Get("s").Op(0x21))),
         kSpent, 1},
        // Calls of a name nothing defines, and a count of 1e9.
        {"undefined calls", Asm().Forever(Asm().Call("nowhere", 0).Op(0x17)), kSpent, 1},
        {"count to 1e9", Asm().Set("i", Asm().Int(0)).While(Asm().Get("i").Num(1e9).Op(0x48), Count("i")), kSpent, 1},
        {"call with 1e9 arguments", Asm().Forever(Asm().Num(1e9).Str("ok").Op(0x3D).Op(0x17)), kSpent, 1},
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
        EXPECT_LE(work.memory, kScriptMemory) << c.what;
        EXPECT_EQ(work.stops, 1u) << c.what;
        if (std::string(c.what) == "frames walked") {
            EXPECT_LE(std::stoi(Number(v, "n")), 12) << "walks of 2,000 frames";
        }
        // The movie still answers.
        GFxValue r;
        EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0)) << c.what;
        EXPECT_STREQ(r.GetString(), "ok") << c.what;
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
    EXPECT_NE(out.find("Flash: movie spin.swf: spin " + std::string(kSpent)), std::string::npos) << out;
    EXPECT_NE(out.find("Flash: movie spin.swf: spin stopped: the movie's code spent its 50000 units of work for this frame"),
              std::string::npos)
        << out;
    GFxHost::ScriptWork work = GFxHost::GetScriptWork(v);
    EXPECT_LE(work.mostInAFrame, kFrameWork);
    EXPECT_GE(work.mostInAFrame, kFrameWork - 100) << "the frame's work was spent";
    EXPECT_EQ(work.stops, 12u);
    // A new frame of work: the cheap call runs.
    EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0));
    EXPECT_STREQ(r.GetString(), "ok");
}

// What a function keeps between calls is charged to the view's script memory; past it the code is stopped, the
// movie named, and the view's own calls still run. Stops past the first sixteen are counted, not printed.
TEST_F(ScriptBudget, WhatCodeKeepsIsBoundedByTheScriptMemory) {
    // function grow() { var s = "<1 KB>"; 6 times s = s + s; list[count] = s; count = count + 1 }
    Asm body;
    body.Str("s").Str(std::string(1000, 'x')).Op(0x3C);
    for (int i = 0; i < 6; ++i) body.Set("s", Asm().Get("s").Get("s").Op(0x47));
    body.Get("list").Get("count").Get("s").Op(0x4F).Code(Count("count"));
    Asm code = Asm().Set("list", Asm().Int(0).Op(0x42)).Set("count", Asm().Int(0)).Function("grow", {}, body).Code(Ok());
    opener_->files["grow.swf"] = MovieWithCode(code.End());
    GFxMovieView* v = View(Load("grow.swf"));
    v->Advance(0, 0);
    testing::internal::CaptureStdout();
    GFxValue r;
    for (int i = 0; i < 60; ++i) {
        v->Invoke("_root.grow", &r, nullptr, 0);
        v->Advance(1.0f / 30, 0);
        EXPECT_LE(GFxHost::GetScriptWork(v).memory, kScriptMemory);
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Flash: movie grow.swf: grow " + std::string(kMemory)), std::string::npos) << out;
    EXPECT_NE(out.find("Flash: movie grow.swf: its code was stopped 16 times: further stops are counted, not printed"),
              std::string::npos)
        << out;
    int kept = std::stoi(Number(v, "count"));
    EXPECT_GE(kept, 25);
    EXPECT_LE(kept, 33);
    EXPECT_TRUE(v->Invoke("_root.ok", &r, nullptr, 0));
    EXPECT_STREQ(r.GetString(), "ok");
    testing::internal::CaptureStdout();
    Drop(v);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Flash: movie grow.swf: its code was stopped " + std::to_string(60 - kept) + " times in all"),
              std::string::npos)
        << out;
}

// Objects and scopes that hold each other (an object holding itself, a function kept in the scope it was made
// in) are let go of with the view: every block the view took goes back.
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
    GFxMovieView* v = View(def);
    v->Advance(0, 0);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(v->Invoke("_root.cycle", nullptr, nullptr, 0));
    EXPECT_GT(GFxHost::GetScriptWork(v).memory, 0u);
    Drop(v);
    EXPECT_EQ(GMemory::GetGlobalHeap()->GetStats().LiveBlocks, blocks);
}

}  // namespace
