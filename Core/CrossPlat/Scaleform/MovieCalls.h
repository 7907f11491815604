#pragma once
// The calls Flash movies make into the game by name (ExternalInterface), queued by whoever plays the movies
// and taken in order by the game's screen manager on the main thread.
#include <string>
#include <vector>

namespace QZCore {
namespace Scaleform {

struct MovieCall {
    std::string movie;              // the movie's file name
    std::string name;               // the call's name, e.g. "NavEvent"
    std::vector<std::string> args;  // the arguments as text
};

// Any thread.
void PostMovieCall(const MovieCall& call);
// Every call posted since the last take, oldest first.
std::vector<MovieCall> TakeMovieCalls();

}  // namespace Scaleform
}  // namespace QZCore
