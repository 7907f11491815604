// Clips a movie's code makes, copies, moves and removes, as the ActionScript 2 language reference and the format's
// action model give them: attachMovie of a sprite the movie exports (ExportAssets), createEmptyMovieClip,
// createTextField, duplicateMovieClip, removeMovieClip, swapDepths and the depth methods, with their depth rules and
// what they return by version; the global functions' actions (CloneSprite, RemoveSprite, StartDrag, EndDrag) and the
// drag following the mouse; getBytesLoaded and getBytesTotal of a movie loaded whole; localToGlobal and
// globalToLocal; a goto in enterFrame code showing its frame; and what the kit says of what it does not run. The
// movies are written from the format's description as the usual tools write them (InputMovies.h, ActionCode.h):
// ConstantPool, Push, GetVariable, CallMethod, InitObject, DefineFunction.
#include <algorithm>
#include <string>
#include <vector>

#include "FlashKit/FlashKitHost.h"
#include "StandIns/FlashKit/Tests/InputMovies.h"
#include "StandIns/FlashKit/Tests/KitFixture.h"

// A namespace of its own, not an anonymous one: the test files are compiled in batches, and their helpers' names
// (Pool, TypeOf, Count, ...) must not meet another file's.
namespace ClipsTest {

using namespace InputMovies;
using Bytes = InputMovies::Bytes;

// ---- Movies and code ----

// ExportAssets: each character's id and the linkage name the movie exports it under.
Bytes Export(const std::vector<std::pair<uint16_t, std::string>>& items) {
    Bytes body;
    Put16(body, uint32_t(items.size()));
    for (const auto& item : items) {
        Put16(body, item.first);
        body.insert(body.end(), item.second.begin(), item.second.end() + 1);
    }
    return Tag(56, body, true);
}

// ConstantPool, as the usual tools open a block of code with it, and a Push of one of its strings.
Asm Pool(const std::vector<std::string>& strings) {
    std::vector<uint8_t> data;
    ActionCode::U16(data, unsigned(strings.size()));
    for (const std::string& s : strings) ActionCode::Append(data, ActionCode::Bytes(s));
    return Asm().Rec(0x88, data);
}
Asm Const(uint8_t index) { return Asm().Rec(0x96, {8, index}); }

Asm This() { return Asm().Get("this"); }
Asm Member(const Asm& object, const std::string& name) { return Asm().Code(object).Str(name).Op(0x4E); }
// object.method(args...): the arguments pushed last first, their count, the object, the method's name, CallMethod.
Asm CallOn(const Asm& object, const std::string& method, const std::vector<Asm>& args = {}) {
    Asm out;
    for (auto it = args.rbegin(); it != args.rend(); ++it) out.Code(*it);
    return out.Int(int32_t(args.size())).Code(object).Str(method).Op(0x52);
}
// A call whose value is dropped.
Asm Do(const Asm& call) { return Asm().Code(call).Op(0x17); }
Asm TypeOf(const Asm& value) { return Asm().Code(value).Op(0x44); }
// The values joined by commas (Add2).
Asm Joined(const std::vector<Asm>& parts) {
    Asm out = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) out.Str(",").Op(0x47).Code(parts[i]).Op(0x47);
    return out;
}
// {name: value, ...} (InitObject).
Asm Object(const std::vector<std::pair<std::string, Asm>>& members) {
    Asm out;
    for (const auto& m : members) out.Str(m.first).Code(m.second);
    return out.Int(int32_t(members.size())).Op(0x43);
}
// if (cond) { body }: the condition, Not, If over the body.
Asm IfThen(const Asm& cond, const Asm& body) {
    const uint16_t skip = uint16_t(body.b.size());
    return Asm().Code(cond).Op(0x12).Rec(0x9D, {uint8_t(skip), uint8_t(skip >> 8)}).Code(body);
}
// gotoAndPlay(n) of the timeline the code runs on (GotoFrame, Play).
Asm GotoAndPlay(int frame) { return Asm().Rec(0x81, {uint8_t(frame - 1), uint8_t((frame - 1) >> 8)}).Op(0x06); }
// name = name + 1 (undefined counts as 0 in SWF 6).
Asm Count(const std::string& name) { return Asm().Set(name, Asm().Get(name).Int(1).Op(0x47)); }

// A sprite (id) showing a square of `side` twips (shape id + 1... the shape given).
Bytes SquareSprite(uint16_t id, uint16_t shape, const std::vector<uint8_t>& code = {}) {
    return Sprite(id, {code.empty() ? Place(1, shape, "") : Frame({Place(1, shape, ""), Code(code)})});
}

