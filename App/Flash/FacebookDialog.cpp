#include "App/Flash/FacebookDialog.h"

#include "App/DataTracking/DanceItemLists.h"
#include "App/Language/Language.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Input/IInputDevices.h"
#include "Core/CrossPlat/Input/IOnScreenKeyboard.h"
#include "Core/CrossPlat/RichPresence/IRichPresence.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"

namespace FlashMovies {

namespace {

using QZCore::RichPresence::IFacebookManager;
using QZCore::RichPresence::IRichPresence;
using QZCore::Scaleform::ASValue;

// The profile list's item "posted_to_facebook".
const u32 kPostedToFacebook = 23;
// The dialog states of its outcomes: 2 lets the player try again, 3 only closes.
const u32 kStateRetry = 2;
const u32 kStateClose = 3;

IFacebookManager* Network() {
    QZCore::Core::IPlatApp* app = Globals::App();
    return app ? app->GetFacebookManager() : nullptr;
}

IRichPresence* Presence() {
    QZCore::Core::IPlatApp* app = Globals::App();
    return app ? app->GetRichPresence() : nullptr;
}

std::string Text(const char* ns, const char* tag) {
    const Language::Language* language = Globals::Language();
    return language ? language->GetIngameString(ns, tag) : std::string();
}

}  // namespace

s32 FacebookDialog::selectedImageIndex = -1;

FacebookPublishTask::FacebookPublishTask(const QZCore::RichPresence::FacebookStory& story, IFacebookManager& manager,
                                         s32 selectedImageIndex)
    : ITask("FacebookPublishTask"),
      isFinished(false),
      fbStory(story),
      fbManager(&manager),
      errorCode(PUBLISHED),
      selectedImageIndex_(selectedImageIndex),
      // The link is the game's own page whether or not a photo goes with the post.
      imageText_(Text("FACEBOOK", "IMAGE_URL")),
      linkText_(Text("FACEBOOK", "LINK_URL")),
      aborted_(false) {}

void FacebookPublishTask::Execute() {
    IRichPresence* presence = Presence();
    if (presence == nullptr || !presence->PlayerSignedIn()) {
        errorCode = NOT_CONNECTED;
        return;
    }
    switch (fbManager->IsPublishingAllowed()) {
        case IFacebookManager::PA_OFFLINE:
            errorCode = NOT_CONNECTED;
            return;
        case IFacebookManager::PA_TOO_SOON:
            errorCode = TOO_SOON;
            return;
        case IFacebookManager::PA_NO_PERMISSIONS:
            errorCode = NO_PERMISSIONS;
            return;
        default:
            break;
    }
    if (fbStory.userMessage.empty()) fbStory.userMessage = " ";
    QZCore::RichPresence::FacebookAttachment attachment;
    if (!fbManager->BuildAttachment(fbStory.title, fbStory.message, imageText_, linkText_, attachment)) {
        errorCode = NOT_BUILT;
        return;
    }
    // A dialog that gave up on this task has already told the player it failed: post nothing then.
    if (aborted_) {
        errorCode = NOT_CONNECTED;
        return;
    }
    errorCode = fbManager->Publish(fbStory.userMessage, attachment, std::string());
}

const FacebookDialog::CallbackInfo FacebookDialog::gCallbackInfo[2] = {
    {"Publish", &FacebookDialog::Publish},
    {"ShowKeyboard", &FacebookDialog::ShowKeyboard},
};

FacebookDialog::FacebookDialog(const char* fileName, u32 flagsIn, bool asynchLoad)
    : DialogFlashMovie(fileName, flagsIn, asynchLoad),
      facebookTaskRunner(nullptr),
      facebookTask(nullptr),
      publishingStory(nullptr),
      facebookTimeout(0.0f),
      wasNoStory(false),
      hasSelectedImage_(false),
      signingIn_(false),
      checkedAge_(false),
      frameCount_(0) {}

FacebookDialog::~FacebookDialog() {
    // A task still running is told to stop and goes with its runner.
    delete facebookTaskRunner;
}

void FacebookDialog::Reset() {
    DialogFlashMovie::Reset();
    signingIn_ = false;
    checkedAge_ = false;
    hasSelectedImage_ = false;
    frameCount_ = 0;
}

bool FacebookDialog::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 2, methodName, args)) return true;
    return DialogFlashMovie::ExternalInterfaceCallback(methodName, args);
}

void FacebookDialog::SetLabels(const std::string& title, const std::string& message) {
    std::vector<ASValue> args{ASValue(title), ASValue(message)};
    Invoke("_root.setLabels", args, nullptr);
}

void FacebookDialog::SetStateText(u32 state, const char* ns, const char* tag) { SetState(state, Text(ns, tag)); }

