// texmake <picture list> <disc folder>
// Writes the DXT1 texture files of a list, one picture a line (blank lines and '#' comments skipped):
//   path width height RRGGBB RRGGBB [bands]
// the path relative to the disc folder, the colours of the top and bottom rows.
#include <cstdio>
#include <fstream>
#include <sstream>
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
    std::ifstream list(argv[1]);
    if (!list) return Fail(std::string("cannot read ") + argv[1]);
    const std::string disc = argv[2];
    std::string line;
    int number = 0;
    while (std::getline(list, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string path, top, bottom, extra;
        unsigned width = 0, height = 0;
        if (!(words >> path)) continue;
        TexMake::Rgb a{}, b{};
        if (!(words >> width >> height >> top >> bottom) || width == 0 || height == 0 || width > 4096 ||
            height > 4096 || !TexMake::ParseColour(top, &a) || !TexMake::ParseColour(bottom, &b)) {
            return Fail(std::string(argv[1]) + ":" + std::to_string(number) + ": expected path width height RRGGBB RRGGBB [bands]");
        }
        const bool bands = (words >> extra) && extra == "bands";
        const std::vector<uint8_t> file = TexMake::MakeDxt1File(width, height, a, b, bands);
        const std::string out = disc + "/" + path;
        MakeFolders(out);
        std::ofstream stream(out, std::ios::binary);
        stream.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!stream) return Fail("cannot write " + out);
    }
    return 0;
}
