// Flash movies as the game opens them: through its file opener (compressed movies inflated there), read by the
// Flash kit, then played and drawn for a few frames: the first, two more at the movie's rate, and one after a
// jump to a label; then input as the game's bridges send it (two mice moving over the stage, pressing and letting
// go; the accept and left keys) with the movie's calls of the game answered, and one more frame. What a movie can
// do to its reader and its views shows in those; more frames only repeat it.
#include <cstring>
#include <string>
#include <vector>

#include "Core/CrossPlat/Scaleform/Tests/MovieFiles.h"
#include "Core/CrossPlat/Scaleform/QZFile.h"
#include "FlashKit/GFxMovie.h"
#include "FlashKit/GFxPlayerImpl.h"
#include "FlashKit/NullRenderer.h"
#include "StandIns/FlashKit/Tests/ActionCode.h"
#include "StandIns/FlashKit/Tests/HostileMovies.h"
#include "StandIns/FlashKit/Tests/InputMovies.h"
#include "fuzz/FlashKitFuzz.h"
#include "fuzz/FuzzSupport.h"
#include "tools/swfmake/SwfWriter.h"

namespace {

// Looks at everything the kit hands over: every pixel, every index, every vertex a strip names.
class CheckingRenderer : public NullRenderer {
public:
    struct Texture : NullTexture {
        explicit Texture(GRenderer* r) : NullTexture(r) {}
        bool InitTexture(GImageBase* image, UInt) override {
            unsigned sum = 0;
            if (image && image->pData)
                for (UPInt i = 0; i < UPInt(image->Pitch) * image->Height; i += 61) sum += image->pData[i];
            (void)sum;
            return image != nullptr;
        }
    };
    GTexture* CreateTexture() override { return new Texture(this); }
    void SetVertexData(const void* v, int n, VertexFormat, CacheProvider*) override {
        vertices_ = static_cast<const SInt16*>(v);
        count_ = n;
    }
    void SetIndexData(const void* i, int n, IndexFormat, CacheProvider*) override {
        indices_ = static_cast<const UInt16*>(i);
        indexCount_ = n;
    }
    void DrawIndexedTriList(int, int, int numVertices, int, int count) override {
        for (int k = 0; k < count * 3 && k < indexCount_; ++k)
            if (indices_[k] >= numVertices || indices_[k] >= count_) __builtin_trap();
    }
    void DrawLineStrip(int, int lines) override {
        if (lines + 1 > count_) __builtin_trap();
        int sum = 0;
        for (int k = 0; k < 2 * (lines + 1); ++k) sum += vertices_[k];
        (void)sum;
    }
    void DrawBitmaps(BitmapDesc* list, int, int start, int count, const GTexture*, const GMatrix2D&, CacheProvider*) override {
        float sum = 0;
        for (int k = start; k < start + count; ++k) sum += list[k].Coords.Left;
        (void)sum;
    }

private:
    const SInt16* vertices_ = nullptr;
    const UInt16* indices_ = nullptr;
    int count_ = 0, indexCount_ = 0;
};

// Answers each call of the movie's code with a number; one in four it calls the movie back first.
class Answers : public GFxExternalInterface {
public:
    void Callback(GFxMovieView* view, const char* name, const GFxValue*, UInt n) override {
        if ((++calls_ & 3) == 0 && depth_ < 2) {
            ++depth_;
            GFxValue r;
            view->Invoke("_root.answered", &r, nullptr, 0);
            --depth_;
        }
        view->SetExternalInterfaceRetVal(GFxValue(Double(std::strlen(name) + n)));
    }

private:
    unsigned calls_ = 0, depth_ = 0;
};

// The input the game's bridges send: each mouse moving onto the stage, pressing, moving, letting go and leaving;
// then the accept and left keys.
void SendInput(GFxMovieView* view) {
    for (UInt mouse = 0; mouse < 2; ++mouse) {
        const Float x = 100.0f + 200.0f * mouse, y = 120.0f;
        view->HandleEvent(GFxMouseEvent(GFxEvent::MouseMove, 0, x, y, 0, mouse));
        view->HandleEvent(GFxMouseEvent(GFxEvent::MouseDown, 0, x, y, 0, mouse));
        view->HandleEvent(GFxMouseEvent(GFxEvent::MouseMove, 0, x + 150, y + 100, 0, mouse));
        view->HandleEvent(GFxMouseEvent(GFxEvent::MouseUp, 0, x + 150, y + 100, 0, mouse));
        view->HandleEvent(GFxMouseEvent(GFxEvent::MouseMove, 0, -10000, -10000, 0, mouse));
    }
    for (UInt key : {13u, 37u}) {
        view->HandleEvent(GFxKeyEvent(GFxEvent::KeyDown, key));
        view->HandleEvent(GFxKeyEvent(GFxEvent::KeyUp, key));
    }
}

void Run(const uint8_t* data, size_t size) {
    FlashKitFuzz::StartKit();
    FlashTest::MovieFiles files;
    files.files["m.swf"] = std::vector<u8>(data, data + size);
    QZCore::Scaleform::QZFileOpener opener(files);
    GFxLoader* loader = new GFxLoader(opener.GetGFxFileOpener());
    CheckingRenderer* renderer = new CheckingRenderer();
    GFxRenderConfig* config = new GFxRenderConfig(renderer);
    loader->SetState(GFxState::State_RenderConfig, config);
    // The movie's heap lies in one of the target's with a quarter of a movie's limit: the reader meets its
    // limits, and every path to them, after a quarter of the work an input could otherwise ask for.
    GMemoryHeap* bound = GMemory::GetGlobalHeap()->CreateHeap(
        "fuzz", GMemoryHeap::HeapDesc(0, 16, 8192, 0, ~UPInt(0), GFxKitInternal::kMovieHeapLimit / 4));
    GHeapScope scope(bound);
    GFxMovieDef* def = loader->CreateMovie("m.swf");
    if (def) {
        GFxMovieView* view = def->CreateInstance(GFxMovieDef::MemoryParams(), false);
        view->SetViewport(GViewport(640, 456, 0, 0, 640, 456));
        Answers* answers = new Answers();
        view->SetState(GFxState::State_ExternalInterface, answers);
        answers->Release();
        const Float frame = 1.0f / def->GetFrameRate();
        view->Advance(0, 0);
        view->Display();
        for (int i = 0; i < 2; ++i) {
            view->Advance(frame, 0);
            view->Display();
        }
        GFxValue label("start");
        view->Invoke("_root.gotoAndPlay", nullptr, &label, 1);
        view->Advance(frame, 0);
        view->Display();
        SendInput(view);
        view->Advance(frame, 0);
        view->Display();
        view->Release();
        def->Release();
    }
    bound->Release();
    delete loader;
    config->Release();
    renderer->Release();
}

void WriteSeeds(const std::string& folder) {
    const char* descriptions[] = {
        "compressed no\nshape 1 rect 0 0 10 10 fill #ff0000 line 1 #ffffff\nplace 1 1 name a\nlabel start\nframe\nstop\nframe\n",
        "compressed yes\nbitmap 1 8 8 #ffffffff #000000ff\nshape 2 rect 0 0 8 8 bitmap 1\nshape 3 circle 0 0 9 fill #00ff00\n"
        "sprite 4\nplace 1 3\nframe\nmove 1 at 4 4\nframe\nend\nplace 1 2 clip 3\nplace 2 4 name s blend 8\nframe\n",
        "compressed no\nfont 1 _sans\nfield 2 0 0 100 20 size 12 font 1 var v text \"<A.B>\"\nbutton 3 2\nplace 1 3\n"
        "gotolabel x\nscript\nframe\n",
        // Input: a button of its own, clip events, handlers, listeners, calls of the game, loads.
        "compressed no\nstage 640 456\nshape 1 rect 0 0 200 100 fill #ff0000\nshape 2 rect 0 0 200 100 fill #00ff00\n"
        "button 3\n  up,hit 1\n  over,down 2\n  on press,release\n    set n = ExternalInterface.call(\"NavEvent\", \"go\")\n"
        "  end\n  on keyPress enter\n    fscommand(\"Pick\", \"one\")\n  end\nend\nbutton 4 menu\n  up,over,down,hit 1\n"
        "  on menuDragOver,menuDragOut,releaseOutside\n    loadMovie(\"img://x\", \"_root.box\")\n  end\nend\n"
        "sprite 5\n  place 1 1\n  frame\nend\nplace 1 3 name b at 50 50\nplace 2 4 name m at 300 50\n"
        "place 3 5 name box at 50 300\nonClipEvent load,enterFrame,mouseMove,keyDown,data\n"
        "  set _root.k = Key.getCode()\nend\nonClipEvent keyPress left\n  _root.gotoAndPlay(\"start\")\nend\n"
        "action set l = new Object()\nfunction l.onKeyDown()\n  set _root.h = box.hitTest(_root._xmouse, _root._ymouse, true)\n"
        "end\naction Key.addListener(l)\naction Mouse.addListener(l)\nfunction box.onPress(i)\n"
        "  set mcl = new MovieClipLoader()\n  mcl.loadClip(\"img://y\", 3)\nend\nfunction answered()\n"
        "  return ExternalInterface.call(\"Again\")\nend\nlabel start\nframe\nframe\n",
    };
    int n = 0;
    for (const char* d : descriptions) {
        std::vector<uint8_t> bytes;
        std::string path, error;
        if (!SwfMake::Build(d, &bytes, &path, &error)) continue;
        Fuzz::WriteFile(folder + "/seed" + std::to_string(n++) + ".swf", bytes.data(), bytes.size());
    }
    // Code of the language's later actions: try blocks and throws, new, instanceof, for-in, the built-ins.
    {
        using namespace ActionCode;
        Asm code;
        code.Function("F", {}, Asm().Get("this").Str("v").Int(1).Op(0x4F))
            .Set("o", Asm().Int(0).Str("F").Op(0x40))
            .Try(3, "e", 0, Asm().Get("o").Get("F").Op(0x54).Op(0x2A), Asm().Set("r", Asm().Get("e")), Asm().Str("f").Op(0x26))
            .Get("o").Op(0x55).Op(0x17).Op(0x17)
            .Set("s", Asm().Int(0).Str("hello").Str("toUpperCase").Op(0x52))
            .Set("a", Asm().Int(1).Int(3).Int(2).Int(3).Op(0x42).Int(0).Op(0x4D).Str("sort").Op(0x52));
        std::vector<uint8_t> movie = MovieWithCode(code.End(), 2);
        Fuzz::WriteFile(folder + "/seed-language.swf", movie.data(), movie.size());
    }
    // Input written from the format's description: a button through its states and condition actions, a clip's
    // clip actions.
    {
        using namespace InputMovies;
        Condition press;
        press.overUpToOverDown = true;
        press.overDownToOverUp = true;
        press.key = 13;
        ClipAction load;
        load.events.load = load.events.mouseDown = load.events.keyDown = load.events.press = true;
        load.code = ExternalCall(1, Asm().Str("Clip")).Op(0x17).End();
        const Bytes movie = Movie(
            {Square(1, 4000), Button2(2, false, {{true, true, true, true, 1, 1, 0, 0}},
                                      {{press, ExternalCall(2, Asm().Str("play").Str("NavEvent")).Op(0x17).End()}}),
             Sprite(3, {Place(1, 1, "", 0, 0)})},
            {Frame({Place(1, 2, "b", 2000, 2000), Place(2, 3, "c", 6000, 2000, {load})})}, 6);
        Fuzz::WriteFile(folder + "/seed-input.swf", movie.data(), movie.size());
    }
    // Movies that ask for all a movie may take and more, each small on disc.
    for (const HostileMovies::Movie& m : HostileMovies::All())
        Fuzz::WriteFile(folder + "/hostile-" + m.name, m.bytes.data(), m.bytes.size());
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, WriteSeeds, "")
