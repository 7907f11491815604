/*
 * Supplies the values the game starts with: the settings of each platform, the list of score files
 * with the container built from it, and the choice of a title piece. SpecifyScoreboards takes its
 * files from ScoreboardFiles, so names and sizes are decided in one place. It also uses the
 * application and the game configuration held by Globals, so both must exist before it is called.
 */
#include "App/Main/StartupConfig.h"

#include <cstring>

#include "App/Game/GameConfig.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/SaveData.h"
#include "App/Scoring/Scoreboard.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/Plat/File/Wii/WiiWriteableFileSystem.h"

namespace StartupConfig {

namespace {

const char* const kBanner = "SaveGameIcons/usabanner.bin";
// Every entry is the same path. FillPlatConfig passes on this array's address, which stays valid
// after it returns because the array is static.
const QZCore::Config::WiiConfig::SaveGameIconNames kBannerNames = {kBanner, kBanner, kBanner, kBanner, kBanner,
                                                                   kBanner, kBanner, kBanner, kBanner, kBanner,
                                                                   kBanner, kBanner, kBanner};
const u32 kScoreboardSize = 320;
const u32 kStatisticsPerFile = 20;
const u32 kTracksPerLength = 28;

}  // namespace

const QZCore::Config::WiiConfig::SaveGameIconNames& SaveBannerNames() { return kBannerNames; }

void FillPlatConfig(int argc, char** argv, QZCore::Config::PlatConfig& config) {
    bool widescreen = true;
    bool camera = false;
    // The count includes the program name, so 2 means one argument. The flags are searched for
    // inside that one string: "-w-c" turns both on, while "-c" alone turns the camera on and
    // widescreen off.
    if (argc == 2 && argv != nullptr && argv[1] != nullptr) {
        widescreen = std::strstr(argv[1], "-w") != nullptr;
        camera = std::strstr(argv[1], "-c") != nullptr;
    }

    QZCore::Config::PCConfig& pc = config.pc;
    pc.SetApplicationName("Tavimo");
    pc.SetSmallAllocationsPoolSize(0x500000);
    pc.SetMaxConcurrentFilesOpen(0);
    pc.SetMaxConcurrentFilesRead(1);
    pc.SetHideCursor(true);
    pc.SetHeight(640);
    // Multiplying before dividing keeps the integer ratio: 640 * 16 / 9 is 1137 and 640 * 4 / 3 is
    // 853, whereas 16 / 9 taken first would be 1.
    pc.SetWidth(widescreen ? 640 * 16 / 9 : 640 * 4 / 3);
    pc.SetWidescreen(widescreen);
    pc.SetCameraEnabled(camera);

    QZCore::Config::WiiConfig& wii = config.wii;
    wii.SetApplicationName("Tavimo");
    wii.SetSmallAllocationsPoolSize(0x200000);
    wii.SetMaxConcurrentFilesOpen(0);
    wii.SetMaxConcurrentFilesRead(1);
    wii.SetDiscCheckFilenames("AAA/ZuzEzidoEN.swf", "AAA/ZuzEzidoFR.swf");
    wii.SetSupportedVideoModes(QZCore::Config::WiiConfig::NTSC | QZCore::Config::WiiConfig::PROGRESSIVE |
                               QZCore::Config::WiiConfig::WIDESCREEN);
    wii.SetEFBSize(QZCore::Config::WiiConfig::EFB_640x456_OR_640x528);
    wii.SetEFBFormat(QZCore::Config::WiiConfig::EFB_RGBA6_Z24);
    wii.SetGxFifoSize(0x140000);
    wii.SetSurroundMode(QZCore::Config::WiiConfig::STEREO);
    wii.SetSupportBalanceBoard(false);
    wii.SetSupportMotionPlus(QZCore::Config::WiiConfig::MPLUS_SUPPORTED);
    wii.SetSaveFileName("TavimoApp");
    wii.SetSaveGameIconNames(&kBannerNames);
    wii.SetHBMPath("HBM");

    QZCore::Config::X360Config& x360 = config.x360;
    x360.SetApplicationName("Tavimo");
    x360.SetSmallAllocationsPoolSize(0xD00000);
    x360.SetMaxConcurrentFilesOpen(0);
    x360.SetMaxConcurrentFilesRead(1);
    x360.SetCameraThreadPriorityAndCpuNumber(QZCore::Thread::PRIORITY_CRITICAL, 5);
}

std::vector<ScoreboardFile> ScoreboardFiles() {
    std::vector<ScoreboardFile> files;
    files.push_back({"scoreboards/0", kScoreboardSize});
    for (u32 i = 1; i <= kTracksPerLength; ++i) {
        files.push_back({"scoreboards/short/" + std::to_string(i), kScoreboardSize});
    }
    for (u32 i = 1; i <= kTracksPerLength; ++i) {
        files.push_back({"scoreboards/long/" + std::to_string(i), kScoreboardSize});
    }
    // The size is worked out before the entry is added, so it counts only the tables: 1 + 28 + 28
    // = 57 files, giving 20 * 57 = 1140 bytes. Adding a file above this line enlarges it.
    files.push_back({"statistics/global", kStatisticsPerFile * static_cast<u32>(files.size())});
    return files;
}

float MusicLevelForVolume(u32 volume) { return PlayerData::VolumeIdToAttenuation(volume); }

void SpecifyScoreboards(std::vector<QZCore::File::WiiWriteableFileSystem*>& containers) {
    std::vector<QZCore::File::WiiWriteableFileSystem::FileStructureInfo> files;
    for (const ScoreboardFile& f : ScoreboardFiles()) files.emplace_back(f.fileName, f.fileSize);
    auto* container =
        new QZCore::File::WiiWriteableFileSystem(files, "scoreboards", *Globals::App()->GetThreadScheduler());
    // Records no dance can make are damage, as a wrong check value is.
    container->CheckContentWith(&Score::RecordNoDanceCanMake);
    // The configuration and the list receive the same pointer, and nothing here deletes it.
    Globals::GameConfig()->SetScoreboardFileSystem(container);
    containers.push_back(container);
}

std::string PickTitlePiece(Music::MusicManager::TrackList& library, int randomValue, std::string* categoryName) {
    Music::MusicManager::TrackList::Category* category = nullptr;
    // Fetched before the lookup so that the first category remains the choice when "title" is not
    // found; this relies on findCategory leaving the pointer alone on a miss.
    if (library.getCategoryCount() != 0) library.getCategory(0, category);
    library.findCategory("title", category);
    if (!category) return std::string();
    // Written before a track is picked, so an empty category still reports its name; without a
    // category the caller's string is left unchanged.
    if (categoryName) *categoryName = category->getName();
    const s32 track = PickTitleTrack(static_cast<u32>(category->getTrackList().size()), randomValue);
    return track < 0 ? std::string() : category->getTrackList()[static_cast<size_t>(track)].getName();
}

s32 PickTitleTrack(u32 trackCount, int randomValue) {
    // Keeps the modulo below from dividing by zero; PickTitlePiece turns the -1 into an empty
    // name. Otherwise the result is a valid index: 12 with 5 tracks gives 2.
    if (trackCount == 0) {
        return -1;
    }
    return static_cast<s32>(static_cast<u32>(randomValue < 0 ? -randomValue : randomValue) % trackCount);
}

}  // namespace StartupConfig
