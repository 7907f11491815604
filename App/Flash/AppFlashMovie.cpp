/*
 * Answers the calls a playing movie makes into the game by name. A name is looked up in the table
 * of handlers, and one the table lacks goes on to the base player. Handlers that use arguments
 * check their types first and drop the call when a check fails or a global object they need does
 * not exist yet. Most answers go back as the call's return value, but the audio preferences are
 * written into movie variables. The preference handlers share one record, the saved player's, so
 * what a setter stores is what the matching getter reads next.
 */
#include "App/Flash/AppFlashMovie.h"

#include "App/DataTracking/DanceItemLists.h"
#include "App/DataTracking/Item.h"
#include "App/DataTracking/ItemList.h"
#include "App/Language/Language.h"
#include "App/Main/Globals.h"
#include "App/Music/MusicManager.h"
#include "App/PlayerData/PlayerData.h"
#include "App/PlayerData/SaveData.h"
#include "App/Sound/SoundManager.h"
#include "App/Speech/SubtitleManager.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Scaleform/Movie.h"
#include "Core/CrossPlat/Timer/Stopwatch.h"

namespace FlashMovies {

namespace {

using QZCore::Scaleform::ASValue;

// The saved player's preferences, or null before the player data exists.
PlayerData::PrefsData* Prefs() {
    // Looked up again on every call instead of being kept, so a movie that starts before the
    // player data exists picks the preferences up once they appear.
    return PlayerData::gPlayerData ? &PlayerData::gPlayerData->GetSavedPlayer()->GetPrefs() : nullptr;
}

// Sound effects play on this strip of the sound device.
const unsigned long kSfxStrip = 2;

}  // namespace

// The strings are the movies' spelling and must match it exactly, while the handler names are free
// to differ: "SfxFadeOut" runs SfxFadeout and "SfxSetVolume" runs SetSfxVolume. A new entry needs
// the array size raised here, in the header and in the Dispatch call below.
const AppFlashMovie::CallbackInfo AppFlashMovie::gCallbackInfo[31] = {
    {"KinectTuner", &AppFlashMovie::KinectTuner},
    {"CreditsEnd", &AppFlashMovie::CreditsEnd},
    {"TranslateString", &AppFlashMovie::TranslateString},
    {"IsWidescreen", &AppFlashMovie::IsWidescreen},
    {"GetPlatform", &AppFlashMovie::GetPlatform},
    {"Rumble", &AppFlashMovie::Rumble},
    {"Sfx", &AppFlashMovie::Sfx},
    {"Speech", &AppFlashMovie::Speech},
    {"IsSpeechPlaying", &AppFlashMovie::IsSpeechPlaying},
    {"IsSfxPlaying", &AppFlashMovie::IsSfxPlaying},
    {"SpeechStop", &AppFlashMovie::SpeechStop},
    {"SfxLoop", &AppFlashMovie::SfxLoop},
    {"SfxStop", &AppFlashMovie::SfxStop},
    {"SfxFadeOut", &AppFlashMovie::SfxFadeout},
    {"SpeechFadeOut", &AppFlashMovie::SpeechFadeout},
    {"SfxSetVolume", &AppFlashMovie::SetSfxVolume},
    {"SpeechSetVolume", &AppFlashMovie::SetSpeechVolume},
    {"AdjustMusicLevel", &AppFlashMovie::AdjustMusicLevel},
    {"GetAudioPrefs", &AppFlashMovie::GetAudioPrefs},
    {"GetDanceBar", &AppFlashMovie::GetDanceBar},
    {"SetDanceBar", &AppFlashMovie::SetDanceBar},
    {"GetSubtitles", &AppFlashMovie::GetSubtitles},
    {"SetSubtitles", &AppFlashMovie::SetSubtitles},
    {"GetLanguage", &AppFlashMovie::GetLanguage},
    {"GetPlayerIcon", &AppFlashMovie::GetPlayerIcon},
    {"SetPlayerIcon", &AppFlashMovie::SetPlayerIcon},
    {"GetPlayerVisibility", &AppFlashMovie::GetPlayerVisibility},
    {"SetPlayerVisibility", &AppFlashMovie::SetPlayerVisibility},
    {"GetPS3SphereColour", &AppFlashMovie::GetPS3SphereColour},
    {"PauseSfx", &AppFlashMovie::PauseSfx},
    {"UnpauseSfx", &AppFlashMovie::UnpauseSfx},
};

AppFlashMovie::AppFlashMovie(const char* fileName, u32 flags, bool asynchLoad)
    : FlashMoviePlayer(fileName, flags, asynchLoad), rumbleStopwatch_(nullptr) {}

AppFlashMovie::~AppFlashMovie() { delete rumbleStopwatch_; }

bool AppFlashMovie::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    // The own table is searched first, so an entry here wins over a base entry of the same name.
    // Handlers return nothing, so a call dropped for bad arguments cannot be told apart here from
    // one that was carried out.
    if (Dispatch(this, gCallbackInfo, 31, methodName, args)) return true;
    return FlashMoviePlayer::ExternalInterfaceCallback(methodName, args);
}

