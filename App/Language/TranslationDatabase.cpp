/*
 * Loads the UI texts of one language from XML files into tables keyed by namespace and tag, and
 * looks texts up in them. Load hands a task to a runner; the task finds the language's files,
 * parses each into a pool of its own through Mini-XML's SAX events and merges that pool into
 * tables the task owns. IsLoaded has to be polled: the first call after the runner is done swaps
 * those tables into the database. Until then the two-part look-up finds nothing and the one-key
 * look-up gives back its key.
 */
#include "App/Language/TranslationDatabase.h"

#include <cstdio>
#include <cstring>

#include "App/Common/ServiceLinks.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/File/DirectoryList.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"
#include "Core/CrossPlat/Util/StringFunc.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"

namespace Language {

namespace {

// Mini-XML takes a plain function and a data pointer, so the loader travels as that pointer: Parse
// passes `this`, and the cast here must name the same type.
void translation_group_sax_cb(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    static_cast<TranslationGroupLoader*>(data)->ProcessSaxEvent(node, event);
}

// Every backslash followed by "n" becomes a line feed.
std::string ExpandLineBreaks(const char* text) {
    std::string out;
    // Reading p[1] stays inside the string, since p[0] is not the terminator. The backslash has no
    // escape of its own: two backslashes followed by "n" give one backslash and a line feed.
    for (const char* p = text; *p; ++p) {
        if (p[0] == '\\' && p[1] == 'n') {
            out += '\n';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// A missing attribute gives the empty string instead of null, so the callers can hand the result
// straight to strcmp.
const char* AttrName(mxml_node_t* node, int index) {
    const char* name = nullptr;
    mxmlElementGetAttrByIndex(node, index, &name);
    return name ? name : "";
}

// Changes the letters A to Z alone; the bytes of multi-byte UTF-8 characters fall outside that
// range and stay as they are.
std::string LowerAscii(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

// ---- TranslationGroupLoader ----

TranslationGroupLoader::TranslationGroupLoader(const std::string& filename, std::vector<Translations>& translationPool)
    : filename_(filename), translationPool_(translationPool) {}

void TranslationGroupLoader::Execute(QZCore::File::IFileSystem& fileSystem) {
    QZCore::ByteStream::WholeBufferedFileReader reader(fileSystem, filename_, nullptr,
                                                       QZCore::Memory::Policies::Temp());
    // The file was listed: nothing read from it is damage (an empty file, or one that could not be read whole).
    if (reader.GetLength() == 0) {
        std::fprintf(stderr, "language: \"%s\" is empty or could not be read: none of its texts are used\n",
                     filename_.c_str());
        return;
    }
    // The reader holds the buffer until this method returns. What the parse keeps is copied into
    // strings, so the pool does not point into the buffer afterwards.
    Parse(static_cast<const char*>(reader.GetBuffer()), static_cast<s32>(reader.GetLength()));
}

void TranslationGroupLoader::Parse(const char* buffer, s32 length) {
    if (!buffer || length <= 0) return;
    // The pool is filled by the events while this call runs. The tree it returns is not read, only
    // released.
    mxml_node_t* result =
        QZCore::XML::mxmlSAXLoadBuffer(filename_, nullptr, buffer, length, MXML_NO_CALLBACK,
                                       translation_group_sax_cb, this);
    if (result) mxmlDelete(result);
}

void TranslationGroupLoader::ProcessSaxEvent(mxml_node_t* node, mxml_sax_event_t event) {
    if (event != MXML_SAX_ELEMENT_OPEN && event != MXML_SAX_ELEMENT_CLOSE) return;
    const char* element = mxmlGetElement(node);
    if (!element) return;

    if (std::strcmp(element, "TranslationNamespace") == 0) {
        if (event == MXML_SAX_ELEMENT_CLOSE) {
            // With no namespace open, a Translation met before the next opening element is dropped
            // instead of joining the namespace just closed.
            currentTranslations = -1;
            return;
        }
        // The value is fetched by position below, so the attribute's name is checked at that same
        // position.
        QZ_ASSERT_MSG(mxmlElementGetAttrCount(node) == 1 && std::strcmp(AttrName(node, 0), "Namespace") == 0,
                      "%s: a TranslationNamespace needs exactly one attribute, \"Namespace\"", filename_.c_str());
        Translations translations;
        translations.langNamespace = mxmlElementGetAttrByIndex(node, 0, nullptr);
        translationPool_.push_back(translations);
        // An index is kept rather than a pointer, because a later push_back can move the pool's
        // elements. The first namespace gives a pool of size 1 and index 0.
        currentTranslations = static_cast<long>(translationPool_.size()) - 1;
    } else if (std::strcmp(element, "Translation") == 0 && event == MXML_SAX_ELEMENT_OPEN) {
        // Order matters here as well as presence: tag, version and text are read from positions 0,
        // 1 and 2.
        QZ_ASSERT_MSG(mxmlElementGetAttrCount(node) == 3 && std::strcmp(AttrName(node, 0), "Tag") == 0 &&
                          std::strcmp(AttrName(node, 1), "Version") == 0 && std::strcmp(AttrName(node, 2), "Text") == 0,
                      "%s: a Translation needs exactly the attributes \"Tag\", \"Version\" and \"Text\"",
                      filename_.c_str());
        // A text outside any namespace has nowhere to go.
        if (currentTranslations < 0) return;
        FullTranslation translation;
        translation.tag = mxmlElementGetAttrByIndex(node, 0, nullptr);
        translation.version =
            static_cast<u32>(QZCore::Util::Func::CStrToS32Saturated(mxmlElementGetAttrByIndex(node, 1, nullptr)));
        translation.text = ExpandLineBreaks(mxmlElementGetAttrByIndex(node, 2, nullptr));
        translationPool_[static_cast<size_t>(currentTranslations)].strings.push_back(translation);
    }
}

// ---- merging and discovery ----

void MergeTranslations(NamespaceMap& namespaces, const std::vector<Translations>& pool) {
    // A namespace that occurs twice in one pool takes both paths: its first block creates the
    // table, its second is merged by version.
    for (const Translations& translations : pool) {
        NamespaceMap::iterator found = namespaces.find(translations.langNamespace);
        if (found == namespaces.end()) {
            // The table is created even when the block holds no texts, which is enough to make
            // IsEmpty answer false.
            TagMap& tags = namespaces[translations.langNamespace];
            for (const FullTranslation& full : translations.strings) {
                Translation entry;
                entry.version = full.version;
                entry.text = full.text;
                // emplace leaves an existing entry alone, so versions are not compared here: a tag
                // listed with version 1 and then version 2 in this block keeps version 1.
                tags.emplace(full.tag, entry);
            }
            continue;
        }
        TagMap& tags = found->second;
        for (const FullTranslation& full : translations.strings) {
            TagMap::iterator tag = tags.find(full.tag);
            if (tag == tags.end()) {
                Translation entry;
                entry.version = full.version;
                entry.text = full.text;
                tags.emplace(full.tag, entry);
            } else if (full.version > tag->second.version) {
                // Only a strictly greater version gets here. Against a stored version 3, another 3
                // is ignored and a 4 replaces it, so between equal versions the file merged first
                // wins.
                tag->second.version = full.version;
                tag->second.text = full.text;
            }
        }
    }
}

// Walks the folders with a stack instead of recursion. The folder must end in "/", because names
// are appended to it directly. With sub-folders a and b, b and everything below it are visited
// before a. An id out of range gives an empty list.
std::vector<std::string> FindLanguageFiles(QZCore::File::IFileSystem& fileSystem, const std::string& folder,
                                           LanguageID id) {
    std::vector<std::string> files;
    if (id < 0 || id >= NUM_LANGUAGES) return files;
    const std::string key = languageKeys[id];
    std::vector<std::string> stack;
    std::string current = folder;
    for (;;) {
        // Without a queue the listing is made at once: files first, then folders, each sorted by name.
        QZCore::File::DirectoryList listing(fileSystem, current, nullptr);
        for (const QZCore::File::DirEntry& entry : listing.GetList()) {
            // Following "." or ".." would lead the walk back to folders it has already listed,
            // without end.
            if (entry.name.empty() || entry.name == "." || entry.name == "..") continue;
            if (entry.isDir) {
                // The added "/" keeps the rule that `current` ends in a separator when its turn
                // comes.
                stack.push_back(current + entry.name + "/");
            } else if (LowerAscii(entry.name).find(key) != std::string::npos) {
                // Matched without regard to case, opened by the name it has.
                files.push_back(current + entry.name);
            }
        }
        if (stack.empty()) break;
        current = stack.back();
        stack.pop_back();
    }
    return files;
}

// ---- TranslationGroupLoaderTask ----

TranslationGroupLoaderTask::TranslationGroupLoaderTask(QZCore::File::IFileSystem& fileSystem, LanguageID id)
    : ITask("TranslationGroupLoaderTask"), fileSystem_(fileSystem), languageID_(id) {}

// Runs the whole load file by file. Each file gets a fresh pool, so a merge never sees the texts
// of an earlier file a second time.
void TranslationGroupLoaderTask::Execute() {
    const std::vector<std::string> files = FindLanguageFiles(fileSystem_, LANGUAGE_DIR, languageID_);
    for (const std::string& file : files) {
        if (aborted_) break;
        std::vector<Translations> pool;
        TranslationGroupLoader loader(file, pool);
        loader.Execute(fileSystem_);
        MergeTranslations(namespaces_, pool);
    }
    // Set last, and after an abort too: whoever sees true finds tables that Execute no longer
    // writes, though an aborted load may hold just some of the files.
    isFinished_ = true;
}

// ---- TranslationDatabase ----

TranslationDatabase::TranslationDatabase(LanguageID id) : languageID_(id) {}

TranslationDatabase::~TranslationDatabase() {
    delete loadingTaskRunner_;
    loadingTaskRunner_ = nullptr;
}

// Starts the load and returns; the tables arrive through IsLoaded. The file system service must be
// set beforehand, and a second call is refused until IsLoaded has taken over the first result.
void TranslationDatabase::Load() {
    QZ_ASSERT_MSG(!loadingTaskRunner_, "The UI strings are already loading");
    QZ_ASSERT(ServiceLinks::FileSystem());
    TranslationGroupLoaderTask* task = new TranslationGroupLoaderTask(*ServiceLinks::FileSystem(), languageID_);
    loadingTaskRunner_ = new QZCore::Thread::TaskRunner(task, ServiceLinks::FileLoaderQueue());
}

bool TranslationDatabase::IsLoaded() {
    // No runner means that the tables were already taken over, or that Load was never called; both
    // answer true.
    if (!loadingTaskRunner_) return true;
    if (!loadingTaskRunner_->IsFinished()) return false;
    // The cast holds because Load gives the runner no other type of task.
    TranslationGroupLoaderTask* task = static_cast<TranslationGroupLoaderTask*>(loadingTaskRunner_->GetTask());
    // The swap comes before the runner is deleted, as the task is reached through it. It exchanges
    // the maps without copying the texts.
    namespaces_.swap(task->GetNamespaces());
    delete loadingTaskRunner_;
    loadingTaskRunner_ = nullptr;
    return true;
}

std::string TranslationDatabase::GetString(const std::string& ns, const std::string& tag) const {
    NamespaceMap::const_iterator found = namespaces_.find(ns);
    if (found == namespaces_.end()) return std::string();
    TagMap::const_iterator text = found->second.find(tag);
    if (text == found->second.end()) return std::string();
    return text->second.text;
}

std::string TranslationDatabase::GetString(const std::string& key) const {
    // "LABEL.OK" looks up tag "OK" in "LABEL"; "A.B.C" looks up tag "B.C" in "A", since later
    // points belong to the tag.
    const size_t point = key.find('.');
    const std::string text = point == std::string::npos ? GetString(std::string(), key)
                                                        : GetString(key.substr(0, point), key.substr(point + 1));
    return text.empty() ? key : text;
}

}  // namespace Language
