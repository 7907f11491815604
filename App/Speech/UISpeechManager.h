#pragma once
#include <string>

#include "Core/CrossPlat/Util/TickableObject.h"
#include "Core/CrossPlat/Util/Types.h"

namespace Game {

// The menu voice-over: presenter speech collections made playable while their screen runs. Ticked once per
// frame by the application state machine.
class UISpeechManager : public QZCore::Util::TickableObject {
public:
    struct SpeechInfo {
        std::string speechAlias_;
    };
    struct SpeechID {
        u32 id_ = 0;
    };

    virtual ~UISpeechManager() {}

    // Makes the collection of that alias playable; an alias no collection has adds nothing, and the
    // identifier returned then designates nothing.
    virtual SpeechID AddPlayableSpeech(const SpeechInfo& info) = 0;
    // Withdraws the collection added under `id`; an identifier that matches nothing changes nothing.
    virtual void RemovePlayableSpeech(SpeechID& id) = 0;
    // The configuration is loaded.
    virtual bool IsReady() const = 0;
};

// The menu speech manager the game runs, over the global services; the caller owns it.
UISpeechManager* CreateUISpeechManager();

}  // namespace Game
