#include "App/Flash/ResultFlash.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "App/DataTracking/DanceItemLists.h"
#include "App/DataTracking/Item.h"
#include "App/DataTracking/ItemList.h"
#include "App/Flash/DialogFlashMovie.h"
#include "App/Flash/FlashManager.h"
#include "App/Game/GameConfig.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/PlayerData.h"
#include "App/Sound/SoundManager.h"
#include "App/Tracks/TrackConfig.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/File/IWriteableFileSystem.h"
#include "Core/CrossPlat/Timer/ITimer.h"
#include "Core/CrossPlat/Util/StringFunc.h"

namespace FlashMovies {

namespace {

using QZCore::Scaleform::ASValue;

// The bonus sounds play in the middle, one voice of a name at a time, on the effects' strip.
const float kBonusSoundPosition = 0.5f;
const int kBonusSoundOneOnly = 1;
const unsigned long kBonusSoundStrip = 2;
// The sounds of the bonuses: "Bonus2.ogg" for the first, then 3 and 4, and "Bonus5.ogg" for every later one.
const u32 kFirstBonusSound = 2;
const u32 kLastBonusSound = 5;

// "leaderboard_position" of the "track" list: no online table here, so always 0.
const u32 kTrackList = 2;
const u32 kLeaderboardPositionItem = 6;

// Entered in no table (a score of 0).
const u8 kPositionNotEntered = 11;

const char* const kGradeCollections[] = {"ResultsScoreGradeAPlus", "ResultsScoreGradeA", "ResultsScoreGradeB",
                                         "ResultsScoreGradeC", "ResultsScoreGradeF"};

Game::GameConfig* Config() { return Globals::GameConfig(); }

bool IsSurvivalMode() { return Config() != nullptr && Config()->TeamManager().GetMode() == Score::MODE_SURVIVAL; }

// Points counted per second: half the amount, so a count takes about two seconds; at least one point a
// second, so that a count of a single point ends too.
float CountRate(u32 points) { return static_cast<float>(points / 2 > 0 ? points / 2 : 1); }

// A count shown as a whole number: what is left of it, never below 0.
u32 Shown(float value) { return value > 0.0f ? static_cast<u32>(value) : 0u; }

void PlayBonusSound(const char* name) {
    if (Sound::Manager* sounds = Globals::SoundManager())
        sounds->DoSfx(name, kBonusSoundPosition, kBonusSoundOneOnly, false, kBonusSoundStrip);
}

// The results keep the record with the tables: it is given to the save service now, ready to be stored
// whatever happens next, and saved on the store's schedule.
void RequestPlayerSave() {
    if (PlayerData::gPlayerData == nullptr) return;
    PlayerData::gPlayerData->RequestSave();
    PlayerData::gPlayerData->HandOverNow();
}

// Says where a table's or the statistics' save went, once the save into the container is over and the player's
// data have been asked to save: onto the console storage, or kept in memory until the player's data are saved
// (their save stores the container), or nowhere.
void TellSave(const Score::ContainerFile& file, QZCore::File::IWriteableFileSystem* files) {
    const std::string what = file.Describe();
    if (file.LastSaveStored()) {
        std::printf("results: %s written\n", what.c_str());
    } else if (files != nullptr && files->Aborted()) {
        std::printf("results: %s not written (saving is off)\n", what.c_str());
    } else if (!file.LastSaveWritten()) {
        std::printf("results: %s not written\n", what.c_str());
    } else {
        const float seconds = PlayerData::gPlayerData != nullptr ? PlayerData::gPlayerData->SecondsUntilSave() : -1.0f;
        if (seconds >= 0.0f) {
            std::printf("results: %s kept in memory, to be written with the profile's next save in about %.0f s\n",
                        what.c_str(), static_cast<double>(std::ceil(seconds)));
        } else {
            std::printf("results: %s kept in memory, to be written with the profile's next save\n", what.c_str());
        }
    }
    std::fflush(stdout);
}

// The player in the scoring player's slot; null when the slot is empty or there is no player data.
PlayerData::BasePlayer* ScoringProfileOf(Game::GameConfig* config) {
    if (config == nullptr || PlayerData::gPlayerData == nullptr) return nullptr;
    const Score::TeamManager& teams = config->TeamManager();
    const s8 player = config->ScoreManager().GetScoringPlayer() == 0 ? teams.GetLeftPlayer() : teams.GetRightPlayer();
    // An empty slot has no player (and no profile).
    if (player < 0) return nullptr;
    return PlayerData::gPlayerData->GetPlayer(static_cast<u32>(player));
}

}  // namespace

const u32 ResultFlash::kTableWaitPolls = 40;
const double ResultFlash::kTableWaitSeconds = 0.05;

const ResultFlash::CallbackInfo ResultFlash::gCallbackInfo[2] = {
    {"GetResultData", &ResultFlash::GetResultData},
    {"PlayFeedbackVideo", &ResultFlash::PlayFeedbackVideo},
};

ResultFlash::ResultFlash(const char* fileName, u32 flags, bool asynchLoad)
    : PlayBinkMovie(fileName, flags, asynchLoad),
      m_ScoreboardState(SCOREBOARD_INIT),
      m_StatsState(SCOREBOARD_INIT),
      m_ScoreData(nullptr),
      m_BonusIndex(0),
      m_CurrentBonus(0),
      m_BaseScore(0),
      m_BonusPerSecond(0.0f),
      m_ScoreValue(0.0f),
      m_BonusValue(0.0f),
      m_TotalValue(0.0f),
      m_State(RESULTS_INIT),
      m_SendResults(false),
      m_OnlineScorePosted(false),
      signInDialog_(nullptr),
      m_Scoreboard(nullptr) {
    richPresence_.Results();
    if (FlashManager* manager = Globals::FlashManager()) {
        AppFlashMovie* dialog = manager->CreateFlashMovie("dialogmessage.swf");
        signInDialog_ = dynamic_cast<DialogFlashMovie*>(dialog);
        if (signInDialog_ == nullptr) delete dialog;
    }
}

ResultFlash::~ResultFlash() {
    if (m_Scoreboard != nullptr) {
        // A save that waits for the console storage would hold the game here for good: the wait is bounded,
        // and a table let go while its operation runs leaves that operation to finish on its own.
        QZCore::Timer::ITimer* timer = Globals::App() != nullptr ? Globals::App()->GetTimer() : nullptr;
        for (u32 poll = 0; poll < kTableWaitPolls && timer != nullptr && !m_Scoreboard->OperationComplete(); ++poll)
            timer->Sleep(kTableWaitSeconds);
        if (!m_Scoreboard->OperationComplete()) {
            std::printf("results: the high-score table \"%s\" was still busy when the screen closed\n",
                        m_Scoreboard->GetFileName().c_str());
            std::fflush(stdout);
        }
        delete m_Scoreboard;
        m_Scoreboard = nullptr;
    }
    for (const char* collection : kGradeCollections) StopMovie(Args(1, ASValue(collection)));
    delete signInDialog_;
    signInDialog_ = nullptr;
}

bool ResultFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 2, methodName, args)) return true;
    return PlayBinkMovie::ExternalInterfaceCallback(methodName, args);
}

