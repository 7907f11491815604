// swfdump: lists a movie file, one item a line (see SwfDump.h). Usage: swfdump <file.swf>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/swfdump/SwfDump.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: swfdump <file.swf>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "swfdump: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out, error;
    bool ok = SwfDump::Dump(bytes, &out, &error);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!ok) {
        std::fprintf(stderr, "swfdump: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
