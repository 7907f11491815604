// The image cache on JPEG files made with libjpeg here, with the game's real loader and general purpose
// queues, and the camera picture provider.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "App/File/AppFileSystem.h"
#include "App/Main/CameraBitmapLoader.h"
#include "App/Main/Globals.h"
#include "App/Main/ImageCache.h"
#include "App/Main/Tests/ContentGlobals.h"
#include "Core/CrossPlat/File/DirectoryList.h"
#include "Core/CrossPlat/Input/ICamera.h"
#include "Core/CrossPlat/Scaleform/Loader.h"
#include "Core/CrossPlat/Scaleform/Tests/ScaleformFixture.h"
#include "CoverMake.h"
#include "TexMake.h"

namespace {

using Game::ImageCache;
using QZCore::Scaleform::ImageLoader;
using TestSupport::MemoryBitmap;

// A JPEG file of one colour.
std::string Jpeg(u32 width, u32 height, u8 r, u8 g, u8 b) {
    std::vector<uint8_t> rgb;
    for (u32 i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {r, g, b});
    const std::vector<uint8_t> jpeg = CoverMake::EncodeJpeg(width, height, rgb, 95);
    return std::string(jpeg.begin(), jpeg.end());
}

// A DDS texture of 8 x 8 pixels as the sample disc's tool writes it: "DDS ", the 124-byte header, four DXT1
// blocks.
std::string Texture() {
    const std::vector<uint8_t> file = TexMake::MakeDxt1File(8, 8, TexMake::Rgb{200, 40, 40}, TexMake::Rgb{0, 0, 90}, false);
    return std::string(file.begin(), file.end());
}

// That texture with the little-endian word at `at` set to `value`.
std::string TextureWith(size_t at, u32 value) {
    std::string file = Texture();
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return file;
}

// The renderer holder under the Flash loader: keeps every texture made for raw pixels, with what it was made
// from, and the textures given back.
class KeepingRendererHolder : public TestRendererHolder {
public:
    ~KeepingRendererHolder() override {
        for (RecordingTexture* t : made) t->Release();
    }
    GTexture* CreateScaleformTexture() override {
        auto* t = static_cast<RecordingTexture*>(TestRendererHolder::CreateScaleformTexture());
        t->AddRef();
        made.push_back(t);
        return t;
    }
    void DestroyScaleformTexture(GTexture* t) override {
        destroyed.push_back(t);
        TestRendererHolder::DestroyScaleformTexture(t);
    }
    std::vector<RecordingTexture*> made;
    std::vector<GTexture*> destroyed;
};

// The game's Flash loader over the Flash kit stand-in, with no movie: image addresses are asked as a movie
// would ask them.
class FlashLoader {
public:
    FlashLoader() : loader(files_, holder) {}
    // Whether a provider answers a movie's request for `url` with a picture.
    bool Answers(const char* url) {
        auto* images =
            static_cast<GFxImageLoader*>(loader.GetGFxLoader()->GetStateAddRef(GFxState::State_ImageLoader));
        GImageInfoBase* info = images->LoadImage(url);
        images->Release();
        if (info == nullptr) return false;
        info->Release();
        return true;
    }

private:
    TestScaleform system_;  // the kit's system, first up and last down
    FlashTest::MovieFiles files_;

public:
    KeepingRendererHolder holder;
    QZCore::Scaleform::Loader loader;
};

class ImageCacheTest : public ::testing::Test {
protected:
    void Add(const std::string& name, const std::string& data) { globals_.Files().Add(name, data); }
    // Reads everything queued, ticking as the owner does once per frame.
    void ReadAll(ImageCache& cache) {
        ASSERT_TRUE(TestSupport::PollUntil([&] { return cache.UpdateLoading(); }));
    }
    bool Serve(ImageCache& cache, const std::string& name, ImageLoader::ImageInfo* info = nullptr) {
        ImageLoader::ImageInfo local;
        return cache.LoadImageLoaderImage(cache.GetListenerKey() + "_" + name, info != nullptr ? *info : local);
    }
    static u8 Red(QZCore::Graphics::IBitmap* bitmap) { return static_cast<MemoryBitmap*>(bitmap)->pixels[0]; }
    size_t Opens(const std::string& name) {
        size_t n = 0;
        for (const std::string& f : globals_.Files().opened) n += f == name ? 1 : 0;
        return n;
    }
    TestSupport::Gate& DecodeGate() { return globals_.Graphics().lockGate; }

