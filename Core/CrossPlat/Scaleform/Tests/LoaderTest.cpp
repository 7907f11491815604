// The loader: image providers by address, the global call handler, movie creation.
#include <cstring>

#include "Core/CrossPlat/Graphics/IBitmap.h"
#include "Core/CrossPlat/Locale/ITranslator.h"
#include "Core/CrossPlat/Scaleform/LoaderStates.h"
#include "Core/CrossPlat/Scaleform/Tests/ScaleformFixture.h"

namespace {

using QZCore::Scaleform::ImageLoader;

// A provider whose answer is set by the test. It records each address before answering, so a
// refused request still shows in asked; the defaults accept but supply neither a bitmap nor a
// size.
struct Provider : ImageLoader {
    bool answer = true;
    std::vector<std::string> asked;
    u32 w = 0, h = 0;
    bool memory = false;
    QZCore::Graphics::IBitmap* bitmap = nullptr;
    bool LoadImageLoaderImage(const std::string& url, ImageInfo& info) override {
        asked.push_back(url);
        info.isMemoryImage_ = memory;
        info.memImage_ = bitmap;
        info.targetWidth_ = w;
        info.targetHeight_ = h;
        return answer;
    }
};

class FakeBitmap : public QZCore::Graphics::IBitmap {
public:
    // The size is the one value the tests rely on. Width and height differ, so swapping them would
    // show.
    QZCore::Math::Point2<u32> GetSize() const override { return QZCore::Math::Point2<u32>(300, 200); }
    QZCore::Graphics::PixelFormat GetFormat() const override { return QZCore::Graphics::PIXELFORMAT_R8G8B8A8; }
    bool Lock(QZCore::Graphics::LockMode) override { return false; }
    QZCore::Graphics::BitmapLockData GetLockData() override { return QZCore::Graphics::BitmapLockData(); }
    void Unlock() override {}
    bool IsLocked() const override { return false; }
    void Clear(const QZCore::Graphics::Colour&) override {}
    void Clear(const QZCore::Math::Rectangle<u32>&, const QZCore::Graphics::Colour&) override {}
    void SetPixel(int, int, const QZCore::Graphics::Colour&) override {}
    QZCore::Graphics::Colour GetPixel(int, int) const override { return QZCore::Graphics::Colour(); }
    bool ToBuffer(unsigned char*, const QZCore::Graphics::BufferDef&) const override { return false; }
    bool FromBuffer(const unsigned char*, const QZCore::Graphics::BufferDef&) override { return false; }
    bool ToBuffer(float*, const QZCore::Graphics::BufferDef&) const override { return false; }
    bool FromBuffer(const float*, const QZCore::Graphics::BufferDef&) override { return false; }
    bool Downsample(u32, IBitmap**) const override { return false; }
};

class LoaderTest : public ScaleformTest {
protected:
    // Asks through the image loader state, the way the player does, and gives back the state's
    // reference. It calls MakeLoader again, so the tests rely on that returning the loader on
    // which they registered their providers. The caller must release an image that is not null.
    GImageInfoBase* Ask(const char* url) {
        GFxImageLoader* il = static_cast<GFxImageLoader*>(MakeLoader().GetGFxLoader()->GetStateAddRef(GFxState::State_ImageLoader));
        GImageInfoBase* info = il->LoadImage(url);
        il->Release();
        return info;
    }
};

TEST_F(LoaderTest, TheFirstMatchingPatternAnswersAlone) {
    Provider cache, camera, late;
    QZCore::Scaleform::Loader& loader = MakeLoader();
    loader.RegisterImageLoaderListener("img://cache_covers_*", &cache);
    loader.RegisterImageLoaderListener("img://camera_feed", &camera);
    loader.RegisterImageLoaderListener("img://camera_feed*", &late);  // sorts after both
    camera.answer = false;
    EXPECT_EQ(Ask("img://camera_feed"), nullptr);
    EXPECT_EQ(camera.asked.size(), 1u);
    EXPECT_TRUE(late.asked.empty()) << "a later pattern is never tried";
    EXPECT_EQ(Ask("img://nothing"), nullptr);
    // The cache provider accepts here without a memory image, so the null result comes after its
    // answer, not from a refusal.
    GImageInfoBase* png = Ask("img://cache_covers_1");  // no file: no image
    EXPECT_EQ(png, nullptr);
    EXPECT_EQ(cache.asked.size(), 1u);
}

TEST_F(LoaderTest, MemoryImagesTakeTheBitmapSizeWhereNoTargetIsGiven) {
    Provider p;
    FakeBitmap bitmap;
    p.memory = true;
    p.bitmap = &bitmap;
    MakeLoader().RegisterImageLoaderListener("img://snapshot_*", &p);
    struct Case {
        u32 w, h, expectW, expectH;
    } cases[] = {{0, 0, 300, 200}, {256, 0, 256, 200}, {0, 64, 300, 64}, {32, 16, 32, 16}};
    // Width and height are filled in separately: a target of 256 by 0 on the 300 by 200 bitmap
    // gives 256 by 200, and only 0 by 0 takes both from the bitmap.
    for (const Case& c : cases) {
        p.w = c.w;
        p.h = c.h;
        GImageInfoBase* info = Ask("img://snapshot_1");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetWidth(), c.expectW);
        EXPECT_EQ(info->GetHeight(), c.expectH);
        info->Release();
    }
}

