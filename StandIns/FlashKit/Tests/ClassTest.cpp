// ActionScript 2 classes as the usual tools compile them, written here byte by byte from the file format's
// description: each class an exported sprite ("__Packages.<name>") whose init code (DoInitAction) defines it on
// _global, and the init code's place among a frame's code: once for its sprite, before the frame's other code, in
// the order of the file.
#include <string>
#include <vector>

#include "StandIns/FlashKit/Tests/ActionCode.h"
#include "StandIns/FlashKit/Tests/HostileMovies.h"
#include "StandIns/FlashKit/Tests/KitFixture.h"

namespace {

using namespace ActionCode;
using HostileMovies::Tag;
typedef std::vector<uint8_t> Bytes;

const uint32_t kDoAction = 12, kDefineSprite = 39, kExportAssets = 56, kDoInitAction = 59;

// A sprite of no frames (its End tag alone), as the tools write a class's.
Bytes EmptySprite(uint16_t id) { return Tag(kDefineSprite, {uint8_t(id), uint8_t(id >> 8), 0, 0, 0, 0}); }
Bytes Export(uint16_t id, const std::string& name) {
    Bytes body = {1, 0, uint8_t(id), uint8_t(id >> 8)};
    const std::vector<uint8_t> text(name.begin(), name.end() + 1);
    Append(body, text);
    return Tag(kExportAssets, body);
}
Bytes InitAction(uint16_t sprite, const Asm& code) {
    Bytes body = {uint8_t(sprite), uint8_t(sprite >> 8)};
    Append(body, code.End());
    return Tag(kDoInitAction, body, true);
}
Bytes DoAction(const Asm& code) { return Tag(kDoAction, code.End(), true); }
Bytes ShowFrame() { return Tag(HostileMovies::kShowFrame, {}); }
// A movie of these tags (frames, definitions, code, ...) and the End tag.
Bytes Movie(const std::vector<Bytes>& tags) {
    HostileMovies::MovieWriter w(false);
    for (const Bytes& t : tags) w.Write(t);
    return w.Finish();
}

// Code as the tools compile it: `skip` over `body` when the code before pushed a true value (If).
Asm IfTrueSkip(const Asm& body) {
    return Asm().Rec(0x9D, {uint8_t(body.b.size()), uint8_t(body.b.size() >> 8)}).Code(body);
}
// _global.<a>.<b>... pushed.
Asm Global(const std::vector<std::string>& path) {
    Asm a = Asm().Get("_global");
    for (const std::string& p : path) a.Str(p).Op(0x4E);
    return a;
}
// A register pushed.
Asm Reg(uint8_t r) { return Asm().Rec(0x96, {4, r}); }
// object.method(n arguments the code before pushed)
Asm CallMethod(const Asm& object, const std::string& method, int n) { return Asm().Int(n).Code(object).Str(method).Op(0x52); }
// ASSetPropFlags(<object>, null, 1): its members hidden from for-in, as the tools hide a class's methods.
Asm HideMembers(const Asm& object) {
    return Asm().Int(1).Rec(0x96, {2}).Code(object).Int(3).Str("ASSetPropFlags").Op(0x3D).Op(0x17);
}
// DefineFunction2 flags.
const uint16_t kPreloadThis = 0x01, kSuppressThis = 0x02, kSuppressArguments = 0x08, kPreloadSuper = 0x10,
               kSuppressSuper = 0x20;

// package shapes; class shapes.Shape { var name; static var made = 0;
//   function Shape(name) { this.name = name; Shape.made++ }
//   function describe() { return this.name + " has " + this.sides() + " sides" }
//   function sides() { return 0 }
//   static function count() { return "made " + made } }
Asm ShapeClass() {
    const Asm shape = Global({"shapes", "Shape"});
    Asm ctor;  // this in register 1, name in 2
    ctor.Code(Reg(1)).Str("name").Code(Reg(2)).Op(0x4F);
    ctor.Code(shape).Str("made").Code(Global({"shapes", "Shape", "made"})).Int(1).Op(0x47).Op(0x4F);
    const Asm describe = Reg(1).Str("name").Op(0x4E).Str(" has ").Op(0x47).Code(CallMethod(Reg(1), "sides", 0)).Op(0x47)
                             .Str(" sides").Op(0x47).Op(0x3E);
    const Asm count = Asm().Str("made ").Code(Global({"shapes", "Shape", "made"})).Op(0x47).Op(0x3E);
    Asm body;
    body.Code(Global({"shapes"})).Str("Shape")
        .Function2("", {"name"}, kPreloadThis | kSuppressArguments | kSuppressSuper, 3, 2, ctor).Op(0x4F);
    body.Code(shape).Str("prototype").Op(0x4E).Str("describe")
        .Function2("", {}, kPreloadThis | kSuppressArguments | kSuppressSuper, 2, 2, describe).Op(0x4F);
    body.Code(shape).Str("prototype").Op(0x4E).Str("sides")
        .Function2("", {}, kSuppressThis | kSuppressArguments | kSuppressSuper, 1, 1, Asm().Int(0).Op(0x3E)).Op(0x4F);
    body.Code(shape).Str("made").Int(0).Op(0x4F);
    body.Code(shape).Str("count")
        .Function2("", {}, kSuppressThis | kSuppressArguments | kSuppressSuper, 1, 1, count).Op(0x4F);
    body.Code(HideMembers(Asm().Code(shape).Str("prototype").Op(0x4E)));
    // if (!_global.shapes) _global.shapes = new Object(); if (!_global.shapes.Shape) { ... }
    return Asm().Code(Global({"shapes"})).Code(IfTrueSkip(Asm().Get("_global").Str("shapes").Int(0).Str("Object").Op(0x40).Op(0x4F)))
        .Code(shape).Code(IfTrueSkip(body));
}

// class shapes.Square extends shapes.Shape {
//   function Square(name) { super(name) }
//   function sides() { return 4 }
//   function describe() { return "square: " + super.describe() } }
Asm SquareClass() {
    const Asm square = Global({"shapes", "Square"});
    // this in register 1, super in 2, name in 3: super(name) calls the base class's constructor on this.
    const Asm ctor = Reg(3).Int(1).Code(Reg(2)).Undefined().Op(0x52).Op(0x17);
    // super in register 1.
    const Asm describe = Asm().Str("square: ").Code(CallMethod(Reg(1), "describe", 0)).Op(0x47).Op(0x3E);
    Asm body;
    body.Code(Global({"shapes"})).Str("Square")
        .Function2("", {"name"}, kPreloadThis | kPreloadSuper | kSuppressArguments, 4, 3, ctor).Op(0x4F);
    body.Code(square).Code(Global({"shapes", "Shape"})).Op(0x69);  // Square extends Shape
    body.Code(square).Str("prototype").Op(0x4E).Str("sides")
        .Function2("", {}, kSuppressThis | kSuppressArguments | kSuppressSuper, 1, 1, Asm().Int(4).Op(0x3E)).Op(0x4F);
    body.Code(square).Str("prototype").Op(0x4E).Str("describe")
        .Function2("", {}, kSuppressThis | kPreloadSuper | kSuppressArguments, 2, 2, describe).Op(0x4F);
    body.Code(HideMembers(Asm().Code(square).Str("prototype").Op(0x4E)));
    return Asm().Code(Global({"shapes"})).Code(IfTrueSkip(Asm().Get("_global").Str("shapes").Int(0).Str("Object").Op(0x40).Op(0x4F)))
        .Code(square).Code(IfTrueSkip(body));
}

class Classes : public KitTest {};

// Two classes in a package, each in the init code of its exported sprite, and frame code that comes before them in
// the file: it makes one with new, calls its methods (one calling its base class's through super, one calling
// another through this), calls a static function of the base class that reads its static; instanceof and for-in
// see the instance's own member, not the methods hidden on the prototypes.
TEST_F(Classes, AClassInInitCodeIsUsedFromFrameCode) {
    // Frame 1: s = new shapes.Square("box1"); r = s.describe() + "; " + shapes.Shape.count() + "; " +
    // (s instanceof shapes.Shape); for (k in s) members += k + ",";
    const Asm use = Asm().Set("s", Asm().Str("box1").Int(1).Get("shapes").Str("Square").Op(0x53))
                        .Set("r", Asm().Code(CallMethod(Asm().Get("s"), "describe", 0)).Str("; ").Op(0x47)
                                      .Code(CallMethod(Global({"shapes", "Shape"}), "count", 0)).Op(0x47).Str("; ").Op(0x47)
                                      .Get("s").Get("shapes").Str("Shape").Op(0x4E).Op(0x54).Op(0x47))
                        .Code(ForIn(Asm().Get("s"), "members"));
    opener_->files["classes.swf"] = Movie({EmptySprite(20), Export(20, "__Packages.shapes.Shape"), EmptySprite(21),
                                           Export(21, "__Packages.shapes.Square"), DoAction(use),
                                           InitAction(20, ShapeClass()), InitAction(21, SquareClass()), ShowFrame()});
    GFxMovieView* v = View(Load("classes.swf"));
    testing::internal::CaptureStdout();
    v->Advance(0, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("stopped"), std::string::npos) << out;
    EXPECT_EQ(Variable(v, "r"), "square: box1 has 4 sides; made 1; true");
    EXPECT_EQ(Variable(v, "members"), "name,");
}

// The order of a frame's code: the init code of each sprite first, in the file's order, whatever comes before it in
// the file, then the frame's own code and that of the clips it places. A sprite's init code runs once: not again in
// a later frame that holds init code for it, nor when a goto comes back to its frame; a goto that passes a frame
// runs the init code it holds (not the frame's own code).
TEST_F(Classes, InitCodeRunsOnceForItsSpriteBeforeTheFramesOtherCode) {
    auto log = [](const std::string& what) { return Asm().Set("_root.log", Asm().Get("_root.log").Str(what + ";").Op(0x21)); };
    // Sprite 3, placed in frame 1 as "kid": its first frame's code logs "child".
    Bytes kid = {3, 0, 1, 0};
    Append(kid, DoAction(log("child")));
    Append(kid, ShowFrame());
    Append(kid, Tag(0, {}));
    opener_->files["order.swf"] = Movie({
        DoAction(log("frame1")), Tag(kDefineSprite, kid), HostileMovies::Place(2, 3, 0, 0),
        InitAction(31, log("init31")), InitAction(30, log("init30")), ShowFrame(),
        InitAction(30, log("again30")), DoAction(log("frame2").Rec(0x81, {3, 0})), InitAction(32, log("init32")),
        ShowFrame(),
        InitAction(33, log("init33")), DoAction(log("frame3")), ShowFrame(),
        DoAction(log("frame4").Op(0x07)), ShowFrame(),
    });
    GFxMovieView* v = View(Load("order.swf"));
    v->Advance(0, 0);
    v->Advance(1.0f / 30, 0);
    std::string got = Variable(v, "log");
    if (got.compare(0, 9, "undefined") == 0) got = got.substr(9);
    const auto at = [&](const std::string& what) { return got.find(what + ";"); };
    ASSERT_NE(at("init31"), std::string::npos) << got;
    EXPECT_LT(at("init31"), at("init30")) << got;
    EXPECT_LT(at("init30"), at("frame1")) << got;
    EXPECT_LT(at("init30"), at("child")) << got;
    EXPECT_EQ(at("again30"), std::string::npos) << got;
    EXPECT_LT(at("frame1"), at("init32")) << got;
    EXPECT_LT(at("init32"), at("frame2")) << got;
    // Frame 2's goto to frame 4 passes frame 3: its init code runs, its own code does not.
    EXPECT_LT(at("frame2"), at("init33")) << got;
    EXPECT_LT(at("init33"), at("frame4")) << got;
    EXPECT_EQ(at("frame3"), std::string::npos) << got;
    // Back to frame 1: its own code runs again; its init code does not, nor its clip's first frame (the clip stays).
    const std::string before = got;
    GFxValue one(1.0);
    EXPECT_TRUE(v->Invoke("_root.gotoAndStop", nullptr, &one, 1));
    got = Variable(v, "log");
    if (got.compare(0, 9, "undefined") == 0) got = got.substr(9);
    EXPECT_EQ(got.substr(0, before.size()), before);
    const std::string after = got.substr(before.size());
    EXPECT_EQ(after, "frame1;");
}

}  // namespace
