#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleSdk/HBM.h"
#include "ConsoleSdk/OS.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Sound/IDevice.h"
#include "Core/Plat/Core/Wii/HomeButtonMenu.h"
#include "Core/Plat/Core/Wii/ResetPowerOff.h"
#include "Core/Plat/Input/Wii/Tests/InputFixture.h"
#include "Core/Plat/Memory/Wii/WiiMemory.h"

using namespace QZCore;
using namespace QZCore::Core;

namespace {

class FakeSound : public Sound::IDevice {
public:
    u32 GetDefaultSampleRate() const override { return 32000; }
    Sound::IBufferStatic* CreateBufferStatic(u32, u32, const s16*, u32, bool) override { return nullptr; }
    Sound::IBufferStream* CreateBufferStream(u32, u32, u32, u32, bool, int) override { return nullptr; }
    void DestroyBufferStatic(Sound::IBufferStatic*) override {}
    void DestroyBufferStream(Sound::IBufferStream*) override {}
    void SetMasterLevel(float dB) override { level = dB; }
    float GetMasterLevel() const override { return level; }
    void Pause() override { ++pauses; }
    void Unpause() override { --pauses; }
    float level = -6.0f;
    int pauses = 0;
};

class FakeDisplay : public IResetDisplay, public IHomeButtonMenuDisplay {
public:
    void DrawFadeOut(float progress) override { fades.push_back(progress); }
    void BlackOut() override { ++blackOuts; }
    bool IsWidescreen() const override { return widescreen; }
    float GetRefreshRate() const override { return refreshRate; }
    void PrepareMenuDraw(float width) override { menuWidth = width; }
    std::vector<float> fades;
    int blackOuts = 0;
    bool widescreen = false;
    float refreshRate = 59.94f;
    float menuWidth = 0;
};

class FakeFile : public File::IFile {
public:
    explicit FakeFile(std::string data) : data_(data) {}
    u64 GetLength() const override { return data_.size(); }
    u32 Read(void* buffer, u32 length, u64 position) const override {
        if (position >= data_.size()) return 0;
        u32 n = std::min<u32>(length, static_cast<u32>(data_.size() - position));
        std::memcpy(buffer, data_.data() + position, n);
        return n;
    }

private:
    std::string data_;
};

// Every file exists and holds its own name.
class FakeDisc : public File::IFileSystem {
public:
    void CheckErrors(Exceptions::ExceptionQueue&, Locale::ITranslator*) override {}
    bool FileExists(const std::string&) const override { return true; }
    bool DebugFileExists(const std::string&) const override { return true; }
    File::IFile* OpenFile(const std::string& path, bool) override {
        opened.push_back(path);
        return new FakeFile(path);
    }
    void CloseFile(File::IFile* file) override { delete file; }
    bool DirectoryExists(const std::string&) const override { return true; }
    void ReadDirectory(const std::string&, std::list<File::DirEntry>&) override {}
    File::IFileSystem* CreateMountedFileSystem(const std::string&) const override { return nullptr; }
    void DestroyMountedFileSystem(File::IFileSystem*) const override {}
    std::vector<std::string> opened;
};

}  // namespace

class ResetPowerOffTest : public InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        Host::HomeMenu::Reset();
        MakeDevices();
    }
    void TearDown() override {
        menu_.reset();
        InputFixture::TearDown();
    }
    // One frame of the loop: hardware, input, HOME Button Menu, reset handler. Returns how the program
    // left, or an empty record while it goes on.
    Host::LeaveRecord Frame(float dt = 1.0f / 60.0f) {
        try {
            RunTo(++frame_);
            if (menu_) menu_->Tick(dt, *resetPowerOff_, &sound_);
            resetPowerOff_->Tick(dt, menu_.get(), devices_.get(), display_, &sound_);
        } catch (const LeftProgram& left) {
            return left.record;
        }
        return Host::LeaveRecord();
    }
    Host::LeaveRecord FramesUntilLeft(int limit, int* frames = nullptr) {
        for (int i = 1; i <= limit; ++i) {
            Host::LeaveRecord r = Frame();
            if (!r.how.empty()) {
                if (frames) *frames = i;
                return r;
            }
        }
        return Host::LeaveRecord();
    }
    void MakeMenu(u8 language = 1) {
        menu_.reset(new HomeButtonMenu("HBM", language, *devices_, display_));
        menu_->Load(disc_, nullptr);
        menu_->Enable(0.0f);
    }

    FakeSound sound_;
    FakeDisplay display_;
    FakeDisc disc_;
    std::unique_ptr<HomeButtonMenu> menu_;
    int64_t frame_ = 0;
};

