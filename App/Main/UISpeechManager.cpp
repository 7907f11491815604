/*
 * Turns a requested alias into a playing voice line. A loader task parses the configuration into
 * its own list, and ObjectTick adopts that list once the worker queue has let go of the task. A
 * request then moves through three owning slots: AddPlayableSpeech fills pNextValidSpeech_, the
 * tick moves it to pNextSpeech_ and starts loading, and once loaded it replaces pActiveSpeech_.
 * RemovePlayableSpeech can withdraw a line from any slot by its ID.
 */
#include "App/Main/UISpeechManager.h"

#include <cstdio>
#include <cstring>

#include "App/Common/ServiceLinks.h"
#include "App/File/AppFileSystem.h"
#include "App/Language/Language.h"
#include "App/Main/Globals.h"
#include "App/Speech/UISpeechPlayer.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Util/Crc32.h"
#include "Core/CrossPlat/Util/Random.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"

namespace Game {

const char* const UISpeechManager::kConfigFile = "UI_Speech/UIConfig.xml";
// Indexed by XMLTag, so the order has to match the enum. XML_TAG_MAX is both the size of the table
// and the parser's value for "no element of interest".
const char* const UISpeechManager::SpeechConfigLoaderTask::XmlTagStrings_[XML_TAG_MAX] = {"SpeechPathBase",
                                                                                          "SpeechAlias", "Audio"};

// Hashes the exact bytes of the alias, so upper and lower case give different IDs. Lines are
// withdrawn by this number alone, without comparing names.
UISpeechManager::SpeechID UISpeechManager::MakeID(const std::string& alias) {
    QZCore::Util::Crc32 crc(QZCore::Util::Crc32::CRC32_KOOPMAN);
    crc.Update(reinterpret_cast<const unsigned char*>(alias.data()), static_cast<u32>(alias.size()));
    SpeechID id;
    id.id_ = crc.GetValue();
    return id;
}

// ---- Audio ----

UISpeechManager::Audio::Audio(const std::string& filename, const std::string& uiPath, const std::string& localeString,
                              SpeechID id)
    : filename_(filename),
      uiPath_(uiPath),
      localeString_(localeString),
      speechID_(id),
      pSpeechPlayer_(nullptr),
      setEventList_(false) {}

// The player is still null for a line the tick has not taken up; deleting null does nothing.
UISpeechManager::Audio::~Audio() { delete pSpeechPlayer_; }

// ---- SpeechConfigLoaderTask ----

UISpeechManager::SpeechConfigLoaderTask::SpeechConfigLoaderTask(QZCore::File::IFileSystem& fileSystem,
                                                                const std::string& filename)
    : ITask("SpeechConfigLoaderTask"),
      fileSystem_(fileSystem),
      filename_(filename),
      currentTag_(XML_TAG_MAX),
      pCurrentInfo_(nullptr),
      active_(false) {}

// The buffer lives only as long as the reader, so Parse has to copy whatever it keeps into strings
// before this returns.
void UISpeechManager::SpeechConfigLoaderTask::Execute() {
    QZCore::ByteStream::WholeBufferedFileReader reader(fileSystem_, filename_, nullptr,
                                                       QZCore::Memory::Policies::Temp());
    Parse(static_cast<const char*>(reader.GetBuffer()), static_cast<u32>(reader.GetLength()));
}

// Resets the parser's position but not collection_ or speechPath_: a second call on the same task
// adds to the aliases already read.
void UISpeechManager::SpeechConfigLoaderTask::Parse(const char* buffer, u32 length) {
    active_ = false;
    pCurrentInfo_ = nullptr;
    currentTag_ = XML_TAG_MAX;
    // A missing file gives no events: no aliases. A damaged one keeps what was read before the damage.
    if (buffer == nullptr || length == 0) return;
    // With MXML_NO_CALLBACK mxml treats content as text and splits it at white space, so each word
    // arrives as its own data event.
    mxml_node_t* result = QZCore::XML::mxmlSAXLoadBuffer(filename_, nullptr, buffer, static_cast<s32>(length),
                                                         MXML_NO_CALLBACK,
                                                         sax_cb, this);
    if (result != nullptr) mxmlDelete(result);
}

// mxml takes a plain function, so the task travels as the user data pointer given to the load
// call.
void UISpeechManager::SpeechConfigLoaderTask::sax_cb(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    static_cast<SpeechConfigLoaderTask*>(data)->ProcessSaxEvent(node, event);
}

// Keeps track of the open element in currentTag_ and files each word by it. With the path
// "UI_Speech", an alias "a" and <Audio>x y</Audio>, the result is one entry with uiPath_
// "UI_Speech/" and speechNames_ x and y.
void UISpeechManager::SpeechConfigLoaderTask::ProcessSaxEvent(mxml_node_t* node, mxml_sax_event_t event) {
    switch (event) {
        case MXML_SAX_ELEMENT_OPEN: {
            const char* name = mxmlGetElement(node);
            if (name == nullptr) break;
            if (std::strcmp(name, XmlTagStrings_[XML_TAG_SPEECH_ALIAS]) == 0) {
                collection_.push_back(SpeechCollectionInfo());
                // The pointer stays good while more aliases are added, because std::list does not
                // move its elements.
                pCurrentInfo_ = &collection_.back();
                // Copied at this moment, so a path base further down the file does not change this
                // alias.
                pCurrentInfo_->uiPath_ = speechPath_;
                const int count = mxmlElementGetAttrCount(node);
                for (int i = 0; i < count; ++i) {
                    const char* attribute = nullptr;
                    const char* value = mxmlElementGetAttrByIndex(node, i, &attribute);
                    if (attribute != nullptr && value != nullptr && std::strcmp(attribute, "name") == 0) {
                        pCurrentInfo_->name_ = value;
                        pCurrentInfo_->id_ = MakeID(pCurrentInfo_->name_);
                    }
                }
                // Audio words before the first alias are ignored; from here on they go to the
                // latest alias.
                active_ = true;
                currentTag_ = XML_TAG_SPEECH_ALIAS;
            } else if (std::strcmp(name, XmlTagStrings_[XML_TAG_AUDIO]) == 0) {
                currentTag_ = XML_TAG_AUDIO;
            } else if (std::strcmp(name, XmlTagStrings_[XML_SPEECH_PATH]) == 0) {
                currentTag_ = XML_SPEECH_PATH;
            } else {
                currentTag_ = XML_TAG_MAX;
            }
            break;
        }
        case MXML_SAX_ELEMENT_CLOSE:
            // Closing an element clears the tag, so white space or text between elements is not
            // taken for a line name.
            currentTag_ = XML_TAG_MAX;
            break;
        case MXML_SAX_DATA: {
            const char* word = mxmlGetText(node, nullptr);
            // Skipping empty words also guarantees that back() below is called on a non-empty
            // path.
            if (word == nullptr || word[0] == '\0') break;
            if (currentTag_ == XML_TAG_AUDIO && active_ && pCurrentInfo_ != nullptr) {
                pCurrentInfo_->speechNames_.push_back(word);
            } else if (currentTag_ == XML_SPEECH_PATH) {
                speechPath_ = word;
                if (speechPath_.back() != '/') speechPath_ += '/';
            }
            break;
        }
        default:
            break;
    }
}

// ---- UISpeechManager ----

UISpeechManager::UISpeechManager(QZCore::File::IFileSystem* fileSystem, QZCore::ByteStream::IReadAheadManager*,
                                 QZCore::Thread::ITaskQueue* workerQueue, QZCore::Timer::ITimer*)
    : IdleMode_(IDLE_START),
      pNextValidSpeech_(nullptr),
      pNextSpeech_(nullptr),
      pActiveSpeech_(nullptr),
      pFlagDelete_(nullptr),
      speechPlayTriggered_(false),
      doUpdate_(false),
      pLoaderTask_(nullptr),
      pFileSystem_(fileSystem),
      pWorkerQueue_(workerQueue) {}

// ReleaseResources leaves the loader task alone, so it has to be let go separately. The worker
// queue is used here and must outlive the manager.
UISpeechManager::~UISpeechManager() {
    Finalise();
    AbandonLoaderTask();
}

void UISpeechManager::Initialise() { AllocResources(); }

void UISpeechManager::Finalise() { ReleaseResources(); }

// The worker may be inside Execute, so with a queue the task is never deleted directly: the queue
// is told to drop it and takes over its deletion. Without a queue Execute has already returned,
// and a plain delete will do.
void UISpeechManager::AbandonLoaderTask() {
    if (pLoaderTask_ == nullptr) return;
    if (pWorkerQueue_ != nullptr) {
        pWorkerQueue_->Remove(*pLoaderTask_);
        pWorkerQueue_->DeleteAfterExecution(pLoaderTask_);
    } else {
        delete pLoaderTask_;
    }
    pLoaderTask_ = nullptr;
}

// Even without a queue, where the file is read right here, the aliases can be requested only after
// the next tick has adopted them. Without a file system nothing is read, but the tick is still
// enabled.
void UISpeechManager::AllocResources() {
    if (pFileSystem_ != nullptr) {
        // A read still under way belongs to an earlier allocation: it fills only its own list, which is dropped.
        AbandonLoaderTask();
        pLoaderTask_ = new SpeechConfigLoaderTask(*pFileSystem_, kConfigFile);
        if (pWorkerQueue_ != nullptr) {
            pWorkerQueue_->Insert(*pLoaderTask_);
        } else {
            pLoaderTask_->Execute();
        }
    }
    doUpdate_ = true;
}

// Takes the slot by reference so that it is nulled along with the delete; an empty slot is fine.
void UISpeechManager::DestroyAudio(Audio*& audio) {
    delete audio;
    audio = nullptr;
}

// pFlagDelete_ owns nothing: it is null or points at the active line, so that line is deleted
// once, through pActiveSpeech_.
void UISpeechManager::ReleaseResources() {
    doUpdate_ = false;
    if (pFlagDelete_ == pActiveSpeech_) pFlagDelete_ = nullptr;
    DestroyAudio(pActiveSpeech_);
    DestroyAudio(pNextSpeech_);
    DestroyAudio(pNextValidSpeech_);
    pFlagDelete_ = nullptr;
    speechPlayTriggered_ = false;
    speechCollection_.clear();
}

// Only records the request; the player is created and loaded by the tick. An unknown alias gives
// an ID of 0 and leaves an earlier request in place.
UISpeechManager::SpeechID UISpeechManager::AddPlayableSpeech(const SpeechInfo& info) {
    for (const SpeechCollectionInfo& alias : speechCollection_) {
        // The first entry of a name wins; a later duplicate is not reached.
        if (alias.name_ != info.speechAlias_) continue;
        // An alias without lines has nothing to pick from.
        if (alias.speechNames_.empty()) return SpeechID();
        // The remainder keeps the index in range: a random 7 with 3 lines gives index 1.
        const size_t index = static_cast<size_t>(QZCore::Util::Rand()) % alias.speechNames_.size();
        Language::Language* language = ServiceLinks::Language();
        const std::string locale = language != nullptr ? language->GetLanguageKey() : std::string();
        // Only the newest request is kept; one still waiting is replaced.
        DestroyAudio(pNextValidSpeech_);
        pNextValidSpeech_ = new Audio(alias.speechNames_[index], alias.uiPath_, locale, alias.id_);
        speechPlayTriggered_ = true;
        return alias.id_;
    }
    return SpeechID();
}

// The checks are independent because the same alias can be playing, loading and requested at once.
// The playing line is only marked, and ObjectTick deletes it.
void UISpeechManager::RemovePlayableSpeech(SpeechID& id) {
    if (id.id_ == 0) return;
    if (pActiveSpeech_ != nullptr && pActiveSpeech_->speechID_.id_ == id.id_) pFlagDelete_ = pActiveSpeech_;
    if (pNextSpeech_ != nullptr && pNextSpeech_->speechID_.id_ == id.id_) DestroyAudio(pNextSpeech_);
    // A request the tick has not taken up yet belongs to the node that goes: it must not play after it.
    if (pNextValidSpeech_ != nullptr && pNextValidSpeech_->speechID_.id_ == id.id_) {
        DestroyAudio(pNextValidSpeech_);
        speechPlayTriggered_ = false;
    }
}

// The order matters: adopt the aliases, delete the marked line, take up a request, promote a
// loaded line, then play. Deleting first means a withdrawn line gets no further player tick.
u32 UISpeechManager::ObjectTick(float dt) {
    if (pLoaderTask_ != nullptr) {
        // The worker may still be writing the list, so it is not touched yet. The whole tick
        // waits, playing lines included.
        if (pWorkerQueue_ != nullptr && pWorkerQueue_->Contains(pLoaderTask_)) return 0;
        // The read is done: its aliases become the manager's, here on the main thread.
        speechCollection_.swap(pLoaderTask_->GetCollection());
        // After the swap the task holds the manager's old list, which goes with it.
        delete pLoaderTask_;
        pLoaderTask_ = nullptr;
    }
    if (!doUpdate_) return 0;

    if (pFlagDelete_ != nullptr) {
        // Both pointers name the same object and DestroyAudio nulls only the one it is given, so
        // the active slot is cleared first.
        if (pFlagDelete_ == pActiveSpeech_) pActiveSpeech_ = nullptr;
        DestroyAudio(pFlagDelete_);
    }

    // One line loads at a time: a request made meanwhile waits in pNextValidSpeech_ until the
    // loading line is promoted or withdrawn.
    if (speechPlayTriggered_ && pNextSpeech_ == nullptr && pNextValidSpeech_ != nullptr) {
        pNextSpeech_ = pNextValidSpeech_;
        pNextValidSpeech_ = nullptr;
        pNextSpeech_->pSpeechPlayer_ =
            new Speech::UISpeechPlayer(pNextSpeech_->localeString_, pNextSpeech_->uiPath_, pNextSpeech_->filename_);
        pNextSpeech_->pSpeechPlayer_->LoadSpeech();
        speechPlayTriggered_ = false;
        // Nothing sets the mode back, so after the first request the early return below no longer
        // applies.
        IdleMode_ = IDLE_PLAY;
    }

    if (IdleMode_ != IDLE_PLAY) {
        if (IdleMode_ == IDLE_START) IdleMode_ = IDLE_WAIT;
        return 0;
    }

    // The old line goes on playing until its successor is loaded, so a slow load leaves no gap.
    if (pNextSpeech_ != nullptr && pNextSpeech_->pSpeechPlayer_->IsLoaded()) {
        if (!pNextSpeech_->setEventList_) {
            pNextSpeech_->pSpeechPlayer_->PrepareEventList();
            pNextSpeech_->setEventList_ = true;
        }
        // The old line and its player go here, before the slot takes ownership of the new one.
        DestroyAudio(pActiveSpeech_);
        pActiveSpeech_ = pNextSpeech_;
        pNextSpeech_ = nullptr;
    }

    if (pActiveSpeech_ != nullptr && pActiveSpeech_->pSpeechPlayer_->IsLoaded()) {
        if (!pActiveSpeech_->setEventList_) {
            pActiveSpeech_->pSpeechPlayer_->PrepareEventList();
            pActiveSpeech_->setEventList_ = true;
        }
        Speech::UISpeechPlayer& player = *pActiveSpeech_->pSpeechPlayer_;
        // Compared with the state after Tick, so the message is printed only on the tick where the
        // sound starts.
        const bool wasPlaying = player.IsSourcePlaying();
        player.Tick(dt, 1);
        if (!wasPlaying && player.IsSourcePlaying())
            std::printf("speech: menu line %s plays\n", player.GetSpeechStorePath().c_str());
    }
    return 0;
}

// The manager keeps the file system and queue pointers without owning them. A missing application
// only means a null timer.
UISpeechManager* CreateUISpeechManager() {
    QZCore::Core::IPlatApp* app = Globals::App();
    return new UISpeechManager(Globals::FileSystem(), Globals::FileReadAheadManager(), Globals::FileLoaderQueue(),
                               app != nullptr ? app->GetTimer() : nullptr);
}

}  // namespace Game