class Clips : public KitTest {
protected:
    GFxMovieView* Start(const Bytes& movie) { return StartMovie(movie); }
    // A number the program reads (a property among them), as text.
    static std::string Number(GFxMovieView* v, const std::string& path) {
        GFxValue r;
        if (!v->GetVariable(&r, path.c_str()) || !r.IsNumber()) return "(no number)";
        char b[40];
        std::snprintf(b, sizeof(b), "%.15g", r.GetNumber());
        return b;
    }
    static void MouseTo(GFxMovieView* v, float x, float y) { v->HandleEvent(GFxMouseEvent(GFxEvent::MouseMove, 0, x, y, 0.0f, 0)); }
    static std::string Place2(GFxMovieView* v, const std::string& clip) {
        return Number(v, "_root." + clip + "._x") + "," + Number(v, "_root." + clip + "._y");
    }
};

// The movie of the methods' cases: sprite 2 exported as "row" (a square; its first frame counts rowsRun), sprite 3
// "box" at (100, 50) scaled 2 (its onClipEvent(load) counts loads) at depth 1 and "other" at depth 2; frame 1 runs
// the case's code, frame 2 its code after and stops.
Bytes MethodsMovie(const Asm& code, const Asm& after, uint8_t version) {
    ClipAction load;
    load.events.load = true;
    load.code = Count("_root.loads").End();
    return Movie({Square(1, 400), SquareSprite(2, 1, Count("_root.rowsRun").End()), Export({{2, "row"}}),
                  SquareSprite(3, 1)},
                 {Frame({Place(1, 3, "box", 2000, 1000, {load}, 2 * 65536), Place(2, 3, "other", 0, 0),
                         Code(Asm().Set("loads", Asm().Int(0)).Set("rowsRun", Asm().Int(0)).Code(code).End())}),
                  Frame({Code(Asm().Code(after).Op(0x07).End())})},
                 version);
}

Asm Attach(const std::string& name, int depth) {
    return Do(CallOn(This(), "attachMovie", {Asm().Str("row"), Asm().Str(name), Asm().Int(depth)}));
}

