// covermake: draws the sample disc's track covers and writes them as JPEG files.
//   covermake <cover list> <disc folder>
// The list gives one cover a line: "path width height RRGGBB RRGGBB pattern" (see CoverMake.h).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "CoverMake.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: covermake <cover list> <disc folder>\n");
        return 2;
    }
    std::vector<CoverMake::Cover> covers;
    std::string error;
    if (!CoverMake::ReadListFile(argv[1], covers, error)) {
        std::fprintf(stderr, "covermake: %s\n", error.c_str());
        return 1;
    }
    for (const CoverMake::Cover& cover : covers) {
        const std::filesystem::path path = std::filesystem::path(argv[2]) / cover.path;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        const std::vector<uint8_t> jpeg = CoverMake::EncodeJpeg(cover.width, cover.height, CoverMake::Draw(cover));
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        if (!out) {
            std::fprintf(stderr, "covermake: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
