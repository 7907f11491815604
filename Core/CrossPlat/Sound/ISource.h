#pragma once
#include "Core/CrossPlat/Util/ReferenceCounted.h"

namespace QZCore {
namespace Sound {

class IStream;

// One sound file that hands out decoding streams.
class ISource : public Util::ReferenceCounted {
public:
    ISource() : ReferenceCounted("Sound::ISource") {}
    virtual ~ISource() {}
    // 0 with a new stream; 1 while the only stream it can give is out; 2 once it is used up. The out pointer
    // is always cleared first.
    virtual int AcquireStream(IStream*& stream) = 0;
    virtual void ReleaseStream(IStream* stream) = 0;
    virtual bool IsReady() const = 0;
};

}  // namespace Sound
}  // namespace QZCore
