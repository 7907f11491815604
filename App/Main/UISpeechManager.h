#pragma once
// The menu voice-over: a flow "speech" node names an alias; the manager picks one line of it at random,
// loads it in a player of its own and plays it once loaded, cutting the line before. Which lines belong to
// which alias is read from "UI_Speech/UIConfig.xml":
//   <AnyRoot>
//     <SpeechPathBase>UI_Speech</SpeechPathBase>      the path base of the aliases that follow
//     <SpeechAlias name="trackselect"> <Audio>line1 line2</Audio> <Audio>line3</Audio> </SpeechAlias>
//   </AnyRoot>
// A line's key is path base + "Speech/" + language + "/" + name + ".spx". Ticked once per frame on the main
// thread; the configuration is read on the file loader queue into a list of the loader's own, which the tick
// takes over once the read is done.
#include <mxml.h>

#include <list>
#include <string>
#include <vector>

#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Util/TickableObject.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace ByteStream {
class IReadAheadManager;
}
namespace File {
class IFileSystem;
}
namespace Thread {
class ITaskQueue;
}
namespace Timer {
class ITimer;
}
}  // namespace QZCore
namespace Speech {
class UISpeechPlayer;
}

namespace Game {

class UISpeechManager : public QZCore::Util::TickableObject {
public:
    enum eIDLE { IDLE_PLAY = 0, IDLE_WAIT = 1, IDLE_START = 2 };

    struct SpeechID {
        u32 id_ = 0;  // the CRC-32 (Koopman) of the alias; 0 names no line
    };
    struct SpeechInfo {
        std::string speechAlias_;
    };
    struct SpeechCollectionInfo {
        std::string uiPath_;
        std::string name_;
        std::vector<std::string> speechNames_;
        SpeechID id_;
    };
    // One chosen line.
    class Audio {
    public:
        Audio(const std::string& filename, const std::string& uiPath, const std::string& localeString, SpeechID id);
        virtual ~Audio();
        Audio(const Audio&) = delete;
        Audio& operator=(const Audio&) = delete;

        std::string filename_;
        std::string uiPath_;
        std::string localeString_;
        SpeechID speechID_;
        Speech::UISpeechPlayer* pSpeechPlayer_;
        bool setEventList_;
    };

    // Reads "UI_Speech/UIConfig.xml" into a list of its own, on the worker queue's thread.
    class SpeechConfigLoaderTask : public QZCore::Thread::ITask {
    public:
        enum XMLTag { XML_SPEECH_PATH = 0, XML_TAG_SPEECH_ALIAS = 1, XML_TAG_AUDIO = 2, XML_TAG_MAX = 3 };

        SpeechConfigLoaderTask(QZCore::File::IFileSystem& fileSystem, const std::string& filename);
        void Execute() override;
        // Parses a configuration held in memory (Execute reads the file and calls this).
        void Parse(const char* buffer, u32 length);
        // The aliases read, in file order; the owner takes them once the task has run.
        std::list<SpeechCollectionInfo>& GetCollection() { return collection_; }

        static const char* const XmlTagStrings_[XML_TAG_MAX];

    private:
        static void sax_cb(mxml_node_t* node, mxml_sax_event_t event, void* data);
        void ProcessSaxEvent(mxml_node_t* node, mxml_sax_event_t event);

        QZCore::File::IFileSystem& fileSystem_;
        std::string filename_;
        std::string speechPath_;
        XMLTag currentTag_;
        SpeechCollectionInfo* pCurrentInfo_;
        bool active_;
        std::list<SpeechCollectionInfo> collection_;
    };

    // Only the file system and the worker queue (the file loader queue) are used.
    UISpeechManager(QZCore::File::IFileSystem* fileSystem, QZCore::ByteStream::IReadAheadManager* readAhead,
                    QZCore::Thread::ITaskQueue* workerQueue, QZCore::Timer::ITimer* timer);
    ~UISpeechManager() override;
    UISpeechManager(const UISpeechManager&) = delete;
    UISpeechManager& operator=(const UISpeechManager&) = delete;

    // Reads the configuration (again) and lets the tick work.
    void AllocResources();
    // Stops the tick, drops every line with its player and forgets the aliases.
    void ReleaseResources();
    virtual bool IsReady() const { return true; }

    // Requests a line of the alias; the answer is the alias's ID, or an ID of no line when nothing was
    // requested. Virtual for the screen flow's tests.
    virtual SpeechID AddPlayableSpeech(const SpeechInfo& info);
    // Withdraws the line of that ID: a request waiting is dropped and a loading line destroyed at once, the
    // line that plays is stopped at the next tick.
    virtual void RemovePlayableSpeech(SpeechID& id);

    // For tests and tools.
    eIDLE GetIdleMode() const { return IdleMode_; }
    const std::list<SpeechCollectionInfo>& GetCollection() const { return speechCollection_; }
    const Audio* GetRequestedSpeech() const { return pNextValidSpeech_; }
    const Audio* GetLoadingSpeech() const { return pNextSpeech_; }
    const Audio* GetActiveSpeech() const { return pActiveSpeech_; }

    static SpeechID MakeID(const std::string& alias);
    static const char* const kConfigFile;

protected:
    void Initialise() override;
    void Finalise() override;
    u32 ObjectTick(float dt) override;

private:
    void DestroyAudio(Audio*& audio);
    // Lets a configuration read that is still queued or running go; the queue deletes it.
    void AbandonLoaderTask();

    eIDLE IdleMode_;
    std::list<SpeechCollectionInfo> speechCollection_;
    Audio* pNextValidSpeech_;
    Audio* pNextSpeech_;
    Audio* pActiveSpeech_;
    Audio* pFlagDelete_;
    bool speechPlayTriggered_;
    bool doUpdate_;
    SpeechConfigLoaderTask* pLoaderTask_;
    QZCore::File::IFileSystem* pFileSystem_;
    QZCore::Thread::ITaskQueue* pWorkerQueue_;
};

// The menu speech manager the game runs, over the global services; the caller owns it.
UISpeechManager* CreateUISpeechManager();

}  // namespace Game
