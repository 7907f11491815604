#include "ConsoleSdk/NAND.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "ConsoleSdk/Host.h"

namespace {

const char kHomeDir[] = "/title/00010000/52555641/data";
const char kTempDir[] = "/tmp";
// The file in the storage folder whose lock says a game process has the folder: its name is longer than a storage
// path's names may be, so no storage call reaches it, and it is not counted as a stored file.
const char kFolderLock[] = "tavimo-in-use.lock";

struct OpenFile {
    std::string nandPath;
    uint8_t access;
    uint32_t position;
};

struct Injection {
    int32_t result;
    uint32_t skip;
};

const char* const kCallNames[Host::Nand::CALL_COUNT] = {"open",   "close",  "read", "write", "length",
                                                        "create", "delete", "move", "check"};

struct Storage {
    std::mutex mutex;
    bool rootChosen = false;
    std::string root;
    uint32_t blockLimit = 0xFFFFFFFFu;
    uint32_t fileLimit = 0xFFFFFFFFu;
    std::map<int32_t, OpenFile> files;
    int32_t nextHandle = 1;
    std::vector<Injection> injections[Host::Nand::CALL_COUNT];
    bool cutArmed = false;
    uint32_t callsBeforeCut = 0;
    bool powerCut = false;
    int32_t cutResult = NAND_RESULT_ACCESS;
    // The host file whose lock holds the folder for this process (TakeFolder), -1 when none is held.
    int folderLock = -1;
    // Kept only once a test has asked for it (ClearCallLog): a plain run records nothing.
    bool logging = false;
    std::vector<std::string> log;
    uint32_t callCount = 0;
};

Storage& TheStorage() {
    static Storage storage;
    return storage;
}

void MakeDirs(const std::string& hostPath) {
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        size_t next = hostPath.find('/', pos + 1);
        partial = hostPath.substr(0, next);
        if (!partial.empty()) ::mkdir(partial.c_str(), 0755);
        pos = next;
    }
}

// The console empties its temporary folder at every start.
void ClearTemp(Storage& s) {
    std::string tmp = s.root + kTempDir;
    if (DIR* d = ::opendir(tmp.c_str())) {
        std::vector<std::string> names;
        while (struct dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
        }
        ::closedir(d);
        for (const std::string& n : names) ::unlink((tmp + "/" + n).c_str());
    }
}

void LetGoOfFolder(Storage& s) {
    if (s.folderLock >= 0) ::close(s.folderLock);
    s.folderLock = -1;
}

void PrepareRoot(Storage& s) {
    bool firstUse = !s.rootChosen;
    if (firstUse) {
        s.root = Host::Setting("STORAGE", "nand");
        s.rootChosen = true;
    }
    MakeDirs(s.root + kHomeDir);
    MakeDirs(s.root + kTempDir);
    if (firstUse) ClearTemp(s);
}

// Checks a storage path and gives its host path; false for any path that is not a plain absolute path.
bool HostPath(Storage& s, const char* path, std::string& hostPath) {
    if (!path || path[0] != '/') return false;
    size_t length = std::strlen(path);
    if (length > NAND_MAX_PATH) return false;
    size_t start = 1;
    while (start <= length) {
        size_t end = start;
        while (end < length && path[end] != '/') ++end;
        size_t nameLength = end - start;
        if (nameLength == 0 && !(end == length && length == 1)) return false;
        if (nameLength > NAND_MAX_NAME) return false;
        if (nameLength == 1 && path[start] == '.') return false;
        if (nameLength == 2 && path[start] == '.' && path[start + 1] == '.') return false;
        start = end + 1;
    }
    PrepareRoot(s);
    hostPath = s.root + path;
    return true;
}

