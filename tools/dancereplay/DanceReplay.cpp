#include "tools/dancereplay/DanceReplay.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

#include "App/Main/DanceRules.h"
#include "App/Tracks/TrackConfigLoader.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"
#include "TextFormats/BoundedFile.h"

namespace DanceReplay {

namespace {

// The whole of a file of at most `bound` bytes, of the kind named; false with the reason for a file that cannot
// be read (a folder among them) or is larger, which is refused unread.
bool ReadFile(const std::string& path, u64 bound, const char* kind, std::string* text, std::string* error) {
    *error = TextFormats::ReadTextFile(path, bound, kind, text);
    return error->empty();
}

// The line on which a document's text ends.
int LastLine(const std::string& document) {
    return 1 + static_cast<int>(std::count(document.begin(), document.end(), '\n'));
}

// Whether an XML document closes: every element opened is closed, and one was (Mini-XML says nothing when only
// the outermost element is left open).
bool DocumentCloses(const std::string& text) {
    struct Count {
        int open = 0;
        bool rootClosed = false;
    } count;
    auto event = [](mxml_node_t*, mxml_sax_event_t e, void* data) {
        Count& c = *static_cast<Count*>(data);
        if (e == MXML_SAX_ELEMENT_OPEN) ++c.open;
        if (e == MXML_SAX_ELEMENT_CLOSE && --c.open == 0) c.rootClosed = true;
    };
    QZCore::XML::ErrorCapture quiet;  // the loader's reading reports what Mini-XML finds
    mxml_node_t* tree = QZCore::XML::mxmlSAXLoadBuffer(nullptr, text.data(), static_cast<s32>(text.size()),
                                                       MXML_NO_CALLBACK, event, &count);
    if (tree != nullptr) mxmlDelete(tree);
    return count.open == 0 && count.rootClosed;
}

// Reads the "config.xml" beside a project for the name it gives its track (the game's own reading) into `name`.
// A project alone, with no "config.xml" beside it, has no known track: true with `name` empty. False with the
// reason for one that cannot be read (a folder), is larger than a project may be, is damaged (Mini-XML reports
// on it) or names no track; `file` is its path.
bool TrackOfProject(const std::string& projectPath, std::string* name, std::string* file, std::string* error) {
    const size_t slash = projectPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : projectPath.substr(0, slash + 1);
    *file = folder + "config.xml";
    name->clear();
    struct stat info;
    if (::stat(file->c_str(), &info) != 0 && errno == ENOENT) return true;
    std::string text;
    if (!ReadFile(*file, Replay::kMaxProjectBytes, "a track configuration", &text, error)) return false;
    std::vector<Tracks::TrackConfig*> tracks;
    std::vector<std::string> reports;
    {
        QZCore::XML::ErrorCapture capture;
        Tracks::TrackConfigLoader(tracks, folder, *file).ParseBuffer(text.data(), static_cast<s32>(text.size()));
        reports = capture.Messages();
    }
    if (!tracks.empty()) *name = tracks.front()->GetName();
    for (Tracks::TrackConfig* track : tracks) delete track;
    if (!reports.empty()) {
        *error = "is damaged (" + reports.front() + ")";
        return false;
    }
    if (!DocumentCloses(text)) {
        *error = "is damaged (the document does not close)";
        return false;
    }
    if (name->empty()) {
        *error = "names no track";
        return false;
    }
    return true;
}

}  // namespace

Replay::Replay() : motionDance_(1), numPlayers_(0), tickDt_(kDefaultTickDt), danceEndFrame_(0), shortDanceEndFrame_(-1), lastFrame_(0) {}

Replay::~Replay() {
    for (int slot = 0; slot < InputTracker::DanceTracker::kNumSlots; ++slot) tracker_.RemoveExerciseTracker(slot);
}

const VornProjects::VornProjectData& Replay::Project() const { return project_->GetProjectData(); }

bool Replay::LoadProject(const std::string& path, std::string* error, int* errorLine) {
    errorFile_ = path;
    std::string document;
    if (!ReadFile(path, kMaxProjectBytes, "a choreography project", &document, error)) {
        if (errorLine != nullptr) *errorLine = 0;
        return false;
    }
    if (!SetProject(document, error, errorLine)) return false;
    std::string track, config;
    if (!TrackOfProject(path, &track, &config, error)) {
        errorFile_ = config;
        if (errorLine != nullptr) *errorLine = 0;
        return false;
    }
    if (track.empty()) {
        projectWarnings_.push_back("no config.xml beside it: the track its motion was danced to is not checked");
    }
    projectTrack_ = track;
    return true;
}

bool Replay::SetProject(const std::string& document, std::string* error, int* errorLine) {
    projectTrack_.clear();
    int line = 0;
    const bool ok = CheckProject(document, error, &line);
    if (errorLine != nullptr) *errorLine = line;
    return ok;
}

bool Replay::CheckProject(const std::string& document, std::string* error, int* errorLine) {
    if (document.size() > 0x7FFFFFFF) {
        *error = "is too large";
        return false;
    }
    std::unique_ptr<VornProjects::Project::VornProjectsLoaderTask> task(
        new VornProjects::Project::VornProjectsLoaderTask("replay.vorn"));
    task->ParseBuffer(document.data(), static_cast<s32>(document.size()));
    projectWarnings_ = task->GetWarnings();
    // The game refuses a project that does not close, or whose numbers, tests or tracker variables cannot be
    // read (at their line).
    if (!task->GetDamage().empty()) {
        *errorLine = task->GetDamageLine();
        *error = task->GetDamage();
        if (*errorLine == 0) {
            *errorLine = LastLine(document);
            if (!projectWarnings_.empty()) *error += " (" + projectWarnings_.front() + ")";
        }
        return false;
    }
    // The dance track stops on a project without the "Parts" tag line.
    const VornProjects::VornProjectData& data = task->GetProjectData();
    const VornProjects::TagStoreEntry* parts = data.FindTagStoreEntry("Parts");
    if (parts == nullptr) {
        *error = "has no \"Parts\" tag line";
        return false;
    }
    // ... and on tests no tracker can take, as the file gives them and as the long version unrolls them (the
    // short one keeps a part of them).
    std::vector<VornProjects::Evaluator> evaluators;
    std::vector<VornProjects::Tag> tags;
    s32 shortEnd = -1, end = 0;
    App::DanceRules::UnrollDance(data, *parts, false, evaluators, tags, shortEnd, end);
    u32 evaluatorId = 0;
    const std::string fault = App::DanceRules::MarkupFault(data, *parts, evaluators, tags, &evaluatorId);
    if (!fault.empty()) {
        *errorLine = task->GetEvaluatorLine(evaluatorId);
        *error = evaluatorId != 0 ? "evaluator " + std::to_string(evaluatorId) + ": " + fault : fault;
        return false;
    }
    project_ = std::move(task);
    return true;
}

bool Replay::LoadMotion(const std::string& path, int* errorLine, std::string* error, int dance) {
    std::string text;
    if (!ReadFile(path, MotionFile::kMaxFileBytes, "a motion file", &text, error)) {
        *errorLine = 0;
        return false;
    }
    return SetMotion(text, errorLine, error, dance);
}

bool Replay::SetMotion(const std::string& text, int* errorLine, std::string* error, int dance) {
    motionDance_ = dance;
    return motion_.Parse(text, errorLine, error, dance);
}

bool Replay::CheckMotionDance(bool shortVersion, int* errorLine, std::string* error) const {
    const DanceLabel& label = motion_.Label();
    if (!label.named) return true;
    const std::string dance = "dance " + std::to_string(motionDance_) + " was danced to ";
    if (!projectTrack_.empty() && label.track != projectTrack_) {
        *errorLine = label.lineNumber;
        *error = dance + "\"" + label.track + "\", not to this project's track \"" + projectTrack_ + "\"";
        return false;
    }
    if (label.longVersion == shortVersion) {
        *errorLine = label.lineNumber;
        *error = dance + "the " + (label.longVersion ? "long" : "short") + " version of \"" + label.track +
                 "\": replay it " + (label.longVersion ? "without" : "with") + " --short";
        return false;
    }
    return true;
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
