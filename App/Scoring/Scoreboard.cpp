#include "App/Scoring/Scoreboard.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "App/Main/Globals.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/File/IWriteableFile.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"
#include "Core/CrossPlat/Timer/ITimer.h"
#include "Core/CrossPlat/Util/StringFunc.h"

namespace Score {

const u32 kStorageWaitLimit = 500;
const double kStorageWaitSeconds = 0.01;

namespace {

using QZCore::File::IFile;
using QZCore::File::IWriteableFile;
using QZCore::File::IWriteableFileSystem;
using QZCore::Graphics::IBitmap;

const u32 kImageFileRoom = 12;
const u32 kNameRoom = 16;
const u32 kScoreOffset = 28;
const int kPhotoSize = 128;
const u32 kFailureRetries = 3;

void PutU32(u8* out, u32 value) {
    out[0] = static_cast<u8>(value >> 24);
    out[1] = static_cast<u8>(value >> 16);
    out[2] = static_cast<u8>(value >> 8);
    out[3] = static_cast<u8>(value);
}

u32 GetU32(const u8* in) {
    return (static_cast<u32>(in[0]) << 24) | (static_cast<u32>(in[1]) << 16) | (static_cast<u32>(in[2]) << 8) |
           static_cast<u32>(in[3]);
}

// A text field: up to the first NUL or the field's end.
std::string GetText(const u8* in, u32 room) {
    u32 length = 0;
    while (length < room && in[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(in), length);
}

// The text and its NUL, at most `room` bytes.
void PutText(IWriteableFile& file, const std::string& text, u32 room, u64 position) {
    std::vector<u8> bytes(text.begin(), text.end());
    bytes.push_back(0);
    if (bytes.size() > room) bytes.resize(room);
    file.Write(bytes.data(), static_cast<u32>(bytes.size()), position);
}

// The entries of every table file, by file name; touched on the main thread only.
std::map<std::string, std::vector<Scoreboard::Entry>>& TableLists() {
    static std::map<std::string, std::vector<Scoreboard::Entry>> lists;
    return lists;
}

std::vector<GlobalStats::Entry>& StatsList() {
    static std::vector<GlobalStats::Entry> list;
    return list;
}

QZCore::Thread::IScheduler& Scheduler() { return *Globals::App()->GetThreadScheduler(); }

// A failed open's decision, asked of the owner while it exists; the answer 0 (give up) once it is gone.
template <typename OwnerT>
int AskOwner(OwnerT& owner, IWriteableFileSystem::Failure failure) {
    QZCore::Thread::ScopedLock lock(owner.mutex);
    return owner.object != nullptr ? owner.object->HandleAccessFailure(failure) : 0;
}

// Reads a whole file of the container, as both loaders do. False when nothing was read: the container was
// aborted or never became ready, access was switched off, the load was given up or aborted.
template <typename OwnerT>
bool ReadContainerFile(IWriteableFileSystem& files, const std::string& name, OwnerT& owner,
                       const std::atomic<bool>& aborted, std::vector<u8>& bytes) {
    files.Reset(static_cast<IWriteableFileSystem::Mode>(1));
    for (u32 attempt = 0; attempt <= kFailureRetries; ++attempt) {
        IWriteableFileSystem::Failure failure = IWriteableFileSystem::FailureNone;
        bool ready = false;
        for (u32 wait = 0; !aborted; ++wait) {
            if (files.IsReady(&failure)) {
                ready = true;
                break;
            }
            if (files.Aborted() || wait >= kStorageWaitLimit) break;
            Globals::App()->GetTimer()->Sleep(kStorageWaitSeconds);
        }
        if (!ready) return false;
        IFile* file = files.OpenFile(name, false);
        if (file == nullptr) {
            switch (AskOwner(owner, failure)) {
                case 1:
                    files.Reset(static_cast<IWriteableFileSystem::Mode>(3));
                    continue;
                case 3:
                    files.Reset(static_cast<IWriteableFileSystem::Mode>(2));
                    continue;
                case 2:
                    Scoreboard::EnableAccess(false);
                    return false;
                default:
                    return false;
            }
        }
        const u64 length = file->GetLength();
        bytes.assign(static_cast<size_t>(length), 0);
        const u32 read = length > 0 ? file->Read(bytes.data(), static_cast<u32>(length), 0) : 0;
        bytes.resize(read);
        files.CloseFile(file);
        return true;
    }
    return false;
}

// Whether the container is on storage now.
bool IsReady(IWriteableFileSystem& files) {
    IWriteableFileSystem::Failure failure = IWriteableFileSystem::FailureNone;
    return files.IsReady(&failure);
}

// The bitmap's pixels as raw rows, `width x bytes per pixel` each: written to or read from the file.
bool CopyRows(IBitmap& bitmap, QZCore::Graphics::LockMode mode, const std::function<bool(u8*, u32, u64)>& rows) {
    if (!bitmap.Lock(mode)) return false;
    const QZCore::Graphics::BitmapLockData data = bitmap.GetLockData();
    bool ok = data.scan0 != nullptr;
    const u32 rowBytes = data.width * data.bpp;
    if (ok && data.pitch == rowBytes) {
        ok = rows(data.scan0, rowBytes * data.height, 0);
    } else {
        for (u32 y = 0; ok && y < data.height; ++y) {
            ok = rows(data.scan0 + static_cast<size_t>(y) * data.pitch, rowBytes, static_cast<u64>(y) * rowBytes);
        }
    }
    bitmap.Unlock();
    return ok;
}

}  // namespace

bool Scoreboard::accessEnabled_ = true;

struct Scoreboard::Owner {
    explicit Owner(Scoreboard* table) : mutex(Scheduler(), "Scoreboard"), object(table) {}
    QZCore::Thread::Mutex mutex;
    Scoreboard* object;  // null once the table is gone
};

class Scoreboard::LoaderTask : public QZCore::Thread::ITask {
public:
    LoaderTask(IWriteableFileSystem& files, const std::string& name, std::shared_ptr<Owner> owner)
        : ITask("Scoreboard::LoaderTask"), files_(files), name_(name), owner_(owner), aborted_(false), read_(false) {}
    void Execute() override {
        std::vector<u8> bytes;
        if (!ReadContainerFile(files_, name_, *owner_, aborted_, bytes)) return;
        ParseTable(bytes.data(), bytes.size(), entries_);
        read_ = true;
    }
    void Abort() override { aborted_ = true; }
    // Once finished: whether the file was read, and its entries.
    bool WasRead() const { return read_; }
    const std::vector<Entry>& GetEntries() const { return entries_; }

private:
    IWriteableFileSystem& files_;
    std::string name_;
    std::shared_ptr<Owner> owner_;
    std::atomic<bool> aborted_;
    bool read_;
    std::vector<Entry> entries_;
};

class Scoreboard::SaveTask : public QZCore::Thread::ITask {
public:
    SaveTask(IWriteableFileSystem& files, const std::string& name, const std::vector<Entry>& entries)
        : ITask("Scoreboard::SaveTask"), files_(files), name_(name), entries_(entries) {}
    void Execute() override {
        if (!files_.CreateFile(name_, true)) return;
        IWriteableFile* file = files_.OpenWriteableFile(name_, true);
        if (file == nullptr) return;
        WriteTable(*file, entries_);
        files_.CloseFile(file);
    }

private:
    IWriteableFileSystem& files_;
    std::string name_;
    std::vector<Entry> entries_;  // a copy: the table may change while this runs
};

class Scoreboard::SaveImageTask : public QZCore::Thread::ITask {
public:
    // `name` is the photo's whole file name, made on the main thread.
    SaveImageTask(IWriteableFileSystem& files, const std::string& name, IBitmap* bitmap)
        : ITask("Scoreboard::SaveImageTask"), files_(files), name_(name), bitmap_(bitmap) {}
    void Execute() override {
        if (!files_.CreateFile(name_, false)) return;
        IWriteableFile* file = files_.OpenWriteableFile(name_, false);
        if (file == nullptr) return;
        CopyRows(*bitmap_, QZCore::Graphics::LockMode_ReadOnly,
                 [file](u8* rows, u32 length, u64 position) { return file->Write(rows, length, position) == length; });
        files_.CloseFile(file);
    }

private:
    IWriteableFileSystem& files_;
    std::string name_;
    IBitmap* bitmap_;
};

class Scoreboard::LoadImageTask : public QZCore::Thread::ITask {
public:
    LoadImageTask(IWriteableFileSystem& files, const std::string& name, IBitmap* bitmap, std::shared_ptr<Owner> owner)
        : ITask("Scoreboard::LoadImageTask"),
          deleteAfterExecution_(false),
          executed_(false),
          files_(files),
          name_(name),
          bitmap_(bitmap),
          owner_(owner) {}
    void Execute() override {
        IFile* file = files_.OpenFile(name_, false);
        if (file != nullptr) {
            CopyRows(*bitmap_, QZCore::Graphics::LockMode_WriteNew, [file](u8* rows, u32 length, u64 position) {
                return file->Read(rows, length, position) == length;
            });
            files_.CloseFile(file);
        }
        // The table may have gone meanwhile: then the bitmap is this task's to destroy.
        QZCore::Thread::ScopedLock lock(owner_->mutex);
        executed_ = true;
        if (deleteAfterExecution_) Globals::App()->GetGraphics()->DestroyBitmap(bitmap_);
    }