u32 AppFlashMovie::VolumeLevel(s32 volume) {
    // The music's attenuation table has eleven steps: levels stay within 0 to 10.
    if (volume < 0) return PlayerData::VOLUME_OFF;
    // Whole division drops the remainder: 75 gives level 7, 9 gives 0, and 250 gives 25, which is
    // then held at 10. The negative test has to come before the cast, since -1 as unsigned would
    // be huge and end up at full volume.
    const u32 level = static_cast<u32>(volume) / 10;
    return level > PlayerData::VOLUME_10 ? u32(PlayerData::VOLUME_10) : level;
}

void AppFlashMovie::KinectTuner(const Args&) {
    if (QZCore::Core::IPlatApp* app = Globals::App()) app->TriggerPlatformTroubleshooter();
}

void AppFlashMovie::CreditsEnd(const Args&) {
    // The profile list's item "viewed_credits".
    DataTracking::DanceItemListManager* lists = Globals::ItemListManager();
    DataTracking::ItemList* profile = lists ? lists->GetList(u32(1)) : nullptr;
    // The item is fetched by index, so the list needs at least 18 entries; a shorter or absent
    // list leaves the call without effect.
    if (profile && profile->GetItemCount() > 17) profile->GetItem(u32(17))->Set(1);
}

void AppFlashMovie::TranslateString(const Args& args) {
    if (args.size() != 1 || !IsString(args, 0) || !Globals::Language()) return;
    // "NAMESPACE.TAG"; a key the strings lack gives the empty text.
    const std::string key = args[0].GetString();
    // The split is at the first point, so "MENU.START" gives "MENU" and "START", and any later
    // point stays in the tag. A key without a point must not reach the lookup: npos + 1 wraps to 0
    // and the whole key would pass as the tag. It still returns an empty text, unlike a call with
    // wrong arguments, which sets no return value.
    const size_t point = key.find('.');
    const std::string text =
        point == std::string::npos ? std::string()
                                   : Globals::Language()->GetIngameString(key.substr(0, point), key.substr(point + 1));
    SetExternalInterfaceRetVal(ASValue(text));
}

void AppFlashMovie::IsWidescreen(const Args&) {
    // The display is asked only when there is a movie; otherwise no answer is set. The answer is
    // the text "Yes" or "No", not a bool.
    if (!GetMovie()) return;
    SetExternalInterfaceRetVal(ASValue(GetDisplayDevice().IsWidescreen() ? "Yes" : "No"));
}

void AppFlashMovie::GetPlatform(const Args&) { SetExternalInterfaceRetVal(ASValue("Wii")); }

void AppFlashMovie::Rumble(const Args&) {}

