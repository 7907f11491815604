#pragma once
// The host script: one plain-text file that says what the console's owner does during a headless run
// (remotes, Balance Board, console buttons, HOME Button Menu, disc) and what the Flash movies call into the
// game. Every command line starts with the display frame at which it takes effect ("@120", fields of
// 59.94 Hz since power-on). The format is documented in docs/host-script.md.
//
// The reader checks every line before the run starts; the commands are then handed, frame by frame, to the
// stand-ins that subscribed to their first word ("remote", "board", "console", "hbm", "disc", "movie", ...).
//
// Numbers are read with TextFormats: frames, ports and levels are digits, the board's error a whole number
// with an optional '-', every other number a decimal as "%g" writes it ("-0.25", ".5", "1e-05"; no '+' before
// it, no hexadecimal, infinity or NaN), within the range of a float where it sets a float of the remote or
// the board. A script or a motion file larger than its bound (kMaxScriptBytes, MotionRecording::kMaxBytes) is
// refused unread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Host {

// Display fields (59.94 Hz) against ticks of the console time base.
// The last frame a script may name (about 29 days): the largest whose start in ticks, frame x 60 750 000 x
// 1001 / 60 000, can be computed in 64 bits without overflow.
const int64_t kMaxFrame = 151673380;
// The largest script read: a script of one accel and one gyro line a frame (motion2script --inline) is some
// 20 MB an hour. Anything larger is refused unread.
const uint64_t kMaxScriptBytes = uint64_t(64) << 20;
int64_t FrameStartTicks(int64_t frame);
int64_t FrameAtTicks(int64_t ticks);

struct ScriptWord {
    std::string text;
    bool quoted = false;  // written as "text" (a string argument)
};

struct ScriptCommand {
    int64_t frame = 0;
    int line = 0;
    std::string subject;            // the first word
    std::vector<ScriptWord> words;  // the words after it

    // Word i as plain text ("" past the end).
    const std::string& Word(size_t i) const;
    // Word i as the number the reader checked it to be (ReadScriptNumber), or as the float it checked it to
    // fit; 0 past the end or for a word that is no number (or no float).
    double Number(size_t i) const;
    float Float(size_t i) const;
};

// A command as a script line writes it, without its frame ("movie menumain.swf call NavEvent \"play\"").
std::string CommandText(const ScriptCommand& command);

// A number of a script (a movie call's argument among them): a decimal as "%g" writes it, within the range
// of a double. False for any other word.
bool ReadScriptNumber(const std::string& word, double* value);

// A recorded motion: time in seconds from the start of the recording, acceleration in g, optional
// MotionPlus rates in turns per second (the driver's unit).
struct MotionSample {
    double time = 0.0;
    float acc[3] = {0, 0, 0};
    bool hasGyro = false;
    float gyro[3] = {0, 0, 0};
};

class MotionRecording {
public:
    // The largest recording read: a recording of 200 rows a second with MotionPlus is some 45 MB an hour.
    // Anything larger is refused unread.
    static constexpr uint64_t kMaxBytes = uint64_t(64) << 20;
    // The latest time a row may give, in seconds (about 29 days: a recording plays within the frames a script
    // can name). The refusals name it as "0 to 2,500,000 s".
    static constexpr double kMaxTime = 2500000.0;

    // Reads "time_s,ax,ay,az[,gx,gy,gz]" rows of decimals as "%g" writes them, blanks around each allowed;
    // every row has the columns of the first. A first line (blank lines and "#" comments aside) that holds no
    // number (no digit) is a header. Times run from 0 to kMaxTime and must not go backwards; values must fit a float.
    // False with the reason (and the file's line number) otherwise.
    bool Parse(const std::string& text, std::string* error);
    // The recording resampled at a time: linear between rows, held at both ends.
    MotionSample At(double time) const;
    double Duration() const { return samples_.empty() ? 0.0 : samples_.back().time; }
    bool Empty() const { return samples_.empty(); }
    const std::vector<MotionSample>& Samples() const { return samples_; }

private:
    std::vector<MotionSample> samples_;
};

