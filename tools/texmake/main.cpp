// texmake <picture list> <disc folder>
// Writes the DXT1 texture files of a list, one picture a line (blank lines and '#' comments skipped):
//   path width height RRGGBB RRGGBB [bands]
// the path relative to the disc folder, the colours of the top and bottom rows.
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "TexMake.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "texmake: %s\nusage: texmake <picture list> <disc folder>\n", message.c_str());
    return 2;
}

void MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("two arguments expected");
    std::vector<TexMake::Picture> pictures;
    std::string error;
    if (!TexMake::ReadListFile(argv[1], pictures, error)) return Fail(error);
    const std::string disc = argv[2];
    for (const TexMake::Picture& p : pictures) {
        const std::vector<uint8_t> file = TexMake::MakeDxt1File(p.width, p.height, p.top, p.bottom, p.bands);
        const std::string out = disc + "/" + p.path;
        MakeFolders(out);
        std::ofstream stream(out, std::ios::binary);
        stream.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!stream) return Fail("cannot write " + out);
    }
    return 0;
}