// Each method with its depth rules and what it returns, by the movie's version: the case's code sets r in frame 1,
// its code after (once the clips it made ran their first frames) in frame 2; "%LEN%" stands for the file's length.
TEST_F(Clips, EachMethodKeepsItsDepthRulesAndReturnsWhatTheReferenceSays) {
    const Asm r = Asm().Get("r");
    auto set = [](const Asm& value) { return Asm().Set("r", value); };
    auto then = [&r](const Asm& value) { return Asm().Set("r", Joined({r, value})); };
    struct Case {
        const char* what;
        uint8_t version;
        Asm code, after;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"attachMovie returns the new clip at its depth", 8,
         set(Joined({Member(CallOn(This(), "attachMovie", {Asm().Str("row"), Asm().Str("a"), Asm().Int(5)}), "_name"),
                     CallOn(Asm().Get("a"), "getDepth")})),
         Asm(), "a,5"},
        {"attachMovie at a depth that holds a clip replaces it", 8,
         Asm().Code(Attach("a", 5)).Code(Attach("b", 5)).Code(set(Joined({TypeOf(Asm().Get("a")), CallOn(Asm().Get("b"), "getDepth")}))),
         Asm(), "undefined,5"},
        {"attachMovie of a name the movie does not export makes nothing", 8,
         set(Joined({TypeOf(CallOn(This(), "attachMovie", {Asm().Str("nothing"), Asm().Str("a"), Asm().Int(5)})),
                     TypeOf(Asm().Get("a"))})),
         Asm(), "undefined,undefined"},
        {"attachMovie copies its init object's members onto the clip", 8,
         Asm().Code(Do(CallOn(This(), "attachMovie",
                              {Asm().Str("row"), Asm().Str("a"), Asm().Int(5), Object({{"v", Asm().Int(7)}, {"_x", Asm().Int(30)}})})))
             .Code(set(Joined({Member(Asm().Get("a"), "v"), Member(Asm().Get("a"), "_x")}))),
         Asm(), "7,30"},
        {"the attached clip's first frame runs after the code that attached it", 8,
         Asm().Code(Attach("a", 5)).Code(set(Asm().Get("rowsRun"))), then(Asm().Get("rowsRun")), "0,1"},
        {"createEmptyMovieClip returns the new clip", 8,
         Asm().Set("e", CallOn(This(), "createEmptyMovieClip", {Asm().Str("e"), Asm().Int(3)}))
             .Code(set(Joined({Member(Asm().Get("e"), "_name"), CallOn(Asm().Get("e"), "getDepth")}))),
         Asm(), "e,3"},
        {"createTextField returns the field from SWF 8", 8,
         Asm().Set("t", CallOn(This(), "createTextField",
                               {Asm().Str("t"), Asm().Int(4), Asm().Int(10), Asm().Int(20), Asm().Int(100), Asm().Int(30)}))
             .Code(set(Joined({Member(Asm().Get("t"), "_name"), Member(Asm().Get("t"), "_x"), Member(Asm().Get("t"), "_width"),
                               Member(Asm().Get("t"), "_height"), CallOn(Asm().Get("t"), "getDepth")}))),
         Asm(), "t,10,100,30,4"},
        {"createTextField returns nothing before SWF 8", 7,
         set(Joined({TypeOf(CallOn(This(), "createTextField",
                                   {Asm().Str("t"), Asm().Int(4), Asm().Int(10), Asm().Int(20), Asm().Int(100), Asm().Int(30)})),
                     Member(Asm().Get("t"), "_y")})),
         Asm(), "undefined,20"},
        {"duplicateMovieClip copies place, look and clip events, not variables", 8,
         Asm().Code(SetMember(Asm().Get("box"), "v", Asm().Int(1)))
             .Set("d", CallOn(Asm().Get("box"), "duplicateMovieClip", {Asm().Str("d"), Asm().Int(6)}))
             .Code(set(Joined({Member(Asm().Get("d"), "_name"), Member(Asm().Get("d"), "_x"), Member(Asm().Get("d"), "_xscale"),
                               TypeOf(Member(Asm().Get("d"), "v")), CallOn(Asm().Get("d"), "getDepth")}))),
         then(Asm().Get("loads")), "d,100,200,undefined,6,2"},
        {"attachMovie and duplicateMovieClip return nothing in SWF 5", 5,
         set(Joined({TypeOf(CallOn(This(), "attachMovie", {Asm().Str("row"), Asm().Str("a"), Asm().Int(5)})),
                     TypeOf(CallOn(Asm().Get("box"), "duplicateMovieClip", {Asm().Str("d"), Asm().Int(6)})),
                     Member(Asm().Get("a"), "_name"), Member(Asm().Get("d"), "_name")})),
         Asm(), "undefined,undefined,a,d"},
        {"removeMovieClip takes away a clip code made", 8,
         Asm().Code(Attach("a", 5)).Code(Do(CallOn(Asm().Get("a"), "removeMovieClip")))
             .Code(set(Joined({TypeOf(Asm().Get("a")), TypeOf(CallOn(This(), "getInstanceAtDepth", {Asm().Int(5)}))}))),
         Asm(), "undefined,undefined"},
        {"a clip removed and attached again under its name starts with nothing of the one before", 8,
         Asm().Code(Attach("a", 5)).Code(SetMember(Asm().Get("a"), "v", Asm().Int(7)))
             .Code(Do(CallOn(Asm().Get("a"), "removeMovieClip"))).Code(Attach("a", 5))
             .Code(set(Joined({Member(Asm().Get("a"), "_name"), TypeOf(Member(Asm().Get("a"), "v"))}))),
         Asm(), "a,undefined"},
        {"a value kept of a removed clip finds nothing at its path", 8,
         Asm().Set("kept", CallOn(This(), "attachMovie", {Asm().Str("row"), Asm().Str("a"), Asm().Int(5)}))
             .Code(Do(CallOn(Asm().Get("kept"), "removeMovieClip")))
             .Code(set(Joined({TypeOf(Asm().Get("kept")), TypeOf(Member(Asm().Get("kept"), "_name"))}))),
         Asm(), "movieclip,undefined"},
        // kept == a and kept === a (Equals2, StrictEquals), kept == box.
        {"a value kept of a removed clip equals the clip attached again at its path", 8,
         Asm().Set("kept", CallOn(This(), "attachMovie", {Asm().Str("row"), Asm().Str("a"), Asm().Int(5)}))
             .Code(Do(CallOn(Asm().Get("kept"), "removeMovieClip"))).Code(Attach("a", 5))
             .Code(set(Joined({Asm().Get("kept").Get("a").Op(0x49), Asm().Get("kept").Get("a").Op(0x66),
                               Asm().Get("kept").Get("box").Op(0x49)}))),
         Asm(), "true,true,false"},
        {"two values kept of a removed clip with nothing at its path", 8,
         Asm().Set("kept", CallOn(This(), "attachMovie", {Asm().Str("row"), Asm().Str("a"), Asm().Int(5)}))
             .Set("same", Asm().Get("kept")).Code(Do(CallOn(Asm().Get("kept"), "removeMovieClip")))
             .Code(set(Joined({Asm().Get("kept").Get("same").Op(0x49), Asm().Get("kept").Get("box").Op(0x49)}))),
         Asm(), "true,false"},
        {"removeMovieClip leaves a clip of the timeline", 8,
         Asm().Code(Do(CallOn(Asm().Get("box"), "removeMovieClip")))
             .Code(set(Joined({Member(Asm().Get("box"), "_name"), CallOn(Asm().Get("box"), "getDepth")}))),
         Asm(), "box,-16383"},
        {"a clip of the timeline swapped to a depth of 0 or above is removed", 8,
         Asm().Code(Do(CallOn(Asm().Get("box"), "swapDepths", {Asm().Int(10)})))
             .Code(set(CallOn(Asm().Get("box"), "getDepth")))
             .Code(Do(CallOn(Asm().Get("box"), "removeMovieClip")))
             .Code(then(TypeOf(Asm().Get("box")))),
         Asm(), "10,undefined"},
        {"swapDepths with a clip", 8,
         Asm().Code(Attach("a", 5)).Code(Attach("b", 6)).Code(Do(CallOn(Asm().Get("a"), "swapDepths", {Asm().Get("b")})))
             .Code(set(Joined({CallOn(Asm().Get("a"), "getDepth"), CallOn(Asm().Get("b"), "getDepth")}))),
         Asm(), "6,5"},
        {"swapDepths with a clip's name", 8,
         Asm().Code(Attach("a", 5)).Code(Attach("b", 6)).Code(Do(CallOn(Asm().Get("a"), "swapDepths", {Asm().Str("b")})))
             .Code(set(Joined({CallOn(Asm().Get("a"), "getDepth"), CallOn(Asm().Get("b"), "getDepth")}))),
         Asm(), "6,5"},
        {"swapDepths to the depth of a clip of the timeline", 8,
         Asm().Code(Attach("a", 5))
             .Code(Do(CallOn(Asm().Get("a"), "swapDepths", {CallOn(Asm().Get("box"), "getDepth")})))
             .Code(set(Joined({CallOn(Asm().Get("a"), "getDepth"), CallOn(Asm().Get("box"), "getDepth")}))),
         Asm(), "-16383,5"},
        {"getNextHighestDepth: above the highest, 0 at least", 8,
         Asm().Code(set(CallOn(This(), "getNextHighestDepth"))).Code(Attach("a", 7))
             .Code(then(CallOn(This(), "getNextHighestDepth"))),
         Asm(), "0,8"},
        {"getInstanceAtDepth", 8,
         set(Joined({Member(CallOn(This(), "getInstanceAtDepth", {Asm().Int(-16383)}), "_name"),
                     TypeOf(CallOn(This(), "getInstanceAtDepth", {Asm().Int(3)}))})),
         Asm(), "box,undefined"},
        // attachMovie("row", "a", 5) and getNextHighestDepth() called by name (CallFunction): the timeline's clip's.
        {"a MovieClip method called by name is the timeline's clip's", 8,
         Asm().Code(Do(Asm().Int(5).Str("a").Str("row").Int(3).Str("attachMovie").Op(0x3D)))
             .Code(set(Joined({Member(Asm().Get("a"), "_name"), Asm().Int(0).Str("getNextHighestDepth").Op(0x3D)}))),
         Asm(), "a,6"},
        {"getBytesLoaded and getBytesTotal: the whole file, the root's and a clip's", 8,
         set(Joined({CallOn(This(), "getBytesLoaded"), CallOn(This(), "getBytesTotal"), CallOn(Asm().Get("box"), "getBytesTotal")})),
         Asm(), "%LEN%,%LEN%,%LEN%"},
        {"localToGlobal changes the point in place", 8,
         Asm().Set("p", Object({{"x", Asm().Int(10)}, {"y", Asm().Int(5)}}))
             .Code(Do(CallOn(Asm().Get("box"), "localToGlobal", {Asm().Get("p")})))
             .Code(set(Joined({Member(Asm().Get("p"), "x"), Member(Asm().Get("p"), "y")}))),
         Asm(), "120,60"},
        {"globalToLocal changes the point in place", 8,
         Asm().Set("p", Object({{"x", Asm().Int(120)}, {"y", Asm().Int(60)}}))
             .Code(Do(CallOn(Asm().Get("box"), "globalToLocal", {Asm().Get("p")})))
             .Code(set(Joined({Member(Asm().Get("p"), "x"), Member(Asm().Get("p"), "y")}))),
         Asm(), "10,5"},
        // duplicateMovieClip("box", "c", 3) as the tools compile it: the depth with 16384 added, CloneSprite.
        {"the global duplicateMovieClip (CloneSprite)", 8,
         Asm().Str("box").Str("c").Int(3).Int(16384).Op(0x47).Op(0x24)
             .Code(set(Joined({CallOn(Asm().Get("c"), "getDepth"), Member(Asm().Get("c"), "_x")}))),
         then(Asm().Get("loads")), "3,100,2"},
        {"the global removeMovieClip (RemoveSprite) removes what code made, not the timeline's", 8,
         Asm().Code(Attach("a", 5)).Str("a").Op(0x25).Str("box").Op(0x25)
             .Code(set(Joined({TypeOf(Asm().Get("a")), Member(Asm().Get("box"), "_name")}))),
         Asm(), "undefined,box"},
    };
    for (const Case& c : cases) {
        const Bytes movie = MethodsMovie(c.code, c.after, c.version);
        GFxMovieView* v = Start(movie);
        ASSERT_NE(v, nullptr) << c.what;
        v->Advance(1.0f / 30, 0);
        std::string want = c.want;
        for (size_t at; (at = want.find("%LEN%")) != std::string::npos;) want.replace(at, 5, std::to_string(movie.size()));
        EXPECT_EQ(Variable(v, "r"), want) << c.what;
        Drop(v);
    }
}

