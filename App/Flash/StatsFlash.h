#pragma once
// The statistics screen: answers the movie with the text key and the value of each of the saved player's
// thirteen lifetime statistics, read from the "profile" item list.
#include "App/Flash/AppFlashMovie.h"

namespace FlashMovies {

enum StatsIdentifier {
    STATS_FULL_TRACKS = 0,
    STATS_SHORT_TRACKS = 1,
    STATS_TOTAL_TRACKS = 2,
    STATS_A_STAR_RATINGS_LONG = 3,
    STATS_A_STAR_RATINGS_SHORT = 4,
    STATS_A_RATINGS_LONG = 5,
    STATS_A_RATINGS_SHORT = 6,
    STATS_B_RATINGS_LONG = 7,
    STATS_B_RATINGS_SHORT = 8,
    STATS_C_RATINGS_LONG = 9,
    STATS_C_RATINGS_SHORT = 10,
    STATS_TOTAL_TIME_DANCING = 11,
    STATS_SURVIVAL_TRACKS_PLAYED = 12,
    STATS_COUNT = 13,
};

// By statistic: the "profile" item that holds its value, and the text key of its name.
extern const char* const gStatToItem[STATS_COUNT];
extern const char* const gStatToLanguageString[STATS_COUNT];

class StatsFlash : public AppFlashMovie {
public:
    struct CallbackInfo {
        const char* methodName;
        void (StatsFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[2];

    StatsFlash(const char* fileName, u32 flags, bool asynchLoad);
    void Advance(float deltaT) override { AppFlashMovie::Advance(deltaT); }
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

private:
    void GetStatName(const Args& args);
    void GetStatValue(const Args& args);
    // The statistic the call names, or -1 when it names none of the thirteen: such a call gets no reply.
    static s32 Statistic(const Args& args);
};

}  // namespace FlashMovies
