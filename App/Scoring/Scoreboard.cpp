#include "App/Scoring/Scoreboard.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/File/IWriteableFile.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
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

// The largest score a table or a statistics record can hold (tables keep signed 32-bit scores).
const u32 kLargestScore = 0x7FFFFFFF;

// A text field as the game writes it: no control characters.
bool IsText(const std::string& text) {
    for (const char c : text) {
        const u8 byte = static_cast<u8>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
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

Services& Links() {
    static Services services;
    return services;
}

// The drops said since the services were set (a run of the game sets them once).
std::set<std::string>& ToldDrops() {
    static std::set<std::string> told;
    return told;
}

// Says once in a run, for each file and record, that a record was dropped as the file loaded.
void TellDropped(const std::string& fileName, const std::vector<std::string>& dropped) {
    for (const std::string& what : dropped) {
        const std::string line = "scores: \"" + fileName + "\" holds a record no dance can make, dropped: " + what;
        if (ToldDrops().insert(line).second) std::printf("%s\n", line.c_str());
    }
    if (!dropped.empty()) std::fflush(stdout);
}

QZCore::Core::IPlatApp& App() { return *Links().app; }
QZCore::Thread::IScheduler& Scheduler() { return *App().GetThreadScheduler(); }

// The table and statistics objects alive now; created, destroyed and walked on the main thread.
std::set<ContainerFile*>& LiveFiles() {
    static std::set<ContainerFile*> files;
    return files;
}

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
            App().GetTimer()->Sleep(kStorageWaitSeconds);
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
                    ContainerFile::EnableAccess(false);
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

void SetServices(const Services& services) {
    Links() = services;
    ToldDrops().clear();
}

bool ContainerFile::accessEnabled_ = true;

struct ContainerFile::Owner {
    Owner(const char* name, ContainerFile* file) : mutex(Scheduler(), name), object(file) {}
    QZCore::Thread::Mutex mutex;
    ContainerFile* object;  // null once the table or the statistics object is gone
};

class ContainerFile::LoaderTask : public QZCore::Thread::ITask {
public:
    LoaderTask(const char* taskName, IWriteableFileSystem& files, const std::string& name, std::shared_ptr<Owner> owner)
        : ITask(taskName),
          files_(files),
          name_(name),
          owner_(owner),
          aborted_(false),
          read_(false) {}
    void Execute() override { read_ = ReadContainerFile(files_, name_, *owner_, aborted_, bytes_); }
    void Abort() override { aborted_ = true; }
    // Once finished: whether the file was read, and its bytes.
    bool WasRead() const { return read_; }
    const std::vector<u8>& GetBytes() const { return bytes_; }

private:
    IWriteableFileSystem& files_;
    std::string name_;
    std::shared_ptr<Owner> owner_;
    std::atomic<bool> aborted_;
    bool read_;
    std::vector<u8> bytes_;
};

class ContainerFile::SaveTask : public QZCore::Thread::ITask {
public:
    SaveTask(const char* taskName, IWriteableFileSystem& files, const std::string& name,
             std::function<bool(IWriteableFile&)> writer)
        : ITask(taskName), files_(files), name_(name), writer_(writer), written_(false), change_(0) {}
    void Execute() override {
        if (!files_.CreateFile(name_, true)) return;
        IWriteableFile* file = files_.OpenWriteableFile(name_, true);
        if (file == nullptr) return;
        written_ = writer_(*file);
        files_.CloseFile(file);
        change_ = files_.ChangeCount();
    }
    // Once finished: whether every entry was written, and the container's change count after it.
    bool Written() const { return written_; }
    u64 Change() const { return change_; }

private:
    IWriteableFileSystem& files_;
    std::string name_;
    std::function<bool(IWriteableFile&)> writer_;  // holds a copy of the entries: they may change meanwhile
    bool written_;
    u64 change_;
};

namespace {

// A save that went into a container and waits for its store; touched on the main thread only.
struct Kept {
    std::string what;
    IWriteableFileSystem* files;
    u64 change;
};

std::vector<Kept>& KeptSaves() {
    static std::vector<Kept> kept;
    return kept;
}

}  // namespace

ContainerFile::ContainerFile(const Names& names, const std::string& fileName, bool onLoaderQueue)
    : names_(names),
      filename_(fileName),
      onLoaderQueue_(onLoaderQueue),
      runner_(nullptr),
      operation_(OP_NONE),
      owner_(std::make_shared<Owner>(names.owner, this)),
      pendingSave_(nullptr),
      lastSaveWritten_(false),
      lastSaveFiles_(nullptr),
      lastSaveChange_(0) {
    LiveFiles().insert(this);
}

ContainerFile::~ContainerFile() {
    LiveFiles().erase(this);
    {
        QZCore::Thread::ScopedLock lock(owner_->mutex);
        owner_->object = nullptr;
    }
    delete runner_;  // a running task is told to abort; the queue deletes it once it has run
}

QZCore::Thread::ITaskQueue* ContainerFile::Queue() const {
    return onLoaderQueue_ ? Links().fileLoaderQueue : Links().saveGameQueue;
}

void ContainerFile::StartOperation(QZCore::Thread::ITask* task, Operation operation) {
    runner_ = new QZCore::Thread::TaskRunner(task, Queue());
    operation_ = operation;
}

void ContainerFile::EnableAccess(bool enabled) { accessEnabled_ = enabled; }

bool ContainerFile::IsAccessEnabled() { return accessEnabled_; }

int ContainerFile::HandleAccessFailure(IWriteableFileSystem::Failure) { return 0; }

bool ContainerFile::StartLoad(IWriteableFileSystem& files) {
    if (!accessEnabled_ || runner_ != nullptr) return false;
    StartOperation(new LoaderTask(names_.loader, files, filename_, owner_), OP_LOAD);
    return true;
}

void ContainerFile::AskSave(IWriteableFileSystem& files) {
    if (!accessEnabled_) return;
    lastSaveWritten_ = false;
    if (runner_ != nullptr || !IsReady(files)) {
        // Kept until the running operation is over and the container is on storage.
        pendingSave_ = &files;
        return;
    }
    StartSave(files);
}

void ContainerFile::StartSave(IWriteableFileSystem& files) {
    pendingSave_ = nullptr;
    lastSaveFiles_ = &files;
    StartOperation(new SaveTask(names_.saver, files, filename_, EntryWriter()), OP_SAVE);
}

bool ContainerFile::OperationComplete() {
    if (runner_ != nullptr) {
        if (!runner_->IsFinished()) return false;
        if (operation_ == OP_LOAD) {
            const LoaderTask* task = static_cast<const LoaderTask*>(runner_->GetTask());
            if (task->WasRead()) TakeLoaded(task->GetBytes());
        } else if (operation_ == OP_SAVE) {
            const SaveTask* task = static_cast<const SaveTask*>(runner_->GetTask());
            lastSaveWritten_ = task->Written();
            lastSaveChange_ = task->Change();
            if (lastSaveWritten_ && !LastSaveStored() && !lastSaveFiles_->Aborted()) {
                // Told once it is on storage; a later save of the same file takes the earlier one's place. (A
                // container given up is not stored: its owner says so now.)
                const std::string what = Describe();
                std::vector<Kept>& kept = KeptSaves();
                kept.erase(std::remove_if(kept.begin(), kept.end(),
                                          [&](const Kept& k) { return k.what == what && k.files == lastSaveFiles_; }),
                           kept.end());
                kept.push_back(Kept{what, lastSaveFiles_, lastSaveChange_});
            }
        }
        delete runner_;
        runner_ = nullptr;
        operation_ = OP_NONE;
        OperationReleased();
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

bool ContainerFile::LastSaveStored() const {
    return lastSaveWritten_ && lastSaveFiles_ != nullptr && lastSaveFiles_->StoredChangeCount() >= lastSaveChange_;
}

void ContainerFile::TellStored(bool leaving) {
    std::vector<Kept>& kept = KeptSaves();
    for (size_t i = 0; i < kept.size();) {
        const Kept& k = kept[i];
        if (k.files->StoredChangeCount() >= k.change) {
            std::printf("save: %s written\n", k.what.c_str());
        } else if (k.files->Aborted()) {
            std::printf("save: %s not written (saving is off)\n", k.what.c_str());
        } else if (leaving) {
            std::printf("save: %s not written\n", k.what.c_str());
        } else {
            ++i;
            continue;
        }
        kept.erase(kept.begin() + static_cast<long>(i));
    }
    std::fflush(stdout);
}

ContainerFile::Leaving ContainerFile::FinishBeforeLeaving(double seconds) {
    // Only the saves matter now: the objects with one waiting or running, each after what runs before it.
    std::vector<ContainerFile*> saving;
    for (ContainerFile* file : LiveFiles()) {
        if (file->pendingSave_ != nullptr || file->operation_ == OP_SAVE) saving.push_back(file);
    }
    Leaving leaving;
    leaving.saveAsked = !saving.empty();
    const u32 steps = static_cast<u32>(seconds / kStorageWaitSeconds);
    for (u32 step = 0;; ++step) {
        bool done = true;
        for (ContainerFile* file : saving) done = file->OperationComplete() && done;
        if (done) {
            leaving.finished = true;
            break;
        }
        if (step >= steps || Links().app == nullptr) break;
        App().GetTimer()->Sleep(kStorageWaitSeconds);
    }
    return leaving;
}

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
        if (deleteAfterExecution_) App().GetGraphics()->DestroyBitmap(bitmap_);
    }

    bool deleteAfterExecution_;  // under the owner's mutex
    bool executed_;              // under the owner's mutex

private:
    IWriteableFileSystem& files_;
    std::string name_;
    IBitmap* bitmap_;
    std::shared_ptr<Owner> owner_;
};

namespace {

const ContainerFile::Names kTableNames = {"Scoreboard", "Scoreboard::LoaderTask", "Scoreboard::SaveTask"};
const ContainerFile::Names kStatsNames = {"GlobalStats", "GlobalStats::LoaderTask", "GlobalStats::SaveTask"};

std::string TableFileName(const std::string& songID, Scoreboard::ScoreboardCategory category) {
    std::string name = "scoreboards/";
    if (category == Scoreboard::ScoreboardCategory_Short) name += "short/";
    if (category == Scoreboard::ScoreboardCategory_Long) name += "long/";
    return name + songID;
}

}  // namespace

Scoreboard::Scoreboard(const std::string& songID, ScoreboardCategory category, unsigned long trackUID)
    : ContainerFile(kTableNames, TableFileName(songID, category), false),
      refused_(trackUID >= kTrackIds),
      trackUID_(static_cast<u32>(trackUID)),
      category_(category),
      lastLoadTask_(nullptr),
      loadingFileSystem_(nullptr),
      cache_(nullptr),
      jobMutex_(Scheduler(), "ScoreboardImageLoader") {}

Scoreboard::~Scoreboard() {
    QZCore::Graphics::IGraphics* graphics = App().GetGraphics();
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

void Scoreboard::ForgetEntries() {
    TableLists().clear();
    std::vector<Kept>().swap(KeptSaves());
    std::vector<GlobalStats::Entry>().swap(StatsList());
}

void Scoreboard::Load(IWriteableFileSystem& files) {
    if (refused_ || !StartLoad(files)) return;
    loadingFileSystem_ = &files;
}

void Scoreboard::Save(IWriteableFileSystem& files) {
    if (refused_) return;
    AskSave(files);
}

void Scoreboard::TakeLoaded(const std::vector<u8>& bytes) {
    // Survival's table, and a game without a track, have no maximum of their own.
    u32 maximum = 0;
    if (category_ != ScoreboardCategory_Neither && Links().trackMaximum != nullptr) {
        maximum = Links().trackMaximum(trackUID_, category_ == ScoreboardCategory_Long);
    }
    std::vector<std::string> dropped;
    ParseTable(bytes.data(), bytes.size(), List(), maximum, &dropped);
    TellDropped(filename_, dropped);
}

std::function<bool(IWriteableFile&)> Scoreboard::EntryWriter() const {
    const std::vector<Entry> entries = List();
    return [entries](IWriteableFile& file) {
        WriteTable(file, entries);
        return true;
    };
}

u32 Scoreboard::AddEntry(const Entry& entry, IWriteableFileSystem* fileSystem, IBitmap* image) {
    if (refused_) return kEntries;
    std::vector<Entry>& list = List();
    size_t position = 0;
    while (position < list.size() && list[position].score > entry.score) ++position;
    list.insert(list.begin() + static_cast<long>(position), entry);
    if (list.size() > kEntries) list.resize(kEntries);
    if (position >= kEntries) return kEntries;
    if (image != nullptr && fileSystem != nullptr && IsAccessEnabled()) {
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
        Links().saveGameQueue->Insert(*task);
        Links().saveGameQueue->DeleteAfterExecution(task);
    }
    return static_cast<u32>(position);
}

IBitmap* Scoreboard::NewPhotoBitmap() {
    IBitmap* bitmap = App().GetGraphics()->CreateBitmap(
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
    if (!IsAccessEnabled()) return nullptr;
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
            runner_ = new QZCore::Thread::TaskRunner(lastLoadTask_, Links().saveGameQueue);
            operation_ = OP_PHOTO;
            break;
        }
    }
    return result;
}

void Scoreboard::ParseTable(const u8* data, u64 length, std::vector<Entry>& entries, u32 maximum,
                            std::vector<std::string>* dropped) {
    entries.clear();
    for (u64 offset = 0; offset + kRecordSize <= length; offset += kRecordSize) {
        const u8* record = data + offset;
        Entry entry;
        entry.imageFile = GetText(record, kImageFileRoom);
        entry.name = GetText(record + kImageFileRoom, kNameRoom);
        entry.score = static_cast<s32>(GetU32(record + kScoreOffset));
        char why[96] = "";
        if (entry.score < 0) {
            std::snprintf(why, sizeof(why), "record %u, a score of %d", static_cast<unsigned>(offset / kRecordSize),
                          entry.score);
        } else if (!IsText(entry.imageFile) || !IsText(entry.name)) {
            std::snprintf(why, sizeof(why), "record %u, a control character in a name",
                          static_cast<unsigned>(offset / kRecordSize));
        } else if (maximum > 0 && static_cast<u32>(entry.score) > maximum) {
            std::snprintf(why, sizeof(why), "record %u, a score of %d above the track's maximum %u",
                          static_cast<unsigned>(offset / kRecordSize), entry.score, static_cast<unsigned>(maximum));
        }
        if (why[0] == '\0') {
            entries.push_back(entry);
        } else if (dropped != nullptr) {
            dropped->push_back(why);
        }
    }
    // A damaged file may hold its records out of order; insertion needs them highest first.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
}

void Scoreboard::WriteTable(IWriteableFile& file, const std::vector<Entry>& entries) {
    static const u8 kEmptyRecord[kRecordSize] = {};
    for (size_t i = 0; i < kEntries; ++i) {
        const u64 record = static_cast<u64>(i) * kRecordSize;
        if (i >= entries.size()) {
            file.Write(kEmptyRecord, kRecordSize, record);
            continue;
        }
        PutText(file, entries[i].imageFile, kImageFileRoom, record);
        PutText(file, entries[i].name, kNameRoom, record + kImageFileRoom);
        u8 score[4];
        PutU32(score, static_cast<u32>(entries[i].score));
        file.Write(score, 4, record + kScoreOffset);
    }
}

GlobalStats::GlobalStats() : ContainerFile(kStatsNames, "statistics/global", true) {}

GlobalStats::~GlobalStats() {}

std::vector<GlobalStats::Entry>& GlobalStats::GetEntries() { return StatsList(); }

void GlobalStats::AddEntry(const Entry& entry) { StatsList().push_back(entry); }

void GlobalStats::Load(IWriteableFileSystem& files) { StartLoad(files); }

void GlobalStats::Save(IWriteableFileSystem& files) { AskSave(files); }

void GlobalStats::TakeLoaded(const std::vector<u8>& bytes) {
    std::vector<std::string> dropped;
    ParseStats(bytes.data(), bytes.size(), StatsList(), Links().trackMaximum, &dropped);
    TellDropped(filename_, dropped);
}

std::function<bool(IWriteableFile&)> GlobalStats::EntryWriter() const {
    const std::vector<Entry> entries = StatsList();
    return [entries](IWriteableFile& file) { return WriteStats(file, entries); };
}

void GlobalStats::ParseStats(const u8* data, u64 length, std::vector<Entry>& entries, TrackMaximum maximum,
                             std::vector<std::string>* dropped) {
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
        char why[128] = "";
        const unsigned index = static_cast<unsigned>(offset / kRecordSize);
        if (entry.trackID >= Scoreboard::kTrackIds) {
            std::snprintf(why, sizeof(why), "record %u, track id %u", index, static_cast<unsigned>(entry.trackID));
        } else if (entry.shortHighScore > kLargestScore || entry.longHighScore > kLargestScore) {
            std::snprintf(why, sizeof(why), "record %u, track %u: a best score above %u", index,
                          static_cast<unsigned>(entry.trackID), static_cast<unsigned>(kLargestScore));
        } else if (maximum != nullptr && entry.trackID != 0) {
            // Survival's record (track 0) adds up several dances: no track's maximum holds it.
            for (const bool isLong : {false, true}) {
                const u32 best = isLong ? entry.longHighScore : entry.shortHighScore;
                const u32 most = maximum(entry.trackID, isLong);
                if (why[0] == '\0' && most > 0 && best > most) {
                    std::snprintf(why, sizeof(why), "record %u, track %u: %s best score %u above the track's maximum %u",
                                  index, static_cast<unsigned>(entry.trackID), isLong ? "long" : "short",
                                  static_cast<unsigned>(best), static_cast<unsigned>(most));
                }
            }
        }
        if (why[0] != '\0') {
            if (dropped != nullptr) dropped->push_back(why);
            continue;
        }
        if (seen.insert(entry.trackID).second) entries.push_back(entry);
    }
}

bool GlobalStats::WriteStats(IWriteableFile& file, const std::vector<Entry>& entries) {
    bool all = entries.size() <= kRecords;
    for (size_t i = 0; i < kRecords; ++i) {
        u8 record[kRecordSize] = {};
        if (i < entries.size()) {
            PutU32(record, entries[i].trackID);
            PutU32(record + 4, entries[i].shortTimesPlayed);
            PutU32(record + 8, entries[i].shortHighScore);
            PutU32(record + 12, entries[i].longTimesPlayed);
            PutU32(record + 16, entries[i].longHighScore);
        }
        const bool written = file.Write(record, kRecordSize, static_cast<u64>(i) * kRecordSize) == kRecordSize;
        if (i < entries.size()) all = written && all;
    }
    return all;
}

std::string RecordNoDanceCanMake(const std::string& fileName, const u8* bytes, u32 length) {
    std::vector<std::string> dropped;
    if (fileName == "statistics/global") {
        std::vector<GlobalStats::Entry> entries;
        GlobalStats::ParseStats(bytes, length, entries, Links().trackMaximum, &dropped);
    } else {
        // The tables: survival's "scoreboards/0", and "scoreboards/short/<id>" and "scoreboards/long/<id>", each
        // against its track's maximum. Other files (photos) hold no records.
        const bool isLong = fileName.compare(0, 17, "scoreboards/long/") == 0;
        const bool isShort = fileName.compare(0, 18, "scoreboards/short/") == 0;
        const std::string id = isLong ? fileName.substr(17) : isShort ? fileName.substr(18) : std::string();
        u32 track = 0;
        bool digits = !id.empty() && id.size() <= 2;
        for (const char c : id) {
            digits = digits && c >= '0' && c <= '9';
            track = track * 10 + static_cast<u32>(c - '0');
        }
        if (fileName == "scoreboards/0" || digits) {
            u32 maximum = 0;
            if (digits && track < Scoreboard::kTrackIds && Links().trackMaximum != nullptr) {
                maximum = Links().trackMaximum(track, isLong);
            }
            std::vector<Scoreboard::Entry> entries;
            Scoreboard::ParseTable(bytes, length, entries, maximum, &dropped);
        }
    }
    return dropped.empty() ? std::string() : "a record no dance can make: " + dropped.front();
}

}  // namespace Score
