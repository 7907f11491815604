#pragma once
// Host side of the disc stand-in: which folder is the disc, and the owner's hand on the eject button.
#include <cstdint>
#include <string>

namespace Host {

// The folder that holds the disc's files: the host setting TAVIMO_DISC, else the sample disc the build
// makes. Setting a folder (tests do) rebuilds the disc's entry table and puts the disc in the drive.
std::string DiscFolder();
void DiscSetFolder(const std::string& folder);

// Takes the disc out of the drive and puts it back (the host script's "disc eject" / "disc insert").
void DiscEject();
void DiscInsert();
bool DiscIsInserted();

// Makes the drive report one of its error states (DVD_STATE_*) until cleared with DiscClearDriveState.
void DiscSetDriveState(int32_t state);
void DiscClearDriveState();

// Number of reads the drive has served since the folder was set (buffering tests count them).
uint64_t DiscReadCount();

// The largest file the console reads from its disc: reads take offsets of 31 bits.
const uint64_t kLargestDiscFile = uint64_t(1) << 31;

}  // namespace Host
