#include "tools/dancereplay/DanceReplay.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "App/Main/DanceRules.h"

namespace DanceReplay {

namespace {

bool ReadFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return false;
    *text = s.str();
    return true;
}

}  // namespace

Replay::Replay() : numPlayers_(0), tickDt_(kDefaultTickDt), danceEndFrame_(0), shortDanceEndFrame_(-1), lastFrame_(0) {}

Replay::~Replay() {
    for (int slot = 0; slot < InputTracker::DanceTracker::kNumSlots; ++slot) tracker_.RemoveExerciseTracker(slot);
}

const VornProjects::VornProjectData& Replay::Project() const { return project_->GetProjectData(); }

bool Replay::LoadProject(const std::string& path, std::string* error) {
    std::string document;
    if (!ReadFile(path, &document)) {
        *error = "cannot be read";
        return false;
    }
    return SetProject(document, error);
}

bool Replay::SetProject(const std::string& document, std::string* error) {
    if (document.size() > 0x7FFFFFFF) {
        *error = "is too large";
        return false;
    }
    std::unique_ptr<VornProjects::Project::VornProjectsLoaderTask> task(
        new VornProjects::Project::VornProjectsLoaderTask("replay.vorn"));
    task->ParseBuffer(document.data(), static_cast<s32>(document.size()));
    // The dance track stops on a project without the "Parts" tag line.
    if (task->GetProjectData().FindTagStoreEntry("Parts") == nullptr) {
        *error = "has no \"Parts\" tag line";
        return false;
    }
    project_ = std::move(task);
    return true;
}

bool Replay::LoadMotion(const std::string& path, int* errorLine, std::string* error) {
    std::string text;
    if (!ReadFile(path, &text)) {
        *errorLine = 0;
        *error = "cannot be read";
        return false;
    }
    return SetMotion(text, errorLine, error);
}

bool Replay::SetMotion(const std::string& text, int* errorLine, std::string* error) {
    return motion_.Parse(text, errorLine, error);
}

void Replay::PrepareSlot(int slot, bool shortVersion) {
    const VornProjects::VornProjectData& data = Project();
    std::vector<VornProjects::Evaluator> evaluators;
    std::vector<VornProjects::Tag> tags;
    App::DanceRules::UnrollDance(data, *data.FindTagStoreEntry("Parts"), shortVersion, evaluators, tags,
                                 shortDanceEndFrame_, danceEndFrame_);
    tracker_.CreateExerciseTracker(slot, evaluators, tags, 25.0f, false);
    parts_[slot].clear();
    const std::vector<s32>& ends = tracker_.EndPartFrames(slot);
    for (size_t p = 0; p < ends.size(); ++p) {
        PartRecord record;
        record.part = static_cast<int>(p);
        record.endFrame = ends[p];
        parts_[slot].push_back(record);
    }
}

void Replay::NoteCompletions(s32 frame) {
    for (int slot = 0; slot < numPlayers_; ++slot) {
        const std::vector<InputTracker::PartScore>& scores = tracker_.AllParts(slot);
        for (size_t p = 0; p < scores.size(); ++p) {
            PartRecord& record = parts_[slot][p];
            if (scores[p].completed && record.completedFrame < 0) {
                record.completedFrame = frame;
                record.performance = scores[p].score;
            }
        }
    }
}

void Replay::Run(const Options& options, Observer* observer) {
    tickDt_ = options.tickDt > 0.0 ? options.tickDt : motion_.TickDt() > 0.0 ? motion_.TickDt() : kDefaultTickDt;
    numPlayers_ = static_cast<int>(motion_.SlotCount());
    if (options.players >= 0) numPlayers_ = std::min(numPlayers_, options.players);
    danceEndFrame_ = 0;
    for (int slot = 0; slot < numPlayers_; ++slot) PrepareSlot(slot, options.shortVersion);

    lastFrame_ = 0;
    bool ended = false;
    for (const MotionLine& line : motion_.Lines()) {
        if (ended) break;
        lastFrame_ = line.frame;
        const size_t ticks = line.slots.empty() ? 0 : line.slots[0].size();
        for (size_t tick = 0; tick < ticks && !ended; ++tick) {
            for (int slot = 0; slot < numPlayers_; ++slot) {
                const Reading& reading = line.slots[slot][tick];
                if (reading.present) {
                    remotes_[slot].SetReading(reading);
                    tracker_.AddInputs(slot, line.frame, &remotes_[slot]);
                } else {
                    tracker_.AddInputs(slot, line.frame, nullptr, nullptr, nullptr);
                }
            }
            NoteCompletions(line.frame);
            if (observer != nullptr) observer->AfterTick(*this, line.frame, tickDt_);
            // The short version ends once the video reaches its end frame.
            if (shortDanceEndFrame_ > 0 && line.frame >= shortDanceEndFrame_) ended = true;
        }
    }
    tracker_.FinaliseLastRep();
    NoteCompletions(lastFrame_);
    if (observer != nullptr) observer->AfterFinalise(*this, lastFrame_, tickDt_);
}

std::string Replay::Report() const {
    std::string out;
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "last frame %d, dance end frame %d\n", lastFrame_, danceEndFrame_);
    out += buffer;
    for (int slot = 0; slot < numPlayers_; ++slot) {
        std::snprintf(buffer, sizeof(buffer), "slot %d\n", slot);
        out += buffer;
        for (const PartRecord& p : parts_[slot]) {
            if (p.completedFrame >= 0) {
                std::snprintf(buffer, sizeof(buffer), "  part %d  end %d  completed %d  performance %.9g\n", p.part,
                              p.endFrame, p.completedFrame, p.performance);
            } else {
                std::snprintf(buffer, sizeof(buffer), "  part %d  end %d  not completed\n", p.part, p.endFrame);
            }
            out += buffer;
        }
        // A move is completed with its last part; its performance is the mean of its parts'.
        const std::vector<InputTracker::MoveLookup>& moves = tracker_.AllMoves(slot);
        for (size_t m = 0; m < moves.size(); ++m) {
            const std::vector<s32>& indexes = moves[m].partIndexes_;
            std::string list;
            float sum = 0.0f;
            s32 completed = -1;
            bool done = true;
            for (s32 p : indexes) {
                list += (list.empty() ? "" : ",") + std::to_string(p);
                const PartRecord& part = parts_[slot][static_cast<size_t>(p)];
                sum += part.performance;
                if (part.completedFrame < 0) done = false;
                completed = std::max(completed, part.completedFrame);
            }
            if (done) {
                std::snprintf(buffer, sizeof(buffer), "  move %zu  parts %s  completed %d  performance %.9g\n", m,
                              list.c_str(), completed, sum / static_cast<float>(indexes.size()));
            } else {
                std::snprintf(buffer, sizeof(buffer), "  move %zu  parts %s  not completed\n", m, list.c_str());
            }
            out += buffer;
        }
    }
    return out;
}

}  // namespace DanceReplay
