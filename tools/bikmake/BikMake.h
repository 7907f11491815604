#pragma once
// bikmake: writes a video in the kit stand-in's container from generated frames that carry their frame
// number (in the first bytes of the Y plane), with a soundtrack of tones whose loudness steps with the frame.
#include <cstdint>
#include <string>
#include <vector>

#include "VideoKit/BinkFile.h"

namespace BikMake {

struct Options {
    std::string out;
    uint32_t width = 160;
    uint32_t height = 120;
    uint32_t frames = 50;
    uint32_t rateNum = 25;
    uint32_t rateDen = 1;
    uint32_t keyEvery = 10;  // a key frame every this many frames (the first always is one)
    bool alpha = false;
    uint32_t audioRate = 32000;  // 0: no soundtrack
    uint32_t audioChannels = 2;
    // Draws this many dancers side by side on a dark stage (an atlas of dancers, one column each), each a
    // figure that sways with the frame; 0 keeps the plain generated picture. With `alpha` the stage is
    // transparent around the figures, as a dance video's is.
    uint32_t dancers = 0;
};

// Draws the dancers of `options` over a generated picture, leaving the frame number stamp in place. With
// `alpha` (the frame has its A plane) the dancers are opaque and the stage around them transparent black.
void DrawDancers(uint32_t width, uint32_t height, uint32_t dancers, uint32_t frame, bool alpha, BinkFile::Frame* f);

bool ParseArguments(int argc, char** argv, Options* options, std::string* error);
std::vector<uint8_t> Make(const Options& options);

}  // namespace BikMake
