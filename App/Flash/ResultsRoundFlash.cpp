/*
 * Feeds the movie the standings after a round and picks the presenter video that suits them. The
 * movie drives it: its calls arrive in ExternalInterfaceCallback, which finds a handler in
 * gCallbackInfo, and the handlers read the current game configuration to push rows back or start a
 * video. For a video, PlayFeedbackVideo gathers a Standings snapshot and ChooseVideo decides from
 * that alone. The three handlers do nothing when the call carries arguments or no game
 * configuration exists.
 */
#include "App/Flash/ResultsRoundFlash.h"

#include <cstring>

#include "App/Game/GameConfig.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/PlayerData.h"

namespace FlashMovies {

using QZCore::Scaleform::ASValue;

namespace {

// Indexes into kVideos, so both lists must keep the same order: TwoDraw is 8 and kVideos[8] is
// "WinnerDeclaredTwoPlayerDraw".
enum Video {
    TeamDeadHeat1st,
    TeamWinning1st,
    TeamClose1st,
    TeamTieBreakerLast,
    TeamWinsLast,
    TeamCloseLast,
    TeamDeadHeat,
    TeamClose,
    TwoDraw,
    TwoP1Large,
    TwoP1Small,
    TwoP2Large,
    TwoP2Small,
    PartyTiedLead1st,
    PartyLagging1st,
    PartyWinning1st,
    PartyClose1st,
    PartyWinsLast,
    PartyTieBreaker,
    PartyEndOfRound,
};

// The closeness margin: 15 % of a score.
const double kMargin = 0.15;

}  // namespace

// The count 3 is repeated in ExternalInterfaceCallback, so a new entry must raise it there and in
// the header.
const ResultsRoundFlash::CallbackInfo ResultsRoundFlash::gCallbackInfo[3] = {
    {"GetResultData", &ResultsRoundFlash::GetResultData},
    {"GetTeamResultData", &ResultsRoundFlash::GetTeamResultData},
    {"PlayFeedbackVideo", &ResultsRoundFlash::PlayFeedbackVideo},
};

const char* const ResultsRoundFlash::kVideos[20] = {
    "EndOfRoundTeamBattleDeadHeat1stRound",
    "EndOfRoundTeamBattleTeamWinning1stRound",
    "EndOfRoundTeamBattleResultsClose1stRound",
    "EndOfRoundTeamBattleResultsTieBreakerLastRound",
    "EndOfRoundTeamBattleResultsTeamWinsLastRound",
    "EndOfRoundTeamBattleResultsAreCLoseLastRound",
    "EndOfRoundTeamBattleDeadHeat",
    "EndOfRoundTeamBattleResultsClose",
    "WinnerDeclaredTwoPlayerDraw",
    "WinnerDeclaredTwoPlayerP1LargeWin",
    "WinnerDeclaredTwoPlayerP1SmallWin",
    "WinnerDeclaredTwoPlayerP2LargeWin",
    "WinnerDeclaredTwoPlayerP2SmallWin",
    "EndOfRoundPartyModeResultsTiedLead1stRound",
    "EndOfRoundPartyModeResultsPlayerLagging1stRound",
    "EndOfRoundPartyModeResultsPlayerWinning1stRound",
    "EndOfRoundPartyModeResultsClose1stRound",
    "EndOfRoundPartyModePlayerWinsLastRound",
    "EndOfRoundPartyModeTieBreaker",
    "EndOfRoundPartyModeResultsEndOfRound",
};

ResultsRoundFlash::ResultsRoundFlash(const char* fileName, u32 flags, bool asynchLoad)
    : PlayBinkMovie(fileName, flags, asynchLoad) {
    richPresence_.Results();
}

ResultsRoundFlash::~ResultsRoundFlash() {
    // No record is kept of which collection was started, so all twenty are stopped.
    for (const char* name : kVideos) PlayBinkMovie::StopMovie(Args{ASValue(name)});
}

bool ResultsRoundFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 3, methodName, args)) return true;
    return PlayBinkMovie::ExternalInterfaceCallback(methodName, args);
}

