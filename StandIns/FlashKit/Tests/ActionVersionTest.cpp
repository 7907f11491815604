// What the language is in a movie of each version, on code as the authoring tools compile it for that version
// (DefineFunction up to SWF 6, DefineFunction2 from SWF 7): super in the functions of SWF 6, names that are one
// name whatever their case before SWF 7, and the 1 and 0 SWF 4's comparisons and logical actions give.
#include <functional>
#include <string>
#include <vector>

#include "FlashKit/ActionMachine.h"
#include "StandIns/FlashKit/Tests/ActionCode.h"
#include "StandIns/FlashKit/Tests/KitFixture.h"

namespace {

using namespace ActionCode;

class ActionVersion : public KitTest {
protected:
    // The view of a movie of that version whose first frame runs the code, advanced once.
    GFxMovieView* Run(const Asm& code, uint8_t version) {
        const std::string name = "v" + std::to_string(version) + "-" + std::to_string(++movies_) + ".swf";
        opener_->files[name] = MovieWithCode(code.End(), 1, version);
        GFxMovieDef* def = Load(name);
        if (!def) return nullptr;
        GFxMovieView* v = View(def);
        v->Advance(0, 0);
        return v;
    }
    // What the code left in _root.r.
    std::string Result(const Asm& code, uint8_t version) {
        GFxMovieView* v = Run(code, version);
        return v ? ResultOf(v) : "no movie";
    }
    int movies_ = 0;
};

// object.name, object.name = value, object.method(arguments the code before pushed)
Asm Member(const Asm& object, const std::string& name) { return Asm().Code(object).Str(name).Op(0x4E); }
Asm Put(const Asm& object, const std::string& name, const Asm& value) {
    return Asm().Code(object).Str(name).Code(value).Op(0x4F);
}
Asm CallOn(const Asm& object, const std::string& method, int argc, const Asm& args = Asm()) {
    return Asm().Code(args).Int(argc).Code(object).Str(method).Op(0x52);
}
Asm NewOf(const std::string& constructor, int argc = 0, const Asm& args = Asm()) {
    return Asm().Code(args).Int(argc).Str(constructor).Op(0x40);
}
Asm Var(const std::string& name) { return Asm().Get(name); }
// A function of one named parameter as the tools compile it for the movie's version: DefineFunction before SWF 7,
// DefineFunction2 from it (its parameter a named local, nothing preloaded nor suppressed).
Asm Fn(uint8_t version, const std::string& name, const std::vector<std::string>& params, const Asm& body) {
    return version >= 7 ? Asm().Function2(name, params, 0, 1, 0, body) : Asm().Function(name, params, body);
}

// ---- super in the functions of SWF 6 ---------------------------------------------------------------------------

// ActionScript 1 and 2 code published for Flash Player 6 compiles each function to DefineFunction, a subclass's
// prototype an object of its base class (B.prototype = new A()), and super to the variable "super": called, the
// base class's constructor on this; its members, the base prototype's, called with this (the language reference's
// "super.method()" and "super()").
TEST_F(ActionVersion, SuperInAVersion6FunctionCallsTheBaseClass) {
    const Asm self = Var("this");
    // function A(v) { this.v = v }  A.prototype.who = function () { return "A" + this.v }
    const Asm a = Asm().Function("A", {"v"}, Put(self, "v", Var("v")))
                      .Code(Put(Member(Var("A"), "prototype"), "who",
                                Asm().Function("", {}, Asm().Str("A").Code(Member(self, "v")).Op(0x47).Op(0x3E))));
    // function B(v) { super(v * 2) }  B.prototype = new A();
    // B.prototype.who = function () { return "B" + super.who() }
    const Asm superCall = Asm().Get("v").Int(2).Op(0x0C).Int(1).Get("super").Undefined().Op(0x52).Op(0x17);
    const Asm b = Asm().Function("B", {"v"}, superCall)
                      .Code(Put(Var("B"), "prototype", NewOf("A")))
                      .Code(Put(Member(Var("B"), "prototype"), "who",
                                Asm().Function("", {}, Asm().Str("B").Code(CallOn(Var("super"), "who", 0)).Op(0x47).Op(0x3E))));
    // function C(v) { super(v + 1) }  C.prototype = new B();  C.prototype.who = function () { return "C" + super.who() }
    const Asm c = Asm().Function("C", {"v"}, Asm().Get("v").Int(1).Op(0x47).Int(1).Get("super").Undefined().Op(0x52).Op(0x17))
                      .Code(Put(Var("C"), "prototype", NewOf("B")))
                      .Code(Put(Member(Var("C"), "prototype"), "who",
                                Asm().Function("", {}, Asm().Str("C").Code(CallOn(Var("super"), "who", 0)).Op(0x47).Op(0x3E))));
    // function D(v) { super(v) } as a call of the function named "super"; D.prototype = new A();
    const Asm d = Asm().Function("D", {"v"}, Asm().Get("v").Int(1).Str("super").Op(0x3D).Op(0x17))
                      .Code(Put(Var("D"), "prototype", NewOf("A")));
    const Asm classes = Asm().Code(a).Code(b).Code(c).Code(d);
    struct Case {
        const char* what;
        Asm code;
        uint8_t version;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"super(v) runs the base constructor on this", Asm().Code(classes).Set("r", Member(NewOf("B", 1, Asm().Int(5)), "v")), 6,
         "number 10"},
        {"super.who() runs the base prototype's method with this",
         Asm().Code(classes).Set("r", CallOn(NewOf("B", 1, Asm().Int(5)), "who", 0)), 6, "string BA10"},
        {"each super one class further up", Asm().Code(classes).Set("r", CallOn(NewOf("C", 1, Asm().Int(1)), "who", 0)), 6,
         "string CBA4"},
        {"super called by name", Asm().Code(classes).Set("r", Member(NewOf("D", 1, Asm().Int(7)), "v")), 6, "number 7"},
        // Flash Player 5 had no super.
        {"no super in SWF 5", Asm().Code(classes).Set("r", CallOn(NewOf("B", 1, Asm().Int(5)), "who", 0)), 5, "string B"},
    };
    for (const Case& k : cases) EXPECT_EQ(Result(k.code, k.version), k.want) << k.what;
}