    TestSupport::ContentGlobals globals_;
};

TEST_F(ImageCacheTest, EachFileIsReadOnce) {
    Add("img/a.jpg", Jpeg(8, 8, 200, 0, 0));
    ImageCache cache(Globals::ScaleformLoader(), "covers", 8, 8, 4, false);
    EXPECT_TRUE(cache.IsLoaded());
    cache.Load("img/a.jpg");
    cache.Load("img/a.jpg");
    EXPECT_FALSE(cache.IsLoaded());
    ReadAll(cache);
    cache.Load("img/a.jpg");
    EXPECT_TRUE(cache.IsLoaded());
    ReadAll(cache);
    EXPECT_EQ(1u, Opens("img/a.jpg"));
    ASSERT_NE(nullptr, cache.FindEntry("img/a.jpg"));
    EXPECT_EQ(-1, cache.FindEntry("img/a.jpg")->bitmap);  // read, not decoded
    EXPECT_GT(cache.FindEntry("img/a.jpg")->imageDataSize, 0u);
}

TEST_F(ImageCacheTest, TwentySlotsReusedLeastRecentlyUsedFirst) {
    ImageCache cache(Globals::ScaleformLoader(), "albam_art", 8, 8, 20, false);
    for (int i = 0; i < 21; ++i) {
        const std::string name = "c" + std::to_string(i) + ".jpg";
        Add(name, Jpeg(8, 8, static_cast<u8>(10 * i + 5), 0, 0));
        cache.Load(name);
    }
    ReadAll(cache);
    ImageLoader::ImageInfo info;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(Serve(cache, "c" + std::to_string(i) + ".jpg", &info)) << i;
        EXPECT_TRUE(info.isMemoryImage_);
        EXPECT_FALSE(info.isScaleformImage_);
        EXPECT_EQ(8u, info.targetWidth_);
        EXPECT_EQ(8u, info.targetHeight_);
        EXPECT_EQ(cache.GetSlotBitmap(static_cast<u32>(i)), info.memImage_);
        EXPECT_NEAR(10 * i + 5, Red(info.memImage_), 3);
    }
    // Asking for c0 again makes it the most recently used: the 21st picture takes c1's slot.
    EXPECT_TRUE(Serve(cache, "c0.jpg"));
    EXPECT_TRUE(Serve(cache, "c20.jpg", &info));
    EXPECT_EQ(cache.GetSlotBitmap(1), info.memImage_);
    EXPECT_NEAR(205, Red(info.memImage_), 3);
    EXPECT_FALSE(cache.IsImageAvailableNow("c1.jpg", false));
    EXPECT_TRUE(cache.IsImageAvailableNow("c0.jpg", false));
    // Availability with pushBack keeps c2 (now the least recently used) from going next.
    EXPECT_TRUE(cache.IsImageAvailableNow("c2.jpg", true));
    EXPECT_TRUE(Serve(cache, "c1.jpg"));
    EXPECT_TRUE(cache.IsImageAvailableNow("c2.jpg", false));
    EXPECT_FALSE(cache.IsImageAvailableNow("c3.jpg", false));
    EXPECT_FALSE(cache.IsImageAvailableNow("never.jpg", true));
}