TEST_F(LoaderTest, UnregisteringRemovesEveryPatternOfTheProvider) {
    Provider a, b;
    QZCore::Scaleform::Loader& loader = MakeLoader();
    loader.RegisterImageLoaderListener("img://avatar_*", &a);
    loader.RegisterImageLoaderListener("img://snapshot_*", &a);
    loader.RegisterImageLoaderListener("img://hud_screen_*", &b);
    // Registering the same pattern again leaves one entry, now owned by a. When a is removed, b
    // does not come back, which is why b is expected to have seen no request either.
    loader.RegisterImageLoaderListener("img://hud_screen_*", &a);  // replaces b
    loader.UnregisterImageLoaderListener(&a);
    Ask("img://avatar_1");
    Ask("img://snapshot_1");
    Ask("img://hud_screen_1");
    EXPECT_TRUE(a.asked.empty()) << "a provider gone is never asked again";
    EXPECT_TRUE(b.asked.empty());
    loader.UnregisterImageLoaderListener(&b);  // not registered: nothing happens
}

TEST_F(LoaderTest, TheGlobalHandlerSeesCallsWithTheirView) {
    // Reads pMovieView_ during the call, because the loader sets it only for that time: the test
    // expects the view inside the callback and null once it has returned.
    struct Global : QZCore::Scaleform::ExternalInterfaceHandler {
        std::vector<std::string> names;
        GFxMovieView* viewSeen = nullptr;
        bool ExternalInterfaceCallback(const std::string& name, const std::vector<QZCore::Scaleform::ASValue>&) override {
            names.push_back(name);
            viewSeen = pMovieView_;
            return name == "Mine";
        }
    } global;
    QZCore::Scaleform::Loader& loader = MakeLoader();
    std::vector<QZCore::Scaleform::ASValue> none;
    // With no global handler registered the call counts as not handled, even for a name the
    // handler would accept.
    EXPECT_FALSE(loader.GlobalExternalInterfaceCallback(nullptr, "Mine", none));
    loader.RegisterGlobalExternalInterfaceHandler(&global);
    loader.RegisterGlobalExternalInterfaceHandler(&global);  // replaces the bridge
    // Only the address is compared. There is no movie view behind it, so nothing may be called
    // through this pointer.
    GFxMovieView* fakeView = reinterpret_cast<GFxMovieView*>(&global);
    EXPECT_TRUE(loader.GlobalExternalInterfaceCallback(fakeView, "Mine", none));
    EXPECT_EQ(global.viewSeen, fakeView);
    EXPECT_EQ(global.pMovieView_, nullptr);
    EXPECT_FALSE(loader.GlobalExternalInterfaceCallback(fakeView, "Other", none));
}

