/*
 * Lets flow tests run without real screens, media or player data, and check what was called in
 * what order. A test makes one FlowServices, which owns the log and the fakes and sets the service
 * links; flow code then calls the fakes, and they append lines such as "create extra.swf" to the
 * log. Tests steer the fakes through public fields such as missing and loadedAtOnce, raise events
 * with NavEvent, and compare the result of Take with the lines they expect.
 */
#pragma once
// Small stand-ins for the screens, videos, speech, subtitles and player data the flow systems drive. Every
// call they receive goes into one shared log, so tests can assert the order of calls across objects.
#include <algorithm>
#include <string>
#include <vector>

#include "App/Common/ServiceLinks.h"
#include "App/Flash/FlashManager.h"
#include "App/Flash/FlashMoviePlayer.h"
#include "App/Flash/FlashNavEvent.h"
#include "App/Render/ActiveRenderLayers.h"
#include "App/Speech/SubtitleManager.h"
#include "App/Main/UISpeechManager.h"
#include "App/UIVideo/UIVideoManager.h"

namespace TestSupport {

typedef std::vector<std::string> CallLog;

class FakeMovie : public FlashMovies::AppFlashMovie {
public:
    FakeMovie(const std::string& name, CallLog& log, bool loaded) : name_(name), log_(log), loaded_(loaded) {
        log_.push_back("create " + name_);
    }
    ~FakeMovie() override { log_.push_back("delete " + name_); }
    void Render() override {}
    bool IsLoaded() override { return loaded_; }
    void Reset() override {}
    // The number is cut, not rounded, to four characters: 0.016 is logged as 0.01 and 0 as 0.00.
    void Advance(float dt) override { log_.push_back("advance " + name_ + " " + std::to_string(dt).substr(0, 4)); }
    void ScaleToDevice(float w, float h) override {
        log_.push_back("scale " + name_ + " " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
    }
    void StretchOnDevice() override {}
    void SetBackgroundAlpha(float a) override {
        log_.push_back("alpha " + name_ + " " + std::to_string(a).substr(0, 3));
    }

    std::string name_;
    CallLog& log_;
    bool loaded_;
};

class FakeFlashManager : public FlashMovies::FlashManager {
public:
    explicit FakeFlashManager(CallLog& log) : log_(log) {}

    FlashMovies::AppFlashMovie* CreateFlashMovie(const std::string& fileName) override {
        // A name in missing stands for a movie that cannot be made: null is returned and nothing
        // is logged.
        if (std::find(missing.begin(), missing.end(), fileName) != missing.end()) return nullptr;
        // The movie keeps the loadedAtOnce value of this moment; set it false beforehand for a
        // movie still loading, then set loaded_ on the movie to finish it.
        FakeMovie* movie = new FakeMovie(fileName, log_, loadedAtOnce);
        movies.push_back(movie);
        return movie;
    }
    bool IsOverlayAvailable() override { return false; }
    void ShowNotification(FlashMovies::FlashNotificationTypes type, u32 p) override {
        log_.push_back("show notification " + std::to_string(type) + " " + std::to_string(p));
    }
    void HideNotification(FlashMovies::FlashNotificationTypes type, u32 p) override {
        log_.push_back("hide notification " + std::to_string(type) + " " + std::to_string(p));
    }
    // Not logged: secondCursor is the balance of the two calls, back at 0 when they pair up.
    void IncSecondCursorRef() override { ++secondCursor; }
    void DecSecondCursorRef() override { --secondCursor; }
    void AddFlashNavEvent(FlashMovies::FlashNavEvent* event) override { events.push_back(event); }
    void RemoveFlashNavEvent(FlashMovies::FlashNavEvent* event) override {
        // Removing an event that is not registered does nothing.
        auto it = std::find(events.begin(), events.end(), event);
        if (it != events.end()) events.erase(it);
    }
    bool HasModalDialog() override { return modal; }

    // What the manager does when a movie calls "NavEvent" with `name`.
    void NavEvent(const std::string& name) {
        // Marks each registered event of that name, duplicates included. This only sets the flag;
        // in the tests the flow acts on it at the next Update.
        for (FlashMovies::FlashNavEvent* event : events) {
            if (event->name_ == name) event->occured_ = true;
        }
    }
    FakeMovie* Movie(const std::string& name) const {
        // Newest first, so a name made twice gives the latest movie.
        for (auto it = movies.rbegin(); it != movies.rend(); ++it) {
            if ((*it)->name_ == name) return *it;
        }
        return nullptr;
    }

