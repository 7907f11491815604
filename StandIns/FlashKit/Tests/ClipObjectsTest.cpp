// Clips as objects: each display object owns its variables, which go with it; a clip placed again is a new one; a
// value kept of a clip that went finds the clip at the path it had, or nothing; unnamed instances are "instance1",
// "instance2", ...; the program's paths and the bound fields reach the object a path names. The movies are written
// from the file format's description as the usual tools write them (PlaceObject2 with and without names, a move that
// places another character, RemoveObject2, DoAction blocks that start with a ConstantPool), with InputMovies.h.
#include <string>
#include <vector>

#include "FlashKit/FlashKitHost.h"
#include "StandIns/FlashKit/Tests/InputMovies.h"
#include "StandIns/FlashKit/Tests/KitFixture.h"

namespace {

using namespace InputMovies;
using MovieBytes = HostileMovies::Bytes;

// The constant pool a block of code starts with, as the usual tools write one, and a push of its n-th name.
Asm Pool(const std::vector<std::string>& names) {
    std::vector<uint8_t> d = {uint8_t(names.size()), uint8_t(names.size() >> 8)};
    for (const std::string& n : names) ActionCode::Append(d, ActionCode::Bytes(n));
    return Asm().Rec(0x88, d);
}
Asm K(uint8_t n) { return Asm().Rec(0x96, {8, n}); }

// PlaceObject2 with Move and HasCharacter: another character at a depth that holds one, which takes its place.
MovieBytes Replace(uint16_t depth, uint16_t character) {
    MovieBytes body = {0x03};
    HostileMovies::Put16(body, depth);
    HostileMovies::Put16(body, character);
    return Tag(kPlaceObject2, body, true);
}

// Frame code: r = r + (what the code pushes) + ";", as compiled with a pool: "r" is the pool's first name.
Asm Note(const Asm& value) {
    return Asm().Code(K(0)).Code(K(0)).Op(0x1C).Code(value).Op(0x47).Str(";").Op(0x47).Op(0x1D);
}
// typeof (what the code pushes)
Asm TypeOf(const Asm& value) { return Asm().Code(value).Op(0x44); }
// clip.member, each by name
Asm Member(const std::string& clip, const std::string& member) { return Asm().Get(clip).Str(member).Op(0x4E); }

const uint16_t kSquare = 1, kItem = 2, kOther = 3, kNamer = 4, kLoop = 5;

// The sprites the cases place: an item (a square), another character, a sprite whose first frame's code logs its
// own _name and _target, and a four-frame loop that places a popup (the item) in its frames 2 and 3, whose load
// code counts it shown (shown = int(shown) + 1; _root.r = _root.r + shown + ";").
std::vector<MovieBytes> Definitions() {
    Events load;
    load.load = true;
    const Asm counted = Pool({"shown", "_root", "r"})
                            .Code(K(0)).Code(K(0)).Op(0x1C).Op(0x18).Int(1).Op(0x47).Op(0x1D)
                            .Code(K(1)).Op(0x1C).Code(K(2)).Code(K(1)).Op(0x1C).Code(K(2)).Op(0x4E)
                            .Code(K(0)).Op(0x1C).Op(0x47).Str(";").Op(0x47).Op(0x4F);
    return {Square(kSquare, 200), Sprite(kItem, {Frame({Place(1, kSquare, "")})}), Sprite(kOther, {Frame({})}),
            Sprite(kNamer, {Frame({Code(Log(Asm().Get("_name").Str("|").Op(0x47).Get("_target").Op(0x47).Str(",").Op(0x47)).End())})}),
            Sprite(kLoop, {Frame({}), Frame({Place(1, kItem, "popup", 0, 0, {{load, 0, counted.End()}})}), Frame({}),
                           Frame({Remove(1)})})};
}

class ClipObjects : public KitTest {
protected:
    GFxMovieView* Start(const MovieBytes& movie) { return StartMovie(movie); }
    static std::string Text(GFxMovieView* v, const char* path) {
        std::string t;
        return GFxHost::GetVariableText(v, path, &t) ? t : "(unset)";
    }
};

// Each display object owns its variables: a clip placed again (by a loop of its timeline, or after a removal) is a
// new one with none; a character placed over another at its depth is new too; a value kept of a clip that went
// finds whatever clip stands at the path it had, and nothing (its members and properties undefined, still a movie
// clip) when none does; a clip renamed is found by its new name; a property set as a name moves the clip.
TEST_F(ClipObjects, EachInstanceOwnsItsVariablesAndAKeptValueFindsTheClipAtItsPath) {
    // Each block starts with the pool of its names, as the tools write it.
    auto pool = [] { return Pool({"r", "item", "v"}); };
    struct Case {
        const char* what;
        std::vector<MovieBytes> frames;
        int advances;
        const char* r;
    } cases[] = {
        // A popup placed in frames 2 and 3 of a four-frame loop counts itself shown: once each time it appears.
        {"a popup counts each appearance",
         {Frame({Code(pool().Code(K(0)).Str("").Op(0x1D).End()), Place(2, kLoop, "loop")})}, 12, "1;1;1;"},
        // v = 7 set on the first; read on the one placed again under the same name.
        {"a clip placed again under its name",
         {Frame({Place(1, kItem, "item"), Code(pool().Code(K(1)).Op(0x1C).Code(K(2)).Int(7).Op(0x4F).Code(K(0)).Str("").Op(0x1D).End())}),
          Frame({Remove(1)}),
          Frame({Place(1, kItem, "item"), Code(pool().Code(Note(TypeOf(Asm().Code(K(1)).Op(0x1C).Code(K(2)).Op(0x4E)))).Op(0x07).End())})},
         2, "undefined;"},
        {"another character placed over it at its depth",
         {Frame({Place(1, kItem, "item"), Code(pool().Code(K(1)).Op(0x1C).Code(K(2)).Int(7).Op(0x4F).Code(K(0)).Str("").Op(0x1D).End())}),
          Frame({Replace(1, kOther), Code(pool().Code(Note(TypeOf(Asm().Code(K(1)).Op(0x1C).Code(K(2)).Op(0x4E))))
                                          .Code(Note(TypeOf(Asm().Code(K(1)).Op(0x1C)))).Op(0x07).End())})},
         1, "undefined;movieclip;"},
        // ref = item; the item goes: ref's variable and _x are undefined; an item placed again at 50: ref finds it.
        {"a value kept of a clip that went",
         {Frame({Place(1, kItem, "item", 200), Code(pool().Set("ref", Asm().Code(K(1)).Op(0x1C)).Code(K(1)).Op(0x1C).Code(K(2)).Int(1).Op(0x4F)
                                                    .Code(K(0)).Str("").Op(0x1D).End())}),
          Frame({Remove(1), Code(pool().Code(Note(TypeOf(Asm().Get("ref")))).Code(Note(TypeOf(Member("ref", "v"))))
                                     .Code(Note(TypeOf(Member("ref", "_x")))).End())}),
          Frame({Place(1, kItem, "item", 1000), Code(pool().Code(Note(Member("ref", "_x"))).Code(Note(TypeOf(Member("ref", "v")))).Op(0x07).End())})},
         2, "movieclip;undefined;undefined;50;undefined;"},
        {"a clip renamed by its code",
         {Frame({Place(1, kItem, "item"), Code(pool().Code(K(1)).Op(0x1C).Str("_name").Str("crate").Op(0x4F).Code(K(0)).Str("").Op(0x1D)
                                              .Code(Note(TypeOf(Asm().Get("crate"))))
                                              .Code(Note(TypeOf(Asm().Code(K(1)).Op(0x1C)))).Op(0x07).End())})},
         0, "movieclip;undefined;"},
        {"a property set by its name in a clip's own code",
         {Frame({Place(1, kItem, "item"), Code(pool().Code(K(0)).Str("").Op(0x1D).End())}),
          Frame({Code(pool().Code(Note(Member("item", "_x"))).Op(0x07).End())})},
         1, "25;"},
    };
    for (const Case& c : cases) {
        std::vector<MovieBytes> definitions = Definitions();
        // The last case's item moves itself: _x = 25, by the name of the property.
        if (std::string(c.what).find("property") != std::string::npos)
            definitions[1] = Sprite(kItem, {Frame({Place(1, kSquare, ""), Code(Asm().Set("_x", Asm().Int(25)).End())})});
        GFxMovieView* v = Start(Movie(definitions, c.frames));
        ASSERT_NE(v, nullptr) << c.what;
        for (int i = 0; i < c.advances; ++i) v->Advance(1.0f / 30, 0);
        EXPECT_EQ(Text(v, "r"), c.r) << c.what;
        Drop(v);
    }
}

// Unnamed instances are named as a player names them, one count a view: "instance1", "instance2", ..., their
// _name, _target and path as text.
TEST_F(ClipObjects, UnnamedInstancesAreInstance1AndInstance2) {
    GFxMovieView* v = Start(Movie(Definitions(), {Frame({Code(Asm().Set("log", Asm().Str("")).End()),
                                                         Place(5, kNamer, ""), Place(9, kNamer, ""),
                                                         Code(Asm().Set("path", Asm().Get("instance2").Op(0x4B)).End())})}));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Text(v, "log"), "instance1|/instance1,instance2|/instance2,");
    EXPECT_EQ(Text(v, "path"), "_level0.instance2");
}

