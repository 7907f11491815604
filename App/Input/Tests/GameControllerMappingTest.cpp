// Logical buttons and pointers resolved against the console's own remote and Nunchuk objects, driven by the
// remote driver stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Input/Tests/ControllerFixture.h"

namespace {

using GameInput::ButtonMapping;
using GameInput::GameControllerWii;
using GameInput::PointerMapping;

// Tests one controller on port 0 directly, with no manager in between. A test installs mapping
// lists, steps a frame, then compares by address the object a game id answers with the control the
// remote or Nunchuk itself hands out. Setting a list does not resolve it; the next Tick does, so a
// Step must come between the two. An id without a usable record answers a placeholder object, not
// null.
class GameControllerMappingTest : public ControllerTest::ControllerFixture {
protected:
    void SetUp() override {
        // The base creates app_, which Services() passes on as a plain pointer, and MakeDevices
        // provides the devices, so the controller has to be made last.
        ControllerFixture::SetUp();
        MakeDevices();
        controller_.reset(new GameControllerWii(devices_.get(), 0, Services()));
    }
    void TearDown() override {
        // The controller goes first because it was given a plain pointer to the devices and is
        // ticked with the queue, and the base takes both down.
        controller_.reset();
        ControllerFixture::TearDown();
    }
    // Here n is an absolute frame number, not a count of frames. Step(6) after Step(1) runs the
    // remotes through every frame between, but ticks the controller once, at the end.
    void Step(int64_t n) {
        RunTo(n);
        controller_->Tick(queue_.get());
    }

    // The remote's or the Nunchuk's control of a name; null for the placeholder ("-").
    const QZCore::Input::IButton* Control(const std::string& name) {
        // Remote(0) can be used with nothing connected, unlike devices_->GetWiiRemote(0), which is
        // null then. That lets the cases without a remote use this lookup too.
        QZCore::Input::WiiRemote& remote = Remote(0);
        if (name == "A") return remote.GetButtonA();
        if (name == "B") return remote.GetButtonB();
        if (name == "1") return remote.GetButton1();
        if (name == "2") return remote.GetButton2();
        if (name == "PLUS") return remote.GetButtonPlus();
        if (name == "MINUS") return remote.GetButtonMinus();
        if (name == "UP") return &remote.GetDPad()->GetUp();
        if (name == "DOWN") return &remote.GetDPad()->GetDown();
        if (name == "LEFT") return &remote.GetDPad()->GetLeft();
        if (name == "RIGHT") return &remote.GetDPad()->GetRight();
        if (name == "C" || name == "Z") {
            const QZCore::Input::INunchuk* nunchuk = remote.GetNunchuk();
            // C and Z exist only while a Nunchuk is plugged in, so callers must expect null for
            // these two names.
            if (nunchuk == nullptr) return nullptr;
            return name == "C" ? nunchuk->GetButtonC() : nunchuk->GetButtonZ();
        }
        return nullptr;
    }

    // Game button `id` answers the placeholder: not one of the devices' controls, never pressed, value 0.
    void ExpectPlaceholderButton(u32 id) {
        const QZCore::Input::IButton* button = controller_->GetButton(id);
        // A placeholder is still an object the game can call. A fatal assertion returns from this
        // helper only, so the calling test goes on with its next id.
        ASSERT_NE(nullptr, button) << id;
        for (const char* name : {"A", "B", "1", "2", "PLUS", "MINUS", "UP", "DOWN", "LEFT", "RIGHT", "C", "Z"}) {
            // Without a Nunchuk, C and Z give null and are left out of the comparison.
            if (const QZCore::Input::IButton* control = Control(name)) {
                EXPECT_NE(control, button) << id << name;
            }
        }
        EXPECT_FALSE(button->IsPressed()) << id;
        // The placeholder must also serve callers that want an analogue value, so the cast has to
        // succeed even though GetButton returns the plain button type.
        const QZCore::Input::IAnalogueButton* analogue = dynamic_cast<const QZCore::Input::IAnalogueButton*>(button);
        ASSERT_NE(nullptr, analogue) << id;
        EXPECT_EQ(0.0f, analogue->GetValue()) << id;
    }
    void ExpectPlaceholderPointer(u32 id) {
        const QZCore::Input::IPointer* pointer = controller_->GetPointer(id);
        ASSERT_NE(nullptr, pointer) << id;
        EXPECT_NE(static_cast<const QZCore::Input::IPointer*>(Remote(0).GetPointer()), pointer) << id;
        // The odd start value shows that a failed read leaves the caller's point untouched, rather
        // than setting it to zero.
        QZCore::Math::Point2<float> p(-7.0f, -7.0f);
        EXPECT_FALSE(pointer->GetScreenPosition(&p)) << id;
        EXPECT_EQ(-7.0f, p.x) << id;
        EXPECT_EQ(-7.0f, p.y) << id;
    }

