#include "tools/dancereplay/MotionFile.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "App/ExerciseTracker/ExerciseTracker.h"
#include "TextFormats/TextNumber.h"

namespace DanceReplay {

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> words;
    std::istringstream in(s);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

const char* const kFrames = "the dance timeline, frames 1 to 16,777,216";
static_assert(InputTracker::ExerciseTracker::kMaxFrame == 16777216, "the refusal names the timeline's frames");
const char* const kTickRange = "a tick's seconds, above 0 and at most 1";

// The parts of a text between its separators, an empty one where two meet or at an end: a line's slots
// (at '|'), a reading's values (at ',').
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// Why a reading cannot be read: the count of its values, or the first value that is not a decimal within the
// float range (values too small for a normal float read as the subnormal or zero they round to).
std::string ReadingRefusal(const std::string& word) {
    const std::vector<std::string> parts = Split(word, ',');
    const std::string reading = "reading " + TextFormats::QuoteWord(word);
    if (parts.size() != 3 && parts.size() != 6) return reading + " is not \"-\" or three or six numbers";
    for (size_t i = 0; i < parts.size(); ++i) {
        float value = 0.0f;
        const TextFormats::NumberFault fault = TextFormats::ReadDecimal(parts[i], TextFormats::kDecimal, &value);
        if (fault != TextFormats::NumberFault::kNone) {
            return reading + ": " + TextFormats::NumberRefusal("value " + std::to_string(i + 1), parts[i], fault,
                                                               TextFormats::kDecimal, "the range of a float");
        }
    }
    return std::string();
}

// The game's comment naming a dance: # "<track>", long version (or short version).
bool ParseLabel(const std::string& line, int lineNumber, DanceLabel* label) {
    static const char kLong[] = "\", long version";
    static const char kShort[] = "\", short version";
    const auto endsWith = [&line](const char* end, size_t length) {
        return line.size() >= length && line.compare(line.size() - length, length, end) == 0;
    };
    if (line.compare(0, 3, "# \"") != 0) return false;
    size_t tail = 0;
    bool longVersion = true;
    if (endsWith(kLong, sizeof(kLong) - 1)) {
        tail = sizeof(kLong) - 1;
    } else if (endsWith(kShort, sizeof(kShort) - 1)) {
        tail = sizeof(kShort) - 1;
        longVersion = false;
    } else {
        return false;
    }
    if (line.size() < 3 + tail) return false;
    label->named = true;
    label->track = line.substr(3, line.size() - 3 - tail);
    label->longVersion = longVersion;
    label->lineNumber = lineNumber;
    return true;
}

// A frame as the dance video counts them: digits, from 1 to the end of the dance timeline. Empty when it is
// one, else why it is not.
std::string ReadFrame(const std::string& text, s32* out) {
    int64_t frame = 0;
    const TextFormats::NumberFault fault =
        TextFormats::ReadInteger(text, TextFormats::kDigits, 1, InputTracker::ExerciseTracker::kMaxFrame, &frame);
    if (fault != TextFormats::NumberFault::kNone) {
        return TextFormats::NumberRefusal("frame", text, fault, TextFormats::kDigits, kFrames);
    }
    *out = static_cast<s32>(frame);
    return std::string();
}

}  // namespace

bool Reading::operator==(const Reading& o) const {
    if (present != o.present || motionPlus != o.motionPlus) return false;
    for (int i = 0; i < 3; ++i) {
        if (accel[i] != o.accel[i] || angvel[i] != o.angvel[i]) return false;
    }
    return true;
}

bool MotionFile::ParseReading(const std::string& word, Reading* out) {
    Reading r;
    if (word == "-") {
        *out = r;
        return true;
    }
    const std::vector<std::string> parts = Split(word, ',');
    if (parts.size() != 3 && parts.size() != 6) return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        float* target = i < 3 ? &r.accel[i] : &r.angvel[i - 3];
        if (TextFormats::ReadDecimal(parts[i], TextFormats::kDecimal, target) != TextFormats::NumberFault::kNone) {
            return false;
        }
    }
    r.present = true;
    r.motionPlus = parts.size() == 6;
    *out = r;
    return true;
}

std::string MotionFile::FormatReading(const Reading& r) {
    if (!r.present) return "-";
    char buffer[160];
    if (r.motionPlus) {
        std::snprintf(buffer, sizeof(buffer), "%.9g,%.9g,%.9g,%.9g,%.9g,%.9g", r.accel[0], r.accel[1], r.accel[2],
                      r.angvel[0], r.angvel[1], r.angvel[2]);
    } else {
        std::snprintf(buffer, sizeof(buffer), "%.9g,%.9g,%.9g", r.accel[0], r.accel[1], r.accel[2]);
    }
    return buffer;
}

