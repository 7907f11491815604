// The lines of streamed events: every kind of token Mini-XML reads, where its tokens end otherwise than a
// reader might expect, in every encoding, and nothing but 0 outside a load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/CrossPlat/XML/MxmlBuffer.h"

using namespace QZCore::XML;

namespace {

// "<event> <line>" per event; empty text events are left out (they carry no word).
void Record(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    // The table is indexed by the event's own value, so the names must stay in the order of
    // Mini-XML's enumerators, from MXML_SAX_CDATA at 0 to MXML_SAX_ELEMENT_OPEN at 5.
    static const char* const kNames[] = {"cdata", "comment", "data", "directive", "close", "open"};
    if (event == MXML_SAX_DATA && *mxmlGetText(node, nullptr) == '\0') return;
    std::string e = kNames[event];
    e += event == MXML_SAX_DATA ? std::string(" ") + mxmlGetText(node, nullptr) : "";
    e += event == MXML_SAX_ELEMENT_OPEN || event == MXML_SAX_ELEMENT_CLOSE ? std::string(" ") + mxmlGetElement(node) : "";
    // The line is read inside the callback because it is 0 again once the load is over.
    static_cast<std::vector<std::string>*>(data)->push_back(e + " @" + std::to_string(SaxEventLine()));
}

std::vector<std::string> Lines(const std::string& bytes) {
    // The copy holds the document's bytes without a terminating NUL, so the loader has to go by
    // the size it is given.
    std::vector<char> exact(bytes.begin(), bytes.end());
    std::vector<std::string> events;
    ErrorCapture quiet;
    mxml_node_t* kept =
        mxmlSAXLoadBufferLines(nullptr, exact.data(), static_cast<s32>(exact.size()), MXML_NO_CALLBACK, Record, &events);
    // Whatever the load returns, the events recorded up to its end are handed back; the case of a
    // document cut short relies on this.
    if (kept != nullptr) mxmlDelete(kept);
    return events;
}

TEST(SaxEventLocatorTest, EveryEventHasTheLineItBeginsOn) {
    struct Case {
        const char* what;
        std::string document;
        std::vector<std::string> events;
    } cases[] = {
        {"tags, words, comments, CDATA and directives",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE x>\n<R a=\"1>2\"\n b='q/>'>\n w1 <!-- c <a>\n --> w2&amp;x<![CDATA[ z\nz ]]>"
         "w3\r\n<e/><f\na=\">\"\n/>\n</R\n> after",
         {"directive @1", "directive @2", "open R @3", "data w1 @5", "comment @5", "data w2&x @6", "cdata @6",
          "data w3 @7", "open e @8", "close e @8", "open f @8", "close f @8", "close R @11"}},
        {"comments Mini-XML does not end at \"--->\" or at \"<!---->\"",
         "<R>\n<!--a--->\nb-->c\n<!---->\nd-->e\n<!--->\n-->f</R>",
         {"open R @1", "comment @2", "data c @3", "comment @4", "data e @5", "comment @6", "data f @7", "close R @7"}},
        {"attribute values with quotes and markup, quoted and not",
         "<R a=x\"y b='\n>' c = \"/>\"\n>w</R>",
         {"open R @1", "data w @3", "close R @3"}},
        {"a directive that ends at once, and words split by an entity",
         "<R><?>\n<?" "?>a&#32;b\nc&#10;d</R>",
         {"open R @1", "directive @1", "directive @2", "data a b @2", "data c\nd @3", "close R @3"}},
        {"a document cut short", "<R>\n<S>one\ntwo", {"open R @1", "open S @2", "data one @2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.events, Lines(c.document)) << c.what;
}

TEST(SaxEventLocatorTest, LinesAreTheDecodedDocumentsInEveryEncoding) {
    // The lengths are explicit because the text holds NUL bytes, at which a plain literal would
    // end: 11 UTF-16 units make 22 bytes, after the 2 of the byte order mark.
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("<\0R\0>\0\n\0x\0\xE9\0\n\0<\0/\0R\0>\0", 22);
    EXPECT_EQ(std::vector<std::string>({"open R @1", "data x\xC3\xA9 @2", "close R @3"}), Lines(utf16));
    const std::string marked = "\xEF\xBB\xBF<R>\n\xE2\x82\xAC</R>";
    EXPECT_EQ(std::vector<std::string>({"open R @1", "data \xE2\x82\xAC @2", "close R @2"}), Lines(marked));
}

TEST(SaxEventLocatorTest, OutsideALoadTheLineIsZero) {
    EXPECT_EQ(0, SaxEventLine());
    // The events are dropped; the load is run only so that a line left over from it, such as 2 for
    // the close tag, would show below.
    Lines("<R>\n</R>");
    EXPECT_EQ(0, SaxEventLine());
    // The plain streaming load tells no lines.
    std::vector<std::string> events;
    const std::string doc = "<R>\nw</R>";
    mxml_node_t* kept = mxmlSAXLoadBuffer(nullptr, doc.data(), static_cast<s32>(doc.size()), MXML_NO_CALLBACK, Record,
                                          &events);
    if (kept != nullptr) mxmlDelete(kept);
    EXPECT_EQ(std::vector<std::string>({"open R @0", "data w @0", "close R @0"}), events);
}

}  // namespace
