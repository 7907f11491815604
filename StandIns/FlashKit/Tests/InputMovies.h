#pragma once
// Movies that take input and call the program, written byte by byte from the SWF file format's description:
// buttons (DefineButton2: character records with their state flags, condition actions with their state-change
// bits and key codes; DefineButton), placements with clip actions (PlaceObject2's CLIPACTIONS with their event
// flags), sprites, and frame code (DoAction). The code itself is action bytecode put together with ActionCode.
#include <string>
#include <vector>

#include "StandIns/FlashKit/Tests/ActionCode.h"
#include "StandIns/FlashKit/Tests/HostileMovies.h"

namespace InputMovies {

using HostileMovies::Append;
using HostileMovies::Bits;
using HostileMovies::Bytes;
using HostileMovies::Put16;
using HostileMovies::Put32;
using HostileMovies::Tag;

const uint32_t kShowFrame = 1, kDoAction = 12, kDefineButton = 7, kPlaceObject2 = 26, kDefineButton2 = 34,
               kDefineSprite = 39;

// One character record of a button: the states it is shown in (and whether it is the hit area), the character,
// its depth, where it is (twips).
struct Record {
    bool up, over, down, hit;
    uint16_t character;
    uint16_t depth;
    int32_t x, y;
};

// The state changes a condition action runs on (BUTTONCONDACTION's flags), and the key (its code in the format's
// table: 1 left arrow, 2 right arrow, 13 Enter, 14 up arrow, 15 down arrow, 19 Escape, 32-126 a character).
struct Condition {
    bool idleToOverUp = false, overUpToIdle = false, overUpToOverDown = false, overDownToOverUp = false;
    bool overDownToOutDown = false, outDownToOverDown = false, outDownToIdle = false, idleToOverDown = false;
    bool overDownToIdle = false;
    uint8_t key = 0;
};

inline Bytes RecordBytes(const Record& r, bool two) {
    Bytes b;
    // ButtonReserved UB[2], HasBlendMode, HasFilterList, StateHitTest, StateDown, StateOver, StateUp.
    b.push_back(uint8_t((r.hit ? 8 : 0) | (r.down ? 4 : 0) | (r.over ? 2 : 0) | (r.up ? 1 : 0)));
    Put16(b, r.character);
    Put16(b, r.depth);
    Append(b, HostileMovies::Matrix(r.x, r.y));
    if (two) b.push_back(0);  // CXFORMWITHALPHA with neither terms: its six bits, padded
    return b;
}

// DefineButton2: TrackAsMenu, the records, then each condition action (its size, its flags, its code).
inline Bytes Button2(uint16_t id, bool menu, const std::vector<Record>& records,
                     const std::vector<std::pair<Condition, std::vector<uint8_t>>>& actions) {
    Bytes body;
    Put16(body, id);
    body.push_back(menu ? 1 : 0);
    Bytes chars;
    for (const Record& r : records) Append(chars, RecordBytes(r, true));
    chars.push_back(0);  // CharacterEndFlag
    // ActionOffset counts from its own first byte: itself (2) and the records.
    Put16(body, actions.empty() ? 0 : uint32_t(2 + chars.size()));
    Append(body, chars);
    for (size_t i = 0; i < actions.size(); ++i) {
        const Condition& c = actions[i].first;
        const std::vector<uint8_t>& code = actions[i].second;
        Bytes a;
        // IdleToOverDown, OutDownToIdle, OutDownToOverDown, OverDownToOutDown, OverDownToOverUp,
        // OverUpToOverDown, OverUpToIdle, IdleToOverUp; then KeyPress UB[7] and OverDownToIdle.
        Bits flags;
        for (bool f : {c.idleToOverDown, c.outDownToIdle, c.outDownToOverDown, c.overDownToOutDown,
                       c.overDownToOverUp, c.overUpToOverDown, c.overUpToIdle, c.idleToOverUp})
            flags.UB(1, f ? 1 : 0);
        flags.UB(7, c.key);
        flags.UB(1, c.overDownToIdle ? 1 : 0);
        Append(a, flags.Flush());
        a.insert(a.end(), code.begin(), code.end());
        // CondActionSize: the record's whole size, 0 for the last.
        Put16(body, i + 1 < actions.size() ? uint32_t(2 + a.size()) : 0);
        Append(body, a);
    }
    return Tag(kDefineButton2, body, true);
}

// DefineButton: the records, then the code run when the button is released.
inline Bytes Button1(uint16_t id, const std::vector<Record>& records, const std::vector<uint8_t>& code) {
    Bytes body;
    Put16(body, id);
    for (const Record& r : records) Append(body, RecordBytes(r, false));
    body.push_back(0);
    body.insert(body.end(), code.begin(), code.end());
    return Tag(kDefineButton, body, true);
}

// The events a clip action runs on (CLIPEVENTFLAGS, SWF 6 and later: 32 bits).
struct Events {
    bool keyUp = false, keyDown = false, mouseUp = false, mouseDown = false, mouseMove = false, unload = false,
         enterFrame = false, load = false;
    bool dragOver = false, rollOut = false, rollOver = false, releaseOutside = false, release = false, press = false,
         initialize = false, data = false;
    bool construct = false, keyPress = false, dragOut = false;
};

inline Bytes EventBytes(const Events& e) {
    Bits b;
    for (bool f : {e.keyUp, e.keyDown, e.mouseUp, e.mouseDown, e.mouseMove, e.unload, e.enterFrame, e.load,
                   e.dragOver, e.rollOut, e.rollOver, e.releaseOutside, e.release, e.press, e.initialize, e.data})
        b.UB(1, f ? 1 : 0);
    b.UB(5, 0);
    for (bool f : {e.construct, e.keyPress, e.dragOut}) b.UB(1, f ? 1 : 0);
    b.UB(8, 0);
    return b.Flush();
}

struct ClipAction {
    Events events;
    uint8_t key = 0;  // a key press's key
    std::vector<uint8_t> code;
};

// A MATRIX: a scale (16.16 fixed point, 1.0 = 65536; none when 1.0) and a translation (twips).
inline Bytes Matrix(int32_t scale, int32_t x, int32_t y) {
    if (scale == 65536) return HostileMovies::Matrix(x, y);
    Bits b;
    b.UB(1, 1);
    const unsigned n = HostileMovies::SignedBits({scale});
    b.UB(5, n);
    b.SB(n, scale);
    b.SB(n, scale);
    b.UB(1, 0);
    const unsigned t = (x || y) ? HostileMovies::SignedBits({x, y}) : 0;
    b.UB(5, t);
    if (t) {
        b.SB(t, x);
        b.SB(t, y);
    }
    return b.Flush();
}

// PlaceObject2 of a character at a depth, named, at (x, y) twips (scaled by `scale`, 16.16), with clip actions
// (SWF 6 and later).
inline Bytes Place(uint16_t depth, uint16_t character, const std::string& name, int32_t x = 0, int32_t y = 0,
                   const std::vector<ClipAction>& actions = {}, int32_t scale = 65536) {
    Bytes body;
    // HasClipActions, HasClipDepth, HasName, HasRatio, HasColorTransform, HasMatrix, HasCharacter, Move.
    body.push_back(uint8_t((actions.empty() ? 0 : 0x80) | (name.empty() ? 0 : 0x20) | 0x04 | 0x02));
    Put16(body, depth);
    Put16(body, character);
    Append(body, Matrix(scale, x, y));
    if (!name.empty()) body.insert(body.end(), name.begin(), name.end() + 1);
    if (!actions.empty()) {
        Put16(body, 0);  // reserved
        Bytes allBytes(4, 0);
        for (const ClipAction& a : actions) {
            Bytes e = EventBytes(a.events);
            for (int k = 0; k < 4; ++k) allBytes[k] |= e[k];
        }
        Append(body, allBytes);
        for (const ClipAction& a : actions) {
            Append(body, EventBytes(a.events));
            Put32(body, uint32_t(a.code.size() + (a.events.keyPress ? 1 : 0)));
            if (a.events.keyPress) body.push_back(a.key);
            body.insert(body.end(), a.code.begin(), a.code.end());
        }
        Put32(body, 0);  // ClipActionEndFlag
    }
    return Tag(kPlaceObject2, body, true);
}

inline Bytes Remove(uint16_t depth) {
    Bytes body;
    Put16(body, depth);
    return Tag(28, body);
}

inline Bytes Code(const std::vector<uint8_t>& code) { return Tag(kDoAction, code, true); }
// One frame's tags, in order.
inline Bytes Frame(std::initializer_list<Bytes> tags) {
    Bytes f;
    for (const Bytes& t : tags) Append(f, t);
    return f;
}
inline Bytes ShowFrame() { return Tag(kShowFrame, Bytes()); }

// DefineSprite: its frames' control tags, each frame closed by a ShowFrame, then its End tag.
inline Bytes Sprite(uint16_t id, const std::vector<Bytes>& frames) {
    Bytes body;
    Put16(body, id);
    Put16(body, uint32_t(frames.size()));
    for (const Bytes& f : frames) {
        Append(body, f);
        Append(body, ShowFrame());
    }
    Append(body, Tag(0, Bytes()));
    return Tag(kDefineSprite, body, true);
}

// A square shape (DefineShape: one solid RGB fill, four straight edges) of `side` twips with its corner at the
// origin.
inline Bytes Square(uint16_t id, int32_t side, uint8_t r = 0xFF, uint8_t g = 0, uint8_t b = 0) {
    Bytes body;
    Put16(body, id);
    Append(body, HostileMovies::Rect(0, side, 0, side));
    HostileMovies::OneSolidFill(body, r, g, b);
    Bits bits;
    HostileMovies::FillFromOrigin(bits);
    const unsigned n = HostileMovies::SignedBits({side, -side});
    for (int k = 0; k < 4; ++k) {  // right, down, left, up
        bits.UB(1, 1);
        bits.UB(1, 1);
        bits.UB(4, n - 2);
        bits.UB(1, 0);
        bits.UB(1, k % 2 ? 1 : 0);
        bits.SB(n, k < 2 ? side : -side);
    }
    bits.UB(6, 0);
    Append(body, bits.Flush());
    return Tag(2, body, true);
}

// A movie of the stage of 640 x 456 pixels (SWF `version`, 30 frames a second): the definitions, then each
// frame's tags closed by a ShowFrame.
inline Bytes Movie(const std::vector<Bytes>& definitions, const std::vector<Bytes>& frames, uint8_t version = 8) {
    HostileMovies::MovieWriter w(false, version);
    for (const Bytes& d : definitions) w.Write(d);
    for (const Bytes& f : frames) {
        w.Write(f);
        w.Write(ShowFrame());
    }
    return w.Finish();
}

// ---- Code ----

using ActionCode::Asm;

// _root.log = _root.log + (what the code pushes).
inline Asm Log(const Asm& value) { return Asm().Str("_root.log").Get("_root.log").Code(value).Op(0x47).Op(0x1D); }
inline Asm Log(const std::string& text) { return Log(Asm().Str(text)); }
// obj.method(args): the arguments' code pushes them last first.
inline Asm Method(const Asm& object, const std::string& method, int argc, const Asm& args = Asm()) {
    return Asm().Code(args).Int(argc).Code(object).Str(method).Op(0x52);
}
// obj.name = value
inline Asm SetMember(const Asm& object, const std::string& name, const Asm& value) {
    return Asm().Code(object).Str(name).Code(value).Op(0x4F);
}
// An anonymous function (DefineFunction) pushed.
inline Asm Function(const std::vector<std::string>& params, const Asm& body) { return Asm().Function("", params, body); }
// flash.external.ExternalInterface.call(args...), as the authoring tools compile it: the class looked up
// through _global's package names, then CallMethod "call". The arguments' code pushes them last first.
inline Asm ExternalCall(int argc, const Asm& args) {
    return Method(Asm().Get("flash").Str("external").Op(0x4E).Str("ExternalInterface").Op(0x4E), "call", argc, args);
}
// fscommand(command, arguments) as the authoring tools compile constant ones: GetURL "FSCommand:<command>".
inline Asm FsCommand(const std::string& command, const std::string& arguments) {
    std::vector<uint8_t> d = ActionCode::Bytes("FSCommand:" + command);
    ActionCode::Append(d, ActionCode::Bytes(arguments));
    return Asm().Rec(0x83, d);
}

}  // namespace InputMovies
