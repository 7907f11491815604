#include "ConsoleSdk/HostScript.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <set>
#include <sstream>

#include "ConsoleSdk/Host.h"
#include "ConsoleSdk/OS.h"
#include "TextFormats/BoundedFile.h"
#include "TextFormats/TextNumber.h"

namespace Host {

namespace {

// 59.94 Hz = 60000 / 1001 fields per second.
const int64_t kFieldNumerator = static_cast<int64_t>(OS_TIMER_CLOCK) * 1001;
const int64_t kFieldDenominator = 60000;

std::set<std::string>& ReservedSubjects() {
    static std::set<std::string> subjects = {"disc", "movie"};
    return subjects;
}

std::mutex& ReservedMutex() {
    static std::mutex m;
    return m;
}

// Digits alone from `min` to `max`: frames, ports, levels. The whole word: a NUL inside it (the text goes on
// after it) is no number.
bool ParseCount(const std::string& text, int64_t min, int64_t max, int64_t* out) {
    return TextFormats::ReadInteger(text, TextFormats::kDigits, min, max, out) == TextFormats::NumberFault::kNone;
}

// Splits a line into words: blanks separate, "..." is one word (\" and \\ inside), '#' outside quotes
// starts a comment.
bool Tokenise(const std::string& line, std::vector<ScriptWord>* words, std::string* reason) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            ScriptWord w;
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) d = line[i++];
                w.text += d;
            }
            if (!closed) {
                *reason = "unterminated string";
                return false;
            }
            words->push_back(w);
        } else {
            ScriptWord w;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
                if (line[i] == '"') {
                    *reason = "a quote inside a word";
                    return false;
                }
                w.text += line[i++];
            }
            words->push_back(w);
        }
    }
    return true;
}

const char* const kButtonNames[] = {"A",  "B",    "1",    "2",     "PLUS", "MINUS", "HOME",
                                    "UP", "DOWN", "LEFT", "RIGHT", "Z",    "C"};

bool IsButtonName(const std::string& name) {
    for (const char* b : kButtonNames)
        if (name == b) return true;
    return false;
}

// `count` numbers from word `from` on, each for a float of the remote or the board.
bool Numbers(const ScriptCommand& c, size_t from, size_t count, std::string* reason) {
    if (c.words.size() != from + count) {
        *reason = c.Word(from - 1) + " needs " + std::to_string(count) + " numbers";
        return false;
    }
    for (size_t i = from; i < from + count; ++i) {
        float v = 0.0f;
        const TextFormats::NumberFault fault = c.words[i].quoted ? TextFormats::NumberFault::kMalformed
                                                                 : TextFormats::ReadDecimal(c.words[i].text,
                                                                                            TextFormats::kDecimal, &v);
        if (fault != TextFormats::NumberFault::kNone) {
            *reason = TextFormats::NumberRefusal(c.Word(from - 1) + " value " + std::to_string(i - from + 1),
                                                 c.words[i].text, fault, TextFormats::kDecimal, "the range of a float");
            return false;
        }
    }
    return true;
}

bool CheckExtensionWords(const ScriptCommand& c, size_t from, std::string* reason) {
    for (size_t i = from; i < c.words.size(); ++i) {
        const std::string& w = c.words[i].text;
        if (w != "mpls" && w != "nunchuk" && !(w == "none" && c.words.size() == from + 1)) {
            *reason = "unknown extension: " + w;
            return false;
        }
    }
    return true;
}

