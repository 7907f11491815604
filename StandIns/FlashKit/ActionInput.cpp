// Flash kit stand-in, the built-in objects of input and of loading: Key (isDown, getCode, getAscii, listeners, the key
// constants), Mouse (listeners, show, hide), Selection (the focus), MovieClipLoader, the MovieClip methods hitTest,
// getBounds, loadMovie and unloadMovie, and what GetURL and GetURL2 do here: loads of image addresses into clips and
// levels (fscommand's calls of the program, like ExternalInterface's, are in ProgramCalls.cpp).
#include <cmath>
#include <cstring>
#include <strings.h>

#include "FlashKit/ActionLibrary.h"
#include "FlashKit/FlashKitHost.h"

namespace GFxKitInternal {

void TraceLine(const std::string& line);  // FlashKitHost.cpp
// MovieInput.cpp.
bool HitObject(ViewImpl& v, const DisplayObject* o, const GPointF& stage, bool exact, UInt32 depth);
bool ObjectBounds(const DisplayObject* o, GRectF* out, UInt32 depth);
void SetFocus(ViewImpl& v, DisplayObject* clip);

double MouseInClip(const ViewImpl& view, const DisplayObject* clip, bool x) {
    // The clip's matrix to the stage, its own and its parents', made in double (x' = a x + c y + tx, y' = b x + d y
    // + ty); the mouse's twips through its inverse, to the whole twip, as the player counts the mouse in twips.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    for (const DisplayObject* o = clip; o; o = o->parent) {
        const GMatrix2D& m = o->matrix;
        const double m00 = m.M_[0][0], m01 = m.M_[0][1], m02 = m.M_[0][2];
        const double m10 = m.M_[1][0], m11 = m.M_[1][1], m12 = m.M_[1][2];
        const double na = m00 * a + m01 * b, nc = m00 * c + m01 * d, ntx = m00 * tx + m01 * ty + m02;
        const double nb = m10 * a + m11 * b, nd = m10 * c + m11 * d, nty = m10 * tx + m11 * ty + m12;
        a = na, b = nb, c = nc, d = nd, tx = ntx, ty = nty;
    }
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return 0;
    const ViewImpl::Mouse& mouse = view.mice[view.eventMouse < ViewImpl::kMice ? view.eventMouse : 0];
    const double px = double(mouse.x) * 20 - tx, py = double(mouse.y) * 20 - ty;
    const double twips = x ? (d * px - c * py) / det : (a * py - b * px) / det;
    return std::round(twips) / 20.0 + 0.0;
}

bool LevelOf(const GString& target, UInt32* level, NameCase names) {
    if (target.size() <= 6 || target.size() > 12 || CompareNames(target.data(), 6, "_level", 6, names) != 0)
        return false;
    UInt32 n = 0;
    for (UPInt i = 6; i < target.size(); ++i) {
        if (target[i] < '0' || target[i] > '9') return false;
        n = n * 10 + UInt32(target[i] - '0');
    }
    *level = n;
    return true;
}

