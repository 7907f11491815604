/*
 * Turns polled pointer and button states into the Flash player's events for one view. Each tick
 * compares the new state with what the last one left and sends events just for the differences, so
 * the pressed fields hold what the movie was told, which can differ from what is physically held.
 * HoldPressed marks the next tick alone: a press first seen there is withheld until its button is
 * let go. Both bridges reach the view through a plain pointer, so it must outlive their ticks.
 */
#include "Core/CrossPlat/Scaleform/InputBridges.h"

#include "Core/CrossPlat/Display/IDevice.h"
#include "Core/CrossPlat/Input/IButton.h"
#include "Core/CrossPlat/Input/IPointer.h"
#include "FlashKit/GFxMovie.h"

namespace QZCore {
namespace Scaleform {

namespace {
const float kOffStage = -10000.0f;
// In the order of the buttons array in ButtonsMovieInputBridge::Tick: index 4 is accept and sends
// 13, index 5 is cancel and sends 27.
const UInt kKeyCodes[13] = {37, 39, 38, 40, 13, 27, 51, 52, 33, 34, 49, 50, 32};
}  // namespace

PointerMovieInputBridge::PointerMovieInputBridge(GFxMovieView* movie, unsigned long pointerIndex)
    : movie_(movie),
      pointerIndex_(u32(pointerIndex)),
      position_(0.0f, 0.0f),
      isValid_(false),
      handleAccept_(false),
      acceptPressed_(false),
      cancelPressed_(false),
      holdPressed_(false),
      cancelHeld_(false),
      viewport_{0, 0, 0, 0} {}

// The next tick on the display sends an event even for a pointer at rest. Accept must be seen
// released before a press counts, and a press the movie was told of ends in that tick with a
// MouseUp.
void PointerMovieInputBridge::Reset() {
    isValid_ = false;
    handleAccept_ = false;
}

void PointerMovieInputBridge::HoldPressed() { holdPressed_ = true; }

void PointerMovieInputBridge::Tick(const Input::IPointer& pointer, const Display::IDevice& device,
                                   const Input::IButton& accept, const Input::IButton& cancel) {
    Math::Point2<float> previous = position_;
    bool wasValid = isValid_;
    isValid_ = pointer.GetScreenPosition(&position_);
    // Written as a negated range test so that a not-a-number coordinate also counts as off the
    // display.
    if (isValid_ && !(position_.x >= 0.0f && position_.x <= float(device.GetWidth()) && position_.y >= 0.0f &&
                      position_.y <= float(device.GetHeight())))
        isValid_ = false;
    bool wasPressed = acceptPressed_;
    acceptPressed_ = accept.IsPressed();
    // A press the movie has not seen begin waits for its release.
    if (holdPressed_ && acceptPressed_ && !wasPressed) handleAccept_ = false;
    if (!handleAccept_ && !acceptPressed_) handleAccept_ = true;
    // While accept waits for its release it is stored as up, so letting it go makes no difference
    // and sends nothing.
    if (!handleAccept_) acceptPressed_ = false;
    if (isValid_) {
        GViewport vp;
        movie_->GetViewport(&vp);
        // Display position to movie position: 500 with the viewport's left edge at 100 gives x =
        // 400.
        float x = position_.x - float(vp.Left), y = position_.y - float(vp.Top);
        // The movie drawn elsewhere on the display (fitted to it, or moved) puts a pointer at rest somewhere else
        // on its stage.
        const bool moved =
            vp.Left != viewport_[0] || vp.Top != viewport_[1] || vp.Width != viewport_[2] || vp.Height != viewport_[3];
        viewport_[0] = vp.Left;
        viewport_[1] = vp.Top;
        viewport_[2] = vp.Width;
        viewport_[3] = vp.Height;
        // One mouse event a tick: a button change carries the new position itself, so no separate
        // move is sent.
        if (acceptPressed_ != wasPressed) {
            movie_->HandleEvent(
                GFxMouseEvent(acceptPressed_ ? GFxEvent::MouseDown : GFxEvent::MouseUp, 0, x, y, 0.0f, pointerIndex_));
        } else if (position_.x != previous.x || position_.y != previous.y || !wasValid || moved) {
            movie_->HandleEvent(GFxMouseEvent(GFxEvent::MouseMove, 0, x, y, 0.0f, pointerIndex_));
        }
    } else {
        // Off the display, accept changes still go out, at a point off the stage, so a press begun
        // on the movie gets its release; otherwise leaving sends one move there.
        if (acceptPressed_ != wasPressed) {
            movie_->HandleEvent(GFxMouseEvent(acceptPressed_ ? GFxEvent::MouseDown : GFxEvent::MouseUp, 0, kOffStage,
                                              kOffStage, 0.0f, pointerIndex_));
        } else if (wasValid) {
            movie_->HandleEvent(GFxMouseEvent(GFxEvent::MouseMove, 0, kOffStage, kOffStage, 0.0f, pointerIndex_));
        }
    }
    bool cancelWas = cancelPressed_;
    cancelPressed_ = cancel.IsPressed();
    if (holdPressed_ && cancelPressed_ && !cancelWas) cancelHeld_ = true;
    holdPressed_ = false;
    if (cancelHeld_) {
        // Pressed elsewhere: neither it nor its release is the movie's.
        if (!cancelPressed_) cancelHeld_ = false;
        cancelPressed_ = false;
        return;
    }
    if (cancelPressed_ != cancelWas)
        movie_->HandleEvent(GFxKeyEvent(cancelPressed_ ? GFxEvent::KeyDown : GFxEvent::KeyUp, 27));
}

ButtonsMovieInputBridge::ButtonsMovieInputBridge(GFxMovieView* movie) : movie_(movie), holdPressed_(false) {
    for (bool& p : pressed_) p = false;
    for (bool& h : heldElsewhere_) h = false;
}

void ButtonsMovieInputBridge::HoldPressed() { holdPressed_ = true; }

void ButtonsMovieInputBridge::Tick(const Input::IButton& left, const Input::IButton& right, const Input::IButton& up,
                                   const Input::IButton& down, const Input::IButton& accept,
                                   const Input::IButton& cancel, const Input::IButton& num3,
                                   const Input::IButton& num4, const Input::IButton& pageUp,
                                   const Input::IButton& pageDown, const Input::IButton& num1,
                                   const Input::IButton& num2, const Input::IButton& start) {
    const Input::IButton* buttons[13] = {&left, &right, &up, &down, &accept, &cancel, &num3,
                                          &num4, &pageUp, &pageDown, &num1, &num2, &start};
    for (int i = 0; i < 13; ++i) {
        bool now = buttons[i]->IsPressed();
        // Accept first seen down with the mark set: pressed_[4] stays false, the ticks until its
        // release are skipped, and the next press sends key down 13.
        if (holdPressed_ && now && !pressed_[i]) heldElsewhere_[i] = true;
        if (heldElsewhere_[i]) {
            if (!now) heldElsewhere_[i] = false;
            continue;
        }
        if (now == pressed_[i]) continue;
        pressed_[i] = now;
        movie_->HandleEvent(GFxKeyEvent(now ? GFxEvent::KeyDown : GFxEvent::KeyUp, kKeyCodes[i]));
    }
    holdPressed_ = false;
}

}  // namespace Scaleform
}  // namespace QZCore