bool ResultFlash::IsLoaded() {
    const bool dialogLoaded = signInDialog_ == nullptr || signInDialog_->IsLoaded();
    return dialogLoaded && PlayBinkMovie::IsLoaded();
}

const char* ResultFlash::BonusText(Score::Bonus bonus) {
    switch (bonus) {
        case Score::Bonus_PoseStreak:
            return "<BONUS.POSE>";
        case Score::Bonus_MoveStreakPerfect:
            return "<BONUS.PERFECT>";
        case Score::Bonus_MoveStreakGreat:
            return "<BONUS.GREAT>";
        case Score::Bonus_MoveStreakOK:
            return "<BONUS.MOVE>";
        case Score::Bonus_Comeback:
            return "<BONUS.COMEBACK>";
        case Score::Bonus_Lives:
            return "<BONUS.LIVES>";
    }
    return nullptr;
}

const char* ResultFlash::FeedbackCollection(bool survivalMode, const Score::DanceScoreData& result) {
    if (survivalMode) {
        switch (result.track_) {
            case 4:
                return "ResultsScoreGradeA";
            case 2:
            case 3:
                return "ResultsScoreGradeB";
            case 1:
                return "ResultsScoreGradeC";
            default:
                return "ResultsScoreGradeF";
        }
    }
    const u32 rank = static_cast<u32>(result.rank_);
    return rank < 4 ? kGradeCollections[rank] : "ResultsScoreGradeF";
}

// ---- Movie calls ----

void ResultFlash::GetResultData(const Args&) {
    if (Config() == nullptr) return;
    const u8 slot = Config()->ScoreManager().GetScoringPlayer();
    // The score manager keeps the results of the two dance slots only.
    if (slot > 1) return;
    m_SendResults = true;
    m_ScoreData = &Config()->ScoreManager().GetLastDanceScoreData(slot);
    m_BonusIndex = 0;
    m_ScoreValue = 0.0f;
    m_BonusValue = 0.0f;
    m_TotalValue = 0.0f;
    m_State = RESULTS_INIT;
}

