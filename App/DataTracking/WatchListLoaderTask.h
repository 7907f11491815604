#pragma once
#include <mxml.h>

#include <string>
#include <vector>

#include "App/DataTracking/Watch.h"
#include "Core/CrossPlat/Thread/ITask.h"

namespace QZCore {
namespace File {
class IFileSystem;
}
}  // namespace QZCore

namespace DataTracking {

// Reads a rule file on the loader queue's thread. Rules are "Action" elements holding "Predigate"
// conditions (exactly the attributes List, Item, Op, Value, in that order) and "Effect" elements (at
// least "Op"); a malformed condition or effect stops the program. Everything else is ignored.
class WatchListLoaderTask : public QZCore::Thread::ITask {
public:
    WatchListLoaderTask(const std::string& fileName, QZCore::File::IFileSystem& fileSystem,
                        EffectManager* effectManager, ItemListManager* itemListManager);
    void Execute() override;

    bool IsFinished() const { return isFinished_; }
    // The rules read; the caller takes them once the task has finished.
    std::vector<Watch>& GetWatches() { return watches_; }

    // The operator of a text of the rule file; POP_INVALID for any other text.
    static PredigateOp StringToPredigateOp(const std::string& text);
    // Parses a rule file held in memory into the rules (used by Execute, and by tools that check rule files).
    void Parse(const char* buffer, s32 length);

private:
    static void XmlCallback(mxml_node_t* node, mxml_sax_event_t event, void* data);
    void ProcessXML(mxml_node_t* node, mxml_sax_event_t event);
    void StartPredigate(mxml_node_t* node);
    void StartEffect(mxml_node_t* node);

    bool isFinished_;
    std::string filename_;
    QZCore::File::IFileSystem* fileSystem_;
    std::vector<Watch> watches_;
    Watch* currentWatch_;
    EffectManager* effectManager_;
    ItemListManager* itemListManager_;
};

}  // namespace DataTracking
