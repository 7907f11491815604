#pragma once
// The local high-score tables, one file of ten 32-byte records per track and version plus one for survival,
// in the save container "scoreboards" (every number big-endian):
//   record i at 32 x i: imageFile (12 bytes), name (16 bytes), score (signed 32-bit)
// A text field shorter than its room ends with a NUL; a longer one is cut to the room without NUL.
//
// Loads, saves and photo loads run on the save-game queue, one at a time per table; the screens start one
// and poll OperationComplete. The entries of a table file are shared by every table object of that file;
// they change only on the main thread: a load hands its entries over when OperationComplete sees it
// finished, and a save writes a copy taken when it starts.
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "App/Scoring/ContainerFile.h"
#include "Core/CrossPlat/Thread/Mutex.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace File {
class IWriteableFile;
}
namespace Graphics {
class IBitmap;
}
}  // namespace QZCore

namespace Score {

// Sets the services (ContainerFile.h); setting them starts a run, whose dropped records are said once each.
void SetServices(const Services& services);

// For the save container's check of a stored copy: what is wrong with the bytes of one of its files, the first
// record that a table or the statistics drop as they load ("a record no dance can make: record 3, ..."), or empty.
std::string RecordNoDanceCanMake(const std::string& fileName, const u8* bytes, u32 length);

class Scoreboard : public ContainerFile {
public:
    struct Entry {
        std::string imageFile;
        std::string name;
        s32 score = 0;
    };
    enum ScoreboardCategory {
        ScoreboardCategory_Short = 0,
        ScoreboardCategory_Long = 1,
        ScoreboardCategory_Neither = 2,
    };
    static const u32 kRecordSize = 32;
    static const u32 kEntries = 10;
    static const u32 kTrackIds = 64;

    // "scoreboards/" + "short/" or "long/" (nothing for Neither) + songID. A track id of 64 or more makes a
    // table that loads, saves and takes nothing.
    Scoreboard(const std::string& songID, ScoreboardCategory category, unsigned long trackUID);
    ~Scoreboard() override;

    // Starts a load when access is on and nothing runs (a second load is ignored); remembers the container
    // for photo loads.
    void Load(QZCore::File::IWriteableFileSystem& files);
    // Starts a save of the entries as they are now. Asked while another operation runs, or before the
    // container is on storage, it waits and starts from OperationComplete; dropped once access is off or
    // the container is aborted.
    void Save(QZCore::File::IWriteableFileSystem& files);
    const std::vector<Entry>& GetEntries() const;
    // Inserts the entry (above equal scores) and returns its position, 0 to 9, or 10 when it did not make
    // the table. Does not save.
    u32 AddEntry(const Entry& entry, QZCore::File::IWriteableFileSystem* fileSystem, QZCore::Graphics::IBitmap* image);
    // A blank 128 x 128 bitmap at once; the entry's photo is loaded into it by later Updates.
    QZCore::Graphics::IBitmap* GetAvatarBitmap(unsigned int index);
    void RemoveBitmap(QZCore::Graphics::IBitmap* bitmap);
    // Advances the photo loads; the bitmap that received its photo in this call, or null.
    QZCore::Graphics::IBitmap* Update();
    // Empties the program-wide entries of every table and the statistics; for the end of the program, while
    // the memory they live in is still there.
    static void ForgetEntries();

    const std::string& GetFileName() const { return filename_; }
    bool IsRefused() const { return refused_; }

    // The file's records in order of score, highest first (equal scores keep their order): whole records; a
    // trailing partial record is dropped, and so is a record that no table can hold (a negative score, a
    // control character in a text field) or no dance can make (a score above `maximum`, when it is not 0).
    // Each record dropped is described in `dropped` when given.
    static void ParseTable(const u8* data, u64 length, std::vector<Entry>& entries, u32 maximum = 0,
                           std::vector<std::string>* dropped = nullptr);
    // Writes the first ten entries into their records and empty records (all zero) after them, so that a
    // record dropped as the file loaded does not come back; bytes after a text's NUL keep what they held.
    static void WriteTable(QZCore::File::IWriteableFile& file, const std::vector<Entry>& entries);

    class SaveImageTask;
    class LoadImageTask;

private:
    struct Photo {
        QZCore::Graphics::IBitmap* bitmap;
        bool inUse;
    };
    struct Job {
        unsigned int index;
        QZCore::Graphics::IBitmap* bitmap;  // null once cancelled
    };

    std::vector<Entry>& List() const;
    std::string Describe() const override { return "high-score table \"" + filename_ + "\""; }
    void TakeLoaded(const std::vector<u8>& bytes) override;
    std::function<bool(QZCore::File::IWriteableFile&)> EntryWriter() const override;
    void OperationReleased() override { lastLoadTask_ = nullptr; }
    QZCore::Graphics::IBitmap* NewPhotoBitmap();

    bool refused_;
    u32 trackUID_;
    ScoreboardCategory category_;
    LoadImageTask* lastLoadTask_;
    QZCore::File::IWriteableFileSystem* loadingFileSystem_;
    QZCore::Graphics::IBitmap* cache_;
    std::list<Photo> images_;
    std::list<Job> jobs_;
    QZCore::Thread::Mutex jobMutex_;
};

class GlobalStats : public ContainerFile {
public:
    struct Entry {
        Entry() : trackID(0), shortTimesPlayed(0), shortHighScore(0), longTimesPlayed(0), longHighScore(0) {}
        explicit Entry(int id)
            : trackID(static_cast<u32>(id)),
              shortTimesPlayed(0),
              shortHighScore(0),
              longTimesPlayed(0),
              longHighScore(0) {}
        u32 trackID;
        u32 shortTimesPlayed;
        u32 shortHighScore;
        u32 longTimesPlayed;
        u32 longHighScore;
    };
    static const u32 kRecordSize = 20;
    static const u32 kRecords = 57;

    GlobalStats();
    ~GlobalStats() override;

    // As for the tables, on the file loader queue.
    void Load(QZCore::File::IWriteableFileSystem& files);
    void Save(QZCore::File::IWriteableFileSystem& files);
    // The program-wide statistics; read and changed in place on the main thread.
    std::vector<Entry>& GetEntries();
    void AddEntry(const Entry& entry);

    // Whole records in order, the first of each track id kept; a trailing partial record is dropped, and so
    // is a record that no track can have (a track id of 64 or more, a best score above the largest signed
    // 32-bit number) or no dance can make (a best score above its track's version's maximum, as `maximum`
    // tells it when given). Each record dropped is described in `dropped` when given.
    static void ParseStats(const u8* data, u64 length, std::vector<Entry>& entries, TrackMaximum maximum = nullptr,
                           std::vector<std::string>* dropped = nullptr);
    // Writes the records, at most 57, and empty records (all zero) after them up to 57, so that a record
    // dropped as the file loaded does not come back; true when every record of the list was written.
    static bool WriteStats(QZCore::File::IWriteableFile& file, const std::vector<Entry>& entries);

private:
    std::string Describe() const override { return "statistics"; }
    void TakeLoaded(const std::vector<u8>& bytes) override;
    std::function<bool(QZCore::File::IWriteableFile&)> EntryWriter() const override;
};

}  // namespace Score
