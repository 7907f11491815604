#pragma once
#include <list>
#include <string>

namespace QZCore {
namespace RichPresence {

// One story for the social network.
struct FacebookStory {
    std::string title;
    std::string message;
    std::string userMessage;
    std::string imageAddress;
    std::string extra[4];
};

// Publishing stories to a social network.
class IFacebookManager {
public:
    enum PublishingAllowed {
        PA_YES = 0,
        PA_NO_PERMISSIONS = 1,
        PA_TOO_SOON = 2,
        PA_OFFLINE = 3,
    };
    virtual ~IFacebookManager() {}
    virtual void Initialize() = 0;
    virtual void Tick(float dt) = 0;
    virtual bool IsPublishingOnline() = 0;
    virtual PublishingAllowed IsPublishingAllowed() = 0;
    virtual bool IsPublishingAvalable() = 0;
    virtual bool BuildAttachment(const FacebookStory& story) = 0;
    virtual int Publish(const FacebookStory& story) = 0;
    virtual void AddFacebookStory(const FacebookStory& story) = 0;
    virtual int GetStoryCount() = 0;
    virtual void SetUserMessage(const std::string& message) = 0;
    virtual const FacebookStory* GetLatestStory() = 0;
    virtual void ClearLatestStory() = 0;
    virtual bool OpenNetworkStartDialog() { return false; }
    virtual bool IsNetworkStartDialogFinished() { return false; }
    virtual bool CloseNetworkStartDialog() { return false; }

protected:
    std::list<FacebookStory> facebookStories;
};

}  // namespace RichPresence
}  // namespace QZCore
