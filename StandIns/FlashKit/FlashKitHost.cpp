// Flash kit stand-in, host side: live views, the host script's movie lines, what tests look at, the trace.
#include "FlashKit/FlashKitHost.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <sstream>

#include "ConsoleSdk/GXHost.h"
#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/HostMemory.h"
#include "ConsoleSdk/HostScript.h"
#include "ConsoleSdk/OSReset.h"
#include "FlashKit/ActionScript.h"
#include "FlashKit/GFxViewImpl.h"
#include "FlashKit/TextLayout.h"

namespace GFxHost {

namespace {

// The stand-in's own records live in the host's memory, never the game's heaps: a run's memory report shows
// the game alone.
using HString = std::basic_string<char, std::char_traits<char>, Host::HostAllocator<char>>;

HString H(const std::string& s) { return HString(s.begin(), s.end()); }
std::string Std(const HString& s) { return std::string(s.begin(), s.end()); }

struct HValue {
    Value::Type type = Value::Undefined;
    double number = 0;
    bool boolean = false;
    HString text;
};

HValue ToHost(const Value& v) {
    HValue h;
    h.type = v.type;
    h.number = v.number;
    h.boolean = v.boolean;
    h.text = H(v.text);
    return h;
}

Value FromHost(const HValue& h) {
    Value v;
    v.type = h.type;
    v.number = h.number;
    v.boolean = h.boolean;
    v.text = Std(h.text);
    return v;
}

struct PendingCall {
    HString file, name;
    Host::HostVector<HValue> args;
    bool quiet = false;  // dropped without a line
    int scriptLine = 0;
};
struct PendingLoad {
    HString file, clip, url;
    bool fromVariable = false;  // url names the movie's variable that holds the address
    int scriptLine = 0;
};
struct InvokeReturn {
    HString file, function;
    HValue value;
};
// Only while a test records.
struct Recorded {
    std::vector<Invocation> invocations;
    std::vector<Event> events;
};
// A send of the program to a view, to be weighed at the view's first display after its next frame: what the view
// would have drawn before it, and whether that frame has run.
struct PendingSend {
    std::uint64_t before = 0;
    HString path, what;
    bool framed = false;
};

struct State {
    std::mutex mutex;
    Host::HostVector<GFxMovieView*> views;
    Host::HostVector<PendingCall> calls;
    Host::HostVector<PendingLoad> loads;
    Host::HostVector<InvokeReturn> returns;
    bool recording = false;
    std::map<GFxMovieView*, Recorded> recorded;
    std::vector<CallReply> replies;
    int subscription = 0;
    int traceSetting = -1;
    int textSetting = -1;
    std::set<HString, std::less<HString>, Host::HostAllocator<HString>> textsShown;  // the trace's lines printed
    // The texts (movie, field, text) that asked for a picture of the screen (TAVIMO_SCREEN_PNG), with those of
    // TAVIMO_SCREEN_PNG_SEEN once read.
    std::set<HString, std::less<HString>, Host::HostAllocator<HString>> textsPictured;
    bool seenRead = false;
    // Those waiting for their picture: the field (compared, never followed), its text, the display copy the
    // picture shows, and whether the field drew that text into it.
    struct WaitingText {
        const void* field;
        HString text, line;
        uint32_t copy;
        bool drawn;
        HString place;  // where its characters were drawn into that copy, as the line gives it
    };
    Host::HostVector<WaitingText> textsWaiting;
    // TAVIMO_SCREEN_PNG_PLACES: the movies (file names, lower case) whose drawing the pictures place, once read;
    // and where their views' root clips were drawn into the copies pictures wait for: the copy, the movie and the
    // clip, the box, and the pixels the view changed in it with the colours it left them.
    bool placesRead = false;
    std::set<HString, std::less<HString>, Host::HostAllocator<HString>> placedMovies;
    struct Place {
        uint32_t copy;
        HString clip;
        Float x0, y0, x1, y1;
        Host::HostVector<GFxKitInternal::PlacedPixel> pixels;
    };
    Host::HostVector<Place> placesWaiting;
    // While texts are traced: each field a view drew a text in (the view, compared, never followed, and the
    // field's path), whether one of its texts was ever on the visible stage, and the last text it drew off it.
    struct FieldShown {
        bool onStage = false;
        HString lastOff;
    };
    std::map<std::pair<const void*, HString>, FieldShown, std::less<std::pair<const void*, HString>>,
             Host::HostAllocator<std::pair<const std::pair<const void*, HString>, FieldShown>>>
        fieldsShown;
    // Sends waiting to be weighed at their view's display, while they are weighed; what a test takes of the verdicts.
    std::atomic<bool> weighing{false};  // read without the lock by every send
    std::map<GFxMovieView*, Host::HostVector<PendingSend>, std::less<GFxMovieView*>,
             Host::HostAllocator<std::pair<GFxMovieView* const, Host::HostVector<PendingSend>>>>
        sends;
    std::set<HString, std::less<HString>, Host::HostAllocator<HString>> unchangedTold;  // movie and path, traced
    std::map<GFxMovieView*, std::vector<std::string>> unchanged;
};

// Made once in the host's memory and kept for the life of the process.
State& S() {
    static State* s = new (std::malloc(sizeof(State))) State();
    return *s;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A script's movie line that could not be done: said, and noted for the run's end.
void NotDone(int scriptLine, const std::string& what) {
    Print("Flash: " + what);
    Host::NoteCommandNotDone(scriptLine > 0 ? "line " + std::to_string(scriptLine) + ": " + what : what);
}

Value FromGFx(const GFxValue& v) {
    switch (v.GetType()) {
        case GFxValue::VT_Number: return Value::Num(v.GetNumber());
        case GFxValue::VT_Boolean: return Value::Bool(v.GetBool());
        case GFxValue::VT_String: return Value::Str(v.GetString() ? v.GetString() : "");
        default: return Value();
    }
}

GFxValue ToGFx(const Value& v) {
    GFxValue out;
    switch (v.type) {
        case Value::Number: out.SetNumber(v.number); break;
        case Value::Boolean: out.SetBoolean(v.boolean); break;
        case Value::String: out.SetManagedString(v.text.c_str()); break;
        default: break;
    }
    return out;
}

// What a load names: the quoted address, or the variable that holds it.
std::string LoadedAddress(const PendingLoad& l) { return l.fromVariable ? Std(l.url) : "\"" + Std(l.url) + "\""; }

std::string ArgsText(const Host::HostVector<HValue>& args) {
    std::string s;
    for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + FromHost(args[i]).ToString();
    return s;
}

}  // namespace

Value Value::Num(double v) {
    Value r;
    r.type = Number;
    r.number = v;
    return r;
}
Value Value::Bool(bool v) {
    Value r;
    r.type = Boolean;
    r.boolean = v;
    return r;
}
Value Value::Str(const std::string& s) {
    Value r;
    r.type = String;
    r.text = s;
    return r;
}

std::string Value::ToString() const {
    switch (type) {
        case Number: {
            char b[64];
            std::snprintf(b, sizeof(b), "%.17g", number);
            return b;
        }
        case Boolean: return boolean ? "true" : "false";
        case String: {
            std::string s = "\"";
            for (char c : text) {
                if (c == '"' || c == '\\') s.push_back('\\');
                s.push_back(c);
            }
            return s + "\"";
        }
        default: return "undefined";
    }
}

bool ParseValue(const std::string& word, bool quoted, Value* out) {
    if (quoted) {
        *out = Value::Str(word);
        return true;
    }
    if (word == "true" || word == "false") {
        *out = Value::Bool(word == "true");
        return true;
    }
    // A number as the script's reader took it.
    double d = 0.0;
    if (!Host::ReadScriptNumber(word, &d)) return false;
    *out = Value::Num(d);
    return true;
}

void QueueCall(const std::string& file, const std::string& name, const std::vector<Value>& args, bool quiet,
               int scriptLine) {
    PendingCall call;
    call.file = H(Lower(file));
    call.name = H(name);
    call.quiet = quiet;
    call.scriptLine = scriptLine;
    for (const Value& a : args) call.args.push_back(ToHost(a));
    std::lock_guard<std::mutex> lock(S().mutex);
    S().calls.push_back(call);
}

void SetInvokeReturn(const std::string& file, const std::string& function, const Value& value) {
    HString f = H(Lower(file)), fn = H(function);
    std::lock_guard<std::mutex> lock(S().mutex);
    for (InvokeReturn& r : S().returns)
        if (r.file == f && r.function == fn) {
            r.value = ToHost(value);
            return;
        }
    S().returns.push_back({f, fn, ToHost(value)});
}

void QueueImageLoad(const std::string& file, const std::string& clip, const std::string& url, bool fromVariable,
                    int scriptLine) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().loads.push_back({H(Lower(file)), H(clip), H(url), fromVariable, scriptLine});
}

void DropPendingCalls() {
    Host::HostVector<PendingCall> calls;
    Host::HostVector<PendingLoad> loads;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        calls.swap(S().calls);
        loads.swap(S().loads);
    }
    for (const PendingCall& c : calls)
        if (!c.quiet)
            NotDone(c.scriptLine, "movie " + Std(c.file) + " call " + Std(c.name) + "(" + ArgsText(c.args) +
                                      ") dropped: no view of it played");
    for (const PendingLoad& l : loads)
        NotDone(l.scriptLine, "movie " + Std(l.file) + " load " + Std(l.clip) + " " + LoadedAddress(l) +
                                  " dropped: no view of it played");
}

