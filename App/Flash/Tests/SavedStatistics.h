#pragma once
// The score-table container on the console storage's stand-in, made and empty, as the game set-up's
// container, and per-track statistics saved into it the way the results screen saves them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "App/Game/GameConfig.h"
#include "App/Main/Globals.h"
#include "App/Main/StartupConfig.h"
#include "App/Main/Tests/ContentGlobals.h"
#include "App/Scoring/Scoreboard.h"
#include "ConsoleSdk/NAND.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"

namespace FlashTestSupport {

class SavedStatistics {
public:
    // The program's statistics start empty, on a console storage of this test's own (tests run side by side).
    SavedStatistics() {
        Score::Scoreboard::ForgetEntries();
        char pattern[] = "/tmp/tvtXXXXXX";
        if (mkdtemp(pattern) != nullptr) root_ = pattern;
        Host::Nand::SetRoot(root_);
    }
    // Before the global services go: the container leaves the game set-up.
    ~SavedStatistics() {
        Close();
        if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
    }
    void Close() {
        if (Globals::GameConfig()) Globals::GameConfig()->SetScoreboardFileSystem(nullptr);
        Score::Scoreboard::ForgetEntries();
        box_.reset();
    }

    void MakeContainer() {
        std::vector<QZCore::File::WiiWriteableFileSystem::FileStructureInfo> files;
        for (const StartupConfig::ScoreboardFile& f : StartupConfig::ScoreboardFiles())
            files.emplace_back(f.fileName, f.fileSize);
        box_.reset(
            new QZCore::File::WiiWriteableFileSystem(files, "scoreboards", *Globals::App()->GetThreadScheduler()));
        ASSERT_TRUE(box_->Create());
        Globals::GameConfig()->SetScoreboardFileSystem(box_.get());
    }
    // The statistics are the program's: the file holds only these entries, and the program forgets them.
    void Save(const std::vector<Score::GlobalStats::Entry>& entries) {
        ASSERT_NE(nullptr, box_);
        Score::Scoreboard::ForgetEntries();
        Score::GlobalStats stats;
        for (const Score::GlobalStats::Entry& e : entries) stats.AddEntry(e);
        stats.Save(*box_);
        ASSERT_TRUE(TestSupport::PollUntil([&] { return stats.OperationComplete(); }));
        Score::Scoreboard::ForgetEntries();
    }
    static Score::GlobalStats::Entry Entry(u32 id, u32 shortPlays, u32 shortBest, u32 longPlays, u32 longBest) {
        Score::GlobalStats::Entry e(static_cast<int>(id));
        e.shortTimesPlayed = shortPlays;
        e.shortHighScore = shortBest;
        e.longTimesPlayed = longPlays;
        e.longHighScore = longBest;
        return e;
    }

private:
    std::unique_ptr<QZCore::File::WiiWriteableFileSystem> box_;
    std::string root_;
};

}  // namespace FlashTestSupport