bool CheckRemote(const ScriptCommand& c, std::string* reason) {
    int64_t port = 0;
    if (!ParseCount(c.Word(0), 0, 3, &port)) {
        *reason = "remote port must be 0..3";
        return false;
    }
    const std::string& what = c.Word(1);
    if (what == "connect") return CheckExtensionWords(c, 2, reason);
    if (what == "extension") {
        if (c.words.size() < 3) {
            *reason = "extension needs none, mpls and/or nunchuk";
            return false;
        }
        return CheckExtensionWords(c, 2, reason);
    }
    if (what == "disconnect") {
        if (c.words.size() == 2) return true;
        *reason = "disconnect takes no arguments";
        return false;
    }
    if (what == "buttons") {
        for (size_t i = 2; i < c.words.size(); ++i) {
            if (!IsButtonName(c.words[i].text)) {
                *reason = "unknown button: " + c.words[i].text;
                return false;
            }
        }
        return true;
    }
    if (what == "pointer") {
        if (c.words.size() == 3 && c.Word(2) == "off") return true;
        if (c.words.size() == 5) return Numbers(c, 2, 3, reason);
        return Numbers(c, 2, 2, reason);
    }
    if (what == "accel" || what == "gyro") return Numbers(c, 2, 3, reason);
    if (what == "battery") {
        int64_t level = 0;
        if (c.words.size() != 3 || !ParseCount(c.Word(2), 0, 4, &level)) {
            *reason = "battery needs a level 0..4";
            return false;
        }
        return true;
    }
    if (what == "motion") {
        if (c.words.size() != 3) {
            *reason = "motion needs one file name";
            return false;
        }
        return true;
    }
    *reason = "unknown remote command: " + what;
    return false;
}

bool CheckBoard(const ScriptCommand& c, std::string* reason) {
    const std::string& what = c.Word(0);
    if ((what == "connect" || what == "disconnect") && c.words.size() == 1) return true;
    if (what == "weight") return Numbers(c, 1, 4, reason);
    if (what == "error") {
        // The board's report: 0, or a negative error.
        int64_t e = 0;
        if (c.words.size() == 2 &&
            TextFormats::ReadInteger(c.Word(1), TextFormats::kSignedDigits, INT32_MIN, INT32_MAX, &e) ==
                TextFormats::NumberFault::kNone) {
            return true;
        }
        *reason = "error needs a whole number within 32 bits";
        return false;
    }
    if (what == "registered" && c.words.size() == 2 && (c.Word(1) == "yes" || c.Word(1) == "no")) return true;
    *reason = "unknown board command: " + what;
    return false;
}

bool CheckCommand(const ScriptCommand& c, std::string* reason) {
    if (c.subject == "remote") return CheckRemote(c, reason);
    if (c.subject == "board") return CheckBoard(c, reason);
    if (c.subject == "console") {
        if (c.words.size() == 1 && (c.Word(0) == "reset" || c.Word(0) == "power")) return true;
        *reason = "console takes reset or power";
        return false;
    }
    if (c.subject == "hbm") {
        if (c.words.size() == 1 && c.Word(0) == "open") return true;
        if (c.words.size() == 2 && c.Word(0) == "choose" &&
            (c.Word(1) == "reset" || c.Word(1) == "menu" || c.Word(1) == "close"))
            return true;
        *reason = "hbm takes open or choose reset|menu|close";
        return false;
    }
    if (c.subject == "disc") {
        if (c.words.size() == 1 && (c.Word(0) == "eject" || c.Word(0) == "insert")) return true;
        *reason = "disc takes eject or insert";
        return false;
    }
    if (c.subject == "movie") {
        // A movie argument or answer: a number, true/false or a quoted string.
        auto isValue = [](const ScriptWord& w) {
            double d = 0.0;
            return w.quoted || w.text == "true" || w.text == "false" || ReadScriptNumber(w.text, &d);
        };
        // A movie's variable: a name, or names joined by points.
        auto isName = [](const ScriptWord& w) {
            if (w.quoted || w.text.empty() || std::isdigit(static_cast<unsigned char>(w.text[0]))) return false;
            for (char ch : w.text)
                if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '.') return false;
            return true;
        };
        const std::string& verb = c.Word(1);
        if ((verb == "call" || verb == "call-if-shown") && c.words.size() >= 3 && !c.words[2].quoted) {
            for (size_t i = 3; i < c.words.size(); ++i) {
                if (!isValue(c.words[i])) {
                    *reason = "movie call argument " + std::to_string(i - 2) + " (" + c.words[i].text +
                              ") is not a number, true/false or a quoted string";
                    return false;
                }
            }
            return true;
        }
        if (verb == "returns" && c.words.size() == 4 && !c.words[2].quoted) {
            if (isValue(c.words[3])) return true;
            *reason = "movie returns: the value is not a number, true/false or a quoted string";
            return false;
        }
        // The address quoted, or the name of the movie's variable that holds it.
        if (verb == "load" && c.words.size() == 4 && !c.words[2].quoted && (c.words[3].quoted || isName(c.words[3])))
            return true;
        *reason = "movie needs: <file> call|call-if-shown <name> [arguments], <file> returns <function> <value> or "
                  "<file> load <clip> \"<address>\"|<variable>";
        return false;
    }
    std::lock_guard<std::mutex> lock(ReservedMutex());
    if (ReservedSubjects().count(c.subject)) return true;
    *reason = "unknown command: " + TextFormats::Visible(c.subject);
    return false;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty() || (!name.empty() && name[0] == '/')) return name;
    return dir + "/" + name;
}

}  // namespace