    std::unique_ptr<GameControllerWii> controller_;
};

// All cases run on the same controller and devices, one frame each, so each case after the first
// also shows that nothing resolved for the case before is left over.
TEST_F(GameControllerMappingTest, RecordsResolveAgainstTheDevicesPresent) {
    struct Case {
        const char* what;
        std::vector<ButtonMapping> buttons;
        std::vector<PointerMapping> pointers;
        bool remote, nunchuk;
        // game id -> control name ("-": the placeholder)
        std::vector<std::pair<u32, const char*>> expected;
        std::vector<std::pair<u32, bool>> pointerIsRemote;
    };
    // Real ids 0x115 to 0x11E are the remote's buttons, 0x11F and 0x120 the Nunchuk's C and Z.
    // Between two remote records the later wins: 0x115 then 0x116 gives B. In the Nunchuk case, id
    // 5 is the telling one: C (0x11F) wins although RIGHT (0x11E) comes later, while for id 6 list
    // order alone would also give Z. Records outside the range, such as 0x103 after 0x115, do not
    // displace A. For pointers, only real id 4 resolves, so (14, 2) after (14, 4) leaves the
    // remote's pointer in place.
    const std::vector<Case> cases = {
        {"a game id with no record", {{0, 0x115}}, {}, true, false, {{0, "A"}, {3, "-"}, {12, "-"}}, {{14, false}}},
        {"records of an absent Nunchuk", {{0, 0x11F}, {1, 0x120}}, {}, true, false, {{0, "-"}, {1, "-"}}, {}},
        {"no remote: nothing resolves",
         {{0, 0x115}, {2, 0x11B}, {0, 0x11F}},
         {{14, 4}},
         false,
         false,
         {{0, "-"}, {2, "-"}},
         {{14, false}}},
        {"the later of two resolvable records wins", {{0, 0x115}, {0, 0x116}}, {}, true, false, {{0, "B"}}, {}},
        {"a Nunchuk record beats a later remote record",
         {{5, 0x11F}, {5, 0x11E}, {6, 0x115}, {6, 0x120}},
         {},
         true,
         true,
         {{5, "C"}, {6, "Z"}},
         {}},
        {"other families' records are skipped and change nothing",
         {{0, 0x115}, {0, 0x103}, {0, 0x100}, {1, 0x121}, {1, 0x12E}},
         {{13, 1}, {14, 4}, {14, 2}},
         true,
         false,
         {{0, "A"}, {1, "-"}},
         {{13, false}, {14, true}}},
        {"every remote control",
         {{0, 0x115},
          {1, 0x116},
          {2, 0x117},
          {3, 0x118},
          {4, 0x119},
          {5, 0x11A},
          {6, 0x11B},
          {7, 0x11C},
          {8, 0x11D},
          {9, 0x11E},
          {10, 0x11F},
          {11, 0x120}},
         {},
         true,
         true,
         {{0, "A"},
          {1, "B"},
          {2, "1"},
          {3, "2"},
          {4, "MINUS"},
          {5, "PLUS"},
          {6, "UP"},
          {7, "DOWN"},
          {8, "LEFT"},
          {9, "RIGHT"},
          {10, "C"},
          {11, "Z"}},
         {}},
    };
    int64_t frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Disconnecting first clears the previous case's Nunchuk as well; a case without a remote
        // simply stays in this state.
        Host::Controllers::Disconnect(0);
        if (c.remote) Host::Controllers::Connect(0, false, c.nunchuk);
        controller_->SetButtonMappings(c.buttons);
        controller_->SetPointerMappings(c.pointers);
        // One step lets the devices notice the new connection and then resolves both lists against
        // it.
        Step(++frame);
        // The device state is checked first, so a wrong mapping below cannot be blamed on a remote
        // or Nunchuk that failed to appear.
        ASSERT_EQ(c.remote, devices_->GetWiiRemote(0) != nullptr);
        ASSERT_EQ(c.nunchuk, Remote(0).GetNunchuk() != nullptr);
        EXPECT_EQ(c.remote, controller_->IsConnected());
        for (const auto& e : c.expected) {
            if (std::string(e.second) == "-") {
                ExpectPlaceholderButton(e.first);
            } else {
                EXPECT_EQ(Control(e.second), controller_->GetButton(e.first)) << e.first << " " << e.second;
            }
        }
        for (const auto& p : c.pointerIsRemote) {
            if (p.second) {
                EXPECT_EQ(static_cast<const QZCore::Input::IPointer*>(Remote(0).GetPointer()),
                          controller_->GetPointer(p.first));
            } else {
                ExpectPlaceholderPointer(p.first);
            }
        }
        // Sticks never resolve here: one centred placeholder for every id.
        const QZCore::Input::IAnalogueStick* stick = controller_->GetStick(0);
        EXPECT_EQ(stick, controller_->GetStick(15));
        EXPECT_EQ(0.0f, stick->GetPosition().x);
        EXPECT_EQ(0.0f, stick->GetPosition().y);
        EXPECT_FALSE(stick->GetLeft().IsPressed());
    }
}