// An Error subclass's constructor calling super(message) gives its object the message, as the tools compile it for
// SWF 6 (DefineFunction, the prototype an Error) and SWF 7 (DefineFunction2 with super preloaded, Extends).
TEST_F(ActionVersion, AnErrorSubclassTakesItsMessageFromSuper) {
    auto errorClass = [](uint8_t version) {
        // function MyError(m) { super(m) }
        if (version < 7)
            return Asm().Function("MyError", {"m"}, Asm().Get("m").Int(1).Get("super").Undefined().Op(0x52).Op(0x17))
                .Code(Put(Var("MyError"), "prototype", NewOf("Error")));
        // super in register 1 (this and arguments suppressed), m in register 2.
        const Asm body = Asm().Rec(0x96, {4, 2}).Int(1).Rec(0x96, {4, 1}).Undefined().Op(0x52).Op(0x17);
        return Asm().Function2("MyError", {"m"}, 0x10 | 0x02 | 0x08, 3, 2, body).Get("MyError").Get("Error").Op(0x69);
    };
    struct Case {
        const char* what;
        Asm use;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"its message", Asm().Set("r", Member(NewOf("MyError", 1, Asm().Str("bad")), "message")), "string bad"},
        {"its text", Asm().Set("r", Asm().Str("").Code(NewOf("MyError", 1, Asm().Str("bad"))).Op(0x47)), "string bad"},
        {"without a message", Asm().Set("r", Member(NewOf("MyError"), "message")), "string Error"},
        {"an Error of its own", Asm().Code(NewOf("MyError", 1, Asm().Str("bad"))).Op(0x17).Set("r", Member(NewOf("Error", 1, Asm().Str("x")), "message")),
         "string x"},
    };
    for (uint8_t version : {6, 7})
        for (const Case& c : cases)
            EXPECT_EQ(Result(Asm().Code(errorClass(version)).Code(c.use), version), c.want) << c.what << " in SWF " << int(version);
}

