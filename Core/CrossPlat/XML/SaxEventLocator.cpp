#include "Core/CrossPlat/XML/SaxEventLocator.h"

#include <cstring>

namespace QZCore {
namespace XML {

namespace {

// Mini-XML's blanks.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool StartsWith(const std::string& text, size_t at, const char* prefix) {
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

}  // namespace

SaxEventLocator::SaxEventLocator(const std::string& text)
    : text_(text), position_(0), line_(1), selfClosed_(false), selfClosedLine_(0) {}

s32 SaxEventLocator::Locate(mxml_node_t* node, mxml_sax_event_t event) {
    // The close event of a tag closed by "/>" lies on the tag.
    const bool selfClosed = selfClosed_;
    selfClosed_ = false;
    Token wanted = kEnd;
    switch (event) {
        case MXML_SAX_DATA: {
            const char* word = mxmlGetText(node, nullptr);
            if (word == nullptr || word[0] == '\0') return line_;
            wanted = kWord;
            break;
        }
        case MXML_SAX_ELEMENT_OPEN:
            wanted = kOpenTag;
            break;
        case MXML_SAX_ELEMENT_CLOSE:
            if (selfClosed) return selfClosedLine_;
            wanted = kCloseTag;
            break;
        case MXML_SAX_COMMENT:
            wanted = kComment;
            break;
        case MXML_SAX_CDATA:
            wanted = kCdata;
            break;
        case MXML_SAX_DIRECTIVE:
            wanted = kDirective;
            break;
        default:
            return line_;
    }
    // Tokens Mini-XML reports nothing for are stepped over.
    for (Token token = Next(); token != kEnd; token = Next()) {
        const s32 line = line_;
        Skip(token);
        if (token == wanted) {
            if (token == kOpenTag && selfClosed_) selfClosedLine_ = line;
            else selfClosed_ = false;
            return line;
        }
        selfClosed_ = false;
    }
    return line_;
}

SaxEventLocator::Token SaxEventLocator::Next() {
    size_t at = position_;
    while (at < text_.size() && IsBlank(text_[at])) ++at;
    MoveTo(at);
    if (at >= text_.size()) return kEnd;
    if (text_[at] != '<') return kWord;
    if (StartsWith(text_, at, "<!--")) return kComment;
    if (StartsWith(text_, at, "<![CDATA[")) return kCdata;
    if (StartsWith(text_, at, "<?") || StartsWith(text_, at, "<!")) return kDirective;
    if (StartsWith(text_, at, "</")) return kCloseTag;
    return kOpenTag;
}

void SaxEventLocator::Skip(Token token) {
    switch (token) {
        case kWord: {
            size_t at = position_;
            while (at < text_.size() && !IsBlank(text_[at]) && text_[at] != '<') ++at;
            MoveTo(at);
            break;
        }
        case kOpenTag:
            SkipTag();
            break;
        case kCloseTag:
            SkipPast(">");
            break;
        case kComment:
            SkipComment();
            break;
        case kCdata:
            MoveTo(position_ + 9);
            SkipPast("]]>");
            break;
        case kDirective:
            // "<?...?>" ("<?>" among them); "<!...>".
            if (text_[position_ + 1] == '?') {
                MoveTo(position_ + 1);
                SkipPast("?>");
            } else {
                SkipPast(">");
            }
            break;
        case kEnd:
            break;
    }
}

// A start tag as Mini-XML reads it: the name up to a blank, '/' or '>'; then attributes, each a name (quoted,
// or up to a blank, '=', '/', '>' or '?'), '=' and a value (quoted, or up to a blank, '=', '/' or '>'), up
// to '>' or "/>".
void SaxEventLocator::SkipTag() {
    const size_t end = text_.size();
    size_t at = position_ + 1;
    auto quoted = [&]() {
        const char quote = text_[at++];
        while (at < end && text_[at] != quote) ++at;
        if (at < end) ++at;
    };
    auto until = [&](const char* stops) {
        while (at < end && !IsBlank(text_[at]) && std::strchr(stops, text_[at]) == nullptr) ++at;
    };
    // The name: its first character is taken whatever it is, but for a blank or '>'.
    if (at < end && !IsBlank(text_[at]) && text_[at] != '>') ++at;
    until("/>");
    while (at < end) {
        const char c = text_[at];
        if (IsBlank(c)) {
            ++at;
        } else if (c == '>') {
            MoveTo(at + 1);
            return;
        } else if (c == '/' || c == '?') {
            selfClosed_ = c == '/' && at + 1 < end && text_[at + 1] == '>';
            MoveTo(at + 1 < end ? at + 2 : end);
            return;
        } else {
            if (c == '"' || c == '\'') {
                quoted();
            } else {
                until("=/>?");
            }
            while (at < end && IsBlank(text_[at])) ++at;
            if (at < end && text_[at] == '=') {
                ++at;
                while (at < end && IsBlank(text_[at])) ++at;
                if (at < end && (text_[at] == '"' || text_[at] == '\'')) {
                    quoted();
                } else {
                    until("=/>");
                }
            }
        }
    }
    MoveTo(end);
}

// A comment ends at the first '>' after "--" that is not "---" and does not touch the opening "<!--": "<!---->"
// and "<!--x--->" are not closed there.
void SaxEventLocator::SkipComment() {
    const size_t start = position_;
    for (size_t at = start + 6; at < text_.size(); ++at) {
        if (text_[at] == '>' && text_[at - 1] == '-' && text_[at - 2] == '-' && text_[at - 3] != '-') {
            MoveTo(at + 1);
            return;
        }
    }
    MoveTo(text_.size());
}

void SaxEventLocator::SkipPast(const char* terminator) {
    const size_t found = text_.find(terminator, position_);
    MoveTo(found == std::string::npos ? text_.size() : found + std::strlen(terminator));
}

void SaxEventLocator::MoveTo(size_t position) {
    if (position > text_.size()) position = text_.size();
    for (size_t i = position_; i < position; ++i) {
        if (text_[i] == '\n') ++line_;
    }
    position_ = position;
}

}  // namespace XML
}  // namespace QZCore