size_t PendingCallCount() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().calls.size() + S().loads.size();
}

void SetRecording(bool on) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().recording = on;
    if (!on) {
        S().recorded.clear();
        S().replies.clear();
    }
}

bool IsRecording() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().recording;
}

std::vector<Invocation> TakeInvocations(GFxMovieView* view) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::vector<Invocation> out;
    out.swap(S().recorded[view].invocations);
    return out;
}

std::vector<Event> TakeEvents(GFxMovieView* view) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::vector<Event> out;
    out.swap(S().recorded[view].events);
    return out;
}

std::vector<CallReply> TakeCallReplies() {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::vector<CallReply> out;
    out.swap(S().replies);
    return out;
}

std::vector<GFxMovieView*> LiveViews() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return std::vector<GFxMovieView*>(S().views.begin(), S().views.end());
}

namespace {
const char* KindName(const GFxKitInternal::Character* ch) {
    using GFxKitInternal::Character;
    if (!ch) return "root";
    switch (ch->kind) {
        case Character::Shape: return "shape";
        case Character::Sprite: return "sprite";
        case Character::Bitmap: return "bitmap";
        case Character::Font: return "font";
        case Character::Text: return "text";
        case Character::EditText: return "field";
        case Character::Button: return "button";
        default: return "imported";
    }
}

void Dump(const GFxKitInternal::DisplayObject* o, int indent, std::ostringstream& out) {
    for (auto& c : o->children) {
        const GFxKitInternal::DisplayObject* d = c.second;
        out << std::string(size_t(indent) * 2, ' ') << d->depth << ' ' << KindName(d->ch) << ' ' << d->charId << ' '
            << (d->name.empty() ? "-" : d->name.c_str());
        if (d->timeline)
            out << " frame " << d->currentFrame + 1 << '/' << d->timeline->frameCount
                << (d->playing ? " playing" : " stopped");
        if (d->ch && d->ch->kind == GFxKitInternal::Character::EditText) out << " text=" << d->text.c_str();
        if (d->clipDepth) out << " clip " << d->clipDepth;
        if (!d->visible) out << " hidden";
        if (d->image) out << " image " << d->image->GetWidth() << 'x' << d->image->GetHeight();
        out << '\n';
        Dump(d, indent + 1, out);
    }
}
}  // namespace

