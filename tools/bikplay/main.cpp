// bikplay <file.bik> [--wav out.wav] [--seconds S] [--loop] [--whole] [--seek S:FRAME] [--pause FROM:TO]
//         [--level dB]
#include <cstdio>
#include <string>

#include "tools/bikplay/BikPlay.h"

int main(int argc, char** argv) {
    BikPlay::Options options;
    std::string error;
    if (!BikPlay::ParseArguments(argc, argv, &options, &error)) {
        std::fprintf(stderr,
                     "bikplay: %s\nusage: bikplay <file.bik> [--wav out.wav] [--seconds S] [--loop] [--whole] "
                     "[--seek S:FRAME] [--pause FROM:TO] [--level dB]\n",
                     error.c_str());
        return 2;
    }
    return BikPlay::Run(options, stdout);
}
