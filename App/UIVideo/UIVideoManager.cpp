/*
 * Runs the menu videos: an idle video that loops, and at most one other playing over it, both
 * decoded into one shared bitmap. A worker task parses the XML configuration into collections of
 * movie paths; ObjectTick takes the result, loads the idle video and then moves the others along.
 * A flow's request passes from pNextValidVideo_ to pNextVideo_ to pActiveVideo_, a screen's
 * request enters through flashVideo_, and the idle video returns when one ends. AllocResources
 * must come before ObjectTick has any effect, and ReleaseResources undoes it. Render refreshes the
 * bitmap that LoadImageLoaderImage hands to the movies.
 */
#include "App/UIVideo/UIVideoManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "App/File/AppFileSystem.h"
#include "App/Flash/FlashManager.h"
#include "App/Main/Globals.h"
#include "App/Music/MusicManager.h"
#include "App/Language/Language.h"
#include "App/Render/ActiveRenderLayers.h"
#include "App/Speech/VornSpeechPlayer.h"
#include "App/VornProjects/Project.h"
#include "App/VornProjects/TagCustomData.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Display/IDisplayDevices.h"
#include "Core/CrossPlat/Graphics/IBinkToBitmapPlayer.h"
#include "Core/CrossPlat/Graphics/IGraphics.h"
#include "Core/CrossPlat/Graphics/IRenderer2D.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Scaleform/Loader.h"
#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Timer/IStopwatch.h"
#include "Core/CrossPlat/Timer/ITimer.h"
#include "Core/CrossPlat/Util/Crc32.h"
#include "Core/CrossPlat/Util/Random.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"