// ---- Names before SWF 7 --------------------------------------------------------------------------------------

// A movie before SWF 7 names a variable, a member, a clip and a path whatever the case of its letters ("Flash Player
// 6 and earlier" are not case-sensitive, the language reference says; SWF 7 and later are): in SWF 6, whose texts
// are UTF-8, any letter; before, whose texts are the system's code page, the ASCII letters. The first spelling made
// is the one kept (for-in lists it). From SWF 7, names that differ in case are two names.
TEST_F(ActionVersion, NamesBeforeVersion7AreOneWhateverTheirCase) {
    const std::string upperE = "\xC3\x89", lowerE = "\xC3\xA9";  // É, é in UTF-8
    const Asm o = Var("o");
    const Asm newObject = Asm().Int(0).Op(0x43);
    struct Case {
        const char* what;
        // The code for the movie's version.
        std::function<Asm(uint8_t)> code;
        const char* v5;  // null: not asked in SWF 5
        const char* v6;
        const char* v7;
    };
    auto same = [](const Asm& code) { return [code](uint8_t) { return code; }; };
    const std::vector<Case> cases = {
        {"a variable", same(Asm().Set("Foo", Asm().Int(5)).Set("r", Var("foo"))), "number 5", "number 5", "undefined"},
        {"a variable set again in another case", same(Asm().Set("Foo", Asm().Int(5)).Set("foo", Asm().Int(6)).Set("r", Var("Foo"))),
         "number 6", "number 6", "number 5"},
        {"a member", same(Asm().Set("o", newObject).Code(Put(o, "Ab", Asm().Int(1))).Code(Put(o, "ab", Asm().Int(2))).Set("r", Member(o, "Ab"))),
         "number 2", "number 2", "number 1"},
        {"for-in lists one member, as first spelt",
         same(Asm().Set("o", newObject).Code(Put(o, "Ab", Asm().Int(1))).Code(Put(o, "ab", Asm().Int(2))).Code(ForIn(o))), "string Ab,",
         "string Ab,", "string ab,Ab,"},
        {"a member deleted", same(Asm().Set("o", newObject).Code(Put(o, "ab", Asm().Int(1))).Code(o).Str("AB").Op(0x3A).Op(0x17).Set("r", Member(o, "ab"))),
         "undefined", "undefined", "number 1"},
        {"a member up the prototypes",
         [](uint8_t v) {
             return Asm().Code(Fn(v, "F", {"x"}, Asm())).Code(Put(Member(Var("F"), "prototype"), "Shared", Asm().Int(4)))
                 .Set("r", Member(NewOf("F"), "shared"));
         },
         "number 4", "number 4", "undefined"},
        {"a with block's object", same(Asm().Set("o", newObject).Code(Put(o, "ab", Asm().Int(3))).Code(o).With(Asm().Set("r", Var("AB")))),
         "number 3", "number 3", "undefined"},
        {"a local and a parameter",
         [](uint8_t v) {
             // function f(Arg) { var Local = ARG; return local }  r = f("a")
             return Asm().Code(Fn(v, "f", {"Arg"}, Asm().Str("Local").Get("ARG").Op(0x3C).Get("local").Op(0x3E)))
                 .Set("r", Asm().Call("F", 1, Asm().Str("a")));
         },
         "string a", "string a", "undefined"},
        {"a clip by its name", same(Asm().Set("r", Member(Var("BOX"), "_name"))), "string box", "string box", "undefined"},
        {"a clip's variable", same(Asm().Code(Put(Var("box"), "Score", Asm().Int(5))).Set("r", Member(Var("Box"), "score"))), "number 5",
         "number 5", "undefined"},
        {"a dotted path", same(Asm().Code(Put(Var("box"), "v", Asm().Int(3))).Set("r", Var("_ROOT.Box.V"))), "number 3", "number 3",
         "undefined"},
        {"a slash path", same(Asm().Code(Put(Var("box"), "v", Asm().Int(3))).Set("r", Var("/BOX:V"))), "number 3", "number 3",
         "undefined"},
        {"_level0", same(Asm().Code(Put(Var("box"), "v", Asm().Int(3))).Set("r", Var("_LEVEL0.box.v"))), "number 3", "number 3",
         "undefined"},
        // "_X" is no property from SWF 7: a variable of the clip.
        {"a property", same(Asm().Code(Put(Var("box"), "_X", Asm().Int(10))).Set("r", Member(Var("box"), "_x"))), "number 10",
         "number 10", "number 0"},
        {"_global", same(Asm().Code(Put(Var("_GLOBAL"), "g", Asm().Int(1))).Set("r", Var("_global.G"))), nullptr, "number 1",
         "undefined"},
        {"a built-in name", same(Asm().Set("r", CallOn(Var("math"), "MAX", 2, Asm().Int(3).Int(2)))), "number 3", "number 3",
         "undefined"},
        {"a built-in member of a value", same(Asm().Set("r", Member(Asm().Str("abc"), "LENGTH"))), "number 3", "number 3",
         "undefined"},
        {"a letter beyond ASCII", same(Asm().Set("o", newObject).Code(Put(o, upperE, Asm().Int(1))).Set("r", Member(o, lowerE))),
         "undefined", "number 1", "undefined"},
        // Longer names, compared eight bytes at a time: a case apart in each part, and a letter of two bytes across
        // two parts.
        {"a long name", same(Asm().Set("ThisIsALongVariableName", Asm().Int(1)).Set("r", Var("thisisalongvariablenamE"))), "number 1",
         "number 1", "undefined"},
        {"a letter of two bytes across eight",
         same(Asm().Set("o", newObject).Code(Put(o, "abcdefg" + upperE + "xyz", Asm().Int(1))).Set("r", Member(o, "ABCDEFG" + lowerE + "XYZ"))),
         "undefined", "number 1", "undefined"},
        // 40 members "MemberNumber0" ... made and read back as "membernumber0" ...: a map of names in their order.
        {"many members",
         [](uint8_t) {
             return Asm().Set("o", Asm().Int(0).Op(0x43)).Set("n", Asm().Int(0)).Set("r", Asm().Int(0))
                 .While(Asm().Get("n").Int(40).Op(0x48), Asm().Get("o").Str("MemberNumber").Get("n").Op(0x21).Get("n").Op(0x4F)
                                                             .Set("n", Asm().Get("n").Int(1).Op(0x47)))
                 .Set("n", Asm().Int(0))
                 .While(Asm().Get("n").Int(40).Op(0x48),
                        Asm().Set("r", Asm().Get("r").Get("o").Str("membernumber").Get("n").Op(0x21).Op(0x4E).Op(0x47))
                            .Set("n", Asm().Get("n").Int(1).Op(0x47)));
         },
         "number 780", "number 780", "number NaN"},
    };
    for (const Case& c : cases) {
        if (c.v5) {
            EXPECT_EQ(Result(c.code(5), 5), c.v5) << c.what << " in SWF 5";
        }
        EXPECT_EQ(Result(c.code(6), 6), c.v6) << c.what << " in SWF 6";
        EXPECT_EQ(Result(c.code(7), 7), c.v7) << c.what << " in SWF 7";
    }
}

