#pragma once

namespace QZCore {
namespace Messaging {

struct EventStruct;

// Receives the engine's event messages; answers whether it handled the message.
class IEventReceiver {
public:
    virtual bool ReceiveEventMessage(const EventStruct* event) = 0;
    virtual ~IEventReceiver() {}
};

}  // namespace Messaging
}  // namespace QZCore