bool IsRegularFile(const std::string& hostPath) {
    struct stat st;
    return ::lstat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& hostPath) {
    struct stat st;
    return ::lstat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t BlocksOf(uint64_t size) { return static_cast<uint32_t>((size + NAND_FSBLOCK_SIZE - 1) / NAND_FSBLOCK_SIZE); }

void CountUsage(const std::string& dir, uint32_t& blocks, uint32_t& files, bool top = true) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (struct dirent* e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        if (top && !std::strcmp(e->d_name, kFolderLock)) continue;
        std::string child = dir + "/" + e->d_name;
        struct stat st;
        if (::lstat(child.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            CountUsage(child, blocks, files, false);
        } else if (S_ISREG(st.st_mode)) {
            blocks += BlocksOf(static_cast<uint64_t>(st.st_size));
            ++files;
        }
    }
    ::closedir(d);
}

uint64_t HostFileSize(const std::string& hostPath) {
    struct stat st;
    if (::lstat(hostPath.c_str(), &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

// Runs the bookkeeping every call shares: the log, the power cut and injected failures. Returns true with
// `result` set when the call must fail (or transfer short, see `shortCount`) instead of running.
bool Intercept(Storage& s, Host::Nand::Call call, const std::string& what, int32_t& result, int32_t* shortCount) {
    if (s.logging) s.log.push_back(std::string(kCallNames[call]) + " " + what);
    ++s.callCount;
    if (s.powerCut) {
        result = s.cutResult;
        return true;
    }
    if (s.cutArmed) {
        if (s.callsBeforeCut == 0) {
            s.powerCut = true;
            s.cutArmed = false;
            result = s.cutResult;
            return true;
        }
        --s.callsBeforeCut;
    }
    std::vector<Injection>& pending = s.injections[call];
    for (size_t i = 0; i < pending.size(); ++i) {
        if (pending[i].skip > 0) {
            --pending[i].skip;
            continue;
        }
        int32_t injected = pending[i].result;
        pending.erase(pending.begin() + static_cast<long>(i));
        if (injected >= 0 && shortCount) {
            *shortCount = injected;
            return false;
        }
        result = injected;
        return true;
    }
    return false;
}

std::string FileWhat(Storage& s, NANDFileInfo* info) {
    if (!info) return "?";
    auto it = s.files.find(info->handle);
    return it == s.files.end() ? "?" : it->second.nandPath;
}

// A host call on the storage's folder failed (a folder the user may not write, a full disc, a file changed
// behind the program's back): the console's call fails as storage that fails does, and the host's reason is
// said with the file's console and host names, since the console's own message names neither.
int32_t HostFailed(const char* what, const std::string& nandPath, const std::string& hostPath, int error) {
    std::fprintf(stderr, "storage: could not %s \"%s\" on the host (%s: %s)\n", what, nandPath.c_str(),
                 hostPath.c_str(), std::strerror(error));
    return NAND_RESULT_UNKNOWN;
}

int32_t HostFailed(const char* what, const std::string& nandPath, const std::string& hostPath) {
    return HostFailed(what, nandPath, hostPath, errno);
}

// Writes the whole buffer at `position` of the open host file, or nothing: the console's storage writes all it
// is given or fails, so a write the host cuts short (a file-size limit, a disk nearly full) is a failed write,
// after which the file has its old length again (`oldSize`). Returns 0, or the host's reason (an errno value).
// A write past the process's file-size limit raises SIGXFSZ, which would end the program unsaid: it is held back
// in this thread for the write and taken away after it, so the write fails with EFBIG instead.
int WriteWhole(int fd, const uint8_t* bytes, uint32_t length, uint32_t position, uint64_t oldSize) {
    sigset_t fileSize, before;
    sigemptyset(&fileSize);
    sigaddset(&fileSize, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &fileSize, &before);
    int error = 0;
    uint32_t done = 0;
    while (done < length) {
        const ssize_t put = ::pwrite(fd, bytes + done, length - done, static_cast<off_t>(position) + done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            error = put < 0 ? errno : EIO;  // (a regular file's write moves at least a byte or fails)
            break;
        }
        done += static_cast<uint32_t>(put);
    }
    if (error != 0 && static_cast<uint64_t>(position) + done > oldSize) {
        // Should this fail too, the write's own failure is the one said.
        [[maybe_unused]] const int truncated = ::ftruncate(fd, static_cast<off_t>(oldSize));
    }
    sigset_t pending;
    if (!sigismember(&before, SIGXFSZ) && sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ)) {
        const struct timespec none = {0, 0};
        sigtimedwait(&fileSize, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return error;
}

}  // namespace

extern "C" {

int32_t NANDGetHomeDir(char* path) {
    if (!path) return NAND_RESULT_INVALID;
    std::memcpy(path, kHomeDir, sizeof(kHomeDir));
    return NAND_RESULT_OK;
}

int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t access) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    int32_t result = NAND_RESULT_OK;
    if (Intercept(s, Host::Nand::CALL_OPEN, path ? path : "?", result, nullptr)) return result;
    std::string hostPath;
    if (!info || !HostPath(s, path, hostPath) || access < NAND_ACCESS_READ || access > NAND_ACCESS_RW) {
        return NAND_RESULT_INVALID;
    }
    if (IsDirectory(hostPath)) return NAND_RESULT_INVALID;
    if (!IsRegularFile(hostPath)) return NAND_RESULT_NOEXISTS;
    int32_t handle = s.nextHandle++;
    s.files[handle] = OpenFile{path, access, 0};
    info->handle = handle;
    info->access = access;
    return NAND_RESULT_OK;
}

int32_t NANDClose(NANDFileInfo* info) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    int32_t result = NAND_RESULT_OK;
    std::string what = FileWhat(s, info);
    if (Intercept(s, Host::Nand::CALL_CLOSE, what, result, nullptr)) return result;
    if (!info || s.files.erase(info->handle) == 0) return NAND_RESULT_INVALID;
    info->handle = 0;
    return NAND_RESULT_OK;
}

int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    int32_t result = NAND_RESULT_OK;
    int32_t shortCount = -1;
    if (Intercept(s, Host::Nand::CALL_READ, FileWhat(s, info), result, &shortCount)) return result;
    if (!info) return NAND_RESULT_INVALID;
    auto it = s.files.find(info->handle);
    if (it == s.files.end() || !buffer) return NAND_RESULT_INVALID;
    if (!(it->second.access & NAND_ACCESS_READ)) return NAND_RESULT_ACCESS;
    std::string hostPath;
    HostPath(s, it->second.nandPath.c_str(), hostPath);
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return HostFailed("read", it->second.nandPath, hostPath);
    if (shortCount >= 0 && static_cast<uint32_t>(shortCount) < length) length = static_cast<uint32_t>(shortCount);
    ssize_t got = ::pread(fd, buffer, length, it->second.position);
    ::close(fd);
    if (got < 0) return HostFailed("read", it->second.nandPath, hostPath);
    it->second.position += static_cast<uint32_t>(got);
    return static_cast<int32_t>(got);
}

int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    int32_t result = NAND_RESULT_OK;
    int32_t shortCount = -1;
    if (Intercept(s, Host::Nand::CALL_WRITE, FileWhat(s, info), result, &shortCount)) return result;
    if (!info) return NAND_RESULT_INVALID;
    auto it = s.files.find(info->handle);
    if (it == s.files.end() || !buffer) return NAND_RESULT_INVALID;
    if (!(it->second.access & NAND_ACCESS_WRITE)) return NAND_RESULT_ACCESS;
    std::string hostPath;
    HostPath(s, it->second.nandPath.c_str(), hostPath);
    if (shortCount >= 0 && static_cast<uint32_t>(shortCount) < length) length = static_cast<uint32_t>(shortCount);
    uint64_t oldSize = HostFileSize(hostPath);
    uint64_t end = static_cast<uint64_t>(it->second.position) + length;
    if (end > oldSize) {
        uint32_t blocks = 0, files = 0;
        CountUsage(s.root, blocks, files);
        uint64_t newBlocks = static_cast<uint64_t>(blocks) - BlocksOf(oldSize) + BlocksOf(end);
        if (newBlocks > s.blockLimit) return NAND_RESULT_MAXBLOCKS;
    }
    int fd = ::open(hostPath.c_str(), O_WRONLY | O_NOFOLLOW);
    if (fd < 0) return HostFailed("write", it->second.nandPath, hostPath);
    const int error = WriteWhole(fd, static_cast<const uint8_t*>(buffer), length, it->second.position, oldSize);
    ::close(fd);
    if (error != 0) return HostFailed("write", it->second.nandPath, hostPath, error);
    it->second.position += length;
    return static_cast<int32_t>(length);
}

