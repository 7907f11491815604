/*
 * Plays queued voice lines one at a time through a source player driven from Tick. LoadSpeech
 * fills the cache, AddToEventList puts tags in frame order, and Tick notices the end of the
 * running line before Schedule picks the next and hands it to PlaySource. The flag, the last tag
 * and the two times in SpeechPlayerData carry the state between these steps. StopAndPlaySource
 * goes straight to PlaySource, past the queue. A tag that names a line is accepted only once the
 * sweep in LoadSpeech has made its source.
 */
#include "App/Speech/SpeechPlayer.h"

#include <cstdio>

#include "App/Common/ServiceLinks.h"
#include "App/Main/Globals.h"
#include "App/PlayerData/PlayerData.h"
#include "App/Speech/SpeechSoundCache.h"
#include "App/Speech/SubtitleManager.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Sound/ISoundDevices.h"
#include "Core/CrossPlat/Sound/ISource.h"
#include "Core/CrossPlat/Sound/IStream.h"
#include "Core/CrossPlat/Sound/SourcePlayer.h"
#include "Core/CrossPlat/Sound/SpeakerLevels.h"

namespace Speech {

namespace {

QZCore::Sound::IDevice* gOutputDevice = nullptr;
QZCore::Thread::IScheduler* gOutputScheduler = nullptr;
bool gOutputSet = false;

// Frames of the dance timeline per second, for the overlap test of queued lines.
const float kFramesPerSecond = 30.0f;
// The voice volume step while the player data cannot be asked.
const u32 kDefaultVoiceVolume = 4;

void ToForwardSlashes(std::string& s) {
    for (char& c : s) {
        if (c == '\\') c = '/';
    }
}

}  // namespace

void SpeechPlayer::SetSoundOutput(QZCore::Sound::IDevice* device, QZCore::Thread::IScheduler* scheduler) {
    gOutputDevice = device;
    gOutputScheduler = scheduler;
    // One non-null pointer counts as an override, so a scheduler with a null device gives silent
    // players, while two nulls send later constructors back to the platform application.
    gOutputSet = device != nullptr || scheduler != nullptr;
}

SpeechPlayer::SpeechPlayer(const std::string& language)
    : language_(language), playerData_(new SpeechPlayerData()), isLocalSpeechCache(true), path(GetPath(language)) {
    playerData_->speechCache = new Sound::SoundCache();
    playerData_->eventList = new std::list<SpeechEventTag>();
    QZCore::Sound::IDevice* device = gOutputDevice;
    QZCore::Thread::IScheduler* scheduler = gOutputScheduler;
    if (!gOutputSet && Globals::App() != nullptr) {
        QZCore::Sound::ISoundDevices* devices = Globals::App()->GetSoundDevices();
        device = devices ? devices->GetPrimaryDevice() : nullptr;
        scheduler = Globals::App()->GetThreadScheduler();
    }
    // Without a source player, Schedule still takes events off the list, but PlaySource returns
    // before any sound or subtitle.
    if (device != nullptr && scheduler != nullptr) {
        playerData_->player =
            new QZCore::Sound::SourcePlayer(*device, *scheduler, QZCore::Thread::PRIORITY_BELOW_NORMAL, 0);
    }
}

// The source player goes before the cache, because the cache owns the sources the player is given.
SpeechPlayer::~SpeechPlayer() {
    delete playerData_->eventList;
    delete playerData_->player;
    delete playerData_->speechCache;
    delete playerData_;
}

std::string SpeechPlayer::GetPath(const std::string& language) { return "Speech/" + language + "/"; }

// The order matters: the marks go on first, RequestSpeech then unmarks the lines it names again,
// and the sweep deletes those still marked. A line wanted both before and after keeps its loaded
// source.
void SpeechPlayer::LoadSpeech() {
    playerData_->speechCache->MarkAllForDeletion();
    ResetSpeechReferences();
    RequestSpeech();
    playerData_->speechCache->Sweep();
}

bool SpeechPlayer::IsLoaded() const { return playerData_->speechCache->IsLoaded(); }

void SpeechPlayer::Pause() {
    if (playerData_->sourcePlaying && playerData_->player) playerData_->player->Pause();
}

void SpeechPlayer::Unpause() {
    if (playerData_->sourcePlaying && playerData_->player) playerData_->player->Unpause();
}

void SpeechPlayer::RequestAddSample(std::string& store, const std::string& name, const std::string& prefix) {
    store = prefix + path + name + ".spx";
    playerData_->speechCache->AddSample(store, false);
}

void SpeechPlayer::RequestAddSample(std::vector<std::string>& store, const std::string& name,
                                    const std::string& prefix) {
    std::string file = name + ".spx";
    // Turning the backslashes first lets one search find the last separator of either kind: for
    // the language en-gb, "moves\left\turn" ends as prefix + "Speech/en-gb/turn.spx".
    ToForwardSlashes(file);
    const size_t slash = file.rfind('/');
    if (slash != std::string::npos) file.erase(0, slash + 1);
    std::string key = prefix + path + file;
    ToForwardSlashes(key);
    store.push_back(key);
    playerData_->speechCache->AddSample(key, false);
}

void SpeechPlayer::RequestAddSample(std::vector<std::string>& store, const char* format, s32 first, s32 finish,
                                    const std::string& prefix) {
    // The 64-bit counter lets the loop end even when finish is the largest s32; with first above
    // finish nothing is added.
    for (s64 i = first; i <= finish; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), format, static_cast<int>(i));
        RequestAddSample(store, std::string(name), prefix);
    }
}