void FacebookDialog::Advance(float dt) {
    DialogFlashMovie::Advance(dt);
    if (!hasSelectedImage_) {
        std::vector<ASValue> args{ASValue(static_cast<int>(selectedImageIndex))};
        Invoke("_root.setSelectedImage", args, nullptr);
        hasSelectedImage_ = true;
    }
    IRichPresence* presence = Presence();
    if (signingIn_) {
        const IRichPresence::SignInPromptStatus status =
            presence ? presence->GetSignInPromptStatus() : IRichPresence::SIPS_FAILED;
        if (status == IRichPresence::SIPS_FAILED) {
            signingIn_ = false;
            checkedAge_ = true;
            SetStateText(kStateClose, "DIALOG", "NETWORKERROR");
            renderThisFrame = true;
            return;
        }
        if (status != IRichPresence::SIPS_SIGNED_IN) return;
        signingIn_ = false;
    }
    if (!checkedAge_) {
        if (frameCount_++ < kHiddenFrames) {
            renderThisFrame = false;
            return;
        }
        const int age = presence ? presence->GetPlayerAge() : 0;
        if (age == -1) {
            presence->PromptForSignIn();
            signingIn_ = true;
            return;
        }
        checkedAge_ = true;
        if (age < kMinimumAge) {
            SetStateText(kStateClose, "FACEBOOK", "PUBLISH_TOOYOUNG");
            renderThisFrame = true;
            return;
        }
    }
    renderThisFrame = true;
    if (facebookTaskRunner) {
        facebookTimeout -= dt;
        const bool finished = facebookTaskRunner->IsFinished();
        if (finished || facebookTimeout < 0.0f) {
            // The task's result is read only once it has run; a task out of time counts as failed.
            ShowResult(finished ? facebookTask->errorCode : int(FacebookPublishTask::NOT_CONNECTED));
            publishingStory = nullptr;
            delete facebookTaskRunner;
            facebookTaskRunner = nullptr;
            facebookTask = nullptr;
        }
    } else if (wasNoStory) {
        SetStateText(kStateRetry, "FACEBOOK", "PUBLISH_ERROR");
        wasNoStory = false;
    }
}

void FacebookDialog::ShowResult(int errorCode) {
    switch (errorCode) {
        case FacebookPublishTask::PUBLISHED:
            if (IFacebookManager* network = Network()) network->ClearLatestStory();
            // Progress items are written on the main thread only.
            if (DataTracking::DanceItemListManager* lists = Globals::ItemListManager()) {
                DataTracking::ItemList* profile = lists->GetList(DataTracking::ITEMLIST_PROFILE);
                if (profile && profile->GetItemCount() > kPostedToFacebook) profile->GetItem(kPostedToFacebook)->Set(1);
            }
            SetStateText(kStateClose, "FACEBOOK", "PUBLISH_SUCCESS");
            break;
        case FacebookPublishTask::NOT_CONNECTED:
            SetStateText(kStateClose, "FACEBOOK", "PUBLISH_ERROR");
            break;
        case FacebookPublishTask::TOO_SOON:
            SetStateText(kStateRetry, "FACEBOOK", "PUBLISH_TOOSOON");
            break;
        case FacebookPublishTask::NOT_BUILT:
            SetStateText(kStateRetry, "FACEBOOK", "PUBLISH_BUILD");
            break;
        case FacebookPublishTask::OFFLINE:
            SetStateText(kStateRetry, "FACEBOOK", "PUBLISH_OFFLINE");
            break;
        case FacebookPublishTask::NO_PERMISSIONS:
            SetStateText(kStateClose, "FACEBOOK", "PUBLISH_NOPERMS");
            break;
        default:
            SetState(kStateClose, std::string());
            break;
    }
}

void FacebookDialog::Publish(const Args&) {
    if (publishingStory || facebookTaskRunner) return;
    IFacebookManager* network = Network();
    if (!network) return;
    if (network->GetStoryCount() == 0) {
        wasNoStory = true;
        return;
    }
    publishingStory = network->GetLatestStory();
    if (!publishingStory) return;
    // The task publishes its own copy of the story, with the player's message.
    QZCore::RichPresence::FacebookStory story = *publishingStory;
    story.userMessage = userMessage;
    facebookTask = new FacebookPublishTask(story, *network, selectedImageIndex);
    facebookTaskRunner = new QZCore::Thread::TaskRunner(facebookTask, Globals::GeneralPurposeTaskQueue());
    facebookTimeout = kPublishTimeout;
}

void FacebookDialog::ShowKeyboard(const Args&) {
    QZCore::Core::IPlatApp* app = Globals::App();
    QZCore::Input::IInputDevices* devices = app ? app->GetInputDevices() : nullptr;
    QZCore::Input::IOnScreenKeyboard* keyboard = devices ? devices->GetOnScreenKeyboard() : nullptr;
    QZCore::Thread::ITaskQueue* queue = Globals::GeneralPurposeTaskQueue();
    if (!keyboard || !queue || keyboard->IsBusy()) return;
    const std::string prompt =
        Globals::Language() ? Globals::Language()->GetIngameString("FACEBOOK.ENTER_PERSONAL_MESSAGE") : std::string();
    if (keyboard->Open(queue, this, prompt, std::string(), kMessageLength)) flags = FLASH_INPUT_BUTTONS;
}

void FacebookDialog::OnKeyboardDisplayClose(const std::string& enteredText) {
    flags = FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS;
    userMessage = enteredText;
    std::vector<ASValue> args{ASValue(userMessage)};
    Invoke("_root.setUserMessage", args, nullptr);
}

void FacebookDialog::OnKeyboardDisplayAbort() { flags = FLASH_INPUT_POINTER | FLASH_INPUT_BUTTONS; }

}  // namespace FlashMovies