TEST_F(ImageCacheTest, APrefetchWaitsAndALaterOneReplacesIt) {
    for (const char* name : {"A", "B", "C"}) Add(name, Jpeg(8, 8, static_cast<u8>(name[0]), 0, 0));
    ImageCache cache(Globals::ScaleformLoader(), "covers", 8, 8, 4, false);
    for (const char* name : {"A", "B", "C"}) cache.Load(name);
    ReadAll(cache);
    EXPECT_FALSE(cache.PrefetchedReady());
    DecodeGate().Close();
    const int arrived = DecodeGate().Arrivals();
    EXPECT_TRUE(cache.PreFetchImage("A"));
    DecodeGate().WaitForArrivals(arrived + 1);  // A decodes now
    EXPECT_FALSE(cache.IsImageAvailableNow("A", false));
    EXPECT_TRUE(cache.PreFetchImage("B"));
    EXPECT_FALSE(cache.PreFetchImage("C"));  // B waited; C takes its place
    DecodeGate().Open();
    ASSERT_TRUE(TestSupport::PollUntil([&] {
        cache.Tick();
        return cache.IsImageAvailableNow("C", false);
    }));
    EXPECT_TRUE(cache.PrefetchedReady());
    EXPECT_TRUE(cache.IsImageAvailableNow("A", false));
    EXPECT_FALSE(cache.IsImageAvailableNow("B", false));
    for (int i = 0; i < 5; ++i) cache.Tick();
    EXPECT_FALSE(cache.IsImageAvailableNow("B", false));
    // A picture already decoded is ready at once.
    EXPECT_TRUE(cache.PreFetchImage("A"));
    ImageLoader::ImageInfo info;
    ASSERT_TRUE(Serve(cache, "C", &info));
    EXPECT_NEAR('C', Red(info.memImage_), 3);
}

// While a prefetch decodes into a slot, pictures decoded at once for movies take other slots.
TEST_F(ImageCacheTest, TheSlotAPrefetchDecodesIntoIsNotHandedOut) {
    for (const char* name : {"A", "B", "C"}) Add(name, Jpeg(8, 8, static_cast<u8>(name[0]), 0, 0));
    ImageCache cache(Globals::ScaleformLoader(), "covers", 8, 8, 2, false);
    for (const char* name : {"A", "B", "C"}) cache.Load(name);
    ReadAll(cache);
    DecodeGate().Close();
    const int arrived = DecodeGate().Arrivals();
    EXPECT_TRUE(cache.PreFetchImage("A"));  // into slot 0, now the most recently used
    DecodeGate().WaitForArrivals(arrived + 1);
    ImageLoader::ImageInfo info;
    ASSERT_TRUE(Serve(cache, "B", &info));  // slot 1
    ASSERT_TRUE(Serve(cache, "C", &info));  // slot 0 is the least recently used, but still being decoded
    EXPECT_EQ(cache.GetSlotBitmap(1), info.memImage_);
    EXPECT_FALSE(cache.IsImageAvailableNow("B", false));
    DecodeGate().Open();
    ASSERT_TRUE(TestSupport::PollUntil([&] {
        cache.Tick();
        return cache.PrefetchedReady();
    }));
    for (const char* name : {"A", "C"}) {
        ASSERT_TRUE(Serve(cache, name, &info)) << name;
        EXPECT_NEAR(name[0], Red(info.memImage_), 3) << name;
    }
}

TEST_F(ImageCacheTest, PreloadedOnlyServesTheGreenPlaceholder) {
    Add("b.jpg", Jpeg(8, 8, 1, 2, 3));
    ImageCache cache(Globals::ScaleformLoader(), "backdrop_image", 8, 8, 2, false);
    cache.Load("b.jpg");
    ReadAll(cache);
    cache.PreloadedOnly(true);
    ImageLoader::ImageInfo info;
    ASSERT_TRUE(Serve(cache, "b.jpg", &info));
    ASSERT_TRUE(info.isMemoryImage_);
    EXPECT_EQ(8u, info.memImage_->GetSize().x);
    EXPECT_EQ(8u, info.targetWidth_);
    EXPECT_EQ(8u, info.targetHeight_);
    EXPECT_EQ(QZCore::Graphics::Colour::Green.G, static_cast<MemoryBitmap*>(info.memImage_)->pixels[1]);
    EXPECT_EQ(QZCore::Graphics::Colour::Green.R, Red(info.memImage_));
    cache.SetTargetSize(1280, 720);
    ASSERT_TRUE(Serve(cache, "b.jpg", &info));
    EXPECT_EQ(1280u, info.targetWidth_);
    EXPECT_EQ(720u, info.targetHeight_);
    EXPECT_FALSE(cache.IsImageAvailableNow("b.jpg", false));  // nothing was decoded
    cache.PreloadedOnly(false);
    ASSERT_TRUE(Serve(cache, "b.jpg", &info));
    EXPECT_EQ(cache.GetSlotBitmap(0), info.memImage_);
    EXPECT_EQ(1280u, info.targetWidth_);
}

