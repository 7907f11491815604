#pragma once
#include <string>

#include "Core/CrossPlat/ByteStream/IReadAheadManager.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Graphics/Colour.h"
#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/Math/Rectangle.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Bink {
class Movie;
}
namespace Graphics {

// A video played into bitmaps: each frame becomes an engine bitmap (or one bitmap per split rectangle of a
// packed frame) that the game uses as a texture or hands to Flash as an image.
class IBinkToBitmapPlayer {
public:
    // A null read-ahead manager loads the whole file; with one the file is streamed.
    virtual bool SetMovie(File::IFileSystem& fileSystem, const std::string& fileName, Thread::ITaskQueue* taskQueue,
                          ByteStream::IReadAheadManager* readAheadManager, IBitmap* bitmap) = 0;
    // A movie the caller owns, which several players may share.
    virtual bool SetMovie(Bink::Movie* movie, IBitmap* bitmap) = 0;
    virtual bool IsLoaded() = 0;
    virtual IBitmap* GetBitmap() = 0;
    // One frame period on; the movie time of the frame reached.
    virtual float Advance() = 0;
    virtual void Advance(float dt) = 0;
    virtual bool IsFinished() const = 0;
    virtual void SetBackgroundColour(const Colour& colour) = 0;
    virtual Colour GetBackgroundColour() const = 0;
    virtual void SetAlphaEnabled(bool enabled) = 0;
    virtual void GotoFrame(s32 frame, bool pause) = 0;
    virtual void SetLooping(bool loop) = 0;
    virtual bool IsPaused() const = 0;
    virtual void Pause() = 0;
    virtual void UnPause() = 0;
    virtual void Reset() = 0;
    virtual u32 GetWidth() const = 0;
    virtual u32 GetHeight() const = 0;
    virtual u32 GetCurrentFrame() const = 0;
    virtual u32 GetTotalFrames() const = 0;
    virtual float GetFrameRate() const = 0;
    virtual void SetupSplitCollection(u32 count, const Math::Rectangle<float>* rects) = 0;
    // Null without a collection or for an index beyond it.
    virtual IBitmap* GetBitmapRect(bool flag, u32 index) = 0;
    virtual void SetLevel(float dB) = 0;
    virtual ~IBinkToBitmapPlayer() {}
};

}  // namespace Graphics
}  // namespace QZCore
