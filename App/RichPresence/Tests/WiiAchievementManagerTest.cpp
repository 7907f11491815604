#include <gtest/gtest.h>

#include <thread>

#include "App/RichPresence/WiiAchievementManager.h"

namespace {

// Awards arrive on the award service's thread and are shown on the main thread, oldest first, one a frame.
TEST(WiiAchievementManagerTest, AwardsFromAnotherThreadAreShownInOrderOneAFrame) {
    RichPresence::WiiAchievementManager notifications;
    std::thread service([&notifications] {
        notifications.DisplayTrophy("first_dance", 3);
        notifications.DisplayTrophy("perfect", 7);
    });
    service.join();
    EXPECT_EQ(2u, notifications.GetWaitingCount());
    testing::internal::CaptureStdout();
    notifications.Update(1.0f / 60);
    EXPECT_EQ("award: first_dance (3)\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(1u, notifications.GetWaitingCount());
    testing::internal::CaptureStdout();
    notifications.Update(1.0f / 60);
    notifications.Update(1.0f / 60);
    EXPECT_EQ("award: perfect (7)\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0u, notifications.GetWaitingCount());
    EXPECT_EQ(3u, notifications.GetUpdateCount());
}

}  // namespace