// The game's default lists: A, B, the D-pad, 1 and 2, Plus and Minus; pointer 14 is the remote's, 13 never
// resolves. Held buttons read pressed through their game ids; unmapped ids never do.
TEST_F(GameControllerMappingTest, DefaultListsGiveTheRemoteItsGameButtons) {
    std::vector<ButtonMapping> buttons;
    std::vector<GameInput::StickMapping> sticks;
    std::vector<PointerMapping> pointers;
    Globals::BuildDefaultMappings(buttons, sticks, pointers);
    controller_->SetButtonMappings(buttons);
    controller_->SetStickMappings(sticks);
    controller_->SetPointerMappings(pointers);
    // The buttons go down only at frame 5, so the first step sees the mappings resolved with
    // nothing held.
    Script(
        "@+1 remote 0 connect nunchuk\n"
        "@+1 remote 0 pointer 0.5 0.5\n"
        "@+5 remote 0 buttons A B 1 2 PLUS MINUS UP DOWN LEFT RIGHT C Z HOME\n");
    Step(1);
    QZCore::Math::Point2<float> p;
    // This failed read is also a needed step: it asks for the camera several frames before the
    // read at frame 6, which expects a position.
    EXPECT_FALSE(controller_->GetPointer(14)->GetScreenPosition(&p));  // the camera starts once asked
    const std::pair<u32, const char*> expected[] = {{0, "A"},     {1, "B"}, {2, "UP"}, {3, "DOWN"},  {4, "LEFT"},
                                                    {5, "RIGHT"}, {6, "1"}, {7, "2"},  {10, "PLUS"}, {11, "MINUS"}};
    for (const auto& e : expected) EXPECT_EQ(Control(e.second), controller_->GetButton(e.first)) << e.first;
    for (u32 id : {8u, 9u, 12u, 15u, 16u}) ExpectPlaceholderButton(id);
    EXPECT_EQ(static_cast<const QZCore::Input::IPointer*>(Remote(0).GetPointer()), controller_->GetPointer(14));
    ExpectPlaceholderPointer(13);

    // C, Z and HOME are held as well, yet no game id may report them, since the default lists have
    // no record that resolves to them.
    Step(6);
    for (const auto& e : expected) EXPECT_TRUE(controller_->GetButton(e.first)->IsPressed()) << e.first;
    for (u32 id : {8u, 9u, 12u, 15u}) EXPECT_FALSE(controller_->GetButton(id)->IsPressed()) << id;
    EXPECT_TRUE(controller_->GetPointer(14)->GetScreenPosition(&p));
    EXPECT_FALSE(controller_->GetPointer(13)->GetScreenPosition(&p));
}