TEST_F(ResetPowerOffTest, FadeOverHalfASecondThenPauseThenLeave) {
    for (float dt : {1.0f / 60.0f, 1.0f / 20.0f, 0.1f}) {
        SCOPED_TRACE(dt);
        resetPowerOff_.reset();
        resetPowerOff_.reset(new ResetPowerOff(false, 0));
        sound_ = FakeSound();
        display_.fades.clear();
        Host::PressPowerButton();
        Host::PressResetButton();  // the first request wins
        EXPECT_EQ(RESET_POWEROFF, resetPowerOff_->GetScheduledReset());
        float accumulated = 0.0f;
        int expectedFadeFrames = 0;
        while (accumulated < 0.5f) {
            accumulated += dt;
            ++expectedFadeFrames;
        }
        int frames = 0;
        Host::LeaveRecord left;
        for (int i = 1; i <= 100 && left.how.empty(); ++i) {
            left = Frame(dt);
            frames = i;
            if (i < expectedFadeFrames) {
                float progress = std::min(1.0f, i * dt / 0.5f);
                EXPECT_NEAR(-6.0f + progress * (-42.0f), sound_.level, 1e-3) << i;
                EXPECT_EQ(0, sound_.pauses);
            } else if (i == expectedFadeFrames) {
                EXPECT_EQ(1, sound_.pauses);
                EXPECT_EQ(1u, devices_->GetMotorSuspendCount());
            }
        }
        EXPECT_EQ("power off", left.how);
        EXPECT_EQ(expectedFadeFrames + 1, frames);
        ASSERT_EQ(static_cast<size_t>(expectedFadeFrames), display_.fades.size());
        EXPECT_EQ(1.0f, display_.fades.back());
        devices_->ResumeMotors();
    }
}

TEST_F(ResetPowerOffTest, EveryRequestLeavesItsOwnWay) {
    struct Case {
        ResetType type;
        const char* how;
        u32 code;
    } cases[] = {
        {RESET_POWEROFF, "power off", 0},
        {RESET_RESTART, "restart", 7},
        {RESET_TO_WII_MENU, "menu", 0},
        {RESET_TO_DATA_MANAGER, "data management", 0},
        {RESET_TO_SETTING_CALENDAR, "setting", 1},
        {RESET_TO_SETTING_DISPLAY, "setting", 2},
        {RESET_TO_SETTING_SOUND, "setting", 3},
        {RESET_TO_SETTING_PARENTAL, "setting", 4},
        {RESET_TO_SETTING_INTERNET, "setting", 5},
        {RESET_TO_SETTING_WC24, "setting", 6},
        {RESET_TO_SETTING_UPDATE, "setting", 7},
        {RESET_TO_MOTIONPLUS_VIDEO, "execute", 0},
        {static_cast<ResetType>(13), "restart", 7},
    };
    for (const Case& c : cases) {
        resetPowerOff_.reset();
        resetPowerOff_.reset(new ResetPowerOff(true, 7));
        resetPowerOff_->SetDisplay(&display_);
        display_.blackOuts = 0;
        resetPowerOff_->ScheduleReset(c.type);
        Host::LeaveRecord r = FramesUntilLeft(40);
        EXPECT_EQ(c.how, r.how) << c.type;
        EXPECT_EQ(c.code, r.code) << c.type;
        EXPECT_EQ(1, display_.blackOuts);
        if (c.type == RESET_TO_MOTIONPLUS_VIDEO) {
            EXPECT_EQ(std::vector<std::string>({"7", "", "ASPECT_RATIO_AUTO"}), r.arguments);
        }
        while (devices_->GetMotorSuspendCount() > 0) devices_->ResumeMotors();
    }
    resetPowerOff_.reset(new ResetPowerOff(false, 0));
    ResetPowerOff::ResetToCalendar();
    EXPECT_EQ(RESET_TO_SETTING_CALENDAR, resetPowerOff_->GetScheduledReset());
}