void ResultFlash::PlayFeedbackVideo(const Args&) {
    if (Config() == nullptr) return;
    const u8 slot = Config()->ScoreManager().GetScoringPlayer();
    if (slot > 1) return;
    const char* collection = FeedbackCollection(IsSurvivalMode(), Config()->ScoreManager().GetLastDanceScoreData(slot));
    PlayMovie(Args(1, ASValue(collection)));
}

// ---- Script functions ----

void ResultFlash::InvokePlayer(const char* path, const ASValue& value) {
    Args args;
    args.push_back(ASValue(static_cast<u32>(Config() != nullptr ? Config()->ScoreManager().GetScoringPlayer() : 0)));
    args.push_back(value);
    Invoke(path, args, nullptr);
}

void ResultFlash::SetPlayerName(const std::string& name) { InvokePlayer("_root.setPlayerName", ASValue(name)); }
void ResultFlash::SetPlayerScore(u32 score) { InvokePlayer("_root.setPlayerScore", ASValue(score)); }
void ResultFlash::SetBonusText(const std::string& text) { InvokePlayer("_root.setBonusText", ASValue(text)); }
void ResultFlash::SetBonusValues(u32 bonus) { InvokePlayer("_root.setBonusValues", ASValue(bonus)); }
void ResultFlash::SetTotalScore(u32 total) { InvokePlayer("_root.setTotalScore", ASValue(total)); }
void ResultFlash::ShowGrade(u32 grade) { InvokePlayer("_root.showGrade", ASValue(grade)); }
void ResultFlash::ShowSurvivalTrackCount(u32 tracks) { InvokePlayer("_root.showSurvivalTrackCount", ASValue(tracks)); }

void ResultFlash::PulseBonusValues() {
    Args none;
    Invoke("_root.pulseBonusScore", none, nullptr);
}

void ResultFlash::PulsePlayerScore() {
    Args none;
    Invoke("_root.pulsePlayerScore", none, nullptr);
}

// ---- The three machines ----

void ResultFlash::Advance(float dt) {
    UpdateResults(dt);
    UpdateScoreboard();
    UpdateStatistics();
    PlayBinkMovie::Advance(dt);
}

u32 ResultFlash::ResultScore() const {
    if (m_ScoreData == nullptr) return 0;
    return m_ScoreData->survival_ ? m_ScoreData->totalScore : m_ScoreData->danceScore;
}

PlayerData::BasePlayer* ResultFlash::ScoringProfile() const { return ScoringProfileOf(Config()); }

std::string ResultFlash::ScoringPlayerName() const {
    const PlayerData::BasePlayer* player = ScoringProfile();
    if (player == nullptr) return std::string();
    const char* name = player->GetProfile().userName;
    return std::string(name, strnlen(name, sizeof(player->GetProfile().userName)));
}