// The program's sends name their object by a path, dotted or in slash syntax, from _root or _level0, through a
// clip or an object of the code; the arrays it sets live in the object they are set in (the code's own array, which
// its later sets change); a set where the path names nothing is refused and the trace says so.
TEST_F(ClipObjects, TheProgramsPathsReachTheObjectTheyName) {
    // obj = {}; obj.f = function () { return this.m }; function keep() { kept = item.list }
    // function read() { return item.v + "," + item.w + "," + obj.m + "," + item.list.length + "," + kept[0] }
    const Asm read = Asm().Code(Member("item", "v")).Str(",").Op(0x47).Code(Member("item", "w")).Op(0x47).Str(",").Op(0x47)
                         .Code(Member("obj", "m")).Op(0x47).Str(",").Op(0x47)
                         .Get("item").Str("list").Op(0x4E).Str("length").Op(0x4E).Op(0x47).Str(",").Op(0x47)
                         .Get("kept").Int(0).Op(0x4E).Op(0x47).Op(0x3E);
    const Asm code = Asm().Set("obj", Asm().Int(0).Op(0x43))
                         .Code(SetMember(Asm().Get("obj"), "f", Function({}, Asm().Get("this").Str("m").Op(0x4E).Op(0x3E))))
                         .Function("keep", {}, Asm().Set("kept", Member("item", "list")))
                         .Function("read", {}, read);
    GFxMovieView* v = Start(Movie(Definitions(), {Frame({Place(1, kItem, "item"), Code(code.End())})}));
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->SetVariable("_level0.item.v", GFxValue(3.0)));
    EXPECT_TRUE(v->SetVariable("/item:w", GFxValue(4.0)));
    EXPECT_TRUE(v->SetVariable("_root.obj.m", GFxValue(5.0)));
    const double list[2] = {1, 2};
    EXPECT_TRUE(v->SetVariableArray(GFxMovieView::SA_Double, "_root.item.list", 0, list, 2));
    GFxValue r;
    EXPECT_TRUE(v->Invoke("_root.keep", &r, nullptr, 0));
    const double eight = 8;
    EXPECT_TRUE(v->SetVariableArray(GFxMovieView::SA_Double, "item.list", 0, &eight, 1));
    EXPECT_TRUE(v->Invoke("_root.read", &r, nullptr, 0));
    EXPECT_EQ(ActionCode::Typed(r), "string 3,4,5,2,8");
    EXPECT_TRUE(v->Invoke("_root.obj.f", &r, nullptr, 0));
    EXPECT_EQ(ActionCode::Typed(r), "number 5");
    EXPECT_TRUE(v->GetVariable(&r, "_root.obj.m"));
    EXPECT_EQ(ActionCode::Typed(r), "number 5");
    EXPECT_TRUE(v->GetVariable(&r, "/item:v"));
    EXPECT_EQ(ActionCode::Typed(r), "number 3");
    GFxHost::SetTraceMovies(true);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(v->SetVariable("_root.nothing.v", GFxValue(1.0)));
    EXPECT_FALSE(v->SetVariableArray(GFxMovieView::SA_Double, "_root.obj.nothing.list", 0, list, 2));
    GFxHost::SetTraceMovies(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Flash trace: movie m.swf set _root.nothing.v = 1 refused: no clip or object of the movie at _root.nothing\n"
              "Flash trace: movie m.swf set _root.obj.nothing.list[0..] = [1, 2] refused: no clip or object of the movie at "
              "_root.obj.nothing\n");
    EXPECT_FALSE(v->GetVariable(&r, "_root.nothing.v"));
}

