/*
 * Supplies the factory that builds the placeholder; link one factory only.
 */
#include "App/UIVideo/PlaceholderUIVideoManager.h"

namespace Game {

UIVideoManager* CreateUIVideoManager() { return new PlaceholderUIVideoManager(); }

}  // namespace Game
