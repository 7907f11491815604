#pragma once
#include <string>

#include "Core/CrossPlat/Util/ReferenceCounted.h"

namespace QZCore {
namespace Locale {

// Turns UI translation keys into the text of the current language. Movies pass bracketed keys
// ("<LABEL.OK>", `bareKey` false); the engine's dialogs and the save code pass bare keys ("NAND.DISC_ERROR",
// `bareKey` true). Returns true with the text in `text`; false when the key has no text, `text` then holding
// the key as given. The result is shown as it is: never use it as a printf format.
class ITranslator : public Util::ReferenceCounted {
public:
    ITranslator() : ReferenceCounted("ITranslator") {}
    virtual bool Translate(const std::string& key, bool bareKey, std::string& text) = 0;
    virtual ~ITranslator() {}
};

}  // namespace Locale
}  // namespace QZCore
