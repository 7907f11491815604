// Flash player kit stand-in: movie definitions and views, the timelines they play, their variables.
#include "FlashKit/GFxMovie.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "FlashKit/ActionScript.h"
#include "FlashKit/FlashKitHost.h"
#include "FlashKit/GFxViewImpl.h"

namespace GFxKitInternal {
// FlashKitHost.cpp.
void RegisterView(GFxMovieView* view);
void UnregisterView(GFxMovieView* view);
void DeliverQueued(ViewImpl& view);
void RecordInvocation(GFxMovieView* view, const char* path, const GFxValue* args, UInt n, const GFxValue& answer);
void RecordEvent(GFxMovieView* view, const GFxEvent& event);
// While texts are traced: the view's fields that drew a text only off the visible stage, said as it ends.
void NoteViewEnds(const ViewImpl& view);
// MovieInput.cpp.
void ClipPlaced(ViewImpl& view, DisplayObject* clip);
void EnterFrame(ViewImpl& view);
// A mouse at rest is over what the frame shows under it now: the roll over and out of what came or went there.
void MiceAtRest(ViewImpl& view);
void RunLoads(ViewImpl& view);
GFxMovieView::HE_ReturnValueType HandleInput(ViewImpl& view, const GFxEvent& event);
bool ObjectBounds(const DisplayObject* o, GRectF* out, UInt32 depth);
void EndInput(ViewImpl& view);
bool FindInvokeReturn(const std::string& file, const std::string& function, GFxValue* out);
void TraceLine(const std::string& line);
void KitMessage(const std::string& line);
std::string ValueText(const GFxValue& v);
bool WeighingSends();
void NoteSend(ViewImpl& view, UInt64 before, const std::string& path, const std::string& what);
void NoteFrameRun(ViewImpl& view);
}  // namespace GFxKitInternal

using namespace GFxKitInternal;

namespace {

// One send of the program to a view (a variable or array set, a call), weighed at the view's first display after
// its next frame while sends are weighed (the movie trace, or a test): what the view would draw before it is taken
// now.
class WeighedSend {
public:
    explicit WeighedSend(ViewImpl& view) : view_(view), on_(WeighingSends()), before_(on_ ? DrawnDigest(view) : 0) {}
    bool On() const { return on_; }
    // The send was taken: `what` as the trace says it.
    void Taken(const std::string& path, const std::string& what) {
        if (on_) NoteSend(view_, before_, path, what);
    }

private:
    ViewImpl& view_;
    bool on_;
    UInt64 before_;
};

// The view held while a call of the program runs code of its movie (that code may call the program, which may
// release the view).
class HeldView {
public:
    explicit HeldView(GFxMovieView* view) : view_(view) { view_->AddRef(); }
    ~HeldView() { view_->Release(); }
    HeldView(const HeldView&) = delete;
    HeldView& operator=(const HeldView&) = delete;

private:
    GFxMovieView* view_;
};

}  // namespace

// ---- Definitions -----------------------------------------------------------------------------------------

GFxMovieDef::~GFxMovieDef() { delete data_; }
UInt GFxMovieDef::GetVersion() const { return data_->version; }
GRectF GFxMovieDef::GetFrameRect() const {
    const GRectF& r = data_->frameRect;
    return GRectF(r.Left / 20.0f, r.Top / 20.0f, r.Right / 20.0f, r.Bottom / 20.0f);
}
Float GFxMovieDef::GetFrameRate() const { return data_->frameRate; }
UInt GFxMovieDef::GetFrameCount() const { return data_->root.frameCount; }
const char* GFxMovieDef::GetFileURL() const { return data_->url.c_str(); }

// A view lives in its movie's heap, with what it makes, whatever heap its caller's code allocates from; the
// memory parameters' heap is not made.
GFxMovieView* GFxMovieDef::CreateInstance(const MemoryParams&, bool initFirstFrame) {
    GHeapScope scope(data_->heap);
    GFxMovieView* view = new GFxMovieView(this, nullptr);
    if (initFirstFrame) view->Advance(0.0f, 0);
    return view;
}

// ---- Display objects -------------------------------------------------------------------------------------

