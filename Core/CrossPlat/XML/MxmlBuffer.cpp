#include "Core/CrossPlat/XML/MxmlBuffer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Core/CrossPlat/XML/MxmlBufferReader.h"
#include "Core/CrossPlat/XML/SaxEventLocator.h"

// Mini-XML's error function: formats the message and hands it to the error callback the program set with
// mxmlSetErrorCallback (or prints it on stderr). The library exports it but leaves it out of its header.
extern "C" void mxml_error(const char* format, ...);

namespace QZCore {
namespace XML {

namespace {

const char kBadControlCharacter[] = "Bad control character 0x%02x not allowed by XML standard!";
const int kByteOrderMark = 0xFEFF;

bool IsAllowedControl(int c) { return c == 0x09 || c == 0x0A || c == 0x0D; }

bool IsContinuation(u8 b) { return (b & 0xC0) == 0x80; }

// A character below 0x20 other than tab, line feed and carriage return ends the input with a report.
bool IsBadControl(int c) {
    if (c >= 0x20 || IsAllowedControl(c)) {
        return false;
    }
    mxml_error(kBadControlCharacter, c);
    return true;
}

// Whether the reader's last end of input on this thread was at a malformed or truncated sequence.
thread_local bool gMalformed = false;

// The reader's end of input at a malformed or truncated sequence.
int Malformed() {
    gMalformed = true;
    return kEndOfInput;
}

// Characters the UTF-8 fast path copies as they are.
bool IsPlainAscii(u8 b) { return (b >= 0x20 && b < 0x80) || IsAllowedControl(b); }

void AppendUtf8(int c, std::string* out) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Runs the reader over the whole buffer and gives the characters it yields, up to its end of input, as
// UTF-8. The result never holds a NUL (the reader ends the input there), a surrogate or U+FEFF, so
// Mini-XML's string loader sees exactly the reader's characters.
// `malformed`, when given, says whether the input ended early at a malformed or truncated sequence, and in which
// encoding.
std::string DecodeBuffer(const char* buffer, s32 size, bool* malformed = nullptr, int* lastEncoding = nullptr) {
    std::string out;
    if (malformed != nullptr) *malformed = false;
    if (buffer == nullptr || size <= 0) {
        return out;
    }
    out.reserve(static_cast<size_t>(size));
    buf_info info = {buffer, size};
    int encoding = kEncodingUtf8;
    for (;;) {
        if (encoding == kEncodingUtf8) {
            // Copy runs of plain ASCII in one go; the reader would return them unchanged.
            const u8* p = reinterpret_cast<const u8*>(info.ptr);
            s32 n = 0;
            while (n < info.len && IsPlainAscii(p[n])) {
                ++n;
            }
            if (n > 0) {
                out.append(info.ptr, static_cast<size_t>(n));
                info.ptr += n;
                info.len -= n;
            }
        }
        int c = mxml_buffer_getc(&info, &encoding);
        if (c == kEndOfInput) {
            if (malformed != nullptr) *malformed = gMalformed;
            if (lastEncoding != nullptr) *lastEncoding = encoding;
            break;
        }
        AppendUtf8(c, &out);
    }
    return out;
}

// Reads one UTF-16 unit in the given byte order; `b` is its first byte, already consumed.
int Utf16Unit(u8 b, u8 next, int encoding) {
    return encoding == kEncodingUtf16BigEndian ? (b << 8 | next) : (b | next << 8);
}

}  // namespace

int mxml_buffer_getc(buf_info* buf, int* encoding) {
    // Byte order marks are skipped by going round again, so a run of them of any length costs no stack.
    for (;;) {
        gMalformed = false;
        if (buf->len <= 0) {
            return kEndOfInput;
        }
        const u8* p = reinterpret_cast<const u8*>(buf->ptr);
        const u8 b = p[0];
        buf->ptr++;
        buf->len--;
        const s32 remaining = buf->len;
        ++p;  // the byte after b

        switch (*encoding) {
            case kEncodingUtf8: {
                if (b < 0x80) {
                    return IsBadControl(b) ? kEndOfInput : b;
                }
                if (b == 0xFE || b == 0xFF) {
                    const u8 pair = b == 0xFE ? 0xFF : 0xFE;
                    if (remaining < 1 || p[0] != pair) {
                        return Malformed();
                    }
                    buf->ptr++;
                    buf->len--;
                    *encoding = b == 0xFE ? kEncodingUtf16BigEndian : kEncodingUtf16LittleEndian;
                    continue;
                }
                if ((b & 0xE0) == 0xC0) {
                    if (remaining < 1 || !IsContinuation(p[0])) {
                        return Malformed();
                    }
                    const int c = (b & 0x1F) << 6 | (p[0] & 0x3F);
                    buf->ptr++;
                    buf->len--;
                    return c < 0x80 ? Malformed() : c;  // overlong forms are malformed
                }
                if ((b & 0xF0) == 0xE0) {
                    if (remaining < 2 || !IsContinuation(p[0]) || !IsContinuation(p[1])) {
                        return Malformed();
                    }
                    const int c = (b & 0x0F) << 12 | (p[0] & 0x3F) << 6 | (p[1] & 0x3F);
                    buf->ptr += 2;
                    buf->len -= 2;
                    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) {
                        return Malformed();  // overlong, or a surrogate, which is no character
                    }
                    if (c == kByteOrderMark) {
                        continue;
                    }
                    return c;
                }
                if ((b & 0xF8) == 0xF0) {
                    if (remaining < 3 || !IsContinuation(p[0]) || !IsContinuation(p[1]) || !IsContinuation(p[2])) {
                        return Malformed();
                    }
                    const int c = (b & 0x07) << 18 | (p[0] & 0x3F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
                    buf->ptr += 3;
                    buf->len -= 3;
                    return (c < 0x10000 || c > 0x10FFFF) ? Malformed() : c;  // overlong, or beyond Unicode
                }
                return Malformed();  // a continuation byte or a lead byte UTF-8 does not use
            }

            case kEncodingUtf16BigEndian:
            case kEncodingUtf16LittleEndian: {
                if (remaining < 1) {
                    return Malformed();
                }
                const int u = Utf16Unit(b, p[0], *encoding);
                if (u == 0 && *encoding == kEncodingUtf16LittleEndian) {
                    return kEndOfInput;  // a NUL unit ends little-endian input quietly, second byte unread
                }
                buf->ptr++;
                buf->len--;
                if (IsBadControl(u)) {
                    return kEndOfInput;
                }
                if (u >= 0xD800 && u <= 0xDBFF) {
                    if (buf->len < 2) {
                        return Malformed();
                    }
                    const int l = Utf16Unit(p[1], p[2], *encoding);
                    buf->ptr += 2;
                    buf->len -= 2;
                    if (l < 0xDC00 || l > 0xDFFF) {
                        return Malformed();
                    }
                    return ((u & 0x3FF) << 10 | (l & 0x3FF)) + 0x10000;
                }
                if (u >= 0xDC00 && u <= 0xDFFF) {
                    return Malformed();  // a low surrogate without its high half
                }
                if (u == kByteOrderMark) {
                    continue;
                }
                return u;
            }

            default:
                return kEndOfInput;
        }
    }
}

namespace {

// This thread's callback as set through SetErrorCallback, the capture that holds its reports now, and the
// document a named load reads now (null outside one).
thread_local mxml_error_cb_t gThreadCallback = nullptr;
thread_local ErrorCapture* gCapture = nullptr;
thread_local const std::string* gDocument = nullptr;

// Reports made on this thread through a named load's callback or a capture: a named load tells from them
// whether Mini-XML said anything of its document.
thread_local u32 gReports = 0;

// A report made during a named load, with the document's name.
void NamedReport(const char* message) {
    ++gReports;
    const std::string named =
        "\"" + (gDocument != nullptr ? *gDocument : std::string()) + "\": " + (message != nullptr ? message : "");
    if (gThreadCallback != nullptr) {
        gThreadCallback(named.c_str());
    } else {
        std::fprintf(stderr, "mxml: %s\n", named.c_str());
    }
}

// Where Mini-XML's reports go while no capture is alive.
mxml_error_cb_t Uncaptured() { return gDocument != nullptr ? &NamedReport : gThreadCallback; }

// While one lives, the loads on this thread read `document` (a load started from a callback of another one
// names its own, and the outer one's comes back after it).
class NamedLoad {
public:
    explicit NamedLoad(const std::string& document) : outer_(gDocument) {
        gDocument = &document;
        if (gCapture == nullptr) mxmlSetErrorCallback(Uncaptured());
    }
    ~NamedLoad() {
        gDocument = outer_;
        if (gCapture == nullptr) mxmlSetErrorCallback(Uncaptured());
    }
    NamedLoad(const NamedLoad&) = delete;
    NamedLoad& operator=(const NamedLoad&) = delete;

private:
    const std::string* outer_;
};

}  // namespace

void SetErrorCallback(mxml_error_cb_t cb) {
    gThreadCallback = cb;
    if (gCapture == nullptr) mxmlSetErrorCallback(Uncaptured());
}

ErrorCapture::ErrorCapture() : outer_(gCapture) {
    gCapture = this;
    mxmlSetErrorCallback(&ErrorCapture::Collect);
}

ErrorCapture::~ErrorCapture() {
    gCapture = outer_;
    if (gCapture == nullptr) mxmlSetErrorCallback(Uncaptured());
}

void ErrorCapture::Collect(const char* message) {
    ++gReports;
    if (gCapture != nullptr) gCapture->messages_.push_back(message != nullptr ? message : "");
}

mxml_node_t* mxmlLoadBuffer(mxml_node_t* top, const char* buffer, s32 size, mxml_load_cb_t cb) {
    const std::string text = DecodeBuffer(buffer, size);
    return mxmlLoadString(top, text.c_str(), cb);
}

mxml_node_t* mxmlSAXLoadBuffer(mxml_node_t* top, const char* buffer, s32 size, mxml_load_cb_t cb, mxml_sax_cb_t sax,
                               void* saxData) {
    const std::string text = DecodeBuffer(buffer, size);
    return mxmlSAXLoadString(top, text.c_str(), cb, sax, saxData);
}

namespace {

// A load with lines: the caller's callback and data, and where the events are.
struct LineRelay {
    LineRelay(const std::string& text, mxml_sax_cb_t sax, void* saxData)
        : locator(text), sax(sax), saxData(saxData), line(0) {}
    SaxEventLocator locator;
    mxml_sax_cb_t sax;
    void* saxData;
    s32 line;
};

// The relay of the load running on this thread (a callback may start another load: it is put back after).
thread_local LineRelay* gRelay = nullptr;

void RelayEvent(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    LineRelay* relay = static_cast<LineRelay*>(data);
    relay->line = relay->locator.Locate(node, event);
    LineRelay* const outer = gRelay;
    gRelay = relay;
    relay->sax(node, event, relay->saxData);
    gRelay = outer;
}

}  // namespace

mxml_node_t* mxmlSAXLoadBufferLines(mxml_node_t* top, const char* buffer, s32 size, mxml_load_cb_t cb,
                                    mxml_sax_cb_t sax, void* saxData) {
    const std::string text = DecodeBuffer(buffer, size);
    LineRelay relay(text, sax, saxData);
    return mxmlSAXLoadString(top, text.c_str(), cb, RelayEvent, &relay);
}

s32 SaxEventLine() { return gRelay != nullptr ? gRelay->line : 0; }

namespace {

// What a named load checks beside Mini-XML: the elements open at each event, by name, with the caller's own
// callback (if any) after it.
struct OpenElements {
    mxml_sax_cb_t sax;
    void* saxData;
    std::vector<std::string> names;
};

void FollowElements(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    OpenElements* open = static_cast<OpenElements*>(data);
    if (event == MXML_SAX_ELEMENT_OPEN) {
        const char* name = mxmlGetElement(node);
        open->names.push_back(name != nullptr ? name : "");
    } else if (event == MXML_SAX_ELEMENT_CLOSE && !open->names.empty()) {
        open->names.pop_back();
    }
    if (open->sax != nullptr) open->sax(node, event, open->saxData);
}

// Mini-XML lets some cut documents by without a word: one cut inside a tag, or one whose first element never
// closes (without an XML declaration before it). After a load it said nothing of, such a cut is reported
// through its error function, so that a capture keeps it and the load names its document.
void ReportCut(const std::string& text, const std::vector<std::string>& open) {
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    const size_t lastOpen = text.rfind('<'), lastClose = text.rfind('>');
    if (lastOpen != std::string::npos && (lastClose == std::string::npos || lastOpen > lastClose)) {
        if (open.empty()) {
            mxml_error("Early EOF inside a tag on line %d.", line);
        } else {
            mxml_error("Early EOF inside a tag under parent <%s> on line %d.", open.back().c_str(), line);
        }
    } else if (!open.empty()) {
        mxml_error("Missing close tag </%s> at the end of the document on line %d.", open.back().c_str(), line);
    }
}

// A named load: the document decoded (a malformed or truncated sequence, which ends the text, reported first),
// parsed by `parse(text, open)`, which follows the open elements in `open`, and, when nothing was reported, a
// cut the parser let by reported after it.
template <typename Parse>
mxml_node_t* NamedParse(const std::string& document, const char* buffer, s32 size, Parse parse) {
    NamedLoad named(document);
    bool malformed = false;
    int encoding = kEncodingUtf8;
    const std::string text = DecodeBuffer(buffer, size, &malformed, &encoding);
    const u32 reports = gReports;
    if (malformed) {
        mxml_error("Bad %s sequence on line %d: the rest of the document is not read.",
                   encoding == kEncodingUtf8 ? "UTF-8" : "UTF-16",
                   1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')));
    }
    std::vector<std::string> open;
    mxml_node_t* tree = parse(text, open);
    if (gReports == reports) ReportCut(text, open);
    return tree;
}

}  // namespace

mxml_node_t* mxmlLoadBuffer(const std::string& document, mxml_node_t* top, const char* buffer, s32 size,
                            mxml_load_cb_t cb) {
    return NamedParse(document, buffer, size, [&](const std::string& text, std::vector<std::string>& open) {
        const u32 reports = gReports;
        mxml_node_t* tree = mxmlLoadString(top, text.c_str(), cb);
        if (gReports == reports && text.find('<') != std::string::npos) {
            // The tree does not say which elements closed: a streaming pass over the same text does.
            OpenElements follow{nullptr, nullptr, {}};
            mxml_node_t* streamed = mxmlSAXLoadString(nullptr, text.c_str(), cb, FollowElements, &follow);
            if (streamed != nullptr) mxmlDelete(streamed);
            open = follow.names;
        }
        return tree;
    });
}

mxml_node_t* mxmlSAXLoadBuffer(const std::string& document, mxml_node_t* top, const char* buffer, s32 size,
                               mxml_load_cb_t cb, mxml_sax_cb_t sax, void* saxData) {
    return NamedParse(document, buffer, size, [&](const std::string& text, std::vector<std::string>& open) {
        OpenElements follow{sax, saxData, {}};
        mxml_node_t* tree = mxmlSAXLoadString(top, text.c_str(), cb, FollowElements, &follow);
        open = follow.names;
        return tree;
    });
}

mxml_node_t* mxmlSAXLoadBufferLines(const std::string& document, mxml_node_t* top, const char* buffer, s32 size,
                                    mxml_load_cb_t cb, mxml_sax_cb_t sax, void* saxData) {
    return NamedParse(document, buffer, size, [&](const std::string& text, std::vector<std::string>& open) {
        OpenElements follow{sax, saxData, {}};
        LineRelay relay(text, FollowElements, &follow);
        mxml_node_t* tree = mxmlSAXLoadString(top, text.c_str(), cb, RelayEvent, &relay);
        open = follow.names;
        return tree;
    });
}

}  // namespace XML
}  // namespace QZCore