std::string DumpDisplayList(GFxMovieView* view) {
    std::ostringstream out;
    {
        GHeapScope scope(view->GetImpl()->movie.heap);
        view->GetImpl()->RefreshFields();
    }
    const GFxKitInternal::DisplayObject* root = view->GetImpl()->root;
    out << "_root frame " << root->currentFrame + 1 << '/' << root->timeline->frameCount
        << (root->playing ? " playing" : " stopped") << '\n';
    Dump(root, 1, out);
    return out.str();
}

bool GetFieldText(GFxMovieView* view, const std::string& path, std::string* text) {
    using namespace GFxKitInternal;
    ViewImpl& v = *view->GetImpl();
    GHeapScope scope(v.movie.heap);
    v.RefreshFields();
    DisplayObject* o = v.ResolveClip(path.c_str());
    if (o && IsTextField(o)) {
        *text = o->text.c_str();
        return true;
    }
    // By variable: the field whose variable is the member the path names.
    GFxValue owner, fieldOwner;
    GString name, fieldName;
    if (!v.PathOwner(path.c_str(), &owner, &name)) return false;
    for (DisplayObject* f : v.boundFields) {
        if (f->gone || !v.FieldVariable(f, &fieldOwner, &fieldName)) continue;
        if (fieldOwner.mValue.pData == owner.mValue.pData && SameName(fieldName, name.c_str(), NameCaseOf(v.movie.version))) {
            *text = f->text.c_str();
            return true;
        }
    }
    return false;
}

bool GetVariableText(GFxMovieView* view, const std::string& path, std::string* text) {
    using namespace GFxKitInternal;
    ViewImpl& v = *view->GetImpl();
    GHeapScope scope(v.movie.heap);
    GFxValue value;
    if (!v.GetPath(path.c_str(), &value)) return false;
    // An array as its elements.
    if (value.GetType() == GFxValue::VT_Array) {
        GFxValue length, e;
        std::string s = "[";
        const double n = v.ReadMember(value, "length", &length) && length.IsNumber() ? length.GetNumber() : 0;
        for (UInt32 i = 0; double(i) < n; ++i) {
            if (!v.ReadMember(value, GString(std::to_string(i).c_str()), &e)) e.SetUndefined();
            s += (i ? ", " : "") + ValueText(e);
        }
        *text = s + "]";
        return true;
    }
    *text = ValueText(value);
    return true;
}

