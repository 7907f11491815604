// pakpack: builds a packed archive ("data.pak") from a folder.
//
//   pakpack [options] <folder> <archive>
//     --big-endian        archive in big-endian byte order (the default, as the console reads it)
//     --little-endian     archive in little-endian byte order
//     --compress-all      compress every file
//     --store-all         store every file as it is
//     --store-ext <.ext>  never compress files with this extension (repeatable)
// By default a file is compressed when that makes it smaller.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/pakpack/PakWriter.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: pakpack [--big-endian|--little-endian] [--compress-all|--store-all] "
                 "[--store-ext .ext]... <folder> <archive>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool bigEndian = true;
    bool compressAll = false;
    bool storeAll = false;
    std::vector<std::string> storeExt;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--big-endian") {
            bigEndian = true;
        } else if (a == "--little-endian") {
            bigEndian = false;
        } else if (a == "--compress-all") {
            compressAll = true;
        } else if (a == "--store-all") {
            storeAll = true;
        } else if (a == "--store-ext" && i + 1 < argc) {
            storeExt.push_back(PakPack::LowerName(argv[++i]));
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage();
        } else {
            args.push_back(a);
        }
    }
    if (args.size() != 2 || (compressAll && storeAll)) return Usage();
    PakPack::CompressMode mode = compressAll ? PakPack::CompressMode::COMPRESS_ALL
                                 : storeAll  ? PakPack::CompressMode::STORE_ALL
                                             : PakPack::CompressMode::AUTO;
    PakPack::PakWriter writer(bigEndian);
    std::string error;
    if (!PakPack::AddFolder(writer, args[0], mode, storeExt, &error) || !writer.WriteTo(args[1], &error)) {
        std::fprintf(stderr, "pakpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
