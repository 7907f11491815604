/*
 * Keeps calls posted from any thread in one mutex-guarded list until a taker collects them all, in
 * posting order.
 */
#include "Core/CrossPlat/Scaleform/MovieCalls.h"

#include <mutex>

namespace QZCore {
namespace Scaleform {

namespace {
std::mutex& CallMutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<MovieCall>& Calls() {
    static std::vector<MovieCall> calls;
    return calls;
}
}  // namespace

void PostMovieCall(const MovieCall& call) {
    std::lock_guard<std::mutex> lock(CallMutex());
    Calls().push_back(call);
}

std::vector<MovieCall> TakeMovieCalls() {
    std::lock_guard<std::mutex> lock(CallMutex());
    std::vector<MovieCall> taken;
    // The swap hands over the whole list and leaves an empty one, without copying the calls.
    taken.swap(Calls());
    return taken;
}

}  // namespace Scaleform
}  // namespace QZCore