// The arguments are the sound's name, then optionally its position and a one-only number. A
// missing optional argument takes its default, but one of the wrong type drops the whole call, so
// no sound starts.
void AppFlashMovie::PlaySfx(const Args& args, bool looping) {
    if (!IsString(args, 0)) return;
    // The horizontal position in movie pixels; 320 (the middle) when the movie gives none.
    float position = 0.5f;
    if (args.size() > 1) {
        if (!IsNumber(args, 1)) return;
        // Scales pixels to a fraction of the 640 pixel width: 160 gives 0.25 and 640 gives 1.
        // Nothing is clamped here, so a position off the screen is passed on as a value below 0 or
        // above 1.
        position = args[1].GetFloat() / 640.0f;
    }
    s32 oneOnly = 0;
    if (args.size() > 2) {
        if (!IsNumber(args, 2)) return;
        oneOnly = args[2].GetInt();
    }
    if (Sound::Manager* sounds = Globals::SoundManager())
        sounds->DoSfx(args[0].GetString(), position, oneOnly, looping, kSfxStrip);
}

void AppFlashMovie::Sfx(const Args& args) { PlaySfx(args, false); }

void AppFlashMovie::SfxLoop(const Args& args) { PlaySfx(args, true); }

void AppFlashMovie::Speech(const Args&) {}

void AppFlashMovie::IsSpeechPlaying(const Args&) {}

void AppFlashMovie::IsSfxPlaying(const Args& args) {
    Sound::Manager* sounds = Globals::SoundManager();
    if (!IsString(args, 0) || !sounds) return;
    // Answers with the number 1 or 0, not a bool. Without a sound manager no answer is set, which
    // is not the same as 0.
    SetExternalInterfaceRetVal(ASValue(sounds->IsSoundPlaying(args[0].GetString()) ? 1u : 0u));
}

void AppFlashMovie::SpeechStop(const Args&) {}

void AppFlashMovie::SfxStop(const Args& args) {
    Sound::Manager* sounds = Globals::SoundManager();
    if (IsString(args, 0) && sounds) sounds->StopSfx(args[0].GetString());
}

void AppFlashMovie::SfxFadeout(const Args& args) {
    Sound::Manager* sounds = Globals::SoundManager();
    // The second argument has no default here, unlike the optional ones of PlaySfx, and its value
    // is handed on unscaled.
    if (IsString(args, 0) && IsNumber(args, 1) && sounds) sounds->FadeOutSfx(args[0].GetString(), args[1].GetFloat());
}

void AppFlashMovie::SpeechFadeout(const Args&) {}

void AppFlashMovie::SetSfxVolume(const Args& args) {
    PlayerData::PrefsData* prefs = Prefs();
    // Only the preference changes here; the sound manager is not told, whereas AdjustMusicLevel
    // also passes its new level on.
    if (IsNumber(args, 0) && prefs) prefs->sfxVolume = VolumeLevel(args[0].GetInt());
}

void AppFlashMovie::SetSpeechVolume(const Args& args) {
    PlayerData::PrefsData* prefs = Prefs();
    if (IsNumber(args, 0) && prefs) prefs->voicesVolume = VolumeLevel(args[0].GetInt());
}

void AppFlashMovie::AdjustMusicLevel(const Args& args) {
    PlayerData::PrefsData* prefs = Prefs();
    if (!IsNumber(args, 0) || !prefs) return;
    // The level is stored first and the attenuation is then taken from the stored value, so the
    // preference and the playing music agree. The preference is kept even when there is no music
    // manager.
    prefs->musicVolume = VolumeLevel(args[0].GetInt());
    if (Music::MusicManager* music = Globals::MusicManager())
        music->SetLevel(PlayerData::VolumeIdToAttenuation(prefs->musicVolume));
}

void AppFlashMovie::GetAudioPrefs(const Args&) {
    const PlayerData::PrefsData* prefs = Prefs();
    if (!prefs) return;
    // 100 x (level / 10) in single precision, as the movies expect it (level 3 gives 30.000002).
    const auto percent = [](u32 level) { return 100.0f * (float(level) / 10.0f); };
    // Three values go out through variables on the movie's root, so the movie has to read them
    // after the call instead of using a return value. Levels are whole tens: a volume set as 75
    // was stored as 7 and reads back as 70.
    SetVariable("_root.speechVolume", ASValue(percent(prefs->voicesVolume)));
    SetVariable("_root.musicVolume", ASValue(percent(prefs->musicVolume)));
    SetVariable("_root.sfxVolume", ASValue(percent(prefs->sfxVolume)));
}