TEST_F(LoaderTest, RawCompressedPixelsBecomeATextureWithoutLosingTheCallersMemory) {
    // DXT1 stores each block of 4 by 4 pixels in 8 bytes: 64 pixels make 4 blocks, so 32 bytes.
    std::vector<unsigned char> pixels(8 * 8 / 16 * 8, 0xAB);
    GTexture* t = MakeLoader().CreateScaleformTextureFromRaw(pixels.data(), 8, 8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(static_cast<RecordingTexture*>(t)->format, GImageBase::Image_DXT1);
    MakeLoader().DestroyScaleformTexture(t);
    // The vector still owns its memory after the texture is gone. Had the texture freed it, the
    // vector's own destructor would free it a second time.
    EXPECT_EQ(pixels[0], 0xAB);
}

TEST_F(LoaderTest, MoviesLoadThroughTheOpenerAndFontsAreShared) {
    AddMovie("flash/a.swf", "compressed yes\nfont 1 Menu Font\nframe\n");
    QZCore::Scaleform::Loader& loader = MakeLoader();
    // The name is the key under which the movie was added to the files in memory. The single
    // "frame" line of its description gives the frame count of 1.
    GFxMovieDef* def = loader.CreateMovie("flash/a.swf", *holder_);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetFrameCount(), 1u);
    loader.DestroyMovie(def);
}

using LoaderDeathTest = LoaderTest;
// EXPECT_DEATH runs its statement in a child process, so the first fatal load does not keep the
// second from being tried. The expected text is a regular expression, hence the escaped dots.
TEST_F(LoaderDeathTest, AMovieThePlayerCannotReadStopsTheProgramWithTheKitsReason) {
    // The stored length of 3 is less than the 8 bytes of the header itself, so the kit refuses the
    // movie on its length.
    files_.files["flash/bad.swf"] = std::vector<u8>{'F', 'W', 'S', 8, 3, 0, 0, 0};
    EXPECT_DEATH(MakeLoader().CreateMovie("flash/bad.swf", *holder_),
                 "Flash: cannot load movie flash/bad\\.swf: movie length out of range");
    // A missing file still opens, as an empty one, so the reason given concerns the length and not
    // a file that was not found.
    EXPECT_DEATH(MakeLoader().CreateMovie("flash/none.swf", *holder_),
                 "Flash: cannot load movie flash/none\\.swf: not a movie of a length the kit reads");
}

