#pragma once
// Fakes for the player data tests: an in-memory save service that behaves as the console's does (defaults
// when nothing valid is stored, the caller's check on load and before every write) and a settable clock.
#include <cstring>
#include <vector>

#include "App/PlayerData/PlayerDataServices.h"
#include "App/PlayerData/SaveData.h"
#include "Core/CrossPlat/SaveGame/ISaveGame.h"
#include "Core/CrossPlat/Thread/Tests/ManualQueue.h"
#include "Core/CrossPlat/Timer/DateTime.h"
#include "Core/CrossPlat/Timer/ITimer.h"

namespace TestSupport {

class FakeTimer : public QZCore::Timer::ITimer {
public:
    s64 GetLocalTime() const override { return now; }
    void Sleep(double) const override {}
    QZCore::Timer::IStopwatch* CreateStopwatch() const override { return nullptr; }
    void DestroyStopwatch(QZCore::Timer::IStopwatch*) const override {}
    s64 now = QZCore::Timer::DateTime::DateTimeToTicks(2026, 5, 14, 15, 30, 0);
};

// Day number of the fake clock's date.
inline u32 FakeToday(const FakeTimer& t) {
    return static_cast<u32>(QZCore::Timer::DateTime::DaysBetween(QZCore::Timer::DateTime(t.now),
                                                                 QZCore::Timer::DateTime(1900, 0, 0, 0, 0, 0)));
}

class FakeSaveGame : public QZCore::SaveGame::ISaveGame {
public:
    void Load(const void* defaultData, u32 dataSize, IntegrityCheck check, QZCore::Exceptions::ExceptionQueue&,
              QZCore::Locale::ITranslator*) override {
        ++loads;
        check_ = check;
        data.assign(static_cast<const u8*>(defaultData), static_cast<const u8*>(defaultData) + dataSize);
        if (!stored.empty()) {
            std::vector<u8> copy = stored;
            if (check(copy.data(), static_cast<u32>(copy.size()))) {
                data = copy;
                return;
            }
        }
        needsFlush = true;
    }
    void Read(void* buffer, u32 size, u32 offset) const override { std::memcpy(buffer, data.data() + offset, size); }
    void Write(const void* buffer, u32 size, u32 offset) override {
        if (std::memcmp(data.data() + offset, buffer, size) != 0) {
            std::memcpy(data.data() + offset, buffer, size);
            needsFlush = true;
        }
    }
    void Flush(QZCore::Exceptions::ExceptionQueue&, QZCore::Locale::ITranslator*, bool) override {
        ++flushes;
        if (needsFlush && !disabled && check_(data.data(), static_cast<u32>(data.size()))) {
            stored = data;
            needsFlush = false;
        }
    }
    bool SavingDisabled() override { return disabled; }
    bool NeedsFlush() override { return needsFlush; }

    std::vector<u8> stored;  // what storage holds; empty when nothing is stored
    std::vector<u8> data;
    bool needsFlush = false;
    bool disabled = false;
    int loads = 0;
    int flushes = 0;

private:
    IntegrityCheck check_ = nullptr;
};

// A stored record for a named player, last saved on the given day.
inline std::vector<u8> MakeRecord(u32 lastSaveDate, const char* name, u32 creationDate) {
    PlayerData::SaveData d;
    std::memset(&d, 0, sizeof(d));
    d.header.ver = PlayerData::kSaveVersion;
    d.header.lastSaveDate = lastSaveDate;
    d.prefs = PlayerData::defaultPrefs;
    d.profile = PlayerData::defaultProfile;
    std::strncpy(d.profile.userName, name, sizeof(d.profile.userName) - 1);
    d.profile.creationDate = creationDate;
    std::vector<u8> image(PlayerData::kSaveDataSize, 0);
    PlayerData::WriteSaveData(d, image.data());
    return image;
}

}  // namespace TestSupport
