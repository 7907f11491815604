// A Flash movie's functions called by name from the game's side, as the screens call them: the movie opened
// through the game's file opener and started, then each call of the input made with its arguments (Invoke),
// the view advanced between calls. Whatever the code does, each entry's work (within the fuzz targets' script limit,
// FlashKitFuzz::kScriptLimit) and the memory of its code (within the movie's heap) stay within their budgets.
//
// The input: a count of calls (its first byte, up to 16), then each call: the function's name (ending in a zero
// byte; "_root." is put before a name without a dot), a count of arguments (up to 4) and each argument as a type
// byte (0 undefined, 1 null, 2 a boolean of one byte, 3 a number of 8 bytes, 4 a string ending in a zero byte);
// the rest is the movie file.
#include <cstring>
#include <string>
#include <vector>

#include "Core/CrossPlat/Scaleform/Tests/MovieFiles.h"
#include "Core/CrossPlat/Scaleform/QZFile.h"
#include "FlashKit/ActionScript.h"
#include "FlashKit/FlashKitHost.h"
#include "FlashKit/GFxMovie.h"
#include "FlashKit/NullRenderer.h"
#include "fuzz/FlashKitFuzz.h"
#include "fuzz/FuzzSupport.h"
#include "tools/swfmake/SwfWriter.h"

