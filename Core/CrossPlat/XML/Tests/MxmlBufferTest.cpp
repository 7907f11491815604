#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Core/CrossPlat/Memory/AsanPoison.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"
#include "Core/CrossPlat/XML/Tests/MiniXmlLeaks.h"

using namespace QZCore::XML;

namespace {

std::vector<std::string> gErrors;
void CollectError(const char* message) { gErrors.push_back(message); }

class BufferLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        gErrors.clear();
        mxmlSetErrorCallback(CollectError);
    }
    void TearDown() override { mxmlSetErrorCallback(nullptr); }
};

// ---- encodings of one document -------------------------------------------------------------------------

std::vector<int> CodePoints(const std::string& utf8) {
    std::vector<int> out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = utf8[i];
        int n = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        int c = n == 0 ? b : b & (0x3F >> n);
        for (int k = 1; k <= n; ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        out.push_back(c);
        i += n + 1;
    }
    return out;
}

std::string Utf16(const std::string& utf8, bool bigEndian, bool mark) {
    std::string out;
    auto unit = [&](int u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    if (mark) unit(0xFEFF);
    for (int c : CodePoints(utf8)) {
        if (c >= 0x10000) {
            unit(0xD800 | (c - 0x10000) >> 10);
            unit(0xDC00 | (c & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// ---- what a load produced, as text -----------------------------------------------------------------------

std::string Saved(mxml_node_t* node) {
    if (node == nullptr) return "(null)";
    char* text = mxmlSaveAllocString(node, MXML_NO_CALLBACK);
    std::string s = text != nullptr ? text : "(unsaveable)";
    free(text);
    return s;
}

// Loads under a top element and returns the whole tree as text (or "(null)" when the load failed).
template <typename Load>
std::string TreeOf(Load load) {
    mxml_node_t* top = mxmlNewElement(MXML_NO_PARENT, "top");
    mxml_node_t* first = load(top);
    std::string s = first == nullptr ? "(null)" : Saved(top);
    mxmlDelete(top);
    return s;
}

std::string TreeFromBuffer(const std::string& bytes, mxml_load_cb_t cb) {
    std::vector<char> exact(bytes.begin(), bytes.end());
    return TreeOf(
        [&](mxml_node_t* top) { return mxmlLoadBuffer(top, exact.data(), static_cast<s32>(exact.size()), cb); });
}

std::string TreeFromString(const std::string& text, mxml_load_cb_t cb) {
    return TreeOf([&](mxml_node_t* top) { return mxmlLoadString(top, text.c_str(), cb); });
}

struct Events {
    std::vector<std::string> list;
};

void RecordEvent(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    static const char* const kNames[] = {"cdata", "comment", "data", "directive", "close", "open"};
    std::string e = kNames[event];
    if (event == MXML_SAX_DATA) {
        int whitespace = 0;
        switch (mxmlGetType(node)) {
            case MXML_TEXT:
                e += " text ";
                e += mxmlGetText(node, &whitespace);
                e += whitespace ? " (after space)" : "";
                break;
            case MXML_OPAQUE:
                e += " opaque [" + std::string(mxmlGetOpaque(node)) + "]";
                break;
            default:
                e += " type " + std::to_string(mxmlGetType(node));
        }
    } else {
        e += " " + std::string(mxmlGetElement(node));
        if (event == MXML_SAX_ELEMENT_OPEN) {
            for (int i = 0; i < mxmlElementGetAttrCount(node); ++i) {
                const char* name = nullptr;
                const char* value = mxmlElementGetAttrByIndex(node, i, &name);
                e += " " + std::string(name) + "=" + value;
            }
        }
    }
    static_cast<Events*>(data)->list.push_back(e);
}

std::vector<std::string> EventsFromBuffer(const std::string& bytes, mxml_load_cb_t cb) {
    std::vector<char> exact(bytes.begin(), bytes.end());
    Events events;
    mxml_node_t* kept = mxmlSAXLoadBuffer(nullptr, exact.data(), static_cast<s32>(exact.size()), cb, RecordEvent, &events);
    if (kept != nullptr) mxmlDelete(kept);
    return events.list;
}

std::vector<std::string> EventsFromString(const std::string& text, mxml_load_cb_t cb) {
    Events events;
    mxml_node_t* kept = mxmlSAXLoadString(nullptr, text.c_str(), cb, RecordEvent, &events);
    if (kept != nullptr) mxmlDelete(kept);
    return events.list;
}

// Element text as whitespace-separated words, and as whole strings.
const mxml_load_cb_t kCallbacks[] = {MXML_NO_CALLBACK, MXML_OPAQUE_CALLBACK};

const char kDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- Navigation -->\n"
    "<root name=\"\xC3\x89"
    "cran \xE2\x98\x83 \xF0\x9F\x98\x80\" count=\"3\">\n"
    "  <Group name=\"Intro\">  Bonjour   le monde\n"
    "    na\xC3\xAFve \xF0\x9F\x98\x80 text </Group>\n"
    "  <Leaf a='1'/>\n"
    "  <![CDATA[raw <stuff>]]>\n"
    "  &lt;entity&gt; &#x263A;\n"
    "</root>\n";

TEST_F(BufferLoaderTest, EveryEncodingGivesTheSameTreeAndEvents) {
    const std::string utf8 = kDocument;
    const struct {
        const char* name;
        std::string bytes;
    } encodings[] = {
        {"utf-8", utf8},
        {"utf-8 with mark", "\xEF\xBB\xBF" + utf8},
        {"utf-16le with mark", Utf16(utf8, false, true)},
        {"utf-16be with mark", Utf16(utf8, true, true)},
    };
    for (mxml_load_cb_t cb : kCallbacks) {
        const std::string tree = TreeFromString(utf8, cb);
        const std::vector<std::string> events = EventsFromString(utf8, cb);
        ASSERT_NE("(null)", tree);
        ASSERT_GT(events.size(), 10u);
        for (const auto& e : encodings) {
            SCOPED_TRACE(e.name);
            EXPECT_EQ(tree, TreeFromBuffer(e.bytes, cb));
            EXPECT_EQ(events, EventsFromBuffer(e.bytes, cb));
        }
    }
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(BufferLoaderTest, StreamedTextComesAWordAtATimeAndTreeTextWhole) {
    const std::string doc = "<t a=\"x  y\">  Bonjour   le\n monde </t>";
    std::vector<std::string> words;
    for (const std::string& e : EventsFromBuffer(doc, MXML_NO_CALLBACK)) {
        if (e.rfind("data text ", 0) == 0 && e != "data text " && e != "data text  (after space)") {
            words.push_back(e.substr(10));
        }
    }
    EXPECT_EQ((std::vector<std::string>{"Bonjour (after space)", "le (after space)", "monde (after space)"}), words);

    mxml_node_t* tree = mxmlLoadBuffer(nullptr, doc.data(), static_cast<s32>(doc.size()), MXML_OPAQUE_CALLBACK);
    ASSERT_NE(nullptr, tree);
    EXPECT_STREQ("t", mxmlGetElement(tree));
    EXPECT_STREQ("x  y", mxmlElementGetAttr(tree, "a"));
    mxml_node_t* text = mxmlGetFirstChild(tree);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(MXML_OPAQUE, mxmlGetType(text));
    EXPECT_STREQ("  Bonjour   le\n monde ", mxmlGetOpaque(text));
    EXPECT_EQ(nullptr, mxmlGetNextSibling(text));
    mxmlDelete(tree);
}

TEST_F(BufferLoaderTest, ANulCountedInTheSizeIsReportedButTheDocumentStands) {
    const std::string doc("<a b=\"1\">x</a>\0", 15);
    EXPECT_EQ(TreeFromString("<a b=\"1\">x</a>", MXML_OPAQUE_CALLBACK), TreeFromBuffer(doc, MXML_OPAQUE_CALLBACK));
    EXPECT_EQ(std::vector<std::string>{"Bad control character 0x00 not allowed by XML standard!"}, gErrors);

    gErrors.clear();
    EXPECT_NE("(null)", TreeFromBuffer(doc.substr(0, 14), MXML_OPAQUE_CALLBACK));
    EXPECT_TRUE(gErrors.empty());
}

// A malformed sequence ends the input: the parser sees just what came before it, with only its own reports.
TEST_F(BufferLoaderTest, MalformedInputParsesAsItsPrefix) {
    MiniXmlLeaksOnMalformedInput expected;
    const struct {
        const char* name;
        std::string bytes;
        std::string prefix;
    } cases[] = {
        {"overlong nul", "<a>x\xC0\x80y</a>", "<a>x"},
        {"utf-8 surrogate in an attribute", "<a b='\xED\xA0\x80'/><c/>", "<a b='"},
        {"beyond unicode", "<a>\xF4\x90\x80\x80</a>", "<a>"},
        {"truncated at the end", "<a>x</a>\xF0\x9F\x98", "<a>x</a>"},
        {"stray continuation in a name", "<a\x80>x</a>", "<a"},
        {"lone low surrogate", Utf16("<a>x", false, true) + std::string("\x00\xDE", 2) + Utf16("</a>", false, false),
         "<a>x"},
        {"high surrogate then a letter",
         Utf16("<a>x", true, true) + std::string("\xD8\x3D\0y", 4) + Utf16("</a>", true, false), "<a>x"},
        {"odd byte count", Utf16("<a>x</a>", false, true) + "<", "<a>x</a>"},
        {"utf-16 without a mark", std::string("<\0a\0/\0>\0", 8), "<"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (mxml_load_cb_t cb : kCallbacks) {
            gErrors.clear();
            const std::string expectedTree = TreeFromString(c.prefix, cb);
            const std::vector<std::string> expectedEvents = EventsFromString(c.prefix, cb);
            std::vector<std::string> parserErrors = gErrors;
            gErrors.clear();
            EXPECT_EQ(expectedTree, TreeFromBuffer(c.bytes, cb));
            EXPECT_EQ(expectedEvents, EventsFromBuffer(c.bytes, cb));
            // The loads without a mark report the NUL they meet before what the parser says.
            std::vector<std::string> ours;
            for (const std::string& e : gErrors) {
                if (e.find("Bad control character 0x00") == std::string::npos) ours.push_back(e);
            }
            EXPECT_EQ(parserErrors, ours);
        }
    }
}

TEST_F(BufferLoaderTest, PassesTopNodeAndUserDataThrough) {
    const std::string doc = "<a><b>w</b></a>";
    mxml_node_t* top = mxmlNewElement(MXML_NO_PARENT, "top");
    mxml_node_t* first = mxmlLoadBuffer(top, doc.data(), static_cast<s32>(doc.size()), MXML_NO_CALLBACK);
    ASSERT_NE(nullptr, first);
    mxml_node_t* a = mxmlGetFirstChild(top);
    ASSERT_NE(nullptr, a);
    EXPECT_STREQ("a", mxmlGetElement(a));
    EXPECT_EQ(top, mxmlGetParent(a));
    mxmlDelete(top);

    struct Seen {
        void* data = nullptr;
        int count = 0;
    } seen;
    auto sax = [](mxml_node_t*, mxml_sax_event_t, void* data) {
        static_cast<Seen*>(data)->data = data;
        static_cast<Seen*>(data)->count++;
    };
    mxmlSAXLoadBuffer(nullptr, doc.data(), static_cast<s32>(doc.size()), MXML_NO_CALLBACK, sax, &seen);
    EXPECT_EQ(&seen, seen.data);
    EXPECT_EQ(5, seen.count);  // open a, open b, data w, close b, close a
}

TEST_F(BufferLoaderTest, AnEmptyOrNegativeSizeReadsNothing) {
    const char doc[] = "<a/>";
    for (s32 size : {0, -4}) {
        EXPECT_EQ(mxmlLoadString(nullptr, "", MXML_NO_CALLBACK), mxmlLoadBuffer(nullptr, doc, size, MXML_NO_CALLBACK));
        int events = 0;
        mxmlSAXLoadBuffer(
            nullptr, doc, size, MXML_NO_CALLBACK,
            [](mxml_node_t*, mxml_sax_event_t, void* n) { ++*static_cast<int*>(n); }, &events);
        EXPECT_EQ(0, events);
    }
    EXPECT_EQ(nullptr, mxmlLoadBuffer(nullptr, nullptr, 10, MXML_NO_CALLBACK));
}

TEST_F(BufferLoaderTest, ALongRunOfByteOrderMarksIsSkipped) {
    std::string doc;
    for (int i = 0; i < 100000; ++i) doc += "\xEF\xBB\xBF";
    doc += "<a>x";
    for (int i = 0; i < 1000; ++i) doc += "\xEF\xBB\xBF";
    doc += "y</a>";
    EXPECT_EQ(TreeFromString("<a>xy</a>", MXML_OPAQUE_CALLBACK), TreeFromBuffer(doc, MXML_OPAQUE_CALLBACK));
    EXPECT_TRUE(gErrors.empty());
}

// A capture keeps the reports made while it lives, also under another capture; after the last one the
// thread's callback set through SetErrorCallback has them again.
TEST(ErrorCaptureTest, ReportsGoToTheCaptureThenBackToTheThreadsCallback) {
    gErrors.clear();
    SetErrorCallback(CollectError);
    auto load = [](const char* text) {
        const std::string doc(text);
        mxml_node_t* tree = mxmlLoadBuffer(nullptr, doc.data(), static_cast<s32>(doc.size()), MXML_NO_CALLBACK);
        if (tree != nullptr) mxmlDelete(tree);
    };
    {
        ErrorCapture outer;
        load("<a><b></a>");
        {
            ErrorCapture inner;
            load("<a></b>");
            ASSERT_EQ(1u, inner.Messages().size());
            EXPECT_EQ(0u, inner.Messages()[0].find("Mismatched close tag </b>")) << inner.Messages()[0];
        }
        load("<a><c></a>");
        ASSERT_EQ(2u, outer.Messages().size());
        EXPECT_NE(std::string::npos, outer.Messages()[1].find("</a>")) << outer.Messages()[1];
    }
    EXPECT_TRUE(gErrors.empty());
    load("<a></b>");
    EXPECT_EQ(1u, gErrors.size());
    SetErrorCallback(nullptr);
}

// A named load's reports name the document: on stderr after "mxml: ", or to the thread's callback; a load started
// from a callback of another names its own document, and the outer one's comes back after it. A capture keeps
// the reports as Mini-XML makes them, and a load without a name reports as before.
TEST(ErrorCaptureTest, NamedLoadsNameTheirDocument) {
    const std::string cut = "<a><b>text</b><c>";
    testing::internal::CaptureStderr();
    mxml_node_t* tree = mxmlLoadBuffer("Backdrops/files.xml", nullptr, cut.data(), static_cast<s32>(cut.size()),
                                       MXML_NO_CALLBACK);
    if (tree != nullptr) mxmlDelete(tree);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, errors.find("mxml: \"Backdrops/files.xml\": ")) << errors;

    gErrors.clear();
    SetErrorCallback(CollectError);
    struct Nested {
        static void Sax(mxml_node_t* node, mxml_sax_event_t event, void*) {
            if (event != MXML_SAX_ELEMENT_OPEN || std::string(mxmlGetElement(node)) != "b") return;
            const std::string inner = "<q></r>";
            mxml_node_t* t = mxmlSAXLoadBuffer("inner.xml", nullptr, inner.data(), static_cast<s32>(inner.size()),
                                               MXML_NO_CALLBACK, [](mxml_node_t*, mxml_sax_event_t, void*) {}, nullptr);
            if (t != nullptr) mxmlDelete(t);
        }
    };
    const std::string outer = "<a><b/></x>";
    tree = mxmlSAXLoadBufferLines("outer.xml", nullptr, outer.data(), static_cast<s32>(outer.size()), MXML_NO_CALLBACK,
                                  &Nested::Sax, nullptr);
    if (tree != nullptr) mxmlDelete(tree);
    ASSERT_EQ(2u, gErrors.size());
    EXPECT_EQ(0u, gErrors[0].find("\"inner.xml\": Mismatched close tag </r>")) << gErrors[0];
    EXPECT_EQ(0u, gErrors[1].find("\"outer.xml\": Mismatched close tag </x>")) << gErrors[1];
    {
        ErrorCapture capture;
        tree = mxmlLoadBuffer("kept.xml", nullptr, outer.data(), static_cast<s32>(outer.size()), MXML_NO_CALLBACK);
        if (tree != nullptr) mxmlDelete(tree);
        ASSERT_EQ(1u, capture.Messages().size());
        EXPECT_EQ(0u, capture.Messages()[0].find("Mismatched close tag </x>")) << capture.Messages()[0];
    }
    tree = mxmlLoadBuffer(nullptr, outer.data(), static_cast<s32>(outer.size()), MXML_NO_CALLBACK);
    if (tree != nullptr) mxmlDelete(tree);
    ASSERT_EQ(3u, gErrors.size());
    EXPECT_EQ(0u, gErrors[2].find("Mismatched close tag </x>")) << gErrors[2];
    SetErrorCallback(nullptr);
}

// A cut that Mini-XML lets by without a word is reported by each named load in its document's name: a text that
// ends at a malformed sequence (first, before what the parser says of the text before it), a document cut inside
// a tag, an element that never closes. A whole document, or an empty one, is reported on by none; a cut Mini-XML
// reports itself is reported once.
TEST(ErrorCaptureTest, NamedLoadsReportTheCutsMiniXmlLetsBy) {
    MiniXmlLeaksOnMalformedInput expected;
    const struct {
        std::string text;
        const char* report;  // "" for none
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<TrackConfig>\n  <Track name=\"a\" artist=\"b\"",
         "Early EOF inside a tag under parent <TrackConfig> on line 3."},
        {"<Root x=\"", "Early EOF inside a tag on line 1."},
        {"<Root>\n<a/><b>x</b>\n", "Missing close tag </Root> at the end of the document on line 3."},
        {"<Root>\n<a>caf\xE9</a>\n</Root>\n", "Bad UTF-8 sequence on line 2: the rest of the document is not read."},
        {"\xFF\xFE<\0a\0>\0\x00\xDC", "Bad UTF-16 sequence on line 1: the rest of the document is not read."},
        {"<a/>", ""},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- c -->\n<a b=\"1\">\n  <c/> text\n</a>\n<!-- end -->\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        for (int load = 0; load < 3; ++load) {
            SCOPED_TRACE(testing::Message() << "load " << load << ": " << c.text);
            ErrorCapture capture;
            const s32 size = static_cast<s32>(c.text.size());
            auto sax = [](mxml_node_t*, mxml_sax_event_t, void*) {};
            mxml_node_t* tree =
                load == 0   ? mxmlLoadBuffer("d.xml", nullptr, c.text.data(), size, MXML_OPAQUE_CALLBACK)
                : load == 1 ? mxmlSAXLoadBuffer("d.xml", nullptr, c.text.data(), size, MXML_NO_CALLBACK, sax, nullptr)
                            : mxmlSAXLoadBufferLines("d.xml", nullptr, c.text.data(), size, MXML_NO_CALLBACK, sax,
                                                     nullptr);
            if (tree != nullptr) mxmlDelete(tree);
            if (*c.report == '\0') {
                EXPECT_TRUE(capture.Messages().empty()) << capture.Messages().front();
            } else {
                // The parser's own reports of what it read may follow the first.
                ASSERT_FALSE(capture.Messages().empty());
                EXPECT_EQ(c.report, capture.Messages().front());
            }
        }
    }
    // A cut Mini-XML reports (a nested element left open after an XML declaration) is not reported again.
    ErrorCapture capture;
    const std::string cut = "<?xml version=\"1.0\"?>\n<a><b>x</b>";
    mxml_node_t* tree = mxmlSAXLoadBuffer("d.xml", nullptr, cut.data(), static_cast<s32>(cut.size()),
                                          MXML_NO_CALLBACK, [](mxml_node_t*, mxml_sax_event_t, void*) {}, nullptr);
    if (tree != nullptr) mxmlDelete(tree);
    ASSERT_EQ(1u, capture.Messages().size());
    EXPECT_EQ(0u, capture.Messages()[0].find("Missing close tag </a> under parent <?xml")) << capture.Messages()[0];
}

}  // namespace
