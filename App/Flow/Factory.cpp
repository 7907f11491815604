#include "App/Flow/Factory.h"

namespace Flow {

bool Factory::find(const std::string& name, System** out) const {
    for (System* system : systemList_) {
        if (system->GetName() == name) {
            *out = system;
            return true;
        }
    }
    return false;
}

}  // namespace Flow