namespace Game {

namespace {

const char kConfigFile[] = "UI_Videos/UIConfig.xml";
// Marks the idle video, which belongs to no collection. RemovePlayableVideo refuses this value.
const u32 kIdleVideoID = 0xFFFFFFFFu;
const u32 kBitmapWidth = 640;
const u32 kBitmapHeight = 480;

// A backdrop name of the choreography tool and the menu background it selects (the pairs are as the tool
// names its cameras, not by like names).
struct VornToFlashRow {
    // Matched as the beginning of a tag's backdrop name, so "Cam_A_BG_wide" selects this table's
    // "Cam_A_BG" row.
    const char* backdrop;
    UIVideoManager::MenuBackground background;
};
// The first matching row wins. No name here begins with another one, so the order of the rows does
// not matter; a new row must keep that or come before the shorter name.
const VornToFlashRow VornToFlash[4] = {
    {"Cam_A_BG", UIVideoManager::FMBG_CAM_C},
    {"Cam_B_BG", UIVideoManager::FMBG_CAM_B},
    {"Cam_C_BG", UIVideoManager::FMBG_CAM_A_ZOOMED},
    {"Cam_A_ZOOMED", UIVideoManager::FMBG_CAM_A},
};

// The largest side a movie may ask the shared picture to be shown at (the largest bitmap side a movie holds).
const u32 kLargestTargetSide = 4096;

// One side of a target size: plain decimal digits from 1 to the largest side, no sign, no spaces.
bool ReadSide(const char*& at, u32* side) {
    // The limit is tested after each digit, so the value cannot overflow: "4294967297" is refused
    // at 4294, its fourth digit.
    u32 value = 0;
    const char* begin = at;
    while (*at >= '0' && *at <= '9') {
        value = value * 10 + static_cast<u32>(*at - '0');
        if (value > kLargestTargetSide) return false;
        ++at;
    }
    *side = value;
    // Fails when no digit was read or the side is zero. The side has been stored by then, so a
    // caller must not use it after a failure.
    return at != begin && value != 0;
}

// "img://pimsa_<width>x<height>" (what follows the height is not read).
bool ReadTargetSize(const std::string& address, u32* width, u32* height) {
    static const char kPrefix[] = "img://pimsa_";
    if (address.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0) return false;
    const char* at = address.c_str() + sizeof(kPrefix) - 1;
    return ReadSide(at, width) && *at++ == 'x' && ReadSide(at, height);
}

const char* BackgroundName(UIVideoManager::MenuBackground background) {
    switch (background) {
        case UIVideoManager::FMBG_NONE:
            return "none";
        case UIVideoManager::FMBG_CAM_A:
            return "camera A";
        case UIVideoManager::FMBG_CAM_B:
            return "camera B";
        case UIVideoManager::FMBG_CAM_C:
            return "camera C";
        case UIVideoManager::FMBG_CAM_A_ZOOMED:
            return "camera A zoomed";
    }
    // Reached for a value that none of the cases lists.
    return "?";
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    // The sizes are compared first; otherwise a name that merely begins with the other would count
    // as equal.
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Without a music manager the level is 0.
float MusicLevel() { return Globals::MusicManager() != nullptr ? Globals::MusicManager()->GetLevel() : 0.0f; }

}  // namespace

// ---- VideoCollectionInfo ----

std::string UIVideoManager::VideoCollectionInfo::GetRandomMovie() {
    // Draws without putting back: playbackCount_ holds the movies not yet played in this cycle.
    // With a, b and c left and a random number of 7, 7 % 3 = 1 picks b and leaves a and c.
    if (movieNames_.empty()) return std::string();
    if (playbackCount_.empty()) playbackCount_ = movieNames_;
    const size_t i = static_cast<size_t>(QZCore::Util::Rand()) % playbackCount_.size();
    const std::string movie = playbackCount_[i];
    playbackCount_.erase(playbackCount_.begin() + static_cast<std::ptrdiff_t>(i));
    // Refilled as soon as the last one is drawn, so the list is not empty between calls. The new
    // cycle may begin with the movie that ended the old one.
    if (playbackCount_.empty()) playbackCount_ = movieNames_;
    return movie;
}

// ---- Video ----

UIVideoManager::Video::Video(const VideoInfo& info, const VideoID& id, const std::string& path,
                             bool loadBackgroundChanges)
    : path_(path),
      filename_(path + "/video.bik"),
      pBink_(nullptr),
      vidID_(id),
      looping_(info.looping_),
      done_(false),
      waitTime_(info.waitTime_),
      pProjectData_(nullptr),
      pSpeechPlayer_(nullptr),
      triggeredSpeechLoad_(false),
      backgroundsLoaded_(false),
      currentBackground_(FMBG_CAM_A),
      loadBackgroundChanges_(loadBackgroundChanges),
      speechLoaded_(false) {}

// Does not give back the player, because that needs the graphics: Finalise must have run before.
// After it, both pointers here are null.
UIVideoManager::Video::~Video() {
    // The speech player reads the project: it goes first.
    delete pSpeechPlayer_;
    delete pProjectData_;
}

// Creates the player, the project and the speech player and starts their loading; IsLoaded then
// carries the loading on. It is meant for a fresh Video and runs once on each. Without graphics
// there is no player, and IsLoaded keeps answering false.
void UIVideoManager::Video::Initialise(QZCore::File::IFileSystem* fileSystem, QZCore::Thread::ITaskQueue* queue,
                                       QZCore::ByteStream::IReadAheadManager* readAhead,
                                       QZCore::Graphics::IGraphics* graphics, QZCore::Graphics::IBitmap* bitmap) {
    if (graphics != nullptr) pBink_ = graphics->CreateBinkToBitmapPlayer(QZCore::Thread::PRIORITY_NORMAL, 3);
    if (pBink_ != nullptr) {
        pBink_->SetLooping(looping_);
        // The bitmap passed in is the one all videos share, so it must outlive the player.
        if (fileSystem != nullptr) pBink_->SetMovie(*fileSystem, filename_, queue, readAhead, bitmap);
    }
    pProjectData_ = new VornProjects::Project((path_ + "/VornProject.vorn").c_str(), queue);
    if (pBink_ != nullptr && Globals::MusicManager() != nullptr) pBink_->SetLevel(MusicLevel());
    const std::string language = Globals::Language() != nullptr ? Globals::Language()->GetLanguageKey() : std::string();
    // The speech player keeps to this project, which must therefore exist before it and be deleted
    // after it.
    pSpeechPlayer_ = new Speech::VornSpeechPlayer(language, *pProjectData_);
    done_ = false;
    triggeredSpeechLoad_ = false;
}

// Gives the player back and frees the loaded data, the speech player before the project it reads.
// DeleteVideo deletes the Video right afterwards.
void UIVideoManager::Video::Finalise(QZCore::Graphics::IGraphics* graphics) {
    if (pBink_ != nullptr && graphics != nullptr) graphics->DestroyBinkToBitmapPlayer(pBink_);
    pBink_ = nullptr;
    delete pSpeechPlayer_;
    pSpeechPlayer_ = nullptr;
    backgroundEntries_.clear();
    delete pProjectData_;
    pProjectData_ = nullptr;
}

// More than a question: each call pushes the loading one step further, so it has to be polled.
// Once the project is there, the speech load starts and the backdrops are read, each a single
// time; then the movie and the speech are waited for. When all are ready, the speech events are
// prepared and triggeredSpeechLoad_ makes later calls return true at once.
bool UIVideoManager::Video::IsLoaded() {
    if (triggeredSpeechLoad_) return true;
    if (pBink_ == nullptr) return false;
    bool projectDone = true;
    if (pProjectData_ != nullptr) {
        if (pProjectData_->IsLoaded()) {
            if (!speechLoaded_ && pSpeechPlayer_ != nullptr) pSpeechPlayer_->LoadSpeech();
            speechLoaded_ = true;
            if (loadBackgroundChanges_ && !backgroundsLoaded_) {
                LoadBackgroundChanges();
                backgroundsLoaded_ = true;
                // Gives the video a background of its own before the first Update, for a video
                // that starts right after loading.
                if (!backgroundEntries_.empty()) currentBackground_ = backgroundEntries_.front().background;
            }
        } else {
            projectDone = false;
        }
    }
    if (!projectDone || !pBink_->IsLoaded()) return false;
    if (pSpeechPlayer_ != nullptr) {
        if (!pSpeechPlayer_->IsLoaded()) return false;
        pSpeechPlayer_->PrepareEventList();
    }
    triggeredSpeechLoad_ = true;
    return true;
}

void UIVideoManager::Video::LoadBackgroundChanges() {
    // A project without data or without a "Backdrop" entry leaves the list empty, and
    // currentBackground_ then stays at its starting value, camera A.
    if (pProjectData_ == nullptr || pProjectData_->GetData() == nullptr) return;
    const VornProjects::TagStoreEntry* entry = pProjectData_->GetData()->FindTagStoreEntry("Backdrop");
    if (entry == nullptr) return;
    for (const VornProjects::Tag& tag : entry->tags) {
        if (tag.name != "SetBackdrop") continue;
        // A tag without custom data, or with another kind, gives an empty name, which matches no
        // row and so means no background.
        const VornProjects::BackdropCustomData* data = dynamic_cast<VornProjects::BackdropCustomData*>(tag.customData);
        const std::string name = data != nullptr ? data->backdrop : std::string();
        MenuBackground background = FMBG_NONE;
        for (const VornToFlashRow& row : VornToFlash) {
            // Compared over the row name's length, without regard to letter case.
            if (strncasecmp(name.c_str(), row.backdrop, std::strlen(row.backdrop)) == 0) {
                background = row.background;
                break;
            }
        }
        // An unknown backdrop is kept as FMBG_NONE, since it has to end the one before it. The
        // entries stay in the order of the tags, and Update relies on that order being by frame.
        backgroundEntries_.push_back(BackgroundEntry{background, tag.frame});
    }
}

void UIVideoManager::Video::Update(float dt) {
    if (!IsLoaded()) return;
    // Read before Advance, which moves the player off frame 0.
    const bool atStart = pBink_->GetCurrentFrame() == 0;
    pBink_->Advance(dt);
    // Each new loop follows the music's current level.
    if (atStart && Globals::MusicManager() != nullptr) pBink_->SetLevel(MusicLevel());
    if (pSpeechPlayer_ != nullptr) pSpeechPlayer_->Tick(dt, static_cast<s32>(pBink_->GetCurrentFrame()));
    if (!backgroundEntries_.empty()) {
        // Held in a signed 64-bit value, so the comparison with the signed frame of an entry is
        // not made in unsigned arithmetic.
        const s64 frame = pBink_->GetCurrentFrame();
        // Before the first change the looping video still shows the last one.
        MenuBackground background = backgroundEntries_.back().background;
        for (const BackgroundEntry& entry : backgroundEntries_) {
            // The last entry below the frame wins. With changes at 10 and 20, frame 10 still shows
            // the one from 20, frame 11 shows the first, and so does frame 20.
            if (entry.frame < frame) background = entry.background;
        }
        currentBackground_ = background;
    }
    // Stays set once the end is reached. ObjectTick reads it at its next call, so the video is
    // replaced one tick after it ends.
    if (pBink_->IsFinished()) done_ = true;
}

// ---- VideoConfigLoaderTask ----

UIVideoManager::VideoConfigLoaderTask::VideoConfigLoaderTask(const std::string& filename,
                                                             QZCore::File::IFileSystem* fileSystem,
                                                             QZCore::Thread::ITaskQueue* collectionQueue)
    : ITask("VideoConfigLoaderTask"),
      active_(false),
      filename_(filename),
      pFileSystem_(fileSystem),
      pCollectionQueue_(collectionQueue),
      currentTag_(XML_TAG_MAX),
      pCurrentInfo_(nullptr),
      aborted_(false) {}

UIVideoManager::VideoConfigLoaderTask::~VideoConfigLoaderTask() {
    // Frees what was not taken; after TakeCollections the list is empty.
    for (VideoCollectionInfo* info : collections_) delete info;
}

void UIVideoManager::VideoConfigLoaderTask::Execute() {
    // An aborted task ends here without touching the file system. ReleaseResources counts on this,
    // as the task may run after the manager is gone.
    if (aborted_ || pFileSystem_ == nullptr) return;
    QZCore::ByteStream::WholeBufferedFileReader reader(*pFileSystem_, filename_, nullptr,
                                                       QZCore::Memory::Policies::Temp());
    active_ = false;
    // A file that is empty or cannot be read leaves the paths and the collections empty.
    if (reader.GetLength() > 0 && reader.GetBuffer() != nullptr)
        ParseBuffer(static_cast<const char*>(reader.GetBuffer()), static_cast<s32>(reader.GetLength()));
}

void UIVideoManager::VideoConfigLoaderTask::ParseBuffer(const char* buffer, s32 length) {
    if (buffer == nullptr || length <= 0) return;
    // Without a type callback the library delivers text as single words, cut at white space. Each
    // word reaches XMLCallback on its own, so a path cannot contain a space.
    mxml_node_t* result =
        QZCore::XML::mxmlSAXLoadBuffer(filename_, nullptr, buffer, length, MXML_NO_CALLBACK, static_XMLCallback, this);
    if (result != nullptr) mxmlDelete(result);
}

// Gets back the `this` that ParseBuffer passed along, since the library takes a plain function.
void UIVideoManager::VideoConfigLoaderTask::static_XMLCallback(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    static_cast<VideoConfigLoaderTask*>(data)->XMLCallback(node, event);
}

void UIVideoManager::VideoConfigLoaderTask::XMLCallback(mxml_node_t* node, mxml_sax_event_t event) {
    // An opening element only sets what the following words mean. A "MovieAlias" becomes a
    // collection right here, before any movie is read, so an alias without videos exists as an
    // empty collection.
    if (event == MXML_SAX_ELEMENT_OPEN) {
        const char* name = mxmlGetElement(node);
        if (name == nullptr) return;
        if (std::strcmp(name, "MovieAlias") == 0) {
            pCurrentInfo_ = new VideoCollectionInfo(pCollectionQueue_, pFileSystem_);
            collections_.push_back(pCurrentInfo_);
            for (int i = 0; i < mxmlElementGetAttrCount(node); ++i) {
                const char* attribute = nullptr;
                const char* value = mxmlElementGetAttrByIndex(node, i, &attribute);
                if (attribute == nullptr || value == nullptr) continue;
                if (std::strcmp(attribute, "name") == 0) {
                    pCurrentInfo_->SetName(value);
                    pCurrentInfo_->id_ = IdForName(value);
                } else if (std::strcmp(attribute, "playidle") == 0) {
                    // Only the exact text "false" hides the idle video; "False" or "0" leaves it
                    // shown.
                    pCurrentInfo_->playIdle_ = std::strcmp(value, "false") != 0;
                }
            }
            active_ = true;
            currentTag_ = XML_TAG_MOVIE_ALIAS;
        } else if (std::strcmp(name, "Video") == 0) {
            currentTag_ = XML_TAG_VIDEO;
        } else if (std::strcmp(name, "VideoPathBase") == 0) {
            currentTag_ = XML_VIDEO_PATH;
        } else if (std::strcmp(name, "IdleVideo") == 0) {
            currentTag_ = XML_IDLE_VIDEO;
        } else {
            // Words inside an unknown element must not be taken for those of the element around
            // it.
            currentTag_ = XML_TAG_MAX;
        }
    } else if (event == MXML_SAX_DATA) {
        const char* word = mxmlGetText(node, nullptr);
        if (word == nullptr) return;
        if (currentTag_ == XML_TAG_VIDEO && active_ && pCurrentInfo_ != nullptr) {
            // The base path is put in front as the word is read, so "VideoPathBase" has to come
            // before the videos in the file. Both lists get the movie, which makes the first cycle
            // of draws complete.
            pCurrentInfo_->movieNames_.push_back(videoPath_ + word);
            pCurrentInfo_->playbackCount_.push_back(videoPath_ + word);
        } else if (currentTag_ == XML_VIDEO_PATH) {
            videoPath_ = word;
            // "UI_Videos" becomes "UI_Videos/", and a path that already ends in a slash stays as
            // it is. Of several words the last one counts.
            if (videoPath_.empty() || videoPath_.back() != '/') videoPath_ += "/";
        } else if (currentTag_ == XML_IDLE_VIDEO) {
            // Kept without the base path; TakeConfiguration adds it, so this element may come
            // before or after the base.
            idleVideoPath_ = word;
        }
    } else if (event == MXML_SAX_ELEMENT_CLOSE) {
        // Closing any element ends the meaning of the words, even for the element around it: in
        // "<Video>m1<i>x</i>m2</Video>" only m1 is taken.
        currentTag_ = XML_TAG_MAX;
    }
}

// Hands the collections to the caller, who must delete them. Call it when the task no longer runs,
// since parsing writes to the same list without a lock. The current collection is forgotten too,
// as it belongs to the caller now.
std::vector<UIVideoManager::VideoCollectionInfo*> UIVideoManager::VideoConfigLoaderTask::TakeCollections() {
    std::vector<VideoCollectionInfo*> taken;
    taken.swap(collections_);
    pCurrentInfo_ = nullptr;
    return taken;
}

// ---- UIVideoManager ----

UIVideoManager::UIVideoManager()
    : UIVideoManager(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) {}

// Only stores the pointers it is given, which it does not own; null is allowed for each. Files,
// bitmap and layer wait for AllocResources.
UIVideoManager::UIVideoManager(QZCore::Scaleform::Loader* scaleformLoader, Render::ActiveRenderLayers* renderLayers,
                               QZCore::Graphics::IGraphics* graphics, QZCore::Graphics::IRenderer2D* renderer,
                               FileUtils::AppFileSystem* fileSystem, FlashMovies::FlashManager* flashManager,
                               QZCore::ByteStream::IReadAheadManager* readAhead,
                               QZCore::Thread::ITaskQueue* workerQueue, QZCore::Timer::ITimer* timer)
    : IdleMode_(IDLE_START),
      pNextValidVideo_(nullptr),
      pActiveVideo_(nullptr),
      pNextVideo_(nullptr),
      pIdleVideo_(nullptr),
      pFlagDelete_(nullptr),
      doUpdate_(false),
      playIdle_(true),
      pScaleformLoader_(scaleformLoader),
      pRenderLayers_(renderLayers),
      pFlashManager_(flashManager),
      pGraphics_(graphics),
      pRenderer_(renderer),
      pStopwatch_(nullptr),
      pLoaderTask_(nullptr),
      pFileSystem_(fileSystem),
      pReadAhead_(readAhead),
      pWorkerQueue_(workerQueue),
      pTimer_(timer),
      pBitmap_(nullptr),
      speechPlayTriggered_(false),
      currentBackground_(FMBG_NONE),
      flashVideo_(nullptr),
      ignoreBackground(false),
      registered_(false) {
    idleVideoID_.id_ = kIdleVideoID;
}

UIVideoManager::~UIVideoManager() { ReleaseResources(); }

// The checksum depends on letter case, so "a" and "A" differ. Whoever has a name in another case
// must find the collection first and use the identifier stored there.
UIVideoManager::VideoID UIVideoManager::IdForName(const std::string& name) {
    QZCore::Util::Crc32 crc(QZCore::Util::Crc32::CRC32_KOOPMAN);
    crc.Update(reinterpret_cast<const unsigned char*>(name.data()), static_cast<u32>(name.size()));
    VideoID id;
    id.id_ = crc.GetValue();
    return id;
}

// Each step first looks whether it has been done, so a repeated call adds nothing twice.
// Afterwards ObjectTick waits for the configuration task.
void UIVideoManager::AllocResources() {
    if (pTimer_ != nullptr && pStopwatch_ == nullptr) pStopwatch_ = pTimer_->CreateStopwatch();
    if (pRenderLayers_ != nullptr && !pRenderLayers_->LayerExists(this)) pRenderLayers_->AddLayer(this, 0);
    // A task means that the configuration is on its way, a bitmap that it has been taken; in both
    // cases it is not read again.
    if (pLoaderTask_ == nullptr && pBitmap_ == nullptr) {
        pLoaderTask_ = new VideoConfigLoaderTask(kConfigFile, pFileSystem_, pWorkerQueue_);
        if (pWorkerQueue_ != nullptr) {
            pWorkerQueue_->Insert(*pLoaderTask_);
        } else {
            // Without a queue the file is read right here on the calling thread, and the next
            // ObjectTick takes the result.
            pLoaderTask_->Execute();
        }
    }
    if (pScaleformLoader_ != nullptr && !registered_) {
        // Addresses that begin with this text reach LoadImageLoaderImage from now on.
        pScaleformLoader_->RegisterImageLoaderListener("img://pimsa*", this);
        registered_ = true;
    }
    doUpdate_ = true;
}

// Clears only the pointer it is given. When another member points to the same video, the caller
// must clear that one too. Finalise comes first because the destructor does not return the player.
// Null is allowed.
void UIVideoManager::DeleteVideo(Video*& video) {
    if (video == nullptr) return;
    video->Finalise(pGraphics_);
    delete video;
    video = nullptr;
}

// Undoes AllocResources from the outside in: first the listener and the layer, so no picture is
// asked for any more, then the task, the videos, the collections and last the bitmap and the
// stopwatch. A second call finds everything null and changes nothing, so the destructor can follow
// an earlier release.
void UIVideoManager::ReleaseResources() {
    if (doUpdate_) {
        doUpdate_ = false;
        if (pScaleformLoader_ != nullptr && registered_) pScaleformLoader_->UnregisterImageLoaderListener(this);
        registered_ = false;
        if (pRenderLayers_ != nullptr) pRenderLayers_->RemoveLayer(this);
    }
    // A configuration load still waiting or running is let go: told to read nothing, and deleted by its queue
    // once it has run (it fills only its own collections).
    if (pLoaderTask_ != nullptr) {
        pLoaderTask_->Abort();
        if (pWorkerQueue_ != nullptr) {
            pWorkerQueue_->DeleteAfterExecution(pLoaderTask_);
        } else {
            delete pLoaderTask_;
        }
        pLoaderTask_ = nullptr;
    }
    // The active video is one of the others (the idle video or a former next video) unless it was taken
    // over alone.
    std::vector<Video*> videos;
    // While the idle video plays, two of these pointers name the same object; each video is
    // gathered once so that none is deleted twice. pFlagDelete_ is missing because it is a copy of
    // pActiveVideo_.
    for (Video* video : {pActiveVideo_, pNextVideo_, pIdleVideo_, pNextValidVideo_, flashVideo_}) {
        if (video != nullptr && std::find(videos.begin(), videos.end(), video) == videos.end()) videos.push_back(video);
    }
    for (Video* video : videos) DeleteVideo(video);
    // The loop above cleared only its own copies of the pointers.
    pActiveVideo_ = pNextVideo_ = pIdleVideo_ = pNextValidVideo_ = flashVideo_ = pFlagDelete_ = nullptr;
    speechPlayTriggered_ = false;
    for (VideoCollectionInfo* info : videoCollection_) delete info;
    videoCollection_.clear();
    // After the videos, because their players were given this bitmap to decode into.
    if (pBitmap_ != nullptr && pGraphics_ != nullptr) pGraphics_->DestroyBitmap(pBitmap_);
    pBitmap_ = nullptr;
    if (pStopwatch_ != nullptr && pTimer_ != nullptr) pTimer_->DestroyStopwatch(pStopwatch_);
    pStopwatch_ = nullptr;
}

// The flow's aliases are matched exactly, those from screens without regard to letter case. The
// first match wins; null means there is none.
UIVideoManager::VideoCollectionInfo* UIVideoManager::FindCollection(const std::string& name, bool ignoreCase) const {
    for (VideoCollectionInfo* info : videoCollection_) {
        if (ignoreCase ? EqualsIgnoringCase(info->GetName(), name) : info->GetName() == name) return info;
    }
    return nullptr;
}

UIVideoManager::VideoID UIVideoManager::AddPlayableVideo(const VideoInfo& info) {
    // A request that starts nothing gets an identifier no video has: the flow hands it back on exit.
    const VideoID none;
    // Starts no video: it only lets the idle video be seen again after a collection that hid it.
    if (info.movieAlias_ == "IDLEHINT") {
        playIdle_ = true;
        return none;
    }
    VideoCollectionInfo* collection = FindCollection(info.movieAlias_, false);
    if (collection == nullptr) return none;
    const std::string movie = collection->GetRandomMovie();
    // A collection without movies has nothing to play.
    if (movie.empty()) return none;
    // A request not yet taken up by ObjectTick gives way to the newer one. Its files were never
    // opened, since loading starts when it becomes the next video.
    DeleteVideo(pNextValidVideo_);
    pNextValidVideo_ = new Video(info, collection->id_, movie, true);
    // Takes effect at once, while the idle video is still playing and before the new one has
    // loaded.
    playIdle_ = collection->playIdle_;
    speechPlayTriggered_ = true;
    // The video's wait time counts from the request, not from the end of its loading.
    if (pStopwatch_ != nullptr) pStopwatch_->Reset();
    return collection->id_;
}

void UIVideoManager::RemovePlayableVideo(VideoID id) {
    // The idle video is never stopped from outside.
    if (id.id_ == idleVideoID_.id_) return;
    // An active video is only marked: ObjectTick deletes it and clears pActiveVideo_ along with
    // it. A video that has not started is deleted at once.
    if (pActiveVideo_ != nullptr && pActiveVideo_ != pIdleVideo_ && pActiveVideo_->vidID_.id_ == id.id_)
        pFlagDelete_ = pActiveVideo_;
    if (pNextVideo_ != nullptr && pNextVideo_->vidID_.id_ == id.id_) DeleteVideo(pNextVideo_);
}

// Leaves one request for ObjectTick to pick up when the idle video plays. An empty name, or an
// unknown one with playRandomIfNotFound set, means a random movie. False means that nothing was
// requested.
bool UIVideoManager::PlayThisMovie(const std::string& group, const std::string& name, bool playRandomIfNotFound) {
    VideoCollectionInfo* collection = FindCollection(group, true);
    if (collection == nullptr || collection->movieNames_.empty()) {
        std::printf("menu videos: a screen asks for \"%s\", which has no video\n", group.c_str());
        return false;
    }
    std::string movie;
    if (!name.empty()) {
        for (const std::string& candidate : collection->movieNames_) {
            // The candidates are whole paths, so the screen must name the base as well, as in
            // "ui_videos/main2".
            if (EqualsIgnoringCase(candidate, name)) {
                movie = candidate;
                break;
            }
        }
        if (movie.empty() && !playRandomIfNotFound) {
            std::printf("menu videos: a screen asks for \"%s\" %s, which it does not hold\n",
                        collection->GetName().c_str(), name.c_str());
            return false;
        }
    }
    if (movie.empty()) {
        // Picks from the full list and leaves playbackCount_ alone, so the same movie may come
        // twice running and the flow's cycle is not disturbed. The list is not empty here, which
        // the first check has made sure of.
        movie = collection->movieNames_[static_cast<size_t>(QZCore::Util::Rand()) % collection->movieNames_.size()];
    }
    // Only one such request is held. A second one before the first is picked up is dropped, and
    // the answer is still true.
    if (flashVideo_ == nullptr) {
        flashVideo_ = new Video(VideoInfo(), collection->id_, movie, true);
        std::printf("menu videos: a screen asks for \"%s\", %s comes next\n", collection->GetName().c_str(),
                    movie.c_str());
    }
    return true;
}

void UIVideoManager::StopThisMovie(const std::string& alias) {
    VideoCollectionInfo* collection = FindCollection(alias, true);
    if (collection == nullptr) return;
    // Compares with the identifier stored in the collection, because a checksum of the alias in
    // another letter case would differ.
    if (pActiveVideo_ != nullptr && pActiveVideo_ != pIdleVideo_ && pActiveVideo_->vidID_.id_ == collection->id_.id_)
        pFlagDelete_ = pActiveVideo_;
    if (pNextVideo_ != nullptr && pNextVideo_->vidID_.id_ == collection->id_.id_) DeleteVideo(pNextVideo_);
}

bool UIVideoManager::IsIdle() const {
    // A video that waits or loads already counts as not idle, although the idle video is still on
    // screen.
    if (flashVideo_ != nullptr || pNextVideo_ != nullptr) return false;
    return pActiveVideo_ != nullptr && pActiveVideo_ == pIdleVideo_;
}

bool UIVideoManager::IsReady() const {
    // Asking also pushes the idle video's loading on, through IsLoaded.
    return pIdleVideo_ != nullptr && pIdleVideo_->IsLoaded() && pBitmap_ != nullptr;
}

float UIVideoManager::GetTimeRemaining() const {
    // Two markers stand for an unknown time: 9999 while a video is still to come, -9999 when there
    // is none. A player without a usable frame rate gives 0.
    if (pActiveVideo_ == nullptr) return pNextVideo_ != nullptr ? 9999.0f : -9999.0f;
    QZCore::Graphics::IBinkToBitmapPlayer* player = pActiveVideo_->pBink_;
    if (player == nullptr) return 0.0f;
    if (!player->IsLoaded()) return 9999.0f;
    const float rate = player->GetFrameRate();
    if (rate <= 0.0f) return 0.0f;
    const u32 total = player->GetTotalFrames();
    const u32 current = player->GetCurrentFrame();
    // With 100 frames, frame 25 and 25 frames a second the answer is 75 / 25 = 3 seconds. The
    // comparison keeps the unsigned difference from wrapping when the frame is past the end.
    return static_cast<float>(current < total ? total - current : 0) / rate;
}

// While it waits, ObjectTick stops before choosing a video and Render draws nothing. A flow's
// request ends the waiting by itself.
void UIVideoManager::IdlePause(bool pause) { IdleMode_ = pause ? IDLE_WAIT : IDLE_PLAY; }

void UIVideoManager::PrintVideoStart(const Video& video) const {
    const VideoCollectionInfo* collection = nullptr;
    for (const VideoCollectionInfo* info : videoCollection_) {
        // Stays null for an identifier of no collection, and the name is then printed empty.
        if (info->id_.id_ == video.vidID_.id_) collection = info;
    }
    std::printf("menu videos: %s plays (\"%s\")\n", video.path_.c_str(),
                collection != nullptr ? collection->GetName().c_str() : "");
    std::fflush(stdout);
}

void UIVideoManager::InitialiseVideo(Video* video) {
    // The bitmap must have been created by now, since the player gets the pointer here.
    video->Initialise(pFileSystem_, pWorkerQueue_, pReadAhead_, pGraphics_, pBitmap_);
}

void UIVideoManager::SendBackground(MenuBackground background) {
    // ObjectTick calls this every frame, so only a real change is passed on. The new value is
    // stored before the call goes out.
    const bool changed = background != currentBackground_;
    currentBackground_ = background;
    if (changed) SetMenuBackground(background);
}

void UIVideoManager::SetMenuBackground(MenuBackground background) {
    std::printf("menu videos: background %s\n", BackgroundName(background));
    std::fflush(stdout);
    // The manager's backgrounds are numbered as this list.
    if (pFlashManager_ != nullptr)
        pFlashManager_->SetMenuBackground(static_cast<FlashMovies::FlashMenuBackgrounds>(background));
}

// Call it once the queue no longer holds the task: its results are read without a lock, and the
// task is deleted here. The bitmap has to be made before the idle video, which is given it when it
// is initialised.
void UIVideoManager::TakeConfiguration() {
    baseFilepath_ = pLoaderTask_->GetVideoPath();
    std::vector<VideoCollectionInfo*> taken = pLoaderTask_->TakeCollections();
    videoCollection_.insert(videoCollection_.end(), taken.begin(), taken.end());
    // Base "UI_Videos/" and idle video "Idle" give "UI_Videos/Idle".
    const std::string idlePath = baseFilepath_ + pLoaderTask_->GetIdleVideoPath();
    delete pLoaderTask_;
    pLoaderTask_ = nullptr;
    if (pGraphics_ != nullptr) {
        pBitmap_ = pGraphics_->CreateBitmap(kBitmapWidth, kBitmapHeight, QZCore::Graphics::PIXELFORMAT_R8G8B8A8,
                                            QZCore::Graphics::MEMORYLOCATION_DEFAULT);
    }
    if (pBitmap_ != nullptr && pBitmap_->Lock(QZCore::Graphics::LockMode_WriteNew)) {
        // Opaque black, so a movie that shows the picture before the first video frame does not
        // show undefined memory.
        pBitmap_->Clear(QZCore::Graphics::Colour(0, 0, 0, 255));
        pBitmap_->Unlock();
    }
    VideoInfo idle;
    idle.looping_ = true;
    pIdleVideo_ = new Video(idle, idleVideoID_, idlePath, true);
    InitialiseVideo(pIdleVideo_);
    std::printf("menu videos: %u collections, idle video %s\n", static_cast<unsigned>(videoCollection_.size()),
                idlePath.c_str());
    std::fflush(stdout);
    SendBackground(FMBG_NONE);
    if (pStopwatch_ != nullptr) pStopwatch_->Start();
}

// One pass over the states: take the configuration, wait for the idle video, remove a stopped
// video, take up requests, switch the active video, then send the background and advance the
// players. The order matters, because each step relies on the pointers the earlier ones have set.
// A video made next in step 4 or 8 needs to finish loading before step 6 switches to it.
u32 UIVideoManager::ObjectTick(float dt) {
    // 1. The configuration, once the worker queue has let its task go.
    if (pLoaderTask_ != nullptr) {
        // While the queue holds the task, the worker thread may still be writing into it.
        if (pWorkerQueue_ != nullptr && pWorkerQueue_->Contains(pLoaderTask_)) return 0;
        TakeConfiguration();
    }
    // 2.
    if (!doUpdate_) return 0;
    // Nothing else starts before the idle video is there, as every other video hands back to it.
    // This call is also what carries its loading on.
    if (pIdleVideo_ != nullptr && !pIdleVideo_->IsLoaded()) return 0;
    // 3.
    if (pFlagDelete_ != nullptr) {
        if (pFlagDelete_ != pIdleVideo_) {
            if (pNextVideo_ == pFlagDelete_) pNextVideo_ = nullptr;
            DeleteVideo(pFlagDelete_);
            // DeleteVideo has cleared only pFlagDelete_, and this pointer named the same video.
            // Step 7 puts the idle video in its place in the same tick if the menus are running.
            pActiveVideo_ = nullptr;
        }
        pFlagDelete_ = nullptr;
    }
    // 4. A request becomes the next video while the idle video plays.
    if (speechPlayTriggered_ && pNextVideo_ == nullptr && pNextValidVideo_ != nullptr &&
        (pActiveVideo_ == nullptr || pActiveVideo_ == pIdleVideo_)) {
        // A request made while another collection's video plays stays where it is until the idle
        // video is back.
        pNextVideo_ = pNextValidVideo_;
        pNextValidVideo_ = nullptr;
        InitialiseVideo(pNextVideo_);
        speechPlayTriggered_ = false;
        // A request also starts the menus if they were still waiting.
        IdleMode_ = IDLE_PLAY;
    }
    // 5.
    if (IdleMode_ != IDLE_PLAY) {
        // The starting state lasts one tick; then IdlePause(false) or a request is needed.
        if (IdleMode_ == IDLE_START) IdleMode_ = IDLE_WAIT;
        return 0;
    }
    const MenuBackground idleBackground =
        playIdle_ && pIdleVideo_ != nullptr ? pIdleVideo_->currentBackground_ : FMBG_NONE;
    // 6.
    if (pActiveVideo_ != nullptr) {
        if (pActiveVideo_ == pIdleVideo_ && pNextVideo_ != nullptr) {
            // Without a stopwatch the time counts as very long, so the wait does not hold the
            // video back.
            const double waited = pStopwatch_ != nullptr ? pStopwatch_->GetTime() : 1e9;
            if (pNextVideo_->IsLoaded() && waited > pNextVideo_->waitTime_) {
                if (ignoreBackground) {
                    // A screen's request skips the switch to camera B once; the video's own
                    // background is sent in step 9 either way.
                    ignoreBackground = false;
                } else if (doCameraSwitch_) {
                    SendBackground(FMBG_CAM_B);
                }
                pActiveVideo_ = pNextVideo_;
                // The pointer moves on and is not shared: from here pActiveVideo_ alone holds the
                // video.
                pNextVideo_ = nullptr;
                if (pStopwatch_ != nullptr) pStopwatch_->Reset();
                PrintVideoStart(*pActiveVideo_);
            }
        } else if (pActiveVideo_ != pIdleVideo_ && pActiveVideo_->done_) {
            if (doCameraSwitch_) SendBackground(FMBG_CAM_A);
            // The camera goes back to A first and then to the idle video's own background, which
            // was worked out above.
            DeleteVideo(pActiveVideo_);
            pActiveVideo_ = pIdleVideo_;
            SendBackground(idleBackground);
            // A video that waits its turn counts its wait time from the return of the idle video.
            if (pStopwatch_ != nullptr) pStopwatch_->Reset();
        }
    } else if (pIdleVideo_ != nullptr) {
        // 7.
        pActiveVideo_ = pIdleVideo_;
        SendBackground(idleBackground);
    }
    // 8. A screen's request replaces a waiting next video.
    if (flashVideo_ != nullptr && pActiveVideo_ == pIdleVideo_) {
        // This comes after step 6, so the screen's video can start in the next tick at the
        // earliest. With speechPlayTriggered_ cleared, a request of the flow still held in
        // pNextValidVideo_ is not taken up any more.
        DeleteVideo(pNextVideo_);
        pNextVideo_ = flashVideo_;
        flashVideo_ = nullptr;
        InitialiseVideo(pNextVideo_);
        speechPlayTriggered_ = false;
        ignoreBackground = true;
    }
    // 9. The background: the idle video runs on underneath another one.
    if (pActiveVideo_ != nullptr && pActiveVideo_ != pIdleVideo_) {
        // Keeps the idle video moving, so it returns at a later frame and not where it was left.
        if (pIdleVideo_ != nullptr) pIdleVideo_->Update(dt);
        SendBackground(pActiveVideo_->currentBackground_);
    } else if (pActiveVideo_ != nullptr) {
        // The active video is the idle one here, so pIdleVideo_ is not null.
        SendBackground(playIdle_ ? pIdleVideo_->currentBackground_ : FMBG_NONE);
    }
    // 10.
    if (pActiveVideo_ != nullptr) pActiveVideo_->Update(dt);
    return 0;
}

void UIVideoManager::Render() {
    // There is nothing to refresh before the configuration is taken, while the menus wait, or when
    // the idle video is hidden.
    if (!doUpdate_ || pLoaderTask_ != nullptr || pBitmap_ == nullptr || IdleMode_ != IDLE_PLAY) return;
    if (pActiveVideo_ == nullptr || (pActiveVideo_ == pIdleVideo_ && !playIdle_)) return;
    QZCore::Graphics::IBinkToBitmapPlayer* player = pActiveVideo_->pBink_;
    if (pRenderer_ != nullptr) pRenderer_->Begin();
    if (player != nullptr && player->IsLoaded()) {
        player->SetAlphaEnabled(true);
        player->SetBackgroundColour(QZCore::Graphics::Colour(0, 0, 0, 0));
        // Called for its effect on the shared bitmap; the movies show that bitmap, so the returned
        // pointer is not needed. Only the active player is asked, which keeps the idle video
        // underneath from writing over it.
        player->GetBitmap();
    }
    if (pRenderer_ != nullptr) pRenderer_->End();
}

bool UIVideoManager::LoadImageLoaderImage(const std::string& address, ImageInfo& info) {
    // Before the configuration has made the bitmap (or after it is given back) there is no picture.
    if (pBitmap_ == nullptr) return false;
    info.isMemoryImage_ = true;
    info.isScaleformImage_ = false;
    info.memImage_ = pBitmap_;
    u32 width = 0;
    u32 height = 0;
    if (!ReadTargetSize(address, &width, &height)) width = height = 0;
    info.targetWidth_ = width;
    info.targetHeight_ = height;
    return true;
}

// Collects the services from the globals. Each step towards the renderer is checked, and what is
// missing is passed as null, which the manager tests for. The file loader queue becomes its worker
// queue.
UIVideoManager* CreateUIVideoManager() {
    QZCore::Core::IPlatApp* app = Globals::App();
    QZCore::Graphics::IRenderer2D* renderer = nullptr;
    if (app != nullptr && app->GetDisplayDevices() != nullptr && app->GetDisplayDevices()->GetPrimaryDevice() != nullptr)
        renderer = app->GetDisplayDevices()->GetPrimaryDevice()->GetRenderer2D();
    return new UIVideoManager(Globals::ScaleformLoader(), Globals::ActiveRenderLayers(),
                              app != nullptr ? app->GetGraphics() : nullptr, renderer, Globals::FileSystem(),
                              Globals::FlashManager(), Globals::FileReadAheadManager(), Globals::FileLoaderQueue(),
                              app != nullptr ? app->GetTimer() : nullptr);
}

}  // namespace Game