TEST_F(ResetPowerOffTest, SavesInProgressGetAtMostFiveSeconds) {
    resetPowerOff_->Lock();
    int64_t start = Host::ClockTicks();
    try {
        resetPowerOff_->ImmediateReset(RESET_POWEROFF);
    } catch (const LeftProgram& left) {
        EXPECT_EQ("power off", left.record.how);
    }
    EXPECT_EQ(OSSecondsToTicks(5), Host::ClockTicks() - start);
    EXPECT_TRUE(resetPowerOff_->IsLeaving());  // no new write may start any more
    resetPowerOff_->Unlock();

    resetPowerOff_.reset(new ResetPowerOff(false, 0));
    resetPowerOff_->Lock();
    resetPowerOff_->Unlock();
    start = Host::ClockTicks();
    EXPECT_THROW(resetPowerOff_->ImmediateReset(RESET_RESTART), LeftProgram);
    EXPECT_EQ(0, Host::ClockTicks() - start);
    resetPowerOff_->Unlock();  // an unmatched unlock leaves the count at 0
    EXPECT_EQ(0u, resetPowerOff_->GetLockCount());
}

// True once `done` holds, false when 10 s of real time pass first. The waiting thread gives way on the
// console clock, so the other console threads' sleeps can end meanwhile.
template <typename Condition>
bool WaitUntil(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        OSYieldThread();
    }
    return true;
}

// A writer that asks for the reset lock on a thread of its own and then stays until it is deleted, so that
// its console thread can be watched: waiting shows only while it sleeps inside Lock. Delete it only once
// it has been granted the lock; one that never is stays with the program (and so must what it locks).
class Writer {
public:
    explicit Writer(ResetPowerOff& resetPowerOff)
        : thread_([this, &resetPowerOff] {
              thread = OSGetCurrentThread();
              resetPowerOff.Lock();
              granted = true;
              resetPowerOff.Unlock();
              while (!mayEnd) std::this_thread::yield();
          }) {}
    ~Writer() {
        mayEnd = true;
        thread_.join();
    }
    bool WaitingOrGranted() {
        return WaitUntil([this] {
            OSThread* t = thread;
            return granted || (t && OSGetThreadState(t) == OS_THREAD_STATE_WAITING);
        });
    }

    std::atomic<OSThread*> thread{nullptr};
    std::atomic<bool> granted{false};
    std::atomic<bool> mayEnd{false};

private:
    std::thread thread_;
};