void ResultFlash::UpdateResults(float dt) {
    if (!m_SendResults || m_ScoreData == nullptr) return;
    // The result may change under the screen only between dances; the count works on a copy of the bonuses.
    const std::vector<std::pair<Score::Bonus, u32>> bonuses = m_ScoreData->bonuses;
    switch (m_State) {
        case RESULTS_INIT: {
            u64 sum = 0;
            for (const std::pair<Score::Bonus, u32>& bonus : bonuses) sum += bonus.second;
            m_BonusPerSecond = 0.0f;
            SetBonusText("");
            SetBonusValues(0);
            SetPlayerName(ScoringPlayerName());
            m_BonusValue = 0.0f;
            // A score short of its bonuses counts from 0, not from a wrapped-around number.
            const u32 score = ResultScore();
            m_BaseScore = score > sum ? static_cast<u32>(score - sum) : 0u;
            m_ScoreValue = static_cast<float>(m_BaseScore);
            m_TotalValue = 0.0f;
            m_BonusIndex = 0;
            m_CurrentBonus = 0;
            SetTotalScore(0);
            PulsePlayerScore();
            StartSaves();
            m_State = RESULTS_NET_SCORE;
            break;
        }
        case RESULTS_NET_SCORE:
            // No online score service on this console: nothing to post.
            m_OnlineScorePosted = true;
            m_State = RESULTS_SCORE;
            break;
        case RESULTS_SCORE: {
            const float step = CountRate(m_BaseScore) * dt;
            m_ScoreValue -= step;
            m_TotalValue += step;
            if (m_ScoreValue > 0.0f) {
                SetPlayerScore(Shown(m_ScoreValue));
                SetTotalScore(Shown(m_TotalValue));
                break;
            }
            SetPlayerScore(0);
            SetTotalScore(m_BaseScore);
            if (!bonuses.empty()) StartBonus(bonuses, true);
            m_State = RESULTS_BONUSES;
            break;
        }
        case RESULTS_BONUSES: {
            if (bonuses.empty() || m_BonusIndex >= bonuses.size()) {
                SetPlayerScore(0);
                SetBonusValues(0);
                SetBonusText("");
                SetTotalScore(ResultScore());
                m_State = RESULTS_DONE;
                break;
            }
            const float step = m_BonusPerSecond * dt;
            m_BonusValue -= step;
            m_TotalValue += step;
            SetBonusValues(Shown(m_BonusValue));
            SetTotalScore(Shown(m_TotalValue));
            if (m_BonusValue > 0.0f) break;
            m_BonusValue = 0.0f;
            m_CurrentBonus += bonuses[m_BonusIndex].second;
            m_TotalValue = static_cast<float>(m_BaseScore + m_CurrentBonus);
            SetBonusValues(0);
            SetTotalScore(m_BaseScore + m_CurrentBonus);
            ++m_BonusIndex;
            if (m_BonusIndex >= bonuses.size()) {
                SetPlayerScore(0);
                SetBonusValues(0);
                SetBonusText("");
                SetTotalScore(ResultScore());
                m_State = RESULTS_DONE;
            } else {
                StartBonus(bonuses, false);
            }
            break;
        }
        case RESULTS_DONE:
            if (m_ScoreData->survival_) {
                ShowSurvivalTrackCount(m_ScoreData->track_);
            } else {
                ShowGrade(static_cast<u32>(m_ScoreData->rank_));
            }
            m_SendResults = false;
            break;
        case RESULTS_SIGNIN_HOLD:
        case RESULTS_SIGNIN_DLG_HOLD:
            break;
    }
}

void ResultFlash::StartBonus(const std::vector<std::pair<Score::Bonus, u32>>& bonuses, bool textFirst) {
    const std::pair<Score::Bonus, u32>& bonus = bonuses[m_BonusIndex];
    const char* text = BonusText(bonus.first);
    // A kind without a text leaves the text shown as it is.
    if (textFirst && text != nullptr) SetBonusText(text);
    m_BonusValue = static_cast<float>(bonus.second);
    SetBonusValues(bonus.second);
    if (!textFirst && text != nullptr) SetBonusText(text);
    PulseBonusValues();
    m_BonusPerSecond = CountRate(bonus.second);
    const u32 number =
        m_BonusIndex + kFirstBonusSound < kLastBonusSound ? m_BonusIndex + kFirstBonusSound : kLastBonusSound;
    char sound[12];
    QZCore::Util::Func::CStrPrintf(sound, "Bonus%i.ogg", static_cast<int>(number));
    PlayBonusSound(sound);
}

void ResultFlash::StartSaves() {
    Game::GameConfig* config = Config();
    QZCore::File::IWriteableFileSystem* files = config != nullptr ? config->ScoreboardFiles() : nullptr;
    if (files == nullptr || !(files->IsReady(nullptr) || files->Aborted())) return;
    // One result is recorded once: a second "GetResultData" from the movie counts the score again, but
    // enters it nowhere a second time.
    if (m_ScoreboardState != SCOREBOARD_INIT || m_StatsState != SCOREBOARD_INIT) return;
    const Tracks::TrackConfig* track = config->TrackConfig();
    if (IsSurvivalMode() || track == nullptr) {
        m_Scoreboard = new Score::Scoreboard("0", Score::Scoreboard::ScoreboardCategory_Neither, 0);
    } else {
        char name[16];
        QZCore::Util::Func::CStrPrintf(name, "%d", static_cast<int>(track->GetUid()));
        m_Scoreboard = new Score::Scoreboard(name,
                                             config->IsLongTrack() ? Score::Scoreboard::ScoreboardCategory_Long
                                                                   : Score::Scoreboard::ScoreboardCategory_Short,
                                             track->GetUid());
    }
    m_Scoreboard->Load(*files);
    m_Statistics.Load(*files);
    m_ScoreboardState = SCOREBOARD_LOAD;
    m_StatsState = SCOREBOARD_LOAD;
}