// The default lists themselves: 13 keyboard-style, 14 gamepad, 10 remote and 13 further records, no stick,
// five pointers of which only (14, 4) names the remote.
TEST(DefaultMappings, MatchTheRemoteTableAndCounts) {
    std::vector<ButtonMapping> buttons;
    std::vector<GameInput::StickMapping> sticks;
    std::vector<PointerMapping> pointers;
    Globals::BuildDefaultMappings(buttons, sticks, pointers);
    // Fatal, because the loops below index up to 49. The blocks are 0 to 12, 13 to 26, 27 to 36
    // and 37 to 49.
    ASSERT_EQ(50u, buttons.size());
    EXPECT_TRUE(sticks.empty());
    for (size_t i = 0; i < 13; ++i) {
        const u32 r = buttons[i].realID_;
        EXPECT_TRUE((r >= 1 && r <= 5) || r == 0x39 || (r >= 0xC8 && r <= 0xD1) || r == 0x100) << i;
    }
    // This block's range stops at 0x114, just short of the remote's first id, so none of these
    // records can resolve on this controller.
    for (size_t i = 13; i < 27; ++i) EXPECT_TRUE(buttons[i].realID_ >= 0x103 && buttons[i].realID_ <= 0x114) << i;
    // Pairs of game id and real id in list order: row 6, {10, 0x11A}, is buttons[33]. The real ids
    // cover 0x115 to 0x11E once each, so every remote button answers exactly one game id.
    const u32 remote[10][2] = {{0, 0x115}, {1, 0x116},  {2, 0x11B},  {3, 0x11C}, {4, 0x11D},
                               {5, 0x11E}, {10, 0x11A}, {11, 0x119}, {6, 0x117}, {7, 0x118}};
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(remote[i][0], buttons[27 + i].gameID_) << i;
        EXPECT_EQ(remote[i][1], buttons[27 + i].realID_) << i;
    }
    for (size_t i = 37; i < 50; ++i) EXPECT_TRUE(buttons[i].realID_ >= 0x121 && buttons[i].realID_ <= 0x12E) << i;
    for (const ButtonMapping& b : buttons) {
        // With no record for C or Z, plugging in a Nunchuk cannot take a game id away from the
        // remote, as a Nunchuk record would.
        EXPECT_TRUE(b.realID_ != 0x11F && b.realID_ != 0x120);  // no Nunchuk record
        // Fresh records hold no pointers into any device.
        EXPECT_EQ(nullptr, b.button_);
        EXPECT_EQ(nullptr, b.pNext_);
    }
    const u32 expectedPointers[5][2] = {{14, 0}, {13, 1}, {14, 2}, {14, 3}, {14, 4}};
    ASSERT_EQ(5u, pointers.size());
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(expectedPointers[i][0], pointers[i].gameID_);
        EXPECT_EQ(expectedPointers[i][1], pointers[i].realID_);
    }
}

