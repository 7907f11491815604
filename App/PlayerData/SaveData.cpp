#include "App/PlayerData/SaveData.h"

#include <cstring>

#include "Core/CrossPlat/Util/Endianness.h"

namespace PlayerData {

namespace {

const float kVolumeAttenuation[VOLUME_TOTAL] = {-96.0f, -9.0f, -8.0f, -7.0f, -6.0f, -5.0f,
                                                -4.0f,  -3.0f, -2.0f, -1.0f, 0.0f};

// Field-by-field writer and reader over the image.
class Writer {
public:
    Writer(u8* image, u32 offset) : image_(image), at_(offset) {}
    void U8(u8 v) { image_[at_++] = v; }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void U32(u32 v) {
        PutU32(image_, at_, v);
        at_ += 4;
    }
    void S32(s32 v) { U32(static_cast<u32>(v)); }
    void F32(float v) {
        u32 bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Pad(u32 n) {
        for (u32 i = 0; i < n; ++i) U8(0);
    }
    template <typename T, u32 N>
    void Bools(const T (&v)[N]) {
        for (u32 i = 0; i < N; ++i) Bool(v[i]);
    }
    template <u32 N>
    void S32s(const s32 (&v)[N]) {
        for (u32 i = 0; i < N; ++i) S32(v[i]);
    }
    template <u32 N>
    void U32s(const u32 (&v)[N]) {
        for (u32 i = 0; i < N; ++i) U32(v[i]);
    }
    u32 At() const { return at_; }

private:
    u8* image_;
    u32 at_;
};

class Reader {
public:
    Reader(const u8* image, u32 offset) : image_(image), at_(offset) {}
    u8 U8() { return image_[at_++]; }
    bool Bool() { return U8() != 0; }
    u32 U32() {
        const u32 v = GetU32(image_, at_);
        at_ += 4;
        return v;
    }
    s32 S32() { return static_cast<s32>(U32()); }
    float F32() {
        const u32 bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    void Skip(u32 n) { at_ += n; }
    template <u32 N>
    void Bools(bool (&v)[N]) {
        for (u32 i = 0; i < N; ++i) v[i] = Bool();
    }
    template <u32 N>
    void S32s(s32 (&v)[N]) {
        for (u32 i = 0; i < N; ++i) v[i] = S32();
    }
    template <u32 N>
    void U32s(u32 (&v)[N]) {
        for (u32 i = 0; i < N; ++i) v[i] = U32();
    }
    u32 At() const { return at_; }

private:
    const u8* image_;
    u32 at_;
};

void WritePrefs(const PrefsData& p, Writer& w) {
    w.U32(p.voicesVolume);
    w.U32(p.sfxVolume);
    w.U32(p.musicVolume);
    w.Bool(p.subtitles);
    w.Bool(p.danceBar);
    w.Pad(2);
    w.U32(p.brightness);
    w.U8(p.vanityMode);
    for (u32 i = 0; i < kPlayerSlots; ++i) w.U8(p.playerIcons[i]);
    w.Pad(2);
    w.U32s(p.Reserved);
}

void ReadPrefs(Reader& r, PrefsData* p) {
    p->voicesVolume = r.U32();
    p->sfxVolume = r.U32();
    p->musicVolume = r.U32();
    p->subtitles = r.Bool();
    p->danceBar = r.Bool();
    r.Skip(2);
    p->brightness = r.U32();
    p->vanityMode = r.U8();
    for (u32 i = 0; i < kPlayerSlots; ++i) p->playerIcons[i] = r.U8();
    r.Skip(2);
    r.U32s(p->Reserved);
}

void WriteProfile(const ProfileData& p, Writer& w) {
    for (u32 i = 0; i < kUserNameSize; ++i) w.U8(static_cast<u8>(p.userName[i]));
    w.Pad(1);
    w.U32(p.creationDate);
    w.U32(p.creationHour);
    w.F32(p.userWeight);
    w.U32s(p.Reserved);
}

void ReadProfile(Reader& r, ProfileData* p) {
    for (u32 i = 0; i < kUserNameSize; ++i) p->userName[i] = static_cast<char>(r.U8());
    p->userName[kUserNameSize - 1] = '\0';
    r.Skip(1);
    p->creationDate = r.U32();
    p->creationHour = r.U32();
    p->userWeight = r.F32();
    r.U32s(p->Reserved);
}

void WriteProgress(const ProgressData& p, Writer& w) {
    w.Bools(p.achievementsAwarded);
    w.S32s(p.trackedTrackItems);
    w.S32s(p.trackedProfileItems);
    w.S32s(p.trackedDanceItems);
    w.S32s(p.trackedAchievementItems);
    w.Bools(p.tracksAP);
    w.Bools(p.tracksA);
    w.Bools(p.tracksB);
    w.Bools(p.tracksC);
    w.Bools(p.tracksShortAP);
    w.Bools(p.tracksShortA);
    w.Bools(p.tracksShortB);
    w.Bools(p.tracksShortC);
    w.Bools(p.tracksPimsa);
    w.Bools(p.tracksComplete);
    w.U32s(p.Reserved);
}

void ReadProgress(Reader& r, ProgressData* p) {
    r.Bools(p->achievementsAwarded);
    r.S32s(p->trackedTrackItems);
    r.S32s(p->trackedProfileItems);
    r.S32s(p->trackedDanceItems);
    r.S32s(p->trackedAchievementItems);
    r.Bools(p->tracksAP);
    r.Bools(p->tracksA);
    r.Bools(p->tracksB);
    r.Bools(p->tracksC);
    r.Bools(p->tracksShortAP);
    r.Bools(p->tracksShortA);
    r.Bools(p->tracksShortB);
    r.Bools(p->tracksShortC);
    r.Bools(p->tracksPimsa);
    r.Bools(p->tracksComplete);
    r.U32s(p->Reserved);
}

PrefsData MakeDefaultPrefs() {
    PrefsData p;
    std::memset(&p, 0, sizeof(p));
    p.voicesVolume = VOLUME_4;
    p.sfxVolume = VOLUME_3;
    p.musicVolume = VOLUME_1;
    p.subtitles = false;
    p.danceBar = true;
    p.brightness = 50;
    p.vanityMode = 0;
    for (u32 i = 0; i < kPlayerSlots; ++i) p.playerIcons[i] = static_cast<u8>(i);
    return p;
}

ProfileData MakeDefaultProfile() {
    ProfileData p;
    std::memset(&p, 0, sizeof(p));
    return p;
}

}  // namespace

const PrefsData defaultPrefs = MakeDefaultPrefs();
const ProfileData defaultProfile = MakeDefaultProfile();

float VolumeIdToAttenuation(u32 volume) {
    if (volume >= VOLUME_TOTAL) {
        return kVolumeAttenuation[VOLUME_OFF];
    }
    return kVolumeAttenuation[volume];
}

u32 GetU32(const u8* image, u32 offset) { return QZCore::Util::Endianness::ReadBig32(image + offset); }

void PutU32(u8* image, u32 offset, u32 value) { QZCore::Util::Endianness::WriteBig32(image + offset, value); }

void WritePlayerParts(const PrefsData& prefs, const ProfileData& profile, const ProgressData& progress, u8* image) {
    Writer w(image, SaveLayout::kPrefs);
    WritePrefs(prefs, w);
    WriteProfile(profile, w);
    WriteProgress(progress, w);
}

void WriteSaveData(const SaveData& data, u8* image) {
    PutU32(image, SaveLayout::kVer, data.header.ver);
    PutU32(image, SaveLayout::kLastSaveDate, data.header.lastSaveDate);
    WritePlayerParts(data.prefs, data.profile, data.progress, image);
}

void ReadSaveData(const u8* image, SaveData* data) {
    Reader r(image, 0);
    data->header.ver = r.U32();
    data->header.lastSaveDate = r.U32();
    ReadPrefs(r, &data->prefs);
    ReadProfile(r, &data->profile);
    ReadProgress(r, &data->progress);
}

}  // namespace PlayerData
