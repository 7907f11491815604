// The UI string files: read as the language service reads them (found in the language folder, merged into
// its tables), then looked up by every key they name.
#include <string>
#include <vector>

#include "App/Common/ServiceLinks.h"
#include "App/Language/Tests/MemoryFileSystem.h"
#include "App/Language/TranslationDatabase.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char* const kNamespaceAttributes[] = {"Namespace", nullptr};
const char* const kTranslationAttributes[] = {"Tag", "Version", "Text", nullptr};
const Fuzz::RequiredAttributes kRules[] = {
    {"TranslationNamespace", kNamespaceAttributes, false},
    {"Translation", kTranslationAttributes, false},
    {nullptr, nullptr, false},
};

void Run(const uint8_t* data, size_t size) {
    const Fuzz::XmlVerdict verdict = Fuzz::CheckXml(data, size, kRules);
    if (verdict.breaksRules) return;
    Fuzz::IgnoreLeaks ignore(verdict.refused);
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The keys the document names, to look up afterwards.
    std::vector<Language::Translations> pool;
    Language::TranslationGroupLoader loader("language/ui_en-gb.xml", pool);
    loader.Parse(text.data(), static_cast<s32>(text.size()));

    TestSupport::MemoryFileSystem files;
    files.Add("language/ui_en-gb.xml", text);
    ServiceLinks::SetFileSystem(&files);
    ServiceLinks::SetFileLoaderQueue(nullptr);
    Language::TranslationDatabase database(Language::ENGLISHUK);
    database.Load();
    database.IsLoaded();
    size_t seen = 0;
    for (const Language::Translations& space : pool) {
        for (const Language::FullTranslation& t : space.strings) {
            seen += database.GetString(space.langNamespace + "." + t.tag).size();
            seen += database.GetString(space.langNamespace, t.tag).size();
        }
    }
    seen += database.GetString("LABEL.OK").size() + database.GetString("NOPOINT").size();
    ServiceLinks::SetFileSystem(nullptr);
    (void)seen;
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr,
                   "<TranslationNamespace Namespace=\"A\"><Translation Tag=\"B\" Version=\"2\" Text=\"c\\nd\"/>"
                   "</TranslationNamespace>")
