// bikmake <out.bik> [--width W] [--height H] [--frames N] [--rate FPS|NUM/DEN] [--key-every K] [--alpha]
//         [--audio RATE:CHANNELS] [--no-audio] [--dancers N]
#include <cstdio>
#include <string>

#include "tools/bikmake/BikMake.h"

int main(int argc, char** argv) {
    BikMake::Options options;
    std::string error;
    if (!BikMake::ParseArguments(argc, argv, &options, &error)) {
        std::fprintf(stderr,
                     "bikmake: %s\nusage: bikmake <out.bik> [--width W] [--height H] [--frames N] [--rate FPS|NUM/DEN] "
                     "[--key-every K] [--alpha] [--audio RATE:CHANNELS] [--no-audio] [--dancers N]\n",
                     error.c_str());
        return 2;
    }
    const std::vector<uint8_t> bytes = BikMake::Make(options);
    std::FILE* f = std::fopen(options.out.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "bikmake: cannot write %s\n", options.out.c_str());
        return 1;
    }
    return 0;
}
