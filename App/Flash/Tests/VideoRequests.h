#pragma once
// A menu video manager that plays nothing and records what the screens ask of it, installed as the
// application state machine's manager, where the screens find it.
#include <string>
#include <vector>

#include "App/Main/AppStateMachine.h"
#include "App/Main/Globals.h"
#include "App/UIVideo/UIVideoManager.h"

namespace FlashTestSupport {

class RecordingVideos : public Game::UIVideoManager {
public:
    struct Play {
        std::string collection;
        std::string movie;
        bool randomIfNotFound;
        bool operator==(const Play& o) const {
            return collection == o.collection && movie == o.movie && randomIfNotFound == o.randomIfNotFound;
        }
    };
    bool PlayThisMovie(const std::string& group, const std::string& name, bool playRandomIfNotFound) override {
        plays.push_back({group, name, playRandomIfNotFound});
        return true;
    }
    void StopThisMovie(const std::string& alias) override { stops.push_back(alias); }
    bool IsIdle() const override { return idle; }

    std::vector<Play> plays;
    std::vector<std::string> stops;
    bool idle = true;
};

inline void PrintTo(const RecordingVideos::Play& p, std::ostream* os) {
    *os << "{\"" << p.collection << "\", \"" << p.movie << "\", " << (p.randomIfNotFound ? "true" : "false") << "}";
}

// The state machine of the menus, holding the recording manager; the global services delete it.
class VideoMachine : public App::AppStateMachine {
public:
    explicit VideoMachine(Game::UIVideoManager* videos) { uiVideoManager_ = videos; }
};

// Installs a recording manager for the rest of the test and returns it.
inline RecordingVideos* InstallVideos() {
    RecordingVideos* videos = new RecordingVideos();
    Globals::SetStateMachine(new VideoMachine(videos));
    return videos;
}

}  // namespace FlashTestSupport
