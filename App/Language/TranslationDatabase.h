#pragma once
#include <mxml.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "App/Language/Language.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace File {
class IFileSystem;
}
namespace Thread {
class TaskRunner;
}
}  // namespace QZCore

namespace Language {

// One Translation element.
struct FullTranslation {
    u32 version = 0;
    std::string tag;
    std::string text;
};

// One stored text.
struct Translation {
    u32 version = 0;
    std::string text;
};

// One TranslationNamespace element.
struct Translations {
    std::string langNamespace;
    std::vector<FullTranslation> strings;
};

typedef std::map<std::string, Translation> TagMap;
typedef std::map<std::string, TagMap> NamespaceMap;

// Reads the namespaces of one string file.
class TranslationGroupLoader {
public:
    TranslationGroupLoader(const std::string& filename, std::vector<Translations>& translationPool);

    // Reads the file whole from `fileSystem` and parses it.
    void Execute(QZCore::File::IFileSystem& fileSystem);
    // Parses a file already in memory.
    void Parse(const char* buffer, s32 length);
    // Applies one parser event.
    void ProcessSaxEvent(mxml_node_t* node, mxml_sax_event_t event);

private:
    std::string filename_;
    std::vector<Translations>& translationPool_;
    // Index of the open namespace in the pool; -1 when none is open.
    long currentTranslations = -1;
};

// Merges one file's namespaces into the tables: a new namespace comes in whole (the first of a repeated tag
// stays); in a namespace already present a tag is added when new and replaced only by a greater version.
void MergeTranslations(NamespaceMap& namespaces, const std::vector<Translations>& pool);

// Finds the string files of a language under the folder (depth first, last-listed sub-folder first) in
// the order they are merged.
std::vector<std::string> FindLanguageFiles(QZCore::File::IFileSystem& fileSystem, const std::string& folder,
                                           LanguageID id);

class TranslationGroupLoaderTask : public QZCore::Thread::ITask {
public:
    TranslationGroupLoaderTask(QZCore::File::IFileSystem& fileSystem, LanguageID id);

    void Execute() override;
    // Stops the load before the next file.
    void Abort() override { aborted_ = true; }
    bool IsFinished() const { return isFinished_; }
    // The tables read (take them once the task has run).
    NamespaceMap& GetNamespaces() { return namespaces_; }

private:
    std::atomic<bool> isFinished_{false};
    std::atomic<bool> aborted_{false};
    QZCore::File::IFileSystem& fileSystem_;
    NamespaceMap namespaces_;
    LanguageID languageID_;
};

// The UI string tables of one language. Empty until the load has finished (the loader fills tables of its
// own, taken over when IsLoaded first sees it done), read-only afterwards.
class TranslationDatabase {
public:
    explicit TranslationDatabase(LanguageID id);
    // A load still running is aborted; its task keeps its own tables, so nothing here is written to later.
    ~TranslationDatabase();
    TranslationDatabase(const TranslationDatabase&) = delete;
    TranslationDatabase& operator=(const TranslationDatabase&) = delete;

    void Load();
    bool IsLoaded();

    // The text of the tag in the namespace; empty when either is missing.
    std::string GetString(const std::string& ns, const std::string& tag) const;
    // Splits the key at its first "." (no "." means the namespace with the empty name); gives the key itself
    // when the text is missing or empty.
    std::string GetString(const std::string& key) const;

    LanguageID GetLanguageID() const { return languageID_; }
    // No namespace was loaded (no file of the language, or none that could be read).
    bool IsEmpty() const { return namespaces_.empty(); }
    // Every text loaded, by namespace and tag.
    const NamespaceMap& GetNamespaces() const { return namespaces_; }

private:
    QZCore::Thread::TaskRunner* loadingTaskRunner_ = nullptr;
    NamespaceMap namespaces_;
    LanguageID languageID_;
};

}  // namespace Language
