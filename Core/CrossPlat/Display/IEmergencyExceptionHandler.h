#pragma once
#include <string>

namespace QZCore {
namespace Display {

// A plain full-screen error text, drawn without any loaded files.
class IEmergencyExceptionHandler {
public:
    virtual void SetMessage(const std::string& message) = 0;
    virtual void Render() = 0;
    virtual ~IEmergencyExceptionHandler() {}
};

}  // namespace Display
}  // namespace QZCore
