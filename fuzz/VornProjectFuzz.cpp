// A track's choreography project "vornProject.vorn": parsed as the loader task does after reading the file,
// then read as the dance reads it: the tag lines it looks up by name with their custom data, and the
// evaluators and "Parts" tags unrolled onto the dance timeline over the project's own segments.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "App/VornProjects/Project.h"
#include "App/VornProjects/SegmentListUtil.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace VornProjects;

void ReadTagLines(const VornProjectData& data) {
    size_t seen = 0;
    for (const char* line : {"Parts", "End", "Backdrop", "SnapshotPoses", "Icon", "Speech"}) {
        const TagStoreEntry* entry = data.FindTagStoreEntry(line);
        if (entry == nullptr) continue;
        for (const Tag& tag : entry->tags) {
            seen += tag.name.size();
            if (const auto* backdrop = dynamic_cast<const BackdropCustomData*>(tag.customData))
                seen += backdrop->backdrop.size();
            if (const auto* say = dynamic_cast<const SayCustomData*>(tag.customData)) seen += say->sampleName.size();
        }
    }
    (void)seen;
}

void Run(const uint8_t* data, size_t size) {
    const Fuzz::XmlVerdict verdict = Fuzz::CheckXml(data, size);
    Fuzz::IgnoreLeaks ignore(verdict.refused);
    Project::VornProjectsLoaderTask task("TRACK:/Fuzz/vornProject.vorn");
    task.ParseBuffer(reinterpret_cast<const char*>(data), static_cast<s32>(size));
    const VornProjectData& project = task.GetProjectData();
    ReadTagLines(project);
    // Evaluators are numbered in file order: their lines never go back, and none is past the last line, nor
    // is what damages the project.
    const s32 lines = 1 + static_cast<s32>(std::count(data, data + size, '\n'));
    s32 last = 0;
    for (u32 id = 1; id <= project.evaluators.size(); ++id) {
        const s32 line = task.GetEvaluatorLine(id);
        if (line < last || line > lines) {
            std::fprintf(stderr, "evaluator %u on line %d, after line %d, of %d\n", id, line, last, lines);
            std::abort();
        }
        last = line;
    }
    if (task.GetDamageLine() < 0 || task.GetDamageLine() > lines) std::abort();

    // The game unrolls with loop counts of 1 and no pauses; repeated runs and the whole list played twice
    // are unrolled too. Lists out of order (an editor may write them so) are taken as they come.
    std::vector<Evaluator> evaluators;
    SegmentListUtil::UnrollLoops(project.segments, project.exercisePauses, 1, 1, project.evaluators, evaluators);
    SegmentListUtil::UnrollLoops(project.segments, project.exercisePauses, 3, 2, project.evaluators, evaluators);
    if (const TagStoreEntry* parts = project.FindTagStoreEntry("Parts")) {
        std::vector<Tag> tags;
        SegmentListUtil::UnrollLoops(project.segments, project.exercisePauses, 1, 1, parts->tags, tags);
        SegmentListUtil::UnrollLoops(project.segments, project.exercisePauses, 3, 2, parts->tags, tags);
    }
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr,
                   "<VornProject><BPM>120</BPM><Segment><OutputLength>100</OutputLength><Looping>true</Looping>"
                   "<StageOutline><Point><X>1</X><Y>2</Y></Point></StageOutline></Segment><TagStoreEntry>"
                   "<TagLineName>Parts</TagLineName><Tag><FrameNumber>5</FrameNumber><TagName>Part</TagName>"
                   "<CustomData type=\"BackdropCustomData\"><Backdrop>b</Backdrop></CustomData></Tag></TagStoreEntry>"
                   "<InputMarkup><Evaluator><start>3</start><Grace>0.2</Grace><var>ACCX</var><Limit><lower>1.5e2"
                   "</lower></Limit></Evaluator></InputMarkup><AtlasMapping><SourceSize><Width>3</Width></SourceSize>"
                   "</AtlasMapping></VornProject>")
