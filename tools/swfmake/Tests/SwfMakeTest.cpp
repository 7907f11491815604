// What swfmake writes for a movie that takes input and calls the program, read and played by the kit: a button's
// states and "on" blocks, a clip's onClipEvent blocks, a handler set on a clip, a Key listener, the calls of
// ExternalInterface and fscommand, a load of an image into a clip; and rows its code attaches from a sprite it
// exports, filled through their init objects, in a field sized to its text.
#include <fstream>

#include "StandIns/ConsoleSdk/Tests/TempFolder.h"
#include "StandIns/FlashKit/Tests/KitFixture.h"
#include "tools/swfmake/SwfWriter.h"

namespace {

const char* kMenu = R"(
compressed no
stage 640 456
shape 1 rect 0 0 100 50 fill #ff0000
shape 2 rect 0 0 100 50 fill #00ff00
shape 3 rect 0 0 100 50 fill #0000ff
button 4
  up,hit 1
  over 2
  down 3
  on press
    set log = log + "press;"
  end
  on release
    ExternalInterface.call("NavEvent", "play")
    set log = log + "release;"
  end
  on keyPress enter
    fscommand("Pressed", "enter")
  end
end
sprite 5
  place 1 1
  frame
end
place 1 4 name play at 100 100
place 2 5 name box at 300 100
onClipEvent load
  set _root.log = _root.log + "load;"
end
onClipEvent keyDown
  set _root.log = _root.log + "key" + Key.getCode() + ";"
end
action set log = ""
function box.onRelease(i)
  set _root.log = _root.log + "box" + i + ";"
end
action set listener = new Object()
function listener.onKeyUp()
  set _root.log = _root.log + "up;"
end
action Key.addListener(listener)
function load(address)
  loadMovie(address, "_root.box")
end
frame
)";

class Calls : public GFxExternalInterface {
public:
    std::vector<std::string> calls;
    void Callback(GFxMovieView*, const char* name, const GFxValue* args, UInt n) override {
        std::string line = name;
        for (UInt i = 0; i < n; ++i) line += std::string(" ") + (args[i].IsString() ? args[i].GetString() : "?");
        calls.push_back(line);
    }
};

class Images : public GFxImageLoader {
public:
    std::vector<std::string> asked;
    GImageInfoBase* LoadImage(const char* url) override {
        asked.push_back(url);
        return nullptr;
    }
};

class SwfMakeTest : public KitTest {};

TEST_F(SwfMakeTest, AMenuItWritesTakesInputAndCallsTheProgram) {
    Images* images = new Images();
    loader_->SetState(GFxState::State_ImageLoader, images);
    images->Release();
    AddMovie("menu.swf", kMenu);
    GFxMovieDef* def = Load("menu.swf");
    ASSERT_NE(def, nullptr);
    GFxMovieView* v = View(def);
    Calls* calls = new Calls();
    v->SetState(GFxState::State_ExternalInterface, calls);
    v->Advance(0, 0);
    auto logged = [&]() {
        std::string text;
        GFxHost::GetVariableText(v, "log", &text);
        v->SetVariable("log", GFxValue(""));
        return text;
    };
    EXPECT_EQ(logged(), "load;");
    auto mouse = [&](GFxEvent::EventType t, float x, float y) { v->HandleEvent(GFxMouseEvent(t, 0, x, y, 0, 0)); };
    mouse(GFxEvent::MouseMove, 150, 125);
    mouse(GFxEvent::MouseDown, 150, 125);
    mouse(GFxEvent::MouseUp, 150, 125);
    EXPECT_EQ(logged(), "press;release;");
    mouse(GFxEvent::MouseMove, 350, 125);
    mouse(GFxEvent::MouseDown, 350, 125);
    mouse(GFxEvent::MouseUp, 350, 125);
    EXPECT_EQ(logged(), "box0;");
    v->HandleEvent(GFxKeyEvent(GFxEvent::KeyDown, 13));
    v->HandleEvent(GFxKeyEvent(GFxEvent::KeyUp, 13));
    EXPECT_EQ(logged(), "key13;up;");
    EXPECT_EQ(calls->calls, (std::vector<std::string>{"NavEvent play", "Pressed enter"}));
    GFxValue address("img://cover");
    v->Invoke("_root.load", nullptr, &address, 1);
    v->Advance(1.0f / 30, 0);
    EXPECT_EQ(images->asked, std::vector<std::string>{"img://cover"});
    Drop(v);
    calls->Release();
}