static_assert(kMaxFrame == (INT64_MAX - (kFieldDenominator - 1)) / kFieldNumerator,
              "kMaxFrame is the last frame whose start fits 64 bits");

// The first tick at or after the frame's start. Products are taken in 128 bits: a frame or a tick count
// far in the future must not wrap round to the past; a start beyond the time base's range is its end.
int64_t FrameStartTicks(int64_t frame) {
    __int128 ticks = (static_cast<__int128>(frame) * kFieldNumerator + kFieldDenominator - 1) / kFieldDenominator;
    return ticks > INT64_MAX ? INT64_MAX : static_cast<int64_t>(ticks);
}

int64_t FrameAtTicks(int64_t ticks) {
    return static_cast<int64_t>(static_cast<__int128>(ticks) * kFieldDenominator / kFieldNumerator);
}

const std::string& ScriptCommand::Word(size_t i) const {
    static const std::string empty;
    return i < words.size() ? words[i].text : empty;
}

double ScriptCommand::Number(size_t i) const {
    double value = 0.0;
    return ReadScriptNumber(Word(i), &value) ? value : 0.0;
}

float ScriptCommand::Float(size_t i) const {
    float value = 0.0f;
    return TextFormats::ReadDecimal(Word(i), TextFormats::kDecimal, &value) == TextFormats::NumberFault::kNone ? value
                                                                                                            : 0.0f;
}

bool ReadScriptNumber(const std::string& word, double* value) {
    return TextFormats::ReadDecimal(word, TextFormats::kDecimal, value) == TextFormats::NumberFault::kNone;
}

