#pragma once
// What the kit's tests stand on: a page allocator over malloc that counts its pages, movie files held in memory
// and served by a file opener, and a renderer that records what it is asked to draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "FlashKit/FlashKitHost.h"
#include "FlashKit/GFxMovie.h"
#include "FlashKit/NullRenderer.h"
#include "StandIns/FlashKit/Tests/ActionCode.h"
#include "tools/swfmake/SwfWriter.h"

class CountingAllocator : public GSysAllocPaged {
public:
    int pages = 0;
    size_t bytes = 0;
    void GetInfo(Info* info) const override {
        info->MinAlign = 16;
        info->Granularity = 0x20000;
    }
    void* Alloc(UPInt size, UPInt) override {
        ++pages;
        bytes += size;
        return std::malloc(size);
    }
    bool Free(void* p, UPInt size, UPInt) override {
        --pages;
        bytes -= size;
        std::free(p);
        return true;
    }
};

class MemoryOpener : public GFxFileOpenerBase {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    int opens = 0;
    int maxOpens = 1 << 30;  // opens beyond this fail, so that a runaway chain of opens ends
    GFile* OpenFile(const char* url, SInt, SInt) override {
        if (++opens > maxOpens) return nullptr;
        auto it = files.find(url);
        return it == files.end() ? nullptr : new GMemoryFile(url, it->second.data(), SInt64(it->second.size()));
    }
    SInt64 GetFileModifyTime(const char*) override { return 0; }
    GFile* OpenFileEx(const char* url, GFxLog*, SInt flags, SInt mode) override { return OpenFile(url, flags, mode); }
};

class RecordingTexture : public NullTexture {
public:
    explicit RecordingTexture(GRenderer* r) : NullTexture(r) {}
    bool InitTexture(GImageBase* image, UInt) override {
        width = image ? image->Width : 0;
        height = image ? image->Height : 0;
        format = image ? image->Format : GImageBase::Image_None;
        data = image ? image->pData : nullptr;
        return image != nullptr;
    }
    UInt32 width = 0, height = 0;
    const UByte* data = nullptr;  // the pixels it was made from (not kept)
    GImageBase::ImageFormat format = GImageBase::Image_None;
};

// Records one line per call that draws or changes what is drawn.
class RecordingRenderer : public GRenderer {
public:
    std::vector<std::string> calls;
    int triangles = 0, lines = 0, quads = 0, textures = 0;
    int maxIndex = 0;
    const void* vertices = nullptr;
    int vertexCount = 0;
    GMatrix2D matrix;  // the last one set
    // Where each triangle list and line strip was drawn: the bounds of its vertices through the matrix, in twips
    // (worked out in double from the matrix's entries).
    struct Extent {
        double minX, maxX, minY, maxY;
    };
    std::vector<Extent> drawn;
    void NoteDrawn(int count) {
        const SInt16* v = static_cast<const SInt16*>(vertices);
        if (!v || count <= 0) return;
        Extent e = {1e300, -1e300, 1e300, -1e300};
        for (int i = 0; i < count && i < vertexCount; ++i) {
            double x = v[2 * i], y = v[2 * i + 1];
            double tx = double(matrix.M_[0][0]) * x + double(matrix.M_[0][1]) * y + double(matrix.M_[0][2]);
            double ty = double(matrix.M_[1][0]) * x + double(matrix.M_[1][1]) * y + double(matrix.M_[1][2]);
            e = {std::min(e.minX, tx), std::max(e.maxX, tx), std::min(e.minY, ty), std::max(e.maxY, ty)};
        }
        drawn.push_back(e);
    }