namespace {

// ---- Listeners -------------------------------------------------------------------------------------------------
// A broadcasting object (Key, Mouse, a MovieClipLoader) keeps its listeners in its array `_listeners`, not listed
// by for-in, as the player's broadcasters do.

AsObject* Listeners(Interpreter& in, AsObject* owner, bool make) {
    if (!owner) return nullptr;
    if (const GFxValue* list = owner->Find("_listeners")) return AsObj(*list);
    if (!make) return nullptr;
    GFxValue list = in.NewArray();
    if (!AsObj(list)) return nullptr;
    if (!owner->Put("_listeners", list, kDontEnum)) {
        in.m_.OutOfMemory();
        return nullptr;
    }
    return AsObj(list);
}

UInt32 FindListener(Interpreter& in, AsObject* list, const GFxValue& listener) {
    const UInt32 n = in.ArrayLength(list);
    for (UInt32 i = 0; i < n && !in.m_.Halted(); ++i)
        if (Interpreter::StrictEquals(in.ArrayGet(list, i), listener)) return i;
    return n;
}

GFxValue AddListener(Interpreter& in, const NativeArgs& a) {
    AsObject* owner = AsObj(a.self);
    if (a.n < 1 || (!AsObj(a[0]) && !AsClip(a[0]))) return GFxValue(false);
    AsObject* list = Listeners(in, owner, true);
    if (!list) return GFxValue(false);
    // A listener is listed once.
    const UInt32 n = in.ArrayLength(list);
    if (FindListener(in, list, a[0]) == n) in.ArraySet(ObjectValue(list), n, a[0]);
    return GFxValue(true);
}

GFxValue RemoveListener(Interpreter& in, const NativeArgs& a) {
    AsObject* list = Listeners(in, AsObj(a.self), false);
    if (!list || a.n < 1) return GFxValue(false);
    const UInt32 n = in.ArrayLength(list), at = FindListener(in, list, a[0]);
    if (at == n) return GFxValue(false);
    const GFxValue array = ObjectValue(list);
    for (UInt32 i = at; i + 1 < n && !in.m_.Halted(); ++i) in.ArraySet(array, i, in.ArrayGet(list, i + 1));
    in.SetArrayLength(array, n - 1);
    return GFxValue(true);
}

// ---- Key -------------------------------------------------------------------------------------------------------

GFxValue KeyIsDown(Interpreter& in, const NativeArgs& a) {
    const double code = in.ToNumber(a[0]);
    if (!(code >= 0 && code < 256)) return GFxValue(false);
    const UInt c = UInt(code);
    return GFxValue((in.v_.keysDown[c >> 5] & (1u << (c & 31))) != 0);
}
GFxValue KeyGetCode(Interpreter& in, const NativeArgs&) { return GFxValue(Double(in.v_.lastKey)); }
GFxValue KeyGetAscii(Interpreter& in, const NativeArgs&) { return GFxValue(Double(in.v_.lastAscii)); }
GFxValue KeyIsToggled(Interpreter&, const NativeArgs&) { return GFxValue(false); }

const NativeMember kKeyMembers[] = {
    {"BACKSPACE", NativeMember::Constant, nullptr, 8},
    {"CAPSLOCK", NativeMember::Constant, nullptr, 20},
    {"CONTROL", NativeMember::Constant, nullptr, 17},
    {"DELETEKEY", NativeMember::Constant, nullptr, 46},
    {"DOWN", NativeMember::Constant, nullptr, 40},
    {"END", NativeMember::Constant, nullptr, 35},
    {"ENTER", NativeMember::Constant, nullptr, 13},
    {"ESCAPE", NativeMember::Constant, nullptr, 27},
    {"HOME", NativeMember::Constant, nullptr, 36},
    {"INSERT", NativeMember::Constant, nullptr, 45},
    {"LEFT", NativeMember::Constant, nullptr, 37},
    {"PGDN", NativeMember::Constant, nullptr, 34},
    {"PGUP", NativeMember::Constant, nullptr, 33},
    {"RIGHT", NativeMember::Constant, nullptr, 39},
    {"SHIFT", NativeMember::Constant, nullptr, 16},
    {"SPACE", NativeMember::Constant, nullptr, 32},
    {"TAB", NativeMember::Constant, nullptr, 9},
    {"UP", NativeMember::Constant, nullptr, 38},
    {"addListener", NativeMember::Method, AddListener, 0},
    {"getAscii", NativeMember::Method, KeyGetAscii, 0},
    {"getCode", NativeMember::Method, KeyGetCode, 0},
    {"isDown", NativeMember::Method, KeyIsDown, 0},
    {"isToggled", NativeMember::Method, KeyIsToggled, 0},
    {"removeListener", NativeMember::Method, RemoveListener, 0},
};
const NativeTable kKeyTable = Table(kKeyMembers);

// ---- Mouse -----------------------------------------------------------------------------------------------------

// show and hide answer 1 when the pointer was shown before, 0 when it was hidden.
GFxValue MouseShow(Interpreter& in, const NativeArgs&) {
    const bool was = !in.v_.mouseHidden;
    in.v_.mouseHidden = false;
    return GFxValue(Double(was ? 1 : 0));
}
GFxValue MouseHide(Interpreter& in, const NativeArgs&) {
    const bool was = !in.v_.mouseHidden;
    in.v_.mouseHidden = true;
    return GFxValue(Double(was ? 1 : 0));
}

const NativeMember kMouseMembers[] = {
    {"addListener", NativeMember::Method, AddListener, 0},
    {"hide", NativeMember::Method, MouseHide, 0},
    {"removeListener", NativeMember::Method, RemoveListener, 0},
    {"show", NativeMember::Method, MouseShow, 0},
};
const NativeTable kMouseTable = Table(kMouseMembers);

// ---- Selection -------------------------------------------------------------------------------------------------

// The clip a target names: a clip, or a path from the root.
DisplayObject* ClipOf(Interpreter& in, const GFxValue& target) {
    if (DisplayObject* clip = AsClip(target)) return clip;
    if (!target.IsString()) return nullptr;
    const GString path = in.ToString(target);
    if (!in.m_.SpendBytes(path.size())) return nullptr;
    return in.v_.ResolveClip(path.c_str());
}

GFxValue SelectionSetFocus(Interpreter& in, const NativeArgs& a) {
    if (a[0].IsNull() || a[0].IsUndefined()) {
        SetFocus(in.v_, nullptr);
        return GFxValue(true);
    }
    DisplayObject* clip = ClipOf(in, a[0]);
    if (!clip) return GFxValue(false);
    SetFocus(in.v_, clip);
    return GFxValue(true);
}

GFxValue SelectionGetFocus(Interpreter& in, const NativeArgs&) {
    if (!in.v_.focus) return GFxValue(GFxValue::VT_Null);
    return in.Str(ClipTarget(in.v_.focus));
}

const NativeMember kSelectionMembers[] = {
    {"getFocus", NativeMember::Method, SelectionGetFocus, 0},
    {"setFocus", NativeMember::Method, SelectionSetFocus, 0},
};
const NativeTable kSelectionTable = Table(kSelectionMembers);


// ---- Loads -----------------------------------------------------------------------------------------------------

// Asks for the image at the address to go into the clip (or level) at the view's next advance.
bool QueueLoad(Interpreter& in, const GString& url, DisplayObject* target, UInt32 level, const GFxValue& loader) {
    if (!in.m_.Spend(kWorkPerCall) || !in.m_.SpendBytes(url.size()) || !RoomFor(in, url.size() + sizeof(ViewImpl::Load)))
        return false;
    if (in.v_.loads.size() >= 256) return false;
    ViewImpl::Load load;
    load.url = url;
    load.target = target;
    if (target) target->AddRef();
    load.level = level;
    load.loader = loader;
    in.v_.loads.push_back(load);
    return true;
}

GFxValue LoaderLoadClip(Interpreter& in, const NativeArgs& a) {
    if (a.n < 2 || !AsObj(a.self)) return GFxValue(false);
    const GString url = in.ToString(a[0]);
    UInt32 level = 0;
    if (a[1].IsNumber()) {
        const double n = a[1].GetNumber();
        if (!(n >= 0 && n < 1e6)) return GFxValue(false);
        return GFxValue(QueueLoad(in, url, nullptr, UInt32(n), a.self));
    }
    if (a[1].IsString() && LevelOf(in.ToString(a[1]), &level)) return GFxValue(QueueLoad(in, url, nullptr, level, a.self));
    DisplayObject* clip = ClipOf(in, a[1]);
    return GFxValue(clip && QueueLoad(in, url, clip, 0, a.self));
}

void Unload(DisplayObject* clip) {
    if (!clip || !clip->image) return;
    clip->image->Release();
    clip->image = nullptr;
}

GFxValue LoaderUnloadClip(Interpreter& in, const NativeArgs& a) {
    DisplayObject* clip = ClipOf(in, a[0]);
    if (!clip) return GFxValue(false);
    Unload(clip);
    return GFxValue(true);
}

// {bytesLoaded, bytesTotal}: the image's bytes once loaded, 0 before.
GFxValue LoaderGetProgress(Interpreter& in, const NativeArgs& a) {
    DisplayObject* clip = ClipOf(in, a[0]);
    const double bytes = clip && clip->image ? double(clip->image->GetWidth()) * clip->image->GetHeight() * 4 : 0;
    GFxValue o = in.NewObject();
    in.SetMember(o, "bytesLoaded", GFxValue(Double(bytes)));
    in.SetMember(o, "bytesTotal", GFxValue(Double(bytes)));
    return o;
}

GFxValue LoaderConstruct(Interpreter& in, const NativeArgs& a) {
    return a.construct ? in.NewObjectOf(kMovieClipLoaderClass) : GFxValue();
}

const NativeMember kLoaderMethods[] = {
    {"addListener", NativeMember::Method, AddListener, 0},
    {"getProgress", NativeMember::Method, LoaderGetProgress, 0},
    {"loadClip", NativeMember::Method, LoaderLoadClip, 0},
    {"removeListener", NativeMember::Method, RemoveListener, 0},
    {"unloadClip", NativeMember::Method, LoaderUnloadClip, 0},
};
const NativeTable kLoaderMethodTable = Table(kLoaderMethods);

}  // namespace