bool GetClipState(GFxMovieView* view, const std::string& path, unsigned* frame, bool* playing) {
    GHeapScope scope(view->GetImpl()->movie.heap);
    GFxKitInternal::DisplayObject* o = view->GetImpl()->ResolveClip(path.c_str());
    if (!o || !o->timeline) return false;
    *frame = o->currentFrame + 1;
    *playing = o->playing;
    return true;
}

unsigned SkippedActions(GFxMovieView* view) { return view->GetImpl()->movie.skippedActions; }

ScriptWork GetScriptWork(GFxMovieView* view) {
    GFxKitInternal::ScriptFigures f = GFxKitInternal::GetScriptFigures(*view->GetImpl());
    ScriptWork out;
    out.mostInAnEntry = f.mostWorkInAnEntry;
    out.thisFrame = f.workThisFrame;
    out.stops = f.stops;
    out.stoppedForGood = f.stoppedForGood;
    out.memory = f.memory;
    return out;
}

std::vector<FieldRecord> MovieFields(GFxMovieDef* movie) {
    using namespace GFxKitInternal;
    const MovieData& data = *movie->GetData();
    std::map<unsigned, std::vector<std::string>> names;
    auto named = [&names](const Timeline& timeline) {
        for (const auto& frame : timeline.frames)
            for (const ControlTag& tag : frame)
                if (tag.kind == ControlTag::Place && tag.hasCharacter && tag.hasName)
                    names[tag.characterId].push_back(tag.name.c_str());
    };
    named(data.root);
    for (const auto& c : data.characters)
        if (c.second && c.second->kind == Character::Sprite) named(static_cast<const SpriteChar*>(c.second)->timeline);
    std::vector<FieldRecord> fields;
    for (const auto& c : data.characters) {
        if (!c.second || c.second->kind != Character::EditText) continue;
        const auto* e = static_cast<const EditTextChar*>(c.second);
        fields.push_back({c.first, e->variableName.c_str(), e->initialText.c_str(), names[c.first]});
    }
    return fields;
}

bool LayOutField(GFxMovieDef* movie, unsigned id, const std::string& text, FieldLayout* out) {
    using namespace GFxKitInternal;
    auto it = movie->GetData()->characters.find(UInt16(id));
    if (id > 0xFFFF || it == movie->GetData()->characters.end() || !it->second ||
        it->second->kind != Character::EditText)
        return false;
    FieldLines lines(FormatOf(*static_cast<const EditTextChar*>(it->second)), text.data(), text.size());
    *out = FieldLayout();
    LaidLine line;
    while (lines.Next(&line)) {
        out->lines.push_back(text.substr(line.begin, line.end - line.begin));
        NoteNotInFont(text.data(), line.begin, line.end, &out->notInFont);
    }
    out->fits = lines.Cut() == Cut_None;
    out->cut = CutName(lines.Cut());
    return true;
}

std::string NotInTheFont(const std::string& text) {
    std::string out;
    GFxKitInternal::NoteNotInFont(text.data(), 0, text.size(), &out);
    return out;
}

std::string DescribeCharacters(const std::string& characters) {
    std::string out;
    char code[16];
    for (size_t i = 0; i < characters.size();) {
        const size_t from = i;
        const UInt32 c = GFxKitInternal::NextChar(characters.data(), characters.size(), &i);
        std::snprintf(code, sizeof code, " U+%04X", unsigned(c));
        out += (from ? ", \"" : "\"") + characters.substr(from, i - from) + "\"" + code;
    }
    return out;
}

bool TraceMovies() {
    State& s = S();
    if (s.traceSetting < 0) s.traceSetting = Host::SettingBool("TRACE_MOVIES", false) ? 1 : 0;
    return s.traceSetting == 1;
}

void SetTraceMovies(bool on) { S().traceSetting = on ? 1 : 0; }

void SetWeighingSends(bool on) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().weighing = on;
    if (!on) {
        S().sends.clear();
        S().unchanged.clear();
    }
}

std::vector<std::string> TakeSendsThatChangedNothing(GFxMovieView* view) {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::vector<std::string> out;
    out.swap(S().unchanged[view]);
    return out;
}
void SetTraceTexts(bool on) { S().textSetting = on ? 1 : 0; }

}  // namespace GFxHost