// A list of 20 rows attached from an exported symbol, as the Flash IDE compiles `for (var i = 0; i < 20; i++)
// this.attachMovie("row", "row" + i, i, {label: "Row " + i});`: each row's field shows its label from its init
// object. Removed again, nothing of them is left and their depths are free: the same rows are attached again there.
TEST_F(Clips, ListOfTwentyRowsIsAttachedFilledAndRemoved) {
    EditTextRecord field;
    field.id = 4;
    field.variable = "label";
    // Pool: 0 "i", 1 "row", 2 "label", 3 "Row ", 4 "attachMovie", 5 "this", 6 "removeMovieClip".
    const Asm pool = Pool({"i", "row", "label", "Row ", "attachMovie", "this", "removeMovieClip"});
    const Asm i = Asm().Code(Const(0)).Op(0x1C);
    const Asm below20 = Asm().Code(i).Int(20).Op(0x48);
    const Asm next = Asm().Code(Const(0)).Code(i).Op(0x50).Op(0x1D);
    const Asm attach = Asm()
                           .Code(Const(2)).Code(Const(3)).Code(i).Op(0x47).Int(1).Op(0x43)  // {label: "Row " + i}
                           .Code(i)                                                          // depth
                           .Code(Const(1)).Code(i).Op(0x47)                                  // "row" + i
                           .Code(Const(1))                                                   // "row"
                           .Int(4).Code(Const(5)).Op(0x1C).Code(Const(4)).Op(0x52).Op(0x17);
    // this["row" + i].removeMovieClip()
    const Asm remove = Asm().Int(0).Code(Const(5)).Op(0x1C).Code(Const(1)).Code(i).Op(0x47).Op(0x4E).Code(Const(6)).Op(0x52).Op(0x17);
    auto loop = [&](const Asm& body) {
        return Asm().Code(pool).Code(Const(0)).Int(0).Op(0x3C).While(below20, Asm().Code(body).Code(next));
    };
    const Asm attachAll = loop(attach), removeAll = loop(remove);
    GFxMovieView* v = Start(Movie({Square(1, 400), ActionCode::EditTextTag(field),
                                   Sprite(2, {Frame({Place(1, 1, ""), Place(2, 4, "text")})}), Export({{2, "row"}}),
                                   Sprite(3, {Place(1, 1, "")})},
                                  {Frame({Place(1, 3, "title"),
                                          Code(Asm().Function("attachAll", {}, attachAll).Function("removeAll", {}, removeAll)
                                                   .Code(attachAll).Op(0x07).End())})}));
    ASSERT_NE(v, nullptr);
    auto rows = [&] {
        std::string out;
        for (int k = 0; k < 20; ++k) {
            std::string text = "(none)";
            GFxHost::GetFieldText(v, "_root.row" + std::to_string(k) + ".text", &text);
            out += text + ";";
        }
        return out;
    };
    std::string all;
    for (int k = 0; k < 20; ++k) all += "Row " + std::to_string(k) + ";";
    EXPECT_EQ(rows(), all);
    const std::string list = GFxHost::DumpDisplayList(v);
    EXPECT_NE(list.find("16403 sprite 2 row19"), std::string::npos) << list;
    ASSERT_TRUE(v->Invoke("_root.removeAll", nullptr, nullptr, 0));
    v->Advance(1.0f / 30, 0);
    // The timeline's title and its square are all the root holds.
    const std::string left = GFxHost::DumpDisplayList(v);
    EXPECT_EQ(std::count(left.begin(), left.end(), '\n'), 3) << left;
    EXPECT_NE(left.find("\n  1 sprite 3 title frame 1/1 playing\n    1 shape 1 "), std::string::npos) << left;
    std::string none;
    for (int k = 0; k < 20; ++k) none += "(none);";
    EXPECT_EQ(rows(), none);
    ASSERT_TRUE(v->Invoke("_root.attachAll", nullptr, nullptr, 0));
    EXPECT_EQ(rows(), all) << "the depths are free again";
    EXPECT_NE(GFxHost::DumpDisplayList(v).find("16384 sprite 2 row0"), std::string::npos);
}

