#pragma once
// The menu and preview music: one stereo voice playing pieces read whole into memory, and the music library
// (pieces grouped by category) read from one "config.xml" per subfolder of a music root.
#include <string>
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace ByteStream {
class IReaderMemoryMapped;
}
namespace File {
class DirectoryList;
}
namespace Sound {
class ISource;
class SourcePlayer;
}  // namespace Sound
namespace Thread {
class TaskRunner;
}
}  // namespace QZCore

namespace Music {

class MusicManager {
public:
    class TrackList {
    public:
        class Track {
        public:
            Track(const std::string& name, float bpm) : m_name(name), m_bpm(bpm) {}
            const std::string& getName() const { return m_name; }
            float getBpm() const { return m_bpm; }

        private:
            std::string m_name;
            float m_bpm;
        };

        class Category {
        public:
            explicit Category(const std::string& name) : m_name(name) {}
            const std::string& getName() const { return m_name; }
            const std::vector<Track>& getTrackList() const { return m_trackList; }
            void add(const std::string& name, float bpm) { m_trackList.emplace_back(name, bpm); }
            bool exists(const std::string& name, float bpm) const;

        private:
            std::string m_name;
            std::vector<Track> m_trackList;
        };

        // One config file's read, on the file loader queue. It keeps what it reads to itself (a read that
        // was given up may still run); the library takes it over on the main thread.
        class LoaderTask;
        struct ConfigParser {
            QZCore::Thread::TaskRunner* runner = nullptr;
            LoaderTask* task = nullptr;
            bool finished = false;
        };

        TrackList() {}
        ~TrackList();
        TrackList(const TrackList&) = delete;
        TrackList& operator=(const TrackList&) = delete;

        bool findCategory(const std::string& name, Category*& category);
        void getCategory(size_t index, Category*& category);
        size_t getCategoryCount() const { return m_categoryList.size(); }
        void Parse(const std::string& path);
        bool IsReady();
        void ParseDirectoryList();
        // Adds the tracks of one folder's config held in memory (what a config read finds in its file).
        void ParseConfig(const char* text, s32 length, const std::string& audioPath);
        // A "Track" element's three attributes, as a read met them.
        void AddTrack(const std::string& path, float bpm, const std::string& category);

    private:
        void Discard();

        std::vector<Category> m_categoryList;
        std::string m_path;
        QZCore::File::DirectoryList* m_dirList = nullptr;
        std::vector<ConfigParser*> m_configParserList;
    };

    // With a preallocated buffer of `preallocSize` bytes (0: none) every piece is read into it.
    explicit MusicManager(unsigned long preallocSize);
    ~MusicManager();
    MusicManager(const MusicManager&) = delete;
    MusicManager& operator=(const MusicManager&) = delete;

    void PreloadFile(const std::string& fileName);
    bool IsReady() const;
    void Start();
    void Stop();
    bool IsStopped() const;
    void SetLooping(bool loop);
    void Pause();
    void Unpause();
    void SetLevel(float level);
    float GetLevel() const { return attenuation_; }
    void Parse(const std::string& path);
    bool IsTrackListReady();
    TrackList& GetTrackList() { return trackList_; }

    // For tests and the run's report: the voice, the pause count, the bytes of the bound piece.
    QZCore::Sound::SourcePlayer* GetPlayer() const { return player_; }
    long GetPauseCount() const { return pauseCount_; }
    u64 GetBoundPieceBytes() const;
    const std::string& GetPreloadFileName() const { return preloadFileName_; }

private:
    QZCore::Sound::ISource* NewPiece(const std::string& fileName);

    float attenuation_;
    QZCore::Sound::SourcePlayer* player_;
    QZCore::Sound::ISource* mainSource_;
    QZCore::Sound::ISource* preloadSource_;
    std::string preloadFileName_;
    void* bufferList_[1];
    long currentBuffer_;
    bool preallocModeEnabled_;
    unsigned long preAllocSize_;
    TrackList trackList_;
    long pauseCount_;
    bool loopTracks;
    // The reader behind the bound piece (owned by the piece), for its size.
    const QZCore::ByteStream::IReaderMemoryMapped* mainReader_ = nullptr;
    const QZCore::ByteStream::IReaderMemoryMapped* preloadReader_ = nullptr;
};

}  // namespace Music
