#pragma once
// Builds a packed archive ("data.pak") in memory: the packer tool and the tests that need archives use it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace PakPack {

class PakWriter {
public:
    explicit PakWriter(bool bigEndian = true) : bigEndian_(bigEndian) { root_.isDir = true; }

    // Adds a file under a path of "/"-separated names (lower-cased as the archive stores them), creating
    // the directories on the way. compress stores the data as a zlib stream. False, with a reason, when
    // the path is empty, has an empty or "."/".." component, or clashes with an entry already added.
    bool AddFile(const std::string& path, const std::vector<u8>& data, bool compress, std::string* error = nullptr);
    bool AddDirectory(const std::string& path, std::string* error = nullptr);

    // The whole archive.
    std::vector<u8> Build() const;
    bool WriteTo(const std::string& hostPath, std::string* error = nullptr) const;

private:
    struct Node {
        bool isDir = false;
        bool compress = false;
        std::vector<u8> data;
        std::map<std::string, std::unique_ptr<Node>> children;
    };

    Node* FindOrMakeDir(const std::vector<std::string>& parts, size_t count, std::string* error);

    bool bigEndian_;
    Node root_;
};

// Lower-cases ASCII letters the way the archive's lookups do.
std::string LowerName(const std::string& name);

enum class CompressMode {
    AUTO,          // compress a file when that makes it smaller, unless its extension is a stored one
    COMPRESS_ALL,  // compress every file
    STORE_ALL,     // store every file as it is
};

// Adds every regular file (and every empty directory) under a host folder; links are not followed.
// storeExtensions hold lower-case extensions with their dot (".ogg") that AUTO never compresses.
bool AddFolder(PakWriter& writer, const std::string& folder, CompressMode mode,
               const std::vector<std::string>& storeExtensions, std::string* error);

}  // namespace PakPack
