/*
 * Keeps the high score tables, the play statistics per track and the photos of table entries, and
 * converts them to and from fixed-size big-endian records. The entries live in lists shared by
 * file name, not in the objects, so they outlast any one Scoreboard or GlobalStats. Loaded bytes
 * come in through TakeLoaded, which parses them and drops impossible records; saving works from a
 * copy made by EntryWriter. Photos are saved and loaded by tasks on the save game queue. A photo
 * is asked for with GetAvatarBitmap and delivered by repeated calls of Update, which loads one at
 * a time through a single cache bitmap. SetServices has to come before the first Scoreboard is
 * made.
 */
#include "App/Scoring/Scoreboard.h"

#include <algorithm>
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

namespace {

using QZCore::File::IFile;
using QZCore::File::IWriteableFile;
using QZCore::File::IWriteableFileSystem;
using QZCore::Graphics::IBitmap;

// A table record holds the image file name at byte 0, the player's name at byte 12 and the score
// at byte 28, which is 12 + 16; changing one of the rooms moves what follows it.
const u32 kImageFileRoom = 12;
const u32 kNameRoom = 16;
const u32 kScoreOffset = 28;
const int kPhotoSize = 128;

// The highest byte goes first whatever the machine's own order: 0x01020304 becomes 01 02 03 04.
void PutU32(u8* out, u32 value) {
    out[0] = static_cast<u8>(value >> 24);
    out[1] = static_cast<u8>(value >> 16);
    out[2] = static_cast<u8>(value >> 8);
    out[3] = static_cast<u8>(value);
}

u32 GetU32(const u8* in) {
    // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    return (static_cast<u32>(in[0]) << 24) | (static_cast<u32>(in[1]) << 16) | (static_cast<u32>(in[2]) << 8) |
           static_cast<u32>(in[3]);
}

// The largest score a table or a statistics record can hold (tables keep signed 32-bit scores).
const u32 kLargestScore = 0x7FFFFFFF;

// A text field as the game writes it: no control characters.
bool IsText(const std::string& text) {
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20, so
        // accented UTF-8 text would be refused without this cast.
        const u8 byte = static_cast<u8>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

// A text field: up to the first NUL or the field's end.
std::string GetText(const u8* in, u32 room) {
    // A field filled to its last byte has no NUL, so the room has to bound the scan as well.
    u32 length = 0;
    while (length < room && in[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(in), length);
}

// The text and its NUL, at most `room` bytes.
void PutText(IWriteableFile& file, const std::string& text, u32 room, u64 position) {
    std::vector<u8> bytes(text.begin(), text.end());
    bytes.push_back(0);
    // Cutting may take the NUL too: a name of 16 characters makes 17 bytes and is cut to 16, which
    // GetText reads back whole. Of a shorter text, the bytes after the NUL are not written.
    if (bytes.size() > room) bytes.resize(room);
    file.Write(bytes.data(), static_cast<u32>(bytes.size()), position);
}

// The entries of every table file, by file name; touched on the main thread only.
std::map<std::string, std::vector<Scoreboard::Entry>>& TableLists() {
    // Being a map, it keeps a reference to one table's list valid while other tables are added;
    // only ForgetEntries, which clears the map, ends it.
    static std::map<std::string, std::vector<Scoreboard::Entry>> lists;
    return lists;
}

std::vector<GlobalStats::Entry>& StatsList() {
    static std::vector<GlobalStats::Entry> list;
    return list;
}

// The reference can be assigned through, which is how SetServices replaces the services.
Services& Links() { return CurrentServices(); }

// The drops said since the services were set (a run of the game sets them once).
std::set<std::string>& ToldDrops() {
    static std::set<std::string> told;
    return told;
}

// Says once in a run, for each file and record, that a record was dropped as the file loaded.
void TellDropped(const std::string& fileName, const std::vector<std::string>& dropped) {
    for (const std::string& what : dropped) {
        const std::string line = "scores: \"" + fileName + "\" holds a record no dance can make, dropped: " + what;
        // insert reports true only for a line not yet in the set, so loading the same file again
        // prints nothing new. The record's number is part of the line, so two bad records with the
        // same fault are both told.
        if (ToldDrops().insert(line).second) std::printf("%s\n", line.c_str());
    }
    if (!dropped.empty()) std::fflush(stdout);
}

QZCore::Core::IPlatApp& App() { return *Links().app; }
QZCore::Thread::IScheduler& Scheduler() { return *App().GetThreadScheduler(); }


// The bitmap's pixels as raw rows, `width x bytes per pixel` each: written to or read from the file.
bool CopyRows(IBitmap& bitmap, QZCore::Graphics::LockMode mode, const std::function<bool(u8*, u32, u64)>& rows) {
    // From here on there is one way out, so a locked bitmap is unlocked even if a row fails or the
    // lock gave no pixels.
    if (!bitmap.Lock(mode)) return false;
    const QZCore::Graphics::BitmapLockData data = bitmap.GetLockData();
    bool ok = data.scan0 != nullptr;
    const u32 rowBytes = data.width * data.bpp;
    // The pitch may be larger than a row's pixels. The position handed to rows leaves the padding
    // out, so the file looks the same either way: 128 pixels of 4 bytes with a pitch of 512 go in
    // one piece of 65536 bytes; with a pitch of 640 they go in 128 pieces at 0, 512, 1024 and so
    // on.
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


// Writes the bare pixel rows with no header, although the file's name ends in .bmp, so the photo
// can only be read back into a bitmap of the same size and pixel format. The task does not own the
// bitmap or the file system: both must last until it has run.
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

// Reads a photo into the scoreboard's cache bitmap. It shares ownership of the Owner record, so
// the mutex there still exists if the scoreboard is destroyed while the task runs.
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
        // Set under the same lock as the destructor's check. Either the destructor came first and
        // left the bitmap to this task, or it sees executed_ and destroys the bitmap itself, so it
        // is destroyed once.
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

// Song "12" gives "scoreboards/short/12" or "scoreboards/long/12", and with no category
// "scoreboards/12". RecordNoDanceCanMake takes these paths apart again, so the two must change
// together.
std::string TableFileName(const std::string& songID, Scoreboard::ScoreboardCategory category) {
    std::string name = "scoreboards/";
    if (category == Scoreboard::ScoreboardCategory_Short) name += "short/";
    if (category == Scoreboard::ScoreboardCategory_Long) name += "long/";
    return name + songID;
}

}  // namespace

// A track id out of range makes a refused table: it has no entries, and loading, saving and adding
// do nothing. The id is compared at its full width, before it is narrowed to u32.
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
        // Whoever still holds the shared owner record can see from this that the table is gone.
        owner_->object = nullptr;
        if (operation_ == OP_PHOTO && lastLoadTask_ != nullptr && !lastLoadTask_->executed_) {
            // The running photo load still writes into the cache: it destroys it when done.
            lastLoadTask_->deleteAfterExecution_ = true;
            cache_ = nullptr;
        }
    }
    // Done after the owner's lock is released, because a photo load takes that lock at the end of
    // its Execute.
    delete runner_;
    runner_ = nullptr;
    if (cache_ != nullptr) graphics->DestroyBitmap(cache_);
    // This includes bitmaps still in use: what GetAvatarBitmap returned is not to be used once the
    // scoreboard is gone.
    for (Photo& photo : images_) graphics->DestroyBitmap(photo.bitmap);
}

std::vector<Scoreboard::Entry>& Scoreboard::List() const {
    if (refused_) {
        static std::vector<Entry> none;
        // Cleared on each call, so nothing put into this shared list by one caller is seen by the
        // next.
        none.clear();
        return none;
    }
    // The first use of a file name creates an empty list for it.
    return TableLists()[filename_];
}

const std::vector<Scoreboard::Entry>& Scoreboard::GetEntries() const { return List(); }

void Scoreboard::ForgetEntries() {
    // References from GetEntries end here, for all tables.
    TableLists().clear();
    ForgetSaves();
    // The swap also gives the memory back, which clear() need not do.
    std::vector<GlobalStats::Entry>().swap(StatsList());
}

void Scoreboard::Load(IWriteableFileSystem& files) {
    if (refused_ || !StartLoad(files)) return;
    // Kept as a pointer for the photo loads, so the file system must outlast them. Until a load
    // has started it is null, and Update starts no photo.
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
    // Replaces whatever the list held, since ParseTable clears it first.
    ParseTable(bytes.data(), bytes.size(), List(), maximum, &dropped);
    TellDropped(filename_, dropped);
}

std::function<bool(IWriteableFile&)> Scoreboard::EntryWriter() const {
    // The writer carries its own copy, so it can run later on another thread without touching the
    // shared list, which belongs to the main thread.
    const std::vector<Entry> entries = List();
    return [entries](IWriteableFile& file) {
        WriteTable(file, entries);
        return true;
    };
}

// Returns the new entry's place in the table, from 0, or kEntries if it did not make it or the
// table is refused. The entry goes after higher scores but before equal ones: 700 added to 900,
// 700, 500 lands at 1, ahead of the older 700.
u32 Scoreboard::AddEntry(const Entry& entry, IWriteableFileSystem* fileSystem, IBitmap* image) {
    if (refused_) return kEntries;
    std::vector<Entry>& list = List();
    size_t position = 0;
    while (position < list.size() && list[position].score > entry.score) ++position;
    list.insert(list.begin() + static_cast<long>(position), entry);
    if (list.size() > kEntries) list.resize(kEntries);
    // With a full table of higher scores the new entry went to the end and has just been cut off
    // again, so no photo is saved for it.
    if (position >= kEntries) return kEntries;
    if (image != nullptr && fileSystem != nullptr && IsAccessEnabled()) {
        // The photo's name is made here, so the task never touches the list.
        std::string name = filename_ + "_images/";
        if (fileSystem->DirectoryExists(filename_ + "_images")) {
            std::list<QZCore::File::DirEntry> listing;
            fileSystem->ReadDirectory(filename_ + "_images", listing);
            // Finds the lowest free number: with 0.bmp, 1.bmp and 3.bmp present the photo becomes
            // 2.bmp. The listing is finite, so the loop ends.
            for (u32 n = 0;; ++n) {
                char candidate[16];
                std::snprintf(candidate, sizeof(candidate), "%u.bmp", n);
                bool taken = false;
                for (const QZCore::File::DirEntry& e : listing) {
                    // Takes the last part of the name, so listings with and without the directory
                    // in front both work.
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
        // From here the task is the queue's to delete and must not be touched.
        Links().saveGameQueue->DeleteAfterExecution(task);
    }
    return static_cast<u32>(position);
}

IBitmap* Scoreboard::NewPhotoBitmap() {
    IBitmap* bitmap = App().GetGraphics()->CreateBitmap(
        kPhotoSize, kPhotoSize, QZCore::Graphics::PIXELFORMAT_R8G8B8A8, QZCore::Graphics::MEMORYLOCATION_DEFAULT);
    return bitmap;
}

// Returns a bitmap at once and queues its photo; the pixels come later, when Update returns this
// same pointer. The index is checked only in Update, against the list as it is then. The bitmap
// stays the scoreboard's: give it back with RemoveBitmap.
IBitmap* Scoreboard::GetAvatarBitmap(unsigned int index) {
    QZCore::Thread::ScopedLock lock(jobMutex_);
    const QZCore::Graphics::Colour clear(0, 0, 0, 0);
    // Loads go into this one bitmap rather than the caller's, so a caller can give its bitmap back
    // while a load is running.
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
        // No job has been queued yet, so Update will not meet a null bitmap from here.
        if (bitmap == nullptr) return nullptr;
        bitmap->SetRGBAOrdering(QZCore::Graphics::ORDERING_ARGB);
        bitmap->Clear(clear);
        images_.push_back(Photo{bitmap, true});
    }
    jobs_.push_back(Job{index, bitmap});
    return bitmap;
}

// Frees the bitmap for a later GetAvatarBitmap without destroying it. Its jobs are blanked, not
// erased: the front job may be the one being loaded, and Update gives the finished photo to the
// front job, so erasing it would hand the photo to the next one.
void Scoreboard::RemoveBitmap(IBitmap* bitmap) {
    QZCore::Thread::ScopedLock lock(jobMutex_);
    for (Photo& photo : images_) {
        if (photo.bitmap == bitmap) photo.inUse = false;
    }
    for (Job& job : jobs_) {
        if (job.bitmap == bitmap) job.bitmap = nullptr;
    }
}

// To be called again and again; it returns the one bitmap that became ready in this call, or null.
// One call can both deliver a finished photo and start the next load.
IBitmap* Scoreboard::Update() {
    if (!IsAccessEnabled()) return nullptr;
    IBitmap* result = nullptr;
    // The operation is checked because runner_ may be busy with something other than a photo.
    if (runner_ != nullptr && operation_ == OP_PHOTO && runner_->IsFinished()) {
        delete runner_;
        runner_ = nullptr;
        operation_ = OP_NONE;
        lastLoadTask_ = nullptr;
        QZCore::Thread::ScopedLock lock(jobMutex_);
        if (!jobs_.empty()) {
            // The job was left at the front when its load started, so the front job and the cache
            // belong together.
            const Job job = jobs_.front();
            jobs_.pop_front();
            if (job.bitmap != nullptr && cache_ != nullptr) {
                // The pixels go through a packed buffer because the two bitmaps may have different
                // pitches.
                std::vector<u8> pixels;
                CopyRows(*cache_, QZCore::Graphics::LockMode_ReadOnly, [&pixels](u8* rows, u32 length, u64 position) {
                    if (pixels.size() < position + length) pixels.resize(static_cast<size_t>(position + length));
                    std::memcpy(pixels.data() + position, rows, length);
                    return true;
                });
                CopyRows(*job.bitmap, QZCore::Graphics::LockMode_WriteNew,
                         [&pixels](u8* rows, u32 length, u64 position) {
                             // A target larger than the cached photo stops the copy instead of
                             // reading past the buffer.
                             if (pixels.size() < position + length) return false;
                             std::memcpy(rows, pixels.data() + position, length);
                             return true;
                         });
                result = job.bitmap;
            }
        }
    }
    // Waits for any other operation of this object to end, so a single runner is in use at a time.
    if (runner_ == nullptr && loadingFileSystem_ != nullptr && cache_ != nullptr) {
        QZCore::Thread::ScopedLock lock(jobMutex_);
        const std::vector<Entry>& list = List();
        while (!jobs_.empty()) {
            const Job job = jobs_.front();
            // Given back before its load began.
            if (job.bitmap == nullptr) {
                jobs_.pop_front();
                continue;
            }
            if (job.index >= list.size() || list[job.index].imageFile.empty()) {
                // Nothing to load: the bitmap stays blank and is ready now, so whoever waits for it (a row's
                // loading mark) hears of it as of a photo loaded. One bitmap a call: a photo copied above goes
                // first, this one with the next call.
                if (result != nullptr) break;
                jobs_.pop_front();
                result = job.bitmap;
                break;
            }
            // The job stays in the queue until the load is done. Say the jobs are one given back,
            // one for entry 9 of a table of 5, and one with a photo: the first call drops the
            // first and returns the second's bitmap, the next call starts the third, and a later
            // one returns it.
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
    // A tail shorter than a record is ignored. The zero records WriteTable pads with pass the
    // checks and come back as nameless entries with score 0.
    for (u64 offset = 0; offset + kRecordSize <= length; offset += kRecordSize) {
        const u8* record = data + offset;
        Entry entry;
        entry.imageFile = GetText(record, kImageFileRoom);
        entry.name = GetText(record + kImageFileRoom, kNameRoom);
        entry.score = static_cast<s32>(GetU32(record + kScoreOffset));
        char why[96] = "";
        // Stored bytes FF FF FF FF read as -1. This test goes first so that the comparison with
        // the maximum can treat the score as unsigned.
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
    // Writes the full number of records even for a short table, so entries from an earlier, longer
    // one do not stay in the file.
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

// Does not look for a record of the same track. Of two such records, only the first would survive
// the next load.
void GlobalStats::AddEntry(const Entry& entry) { StatsList().push_back(entry); }

void GlobalStats::Load(IWriteableFileSystem& files) { StartLoad(files); }

void GlobalStats::Save(IWriteableFileSystem& files) { AskSave(files); }

void GlobalStats::TakeLoaded(const std::vector<u8>& bytes) {
    std::vector<std::string> dropped;
    ParseStats(bytes.data(), bytes.size(), StatsList(), Links().trackMaximum, &dropped);
    TellDropped(filename_, dropped);
}

std::function<bool(IWriteableFile&)> GlobalStats::EntryWriter() const {
    // A copy, for the same reason as in Scoreboard::EntryWriter.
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
        // Five big-endian numbers at bytes 0 to 19. A zero record from WriteStats reads as track 0
        // with nothing played; it is kept only if no record of track 0 came before it.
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
                // A maximum of 0 sets no limit. Only the first reason is kept: with a maximum of
                // 5000 for both lengths, a short best of 6000 and a long best of 7000, the message
                // names the short one.
                if (why[0] == '\0' && most > 0 && best > most) {
                    std::snprintf(why, sizeof(why), "record %u, track %u: %s best score %u above the track's maximum %u",
                                  index, static_cast<unsigned>(entry.trackID), isLong ? "long" : "short",
                                  static_cast<unsigned>(best), static_cast<unsigned>(most));
                }
            }
        }
        if (why[0] != '\0') {
            if (dropped != nullptr) dropped->push_back(why);
            // Skipped before the track is marked as seen, so a bad record does not shut out a
            // later good one of the same track.
            continue;
        }
        if (seen.insert(entry.trackID).second) entries.push_back(entry);
    }
}

bool GlobalStats::WriteStats(IWriteableFile& file, const std::vector<Entry>& entries) {
    // The result is false if there are more entries than records or an entry was not written
    // whole. A failed write of the zero padding does not count.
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

// Returns the reason for the first bad record, or an empty string if there is none. It parses into
// lists of its own, so the tables and statistics in memory stay as they are.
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
        // 17 and 18 are the lengths of the two prefixes.
        const std::string id = isLong ? fileName.substr(17) : isShort ? fileName.substr(18) : std::string();
        u32 track = 0;
        // One or two digits are a track id; "scoreboards/long/12_images/0.bmp" leaves a longer id
        // and is passed over as a photo. For such names track holds a meaningless number, which is
        // not used because digits is false.
        bool digits = !id.empty() && id.size() <= 2;
        for (const char c : id) {
            digits = digits && c >= '0' && c <= '9';
            track = track * 10 + static_cast<u32>(c - '0');
        }
        if (fileName == "scoreboards/0" || digits) {
            u32 maximum = 0;
            // An id past the last track is still parsed, but without a maximum.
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
