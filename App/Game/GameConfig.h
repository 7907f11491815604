#pragma once
// The current game set-up. Only the score-table container is kept until the dance game is built.
namespace QZCore {
namespace File {
class WiiWriteableFileSystem;
}
}  // namespace QZCore

namespace Game {

class GameConfig {
public:
    void SetScoreboardFileSystem(QZCore::File::WiiWriteableFileSystem* fileSystem) { scoreboards_ = fileSystem; }
    QZCore::File::WiiWriteableFileSystem* GetScoreboardFileSystem() const { return scoreboards_; }

private:
    QZCore::File::WiiWriteableFileSystem* scoreboards_ = nullptr;
};

}  // namespace Game