namespace {

struct Call {
    std::string path;
    std::vector<GFxValue> args;
    std::vector<std::string> texts;  // the strings the arguments point at
};

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool More() const { return pos_ < size_; }
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::string Text(size_t most) {
        std::string s;
        while (pos_ < size_ && data_[pos_] != 0 && s.size() < most) s += char(data_[pos_++]);
        if (pos_ < size_ && data_[pos_] == 0) ++pos_;
        return s;
    }
    double Number() {
        uint8_t b[8] = {};
        for (uint8_t& x : b) x = Byte();
        double d;
        std::memcpy(&d, b, 8);
        return d;
    }
    std::vector<u8> Rest() const { return std::vector<u8>(data_ + pos_, data_ + size_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

std::vector<Call> ReadCalls(Input& in) {
    std::vector<Call> calls(in.Byte() % 17);
    for (Call& c : calls) {
        std::string name = in.Text(64);
        c.path = name.find('.') == std::string::npos ? "_root." + name : name;
        size_t n = in.Byte() % 5;
        c.texts.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            switch (in.Byte() % 5) {
                case 0: c.args.emplace_back(); break;
                case 1: c.args.emplace_back(GFxValue::VT_Null); break;
                case 2: c.args.emplace_back(in.Byte() != 0); break;
                case 3: c.args.emplace_back(in.Number()); break;
                default:
                    c.texts.push_back(in.Text(256));
                    c.args.emplace_back(c.texts.back().c_str());
                    break;
            }
        }
    }
    return calls;
}

// The game's answer to each call the movie's code makes of it: the name's length.
class Answers : public GFxExternalInterface {
public:
    void Callback(GFxMovieView* view, const char* name, const GFxValue*, UInt) override {
        view->SetExternalInterfaceRetVal(GFxValue(Double(std::strlen(name))));
    }
};

void Run(const uint8_t* data, size_t size) {
    FlashKitFuzz::StartKit();
    Input in(data, size);
    std::vector<Call> calls = ReadCalls(in);
    FlashTest::MovieFiles files;
    files.files["m.swf"] = in.Rest();
    QZCore::Scaleform::QZFileOpener opener(files);
    GFxLoader* loader = new GFxLoader(opener.GetGFxFileOpener());
    NullRenderer* renderer = new NullRenderer();
    GFxRenderConfig* config = new GFxRenderConfig(renderer);
    loader->SetState(GFxState::State_RenderConfig, config);
    GFxMovieDef* def = loader->CreateMovie("m.swf");
    if (def) {
        GFxMovieView* view = def->CreateInstance(GFxMovieDef::MemoryParams(), false);
        Answers* answers = new Answers();
        view->SetState(GFxState::State_ExternalInterface, answers);
        answers->Release();
        view->Advance(0, 0);
        for (const Call& c : calls) {
            GFxValue result;
            view->Invoke(c.path.c_str(), &result, c.args.empty() ? nullptr : c.args.data(), unsigned(c.args.size()));
            // What comes back is read as the game reads it.
            if (result.IsString() && result.GetString()) (void)std::strlen(result.GetString());
            view->Advance(1.0f / 60, 2);
        }
        view->Display();
        GFxHost::ScriptWork work = GFxHost::GetScriptWork(view);
        if (work.mostInAnEntry > FlashKitFuzz::kScriptLimit ||
            work.memory > GFxKitInternal::kMovieHeapLimit)
            __builtin_trap();
        view->Release();
        def->Release();
    }
    delete loader;
    config->Release();
    renderer->Release();
}

// The call list's bytes: names and arguments as the input gives them.
std::vector<uint8_t> CallBytes(const std::vector<std::pair<std::string, std::vector<std::string>>>& calls) {
    std::vector<uint8_t> out = {uint8_t(calls.size())};
    for (const auto& c : calls) {
        out.insert(out.end(), c.first.begin(), c.first.end());
        out.push_back(0);
        out.push_back(uint8_t(c.second.size()));
        for (const std::string& a : c.second) {
            if (a == "undefined") {
                out.push_back(0);
            } else if (a == "true") {
                out.push_back(2);
                out.push_back(1);
            } else if (!a.empty() && (a[0] == '-' || (a[0] >= '0' && a[0] <= '9'))) {
                out.push_back(3);
                double d = std::stod(a);
                uint8_t b[8];
                std::memcpy(b, &d, 8);
                out.insert(out.end(), b, b + 8);
            } else {
                out.push_back(4);
                out.insert(out.end(), a.begin(), a.end());
                out.push_back(0);
            }
        }
    }
    return out;
}

void WriteSeeds(const std::string& folder) {
    struct Seed {
        const char* movie;
        std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    };
    const Seed seeds[] = {
        {"compressed no\nfont 1 _sans\nfield 2 0 0 200 30 font 1 var score text \"0\"\nplace 1 2 name score\n"
         "function setPlayerTotalScore(player, total)\n  set score = total\n  return score + \"!\"\nend\n"
         "function setTrackProgress(p)\n  var i = 0\n  while i < p * 10\n    set i = i + 1\n  endwhile\n  return i\nend\n"
         "frame\n",
         {{"setPlayerTotalScore", {"0", "1500"}}, {"setTrackProgress", {"0.5"}}, {"score.text", {}},
          {"setPlayerTotalScore", {"1", "text"}}}},
        {"compressed yes\nshape 1 rect 0 0 10 10 fill #ff0000\nsprite 2\n  place 1 1 name bar\n  stop\n"
         "  function grow(n)\n    set bar._xscale = n\n    return this._name\n  end\n  frame\n  label lit\n  frame\nend\n"
         "place 1 2 name meter\nfunction setMeter(v)\n  if v > 100\n    set v = 100\n  endif\n  meter.grow(v)\n"
         "  meter.gotoAndStop(\"lit\")\n  return int(v)\nend\nframe\n",
         {{"setMeter", {"250"}}, {"_root.meter.grow", {"-3", "true", "undefined"}}, {"setMeter", {"x"}}}},
        // The built-in library: arrays sorted by a function of the movie's, strings, Math, Number, trace.
        {"compressed no\nfunction byNumber(a, b)\n  return a - b\nend\n"
         "function mix(s, n)\n  var a = [n, 3, s, 1]\n  a.sort(byNumber)\n  a.sort(Array.CASEINSENSITIVE)\n"
         "  var t = s.toUpperCase().split(\"\").reverse().join(\"-\")\n  trace(t)\n"
         "  return t.substr(-3, 2) + Math.max(n, 9) + (255).toString(16) + a.splice(1, 2).concat(a).join()\nend\n"
         "frame\n",
         {{"mix", {"h\xC3\xA9llo", "4"}}, {"mix", {"", "-1"}}, {"byNumber", {"1", "x"}}}},
        // A text field's layout read and set by its code (TextField, TextFormat, HTML), built-in members' attributes.
        {"compressed no\nfont 1 _sans\nfield 2 0 0 200 30 font 1 var label text \"abc\"\nplace 1 2 name label\n"
         "function layout(s, n)\n  set label.autoSize = s\n  set label.wordWrap = n > 2\n  set label.multiline = true\n"
         "  var f = label.getTextFormat()\n  set f.size = n\n  set f.align = s\n  label.setTextFormat(f)\n"
         "  label.setNewTextFormat(f)\n  set label.html = n > 1\n  set label.htmlText = s\n  ASSetPropFlags(Math, null, 0, n)\n"
         "  return label.textWidth + \"x\" + label.textHeight + label.htmlText + String.fromCharCode(n, 0, n) + "
         "Math.hasOwnProperty(\"PI\")\nend\nframe\n",
         {{"layout", {"<p align='center'><font size='30'>a&amp;b</font></p><br>c", "3"}}, {"layout", {"right", "0"}},
          {"layout", {"none", "-5"}}}},
        // Calls of the game from the functions the game calls, and their answers.
        {"compressed no\nfunction ask(name, n)\n  var r = ExternalInterface.call(name, n, \"x\")\n"
         "  fscommand(name, r)\n  return r + n\nend\nframe\n",
         {{"ask", {"NavEvent", "2"}}, {"ask", {"", "undefined"}}}},
    };
    int n = 0;
    for (const Seed& s : seeds) {
        std::vector<uint8_t> movie;
        std::string path, error;
        if (!SwfMake::Build(s.movie, &movie, &path, &error)) continue;
        std::vector<uint8_t> bytes = CallBytes(s.calls);
        bytes.insert(bytes.end(), movie.begin(), movie.end());
        Fuzz::WriteFile(folder + "/seed" + std::to_string(n++) + ".bin", bytes.data(), bytes.size());
    }
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, WriteSeeds, "")
