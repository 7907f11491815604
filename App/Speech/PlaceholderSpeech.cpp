/*
 * Makes the silent placeholder the UI speech manager callers get.
 */
#include "App/Speech/PlaceholderSpeech.h"

namespace Game {

// Each call allocates a new object and keeps no pointer to it.
UISpeechManager* CreateUISpeechManager() { return new PlaceholderUISpeechManager(); }

}  // namespace Game
