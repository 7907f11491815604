#include "Core/Plat/Locale/Wii/ConsoleMessageSet.h"

#include "ConsoleSdk/SC.h"
#include "ConsoleSdk/VI.h"

namespace QZCore {
namespace Locale {

u32 ConsoleMessageSet(u32 language, u32 tvFormat) {
    const bool ntsc = tvFormat == VI_NTSC;
    switch (language) {
        case SC_LANG_FRENCH:
            return ntsc ? 2 : 3;
        case SC_LANG_SPANISH:
            return ntsc ? 4 : 5;
        case SC_LANG_GERMAN:
            return 6;
        case SC_LANG_ITALIAN:
            return 7;
        case SC_LANG_DUTCH:
            return 8;
        default:
            return ntsc ? 0 : 1;
    }
}

}  // namespace Locale
}  // namespace QZCore
