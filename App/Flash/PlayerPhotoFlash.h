#pragma once
// The photo screens ("playerphoto.swf", "multiphoto.swf"): take profile pictures from a camera and let a
// player enter a name through the on-screen keyboard. This console has neither: photos do nothing and the
// name entry ends at once, as if cancelled.
#include "App/Flash/PlayBinkMovie.h"
#include "Core/CrossPlat/Input/IKeyboardDisplayCallback.h"

namespace Game {
class CameraBitmapLoader;
}
namespace QZCore {
namespace Input {
struct CameraBufferStore;
}
namespace Graphics {
class IBitmap;
}
}  // namespace QZCore

namespace FlashMovies {

class PlayerPhotoFlash : public PlayBinkMovie, public QZCore::Input::IKeyboardDisplayCallback {
public:
    struct CallbackInfo {
        const char* methodName;
        void (PlayerPhotoFlash::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[2];

    // The size of a profile picture.
    static const u32 kPictureSize = 128;

    PlayerPhotoFlash(const char* fileName, u32 flags, bool asynchLoad);
    ~PlayerPhotoFlash() override;

    void Advance(float deltaT) override;
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;
    void OnKeyboardDisplayClose(const std::string& entered) override;
    void OnKeyboardDisplayAbort() override;

    u32 GetPlayerIndex() const { return m_PlayerIndex; }

private:
    void TakePhoto(const Args& args);
    void ShowKeyboard(const Args& args);

    u32 m_PlayerIndex;
    Game::CameraBitmapLoader* m_Camera;
    // The camera members: this console has no camera, so they keep the values they are made with.
    [[maybe_unused]] const QZCore::Input::CameraBufferStore* m_CameraBufferStore;
    [[maybe_unused]] double m_LastZoomFrame;
    [[maybe_unused]] QZCore::Graphics::IBitmap* m_CopyBuffer;
    [[maybe_unused]] QZCore::Graphics::IBitmap* m_CopyTarget;
};

}  // namespace FlashMovies
