/*
 * Drives one Flash view through its life: SetMovie picks the movie, TickLoad acquires a view from
 * it, then input, Advance and Render work on that view. Script calls travel the other way, from
 * InterfaceHandler to the loader's global handler and, if that declines, to
 * ExternalInterfaceCallback. Such a call may tear down the very view it came from, so Advance, the
 * input updates and Invoke hold a CallScope, and DestroyMovieView parks the old view until the
 * outermost scope ends. A null movieView_ means there is no view, and work on the view is then
 * skipped.
 */
#include "Core/CrossPlat/Scaleform/MoviePlayer.h"

#include <cmath>

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Locale/ITranslator.h"
#include "Core/CrossPlat/Math/Line.h"
#include "Core/CrossPlat/Scaleform/CustomTransform.h"
#include "Core/CrossPlat/Scaleform/InputBridges.h"
#include "Core/CrossPlat/Scaleform/Loader.h"
#include "Core/CrossPlat/Scaleform/Movie.h"
#include "Core/CrossPlat/Scaleform/ScaleformBridges.h"
#include "FlashKit/FlashKitHost.h"
#include "FlashKit/GFxMovie.h"

namespace QZCore {
namespace Scaleform {

// Receives the view's script calls and offers them to the loader first, then to the player. It is
// reference counted and may outlive the player's link to it, so player_ has to be checked again
// after foreign code has run.
class MoviePlayer::InterfaceHandler : public GFxExternalInterface {
public:
    InterfaceHandler(MoviePlayer& player, GFxMovieView& view) : player_(&player), movieView_(view), inCallback_(false) {}
    void Callback(GFxMovieView* view, const char* methodName, const GFxValue* args, UInt argCount) override {
        std::vector<ASValue> values;
        // A null argument array counts as no arguments, whatever argCount says.
        for (UInt i = 0; i < argCount && args; ++i) values.push_back(ASValue(args[i]));
        std::string name(methodName ? methodName : "");
        MoviePlayer* player = player_;
        bool handled = false;
        if (player && player->movie_) {
            // A call made while another is handled (the handler invoked the movie, whose code called again) is
            // handled the same way, and the one it was made in goes on as it was.
            handled = player->movie_->GetLoader().GlobalExternalInterfaceCallback(view, name, values);
            // The global handler may have destroyed this view (and the player's link to it).
            if (!handled && player_) {
                const bool outer = inCallback_;
                inCallback_ = true;
                handled = player_->ExternalInterfaceCallback(name, values);
                inCallback_ = outer;
            }
        }
        // Nobody answers it: the movie's call keeps the kit's default answer.
        if (!handled) GFxHost::NoteCallNotTaken(view);
    }
    MoviePlayer* player_;  // cleared when the view is destroyed
    // Answers go to this view, the one the handler was installed on.
    GFxMovieView& movieView_;
    bool inCallback_;
};

// Without a camera set up by a screen, rays start camD in front of the stage plane, looking straight at it.
MoviePlayer::MoviePlayer(Locale::ITranslator* translator)
    : translator_(translator),
      calledIsLoaded_(false),
      movie_(nullptr),
      movieView_(nullptr),
      firstFrame_(false),
      pointerInput_{nullptr, nullptr, nullptr, nullptr},
      maxPointerNum_(0),
      buttonInput_(nullptr),
      translatorBridge_(nullptr),
      interfaceHandler_(nullptr),
      position_(0, 0, 0, 0),
      bgAlpha_(1.0f),
      callDepth_(0) {
    // The camera's translation and camD must agree: with both at 1, a pointer at (30, 40) in
    // CheckMouseOver hits the stage plane at (30, 40).
    renderConfigData_.camD = 1.0f;
    renderConfigData_.camTransform.SetTranslation(0, 0, renderConfigData_.camD);
    // The player holds its own reference for its whole life, dropped in the destructor; a null
    // translator is allowed and leaves the view without a translator bridge.
    if (translator_) translator_->IncRefCount();
}

MoviePlayer::~MoviePlayer() {
    // The view goes first, as its translator bridge was built on the translator released below.
    DestroyMovieView();
    ReleaseDeferred();
    if (translator_) translator_->DecRefCount();
}

void MoviePlayer::SetMovie(Movie& movie) {
    // Must come before movie_ changes: the old view is handed back through the movie that made it.
    DestroyMovieView();
    movie_ = &movie;
    const Display::IDevice& d = movie.GetDisplayDevice();
    // A new movie starts out covering the whole display; a rectangle set earlier with
    // SetScreenPosition is lost and has to be set again.
    position_ = Math::Rectangle<float>(0, 0, float(d.GetWidth()), float(d.GetHeight()));
    calledIsLoaded_ = false;
}

void MoviePlayer::ClearMovie() {
    // Same order as in SetMovie: the view is released through movie_, so the pointer is cleared
    // afterwards.
    DestroyMovieView();
    movie_ = nullptr;
}

bool MoviePlayer::TickLoad() {
    // With a view already there, or no movie, nothing is created, so polling this repeatedly is
    // harmless. A failed attempt leaves movieView_ null and the next poll tries again.
    if (!movieView_ && movie_) {
        CreateMovieView();
        if (movieView_) calledIsLoaded_ = true;
    }
    return movieView_ != nullptr;
}

void MoviePlayer::CreateMovieView() {
    movieView_ = movie_->AcquireMovieView();
    if (!movieView_) return;
    // Makes the next Advance a zero-time step for the new view.
    firstFrame_ = true;
    buttonInput_ = new ButtonsMovieInputBridge(movieView_);
    if (translator_) {
        // The player keeps the reference it gets from new and gives it up in DestroyMovieView; the
        // view's state holds its own.
        translatorBridge_ = new TranslatorBridge(translator_);
        movieView_->SetState(GFxState::State_Translator, translatorBridge_);
    }
    interfaceHandler_ = new InterfaceHandler(*this, *movieView_);
    movieView_->SetState(GFxState::State_ExternalInterface, interfaceHandler_);
}

// Leaves the player without a view in either case; callDepth_ decides whether the old view and its
// input bridges are freed now or parked. A second call finds movieView_ null and does nothing.
void MoviePlayer::DestroyMovieView() {
    if (!movieView_) return;
    if (callDepth_) {
        // Called from a movie call inside this view's advance, its input or an invoke: the view and the bridges
        // feeding it go once that call is over.
        deferredButtons_.push_back(buttonInput_);
        for (PointerMovieInputBridge* p : pointerInput_)
            if (p) deferredPointers_.push_back(p);
        deferredViews_.push_back(movieView_);
        // Stored at the same index as its view, because movie_ may name another movie by the time
        // the view is released.
        deferredMovies_.push_back(movie_);
    } else {
        // The bridges were built on the view, so they are deleted before it is released.
        delete buttonInput_;
        for (PointerMovieInputBridge* p : pointerInput_) delete p;
        movie_->ReleaseMovieView(movieView_);
    }
    buttonInput_ = nullptr;
    for (PointerMovieInputBridge*& p : pointerInput_) p = nullptr;
    // The next view starts counting its mouse cursors afresh.
    maxPointerNum_ = 0;
    movieView_ = nullptr;
    if (translatorBridge_) translatorBridge_->Release();
    translatorBridge_ = nullptr;
    if (interfaceHandler_) {
        // Cuts the link before the reference is dropped: a handler still held by a parked view, or
        // running right now, then sees null and no longer reaches the player.
        interfaceHandler_->player_ = nullptr;
        interfaceHandler_->Release();
    }
    interfaceHandler_ = nullptr;
}

// Frees what DestroyMovieView parked, bridges before views. Both view lists have the same length,
// so index i pairs a view with its own movie.
void MoviePlayer::ReleaseDeferred() {
    for (ButtonsMovieInputBridge* b : deferredButtons_) delete b;
    for (PointerMovieInputBridge* p : deferredPointers_) delete p;
    deferredButtons_.clear();
    deferredPointers_.clear();
    for (size_t i = 0; i < deferredViews_.size(); ++i) deferredMovies_[i]->ReleaseMovieView(deferredViews_[i]);
    deferredViews_.clear();
    deferredMovies_.clear();
}

// Calls into the view that movie calls may come from: what a handler destroys waits for the outermost to end.
class MoviePlayer::CallScope {
public:
    // Scopes nest: an Advance whose script call leads to Invoke takes the depth 1, 2, 1, 0, and
    // the parked views are freed at the final 0, not when Invoke returns.
    explicit CallScope(MoviePlayer& player) : player_(player) { ++player_.callDepth_; }
    ~CallScope() {
        if (--player_.callDepth_ == 0) player_.ReleaseDeferred();
    }

private:
    MoviePlayer& player_;
};

void MoviePlayer::Reset() {
    if (!movieView_) return;
    movieView_->Restart();
    // Slots of pointers that have not been used yet are null.
    for (PointerMovieInputBridge* p : pointerInput_)
        if (p) p->Reset();
}

void MoviePlayer::SetScreenPosition(const Math::Rectangle<float>& position) { position_ = position; }

// Needs a movie: call it after SetMovie and not after ClearMovie.
const Display::IDevice& MoviePlayer::GetDisplayDevice() const { return movie_->GetDisplayDevice(); }

void MoviePlayer::SetBackgroundAlpha(float alpha) { bgAlpha_ = alpha; }

void MoviePlayer::Advance(float dt) {
    if (!movieView_) return;
    // A handler may clear movieView_ during the call; the view itself stays alive until scope
    // ends.
    GFxMovieView* view = movieView_;
    CallScope scope(*this);
    if (firstFrame_) {
        // Runs the new view's first step with no time passing and no catch-up frames, so the dt of
        // the loading frame does not move the animation. Later steps may catch up by two frames.
        view->Advance(0.0f, 0);
        firstFrame_ = false;
    } else {
        view->Advance(dt, 2);
    }
}

void MoviePlayer::Render() {
    if (!movieView_) return;
    const Display::IDevice& d = GetDisplayDevice();
    int w = int(d.GetWidth()), h = int(d.GetHeight());
    GViewport vp(w, h, int(position_.x), int(position_.y), int(position_.width), int(position_.height), 0);
    // A rectangle starting left of the screen is cut to the full display width and filled without
    // distortion, cropping the overflow. On a 1024 wide display, x = -170 with width 1364 becomes
    // left 0, width 1024. The position was truncated to int, so x = -0.5 counts as 0 and takes the
    // exact fit branch.
    if (vp.Left < 0) {
        vp.Left = 0;
        vp.Width = w;
        vp.AspectRatio = d.GetPixelAspect();
        movieView_->SetViewport(vp);
        movieView_->SetViewScaleMode(GFxMovieView::SM_NoBorder);
    } else {
        movieView_->SetViewport(vp);
        movieView_->SetViewScaleMode(GFxMovieView::SM_ExactFit);
    }
    movieView_->SetBackgroundAlpha(bgAlpha_);
    IRenderer* renderer = d.GetScaleformRenderer();
    // Without a renderer nothing is drawn, but the viewport and background alpha have already been
    // set.
    if (!renderer) return;
    renderer->Begin();
    movieView_->Display();
    renderer->End();
}

void MoviePlayer::UpdatePointerInput(const Input::IPointer& pointer, const Input::IButton& accept,
                                     const Input::IButton& cancel, unsigned long index) {
    // The index must fit the four slots of pointerInput_; larger ones are ignored.
    if (!movieView_ || index >= 4) return;
    CallScope scope(*this);
    if (!pointerInput_[index]) {
        // The cursor count follows the highest index seen, not the number of pointers: if pointer
        // 2 comes first the view gets 3 cursors, and pointer 0 arriving later leaves it at 3.
        if (maxPointerNum_ < index) maxPointerNum_ = u32(index);
        movieView_->SetMouseCursorCount(maxPointerNum_ + 1);
        pointerInput_[index] = new PointerMovieInputBridge(movieView_, index);
    }
    pointerInput_[index]->Tick(pointer, GetDisplayDevice(), accept, cancel);
}

void MoviePlayer::UpdateButtonInput(const Input::IButton& left, const Input::IButton& right, const Input::IButton& up,
                                    const Input::IButton& down, const Input::IButton& accept,
                                    const Input::IButton& cancel, const Input::IButton& num3,
                                    const Input::IButton& num4, const Input::IButton& pageUp,
                                    const Input::IButton& pageDown, const Input::IButton& num1,
                                    const Input::IButton& num2, const Input::IButton& start) {
    // The button bridge is made and dropped together with the view, so this also covers having no
    // view.
    if (!buttonInput_) return;
    CallScope scope(*this);
    buttonInput_->Tick(left, right, up, down, accept, cancel, num3, num4, pageUp, pageDown, num1, num2, start);
}

// Turns the frame's edges into position and size; *out stays untouched when there is no view.
void MoviePlayer::GetFlashMovieCanvas(Math::Rectangle<float>* out) const {
    if (!movieView_ || !out) return;
    GRectF r = movieView_->GetMovieDef()->GetFrameRect();
    *out = Math::Rectangle<float>(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void MoviePlayer::SetVariable(const char* path, const ASValue& value) {
    if (movieView_) movieView_->SetVariable(path, value.GetGFxValue(), GFxMovieView::SV_Normal);
}

void MoviePlayer::SetVariableArray(const char* path, const std::vector<long>& values) {
    if (!movieView_) return;
    // Sizing first drops old elements beyond the new length: one value written over three leaves
    // one. An empty list ends here with an array of size 0.
    movieView_->SetVariableArraySize(path, UInt(values.size()), GFxMovieView::SV_Normal);
    if (values.empty()) return;
    // The player's integers are 32-bit.
    std::vector<SInt> ints(values.begin(), values.end());
    movieView_->SetVariableArray(GFxMovieView::SA_Int, path, 0, ints.data(), UInt(ints.size()), GFxMovieView::SV_Normal);
}

void MoviePlayer::SetVariableArray(const char* path, const std::vector<unsigned long>& values) {
    if (!movieView_) return;
    movieView_->SetVariableArraySize(path, UInt(values.size()), GFxMovieView::SV_Normal);
    if (values.empty()) return;
    std::vector<SInt> ints;
    // Values above 0x7FFFFFFF reach the script as negative numbers, 0xFFFFFFFF as -1.
    for (unsigned long v : values) ints.push_back(SInt(v));
    movieView_->SetVariableArray(GFxMovieView::SA_Int, path, 0, ints.data(), UInt(ints.size()), GFxMovieView::SV_Normal);
}

void MoviePlayer::SetVariableArray(const char* path, const std::vector<bool>& values) {
    if (!movieView_) return;
    movieView_->SetVariableArraySize(path, UInt(values.size()), GFxMovieView::SV_Normal);
    if (values.empty()) return;
    // vector<bool> packs its elements and has no plain array to pass, so the script gets the
    // numbers 1 and 0.
    std::vector<SInt> ints;
    for (bool v : values) ints.push_back(v ? 1 : 0);
    movieView_->SetVariableArray(GFxMovieView::SA_Int, path, 0, ints.data(), UInt(ints.size()), GFxMovieView::SV_Normal);
}

void MoviePlayer::SetVariableArray(const char* path, const std::vector<std::string>& values) {
    if (!movieView_) return;
    movieView_->SetVariableArraySize(path, UInt(values.size()), GFxMovieView::SV_Normal);
    if (values.empty()) return;
    std::vector<const char*> strings;
    // These pointers borrow from values, which must stay unchanged until the call below returns.
    for (const std::string& s : values) strings.push_back(s.c_str());
    movieView_->SetVariableArray(GFxMovieView::SA_String, path, 0, strings.data(), UInt(strings.size()),
                                 GFxMovieView::SV_Normal);
}

void MoviePlayer::SetExternalInterfaceRetVal(const ASValue& value) {
    // Once the view has been destroyed during the call, the handler link is null and the answer is
    // dropped.
    if (interfaceHandler_) interfaceHandler_->movieView_.SetExternalInterfaceRetVal(value.GetGFxValue());
}

void MoviePlayer::Invoke(const char* path, std::vector<ASValue>& args, ASValue* result) {
    if (!movieView_) return;
    // Declared first so that it ends last: the values and the answer are destroyed before a view
    // torn down by the invoked script is released.
    CallScope scope(*this);
    std::vector<GFxValue> values;
    for (ASValue& a : args) values.push_back(a.GetGFxValue());
    GFxValue answer;
    movieView_->Invoke(path, &answer, values.empty() ? nullptr : values.data(), UInt(values.size()));
    // The invoke's success is not reported: after a failure *result holds whatever answer
    // contains. Without a view *result is not written.
    if (result) *result = ASValue(answer);
}

// Returning true marks the call as handled; false makes InterfaceHandler note it as not taken. An
// override that still wants these two names must pass them on to this one.
bool MoviePlayer::ExternalInterfaceCallback(const std::string& name, const std::vector<ASValue>& args) {
    if (name == "IsMouseOver") {
        CheckMouseOver(args);
        return true;
    }
    if (name == "BackPlane") {
        MoveBackPlane(args);
        return true;
    }
    return false;
}

// Tells the script which of two pointers is over a rectangle on the movie's plane. The arguments
// are a transform text, the rectangle's x, y, width and height, then x and y for each pointer. The
// reply is 0 or 1 for the pointer, or -1 for neither.
void MoviePlayer::CheckMouseOver(const std::vector<ASValue>& args) {
    // A call with too few arguments, or arguments of other types, is over nothing.
    bool wellFormed = args.size() >= 9 && args[0].GetType() == ASValue::String;
    for (size_t i = 1; wellFormed && i < 9; ++i) wellFormed = args[i].GetType() == ASValue::Number;
    if (!wellFormed) {
        SetExternalInterfaceRetVal(ASValue(-1.0));
        return;
    }
    Math::Matrix m = renderConfigData_.camTransform;
    std::string transform = args[0].GetString();
    Math::Matrix custom;
    // The back plane's skew counts only together with a custom transform; with an empty or
    // rejected text the rectangle is tested on the plane as the camera alone sees it.
    if (!transform.empty() && CalcCustomTransform(transform.c_str(), &custom)) {
        m.PostMultiply(renderConfigData_.backPlaneSkew);
        m.PostMultiply(custom);
    }
    Math::Matrix inverse;
    // Instead of moving the rectangle into camera space, the rays are brought into the movie's
    // space, where the stage is the plane z = 0.
    inverse.Invert(m);
    Math::Plane plane;
    plane.n = Math::Vector3<float>(0, 0, 1);
    plane.d = 0;
    float rx = args[1].GetFloat(), ry = args[2].GetFloat(), rw = args[3].GetFloat(), rh = args[4].GetFloat();
    bool over[2] = {false, false};
    bool anyHit = false;
    for (int p = 0; p < 2; ++p) {
        Math::Line ray;
        ray.start = Math::Point3<float>(0, 0, 0);
        // The ray runs from the eye through the pointer at distance camD; pointer p reads
        // arguments 5 and 6, or 7 and 8.
        ray.endVec = Math::Vector3<float>(args[5 + 2 * p].GetFloat(), args[6 + 2 * p].GetFloat(), renderConfigData_.camD);
        ray.Transform(inverse);
        Math::Point3<float> hit;
        float t;
        if (!ray.PlaneIntersection(plane, &hit, &t)) continue;
        anyHit = true;
        // Edges count as inside: x 10 with width 100 accepts 10 to 110.
        over[p] = hit.x >= rx && hit.x <= rx + rw && hit.y >= ry && hit.y <= ry + rh;
    }
    // The first pointer wins when both are over.
    double reply = !anyHit ? -1 : over[0] ? 0 : over[1] ? 1 : -1;
    SetExternalInterfaceRetVal(ASValue(reply));
}

void MoviePlayer::MoveBackPlane(const std::vector<ASValue>& args) {
    // A malformed call leaves the back plane as it was.
    if (args.size() < 4) return;
    for (size_t i = 0; i < 4; ++i)
        if (args[i].GetType() != ASValue::Number) return;
    BackPlaneRotation r;
    r.rotation = args[0].GetFloat();
    r.xOffset = args[1].GetFloat();
    r.yOffset = args[2].GetFloat();
    r.zOffset = args[3].GetFloat();
    // The fifth argument is read only when there are exactly five; with four, or with six, the
    // plane turns about the vertical axis.
    r.rotx = args.size() == 5 && args[4].GetBool();
    SetBackPlaneRotation(r);
}

// Builds the skew that turns the back plane about the middle of the visible frame, around y, or
// around x when rotx is set. The frame size is read now, so a later change of the visible frame
// needs another call.
void MoviePlayer::SetBackPlaneRotation(const BackPlaneRotation& r) {
    if (!movieView_) return;
    GRectF f = movieView_->GetVisibleFrameRect();
    float w = f.Right - f.Left, h = f.Bottom - f.Top;
    Math::Matrix t, rot, z;
    if (!r.rotx) {
        t.SetTranslation(-w * 0.5f, 0, 0);
        rot.SetRotationDeg(Math::Vector3<float>(0, 1, 0), -r.rotation);
        z.AddTranslationComponentZAway(r.xOffset + w * 0.5f, r.yOffset, -r.zOffset);
    } else {
        t.SetTranslation(0, -h * 0.5f, 0);
        rot.SetRotationDeg(Math::Vector3<float>(1, 0, 0), -r.rotation);
        z.AddTranslationComponentZAway(r.xOffset, r.yOffset + h * 0.5f, -r.zOffset);
    }
    // Read from the right: t brings the middle to the axis, rot turns, z moves back and adds the
    // offsets. At width 1280 the shifts are -640 and +640, so the middle line stays in place apart
    // from the offsets.
    Math::Matrix skew = z;
    skew.PostMultiply(rot);
    skew.PostMultiply(t);
    renderConfigData_.backPlaneSkew = skew;
}

// Maps a point through the inverse of the object's 3D matrix, then subtracts the object's screen
// origin. Without a view the point comes back unchanged.
Math::Point2<float> MoviePlayer::GetRelativeMousePosition(const char* path, float x, float y) {
    if (!movieView_) return Math::Point2<float>(x, y);
    GFxValue object;
    GMatrix3D m3;
    if (movieView_->GetVariable(&object, path) && object.IsDisplayObject() && object.pObjectInterface)
        object.pObjectInterface->GetMatrix3D(object.mValue.pData, &m3);
    GMatrix3D inv;
    inv.MatrixInverse(m3);
    // The point is the row (x, y, 1, 1) times the inverse, hence both rows 2 and 3 are added, with
    // no perspective divide. If the inverse merely shifts by (-5, -7), (30, 40) gives (25, 33),
    // and an origin of (10, 3) makes the result (15, 30).
    float px = inv.M_[0][0] * x + inv.M_[1][0] * y + inv.M_[2][0] + inv.M_[3][0];
    float py = inv.M_[0][1] * x + inv.M_[1][1] * y + inv.M_[2][1] + inv.M_[3][1];
    GPointF origin;
    movieView_->TranslateLocalToScreen(path, GPointF(0, 0), &origin, &GMatrix2D::Identity);
    return Math::Point2<float>(px - origin.x, py - origin.y);
}

}  // namespace Scaleform
}  // namespace QZCore