const BuiltinClassInfo kKeyInfo = {"Key", nullptr, &kKeyTable, nullptr};
const BuiltinClassInfo kMouseInfo = {"Mouse", nullptr, &kMouseTable, nullptr};
const BuiltinClassInfo kSelectionInfo = {"Selection", nullptr, &kSelectionTable, nullptr};
const BuiltinClassInfo kMovieClipLoaderInfo = {"MovieClipLoader", LoaderConstruct, nullptr, &kLoaderMethodTable};

// ---- MovieClip ---------------------------------------------------------------------------------------------------

// hitTest(x, y, shapeFlag): whether the clip covers the stage point (its shapes' fill with shapeFlag, else their
// bounds); hitTest(target): whether the two clips' bounds meet.
bool PayForWalk(Interpreter& in, const DisplayObject* clip, bool triangles) {
    // What is measured is what would be drawn: the fields showing their variables.
    in.v_.RefreshFields();
    UPInt work = 0;
    KVector<const DisplayObject*> stack;
    stack.push_back(clip);
    while (!stack.empty()) {
        const DisplayObject* o = stack.back();
        stack.pop_back();
        work += kWorkPerCall;
        if (triangles && o->ch && o->ch->kind == Character::Shape)
            for (const Mesh& m : static_cast<const ShapeChar*>(o->ch)->meshes) work += m.indices.size() / 3;
        for (auto& c : o->children) stack.push_back(c.second);
    }
    return in.SpendVisits(work);
}

