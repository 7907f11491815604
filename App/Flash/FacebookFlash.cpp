#include "App/Flash/FacebookFlash.h"

#include "App/Flash/FacebookDialog.h"
#include "App/Flash/FlashManager.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/RichPresence/IFacebookManager.h"

namespace FlashMovies {

namespace {

QZCore::RichPresence::IFacebookManager* Network() {
    QZCore::Core::IPlatApp* app = Globals::App();
    return app ? app->GetFacebookManager() : nullptr;
}

}  // namespace

const FacebookFlash::CallbackInfo FacebookFlash::gCallbackInfo[2] = {
    {"ShowFacebookDialog", &FacebookFlash::ShowFacebookDialog},
    {"HasFacebookData", &FacebookFlash::HasFacebookData},
};

FacebookFlash::FacebookFlash(const char* fileName, u32 flags, bool asynchLoad)
    : PlayBinkMovie(fileName, flags, asynchLoad), m_FacebookDialog(nullptr) {}

FacebookFlash::~FacebookFlash() { delete m_FacebookDialog; }

bool FacebookFlash::ExternalInterfaceCallback(const std::string& methodName, const Args& args) {
    if (Dispatch(this, gCallbackInfo, 2, methodName, args)) return true;
    return PlayBinkMovie::ExternalInterfaceCallback(methodName, args);
}

void FacebookFlash::ShowFacebookDialog(const Args&) {
    QZCore::RichPresence::IFacebookManager* network = Network();
    FlashManager* screens = Globals::FlashManager();
    if (!m_FacebookDialog || !network || !screens || !m_FacebookDialog->IsLoaded() || network->GetStoryCount() == 0)
        return;
    screens->ShowModalDialog(m_FacebookDialog);
    if (const QZCore::RichPresence::FacebookStory* story = network->GetLatestStory())
        m_FacebookDialog->SetLabels(story->title, story->message);
}

void FacebookFlash::HasFacebookData(const Args&) {
    QZCore::RichPresence::IFacebookManager* network = Network();
    SetExternalInterfaceRetVal(QZCore::Scaleform::ASValue(network != nullptr && network->GetStoryCount() != 0));
}

}  // namespace FlashMovies
