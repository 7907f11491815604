/*
 * Fixes the flags as commercial and non-debug; the header's extern declarations give these consts
 * external linkage.
 */
#include "Core/CrossPlat/Config/BuildFlavour.h"

namespace QZCore {
namespace Config {

const u8 Check_Preprocessor_Definitions_App_is_COMMERCIAL_CoreLib_is_not = 0;
const u8 gCommercialFlag = 1;
const u8 Check_Preprocessor_Definitions_CoreLib_is_DEBUG_App_is_not = 0;
const u8 gDebugFlag = 0;

}  // namespace Config
}  // namespace QZCore