// Divides the stream's frames by its sample rate: 32000 frames at 16000 Hz give 2 seconds. An
// acquired stream is released even when its length cannot be read.
float SpeechPlayer::SourceLength(QZCore::Sound::ISource& source) {
    QZCore::Sound::IStream* stream = nullptr;
    if (source.AcquireStream(stream) != 0 || stream == nullptr) return 0.0f;
    float seconds = 0.0f;
    u32 frames = 0;
    const u32 rate = stream->GetSampleRate();
    if (rate != 0 && stream->GetLength(frames) == 0) seconds = static_cast<float>(frames) / static_cast<float>(rate);
    source.ReleaseStream(stream);
    return seconds;
}

bool SpeechPlayer::AddToEventList(const SpeechEventTag& tag, bool checkForOverlap) {
    Sound::SoundCache& cache = *playerData_->speechCache;
    const float start = static_cast<float>(tag.frame) / kFramesPerSecond;
    float length = 1.0f / kFramesPerSecond;
    if (!tag.filename.empty()) {
        QZCore::Sound::ISource* source = cache.GetSample(tag.filename);
        if (source == nullptr) return false;
        length = SourceLength(*source);
    }
    std::list<SpeechEventTag>& events = *playerData_->eventList;
    auto it = events.begin();
    while (it != events.end() && it->frame < tag.frame) ++it;
    if (it == events.end()) {
        events.push_back(tag);
        return true;
    }
    // For a tag that lands before a queued event, the earlier lines must have ended by its start:
    // a 1.5 s line at frame 30 runs until 2.5 s and refuses a tag at frame 60, which starts at 2
    // s. All earlier events are tested, since a long line can reach past its successors.
    if (checkForOverlap) {
        for (auto before = events.begin(); before != it; ++before) {
            QZCore::Sound::ISource* source = cache.GetSample(before->filename);
            if (source == nullptr) continue;
            if (static_cast<float>(before->frame) / kFramesPerSecond + SourceLength(*source) > start) return false;
        }
        // Testing the next event is enough on this side, as the list is in frame order; ending
        // exactly on its start is allowed.
        if (QZCore::Sound::ISource* source = cache.GetSample(it->filename)) {
            (void)source;
            if (start + length > static_cast<float>(it->frame) / kFramesPerSecond) return false;
        }
    }
    events.insert(it, tag);
    return true;
}

void SpeechPlayer::Tick(float dt, s32 currentFrame) {
    SpeechPlayerData& data = *playerData_;
    data.timeElapsed += dt;
    // The end of a line is found by polling, before Schedule runs, so the gap is counted from this
    // tick.
    if (data.sourcePlaying && (data.player == nullptr || !data.player->IsPlaying())) {
        data.sourcePlaying = false;
        if (data.player) data.player->ClearSource();
        data.lastSpeechEndedTime = data.timeElapsed;
    }
    Schedule(currentFrame);
}

