/*
 * Checks how a save record becomes a byte image and back, and how such an image is vetted before
 * it is used. The tests read and poke bytes at fixed offsets, so they pin the storage layout:
 * moving a field in the image makes them fail. IntegrityCheck is exercised as a repairing check,
 * which refuses an image for its size or version but corrects bad field values inside the buffer
 * it is given. The volume steps and the number texts are covered on their own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "App/PlayerData/PlayerData.h"
#include "App/PlayerData/SaveData.h"

using namespace PlayerData;

TEST(SaveDataTest, RecordIsWrittenBigEndianFieldByField) {
    SaveData d;
    // Gives the fields that are not set below a known value of zero.
    std::memset(&d, 0, sizeof(d));
    d.header.ver = kSaveVersion;
    d.header.lastSaveDate = 0x01020304;
    d.prefs = defaultPrefs;
    std::strcpy(d.profile.userName, "Ana");
    d.profile.creationDate = 0xA0B0C0D0;
    d.profile.userWeight = 1.0f;
    d.progress.achievementsAwarded[39] = true;
    d.progress.trackedTrackItems[0] = -2;
    d.progress.tracksComplete[29] = true;
    d.progress.Reserved[7] = 0x11223344;

    // The 0xEE fill exposes bytes the writer skips: the subtitles byte at 20 must come out as 0,
    // not as the fill.
    std::vector<u8> image(kSaveDataSize, 0xEE);
    WriteSaveData(d, image.data());
    const u8 header[] = {0x11, 0x02, 0x21, 0x01, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(0, std::memcmp(header, image.data(), 8));
    EXPECT_EQ(4u, GetU32(image.data(), 8));    // voices
    EXPECT_EQ(3u, GetU32(image.data(), 12));   // effects
    EXPECT_EQ(1u, GetU32(image.data(), 16));   // music
    EXPECT_EQ(0, image[20]);                   // subtitles
    EXPECT_EQ(1, image[21]);                   // dance bar
    EXPECT_EQ(50u, GetU32(image.data(), 24));  // brightness
    EXPECT_EQ(8, image[37]);                   // last player icon
    EXPECT_EQ('A', image[72]);
    EXPECT_EQ(0xA0B0C0D0u, GetU32(image.data(), 104));
    EXPECT_EQ(0x3F800000u, GetU32(image.data(), 112));  // weight 1.0
    // Each flag takes one byte, so award 39 lands on 187 and the tracked items follow directly at
    // 188.
    EXPECT_EQ(1, image[148 + 39]);
    EXPECT_EQ(0xFFFFFFFEu, GetU32(image.data(), 188));
    EXPECT_EQ(1, image[838 + 29]);
    EXPECT_EQ(0x11223344u, GetU32(image.data(), 896));

    SaveData back;
    ReadSaveData(image.data(), &back);
    EXPECT_EQ(d.header.lastSaveDate, back.header.lastSaveDate);
    EXPECT_STREQ("Ana", back.profile.userName);
    EXPECT_FLOAT_EQ(1.0f, back.profile.userWeight);
    EXPECT_TRUE(back.progress.achievementsAwarded[39]);
    EXPECT_EQ(-2, back.progress.trackedTrackItems[0]);
    EXPECT_TRUE(back.progress.tracksComplete[29]);
    EXPECT_EQ(0u, std::memcmp(back.prefs.playerIcons, defaultPrefs.playerIcons, kPlayerSlots));
}

TEST(SaveDataTest, UnterminatedNameIsTerminatedOnReading) {
    std::vector<u8> image(kSaveDataSize, 0);
    // The 31 characters cover offsets 72 to 102 with no zero among them; reading must put the
    // terminator over the last one, which leaves 30.
    std::memset(image.data() + 72, 'x', 31);
    SaveData d;
    ReadSaveData(image.data(), &d);
    EXPECT_EQ(30u, std::strlen(d.profile.userName));
}

TEST(SaveDataTest, VolumeStepsToAttenuation) {
    // Step 0 is silence, not -10; from step 1 on the value is the step minus 10, so step 4 gives
    // -6.
    const float expected[] = {-96, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0};
    for (u32 i = 0; i < VOLUME_TOTAL; ++i) {
        EXPECT_EQ(expected[i], VolumeIdToAttenuation(i)) << i;
    }
    EXPECT_EQ(-96.0f, VolumeIdToAttenuation(11));  // out of range: silence, never past the table
    EXPECT_EQ(-96.0f, VolumeIdToAttenuation(0xFFFFFFFF));
}

TEST(IntegrityCheckTest, RefusesOnlyWrongSizeOrVersion) {
    std::vector<u8> image(kSaveDataSize, 0);
    PutU32(image.data(), 0, kSaveVersion);
    // The leading :: is needed because the using directive makes a bare PlayerData mean both the
    // namespace and the class.
    EXPECT_TRUE(::PlayerData::PlayerData::IntegrityCheck(image.data(), kSaveDataSize));
    EXPECT_FALSE(::PlayerData::PlayerData::IntegrityCheck(image.data(), kSaveDataSize - 1));
    EXPECT_FALSE(::PlayerData::PlayerData::IntegrityCheck(image.data(), kSaveDataSize + 1));
    PutU32(image.data(), 0, kSaveVersion + 1);
    EXPECT_FALSE(::PlayerData::PlayerData::IntegrityCheck(image.data(), kSaveDataSize));
}

TEST(IntegrityCheckTest, CorrectsOutOfRangeFieldsInPlaceAndAccepts) {
    std::vector<u8> image(kSaveDataSize, 0);
    PutU32(image.data(), 0, kSaveVersion);
    PutU32(image.data(), 4, 100);             // last save
    // Volume steps run from 0 to 10, so 11 is the first bad value. A bad volume falls back to its
    // default, here 4, 3 and 1, not to the nearest valid step.
    PutU32(image.data(), 8, 11);              // voices
    PutU32(image.data(), 12, 200);            // effects
    PutU32(image.data(), 16, 11);             // music
    image[28] = 4;                            // vanity mode
    // A bad icon is replaced by the number of its own slot: slot 2 gets icon 2 and slot 5 gets
    // icon 5.
    image[29 + 2] = 9;                        // icon of slot 2
    image[29 + 5] = 255;                      // icon of slot 5
    std::memset(image.data() + 72, 'n', 31);  // name without terminator
    PutU32(image.data(), 104, 101);           // created after the last save
    const std::vector<u8> before = image;

    EXPECT_TRUE(::PlayerData::PlayerData::IntegrityCheck(image.data(), kSaveDataSize));
    EXPECT_EQ(4u, GetU32(image.data(), 8));
    EXPECT_EQ(3u, GetU32(image.data(), 12));
    EXPECT_EQ(1u, GetU32(image.data(), 16));
    EXPECT_EQ(0, image[28]);
    EXPECT_EQ(2, image[29 + 2]);
    EXPECT_EQ(5, image[29 + 5]);
    EXPECT_EQ(0, image[72 + 30]);
    EXPECT_EQ(0u, GetU32(image.data(), 104));
    // Nothing else moved.
    EXPECT_EQ(0, std::memcmp(before.data() + 148, image.data() + 148, kSaveDataSize - 148));
}

TEST(FormatNumberTextTest, UiTextIsNeverAPrintfFormat) {
    // Only the first %d or %i takes the number and %% shrinks to one %; other specifiers and a
    // lone % stay as plain text.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Guest %d", "Guest 3"}, {"Invité %i", "Invité 3"},  {"%s %n %d %d", "%s %n 3 %d"},
        {"100%% %d", "100% 3"},  {"no number", "no number"}, {"trailing %", "trailing %"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, FormatNumberText(c.text, 3)) << c.text;
    }
}
