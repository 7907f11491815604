// The dance replay's motion files, and the replay of what they hold through the game's dance tracker and
// score manager: two slots, long and short (survival), on a small project with tests of every kind, a
// product, grace and rep tags, or on a project the input brings. Whatever a motion file reads as must also
// be written back exactly.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dancereplay/DanceReplay.h"
#include "dancereplay/MotionFile.h"
#include "dancereplay/ReplayScoring.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char* const kProject =
    "<VornProject>"
    "<Segment><SourceLength>60</SourceLength><OutputLength>60</OutputLength></Segment>"
    "<TagStoreEntry><TagLineName>Parts</TagLineName>"
    "<Tag><FrameNumber>15</FrameNumber><TagName>Part</TagName></Tag>"
    "<Tag><FrameNumber>20</FrameNumber><TagName>RepEndsHere</TagName></Tag>"
    "<Tag><FrameNumber>30</FrameNumber><TagName>Move</TagName></Tag>"
    "<Tag><FrameNumber>30</FrameNumber><TagName>Part</TagName></Tag>"
    "<Tag><FrameNumber>50</FrameNumber><TagName>Move</TagName></Tag></TagStoreEntry>"
    "<TagStoreEntry><TagLineName>End</TagLineName>"
    "<Tag><FrameNumber>32</FrameNumber><TagName>Short</TagName></Tag></TagStoreEntry>"
    "<InputMarkup>"
    "<Evaluator><start>2</start><length>10</length><Grace>0.2</Grace><var>ACCX</var><test>INPUT_LIMIT</test>"
    "<thresholdTest>-1</thresholdTest><weight>1</weight><combine>SUM</combine><userClass>CONTROL</userClass>"
    "<Limit><lower>0.5</lower><upper>1.5</upper></Limit></Evaluator>"
    "<Evaluator><start>1</start><length>20</length><var>ACCY</var><test>INPUT_LIMIT</test>"
    "<thresholdTest>-1</thresholdTest><weight>1</weight><combine>PRODUCT</combine><userClass>NONE</userClass>"
    "<Limit><lower>-1</lower><upper>1</upper></Limit></Evaluator>"
    "<Evaluator><start>16</start><length>12</length><Grace>0.1</Grace><var>ACCMAG</var><test>INPUT_PEAK</test>"
    "<thresholdTest>0.5</thresholdTest><weight>2</weight><combine>SUM</combine><userClass>POSITION</userClass>"
    "<Limit><lower>0.7</lower><upper>1.3</upper></Limit><Limit><lower>1.6</lower><upper>3</upper></Limit>"
    "</Evaluator>"
    "<Evaluator><start>31</start><length>15</length><Grace>0.3</Grace><var>ANGVELZ</var><test>INPUT_WAVE</test>"
    "<thresholdTest>-1</thresholdTest><weight>1</weight><combine>SUM</combine><userClass>BALANCE</userClass>"
    "<Limit><lower>-0.5</lower><upper>0.5</upper></Limit><Limit><lower>1</lower><upper>4</upper></Limit>"
    "<Limit><lower>-4</lower><upper>-1</upper></Limit></Evaluator>"
    "<Evaluator><start>33</start><length>1</length><var>REL_ROTATION_ANGLE</var><test>INPUT_LIMIT</test>"
    "<thresholdTest>0</thresholdTest><weight>1</weight><combine>SUM</combine><userClass>TIMING</userClass>"
    "<userTrigger>clap</userTrigger><Limit><lower>0.1</lower><upper>3</upper></Limit></Evaluator>"
    "</InputMarkup></VornProject>";

// An input that starts with '<' brings its own project: the text up to the first "\n%%\n" line, the motion
// after it. Any other input is motion for the project above.
const char kProjectEnd[] = "\n%%\n";

void Run(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string project = kProject;
    std::string text = input;
    if (!input.empty() && input[0] == '<') {
        const size_t end = input.find(kProjectEnd);
        if (end == std::string::npos) return;
        project = input.substr(0, end);
        text = input.substr(end + sizeof(kProjectEnd) - 1);
    }
    DanceReplay::MotionFile file;
    int line = 0;
    std::string error;
    if (!file.Parse(text, &line, &error)) return;
    for (const DanceReplay::MotionLine& l : file.Lines()) {
        for (const std::vector<DanceReplay::Reading>& slot : l.slots) {
            for (const DanceReplay::Reading& r : slot) {
                DanceReplay::Reading back;
                if (!DanceReplay::MotionFile::ParseReading(DanceReplay::MotionFile::FormatReading(r), &back) ||
                    !(back == r)) {
                    std::fprintf(stderr, "a reading does not read back: %s\n",
                                 DanceReplay::MotionFile::FormatReading(r).c_str());
                    std::abort();
                }
            }
        }
    }
    // Mini-XML's own leak on a document it refuses is hidden, as for every project.
    const bool ownProject = project != kProject;
    Fuzz::IgnoreLeaks ignore(ownProject &&
                             Fuzz::CheckXml(reinterpret_cast<const uint8_t*>(project.data()), project.size()).refused);
    // Long and scored as a dance; short, the recording's second dance when it has one, scored as survival.
    for (int version = 0; version < 2; ++version) {
        DanceReplay::Replay replay;
        if (!replay.SetProject(project, &error)) {
            if (project == kProject) std::abort();
            return;
        }
        if (!replay.SetMotion(text, &line, &error, version + 1) && !replay.SetMotion(text, &line, &error)) {
            std::abort();
        }
        DanceReplay::Options options;
        options.shortVersion = version == 1;
        // The version a game's record names: another one is refused by the tool, the replay still runs here.
        int labelLine = 0;
        std::string label;
        if (!replay.CheckMotionDance(options.shortVersion, &labelLine, &label) && labelLine <= 0) std::abort();
        DanceReplay::ScoringOptions scoring;
        if (version == 1) scoring.survivalTrack = 1;
        DanceReplay::Scoring scores(scoring);
        replay.Run(options, &scores);
        replay.Report();
        scores.Report(replay);
        scores.Json(replay);
    }
}

void WriteSeeds(const std::string& folder) {
    std::string dance = "#! tick_dt 0.0166833\n";
    for (int f = 1; f <= 55; ++f) {
        const std::string r = std::to_string(f % 7 == 0 ? 2.0 : 0.9) + ",0.1,1," + std::to_string((f % 9) - 4) + ",0," +
                              std::to_string(f % 5 == 0 ? 2.5 : -1.5);
        dance += std::to_string(f) + " " + r + " " + r + (f % 3 == 0 ? " " + r : "") + " | " +
                 (f % 4 == 0 ? "-" : "0,0,1") + "\n";
    }
    Fuzz::WriteFile(folder + "/dance.txt", dance.data(), dance.size());
    // Frames only go forward in a file the replay takes, from 1 to the end of the dance timeline: the jumps are
    // forward, to the end of the range.
    const std::string jumps = "1 0,0,1\n12 0,0,1\n40 1,0,1 - 1,0,1\n16777216 0,0,1\n";
    Fuzz::WriteFile(folder + "/jumps.txt", jumps.data(), jumps.size());
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, WriteSeeds, "1 0,0,1 1,0,1\n16 0,0,2.5,0,0,3 | -\n31 1,1,1,0,0,-3\n")
