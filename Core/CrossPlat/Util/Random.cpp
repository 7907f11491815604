#include "Core/CrossPlat/Util/Random.h"

#include <atomic>

namespace QZCore {
namespace Util {

namespace {
// The classic linear congruential generator of the C runtime.
std::atomic<unsigned int> gNext{1};
}  // namespace

void SRand(unsigned int seed) { gNext.store(seed); }

int Rand() {
    unsigned int current = gNext.load();
    unsigned int next;
    do {
        next = current * 1103515245u + 12345u;
    } while (!gNext.compare_exchange_weak(current, next));
    return static_cast<int>((next / 65536u) % 32768u);
}

}  // namespace Util
}  // namespace QZCore
