#include "Core/Plat/RichPresence/Wii/WiiTrophyManager.h"

#include <cstdlib>
#include <cstring>

#include "ConsoleSdk/OS.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"

namespace QZCore {
namespace RichPresence {

namespace {
const u32 kTrophyThreadStack = 0x10000;
const s32 kNoWiiNumber = 0x7FFFFFFF;
}  // namespace

// ---------------------------------------------------------------------------------------------- list thread

WiiTrophyManager::TrophyThreadTask::TrophyThreadTask(File::IFileSystem& fileSystem, WiiTrophyManager& owner)
    : ITask("WiiTrophyManager::TrophyThreadTask"),
      pFileSystem_(&fileSystem),
      pTrophyManager_(&owner),
      pTaskQ_(nullptr),
      executing_(false),
      parsingAch_(false),
      currAchID_(kNoWiiNumber) {}

void WiiTrophyManager::TrophyThreadTask::Execute() {
    executing_ = true;
    if (!filename_.empty()) {
        // Loaded whole on the loader queue, like every other file of the game, into short-lived memory; this
        // thread looks once a second whether it has arrived. A missing or unreadable file is an empty list.
        ByteStream::WholeBufferedFileReader reader(*pFileSystem_, filename_, pTaskQ_, Memory::Policies::Temp());
        while (!reader.IsReady()) OSSleepTicks(OSSecondsToTicks(1));
        parsingAch_ = false;
        const u64 length = reader.GetLength();
        if (length > 0 && length < 0x7FFFFFFF) {
            mxml_node_t* result =
                XML::mxmlSAXLoadBuffer(filename_, nullptr, static_cast<const char*>(reader.GetBuffer()),
                                       static_cast<s32>(length),
                                       MXML_NO_CALLBACK, &TrophyThreadTask::XmlCallback, this);
            // Nothing is kept by the handler; whatever the parser kept is released here.
            if (result) mxmlDelete(result);
        }
    }
    {
        Thread::ScopedLock lock(pTrophyManager_->mutex_);
        pTrophyManager_->listRead_ = true;
    }
    executing_ = false;
}

void WiiTrophyManager::TrophyThreadTask::XmlCallback(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    static_cast<TrophyThreadTask*>(data)->ProcessXML(node, event);
}

void WiiTrophyManager::TrophyThreadTask::ProcessXML(mxml_node_t* node, mxml_sax_event_t event) {
    if (event == MXML_SAX_ELEMENT_OPEN) {
        const char* element = mxmlGetElement(node);
        if (element == nullptr) {
            return;
        }
        if (std::strcmp(element, "achievement") == 0) {
            const char* attrName = nullptr;
            const int count = mxmlElementGetAttrCount(node);
            const char* value = count == 1 ? mxmlElementGetAttrByIndex(node, 0, &attrName) : nullptr;
            QZ_ASSERT_MSG(count == 1 && attrName != nullptr && std::strcmp(attrName, "name") == 0,
                          "Award list: an \"achievement\" element needs exactly one attribute, \"name\"");
            parsingAch_ = true;
            currAchName_ = value != nullptr ? value : "";
        } else if (std::strcmp(element, "id") == 0 && parsingAch_) {
            currAchID_ = kNoWiiNumber;
            const int count = mxmlElementGetAttrCount(node);
            for (int i = 0; i < count; ++i) {
                const char* attrName = nullptr;
                const char* value = mxmlElementGetAttrByIndex(node, i, &attrName);
                if (attrName != nullptr && std::strcmp(attrName, "wii") == 0) {
                    currAchID_ = value != nullptr ? std::atoi(value) : 0;
                    break;
                }
            }
        }
    } else if (event == MXML_SAX_ELEMENT_CLOSE) {
        const char* element = mxmlGetElement(node);
        if (element != nullptr && std::strcmp(element, "achievement") == 0) {
            if (parsingAch_ && currAchID_ != -1 && currAchID_ != kNoWiiNumber) {
                pTrophyManager_->AddTrophy(currAchID_, currAchName_);
            }
            parsingAch_ = false;
            currAchID_ = kNoWiiNumber;  // an award without an "id" element is left out
        }
    }
}

// ---------------------------------------------------------------------------------------------- awards

WiiTrophyManager::TrophyIssueTask::TrophyIssueTask(const std::string& name, WiiTrophyManager& owner, bool* saveData,
                                                   u32 saveDataSize, TrophyEventHandle* handle)
    : ITask("WiiTrophyManager::TrophyIssueTask"),
      achievementName_(name),
      pTrophyManager_(&owner),
      saveData_(saveData),
      saveDataSize_(saveDataSize),
      eventHandle_(handle) {}

void WiiTrophyManager::TrophyIssueTask::Execute() {
    const s32 id = pTrophyManager_->FindTrophy(achievementName_);
    // A number outside the flags handed over is refused rather than written past them.
    if (id < 0 || saveData_ == nullptr || static_cast<u32>(id) >= saveDataSize_) {
        return;
    }
    // An award still queued when the flags were detached (the player data going away) or the receiver
    // let go touches neither: both may be gone by the time it runs.
    Thread::ScopedLock lock(pTrophyManager_->mutex_);
    if (pTrophyManager_->saveData_ != saveData_) {
        return;
    }
    if (!saveData_[id]) {
        saveData_[id] = true;
        if (eventHandle_ != nullptr && pTrophyManager_->eventHandle_ == eventHandle_) {
            eventHandle_->DisplayTrophy(achievementName_, static_cast<u32>(id));
        }
    }
}

// ---------------------------------------------------------------------------------------------- service

WiiTrophyManager::WiiTrophyManager(Thread::IScheduler& scheduler, File::IFileSystem& fileSystem)
    : pScheduler_(&scheduler),
      trophyTask_(fileSystem, *this),
      pThread_(nullptr),
      pGeneralQueue_(nullptr),
      eventHandle_(nullptr),
      saveData_(nullptr),
      saveDataSize_(0),
      listRead_(false),
      mutex_(scheduler, "WiiTrophyManager") {}

WiiTrophyManager::~WiiTrophyManager() {
    if (pThread_ != nullptr) {
        pScheduler_->DestroyThread(pThread_);  // waits for the list to be read
        pThread_ = nullptr;
    }
    trophies_.clear();
}

void WiiTrophyManager::InitAchievementSystem(const std::string& fileName, File::IFileSystem* fileSystem,
                                             Thread::ITaskQueue* loaderQueue, Thread::ITaskQueue* generalQueue) {
    if (pThread_ != nullptr) {
        return;  // started once
    }
    trophyTask_.filename_ = fileName;
    trophyTask_.pTaskQ_ = loaderQueue;
    if (fileSystem != nullptr) {
        trophyTask_.pFileSystem_ = fileSystem;
    }
    {
        Thread::ScopedLock lock(mutex_);
        pGeneralQueue_ = generalQueue;
    }
    pThread_ = pScheduler_->CreateThread("TrophyThread", trophyTask_, kTrophyThreadStack,
                                         Thread::IScheduler::PRIORITY_NORMAL, 0);
}

void WiiTrophyManager::AwardAchievement(const std::string& name) {
    Thread::ScopedLock lock(mutex_);
    if (pGeneralQueue_ == nullptr || saveData_ == nullptr) {
        return;  // not started, or the flags were detached
    }
    TrophyIssueTask* task = new TrophyIssueTask(name, *this, saveData_, saveDataSize_, eventHandle_);
    pGeneralQueue_->Insert(*task);
    pGeneralQueue_->DeleteAfterExecution(task);
}

void* WiiTrophyManager::GetAchievementSaveData(u32* /*size*/) const {
    Thread::ScopedLock lock(mutex_);
    return saveData_;
}

void WiiTrophyManager::SetAchievementSaveData(void* data, u32 size) {
    Thread::ScopedLock lock(mutex_);
    saveData_ = static_cast<bool*>(data);
    saveDataSize_ = size;
}

void WiiTrophyManager::ShutdownAchievementSystem() {
    Thread::ScopedLock lock(mutex_);
    saveData_ = nullptr;
    saveDataSize_ = 0;
}

bool WiiTrophyManager::IsEnabled(const std::string& name) const { return FindTrophy(name) >= 0; }

void WiiTrophyManager::SetTrophyEventHandle(TrophyEventHandle* handle) {
    Thread::ScopedLock lock(mutex_);
    eventHandle_ = handle;
}

bool WiiTrophyManager::IsListRead() const {
    Thread::ScopedLock lock(mutex_);
    return listRead_;
}

void WiiTrophyManager::AddTrophy(s32 id, const std::string& name) {
    Thread::ScopedLock lock(mutex_);
    trophies_.push_back(TrophyInfo{static_cast<u32>(id), name});
}

s32 WiiTrophyManager::FindTrophy(const std::string& name) const {
    Thread::ScopedLock lock(mutex_);
    for (const TrophyInfo& info : trophies_) {
        if (info.name_ == name) {
            return static_cast<s32>(info.ID_);
        }
    }
    return -1;
}

}  // namespace RichPresence
}  // namespace QZCore
