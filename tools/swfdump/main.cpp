// swfdump: lists a movie file, one item a line (see SwfDump.h). Usage: swfdump <file.swf>
#include <cstdio>

#include "tools/swfdump/SwfDump.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: swfdump <file.swf>\n");
        return 2;
    }
    std::string out, error;
    const bool ok = SwfDump::DumpFile(argv[1], &out, &error);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!ok) {
        std::fprintf(stderr, "swfdump: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
