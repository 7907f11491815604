#pragma once
// Flash player kit stand-in, inside: a parsed movie (characters and timelines) and the state of one view.
#include <atomic>
#include <cstring>
#include <map>
#include <vector>

#include "FlashKit/GFxMovie.h"

namespace GFxKitInternal {

template <class T>
using KVector = std::vector<T, GHeapAllocator<T>>;
template <class K, class V>
using KMap = std::map<K, V, std::less<K>, GHeapAllocator<std::pair<const K, V>>>;

// How a movie's code tells two names apart (variables, members, clips' names and paths): from SWF 7 byte by byte;
// before, whatever their case: in SWF 6, whose texts are UTF-8, each character by its lower case (ASCII, and the
// others by Unicode's simple case mapping); before SWF 6, whose texts are bytes of the system's code page, each
// ASCII letter by its lower case and every other byte as it is.
enum NameCase : UByte { kExactNames, kAsciiFoldedNames, kUtf8FoldedNames };
inline NameCase NameCaseOf(UInt32 version) {
    return version >= 7 ? kExactNames : version == 6 ? kUtf8FoldedNames : kAsciiFoldedNames;
}
// Two names in that order: below 0, 0 (the same name) or above 0 (ActionCase.cpp). The order of names folded is
// that of their characters' lower cases, so that names of one prefix lie together.
int CompareNames(const char* a, UPInt na, const char* b, UPInt nb, NameCase names);
inline bool SameName(const GString& a, const char* b, NameCase names) {
    return names == kExactNames ? a == b : CompareNames(a.data(), a.size(), b, std::strlen(b), names) == 0;
}
// The order of a map of names: a movie of SWF 7 and later compares names as std::less does.
struct NameOrder {
    NameCase names = kExactNames;
    bool operator()(const GString& a, const GString& b) const {
        return names == kExactNames ? a < b : CompareNames(a.data(), a.size(), b.data(), b.size(), names) < 0;
    }
};
template <class V>
using NameMap = std::map<GString, V, NameOrder, GHeapAllocator<std::pair<const GString, V>>>;
// How a timeline's frame labels are told apart: whatever their case, in every version (a player's gotoAndStop("end")
// finds the label "End" in a movie of SWF 7 too); each character by its lower case in the texts of SWF 6 and later,
// each ASCII letter before.
inline NameCase LabelCaseOf(UInt32 version) { return version >= 6 ? kUtf8FoldedNames : kAsciiFoldedNames; }

// Limits on what a file may ask for; beyond them the movie is refused.
const UInt32 kMaxBitmapSide = 4096;
const UInt32 kMaxNesting = 32;            // sprites inside sprites, imports inside imports
const UInt32 kMaxObjectsPerView = 8192;  // display objects one view may hold
const UInt32 kMaxFileLength = 64u << 20;  // a movie's uncompressed length
// What one movie may take of the kit's heap, whatever the size of its file: everything its load makes (its
// file's copy, its inflated body, its tables as they grow, pixels, triangles, the movies it imports) and
// everything its views and their drawing make come from a heap of its own with this limit. The reader asks
// the heap before it makes room and refuses the movie when the room is not there; a view or a drawing goes
// without what would not fit.
const UPInt kMovieHeapLimit = 8u << 20;
// Room the reader keeps free under the limit for the small blocks it makes between two looks at the heap.
const UPInt kMovieHeapSlack = 64u << 10;
// A movie heap's pages.
const UPInt kMovieHeapPage = 8u << 10;
// The script limits a movie without a ScriptLimits tag (or with zeros in it) runs under, as players give them:
// calls nested 256 deep, a script stopped after 15 seconds (counted in units of work, ActionScript.h). The deepest
// nesting a ScriptLimits tag may ask for is what the host thread's stack holds with room to spare: each call nests
// the interpreter's own frames, about 1.5 KiB of stack (a frame keeps a few values in place), 17 KiB in the
// sanitizers' build, where 320 calls take 5.5 of the main thread's 8 MiB. The longest timeout it may ask for is a third more than the default: what a runaway
// costs the game before it is stopped stays bounded whatever the movie asks.
const UInt32 kDefaultCallDepth = 256;
const UInt32 kMaxScriptCallDepth = 320;
const UInt32 kDefaultScriptTimeout = 15;
const UInt32 kMaxScriptTimeout = 20;

// Whether `heap` (null: a movie read without one, bounded by nothing here) still has `bytes` beside the reader's
// slack.
inline bool HasRoomBesideSlack(const GMemoryHeap* heap, UPInt bytes) {
    const UPInt room = heap ? heap->GetRoom() : ~UPInt(0);
    return room >= kMovieHeapSlack && bytes <= room - kMovieHeapSlack;
}

// Room for `more` elements in the vector, made as it grows (twice its capacity), when `heap` has the new block
// beside the old one and `keep` bytes besides; false, and the vector as it was, when it has not.
template <class T>
bool GrowWithin(const GMemoryHeap& heap, std::vector<T, GHeapAllocator<T>>& v, UPInt more, UPInt keep) {
    if (v.capacity() - v.size() >= more) return true;
    const UPInt cap = v.capacity() * 2 > v.size() + more ? v.capacity() * 2 : v.size() + more;
    const UPInt room = heap.GetRoom();
    if (room < keep || cap > (room - keep) / sizeof(T)) return false;
    v.reserve(cap);
    return true;
}

// A display object as script values see it.
struct ScriptObject : public GRefCountBase {
    virtual GMatrix2D GetWorldMatrix() const = 0;
};

// The kit's interface of managed values (strings, display objects).
GFxValue::ObjectInterface* KitObjects();

struct GradientRecord {
    UByte ratio;
    GColor color;
};

struct FillStyle {
    UByte type = 0;  // 0x00 solid, 0x10 linear, 0x12 radial, 0x13 focal radial, 0x40..0x43 bitmap
    GColor color;
    GMatrix2D matrix;
    KVector<GradientRecord> gradient;
    UInt16 bitmapId = 0;
};

struct LineStyle {
    UInt16 width = 0;
    GColor color;
};

// Triangles of one fill style, 16-bit vertices (in the shape's vertex space) and indices.
struct Mesh {
    UInt32 fill = 0;
    KVector<SInt16> vertices;  // x, y pairs
    KVector<UInt16> indices;
};

// A hairline: connected points of one line style, in the shape's vertex space.
struct Strip {
    UInt32 line = 0;
    KVector<SInt16> vertices;
};

struct Character {
    enum Kind { Shape, Sprite, Bitmap, Font, Text, EditText, Button, Imported };
    Kind kind;
    explicit Character(Kind k) : kind(k) {}
    virtual ~Character() {}
    static void* operator new(std::size_t size) { return GMemory::Alloc(size); }
    static void operator delete(void* p) { GMemory::Free(p); }
};

struct ShapeChar : Character {
    ShapeChar() : Character(Shape) {}
    GRectF bounds;  // twips
    KVector<FillStyle> fills;
    KVector<LineStyle> lines;
    // Its vertices to its twips: the identity when every point lies within +-32,767 twips; otherwise a step of
    // a power of two and the middle of its points (see VertexSpace in Tessellation.h).
    GMatrix2D vertexToTwips;
    KVector<Mesh> meshes;
    KVector<Strip> strips;
};

struct BitmapChar : Character {
    BitmapChar() : Character(Bitmap) {}
    UInt32 width = 0, height = 0;
    KVector<UInt32> pixels;  // ARGB, one word a pixel
};

struct FontChar : Character {
    FontChar() : Character(Font) {}
    GString name;
    KVector<UInt16> codes;  // glyph index to character code
};

struct TextGlyph {
    UInt16 code;  // the ROM font's code of its glyph (GlyphOf)
    Float x, y;  // twips in the text's space
};

struct TextRecord {
    GColor color;
    Float height;  // twips
    KVector<TextGlyph> glyphs;
};

struct TextChar : Character {
    TextChar() : Character(Text) {}
    GRectF bounds;
    GMatrix2D matrix;
    KVector<TextRecord> records;
};

// A text field (DefineEditText): its bounds and how it lays its text out (TextLayout.h).
struct EditTextChar : Character {
    EditTextChar() : Character(EditText) {}
    // The record's two flag bytes, the first in the high byte.
    enum : UInt16 { Flag_WordWrap = 0x4000, Flag_Multiline = 0x2000, Flag_AutoSize = 0x0040, Flag_Html = 0x0002 };
    GRectF bounds;
    UInt16 flags = 0;
    UInt16 fontId = 0;
    UInt16 fontHeight = 240;
    GColor color = GColor(0, 0, 0, 255);
    UByte align = 0;  // 0 left, 1 right, 2 centre, 3 justify
    // Twips, as the record's layout gives them (all 0 without one).
    UInt16 leftMargin = 0, rightMargin = 0, indent = 0;
    SInt16 leading = 0;
    GString variableName;
    GString initialText;
};

struct PlaceTag;

// A button's character in some of its states (the record's flags: kButtonUp, kButtonOver, kButtonDown and
// kButtonHit, the area that takes the mouse).
enum ButtonStateFlag : UByte { kButtonUp = 1, kButtonOver = 2, kButtonDown = 4, kButtonHit = 8 };
struct ButtonRecord {
    UInt16 characterId;
    UInt16 depth;
    GMatrix2D matrix;
    GRenderer::Cxform cxform;
    UByte states = kButtonUp;
    UByte blend = 0;
};

// The state changes of a button as its condition actions name them (the record's two flag bytes as a
// little-endian word), and the key of a key press above them.
enum ButtonCondition : UInt16 {
    kIdleToOverUp = 0x001,      // roll over
    kOverUpToIdle = 0x002,      // roll out
    kOverUpToOverDown = 0x004,  // press
    kOverDownToOverUp = 0x008,  // release
    kOverDownToOutDown = 0x010, // drag out
    kOutDownToOverDown = 0x020, // drag over
    kOutDownToIdle = 0x040,     // release outside
    kIdleToOverDown = 0x080,    // a menu button entered with the mouse held
    kOverDownToIdle = 0x100,    // a menu button left with the mouse held
};
inline UInt32 ConditionKey(UInt16 conditions) { return conditions >> 9; }

// Code a button runs on the state changes (and the key) its conditions name.
struct ButtonAction {
    UInt16 conditions = 0;
    KVector<UByte> code;
};

struct ButtonChar : Character {
    ButtonChar() : Character(Button) {}
    KVector<ButtonRecord> records;
    KVector<ButtonAction> actions;
    bool trackAsMenu = false;
    UInt16 keyConditions = 0;  // whether any action waits for a key (its conditions OR-ed)
};

// The events a placed clip's code waits for (PlaceObject2 and 3's clip actions: the event flags as a
// little-endian word, 16 bits in SWF 5, 32 from SWF 6).
enum ClipEvent : UInt32 {
    kEventLoad = 1u << 0,
    kEventEnterFrame = 1u << 1,
    kEventUnload = 1u << 2,
    kEventMouseMove = 1u << 3,
    kEventMouseDown = 1u << 4,
    kEventMouseUp = 1u << 5,
    kEventKeyDown = 1u << 6,
    kEventKeyUp = 1u << 7,
    kEventData = 1u << 8,
    kEventInitialize = 1u << 9,
    kEventPress = 1u << 10,
    kEventRelease = 1u << 11,
    kEventReleaseOutside = 1u << 12,
    kEventRollOver = 1u << 13,
    kEventRollOut = 1u << 14,
    kEventDragOver = 1u << 15,
    kEventDragOut = 1u << 16,
    kEventKeyPress = 1u << 17,
    kEventConstruct = 1u << 18,
};
const UInt32 kButtonClipEvents = kEventPress | kEventRelease | kEventReleaseOutside | kEventRollOver |
                                 kEventRollOut | kEventDragOver | kEventDragOut;
const UInt32 kMouseClipEvents = kEventMouseMove | kEventMouseDown | kEventMouseUp | kButtonClipEvents;
const UInt32 kKeyClipEvents = kEventKeyDown | kEventKeyUp | kEventKeyPress;

// One onClipEvent block: its events, the key of a key press, its code.
struct ClipAction {
    UInt32 events = 0;
    UByte key = 0;
    KVector<UByte> code;
};
// The onClipEvent blocks of one placement, and their events together.
struct ClipActions {
    KVector<ClipAction> actions;
    UInt32 events = 0;
};

// What one frame of a timeline does, in file order.
struct ControlTag {
    enum Kind { Place, Remove, Action, InitAction };
    Kind kind = Place;
    // Place; InitAction: characterId is the sprite its code is for
    UInt16 depth = 0;
    UInt16 characterId = 0;
    bool hasCharacter = false, hasMatrix = false, hasCxform = false, hasName = false, hasClipDepth = false;
    bool hasBlend = false, hasRatio = false, isMove = false, hasVisible = false;
    GMatrix2D matrix;
    GRenderer::Cxform cxform;
    GString name;
    UInt16 clipDepth = 0;
    UInt16 ratio = 0;
    UByte blendMode = 0;
    UByte visible = 1;
    UInt32 filterCount = 0;
    // Action, InitAction: the tag's action code (run by the interpreter, ActionScript.h); actions it does not run
    // are counted.
    KVector<UByte> code;
    UInt32 skippedActions = 0;
    // Place: the placed clip's onClipEvent blocks, as 1 + their index in its timeline's `clipActions` (0: none).
    UInt32 clipActions = 0;
};

struct Timeline {
    UInt32 frameCount = 0;
    bool initCode = false;  // whether a frame holds init code (DoInitAction)
    KVector<KVector<ControlTag>> frames;
    NameMap<UInt32> labels;  // name to 0-based frame, in the order of LabelCaseOf the movie's version
    // The onClipEvent blocks of its placements (ControlTag::clipActions), kept apart so that a placement without
    // any (the most) is no larger for them.
    KVector<ClipActions> clipActions;
};

struct SpriteChar : Character {
    SpriteChar() : Character(Sprite) {}
    Timeline timeline;
};

struct MovieData;

// A character that comes from another movie.
struct ImportedChar : Character {
    ImportedChar() : Character(Imported) {}
    GFxMovieDef* source = nullptr;  // one reference
    UInt16 sourceId = 0;
    ~ImportedChar() override;
};

struct MovieData {
    static void* operator new(std::size_t size) { return GMemory::Alloc(size); }
    static void operator delete(void* p) { GMemory::Free(p); }
    ~MovieData();