bool MotionRecording::Parse(const std::string& text, std::string* error) {
    samples_.clear();
    int lineNumber = 0;
    bool firstRow = true;  // the first line that is neither blank nor a comment may be a header
    size_t columns = 0;    // of the first row
    auto fail = [&](const std::string& reason) {
        *error = "line " + std::to_string(lineNumber) + ": " + reason;
        samples_.clear();
        return false;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
        const bool mayBeHeader = firstRow;
        firstRow = false;
        // The cells between the commas, blanks around them dropped; an empty one where two commas meet or at
        // an end.
        std::vector<std::string> cells;
        size_t start = 0;
        while (true) {
            const size_t comma = line.find(',', start);
            std::string cell = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            const size_t a = cell.find_first_not_of(" \t"), b = cell.find_last_not_of(" \t");
            cells.push_back(a == std::string::npos ? std::string() : cell.substr(a, b - a + 1));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // A header names the columns: it holds no number, not a digit of one. A line of numbers parted otherwise
        // ("0;0;1;0") is a row that cannot be read, not a header.
        if (mayBeHeader && line.find_first_of("0123456789") == std::string::npos) continue;
        if (cells.size() != 4 && cells.size() != 7) return fail("expected time,ax,ay,az[,gx,gy,gz]");
        if (columns != 0 && cells.size() != columns) {
            return fail(std::to_string(cells.size()) + " columns after rows of " + std::to_string(columns) +
                        ": every row has the columns of the first");
        }
        columns = cells.size();
        // The time in seconds, the others floats of the remote.
        static const char* const kColumns[] = {"time_s", "ax", "ay", "az", "gx", "gy", "gz"};
        MotionSample s;
        s.hasGyro = columns == 7;
        float* const values[] = {nullptr, &s.acc[0], &s.acc[1], &s.acc[2], &s.gyro[0], &s.gyro[1], &s.gyro[2]};
        for (size_t i = 0; i < cells.size(); ++i) {
            TextFormats::NumberFault fault = i == 0 ? TextFormats::ReadDecimal(cells[i], TextFormats::kDecimal, &s.time)
                                                    : TextFormats::ReadDecimal(cells[i], TextFormats::kDecimal, values[i]);
            if (fault == TextFormats::NumberFault::kNone && i == 0 && !(s.time >= 0.0 && s.time <= kMaxTime)) {
                fault = TextFormats::NumberFault::kBeyond;
            }
            if (fault != TextFormats::NumberFault::kNone) {
                return fail(TextFormats::NumberRefusal(kColumns[i], cells[i], fault, TextFormats::kDecimal,
                                                       i == 0 ? "a recording's times, 0 to 2,500,000 s"
                                                              : "the range of a float"));
            }
        }
        if (!samples_.empty() && s.time < samples_.back().time) return fail("time goes backwards");
        samples_.push_back(s);
    }
    if (samples_.empty()) {
        *error = "no samples";
        return false;
    }
    // Times are made relative to the first row.
    double start = samples_.front().time;
    for (MotionSample& s : samples_) s.time -= start;
    return true;
}

MotionSample MotionRecording::At(double time) const {
    if (samples_.empty()) return MotionSample();
    if (time <= samples_.front().time) return samples_.front();
    if (time >= samples_.back().time) return samples_.back();
    auto it = std::upper_bound(samples_.begin(), samples_.end(), time,
                               [](double t, const MotionSample& s) { return t < s.time; });
    const MotionSample& b = *it;
    const MotionSample& a = *(it - 1);
    double span = b.time - a.time;
    double f = span > 0.0 ? (time - a.time) / span : 1.0;
    MotionSample out;
    out.time = time;
    out.hasGyro = a.hasGyro && b.hasGyro;
    for (int i = 0; i < 3; ++i) {
        out.acc[i] = static_cast<float>(a.acc[i] + (b.acc[i] - a.acc[i]) * f);
        out.gyro[i] = out.hasGyro ? static_cast<float>(a.gyro[i] + (b.gyro[i] - a.gyro[i]) * f) : 0.0f;
    }
    return out;
}

void HostScript::ReserveSubject(const std::string& subject) {
    std::lock_guard<std::mutex> lock(ReservedMutex());
    ReservedSubjects().insert(subject);
}

bool HostScript::Parse(const std::string& text, const std::string& baseDir, std::string* error) {
    std::vector<ScriptCommand> commands;
    std::map<std::string, std::shared_ptr<const MotionRecording>> motions;
    // A UTF-8 byte-order mark, as some editors write one, is the start of the file, nothing more.
    static const char kUtf8Mark[] = "\xEF\xBB\xBF";
    const bool marked = text.compare(0, 3, kUtf8Mark) == 0;
    std::istringstream in(marked ? text.substr(3) : text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::vector<ScriptWord> words;
        std::string reason;
        bool ok = true;
        if (line.compare(0, 3, kUtf8Mark) == 0) {
            reason = "a byte-order mark (EF BB BF) starts the line: one is taken only as the file's first bytes";
            ok = false;
        } else if (lineNumber == 1 && line.size() >= 2 && (line.compare(0, 2, "\xFF\xFE") == 0 ||
                                                           line.compare(0, 2, "\xFE\xFF") == 0)) {
            reason = std::string("a UTF-16 byte-order mark (") + (line[0] == '\xFF' ? "FF FE" : "FE FF") +
                     "): a host script is UTF-8 text";
            ok = false;
        } else if (line.find('\r') < line.size() - 1) {
            // A file whose lines end with a carriage return alone reads as one line of every command.
            reason = "a carriage return inside the line: a host script's lines end with a line feed (LF or CR LF)";
            ok = false;
        }
        if (ok) ok = Tokenise(line, &words, &reason);
        if (ok && words.empty()) continue;
        ScriptCommand c;
        c.line = lineNumber;
        int64_t frame = 0;
        if (ok) {
            const std::string& first = words[0].text;
            const bool digits = !words[0].quoted && first.size() >= 2 && first[0] == '@' &&
                                TextFormats::IsNumberOf(first.substr(1), TextFormats::kDigits);
            if (!digits) {
                reason = "a command starts with @<frame>";
                ok = false;
            } else if (!ParseCount(first.substr(1), 0, kMaxFrame, &frame)) {
                reason = "frame " + first.substr(1) + " is past the last frame, " + std::to_string(kMaxFrame);
                ok = false;
            } else if (words.size() < 2 || words[1].quoted) {
                reason = "a command is missing after the frame";
                ok = false;
            }
        }
        if (ok) {
            c.frame = frame;
            c.subject = words[1].text;
            c.words.assign(words.begin() + 2, words.end());
            ok = CheckCommand(c, &reason);
        }
        if (ok && c.subject == "remote" && c.Word(1) == "motion" && !motions.count(c.Word(2))) {
            std::string data;
            auto recording = std::make_shared<MotionRecording>();
            std::string motionError;
            motionError =
                TextFormats::ReadTextFile(JoinPath(baseDir, c.Word(2)), MotionRecording::kMaxBytes, "a motion recording", &data);
            if (!motionError.empty()) {
                reason = motionError == TextFormats::kCannotBeRead ? "cannot read motion file " + c.Word(2)
                                                                   : "motion file " + c.Word(2) + " " + motionError;
                ok = false;
            } else if (!recording->Parse(data, &motionError)) {
                reason = "motion file " + c.Word(2) + ", " + motionError;
                ok = false;
            } else {
                motions[c.Word(2)] = recording;
            }
        }
        if (!ok) {
            if (error) *error = "line " + std::to_string(lineNumber) + ": " + reason;
            return false;
        }
        commands.push_back(c);
    }
    if (commands.empty()) {
        if (error) *error = "holds no command";
        return false;
    }
    std::stable_sort(commands.begin(), commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.frame < b.frame; });
    commands_.swap(commands);
    motions_.swap(motions);
    return true;
}