const char* ResultsRoundFlash::ChooseVideo(const Standings& game) {
    // The round just played; before the first round has been counted, the last one.
    u8 round = u8(game.currentRound - 1);
    // A currentRound of 0 wraps to 255 in a u8; in a game of 3 rounds it then becomes round 2, the
    // last.
    if (round == 255) round = u8(game.rounds - 1);
    const bool first = round == 0;
    // The only round of a one-round game counts as the first, not the last.
    const bool last = !first && round == u8(game.rounds - 1);
    const std::vector<std::pair<u8, u32>>& s = game.teams;

    if (game.mode == Score::MODE_TEAM) {
        // Fewer than two teams have no lead to speak of.
        if (s.size() < 2) return nullptr;
        // Teams come highest first, so d is not negative. At 1000 to 800, d is 200 and reaches the
        // margin of 150, a clear win; at 1000 to 900 it is 100, which is close.
        const s64 d = s64(s[0].second) - s64(s[1].second);
        const bool winning = double(d) >= kMargin * double(s[0].second);
        if (first) return kVideos[d == 0 ? TeamDeadHeat1st : winning ? TeamWinning1st : TeamClose1st];
        if (last) return kVideos[d == 0 ? TeamTieBreakerLast : winning ? TeamWinsLast : TeamCloseLast];
        if (d == 0) return kVideos[TeamDeadHeat];
        // A clear lead in a middle round has no video.
        return winning ? nullptr : kVideos[TeamClose];
    }
    if (game.playerCount == 2) {
        // The left player may trail, so the u32 totals are widened to s64 before subtracting;
        // otherwise the difference would wrap. The margin comes from the winner's total and must
        // be exceeded: 1000 to 800 is a large win, 1000 to 900 a small one.
        const s64 d = s64(game.left) - s64(game.right);
        if (d == 0) return kVideos[TwoDraw];
        if (double(d) > kMargin * double(game.left)) return kVideos[TwoP1Large];
        if (d > 0) return kVideos[TwoP1Small];
        if (double(d) < -kMargin * double(game.right)) return kVideos[TwoP2Large];
        return kVideos[TwoP2Small];
    }
    if (s.size() < 2) return nullptr;
    const size_t n = s.size();
    const s64 lead = s64(s[0].second) - s64(s[1].second);
    // Here the margin is taken from the second score, not the leader's: 1200 to 1000 is a lead of
    // 200 against 150.
    const bool winning = double(lead) >= kMargin * double(s[1].second);
    if (first) {
        if (s[0].second == s[1].second) return kVideos[PartyTiedLead1st];
        const s64 bottomGap = s64(s[n - 2].second) - s64(s[n - 1].second);
        // The gap between the last two is tested before the lead: with 1000, 900 and 500 the gap
        // of 400 passes 135, so the lagging video is chosen although the top two are close.
        if (bottomGap >= s64(u32(kMargin * double(s[n - 2].second)))) return kVideos[PartyLagging1st];
        return kVideos[winning ? PartyWinning1st : PartyClose1st];
    }
    if (last) return kVideos[winning ? PartyWinsLast : PartyClose1st];
    return kVideos[s[0].second == s[1].second ? PartyTieBreaker : PartyEndOfRound];
}

void ResultsRoundFlash::GetResultData(const Args& args) {
    Game::GameConfig* config = Globals::GameConfig();
    if (!args.empty() || !config) return;
    Score::TeamManager& teams = config->TeamManager();
    for (const std::pair<u8, u32>& entry : config->ScoreManager().GetPlayerScores(teams.GetPlayers())) {
        std::string name;
        PlayerData::BasePlayer* player =
            PlayerData::gPlayerData && entry.first < PlayerData::kPlayerSlots
                ? PlayerData::gPlayerData->GetPlayer(entry.first)
                : nullptr;
        // A score without a player object still gets its row, with an empty name.
        if (player) {
            const char* text = player->GetProfile().userName;
            // The length is bounded by the name field's size, so a name that fills it without a
            // terminator is not read past its end.
            name.assign(text, strnlen(text, PlayerData::kUserNameSize));
        }
        PushItem(entry.first, name, teams.GetTeam(entry.first), entry.second);
    }
}

void ResultsRoundFlash::GetTeamResultData(const Args& args) {
    Game::GameConfig* config = Globals::GameConfig();
    if (!args.empty() || !config) return;
    for (const std::pair<u8, u32>& entry : config->ScoreManager().GetTeamScores(config->TeamManager().GetPlayers()))
        PushTeamItem(entry.first, entry.second);
}

void ResultsRoundFlash::PlayFeedbackVideo(const Args& args) {
    Game::GameConfig* config = Globals::GameConfig();
    if (!args.empty() || !config) return;
    Score::TeamManager& teams = config->TeamManager();
    Score::ScoreManager& scores = config->ScoreManager();
    Standings game;
    game.mode = teams.GetMode();
    game.playerCount = config->GetPlayerCount();
    game.currentRound = teams.GetCurrentRound();
    game.rounds = teams.GetRoundsCount();
    game.teams = scores.GetTeamScores(teams.GetPlayers());
    // Players are numbered 0 to 8; a side without a player has no total.
    const s8 left = teams.GetLeftPlayer();
    const s8 right = teams.GetRightPlayer();
    const bool sides = left >= 0 && left <= 8 && right >= 0 && right <= 8;
    game.left = sides ? scores.GetDanceScore(u8(left)) : 0;
    game.right = sides ? scores.GetDanceScore(u8(right)) : 0;
    // Without both sides the totals would be 0 to 0, which ChooseVideo would announce as a draw.
    if (game.mode != Score::MODE_TEAM && game.playerCount == 2 && !sides) return;
    if (const char* video = ChooseVideo(game)) PlayBinkMovie::PlayMovie(Args{ASValue(video)});
}

void ResultsRoundFlash::PushItem(u8 player, const std::string& name, u8 team, u32 score) {
    std::vector<ASValue> args{ASValue(u32(player)), ASValue(name), ASValue(u32(team)), ASValue(score)};
    Invoke("_root.pushItem", args, nullptr);
}

void ResultsRoundFlash::PushTeamItem(u8 team, u32 score) {
    std::vector<ASValue> args{ASValue(u32(team)), ASValue(score)};
    Invoke("_root.pushTeamItem", args, nullptr);
}

}  // namespace FlashMovies
