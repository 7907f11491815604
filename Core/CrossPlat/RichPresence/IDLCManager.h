/*
 * Interface for finding, listing and buying extra content, with its files exposed as file systems.
 * Implementations supply everything except MarketplaceAvailable, which has a default answer. The
 * class holds no state of its own.
 */
#pragma once
#include <list>
#include <string>

namespace QZCore {
namespace File {
// A forward declaration is enough because the interface only passes pointers to this type.
class IFileSystem;
}
namespace Locale {
class ITranslator;
}
namespace RichPresence {

// Downloadable content: the packages bought and where their files are mounted.
class IDLCManager {
public:
    enum DLCAvailable {
        DLC_NOT_READY = 0,
        DLC_AVAILABLE = 1,
        DLC_NOT_AVAILABLE = 2,
    };
    struct ContentDetails {
        std::string name;
        std::string description;
        unsigned id = 0;
    };
    virtual ~IDLCManager() {}
    virtual bool MapAllFiles(Locale::ITranslator& translator) = 0;
    // Results come back through the caller's two lists, which keeps additions and removals apart.
    virtual void GetFilesystemMappings(std::list<File::IFileSystem*>& added,
                                       std::list<File::IFileSystem*>& removed) = 0;
    virtual void ClearMappingChanges() = 0;
    virtual bool RequireRemapping() = 0;
    virtual DLCAvailable NewContent(unsigned id) = 0;
    virtual void ListContent(std::list<ContentDetails>& content) = 0;
    // Answers false unless overridden, so an implementation without a store can leave it alone.
    virtual bool MarketplaceAvailable() { return false; }
    virtual bool StartMarketplaceDownload(std::list<ContentDetails>& content) = 0;
    virtual bool StartMarketplace(unsigned offer, ContentDetails* details) = 0;
};

}  // namespace RichPresence
}  // namespace QZCore