void AppFlashMovie::GetDanceBar(const Args&) {
    if (const PlayerData::PrefsData* prefs = Prefs()) SetExternalInterfaceRetVal(ASValue(prefs->danceBar));
}

void AppFlashMovie::SetDanceBar(const Args& args) {
    PlayerData::PrefsData* prefs = Prefs();
    // Takes a real bool and nothing else; any other type leaves the preference as it was.
    if (args.size() == 1 && IsBool(args, 0) && prefs) prefs->danceBar = args[0].GetBool();
}

void AppFlashMovie::GetSubtitles(const Args&) {
    if (const PlayerData::PrefsData* prefs = Prefs()) SetExternalInterfaceRetVal(ASValue(prefs->subtitles));
}

void AppFlashMovie::SetSubtitles(const Args& args) {
    PlayerData::PrefsData* prefs = Prefs();
    if (args.size() != 1 || !IsBool(args, 0) || !prefs) return;
    prefs->subtitles = args[0].GetBool();
    // Switching subtitles off also clears the subtitle manager at once, so that a line already
    // showing does not stay. Switching them on only stores the preference.
    if (!prefs->subtitles && Globals::SubtitleManager()) Globals::SubtitleManager()->Clear();
}

void AppFlashMovie::GetLanguage(const Args&) {
    if (Globals::Language()) SetExternalInterfaceRetVal(ASValue(Globals::Language()->GetCurrentLanguagePrefix()));
}

void AppFlashMovie::GetPlayerIcon(const Args& args) {
    const PlayerData::PrefsData* prefs = Prefs();
    if (args.size() != 1 || !IsNumber(args, 0) || !prefs) return;
    const s32 index = args[0].GetInt();
    // A number outside the slots is answered with -1, while a malformed call or missing
    // preferences set no answer at all. The lower bound is needed because the movie may pass a
    // negative index.
    if (index >= 0 && index < s32(PlayerData::kPlayerSlots)) {
        SetExternalInterfaceRetVal(ASValue(u32(prefs->playerIcons[index])));
    } else {
        SetExternalInterfaceRetVal(ASValue(-1));
    }
}

void AppFlashMovie::SetPlayerIcon(const Args& args) {
    PlayerData::PrefsData* prefs = Prefs();
    if (args.size() != 2 || !IsNumber(args, 0) || !IsNumber(args, 1) || !prefs) return;
    const s32 index = args[0].GetInt();
    // A slot out of range is ignored without notice. The icon keeps only its low eight bits, so
    // 256 is stored as 0 and -1 as 255.
    if (index >= 0 && index < s32(PlayerData::kPlayerSlots)) prefs->playerIcons[index] = u8(args[1].GetInt());
}

void AppFlashMovie::GetPlayerVisibility(const Args&) {
    if (const PlayerData::PrefsData* prefs = Prefs()) SetExternalInterfaceRetVal(ASValue(u32(prefs->vanityMode)));
}

void AppFlashMovie::SetPlayerVisibility(const Args& args) {
    PlayerData::PrefsData* prefs = Prefs();
    // Stored as a number cut to eight bits and not reduced to on or off: 2 stays 2, and 256
    // becomes 0.
    if (args.size() == 1 && IsNumber(args, 0) && prefs) prefs->vanityMode = u8(args[0].GetInt());
}

void AppFlashMovie::GetPS3SphereColour(const Args&) {}

// The sound is found by its name, as in the stop and fade handlers, so no handle has to be kept
// between pausing and resuming.
void AppFlashMovie::PauseSfx(const Args& args) {
    Sound::Manager* sounds = Globals::SoundManager();
    if (IsString(args, 0) && sounds) sounds->Pause(args[0].GetString());
}

void AppFlashMovie::UnpauseSfx(const Args& args) {
    Sound::Manager* sounds = Globals::SoundManager();
    if (IsString(args, 0) && sounds) sounds->Unpause(args[0].GetString());
}

}  // namespace FlashMovies
