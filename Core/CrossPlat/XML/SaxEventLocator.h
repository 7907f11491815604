#pragma once
// Where Mini-XML's streaming events lie in the document it reads: the line of each tag, word of element text,
// comment, CDATA section and directive, found by following the document's text as Mini-XML reports it.
//
// Mini-XML tells a streaming callback what it read, never where: the locator keeps a cursor in the same text
// and moves it past one token per event, so an event's line costs no more than the bytes it covers. The
// tokens are Mini-XML's: a tag runs from '<' to the '>' outside quoted attribute values, a comment to "-->" (not "--->"),
// a CDATA section to "]]>", a directive to its '>', and element text splits into words at blanks (space, tab,
// carriage return, line feed) and at '<'. Empty text events (the blanks before a tag) move nothing.
#include <mxml.h>

#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace XML {

class SaxEventLocator {
public:
    // `text` is what Mini-XML reads (the decoded document), kept by reference: it must outlive the locator.
    explicit SaxEventLocator(const std::string& text);

    // The line (from 1) on which the event Mini-XML reports next begins: its tag, word, comment, CDATA
    // section or directive. Events must be given in the order Mini-XML reports them, each once.
    s32 Locate(mxml_node_t* node, mxml_sax_event_t event);

private:
    enum Token { kWord, kOpenTag, kCloseTag, kComment, kCdata, kDirective, kEnd };

    // The kind of token at the cursor, blanks skipped.
    Token Next();
    // Moves the cursor past the token at it, of kind `token`.
    void Skip(Token token);
    void SkipTag();
    void SkipComment();
    void SkipPast(const char* terminator);
    void MoveTo(size_t position);

    const std::string& text_;
    size_t position_;
    s32 line_;
    // A tag closed by "/>": its close event comes without a token of its own.
    bool selfClosed_;
    s32 selfClosedLine_;
};

}  // namespace XML
}  // namespace QZCore