int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    int32_t result = NAND_RESULT_OK;
    if (Intercept(s, Host::Nand::CALL_GET_LENGTH, FileWhat(s, info), result, nullptr)) return result;
    if (!info || !length) return NAND_RESULT_INVALID;
    auto it = s.files.find(info->handle);
    if (it == s.files.end()) return NAND_RESULT_INVALID;
    std::string hostPath;
    HostPath(s, it->second.nandPath.c_str(), hostPath);
    *length = static_cast<uint32_t>(HostFileSize(hostPath));
    return NAND_RESULT_OK;
}

int32_t NANDCreate(const char* path, uint8_t permission, uint8_t) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    int32_t result = NAND_RESULT_OK;
    if (Intercept(s, Host::Nand::CALL_CREATE, path ? path : "?", result, nullptr)) return result;
    std::string hostPath;
    if (!HostPath(s, path, hostPath) || std::strcmp(path, "/") == 0) return NAND_RESULT_INVALID;
    if (!(permission & NAND_PERM_OWNER_MASK)) return NAND_RESULT_INVALID;
    std::string parent = hostPath.substr(0, hostPath.rfind('/'));
    if (!IsDirectory(parent)) return NAND_RESULT_NOEXISTS;
    struct stat st;
    if (::lstat(hostPath.c_str(), &st) == 0) return NAND_RESULT_EXISTS;
    uint32_t blocks = 0, files = 0;
    CountUsage(s.root, blocks, files);
    if (files + 1 > s.fileLimit) return NAND_RESULT_MAXFILES;
    int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    if (fd < 0) return HostFailed("create", path, hostPath);
    ::close(fd);
    return NAND_RESULT_OK;
}

