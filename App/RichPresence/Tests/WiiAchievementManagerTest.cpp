/*
 * Exercises the award queue from DisplayTrophy through Update to the display callbacks. One fake
 * replaces both callbacks and records what was shown; another stands in for the screen manager, so
 * that the real visibility question is tested too. The tests advance the queue by calling Update
 * as a frame would and by clearing the visible flag as if a notification had gone. The last one
 * feeds the queue from a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "App/Flow/Tests/FlowFakes.h"
#include "App/RichPresence/WiiAchievementManager.h"

namespace {

// The overlay as the notifications see it: which awards were shown, and whether one is on screen.
class NoticeBoard {
public:
    // Both callbacks capture this object, so the board must outlive the manager that uses them and
    // stay at the same address.
    RichPresence::AwardNotices Notices() {
        RichPresence::AwardNotices notices;
        notices.isVisible = [this] { return visible; };
        notices.show = [this](const std::string& text, u32 number) {
            shown.emplace_back(text, number);
            // Stays set until the test clears it, which makes every later Update hold the next
            // award back.
            visible = true;
        };
        return notices;
    }
    bool visible = false;
    std::vector<std::pair<std::string, u32>> shown;
};

TEST(WiiAchievementManagerTest, AwardsAreShownInOrderEachAfterTheOneBeforeHasGone) {
    NoticeBoard overlay;
    RichPresence::WiiAchievementManager notifications(overlay.Notices());
    notifications.Update(1.0f / 60);  // nothing waiting
    EXPECT_TRUE(overlay.shown.empty());
    notifications.DisplayTrophy("50_per_cent", 0);
    notifications.DisplayTrophy("Served", 27);
    notifications.DisplayTrophy("poke_her_face", 34);
    notifications.Update(1.0f / 60);
    ASSERT_EQ(1u, overlay.shown.size());
    EXPECT_EQ("<ACHIEVEMENT.N_50_PER_CENT>", overlay.shown[0].first);
    EXPECT_EQ(0u, overlay.shown[0].second);
    // Held while the notification is on screen, however many frames pass.
    for (int frame = 0; frame < 5; ++frame) notifications.Update(1.0f / 60);
    EXPECT_EQ(1u, overlay.shown.size());
    // An award leaves the queue when it is shown, not when it disappears from the screen, so two
    // of the three remain.
    EXPECT_EQ(2u, notifications.GetWaitingCount());
    overlay.visible = false;
    notifications.Update(1.0f / 60);
    // This second call shows nothing, because showing the award in the call before made the
    // overlay visible again.
    notifications.Update(1.0f / 60);
    ASSERT_EQ(2u, overlay.shown.size());
    EXPECT_EQ(std::make_pair(std::string("<ACHIEVEMENT.N_SERVED>"), 27u), overlay.shown[1]);
    overlay.visible = false;
    notifications.Update(1.0f / 60);
    ASSERT_EQ(3u, overlay.shown.size());
    EXPECT_EQ(std::make_pair(std::string("<ACHIEVEMENT.N_POKE_HER_FACE>"), 34u), overlay.shown[2]);
    EXPECT_EQ(0u, notifications.GetWaitingCount());
}

TEST(WiiAchievementManagerTest, NotificationTextIsTheUpperCaseKeyCutAt254Characters) {
    struct Row {
        std::string name;
        std::string text;
    };
    // The prefix takes 15 characters, so of the 300 letters in the last row 239 fit within 254 and
    // the closing bracket is lost.
    const Row rows[] = {
        {"50_per_cent", "<ACHIEVEMENT.N_50_PER_CENT>"},
        {"a_Sharp", "<ACHIEVEMENT.N_A_SHARP>"},
        {"caf\xc3\xa9", "<ACHIEVEMENT.N_CAF\xc3\xa9>"},  // bytes above 127 stay
        {"", "<ACHIEVEMENT.N_>"},
        {"%s%n", "<ACHIEVEMENT.N_%S%N>"},  // a name is never a format
        {std::string(300, 'x'), ("<ACHIEVEMENT.N_" + std::string(300, 'X')).substr(0, 254)},
    };
    for (const Row& row : rows) EXPECT_EQ(row.text, RichPresence::WiiAchievementManager::NotificationText(row.name));
}

// The screen manager is asked about the award notification only: another kind on screen holds nothing back.
class OverlayScreens : public TestSupport::FakeFlashManager {
public:
    explicit OverlayScreens(TestSupport::CallLog& log) : FakeFlashManager(log) {}
    bool IsNotificationVisible(FlashMovies::FlashNotificationTypes type, u32 parameter) override {
        // Records each distinct question, so the test can prove which type and parameter were
        // asked for.
        asked.insert(std::make_pair(static_cast<u32>(type), parameter));
        return visible.count(static_cast<u32>(type)) != 0;
    }
    std::set<u32> visible;
    std::set<std::pair<u32, u32>> asked;
};

TEST(WiiAchievementManagerTest, OnlyAVisibleAwardNotificationHoldsTheNextBack) {
    TestSupport::CallLog log;
    OverlayScreens screens(log);
    RichPresence::AwardNotices notices = RichPresence::AwardNotices::FromScreenManager([&screens] { return &screens; });
    std::vector<std::string> shown;
    // Replaces only the showing side; isVisible still goes through the screen manager.
    notices.show = [&shown](const std::string& text, u32) { shown.push_back(text); };
    RichPresence::WiiAchievementManager notifications(notices);
    notifications.DisplayTrophy("served", 27);
    notifications.DisplayTrophy("smooth", 29);
    screens.visible = {0, 2, 7};  // loading, subtitle, battery
    notifications.Update(1.0f / 60);
    EXPECT_EQ(std::vector<std::string>{"<ACHIEVEMENT.N_SERVED>"}, shown);
    // Type 5 is the one the manager asks about, so the second award now has to wait.
    screens.visible.insert(5);
    notifications.Update(1.0f / 60);
    EXPECT_EQ(1u, shown.size());
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ((std::set<std::pair<u32, u32>>{{5, 0}}), screens.asked);
    // No screen manager: nothing is on screen.
    RichPresence::WiiAchievementManager alone(
        RichPresence::AwardNotices::FromScreenManager([]() -> FlashMovies::FlashManager* { return nullptr; }));
    // Without a screen manager the award still leaves the queue and its line is still printed.
    alone.DisplayTrophy("served", 27);
    testing::internal::CaptureStdout();
    alone.Update(1.0f / 60);
    EXPECT_EQ("award: notification <ACHIEVEMENT.N_SERVED> (27)\n", testing::internal::GetCapturedStdout());
}

// The award service calls from its own thread while the main thread shows; ThreadSanitizer watches the queue.
TEST(WiiAchievementManagerTest, AwardsFromTheServiceThreadWhileTheMainThreadShows) {
    NoticeBoard overlay;
    RichPresence::WiiAchievementManager notifications(overlay.Notices());
    const u32 kAwards = 200;
    std::atomic<bool> done{false};
    // The thread uses the locals by reference, so it must be joined before they go out of scope.
    std::thread service([&] {
        for (u32 i = 0; i < kAwards; ++i) notifications.DisplayTrophy("award_" + std::to_string(i), i);
        done = true;
    });
    // The flag has to be read before the count. It is set after the last award is queued, so once
    // it reads true the count covers every award; in the other order an award queued between the
    // two reads could be left unshown.
    while (!done || notifications.GetWaitingCount() > 0) {
        overlay.visible = false;
        notifications.Update(1.0f / 60);
    }
    service.join();
    ASSERT_EQ(kAwards, overlay.shown.size());
    // Matching numbers prove that no award was lost, repeated or reordered.
    for (u32 i = 0; i < kAwards; ++i) EXPECT_EQ(i, overlay.shown[i].second);
}

}  // namespace