// Code several movies share comes from a file each includes: its functions run as the movie's own, a later function
// of the same name takes an included one's place, a line the writer cannot read is told by its file and line, and
// includes without end stop at their depth.
TEST_F(SwfMakeTest, AnIncludedFileGivesItsLinesToEachMovieThatNamesIt) {
    TempFolder folder;
    std::filesystem::create_directory(folder.File("common"));
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(folder.File(name)) << text; };
    write("common/shared.txt", "function hello()\n  set log = log + \"shared;\"\nend\ninclude more.txt\n");
    write("common/more.txt", "function twice()\n  set log = log + \"more;\"\nend\n");
    write("menu.txt", "compressed no\nstage 640 456\naction set log = \"\"\ninclude common/shared.txt\n"
                      "function twice()\n  set log = log + \"own;\"\nend\naction hello()\naction twice()\nframe\n");
    std::vector<uint8_t> bytes;
    std::string path, error;
    ASSERT_TRUE(SwfMake::BuildFile(folder.File("menu.txt"), &bytes, &path, &error)) << error;
    std::string expanded;
    ASSERT_TRUE(SwfMake::ExpandIncludes(folder.File("menu.txt"), &expanded, &error)) << error;
    EXPECT_NE(expanded.find("set log = log + \"more;\""), std::string::npos);
    EXPECT_EQ(expanded.find("include"), std::string::npos);
    AddMovie("menu.swf", expanded);
    EXPECT_EQ(bytes, opener_->files["menu.swf"]);
    GFxMovieDef* def = Load("menu.swf");
    ASSERT_NE(def, nullptr);
    GFxMovieView* v = View(def);
    v->Advance(0, 0);
    std::string log;
    GFxHost::GetVariableText(v, "log", &log);
    EXPECT_EQ("shared;own;", log);
    Drop(v);

    write("common/more.txt", "function twice()\n  set log = = 1\nend\n");
    EXPECT_FALSE(SwfMake::BuildFile(folder.File("menu.txt"), &bytes, &path, &error));
    EXPECT_EQ(0u, error.find(folder.File("menu.txt") + ": " + folder.File("common/more.txt") +
                             ", line 2 (included at line 4): ")) << error;
    write("common/more.txt", "include ../menu.txt\n");
    EXPECT_FALSE(SwfMake::BuildFile(folder.File("menu.txt"), &bytes, &path, &error));
    EXPECT_NE(error.find("more.txt, line 1: includes nested more than 8 deep"), std::string::npos) << error;
    write("common/more.txt", "include nothing.txt\n");
    EXPECT_FALSE(SwfMake::ExpandIncludes(folder.File("menu.txt"), &expanded, &error));
    EXPECT_NE(error.find(folder.File("common/more.txt") + ", line 1: " + folder.File("common/nothing.txt") + " "),
              std::string::npos) << error;
}

TEST_F(SwfMakeTest, RowsItsCodeAttachesFromAnExportShowTheirInitObjects) {
    AddMovie("rows.swf", R"(
compressed no
stage 640 456
font 1 _sans
shape 2 rect 0 0 100 20 fill #303030
field 3 0 0 100 20 size 12 font 1 var label autosize
sprite 4
  place 1 2
  place 2 3 name text
  frame
end
export 4 row
function fill(n)
  var i = 0
  while i < n
    this.attachMovie("row", "row" + i, i, {label: "Row " + i, _y: i * 24})
    set i = i + 1
  endwhile
end
action fill(3)
frame
)");
    GFxMovieView* v = View(Load("rows.swf"));
    v->Advance(0, 0);
    std::string text;
    EXPECT_TRUE(GFxHost::GetFieldText(v, "_root.row2.text", &text));
    EXPECT_EQ(text, "Row 2");
    GFxValue y, width;
    v->GetVariable(&y, "_root.row2._y");
    v->GetVariable(&width, "_root.row2.text._width");
    EXPECT_EQ(ActionCode::Typed(y), "number 48");
    // Five cells of 8 pixels and 2 of gutter each side: the field sized to its text.
    EXPECT_EQ(ActionCode::Typed(width), "number 44");
}

}  // namespace