bool HostScript::LoadFile(const std::string& path, std::string* error) {
    std::string text;
    std::string reason = TextFormats::ReadTextFile(path, kMaxScriptBytes, "a host script", &text);
    if (!reason.empty()) {
        if (error) *error = reason == TextFormats::kCannotBeRead ? "cannot read " + path : path + " " + reason;
        return false;
    }
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (!Parse(text, dir, &reason)) {
        // "run.txt, line 3: ..." for a line; "run.txt holds no command" for the whole.
        if (error) *error = path + (reason.compare(0, 5, "line ") == 0 ? ", " : " ") + reason;
        return false;
    }
    return true;
}

std::shared_ptr<const MotionRecording> HostScript::Motion(const std::string& name) const {
    auto it = motions_.find(name);
    return it == motions_.end() ? nullptr : it->second;
}

ScriptPlayer& ScriptPlayer::Instance() {
    static ScriptPlayer* player = new ScriptPlayer();  // never destroyed: the retrace may advance it at exit
    return *player;
}

void ScriptPlayer::Load(const HostScript& script) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    commands_ = script.Commands();
    motions_.clear();
    for (const ScriptCommand& c : commands_)
        if (c.subject == "remote" && c.Word(1) == "motion") motions_[c.Word(2)] = script.Motion(c.Word(2));
    next_ = 0;
}

void ScriptPlayer::Clear() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    commands_.clear();
    motions_.clear();
    next_ = 0;
}

int ScriptPlayer::Subscribe(const std::string& subject, Handler handler) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    subscriptions_.push_back(Subscription{nextId_, subject, handler});
    return nextId_++;
}

void ScriptPlayer::Unsubscribe(int id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    subscriptions_.erase(std::remove_if(subscriptions_.begin(), subscriptions_.end(),
                                        [id](const Subscription& s) { return s.id == id; }),
                         subscriptions_.end());
}

