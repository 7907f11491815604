/*
 * Starts, pans, fades and frees the voices of sound effects, with a front end that tries one bank
 * after another until one accepts the request. Loading is driven by polling: IsReady must be
 * called repeatedly until the shared sound pack, the bank and the cached sources are all there.
 * Each effect name has a record of voice slots and a count of those taken, which DoSfx fills and
 * ClearOldSounds empties. Fades live in one Fader shared by all banks, so a voice must be removed
 * from it before it is deleted. UpdateFader is meant to run regularly, as it advances the fades
 * and then frees finished voices.
 */
#include "App/Sound/SoundManager.h"

#include <algorithm>

#include "App/Main/Globals.h"
#include "App/PlayerData/PlayerData.h"
#include "App/PlayerData/SaveData.h"
#include "App/Sound/SoundBanks.h"
#include "App/Sound/SoundCache.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Sound/ISoundDevices.h"
#include "Core/CrossPlat/Sound/SourcePlayer.h"
#include "Core/CrossPlat/Sound/SpeakerLevels.h"

namespace Sound {

namespace {

// A new voice on the primary sound device, or null on a host without one.
QZCore::Sound::SourcePlayer* NewVoice() {
    QZCore::Core::IPlatApp* app = Globals::App();
    QZCore::Sound::ISoundDevices* devices = app ? app->GetSoundDevices() : nullptr;
    QZCore::Sound::IDevice* device = devices ? devices->GetPrimaryDevice() : nullptr;
    if (!device || !app->GetThreadScheduler()) return nullptr;
    return new QZCore::Sound::SourcePlayer(*device, *app->GetThreadScheduler(), QZCore::Thread::PRIORITY_BELOW_NORMAL,
                                           0);
}

// The effect level: the player's preference once the player data is there, else -3 dB.
float EffectLevel() {
    PlayerData::PlayerData* data = PlayerData::gPlayerData;
    if (!data || !data->IsReady()) return -3.0f;
    return PlayerData::VolumeIdToAttenuation(data->GetSavedPlayer()->GetPrefs().sfxVolume);
}

}  // namespace

// ---- Fader ------------------------------------------------------------------------------------------------

Fader::~Fader() {
    for (auto& fade : fadeMap) fade.first->DecRefCount();
}

// The reference is taken only when the voice enters the map, so replacing a running fade leaves
// the count balanced with the single release in Tick, Remove or the destructor.
void Fader::SetFade(QZCore::Sound::SourcePlayer* player, const FadeInfo& fade) {
    auto it = fadeMap.find(player);
    if (it == fadeMap.end()) {
        player->IncRefCount();
        fadeMap[player] = fade;
    } else {
        it->second = fade;
    }
}

void Fader::Remove(QZCore::Sound::SourcePlayer* player) {
    auto it = fadeMap.find(player);
    if (it == fadeMap.end()) return;
    player->DecRefCount();
    fadeMap.erase(it);
}

void Fader::Tick(float deltaT) {
    for (auto it = fadeMap.begin(); it != fadeMap.end();) {
        QZCore::Sound::SourcePlayer* player = it->first;
        FadeInfo& f = it->second;
        f.fadeTimeElapsed += deltaT;
        // A duration of zero or less jumps straight to the end level and finishes on this tick,
        // without a division by zero.
        float frac = f.fadeDuration > 0.0f ? f.fadeTimeElapsed / f.fadeDuration : 1.0f;
        if (frac > 1.0f) frac = 1.0f;
        // Interpolates linearly between the two levels. From -3 to -30 over 2 seconds, 1 second in
        // gives frac 0.5 and a level of -3 + 0.5 * -27 = -16.5. The clamp above keeps a long frame
        // from overshooting the end level.
        player->SetMasterLevel(f.attenuationStart + frac * (f.attenuationEnd - f.attenuationStart));
        if (f.fadeTimeElapsed >= f.fadeDuration) {
            if (f.stopAtEnd) player->Stop();
            // The reference goes last, after the final level and the stop, since the fader makes
            // no further use of the voice.
            player->DecRefCount();
            it = fadeMap.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- SoundManager -----------------------------------------------------------------------------------------

SoundManager::SoundManager(const std::string& myBankName, const std::string& MyXmlName, Fader* f)
    : UICache(nullptr), fader(f), isLoaded(false), path(SOUND_FOLDER), bankName(myBankName), xmlName(MyXmlName) {
    // The pack is process-wide: the first manager creates it and later ones share it.
    if (!gSoundPack) gSoundPack = new SoundPack(SOUND_FOLDER, MyXmlName);
    SoundBanks::AddBank(SOUND_FOLDER, myBankName);
    UICache = new SoundCache();
}

// Tears down in order of use: the voices play sources from the cache, and those sources may have
// been made over bytes held by the bank, so voices go first, then the cache, then the bank.
SoundManager::~SoundManager() {
    for (auto& entry : playerMap) {
        PlayerData* data = entry.second;
        for (QZCore::Sound::SourcePlayer*& voice : data->player) {
            if (!voice) continue;
            // The shared fader outlives this manager, so it has to let go of the voice here or its
            // next tick would use a deleted one.
            fader->Remove(voice);
            delete voice;
            voice = nullptr;
        }
        delete data;
    }
    playerMap.clear();
    delete UICache;
    UICache = nullptr;
    SoundBanks::DeleteBank(bankName);
}

// Works in two stages. Until the pack and the bank are loaded, each call polls them; the call that
// finds both loaded fills the cache and still returns false. Later calls report whether the cached
// sources are ready, so even a bank already in memory needs at least two calls.
bool SoundManager::IsReady() {
    if (isLoaded) return UICache->IsLoaded();
    if (gSoundPack->IsLoaded() && gSoundPack->LoadData(bankName)) {
        isLoaded = true;
        PrepareSoundCache(UICache);
    }
    return false;
}

// Rebuilds the cache's set of names from the pack's list for this bank. Names still listed keep
// their existing source, the others are dropped by the sweep.
void SoundManager::PrepareSoundCache(SoundCache* cache) {
    cache->MarkAllForDeletion();
    for (int index = 0;; ++index) {
        const std::string name = gSoundPack->GetFilenameForEach(bankName, index);
        // An empty name is the end of the list, so the loop needs no count of its own.
        if (name.empty()) break;
        cache->AddSample(name, false);
    }
    cache->Sweep();
}

// Returns true only when a voice was started. False covers everything else: still loading, unknown
// or empty sample, all slots taken, a refused repeat, or no sound device.
bool SoundManager::DoSfx(const std::string& sfxName, float soundPostion, int oneOnly, bool looping,
                         unsigned long stripIndex) {
    if (!IsReady()) return false;
    QZCore::Sound::ISource* sample = UICache->GetSample(sfxName);
    if (!sample) return false;
    // A sample that neither the bank nor a file gave any bytes has nothing to decode.
    if (!UICache->HasData(sfxName)) return false;
    // Finished voices must be freed before the count is tested, or they would still block a new
    // one.
    ClearOldSounds();
    // A reference to the map's slot, so the new record is stored in the map by the assignment
    // below. The record then stays until the manager is destroyed, even when all its slots are
    // empty.
    PlayerData*& data = playerMap[sfxName];
    if (!data) data = new PlayerData();
    if (data->sourcePlayingCn >= kVoicesPerName) return false;
    // A nonzero oneOnly refuses the sound while any voice of this name still holds a slot.
    if (oneOnly != 0 && data->sourcePlayingCn != 0) return false;
    for (QZCore::Sound::SourcePlayer*& slot : data->player) {
        if (slot) continue;
        slot = NewVoice();
        // The count is raised only after this check, so a failed creation leaves both slot and
        // count unchanged.
        if (!slot) return false;
        ++data->sourcePlayingCn;
        PlaySource(sample, slot, soundPostion, looping, stripIndex, sfxName);
        return true;
    }
    return false;
}

void SoundManager::PlaySource(QZCore::Sound::ISource* source, QZCore::Sound::SourcePlayer* player, float soundPostion,
                              bool looping, unsigned long stripIndex, const std::string& sfxName) {
    using QZCore::Sound::SpeakerLevels;
    player->SetSource(*source, SpeakerLevels::MASK_STEREO, false, static_cast<u32>(stripIndex));
    // A voice without a buffer (a sample that gave no sound) has no channels to check.
    if (player->IsReady()) {
        QZ_ASSERT_MSG(player->GetNumChannels() == 1, "The sound effect %s%s is not mono (%u channels)", path.c_str(),
                      sfxName.c_str(), player->GetNumChannels());
    }
    // Position 0 is fully left and 1 fully right, with the two gains adding up to 1: 0.25 gives
    // left 0.75 and right 0.25, and 1.4 is clamped to 1. Levels and looping are set before Start
    // so that they apply from the first sound.
    const float p = std::min(1.0f, std::max(0.0f, soundPostion));
    SpeakerLevels levels;
    levels.SetLevel(SpeakerLevels::FRONT_LEFT, 1.0f - p);
    levels.SetLevel(SpeakerLevels::FRONT_RIGHT, p);
    player->SetSpeakerLevels(&levels, 1);
    // The preference is read at each start; a voice already playing is not updated from here.
    player->SetMasterLevel(EffectLevel());
    player->SetLooping(looping);
    player->Start();
}

// Frees every slot whose voice is ready but no longer playing, keeping sourcePlayingCn equal to
// the number of occupied slots. A voice that is not ready is kept, even though it isn't playing.
void SoundManager::ClearOldSounds() {
    for (auto& entry : playerMap) {
        PlayerData* data = entry.second;
        if (data->sourcePlayingCn == 0) continue;
        for (QZCore::Sound::SourcePlayer*& voice : data->player) {
            if (!voice || !voice->IsReady() || voice->IsPlaying()) continue;
            --data->sourcePlayingCn;
            fader->Remove(voice);
            delete voice;
            voice = nullptr;
        }
    }
}

// Stops one voice per call, the playing one in the lowest slot. With three voices of a name
// playing, it takes three calls to silence them.
bool SoundManager::StopSfx(const std::string& sfxName) {
    auto it = playerMap.find(sfxName);
    if (it == playerMap.end()) return false;
    for (QZCore::Sound::SourcePlayer* voice : it->second->player) {
        if (voice && voice->IsPlaying()) {
            voice->Stop();
            ClearOldSounds();
            // Must leave the loop here, since the cleanup may have deleted the voice just stopped.
            return true;
        }
    }
    return false;
}

// Fades one voice, the playing one in the lowest slot, and returns as soon as the fade is set. The
// time is in the same unit as the deltaT given to Tick.
bool SoundManager::FadeOutSfx(const std::string& sfxName, float time) {
    auto it = playerMap.find(sfxName);
    if (it == playerMap.end()) return false;
    for (QZCore::Sound::SourcePlayer* voice : it->second->player) {
        if (voice && voice->IsPlaying()) {
            Fader::FadeInfo fade;
            // Starting from the current level avoids a jump when the voice is already partway
            // through a fade; the new fade replaces the old one.
            fade.attenuationStart = voice->GetMasterLevel();
            fade.attenuationEnd = -30.0f;
            fade.fadeDuration = time;
            fade.fadeTimeElapsed = 0.0f;
            fade.stopAtEnd = true;
            fader->SetFade(voice, fade);
            return true;
        }
    }
    return false;
}

bool SoundManager::IsSoundPlaying(const std::string& sfxName) {
    auto it = playerMap.find(sfxName);
    if (it == playerMap.end()) return false;
    // Any voice of the name: the lowest slot may have finished while a later one plays on.
    for (QZCore::Sound::SourcePlayer* voice : it->second->player) {
        if (voice && voice->IsPlaying()) return true;
    }
    return false;
}

void SoundManager::Pause(const std::string& sfxName) {
    // This check also polls the loading, so it can move it along.
    if (!IsReady()) return;
    auto it = playerMap.find(sfxName);
    if (it == playerMap.end()) return;
    // Every occupied slot, all six included: a name whose voices are all busy must pause and resume too.
    for (QZCore::Sound::SourcePlayer* voice : it->second->player) {
        if (voice) voice->Pause();
    }
}

void SoundManager::Unpause(const std::string& sfxName) {
    if (!IsReady()) return;
    auto it = playerMap.find(sfxName);
    if (it == playerMap.end()) return;
    for (QZCore::Sound::SourcePlayer* voice : it->second->player) {
        if (voice) voice->Unpause();
    }
}

// Counts occupied slots, including voices that have finished but have not been cleared yet.
int SoundManager::VoicesInUse() const {
    int n = 0;
    for (const auto& entry : playerMap) n += entry.second->sourcePlayingCn;
    return n;
}

// Null until a DoSfx for the name has got as far as making its record; after that the record is
// returned even with no voices in it.
const SoundManager::PlayerData* SoundManager::VoicesOf(const std::string& sfxName) const {
    auto it = playerMap.find(sfxName);
    return it == playerMap.end() ? nullptr : it->second;
}

// ---- Manager ----------------------------------------------------------------------------------------------

Manager::Manager() : soundManagerMap(nullptr), managerUsed(0), fader(new Fader()), banks_(new SoundBanks()) {
    gSoundBanks = banks_;
}

Manager::~Manager() {
    // The managers go first: their destructors still use both the fader and the bank list.
    DeleteAllSoundManager();
    delete fader;
    fader = nullptr;
    delete banks_;
    banks_ = nullptr;
    gSoundBanks = nullptr;
}

void Manager::AddSoundManager(const std::string& myBankName, const std::string& MyXmlName) {
    if (!soundManagerMap) soundManagerMap = new std::map<std::string, managerStruct*>();
    // A bank name registers once; a repeat is ignored together with its XML name, and the first
    // manager stays.
    if (soundManagerMap->count(myBankName) != 0) return;
    ++managerUsed;
    managerStruct* m = new managerStruct();
    m->manager = new SoundManager(myBankName, MyXmlName, fader);
    (*soundManagerMap)[myBankName] = m;
}

SoundManager* Manager::GetSoundManager(const std::string& myBankName) const {
    if (!soundManagerMap) return nullptr;
    auto it = soundManagerMap->find(myBankName);
    return it == soundManagerMap->end() ? nullptr : it->second->manager;
}

// Polls as well as asks, so calling it repeatedly brings the bank in. An unregistered bank gives
// false.
bool Manager::IsLoaded(const std::string& myBankName) {
    SoundManager* m = GetSoundManager(myBankName);
    return m && m->IsReady();
}

bool Manager::DoSfx(const std::string& sfxName, float soundPostion, int oneOnly, bool looping,
                    unsigned long stripIndex) {
    if (!soundManagerMap) return false;
    for (auto& entry : *soundManagerMap) {
        // Banks are tried in order of their names. Any refusal moves on to the next bank, whether
        // the sample is missing, the bank is still loading or the slots are full.
        if (entry.second->manager->DoSfx(sfxName, soundPostion, oneOnly, looping, stripIndex)) {
            // Measured right after a start, the only moment the total can rise, and summed over
            // all banks.
            peakVoices_ = std::max(peakVoices_, VoicesInUse());
            return true;
        }
    }
    return false;
}

bool Manager::StopSfx(const std::string& sfxName) {
    if (!soundManagerMap) return false;
    for (auto& entry : *soundManagerMap) {
        if (entry.second->manager->StopSfx(sfxName)) return true;
    }
    return false;
}

bool Manager::FadeOutSfx(const std::string& sfxName, float time) {
    if (!soundManagerMap) return false;
    for (auto& entry : *soundManagerMap) {
        if (entry.second->manager->FadeOutSfx(sfxName, time)) return true;
    }
    return false;
}

bool Manager::IsSoundPlaying(const std::string& sfxName) {
    if (!soundManagerMap) return false;
    for (auto& entry : *soundManagerMap) {
        if (entry.second->manager->IsSoundPlaying(sfxName)) return true;
    }
    return false;
}

void Manager::Pause(const std::string& sfxName) {
    if (!soundManagerMap) return;
    // Goes to every bank, unlike StopSfx and FadeOutSfx, which end at the first bank that acts.
    for (auto& entry : *soundManagerMap) entry.second->manager->Pause(sfxName);
}

void Manager::Unpause(const std::string& sfxName) {
    if (!soundManagerMap) return;
    for (auto& entry : *soundManagerMap) entry.second->manager->Unpause(sfxName);
}

void Manager::UpdateFader(float deltaT) {
    // The fades come first, so a voice stopped at the end of its fade can be freed in this same
    // call.
    fader->Tick(deltaT);
    if (!soundManagerMap) return;
    for (auto& entry : *soundManagerMap) entry.second->manager->ClearOldSounds();
}

// Can be called more than once: all pointers are reset, and a later AddSoundManager builds a new
// map and a new pack.
void Manager::DeleteAllSoundManager() {
    if (soundManagerMap) {
        for (auto& entry : *soundManagerMap) {
            delete entry.second->manager;
            delete entry.second;
            --managerUsed;
        }
        delete soundManagerMap;
        soundManagerMap = nullptr;
    }
    // The pack goes after the managers that share it, and also when no manager was ever added.
    delete gSoundPack;
    gSoundPack = nullptr;
}

int Manager::VoicesInUse() const {
    int n = 0;
    if (!soundManagerMap) return 0;
    for (const auto& entry : *soundManagerMap) n += entry.second->manager->VoicesInUse();
    return n;
}

}  // namespace Sound