    CallLog& log_;
    std::vector<FlashMovies::FlashNavEvent*> events;
    std::vector<FakeMovie*> movies;  // every movie made (not owned; the flow deletes them)
    std::vector<std::string> missing;
    bool loadedAtOnce = true;
    bool modal = false;
    int secondCursor = 0;
};

class FakeVideoManager : public Game::UIVideoManager {
public:
    explicit FakeVideoManager(CallLog& log) : log_(log) {}
    VideoID AddPlayableVideo(const VideoInfo& info) override {
        // The entry records doCameraSwitch_ as it stands at this call.
        log_.push_back("add video " + info.movieAlias_ + (doCameraSwitch_ ? " switch" : " noswitch"));
        VideoID id;
        // Ids start at 1 and go up by one, so "remove video 1" names the first video added.
        id.id_ = ++next_;
        return id;
    }
    void RemovePlayableVideo(VideoID id) override { log_.push_back("remove video " + std::to_string(id.id_)); }
    bool IsReady() const override { return true; }
    void IdlePause(bool) override {}
    u32 ObjectTick(float) override { return 0; }
    CallLog& log_;
    u32 next_ = 0;
};

class FakeSpeechManager : public Game::UISpeechManager {
public:
    // The base gets null for its four arguments; the overrides below use only the log and the
    // counter.
    explicit FakeSpeechManager(CallLog& log) : Game::UISpeechManager(nullptr, nullptr, nullptr, nullptr), log_(log) {}
    SpeechID AddPlayableSpeech(const SpeechInfo& info) override {
        log_.push_back("add speech " + info.speechAlias_);
        SpeechID id;
        id.id_ = ++next_;
        return id;
    }
    void RemovePlayableSpeech(SpeechID& id) override { log_.push_back("remove speech " + std::to_string(id.id_)); }
    bool IsReady() const override { return true; }
    u32 ObjectTick(float) override { return 0; }
    CallLog& log_;
    u32 next_ = 0;
};

// The subtitle manager over a screen that logs what it is asked to show and hide.
class FakeSubtitles : public Speech::SubtitleManager {
public:
    // screen_ is already built when the body runs, so it can be handed over here.
    explicit FakeSubtitles(CallLog& log) : screen_(log) { SetScreen(&screen_); }

private:
    struct Screen : Speech::SubtitleScreen {
        explicit Screen(CallLog& log) : log_(log) {}
        void ShowSubtitle(const std::string& text, u32 place) override {
            log_.push_back("subtitle " + text + " " + std::to_string(place));
        }
        void HideSubtitle() override { log_.push_back("clear subtitles"); }
        CallLog& log_;
    };
    Screen screen_;
};

class FakeSaveState : public ServiceLinks::SaveState {
public:
    bool IsSaved() override { return saved; }
    bool IsAboutToSave() const override { return aboutToSave; }
    bool saved = true;
    bool aboutToSave = false;
};

// Sets every service link to a fake for the life of the object, and clears them after.
struct FlowServices {
    // Declared first: the fakes keep references to it, so it must be built before them and outlive
    // them.
    CallLog log;
    FakeFlashManager flash{log};
    FakeVideoManager video{log};
    FakeSpeechManager speech{log};
    FakeSubtitles subtitles{log};
    FakeSaveState save;
    Render::ActiveRenderLayers layers;

    // video and speech get no link here; the factory takes pointers to them instead.
    FlowServices() {
        ServiceLinks::SetFlashManager(&flash);
        ServiceLinks::SetActiveRenderLayers(&layers);
        ServiceLinks::SetSubtitleManager(&subtitles);
        ServiceLinks::SetPlayerSaveState(&save);
    }
    ~FlowServices() {
        ServiceLinks::SetFlashManager(nullptr);
        ServiceLinks::SetActiveRenderLayers(nullptr);
        ServiceLinks::SetSubtitleManager(nullptr);
        ServiceLinks::SetPlayerSaveState(nullptr);
    }
    // The log since the last call.
    CallLog Take() {
        CallLog out;
        // Swapping empties log in place, so the references the fakes hold stay good.
        out.swap(log);
        return out;
    }
};

}  // namespace TestSupport
