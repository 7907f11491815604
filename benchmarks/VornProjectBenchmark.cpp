// The choreography project loader against Mini-XML's own SAX string loader with an empty callback, on the
// same bytes: a large generated project (4,000 evaluators, 8,000 tags in six tag lines, 400 segments, 200
// atlas mappings; about 2.6 MB).
//
// What the two do differs by design: the engine loader reads the buffer with its length (the buffer loader
// decodes it, UTF-8 or UTF-16, into the characters Mini-XML parses) and builds the project from every event
// (records, custom data, sorting); the string loader only tokenises a NUL-terminated string and calls a
// callback that does nothing. Neither reads a file: both start from the document in memory. Every variant
// runs in the heap's steady state, as a game that loads one document after another does: nothing is given
// back to the system between iterations.
#include <benchmark/benchmark.h>
#include <mxml.h>

#include <string>

#include "App/VornProjects/Project.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"

namespace {

std::string LargeProject() {
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VornProject>\n";
    doc +=
        "  <NumFrames>90000</NumFrames><BPM>120</BPM><WiiRemote>true</WiiRemote><MovieSizeW>640</MovieSizeW>"
        "<MovieSizeH>352</MovieSizeH>\n";
    for (int s = 0; s < 400; ++s) {
        doc += "  <Segment><SourceLength>200</SourceLength><OutputLength>200</OutputLength><Looping>" +
               std::string(s % 5 == 1 ? "true" : "false") + "</Looping><Concurrent>" + (s % 7 == 3 ? "End" : "None") +
               "</Concurrent><Backdrop>CamB_FlatMedZoom</Backdrop><StageOutline>";
        for (int p = 0; p < 3; ++p) doc += "<Point><X>" + std::to_string(60 + p * 260) + "</X><Y>300</Y></Point>";
        doc += "</StageOutline></Segment>\n";
    }
    static const char* const kLines[] = {"Parts", "End", "Backdrop", "Icon", "SnapshotPoses", "Speech"};
    for (int l = 0; l < 6; ++l) {
        doc += "  <TagStoreEntry><TagLineName>" + std::string(kLines[l]) + "</TagLineName>\n";
        for (int t = 0; t < 8000 / 6; ++t) {
            // Written out of order, as an editor may: every line is sorted when it closes.
            const int frame = ((t * 7919) % 1333) * 60 + l;
            doc += "    <Tag><FrameNumber>" + std::to_string(frame) + "</FrameNumber><TagName>";
            switch (l) {
                case 2:
                    doc += "SetBackdrop</TagName><CustomData type=\"BackdropCustomData\"><Backdrop>stage_" +
                           std::to_string(t % 18) + "</Backdrop><CrossfadeFrames>25</CrossfadeFrames></CustomData>";
                    break;
                case 3:
                    doc += "PoseIcon</TagName><CustomData type=\"PoseIconCustomData\"><Icon>pose_" +
                           std::to_string(t % 40) + "</Icon></CustomData>";
                    break;
                case 5:
                    doc += "Say</TagName><CustomData type=\"SayCustomData\"><SampleName>line_" + std::to_string(t) +
                           "</SampleName><LengthMS>1500</LengthMS></CustomData>";
                    break;
                default:
                    doc += (t % 3 == 0 ? "Part" : t % 3 == 1 ? "Move" : "RepEndsHere") + std::string("</TagName>");
                    break;
            }
            doc += "</Tag>\n";
        }
        doc += "  </TagStoreEntry>\n";
    }
    static const char* const kVars[] = {"ACCX", "ACCY", "ACCMAG", "ANGVELZ", "ACCANGLEX", "REL_ROTATION_ANGLE"};
    static const char* const kTests[] = {"INPUT_LIMIT", "INPUT_PEAK", "INPUT_WAVE"};
    doc += "  <InputMarkup>\n";
    for (int e = 0; e < 4000; ++e) {
        doc += "    <Evaluator><start>" + std::to_string((e * 104729) % 80000) +
               "</start><length>25</length>"
               "<Grace>0.2</Grace><var>" +
               std::string(kVars[e % 6]) + "</var><test>" + kTests[e % 3] +
               "</test><thresholdTest>0.6</thresholdTest><weight>1.0</weight><combine>" + (e % 2 ? "SUM" : "PRODUCT") +
               "</combine><userClass>CONTROL</userClass>"
               "<Limit><lower>-0.5</lower><upper>1.5</upper></Limit><Limit><lower>2.5e-1</lower><upper>3.0</upper>"
               "</Limit></Evaluator>\n";
    }
    doc += "  </InputMarkup>\n";
    for (int a = 0; a < 200; ++a) {
        doc += "  <AtlasMapping><SourcePosition><X>" + std::to_string(a) +
               "</X><Y>0</Y></SourcePosition>"
               "<SourceSize><Width>320</Width><Height>352</Height></SourceSize><OutputPosition><X>160</X><Y>40</Y>"
               "</OutputPosition><OutputScale><X>100</X><Y>100</Y></OutputScale></AtlasMapping>\n";
    }
    doc += "</VornProject>\n";
    return doc;
}

const std::string& Document() {
    static const std::string doc = LargeProject();
    return doc;
}

void Ignore(mxml_node_t*, mxml_sax_event_t, void*) {}

// Making the loader object and freeing what a run made are not timed.
void BM_EngineProjectLoader(benchmark::State& state) {
    const std::string& doc = Document();
    size_t evaluators = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* task = new VornProjects::Project::VornProjectsLoaderTask("bench.vorn");
        state.ResumeTiming();
        task->ParseBuffer(doc.data(), static_cast<s32>(doc.size()));
        state.PauseTiming();
        evaluators = task->GetProjectData().evaluators.size();
        delete task;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
    state.counters["evaluators"] = static_cast<double>(evaluators);
}

void BM_MxmlSAXLoadStringEmptyCallback(benchmark::State& state) {
    const std::string& doc = Document();
    for (auto _ : state) {
        mxml_node_t* result = mxmlSAXLoadString(nullptr, doc.c_str(), MXML_NO_CALLBACK, Ignore, nullptr);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        if (result != nullptr) mxmlDelete(result);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

// The engine's buffer loader alone, with the same empty callback: how much of the difference is the buffer
// reading and how much the building of the project.
void BM_EngineSAXLoadBufferEmptyCallback(benchmark::State& state) {
    const std::string& doc = Document();
    for (auto _ : state) {
        mxml_node_t* result = QZCore::XML::mxmlSAXLoadBuffer(nullptr, doc.data(), static_cast<s32>(doc.size()),
                                                             MXML_NO_CALLBACK, Ignore, nullptr);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        if (result != nullptr) mxmlDelete(result);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

BENCHMARK(BM_EngineProjectLoader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSAXLoadBufferEmptyCallback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MxmlSAXLoadStringEmptyCallback)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
