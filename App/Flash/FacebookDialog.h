#pragma once
// The social publish dialog ("dialogfacebook.swf"): checks the player's age (out of sight for its first 31
// frames), has the player sign in when the network asks for it, takes a personal message from the on-screen
// keyboard and publishes the network's latest story with it on the general purpose queue, giving the task
// 60 seconds; the outcome is shown as the dialog's state and text.
#include <atomic>
#include <string>

#include "App/Flash/DialogFlashMovie.h"
#include "Core/CrossPlat/Input/IKeyboardDisplayCallback.h"
#include "Core/CrossPlat/RichPresence/IFacebookManager.h"
#include "Core/CrossPlat/Thread/ITask.h"

namespace QZCore {
namespace Thread {
class TaskRunner;
}
}  // namespace QZCore

namespace FlashMovies {

// Publishes one story. Runs on the general purpose queue and touches only its own members and the network
// service; the texts it needs are looked up when it is made, on the main thread. The result is read once the
// task has run; an aborted task (its dialog gave up waiting) publishes nothing.
class FacebookPublishTask : public QZCore::Thread::ITask {
public:
    // The publish results.
    enum : int {
        PUBLISHED = 0,
        NOT_CONNECTED = 1,
        TOO_SOON = 2,
        NOT_BUILT = 3,
        OFFLINE = 4,
        NO_PERMISSIONS = 5,
    };

    FacebookPublishTask(const QZCore::RichPresence::FacebookStory& story,
                        QZCore::RichPresence::IFacebookManager& manager, s32 selectedImageIndex);
    void Execute() override;
    void Abort() override { aborted_ = true; }

    bool isFinished;
    std::string filename;
    QZCore::RichPresence::FacebookStory fbStory;
    QZCore::RichPresence::IFacebookManager* fbManager;
    int errorCode;
    s32 selectedImageIndex_;

private:
    std::string imageText_;
    std::string linkText_;
    std::atomic<bool> aborted_;
};

class FacebookDialog : public DialogFlashMovie, public QZCore::Input::IKeyboardDisplayCallback {
public:
    struct CallbackInfo {
        const char* methodName;
        void (FacebookDialog::*handler)(const Args& args);
    };
    static const CallbackInfo gCallbackInfo[2];

    // The time a publish task is given, in seconds.
    static constexpr float kPublishTimeout = 60.0f;
    // Frames the dialog stays out of sight before the age check; the youngest age that may publish.
    static constexpr s32 kHiddenFrames = 31;
    static constexpr s32 kMinimumAge = 12;
    // The personal message's length limit on the keyboard.
    static constexpr u32 kMessageLength = 140;

    // The photo chosen for the post (set by the results photo screen), -1 for none.
    static s32 selectedImageIndex;

    FacebookDialog(const char* fileName, u32 flagsIn, bool asynchLoad);
    ~FacebookDialog() override;

    // Opens the dialog again and repeats the age check.
    void Reset() override;
    void Advance(float dt) override;
    bool ExternalInterfaceCallback(const std::string& methodName, const Args& args) override;

    void SetLabels(const std::string& title, const std::string& message);

    void OnKeyboardDisplayClose(const std::string& enteredText) override;
    void OnKeyboardDisplayAbort() override;

    bool IsPublishing() const { return facebookTaskRunner != nullptr; }

private:
    void Publish(const Args& args);
    void ShowKeyboard(const Args& args);
    // The outcome of a publish, as the dialog shows it.
    void ShowResult(int errorCode);
    void SetStateText(u32 state, const char* ns, const char* tag);

    QZCore::Thread::TaskRunner* facebookTaskRunner;
    FacebookPublishTask* facebookTask;
    const QZCore::RichPresence::FacebookStory* publishingStory;
    float facebookTimeout;
    bool wasNoStory;
    std::string userMessage;
    bool hasSelectedImage_;
    bool signingIn_;
    bool checkedAge_;
    s32 frameCount_;
};

}  // namespace FlashMovies
