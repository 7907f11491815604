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

// What a post shows besides the player's message: the story's texts, its picture and its link.
struct FacebookAttachment {
    std::string title;
    std::string message;
    std::string imageURL;
    std::string linkURL;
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
    // Fills `attachment` from the story's title and message, the picture's address and the link.
    virtual bool BuildAttachment(const std::string& title, const std::string& message, const std::string& imageURL,
                                 const std::string& linkURL, FacebookAttachment& attachment) = 0;
    // Posts the player's message with the attachment; 0 when it was posted, else the service's error.
    virtual int Publish(const std::string& userMessage, const FacebookAttachment& attachment,
                        const std::string& actionLinks) = 0;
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
