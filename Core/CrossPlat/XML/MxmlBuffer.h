#pragma once
// Mini-XML loaders over a document already held in memory. Unlike Mini-XML's string loader they take the
// buffer's length (no terminating NUL needed) and read UTF-8 or UTF-16 in either byte order, switched by a
// byte order mark. Tokenising, entities, node types, callbacks and error reports are Mini-XML's own.
//
// They live in the engine's namespace so that they can never collide with a function Mini-XML exports.
#include <mxml.h>

#include <string>
#include <vector>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace XML {

// Builds a node tree from `size` bytes at `buffer`. Returns Mini-XML's result: the first node loaded, or
// null when the document has errors (or holds nothing). Nodes are added under `top` when it is not null.
// `cb` is Mini-XML's type callback: MXML_NO_CALLBACK (= MXML_TEXT_CALLBACK) loads element text as
// whitespace-separated words, MXML_OPAQUE_CALLBACK as whole strings with their whitespace kept.
mxml_node_t* mxmlLoadBuffer(mxml_node_t* top, const char* buffer, s32 size, mxml_load_cb_t cb);

// The same, streaming every node to `sax` with `saxData` passed through unchanged. With the text type
// callback each word of element text arrives as one MXML_SAX_DATA event.
mxml_node_t* mxmlSAXLoadBuffer(mxml_node_t* top, const char* buffer, s32 size, mxml_load_cb_t cb, mxml_sax_cb_t sax,
                               void* saxData);

// The same streaming load, also telling where each event lies: while `sax` handles an event on this thread,
// SaxEventLine() answers the line of the document (from 1) on which the event's tag, word, comment, CDATA
// section or directive begins (see SaxEventLocator). It costs one more pass over the text, beside Mini-XML's.
mxml_node_t* mxmlSAXLoadBufferLines(mxml_node_t* top, const char* buffer, s32 size, mxml_load_cb_t cb,
                                    mxml_sax_cb_t sax, void* saxData);
// Inside a callback of mxmlSAXLoadBufferLines: the line of the event it handles. Elsewhere 0.
s32 SaxEventLine();

// The same three loads of a named document (the file's name as the game knows it): each report Mini-XML makes
// during the load names it, `"<document>": <report>`, on stderr after "mxml: " or to the thread's callback
// (SetErrorCallback). An ErrorCapture alive around the load keeps the reports as Mini-XML makes them. What
// Mini-XML lets by without a word is reported the same way: a text that ends at a malformed or truncated
// sequence ("Bad UTF-8 sequence on line 4: the rest of the document is not read."), and, when nothing else was
// reported, a document cut inside a tag ("Early EOF inside a tag under parent <Root> on line 3.") or one whose
// element never closes ("Missing close tag </Root> at the end of the document on line 9.").
mxml_node_t* mxmlLoadBuffer(const std::string& document, mxml_node_t* top, const char* buffer, s32 size,
                            mxml_load_cb_t cb);
mxml_node_t* mxmlSAXLoadBuffer(const std::string& document, mxml_node_t* top, const char* buffer, s32 size,
                               mxml_load_cb_t cb, mxml_sax_cb_t sax, void* saxData);
mxml_node_t* mxmlSAXLoadBufferLines(const std::string& document, mxml_node_t* top, const char* buffer, s32 size,
                                    mxml_load_cb_t cb, mxml_sax_cb_t sax, void* saxData);

// Mini-XML's error callback of the calling thread (null: Mini-XML prints its reports on stderr), kept for
// ErrorCapture to put back. Mini-XML holds one callback per thread.
void SetErrorCallback(mxml_error_cb_t cb);

// While one lives, Mini-XML's error reports made on the calling thread are kept here, not passed to the
// thread's callback; its end puts back the capture it was made in, or the callback SetErrorCallback set.
class ErrorCapture {
public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    const std::vector<std::string>& Messages() const { return messages_; }

private:
    static void Collect(const char* message);

    ErrorCapture* outer_;
    std::vector<std::string> messages_;
};

}  // namespace XML
}  // namespace QZCore
