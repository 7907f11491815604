// swfmake: writes a movie file from a description (see SwfWriter.h and SampleDisc/movies/).
// Usage: swfmake <description.txt> <out.swf>
#include <cstdio>
#include <fstream>

#include "tools/swfmake/SwfWriter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: swfmake <description.txt> <out.swf>\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    std::string path, error;
    if (!SwfMake::BuildFile(argv[1], &bytes, &path, &error)) {
        std::fprintf(stderr, "swfmake: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "swfmake: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
