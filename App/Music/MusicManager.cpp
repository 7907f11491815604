#include "App/Music/MusicManager.h"

#include <mxml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "App/Common/ServiceLinks.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/File/DirectoryList.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Sound/ISoundDevices.h"
#include "Core/CrossPlat/Sound/SourcePlayer.h"
#include "Core/CrossPlat/Sound/SourceTemplate.h"
#include "Core/CrossPlat/Sound/SpeakerLevels.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"

namespace Music {

// ---- The library's config reads ---------------------------------------------------------------------------

class MusicManager::TrackList::LoaderTask : public QZCore::Thread::ITask {
public:
    struct Entry {
        std::string path;
        float bpm;
        std::string category;
    };

    LoaderTask(const std::string& filename, const std::string& audioPath)
        : ITask("Bg music LoaderTask"), m_isFinished(false), m_filename(filename), m_audioPath(audioPath) {}

    void Execute() override {
        QZCore::ByteStream::WholeBufferedFileReader file(*ServiceLinks::FileSystem(), m_filename, nullptr,
                                                         QZCore::Memory::Policies::Temp());
        const u64 length = file.GetLength();
        if (file.GetBuffer() && length > 0 && length <= 0x7FFFFFFFu)
            ParseBuffer(static_cast<const char*>(file.GetBuffer()), static_cast<s32>(length));
        m_isFinished = true;
    }

    void ParseBuffer(const char* text, s32 length) {
        mxml_node_t* tree =
            QZCore::XML::mxmlSAXLoadBuffer(m_filename, nullptr, text, length, MXML_NO_CALLBACK, watch_sax_cb, this);
        if (tree) mxmlDelete(tree);
    }

    // The opening of each "Track" element: its first three attributes by position.
    static void watch_sax_cb(mxml_node_t* node, mxml_sax_event_t event, void* data) {
        if (event != MXML_SAX_ELEMENT_OPEN) return;
        const char* name = mxmlGetElement(node);
        if (!name || std::strcmp(name, "Track") != 0 || mxmlElementGetAttrCount(node) < 3) return;
        LoaderTask* task = static_cast<LoaderTask*>(data);
        const char* attrName = nullptr;
        const char* file = mxmlElementGetAttrByIndex(node, 0, &attrName);
        const char* bpm = mxmlElementGetAttrByIndex(node, 1, &attrName);
        const char* category = mxmlElementGetAttrByIndex(node, 2, &attrName);
        task->entries.push_back(Entry{task->m_audioPath + "/" + (file ? file : ""),
                                      static_cast<float>(std::atof(bpm ? bpm : "")), category ? category : ""});
    }

