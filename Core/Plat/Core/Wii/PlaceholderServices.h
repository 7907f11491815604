#pragma once
// Services this console does not have: each answers with a fixed empty or negative value.
#include "Core/CrossPlat/RichPresence/IDLCManager.h"
#include "Core/CrossPlat/RichPresence/IFacebookManager.h"
#include "Core/CrossPlat/RichPresence/IRichPresence.h"
#include "Core/CrossPlat/RichPresence/ITitleStorageManager.h"
#include "Core/CrossPlat/Vision/IVision.h"

namespace QZCore {
namespace QZCV {

class PlaceholderVision : public IVision {
public:
    ISegmentation* CreateSegmentation(IVisionInput&, Thread::IScheduler&, const Graphics::IGraphics&,
                                      Graphics::IRenderer2D&) override {
        return nullptr;
    }
    void DestroySegmentation(ISegmentation*) override {}
    IMetrics* CreateMetrics(IVisionInput&, Thread::IScheduler&) override { return nullptr; }
    void DestroyMetrics(IMetrics*) override {}
};

}  // namespace QZCV

namespace RichPresence {

class PlaceholderRichPresence : public IRichPresence {
public:
    void SetContext(int, int) override {}
    void SetIntProperty(int, int) override {}
    bool PromptForSignIn() override { return false; }
    SignInPromptStatus GetSignInPromptStatus() override { return SIPS_FAILED; }
    int GetPlayerAge() override { return 0; }
    bool PlayerSignedIn() override { return true; }
};

class PlaceholderDLCManager : public IDLCManager {
public:
    bool MapAllFiles(Locale::ITranslator&) override { return false; }
    void GetFilesystemMappings(std::list<File::IFileSystem*>&, std::list<File::IFileSystem*>&) override {}
    void ClearMappingChanges() override {}
    bool RequireRemapping() override { return false; }
    DLCAvailable NewContent(unsigned) override { return DLC_NOT_AVAILABLE; }
    void ListContent(std::list<ContentDetails>&) override {}
    bool StartMarketplaceDownload(std::list<ContentDetails>&) override { return false; }
    bool StartMarketplace(unsigned, ContentDetails*) override { return false; }
};

class PlaceholderTitleStorageManager : public ITitleStorageManager {
public:
    u32 GetMaxUserDataSlots() override { return 0; }
    u32 GetMaxUserDataSize() override { return 0; }
    bool SaveUserData(u32, const void*, u32) override { return false; }
    bool LoadUserData(u32, void*, u32) override { return false; }
};

class PlaceholderFacebookManager : public IFacebookManager {
public:
    ~PlaceholderFacebookManager() override { facebookStories.clear(); }
    void Initialize() override {}
    void Tick(float) override {}
    bool IsPublishingOnline() override { return false; }
    PublishingAllowed IsPublishingAllowed() override { return PA_OFFLINE; }
    bool IsPublishingAvalable() override { return false; }
    bool BuildAttachment(const std::string&, const std::string&, const std::string&, const std::string&,
                         FacebookAttachment&) override {
        return false;
    }
    int Publish(const std::string&, const FacebookAttachment&, const std::string&) override { return 0; }
    void AddFacebookStory(const FacebookStory&) override {}
    int GetStoryCount() override { return 0; }
    void SetUserMessage(const std::string&) override {}
    const FacebookStory* GetLatestStory() override { return nullptr; }
    void ClearLatestStory() override {}
};

}  // namespace RichPresence
}  // namespace QZCore
