#pragma once
// Replays recorded motion through the game's own dance tracker, as a dance frame feeds it: per tick of a
// motion line, slot 0's reading, then slot 1's, then whatever the caller scores with that line's frame;
// after the last line the last rep is finalised. Each slot is prepared as the dance track prepares it: the
// project's evaluators and "Parts" tags unrolled onto the dance timeline, and for the short version
// everything after the "Short" tag cut off.
#include <memory>
#include <string>
#include <vector>

#include "App/ExerciseTracker/DanceTracker.h"
#include "App/VornProjects/Project.h"
#include "App/VornProjects/VornProjectData.h"
#include "tools/dancereplay/MotionFile.h"
#include "tools/dancereplay/ReplayRemote.h"

namespace DanceReplay {

const double kDefaultTickDt = 1.0 / 59.94;

struct Options {
    bool shortVersion = false;
    int players = -1;      // slots of the motion file to use; -1: all
    double tickDt = -1.0;  // seconds of one tick; -1: the file's, else kDefaultTickDt
};

// One part of one slot as the replay saw it complete.
struct PartRecord {
    int part = 0;
    s32 endFrame = 0;
    s32 completedFrame = -1;  // the frame of the tick that completed it; -1 while open
    float performance = 0.0f;
};

class Replay {
public:
    // Called after every tick with that line's frame, and once more after the last rep is finalised.
    class Observer {
    public:
        virtual ~Observer() {}
        virtual void AfterTick(Replay& replay, s32 frame, double tickDt) = 0;
        virtual void AfterFinalise(Replay& replay, s32 frame, double tickDt) = 0;
    };

    // The largest choreography project (or track configuration beside it) read, the game's bound: anything
    // larger is refused unread.
    static constexpr u64 kMaxProjectBytes = VornProjects::Project::kMaxFileBytes;

    Replay();
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Reads a project through the game's project loader. False with the reason, and the line when one can
    // be named (else 0), when the file cannot be read or is larger than kMaxProjectBytes, or the game would
    // refuse the project: its document
    // does not close (the line where it ends), a number, test or tracker variable cannot be read (its line),
    // it has no "Parts" tag line, or a test as the file gives it or as the long version unrolls it is one no
    // tracker can take (DanceRules::MarkupFault; the line of that evaluator).
    // The track is read from the "config.xml" beside the project: a project alone has no known track (a warning
    // says so); one whose "config.xml" cannot be read, is larger than kMaxProjectBytes, is damaged or names no
    // track is refused, the reason being about that file (ErrorFile).
    bool LoadProject(const std::string& path, std::string* error, int* errorLine = nullptr);
    // The file LoadProject's last refusal is about: the project, or the "config.xml" beside it.
    const std::string& ErrorFile() const { return errorFile_; }
    // Reads dance `dance` (from 1) of a motion file. False with the line (0 for the whole file) and the reason,
    // a file larger than MotionFile::kMaxFileBytes among them (refused unread).
    bool LoadMotion(const std::string& path, int* errorLine, std::string* error, int dance = 1);
    // Both from memory.
    bool SetProject(const std::string& document, std::string* error, int* errorLine = nullptr);
    bool SetMotion(const std::string& text, int* errorLine, std::string* error, int dance = 1);
    // What the XML loader reported of the project last read.
    const std::vector<std::string>& ProjectWarnings() const { return projectWarnings_; }
    // The track of a project LoadProject read from a track folder: the name that folder's "config.xml" gives
    // it, or empty.
    const std::string& ProjectTrack() const { return projectTrack_; }
    // False with the line and the reason when the motion read last was recorded for another dance: its record
    // names another track than ProjectTrack (when that is known) or the other version than `shortVersion`.
    bool CheckMotionDance(bool shortVersion, int* errorLine, std::string* error) const;

    // Prepares the slots and runs every line; with `observer`, it is told after each tick.
    void Run(const Options& options, Observer* observer);

    InputTracker::DanceTracker& Tracker() { return tracker_; }
    const VornProjects::VornProjectData& Project() const;
    const MotionFile& Motion() const { return motion_; }
    int NumPlayers() const { return numPlayers_; }
    double TickDt() const { return tickDt_; }
    // The dance's end frame as the dance track sets it (the short end for the short version), or 0.
    s32 DanceEndFrame() const { return danceEndFrame_; }
    s32 LastFrame() const { return lastFrame_; }
    const std::vector<PartRecord>& Parts(int slot) const { return parts_[slot]; }

    // Prints each slot's parts and moves.
    std::string Report() const;

private:
    bool CheckProject(const std::string& document, std::string* error, int* errorLine);
    void PrepareSlot(int slot, bool shortVersion);
    void NoteCompletions(s32 frame);

    std::unique_ptr<VornProjects::Project::VornProjectsLoaderTask> project_;
    std::vector<std::string> projectWarnings_;
    std::string projectTrack_;
    std::string errorFile_;
    MotionFile motion_;
    int motionDance_;
    InputTracker::DanceTracker tracker_;
    ReplayRemote remotes_[InputTracker::DanceTracker::kNumSlots];
    std::vector<PartRecord> parts_[InputTracker::DanceTracker::kNumSlots];
    int numPlayers_;
    double tickDt_;
    s32 danceEndFrame_;
    s32 shortDanceEndFrame_;
    s32 lastFrame_;
};

}  // namespace DanceReplay