// What code made stays through its parent's timeline looping and going back, and a clip of the timeline that
// swapDepths moved is no longer the timeline's: the frame that takes away what stood at its depths leaves it, and
// the loop back to the frame that placed it places a new one at its old depth beside it.
TEST_F(Clips, WhatCodeMadeOrMovedStaysThroughTheTimeline) {
    auto once = [](const Asm& body) { return IfThen(Asm().Get("done").Op(0x12), Asm().Set("done", Asm().Int(1)).Set("r", Asm().Str("")).Code(body)); };
    auto note = [](const std::vector<Asm>& parts) { return Asm().Set("r", Asm().Get("r").Code(Joined(parts)).Str(";").Op(0x47).Op(0x47)); };
    auto at = [](int depth) { return CallOn(This(), "getInstanceAtDepth", {Asm().Int(depth)}); };
    const Bytes defs[] = {Square(1, 400), SquareSprite(2, 1), Export({{2, "row"}}), SquareSprite(3, 1)};
    const std::vector<Bytes> definitions(std::begin(defs), std::end(defs));
    // Two clips of the timeline swapped with each other; the next frame takes away what its depths held.
    const Asm depths = note({Member(at(5), "_name"), CallOn(Asm().Get("box"), "getDepth"), CallOn(Asm().Get("other"), "getDepth")});
    GFxMovieView* v = Start(Movie(definitions, {Frame({Place(1, 3, "box"), Place(2, 3, "other"),
                                                       Code(Asm().Code(once(Asm().Code(Attach("a", 5))
                                                                                  .Code(Do(CallOn(Asm().Get("box"), "swapDepths", {Asm().Get("other")})))))
                                                                .Code(depths).End())}),
                                                Frame({Remove(1), Remove(2), Code(Asm().Code(depths).Op(0x07).End())})}));
    ASSERT_NE(v, nullptr);
    v->Advance(1.0f / 30, 0);
    EXPECT_EQ(Variable(v, "r"), "a,-16382,-16383;a,-16382,-16383;");
    Drop(v);
    // A clip of the timeline swapped to depth 20; the timeline loops back to the frame that placed it.
    const Asm found = note({Member(at(5), "_name"), Member(at(20), "_name"), TypeOf(at(-16383))});
    v = Start(Movie(definitions, {Frame({Place(1, 3, "box"),
                                         Code(Asm().Code(once(Asm().Code(Attach("a", 5))
                                                                    .Code(Do(CallOn(Asm().Get("box"), "swapDepths", {Asm().Int(20)})))))
                                                  .Code(found).End())}),
                                  Frame({})}));
    ASSERT_NE(v, nullptr);
    for (int k = 0; k < 4; ++k) v->Advance(1.0f / 30, 0);
    EXPECT_EQ(Variable(v, "r"), "a,box,undefined;a,box,movieclip;a,box,movieclip;");
}

