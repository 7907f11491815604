// soundbank: packs the sample files a list names into "sounds/<bank>.dat" and writes "sounds/<bank>.xml".
//   soundbank <list.txt> <folder of the samples> <out folder>
#include <cstdio>
#include <string>

#include "tools/soundbank/SoundBank.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: soundbank <list.txt> <folder of the samples> <out folder>\n");
        return 2;
    }
    std::string error;
    if (!SoundBankTool::WriteBankFiles(argv[1], argv[2], argv[3], &error)) {
        std::fprintf(stderr, "soundbank: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
