#include "App/Scoring/ContainerFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>

#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/File/IWriteableFile.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"
#include "Core/CrossPlat/Timer/ITimer.h"

namespace Score {

const u32 kStorageWaitLimit = 500;
const double kStorageWaitSeconds = 0.01;

namespace {

using QZCore::File::IFile;
using QZCore::File::IWriteableFile;
using QZCore::File::IWriteableFileSystem;

const u32 kFailureRetries = 3;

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
            CurrentServices().app->GetTimer()->Sleep(kStorageWaitSeconds);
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

}  // namespace

Services& CurrentServices() {
    static Services services;
    return services;
}

bool ContainerFile::accessEnabled_ = true;

ContainerFile::Owner::Owner(const char* name, ContainerFile* file)
    : mutex(*CurrentServices().app->GetThreadScheduler(), name), object(file) {}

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

void ContainerFile::ForgetSaves() { std::vector<Kept>().swap(KeptSaves()); }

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
    return onLoaderQueue_ ? CurrentServices().fileLoaderQueue : CurrentServices().saveGameQueue;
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
        if (step >= steps || CurrentServices().app == nullptr) break;
        CurrentServices().app->GetTimer()->Sleep(kStorageWaitSeconds);
    }
    return leaving;
}

}  // namespace Score