void SpeechPlayer::Schedule(s32 currentFrame) {
    SpeechPlayerData& data = *playerData_;
    std::list<SpeechEventTag>& events = *data.eventList;
    if (data.sourcePlaying || events.empty()) return;

    // The started events (frame reached) lead the list; the active ones among them may still start.
    auto isStarted = [currentFrame](const SpeechEventTag& e) { return e.frame <= currentFrame; };
    // A window of 10 at frame 100 lets the line start in frames 100 to 109. The sum is made in 64
    // bits so that it cannot overflow.
    auto isActive = [currentFrame](const SpeechEventTag& e) {
        return e.window == -1 || static_cast<s64>(e.frame) + e.window > currentFrame;
    };
    auto best = events.end();
    auto startedEnd = events.begin();
    for (; startedEnd != events.end() && isStarted(*startedEnd); ++startedEnd) {
        // The strict comparison keeps the first of equal priorities: the earliest frame and,
        // within one frame, the tag added last, as AddToEventList inserts before its equals.
        if (isActive(*startedEnd) && (best == events.end() || startedEnd->priority > best->priority)) best = startedEnd;
    }

    if (data.timeElapsed - data.lastSpeechEndedTime < kSpeechGap) {
        // Back-to-back choreography lines need no gap.
        const bool waived = !data.sourceTag.filename.empty() && data.sourceTag.priority == PRI_TAG_BASED &&
                            best != events.end() && best->priority == PRI_TAG_BASED;
        // Returning here leaves the list whole, so a waiting line is judged again next tick,
        // though its window may run out meanwhile.
        if (!waived) return;
        // Makes the gap count as over, so that the next tick is not held back if the chosen line
        // fails to start.
        data.lastSpeechEndedTime = data.timeElapsed - kSpeechGap;
    }

    if (best != events.end()) {
        data.sourceTag = *best;
        if (QZCore::Sound::ISource* source = data.speechCache->GetSample(best->filename)) PlaySource(*source);
    }
    // All started events leave the list, the beaten and expired ones along with the winner, so a
    // line that lost is not played late.
    events.erase(events.begin(), startedEnd);
}

void SpeechPlayer::PlaySource(QZCore::Sound::ISource& source) {
    SpeechPlayerData& data = *playerData_;
    QZCore::Sound::SourcePlayer* player = data.player;
    if (player == nullptr) return;
    player->SetSource(source, QZCore::Sound::SpeakerLevels::MASK_FRONT_CENTER, false, 1);
    if (!player->IsReady()) return;
    const float length = SourceLength(source);

    QZCore::Sound::SpeakerLevels levels;
    for (u32 i = 0; i < QZCore::Sound::SpeakerLevels::NUM_SPEAKERS; ++i) levels.SetLevel(i, 0.0f);
    levels.SetLevel(QZCore::Sound::SpeakerLevels::FRONT_CENTER, 1.0f);
    player->SetSpeakerLevels(&levels, 1);

    u32 volume = kDefaultVoiceVolume;
    PlayerData::PlayerData* playerData = PlayerData::gPlayerData;
    if (playerData != nullptr && playerData->IsReady()) volume = playerData->GetSavedPlayer()->GetPrefs().voicesVolume;

    // Comes before the volume test, so a player with the voices turned down to 0 still gets the
    // subtitle.
    if (SubtitleManager* subtitles = ServiceLinks::SubtitleManager()) subtitles->Set(player->GetSubtitle(), length);
    if (volume == 0) return;

    player->SetMasterLevel(PlayerData::VolumeIdToAttenuation(volume));
    player->SetLooping(false);
    player->Start();
    data.sourcePlaying = true;
}

void SpeechPlayer::StopAndPlaySource(const std::string& filename, s32 currentFrame) {
    SpeechPlayerData& data = *playerData_;
    if (data.sourcePlaying) {
        if (data.player) data.player->Stop();
        data.sourcePlaying = false;
        data.lastSpeechEndedTime = data.timeElapsed;
    }
    // The old line is already cut when the name turns out to be unknown; nothing then plays until
    // the queue supplies a line.
    QZCore::Sound::ISource* source = data.speechCache->GetSample(filename);
    if (source == nullptr) return;
    SpeechEventTag tag;
    tag.frame = currentFrame;
    tag.window = 0;
    // This tag never enters the queue. As its priority is not PRI_TAG_BASED, the next queued line
    // has to wait out the gap after it.
    tag.priority = PRI_HIGHEST;
    tag.filename = filename;
    data.sourceTag = tag;
    PlaySource(*source);
}

}  // namespace Speech