// The program's paths (variables, arrays, clips, a clip's variables for-in lists) and a clip's event handler are
// the names the code gives whatever their case before SWF 7.
TEST_F(ActionVersion, TheProgramsNamesAndAHandlersNameBeforeVersion7) {
    for (uint8_t version : {6, 7}) {
        const bool folded = version < 7;
        // function get() { return score + "/" + list.length }   box.ONENTERFRAME = function () { _root.Frames++ }
        const Asm code = Asm().Set("frames", Asm().Int(0))
                             .Code(Fn(version, "get", {}, Asm().Get("score").Str("/").Op(0x47).Code(Member(Var("list"), "length")).Op(0x47).Op(0x3E)))
                             .Code(Put(Var("box"), "ONENTERFRAME",
                                       Fn(version, "", {}, Asm().Set("_root.Frames", Asm().Get("_root.Frames").Op(0x50)))))
                             .Code(Fn(version, "keys", {}, ForIn(Var("box")).Get("r").Op(0x3E)));
        GFxMovieView* v = Run(code, version);
        ASSERT_NE(v, nullptr);
        v->SetVariable("_ROOT.Score", GFxValue(7.0));
        v->SetVariable("_ROOT.Box._x", GFxValue(30.0));
        v->SetVariable("_root.BOX.v", GFxValue(1.0));
        const double items[2] = {1, 2};
        v->SetVariableArray(GFxMovieView::SA_Double, "_root.List", 0, items, 2);
        GFxValue r;
        EXPECT_TRUE(v->Invoke("_root.get", &r, nullptr, 0));
        EXPECT_EQ(Typed(r), folded ? "string 7/2" : "string undefined/undefined") << "SWF " << int(version);
        EXPECT_TRUE(v->GetVariable(&r, "_root.SCORE") == folded) << "SWF " << int(version);
        v->GetVariable(&r, "_root.box._x");
        EXPECT_EQ(Typed(r), folded ? "number 30" : "number 0") << "SWF " << int(version);
        // for-in over box lists the variable the program set under "BOX" (beside the handler), the last made first.
        EXPECT_TRUE(v->Invoke("_root.keys", &r, nullptr, 0));
        EXPECT_EQ(Typed(r), folded ? "string v,ONENTERFRAME," : "string ONENTERFRAME,") << "SWF " << int(version);
        for (int frame = 0; frame < 3; ++frame) v->Advance(1.0f, 0);
        v->GetVariable(&r, "_root.frames");
        EXPECT_EQ(Typed(r), folded ? "number 3" : "number 0") << "SWF " << int(version);
    }
}