    bool GetRenderCaps(RenderCaps*) override { return true; }
    GTexture* CreateTexture() override {
        ++textures;
        return new RecordingTexture(this);
    }
    void BeginDisplay(GColor bg, const GViewport& vp, Float x0, Float x1, Float y0, Float y1) override {
        calls.push_back("BeginDisplay " + std::to_string(bg.Raw) + " " + std::to_string(vp.Width) + "x" +
                        std::to_string(vp.Height) + " " + std::to_string(int(x0)) + " " + std::to_string(int(x1)) +
                        " " + std::to_string(int(y0)) + " " + std::to_string(int(y1)));
    }
    void EndDisplay() override { calls.push_back("EndDisplay"); }
    void SetMatrix(const GMatrix2D& m) override { matrix = m; }
    void SetUserMatrix(const GMatrix2D&) override {}
    void SetCxform(const Cxform&) override {}
    void PushBlendMode(BlendType mode) override { calls.push_back("PushBlendMode " + std::to_string(int(mode))); }
    void PopBlendMode() override { calls.push_back("PopBlendMode"); }
    void SetVertexData(const void* v, int n, VertexFormat, CacheProvider*) override {
        vertices = v;
        vertexCount = n;
    }
    void SetIndexData(const void* indices, int n, IndexFormat fmt, CacheProvider*) override {
        maxIndex = 0;
        if (fmt == Index_16)
            for (int i = 0; i < n; ++i) maxIndex = std::max<int>(maxIndex, static_cast<const UInt16*>(indices)[i]);
    }
    void DrawIndexedTriList(int, int, int numVertices, int, int count) override {
        EXPECT_LE(maxIndex, numVertices - 1);
        NoteDrawn(numVertices);
        triangles += count;
        calls.push_back("DrawIndexedTriList " + std::to_string(count));
    }
    void DrawLineStrip(int, int count) override {
        NoteDrawn(count + 1);
        lines += count;
        calls.push_back("DrawLineStrip " + std::to_string(count));
    }
    void LineStyleDisable() override {}
    void LineStyleColor(GColor c) override { calls.push_back("LineStyleColor " + std::to_string(c.Raw)); }
    void FillStyleDisable() override {}
    void FillStyleColor(GColor c) override { calls.push_back("FillStyleColor " + std::to_string(c.Raw)); }
    void FillStyleBitmap(const FillTexture* f) override {
        const RecordingTexture* t = static_cast<const RecordingTexture*>(f->pTexture);
        calls.push_back("FillStyleBitmap " + std::to_string(t->width) + "x" + std::to_string(t->height));
    }
    void DrawBitmaps(BitmapDesc*, int, int, int count, const GTexture* t, const GMatrix2D&, CacheProvider*) override {
        quads += count;
        const RecordingTexture* rt = static_cast<const RecordingTexture*>(t);
        calls.push_back("DrawBitmaps " + std::to_string(count) + " " + std::to_string(rt->width) + "x" +
                        std::to_string(rt->height) + " format " + std::to_string(int(rt->format)));
    }
    void BeginSubmitMask(SubmitMaskMode) override { calls.push_back("BeginSubmitMask"); }
    void EndSubmitMask() override { calls.push_back("EndSubmitMask"); }
    void DisableMask() override { calls.push_back("DisableMask"); }

    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) ++n;
        return n;
    }
};

// The kit's system started for one test, with a loader over movie files in memory.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        GSystem::Init(GMemoryHeap::HeapDesc(0, 16, 0x4000, 0x4000, 0x40000, 0, 1, 0), &allocator_);
        opener_ = new MemoryOpener();
        loader_ = new GFxLoader(opener_);
        renderer_ = new RecordingRenderer();
        config_ = new GFxRenderConfig(renderer_);
        loader_->SetState(GFxState::State_RenderConfig, config_);
        GFxHost::SetRecording(true);
    }
    void TearDown() override {
        GFxHost::SetRecording(false);
        for (GFxMovieView* v : views_) v->Release();
        for (GFxMovieDef* d : defs_) d->Release();
        config_->Release();
        renderer_->Release();
        delete loader_;
        opener_->Release();
        GSystem::Destroy();
        EXPECT_EQ(allocator_.pages, 0) << "every page goes back to the allocator";
    }

    // Makes a movie from a description and keeps it under the name.
    void AddMovie(const std::string& name, const std::string& description) {
        std::vector<uint8_t> bytes;
        std::string path, error;
        ASSERT_TRUE(SwfMake::Build(description, &bytes, &path, &error)) << error;
        opener_->files[name] = bytes;
    }
    GFxMovieDef* Load(const std::string& name) {
        GFxMovieDef* d = loader_->CreateMovie(name.c_str());
        if (d) defs_.push_back(d);
        return d;
    }
    GFxMovieView* View(GFxMovieDef* def) {
        GFxMovieView* v = def->CreateInstance(GFxMovieDef::MemoryParams(), false);
        views_.push_back(v);
        return v;
    }
    void Drop(GFxMovieView* v) {
        views_.erase(std::find(views_.begin(), views_.end(), v));
        v->Release();
    }
    // A variable of the view as text, "(unset)" where it has none.
    static std::string Variable(GFxMovieView* v, const char* path) {
        std::string t;
        return GFxHost::GetVariableText(v, path, &t) ? t : "(unset)";
    }
    // The frame a clip of the view stands at (0 where there is no such clip).
    static unsigned CurrentFrame(GFxMovieView* v, const char* path = "_root") {
        unsigned frame = 0;
        bool playing = false;
        return GFxHost::GetClipState(v, path, &frame, &playing) ? frame : 0;
    }
    // A view of the movie (kept as "m.swf") at its first frame; null (and the test failed) when it does not load.
    GFxMovieView* StartMovie(const std::vector<uint8_t>& movie) {
        opener_->files["m.swf"] = movie;
        GFxMovieDef* def = Load("m.swf");
        EXPECT_NE(def, nullptr);
        if (!def) return nullptr;
        GFxMovieView* v = View(def);
        v->Advance(0, 0);
        return v;
    }
    // What the view's code left in _root.r ("number 3", "string ab", ...); the view let go of.
    std::string ResultOf(GFxMovieView* v) {
        GFxValue r;
        v->GetVariable(&r, "_root.r");
        const std::string out = ActionCode::Typed(r);
        Drop(v);
        return out;
    }

    CountingAllocator allocator_;
    MemoryOpener* opener_ = nullptr;
    GFxLoader* loader_ = nullptr;
    RecordingRenderer* renderer_ = nullptr;
    GFxRenderConfig* config_ = nullptr;
    std::vector<GFxMovieDef*> defs_;
    std::vector<GFxMovieView*> views_;
};