// The usual preloader guarded by the file's size: frame 1 shows the progress (a bar scaled to the percent loaded)
// and goes on to frame 3 once all is loaded, frame 2 goes back to frame 1, frame 3 stops. The whole file is loaded:
// the bar reads 100 and the movie stops at frame 3.
TEST_F(Clips, GuardedPreloaderLeavesItsFirstFrameAtAHundredPercent) {
    const Asm loaded = CallOn(Asm().Get("_root"), "getBytesLoaded"), total = CallOn(Asm().Get("_root"), "getBytesTotal");
    // percent = Math.round(loaded / total * 100); bar._xscale = percent;
    // if (total > 0) if (loaded >= total) gotoAndPlay(3);   (>= as the tools write it: Less2, Not)
    const Asm first = Asm()
                          .Set("percent", CallOn(Asm().Get("Math"), "round", {Asm().Code(loaded).Code(total).Op(0x0D).Int(100).Op(0x0C)}))
                          .Code(SetMember(Asm().Get("bar"), "_xscale", Asm().Get("percent")))
                          .Code(IfThen(Asm().Code(total).Int(0).Op(0x67),
                                       IfThen(Asm().Code(loaded).Code(total).Op(0x48).Op(0x12), GotoAndPlay(3))));
    GFxMovieView* v = Start(Movie({Square(1, 400), SquareSprite(2, 1)},
                                  {Frame({Place(1, 2, "bar"), Code(first.End())}), Frame({Code(GotoAndPlay(1).End())}),
                                   Frame({Code(Asm().Op(0x07).End())})}));
    ASSERT_NE(v, nullptr);
    for (int k = 0; k < 6; ++k) v->Advance(1.0f / 30, 0);
    EXPECT_EQ(CurrentFrame(v), 3u);
    EXPECT_EQ(Variable(v, "percent"), "100");
    EXPECT_EQ(Number(v, "_root.bar._xscale"), "100");
}

