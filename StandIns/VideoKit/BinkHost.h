#pragma once
// Host side of the video kit stand-in: what tests can see of the calls made to it. Nothing is kept unless a
// test asks (Reset starts a recording, SetRecording ends it); the count of decoded frames is always kept.
#include <cstdint>
#include <string>
#include <vector>

namespace BinkHost {

struct Call {
    std::string name;  // "BinkOpen", "BinkGoto", "BinkDoFrame", ...
    uint32_t frame;    // BinkGoto and BinkDoFrame: the frame; BinkOpen*: the open flags
    int32_t flags;     // BinkGoto: its flags; BinkDoFrame: the frames decoded to show it (key frame on)
};

void Reset();
void SetRecording(bool on);
std::vector<Call> Calls();
int CountCalls(const char* name);
// Frames decoded since the process started, counting each frame a seek had to go through.
uint64_t FramesDecoded();

}  // namespace BinkHost
