#pragma once
#include <string>

namespace QZCore {
namespace File {

// One entry of a directory listing.
struct DirEntry {
    bool isDir = false;
    std::string name;
};

}  // namespace File
}  // namespace QZCore
