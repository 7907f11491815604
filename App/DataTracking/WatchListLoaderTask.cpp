/*
 * Turns an XML rule file into a list of watches. Execute reads the whole file and gives its bytes
 * to Parse, which runs the mxml SAX parser over them; the parser's events come back through
 * XmlCallback to ProcessXML. An opening Action appends a watch, and the Predigate and Effect
 * elements that follow are added to that watch until the Action closes. The state carried between
 * events is currentWatch_, which is null outside an Action.
 */
#include "App/DataTracking/WatchListLoaderTask.h"

#include <cstdio>
#include <cstring>

#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"

namespace DataTracking {

WatchListLoaderTask::WatchListLoaderTask(const std::string& fileName, QZCore::File::IFileSystem& fileSystem,
                                         EffectManager* effectManager, ItemListManager* itemListManager)
    : ITask("WatchListLoaderTask"),
      isFinished_(false),
      filename_(fileName),
      fileSystem_(&fileSystem),
      currentWatch_(nullptr),
      effectManager_(effectManager),
      itemListManager_(itemListManager) {}

void WatchListLoaderTask::Execute() {
    {
        // Read at once on this thread, into short-lived memory. A missing file is a list without rules.
        QZCore::ByteStream::WholeBufferedFileReader reader(*fileSystem_, filename_, nullptr,
                                                           QZCore::Memory::Policies::Temp());
        // Parse takes an s32 length, so a file of 0x7FFFFFFF bytes or more is passed over, as is
        // an empty one; the list of watches then stays as it was.
        const u64 length = reader.GetLength();
        if (reader.GetBuffer() != nullptr && length > 0 && length < 0x7FFFFFFF) {
            Parse(static_cast<const char*>(reader.GetBuffer()), static_cast<s32>(length));
        }
    }
    // Set last and on each path, so a caller waiting for the end also gets it when the file was
    // absent or empty.
    isFinished_ = true;
}

PredigateOp WatchListLoaderTask::StringToPredigateOp(const std::string& text) {
    // The index of the matching text is itself the enum value, so the descriptor table must keep
    // the order of PredigateOp and have an entry for each value below POP_TOTAL. The comparison is
    // exact, including case.
    for (u32 op = 0; op < POP_TOTAL; ++op) {
        if (text == gPredigateOperatorDescriptors[op]) return static_cast<PredigateOp>(op);
    }
    return POP_INVALID;
}

void WatchListLoaderTask::Parse(const char* buffer, s32 length) {
    // Parse appends to watches_ without emptying it, so a pointer left from an earlier run could
    // be stale. It is cleared again after the run because input that breaks off inside an Action
    // sends no closing event.
    currentWatch_ = nullptr;
    mxml_node_t* result = QZCore::XML::mxmlSAXLoadBuffer(filename_, nullptr, buffer, length, MXML_NO_CALLBACK,
                                                         &WatchListLoaderTask::XmlCallback, this);
    // Nothing is kept by the handler; whatever the parser kept is released here.
    if (result != nullptr) mxmlDelete(result);
    currentWatch_ = nullptr;
}

void WatchListLoaderTask::XmlCallback(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    static_cast<WatchListLoaderTask*>(data)->ProcessXML(node, event);
}

void WatchListLoaderTask::ProcessXML(mxml_node_t* node, mxml_sax_event_t event) {
    if (event != MXML_SAX_ELEMENT_OPEN && event != MXML_SAX_ELEMENT_CLOSE) return;
    const char* element = mxmlGetElement(node);
    if (element == nullptr) return;
    if (event == MXML_SAX_ELEMENT_CLOSE) {
        if (std::strcmp(element, "Action") == 0) currentWatch_ = nullptr;
        return;
    }
    if (std::strcmp(element, "Action") == 0) {
        // Growing the vector may move the watches, so the pointer is taken afresh from the new
        // last element. Only that one is ever pointed to.
        watches_.emplace_back(effectManager_, itemListManager_);
        currentWatch_ = &watches_.back();
    } else if (std::strcmp(element, "Predigate") == 0) {
        StartPredigate(node);
    } else if (std::strcmp(element, "Effect") == 0) {
        StartEffect(node);
    }
}

void WatchListLoaderTask::StartPredigate(mxml_node_t* node) {
    static const char* const kNames[4] = {"List", "Item", "Op", "Value"};
    const int count = mxmlElementGetAttrCount(node);
    // The count is checked before the loop because the loop reads indexes 0 to 3 without asking
    // whether they exist.
    QZ_ASSERT_MSG(count == 4, "%s: a Predigate element has %d attributes; it needs List, Item, Op and Value",
                  filename_.c_str(), count);
    const char* values[4];
    for (int i = 0; i < 4; ++i) {
        const char* name = nullptr;
        values[i] = mxmlElementGetAttrByIndex(node, i, &name);
        QZ_ASSERT_MSG(name != nullptr && values[i] != nullptr && std::strcmp(name, kNames[i]) == 0,
                      "%s: attribute %d of a Predigate element is \"%s\"; it must be \"%s\" (List, Item, Op, Value "
                      "in that order)",
                      filename_.c_str(), i + 1, name != nullptr ? name : "", kNames[i]);
    }
    // This comes after the attribute checks, so a malformed condition is caught even where a
    // well-formed one would merely be ignored.
    if (currentWatch_ == nullptr) {
        std::fprintf(stderr, "WatchList: %s: a Predigate outside an Action is ignored\n", filename_.c_str());
        return;
    }
    currentWatch_->AddPredigate(
        Predigate(values[0], values[1], StringToPredigateOp(values[2]), Flow::Attribute::ParseInt(values[3])));
}

void WatchListLoaderTask::StartEffect(mxml_node_t* node) {
    const int count = mxmlElementGetAttrCount(node);
    QZ_ASSERT_MSG(count > 0, "%s: an Effect element has no attributes; it needs \"Op\"", filename_.c_str());
    Flow::Attributes attributes;
    const char* op = nullptr;
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = mxmlElementGetAttrByIndex(node, i, &name);
        if (name == nullptr) continue;
        if (value == nullptr) value = "";
        // The first "Op" wins. It also stays in the attribute list, so the effect receives it both
        // ways; a null value has already become "", which keeps op non-null once the name was
        // seen.
        if (op == nullptr && std::strcmp(name, "Op") == 0) op = value;
        attributes.list.emplace_back(name, value);
    }
    QZ_ASSERT_MSG(op != nullptr, "%s: an Effect element has no \"Op\" attribute", filename_.c_str());
    if (currentWatch_ == nullptr) {
        std::fprintf(stderr, "WatchList: %s: an Effect outside an Action is ignored\n", filename_.c_str());
        return;
    }
    currentWatch_->AddEffect(Effect(op, attributes));
}

}  // namespace DataTracking
