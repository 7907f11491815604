#pragma once
// Flash player kit stand-in, inside: the state of one view (display lists, variables, time).
#include <string>

#include "FlashKit/GFxPlayerImpl.h"

namespace GFxKitInternal {

struct ScriptState;

struct DisplayObject : ScriptObject {
    const Character* ch = nullptr;
    UInt16 charId = 0;
    UInt16 depth = 0;
    GString name;
    GMatrix2D matrix;
    GRenderer::Cxform cxform;
    UInt16 clipDepth = 0;
    UByte blend = 0;
    bool visible = true;
    DisplayObject* parent = nullptr;
    UInt32 level = 0;  // nesting below the root
    // Sprites (and the root): the timeline, the last frame run (0-based), whether it plays.
    const Timeline* timeline = nullptr;
    UInt32 currentFrame = 0;
    bool playing = true;
    UInt32 bornStep = 0;
    KMap<UInt16, DisplayObject*> children;  // one reference each
    // Text fields: the text shown, the variable it shows.
    GString text;
    GString variable;  // full path in the view's store, empty when unbound
    // The view's display that last drew the field (its count) and whether it drew a character then: a text that
    // appears where none was is what a picture of each screen waits for (TAVIMO_SCREEN_PNG).
    mutable UInt32 drawnInDisplay = 0;
    mutable bool drewText = false;
    // An image loaded into the clip.
    GImageInfoBase* image = nullptr;

    ~DisplayObject() override;
    GMatrix2D GetWorldMatrix() const override {
        GMatrix2D m = matrix;
        for (const DisplayObject* p = parent; p; p = p->parent) m.Append(p->matrix);
        return m;
    }
    std::string Path() const;
};

class ViewImpl {
public:
    static void* operator new(std::size_t size) { return GMemory::Alloc(size); }
    static void operator delete(void* p) { GMemory::Free(p); }

    ViewImpl(GFxMovieView& view, MovieData& movie);
    ~ViewImpl();

    // Whether a text the program hands the view (`what`, for the message) may become the view's own copy: false,
    // the movie named and why, when the movie's heap has no room for it.
    bool HasRoomForText(const char* text, const std::string& what);

    GFxMovieView& view;
    MovieData& movie;
    std::string fileKey;  // last path component, lower case
    DisplayObject* root = nullptr;
    bool started = false;
    Float timeAcc = 0;
    double playedTime = 0;  // seconds the view was advanced by since it started (the code's getTimer)
    UInt32 step = 0;
    UInt32 displays = 0;  // times the view was drawn
    UInt32 objectCount = 0;
    UInt32 actionDepth = 0;
    GViewport viewport;
    GFxMovieView::ScaleModeType scaleMode = GFxMovieView::SM_ShowAll;
    Float bgAlpha = 1.0f;
    UInt mouseCursors = 1;
    KMap<GString, GFxValue> vars;
    KMap<GString, KVector<GFxValue>> arrays;
    UInt32 arraysSet = 0;  // counts the program's changes of `arrays`
    GFxValue retVal;
    bool inCallback = false;
    bool retValSet = false;
    ScriptState* script = nullptr;  // the interpreter's (ActionScript.h), made when code first runs

    void Start();
    void StepFrame();
    void StepClip(DisplayObject* clip);
    void ExecuteFrame(DisplayObject* clip, UInt32 frame, bool runActions);
    void GotoFrame(DisplayObject* clip, UInt32 frame);
    void Place(DisplayObject* clip, const ControlTag& tag);
    DisplayObject* Instantiate(DisplayObject* parent, UInt16 id, UInt16 depth);
    void RunActions(DisplayObject* clip, const ControlTag& tag);
    void ClearChildren(DisplayObject* clip);

    DisplayObject* FindClip(const std::string& path) const;
    std::string VarKey(const std::string& path) const;
    // Shows in each bound field under `clip` its variable's value; the number of display objects looked at.
    UInt32 RefreshFields(DisplayObject* clip);
    void ShowText(DisplayObject* field, const GString& text);
    bool SetProperty(DisplayObject* clip, const std::string& prop, const GFxValue& v);
    bool GetProperty(DisplayObject* clip, const std::string& prop, GFxValue* v) const;
};

std::string LowerBaseName(const char* url);
// A value as a field shows it (strings as they are).
std::string ValueText(const GFxValue& v);

}  // namespace GFxKitInternal
