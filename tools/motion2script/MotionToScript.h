#pragma once
// Turns a CSV recording of remote motion (time_s,ax,ay,az[,gx,gy,gz], acceleration in g) into host script
// lines, so real recordings can drive the game.
#include <string>

namespace Motion2Script {

struct Options {
    int port = 0;              // remote 0..3
    long long startFrame = 0;  // display frame at which the recording starts
    // Unit of the gyro columns: "turn" (turns per second, the driver's unit), "deg" or "rad" per second.
    std::string gyroUnit = "deg";
    // true: one accel (and gyro) line per display frame, the mean of the samples in it; false: the script
    // names a normalised copy of the recording ("remote N motion <file>") that the stand-in resamples.
    bool inlineSamples = false;
    bool connect = true;    // start with "remote N connect" (with mpls when there are gyro columns)
    bool powerOff = false;  // end with "console power" one second after the recording
};

// Converts the CSV text. On success fills the script and, when not inline, the normalised recording to be
// written under motionFileName. False with the reason otherwise.
bool Convert(const std::string& csv, const Options& options, const std::string& motionFileName, std::string* script,
             std::string* motionCsv, std::string* error);

}  // namespace Motion2Script
