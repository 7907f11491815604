#include "tools/pakpack/PakWriter.h"

#include <zlib.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>

#include "Core/CrossPlat/File/PakFormat.h"
#include "StandIns/ConsoleSdk/HostDisc.h"
#include "TextFormats/BoundedFile.h"

namespace PakPack {

namespace Fmt = QZCore::File::PakFormat;

namespace {

bool SplitPath(const std::string& path, std::vector<std::string>& parts, std::string* error) {
    parts.clear();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = LowerName(path.substr(start, end - start));
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) {
            if (error) *error = "bad path \"" + path + "\"";
            return false;
        }
        parts.push_back(part);
        start = end + 1;
    }
    return !parts.empty();
}

std::vector<u8> Compress(const std::vector<u8>& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<u8> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return std::vector<u8>();
    }
    out.resize(size);
    return out;
}

}  // namespace

std::string LowerName(const std::string& name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

PakWriter::Node* PakWriter::FindOrMakeDir(const std::vector<std::string>& parts, size_t count, std::string* error) {
    Node* node = &root_;
    for (size_t i = 0; i < count; ++i) {
        auto it = node->children.find(parts[i]);
        if (it == node->children.end()) {
            std::unique_ptr<Node> dir(new Node);
            dir->isDir = true;
            it = node->children.emplace(parts[i], std::move(dir)).first;
        } else if (!it->second->isDir) {
            if (error) *error = "\"" + parts[i] + "\" is a file and a directory";
            return nullptr;
        }
        node = it->second.get();
    }
    return node;
}

bool PakWriter::AddFile(const std::string& path, const std::vector<u8>& data, bool compress, std::string* error) {
    std::vector<std::string> parts;
    if (!SplitPath(path, parts, error)) return false;
    Node* dir = FindOrMakeDir(parts, parts.size() - 1, error);
    if (!dir) return false;
    if (dir->children.count(parts.back())) {
        if (error) *error = "\"" + path + "\" is added twice (names are not case-sensitive)";
        return false;
    }
    std::unique_ptr<Node> file(new Node);
    file->data = data;
    file->compress = compress;
    dir->children.emplace(parts.back(), std::move(file));
    return true;
}

bool PakWriter::AddDirectory(const std::string& path, std::string* error) {
    std::vector<std::string> parts;
    if (!SplitPath(path, parts, error)) return false;
    return FindOrMakeDir(parts, parts.size(), error) != nullptr;
}

std::vector<u8> PakWriter::Build() const {
    // A child table per directory, breadth first, then the names, then the data.
    struct Placed {
        const Node* node;
        std::string name;
        u64 entryPos;  // where its entry is written
        u32 tablePos;  // its child table (directories)
        u32 namePos;
        u64 dataPos;
        std::vector<u8> stored;
    };
    std::deque<Placed> placed;
    placed.push_back(Placed{&root_, std::string(), Fmt::kRootField, 0, 0, 0, {}});
    u64 cursor = Fmt::kHeaderSize;
    u32 numFiles = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        const Node* node = placed[i].node;
        if (!node->isDir) continue;
        if (!node->children.empty()) {
            placed[i].tablePos = static_cast<u32>(cursor);
            u64 slot = cursor;
            cursor += u64(Fmt::kEntrySize) * node->children.size();
            for (int pass = 0; pass < 2; ++pass) {
                for (const auto& child : node->children) {
                    if (child.second->isDir != (pass == 0)) continue;
                    placed.push_back(Placed{child.second.get(), child.first, slot, 0, 0, 0, {}});
                    slot += Fmt::kEntrySize;
                }
            }
        }
    }
    for (size_t i = 1; i < placed.size(); ++i) {
        placed[i].namePos = static_cast<u32>(cursor);
        cursor += placed[i].name.size() + 1;
    }
    u64 totalHeaderSize = cursor;
    for (Placed& p : placed) {
        if (p.node->isDir) continue;
        ++numFiles;
        cursor = (cursor + 31) & ~u64(31);
        p.dataPos = cursor;
        p.stored = p.node->compress ? Compress(p.node->data) : p.node->data;
        cursor += p.stored.size();
    }

    std::vector<u8> out(cursor, 0);
    out[Fmt::kIsBigEndianField] = bigEndian_ ? 1 : 0;
    Fmt::Put64(&out[Fmt::kSignatureField], Fmt::kSignature, bigEndian_);
    Fmt::Put32(&out[Fmt::kTotalHeaderSizeField], static_cast<u32>(totalHeaderSize), bigEndian_);
    Fmt::Put32(&out[Fmt::kNumFilesField], numFiles, bigEndian_);
    for (const Placed& p : placed) {
        u8* e = &out[p.entryPos];
        const Node* node = p.node;
        if (node->isDir) {
            u32 nDir = 0;
            for (const auto& child : node->children) nDir += child.second->isDir ? 1 : 0;
            Fmt::Put32(e + Fmt::kNDirField, nDir, bigEndian_);
            Fmt::Put32(e + Fmt::kNEntriesField, static_cast<u32>(node->children.size()), bigEndian_);
            Fmt::Put32(e + Fmt::kPEntriesField, p.tablePos, bigEndian_);
            e[Fmt::kFlagsField] = Fmt::kFlagDirectory;
        } else {
            Fmt::Put64(e + Fmt::kStartOffsetField, p.dataPos, bigEndian_);
            Fmt::Put64(e + Fmt::kLengthField, node->data.size(), bigEndian_);
            if (node->compress) {
                Fmt::Put64(e + Fmt::kCompressedLengthField, p.stored.size(), bigEndian_);
                e[Fmt::kFlagsField] = Fmt::kFlagCompressed;
            }
            std::copy(p.stored.begin(), p.stored.end(), out.begin() + static_cast<std::ptrdiff_t>(p.dataPos));
        }
        if (p.namePos) {
            Fmt::Put32(e + Fmt::kNameField, p.namePos, bigEndian_);
            std::copy(p.name.begin(), p.name.end(), out.begin() + p.namePos);
        }
    }
    return out;
}

bool PakWriter::WriteTo(const std::string& hostPath, std::string* error) const {
    std::vector<u8> bytes = Build();
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        if (error) *error = "cannot write " + hostPath;
        return false;
    }
    return true;
}

bool AddFolder(PakWriter& writer, const std::string& folder, CompressMode mode,
               const std::vector<std::string>& storeExtensions, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_directory(st) && fs::is_empty(it->path(), ec)) {
            if (!writer.AddDirectory(fs::relative(it->path(), folder).generic_string(), error)) return false;
        } else if (fs::is_regular_file(st)) {
            files.push_back(it->path());
        }
    }
    if (ec) {
        if (error) *error = "cannot read folder " + folder + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::vector<u8> data;
        const std::string unread =
            TextFormats::ReadWholeFile(file.string(), Host::kLargestDiscFile, "a file of the disc", &data);
        if (!unread.empty()) {
            if (error) *error = file.string() + ": " + unread;
            return false;
        }
        std::string ext = LowerName(file.extension().string());
        bool compress = mode == CompressMode::COMPRESS_ALL;
        if (mode == CompressMode::AUTO && !data.empty() &&
            std::find(storeExtensions.begin(), storeExtensions.end(), ext) == storeExtensions.end()) {
            compress = Compress(data).size() < data.size();
        }
        if (!writer.AddFile(fs::relative(file, folder).generic_string(), data, compress, error)) return false;
    }
    return true;
}

}  // namespace PakPack
