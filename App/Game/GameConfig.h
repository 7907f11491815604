#pragma once
// The set-up of the game being prepared or played: the players, the chosen track and version, the schedule
// of teams and rounds, the scoring, the save container of the high-score tables and the bitmaps that
// receive pose photos. One lives for the whole run (Globals::GameConfig()); the accessors store what they
// are given.
#include "App/Scoring/ScoreManager.h"
#include "App/Scoring/TeamManager.h"
#include "Core/CrossPlat/Graphics/BitmapCollection.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace File {
class IWriteableFileSystem;
}
}  // namespace QZCore
namespace Tracks {
class TrackConfig;
}

namespace Game {

class GameConfig {
public:
    GameConfig();
    ~GameConfig();
    GameConfig(const GameConfig&) = delete;
    GameConfig& operator=(const GameConfig&) = delete;

    // A new list for the pose photos of a round: six 640 x 480 camera bitmaps when the console has a working
    // camera, else empty. A list made before is given back first.
    void PreallocateBitmaps();
    // Gives the bitmaps and their list back; nothing without a list.
    void DeallocateBitmaps();

    void SetPlayerCount(unsigned char count) { playerCount_ = count; }
    u8 GetPlayerCount() const { return playerCount_; }
    void SetLongTrack(bool longTrack) { longTrack_ = longTrack; }
    bool IsLongTrack() const { return longTrack_; }
    void SetTrack(Tracks::TrackConfig* track) { trackConfig_ = track; }
    Tracks::TrackConfig* TrackConfig() const { return trackConfig_; }
    Score::TeamManager& TeamManager() { return teamManager_; }
    Score::ScoreManager& ScoreManager() { return scoreManager_; }
    void SetScoreboardFileSystem(QZCore::File::IWriteableFileSystem* files) { scoreboardFiles_ = files; }
    QZCore::File::IWriteableFileSystem* ScoreboardFiles() const { return scoreboardFiles_; }
    // Null outside a dance game.
    QZCore::Graphics::BitmapCollection* GetRoundSnapshots() const { return roundSnapshots; }

private:
    u8 playerCount_;
    Score::TeamManager teamManager_;
    Score::ScoreManager scoreManager_;
    Tracks::TrackConfig* trackConfig_;
    QZCore::File::IWriteableFileSystem* scoreboardFiles_;
    bool longTrack_;
    QZCore::Graphics::BitmapCollection* roundSnapshots;
};

}  // namespace Game