int32_t NANDDelete(const char* path) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    int32_t result = NAND_RESULT_OK;
    if (Intercept(s, Host::Nand::CALL_DELETE, path ? path : "?", result, nullptr)) return result;
    std::string hostPath;
    if (!HostPath(s, path, hostPath)) return NAND_RESULT_INVALID;
    if (!IsRegularFile(hostPath)) return IsDirectory(hostPath) ? NAND_RESULT_INVALID : NAND_RESULT_NOEXISTS;
    for (const auto& f : s.files) {
        if (f.second.nandPath == path) return NAND_RESULT_BUSY;
    }
    if (::unlink(hostPath.c_str()) != 0) return HostFailed("delete", path, hostPath);
    return NAND_RESULT_OK;
}

int32_t NANDMove(const char* path, const char* destinationDir) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    int32_t result = NAND_RESULT_OK;
    std::string what = std::string(path ? path : "?") + " " + (destinationDir ? destinationDir : "?");
    if (Intercept(s, Host::Nand::CALL_MOVE, what, result, nullptr)) return result;
    std::string from, toDir;
    if (!HostPath(s, path, from) || !HostPath(s, destinationDir, toDir)) return NAND_RESULT_INVALID;
    if (!IsRegularFile(from)) return NAND_RESULT_NOEXISTS;
    if (!IsDirectory(toDir)) return NAND_RESULT_NOEXISTS;
    std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
    std::string destination = std::string(destinationDir) + (std::strcmp(destinationDir, "/") ? "/" : "") + name;
    std::string to;
    if (!HostPath(s, destination.c_str(), to)) return NAND_RESULT_INVALID;
    if (IsDirectory(to)) return NAND_RESULT_INVALID;
    for (const auto& f : s.files) {
        if (f.second.nandPath == path || f.second.nandPath == destination) return NAND_RESULT_BUSY;
    }
    // rename() replaces the destination in one step, as the console's move does.
    if (::rename(from.c_str(), to.c_str()) != 0) return HostFailed("move", std::string(path) + "\" to \"" + destination, from);
    return NAND_RESULT_OK;
}

int32_t NANDCheck(uint32_t blocks, uint32_t inodes, uint32_t* answer) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    int32_t result = NAND_RESULT_OK;
    if (Intercept(s, Host::Nand::CALL_CHECK, "", result, nullptr)) return result;
    if (!answer) return NAND_RESULT_INVALID;
    PrepareRoot(s);
    uint32_t usedBlocks = 0, usedFiles = 0;
    CountUsage(s.root, usedBlocks, usedFiles);
    *answer = 0;
    if (static_cast<uint64_t>(usedBlocks) + blocks > s.blockLimit) *answer |= NAND_CHECK_HOME_NO_SPACE;
    if (static_cast<uint64_t>(usedFiles) + inodes > s.fileLimit) *answer |= NAND_CHECK_HOME_NO_INODES;
    return NAND_RESULT_OK;
}

}  // extern "C"