TEST_F(ResetPowerOffTest, ResetWhileTheMenuIsOpenBlacksItOutAndAWaitingSaveGoesOn) {
    MakeMenu();
    Host::Controllers::Connect(0, false, false);
    Frame();
    Host::Controllers::SetButtons(0, WPAD_BUTTON_HOME);
    Frame();
    Frame();
    ASSERT_TRUE(menu_->IsActive());
    EXPECT_EQ(1, sound_.pauses);
    Host::PressResetButton();
    Writer* save = new Writer(*resetPowerOff_);
    // The save is inside Lock, refused for now, before the frame withdraws the request.
    EXPECT_TRUE(save->WaitingOrGranted()) << "the save never reached the lock";
    EXPECT_FALSE(save->granted);
    Frame();
    EXPECT_EQ(RESET_NONE, resetPowerOff_->GetScheduledReset());
    EXPECT_EQ(1, Host::HomeMenu::BlackOuts());
    // The withdrawn request lets the waiting save through; its polls sleep on the console clock, which
    // moves on while this thread yields.
    if (WaitUntil([save] { return save->granted.load(); })) {
        delete save;
    } else {
        ADD_FAILURE() << "the waiting save was never let through";
        resetPowerOff_.release();  // the writer waits in it for good: both stay
        return;
    }
    // The menu ends the program through its own reset after its blackout.
    int frames = 0;
    Host::LeaveRecord r = FramesUntilLeft(100, &frames);
    EXPECT_EQ("restart", r.how);
}

namespace {

// What the save hook of the test below sees when the program leaves.
Writer* gWaitingSave = nullptr;
const FakeDisplay* gHookDisplay = nullptr;
int gBlackOutsAtHook = -1;
std::atomic<bool> gHookLetTheSaveThrough{false};

void SaveHook() {
    gBlackOutsAtHook = gHookDisplay->blackOuts;
    gHookLetTheSaveThrough = WaitUntil([] { return gWaitingSave->granted.load(); });
}

}  // namespace

// The game's save hook runs as the program leaves, once the screen is black: while it runs a write goes ahead
// although POWER is pending, so the save that waits in Lock since the request is written before the end.
TEST_F(ResetPowerOffTest, TheSaveHookLetsTheGameWriteBeforeLeaving) {
    resetPowerOff_->SetDisplay(&display_);
    resetPowerOff_->SetSaveHook(&SaveHook);
    Host::PressPowerButton();
    Writer* save = new Writer(*resetPowerOff_);
    EXPECT_TRUE(save->WaitingOrGranted()) << "the save never reached the lock";
    EXPECT_FALSE(save->granted) << "no write while the request waits for the fade";
    gWaitingSave = save;
    gHookDisplay = &display_;
    Host::LeaveRecord r = FramesUntilLeft(100);
    EXPECT_EQ("power off", r.how);
    EXPECT_EQ(1, gBlackOutsAtHook);
    if (!gHookLetTheSaveThrough) {
        ADD_FAILURE() << "the waiting save was not let through while the hook ran";
        resetPowerOff_.release();  // the writer waits in it for good: both stay
        return;
    }
    delete save;
    EXPECT_TRUE(resetPowerOff_->IsLeaving());
    EXPECT_EQ(0u, resetPowerOff_->GetLockCount());
}

