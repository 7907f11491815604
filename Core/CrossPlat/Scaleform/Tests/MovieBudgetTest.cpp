// What a movie takes of the Flash kit's heap, read as the game reads it (through the game's file opener, which
// inflates compressed movies) and drawn for a few frames: the kit's own fixtures and movies written to ask for
// as much as the format lets a small file ask for.
#include <dirent.h>

#include <fstream>
#include <iterator>

#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/Scaleform/QZFile.h"
#include "Core/CrossPlat/Scaleform/Tests/ScaleformFixture.h"
#include "FlashKit/GFxPlayerImpl.h"
#include "FlashKit/NullRenderer.h"
#include "StandIns/FlashKit/Tests/HostileMovies.h"

namespace {

// The kit's log, kept.
class KeptLog : public GFxLog {
public:
    void LogMessageVarg(LogMessageType, const char* format, va_list args) override {
        char line[1024];
        std::vsnprintf(line, sizeof(line), format, args);
        text += line;
    }
    std::string text;
};

class MovieBudget : public ScaleformTest {
protected:
    struct Outcome {
        bool loaded = false;
        std::string log;
        UPInt kitPeak = 0;     // the most the movie's heap held, its views and their drawing included
        u64 enginePeak = 0;    // the most the engine's heaps held beyond what they held before
    };

    // Loads the movie with the kit's loader over the game's file opener; when it loads, a view plays and draws
    // four frames.
    Outcome LoadAndDraw(const std::string& name) {
        Outcome out;
        QZCore::Scaleform::QZFileOpener opener(files_);
        GFxLoader* loader = new GFxLoader(opener.GetGFxFileOpener());
        KeptLog* log = new KeptLog();
        loader->SetState(GFxState::State_Log, log);
        // Drawn through a renderer that keeps no record of the calls: the test's recording would be counted
        // among the engine's heaps.
        NullRenderer* renderer = new NullRenderer();
        GFxRenderConfig* config = new GFxRenderConfig(renderer);
        loader->SetState(GFxState::State_RenderConfig, config);
        // Every heap the load makes lies in this one: its peak is theirs.
        GMemoryHeap* probe = GMemory::GetGlobalHeap()->CreateHeap("probe", GMemoryHeap::HeapDesc());
        QZCore::Memory::Policies::Normal();  // the engine's heaps set up before they are measured
        QZCore::Memory::Policy::ResetArenaPeak();
        const u64 engineBefore = QZCore::Memory::Policy::GetArenaUse();
        {
            GHeapScope scope(probe);
            GFxMovieDef* def = loader->CreateMovie(name.c_str());
            out.loaded = def != nullptr;
            if (def) {
                GFxMovieView* view = def->CreateInstance(GFxMovieDef::MemoryParams(), false);
                view->SetViewport(GViewport(640, 456, 0, 0, 640, 456));
                for (int i = 0; i < 4; ++i) {
                    view->Advance(i ? 1.0f / 30 : 0.0f, 2);
                    view->Display();
                }
                view->Release();
                def->Release();
            }
        }
        out.enginePeak = QZCore::Memory::Policy::GetArenaPeak() - engineBefore;
        out.kitPeak = probe->GetStats().PeakFootprint;
        probe->Release();
        out.log = log->text;
        delete loader;
        config->Release();
        renderer->Release();
        log->Release();
        return out;
    }
};

std::vector<std::string> FixtureNames() {
    std::vector<std::string> names;
    if (DIR* d = opendir(TAVIMO_KIT_FIXTURES)) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".swf") == 0) names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

// No movie file of under 1 MB, compressed or not, takes more than 8 MiB of the kit's heap, loaded and drawn:
// those that would are refused, naming the movie and why, before room is made for them; those that load are
// drawn without what would not fit. The engine's heaps hold no more than that beside the file as read.
TEST_F(MovieBudget, NoMovieTakesMoreThanItsBudget) {
    struct Case {
        std::string name;
        bool loads;
    };
    std::vector<Case> cases;
    for (const std::string& n : FixtureNames()) {
        std::ifstream in(std::string(TAVIMO_KIT_FIXTURES) + "/" + n, std::ios::binary);
        files_.files[n] = std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A stored length of 64 MiB in 8 bytes, 64 MiB of pixels from 65 KB, and the fixtures written to be
        // refused.
        cases.push_back({n, n != "compressed-empty.swf" && n != "lossless-4096.swf" && n.rfind("hostile-", 0) != 0});
    }
    ASSERT_GE(cases.size(), 17u);
    for (const HostileMovies::Movie& m : HostileMovies::All()) {
        files_.files[m.name] = m.bytes;
        cases.push_back({m.name, m.loads});
    }
    for (const Case& c : cases) {
        const size_t size = files_.files[c.name].size();
        ASSERT_LT(size, 1000000u) << c.name;
        Outcome o = LoadAndDraw(c.name);
        EXPECT_EQ(o.loaded, c.loads) << c.name << ": " << o.log;
        if (!c.loads) {
            EXPECT_NE(o.log.find("cannot load movie '" + c.name + "': "), std::string::npos) << o.log;
        }
        EXPECT_LE(o.kitPeak, GFxKitInternal::kMovieHeapLimit) << c.name;
        EXPECT_LE(o.enginePeak, GFxKitInternal::kMovieHeapLimit + 2 * size + (256u << 10)) << c.name;
    }
}

// The movies the kit refuses for their size say so, and say it the same way however much the kit's heap
// holds of other things.
TEST_F(MovieBudget, ARefusalDependsOnTheMovieAlone) {
    for (const HostileMovies::Movie& m : HostileMovies::All())
        if (!m.loads) files_.files[m.name] = m.bytes;
    for (const HostileMovies::Movie& m : HostileMovies::All()) {
        if (m.loads) continue;
        Outcome alone = LoadAndDraw(m.name);
        EXPECT_NE(alone.log.find("the movie would take more than 8192 KiB of the kit's heap ("), std::string::npos)
            << m.name << ": " << alone.log;
        std::vector<void*> others;
        for (int i = 0; i < 3000; ++i) others.push_back(GMemory::Alloc(UPInt(16 + (i * 2654435761u) % 6000)));
        Outcome crowded = LoadAndDraw(m.name);
        for (void* p : others) GMemory::Free(p);
        EXPECT_EQ(crowded.log, alone.log) << m.name;
        EXPECT_EQ(crowded.kitPeak, alone.kitPeak) << m.name;
    }
}

}  // namespace