    GString url;
    UInt32 version = 0;
    bool compressed = false;
    UInt32 fileLength = 0;
    GRectF frameRect;  // twips
    Float frameRate = 12.0f;
    GColor background = GColor(255, 255, 255, 255);
    Timeline root;
    KMap<UInt16, Character*> characters;
    KMap<GString, UInt16> exports;
    GFxRenderConfig* renderConfig = nullptr;  // one reference, from the loader at creation
    GFxExternalInterface* loaderInterface = nullptr;  // the loader's at creation, one reference
    GFxImageLoader* imageLoader = nullptr;           // the loader's at creation, one reference
    GFxLog* log = nullptr;                           // the loader's at creation, one reference
    // The movie's own heap (one reference): the movie, the movies it imported and its views live there, and
    // the kit's work for them (a view's advance, calls, drawing) allocates there (see kMovieHeapLimit).
    GMemoryHeap* heap = nullptr;
    UInt32 skippedTags = 0;
    UInt32 skippedActions = 0;
    // Its ScriptLimits tag's, or the player's defaults: calls nested at most this deep (kMaxScriptCallDepth at
    // most), and the seconds of work one entry of its code may run (kMaxScriptTimeout at most; counted in units of
    // work, ActionScript.h) before it is stopped as a runaway.
    UInt32 maxCallDepth = kDefaultCallDepth;
    UInt32 scriptTimeout = kDefaultScriptTimeout;
    // What the movie's input may reach, so that a view of a movie without any costs nothing for each event: its
    // buttons, the events its clips' onClipEvent blocks wait for, whether a button waits for a key.
    bool hasButtons = false;
    bool buttonKeys = false;
    UInt32 clipEvents = 0;