// A goto in enterFrame code (onEnterFrame, onClipEvent(enterFrame)) shows its frame: the clip it took there is not
// advanced past it in the same frame, whichever clip's enterFrame code made it.
TEST_F(Clips, AGotoInEnterFrameCodeShowsItsFrame) {
    auto kidFrames = [] {
        std::vector<Bytes> frames;
        for (int k = 1; k <= 6; ++k) frames.push_back(Code(Log("k" + std::to_string(k) + ";").End()));
        return frames;
    };
    // this.gotoAndPlay(4); delete this.onEnterFrame
    const Asm handler = Asm().Code(Do(CallOn(This(), "gotoAndPlay", {Asm().Int(4)}))).Code(This()).Str("onEnterFrame").Op(0x3A).Op(0x17);
    ClipAction enterFrame;
    enterFrame.events.enterFrame = true;
    enterFrame.code = IfThen(Asm().Get("done").Op(0x12), Asm().Set("done", Asm().Int(1)).Code(GotoAndPlay(4))).End();
    ClipAction rootGoto = enterFrame;
    rootGoto.code = IfThen(Asm().Get("done").Op(0x12),
                           Asm().Set("done", Asm().Int(1)).Code(Do(CallOn(Asm().Get("_root"), "gotoAndPlay", {Asm().Int(3)}))))
                        .End();
    std::vector<Bytes> rootFrames;
    for (int k = 1; k <= 5; ++k) rootFrames.push_back(Code(Log("r" + std::to_string(k) + ";").End()));
    struct Case {
        const char* what;
        Bytes movie;
        const char* clip;
        unsigned shown;
        const char* logged;
    };
    std::vector<Bytes> withHandler = rootFrames;
    withHandler[0] = Frame({Place(1, 2, "kid"), Code(SetMember(Asm().Get("kid"), "onEnterFrame", Function({}, handler)).End())});
    std::vector<Bytes> withClipEvent = rootFrames;
    withClipEvent[0] = Frame({Place(1, 2, "kid", 0, 0, {enterFrame}), rootFrames[0]});
    std::vector<Bytes> withRootGoto = rootFrames;
    withRootGoto[0] = Frame({Place(1, 3, "kid", 0, 0, {rootGoto}), rootFrames[0]});
    const Case cases[] = {
        {"onEnterFrame", Movie({Sprite(2, kidFrames())}, withHandler), "_root.kid", 4, "k4;r2;"},
        {"onClipEvent(enterFrame)", Movie({Sprite(2, kidFrames())}, withClipEvent), "_root.kid", 4, "k4;r2;"},
        {"the root's goto in a clip's enterFrame code", Movie({Sprite(3, {Bytes()})}, withRootGoto), "_root", 3, "r3;"},
    };
    for (const Case& c : cases) {
        GFxMovieView* v = Start(c.movie);
        ASSERT_NE(v, nullptr) << c.what;
        v->SetVariable("log", GFxValue(""));
        v->Advance(1.0f / 30, 0);
        EXPECT_EQ(CurrentFrame(v, c.clip), c.shown) << c.what;
        EXPECT_EQ(Variable(v, "log"), c.logged) << c.what;
        v->Advance(1.0f / 30, 0);
        EXPECT_EQ(CurrentFrame(v, c.clip), c.shown + 1) << c.what << ": and it plays on from there";
        Drop(v);
    }
}