// The order names fold in, eight bytes at a time where it can, is the order of their characters one by one, each
// by its lower case (an ASCII letter by its letter, a character beyond ASCII by Unicode's simple case mapping, unless
// that is ASCII): for names of letters, of characters of two and three bytes that a part of eight cuts, of bytes that
// make no character, in any case.
TEST(NameOrder, FoldedNamesCompareAsTheirCharactersOneByOne) {
    using namespace GFxKitInternal;
    // The characters' folded forms, one by one, as a plain reference.
    auto folded = [](const std::string& s, bool utf8) {
        std::vector<UInt32> out;
        for (size_t i = 0; i < s.size();) {
            UInt32 c = static_cast<unsigned char>(s[i]);
            UPInt taken = 1;
            if (utf8 && c >= 0x80) {
                const UInt32 lower = LowerCase(DecodeChar(s.data(), s.size(), i, &taken));
                c = lower < 0x80 ? DecodeChar(s.data(), s.size(), i, &taken) : lower;
            } else if (c >= 'A' && c <= 'Z') {
                c += 32;
            }
            out.push_back(c);
            i += taken;
        }
        return out;
    };
    const std::vector<std::string> pieces = {"a", "A", "z", "Z", "_", "0", "\xC3\xA9", "\xC3\x89", "\xE2\x84\xAA" /* Kelvin */, "k",
                                             "\xEF\xBC\xA1" /* fullwidth A */, "\xEF\xBD\x81", "\x80", "\xC3", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"};
    std::vector<std::string> names;
    UInt32 seed = 12345;
    for (int n = 0; n < 400; ++n) {
        std::string name;
        const int length = int(seed % 24);
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245u + 12345u;
            name += pieces[(seed >> 16) % pieces.size()];
        }
        seed = seed * 1103515245u + 12345u;
        names.push_back(name);
    }
    int mismatches = 0;
    for (NameCase mode : {kAsciiFoldedNames, kUtf8FoldedNames}) {
        const bool utf8 = mode == kUtf8FoldedNames;
        std::vector<std::vector<UInt32>> forms;
        for (const std::string& x : names) forms.push_back(folded(x, utf8));
        for (size_t ix = 0; ix < names.size(); ++ix) {
            for (size_t iy = 0; iy < names.size(); ++iy) {
                const std::string &x = names[ix], &y = names[iy];
                const std::vector<UInt32>&fx = forms[ix], &fy = forms[iy];
                const int want = fx < fy ? -1 : fy < fx ? 1 : 0;
                const int got = CompareNames(x.data(), x.size(), y.data(), y.size(), mode);
                if ((got > 0) - (got < 0) != want && ++mismatches < 5)
                    ADD_FAILURE() << (utf8 ? "UTF-8 " : "ASCII ") << "\"" << x << "\" against \"" << y << "\": " << got << ", not " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// A level's name ("_level2", where loadMovieNum puts a movie) is one whatever its case before SWF 7.
TEST_F(ActionVersion, ALevelIsNamedInAnyCaseBeforeVersion7) {
    using namespace GFxKitInternal;
    UInt32 level = 0;
    EXPECT_TRUE(LevelOf("_LEVEL2", &level, kAsciiFoldedNames));
    EXPECT_EQ(level, 2u);
    EXPECT_TRUE(LevelOf("_Level12", &level, kUtf8FoldedNames));
    EXPECT_EQ(level, 12u);
    EXPECT_FALSE(LevelOf("_LEVEL2", &level, kExactNames));
    EXPECT_TRUE(LevelOf("_level3", &level, kExactNames));
    EXPECT_EQ(level, 3u);
}

// ---- SWF 4's 1 and 0 -------------------------------------------------------------------------------------------

// The format: Equals, Less, And, Or, Not, StringEquals and StringLess push true or false "for SWF 5 and later", 1
// or 0 for SWF 4 (Not: "In SWF 4 files, the argument and result are numbers"). Written as a SWF 4 movie holds them:
// texts and floats pushed.
TEST_F(ActionVersion, Version4sComparisonsAndLogicGiveOneAndZero) {
    auto n = [](float v) { return Asm().Float(v); };
    auto s = [](const char* text) { return Asm().Str(text); };
    auto op = [](const Asm& x, const Asm& y, uint8_t code) { return Asm().Set("r", Asm().Code(x).Code(y).Op(code)); };
    struct Case {
        const char* what;
        Asm code;
        bool truth;
    };
    const std::vector<Case> cases = {
        {"1 == 1", op(n(1), n(1), 0x0E), true},      {"1 == 2", op(n(1), n(2), 0x0E), false},
        {"1 < 2", op(n(1), n(2), 0x0F), true},       {"2 < 1", op(n(2), n(1), 0x0F), false},
        {"1 and 2", op(n(1), n(2), 0x10), true},     {"1 and 0", op(n(1), n(0), 0x10), false},
        {"0 or 3", op(n(0), n(3), 0x11), true},      {"0 or 0", op(n(0), n(0), 0x11), false},
        {"not 0", Asm().Set("r", n(0).Op(0x12)), true}, {"not 5", Asm().Set("r", n(5).Op(0x12)), false},
        {"'ab' eq 'ab'", op(s("ab"), s("ab"), 0x13), true}, {"'ab' eq 'AB'", op(s("ab"), s("AB"), 0x13), false},
        {"'ab' lt 'b'", op(s("ab"), s("b"), 0x29), true},   {"'b' lt 'ab'", op(s("b"), s("ab"), 0x29), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Result(c.code, 4), c.truth ? "number 1" : "number 0") << c.what << " in SWF 4";
        EXPECT_EQ(Result(c.code, 5), c.truth ? "boolean true" : "boolean false") << c.what << " in SWF 5";
    }
    // trace(1 == 1) prints 1 in SWF 4.
    GFxHost::SetTraceMovies(true);
    testing::internal::CaptureStdout();
    GFxMovieView* v = Run(n(1).Code(n(1)).Op(0x0E).Op(0x26), 4);
    const std::string out = testing::internal::GetCapturedStdout();
    GFxHost::SetTraceMovies(false);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(out.find("trace \"1\""), std::string::npos) << out;
}

}  // namespace
