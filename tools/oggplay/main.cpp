// oggplay <file.ogg> [--wav out.wav] [--seconds S] [--loop] [--seek S] [--pause FROM:TO] [--level dB] [--realtime]
#include <cstdio>
#include <string>

#include "tools/oggplay/OggPlay.h"

int main(int argc, char** argv) {
    OggPlay::Options options;
    std::string error;
    if (!OggPlay::ParseArguments(argc, argv, &options, &error)) {
        std::fprintf(stderr,
                     "oggplay: %s\nusage: oggplay <file.ogg> [--wav out.wav] [--seconds S] [--loop] [--seek S] "
                     "[--pause FROM:TO] [--level dB] [--realtime]\n",
                     error.c_str());
        return 2;
    }
    return OggPlay::Run(options, stdout);
}