namespace GFxKitInternal {

using namespace GFxHost;

std::string ValueText(const GFxValue& v) {
    Value h = FromGFx(v);
    if (h.type == Value::String) return h.text;
    if (v.GetType() == GFxValue::VT_Null) return "null";
    if (v.GetType() == GFxValue::VT_DisplayObject) return "[clip]";
    if (v.GetType() == GFxValue::VT_Object || v.GetType() == GFxValue::VT_Array) return "[object]";
    return h.ToString();
}

std::string ArgText(const GFxValue& v) { return v.IsString() ? FromGFx(v).ToString() : ValueText(v); }

void TraceLine(const std::string& line) { Print("Flash trace: " + line); }

void KitMessage(const std::string& line) { Print("Flash: " + line); }

bool TracingTexts() {
    State& s = S();
    if (s.textSetting < 0) s.textSetting = Host::SettingBool("TRACE_TEXTS", false) ? 1 : 0;
    return s.textSetting == 1;
}

namespace {
// A text on one trace line: a line break as \n.
std::string OneLine(const char* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\n')
            out += "\\n";
        else if (text[i] == '\r')
            out += "\\r";
        else
            out += text[i];
    }
    return out;
}
}  // namespace

void NoteDrawnText(const ViewImpl& view, const DisplayObject& field, const std::string& drawn, const GString& text,
                   FieldCut cut, const std::string& notInFont, bool onStage) {
    if (!TracingTexts() || (drawn.empty() && cut == Cut_None)) return;
    // A text none of whose characters is on the visible stage is not shown: the field is remembered, and said
    // when its view ends if no text of it ever came onto the stage (one that slides in is shown once it is in).
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        State::FieldShown& f = S().fieldsShown[{&view, H(field.Path())}];
        if (!onStage) {
            if (!f.onStage) f.lastOff = H(OneLine(drawn.data(), drawn.size()));
            return;
        }
        if (!f.onStage) {
            f.onStage = true;
            f.lastOff.clear();
        }
    }
    std::string line = "Flash: movie " + view.fileKey + " shows \"" + OneLine(drawn.data(), drawn.size()) + "\"";
    if (cut != Cut_None)
        line +=
            " (does not fit " + field.Path() + " " + CutName(cut) + ": \"" + OneLine(text.c_str(), text.size()) + "\")";
    if (!notInFont.empty())
        line += " (not in the font: " + GFxHost::DescribeCharacters(notInFont) + " in " + field.Path() + ": \"" +
                OneLine(text.c_str(), text.size()) + "\")";
    // Each line once (it names its movie).
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        if (!S().textsShown.insert(H(line)).second) return;
    }
    Print(line);
}

void NoteViewEnds(const ViewImpl& view) {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto& fields = S().fieldsShown;
        for (auto it = fields.lower_bound({&view, HString()}); it != fields.end() && it->first.first == &view;
             it = fields.erase(it))
            if (!it->second.onStage)
                lines.push_back("Flash: movie " + view.fileKey + " drew \"" + Std(it->second.lastOff) +
                                "\" only off the stage (" + Std(it->first.second) + ")");
    }
    for (const std::string& line : lines) Print(line);
}

namespace {
// A box of the picture as the lines give it, its pixels to one decimal: "at x 10.0 to 20.5, y 3.0 to 15.0".
std::string Box(Float x0, Float y0, Float x1, Float y1) {
    char text[96];
    std::snprintf(text, sizeof text, "at x %.1f to %.1f, y %.1f to %.1f", double(x0), double(x1), double(y0),
                  double(y1));
    return text;
}

// A screen picture is written: the texts newly shown that asked for it or for one before it, and that their
// fields drew into the copy it shows, each on a line after the picture's ("screen picture: <file> holds ...").
void SayTextsPictured(const char* file, uint32_t copy) {
    std::vector<std::string> held;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto& waiting = S().textsWaiting;
        for (const State::WaitingText& w : waiting)
            if (w.copy == copy && w.drawn) held.push_back(Std(w.line) + Std(w.place));
        waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                     [copy](const State::WaitingText& w) { return w.copy <= copy; }),
                      waiting.end());
    }
    for (const std::string& line : held) Print(std::string("screen picture: ") + file + " holds " + line);
    Host::HostVector<State::Place> places;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto& waiting = S().placesWaiting;
        for (State::Place& p : waiting)
            if (p.copy == copy) places.push_back(std::move(p));
        waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [copy](const State::Place& p) { return p.copy <= copy; }),
                      waiting.end());
    }
    if (places.empty()) return;
    // A clip shows in the picture where the pixels it drew are as it left them: a view drawn over it later (the
    // error screen over the pointer's ring) covers it. Said with the box of those that show, or not at all.
    Host::HostVector<uint32_t> shown;
    int width = 0, height = 0;
    if (!GXHost::ShownFrameColours(&shown, &width, &height)) return;
    for (const State::Place& p : places) {
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (const PlacedPixel& q : p.pixels)
            if (q.x < width && q.y < height && (shown[size_t(q.y) * size_t(width) + q.x] >> 8) == (q.colour >> 8)) {
                x0 = std::min(x0, int(q.x)), x1 = std::max(x1, int(q.x));
                y0 = std::min(y0, int(q.y)), y1 = std::max(y1, int(q.y));
            }
        if (x1 < 0) continue;
        const std::string box = Box(std::max(p.x0, Float(x0)), std::max(p.y0, Float(y0)), std::min(p.x1, Float(x1 + 1)),
                                    std::min(p.y1, Float(y1 + 1)));
        Print(std::string("screen picture: ") + file + " draws " + Std(p.clip) + " " + box);
    }
}
}  // namespace