    bool m_isFinished;
    std::string m_filename;
    std::string m_audioPath;
    std::vector<Entry> entries;
};

bool MusicManager::TrackList::Category::exists(const std::string& name, float bpm) const {
    for (const Track& t : m_trackList) {
        if (t.getName() == name && t.getBpm() == bpm) return true;
    }
    return false;
}

MusicManager::TrackList::~TrackList() { Discard(); }

void MusicManager::TrackList::Discard() {
    delete m_dirList;
    m_dirList = nullptr;
    for (ConfigParser* c : m_configParserList) {
        delete c->runner;  // gives up a read still to run; the task keeps what it reads to itself
        delete c;
    }
    m_configParserList.clear();
}

bool MusicManager::TrackList::findCategory(const std::string& name, Category*& category) {
    for (Category& c : m_categoryList) {
        if (c.getName() == name) {
            category = &c;
            return true;
        }
    }
    return false;
}

void MusicManager::TrackList::getCategory(size_t index, Category*& category) {
    QZ_ASSERT(index < m_categoryList.size());
    category = &m_categoryList[index];
}

void MusicManager::TrackList::AddTrack(const std::string& path, float bpm, const std::string& categoryName) {
    Category* category = nullptr;
    if (!findCategory(categoryName, category)) {
        m_categoryList.emplace_back(categoryName);
        category = &m_categoryList.back();
    }
    if (!category->exists(path, bpm)) category->add(path, bpm);
}

void MusicManager::TrackList::ParseConfig(const char* text, s32 length, const std::string& audioPath) {
    if (text == nullptr || length <= 0) return;
    LoaderTask task("", audioPath);
    task.ParseBuffer(text, length);
    for (const LoaderTask::Entry& e : task.entries) AddTrack(e.path, e.bpm, e.category);
}

void MusicManager::TrackList::Parse(const std::string& path) {
    Discard();
    m_path = path;
    m_dirList = new QZCore::File::DirectoryList(*ServiceLinks::FileSystem(), path, ServiceLinks::FileLoaderQueue());
}

void MusicManager::TrackList::ParseDirectoryList() {
    for (const QZCore::File::DirEntry& e : m_dirList->GetList()) {
        if (!e.isDir || e.name.find(".svn") != std::string::npos) continue;
        ConfigParser* c = new ConfigParser();
        c->task = new LoaderTask(m_path + e.name + "/config.xml", m_path + e.name);
        c->runner = new QZCore::Thread::TaskRunner(c->task, ServiceLinks::FileLoaderQueue());
        m_configParserList.push_back(c);
    }
}

bool MusicManager::TrackList::IsReady() {
    if (m_dirList) {
        if (m_dirList->IsLoaded()) {
            ParseDirectoryList();
            delete m_dirList;
            m_dirList = nullptr;
        }
        return false;
    }
    if (m_configParserList.empty()) return true;
    bool all = true;
    for (ConfigParser* c : m_configParserList) {
        if (c->finished) continue;
        if (c->runner->IsFinished()) {
            c->finished = true;
        } else {
            all = false;
        }
    }
    if (!all) return false;
    // Every read has finished: what they found joins the library in listing order, on this thread.
    for (ConfigParser* c : m_configParserList) {
        for (const LoaderTask::Entry& e : c->task->entries) AddTrack(e.path, e.bpm, e.category);
        delete c->runner;
        delete c;
    }
    m_configParserList.clear();
    return true;
}

// ---- The music voice --------------------------------------------------------------------------------------

MusicManager::MusicManager(unsigned long preallocSize)
    : attenuation_(0.0f),
      player_(nullptr),
      mainSource_(nullptr),
      preloadSource_(nullptr),
      bufferList_{nullptr},
      currentBuffer_(0),
      preallocModeEnabled_(preallocSize != 0),
      preAllocSize_(preallocSize),
      pauseCount_(0),
      loopTracks(false) {
    QZCore::Core::IPlatApp* app = Globals::App();
    QZCore::Sound::ISoundDevices* devices = app ? app->GetSoundDevices() : nullptr;
    QZCore::Sound::IDevice* device = devices ? devices->GetPrimaryDevice() : nullptr;
    // A host without a sound device has no voice: the manager then plays nothing.
    if (device && app->GetThreadScheduler()) {
        player_ = new QZCore::Sound::SourcePlayer(*device, *app->GetThreadScheduler(),
                                                  QZCore::Thread::PRIORITY_BELOW_NORMAL, 0);
    }
    if (preallocModeEnabled_) bufferList_[0] = QZCore::Memory::Policies::Normal().Alloc(static_cast<u32>(preallocSize));
}

MusicManager::~MusicManager() {
    if (player_) player_->ClearSource();
    delete mainSource_;
    delete preloadSource_;
    delete player_;
    if (bufferList_[0]) QZCore::Memory::Policy::Free(bufferList_[0]);
}

QZCore::Sound::ISource* MusicManager::NewPiece(const std::string& fileName) {
    QZCore::ByteStream::WholeBufferedFileReader* reader;
    if (preallocModeEnabled_) {
        // A file longer than the buffer is refused by the reader: the piece then has no sound.
        reader = new QZCore::ByteStream::WholeBufferedFileReader(
            *ServiceLinks::FileSystem(), fileName, bufferList_[currentBuffer_], static_cast<u32>(preAllocSize_),
            ServiceLinks::FileLoaderQueue());
    } else {
        reader = new QZCore::ByteStream::WholeBufferedFileReader(
            *ServiceLinks::FileSystem(), fileName, ServiceLinks::FileLoaderQueue(), QZCore::Memory::Policies::Normal());
    }
    preloadReader_ = reader;
    return new QZCore::Sound::SourceOggVorbis(static_cast<QZCore::ByteStream::IReaderMemoryMapped*>(reader), true);
}

void MusicManager::PreloadFile(const std::string& fileName) {
    if (fileName == preloadFileName_) return;
    if (player_ && player_->IsReady() && player_->IsPlaying()) {
        player_->ClearSource();
        delete mainSource_;
        mainSource_ = nullptr;
        mainReader_ = nullptr;
    }
    preloadFileName_ = fileName;
    delete preloadSource_;
    preloadSource_ = nullptr;
    preloadReader_ = nullptr;
    // With the one preallocated buffer, the bound piece must let go of it before another read writes it.
    if (preallocModeEnabled_ && mainSource_) {
        if (player_) player_->ClearSource();
        delete mainSource_;
        mainSource_ = nullptr;
        mainReader_ = nullptr;
    }
    preloadSource_ = NewPiece(fileName);
}

bool MusicManager::IsReady() const {
    if (preloadSource_) return preloadSource_->IsReady();
    return mainSource_ != nullptr;
}

void MusicManager::Start() {
    using QZCore::Sound::SpeakerLevels;
    if (preloadSource_) {
        if (player_) player_->ClearSource();
        delete mainSource_;
        mainSource_ = preloadSource_;
        mainReader_ = preloadReader_;
        preloadSource_ = nullptr;
        preloadReader_ = nullptr;
        // A piece whose read gave nothing (a missing file, or one longer than the preallocated buffer) is
        // bound without reaching the voice: there is nothing to decode, and nothing plays.
        if (mainReader_->IsReady() && mainReader_->GetLength() == 0) {
            std::fprintf(stderr, "music: %s could not be read; nothing plays\n", preloadFileName_.c_str());
        } else if (player_) {
            player_->SetSource(*mainSource_, SpeakerLevels::MASK_STEREO, true, 0);
            if (player_->IsReady()) {
                QZ_ASSERT_MSG(player_->GetNumChannels() == 2, "The music %s is not stereo (%u channels)",
                              preloadFileName_.c_str(), player_->GetNumChannels());
                SpeakerLevels levels[2];
                levels[0].SetLevel(SpeakerLevels::FRONT_LEFT, 0.5f);
                levels[1].SetLevel(SpeakerLevels::FRONT_RIGHT, 0.5f);
                player_->SetSpeakerLevels(levels, 2);
                player_->SetMasterLevel(attenuation_);
                player_->SetLooping(loopTracks);
            }
        }
    }
    if (player_ && !player_->IsPlaying()) player_->Start();
}

void MusicManager::Stop() {
    if (mainSource_ && player_) player_->Stop();
}

bool MusicManager::IsStopped() const { return !(player_ && player_->IsReady() && player_->IsPlaying()); }

void MusicManager::SetLooping(bool loop) {
    loopTracks = loop;
    if (player_ && player_->IsReady()) player_->SetLooping(loop);
}

void MusicManager::Pause() {
    ++pauseCount_;
    if (mainSource_ && player_ && pauseCount_ > 0) player_->Pause();
}

void MusicManager::Unpause() {
    --pauseCount_;
    if (mainSource_ && player_ && pauseCount_ <= 0) player_->Unpause();
}

void MusicManager::SetLevel(float level) {
    attenuation_ = level;
    if (mainSource_ && player_) player_->SetMasterLevel(level);
}

void MusicManager::Parse(const std::string& path) { trackList_.Parse(path); }

bool MusicManager::IsTrackListReady() { return trackList_.IsReady(); }

u64 MusicManager::GetBoundPieceBytes() const { return mainReader_ ? mainReader_->GetLength() : 0; }

}  // namespace Music
