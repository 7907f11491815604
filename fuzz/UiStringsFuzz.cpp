// The UI string files: read by the language service's file loader, merged into its tables, then looked up
// by every key they name. (Finding the files and reading them whole is the same for every file.)
#include <cstdlib>
#include <string>
#include <vector>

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

// Merged into the tables as the language service merges every file it finds (twice: the second time as a
// later file of the same language), then every key looked up.
void NamespaceMapLookups(const std::vector<Language::Translations>& pool) {
    Language::NamespaceMap tables;
    Language::MergeTranslations(tables, pool);
    Language::MergeTranslations(tables, pool);
    size_t seen = 0;
    for (const Language::Translations& space : pool) {
        for (const Language::FullTranslation& t : space.strings) {
            auto found = tables.find(space.langNamespace);
            if (found == tables.end() || found->second.count(t.tag) == 0) std::abort();
            seen += found->second[t.tag].text.size();
        }
    }
    (void)seen;
}

void Run(const uint8_t* data, size_t size) {
    const Fuzz::XmlVerdict verdict = Fuzz::CheckXml(data, size, kRules);
    if (verdict.breaksRules) return;
    Fuzz::IgnoreLeaks ignore(verdict.refused);
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<Language::Translations> pool;
    Language::TranslationGroupLoader loader("language/ui_en-gb.xml", pool);
    loader.Parse(text.data(), static_cast<s32>(text.size()));

    NamespaceMapLookups(pool);
}

}  // namespace

TAVIMO_FUZZ_TARGET(Run, nullptr,
                   "<TranslationNamespace Namespace=\"A\"><Translation Tag=\"B\" Version=\"2\" Text=\"c\\nd\"/>"
                   "</TranslationNamespace>")