bool PlacesThisDisplay(const ViewImpl& view) {
    if (!GXHost::ScreenPictures()) return false;
    std::lock_guard<std::mutex> lock(S().mutex);
    if (!S().placesRead) {
        S().placesRead = true;
        // Movie file names, separated by commas or spaces.
        std::string names = Lower(Host::Setting("SCREEN_PNG_PLACES"));
        for (char& c : names)
            if (c == ',') c = ' ';
        std::istringstream in(names);
        std::string name;
        while (in >> name) S().placedMovies.insert(H(name));
    }
    if (S().placedMovies.empty() || !S().placedMovies.count(H(view.fileKey))) return false;
    const uint32_t copy = GXHost::DisplayCopiesMade() + 1;
    for (const State::WaitingText& w : S().textsWaiting)
        if (w.copy == copy) return true;
    return false;
}

void NotePlaced(const ViewImpl& view, const std::string& clip, Float x0, Float y0, Float x1, Float y1,
                Host::HostVector<PlacedPixel>&& pixels) {
    const HString name = H(view.fileKey + " " + clip);
    std::lock_guard<std::mutex> lock(S().mutex);
    S().placesWaiting.push_back({GXHost::DisplayCopiesMade() + 1, name, x0, y0, x1, y1, std::move(pixels)});
}

bool NoteTextDrawn(const DisplayObject& field) {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (S().textsWaiting.empty()) return false;
    const uint32_t copy = GXHost::DisplayCopiesMade() + 1;
    bool waited = false;
    for (State::WaitingText& w : S().textsWaiting)
        if (w.field == &field && w.copy == copy && w.text == field.text.c_str()) w.drawn = waited = true;
    return waited;
}

void NoteTextPlace(const DisplayObject& field, Float x0, Float y0, Float x1, Float y1) {
    const HString place = H(" " + Box(x0, y0, x1, y1));
    std::lock_guard<std::mutex> lock(S().mutex);
    const uint32_t copy = GXHost::DisplayCopiesMade() + 1;
    for (State::WaitingText& w : S().textsWaiting)
        if (w.field == &field && w.copy == copy && w.drawn) w.place = place;
}

void NoteNewText(const ViewImpl& view, const DisplayObject& field, const std::string& drawn) {
    std::string name = view.fileKey;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".swf") == 0) name.resize(name.size() - 4);
    // The movie, the field and its text, on one line.
    std::string key = name + "\t" + field.Path() + "\t";
    for (const char* c = field.text.c_str(); *c; ++c) {
        if (*c == '\n' || *c == '\r') key += *c == '\n' ? "\\n" : "\\r";
        else key += *c;
    }
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        // TAVIMO_SCREEN_PNG_SEEN: the fields earlier runs took pictures of, one a line, and those this run takes.
        const std::string seen = Host::Setting("SCREEN_PNG_SEEN");
        if (!seen.empty() && !S().seenRead) {
            S().seenRead = true;
            if (FILE* f = std::fopen(seen.c_str(), "r")) {
                char line[1024];
                while (std::fgets(line, sizeof line, f)) {
                    std::string l = line;
                    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
                    S().textsPictured.insert(H(l));
                }
                std::fclose(f);
            }
        }
        if (!S().textsPictured.insert(H(key)).second) return;
        if (!seen.empty())
            if (FILE* f = std::fopen(seen.c_str(), "a")) {
                std::fprintf(f, "%s\n", key.c_str());
                std::fclose(f);
            }
    }
    const uint32_t copy = GXHost::NoteNewText(name.c_str());
    if (copy == 0) return;
    std::lock_guard<std::mutex> lock(S().mutex);
    if (S().textsWaiting.empty()) GXHost::SetScreenPictureHook(&SayTextsPictured);
    S().textsWaiting.push_back({&field, H(field.text.c_str()),
                                H(view.fileKey + " " + field.Path() + ": \"" + OneLine(drawn.data(), drawn.size()) + "\""),
                                copy, false, HString()});
}

// The sends to one view waiting to be weighed, at most.
const size_t kMostSendsWeighed = 256;

bool WeighingSends() { return TraceMovies() || S().weighing; }

