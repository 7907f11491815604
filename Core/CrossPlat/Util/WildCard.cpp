#include "Core/CrossPlat/Util/WildCard.h"

#include <cstring>

namespace QZCore {
namespace Util {

namespace {

// Reads one class item end, unescaping "\x". Returns false when the pattern ends inside the class.
bool ReadClassChar(const char*& p, unsigned char* c) {
    if (*p == '\\') ++p;
    if (*p == '\0') return false;
    *c = static_cast<unsigned char>(*p);
    ++p;
    return true;
}

}  // namespace

// Matches the pattern up to the next "*" (or its end) at the start of the text. Only a success moves the
// two positions on.
int WildCard::MatchFragment(const char** wildcard, const char** target) {
    const char* p = *wildcard;
    const char* t = *target;
    while (*p != '\0' && *p != '*') {
        if (*t == '\0') return 0;
        const unsigned char c = static_cast<unsigned char>(*t);
        if (*p == '?') {
            ++p;
        } else if (*p == '\\') {
            ++p;
            if (*p == '\0') return -1;
            if (static_cast<unsigned char>(*p) != c) return 0;
            ++p;
        } else if (*p == '[') {
            ++p;
            bool negated = false;
            if (*p == '^') {
                negated = true;
                ++p;
            }
            bool inClass = false;
            while (*p != ']') {
                unsigned char low;
                if (!ReadClassChar(p, &low)) return -2;
                unsigned char high = low;
                if (*p == '-') {
                    ++p;
                    if (*p == ']') return -3;
                    if (!ReadClassChar(p, &high)) return -2;
                }
                const unsigned char from = low < high ? low : high;
                const unsigned char to = low < high ? high : low;
                if (c >= from && c <= to) inClass = true;
            }
            ++p;
            if (inClass == negated) return 0;
        } else {
            if (static_cast<unsigned char>(*p) != c) return 0;
            ++p;
        }
        ++t;
    }
    *wildcard = p;
    *target = t;
    return 1;
}

int WildCard::Match(const char* wildcard, const char* target) {
    const char* p = wildcard;
    const char* t = target;
    const char* textEnd = target + std::strlen(target);
    if (*p != '*') {
        const int result = MatchFragment(&p, &t);
        if (result <= 0) return result;
    }
    while (*p != '\0') {
        while (*p == '*') ++p;
        if (*p == '\0') return 1;
        bool matched = false;
        for (const char* start = t;; ++start) {
            const char* fragmentEnd = p;
            const char* textAfter = start;
            const int result = MatchFragment(&fragmentEnd, &textAfter);
            if (result < 0) return result;
            if (result == 1) {
                if (*fragmentEnd == '\0' && *textAfter != '\0') {
                    // The last fragment must end with the text: try it once more aligned to the end.
                    const char* aligned = textEnd - (textAfter - start);
                    const char* lastFragment = p;
                    return MatchFragment(&lastFragment, &aligned);
                }
                p = fragmentEnd;
                t = textAfter;
                matched = true;
                break;
            }
            if (*start == '\0') break;
        }
        if (!matched) return 0;
    }
    return *t == '\0' ? 1 : 0;
}

}  // namespace Util
}  // namespace QZCore