TEST_F(ImageCacheTest, AddressesTheCacheDoesNotServe) {
    Add("a.jpg", Jpeg(8, 8, 9, 9, 9));
    ImageCache cache(Globals::ScaleformLoader(), "albam_art", 8, 8, 2, false);
    cache.Load("a.jpg");
    ReadAll(cache);
    ImageLoader::ImageInfo info;
    for (const char* address :
         {"img://cache_albam_art_never.jpg", "img://cache_albam_art_", "img://cache_albam_art",
          "img://cache_backdrop_image_a.jpg", "img://cache_albam_arta.jpg", "", "a.jpg", "img://cache_albam_art_   "}) {
        EXPECT_FALSE(cache.LoadImageLoaderImage(address, info)) << address;
    }
    // The name runs from after the prefix (white space skipped) to the next white space, whatever its length.
    EXPECT_TRUE(cache.LoadImageLoaderImage("img://cache_albam_art_ \ta.jpg and more", info));
    const std::string longName(5000, 'n');
    Add(longName, Jpeg(8, 8, 9, 9, 9));
    cache.Load(longName);
    ReadAll(cache);
    EXPECT_TRUE(cache.LoadImageLoaderImage("img://cache_albam_art_" + longName, info));
    EXPECT_FALSE(cache.LoadImageLoaderImage("img://cache_albam_art_" + longName + "x", info));
}

TEST_F(ImageCacheTest, CompressedTextureCache) {
    const std::string file = Texture();  // 8 x 8: four blocks of 8 bytes
    for (const char* name : {"c.dds", "a.dds", "b.dds"}) Add(name, file);
    FlashLoader flash;
    {
        ImageCache cache(&flash.loader, "backdrop_image", 8, 8, 2, true);
        for (const char* name : {"c.dds", "a.dds", "b.dds"}) cache.Load(name);
        ReadAll(cache);
        EXPECT_TRUE(cache.IsImageAvailableNow("a.dds", false));
        EXPECT_TRUE(cache.IsImageAvailableNow("nothing", true));
        EXPECT_TRUE(cache.PrefetchedReady());
        EXPECT_TRUE(cache.PreFetchImage("a.dds"));
        EXPECT_TRUE(flash.holder.made.empty());
        cache.PreFetchAll();
        // Made in name order into two slots: a's texture went when c took its slot, and was released then.
        ASSERT_EQ(3u, flash.holder.made.size());
        EXPECT_EQ(cache.FindEntry("a.dds")->imageData + 128, flash.holder.made[0]->data);
        EXPECT_EQ(8u, flash.holder.made[0]->width);
        EXPECT_EQ(8u, flash.holder.made[0]->height);
        EXPECT_EQ(GImageBase::Image_DXT1, flash.holder.made[0]->format);
        EXPECT_EQ(1u, flash.holder.destroyed.size());
        cache.SetTargetSize(1280, 720);
        cache.PreloadedOnly(true);
        ImageLoader::ImageInfo info;
        ASSERT_TRUE(Serve(cache, "a.dds", &info));
        EXPECT_TRUE(info.isMemoryImage_);  // a lost its slot: the placeholder
        EXPECT_TRUE(cache.IsImageAvailableNow("a.dds", false));
        for (const char* name : {"b.dds", "c.dds"}) {
            ASSERT_TRUE(Serve(cache, name, &info)) << name;
            EXPECT_TRUE(info.isScaleformImage_);
            EXPECT_FALSE(info.isMemoryImage_);
            EXPECT_NE(nullptr, info.scaleformTex_);
            EXPECT_EQ(1280u, info.targetWidth_);
            EXPECT_EQ(720u, info.targetHeight_);
        }
        // A movie reaches the cache under its pattern "img://cache_" + name + "_*".
        EXPECT_TRUE(flash.Answers("img://cache_backdrop_image_b.dds"));
        EXPECT_FALSE(flash.Answers("img://cache_covers_b.dds"));
    }
    EXPECT_FALSE(flash.Answers("img://cache_backdrop_image_b.dds"));  // the cache took its pattern away
    EXPECT_EQ(3u, flash.holder.destroyed.size());  // every texture made is given back
}

