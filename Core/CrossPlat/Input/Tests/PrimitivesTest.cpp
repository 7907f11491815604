/*
 * Checks the small input value types, the noise filter and the default answers of IInputDevices,
 * each test on objects of its own. Values go in through the setters and are read back through the
 * getters. Many cases sit on a boundary: a value equal to a threshold, one beyond a limit, or a
 * stick at its centre.
 */
#include <gtest/gtest.h>

#include "Core/CrossPlat/Input/Accelerometer.h"
#include "Core/CrossPlat/Input/AnalogueButton.h"
#include "Core/CrossPlat/Input/AnalogueStick.h"
#include "Core/CrossPlat/Input/DigitalStick.h"
#include "Core/CrossPlat/Input/Gyroscope.h"
#include "Core/CrossPlat/Math/NoiseFilter.h"

using namespace QZCore;

TEST(AnalogueButton, PressedFromTheThresholdOn) {
    Input::AnalogueButton button(0.5f);
    EXPECT_FALSE(button.IsPressed());
    button.SetValue(0.49f);
    EXPECT_FALSE(button.IsPressed());
    // 0.5 has an exact float form, so this hits the threshold itself and tells "at least" from
    // "greater than".
    button.SetValue(0.5f);
    EXPECT_TRUE(button.IsPressed());
    button.SetValue(7.0f);  // stored unclamped
    EXPECT_EQ(7.0f, button.GetValue());
}

TEST(AnalogueStick, SplitsThePositionOverTheDirections) {
    // A negative x goes to left and a negative y to up, with the sign dropped, while the opposite
    // direction reads 0: (-0.7, 0.2) gives left 0.7 and down 0.2.
    struct Case {
        float x, y, left, right, up, down;
    } cases[] = {
        {-0.7f, 0.2f, 0.7f, 0.0f, 0.0f, 0.2f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.6f, -0.9f, 0.0f, 0.6f, 0.9f, 0.0f},
    };
    for (const Case& c : cases) {
        Input::AnalogueStick stick(0.5f);
        stick.SetPosition(Math::Vector2<float>(c.x, c.y));
        EXPECT_FLOAT_EQ(c.left, stick.GetLeft().GetValue()) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(c.right, stick.GetRight().GetValue());
        EXPECT_FLOAT_EQ(c.up, stick.GetUp().GetValue());
        EXPECT_FLOAT_EQ(c.down, stick.GetDown().GetValue());
        EXPECT_EQ(c.x, stick.GetPosition().x);
        EXPECT_EQ(c.y, stick.GetPosition().y);
        // The 0.5 here repeats the threshold given to the stick above; change both together.
        EXPECT_EQ(c.left >= 0.5f, stick.GetLeft().IsPressed());
        EXPECT_EQ(c.up >= 0.5f, stick.GetUp().IsPressed());
    }
}

TEST(DigitalStick, DirectionsAreIndependentButtons) {
    Input::DigitalStick stick;
    stick.SetPressedUp(true);
    stick.SetPressedLeft(true);
    EXPECT_TRUE(stick.GetUp().IsPressed());
    EXPECT_TRUE(stick.GetLeft().IsPressed());
    EXPECT_FALSE(stick.GetDown().IsPressed());
    EXPECT_FALSE(stick.GetRight().IsPressed());
}

TEST(Accelerometer, ClampsEachComponent) {
    Input::Accelerometer acc(3.4f);
    acc.SetValue(Math::Vector3<float>(5.0f, -5.0f, 1.0f));
    EXPECT_EQ(3.4f, acc.GetValue().x);
    EXPECT_EQ(-3.4f, acc.GetValue().y);
    EXPECT_EQ(1.0f, acc.GetValue().z);
    EXPECT_EQ(3.4f, acc.GetLimit());
    Input::Gyroscope gyro;
    gyro.SetValue(Math::Vector3<float>(50.0f, -50.0f, 0.5f));
    EXPECT_EQ(50.0f, gyro.GetValue().x);  // never clamped
}

TEST(NoiseFilter, FastAboveTheThresholdSlowBelow) {
    // The filter starts at 0 and the step of 1.0 exceeds the threshold 0.02, so the constant 0.3
    // applies: 0.3 * 1.0 = 0.3.
    Math::NoiseFilter fast(0.02f, 0.05f, 0.3f);
    fast.AddSample(1.0f);
    EXPECT_FLOAT_EQ(0.3f, fast.GetValue());
    // A step of 0.01 stays below the threshold, so the constant 0.05 applies: 0.05 * 0.01 =
    // 0.0005.
    Math::NoiseFilter slow(0.02f, 0.05f, 0.3f);
    slow.AddSample(0.01f);
    EXPECT_FLOAT_EQ(0.0005f, slow.GetValue());
    Math::NoiseFilter edge(0.02f, 0.05f, 0.3f);
    edge.AddSample(-0.02f);  // exactly the threshold is still noise
    EXPECT_FLOAT_EQ(-0.001f, edge.GetValue());
}

#include "Core/CrossPlat/Input/IInputDevices.h"

namespace {
// Overrides just the three pure virtual methods, so the getters tested below run the defaults of
// IInputDevices.
class OnlyRemotes : public Input::IInputDevices {
public:
    Input::IWiiRemote* GetWiiRemote(u32) const override { return nullptr; }
    BalanceBoardSupport GetBalanceBoardSupport() const override { return BALANCEBOARD_NOT_SUPPORTED; }
    Input::IBalanceBoard* GetBalanceBoard() const override { return nullptr; }
};
}  // namespace

TEST(IInputDevices, DevicesTheConsoleLacksAreNull) {
    OnlyRemotes devices;
    EXPECT_EQ(nullptr, devices.GetKeyboard());
    EXPECT_EQ(nullptr, devices.GetMouse());
    EXPECT_EQ(nullptr, devices.GetCamera());
    EXPECT_EQ(nullptr, devices.GetGamepad(0));
    EXPECT_EQ(nullptr, devices.GetPS3MotionController(1));
    EXPECT_FALSE(devices.GetX360HandlesController());
    EXPECT_EQ(nullptr, devices.GetOnScreenKeyboard());
}
