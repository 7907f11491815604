// Script values, texture nodes and their change handlers, the custom 3D transform, the input bridges.
#include <cmath>

#include "Core/CrossPlat/Input/IButton.h"
#include "Core/CrossPlat/Input/IPointer.h"
#include "Core/CrossPlat/Math/Matrix.h"
#include "Core/CrossPlat/Scaleform/ASValue.h"
#include "Core/CrossPlat/Scaleform/CustomTransform.h"
#include "Core/CrossPlat/Scaleform/InputBridges.h"
#include "Core/CrossPlat/Scaleform/TextureNodes.h"
#include "Core/CrossPlat/Scaleform/Tests/ScaleformFixture.h"
#include "FlashKit/GFxViewImpl.h"

namespace {

using QZCore::Scaleform::ASValue;

class Values : public ScaleformTest {};

// Each row gives a value, its expected type and what the two numeric getters return. Integers
// truncate toward zero (-2.5 gives -2) and clamp at the 32-bit limits (4000000000 gives
// 2147483647). NaN and values that are not numbers give 0; the string "12" is not parsed.
TEST_F(Values, ConvertAsTheirTypesSay) {
    struct Case {
        ASValue value;
        ASValue::Type type;
        s32 asInt;
        double asNumber;
    } cases[] = {
        {ASValue(2.5f), ASValue::Number, 2, 2.5},
        {ASValue(-2.5f), ASValue::Number, -2, -2.5},
        {ASValue(7), ASValue::Number, 7, 7},  // a plain int has its own overload
        {ASValue(4000000000ul), ASValue::Number, 2147483647, 4e9},
        {ASValue(-4000000000.0), ASValue::Number, -2147483647 - 1, -4e9},
        {ASValue(std::nan("")), ASValue::Number, 0, std::nan("")},
        {ASValue((unsigned short)65535), ASValue::Number, 65535, 65535},
        {ASValue(true), ASValue::Boolean, 0, 0},
        {ASValue("12"), ASValue::String, 0, 0},
        {ASValue(), ASValue::Undefined, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.GetType(), c.type);
        EXPECT_EQ(c.value.GetInt(), c.asInt);
        // NaN compares unequal to itself, so its row checks only the type and the integer.
        if (!std::isnan(c.asNumber)) {
            EXPECT_EQ(c.value.GetNumber(), c.asNumber);
        }
    }
    // The float comes from the stored number and not from the clamped integer, which would give
    // about 2.1e9.
    EXPECT_FLOAT_EQ(ASValue(4000000000ul).GetFloat(), 4.0e9f);
    EXPECT_TRUE(ASValue(true).GetBool());
    EXPECT_FALSE(ASValue(0.1).GetBool()) << "a number is not a boolean";
    EXPECT_EQ(ASValue(12.0f).GetString(), "") << "a number is not a string";
    EXPECT_EQ(ASValue((const char*)nullptr).GetString(), "");
}

TEST_F(Values, StringsOutliveTheCallersTextAndCopiesShareManagedValues) {
    ASValue kept;
    {
        std::string temp = "temporary text";
        kept = ASValue(temp);
        // Overwrites the text at the same length, so a value that had kept only a pointer into
        // temp would show x's or freed memory below.
        temp.assign(temp.size(), 'x');
    }
    EXPECT_EQ(kept.GetString(), "temporary text");
    GFxValue managed;
    managed.SetManagedString("shared");
    {
        ASValue a(managed);
        ASValue b(a);
        // Assigning a value to itself must not release the string before taking it again.
        const ASValue& itself = b;
        b = itself;
        ASValue c;
        c = a;
        EXPECT_EQ(c.GetString(), "shared");
    }
    // All three copies are gone by now. One release too many among them would have taken the
    // string away from its first owner.
    EXPECT_STREQ(managed.GetString(), "shared");
}

// ---- Change handlers ----------------------------------------------------------------------------------------

struct Handler : GTexture::ChangeHandler {
    std::vector<std::string>* log;
    std::string name;
    // When set, the handler takes itself off this node from inside OnChange, which changes the
    // list while it is being told.
    GTextureImplNode* removeSelfFrom = nullptr;
    Handler(std::vector<std::string>* l, const std::string& n) : log(l), name(n) {}
    void OnChange(GRenderer*, EventType e) override {
        log->push_back(name + std::to_string(int(e)));
        if (removeSelfFrom) removeSelfFrom->RemoveChangeHandler(this);
    }
};

// Fills in the texture methods with stubs so that the list membership and handler code of the base
// can run alone. Handlers are told with a null renderer, which Handler does not look at.
struct Node : GTextureImplNode {
    explicit Node(GRendererNode* list) : GTextureImplNode(list) {}
    bool InitTexture(GImageBase*, UInt) override { return true; }
    bool InitDynamicTexture(SInt, SInt, GImageBase::ImageFormat, SInt, UInt) override { return true; }
    void Update(SInt, SInt, const UpdateRect*, const GImageBase*) override {}
    SInt Map(SInt, SInt, MapInfo*, SInt) override { return 0; }
    bool Unmap(SInt, SInt, MapInfo*, SInt) override { return true; }
    GRenderer* GetRenderer() const override { return nullptr; }
    bool IsDataValid() const override { return true; }
};

TEST_F(Values, ChangeHandlersComeAndGo) {
    std::vector<std::string> log;
    Handler a(&log, "a"), b(&log, "b"), c(&log, "c");
    // The list head lives on the stack and must outlast both nodes, whose destructors write to
    // their neighbours. New nodes go in right behind it, so m, made second, comes first.
    GRendererNode head;
    Node* n = new Node(&head);
    Node* m = new Node(&head);
    EXPECT_EQ(head.pNext, m);
    EXPECT_EQ(m->pNext, n);
    n->AddChangeHandler(&a);
    n->AddChangeHandler(&b);
    // Two handlers had moved the list to its array form; dropping to one brings it back to the
    // directly kept pointer.
    n->RemoveChangeHandler(&a);
    EXPECT_FALSE(n->Handlers().IsArray());
    EXPECT_EQ(n->Handlers().Single(), &b);
    n->RemoveChangeHandler(&c);  // never added
    EXPECT_EQ(n->Handlers().Single(), &b);
    // Two equal entries side by side: both go (the second moves into the first's place).
    n->AddChangeHandler(&a);
    n->AddChangeHandler(&a);
    // The list is now b, a, a, c, which just fills the first array of four. Removing a has to
    // leave b and c.
    n->AddChangeHandler(&c);
    n->RemoveChangeHandler(&a);
    EXPECT_EQ(n->Handlers().Count(), 2u);
    // A handler that removes itself while told does not upset the others.
    b.removeSelfFrom = n;
    // The call walks a copy holding b and c. When b removes itself the array is freed and c
    // becomes the single handler, yet c is still told in the same round.
    n->CallHandlers(GTexture::ChangeHandler::Event_DataLost);
    EXPECT_EQ(log, (std::vector<std::string>{"b1", "c1"}));
    EXPECT_EQ(n->Handlers().Single(), &c);
    // Dropping the last reference runs the destructor, which unlinks the node; m then ends the
    // list.
    n->Release();
    EXPECT_EQ(head.pNext, m);
    EXPECT_EQ(m->pNext, nullptr);
    m->Release();
}

// ---- Custom transform ---------------------------------------------------------------------------------------

QZCore::Math::Point3<float> Apply(const QZCore::Math::Matrix& m, float x, float y, float z) {
    // Multiply changes the point in place, so the result is read from this local.
    QZCore::Math::Point3<float> p(x, y, z);
    m.Multiply(&p);
    return p;
}

TEST(CustomTransform, ReadsFourPartsAndTurnsAboutTheAxis) {
    QZCore::Math::Matrix m;
    // With no rotation the axis has no effect and only z moves: 3 becomes 3 - 10 = -7.
    ASSERT_TRUE(QZCore::Scaleform::CalcCustomTransform("z=10,roty=0,axis=5", &m));
    QZCore::Math::Point3<float> p = Apply(m, 1, 2, 3);
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.y, 2);
    EXPECT_FLOAT_EQ(p.z, -7);
    ASSERT_TRUE(QZCore::Scaleform::CalcCustomTransform("z=0,rotx=90,axis=100", &m));
    // The axis is the line y = 100, so a point on it stays where it is, while y = 110 swings 10
    // units into depth. The check below takes the absolute value and leaves the direction open.
    p = Apply(m, 0, 100, 0);
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.y, 100, 1e-3);
    EXPECT_NEAR(p.z, 0, 1e-3);
    p = Apply(m, 0, 110, 0);
    EXPECT_NEAR(std::fabs(p.z), 10, 1e-3) << "a point off the axis turns about it";
    ASSERT_TRUE(QZCore::Scaleform::CalcCustomTransform("z=0,rotX=90,axis=100", &m));
    p = Apply(m, 100, 50, 0);  // a capital X turns about the vertical line x = 100
    EXPECT_NEAR(p.x, 100, 1e-3);
    EXPECT_NEAR(p.y, 50, 1e-3);
    // Missing parts, an empty number, an empty text and letters for a number are all refused, and
    // the caller's matrix must keep its earlier contents.
    for (const char* bad : {"roty=30", "z=1,roty=30", "z=1,roty=30,axis=", "", "z=a,roty=1,axis=2"}) {
        QZCore::Math::Matrix untouched;
        untouched.SetTranslation(1, 2, 3);
        EXPECT_FALSE(QZCore::Scaleform::CalcCustomTransform(bad, &untouched)) << bad;
        EXPECT_FLOAT_EQ(untouched.mtx[0][3], 1) << bad;
    }
}

