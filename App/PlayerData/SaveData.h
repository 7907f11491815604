#pragma once
// The saved player record: 900 bytes on storage, big-endian, written and read field by field.
#include "Core/CrossPlat/Util/Types.h"

namespace PlayerData {

enum VolumeId {
    VOLUME_OFF = 0,
    VOLUME_1,
    VOLUME_2,
    VOLUME_3,
    VOLUME_4,
    VOLUME_5,
    VOLUME_6,
    VOLUME_7,
    VOLUME_8,
    VOLUME_9,
    VOLUME_10,
    VOLUME_TOTAL,
};

// Attenuation in decibels of a volume step (-96 for off, -9 .. 0 for steps 1 .. 10). A value outside the
// steps is treated as off.
float VolumeIdToAttenuation(u32 volume);

const u32 kSaveVersion = 0x11022101;
const u32 kSaveDataSize = 900;
const u32 kUserNameSize = 31;  // at most 30 characters and the terminator
const u32 kPlayerSlots = 9;
const u32 kAwardFlags = 40;
const u32 kTrackSlots = 30;

struct SaveHeader {
    u32 ver;
    u32 lastSaveDate;  // day number of the last save; 0 when never saved
};

struct PrefsData {
    u32 voicesVolume;
    u32 sfxVolume;
    u32 musicVolume;
    bool subtitles;
    bool danceBar;
    u32 brightness;
    u8 vanityMode;
    u8 playerIcons[kPlayerSlots];
    u32 Reserved[8];
};

struct ProfileData {
    char userName[kUserNameSize];
    u32 creationDate;
    u32 creationHour;
    float userWeight;
    u32 Reserved[8];
};

struct ProgressData {
    bool achievementsAwarded[kAwardFlags];
    s32 trackedTrackItems[10];
    s32 trackedProfileItems[25];
    s32 trackedDanceItems[20];
    s32 trackedAchievementItems[40];
    bool tracksAP[kTrackSlots];
    bool tracksA[kTrackSlots];
    bool tracksB[kTrackSlots];
    bool tracksC[kTrackSlots];
    bool tracksShortAP[kTrackSlots];
    bool tracksShortA[kTrackSlots];
    bool tracksShortB[kTrackSlots];
    bool tracksShortC[kTrackSlots];
    bool tracksPimsa[kTrackSlots];
    bool tracksComplete[kTrackSlots];
    u32 Reserved[8];
};

struct SaveData {
    SaveHeader header;
    PrefsData prefs;
    ProfileData profile;
    ProgressData progress;
};

extern const PrefsData defaultPrefs;
extern const ProfileData defaultProfile;

// Byte offsets of the fields the checks touch.
namespace SaveLayout {
const u32 kVer = 0;
const u32 kLastSaveDate = 4;
const u32 kPrefs = 8;
const u32 kVoicesVolume = 8;
const u32 kSfxVolume = 12;
const u32 kMusicVolume = 16;
const u32 kVanityMode = 28;
const u32 kPlayerIcons = 29;
const u32 kProfile = 72;
const u32 kUserName = 72;
const u32 kCreationDate = 104;
const u32 kProgress = 148;
const u32 kProgressSize = 752;
// The progress's last reserved word, which the game does not read: the save game records in it the form of the
// score tables' stored copies.
const u32 kContainerForm = 896;
}  // namespace SaveLayout

// Writes the whole record into the 900-byte image (pad bytes are written as zero).
void WriteSaveData(const SaveData& data, u8* image);
// Reads the record out of the 900-byte image; the user name is always terminated.
void ReadSaveData(const u8* image, SaveData* data);
// Parts of the image on their own (the header is left as it is).
void WritePlayerParts(const PrefsData& prefs, const ProfileData& profile, const ProgressData& progress, u8* image);

u32 GetU32(const u8* image, u32 offset);
void PutU32(u8* image, u32 offset, u32 value);

}  // namespace PlayerData
