#pragma once
// One playing view of a movie: created when the movie has loaded, advanced, drawn into a screen rectangle,
// fed pointer and button input; sets script variables, calls script functions, and receives the calls movie
// scripts make to the game (first the loader's global handler, then the player's own virtual handler).
#include <string>
#include <vector>

#include "Core/CrossPlat/Math/Matrix.h"
#include "Core/CrossPlat/Math/ProjectionMatrix.h"
#include "Core/CrossPlat/Math/Rectangle.h"
#include "Core/CrossPlat/Math/Vector.h"
#include "Core/CrossPlat/Scaleform/ASValue.h"

class GFxMovieView;

namespace QZCore {
namespace Display {
class IDevice;
}
namespace Input {
class IPointer;
class IButton;
}  // namespace Input
namespace Locale {
class ITranslator;
}
namespace Scaleform {

class Movie;
class PointerMovieInputBridge;
class ButtonsMovieInputBridge;
class TranslatorBridge;

class MoviePlayer {
public:
    struct RendererConfigInfo {
        Math::Matrix backPlaneSkew;
        Math::Matrix camTransform;
        Math::ProjectionMatrix projTransform;
        float camD;
    };
    struct BackPlaneRotation {
        float rotation;
        float xOffset, yOffset, zOffset;
        bool rotx;
    };
    class InterfaceHandler;

    explicit MoviePlayer(Locale::ITranslator* translator);
    virtual ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    void SetMovie(Movie& movie);
    void ClearMovie();
    // Polled each frame: makes the view once the movie has loaded; true while a view exists.
    bool TickLoad();
    virtual void Reset();
    void SetScreenPosition(const Math::Rectangle<float>& position);
    const Display::IDevice& GetDisplayDevice() const;
    void SetBackgroundAlpha(float alpha);
    virtual void Advance(float dt);
    void Render();
    void UpdatePointerInput(const Input::IPointer& pointer, const Input::IButton& accept, const Input::IButton& cancel,
                            unsigned long index);
    void UpdateButtonInput(const Input::IButton& left, const Input::IButton& right, const Input::IButton& up,
                           const Input::IButton& down, const Input::IButton& accept, const Input::IButton& cancel,
                           const Input::IButton& num3, const Input::IButton& num4, const Input::IButton& pageUp,
                           const Input::IButton& pageDown, const Input::IButton& num1, const Input::IButton& num2,
                           const Input::IButton& start);
    void GetFlashMovieCanvas(Math::Rectangle<float>* out) const;
    void SetVariable(const char* path, const ASValue& value);
    void SetVariableArray(const char* path, const std::vector<long>& values);
    void SetVariableArray(const char* path, const std::vector<unsigned long>& values);
    void SetVariableArray(const char* path, const std::vector<bool>& values);
    void SetVariableArray(const char* path, const std::vector<std::string>& values);
    void SetExternalInterfaceRetVal(const ASValue& value);
    void Invoke(const char* path, std::vector<ASValue>& args, ASValue* result);
    virtual bool ExternalInterfaceCallback(const std::string& name, const std::vector<ASValue>& args);
    void CheckMouseOver(const std::vector<ASValue>& args);
    void MoveBackPlane(const std::vector<ASValue>& args);
    void SetBackPlaneRotation(const BackPlaneRotation& rotation);
    Math::Point2<float> GetRelativeMousePosition(const char* path, float x, float y);

    GFxMovieView* GetMovieView() const { return movieView_; }
    Movie* GetMovie() const { return movie_; }
    const RendererConfigInfo& GetRenderConfigData() const { return renderConfigData_; }
    RendererConfigInfo& GetRenderConfigData() { return renderConfigData_; }
    const Math::Rectangle<float>& GetScreenPosition() const { return position_; }

private:
    void CreateMovieView();
    void DestroyMovieView();
    // What a view leaves behind when it is destroyed inside its own advance, input or invoke.
    void ReleaseDeferred();

    Locale::ITranslator* translator_;
    bool calledIsLoaded_;
    Movie* movie_;
    GFxMovieView* movieView_;
    bool firstFrame_;
    PointerMovieInputBridge* pointerInput_[4];
    u32 maxPointerNum_;
    ButtonsMovieInputBridge* buttonInput_;
    TranslatorBridge* translatorBridge_;
    InterfaceHandler* interfaceHandler_;
    Math::Rectangle<float> position_;
    float bgAlpha_;
    RendererConfigInfo renderConfigData_;
    class CallScope;
    u32 callDepth_;  // calls into the view under way (advance, input, invoke)
    std::vector<GFxMovieView*> deferredViews_;
    std::vector<Movie*> deferredMovies_;
    std::vector<ButtonsMovieInputBridge*> deferredButtons_;
    std::vector<PointerMovieInputBridge*> deferredPointers_;
};

}  // namespace Scaleform
}  // namespace QZCore