// A field shows the variable its record names, looked for from the timeline that holds it: its own variable in its
// parent's table (so that a panel placed again shows its field's text until the variable is set again), one a path
// names ("_parent.title", "/:title").
TEST_F(ClipObjects, ABoundFieldShowsItsVariableThroughItsParentsTable) {
    ActionCode::EditTextRecord caption, title, slash;
    caption.id = 10;
    caption.variable = "caption";
    caption.text = "none";
    title.id = 11;
    title.variable = "_parent.title";
    slash.id = 12;
    slash.variable = "/:title";
    std::vector<MovieBytes> definitions = Definitions();
    definitions.push_back(EditTextTag(caption));
    definitions.push_back(EditTextTag(title));
    definitions.push_back(EditTextTag(slash));
    definitions.push_back(Sprite(20, {Frame({Place(1, 10, "captionField"), Place(2, 11, "titleField"), Place(3, 12, "slashField")})}));
    GFxMovieView* v = Start(Movie(definitions, {Frame({Place(1, 20, "panel")}), Frame({Remove(1)}),
                                                Frame({Place(1, 20, "panel"), Code(Asm().Op(0x07).End())})}));
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->SetVariable("_root.panel.caption", GFxValue("hello")));
    EXPECT_TRUE(v->SetVariable("title", GFxValue("T")));
    std::string shown;
    for (const auto& field : std::vector<std::pair<const char*, const char*>>{
             {"_root.panel.captionField", "hello"}, {"_root.panel.titleField", "T"}, {"_root.panel.slashField", "T"}}) {
        EXPECT_TRUE(GFxHost::GetFieldText(v, field.first, &shown));
        EXPECT_EQ(shown, field.second) << field.first;
    }
    v->Advance(1.0f / 30, 0);
    v->Advance(1.0f / 30, 0);
    EXPECT_TRUE(GFxHost::GetFieldText(v, "_root.panel.captionField", &shown));
    EXPECT_EQ(shown, "none") << "the panel placed again has no caption";
    EXPECT_TRUE(GFxHost::GetFieldText(v, "_root.panel.titleField", &shown));
    EXPECT_EQ(shown, "T");
}

}  // namespace
