#pragma once
// Waits for a press of button 0 on a second Wii Remote and asks the movie ("_root.xPressed") whether it counts;
// once the movie has said yes it asks no more.
#include "App/Flash/AppFlashMovie.h"

namespace GameInput {
class IGameControllerManager;
}

namespace FlashMovies {

class SecondControllerFlash : public AppFlashMovie {
public:
    SecondControllerFlash(const char* fileName, u32 flags, bool asynchLoad);

    void Advance(float deltaT) override;
    bool HasPressedX() const { return hasPressedX_; }

protected:
    // The game's controllers (the global controller manager).
    virtual GameInput::IGameControllerManager* Controllers();

private:
    bool hasPressedX_;
};

}  // namespace FlashMovies