class HostScript {
public:
    // Reads a whole script. Motion files are read relative to baseDir. False with "line N: reason" when a
    // line cannot be read, or with "holds no command" for a script without one (empty, or only blank lines
    // and comments: a run it drove would wait for ever); nothing is kept then.
    bool Parse(const std::string& text, const std::string& baseDir, std::string* error);
    bool LoadFile(const std::string& path, std::string* error);

    // Commands in frame order (lines of one frame in the order written).
    const std::vector<ScriptCommand>& Commands() const { return commands_; }
    // The motion file a "motion" command names, as read at load time (null if unknown).
    std::shared_ptr<const MotionRecording> Motion(const std::string& name) const;

    // First words other stand-ins handle; the reader only checks their words are well formed. "disc" and
    // "movie" are reserved from the start; a stand-in may reserve more before the script is read.
    static void ReserveSubject(const std::string& subject);

private:
    std::vector<ScriptCommand> commands_;
    std::map<std::string, std::shared_ptr<const MotionRecording>> motions_;
};

// Hands the run's script to the stand-ins. The video stand-in advances it at every display retrace, the
// controller driver whenever the program reads it; handlers see each command once, in order.
class ScriptPlayer {
public:
    typedef std::function<void(const ScriptCommand&)> Handler;
    // A stand-in that keeps time of its own (the controller driver, sampling at 200 Hz), brought up to a
    // tick of the console time base.
    typedef std::function<void(int64_t ticks)> TimeKeeper;

    static ScriptPlayer& Instance();

    void Load(const HostScript& script);
    void Clear();
    int Subscribe(const std::string& subject, Handler handler);
    void Unsubscribe(int id);
    // Delivers every command due at or before the frame.
    void RunUntil(int64_t frame);
    // Time keepers are told of every tick the player is advanced to, and of the start of each frame that
    // has commands before those commands are delivered, so what they make up to a command sees the state
    // from before it.
    int AddTimeKeeper(TimeKeeper keeper);
    void RemoveTimeKeeper(int id);
    // Delivers every command whose frame has started by the tick, with the time keepers brought up to each
    // command's frame first and to the tick at the end.
    void AdvanceTo(int64_t ticks);
    // Frame of the next command not yet delivered (INT64_MAX when none).
    int64_t NextFrame() const;
    std::shared_ptr<const MotionRecording> Motion(const std::string& name) const;

private:
    struct Subscription {
        int id;
        std::string subject;
        Handler handler;
    };
    mutable std::recursive_mutex mutex_;
    std::vector<ScriptCommand> commands_;
    std::map<std::string, std::shared_ptr<const MotionRecording>> motions_;
    size_t next_ = 0;
    std::vector<Subscription> subscriptions_;
    std::vector<std::pair<int, TimeKeeper>> timeKeepers_;
    int nextId_ = 1;
};

// What the run's script asked that could not be done (a movie call no view took, an image no clip could
// load, a command nothing in the run handles when it comes): each is printed where it happens and noted here.
// A run that leaves with any noted ends with kExitScriptNotDone and a closing line that counts them and names
// the first (ClosingLineOfCommandsNotDone).
const int kExitScriptNotDone = 3;
void NoteCommandNotDone(const std::string& what);
size_t CommandsNotDone();
// "host script: N of the script's commands could not be done, the first: <what>"; empty when none was noted.
std::string ClosingLineOfCommandsNotDone();
// Forgets what was noted (a test's own run).
void ClearCommandsNotDone();

// Loads the script named by the host setting TAVIMO_SCRIPT into the player. True when there is none; false
// with the reason when it cannot be read (the run must stop before power-on).
bool LoadScriptFromSettings(std::string* error);

}  // namespace Host