// Once the program has begun to leave, no new write to the storage starts: a lock asked for afterwards
// waits and is never granted. Such a writer ends only with the program, so this runs in a child process.
TEST_F(ResetPowerOffTest, ALockAskedForAfterLeavingIsNeverGranted) {
    // The child starts a thread of its own: it is started afresh rather than forked from this process.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            try {
                resetPowerOff_->ImmediateReset(RESET_POWEROFF);
            } catch (const LeftProgram&) {
            }
            Writer* late = new Writer(*resetPowerOff_);  // never ends: the child leaves without it
            late->WaitingOrGranted();
            std::_Exit(late->granted ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

namespace {

// What the save hook, the thread that only saves and the unsaved reports of the fatal-stop tests below saw.
std::atomic<int> gFatalSaves{0};
std::atomic<OSThread*> gFatalSaveThread{nullptr};
std::atomic<int> gUnsavedReports{0};
std::atomic<int> gGameReports{0};
ResetPowerOff* gFatalHandler = nullptr;

void FatalSaveHook() {
    ++gFatalSaves;
    gFatalSaveThread = OSGetCurrentThread();
    // The save writes: its lock is granted.
    gFatalHandler->Lock();
    gFatalHandler->Unlock();
}

void UnsavedReport() { ++gUnsavedReports; }
void GameUnsavedReport() { ++gGameReports; }

// The save hook raises a fatal error itself.
void FailingSaveHook() {
    ++gFatalSaves;
    gFatalHandler->SaveBeforeFatalStop();
}

// The thread that only saves, as the fatal path sees it: started once, ending at once or never; it notes the save
// hook's runs when it was started.
class FakeWriter : public SaveGame::IFatalSaveWriter {
public:
    explicit FakeWriter(bool ends = true) : ends_(ends) {}
    void Start() override {
        ++starts;
        hookRunsBefore = gFatalSaves.load();
        ended = ends_;
    }
    bool Ended() const override { return ended; }
    std::atomic<int> starts{0};
    std::atomic<int> hookRunsBefore{-1};
    std::atomic<bool> ended{false};

private:
    bool ends_;
};

// The counters cleared; the handler's save hook, writer and unsaved reports set.
void ArmFatalStop(ResetPowerOff& handler, void (*hook)(), SaveGame::IFatalSaveWriter* writer) {
    gFatalSaves = 0;
    gUnsavedReports = 0;
    gGameReports = 0;
    gFatalSaveThread = nullptr;
    gFatalHandler = &handler;
    handler.SetSaveHook(hook);
    handler.SetFatalWriter(writer);
    handler.SetUnsavedReport(&UnsavedReport);
    handler.SetGameUnsavedReport(&GameUnsavedReport);
}

// A console thread running `body`, which the console clock knows from its start as it knows the game's threads;
// Join waits for it on that clock.
class ConsoleThread {
public:
    explicit ConsoleThread(std::function<void()> body) : body_(std::move(body)), stack_(64 * 1024) {
        OSCreateThread(&thread_, &Entry, this, stack_.data() + stack_.size(), static_cast<uint32_t>(stack_.size()), 16, 0);
        OSResumeThread(&thread_);
    }
    ~ConsoleThread() { Join(); }
    void Join() {
        if (!joined_) OSJoinThread(&thread_, nullptr);
        joined_ = true;
    }

private:
    static void* Entry(void* self) {
        static_cast<ConsoleThread*>(self)->body_();
        return nullptr;
    }
    std::function<void()> body_;
    std::vector<u8> stack_;
    OSThread thread_;
    bool joined_ = false;
};

}  // namespace

// A fatal error on the main thread runs the game's save hook at once, on a black screen, then the thread that only
// saves, before the fatal screen; no new write starts afterwards, the unsaved reports say what is not stored, and
// a second fatal stop saves nothing again.
TEST_F(ResetPowerOffTest, AFatalErrorOnTheMainThreadSavesFirst) {
    FakeWriter writer;
    ArmFatalStop(*resetPowerOff_, &FatalSaveHook, &writer);
    resetPowerOff_->SetDisplay(&display_);
    testing::internal::CaptureStdout();
    const int64_t start = Host::ClockTicks();
    resetPowerOff_->SaveBeforeFatalStop();
    EXPECT_EQ(0, Host::ClockTicks() - start);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, gFatalSaves.load());
    EXPECT_EQ(OSGetCurrentThread(), gFatalSaveThread.load());
    EXPECT_EQ(1, display_.blackOuts);
    EXPECT_EQ(1, writer.starts.load());
    EXPECT_EQ(1, writer.hookRunsBefore.load());
    EXPECT_EQ(1, gUnsavedReports.load());
    EXPECT_EQ(1, gGameReports.load());
    EXPECT_TRUE(resetPowerOff_->IsLeaving());
    resetPowerOff_->SaveBeforeFatalStop();  // raised on the way to the fatal screen: straight on
    EXPECT_EQ(1, gFatalSaves.load());
    EXPECT_EQ(1, writer.starts.load());
}

