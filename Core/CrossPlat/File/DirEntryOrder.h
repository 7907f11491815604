#pragma once
#include "Core/CrossPlat/File/DirEntry.h"

namespace QZCore {
namespace File {

// The order of directory listings: files before directories, then names as byte strings (a prefix first).
struct DirEntryLess {
    bool operator()(const DirEntry& a, const DirEntry& b) const {
        if (a.isDir != b.isDir) return !a.isDir;
        return a.name < b.name;
    }
};

inline bool DirEntryEqual(const DirEntry& a, const DirEntry& b) { return a.isDir == b.isDir && a.name == b.name; }

}  // namespace File
}  // namespace QZCore
