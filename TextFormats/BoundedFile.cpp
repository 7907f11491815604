#include "TextFormats/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace TextFormats {

namespace {

// Closes a descriptor when it goes.
struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

std::string SizeOfBound(uint64_t bound) {
    const uint64_t mib = 1024 * 1024;
    if (bound % mib == 0) return std::to_string(bound / mib) + " MiB";
    if (bound % 1024 == 0) return std::to_string(bound / 1024) + " KiB";
    return std::to_string(bound) + " bytes";
}

// The read of both kinds of whole file.
template <typename Bytes>
FileFault ReadInto(const std::string& path, uint64_t bound, Bytes* out, uint64_t* size) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) return FileFault::kCannotRead;
    struct stat info;
    if (::fstat(file.fd, &info) != 0 || S_ISDIR(info.st_mode)) return FileFault::kCannotRead;
    const bool toldSize = S_ISREG(info.st_mode);
    if (toldSize && static_cast<uint64_t>(info.st_size) > bound) {
        if (size != nullptr) *size = static_cast<uint64_t>(info.st_size);
        return FileFault::kTooLarge;
    }
    Bytes data;
    if (toldSize) data.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileFault::kCannotRead;
        if (n == 0) break;
        data.insert(data.end(), buffer, buffer + n);
        // A file that grows while it is read, or tells no size, stops one read beyond the bound.
        if (data.size() > bound) {
            if (size != nullptr) *size = 0;
            return FileFault::kTooLarge;
        }
    }
    out->swap(data);
    return FileFault::kNone;
}

// Why a read did not happen, or nothing.
std::string Reason(FileFault fault, uint64_t size, uint64_t bound, const std::string& kind) {
    switch (fault) {
        case FileFault::kNone:
            return std::string();
        case FileFault::kTooLarge:
            return TooLargeRefusal(size, bound, kind);
        case FileFault::kCannotRead:
            break;
    }
    return kCannotBeRead;
}

}  // namespace

FileFault ReadBoundedFile(const std::string& path, uint64_t bound, std::string* text, uint64_t* size) {
    return ReadInto(path, bound, text, size);
}

FileFault ReadBoundedFile(const std::string& path, uint64_t bound, std::vector<uint8_t>* bytes, uint64_t* size) {
    return ReadInto(path, bound, bytes, size);
}

const char* const kCannotBeRead = "cannot be read";

std::string ReadTextFile(const std::string& path, uint64_t bound, const std::string& kind, std::string* text) {
    uint64_t size = 0;
    const FileFault fault = ReadBoundedFile(path, bound, text, &size);
    return Reason(fault, size, bound, kind);
}

std::string ReadWholeFile(const std::string& path, uint64_t bound, const std::string& kind,
                          std::vector<uint8_t>* bytes) {
    uint64_t size = 0;
    const FileFault fault = ReadBoundedFile(path, bound, bytes, &size);
    return Reason(fault, size, bound, kind);
}

std::string TooLargeRefusal(uint64_t size, uint64_t bound, const std::string& kind) {
    const std::string beyond = "beyond the " + SizeOfBound(bound) + " " + kind + " may be";
    return size > 0 ? "is " + std::to_string(size) + " bytes, " + beyond : "is " + beyond;
}

}  // namespace TextFormats
