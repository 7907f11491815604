#pragma once
// How the engine library was built. The game checks at start-up that it and the engine agree: a release of
// the game runs on a commercial, non-debug engine.
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Config {

// Set when the game is commercial and the engine is not (must be clear).
extern const u8 Check_Preprocessor_Definitions_App_is_COMMERCIAL_CoreLib_is_not;
// Set when the engine was built commercial.
extern const u8 gCommercialFlag;
// Set when the engine is a debug build and the game is not (must be clear).
extern const u8 Check_Preprocessor_Definitions_CoreLib_is_DEBUG_App_is_not;
// Set when the engine was built for debugging.
extern const u8 gDebugFlag;

}  // namespace Config
}  // namespace QZCore