// A movie whose import the kit refuses loads without what the import was to give, and the run says which movie
// was refused, why, and for whom; a refusal inside one load is not told for the next.
TEST_F(LoaderTest, AnImportTheKitRefusesIsToldWithItsReason) {
    // Header, an empty stage rectangle, rate 12, one frame; ImportAssets of "x" as 5 from "lib.swf"; End.
    std::vector<u8> movie = {'F', 'W', 'S', 8, 0, 0, 0, 0, 0x00, 0x00, 0x0C, 0x01, 0x00};
    // The array's own terminating zero ends the name "x" and is counted by sizeof: 8 bytes for the
    // address, 2 for the count, 2 for the id and 2 for the name make 14.
    const char body[] = "lib.swf\0\x01\x00\x05\x00x";
    // A short tag header holds the tag code above a 6-bit length, low byte first: code 57 with
    // length 14 is 0x0E4E, written as 0x4E and then 0x0E. A body of 63 bytes or more would need
    // the long form.
    movie.push_back(u8((57 << 6) | sizeof(body)));
    movie.push_back(u8(57 >> 2));
    movie.insert(movie.end(), body, body + sizeof(body));
    movie.push_back(0);
    movie.push_back(0);
    // Set last, when the size is known: 13 bytes of header, 2 of tag header, 14 of body and 2 of
    // End make 31, which fits the low byte of the stored length.
    movie[4] = u8(movie.size());
    files_.files["flash/a.swf"] = movie;
    // Announces 99 bytes but holds 9. The address "lib.swf" inside the movie is looked up beside
    // the importing file, so it is stored under "flash/".
    files_.files["flash/lib.swf"] = std::vector<u8>{'F', 'W', 'S', 8, 99, 0, 0, 0, 0};
    QZCore::Scaleform::Loader& loader = MakeLoader();
    testing::internal::CaptureStdout();
    GFxMovieDef* def = loader.CreateMovie("flash/a.swf", *holder_);
    std::string said = testing::internal::GetCapturedStdout();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(said, "Flash: cannot load movie flash/lib.swf: movie shorter than its stored length (imported by "
                    "flash/a.swf)\n");
    loader.DestroyMovie(def);
    // Uses the same loader again, so a refusal left over from the first load would be printed
    // here.
    AddMovie("flash/b.swf", "compressed no\nframe\n");
    testing::internal::CaptureStdout();
    def = loader.CreateMovie("flash/b.swf", *holder_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    loader.DestroyMovie(def);
}

// ---- Bridges -----------------------------------------------------------------------------------------------

struct Dictionary : QZCore::Locale::ITranslator {
    std::vector<std::string> keys;
    bool Translate(const std::string& key, bool, std::string& text) override {
        keys.push_back(key);
        if (key == "<MENU.OK>") {
            text = "OK!";
            return true;
        }
        // Fills the text even when it returns false, so the test shows that the bridge goes by the
        // return value and not by the text.
        text = key;
        return false;
    }
};

TEST_F(LoaderTest, TheTranslatorBridgeDropsWhatIsNotAsciiAndLeavesUnknownKeys) {
    Dictionary d;
    QZCore::Scaleform::TranslatorBridge* bridge = new QZCore::Scaleform::TranslatorBridge(&d);
    EXPECT_EQ(bridge->GetCaps(), 2u);
    // U+00D6 lies above 127 and is dropped from the key without a replacement. What remains is
    // unknown to the dictionary, so the text stays untranslated.
    GFxTranslator::TranslateInfo accented(u"<MENU.\u00d6K>", "f");
    bridge->Translate(&accented);
    EXPECT_EQ(d.keys.back(), "<MENU.K>");
    EXPECT_FALSE(accented.IsTranslated());
    GFxTranslator::TranslateInfo known(u"<MENU.OK>", "f");
    bridge->Translate(&known);
    EXPECT_TRUE(known.IsTranslated());
    EXPECT_EQ(std::string(known.GetResult().c_str()), "OK!");
    bridge->Release();
}

// The cut leaves 1022 characters: the buffer of 1024 keeps 1023 and the terminator, and the last
// character is then removed.
TEST_F(LoaderTest, TheLogCutsLongMessagesAndKnowsItsSeven) {
    QZCore::Scaleform::QZLog* log = new QZCore::Scaleform::QZLog();
    std::string longText(2000, 'a');
    log->LogMessageByType(GFxLog::Log_MessageType_Error, "%s", longText.c_str());
    EXPECT_EQ(std::strlen(log->GetLastText()), 1022u);
    // The newline is what the log takes off, so the text matches exactly. It is the fifth entry,
    // the one without "Error: " in front; the sixth has the same words with it.
    log->LogMessageByType(GFxLog::Log_MessageType_Error, "%s\n", "Static method 'removeMovieClip' is not found.");
    EXPECT_EQ(log->GetLastRecognised(), 5);
    // An empty message has no last character to remove, and it must also clear the number left by
    // the message before.
    log->LogMessageByType(GFxLog::Log_MessageType_Error, "%s", "");
    EXPECT_EQ(log->GetLastRecognised(), 0);
    log->Release();
}

TEST_F(LoaderTest, ThePlayersPagesComeFromTheEngineAllocator) {
    QZCore::Scaleform::QZAllocator allocator;
    // Starts with values other than those expected, so a checked field that GetInfo failed to
    // write would show.
    GSysAllocPaged::Info info = {16, 16, 4096, 0, 0, true};
    allocator.GetInfo(&info);
    EXPECT_EQ(info.MinAlign, 1u);
    EXPECT_EQ(info.MaxAlign, 1u);
    EXPECT_EQ(info.Granularity, 0x20000u);
    EXPECT_FALSE(info.HasRealloc);
    // The alignment of 64 has no effect: Alloc uses only the size, in keeping with the alignment
    // of 1 reported above.
    void* p = allocator.Alloc(100, 64);
    EXPECT_TRUE(allocator.Free(p, 100, 64));
    QZCore::Scaleform::QZAllocator::Report();  // no report buffer: nothing
}

}  // namespace
