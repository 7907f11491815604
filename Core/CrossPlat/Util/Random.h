#pragma once
// The game's random numbers. The console runtime's rand() yields 0..32767 whatever the host's RAND_MAX,
// so results (and tests) are the same everywhere.
namespace QZCore {
namespace Util {

const int kRandMax = 32767;

void SRand(unsigned int seed);
int Rand();

}  // namespace Util
}  // namespace QZCore