GFxValue ClipHitTest(Interpreter& in, const NativeArgs& a) {
    DisplayObject* clip = AsClip(a.self);
    if (!clip || a.n < 1 || !in.m_.Spend(kWorkPerClipCall)) return GFxValue(false);
    GRectF mine;
    if (a.n >= 2 && !AsClip(a[0])) {
        const double x = in.ToNumber(a[0]), y = in.ToNumber(a[1]);
        if (!std::isfinite(x) || !std::isfinite(y)) return GFxValue(false);
        const GPointF p(Float(x * 20), Float(y * 20));
        const bool exact = a.n >= 3 && in.ToBool(a[2]);
        if (!PayForWalk(in, clip, exact)) return GFxValue(false);
        if (exact) return GFxValue(HitObject(in.v_, clip, p, true, 0));
        return GFxValue(ObjectBounds(clip, &mine, 0) && p.x >= mine.Left && p.x <= mine.Right && p.y >= mine.Top &&
                        p.y <= mine.Bottom);
    }
    DisplayObject* other = ClipOf(in, a[0]);
    GRectF theirs;
    if (!other || !PayForWalk(in, clip, false) || !PayForWalk(in, other, false)) return GFxValue(false);
    if (!ObjectBounds(clip, &mine, 0) || !ObjectBounds(other, &theirs, 0)) return GFxValue(false);
    return GFxValue(mine.Left <= theirs.Right && theirs.Left <= mine.Right && mine.Top <= theirs.Bottom &&
                    theirs.Top <= mine.Bottom);
}

// getBounds(target): {xMin, xMax, yMin, yMax} of the clip in the target's coordinates (its own without one).
GFxValue ClipGetBounds(Interpreter& in, const NativeArgs& a) {
    DisplayObject* clip = AsClip(a.self);
    if (!clip || !in.m_.Spend(kWorkPerClipCall)) return GFxValue();
    DisplayObject* space = a.n >= 1 ? ClipOf(in, a[0]) : clip;
    if (!space) space = clip;
    if (!PayForWalk(in, clip, false)) return GFxValue();
    GRectF r;
    double xMin = 6710886.35, xMax = 6710886.35, yMin = 6710886.35, yMax = 6710886.35;
    if (ObjectBounds(clip, &r, 0)) {
        GMatrix2D inverse;
        inverse.SetInverse(space->GetWorldMatrix());
        const GRectF local = inverse.EncloseTransform(r);
        xMin = local.Left / 20.0;
        xMax = local.Right / 20.0;
        yMin = local.Top / 20.0;
        yMax = local.Bottom / 20.0;
    }
    GFxValue o = in.NewObject();
    in.SetMember(o, "xMin", GFxValue(Double(xMin)));
    in.SetMember(o, "xMax", GFxValue(Double(xMax)));
    in.SetMember(o, "yMin", GFxValue(Double(yMin)));
    in.SetMember(o, "yMax", GFxValue(Double(yMax)));
    return o;
}

GFxValue ClipLoadMovie(Interpreter& in, const NativeArgs& a) {
    DisplayObject* clip = AsClip(a.self);
    if (clip && a.n >= 1) QueueLoad(in, in.ToString(a[0]), clip, 0, GFxValue());
    return GFxValue();
}

GFxValue ClipUnloadMovie(Interpreter&, const NativeArgs& a) {
    Unload(AsClip(a.self));
    return GFxValue();
}

// ---- GetURL, GetURL2 ----------------------------------------------------------------------------------------------