TEST_F(ImageCacheTest, DestroyingTheCacheWaitsForADecode) {
    Add("a.jpg", Jpeg(8, 8, 1, 1, 1));
    ImageCache* cache = new ImageCache(Globals::ScaleformLoader(), "covers", 8, 8, 2, false);
    cache->Load("a.jpg");
    ReadAll(*cache);
    MemoryBitmap* slot = static_cast<MemoryBitmap*>(cache->GetSlotBitmap(0));
    DecodeGate().Close();
    const int arrived = DecodeGate().Arrivals();
    cache->PreFetchImage("a.jpg");
    DecodeGate().WaitForArrivals(arrived + 1);
    {
        TestSupport::DelayedOpen opener(DecodeGate());
        delete cache;
        EXPECT_TRUE(opener.Opened());
    }
    EXPECT_EQ(1, slot->writes.load());
    EXPECT_EQ(0, globals_.Graphics().destroyedWhileLocked);
    EXPECT_TRUE(globals_.Graphics().IsDestroyed(slot));
}

// A picture of another size than the cache's, or no picture at all, is refused with its name and never
// served; the message comes once.
TEST_F(ImageCacheTest, PicturesOfTheWrongSizeAreRefused) {
    Add("big.jpg", Jpeg(16, 16, 7, 7, 7));
    Add("big2.jpg", Jpeg(8, 9, 7, 7, 7));
    Add("junk.jpg", "this is not a picture");
    Add("ok.jpg", Jpeg(8, 8, 100, 100, 100));
    ImageCache cache(Globals::ScaleformLoader(), "covers", 8, 8, 2, false);
    for (const char* name : {"big.jpg", "big2.jpg", "junk.jpg", "ok.jpg"}) cache.Load(name);
    ReadAll(cache);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Serve(cache, "big.jpg"));
    EXPECT_FALSE(Serve(cache, "big.jpg"));
    EXPECT_FALSE(Serve(cache, "junk.jpg"));
    EXPECT_TRUE(cache.PreFetchImage("big2.jpg"));
    ASSERT_TRUE(TestSupport::PollUntil([&] {
        cache.Tick();
        return cache.PrefetchedReady();
    }));
    EXPECT_FALSE(cache.IsImageAvailableNow("big2.jpg", false));
    EXPECT_FALSE(Serve(cache, "big2.jpg"));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos,
              errors.find("ImageCache covers: big.jpg is refused: 16 x 16 pixels, the cache holds 8 x 8"))
        << errors;
    EXPECT_EQ(errors.find("big.jpg is refused"), errors.rfind("big.jpg is refused"));
    EXPECT_NE(std::string::npos, errors.find("big2.jpg is refused: 8 x 9 pixels")) << errors;
    EXPECT_NE(std::string::npos, errors.find("junk.jpg is refused: it is not a JPEG picture")) << errors;
    // The slot nobody could use still serves the pictures that fit.
    ImageLoader::ImageInfo info;
    ASSERT_TRUE(Serve(cache, "ok.jpg", &info));
    EXPECT_NEAR(100, Red(info.memImage_), 3);
}