// A replaced list empties its own lookup until the next tick; a Nunchuk unplugged or a remote lost falls
// back to the placeholders after the next tick.
TEST_F(GameControllerMappingTest, ChangesEmptyTheLookupsUntilTheNextTick) {
    controller_->SetButtonMappings({{0, 0x115}, {1, 0x11F}, {2, 0x120}});
    controller_->SetPointerMappings({{14, 4}});
    Script(
        "@+1 remote 0 connect nunchuk\n"
        "@+10 remote 0 extension none\n"
        "@+20 remote 0 disconnect\n");
    Step(1);
    // All three ids resolve at first, so each placeholder seen later comes from a change and not
    // from a record that never worked.
    EXPECT_EQ(Control("A"), controller_->GetButton(0));
    EXPECT_EQ(Control("C"), controller_->GetButton(1));
    EXPECT_EQ(Control("Z"), controller_->GetButton(2));

    // Replacing the button list: the buttons answer placeholders at once, the pointer lookup is untouched.
    controller_->SetButtonMappings({{0, 0x116}});
    // No step has run since the list was replaced. Id 0 has a record in both lists, yet it answers
    // neither A nor B until the tick.
    ExpectPlaceholderButton(0);
    ExpectPlaceholderButton(1);
    EXPECT_EQ(static_cast<const QZCore::Input::IPointer*>(Remote(0).GetPointer()), controller_->GetPointer(14));
    Step(2);
    EXPECT_EQ(Control("B"), controller_->GetButton(0));
    // The same for the pointer list; RemoveMappings empties everything until the next tick.
    controller_->SetPointerMappings({{13, 4}});
    // Now the other way round: the pointer lookup is empty while the buttons stay resolved.
    ExpectPlaceholderPointer(14);
    EXPECT_EQ(Control("B"), controller_->GetButton(0));
    controller_->RemoveMappings();
    ExpectPlaceholderButton(0);
    ExpectPlaceholderPointer(13);
    // No list is set again before this step, so the results below show that RemoveMappings clears
    // only the lookups and keeps the lists.
    Step(3);
    EXPECT_EQ(Control("B"), controller_->GetButton(0));
    // Game id 13 is not barred from the remote's pointer; the record's real id decides, here 4
    // instead of the default list's 1.
    EXPECT_EQ(static_cast<const QZCore::Input::IPointer*>(Remote(0).GetPointer()), controller_->GetPointer(13));

    controller_->SetButtonMappings({{0, 0x115}, {1, 0x11F}, {2, 0x120}});
    Step(4);
    // Taken before the loop because Control("C") gives null once the Nunchuk is out. It also shows
    // that the same object answers on every frame up to 9.
    const QZCore::Input::IButton* c = Control("C");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(c, controller_->GetButton(1));
    // Covers both scripted changes: frames 5 to 9 have remote and Nunchuk, 10 to 19 the remote
    // alone, and 20 to 25 nothing.
    for (int64_t f = 5; f <= 25; ++f) {
        Step(f);
        const bool hasNunchuk = Remote(0).GetNunchuk() != nullptr;
        const bool hasRemote = devices_->GetWiiRemote(0) != nullptr;
        // The change shows in the very frame it is scripted for, and the tick of that same step
        // must already have dropped C and Z.
        EXPECT_EQ(f < 10, hasNunchuk) << f;
        EXPECT_EQ(f < 20, hasRemote) << f;
        if (hasNunchuk) {
            EXPECT_EQ(c, controller_->GetButton(1)) << f;
        } else {
            ExpectPlaceholderButton(1);
            ExpectPlaceholderButton(2);
        }
        // Losing the Nunchuk must not disturb the remote's own buttons, so A is expected right up
        // to frame 19.
        if (hasRemote) {
            EXPECT_EQ(Control("A"), controller_->GetButton(0)) << f;
        } else {
            ExpectPlaceholderButton(0);
            // The pointer list {13, 4} is still installed here; only the missing remote makes id
            // 13 fall back.
            ExpectPlaceholderPointer(13);
            EXPECT_FALSE(controller_->IsConnected());
        }
    }
}

}  // namespace
