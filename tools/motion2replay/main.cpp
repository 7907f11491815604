// motion2replay: turns host-script motion recordings into a dance replay motion file.
//   motion2replay [--no-mpls] [--frames N] slot0.csv [slot1.csv] out.txt
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TextFormats/TextNumber.h"
#include "motion2replay/MotionConverter.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: motion2replay [--no-mpls] [--frames N] slot0.csv [slot1.csv] out.txt\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Motion2Replay::Options options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-mpls") {
            options.motionPlus = false;
        } else if (a == "--frames" && i + 1 < argc) {
            int64_t v = 0;
            if (TextFormats::ReadInteger(argv[++i], TextFormats::kDigits, 1, 1000000, &v) !=
                TextFormats::NumberFault::kNone) {
                return Usage();
            }
            options.frames = static_cast<s32>(v);
        } else if (!a.empty() && a[0] != '-') {
            files.push_back(a);
        } else {
            return Usage();
        }
    }
    if (files.size() < 2 || files.size() > 3) return Usage();
    const std::string output = files.back();
    files.pop_back();
    // Written beside the output as it is made and renamed once whole: a refusal leaves no file.
    const std::string partial = output + ".part";
    std::string error;
    bool converted = false;
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            std::fprintf(stderr, "motion2replay: cannot write %s\n", partial.c_str());
            return 2;
        }
        converted = Motion2Replay::Convert(files, options, out, &error);
        if (converted && !out.flush()) {
            error = "cannot write " + partial;
            converted = false;
        }
    }
    if (!converted) {
        std::remove(partial.c_str());
        std::fprintf(stderr, "motion2replay: %s\n", error.c_str());
        return 2;
    }
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        std::remove(partial.c_str());
        std::fprintf(stderr, "motion2replay: cannot write %s\n", output.c_str());
        return 2;
    }
    return 0;
}