namespace Host {
namespace Nand {

const char* HomeDir() { return kHomeDir; }
const char* TempDir() { return kTempDir; }

bool TakeFolder(std::string* error) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    const std::string root = s.rootChosen ? s.root : Host::Setting("STORAGE", "nand");
    if (s.folderLock < 0) {
        MakeDirs(root);
        const std::string path = root + "/" + kFolderLock;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        // A folder the host lets no one write holds no saves to lose: its writes fail as they come, on the
        // storage's fatal screen, as without the lock.
        if (fd < 0) return true;
        // A lock of the process, which the kernel lets go when the process ends however it ends: a file left by a
        // process that was killed holds no lock. The lock's holder, asked of the kernel, is named when refused.
        for (;;) {
            struct flock whole = {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            if (::fcntl(fd, F_SETLK, &whole) == 0) break;
            const int refused = errno;
            if (refused == EINTR) continue;
            if (refused != EACCES && refused != EAGAIN) {
                ::close(fd);
                return true;  // a host whose file system has no locks: as without the lock
            }
            struct flock holder = {};
            holder.l_type = F_WRLCK;
            holder.l_whence = SEEK_SET;
            if (::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type == F_UNLCK) continue;  // let go meanwhile
            *error = "the folder " + root + " is in use by " +
                     (holder.l_pid > 0 ? "process " + std::to_string(holder.l_pid) + ", " : std::string()) +
                     "another run of the game: a second run on it would write over that run's saves";
            ::close(fd);
            return false;
        }
        s.folderLock = fd;
    }
    PrepareRoot(s);
    return true;
}

void SetRoot(const std::string& folder) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    LetGoOfFolder(s);
    s.root = folder;
    s.rootChosen = true;
    s.blockLimit = 0xFFFFFFFFu;
    s.fileLimit = 0xFFFFFFFFu;
    s.files.clear();
    for (auto& list : s.injections) list.clear();
    s.cutArmed = false;
    s.powerCut = false;
    s.log.clear();
    s.logging = false;
    s.callCount = 0;
    PrepareRoot(s);
}

std::string Root() {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    PrepareRoot(s);
    return s.root;
}

void SetBlockLimit(uint32_t blocks) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.blockLimit = blocks;
}

void SetFileLimit(uint32_t files) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fileLimit = files;
}

uint32_t UsedBlocks() {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    PrepareRoot(s);
    uint32_t blocks = 0, files = 0;
    CountUsage(s.root, blocks, files);
    return blocks;
}

uint32_t UsedFiles() {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    PrepareRoot(s);
    uint32_t blocks = 0, files = 0;
    CountUsage(s.root, blocks, files);
    return files;
}

void FailCall(Call call, int32_t result, uint32_t skip) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (call < 0 || call >= CALL_COUNT) return;
    s.injections[call].push_back(Injection{result, skip});
}

void CutPowerAfter(uint32_t calls, int32_t result) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.cutArmed = true;
    s.callsBeforeCut = calls;
    s.cutResult = result;
}

bool PowerIsCut() {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.powerCut;
}

void Restart() {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.powerCut = false;
    s.cutArmed = false;
    s.files.clear();
    for (auto& list : s.injections) list.clear();
    PrepareRoot(s);
    ClearTemp(s);
}

std::vector<std::string> CallLog() {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.log;
}

void ClearCallLog() {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.logging = true;
    s.log.clear();
}

uint32_t CallCount() {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.callCount;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& contents) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string hostPath;
    if (!HostPath(s, path.c_str(), hostPath) || !IsRegularFile(hostPath)) return false;
    std::FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f) return false;
    contents.clear();
    uint8_t chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0) contents.insert(contents.end(), chunk, chunk + got);
    std::fclose(f);
    return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& contents) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string hostPath;
    if (!HostPath(s, path.c_str(), hostPath)) return false;
    std::FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (!f) return false;
    bool ok = contents.empty() || std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
    return std::fclose(f) == 0 && ok;
}

bool FileExists(const std::string& path) {
    Storage& s = TheStorage();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string hostPath;
    return HostPath(s, path.c_str(), hostPath) && IsRegularFile(hostPath);
}

}  // namespace Nand
}  // namespace Host
