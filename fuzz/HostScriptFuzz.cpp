// The host script and the motion recordings it names, and the tool that turns a recording into a script:
// whatever the tool writes, the script reader must take back.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ConsoleSdk/HostScript.h"
#include "fuzz/FuzzSupport.h"
#include "motion2script/MotionToScript.h"

namespace {

void Run(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string& folder = Fuzz::ScratchFolder();

    // As a script whose motion files are the input itself.
    Fuzz::WriteFile(folder + "/take.csv", text.data(), text.size());
    Host::HostScript script;
    std::string error;
    if (script.Parse(text, folder, &error)) {
        for (const Host::ScriptCommand& c : script.Commands()) {
            if (c.subject == "remote" && c.Word(1) == "motion") {
                auto motion = script.Motion(c.Word(2));
                if (motion) motion->At(motion->Duration() / 3);
            }
            Host::FrameStartTicks(c.frame);
        }
    }

    // As a recording, resampled, and converted into a script that must read back.
    Host::MotionRecording recording;
    if (!recording.Parse(text, &error)) return;
    recording.At(-1.0);
    recording.At(recording.Duration() * 0.5);
    recording.At(recording.Duration() + 1.0);
    Motion2Script::Options options;
    options.powerOff = true;
    options.gyroUnit = "rad";
    std::string converted, motionCsv;
    if (!Motion2Script::Convert(text, options, "converted.csv", &converted, &motionCsv, &error)) return;
    Fuzz::WriteFile(folder + "/converted.csv", motionCsv.data(), motionCsv.size());
    Host::HostScript back;
    if (!back.Parse(converted, folder, &error)) {
        std::fprintf(stderr, "motion2script wrote a script the reader refuses: %s\n%s\n", error.c_str(),
                     converted.c_str());
        std::abort();
    }
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr, "@0 remote 0 connect mpls\n@5 remote 0 motion take.csv\n")
