// savebanner: makes the save banner file of the sample disc from its text description.
//   savebanner <description.txt> <banner.bin>
#include <cstdio>
#include <fstream>

#include "SaveBanner.h"

// Exits with 2 for a wrong argument count and 1 when reading or writing fails. The description is
// parsed in full before the output is opened, so a bad one leaves an existing banner file
// untouched.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: savebanner <description.txt> <banner.bin>\n");
        return 2;
    }
    SaveBannerTool::Description description;
    std::string error;
    if (!SaveBannerTool::ReadDescriptionFile(argv[1], description, error)) {
        std::fprintf(stderr, "savebanner: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> banner = SaveBannerTool::MakeBanner(description);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(banner.data()), static_cast<std::streamsize>(banner.size()));
    // A failed open also leaves the stream in a failed state, so it is caught here too.
    if (!out) {
        std::fprintf(stderr, "savebanner: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