void ScriptPlayer::RunUntil(int64_t frame) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    while (next_ < commands_.size() && commands_[next_].frame <= frame) {
        ScriptCommand c = commands_[next_++];
        std::vector<Subscription> subs = subscriptions_;
        bool taken = false;
        for (const Subscription& s : subs)
            if (s.subject == c.subject) {
                s.handler(c);
                taken = true;
            }
        // A command nothing in the run handles at its frame (a movie line before the Flash kit is up or after
        // it is shut down) is not done; a call-if-shown is let go as it is when no view takes it.
        if (!taken && !(c.subject == "movie" && c.Word(1) == "call-if-shown")) {
            const std::string what = "line " + std::to_string(c.line) + ": " + CommandText(c) +
                                     " not done: nothing in the run takes it at frame " + std::to_string(c.frame);
            std::printf("host script: %s\n", what.c_str());
            NoteCommandNotDone(what);
        }
    }
}

int ScriptPlayer::AddTimeKeeper(TimeKeeper keeper) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    timeKeepers_.emplace_back(nextId_, keeper);
    return nextId_++;
}

void ScriptPlayer::RemoveTimeKeeper(int id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    timeKeepers_.erase(std::remove_if(timeKeepers_.begin(), timeKeepers_.end(),
                                      [id](const std::pair<int, TimeKeeper>& k) { return k.first == id; }),
                       timeKeepers_.end());
}

void ScriptPlayer::AdvanceTo(int64_t ticks) {
    // The player's lock is held throughout, so an advance from the retrace and one from a read of the
    // driver never interleave.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto keepTime = [this](int64_t at) {
        std::vector<std::pair<int, TimeKeeper>> keepers = timeKeepers_;
        for (const auto& k : keepers) k.second(at);
    };
    for (;;) {
        const int64_t next = NextFrame();
        if (next == INT64_MAX || FrameStartTicks(next) > ticks) break;
        keepTime(FrameStartTicks(next));
        RunUntil(next);
    }
    keepTime(ticks);
}

int64_t ScriptPlayer::NextFrame() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return next_ < commands_.size() ? commands_[next_].frame : INT64_MAX;
}

std::shared_ptr<const MotionRecording> ScriptPlayer::Motion(const std::string& name) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = motions_.find(name);
    return it == motions_.end() ? nullptr : it->second;
}

namespace {

struct NotDone {
    std::mutex mutex;
    size_t count = 0;
    std::string first;
};

NotDone& TheNotDone() {
    static NotDone n;
    return n;
}

}  // namespace

std::string CommandText(const ScriptCommand& command) {
    std::string text = command.subject;
    for (const ScriptWord& w : command.words) {
        text += ' ';
        if (!w.quoted) {
            text += w.text;
            continue;
        }
        text += '"';
        for (char ch : w.text) {
            if (ch == '"' || ch == '\\') text += '\\';
            text += ch;
        }
        text += '"';
    }
    return text;
}

void NoteCommandNotDone(const std::string& what) {
    NotDone& n = TheNotDone();
    std::lock_guard<std::mutex> lock(n.mutex);
    if (n.count++ == 0) n.first = what;
}

size_t CommandsNotDone() {
    NotDone& n = TheNotDone();
    std::lock_guard<std::mutex> lock(n.mutex);
    return n.count;
}

std::string ClosingLineOfCommandsNotDone() {
    NotDone& n = TheNotDone();
    std::lock_guard<std::mutex> lock(n.mutex);
    if (n.count == 0) return std::string();
    return "host script: " + std::to_string(n.count) + " of the script's commands could not be done" +
           ", the first: " + n.first;
}

void ClearCommandsNotDone() {
    NotDone& n = TheNotDone();
    std::lock_guard<std::mutex> lock(n.mutex);
    n.count = 0;
    n.first.clear();
}

bool LoadScriptFromSettings(std::string* error) {
    std::string path = Setting("SCRIPT");
    if (path.empty()) {
        if (SettingInt("FRAME_LIMIT", 0) <= 0) {
            std::fprintf(stderr,
                         "host: no host script (TAVIMO_SCRIPT) and no frame limit (TAVIMO_FRAME_LIMIT): this headless "
                         "run waits for input that never comes.\n"
                         "host: drive it with a script, e.g. TAVIMO_SCRIPT=SampleDisc/default-script.txt (see "
                         "docs/host-script.md), or end it with TAVIMO_FRAME_LIMIT=<frames>.\n");
        }
        return true;
    }
    HostScript script;
    if (!script.LoadFile(path, error)) return false;
    ScriptPlayer::Instance().Load(script);
    return true;
}

}  // namespace Host
