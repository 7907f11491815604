/*
 * Shows the backdrops behind a dance by sending cross-fade calls to a stage movie. A task reads
 * the list of pictures, the channel builds an image cache from it, and the project's "SetBackdrop"
 * tags say which picture is due at which frame. The channel's currentState runs from 1 (list and
 * cache loading) through 3 (prefetching) to 2 (ready). It advances only when Step is called, which
 * both Update and the readiness queries do, so loading goes on only while one of them is polled.
 */
#include "App/StageEffects/StageEffects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "App/File/AppFileSystem.h"
#include "App/File/PathRules.h"
#include "App/Flash/FlashManager.h"
#include "App/Flash/AppFlashMovie.h"
#include "App/Game/ScreenCalls.h"
#include "App/Main/Globals.h"
#include "App/Main/ImageCache.h"
#include "App/Render/ActiveRenderLayers.h"
#include "App/VornProjects/Project.h"
#include "App/VornProjects/TagCustomData.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"
#include "TextFormats/TextNumber.h"

namespace App {

const char* const BACKDROP_DIR = "Backdrops/";
const char* const BACKDROP_CACHE_IDENT = "backdrop_image";

namespace {

const u32 kBackdropCacheSize = 18;
const u32 kStageWidth = 1280;
const u32 kStageHeight = 720;
const Render::RenderLayerPriority kStageLayerPriority = 1;

const char* Extension(bool useCMPR) { return useCMPR ? ".dds" : ".jpg"; }

void RefuseName(const std::string& where, const std::string& name) {
    std::fprintf(stderr, "stage: backdrop name \"%s\" in %s leaves the backdrop folder, it is left out\n",
                 name.c_str(), where.c_str());
}

}  // namespace

// Names from the picture list and from the project's tags both pass this check before they become
// part of a file path.
bool IsPlainBackdropName(const std::string& name) { return FileUtils::StaysInsideFolder(name); }

// ---- BackdropListLoaderTask ----

BackdropListLoaderTask::BackdropListLoaderTask(const std::string& filename_, Game::ImageCache** imageCache_,
                                               const std::string& filePath_, bool useCMPR_)
    : ITask("BackdropListLoaderTask"),
      elementType(3),
      isFinished(false),
      filename(filename_),
      filePath(filePath_),
      imageCache(imageCache_),
      imageWidth(0),
      imageHeight(0),
      sizeRefused(false),
      useCMPR(useCMPR_) {}

void BackdropListLoaderTask::Execute() {
    FileUtils::AppFileSystem* files = Globals::FileSystem();
    if (files != nullptr) {
        QZCore::ByteStream::WholeBufferedFileReader reader(*files, filename, nullptr,
                                                           QZCore::Memory::Policies::Normal());
        // A missing or empty list is read as no pictures.
        if (reader.GetLength() > 0 && reader.GetBuffer() != nullptr) {
            std::vector<char> copy(static_cast<const char*>(reader.GetBuffer()),
                                   static_cast<const char*>(reader.GetBuffer()) + reader.GetLength());
            ParseBuffer(copy.data(), static_cast<s32>(copy.size()));
        }
    }
    // Set after a missing or empty list too: a track without pictures still finishes its load.
    isFinished = true;
}

void BackdropListLoaderTask::ParseBuffer(const char* buffer, s32 length) {
    if (buffer == nullptr || length <= 0) return;
    // 0, 1 and 2 mean that the text now read belongs to nameBG, Width or Height; 3 means that text
    // is ignored.
    elementType = 3;
    mxml_node_t* result =
        QZCore::XML::mxmlSAXLoadBuffer(filename, nullptr, buffer, length, MXML_NO_CALLBACK, static_XMLCallback, this);
    // The callback has already taken what is needed, so the returned tree can go at once.
    if (result != nullptr) mxmlDelete(result);
    if (sizeRefused) {
        // A picture of no known size is none to read.
        backdropNames.clear();
        imageWidth = imageHeight = 0;
    }
}

// The XML library calls a plain function, so the task's own pointer travels through the data
// argument.
void BackdropListLoaderTask::static_XMLCallback(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    static_cast<BackdropListLoaderTask*>(data)->XMLCallback(node, event);
}

// Collects the names and the size in document order. For a nameBG element holding beach, the
// opening tag sets elementType to 0, the text adds "beach" to backdropNames, and the closing tag
// sets it back to 3. An element of another name leaves elementType unchanged.
void BackdropListLoaderTask::XMLCallback(mxml_node_t* node, mxml_sax_event_t event) {
    switch (event) {
        case MXML_SAX_ELEMENT_OPEN: {
            if (mxmlGetType(node) != MXML_ELEMENT) return;
            const char* name = mxmlGetElement(node);
            if (name == nullptr) return;
            if (std::strcmp(name, "nameBG") == 0) {
                elementType = 0;
            } else if (std::strcmp(name, "Width") == 0) {
                elementType = 1;
            } else if (std::strcmp(name, "Height") == 0) {
                elementType = 2;
            }
            return;
        }
        case MXML_SAX_DATA: {
            const char* word = mxmlGetText(node, nullptr);
            if (word == nullptr) return;
            if (*word == '\0') return;
            if (elementType == 0) {
                if (IsPlainBackdropName(word)) {
                    backdropNames.push_back(word);
                } else {
                    RefuseName(filename, word);
                }
            } else if (elementType == 1 || elementType == 2) {
                // A picture's side: a whole number of texels, digits alone, within 32 bits.
                int64_t side = 0;
                if (TextFormats::ReadInteger(word, TextFormats::kDigits, 1, 0xFFFFFFFF, &side) ==
                    TextFormats::NumberFault::kNone) {
                    (elementType == 1 ? imageWidth : imageHeight) = static_cast<u32>(side);
                } else if (!sizeRefused) {
                    // Only noted here, since names may still follow in the document; ParseBuffer
                    // drops them all once parsing ends. The flag also limits the message to the
                    // first bad side.
                    sizeRefused = true;
                    std::fprintf(stderr,
                                 "stage: backdrop list %s: %s is %s, not a whole number of texels from 1 on: its "
                                 "backdrops are left out\n",
                                 filename.c_str(), elementType == 1 ? "Width" : "Height",
                                 TextFormats::QuoteWord(word).c_str());
                }
            }
            return;
        }
        case MXML_SAX_ELEMENT_CLOSE:
            // Without this reset, text after the closing tag would be taken for another name or
            // size.
            if (elementType >= 0 && elementType <= 2) elementType = 3;
            return;
        default:
            return;
    }
}

// Called from UpdateInit once the runner has finished, when the names and the size are complete.
// The cache is stored through the pointer to the channel's imageCache, and the channel deletes it.
void BackdropListLoaderTask::CreateCache() {
    // Every listed picture keeps a slot of its own: a smaller cache would hand a later picture's slot to
    // an earlier one, whose change would then show the placeholder.
    const u32 cacheSize = std::max<u32>(kBackdropCacheSize, static_cast<u32>(backdropNames.size()));
    // 5 names give the minimum of 18 slots, 25 names give 25.
    Game::ImageCache* cache = new Game::ImageCache(Globals::ScaleformLoader(), BACKDROP_CACHE_IDENT, imageWidth,
                                                   imageHeight, cacheSize, useCMPR);
    *imageCache = cache;
    cache->SetTargetSize(kStageWidth, kStageHeight);
    // The key is the full path, such as trackPath + "Backdrops/beach.dds". FindTags composes its
    // names in the same way; if the two differed, a change would not find its picture in the
    // cache. No separator is added, so the track path has to bring its own.
    for (const std::string& name : backdropNames) cache->Load(filePath + BACKDROP_DIR + name + Extension(useCMPR));
}

// ---- StageEffects::Channel ----

StageEffects::Channel::~Channel() {
    // A list load still running is let go: the runner tells it to stop and its queue deletes it.
    delete loadingTaskRunner;
    loadingTaskRunner = nullptr;
    loadingTask = nullptr;
    delete imageCache;
    imageCache = nullptr;
    // The list holds raw pointers made in FindTags, and the channel owns them.
    for (BackDrop* change : m_bgChangeList) delete change;
    m_bgChangeList.clear();
}

void StageEffects::Channel::Initialise(StageEffects* owner, FlashMovies::AppFlashMovie* stageMovie,
                                       const std::string& channelName, const VornProjects::Project* project,
                                       const std::string& trackPath, bool useCMPR) {
    m_owner = owner;
    m_useCMPR = useCMPR;
    m_stageMovie = stageMovie;
    // The order matters: this call sets filePath, which FindTags puts in front of each picture
    // name. m_useCMPR is set before both because it decides the extension.
    InitialiseJpegList(trackPath);
    FindTags(channelName, project);
}

void StageEffects::Channel::InitialiseJpegList(const std::string& trackPath) {
    filePath = trackPath;
    loadingTask = new BackdropListLoaderTask(trackPath + BACKDROP_DIR + "files.xml", &imageCache, trackPath, m_useCMPR);
    loadingTaskRunner = new QZCore::Thread::TaskRunner(loadingTask, Globals::FileLoaderQueue());
    currentState = 1;
}

void StageEffects::Channel::FindTags(const std::string& channelName, const VornProjects::Project* project) {
    m_effectIndex = 0;
    // -1 lets movie frame 0 pass the comparison in Step.
    m_movieFrame = -1;
    if (project == nullptr || project->GetData() == nullptr) return;
    const VornProjects::TagStoreEntry* entry = project->GetData()->FindTagStoreEntry(channelName);
    if (entry == nullptr) return;
    for (const VornProjects::Tag& tag : entry->tags) {
        if (tag.name != "SetBackdrop") continue;
        const VornProjects::BackdropCustomData* data = dynamic_cast<VornProjects::BackdropCustomData*>(tag.customData);
        // "UNDEFINED" stands for no picture chosen, so such a tag makes no change.
        if (data == nullptr || data->backdrop == "UNDEFINED") continue;
        if (!IsPlainBackdropName(data->backdrop)) {
            RefuseName("the \"" + channelName + "\" tag line", data->backdrop);
            continue;
        }
        // Changes keep the order of the tag line and are not sorted here. GetNextBackdrop stops at
        // the first one not yet due, so it counts on ascending frames.
        m_bgChangeList.push_back(
            new BackDrop{tag.frame, filePath + BACKDROP_DIR + data->backdrop + Extension(m_useCMPR),
                         static_cast<long>(data->crossfadeFrames)});
    }
}

// Polled in state 1. The first call after the list has loaded creates the cache; later calls tick
// it until its pictures are loaded, then start the prefetch and move to state 3.
void StageEffects::Channel::UpdateInit() {
    if (loadingTaskRunner != nullptr && loadingTaskRunner->IsFinished()) {
        loadingTask->CreateCache();
        if (imageCache != nullptr) imageCache->PreloadedOnly(true);
        // CreateCache above was the last use of the task, so its pointer is cleared along with the
        // runner's.
        delete loadingTaskRunner;
        loadingTaskRunner = nullptr;
        loadingTask = nullptr;
    }
    // While the list is still loading there is no cache to tick.
    if (imageCache == nullptr || loadingTaskRunner != nullptr) return;
    imageCache->Tick();
    if (!imageCache->IsLoaded()) return;
    // With .dds pictures all are prefetched at once. Otherwise only the first change's picture is,
    // and StepForwardTo asks for each following one in turn.
    if (m_useCMPR) {
        imageCache->PreFetchAll();
    } else if (!m_bgChangeList.empty()) {
        imageCache->PreFetchImage(m_bgChangeList.front()->m_name);
    }
    currentState = 3;
}

void StageEffects::Channel::Step(long movieFrame, bool fromUpdate) {
    switch (currentState) {
        case 1:
            UpdateInit();
            break;
        case 3:
            imageCache->Tick();
            if (imageCache->PrefetchedReady()) currentState = 2;
            break;
        case 2:
            imageCache->Tick();
            // A readiness query steps to frame 0, which applies only changes placed before it,
            // such as one at frame -10. Their backdrop is thus requested before the dance starts.
            if (!fromUpdate) {
                StepForwardTo(0);
            } else if (movieFrame > m_movieFrame) {
                StepForwardTo(movieFrame);
            }
            break;
        default:
            break;
    }
}

// Finds the last change due before the frame, starting at m_effectIndex, or -1 if none is. With
// changes at 0, 100 and 200 and frame 150 it returns index 1. The comparison is strict, so the
// change at 100 is first found at frame 101.
long StageEffects::Channel::GetNextBackdrop(long frame) const {
    long found = -1;
    for (size_t i = m_effectIndex; i < m_bgChangeList.size() && m_bgChangeList[i]->m_frame < frame; ++i)
        found = static_cast<long>(i);
    return found;
}

// Applies only the latest due change and passes over earlier ones, so a jump in the video does not
// play a row of outdated fades. A fade length of 90 becomes 90 / 60.0 = 1.5 seconds.
void StageEffects::Channel::StepForwardTo(long frame) {
    const long next = GetNextBackdrop(frame);
    if (next == -1) return;
    const size_t i = static_cast<size_t>(next);
    const BackDrop& change = *m_bgChangeList[i];
    // The cross-fade length is counted at 60 frames a second, although the dance video runs at 25.
    if (imageCache->IsImageAvailableNow(change.m_name, true))
        m_owner->Crossfade(change.m_name, static_cast<float>(change.m_fadeDuration / 60.0), frame);
    if (i + 1 < m_bgChangeList.size()) imageCache->PreFetchImage(m_bgChangeList[i + 1]->m_name);
    // Moves on even if the picture was not available, so each change is tried at most once.
    m_effectIndex = i + 1;
}

// ---- StageEffects ----

StageEffects::StageEffects(const VornProjects::Project* project, const std::string& path)
    : m_vornProject(project), m_trackPath(path), m_stageMovie(nullptr), m_begun(false) {
    if (Globals::FlashManager() != nullptr) m_stageMovie = Globals::FlashManager()->CreateFlashMovie("stage.swf");
    // The movie is created before this call because the channel keeps its pointer. The last
    // argument selects the .dds pictures.
    m_channelList[0].Initialise(this, m_stageMovie, "Backdrop", project, path, true);
}

StageEffects::~StageEffects() {
    // The layer is removed before the movie is deleted; otherwise the render layers would keep a
    // pointer to a dead movie.
    if (m_begun && m_stageMovie != nullptr && Globals::ActiveRenderLayers() != nullptr)
        Globals::ActiveRenderLayers()->RemoveLayer(m_stageMovie);
    delete m_stageMovie;
    m_stageMovie = nullptr;
}

// The channel steps between two advances. Only the second carries delta, so the movie's time moves
// once per update and a fade requested in this update already gets its share.
void StageEffects::Update(float delta, long movieFrame) {
    if (m_stageMovie != nullptr) m_stageMovie->Advance(0.0f);
    m_channelList[0].Step(movieFrame, true);
    if (m_stageMovie != nullptr) m_stageMovie->Advance(delta);
}

// Not a pure query: each call takes the channel one step further in its loading.
bool StageEffects::AreBackdropsReady() {
    m_channelList[0].Step(0, false);
    return m_channelList[0].GetState() == 2;
}

// The backdrops are asked first because && stops at the first false: with the movie tested first,
// they would not load until the movie had.
bool StageEffects::IsLoaded() { return AreBackdropsReady() && m_stageMovie != nullptr && m_stageMovie->IsLoaded(); }

void StageEffects::Begin() {
    // Without a movie m_begun stays false, and the destructor has no layer to remove.
    if (m_stageMovie == nullptr) return;
    m_stageMovie->Advance(0.0f);
    if (Globals::ActiveRenderLayers() != nullptr) Globals::ActiveRenderLayers()->AddLayer(m_stageMovie, kStageLayerPriority);
    m_stageMovie->renderThisFrame = true;
    m_stageMovie->SetBackgroundAlpha(0.0f);
    m_stageMovie->ScaleToDevice(static_cast<float>(kStageWidth), static_cast<float>(kStageHeight));
    m_begun = true;
}

void StageEffects::Crossfade(const std::string& name, float seconds, long frame) {
    std::vector<QZCore::Scaleform::ASValue> args;
    // The arguments go by position: the picture's cache name first, then the length in seconds.
    args.push_back(QZCore::Scaleform::ASValue(name.c_str()));
    args.push_back(QZCore::Scaleform::ASValue(seconds));
    const bool taken = Game::InvokeScreenFunction(m_stageMovie, "_root.crossfade", args);
    std::printf("stage: backdrop %s, cross-fade %.2f s (dance frame %ld)%s\n", name.c_str(), seconds, frame,
                taken ? "" : ", the stage movie takes no calls");
    // Flushed so that the line appears at once even when the output is buffered.
    std::fflush(stdout);
}

}  // namespace App