namespace GFxKitInternal {

std::string DisplayObject::Path() const {
    // The root, or a level's clip (named "_level1", ...).
    if (!parent) return name.empty() ? std::string("_root") : std::string(name.c_str());
    return parent->Path() + "." + name.c_str();
}

std::string LowerBaseName(const char* url) {
    std::string s(url ? url : "");
    size_t slash = s.find_last_of("/\\:");
    if (slash != std::string::npos) s = s.substr(slash + 1);
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

ViewImpl::ViewImpl(GFxMovieView& v, MovieData& m) : view(v), movie(m), fileKey(LowerBaseName(m.url.c_str())) {
    root = new DisplayObject();
    root->timeline = &movie.root;
    root->children.SetNames(NameCaseOf(movie.version));
    objects = new ObjectCount();
    objects->view = this;
    viewport = GViewport(int(movie.frameRect.Width() / 20), int(movie.frameRect.Height() / 20), 0, 0,
                         int(movie.frameRect.Width() / 20), int(movie.frameRect.Height() / 20));
}

bool ViewImpl::HasRoomForText(const char* text, const std::string& what) {
    // The text and the record that holds it.
    const UPInt bytes = (text ? std::strlen(text) : 0) + 1 + 2 * sizeof(void*);
    if (movie.HasRoom(bytes)) return true;
    const UPInt limit = movie.heap ? movie.heap->GetDesc().Limit : 0;
    KitMessage("movie " + fileKey + ": " + what + " refused: its text of " + std::to_string(bytes) +
               " bytes would pass the " + std::to_string(limit >> 10) + " KiB of the kit's heap the movie may take");
    return false;
}

ViewImpl::~ViewImpl() {
    DropActionList();
    NoteViewEnds(*this);
    EndInput(*this);
    for (DisplayObject* f : boundFields) f->Release();
    boundFields.clear();
    EndClips(*this);
    EndScripts(*this);
    root->Release();
    objects->view = nullptr;
    objects->Release();
}

void ViewImpl::ClearChildren(DisplayObject* clip) {
    // Taken off the list first: what their unload code does sees the clip without them.
    ChildList gone;
    gone.Swap(clip->children);
    clip->children.SetNames(NameCaseOf(movie.version));
    for (auto& c : gone) TakeAway(c.second);
}

void ViewImpl::Start() {
    started = true;
    ++step;
    ExecuteFrame(root, 0, true);
    RunActionList();
}

DisplayObject* ViewImpl::Instantiate(DisplayObject* parent, UInt16 id, SInt32 depth) {
    return Instantiate(parent, movie.Find(id), id, depth);
}

DisplayObject* ViewImpl::Instantiate(DisplayObject* parent, const Character* ch, UInt16 id, SInt32 depth) {
    if (!ch || parent->level + 1 > kMaxNesting || objects->alive >= kMaxObjectsPerView) return nullptr;
    // Room for the object, and for its place in the list a frame makes of a clip's children.
    if (!movie.HasRoom(sizeof(DisplayObject) + 256 + sizeof(DisplayObject*) * (objects->alive + 1))) {
        movie.TellNoRoom("its display objects");
        return nullptr;
    }
    DisplayObject* obj = new DisplayObject();
    obj->counted = objects;
    objects->AddRef();
    ++objects->alive;
    ChargeObjectMade(*this);
    obj->ch = ch;
    obj->charId = id;
    obj->depth = depth;
    obj->parent = parent;
    obj->level = parent->level + 1;
    obj->bornStep = step;
    obj->children.SetNames(NameCaseOf(movie.version));
    return obj;
}

DisplayObject* ViewImpl::NewPlaced(DisplayObject* clip, const ControlTag& tag, UInt32 frame) {
    DisplayObject* obj = Instantiate(clip, tag.characterId, tag.depth);
    if (!obj) return nullptr;
    obj->placeFrame = frame;
    // Clip events are a clip's: on a shape, a button or a field they run for no event, its unload included.
    if (tag.clipActions && obj->ch->kind == Character::Sprite && clip->timeline &&
        tag.clipActions <= clip->timeline->clipActions.size()) {
        obj->clipActions = &clip->timeline->clipActions[tag.clipActions - 1];
        obj->clipEvents = obj->clipActions->events;
    }
    return obj;
}

namespace {

// What the placements of a depth gave its display object, each property from the tag that set it last (null: none
// set it).
struct PlacedProperties {
    const ControlTag* matrix = nullptr;
    const ControlTag* cxform = nullptr;
    const ControlTag* name = nullptr;
    const ControlTag* clipDepth = nullptr;
    const ControlTag* blend = nullptr;
    const ControlTag* visible = nullptr;
    void Take(const ControlTag& t) {
        if (t.hasMatrix) matrix = &t;
        if (t.hasCxform) cxform = &t;
        if (t.hasName) name = &t;
        if (t.hasClipDepth) clipDepth = &t;
        if (t.hasBlend) blend = &t;
        if (t.hasVisible) visible = &t;
    }
    // Its name given through the view, which keeps its parent's index of names (an object not yet on a list is named
    // before it is put there); one still unnamed once placed takes the view's next "instance<N>".
    void ApplyTo(ViewImpl& v, DisplayObject* o) const {
        if (matrix && !o->movedByCode) o->matrix = matrix->matrix;
        if (cxform && !o->movedByCode) o->cxform = cxform->cxform;
        if (name && (name->name != o->name || o->namedByView)) v.Name(o, name->name);
        if (o->name.empty()) v.Name(o, GString());
        if (clipDepth) o->clipDepth = clipDepth->clipDepth;
        if (blend) o->blend = blend->blendMode;
        if (visible) o->visible = visible->visible != 0;
    }
};

// A character placed over the display object at its depth by a move (PlaceObject2's Move with a character)
// takes its place and look.
void TakeLook(const DisplayObject* from, DisplayObject* to) {
    to->matrix = from->matrix;
    to->cxform = from->cxform;
    to->name = from->name;
    to->namedByView = from->namedByView;
    to->clipDepth = from->clipDepth;
}

// A placement or removal of the frames a goto walks: its depth, its place in the walk, its frame.
struct WalkedTag {
    UInt16 depth;
    UInt32 order;
    UInt32 frame;
    const ControlTag* tag;
    bool operator<(const WalkedTag& o) const { return depth != o.depth ? depth < o.depth : order < o.order; }
};

// What one depth of a timeline holds once the frames a goto walks have placed, moved and removed what they do.
struct DepthPlan {
    const ControlTag* character = nullptr;  // the tag that placed the character it holds, when they placed one
    UInt32 frame = 0;                       // that tag's frame
    bool emptied = false;    // they took away what it held and placed nothing after
    bool takesLook = false;  // its character was placed by a move over the display object there before the goto
    PlacedProperties props;
};

// The plan of the depth of walked[i] from its tags (walked in order from i on; i is left past them); `before` the
// display object the depth held before the walk when the walk goes on from it (null going back).
DepthPlan PlanOf(const KVector<WalkedTag>& walked, UPInt& i, const DisplayObject* before) {
    DepthPlan p;
    const UInt16 depth = walked[i].depth;
    for (; i < walked.size() && walked[i].depth == depth; ++i) {
        const ControlTag& tag = *walked[i].tag;
        if (tag.kind == ControlTag::Remove) {
            p = DepthPlan();
            p.emptied = true;
            continue;
        }
        // What the depth holds at this point of the walk: a character the walk placed, or the one before it.
        const bool held = p.character || (before && !p.emptied);
        if (tag.hasCharacter) {
            const bool moved = tag.isMove && held;
            if (moved) {
                p.props.blend = p.props.visible = nullptr;
            } else {
                p.props = PlacedProperties();
            }
            p.takesLook = moved && (p.character ? p.takesLook : true);
            p.character = &tag;
            p.frame = walked[i].frame;
            p.emptied = false;
        } else if (!held) {
            continue;
        }
        p.props.Take(tag);
    }
    return p;
}

// Adds an action to one of the view's lists (holding its clip); false, and said once, when the movie's heap has no
// room for it.
bool AddAction(ViewImpl& v, KVector<ViewImpl::Action>& list, ViewImpl::Action a) {
    if (!GrowWithin(*GMemory::GetCurrentHeap(), list, 1, kMovieHeapSlack)) {
        v.movie.TellNoRoom("its code");
        return false;
    }
    a.clip->AddRef();
    a.timeline = a.clip->timeline;
    list.push_back(a);
    return true;
}

}  // namespace

void ViewImpl::Place(DisplayObject* clip, const ControlTag& tag, UInt32 frame) {
    auto it = clip->children.find(tag.depth);
    DisplayObject* old = it != clip->children.end() ? it->second : nullptr;
    // What code made or moved to the depth is not the timeline's to move (a character placed there replaces it).
    const bool own = old && old->placeFrame != DisplayObject::kNotPlaced;
    PlacedProperties props;
    props.Take(tag);
    if (!tag.hasCharacter) {
        if (own) props.ApplyTo(*this, old);
        return;
    }
    DisplayObject* obj = NewPlaced(clip, tag, frame);
    if (!obj) return;
    if (own && tag.isMove) TakeLook(old, obj);
    props.ApplyTo(*this, obj);
    clip->children.Put(obj);
    ++stageChanges;
    // Held while it starts: unload code its first frame runs may take it away.
    obj->AddRef();
    SetUpPlaced(obj);
    obj->Release();
    // What it replaces goes once it stands in its place.
    if (old) TakeAway(old);
}

void ViewImpl::StartSprite(DisplayObject* obj) {
    // Its first frame's placements now; its load event and first frame's code on the action list, after the code
    // of the frame that placed it.
    obj->timeline = &static_cast<const SpriteChar*>(obj->ch)->timeline;
    obj->firstFramePending = true;
    QueuePlaced(obj);
    ExecuteFrame(obj, 0, false);
}

void ViewImpl::SetUpPlaced(DisplayObject* obj) {
    switch (obj->ch->kind) {
        case Character::Sprite: StartSprite(obj); break;
        case Character::Button: ShowButtonState(obj, kButtonUp); break;
        case Character::EditText: {
            // A field that shows a variable shows its value when it has one, and is brought up to it from then on.
            const EditTextChar* e = static_cast<const EditTextChar*>(obj->ch);
            // A field its record sizes to its text has its state from the start (FieldStateOf).
            if (e->flags & EditTextChar::Flag_AutoSize) FieldStateOf(*this, obj);
            ShowText(obj, e->initialText);
            if (!IsBoundField(obj) || !GrowWithin(*GMemory::GetCurrentHeap(), boundFields, 1, kMovieHeapSlack)) break;
            obj->AddRef();
            boundFields.push_back(obj);
            ShowFieldVariable(obj);
            break;
        }
        default: break;
    }
}

void ViewImpl::QueueInitCode(DisplayObject* clip, UInt32 frame) {
    const KVector<ControlTag>& tags = clip->timeline->frames[frame];
    // A sprite's init code runs once: every block of it in the first frame that holds one, none after. Marked as it
    // is added, so that a frame reached again before it ran does not add it again; a view whose movie's heap has no
    // room to mark it goes without it.
    KVector<UInt16> here;
    for (UPInt i = 0; i < tags.size(); ++i) {
        const ControlTag& tag = tags[i];
        if (tag.kind != ControlTag::InitAction) continue;
        if (std::find(here.begin(), here.end(), tag.characterId) == here.end()) {
            auto at = std::lower_bound(initRun.begin(), initRun.end(), tag.characterId);
            if (at != initRun.end() && *at == tag.characterId) continue;
            GMemoryHeap& heap = *GMemory::GetCurrentHeap();
            if (!GrowWithin(heap, initRun, 1, kMovieHeapSlack) || !GrowWithin(heap, here, 1, kMovieHeapSlack)) {
                movie.TellNoRoom("its code");
                continue;
            }
            initRun.insert(std::lower_bound(initRun.begin(), initRun.end(), tag.characterId), tag.characterId);
            here.push_back(tag.characterId);
        }
        Action a;
        a.kind = Action::InitCode;
        a.tag = UInt32(i);
        a.frame = frame;
        a.chain = queueChain;
        a.clip = clip;
        AddAction(*this, initActions, a);
    }
}

void ViewImpl::QueueFrameCode(DisplayObject* clip, UInt32 frame) {
    const KVector<ControlTag>& tags = clip->timeline->frames[frame];
    if (std::none_of(tags.begin(), tags.end(), [](const ControlTag& t) { return t.kind == ControlTag::Action; }))
        return;
    Action a;
    a.kind = Action::FrameCode;
    a.frame = frame;
    a.chain = queueChain;
    a.clip = clip;
    AddAction(*this, actions, a);
}

void ViewImpl::QueuePlaced(DisplayObject* clip) {
    Action a;
    a.kind = Action::Placed;
    a.chain = queueChain;
    a.clip = clip;
    AddAction(*this, actions, a);
}

void ViewImpl::ExecuteFrame(DisplayObject* clip, UInt32 frame, bool queueCode) {
    if (!clip->timeline || frame >= clip->timeline->frames.size()) return;
    clip->currentFrame = frame;
    // Its init code first, whether or not its own code runs (a goto passing the frame reaches it too), then its
    // code, then what it places (each clip's load event and first frame's code).
    if (clip->timeline->initCode) QueueInitCode(clip, frame);
    if (queueCode) QueueFrameCode(clip, frame);
    for (const ControlTag& tag : clip->timeline->frames[frame]) {
        if (tag.kind == ControlTag::Place) {
            Place(clip, tag, frame);
        } else if (tag.kind == ControlTag::Remove) {
            auto it = clip->children.find(tag.depth);
            if (it != clip->children.end() && it->second->placeFrame != DisplayObject::kNotPlaced) {
                DisplayObject* gone = it->second;
                clip->children.Erase(it);
                TakeAway(gone);
            }
        }
    }
}

void ViewImpl::RunActionList() {
    // Code a goto reaches waits for the code that made the goto to end; what was added to the list meanwhile
    // runs in the loop that runs it now.
    if (runningActions || CodeRunning(*this)) return;
    runningActions = true;
    for (;;) {
        Action a;
        if (initActionsRun < initActions.size()) {
            a = initActions[initActionsRun++];
        } else if (actionsRun < actions.size()) {
            a = actions[actionsRun++];
        } else {
            break;
        }
        RunAction(a);
        a.clip->Release();
    }
    initActions.clear();
    actions.clear();
    initActionsRun = actionsRun = 0;
    runningActions = false;
}

void ViewImpl::RunAction(const Action& a) {
    DisplayObject* clip = a.clip;
    const UInt32 frame = a.kind == Action::Placed ? 0 : a.frame;
    if (a.chain > kMaxGotoChain) {
        // A chain of gotos without end: what it reached does not run, and the view's code has run away.
        StopRunaway(*this, "frame " + std::to_string(frame + 1) + " of " + clip->Path(),
                    "it was reached by more than " + std::to_string(kMaxGotoChain) +
                        " gotos one after the other, the code of each frame going to another",
                    !toldRunaway);
        toldRunaway = true;
        return;
    }
    if (!OnStage(*this, clip) || !a.timeline || clip->timeline != a.timeline) {
        // Init code whose timeline went before it ran runs when a frame holding it is reached again.
        if (a.kind == Action::InitCode) {
            const UInt16 sprite = a.timeline->frames[frame][a.tag].characterId;
            auto at = std::lower_bound(initRun.begin(), initRun.end(), sprite);
            if (at != initRun.end() && *at == sprite) initRun.erase(at);
        }
        return;
    }
    runningChain = a.chain;
    const KVector<ControlTag>* tags = frame < a.timeline->frames.size() ? &a.timeline->frames[frame] : nullptr;
    if (a.kind == Action::InitCode) {
        const ControlTag& tag = (*tags)[a.tag];
        RunInitCode(*this, clip, tag.characterId, frame, tag.code.data(), tag.code.size());
    } else {
        // A clip placed: its load event, then its first frame's code unless a goto took it elsewhere first.
        if (a.kind == Action::Placed) {
            ClipPlaced(*this, clip);
            if (!clip->firstFramePending) tags = nullptr;
            clip->firstFramePending = false;
        }
        for (UPInt i = 0; tags && i < tags->size(); ++i) {
            const ControlTag& tag = (*tags)[i];
            if (tag.kind == ControlTag::Action && OnStage(*this, clip) && clip->timeline == a.timeline)
                RunFrameCode(*this, clip, frame, tag.code.data(), tag.code.size());
        }
    }
    runningChain = 0;
}

void ViewImpl::DropActionList() {
    // What was taken off the list has let go of its clip already.
    for (UPInt i = initActionsRun; i < initActions.size(); ++i) initActions[i].clip->Release();
    for (UPInt i = actionsRun; i < actions.size(); ++i) actions[i].clip->Release();
    initActions.clear();
    actions.clear();
    initActionsRun = actionsRun = 0;
}

void ViewImpl::GotoFrame(DisplayObject* clip, UInt32 frame) {
    const Timeline* timeline = clip->timeline;
    if (!timeline || timeline->frames.empty()) return;
    if (frame >= timeline->frames.size()) frame = UInt32(timeline->frames.size() - 1);
    // Gone to by enterFrame code, the frame is the one shown: the timeline's advance in this step does not pass it.
    if (enteringFrame) clip->enterFrameGoto = step;
    if (frame == clip->currentFrame) return;
    if (gotoNesting >= kMaxGotoNesting) {
        StopRunaway(*this, "a goto of " + clip->Path(),
                    "gotos nested more than " + std::to_string(kMaxGotoNesting) +
                        " deep in the unload code of what gotos took away",
                    !toldRunaway);
        toldRunaway = true;
        return;
    }
    // What the goto reaches is one link further down the chain than the code that made it.
    const UInt32 outerChain = queueChain;
    queueChain = runningChain + 1;
    // The placements and removals of the frames walked (from the first frame going back, else from the one after
    // the frame shown), by depth and then in the order walked; the init code of each frame walked on the action
    // list on the way.
    const bool back = frame < clip->currentFrame;
    const UInt32 from = back ? 0 : clip->currentFrame + 1;
    UPInt tags = 0;
    for (UInt32 f = from; f <= frame; ++f) tags += timeline->frames[f].size();
    KVector<WalkedTag> walked;
    if (movie.HasRoom(tags * sizeof(WalkedTag))) {
        walked.reserve(tags);
    } else {
        movie.TellNoRoom("its display objects");
    }
    for (UInt32 f = from; f <= frame; ++f) {
        if (timeline->initCode) QueueInitCode(clip, f);
        for (const ControlTag& tag : timeline->frames[f])
            if ((tag.kind == ControlTag::Place || tag.kind == ControlTag::Remove) && walked.size() < walked.capacity())
                walked.push_back(WalkedTag{tag.depth, UInt32(walked.size()), f, &tag});
    }
    if (!std::is_sorted(walked.begin(), walked.end())) std::sort(walked.begin(), walked.end());
    clip->currentFrame = frame;
    clip->firstFramePending = false;
    QueueFrameCode(clip, frame);
    // Each depth as the frame holds it, in the order of the depths. Going back, what stays at its depth from the
    // same placement is kept, with the place and look the frame gives it, and the rest goes; going on, what the
    // frames walked took away goes and what they moved moves. What the frame holds anew is placed. What code made or
    // moved is not the timeline's: it stays where it is, unless the frame places a character at its depth.
    KVector<DisplayObject*> gone, made;
    auto own = [](const DisplayObject* o) { return o->placeFrame != DisplayObject::kNotPlaced; };
    auto it = clip->children.begin();
    for (UPInt i = 0; i < walked.size();) {
        const SInt32 depth = walked[i].depth;
        if (back) {
            while (it != clip->children.end() && it->first < depth) {
                if (!own(it->second)) {
                    ++it;
                    continue;
                }
                gone.push_back(it->second);
                it = clip->children.Erase(it);
            }
        } else {
            it = clip->children.lower_bound(depth);
        }
        DisplayObject* old = it != clip->children.end() && it->first == depth ? it->second : nullptr;
        const bool ours = old && own(old);
        const DepthPlan p = PlanOf(walked, i, back || !ours ? nullptr : old);
        if (back && ours && p.character && p.frame == old->placeFrame && p.character->characterId == old->charId) {
            p.props.ApplyTo(*this, old);
            ++it;
            continue;
        }
        if (old && !ours && !p.character) {
            ++it;
            continue;
        }
        if (old && (back || p.character || p.emptied)) {
            gone.push_back(old);
            it = clip->children.Erase(it);
        } else if (old) {
            p.props.ApplyTo(*this, old);
            ++it;
        }
        if (!p.character) continue;
        DisplayObject* obj = NewPlaced(clip, *p.character, p.frame);
        if (!obj) continue;
        if (old && p.takesLook) TakeLook(old, obj);
        p.props.ApplyTo(*this, obj);
        it = clip->children.Insert(it, obj);
        obj->AddRef();
        made.push_back(obj);
    }
    while (back && it != clip->children.end()) {
        if (!own(it->second)) {
            ++it;
            continue;
        }
        gone.push_back(it->second);
        it = clip->children.Erase(it);
    }
    if (!gone.empty() || !made.empty()) ++stageChanges;
    // What was placed starts once the list of the clip's children is whole (held: a sprite's first frame may take
    // away what it placed twice, whose unload code may go anywhere).
    for (DisplayObject* obj : made) {
        SetUpPlaced(obj);
        obj->Release();
    }
    // What went runs its unload code once the timeline stands at the frame; a goto in it nests in this one.
    ++gotoNesting;
    for (DisplayObject* g : gone) TakeAway(g);
    --gotoNesting;
    queueChain = outerChain;
}

void ViewImpl::StepClip(DisplayObject* clip) {
    if (clip->timeline && clip->playing && clip->bornStep != step && clip->enterFrameGoto != step &&
        clip->timeline->frameCount > 1) {
        UInt32 next = clip->currentFrame + 1;
        if (next >= clip->timeline->frameCount) {
            GotoFrame(clip, 0);
        } else {
            ExecuteFrame(clip, next, true);
        }
    }
    // Children may go away while they advance (their unload code may take others away): hold them (a few in place,
    // more in a block of their own).
    const UPInt count = clip->children.size();
    if (!count) return;
    DisplayObject* few[8];
    KVector<DisplayObject*> many;
    if (count > 8) many.resize(count);
    DisplayObject** kids = count > 8 ? many.data() : few;
    UPInt n = 0;
    for (auto& c : clip->children) {
        DisplayObject* kid = c.second;
        // One that holds nothing and has no frames to go to does nothing here.
        if (kid->children.empty() && !(kid->timeline && kid->timeline->frameCount > 1)) continue;
        kid->AddRef();
        kids[n++] = kid;
    }
    for (UPInt i = 0; i < n; ++i) {
        if (kids[i]->parent == clip) StepClip(kids[i]);
        kids[i]->Release();
    }
}

void ViewImpl::StepFrame() {
    ++step;
    root->bornStep = 0;
    // A clip dragged is where its mouse is; each clip's enterFrame code runs before any timeline's code of the frame;
    // then every timeline advances (but one that code took to a frame, which shows it), and the code the frame
    // reached runs.
    FollowDrag(*this);
    enteringFrame = true;
    EnterFrame(*this);
    enteringFrame = false;
    StepClip(root);
    RunActionList();
}

bool OnStage(const ViewImpl& v, const DisplayObject* o) {
    UInt32 depth = 0;
    while (o && o->parent && depth++ <= kMaxNesting + 1) o = o->parent;
    if (!o) return false;
    if (o == v.root) return true;
    for (auto& l : v.levels)
        if (l.second == o) return true;
    return false;
}

void ViewImpl::ShowText(DisplayObject* field, const GString& text) {
    GString shown = text;
    GFxTranslator* tr = static_cast<GFxTranslator*>(view.GetStateAddRef(GFxState::State_Translator));
    if (tr) {
        // The key in 16-bit characters, decoded from UTF-8.
        KVector<char16_t> key;
        for (size_t i = 0; i < text.size();) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            char16_t ch = c;
            size_t n = 1;
            if (c >= 0xE0 && i + 2 < text.size()) {
                ch = char16_t(((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F));
                n = 3;
            } else if (c >= 0xC0 && i + 1 < text.size()) {
                ch = char16_t(((c & 0x1F) << 6) | (text[i + 1] & 0x3F));
                n = 2;
            }
            key.push_back(ch);
            i += n;
        }
        key.push_back(0);
        GFxTranslator::TranslateInfo info(key.data(), field->name.c_str());
        tr->Translate(&info);
        if (info.IsTranslated()) shown = info.GetResult();
        tr->Release();
    }
    field->text = shown;
    // New text takes the style set for new text (setNewTextFormat), and a field that sizes itself sizes again.
    if (field->field) {
        field->field->style = field->field->newStyle;
        field->field->sized = false;
    }
}

namespace {

// A clip's scales and rotation as the code reads them: those it set while the matrix is still the one they made,
// else taken from the matrix, where a mirrored one (its determinant negative) has a negative x scale.
DisplayObject::ScaleRotation ScaleAndRotation(const DisplayObject& clip) {
    const GMatrix2D& m = clip.matrix;
    const DisplayObject::ScaleRotation& set = clip.scaleRotation;
    if (set.set && set.a == m.M_[0][0] && set.b == m.M_[1][0] && set.c == m.M_[0][1] && set.d == m.M_[1][1]) return set;
    const double a = m.M_[0][0], b = m.M_[1][0], c = m.M_[0][1], d = m.M_[1][1];
    const double flip = a * d - c * b < 0 ? -1.0 : 1.0;
    DisplayObject::ScaleRotation out;
    out.xscale = flip * std::sqrt(a * a + b * b) * 100.0;
    out.yscale = std::sqrt(c * c + d * d) * 100.0;
    out.rotation = std::atan2(flip * b, flip * a) * 180.0 / 3.14159265358979 + 0.0;
    return out;
}

}  // namespace

bool ViewImpl::SetProperty(DisplayObject* clip, ClipProperty prop, const GFxValue& v) {
    double n = v.IsNumber() ? v.GetNumber() : v.IsBool() ? (v.GetBool() ? 1 : 0) : v.IsString() ? std::atof(v.GetString()) : 0;
    if (!std::isfinite(n)) n = 0;
    GMatrix2D& m = clip->matrix;
    switch (prop) {
        // Its place, size, turn or alpha set here: the timeline's moves leave it where it is put.
        case kPropX:
            clip->movedByCode = true;
            m.M_[0][2] = Float(n * 20);
            return true;
        case kPropY:
            clip->movedByCode = true;
            m.M_[1][2] = Float(n * 20);
            return true;
        case kPropVisible: clip->visible = v.IsBool() ? v.GetBool() : n != 0; return true;
        case kPropAlpha:
            clip->movedByCode = true;
            clip->cxform.M_[3][0] = Float(n / 100.0);
            return true;
        case kPropXScale:
        case kPropYScale:
        case kPropRotation: {
            clip->movedByCode = true;
            DisplayObject::ScaleRotation t = ScaleAndRotation(*clip);
            if (prop == kPropXScale) t.xscale = n;
            if (prop == kPropYScale) t.yscale = n;
            if (prop == kPropRotation) {
                // Read back between -180 and 180: 270 is -90.
                double degrees = n >= -180 && n <= 180 ? n : std::fmod(n, 360.0);
                if (degrees > 180) degrees -= 360;
                if (degrees < -180) degrees += 360;
                t.rotation = degrees;
            }
            const double rot = t.rotation * 3.14159265358979 / 180.0;
            const Float c = Float(std::cos(rot)), s = Float(std::sin(rot));
            const Float sx = Float(t.xscale / 100.0), sy = Float(t.yscale / 100.0);
            m.M_[0][0] = c * sx;
            m.M_[1][0] = s * sx;
            m.M_[0][1] = -s * sy;
            m.M_[1][1] = c * sy;
            t.a = m.M_[0][0];
            t.b = m.M_[1][0];
            t.c = m.M_[0][1];
            t.d = m.M_[1][1];
            t.set = true;
            clip->scaleRotation = t;
            return true;
        }
        case kPropCurrentFrame:
            if (n >= 1) GotoFrame(clip, UInt32(n) - 1);
            return true;
        case kPropWidth:
        case kPropHeight: {
            clip->movedByCode = true;
            if (IsTextField(clip)) {
                SizeFieldBox(*this, clip, prop == kPropWidth, n);
                return true;
            }
            // The clip scaled along that axis so that what it holds takes the size; one that shows nothing stays.
            GFxValue size;
            GetProperty(clip, prop, &size);
            const bool width = prop == kPropWidth;
            if (size.GetNumber() > 0 && n >= 0) {
                const DisplayObject::ScaleRotation t = ScaleAndRotation(*clip);
                const double scale = (width ? t.xscale : t.yscale) * n / size.GetNumber();
                SetProperty(clip, width ? kPropXScale : kPropYScale, GFxValue(Double(scale)));
            }
            return true;
        }
        case kPropName:
            // Renamed: found by its new name from now on.
            if (clip->parent) Name(clip, GString(ValueText(v).c_str()));
            return clip->parent != nullptr;
        default: return false;
    }
}

bool ViewImpl::GetProperty(DisplayObject* clip, ClipProperty prop, GFxValue* v) const {
    const GMatrix2D& m = clip->matrix;
    switch (prop) {
        case kPropX: *v = GFxValue(Double(m.M_[0][2] / 20.0)); return true;
        case kPropY: *v = GFxValue(Double(m.M_[1][2] / 20.0)); return true;
        case kPropVisible: *v = GFxValue(clip->visible); return true;
        case kPropAlpha: *v = GFxValue(Double(clip->cxform.M_[3][0] * 100.0)); return true;
        case kPropXScale: *v = GFxValue(Double(ScaleAndRotation(*clip).xscale)); return true;
        case kPropYScale: *v = GFxValue(Double(ScaleAndRotation(*clip).yscale)); return true;
        case kPropRotation: *v = GFxValue(Double(ScaleAndRotation(*clip).rotation)); return true;
        case kPropCurrentFrame: *v = GFxValue(Double(clip->currentFrame + 1)); return true;
        case kPropTotalFrames: *v = GFxValue(Double(clip->timeline ? clip->timeline->frameCount : 1)); return true;
        case kPropWidth:
        case kPropHeight: {
            // The size of the bounds of all the clip holds, in its parent's coordinates (pixels); 0 when it shows
            // nothing.
            GRectF stage;
            double size = 0;
            if (ObjectBounds(clip, &stage, 0)) {
                GMatrix2D toParent;
                if (clip->parent) toParent.SetInverse(clip->parent->GetWorldMatrix());
                const GRectF r = toParent.EncloseTransform(stage);
                size = (prop == kPropWidth ? r.Width() : r.Height()) / 20.0;
            }
            *v = GFxValue(Double(size));
            return true;
        }
        case kPropXMouse:
        case kPropYMouse: *v = GFxValue(Double(MouseInClip(*this, clip, prop == kPropXMouse))); return true;
        default: return false;
    }
}

}  // namespace GFxKitInternal

// ---- Views -----------------------------------------------------------------------------------------------

GFxMovieView::GFxMovieView(GFxMovieDef* def, ViewImpl*) : def_(def), impl_(nullptr) {
    def_->AddRef();
    impl_ = new ViewImpl(*this, *def_->GetData());
    RegisterView(this);
}

GFxMovieView::~GFxMovieView() {
    UnregisterView(this);
    delete impl_;
    def_->Release();
}

Float GFxMovieView::Advance(Float deltaT, UInt frameCatchUpCount) {
    ViewImpl& v = *impl_;
    GHeapScope scope(v.movie.heap);
    Float frameTime = 1.0f / v.movie.frameRate;
    // The view may be released by a handler during the calls below: hold it for this call.
    AddRef();
    NewFrameOfWork(v);
    UInt frames = 0;
    // Images the movie's code asked for since the last advance.
    if (!v.loads.empty()) {
        RunLoads(v);
        v.RunActionList();
    }
    if (!v.started) {
        v.Start();
        frames = 1;
    } else {
        if (deltaT > 0 && std::isfinite(deltaT)) {
            v.timeAcc += deltaT;
            v.playedTime += deltaT;
            v.viewTime += deltaT;
        }
        while (v.timeAcc >= frameTime && frames <= frameCatchUpCount) {
            v.StepFrame();
            v.timeAcc -= frameTime;
            ++frames;
        }
        if (v.timeAcc >= frameTime) v.timeAcc = std::fmod(v.timeAcc, frameTime);
    }
    if (frames > 0) {
        MiceAtRest(v);
        v.RunActionList();
    }
    // The sends before this frame are weighed at the next display; those the queued calls' answers make wait for
    // the next frame.
    if (frames > 0 && WeighingSends()) NoteFrameRun(v);
    DeliverQueued(v);
    v.RunActionList();
    Float next = frameTime - v.timeAcc;
    Release();
    return next;
}

void GFxMovieView::Display() {
    GHeapScope scope(impl_->movie.heap);
    // The bound fields show their variables as they are now.
    impl_->RefreshFields();
    DisplayView(*impl_);
}
void GFxMovieView::SetViewport(const GViewport& viewport) { impl_->viewport = viewport; }
void GFxMovieView::GetViewport(GViewport* viewport) const { *viewport = impl_->viewport; }
void GFxMovieView::SetViewScaleMode(ScaleModeType mode) { impl_->scaleMode = mode; }
GFxMovieView::ScaleModeType GFxMovieView::GetViewScaleMode() const { return impl_->scaleMode; }
void GFxMovieView::SetBackgroundAlpha(Float alpha) { impl_->bgAlpha = alpha; }
Float GFxMovieView::GetBackgroundAlpha() const { return impl_->bgAlpha; }

GRectF GFxMovieView::GetVisibleFrameRect() const {
    const ViewImpl& v = *impl_;
    GRectF stage = def_->GetFrameRect();
    if (v.scaleMode != SM_NoBorder || v.viewport.Width <= 0 || v.viewport.Height <= 0) return stage;
    // No border: one scale fills the viewport, the overflow is cut off on the longer side.
    Float vw = Float(v.viewport.Width) * v.viewport.AspectRatio, vh = Float(v.viewport.Height);
    Float s = std::fmax(vw / stage.Width(), vh / stage.Height());
    Float w = vw / s, h = vh / s;
    Float cx = (stage.Left + stage.Right) / 2, cy = (stage.Top + stage.Bottom) / 2;
    return GRectF(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2);
}

GFxMovieView::HE_ReturnValueType GFxMovieView::HandleEvent(const GFxEvent& event) {
    RecordEvent(this, event);
    GHeapScope scope(impl_->movie.heap);
    // A handler may release the view: hold it for this call. What the mouse hits is what would be drawn.
    AddRef();
    impl_->RefreshFields();
    HE_ReturnValueType r = HandleInput(*impl_, event);
    // What the event's code reached (a goto's frame) runs at its end.
    impl_->RunActionList();
    Release();
    return r;
}

void GFxMovieView::SetMouseCursorCount(UInt count) { impl_->mouseCursors = count; }
UInt GFxMovieView::GetMouseCursorCount() const { return impl_->mouseCursors; }

namespace {

// The object a send's path names its member in (`what` the send as the movie trace tells it, when taken); false,
// and the trace says so, when the path names no object of the movie.
bool SendOwner(ViewImpl& v, const char* path, const std::string& what, GFxValue* owner, GString* name) {
    if (v.PathOwner(path, owner, name)) {
        if (GFxHost::TraceMovies()) TraceLine("movie " + v.fileKey + " " + what);
        return true;
    }
    if (!GFxHost::TraceMovies()) return false;
    std::string at(path);
    const size_t cut = at.find_last_of(".:/");
    at = cut == std::string::npos || cut == 0 ? std::string("_root") : at.substr(0, cut);
    TraceLine("movie " + v.fileKey + " " + what + " refused: no clip or object of the movie at " + at);
    return false;
}

}  // namespace

bool GFxMovieView::SetVariable(const char* pathToVar, const GFxValue& value, SetVarType) {
    if (!pathToVar) return false;
    ViewImpl& v = *impl_;
    GHeapScope scope(v.movie.heap);
    HeldView held(this);
    const std::string path(pathToVar), what = "set " + path + " = " + ValueText(value);
    GFxValue owner;
    GString name;
    if (!SendOwner(v, pathToVar, what, &owner, &name)) return false;
    WeighedSend send(v);
    if (!v.SetMemberOf(owner, name, value, "set " + path)) return false;
    // What a goto it made reached runs now.
    v.RunActionList();
    send.Taken(path, what);
    return true;
}

bool GFxMovieView::GetVariable(GFxValue* val, const char* pathToVar) const {
    if (!val || !pathToVar) return false;
    ViewImpl& v = *impl_;
    GHeapScope scope(v.movie.heap);
    if (v.GetPath(pathToVar, val)) return true;
    val->SetUndefined();
    return false;
}

bool GFxMovieView::SetVariableArraySize(const char* pathToVar, UInt count, SetVarType) {
    if (!pathToVar) return false;
    if (count > 1u << 20) return false;
    ViewImpl& v = *impl_;
    GHeapScope scope(v.movie.heap);
    const std::string what = std::string("set ") + pathToVar + ".length = " + std::to_string(count);
    GFxValue owner;
    GString name;
    if (!SendOwner(v, pathToVar, what, &owner, &name)) return false;
    WeighedSend send(v);
    if (!v.SetArraySizeOf(owner, name, count, what)) return false;
    send.Taken(pathToVar, what);
    return true;
}

bool GFxMovieView::SetVariableArray(SetArrayType type, const char* pathToVar, UInt index, const void* data, UInt count,
                                    SetVarType) {
    if (!pathToVar || (count && !data)) return false;
    if (UPInt(index) + count > (1u << 20)) return false;
    ViewImpl& v = *impl_;
    GHeapScope scope(v.movie.heap);
    WeighedSend send(v);
    // The elements as the view's own values (its copies of the texts).
    KVector<GFxValue> values;
    values.reserve(count);
    std::string trace;
    for (UInt i = 0; i < count; ++i) {
        GFxValue e;
        switch (type) {
            case SA_Int: e = GFxValue(Double(static_cast<const SInt*>(data)[i])); break;
            case SA_Double: e = GFxValue(static_cast<const Double*>(data)[i]); break;
            case SA_Float: e = GFxValue(Double(static_cast<const Float*>(data)[i])); break;
            case SA_String:
            case SA_Value: {
                const char* text = type == SA_String ? static_cast<const char* const*>(data)[i] : nullptr;
                const GFxValue* src = type == SA_Value ? &static_cast<const GFxValue*>(data)[i] : nullptr;
                if (src && src->IsString()) text = src->GetString();
                if (src && !src->IsString()) {
                    e = *src;
                } else {
                    if (!v.HasRoomForText(text, std::string("set ") + pathToVar + "[" + std::to_string(index + i) + "]"))
                        return false;
                    e.SetManagedString(text);
                }
                break;
            }
            default: return false;
        }
        if (GFxHost::TraceMovies() || send.On()) trace += (i ? ", " : "") + ValueText(e);
        values.push_back(e);
    }
    const std::string what = std::string("set ") + pathToVar + "[" + std::to_string(index) + "..] = [" + trace + "]";
    GFxValue owner;
    GString name;
    if (!SendOwner(v, pathToVar, what, &owner, &name)) return false;
    if (!v.SetArrayOf(owner, name, index, values.data(), count, std::string("set ") + pathToVar)) return false;
    send.Taken(pathToVar, what);
    return true;
}

bool GFxMovieView::Invoke(const char* pathToMethod, GFxValue* result, const GFxValue* args, UInt numArgs) {
    if (result) result->SetUndefined();
    if (!pathToMethod) return false;
    ViewImpl& v = *impl_;
    GHeapScope scope(v.movie.heap);
    HeldView held(this);
    WeighedSend send(v);
    const std::string path(pathToMethod);
    const size_t cut = path.find_last_of(".:/");
    const std::string method = cut == std::string::npos ? path : path.substr(cut + 1);
    bool handled = false;
    GFxValue answer, fn, self;
    // The movie's own function first (a member of what the path names before it), then the clip's timeline calls,
    // then the host script's answer.
    const bool owned = v.FindPathFunction(pathToMethod, &fn, &self);
    if (!fn.IsUndefined()) handled = CallFunction(v, fn, self, args, args ? numArgs : 0, &answer);
    if (!handled && owned) handled = TimelineMethod(v, AsClip(self), method.c_str(), args, args ? numArgs : 0);
    if (!handled) handled = FindInvokeReturn(v.fileKey, method, &answer);
    // What the call reached (a goto's frame) runs at its end.
    v.RunActionList();
    RecordInvocation(this, pathToMethod, args, numArgs, answer);
    if (GFxHost::TraceMovies() || send.On()) {
        std::string call = "invoke " + path + "(";
        for (UInt i = 0; i < numArgs && args; ++i) call += (i ? ", " : "") + ValueText(args[i]);
        call += ")";
        // A function that returns nothing answers undefined; a path with no function behind it is told apart, and
        // so is a function of code stopped for good.
        if (GFxHost::TraceMovies()) {
            const bool notRun = !fn.IsUndefined() && CodeStoppedForGood(v);
            TraceLine("movie " + v.fileKey + " " + call + " -> " +
                      (notRun    ? std::string("not run: the movie's code was stopped for good")
                       : handled ? ValueText(answer)
                                 : std::string("no such function in the movie")));
        }
        send.Taken(path, call);
    }
    if (result) *result = answer;
    return handled;
}

void GFxMovieView::Restart() {
    ViewImpl& v = *impl_;
    GHeapScope scope(v.movie.heap);
    HeldView held(this);
    EndInput(v);
    v.ClearChildren(v.root);
    // What the earlier run left on the action list (its unload code's gotos among it) goes with it.
    v.DropActionList();
    v.root->currentFrame = 0;
    v.root->playing = true;
    v.timeAcc = 0;
    v.playedTime = 0;
    v.started = false;
    // The first frame shown again is a frame of the view as its first advance's is: its code, and the program's
    // calls until the next advance, have a frame's work of their own.
    NewFrameOfWork(v);
    v.Start();
}

void GFxMovieView::GotoFrame(UInt frameNumber) {
    GHeapScope scope(impl_->movie.heap);
    HeldView held(this);
    impl_->GotoFrame(impl_->root, frameNumber);
    // The frame's code (and what its placements start) runs at the end of the call.
    impl_->RunActionList();
}
UInt GFxMovieView::GetCurrentFrame() const { return impl_->root->currentFrame; }
bool GFxMovieView::IsPlaying() const { return impl_->root->playing; }

bool GFxMovieView::TranslateLocalToScreen(const char* path, const GPointF& pt, GPointF* out, const GMatrix2D* user) const {
    GHeapScope scope(impl_->movie.heap);
    DisplayObject* clip = impl_->ResolveClip(path ? path : "");
    if (!clip || !out) return false;
    GMatrix2D m = clip->GetWorldMatrix();
    if (user) m.Append(*user);
    GPointF twips = m.Transform(GPointF(pt.x * 20, pt.y * 20));
    *out = GPointF(twips.x / 20, twips.y / 20);
    return true;
}
