#pragma once
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace SaveGame {

// Storage results that the console treats as fatal end the program on the console's fatal screen, with a
// fixed text in the console's language.
class NandFatalErrors {
public:
    enum FatalMessageId {
        NAND_08 = 0,  // storage damaged
        NAND_11 = 1,  // storage not accessible
        NAND_12 = 2,  // error while accessing storage
        NUM_MESSAGES = 3,
    };

    // Shows the fatal screen for -4 (corrupt), -2/-3 (allocation failed, busy) and -64 (any other error);
    // returns for every other result.
    static void CheckFatalError(s32 result);
    // The text for the console's language and television format (SCGetLanguage, VIGetTvFormat), on the
    // console's fatal screen.
    [[noreturn]] static void ShowFatalError(FatalMessageId id);

    // The Latin-1 text for a console language (the console's language codes: 2 German, 3 French, 4 Spanish,
    // 5 Italian, 6 Dutch, anything else English) and TV format (0 NTSC, anything else the second set).
    static const char* GetFatalMessage(FatalMessageId id, u32 language, u32 tvFormat);
};

}  // namespace SaveGame
}  // namespace QZCore
