#pragma once
// The replay's motion file: one line per video frame of the dance, each with the remote readings of one or
// two player slots, one reading per game tick.
//
//     <frame> <readings of slot 0> [| <readings of slot 1>]
//     12 0.01,-0.99,0.02,0.10,0.00,-0.20 0.02,-0.98,0.02,0.12,0.01,-0.21 | 0.00,-1.00,0.00
//
// A reading is "ax,ay,az" (g, no MotionPlus), "ax,ay,az,wx,wy,wz" (rad/s, MotionPlus present) or "-" (no
// remote that tick). A line holds as many ticks as its longest slot; a slot with fewer readings repeats its
// last one (from an earlier line when it has none on this one; no remote before its first). "#" starts a
// comment line, "#! tick_dt S" sets the seconds of one tick; blank lines are ignored. Frame numbers are used
// as given.
//
// A recording of several dances starts each with a "#! dance" line: the lines up to the next one are that
// dance's, with its own "#! tick_dt" (else the one before the first "#! dance"). Dances are numbered from 1;
// lines of motion before the first "#! dance" are a dance of their own, the first. The game's record names
// each dance's track and version on a comment line before its motion: # "Morning Groove", long version
//
// A dance is whole or refused: a file without a line of motion (empty, or only comments and directives), a
// dance without one, and frames that go backwards within a dance are refused like a malformed line.
//
// Numbers are read with TextFormats: a frame is digits, from 1 to 16,777,216 (the dance timeline); the values
// of a reading and the tick are decimals as "%g" writes them ("-0.25", "1e-05"; no '+' before them, no
// hexadecimal, infinity or NaN), a reading's within the float range, a tick's above 0 and at most 1 s (the game
// ticks 50 or 59.94 times a second).
#include <string>
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace DanceReplay {

struct Reading {
    bool present = false;     // a remote this tick
    bool motionPlus = false;  // with MotionPlus rates
    float accel[3] = {0, 0, 0};
    float angvel[3] = {0, 0, 0};

    bool operator==(const Reading& o) const;
};

// What a dance's record says it was danced to: the game writes # "<track>", long version (or short version)
// before the dance's first line of motion.
struct DanceLabel {
    bool named = false;
    std::string track;
    bool longVersion = true;
    int lineNumber = 0;
};

struct MotionLine {
    s32 frame = 0;
    int lineNumber = 0;  // in the file, from 1
    // Per slot, one reading per tick: every slot of the file has as many as the line's longest.
    std::vector<std::vector<Reading>> slots;
};

class MotionFile {
public:
    static constexpr u32 kMaxSlots = 2;
    // The longest tick a file may give, in seconds.
    static constexpr double kMaxTickDt = 1.0;
    // The largest motion file read: the game's record of a two-player dance with MotionPlus is some 10 KB a
    // second of dance, so this holds over six hours of dancing. Anything larger is refused unread.
    static constexpr u64 kMaxFileBytes = u64(256) << 20;

    // Reads a whole file's text and keeps the lines of dance `dance`. False with the line number and the
    // reason in `error` for a line that cannot be read or a frame before the one of the line before (line 0:
    // the file holds no such dance, no motion at all, or the dance has none); nothing is kept then.
    bool Parse(const std::string& text, int* errorLine, std::string* error, int dance = 1);

    const std::vector<MotionLine>& Lines() const { return lines_; }
    // Slots named on any line.
    u32 SlotCount() const { return slotCount_; }
    // The file's "#! tick_dt", or a negative value when it gives none.
    double TickDt() const { return tickDt_; }
    // The track and version the dance's record names, if it names them.
    const DanceLabel& Label() const { return label_; }

    // Reads one reading ("-" or three or six decimals within the float range); false when it is neither.
    static bool ParseReading(const std::string& word, Reading* out);
    // Writes a reading the way ParseReading reads it back exactly.
    static std::string FormatReading(const Reading& reading);

private:
    std::vector<MotionLine> lines_;
    u32 slotCount_ = 0;
    double tickDt_ = -1.0;
    DanceLabel label_;
};

}  // namespace DanceReplay
