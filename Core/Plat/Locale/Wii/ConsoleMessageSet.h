#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Locale {

// Which set of the console's built-in texts (disc and storage errors) to show for the console language and
// television format: 0 English (NTSC), 1 English (other), 2/3 French, 4/5 Spanish (NTSC/other), 6 German,
// 7 Italian, 8 Dutch. Every other language reads English.
u32 ConsoleMessageSet(u32 language, u32 tvFormat);

}  // namespace Locale
}  // namespace QZCore