void NoteSend(ViewImpl& view, std::uint64_t before, const std::string& path, const std::string& what) {
    PendingSend send;
    send.before = before;
    send.path = H(path);
    send.what = H(what);
    std::lock_guard<std::mutex> lock(S().mutex);
    // A view that is not drawn or moved on for a while keeps the first of its sends only.
    Host::HostVector<PendingSend>& sends = S().sends[&view.view];
    if (sends.size() < kMostSendsWeighed) sends.push_back(send);
}

void NoteFrameRun(ViewImpl& view) {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto it = S().sends.find(&view.view);
    if (it == S().sends.end()) return;
    for (PendingSend& send : it->second) send.framed = true;
}

void WeighSends(ViewImpl& view) {
    // The sends whose next frame has run (what the movie's frame code does with them shows by then); the others
    // wait.
    Host::HostVector<PendingSend> sends;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().sends.find(&view.view);
        if (it == S().sends.end()) return;
        Host::HostVector<PendingSend>& pending = it->second;
        auto waiting =
            std::stable_partition(pending.begin(), pending.end(), [](const PendingSend& s) { return !s.framed; });
        sends.assign(std::make_move_iterator(waiting), std::make_move_iterator(pending.end()));
        pending.erase(waiting, pending.end());
        if (pending.empty()) S().sends.erase(it);
    }
    if (sends.empty()) return;
    // A send after which the view draws what it drew before it changed nothing drawn. One after which it draws
    // otherwise may or may not have: other sends, its frames and images may have changed the drawing too.
    const std::uint64_t now = DrawnDigest(view);
    for (const PendingSend& send : sends) {
        if (send.before != now) continue;
        const bool tracing = TraceMovies();
        bool told = false;
        {
            std::lock_guard<std::mutex> lock(S().mutex);
            if (S().weighing) S().unchanged[&view.view].push_back(Std(send.what));
            if (tracing) told = !S().unchangedTold.insert(H(view.fileKey + " ") + send.path).second;
        }
        // Said once a movie and path.
        if (tracing && !told) {
            const std::string what = Std(send.what);
            TraceLine("movie " + view.fileKey + " " + OneLine(what.data(), what.size()) + " changed nothing drawn");
        }
    }
}

void RegisterView(GFxMovieView* view) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().views.push_back(view);
}

void UnregisterView(GFxMovieView* view) {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto& v = S().views;
    v.erase(std::remove(v.begin(), v.end(), view), v.end());
    S().recorded.erase(view);
    S().sends.erase(view);
    S().unchanged.erase(view);
}

void RecordInvocation(GFxMovieView* view, const char* path, const GFxValue* args, UInt n, const GFxValue& answer) {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (!S().recording) return;
    Invocation inv;
    inv.path = path;
    for (UInt i = 0; i < n && args; ++i) inv.args.push_back(FromGFx(args[i]));
    inv.answer = FromGFx(answer);
    S().recorded[view].invocations.push_back(inv);
}

void RecordEvent(GFxMovieView* view, const GFxEvent& event) {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (!S().recording) return;
    Event e{int(event.Type), 0, 0, 0, 0};
    if (event.Type >= GFxEvent::MouseMove && event.Type <= GFxEvent::MouseWheel) {
        const GFxMouseEvent& m = static_cast<const GFxMouseEvent&>(event);
        e.x = m.x;
        e.y = m.y;
        e.mouseIndex = m.MouseIndex;
    } else if (event.Type == GFxEvent::KeyDown || event.Type == GFxEvent::KeyUp) {
        e.keyCode = static_cast<const GFxKeyEvent&>(event).KeyCode;
    }
    S().recorded[view].events.push_back(e);
}

bool FindInvokeReturn(const std::string& file, const std::string& function, GFxValue* out) {
    Value v;
    bool found = false;
    {
        HString f = H(file), fn = H(function);
        std::lock_guard<std::mutex> lock(S().mutex);
        for (const InvokeReturn& r : S().returns)
            if (r.file == f && r.function == fn) {
                v = FromHost(r.value);
                found = true;
            }
    }
    if (found) *out = ToGFx(v);
    return found;
}