    bool deleteAfterExecution_;  // under the owner's mutex
    bool executed_;              // under the owner's mutex

private:
    IWriteableFileSystem& files_;
    std::string name_;
    IBitmap* bitmap_;
    std::shared_ptr<Owner> owner_;
};

Scoreboard::Scoreboard(const std::string& songID, ScoreboardCategory category, unsigned long trackUID)
    : refused_(trackUID >= kTrackIds),
      lastLoadTask_(nullptr),
      runner_(nullptr),
      operation_(OP_NONE),
      loadingFileSystem_(nullptr),
      pendingSave_(nullptr),
      cache_(nullptr),
      jobMutex_(Scheduler(), "ScoreboardImageLoader"),
      owner_(std::make_shared<Owner>(this)) {
    filename_ = "scoreboards/";
    if (category == ScoreboardCategory_Short) filename_ += "short/";
    if (category == ScoreboardCategory_Long) filename_ += "long/";
    filename_ += songID;
}

Scoreboard::~Scoreboard() {
    QZCore::Graphics::IGraphics* graphics = Globals::App()->GetGraphics();
    {
        QZCore::Thread::ScopedLock lock(owner_->mutex);
        owner_->object = nullptr;
        if (operation_ == OP_PHOTO && lastLoadTask_ != nullptr && !lastLoadTask_->executed_) {
            // The running photo load still writes into the cache: it destroys it when done.
            lastLoadTask_->deleteAfterExecution_ = true;
            cache_ = nullptr;
        }
    }
    delete runner_;
    runner_ = nullptr;
    if (cache_ != nullptr) graphics->DestroyBitmap(cache_);
    for (Photo& photo : images_) graphics->DestroyBitmap(photo.bitmap);
}

std::vector<Scoreboard::Entry>& Scoreboard::List() const {
    if (refused_) {
        static std::vector<Entry> none;
        none.clear();
        return none;
    }
    return TableLists()[filename_];
}

const std::vector<Scoreboard::Entry>& Scoreboard::GetEntries() const { return List(); }

void Scoreboard::EnableAccess(bool enabled) { accessEnabled_ = enabled; }

bool Scoreboard::IsAccessEnabled() { return accessEnabled_; }

void Scoreboard::ForgetEntries() {
    TableLists().clear();
    std::vector<GlobalStats::Entry>().swap(StatsList());
}

int Scoreboard::HandleAccessFailure(IWriteableFileSystem::Failure) { return 0; }

void Scoreboard::Load(IWriteableFileSystem& files) {
    if (refused_ || !accessEnabled_ || runner_ != nullptr) return;
    loadingFileSystem_ = &files;
    runner_ = new QZCore::Thread::TaskRunner(new LoaderTask(files, filename_, owner_), Globals::SaveGameQueue());
    operation_ = OP_LOAD;
}

void Scoreboard::Save(IWriteableFileSystem& files) {
    if (refused_ || !accessEnabled_) return;
    if (runner_ != nullptr || !IsReady(files)) {
        // Kept until the running operation is over and the container is on storage.
        pendingSave_ = &files;
        return;
    }
    StartSave(files);
}

void Scoreboard::StartSave(IWriteableFileSystem& files) {
    pendingSave_ = nullptr;
    runner_ = new QZCore::Thread::TaskRunner(new SaveTask(files, filename_, List()), Globals::SaveGameQueue());
    operation_ = OP_SAVE;
}

bool Scoreboard::OperationComplete() {
    if (runner_ != nullptr) {
        if (!runner_->IsFinished()) return false;
        if (operation_ == OP_LOAD) {
            const LoaderTask* task = static_cast<const LoaderTask*>(runner_->GetTask());
            if (task->WasRead()) List() = task->GetEntries();
        }
        delete runner_;
        runner_ = nullptr;
        operation_ = OP_NONE;
        lastLoadTask_ = nullptr;
    }
    if (pendingSave_ != nullptr) {
        IWriteableFileSystem& files = *pendingSave_;
        if (!accessEnabled_ || files.Aborted()) {
            pendingSave_ = nullptr;
            return true;
        }
        if (!IsReady(files)) return false;
        StartSave(files);
        return false;
    }
    return true;
}

u32 Scoreboard::AddEntry(const Entry& entry, IWriteableFileSystem* fileSystem, IBitmap* image) {
    if (refused_) return kEntries;
    std::vector<Entry>& list = List();
    size_t position = 0;
    while (position < list.size() && list[position].score > entry.score) ++position;
    list.insert(list.begin() + static_cast<long>(position), entry);
    if (list.size() > kEntries) list.resize(kEntries);
    if (position >= kEntries) return kEntries;
    if (image != nullptr && fileSystem != nullptr && accessEnabled_) {
        // The photo's name is made here, so the task never touches the list.
        std::string name = filename_ + "_images/";
        if (fileSystem->DirectoryExists(filename_ + "_images")) {
            std::list<QZCore::File::DirEntry> listing;
            fileSystem->ReadDirectory(filename_ + "_images", listing);
            for (u32 n = 0;; ++n) {
                char candidate[16];
                std::snprintf(candidate, sizeof(candidate), "%u.bmp", n);
                bool taken = false;
                for (const QZCore::File::DirEntry& e : listing) {
                    const size_t slash = e.name.find_last_of('/');
                    const std::string leaf = slash == std::string::npos ? e.name : e.name.substr(slash + 1);
                    taken =
                        taken || (leaf.size() == std::strlen(candidate) &&
                                  QZCore::Util::CStrCompareCi(leaf.c_str(), candidate, static_cast<s32>(leaf.size())));
                }
                if (!taken) {
                    name += candidate;
                    break;
                }
            }
        } else {
            name += "0.bmp";
        }
        list[position].imageFile = name;
        QZCore::Thread::ITask* task = new SaveImageTask(*fileSystem, name, image);
        Globals::SaveGameQueue()->Insert(*task);
        Globals::SaveGameQueue()->DeleteAfterExecution(task);
    }
    return static_cast<u32>(position);
}

IBitmap* Scoreboard::NewPhotoBitmap() {
    IBitmap* bitmap = Globals::App()->GetGraphics()->CreateBitmap(
        kPhotoSize, kPhotoSize, QZCore::Graphics::PIXELFORMAT_R8G8B8A8, QZCore::Graphics::MEMORYLOCATION_DEFAULT);
    return bitmap;
}

IBitmap* Scoreboard::GetAvatarBitmap(unsigned int index) {
    QZCore::Thread::ScopedLock lock(jobMutex_);
    const QZCore::Graphics::Colour clear(0, 0, 0, 0);
    if (cache_ == nullptr) {
        cache_ = NewPhotoBitmap();
        if (cache_ != nullptr) cache_->Clear(clear);
    }
    IBitmap* bitmap = nullptr;
    for (Photo& photo : images_) {
        if (!photo.inUse) {
            photo.inUse = true;
            bitmap = photo.bitmap;
            break;
        }
    }
    if (bitmap == nullptr) {
        bitmap = NewPhotoBitmap();
        if (bitmap == nullptr) return nullptr;
        bitmap->SetRGBAOrdering(QZCore::Graphics::ORDERING_ARGB);
        bitmap->Clear(clear);
        images_.push_back(Photo{bitmap, true});
    }
    jobs_.push_back(Job{index, bitmap});
    return bitmap;
}

void Scoreboard::RemoveBitmap(IBitmap* bitmap) {
    QZCore::Thread::ScopedLock lock(jobMutex_);
    for (Photo& photo : images_) {
        if (photo.bitmap == bitmap) photo.inUse = false;
    }
    for (Job& job : jobs_) {
        if (job.bitmap == bitmap) job.bitmap = nullptr;
    }
}

IBitmap* Scoreboard::Update() {
    if (!accessEnabled_) return nullptr;
    IBitmap* result = nullptr;
    if (runner_ != nullptr && operation_ == OP_PHOTO && runner_->IsFinished()) {
        delete runner_;
        runner_ = nullptr;
        operation_ = OP_NONE;
        lastLoadTask_ = nullptr;
        QZCore::Thread::ScopedLock lock(jobMutex_);
        if (!jobs_.empty()) {
            const Job job = jobs_.front();
            jobs_.pop_front();
            if (job.bitmap != nullptr && cache_ != nullptr) {
                std::vector<u8> pixels;
                CopyRows(*cache_, QZCore::Graphics::LockMode_ReadOnly, [&pixels](u8* rows, u32 length, u64 position) {
                    if (pixels.size() < position + length) pixels.resize(static_cast<size_t>(position + length));
                    std::memcpy(pixels.data() + position, rows, length);
                    return true;
                });
                CopyRows(*job.bitmap, QZCore::Graphics::LockMode_WriteNew,
                         [&pixels](u8* rows, u32 length, u64 position) {
                             if (pixels.size() < position + length) return false;
                             std::memcpy(rows, pixels.data() + position, length);
                             return true;
                         });
                result = job.bitmap;
            }
        }
    }
    if (runner_ == nullptr && loadingFileSystem_ != nullptr && cache_ != nullptr) {
        QZCore::Thread::ScopedLock lock(jobMutex_);
        const std::vector<Entry>& list = List();
        while (!jobs_.empty()) {
            const Job& job = jobs_.front();
            if (job.bitmap == nullptr || job.index >= list.size() || list[job.index].imageFile.empty()) {
                jobs_.pop_front();
                continue;
            }
            lastLoadTask_ = new LoadImageTask(*loadingFileSystem_, list[job.index].imageFile, cache_, owner_);
            runner_ = new QZCore::Thread::TaskRunner(lastLoadTask_, Globals::SaveGameQueue());
            operation_ = OP_PHOTO;
            break;
        }
    }
    return result;
}

void Scoreboard::ParseTable(const u8* data, u64 length, std::vector<Entry>& entries) {
    entries.clear();
    for (u64 offset = 0; offset + kRecordSize <= length; offset += kRecordSize) {
        const u8* record = data + offset;
        Entry entry;
        entry.imageFile = GetText(record, kImageFileRoom);
        entry.name = GetText(record + kImageFileRoom, kNameRoom);
        entry.score = static_cast<s32>(GetU32(record + kScoreOffset));
        entries.push_back(entry);
    }
}

void Scoreboard::WriteTable(IWriteableFile& file, const std::vector<Entry>& entries) {
    for (size_t i = 0; i < entries.size() && i < kEntries; ++i) {
        const u64 record = static_cast<u64>(i) * kRecordSize;
        PutText(file, entries[i].imageFile, kImageFileRoom, record);
        PutText(file, entries[i].name, kNameRoom, record + kImageFileRoom);
        u8 score[4];
        PutU32(score, static_cast<u32>(entries[i].score));
        file.Write(score, 4, record + kScoreOffset);
    }
}

struct GlobalStats::Owner {
    explicit Owner(GlobalStats* stats) : mutex(Scheduler(), "GlobalStats"), object(stats) {}
    QZCore::Thread::Mutex mutex;
    GlobalStats* object;
};

class GlobalStats::LoaderTask : public QZCore::Thread::ITask {
public:
    LoaderTask(IWriteableFileSystem& files, std::shared_ptr<Owner> owner)
        : ITask("GlobalStats::LoaderTask"), files_(files), owner_(owner), aborted_(false), read_(false) {}
    void Execute() override {
        std::vector<u8> bytes;
        if (!ReadContainerFile(files_, "statistics/global", *owner_, aborted_, bytes)) return;
        ParseStats(bytes.data(), bytes.size(), entries_);
        read_ = true;
    }
    void Abort() override { aborted_ = true; }
    bool WasRead() const { return read_; }
    const std::vector<Entry>& GetEntries() const { return entries_; }

private:
    IWriteableFileSystem& files_;
    std::shared_ptr<Owner> owner_;
    std::atomic<bool> aborted_;
    bool read_;
    std::vector<Entry> entries_;
};

class GlobalStats::SaveTask : public QZCore::Thread::ITask {
public:
    SaveTask(IWriteableFileSystem& files, const std::vector<Entry>& entries)
        : ITask("GlobalStats::SaveTask"), files_(files), entries_(entries) {}
    void Execute() override {
        if (!files_.CreateFile("statistics/global", true)) return;
        IWriteableFile* file = files_.OpenWriteableFile("statistics/global", true);
        if (file == nullptr) return;
        WriteStats(*file, entries_);
        files_.CloseFile(file);
    }

private:
    IWriteableFileSystem& files_;
    std::vector<Entry> entries_;
};

GlobalStats::GlobalStats()
    : runner_(nullptr), loading_(false), pendingSave_(nullptr), owner_(std::make_shared<Owner>(this)) {}

GlobalStats::~GlobalStats() {
    {
        QZCore::Thread::ScopedLock lock(owner_->mutex);
        owner_->object = nullptr;
    }
    delete runner_;
}

std::vector<GlobalStats::Entry>& GlobalStats::GetEntries() { return StatsList(); }

void GlobalStats::AddEntry(const Entry& entry) { StatsList().push_back(entry); }

int GlobalStats::HandleAccessFailure(IWriteableFileSystem::Failure) { return 0; }

void GlobalStats::Load(IWriteableFileSystem& files) {
    if (!Scoreboard::IsAccessEnabled() || runner_ != nullptr) return;
    runner_ = new QZCore::Thread::TaskRunner(new LoaderTask(files, owner_), Globals::FileLoaderQueue());
    loading_ = true;
}

void GlobalStats::Save(IWriteableFileSystem& files) {
    if (!Scoreboard::IsAccessEnabled()) return;
    if (runner_ != nullptr || !IsReady(files)) {
        pendingSave_ = &files;
        return;
    }
    StartSave(files);
}

void GlobalStats::StartSave(IWriteableFileSystem& files) {
    pendingSave_ = nullptr;
    runner_ = new QZCore::Thread::TaskRunner(new SaveTask(files, StatsList()), Globals::FileLoaderQueue());
    loading_ = false;
}

bool GlobalStats::OperationComplete() {
    if (runner_ != nullptr) {
        if (!runner_->IsFinished()) return false;
        if (loading_) {
            const LoaderTask* task = static_cast<const LoaderTask*>(runner_->GetTask());
            if (task->WasRead()) StatsList() = task->GetEntries();
        }
        delete runner_;
        runner_ = nullptr;
        loading_ = false;
    }
    if (pendingSave_ != nullptr) {
        IWriteableFileSystem& files = *pendingSave_;
        if (!Scoreboard::IsAccessEnabled() || files.Aborted()) {
            pendingSave_ = nullptr;
            return true;
        }
        if (!IsReady(files)) return false;
        StartSave(files);
        return false;
    }
    return true;
}

void GlobalStats::ParseStats(const u8* data, u64 length, std::vector<Entry>& entries) {
    entries.clear();
    std::set<u32> seen;
    for (u64 offset = 0; offset + kRecordSize <= length; offset += kRecordSize) {
        const u8* record = data + offset;
        Entry entry;
        entry.trackID = GetU32(record);
        entry.shortTimesPlayed = GetU32(record + 4);
        entry.shortHighScore = GetU32(record + 8);
        entry.longTimesPlayed = GetU32(record + 12);
        entry.longHighScore = GetU32(record + 16);
        if (seen.insert(entry.trackID).second) entries.push_back(entry);
    }
}

void GlobalStats::WriteStats(IWriteableFile& file, const std::vector<Entry>& entries) {
    for (size_t i = 0; i < entries.size() && i < kRecords; ++i) {
        u8 record[kRecordSize];
        PutU32(record, entries[i].trackID);
        PutU32(record + 4, entries[i].shortTimesPlayed);
        PutU32(record + 8, entries[i].shortHighScore);
        PutU32(record + 12, entries[i].longTimesPlayed);
        PutU32(record + 16, entries[i].longHighScore);
        file.Write(record, kRecordSize, static_cast<u64>(i) * kRecordSize);
    }
}

}  // namespace Score
