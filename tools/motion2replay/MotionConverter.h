#pragma once
// Turns host-script motion recordings ("time_s,ax,ay,az[,gx,gy,gz]", the remote's own axes, g and turns per
// second) into a dance replay motion file, by playing them through the stand-in's remote driver and the
// platform's input devices on the virtual clock: what the replay then reads is what the game's remotes
// report, after the platform's filters and in the game's axes.
//
// Each recording drives the remote of its slot's port. The remotes connect (with MotionPlus unless told
// otherwise) and are read for a warm-up second, so MotionPlus is switched on and the filters have settled,
// before the recordings start. Then tick k (59.94 a second, from 0 as the recordings start) is read in video
// frame 1 + floor(25 k / 59.94), with the recordings' time k / 59.94 seconds.
#include <ostream>
#include <string>
#include <vector>

#include "Core/CrossPlat/Util/Types.h"
#include "dancereplay/MotionFile.h"

namespace Motion2Replay {

struct Options {
    bool motionPlus = true;
    // Video frames to write; -1: until every recording has ended.
    s32 frames = -1;
    // Display frames of warm-up before the recordings start.
    u32 warmupFrames = 60;
    // The largest motion file written: what the replay reads (a longer one is refused, nothing written).
    u64 maxBytes = DanceReplay::MotionFile::kMaxFileBytes;
};

// The motion file for one recording per slot (one or two host paths). False with the recording's name and the
// reason when one cannot be read (Host::MotionRecording): missing, larger than a recording's bound, without
// samples (empty, or only a header and comments), a row that is not numbers or mixes the columns, times that go
// backwards or lie beyond a recording's; or when it lasts longer than a motion file's frames can hold (671,088.6 s:
// frames 1 to 16,777,216 at 25 a second).
// The file is written to `motionFile` as it is made; on a refusal part of it may have been written (the tool
// writes beside its output and renames the file once whole). Memory: the recordings' text and samples (the host's,
// read before the game's memory is up in the tool) and one line of the file.
bool Convert(const std::vector<std::string>& recordings, const Options& options, std::ostream& motionFile,
             std::string* error);
// The same, the file held whole in `motionFile` (for small conversions: tests).
bool Convert(const std::vector<std::string>& recordings, const Options& options, std::string* motionFile,
             std::string* error);

}  // namespace Motion2Replay
