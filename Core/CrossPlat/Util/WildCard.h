#pragma once

namespace QZCore {
namespace Util {

// Glob-style matching, case-sensitive: "*" any run of characters, "?" one character, "\x" x literally,
// "[...]" a class of characters and ranges ("[^...]" negated; a range's ends may come in either order).
class WildCard {
public:
    // 1 when `target` matches `wildcard`, 0 when it does not; negative for a malformed pattern: -1 a
    // backslash ends the pattern, -2 a class is not closed, -3 a range ends with "]".
    static int Match(const char* wildcard, const char* target);

private:
    static int MatchFragment(const char** wildcard, const char** target);
};

}  // namespace Util
}  // namespace QZCore