// Raised with interrupts off (an alarm's handler), the fatal error can neither wait nor let a save run: it says so
// at once, and what is not on the storage.
TEST_F(ResetPowerOffTest, AFatalErrorWithInterruptsOffSaysTheSaveDidNotRun) {
    FakeWriter writer;
    ArmFatalStop(*resetPowerOff_, &FatalSaveHook, &writer);
    resetPowerOff_->Lock();  // a write in progress is not waited for either
    testing::internal::CaptureStdout();
    const int64_t start = Host::ClockTicks();
    const BOOL level = OSDisableInterrupts();
    resetPowerOff_->SaveBeforeFatalStop();
    OSRestoreInterrupts(level);
    EXPECT_EQ(0, Host::ClockTicks() - start);
    EXPECT_EQ("save: the game's last save did not run before the fatal error (raised with interrupts off)\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, gFatalSaves.load());
    EXPECT_EQ(0, writer.starts.load());
    EXPECT_EQ(1, gUnsavedReports.load());
    EXPECT_EQ(1, gGameReports.load());
    EXPECT_TRUE(resetPowerOff_->IsLeaving());
    resetPowerOff_->Unlock();
}

// A fatal error raised by the save before leaving goes on at once, says the save was cut short, and has the thread
// that only saves store what was kept.
TEST_F(ResetPowerOffTest, AFatalErrorInTheSaveBeforeLeavingCutsItShort) {
    FakeWriter writer;
    ArmFatalStop(*resetPowerOff_, &FailingSaveHook, &writer);
    testing::internal::CaptureStdout();
    EXPECT_THROW(resetPowerOff_->ImmediateReset(RESET_POWEROFF), LeftProgram);
    EXPECT_EQ("save: the save before leaving was cut short by a fatal error\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, gFatalSaves.load());
    EXPECT_EQ(1, writer.starts.load());
    EXPECT_EQ(1, gUnsavedReports.load());
}

// A fatal error on a thread that the main thread waits for (the main thread here waits for the failing thread to
// end): nothing of the main thread is waited for; the thread that only saves stores what was kept, at once, and
// the game's save hook, which would need the main thread, does not run.
TEST_F(ResetPowerOffTest, AFatalErrorOnAThreadTheMainThreadWaitsForStoresWhatWasKept) {
    FakeWriter writer;
    ArmFatalStop(*resetPowerOff_, &FatalSaveHook, &writer);
    int64_t waited = -1;
    testing::internal::CaptureStdout();
    ConsoleThread failing([&] {
        const int64_t start = Host::ClockTicks();
        resetPowerOff_->SaveBeforeFatalStop();
        waited = Host::ClockTicks() - start;
    });
    failing.Join();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, waited);
    EXPECT_EQ(1, writer.starts.load());
    EXPECT_EQ(0, gFatalSaves.load());
    EXPECT_EQ(1, gUnsavedReports.load());
    EXPECT_TRUE(resetPowerOff_->IsLeaving());
}

// The fatal path on its own, on the virtual console clock, with no other console thread to share it with.
class FatalStopTest : public ::testing::Test {
protected:
    void SetUp() override { Host::SetClockVirtual(true); }
};

// The fatal path's bounds, on a thread other than the main one: a write in progress on another thread gets 5 s of
// console time and, not over by then, keeps the thread that only saves from starting; that thread gets 5 s; a write
// the failing thread itself holds is not waited for. What did not end is said.
TEST_F(FatalStopTest, TheFatalPathsWritesAreBounded) {
    struct Case {
        const char* what;
        bool otherHoldsLock, failingHoldsLock, writerEnds;
        int seconds;  // console time the stop took
        int starts;
        const char* said;
    };
    const Case cases[] = {
        {"a write in progress that does not end", true, false, true, 5, 0,
         "save: what the game kept was not written before the fatal error (a write in progress did not end within 5 "
         "s)\n"},
        {"a writer that does not end", false, false, false, 5, 1,
         "save: what the game kept was not all written before the fatal error (5 s)\n"},
        {"the failing thread's own write", false, true, true, 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPowerOff handler(false, 0);
        FakeWriter writer(c.writerEnds);
        ArmFatalStop(handler, nullptr, &writer);
        std::atomic<bool> holding{false}, release{false};
        std::unique_ptr<ConsoleThread> holder;
        if (c.otherHoldsLock) {
            holder.reset(new ConsoleThread([&] {
                handler.Lock();
                holding = true;
                while (!release) OSSleepTicks(OSMillisecondsToTicks(10));
                handler.Unlock();
            }));
            while (!holding) OSSleepTicks(OSMillisecondsToTicks(1));
        }
        int64_t waited = -1;
        testing::internal::CaptureStdout();
        ConsoleThread failing([&] {
            if (c.failingHoldsLock) handler.Lock();
            const int64_t start = Host::ClockTicks();
            handler.SaveBeforeFatalStop();
            waited = Host::ClockTicks() - start;
        });
        failing.Join();
        EXPECT_EQ(c.said, testing::internal::GetCapturedStdout());
        EXPECT_GE(waited, OSSecondsToTicks(c.seconds));
        EXPECT_LT(waited, OSSecondsToTicks(c.seconds) + OSMillisecondsToTicks(100));
        EXPECT_EQ(c.starts, writer.starts.load());
        EXPECT_EQ(1, gUnsavedReports.load());
        release = true;
        holder.reset();
    }
}

TEST_F(ResetPowerOffTest, MenuOpensOnHomeAndClosesBackToTheGame) {
    MakeMenu();
    Script(
        "@+1 remote 1 connect\n"
        "@+3 hbm open\n"
        "@+20 hbm choose close\n"
        "@+20 remote 1 buttons HOME\n"
        "@+40 remote 1 buttons\n"
        "@+45 remote 1 buttons HOME\n");
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_FALSE(menu_->IsActive());  // the HOME press is on remote 0, which is not connected
    while (frame_ < 10) Frame();
    Host::Controllers::Connect(0, false, false);
    Frame();
    Frame();
    EXPECT_FALSE(menu_->IsActive());  // the press came before the remote did
    Host::Controllers::SetButtons(0, WPAD_BUTTON_HOME);
    Frame();
    Host::Controllers::SetButtons(0, 0);
    ASSERT_TRUE(menu_->IsActive());
    EXPECT_EQ(1, sound_.pauses);
    EXPECT_EQ(1u, devices_->GetMotorSuspendCount());
    while (frame_ < 19) Frame();
    EXPECT_GT(Host::HomeMenu::DrawCount(), 4);
    EXPECT_EQ(608.0f, display_.menuWidth);
    EXPECT_EQ(0u, Host::HomeMenu::LastDeviceType(0));
    EXPECT_EQ(WPAD_DEV_NOT_FOUND, static_cast<int>(Host::HomeMenu::LastDeviceType(2)));
    Frame();
    EXPECT_FALSE(menu_->IsActive());
    EXPECT_EQ(0, sound_.pauses);
    EXPECT_EQ(0u, devices_->GetMotorSuspendCount());
    // HOME held on remote 1 while closing: the menu stays closed until it is released and pressed again.
    while (frame_ < 45) Frame();
    EXPECT_FALSE(menu_->IsActive());
    Frame();  // the samples after the press arrive with the next frame
    EXPECT_TRUE(menu_->IsActive());
}

// The menu's memory comes from the game's policies: the layout archive as graphics memory (never the
// small-block pool), the other files and the work memory as normal memory, the sound memory as sound memory
// aligned to 32; the files are read whole through the loader.
TEST_F(ResetPowerOffTest, MenuMemoryComesFromItsPolicies) {
    // The heaps are up before the menu, as in the game, so global new would take from them too.
    Memory::WiiMemory::EnsureInitialised();
    Memory::IAllocator* pool = Memory::WiiMemory::GetPool();
    Memory::IAllocator* mem2 = Memory::WiiMemory::GetMEM2Heap();
    ASSERT_NE(nullptr, pool);
    ASSERT_NE(nullptr, mem2);
    MakeMenu();
    Script("@+1 remote 0 connect\n@+3 hbm open\n");
    while (!menu_->IsActive() && frame_ < 20) Frame();
    ASSERT_TRUE(menu_->IsActive());
    const HBMDataInfo info = Host::HomeMenu::LastDataInfo();
    EXPECT_EQ(mem2, Memory::Policy::FindOwner(info.layoutBuf));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(info.layoutBuf) % 32);
    EXPECT_EQ(0, std::memcmp(info.layoutBuf, "HBM/homeBtn_ENG.arc", 19));
    EXPECT_EQ(pool, Memory::Policy::FindOwner(info.msgBuf));
    EXPECT_EQ(0, std::memcmp(info.msgBuf, "HBM/home.csv", 12));
    EXPECT_EQ(pool, Memory::Policy::FindOwner(info.configBuf));
    EXPECT_EQ(std::strlen("HBM/config.txt"), info.configBufSize);
    EXPECT_EQ(mem2, Memory::Policy::FindOwner(info.mem));
    void* sound = Host::HomeMenu::LastSoundMemory();
    EXPECT_EQ(mem2, Memory::Policy::FindOwner(sound));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(sound) % 32);
    Host::HomeMenu::Choose(HBM_SELECT_HOMEBTN);
    Frame();
    EXPECT_FALSE(menu_->IsActive());
}

