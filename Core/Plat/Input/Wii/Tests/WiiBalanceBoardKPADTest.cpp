#include <gtest/gtest.h>

#include "Core/Plat/Input/Wii/Tests/InputFixture.h"

using namespace QZCore;
using namespace QZCore::Input;

class WiiBalanceBoardTest : public InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        MakeDevices(WiiInputDevices::MPLUS_SUPPORTED, true);
        Host::Controllers::ConnectBoard();
        RunTo(1);
        board_ = devices_->GetBoard();
        ASSERT_NE(nullptr, devices_->GetBalanceBoard());
    }
    // Frames count from the board's connection.
    void Frames(int n) { RunTo(frame_ += n); }
    void Calibrated() {
        Frames(30);
        ASSERT_TRUE(board_->IsCalibrated());
    }

    WiiBalanceBoardKPAD* board_ = nullptr;
    int64_t frame_ = 1;
};

TEST_F(WiiBalanceBoardTest, CalibratesAfterThirtyGoodFrames) {
    EXPECT_EQ(1, Host::Controllers::BoardZeroResets());  // connecting calibrates
    board_->Calibrate();
    EXPECT_EQ(2, Host::Controllers::BoardZeroResets());
    Frames(29);
    EXPECT_FALSE(board_->IsCalibrated());
    float w;
    Math::Vector2<float> c;
    EXPECT_EQ(IBalanceBoard::NOT_CALIBRATED, board_->GetApproxWeightAndCoB(&w, &c));
    Frames(1);
    EXPECT_TRUE(board_->IsCalibrated());
    // An error of -2 restarts the count, -3 calibrates again.
    Host::Controllers::SetBoardError(-2);
    Frames(1);
    EXPECT_FALSE(board_->IsCalibrated());
    Host::Controllers::SetBoardError(-3);
    Frames(1);
    EXPECT_EQ(3, Host::Controllers::BoardZeroResets());
}

TEST_F(WiiBalanceBoardTest, FourBatteryWarningsMakeItLowUntilCalibrated) {
    Calibrated();
    Host::Controllers::SetBoardError(-1);
    Frames(1);
    Host::Controllers::SetBoardError(0);
    Frames(1);
    Host::Controllers::SetBoardError(-1);
    Frames(3);
    EXPECT_TRUE(board_->IsBatteryLow());
    float w;
    Math::Vector2<float> c;
    EXPECT_EQ(IBalanceBoard::LOW_BATTERY, board_->GetApproxWeightAndCoB(&w, &c));
    EXPECT_EQ(IBalanceBoard::LOW_BATTERY, board_->GetAccurateWeight(&w));
    Host::Controllers::SetBoardError(0);
    board_->Calibrate();
    Frames(30);
    EXPECT_FALSE(board_->IsBatteryLow());
}

TEST_F(WiiBalanceBoardTest, CentreOfBalance) {
    Calibrated();
    struct Case {
        double fr, br, fl, bl;
        float weight, x, y;
    } cases[] = {
        {10, 10, 10, 10, 40, 0, 0},
        {20, 20, 0, 0, 40, 1, 0},
        {0, 30, 0, 10, 40, 0.5f, 1},
        {0.5, 0.5, 0.5, 0.5, 0, 0, 0},
        {0.5, 0.5, 0.5, 0.51, 2.01f, -0.004975f, 0.004975f},
    };
    for (const Case& k : cases) {
        Host::Controllers::SetBoardWeights(k.fr, k.br, k.fl, k.bl);
        Frames(1);
        float w = -1;
        Math::Vector2<float> c(9, 9);
        ASSERT_EQ(IBalanceBoard::OK, board_->GetApproxWeightAndCoB(&w, &c));
        EXPECT_NEAR(k.weight, w, 1e-4) << k.fr << " " << k.br << " " << k.fl << " " << k.bl;
        EXPECT_NEAR(k.x, c.x, 1e-4);
        EXPECT_NEAR(k.y, c.y, 1e-4);
    }
}

TEST_F(WiiBalanceBoardTest, NobodyOnTheBoardTimesOutAfterTenSeconds) {
    Calibrated();
    float w;
    EXPECT_EQ(IBalanceBoard::NO_LOAD, board_->GetAccurateWeight(&w));
    Frames(590);  // 9.85 s
    EXPECT_EQ(IBalanceBoard::NO_LOAD, board_->GetAccurateWeight(&w));
    Frames(15);
    EXPECT_EQ(IBalanceBoard::TIMEOUT, board_->GetAccurateWeight(&w));
}

TEST_F(WiiBalanceBoardTest, AnAcceptedWeightOutlivesTheWindow) {
    Calibrated();
    Host::Controllers::SetBoardWeights(18.0, 19.0, 20.0, 21.0);
    Frames(60);
    float w = 0;
    EXPECT_EQ(IBalanceBoard::NOT_ENOUGH_SAMPLES, board_->GetAccurateWeight(&w));
    Frames(120);  // 3 s on the board; the 120-sample averages have settled on the load
    ASSERT_EQ(IBalanceBoard::OK, board_->GetAccurateWeight(&w));
    EXPECT_NEAR(78.0f, w, 1e-3);
    Frames(240);  // the window closed 5 s after stepping on; the accepted weight stays the answer
    EXPECT_EQ(IBalanceBoard::OK, board_->GetAccurateWeight(&w));
    EXPECT_NEAR(78.0f, w, 1e-3);
    // A new calibration forgets it: the player is still on the board, so the measurement starts again.
    board_->Calibrate();
    Calibrated();
    Frames(10);
    EXPECT_EQ(IBalanceBoard::NOT_ENOUGH_SAMPLES, board_->GetAccurateWeight(&w));
}