bool MotionFile::Parse(const std::string& text, int* errorLine, std::string* error, int dance) {
    struct RawLine {
        s32 frame;
        int lineNumber;
        size_t record;
        std::vector<std::vector<Reading>> slots;
    };
    std::vector<RawLine> raw;
    // Record 0 is what comes before the first "#! dance" line, record k what follows the k-th.
    std::vector<double> recordTickDts(1, -1.0);
    std::vector<int> recordLines(1, 0);            // of each record's "#! dance"
    std::vector<DanceLabel> recordLabels(1);       // what each record names before its motion
    std::vector<bool> recordMoving(1, false);      // a line of motion read in the record
    s32 lastFrame = 0;                             // of the record's line before
    int lineNumber = 0;
    size_t pos = 0;
    auto fail = [&](const std::string& reason) {
        *errorLine = lineNumber;
        *error = reason;
        return false;
    };
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        if (line.empty()) continue;
        if (line[0] == '#') {
            // "#! tick_dt S"; any other "#" line is a comment.
            const std::vector<std::string> words = Words(line.substr(line.size() > 1 && line[1] == '!' ? 2 : 1));
            const bool directive = line.size() > 1 && line[1] == '!' && !words.empty();
            if (directive && words[0] == "tick_dt") {
                if (words.size() != 2) return fail("\"#! tick_dt\" needs one number of seconds");
                float dt = 0.0f;
                TextFormats::NumberFault fault = TextFormats::ReadDecimal(words[1], TextFormats::kDecimal, &dt);
                if (fault == TextFormats::NumberFault::kNone && !(dt > 0.0f && dt <= kMaxTickDt)) {
                    fault = TextFormats::NumberFault::kBeyond;
                }
                if (fault != TextFormats::NumberFault::kNone) {
                    return fail(TextFormats::NumberRefusal("\"#! tick_dt\"", words[1], fault, TextFormats::kDecimal,
                                                           kTickRange));
                }
                recordTickDts.back() = dt;
            } else if (directive && words[0] == "dance") {
                if (words.size() != 1) return fail("\"#! dance\" takes nothing after it");
                recordTickDts.push_back(-1.0);
                recordLines.push_back(lineNumber);
                recordLabels.push_back(DanceLabel());
                recordMoving.push_back(false);
            } else if (!recordMoving.back() && !recordLabels.back().named) {
                ParseLabel(line, lineNumber, &recordLabels.back());
            }
            continue;
        }
        RawLine r;
        r.lineNumber = lineNumber;
        r.record = recordTickDts.size() - 1;
        const std::vector<std::string> sections = Split(line, '|');
        if (sections.size() > kMaxSlots) return fail("more than two slots");
        std::vector<std::string> first = Words(sections[0]);
        if (first.empty()) return fail("no frame number at the start");
        const std::string frameFault = ReadFrame(first[0], &r.frame);
        if (!frameFault.empty()) return fail(frameFault);
        first.erase(first.begin());
        size_t ticks = 0;
        for (size_t slot = 0; slot < sections.size(); ++slot) {
            const std::vector<std::string> words = slot == 0 ? first : Words(sections[slot]);
            std::vector<Reading> readings;
            for (const std::string& w : words) {
                Reading reading;
                if (!ParseReading(w, &reading)) return fail(ReadingRefusal(w));
                readings.push_back(reading);
            }
            ticks = std::max(ticks, readings.size());
            r.slots.push_back(readings);
        }
        if (ticks == 0) return fail("no readings");
        // The trackers take frames in the order the video plays them.
        if (recordMoving.back() && r.frame < lastFrame) {
            return fail("frame " + std::to_string(r.frame) + " after frame " + std::to_string(lastFrame) +
                        ": frames go backwards");
        }
        recordMoving.back() = true;
        lastFrame = r.frame;
        raw.push_back(r);
    }

    // The dances: each "#! dance" record, after the lines before the first one when they hold motion.
    const bool firstIsDance = recordTickDts.size() == 1 || (!raw.empty() && raw.front().record == 0);
    const size_t dances = recordTickDts.size() - (firstIsDance ? 0 : 1);
    if (dance < 1 || static_cast<size_t>(dance) > dances) {
        lineNumber = 0;
        return fail("holds " + std::to_string(dances) + (dances == 1 ? " dance" : " dances") + ", not dance " +
                    std::to_string(dance));
    }
    const size_t record = static_cast<size_t>(dance) - (firstIsDance ? 1 : 0);
    if (raw.empty()) {
        lineNumber = 0;
        return fail("holds no motion");
    }
    if (!recordMoving[record]) {
        lineNumber = recordLines[record];
        return fail("dance " + std::to_string(dance) + " holds no motion");
    }
    raw.erase(std::remove_if(raw.begin(), raw.end(), [record](const RawLine& r) { return r.record != record; }),
              raw.end());
    u32 slotCount = 0;
    for (const RawLine& r : raw) slotCount = std::max(slotCount, static_cast<u32>(r.slots.size()));
    // A dance without its own "#! tick_dt" takes the one before the first "#! dance".
    const double tickDt = recordTickDts[record] > 0.0 ? recordTickDts[record] : recordTickDts[0];

    // Every slot gets every tick of every line: fewer readings repeat the slot's last one.
    std::vector<MotionLine> lines;
    std::vector<Reading> last(slotCount);
    std::vector<bool> read(slotCount, false);
    for (const RawLine& r : raw) {
        // A slot written empty ("1 | 0,0,1") repeats its last reading; before its first it has none to repeat.
        for (size_t slot = 0; slot < r.slots.size(); ++slot) {
            if (r.slots[slot].empty() && !read[slot]) {
                lineNumber = r.lineNumber;
                return fail("slot " + std::to_string(slot) +
                            " holds no reading, and none before it to repeat (a reading or \"-\" a tick)");
            }
            if (!r.slots[slot].empty()) read[slot] = true;
        }
        MotionLine l;
        l.frame = r.frame;
        l.lineNumber = r.lineNumber;
        size_t ticks = 0;
        for (const std::vector<Reading>& readings : r.slots) ticks = std::max(ticks, readings.size());
        l.slots.resize(slotCount);
        for (u32 slot = 0; slot < slotCount; ++slot) {
            std::vector<Reading> readings = slot < r.slots.size() ? r.slots[slot] : std::vector<Reading>();
            if (!readings.empty()) last[slot] = readings.back();
            readings.resize(ticks, last[slot]);
            l.slots[slot] = readings;
        }
        lines.push_back(l);
    }
    lines_.swap(lines);
    slotCount_ = slotCount;
    tickDt_ = tickDt;
    label_ = recordLabels[record];
    return true;
}

}  // namespace DanceReplay
