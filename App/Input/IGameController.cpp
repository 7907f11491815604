/*
 * Answers lookups by game id from one map per kind, falling back to a placeholder the controller
 * itself holds. The setters and RemoveMappings only empty lookups and set dirtyBindings_; a
 * derived class refills them in ApplyMappings, and until then the ids of an emptied kind yield the
 * placeholder.
 */
#include "App/Input/IGameController.h"

namespace GameInput {

IGameController::IGameController()
    : dirtyBindings_(false),
      placeholderButton_(0.5f),
      placeholderStick_(0.5f),
      placeholderAccel_(1.0f),
      placeholderGyro_() {}

IGameController::~IGameController() {}

// Ask again rather than keep the result: a later resolution can bind the id to another control,
// and the placeholder lives only as long as this controller.
const QZCore::Input::IButton* IGameController::GetButton(u32 gameID) const {
    std::map<u32, ButtonMapping>::const_iterator found = buttonMappingsLookup_.find(gameID);
    return found != buttonMappingsLookup_.end() ? found->second.button_ : &placeholderButton_;
}

const QZCore::Input::IPointer* IGameController::GetPointer(u32 gameID) const {
    std::map<u32, PointerMapping>::const_iterator found = pointerMappingsLookup_.find(gameID);
    return found != pointerMappingsLookup_.end() ? found->second.pointer_ : &placeholderPointer_;
}

const QZCore::Input::IAnalogueStick* IGameController::GetStick(u32 gameID) const {
    std::map<u32, StickMapping>::const_iterator found = stickMappingsLookup_.find(gameID);
    return found != stickMappingsLookup_.end() ? found->second.stick_ : &placeholderStick_;
}

void IGameController::RemoveMappings() {
    buttonMappingsLookup_.clear();
    stickMappingsLookup_.clear();
    pointerMappingsLookup_.clear();
    dirtyBindings_ = true;
}

// The flag is shared by the three kinds, so replacing one list has the next resolution go over the
// others too.
void IGameController::SetButtonMappings(const std::vector<ButtonMapping>& mappings) {
    buttonMappingList_ = mappings;
    buttonMappingsLookup_.clear();
    dirtyBindings_ = true;
}

void IGameController::SetStickMappings(const std::vector<StickMapping>& mappings) {
    stickMappingList_ = mappings;
    stickMappingsLookup_.clear();
    dirtyBindings_ = true;
}

void IGameController::SetPointerMappings(const std::vector<PointerMapping>& mappings) {
    pointerMappingList_ = mappings;
    pointerMappingsLookup_.clear();
    dirtyBindings_ = true;
}

}  // namespace GameInput
