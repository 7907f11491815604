// The screen-flow reader and the UI string reader over large documents: their buffer parse (the engine's
// loader) against the same handlers fed by Mini-XML's own string loader on the same bytes.
#include <benchmark/benchmark.h>
#include <mxml.h>

#include <string>
#include <vector>

#include "App/Flow/DanceFlowFactory.h"
#include "App/Flow/FlowManager.h"
#include "App/Language/TranslationDatabase.h"

namespace {

std::string FlowDocument() {
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Navigation>\n";
    for (int g = 0; g < 200; ++g) {
        doc += "  <NavigationList name=\"Group" + std::to_string(g) + "\">\n";
        for (int n = 0; n < 20; ++n) {
            const std::string node = std::to_string(n);
            doc += "    <NavNode name=\"Node" + node + "\"" + (n == 19 ? " type=\"halt\"" : "") + ">\n";
            doc += "      <Object type=\"fla\" name=\"menu" + node + ".swf\" second_cursor=\"true\"/>\n";
            doc += "      <Object type=\"vid\" name=\"presenter" + node + "\"/>\n";
            doc += "      <Object type=\"flevent\" name=\"next\" node=\"Node" + std::to_string((n + 1) % 20) + "\"/>\n";
            doc += "      <Object type=\"flevent\" name=\"go\" do=\"transition\"/>\n";
            doc += "    </NavNode>\n";
        }
        doc += "  </NavigationList>\n";
    }
    return doc + "</Navigation>\n";
}

std::string StringTable() {
    static const char* const kWords[] = {"Choisissez", "votre", "chanson", "préférée", "et",  "dansez", "avec",
                                         "la",         "Wii",   "☆",       "encore",   "une", "fois"};
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Strings>\n";
    int w = 0;
    for (int ns = 0; ns < 50; ++ns) {
        doc += "  <TranslationNamespace Namespace=\"NS" + std::to_string(ns) + "\">\n";
        for (int t = 0; t < 200; ++t) {
            std::string text;
            for (int k = 0; k < 8; ++k) {
                text += kWords[w++ % 13];
                text += k == 3 ? "\\n" : " ";
            }
            doc += "    <Translation Tag=\"TAG" + std::to_string(t) + "\" Version=\"" + std::to_string(t % 5) +
                   "\" Text=\"" + text + "\"/>\n";
        }
        doc += "  </TranslationNamespace>\n";
    }
    return doc + "</Strings>\n";
}

void FlowSax(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    static_cast<Flow::FlowLoader*>(data)->ProcessSaxEvent(node, event);
}
void StringSax(mxml_node_t* node, mxml_sax_event_t event, void* data) {
    static_cast<Language::TranslationGroupLoader*>(data)->ProcessSaxEvent(node, event);
}

// One flow read: groups, nodes and the game's object nodes built, then deleted.
template <bool kBuffer>
void BM_Flow(benchmark::State& state) {
    static const std::string doc = FlowDocument();
    Flow::DanceFlowFactory factory(nullptr, nullptr);
    for (auto _ : state) {
        std::vector<Flow::NavGroup*> groups;
        std::vector<std::string> loaded, loading;
        Flow::FlowLoader loader("Navigation/root.xml", groups, &factory, loaded, loading);
        if (kBuffer) {
            loader.Parse(doc.data(), static_cast<s32>(doc.size()));
        } else {
            mxml_node_t* r = mxmlSAXLoadString(nullptr, doc.c_str(), MXML_NO_CALLBACK, FlowSax, &loader);
            if (r) mxmlDelete(r);
        }
        benchmark::DoNotOptimize(groups.data());
        for (Flow::NavGroup* g : groups) delete g;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

// One string file read and merged into empty tables.
template <bool kBuffer>
void BM_Strings(benchmark::State& state) {
    static const std::string doc = StringTable();
    for (auto _ : state) {
        std::vector<Language::Translations> pool;
        Language::TranslationGroupLoader loader("language/ui_en-us.xml", pool);
        if (kBuffer) {
            loader.Parse(doc.data(), static_cast<s32>(doc.size()));
        } else {
            mxml_node_t* r = mxmlSAXLoadString(nullptr, doc.c_str(), MXML_NO_CALLBACK, StringSax, &loader);
            if (r) mxmlDelete(r);
        }
        Language::NamespaceMap tables;
        Language::MergeTranslations(tables, pool);
        benchmark::DoNotOptimize(tables.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

BENCHMARK_TEMPLATE(BM_Flow, true)->Name("FlowDocument/BufferLoader")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Flow, false)->Name("FlowDocument/MxmlStringLoader")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Strings, true)->Name("StringTable/BufferLoader")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Strings, false)->Name("StringTable/MxmlStringLoader")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