TEST_F(ResetPowerOffTest, MenuChoicesLeave) {
    struct Case {
        const char* choice;
        const char* how;
    } cases[] = {{"menu", "menu"}, {"reset", "restart"}};
    for (const Case& c : cases) {
        Host::HomeMenu::Reset();
        resetPowerOff_.reset(new ResetPowerOff(false, 3));
        MakeMenu();
        Host::Controllers::Connect(0, false, false);
        Host::Controllers::SetButtons(0, WPAD_BUTTON_HOME);
        Frame();
        Frame();
        Host::Controllers::SetButtons(0, 0);
        ASSERT_TRUE(menu_->IsActive());
        Host::HomeMenu::Choose(std::string(c.choice) == "menu" ? HBM_SELECT_BTN1 : HBM_SELECT_BTN2);
        EXPECT_EQ(c.how, FramesUntilLeft(3).how);
        Host::Controllers::Disconnect(0);
        menu_.reset();
    }
}

TEST_F(ResetPowerOffTest, MenuWaitsForItsDelayAndItsFiles) {
    display_.refreshRate = 50.0f;
    display_.widescreen = true;
    menu_.reset(new HomeButtonMenu("HBM", 12, *devices_, display_));
    Host::Controllers::Connect(0, false, false);
    Host::Controllers::SetButtons(0, WPAD_BUTTON_HOME);
    menu_->Enable(2.0f);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(menu_->IsActive());  // nothing loaded yet
    menu_->Load(disc_, nullptr);
    EXPECT_EQ(std::vector<std::string>({"HBM/homeBtn_ENG.arc", "HBM/SpeakerSe.arc", "HBM/home.csv",
                                        "HBM/home_nosave.csv", "HBM/config.txt", "HBM/HomeButtonSe.arc"}),
              disc_.opened);
    for (int i = 5; i < 99; ++i) Frame();
    EXPECT_FALSE(menu_->IsActive());
    Frame();  // the 100th tick after Enable
    ASSERT_TRUE(menu_->IsActive());
    EXPECT_EQ(1, Host::HomeMenu::LastRegion());
    EXPECT_NEAR(59.94006f / 50.0f, Host::HomeMenu::LastFrameDelta(), 1e-6);
    EXPECT_NEAR(1.3684211f, Host::HomeMenu::LastAdjust().x, 1e-6);
    Frame();
    EXPECT_EQ(832.0f, display_.menuWidth);
}