// A JPEG file whose data libjpeg decodes only past damage (cut short, its picture data zeroed) is refused by
// name and reason, whether decoded for a movie's request or ahead of it, never drawn with what libjpeg made up.
TEST_F(ImageCacheTest, DamagedPicturesAreRefused) {
    std::vector<uint8_t> rgb;
    for (u32 i = 0; i < 8 * 8; ++i) rgb.insert(rgb.end(), {uint8_t(i * 4), uint8_t(255 - i * 3), uint8_t(i * 7)});
    const std::vector<uint8_t> whole = CoverMake::EncodeJpeg(8, 8, rgb, 95);
    // The entropy-coded data, from the end of the scan header to the end-of-image marker: cut in half, or zeroed.
    std::string zeroed(whole.begin(), whole.end());
    const size_t scan = zeroed.find("\xFF\xDA");
    ASSERT_NE(std::string::npos, scan);
    const size_t data = scan + 2 + ((static_cast<u8>(zeroed[scan + 2]) << 8) | static_cast<u8>(zeroed[scan + 3]));
    const std::string cut = zeroed.substr(0, data + (zeroed.size() - 2 - data) / 2);
    std::fill(zeroed.begin() + static_cast<long>(data), zeroed.end() - 2, '\0');
    const struct {
        const char* name;
        std::string data;
        const char* damage;  // libjpeg's first warning
    } files[] = {
        {"cut.jpg", cut, "Premature end of JPEG file"},
        {"zeroed.jpg", zeroed, "Corrupt JPEG data: premature end of data segment"},
    };
    for (bool prefetched : {false, true}) {
        SCOPED_TRACE(prefetched ? "prefetched" : "at once");
        for (const auto& f : files) Add(f.name, f.data);
        ImageCache cache(Globals::ScaleformLoader(), "covers", 8, 8, 2, false);
        for (const auto& f : files) cache.Load(f.name);
        ReadAll(cache);
        testing::internal::CaptureStderr();
        for (const auto& f : files) {
            if (prefetched) {
                EXPECT_TRUE(cache.PreFetchImage(f.name));
                ASSERT_TRUE(TestSupport::PollUntil([&] {
                    cache.Tick();
                    return cache.PrefetchedReady() && cache.FindEntry(f.name)->refused;
                }));
                EXPECT_FALSE(cache.IsImageAvailableNow(f.name, false));
            }
            EXPECT_FALSE(Serve(cache, f.name)) << f.name;
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        for (const auto& f : files) {
            EXPECT_NE(std::string::npos, errors.find(std::string("ImageCache covers: ") + f.name +
                                                     " is refused: its picture data are damaged (" + f.damage + ")"))
                << errors;
        }
    }
}

// A texture is checked before it is made: a DDS file ("DDS " and its 124-byte header) of one DXT1 picture of the
// cache's size, whole. Any other file is refused, by name and reason, once, and no texture is made of it.
TEST_F(ImageCacheTest, TexturesAreCheckedBeforeUse) {
    struct File {
        const char* name;
        std::string data;
        const char* reason;  // null: served
    } files[] = {
        {"ok.dds", Texture(), nullptr},
        {"magic.dds", TextureWith(0, 0), "it does not start with \"DDS \" (00 00 00 00): not a DDS texture"},
        {"zeros.dds", std::string(Texture().size(), '\0'), "it does not start with \"DDS \""},
        {"header.dds", TextureWith(4, 0xFFFFFFF0u), "its header size is 4294967280, a DDS header's is 124"},
        {"small_header.dds", TextureWith(4, 0), "its header size is 0"},
        {"dxt5.dds", TextureWith(84, 0x35545844), "its pixel format is not DXT1 (flags 0x4, code 44 58 54 35)"},
        {"wide.dds", TextureWith(16, 16), "a 16 x 8 texture, the cache holds 8 x 8"},
        {"short.dds", Texture().substr(0, 128 + 31), "159 bytes, a 8 x 8 texture after its header needs 160"},
        {"tiny.dds", std::string(7, 'x'), "7 bytes hold no DDS header (128 bytes)"},
    };
    FlashLoader flash;
    ImageCache cache(&flash.loader, "backdrop_image", 8, 8, 4, true);
    for (const File& f : files) {
        Add(f.name, f.data);
        cache.Load(f.name);
    }
    ReadAll(cache);
    cache.SetTargetSize(1280, 720);
    testing::internal::CaptureStderr();
    for (const File& f : files) EXPECT_EQ(f.reason == nullptr, Serve(cache, f.name)) << f.name;
    for (const File& f : files) EXPECT_EQ(f.reason == nullptr, Serve(cache, f.name)) << f.name;
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(1u, flash.holder.made.size());
    for (const File& f : files) {
        if (f.reason == nullptr) continue;
        const std::string named = std::string("ImageCache backdrop_image: ") + f.name + " is refused: ";
        EXPECT_NE(std::string::npos, errors.find(named + f.reason)) << errors;
        EXPECT_EQ(errors.find(named), errors.rfind(named)) << f.name;  // once
    }
}

// Until a file's bytes are in, a request or a prefetch for it has nothing to decode: it is answered
// false (or waits) and works once the file is read.
TEST_F(ImageCacheTest, PicturesNotReadYetAreServedOnceTheirBytesAreIn) {
    Add("a.jpg", Jpeg(8, 8, 50, 50, 50));
    Add("b.jpg", Jpeg(8, 8, 60, 60, 60));
    ImageCache cache(Globals::ScaleformLoader(), "covers", 8, 8, 2, false);
    globals_.Files().openGate.Close();
    const int arrived = globals_.Files().openGate.Arrivals();
    cache.Load("a.jpg");
    cache.Load("b.jpg");
    globals_.Files().openGate.WaitForArrivals(arrived + 1);  // a.jpg is being read
    EXPECT_FALSE(Serve(cache, "a.jpg"));
    EXPECT_FALSE(Serve(cache, "b.jpg"));
    EXPECT_TRUE(cache.PreFetchImage("a.jpg"));
    cache.Tick();
    EXPECT_FALSE(cache.PrefetchedReady());
    globals_.Files().openGate.Open();
    ASSERT_TRUE(TestSupport::PollUntil([&] {
        cache.Tick();
        return cache.IsImageAvailableNow("a.jpg", false);
    }));
    ReadAll(cache);
    ImageLoader::ImageInfo info;
    ASSERT_TRUE(Serve(cache, "b.jpg", &info));
    EXPECT_NEAR(60, Red(info.memImage_), 3);
    ASSERT_TRUE(Serve(cache, "a.jpg", &info));
    EXPECT_NEAR(50, Red(info.memImage_), 3);

    // A file that is not there is refused once read; a prefetch of it is dropped and the next one runs.
    testing::internal::CaptureStderr();
    cache.Load("missing.jpg");
    EXPECT_TRUE(cache.PreFetchImage("missing.jpg"));
    EXPECT_TRUE(cache.PreFetchImage("a.jpg"));
    ReadAll(cache);
    ASSERT_TRUE(TestSupport::PollUntil([&] {
        cache.Tick();
        return cache.IsImageAvailableNow("a.jpg", false);
    }));
    EXPECT_FALSE(Serve(cache, "missing.jpg"));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, errors.find("missing.jpg is refused: it is missing or empty")) << errors;
}