void DeliverQueued(ViewImpl& view) {
    Host::HostVector<PendingCall> calls;
    Host::HostVector<PendingLoad> loads;
    HString key = H(view.fileKey);
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        if (S().calls.empty() && S().loads.empty()) return;
        // Only the newest live view of the file takes its calls.
        for (auto it = S().views.rbegin(); it != S().views.rend(); ++it)
            if ((*it)->GetImpl()->fileKey == view.fileKey) {
                if (*it != &view.view) return;
                break;
            }
        auto& q = S().calls;
        for (auto it = q.begin(); it != q.end();) {
            if (it->file == key) {
                calls.push_back(*it);
                it = q.erase(it);
            } else {
                ++it;
            }
        }
        auto& l = S().loads;
        for (auto it = l.begin(); it != l.end();) {
            if (it->file == key) {
                loads.push_back(*it);
                it = l.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const PendingLoad& l : loads) {
        DisplayObject* clip = view.ResolveClip(Std(l.clip).c_str());
        std::string url = Std(l.url);
        std::string what = "movie " + view.fileKey + " load " + Std(l.clip) + " " + LoadedAddress(l);
        if (l.fromVariable) {
            GFxValue held;
            url = view.view.GetVariable(&held, url.c_str()) && held.IsString() ? held.GetString() : "";
            what += " \"" + url + "\"";
        }
        GImageInfoBase* info = nullptr;
        if (clip && view.movie.imageLoader && !url.empty()) {
            // The program's images are the program's: made in its heap.
            GHeapScope program(nullptr);
            info = view.movie.imageLoader->LoadImage(url.c_str());
        }
        if (!clip) {
            NotDone(l.scriptLine, what + ": no such clip");
        } else if (url.empty()) {
            NotDone(l.scriptLine, what + ": the movie holds no address there");
        } else if (!info) {
            NotDone(l.scriptLine, what + ": no image");
        } else {
            if (clip->image) clip->image->Release();
            clip->image = info;
            Print("Flash: " + what + ": " + std::to_string(info->GetWidth()) + "x" + std::to_string(info->GetHeight()));
        }
    }
    for (const PendingCall& c : calls) {
        std::string what = "movie " + view.fileKey + " call " + Std(c.name) + "(" + ArgsText(c.args) + ")";
        GFxState* own = view.view.GetStateAddRef(GFxState::State_ExternalInterface);
        if (own) own->Release();
        if (!own && !view.movie.loaderInterface) {
            if (!c.quiet) NotDone(c.scriptLine, what + " dropped: no handler");
            continue;
        }
        KVector<GFxValue> args;
        for (const HValue& a : c.args) args.push_back(ToGFx(FromHost(a)));
        std::string name = Std(c.name);
        GFxValue answer;
        CallProgram(view, name, args.empty() ? nullptr : args.data(), UInt(args.size()), &answer, false);
        Value reply = FromGFx(answer);
        Print("Flash: " + what + " -> " + reply.ToString());
        // The movie's code takes the answer where it defines a function for it.
        GFxValue answered, self;
        if (view.FindPathFunction(("_root." + name + "Answered").c_str(), &answered, &self) && !answered.IsUndefined()) {
            args.push_back(answer);
            CallFunction(view, answered, self, args.data(), UInt(args.size()), nullptr);
        }
        std::lock_guard<std::mutex> lock(S().mutex);
        if (S().recording) {
            CallReply r{view.fileKey, name, {}, reply};
            for (const HValue& a : c.args) r.args.push_back(FromHost(a));
            S().replies.push_back(r);
        }
    }
}

void OnSystemInit() {
    // What no view took before the program leaves was not done either.
    static std::once_flag leaveHook;
    std::call_once(leaveHook, [] { Host::AddLeaveHook(&DropPendingCalls); });
    State& s = S();
    s.traceSetting = -1;
    s.textSetting = -1;
    s.subscription = Host::ScriptPlayer::Instance().Subscribe("movie", [](const Host::ScriptCommand& command) {
        // Calls of an earlier frame that no view took are dropped now.
        DropPendingCalls();
        const std::string& file = command.Word(0);
        const std::string& verb = command.Word(1);
        if (verb == "call" || verb == "call-if-shown") {
            std::vector<Value> args;
            for (size_t i = 3; i < command.words.size(); ++i) {
                Value v;
                if (ParseValue(command.words[i].text, command.words[i].quoted, &v)) args.push_back(v);
            }
            QueueCall(file, command.Word(2), args, verb == "call-if-shown", command.line);
        } else if (verb == "returns") {
            Value v;
            if (command.words.size() >= 4 && ParseValue(command.words[3].text, command.words[3].quoted, &v))
                SetInvokeReturn(file, command.Word(2), v);
        } else if (verb == "load") {
            QueueImageLoad(file, command.Word(2), command.Word(3), !command.words[3].quoted, command.line);
        }
    });
}

void OnSystemDestroy() {
    Host::ScriptPlayer::Instance().Unsubscribe(S().subscription);
    S().subscription = 0;
    DropPendingCalls();
    std::lock_guard<std::mutex> lock(S().mutex);
    S().returns.clear();
    S().textsShown.clear();
    S().textsPictured.clear();
    S().unchangedTold.clear();
    S().recorded.clear();
    S().replies.clear();
}

}  // namespace GFxKitInternal