// ---- Input bridges ------------------------------------------------------------------------------------------

using Button = TestButton;
using Pointer = TestPointer;

class Bridges : public KitTest {
protected:
    GFxMovieView* MakeView() {
        AddMovie("b.swf", "compressed no\nframe\n");
        GFxMovieView* v = View(Load("b.swf"));
        // The screen is 640 by 456 and the movie's area starts at 10, 20. The expected pointer
        // events are relative to that corner: the screen point 640, 456 arrives as 630, 436.
        v->SetViewport(GViewport(640, 456, 10, 20, 600, 400));
        return v;
    }
    // Writes the events since the last call as text: types up to 3 as type@x,y with the fractions
    // cut off, others as type#key. Tests call it after each tick so that every check sees only
    // that tick's events.
    std::string Events(GFxMovieView* v) {
        std::string s;
        for (const GFxHost::Event& e : GFxHost::TakeEvents(v)) {
            s += std::to_string(e.type);
            if (e.type <= 3) s += "@" + std::to_string(int(e.x)) + "," + std::to_string(int(e.y));
            else s += "#" + std::to_string(e.keyCode);
            s += " ";
        }
        return s;
    }
};

TEST_F(Bridges, PointerEventsOnChangesOnly) {
    GFxMovieView* v = MakeView();
    TestDevice device(nullptr);
    Pointer p;
    Button accept, cancel;
    accept.down = true;  // held when the bridge starts
    QZCore::Scaleform::PointerMovieInputBridge bridge(v, 1);
    p.x = 640;
    p.y = 456;  // the far corner is on screen
    // The first tick reports the position but only notes that accept is held, so no press is sent
    // for it.
    bridge.Tick(p, device, accept, cancel);
    EXPECT_EQ(Events(v), "1@630,436 ");
    bridge.Tick(p, device, accept, cancel);
    EXPECT_EQ(Events(v), "") << "standing still";
    accept.down = false;
    bridge.Tick(p, device, accept, cancel);
    EXPECT_EQ(Events(v), "") << "the release of a button held at the start sends nothing";
    accept.down = true;
    bridge.Tick(p, device, accept, cancel);
    EXPECT_EQ(Events(v), "2@630,436 ");
    // Just left of the screen counts as outside. The pointer is then sent once to -10000,-10000,
    // without the viewport's offset, and not again while it stays out.
    p.x = -0.5f;
    p.y = 10;
    bridge.Tick(p, device, accept, cancel);
    EXPECT_EQ(Events(v), "1@-10000,-10000 ");
    bridge.Tick(p, device, accept, cancel);
    EXPECT_EQ(Events(v), "");
    accept.down = false;
    cancel.down = true;
    bridge.Tick(p, device, accept, cancel);
    // The release still goes out while the pointer is outside, at the same far position, and
    // cancel arrives as key 27 instead of a pointer event.
    EXPECT_EQ(Events(v), "3@-10000,-10000 5#27 ");
}

TEST_F(Bridges, ButtonsAsKeysInTableOrder) {
    GFxMovieView* v = MakeView();
    Button b[13];
    QZCore::Scaleform::ButtonsMovieInputBridge bridge(v);
    auto tick = [&]() { bridge.Tick(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12]); };
    // Accept is set before left, but the events follow the order of Tick's arguments, so left
    // comes first. Unlike the pointer bridge, buttons already down at the first tick are sent.
    b[4].down = true;  // accept
    b[0].down = true;  // left
    tick();
    EXPECT_EQ(Events(v), "5#37 5#13 ");
    tick();
    EXPECT_EQ(Events(v), "");
    // Flipping all thirteen releases left and accept and presses the other eleven, which shows
    // each button's key and the whole order in one tick.
    for (Button& x : b) x.down = !x.down;
    tick();
    EXPECT_EQ(Events(v), "6#37 5#39 5#38 5#40 6#13 5#27 5#51 5#52 5#33 5#34 5#49 5#50 5#32 ");
}

}  // namespace