// A drag follows the mouse the kit is fed, each frame, until it ends: startDrag (StartDrag) with the clip's centre
// locked to the mouse, the method startDrag with the clip kept where it was from the mouse, and a rectangle it is
// kept in; stopDrag (EndDrag) leaves it where it is and gives its _droptarget, the clip it was dropped on.
TEST_F(Clips, ADraggedClipFollowsTheMouseUntilTheDragEnds) {
    const Asm functions =
        Asm()
            .Function("lock", {}, Asm().Int(0).Int(1).Str("box").Op(0x27))
            .Function("keep", {}, Asm().Int(50).Int(60).Int(200).Int(150).Int(1).Int(0).Str("box").Op(0x27))
            .Function("method", {}, Do(CallOn(Asm().Get("box"), "startDrag", {Asm().Int(0)})))
            .Function("drop", {}, Asm().Op(0x28).Set("r", Member(Asm().Get("box"), "_droptarget")))
            .Function("dropMethod", {}, Do(CallOn(Asm().Get("box"), "stopDrag")));
    const Bytes movie = Movie({Square(1, 2000), SquareSprite(2, 1)},
                              {Frame({Place(1, 2, "target", 8000, 6000), Place(2, 2, "box", 2000, 2000),
                                      Code(Asm().Code(functions).Op(0x07).End())})});
    auto call = [](GFxMovieView* v, const char* function) { EXPECT_TRUE(v->Invoke(function, nullptr, nullptr, 0)) << function; };
    // Its centre locked to the mouse; dropped over the target.
    GFxMovieView* v = Start(movie);
    ASSERT_NE(v, nullptr);
    MouseTo(v, 300, 200);
    call(v, "_root.lock");
    EXPECT_EQ(Place2(v, "box"), "300,200");
    MouseTo(v, 420, 330);
    v->Advance(1.0f / 30, 0);
    EXPECT_EQ(Place2(v, "box"), "420,330");
    call(v, "_root.drop");
    EXPECT_EQ(Variable(v, "r"), "/target");
    MouseTo(v, 10, 10);
    v->Advance(1.0f / 30, 0);
    EXPECT_EQ(Place2(v, "box"), "420,330") << "the drag ended";
    Drop(v);
    // Kept where it was from the mouse, within the rectangle (50, 60) to (200, 150).
    v = Start(movie);
    MouseTo(v, 110, 120);
    call(v, "_root.keep");
    EXPECT_EQ(Place2(v, "box"), "100,100");
    const struct {
        float x, y;
        const char* at;
    } moves[] = {{160, 150, "150,130"}, {600, 600, "200,150"}, {0, 0, "50,60"}};
    for (const auto& m : moves) {
        MouseTo(v, m.x, m.y);
        v->Advance(1.0f / 30, 0);
        EXPECT_EQ(Place2(v, "box"), m.at);
    }
    Drop(v);
    // The methods.
    v = Start(movie);
    MouseTo(v, 110, 120);
    call(v, "_root.method");
    MouseTo(v, 210, 220);
    v->Advance(1.0f / 30, 0);
    EXPECT_EQ(Place2(v, "box"), "200,200");
    call(v, "_root.dropMethod");
    MouseTo(v, 300, 300);
    v->Advance(1.0f / 30, 0);
    EXPECT_EQ(Place2(v, "box"), "200,200");
}

// What the kit does not run is said where the movie meets it, once a view for each name: a global function and
// object a player has, a MovieClip method; names the movie made up, and what the kit runs, say nothing.
TEST_F(Clips, WhatTheKitDoesNotRunIsSaidOnceAViewForEachName) {
    const Asm code = Asm()
                         .Code(Do(Asm().Int(100).Str("tick").Op(0x1C).Int(2).Str("setInterval").Op(0x3D)))
                         .Code(Do(Asm().Int(0).Str("Date").Op(0x40)))
                         .Code(Do(CallOn(This(), "lineTo", {Asm().Int(1), Asm().Int(2)})))
                         .Code(Do(CallOn(This(), "madeUp")))
                         .Code(Do(CallOn(This(), "getDepth")))
                         .Code(Do(CallOn(This(), "addProperty", {Asm().Str("p"), Asm().Function("", {}, Asm().Int(42).Op(0x3E)), Asm().Rec(0x96, {2})})))
                         .Code(Do(Asm().Int(0).Str("madeUpToo").Op(0x3D)));
    const Bytes movie = Movie({}, {Frame({Code(Asm().Function("again", {}, code).Code(code).End())})});
    testing::internal::CaptureStdout();
    GFxMovieView* v = Start(movie);
    ASSERT_NE(v, nullptr);
    v->Invoke("_root.again", nullptr, nullptr, 0);
    v->Advance(1.0f / 30, 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed,
              "Flash: movie m.swf: setInterval is not run by the kit\n"
              "Flash: movie m.swf: Date is not run by the kit\n"
              "Flash: movie m.swf: MovieClip.lineTo is not run by the kit\n"
              "Flash: movie m.swf: MovieClip.addProperty is not run by the kit\n");
}

}  // namespace ClipsTest