// A cache may go while its reads are queued or running: nothing is written into it afterwards.
TEST_F(ImageCacheTest, DestroyingTheCacheWithReadsQueuedOrRunning) {
    Add("a.jpg", Jpeg(8, 8, 1, 1, 1));
    {
        // Queued: the loader queue is busy with a listing.
        globals_.Files().listingGate.Close();
        const int arrived = globals_.Files().listingGate.Arrivals();
        QZCore::File::DirectoryList listing(*Globals::FileSystem(), "", Globals::FileLoaderQueue());
        globals_.Files().listingGate.WaitForArrivals(arrived + 1);
        {
            ImageCache cache(Globals::ScaleformLoader(), "covers", 8, 8, 2, false);
            cache.Load("a.jpg");
        }
        globals_.Files().listingGate.Open();
        ASSERT_TRUE(TestSupport::PollUntil([&] { return listing.IsLoaded(); }));
    }
    // Running: the read is held in the file system; the cache waits for it.
    globals_.Files().openGate.Close();
    const int arrived = globals_.Files().openGate.Arrivals();
    ImageCache* cache = new ImageCache(Globals::ScaleformLoader(), "covers", 8, 8, 2, false);
    cache->Load("a.jpg");
    globals_.Files().openGate.WaitForArrivals(arrived + 1);
    {
        TestSupport::DelayedOpen opener(globals_.Files().openGate);
        delete cache;
        EXPECT_TRUE(opener.Opened());
    }
    // The queue is still in order afterwards.
    ImageCache again(Globals::ScaleformLoader(), "covers", 8, 8, 2, false);
    again.Load("a.jpg");
    ReadAll(again);
    EXPECT_TRUE(Serve(again, "a.jpg"));
    EXPECT_EQ(2u, Opens("a.jpg"));
}

