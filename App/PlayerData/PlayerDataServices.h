#pragma once
// What the player data store and its clock question reach outside themselves. The game fills it from the
// global services (FromGlobals); tests fill it with their own fakes.
#include <functional>
#include <string>

namespace QZCore {
namespace Core {
class IPlatApp;
}
namespace Exceptions {
class ExceptionQueue;
}
namespace Graphics {
class IBitmap;
}
namespace Locale {
class ITranslator;
}
namespace Thread {
class ITaskQueue;
}
namespace Timer {
class ITimer;
}
}  // namespace QZCore

namespace PlayerData {

struct Services {
    // The queue the record is loaded and saved on, and the queue console-name requests run on.
    QZCore::Thread::ITaskQueue* saveGameQueue = nullptr;
    QZCore::Thread::ITaskQueue* generalPurposeQueue = nullptr;
    QZCore::Exceptions::ExceptionQueue* exceptionQueue = nullptr;
    QZCore::Locale::ITranslator* translator = nullptr;
    // The console clock (local time).
    const QZCore::Timer::ITimer* timer = nullptr;
    // The platform application (console name); may be null.
    QZCore::Core::IPlatApp* app = nullptr;
    // The UI text of a group and tag ("SYSTEM", "PLAYER") and of a whole key ("NAND.TIME").
    std::function<std::string(const std::string& group, const std::string& tag)> groupText;
    std::function<std::string(const std::string& key)> keyText;
    // Shows or hides the saving notification.
    std::function<void(bool show)> savingNotification;
    // Leaves the program for the console's calendar settings.
    std::function<void()> resetToCalendar;
    // Gives a profile picture back to the graphics service.
    std::function<void(QZCore::Graphics::IBitmap*)> destroyBitmap;

    static Services FromGlobals();
};

}  // namespace PlayerData