    UInt64 tessellationSteps = 0;  // segments looked at while filling its shapes

    // Textures made for this movie on the main thread: a bitmap's by id, a gradient's by (shape id << 16 | fill),
    // the glyph cache's under 0xFFFFFFFF.
    std::mutex textureMutex;
    KMap<UInt32, GTexture*> textures;

    // The character with the id, imports followed; null when unknown.
    const Character* Find(UInt16 id, UInt32 depth = 0) const;
    // Whether the movie's heap still has `bytes` beside the reader's slack: what a view, its code or its
    // drawing would make beyond that is left out (or the code stopped).
    bool HasRoom(UPInt bytes) const { return HasRoomBesideSlack(heap, bytes); }
    // Says once, through the loader's log, that the movie is drawn without what its heap had no room for.
    void TellNoRoom(const char* what);
    bool toldNoRoom = false;
    // Whether the movie trace has said that the movie's code holds an action the interpreter does not know.
    std::atomic<bool> toldUnknownAction{false};
};

// The movies one load has opened: each file is read once however often it is imported, and a movie that
// imports a movie still being read (itself, or one that imports it) gets nothing for those names.
struct ImportChain {
    ImportChain() {}
    ImportChain(const ImportChain&) = delete;
    ImportChain& operator=(const ImportChain&) = delete;
    ~ImportChain();
    KMap<GString, GFxMovieDef*> loaded;  // one reference each; null for a movie that was refused
    KVector<GString> reading;
};

// A heap for one movie inside the current heap, with the movie's limit; one reference for the caller.
GMemoryHeap* NewMovieHeap(const char* url);

// Why a movie is refused when its heap has no room left: "the movie would take more than N KiB of the kit's
// heap (<what>)".
GString BudgetReason(const GMemoryHeap& heap, const char* what);

// Parses a whole uncompressed or zlib-compressed movie held in memory into the current heap, within its room.
// Null (and the reason in `error`) when the data is not a movie the kit reads or would take more than the
// heap's room. Imports are opened through the loader's file opener, once each per chain.
MovieData* ParseMovie(const UByte* data, UPInt length, const char* url, GFxLoader* loader, GString* error,
                      UInt32 importDepth, ImportChain* chain = nullptr);

// Opens and parses a movie through the loader's file opener; null when it cannot (logged on the loader).
// Imports met on the way are read through `chain` into the same heap. Without a chain the movie is one of its
// own: a chain and a movie heap (NewMovieHeap) are made for it.
GFxMovieDef* LoadMovieDef(GFxLoader& loader, const char* url, UInt32 importDepth, ImportChain* chain = nullptr);

// Drawing a view through its movie's renderer (MovieDisplay.cpp).
void DisplayView(ViewImpl& view);
// A number for what the view would draw now, walked as its drawing walks it: the stage part shown and its
// background, then every shape, text, field's glyphs and image drawn, each with where it goes and its colour
// transform; what draws nothing visible (fully transparent, or squashed to no area) counts as nothing. Two
// drawings with the same number draw the same (but for a hash collision); no renderer is needed.
UInt64 DrawnDigest(ViewImpl& view);

}  // namespace GFxKitInternal
