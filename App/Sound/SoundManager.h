#pragma once
// The sound effects: named samples of sound banks played on up to six voices per name, panned between the
// front speakers at the player's effect volume. `Sound::Manager` is the game's front end; it owns one
// `Sound::SoundManager` per registered bank and the one fader they share.
#include <map>
#include <string>

#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Sound {
class ISource;
class SourcePlayer;
}  // namespace Sound
}  // namespace QZCore

namespace Sound {

class SoundBanks;
class SoundCache;

// Level fades of playing voices, moved on once per frame.
class Fader {
public:
    struct FadeInfo {
        float attenuationStart = 0.0f;
        float attenuationEnd = 0.0f;
        float fadeDuration = 0.0f;
        float fadeTimeElapsed = 0.0f;
        bool stopAtEnd = false;
    };

    Fader() {}
    // Drops the reference on every voice still fading.
    ~Fader();
    Fader(const Fader&) = delete;
    Fader& operator=(const Fader&) = delete;

    void Tick(float deltaT);
    // Sets the voice's fade, replacing the one it had; the first fade of a voice takes a reference on it.
    void SetFade(QZCore::Sound::SourcePlayer* player, const FadeInfo& fade);
    // Ends the voice's fade, if any, and drops the reference.
    void Remove(QZCore::Sound::SourcePlayer* player);
    bool Holds(QZCore::Sound::SourcePlayer* player) const { return fadeMap.count(player) != 0; }
    size_t Count() const { return fadeMap.size(); }

private:
    std::map<QZCore::Sound::SourcePlayer*, FadeInfo> fadeMap;
};

class SoundManager {
public:
    static const int kVoicesPerName = 6;

    struct PlayerData {
        int sourcePlayingCn = 0;
        QZCore::Sound::SourcePlayer* player[kVoicesPerName] = {};
    };

    SoundManager(const std::string& myBankName, const std::string& MyXmlName, Fader* fader);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The readiness step: moves the loading along; true once the bank's samples are ready.
    bool IsReady();
    bool DoSfx(const std::string& sfxName, float soundPostion, int oneOnly, bool looping, unsigned long stripIndex);
    bool StopSfx(const std::string& sfxName);
    bool FadeOutSfx(const std::string& sfxName, float time);
    bool IsSoundPlaying(const std::string& sfxName);
    void Pause(const std::string& sfxName);
    void Unpause(const std::string& sfxName);
    void ClearOldSounds();
    void PlaySource(QZCore::Sound::ISource* source, QZCore::Sound::SourcePlayer* player, float soundPostion,
                    bool looping, unsigned long stripIndex, const std::string& sfxName = std::string());
    void PrepareSoundCache(SoundCache* cache);

    // Voices in use, for tests and the run's report.
    int VoicesInUse() const;
    const PlayerData* VoicesOf(const std::string& sfxName) const;

private:
    SoundCache* UICache;
    Fader* fader;
    bool isLoaded;
    std::string path;
    std::string bankName;
    std::string xmlName;
    std::map<std::string, PlayerData*> playerMap;
};

class Manager {
public:
    Manager();
    virtual ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    void AddSoundManager(const std::string& myBankName, const std::string& MyXmlName);
    bool IsLoaded(const std::string& myBankName);
    virtual bool DoSfx(const std::string& sfxName, float soundPostion, int oneOnly, bool looping, unsigned long stripIndex);
    virtual bool StopSfx(const std::string& sfxName);
    virtual bool FadeOutSfx(const std::string& sfxName, float time);
    virtual bool IsSoundPlaying(const std::string& sfxName);
    virtual void Pause(const std::string& sfxName);
    virtual void Unpause(const std::string& sfxName);
    void UpdateFader(float deltaT);
    void DeleteAllSoundManager();

    int GetManagerUsed() const { return managerUsed; }
    SoundManager* GetSoundManager(const std::string& myBankName) const;
    Fader* GetFader() const { return fader; }
    // Voices in use now, and the most there were at once since the manager was made.
    int VoicesInUse() const;
    int PeakVoices() const { return peakVoices_; }

private:
    struct managerStruct {
        SoundManager* manager = nullptr;
    };
    std::map<std::string, managerStruct*>* soundManagerMap;
    int managerUsed;
    Fader* fader;
    SoundBanks* banks_;
    int peakVoices_ = 0;
};

}  // namespace Sound