void Interpreter::GetUrl(Frame& f, const GFxValue& urlValue, const GFxValue& target, UByte flags) {
    if (!m_.Spend(kWorkPerCall)) return;
    const GString url = ToString(urlValue);
    if (m_.Halted()) return;
    if (FsCommand(*this, url, target)) return;
    // Variables to load (the authoring tools' bit 0x80; the description's bits 0 and 1 together) are not read.
    if ((flags & 0x80) || (flags & 0x03) == 0x03) return;
    UInt32 level = 0;
    if (!AsClip(target) && target.IsString() && LevelOf(ToString(target), &level)) {
        QueueLoad(*this, url, nullptr, level, GFxValue());
        return;
    }
    // Into a clip: the target a clip's path (the authoring tools' bit 0x40, the description's bit 1).
    if (!(flags & 0x42)) return;
    if (DisplayObject* clip = TargetClip(f, target)) QueueLoad(*this, url, clip, 0, GFxValue());
}

// ---- The loads, at the view's advance -----------------------------------------------------------------------------

namespace {

// The loader's listeners (itself first) told of a load: method(target, more...).
void TellLoader(ViewImpl& v, const GFxValue& loader, const char* method, const GFxValue* args, UInt n) {
    AsObject* o = AsObj(loader);
    if (!o) return;
    KVector<GFxValue> listeners;
    listeners.push_back(loader);
    if (const GFxValue* list = o->Find("_listeners"))
        if (AsObject* array = AsObj(*list))
            for (UInt32 i = 0;; ++i) {
                const GFxValue* e = array->Find(IndexText(i));
                if (!e) break;
                listeners.push_back(*e);
            }
    for (const GFxValue& l : listeners)
        CallEventHandler(v, l, method, args, n, EntryName::Text((std::string(method) + " of a MovieClipLoader's listener").c_str()));
}

}  // namespace

DisplayObject* ViewImpl::Level(UInt32 level, bool make) {
    if (level == 0) return root;
    auto it = levels.find(level);
    if (it != levels.end()) return it->second;
    if (!make || levels.size() >= 16) return nullptr;
    DisplayObject* clip = new DisplayObject();
    clip->children.SetNames(NameCaseOf(movie.version));
    clip->name = GString(("_level" + std::to_string(level)).c_str());
    levels[level] = clip;
    return clip;
}

void RunLoads(ViewImpl& v) {
    KVector<ViewImpl::Load> loads;
    loads.swap(v.loads);
    for (ViewImpl::Load& l : loads) {
        DisplayObject* clip = l.target ? l.target : v.Level(l.level, true);
        const std::string what = "load \"" + std::string(l.url.c_str()) + "\" into " + (clip ? clip->Path() : "_level" + std::to_string(l.level));
        GImageInfoBase* info = nullptr;
        if (clip && v.movie.imageLoader && !l.url.empty()) {
            // The program's images are the program's: made in its heap.
            GHeapScope program(nullptr);
            info = v.movie.imageLoader->LoadImage(l.url.c_str());
        }
        if (GFxHost::TraceMovies())
            TraceLine("movie " + v.fileKey + " " + what + ": " +
                      (info ? std::to_string(info->GetWidth()) + "x" + std::to_string(info->GetHeight()) : std::string("no image")));
        if (clip) {
            const GFxValue target = ClipValue(clip);
            if (!info) {
                const GFxValue args[3] = {target, GFxValue("URLNotFound"), GFxValue(Double(0))};
                TellLoader(v, l.loader, "onLoadError", args, 3);
            } else {
                // What the clip showed is replaced by the image.
                v.ClearChildren(clip);
                clip->timeline = nullptr;
                clip->currentFrame = 0;
                if (clip->image) clip->image->Release();
                clip->image = info;
                const double bytes = double(info->GetWidth()) * info->GetHeight() * 4;
                const GFxValue progress[3] = {target, GFxValue(Double(bytes)), GFxValue(Double(bytes))};
                const GFxValue complete[2] = {target, GFxValue(Double(0))};
                TellLoader(v, l.loader, "onLoadStart", &target, 1);
                TellLoader(v, l.loader, "onLoadProgress", progress, 3);
                TellLoader(v, l.loader, "onLoadComplete", complete, 2);
                if ((clip->clipEvents & kEventData) && clip->clipActions)
                    for (const ClipAction& a : clip->clipActions->actions)
                        if (a.events & kEventData)
                            RunEventCode(v, clip, a.code.data(), a.code.size(),
                                         EntryName::Of(EntryName::kClipEvent, clip, kEventData));
                TellLoader(v, l.loader, "onLoadInit", &target, 1);
            }
        } else if (info) {
            info->Release();
        }
        if (l.target) l.target->Release();
    }
}

}  // namespace GFxKitInternal
