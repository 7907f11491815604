#include "App/Flow/FlashSystem.h"

#include "App/Common/ServiceLinks.h"
#include "App/Flash/FlashManager.h"
#include "App/Flash/AppFlashMovie.h"
#include "App/Flow/Attribute.h"
#include "App/Render/ActiveRenderLayers.h"

namespace Flow {

namespace {
const Render::RenderLayerPriority kScreenLayer = 11;
const float kStageWidth = 1280.0f;
const float kStageHeight = 720.0f;
}  // namespace

FlashSystem::Flash::Flash(Attributes& attributes) : INode(attributes) {
    Attribute* attribute = nullptr;
    if (attributes.Find("second_cursor", &attribute)) enableSecondCursor_ = attribute->GetValueBool();
}

FlashSystem::Flash::~Flash() { Shutdown(); }

bool FlashSystem::Flash::Initialise() {
    if (!fm_) fm_ = ServiceLinks::FlashManager()->CreateFlashMovie(name_);
    return fm_ != nullptr;
}

bool FlashSystem::Flash::IsReady() { return fm_ && fm_->IsLoaded(); }

void FlashSystem::Flash::Begin() {
    started_ = true;
    if (fm_) {
        // Fitted to the display before its first frame: that frame already takes the pointer where the screen is
        // drawn (a pointer at rest over the place of one of its buttons lights that button, and no other).
        fm_->ScaleToDevice(kStageWidth, kStageHeight);
        fm_->Advance(0.0f);
        ServiceLinks::ActiveRenderLayers()->AddLayer(fm_, kScreenLayer);
        fm_->renderThisFrame = true;
        fm_->SetBackgroundAlpha(0.0f);
    }
    if (enableSecondCursor_) ServiceLinks::FlashManager()->IncSecondCursorRef();
}

void FlashSystem::Flash::Update(FlowObject& /*flow*/, float dt) {
    if (!fm_) return;
    // A dialog over the screen holds it, and the press that answers the dialog is not the screen's.
    if (ServiceLinks::FlashManager()->HasModalDialog()) {
        fm_->HoldInput();
    } else {
        fm_->Advance(dt);
    }
}

void FlashSystem::Flash::Shutdown() {
    if (enableSecondCursor_ && started_) ServiceLinks::FlashManager()->DecSecondCursorRef();
    if (fm_) {
        if (started_) ServiceLinks::ActiveRenderLayers()->RemoveLayer(fm_);
        delete fm_;
        fm_ = nullptr;
    }
    started_ = false;
}

bool FlashSystem::createNode(Attributes& attributes, INode** out) {
    *out = new Flash(attributes);
    return true;
}

}  // namespace Flow
