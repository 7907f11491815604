#pragma once
// The fixed start-up settings of the game and the save files it declares beside the player record.
#include <string>
#include <vector>

#include "App/Music/MusicManager.h"
#include "Core/CrossPlat/Config/PlatConfig.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace File {
class WiiWriteableFileSystem;
}
}  // namespace QZCore

namespace StartupConfig {

// The save banner of every console language; the record lives for the whole run.
const QZCore::Config::WiiConfig::SaveGameIconNames& SaveBannerNames();

// Fills every settings block as the game starts with them. The command line only feeds the PC block: with
// exactly one argument, widescreen is on when it contains "-w" and the camera when it contains "-c"; with
// any other count widescreen is on and the camera off.
void FillPlatConfig(int argc, char** argv, QZCore::Config::PlatConfig& config);

// The files of the score-table container "scoreboards", in order, with their sizes: "scoreboards/0", the
// 28 short and 28 long tables of 320 bytes each, then "statistics/global" of 20 bytes per table file.
struct ScoreboardFile {
    std::string fileName;
    u32 fileSize;
};
std::vector<ScoreboardFile> ScoreboardFiles();

// Makes the score-table container, gives it to the game configuration and appends it to the list.
void SpecifyScoreboards(std::vector<QZCore::File::WiiWriteableFileSystem*>& containers);

// The menu music level in decibels for a saved music volume step (silence for a step outside 0 to 10).
float MusicLevelForVolume(u32 volume);

// The track of the "title" music category to preload: rand() modulo the track count, or -1 when the
// category holds no track.
s32 PickTitleTrack(u32 trackCount, int randomValue);

// The piece the start-up preloads: a track picked as above from the category "title", or from the first
// category when there is none; empty (no music) for a library without categories or an empty category.
std::string PickTitlePiece(Music::MusicManager::TrackList& library, int randomValue, std::string* category = nullptr);

}  // namespace StartupConfig
