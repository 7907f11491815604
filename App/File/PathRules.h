#pragma once
// Names read from data files (flow includes, backdrop names) that are appended to a folder of the disc.
#include <string>

namespace FileUtils {

// True for a name that stays inside the folder it is appended to: not empty, relative, no mount prefix
// (no ':'), and no ".." path segment.
bool StaysInsideFolder(const std::string& name);

}  // namespace FileUtils
