#pragma once
#include <string>

#include "Core/CrossPlat/Display/IEmergencyExceptionHandler.h"
#include "Core/CrossPlat/Util/Types.h"
#include "Core/Plat/Display/Wii/WiiRomFont.h"

namespace QZCore {
namespace Display {

// A black screen with the message in white in the ROM font, wrapped to the screen width.
class WiiEmergencyExceptionHandler : public IEmergencyExceptionHandler {
public:
    WiiEmergencyExceptionHandler(u32 width, u32 height);
    ~WiiEmergencyExceptionHandler() override {}

    void SetMessage(const std::string& message) override { message_ = message; }
    void Render() override;
    const std::string& GetMessage() const { return message_; }

private:
    u32 width_;
    u32 height_;
    WiiRomFont romFont_;
    std::string message_;
};

}  // namespace Display
}  // namespace QZCore
