// The engine's buffer loaders against Mini-XML's own string loader on the same bytes, over a large
// screen-flow-like document (many elements, attributes, little text) and a large string-table-like
// document (attributes full of translated text, element text the SAX readers see word by word). Every
// variant runs in the heap's steady state, as a game that loads one document after another does: nothing is
// given back to the system between iterations.
#include <benchmark/benchmark.h>
#include <mxml.h>

#include <string>

#include "Core/CrossPlat/XML/MxmlBuffer.h"

namespace {

std::string FlowDocument() {
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Flow>\n";
    for (int g = 0; g < 200; ++g) {
        doc += "  <!-- group " + std::to_string(g) + " -->\n";
        doc += "  <NavigationList name=\"Group" + std::to_string(g) + "\">\n";
        for (int n = 0; n < 20; ++n) {
            doc += "    <NavNode name=\"Node" + std::to_string(n) + "\"" + (n == 19 ? " type=\"halt\"" : "") + ">\n";
            doc += "      <Object type=\"FlashScreen\" file=\"flash/menu" + std::to_string(n) +
                   ".swf\" transition=\"fade\" layer=\"11\"/>\n";
            doc += "      <Object type=\"NavEvent\" event=\"back\" target=\"Node" + std::to_string((n + 19) % 20) +
                   "\"/>\n";
            doc += "      <Object type=\"NavEvent\" event=\"next\" target=\"Node" + std::to_string((n + 1) % 20) +
                   "\"/>\n";
            doc += "    </NavNode>\n";
        }
        doc += "  </NavigationList>\n";
    }
    doc += "</Flow>\n";
    return doc;
}

std::string StringTableDocument() {
    static const char* const kWords[] = {"Choisissez",   "votre", "chanson", "préférée", "et",  "dansez", "avec", "la",
                                         "télécommande", "Wii",   "☆",       "encore",   "une", "fois"};
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Strings>\n";
    int w = 0;
    for (int ns = 0; ns < 50; ++ns) {
        doc += "  <TranslationNamespace Namespace=\"NS" + std::to_string(ns) + "\">\n";
        for (int t = 0; t < 100; ++t) {
            std::string text;
            for (int k = 0; k < 8; ++k) {
                text += kWords[w++ % 14];
                text += k == 3 ? "\\n" : " ";
            }
            doc += "    <Translation Tag=\"TAG" + std::to_string(t) + "\" Version=\"" + std::to_string(t % 7) +
                   "\" Text=\"" + text + "\"/>\n";
            doc += "    <Note>" + text + "</Note>\n";
        }
        doc += "  </TranslationNamespace>\n";
    }
    doc += "</Strings>\n";
    return doc;
}

// The same document as UTF-16 little-endian with a byte order mark (ASCII and BMP characters only).
std::string Utf16LittleEndian(const std::string& utf8) {
    std::string out = "\xFF\xFE";
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = utf8[i];
        int n = b < 0x80 ? 0 : b < 0xE0 ? 1 : 2;
        int c = n == 0 ? b : b & (0x3F >> n);
        for (int k = 1; k <= n; ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        i += n + 1;
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

void CountEvent(mxml_node_t*, mxml_sax_event_t, void* data) { ++*static_cast<long*>(data); }

const std::string& Document(int which) {
    static const std::string flow = FlowDocument();
    static const std::string strings = StringTableDocument();
    static const std::string flow16 = Utf16LittleEndian(flow);
    static const std::string strings16 = Utf16LittleEndian(strings);
    switch (which) {
        case 0:
            return flow;
        case 1:
            return strings;
        case 2:
            return flow16;
        default:
            return strings16;
    }
}

void SetLabel(benchmark::State& state, const std::string& doc) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

// ---- streaming (SAX), text words ----
void BM_SAXLoadBuffer(benchmark::State& state) {
    const std::string& doc = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        long events = 0;
        QZCore::XML::mxmlSAXLoadBuffer(nullptr, doc.data(), static_cast<s32>(doc.size()), MXML_NO_CALLBACK, CountEvent,
                                       &events);
        benchmark::DoNotOptimize(events);
    }
    SetLabel(state, doc);
}

void BM_SAXLoadString(benchmark::State& state) {
    const std::string& doc = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        long events = 0;
        mxmlSAXLoadString(nullptr, doc.c_str(), MXML_NO_CALLBACK, CountEvent, &events);
        benchmark::DoNotOptimize(events);
    }
    SetLabel(state, doc);
}

// ---- node tree, opaque text ----
void BM_LoadBuffer(benchmark::State& state) {
    const std::string& doc = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        mxml_node_t* tree =
            QZCore::XML::mxmlLoadBuffer(nullptr, doc.data(), static_cast<s32>(doc.size()), MXML_OPAQUE_CALLBACK);
        benchmark::DoNotOptimize(tree);
        mxmlDelete(tree);
    }
    SetLabel(state, doc);
}

void BM_LoadString(benchmark::State& state) {
    const std::string& doc = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        mxml_node_t* tree = mxmlLoadString(nullptr, doc.c_str(), MXML_OPAQUE_CALLBACK);
        benchmark::DoNotOptimize(tree);
        mxmlDelete(tree);
    }
    SetLabel(state, doc);
}

// Arguments: 0 = flow document, 1 = string table (both UTF-8); 2, 3 = the same as UTF-16 (ours only).
BENCHMARK(BM_SAXLoadBuffer)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SAXLoadString)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBuffer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadString)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
