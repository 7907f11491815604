#pragma once
// The game's side of one playing Flash movie: loads its file, draws it as a render layer while its owner
// wants it drawn, feeds it the first (and when enabled the second) game controller once per advance, fits it
// to the display, and answers the movie's calls through the call tables of its class chain.
#include <string>
#include <vector>

#include "App/Render/IRenderLayer.h"
#include "Core/CrossPlat/Math/Rectangle.h"
#include "Core/CrossPlat/Scaleform/ASValue.h"
#include "Core/CrossPlat/Scaleform/MoviePlayer.h"
#include "Core/CrossPlat/Util/Types.h"

namespace FlashMovies {

// Input flags: what the movie is fed.
enum FlashInputFlags : u32 {
    FLASH_INPUT_POINTER = 1,
    FLASH_INPUT_BUTTONS = 2,
};

class FlashMoviePlayer : public QZCore::Scaleform::MoviePlayer, public Render::IRenderLayer {
public:
    typedef std::vector<QZCore::Scaleform::ASValue> Args;

    // One row of a class's movie-call table.
    struct CallbackInfo {
        const char* methodName;
        void (FlashMoviePlayer::*handler)(const Args& args);
    };

    // `asynchLoad` loads the file on the file loader queue; without it the file is read at once. A program
    // without a Flash loader (no player on the platform) makes a player that has no movie and never loads.
    FlashMoviePlayer(const char* fileName, u32 flagsIn, bool asynchLoad);
    ~FlashMoviePlayer() override;

    // Advances the load; true once the movie can be used. Polled once per frame by the owner.
    virtual bool IsLoaded();
    QZCore::Scaleform::Movie* GetMovie() const { return movie_; }
    // Feeds the controllers (unless the console pauses everything) and advances the movie.
    void Advance(float deltaT) override;
    // The movie is kept from its input this frame (its owner does not advance it while a dialog is up): a
    // button pressed meanwhile (the press that answered the dialog) counts for it once let go, never as a press
    // of its own.
    void HoldInput() { inputHeld_ = true; }
    // The render layer: draws the movie while renderThisFrame is set.
    void Render() override;
    // Fits a movie designed for canvasWidth x canvasHeight to the display (every caller passes 1280 x 720).
    virtual void ScaleToDevice(float canvasWidth, float canvasHeight);
    // Covers the whole display.
    virtual void StretchOnDevice();
    virtual void SetBackgroundAlpha(float alpha) { MoviePlayer::SetBackgroundAlpha(alpha); }
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

    const std::string& GetFileName() const { return fileName_; }
    u32 GetInputFlags() const { return flags; }

    // The movie is drawn only while this is set; its owner sets and clears it.
    bool renderThisFrame;

protected:
    // Argument checks of the call handlers: a call whose arguments are missing or of another type is ignored.
    static bool IsNumber(const Args& args, size_t index) {
        return index < args.size() && args[index].GetType() == QZCore::Scaleform::ASValue::Number;
    }
    static bool IsString(const Args& args, size_t index) {
        return index < args.size() && args[index].GetType() == QZCore::Scaleform::ASValue::String;
    }
    static bool IsBool(const Args& args, size_t index) {
        return index < args.size() && args[index].GetType() == QZCore::Scaleform::ASValue::Boolean;
    }
    // Runs the first row of `table` named exactly `methodName` on `self`; false when no row has the name.
    template <typename T>
    static bool Dispatch(T* self, const typename T::CallbackInfo* table, size_t rows, const std::string& methodName,
                         const Args& args) {
        for (size_t i = 0; i < rows; ++i) {
            if (methodName == table[i].methodName) {
                (self->*(table[i].handler))(args);
                return true;
            }
        }
        return false;
    }
    void UpdateInputs();
    void SetScreenRect(const QZCore::Math::Rectangle<float>& rect);

    QZCore::Scaleform::Movie* movie_;
    QZCore::Math::Rectangle<float> screenRect;
    u32 flags;
    std::string fileName_;

private:
    bool inputHeld_;  // the movie was kept from its input since its last feed
    void Assert(const Args& args);
    void Trace(const Args& args);
    void GetLocalMousePos(const Args& args);

    static const CallbackInfo gCallbackInfo[3];
};

}  // namespace FlashMovies