// No camera on this console: the provider serves its blank 640 x 480 bitmap.
class OneFrameCamera : public QZCore::Input::ICamera {
public:
    bool IsNewFrameAvailable() const override { return frames > 0; }
    const QZCore::Input::CameraBufferStore* AcquireCameraBuffers() override {
        --frames;
        ++acquired;
        return &store;
    }
    void ReleaseCameraBuffers(const QZCore::Input::CameraBufferStore* buffers) override {
        if (buffers == &store) ++released;
    }
    int frames = 0;
    int acquired = 0;
    int released = 0;
    QZCore::Input::CameraBufferStore store;
};

TEST_F(ImageCacheTest, CameraPictureProvider) {
    FlashLoader flash;
    {
        Game::CameraBitmapLoader camera(&flash.loader, nullptr, 640, 480);
        camera.Tick();
        ImageLoader::ImageInfo info;
        ASSERT_TRUE(camera.LoadImageLoaderImage("img://camera_feed", info));
        EXPECT_TRUE(info.isMemoryImage_);
        ASSERT_NE(nullptr, info.memImage_);
        EXPECT_EQ(camera.GetBitmap(), info.memImage_);
        EXPECT_EQ(QZCore::Graphics::PIXELFORMAT_R8G8B8X8_CAMERA, info.memImage_->GetFormat());
        EXPECT_EQ(640u, info.targetWidth_);
        EXPECT_EQ(480u, info.targetHeight_);
        EXPECT_EQ(0, static_cast<MemoryBitmap*>(info.memImage_)->writes.load());
        EXPECT_TRUE(flash.Answers("img://camera_feed"));
        EXPECT_EQ(1, flash.holder.fromBitmap);
    }
    EXPECT_FALSE(flash.Answers("img://camera_feed"));

    // With a camera: a frame's RGB picture is copied in; buffers are given back in every case.
    OneFrameCamera device;
    std::vector<u32> pixels(4 * 2, 0x11223344u);
    QZCore::Input::CameraRGBBuffer rgb;
    rgb.buffer.buffer_ = pixels.data();
    rgb.buffer.width_ = 4;
    rgb.buffer.height_ = 2;
    Game::CameraBitmapLoader camera(nullptr, &device, 4, 2);
    auto* bitmap = static_cast<MemoryBitmap*>(camera.GetBitmap());
    device.frames = 1;
    camera.Tick();  // no RGB picture in this frame
    EXPECT_EQ(0, bitmap->writes.load());
    device.store.bufferRGB = &rgb;
    device.frames = 1;
    camera.Tick();
    camera.Tick();  // no new frame
    EXPECT_EQ(1, bitmap->writes.load());
    EXPECT_EQ(0x44, bitmap->pixels[0]);
    EXPECT_EQ(2, device.acquired);
    EXPECT_EQ(2, device.released);
}

}  // namespace
