// The XML loaders over a memory buffer: the character reader (UTF-8, UTF-16 either way round, byte order
// marks), the tree loads with both text modes and the streaming load, with every node's contents read.
#include <mxml.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Core/CrossPlat/XML/MxmlBuffer.h"
#include "Core/CrossPlat/XML/MxmlBufferReader.h"
#include "fuzz/FuzzSupport.h"

namespace {

size_t Touch(const char* text) { return text == nullptr ? 0 : std::string(text).size(); }

size_t Visit(mxml_node_t* tree) {
    size_t seen = 0;
    for (mxml_node_t* node = tree; node != nullptr; node = mxmlWalkNext(node, tree, MXML_DESCEND)) {
        seen += Touch(mxmlGetElement(node));
        const int count = mxmlElementGetAttrCount(node);
        for (int i = 0; i < count; ++i) {
            const char* name = nullptr;
            seen += Touch(mxmlElementGetAttrByIndex(node, i, &name));
            seen += Touch(name);
        }
        int whitespace = 0;
        seen += Touch(mxmlGetText(node, &whitespace));
        seen += Touch(mxmlGetOpaque(node));
    }
    return seen;
}

void SaxVisit(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    size_t& seen = *static_cast<size_t*>(data);
    if (event == MXML_SAX_ELEMENT_OPEN) {
        seen += Touch(mxmlGetElement(node));
        const int count = mxmlElementGetAttrCount(node);
        for (int i = 0; i < count; ++i) seen += Touch(mxmlElementGetAttrByIndex(node, i, nullptr));
    } else if (event == MXML_SAX_DATA) {
        int whitespace = 0;
        seen += Touch(mxmlGetText(node, &whitespace));
    }
}

// The streamed events with their lines: each event's line is at least the one before and at most the
// document's last.
struct LineCheck {
    s32 last = 1;
    s32 lines = 1;
};

void SaxLines(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    LineCheck& check = *static_cast<LineCheck*>(data);
    const s32 line = QZCore::XML::SaxEventLine();
    if (line < check.last || line > check.lines) {
        std::fprintf(stderr, "event %d on line %d, after line %d, of %d lines\n", static_cast<int>(event), line,
                     check.last, check.lines);
        std::abort();
    }
    check.last = line;
    (void)node;
}

void Run(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const s32 length = static_cast<s32>(size);
    QZCore::XML::buf_info info = {text, length};
    int encoding = QZCore::XML::kEncodingUtf8;
    while (QZCore::XML::mxml_buffer_getc(&info, &encoding) != QZCore::XML::kEndOfInput) {
    }

    // Only Mini-XML allocates here, and every tree is deleted: the leak sanitizer would see nothing but
    // the library's own leak on documents it refuses.
    Fuzz::IgnoreLeaks ignore(true);
    size_t seen = 0;
    const mxml_load_cb_t callbacks[] = {MXML_NO_CALLBACK, MXML_OPAQUE_CALLBACK};
    for (mxml_load_cb_t cb : callbacks) {
        mxml_node_t* tree = QZCore::XML::mxmlLoadBuffer(nullptr, text, length, cb);
        seen += Visit(tree);
        if (tree != nullptr) mxmlDelete(tree);
    }
    mxml_node_t* rest = QZCore::XML::mxmlSAXLoadBuffer(nullptr, text, length, MXML_NO_CALLBACK, &SaxVisit, &seen);
    if (rest != nullptr) mxmlDelete(rest);
    // Lines are counted in what the reader decodes: a document has at most one line per byte, plus one.
    LineCheck check;
    check.lines = 1 + length;
    rest = QZCore::XML::mxmlSAXLoadBufferLines(nullptr, text, length, MXML_NO_CALLBACK, &SaxLines, &check);
    if (rest != nullptr) mxmlDelete(rest);
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr, "<?xml version=\"1.0\"?><a b=\"c\">d &amp; e</a>")
