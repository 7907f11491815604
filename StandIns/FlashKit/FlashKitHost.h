#pragma once
// Host side of the Flash kit stand-in: what tests and the host script see of the kit and feed into it. A movie's
// own code calls the program (ExternalInterface.call, fscommand: ProgramCalls.cpp); the host script's "movie"
// lines stand for such calls in tests. Everything recorded here is recorded only while a test asks
// (SetRecording), in host memory.
#include <cstdint>
#include <string>
#include <vector>

class GFxMovieDef;
class GFxMovieView;

namespace GFxHost {

// A typed argument or answer: undefined, a number, a boolean or a string.
struct Value {
    enum Type { Undefined, Number, Boolean, String };
    Type type = Undefined;
    double number = 0.0;
    bool boolean = false;
    std::string text;
    static Value Num(double v);
    static Value Bool(bool v);
    static Value Str(const std::string& s);
    // As the host script writes it: 12.5, true, "text"; undefined as "undefined".
    std::string ToString() const;
};

// Reads a script argument: a number, true/false or a quoted string; false for anything else.
bool ParseValue(const std::string& word, bool quoted, Value* out);

// ---- Calls into the program ------------------------------------------------------------------------------
// Queued from any thread; delivered in the next Advance of the newest live view of that file (compared by the
// last path component, in any case). A call no view takes before the next host-script frame is dropped, with a
// line saying so unless it is `quiet` (a call for a screen that only some runs show). The call stands for one
// the movie's code makes, whose value is the program's answer: a movie that defines the root function
// "<name>Answered" gets the call's arguments and then the answer, as its code would have had them.
// `scriptLine` is the host script's line that asked for it (0: none), named when it cannot be done.
void QueueCall(const std::string& file, const std::string& name, const std::vector<Value>& args, bool quiet = false,
               int scriptLine = 0);
// What an Invoke of `function` (the last part of its path) on a view of the file answers from now on, when
// neither a function the movie defined nor a timeline call of the clip answers it.
void SetInvokeReturn(const std::string& file, const std::string& function, const Value& value);
// Loads the image address into the named clip of the file's newest view at its next Advance. With
// `fromVariable` the address is the text the movie holds in that variable then (the address its own code
// made, as a movie's load of it would use).
void QueueImageLoad(const std::string& file, const std::string& clip, const std::string& url,
                    bool fromVariable = false, int scriptLine = 0);
// Drops (and prints) what is still queued; called at each host-script frame with commands, at shutdown and
// when the program leaves. A call (not a quiet one) or a load that could not be done, dropped or refused, is
// noted as a script command not done (Host::NoteCommandNotDone).
void DropPendingCalls();
// Calls waiting for a view.
size_t PendingCallCount();

// ---- What tests look at ----------------------------------------------------------------------------------
struct Invocation {
    std::string path;
    std::vector<Value> args;
    Value answer;
};
struct Event {
    int type;  // GFxEvent::EventType
    float x, y;
    unsigned mouseIndex;
    unsigned keyCode;
};
struct CallReply {
    std::string file, name;
    std::vector<Value> args;
    Value reply;
};

// While on, views record invocations and events, and delivered calls their replies. Off by default.
void SetRecording(bool on);
bool IsRecording();
std::vector<Invocation> TakeInvocations(GFxMovieView* view);
std::vector<Event> TakeEvents(GFxMovieView* view);
std::vector<CallReply> TakeCallReplies();

// Views alive now, oldest first.
std::vector<GFxMovieView*> LiveViews();
// The display list of a view: one line per object, indented by nesting:
// "<depth> <kind> <character id> <name or -> frame <n>/<count> playing|stopped" for sprites,
// "<depth> <kind> <character id> <name or -> [text=<shown text>]" otherwise.
std::string DumpDisplayList(GFxMovieView* view);
// The text a field shows, by the path of its instance (or of the variable it shows); false when there is none.
bool GetFieldText(GFxMovieView* view, const std::string& path, std::string* text);
// What a path from the root names as text (a variable, a property; an array as its elements, "[a, b]"); false when
// it names nothing.
bool GetVariableText(GFxMovieView* view, const std::string& path, std::string* text);
// The current frame (1-based) and playing state of the clip at the path ("" or "_root" for the root).
bool GetClipState(GFxMovieView* view, const std::string& path, unsigned* frame, bool* playing);
// Timeline actions read and not obeyed (scripts) by the view's movie, and tags skipped.
unsigned SkippedActions(GFxMovieView* view);
// What a view's movie code has spent: the most units of work of one entry (the code of one frame of one clip, or
// one call with what it calls), the units spent since its last advance, the times its code was stopped, whether
// it was stopped for good (a runaway), the bytes of script memory it holds now.
struct ScriptWork {
    unsigned mostInAnEntry = 0;
    unsigned thisFrame = 0;
    unsigned stops = 0;
    bool stoppedForGood = false;
    size_t memory = 0;
};
ScriptWork GetScriptWork(GFxMovieView* view);
// The most units of work one entry of any movie's code may spend from now on, below the movie's own script limit
// (0, the start: each movie's own). The fuzz targets' bound: an entry run to its limit in their sanitizers' build
// ends well within their time for an input, so that a hang they report is a fault, not a limit working.
void SetScriptLimitCap(unsigned units);

// ---- Text fields as the kit lays them out -----------------------------------------------------------------
// A movie's text fields (DefineEditText) by character id: the variable each shows, its own text, and the
// instance names its timelines (the movie's and its sprites') place it under.
struct FieldRecord {
    unsigned id = 0;
    std::string variable, initialText;
    std::vector<std::string> names;
};
std::vector<FieldRecord> MovieFields(GFxMovieDef* movie);
// A text laid out in a field by the kit's own layout, as its drawing draws it: the lines drawn, and whether
// the text showed whole (else `cut` says where it was cut: "at its right edge", "at its bottom", "past its one
// line"); the characters of the lines drawn that the font has no glyph for (drawn as its placeholder), each once,
// as UTF-8.
struct FieldLayout {
    std::vector<std::string> lines;
    bool fits = true;
    std::string cut;
    std::string notInFont;
};
// False when the movie has no text field `id`.
bool LayOutField(GFxMovieDef* movie, unsigned id, const std::string& text, FieldLayout* out);

// The characters of a text (UTF-8) that the kit's font has no glyph for and that a field would draw as the
// font's placeholder, each once in the order they come, as UTF-8 ("" when it draws every one); a byte that
// starts no character counts as U+FFFD.
std::string NotInTheFont(const std::string& text);
// Characters (UTF-8) as the trace names them: "\"😀\" U+1F600, \"漢\" U+6F22".
std::string DescribeCharacters(const std::string& characters);

// Called by an external-interface handler that took none of its handlers for the call it is handling: the call
// gets the kit's default answer (undefined), and the movie trace says that no handler took it.
void NoteCallNotTaken(GFxMovieView* view);

// Whether TAVIMO_TRACE_MOVIES asked for a trace of what the program sends movies. While it does, each send (a
// variable, array or array length set, a call) is also weighed at the view's first display after its next frame
// (by when the movie's frame code has done what it does with it): when the view then draws what it drew before
// the send (the same shapes, texts as laid out, images, each where it was and in its colours), the send changed
// nothing drawn, and the trace says so once a movie and path: "Flash trace: movie <file> invoke <path>(<args>)
// changed nothing drawn" (or "set <path> = <value> ..."). A send after which the view draws otherwise is not told,
// whether it or something else since (another send, the frame) changed it; nor are the sends past the first 256 a
// view holds waiting.
bool TraceMovies();
void SetTraceMovies(bool on);
// Sends weighed without the trace, for tests: each that changed nothing drawn, in the trace's words ("invoke
// _root.f(1)", "set _root.v = 2"), every time. Off by default; off forgets them.
void SetWeighingSends(bool on);
std::vector<std::string> TakeSendsThatChangedNothing(GFxMovieView* view);
// Whether TAVIMO_TRACE_TEXTS asked for the texts the movies' fields draw: each as laid out, its lines joined by
// \n, printed the first time that line would be ("Flash: movie <file> shows "<lines>"", a character the font has
// no glyph for as U+FFFD), followed by " (does not fit <field> <where>: "<the whole text>")" when the field cut it
// and by " (not in the font: "😀" U+1F600 in <field>: "<the whole text>")" when it drew such characters; nothing
// is kept or printed otherwise.
void SetTraceTexts(bool on);

}  // namespace GFxHost
