#pragma once
// The speech players on the console's sound device, stepped one audio frame at a time: voice lines are
// Speex files made by our encoder in an in-memory file system, read on a loader queue the test runs by hand;
// the subtitle manager shows on a screen that records what it is asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "App/Common/ServiceLinks.h"
#include "App/PlayerData/PlayerData.h"
#include "App/PlayerData/Tests/PlayerDataFakes.h"
#include "App/Speech/SpeechPlayer.h"
#include "App/Speech/SubtitleManager.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Sound/SourcePlayer.h"
#include "Core/CrossPlat/Thread/Tests/ManualQueue.h"
#include "Core/Plat/Sound/Wii/Tests/SoundFixture.h"
#include "tools/oggmake/OggMake.h"

namespace TestSupport {

// What the subtitle manager asked the screen for, one entry a call: "show <place> <text>" or "hide".
class RecordingSubtitleScreen : public Speech::SubtitleScreen {
public:
    void ShowSubtitle(const std::string& text, u32 place) override {
        calls.push_back("show " + std::to_string(place) + " " + text);
    }
    void HideSubtitle() override { calls.push_back("hide"); }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    std::vector<std::string> calls;
};

// A player data store whose saved player has the given voice volume and subtitle preference, loaded.
class ReadyPlayerData {
public:
    ReadyPlayerData(u32 voicesVolume, bool subtitles, QZCore::Thread::IScheduler& scheduler)
        : exceptions_(scheduler) {
        services_.saveGameQueue = &saveQueue_;
        services_.exceptionQueue = &exceptions_;
        services_.timer = &timer_;
        save_.stored = MakeRecord(FakeToday(timer_), "Ana", 0);
        store_.reset(new PlayerData::PlayerData(save_, services_));
        saveQueue_.RunAll();
        EXPECT_TRUE(store_->IsLoaded());
        store_->GetSavedPlayer()->GetPrefs().voicesVolume = voicesVolume;
        store_->GetSavedPlayer()->GetPrefs().subtitles = subtitles;
        PlayerData::gPlayerData = store_.get();
    }
    ~ReadyPlayerData() {
        PlayerData::gPlayerData = nullptr;
        store_.reset();
        saveQueue_.RunAll();
    }
    PlayerData::PlayerData& Store() { return *store_; }

private:
    QZCore::Exceptions::ExceptionQueue exceptions_;
    ManualQueue saveQueue_;
    FakeSaveGame save_;
    FakeTimer timer_;
    PlayerData::Services services_;
    std::unique_ptr<PlayerData::PlayerData> store_;
};

// A Speex voice line of `seconds` at 16 kHz with its subtitle.
inline std::vector<u8> VoiceLine(double seconds, const std::string& subtitle) {
    OggMake::SpeexOptions o;
    o.rate = 16000;
    if (!subtitle.empty()) o.comments.push_back("SUBTITLE=" + subtitle);
    return OggMake::EncodeSpeex(OggMake::VoiceLine(16000, seconds), o);
}

class SpeechFixture : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        ServiceLinks::SetFileSystem(&files_);
        ServiceLinks::SetFileLoaderQueue(&queue_);
        subtitles_.reset(new Speech::SubtitleManager(&screen_));
        ServiceLinks::SetSubtitleManager(subtitles_.get());
        Speech::SpeechPlayer::SetSoundOutput(device_, scheduler_);
    }
    void TearDown() override {
        queue_.RunAll();
        Speech::SpeechPlayer::SetSoundOutput(nullptr, nullptr);
        ServiceLinks::SetSubtitleManager(nullptr);
        ServiceLinks::SetFileLoaderQueue(nullptr);
        ServiceLinks::SetFileSystem(nullptr);
        subtitles_.reset();
        SoundFixture::TearDown();
    }

    // A voice line on the disc under "Speech/en-gb/<name>.spx"; the key is answered.
    std::string AddLine(const std::string& name, double seconds = 0.1, const std::string& subtitle = "") {
        const std::string key = "Speech/en-gb/" + name + ".spx";
        files_.files[key] = VoiceLine(seconds, subtitle.empty() ? name : subtitle);
        return key;
    }
    // A voice line under any key.
    void AddFile(const std::string& key, double seconds = 0.1, const std::string& subtitle = "line") {
        files_.files[key] = VoiceLine(seconds, subtitle);
    }
    // Loads the player's lines: the sweep, then the file reads.
    void Load(Speech::SpeechPlayer& player) {
        player.LoadSpeech();
        queue_.RunAll();
        ASSERT_TRUE(player.IsLoaded());
    }
    // Steps the sound until the player's line has played out (at most `limit` audio frames).
    void PlayOut(Speech::SpeechPlayer& player, u32 limit = 2000) {
        for (u32 i = 0; i < limit && player.GetSourcePlayer()->IsPlaying(); ++i) Frames(1);
        ASSERT_FALSE(player.GetSourcePlayer()->IsPlaying());
    }

    MemoryFileSystem files_;
    ManualQueue queue_;
    RecordingSubtitleScreen screen_;
    std::unique_ptr<Speech::SubtitleManager> subtitles_;
};

}  // namespace TestSupport