void ResultFlash::UpdateScoreboard() {
    Game::GameConfig* config = Config();
    QZCore::File::IWriteableFileSystem* files = config != nullptr ? config->ScoreboardFiles() : nullptr;
    switch (m_ScoreboardState) {
        case SCOREBOARD_LOAD: {
            if (m_Scoreboard == nullptr || files == nullptr || !m_Scoreboard->OperationComplete()) break;
            Score::Scoreboard::Entry entry;
            entry.name = ScoringPlayerName();
            entry.score = static_cast<s32>(ResultScore());
            u8 position = kPositionNotEntered;
            if (entry.score > 0) position = static_cast<u8>(m_Scoreboard->AddEntry(entry, files, nullptr));
            const u8 slot = config->ScoreManager().GetScoringPlayer();
            config->ScoreManager().SetPlayerScoreboardRank(slot, position);
            std::printf("results: score %d of \"%s\" for the high-score table \"%s\": %s %u\n", entry.score,
                        entry.name.c_str(), m_Scoreboard->GetFileName().c_str(),
                        position == kPositionNotEntered ? "not entered, position" : "position",
                        static_cast<unsigned>(position));
            std::fflush(stdout);
            m_Scoreboard->Save(*files);
            m_ScoreboardState = SCOREBOARD_SAVE;
            break;
        }
        case SCOREBOARD_SAVE: {
            DataTracking::DanceItemListManager* lists = Globals::ItemListManager();
            DataTracking::ItemList* track = lists != nullptr ? lists->GetList(kTrackList) : nullptr;
            if (track != nullptr && track->GetItemCount() > kLeaderboardPositionItem)
                track->GetItem(kLeaderboardPositionItem)->Set(0);
            if (m_Scoreboard == nullptr || !m_Scoreboard->OperationComplete()) break;
            RequestPlayerSave();
            TellSave(*m_Scoreboard, files);
            delete m_Scoreboard;
            m_Scoreboard = nullptr;
            m_ScoreboardState = SCOREBOARD_DONE;
            break;
        }
        case SCOREBOARD_INIT:
        case SCOREBOARD_DONE:
            break;
    }
}

void ResultFlash::UpdateStatistics() {
    Game::GameConfig* config = Config();
    QZCore::File::IWriteableFileSystem* files = config != nullptr ? config->ScoreboardFiles() : nullptr;
    switch (m_StatsState) {
        case SCOREBOARD_LOAD: {
            if (files == nullptr || m_ScoreData == nullptr || !m_Statistics.OperationComplete()) break;
            const bool survival = IsSurvivalMode();
            const Tracks::TrackConfig* track = config->TrackConfig();
            const u32 trackId = survival || track == nullptr ? 0u : track->GetUid();
            std::vector<Score::GlobalStats::Entry>& entries = m_Statistics.GetEntries();
            Score::GlobalStats::Entry* found = nullptr;
            for (Score::GlobalStats::Entry& e : entries)
                if (e.trackID == trackId) found = &e;
            Score::GlobalStats::Entry added(static_cast<int>(trackId));
            Score::GlobalStats::Entry& entry = found != nullptr ? *found : added;

            const Score::TeamManager& teams = config->TeamManager();
            const s8 player =
                config->ScoreManager().GetScoringPlayer() == 0 ? teams.GetLeftPlayer() : teams.GetRightPlayer();
            const PlayerData::BasePlayer* profile = ScoringProfile();
            // A guest's play counts only for the left player of a game of more than two; an empty slot never.
            const bool counts =
                profile != nullptr &&
                (!profile->IsGuest() || (config->GetPlayerCount() > 2 && player == teams.GetLeftPlayer()));
            // Survival's entry is read by its long-version fields, whichever version was danced.
            if (config->IsLongTrack() || survival) {
                if (counts) ++entry.longTimesPlayed;
                if (ResultScore() > entry.longHighScore) entry.longHighScore = ResultScore();
            } else {
                if (counts) ++entry.shortTimesPlayed;
                if (m_ScoreData->danceScore > entry.shortHighScore) entry.shortHighScore = m_ScoreData->danceScore;
            }
            if (found == nullptr) m_Statistics.AddEntry(added);
            m_Statistics.Save(*files);
            m_StatsState = SCOREBOARD_SAVE;
            break;
        }
        case SCOREBOARD_SAVE:
            if (!m_Statistics.OperationComplete()) break;
            RequestPlayerSave();
            TellSave(m_Statistics, files);
            m_StatsState = SCOREBOARD_DONE;
            break;
        case SCOREBOARD_INIT:
        case SCOREBOARD_DONE:
            break;
    }
}

}  // namespace FlashMovies