TEST_F(WiiBalanceBoardTest, AnUnsettledLoadTimesOutFiveSecondsAfterSteppingOn) {
    Calibrated();
    // A load that keeps rising never settles enough to be accepted. The player counts as on the board from
    // the sixth loaded frame (more than 0.1 s).
    int i = 0;
    auto frame = [this, &i]() {
        double corner = 20.0 + 0.01 * i++;
        Host::Controllers::SetBoardWeights(corner, corner, corner, corner);
        Frames(1);
    };
    while (i < 5 + 290) frame();  // 4.8 s after stepping on
    float w;
    EXPECT_EQ(IBalanceBoard::NOT_ENOUGH_SAMPLES, board_->GetAccurateWeight(&w));
    while (i < 5 + 310) frame();  // 5.2 s: long before the 10 s an empty board waits
    EXPECT_EQ(IBalanceBoard::TIMEOUT, board_->GetAccurateWeight(&w));
}

TEST_F(WiiBalanceBoardTest, SteppingOnNeedsMoreThanTwoKilogramsForMoreThanATenthOfASecond) {
    Calibrated();
    float w;
    Host::Controllers::SetBoardWeights(0.5, 0.5, 0.5, 0.5);  // 2.0 kg exactly is no load
    Frames(60);
    EXPECT_EQ(IBalanceBoard::NO_LOAD, board_->GetAccurateWeight(&w));
    Host::Controllers::SetBoardWeights(20.0, 20.0, 20.0, 20.0);  // a touch of four frames, about 0.07 s
    Frames(4);
    Host::Controllers::SetBoardWeights(0.0, 0.0, 0.0, 0.0);
    Frames(1);
    EXPECT_EQ(IBalanceBoard::NO_LOAD, board_->GetAccurateWeight(&w));
    Host::Controllers::SetBoardWeights(0.5, 0.5, 0.5, 0.51);  // 2.01 kg, held for 0.2 s
    Frames(12);
    EXPECT_EQ(IBalanceBoard::NOT_ENOUGH_SAMPLES, board_->GetAccurateWeight(&w));
}

TEST_F(WiiBalanceBoardTest, AFailedCorrectionLeavesTheEstimatesAsTheyWere) {
    Calibrated();
    Host::Controllers::SetBoardCorrectionFails(true);
    Host::Controllers::SetBoardWeights(18.0, 19.0, 20.0, 21.0);
    Frames(180);  // 3 s on the board with a settled load, but no estimate to accept
    float w = 0;
    EXPECT_EQ(IBalanceBoard::NOT_ENOUGH_SAMPLES, board_->GetAccurateWeight(&w));
    Host::Controllers::SetBoardCorrectionFails(false);
    Frames(1);  // the first estimate is compared with none before it
    EXPECT_EQ(IBalanceBoard::NOT_ENOUGH_SAMPLES, board_->GetAccurateWeight(&w));
    Frames(1);
    ASSERT_EQ(IBalanceBoard::OK, board_->GetAccurateWeight(&w));
    EXPECT_NEAR(78.0f, w, 1e-3);
}

TEST_F(WiiBalanceBoardTest, ReconnectingForgetsTheBatteryWarnings) {
    Calibrated();
    Host::Controllers::SetBoardError(-1);
    Frames(4);
    ASSERT_TRUE(board_->IsBatteryLow());
    Host::Controllers::SetBoardError(0);
    Host::Controllers::DisconnectBoard();
    Frames(1);
    Host::Controllers::ConnectBoard();
    Frames(1);
    EXPECT_FALSE(board_->IsBatteryLow());
    EXPECT_FALSE(board_->IsCalibrated());
}

TEST_F(WiiBalanceBoardTest, ACornerWithoutLoadMarksTheBoardDefective) {
    Calibrated();
    Host::Controllers::SetBoardWeights(30.0, 30.0, 30.0, 0.0);
    Frames(240);
    float w;
    EXPECT_EQ(IBalanceBoard::BOARD_DEFECTIVE, board_->GetAccurateWeight(&w));
}

TEST_F(WiiBalanceBoardTest, ExcessiveLoad) {
    Calibrated();
    Host::Controllers::SetBoardWeights(40.0, 40.0, 40.0, 40.0);
    Frames(240);
    float w;
    EXPECT_EQ(IBalanceBoard::EXCESSIVE_LOAD, board_->GetAccurateWeight(&w));
}

TEST_F(WiiBalanceBoardTest, DisconnectedBoardIsNotHandedOut) {
    Host::Controllers::DisconnectBoard();
    Frames(1);
    EXPECT_EQ(nullptr, devices_->GetBalanceBoard());
}
