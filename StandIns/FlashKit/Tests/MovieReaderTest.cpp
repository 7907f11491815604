// The kit's reader on movies written byte by byte from the file format's description (fixtures/, see
// make_fixtures.py there): the forms authoring tools write, and movies that ask for more than their data holds.
#include <fstream>
#include <iterator>

#include <zlib.h>

#include "StandIns/FlashKit/Tests/HostileMovies.h"
#include "StandIns/FlashKit/Tests/KitFixture.h"
#include "FlashKit/BitmapDecoder.h"
#include "FlashKit/GFxViewImpl.h"

namespace {

using namespace GFxKitInternal;

std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(std::string(TAVIMO_KIT_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class MovieReader : public KitTest {
protected:
    GFxMovieDef* LoadFixture(const std::string& name) {
        opener_->files[name] = Fixture(name);
        return Load(name);
    }
    template <class T>
    const T* Char(GFxMovieDef* def, UInt16 id, Character::Kind kind) {
        const Character* c = def->GetData()->Find(id);
        EXPECT_TRUE(c && c->kind == kind) << "character " << id;
        return c && c->kind == kind ? static_cast<const T*>(c) : nullptr;
    }
    static size_t Vertices(const ShapeChar* s, UInt32 fill) {
        size_t n = 0;
        for (const Mesh& m : s->meshes)
            if (m.fill == fill) n += m.vertices.size() / 2;
        return n;
    }
    // A view of the movie, its first frame drawn.
    GFxMovieView* Drawn(GFxMovieDef* def) {
        GFxMovieView* v = View(def);
        v->Advance(0, 0);
        v->Display();
        return v;
    }
    // The most a movie's own heap held.
    static UPInt MoviePeak(GFxMovieDef* def) { return def->GetData()->heap->GetStats().PeakFootprint; }
};

TEST_F(MovieReader, ReadsEveryShapeFormFillAndLineStyle) {
    GFxMovieDef* def = LoadFixture("shapes.swf");
    ASSERT_NE(def, nullptr);
    for (UInt16 id = 1; id <= 4; ++id) {
        const ShapeChar* s = Char<ShapeChar>(def, id, Character::Shape);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->fills.size(), id == 4 ? 8u : 7u) << id;
        EXPECT_EQ(s->lines.size(), id == 4 ? 11u : 2u) << id;
        for (UInt32 f = 0; f < s->fills.size(); ++f) EXPECT_EQ(Vertices(s, f), 4u) << id << " fill " << f;
        EXPECT_EQ(s->strips.size(), s->fills.size() + 1) << id;
    }
    const ShapeChar* four = Char<ShapeChar>(def, 4, Character::Shape);
    EXPECT_EQ(four->fills[7].type, 0x13);
    EXPECT_EQ(four->lines[0].color, GColor(0, 255, 0, 255));
    EXPECT_EQ(four->lines[9].color, GColor(0, 0, 255, 128));  // a line with a solid fill
    EXPECT_EQ(four->lines[10].color, GColor(255, 0, 0, 255));  // a line with a gradient fill: its first colour

    // A square outlined with a miter-joined line (with its limit) loads and keeps its line's colour.
    def = LoadFixture("shape4-miter.swf");
    ASSERT_NE(def, nullptr);
    const ShapeChar* miter = Char<ShapeChar>(def, 1, Character::Shape);
    ASSERT_NE(miter, nullptr);
    ASSERT_EQ(miter->lines.size(), 1u);
    EXPECT_EQ(miter->lines[0].color, GColor(255, 255, 255, 255));
    EXPECT_EQ(Vertices(miter, 0), 4u);
}

TEST_F(MovieReader, NewStylesNameTheStylesOfTheirOwnRecord) {
    // Square one in the first style; square two chooses fill 1 of new styles in the same record; square three
    // keeps it without choosing.
    GFxMovieDef* def = LoadFixture("shape2-new-styles.swf");
    ASSERT_NE(def, nullptr);
    const ShapeChar* s = Char<ShapeChar>(def, 1, Character::Shape);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->fills.size(), 2u);
    EXPECT_EQ(s->fills[1].color, GColor(0, 255, 0, 255));
    EXPECT_EQ(Vertices(s, 0), 4u);
    EXPECT_EQ(Vertices(s, 1), 8u);
}

TEST_F(MovieReader, FillingManyEdgesTakesStepsInProportion) {
    // 32,000 edges of a staircase, each in a band of its own.
    GFxMovieDef* def = LoadFixture("many-edges.swf");
    ASSERT_NE(def, nullptr);
    const ShapeChar* s = Char<ShapeChar>(def, 1, Character::Shape);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Vertices(s, 0), 4u * 32000);
    EXPECT_LE(def->GetData()->tessellationSteps, 4u * 32003);
}

TEST_F(MovieReader, PlacementsWithEveryFlag) {
    GFxMovieDef* def = LoadFixture("place.swf");
    ASSERT_NE(def, nullptr);
    const Timeline& root = def->GetData()->root;
    ASSERT_EQ(root.frameCount, 2u);
    const KVector<ControlTag>& f = root.frames[0];
    ASSERT_EQ(f.size(), 4u);
    EXPECT_TRUE(f[0].hasCharacter && f[0].characterId == 1 && f[0].depth == 1 && f[0].hasCxform);
    EXPECT_FLOAT_EQ(f[0].cxform.M_[0][0], 0.5f);
    EXPECT_TRUE(f[1].hasCharacter && f[1].characterId == 1 && f[1].depth == 2 && f[1].hasMatrix);
    EXPECT_EQ(f[1].name, "every");
    EXPECT_TRUE(f[1].hasRatio && f[1].ratio == 7 && f[1].hasClipDepth && f[1].clipDepth == 3);
    EXPECT_FLOAT_EQ(f[1].matrix.M_[0][2], 400.0f);
    EXPECT_EQ(f[2].name, "three");
    EXPECT_TRUE(f[2].characterId == 1 && f[2].depth == 4 && f[2].clipDepth == 5 && f[2].filterCount == 1);
    EXPECT_TRUE(f[2].hasBlend && f[2].blendMode == 3 && f[2].hasVisible && f[2].visible == 1);
    // An image flag without the class-name flag: no class name in the tag.
    EXPECT_TRUE(f[3].hasCharacter && f[3].characterId == 1 && f[3].depth == 6);
    EXPECT_EQ(f[3].name, "image");
    ASSERT_EQ(root.frames[1].size(), 1u);
    EXPECT_TRUE(root.frames[1][0].isMove && !root.frames[1][0].hasCharacter);
    GFxMovieView* v = View(def);
    v->Advance(0, 0);
    v->Display();
    EXPECT_EQ(v->GetImpl()->root->children.size(), 4u);
}

TEST_F(MovieReader, TextAndFieldsInGlyphFonts) {
    GFxMovieDef* def = LoadFixture("text-static.swf");
    ASSERT_NE(def, nullptr);
    const TextChar* t = Char<TextChar>(def, 10, Character::Text);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->records.size(), 2u);
    ASSERT_EQ(t->records[0].glyphs.size(), 5u);
    std::string hello;
    for (const TextGlyph& g : t->records[0].glyphs) hello += char(g.code);
    EXPECT_EQ(hello, "HELLO");
    EXPECT_FLOAT_EQ(t->records[0].height, 400.0f);
    const TextChar* t2 = Char<TextChar>(def, 11, Character::Text);
    ASSERT_NE(t2, nullptr);
    ASSERT_EQ(t2->records.size(), 2u);
    EXPECT_EQ(t2->records[0].color, GColor(0, 255, 0, 128));
    EXPECT_EQ(t2->records[1].glyphs[1].code, UInt16('k'));  // DefineFont with DefineFontInfo

    def = LoadFixture("text-dynamic.swf");
    ASSERT_NE(def, nullptr);
    const EditTextChar* first = Char<EditTextChar>(def, 2, Character::EditText);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->fontHeight, 360);
    EXPECT_EQ(first->align, 2);
    EXPECT_EQ(first->initialText, "abc");
    // A field that names its font by class has its height all the same.
    const EditTextChar* second = Char<EditTextChar>(def, 3, Character::EditText);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->fontHeight, 480);
    EXPECT_EQ(second->color, GColor(0, 0, 255, 255));
    EXPECT_EQ(second->variableName, "second");
    EXPECT_EQ(second->initialText, "class");
}

TEST_F(MovieReader, AFieldLaysOutWhatItsBoundsShow) {
    // 61,200 characters in a 200 x 40 pixel field: four lines of 25 glyphs show.
    GFxMovieView* v = View(LoadFixture("long-field.swf"));
    v->Advance(0, 0);
    v->Display();
    EXPECT_GT(renderer_->quads, 0);
    EXPECT_LE(renderer_->quads, 4 * 25);
}

TEST_F(MovieReader, ReadsJpegAndLosslessBitmaps) {
    GFxMovieDef* def = LoadFixture("bitmaps.swf");
    ASSERT_NE(def, nullptr);
    struct Case {
        UInt16 id;
        UInt32 width, height, firstPixel;
    };
    const Case cases[] = {
        {4, 3, 2, 0xFFFF0000u},  // 8-bit palette
        {5, 3, 2, 0xFFFF0000u},  // 15-bit
        {6, 3, 2, 0xFF0000FFu},  // 24-bit
        {7, 3, 2, 0xFFFF0000u},  // palette with alpha
        {8, 3, 2, 0x80800000u},  // 32-bit with alpha
    };
    for (const Case& c : cases) {
        const BitmapChar* b = Char<BitmapChar>(def, c.id, Character::Bitmap);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->width, c.width) << c.id;
        EXPECT_EQ(b->height, c.height) << c.id;
        EXPECT_EQ(b->pixels[0], c.firstPixel) << c.id;
    }
    EXPECT_EQ(Char<BitmapChar>(def, 7, Character::Bitmap)->pixels[1], 0u);  // the palette's transparent entry
    for (UInt16 id = 1; id <= 3; ++id) {  // JPEG with shared tables, whole, with an alpha plane
        const BitmapChar* b = Char<BitmapChar>(def, id, Character::Bitmap);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->width, 8u);
        EXPECT_EQ(b->height, 8u);
    }
    const BitmapChar* alpha = Char<BitmapChar>(def, 3, Character::Bitmap);
    EXPECT_EQ(alpha->pixels[0] >> 24, 0u);
    EXPECT_EQ(alpha->pixels[63] >> 24, 252u);
    GFxMovieView* v = View(def);
    v->Advance(0, 0);
    v->Display();
    EXPECT_EQ(renderer_->Count("FillStyleBitmap"), 8u);
}

// JPEG data in the forms tools write: tables and image as two streams in one tag (the pair after all the tables,
// or after the first), the stray EOI SOI in front, with an alpha plane, and shared tables with that stray pair;
// each decodes to the pixels of the whole JPEG (id 9).
TEST_F(MovieReader, ReadsJpegWrittenAsTablesAndImage) {
    GFxMovieDef* def = LoadFixture("jpeg-forms.swf");
    ASSERT_NE(def, nullptr);
    const BitmapChar* whole = Char<BitmapChar>(def, 9, Character::Bitmap);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->pixels.size(), 64u);
    for (UInt16 id : {1, 2, 3, 4, 5}) {
        const BitmapChar* b = Char<BitmapChar>(def, id, Character::Bitmap);
        ASSERT_NE(b, nullptr) << id;
        ASSERT_EQ(b->pixels.size(), whole->pixels.size()) << id;
        size_t differ = 0;
        for (size_t i = 0; i < b->pixels.size(); ++i) differ += (b->pixels[i] ^ whole->pixels[i]) & 0x00FFFFFFu ? 1 : 0;
        EXPECT_EQ(differ, 0u) << id;
    }
    const BitmapChar* alpha = Char<BitmapChar>(def, 3, Character::Bitmap);
    EXPECT_EQ(alpha->pixels[0] >> 24, 0u);
    EXPECT_EQ(alpha->pixels[63] >> 24, 252u);
    Drawn(def);
    EXPECT_EQ(renderer_->Count("FillStyleBitmap 8x8"), 6u);
}

// PNG and GIF data in DefineBitsJPEG2 and 3: every colour type to straight ARGB, interlaced rows in their
// places, transparency as the image gives it, a GIF image placed on its screen. The alpha plane beside PNG or
// GIF data in DefineBitsJPEG3 is not read (the format reads it for JPEG data only).
TEST_F(MovieReader, ReadsPngAndGifInJpegTags) {
    GFxMovieDef* def = LoadFixture("png-gif.swf");
    ASSERT_NE(def, nullptr);
    struct Pixel {
        UInt16 id;
        UInt32 width, height, x, y, argb;
    };
    const Pixel cases[] = {
        // RGBA, 8 bits
        {1, 3, 2, 0, 0, 0xFFFF0000u}, {1, 3, 2, 1, 0, 0x8000FF00u}, {1, 3, 2, 2, 0, 0x000000FFu},
        {1, 3, 2, 0, 1, 0x280A141Eu},
        // a 4-bit palette, interlaced: index (x + y) % 4 of red, green, blue, white with alpha 255, 0, 128
        {2, 5, 5, 0, 0, 0xFFFF0000u}, {2, 5, 5, 1, 0, 0x0000FF00u}, {2, 5, 5, 2, 0, 0x800000FFu},
        {2, 5, 5, 3, 0, 0xFFFFFFFFu}, {2, 5, 5, 2, 3, 0x0000FF00u}, {2, 5, 5, 3, 4, 0xFFFFFFFFu},
        {2, 5, 5, 4, 4, 0xFFFF0000u},
        // 16-bit grey, with text chunks
        {3, 2, 2, 0, 0, 0xFF000000u}, {3, 2, 2, 1, 0, 0xFFFFFFFFu}, {3, 2, 2, 0, 1, 0xFF808080u},
        {3, 2, 2, 1, 1, 0xFF121212u},
        // GIF: index (x + y) % 4 of black, red, green, blue; blue is the transparent colour
        {4, 4, 3, 0, 0, 0xFF000000u}, {4, 4, 3, 1, 0, 0xFFFF0000u}, {4, 4, 3, 3, 0, 0x00000000u},
        {4, 4, 3, 2, 2, 0xFF000000u},
        // GIF interlaced, local colours, 3 x 10 at (1, 1) of a 5 x 12 screen: row r in colour r % 4
        {5, 5, 12, 0, 0, 0u}, {5, 5, 12, 1, 1, 0xFFFFFF00u}, {5, 5, 12, 2, 2, 0xFF00FFFFu},
        {5, 5, 12, 3, 4, 0xFF808080u}, {5, 5, 12, 1, 10, 0xFF00FFFFu}, {5, 5, 12, 4, 5, 0u}, {5, 5, 12, 2, 11, 0u},
        // beside an alpha plane of zeros in DefineBitsJPEG3
        {6, 2, 2, 0, 0, 0xFF010203u}, {6, 2, 2, 1, 1, 0xFF0A0B0Cu}, {7, 4, 3, 0, 0, 0xFF000000u},
        {7, 4, 3, 3, 0, 0x00000000u},
    };
    for (const Pixel& c : cases) {
        const BitmapChar* b = Char<BitmapChar>(def, c.id, Character::Bitmap);
        ASSERT_NE(b, nullptr) << c.id;
        ASSERT_EQ(b->width, c.width) << c.id;
        ASSERT_EQ(b->height, c.height) << c.id;
        EXPECT_EQ(b->pixels[c.y * c.width + c.x], c.argb) << c.id << " at " << c.x << "," << c.y;
    }
    Drawn(def);
    EXPECT_EQ(renderer_->Count("FillStyleBitmap"), 7u);
}

// Movies a reader must refuse, each for one reason, and a sprite holding sounds beside its frames and one
// without its End tag (in a movie without its own), which load.
TEST_F(MovieReader, RefusesWhatTheFormatDoesNotAllowWithTheReason) {
    struct Case {
        const char* file;
        const char* reason;  // null: the movie loads
    };
    const Case cases[] = {
        {"hostile-png-wide.swf", "bitmap size out of range"},
        {"hostile-png-cut.swf", "bad PNG bitmap"},
        {"hostile-png-header-crc.swf", "bad PNG bitmap"},
        {"hostile-png-signature-only.swf", "bad PNG bitmap"},
        {"hostile-png-16-mib.swf", "the movie would take more than"},
        {"hostile-gif-tall.swf", "bitmap size out of range"},
        {"hostile-gif-cut.swf", "bad GIF bitmap"},
        {"hostile-gif-no-image.swf", "bad GIF bitmap"},
        {"hostile-gif-no-colours.swf", "bad GIF bitmap"},
        {"hostile-gif-64-mib.swf", "the movie would take more than"},
        {"hostile-jpeg-tables-only.swf", "bad JPEG bitmap"},
        {"hostile-jpeg3-png-cut.swf", "bad PNG bitmap"},
        {"hostile-sprite-in-sprite.swf", "sprite 2 holds a definition (tag 39): a sprite holds control tags only"},
        {"hostile-sprite-with-shape.swf", "sprite 2 holds a definition (tag 2): a sprite holds control tags only"},
        {"sprite-sounds.swf", nullptr},
        {"sprite-no-end.swf", nullptr},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Fixture(c.file);
        // Read in a movie's heap, as the loader reads it.
        GMemoryHeap* heap = NewMovieHeap(c.file);
        {
            GHeapScope scope(heap);
            GString error;
            MovieData* data = ParseMovie(bytes.data(), bytes.size(), c.file, nullptr, &error, 0);
            if (!c.reason) {
                EXPECT_NE(data, nullptr) << c.file << ": " << error.c_str();
            } else {
                EXPECT_EQ(data, nullptr) << c.file;
                EXPECT_EQ(std::string(error.c_str()).find(c.reason), 0u) << c.file << ": " << error.c_str();
            }
            delete data;
        }
        heap->Release();
    }
}

// A w x h PNG of opaque RGBA pixels, as the format describes it: the signature, IHDR, one IDAT, IEND.
std::vector<uint8_t> PngImage(uint32_t w, uint32_t h) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        for (int k = 3; k >= 0; --k) out.push_back(uint8_t(data.size() >> (8 * k)));
        std::vector<uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        const uLong crc = crc32(0, typed.data(), uInt(typed.size()));
        for (int k = 3; k >= 0; --k) out.push_back(uint8_t(crc >> (8 * k)));
    };
    std::vector<uint8_t> header;
    for (uint32_t v : {w, h})
        for (int k = 3; k >= 0; --k) header.push_back(uint8_t(v >> (8 * k)));
    for (uint8_t b : {8, 6, 0, 0, 0}) header.push_back(b);  // 8 bits, RGBA, deflate, no filter method, not interlaced
    chunk("IHDR", header);
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < h; ++y) {
        rows.push_back(0);  // no filter
        for (uint32_t x = 0; x < w; ++x)
            for (uint8_t c : {uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(255)}) rows.push_back(c);
    }
    uLongf packed = compressBound(uLong(rows.size()));
    std::vector<uint8_t> z(packed);
    compress2(z.data(), &packed, rows.data(), uLong(rows.size()), 9);
    z.resize(packed);
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

// A PNG's decoder works in the kit's heap in force (the movie's, where a movie is read): libpng's state and its
// inflater's come from there with the pixels, so the movie's limit holds them too.
TEST_F(MovieReader, APngDecoderWorksInTheMoviesHeap) {
    const std::vector<uint8_t> png = PngImage(64, 64);
    GMemoryHeap* heap = NewMovieHeap("png.swf");
    {
        GHeapScope scope(heap);
        BitmapChar bmp;
        KVector<UByte> row;
        ASSERT_EQ(DecodeImage(png.data(), png.size(), bmp, row, ~UPInt(0)), DecodeStatus::Ok);
        EXPECT_EQ(bmp.pixels[3 * 64 + 1], 0xFF010302u) << "the pixel at (1, 3)";
        // The pixels, and zlib's inflate state (7 KiB and more) beside them.
        EXPECT_GE(heap->GetStats().PeakUsedBytes, bmp.pixels.size() * 4 + 4096);
    }
    heap->Release();
}

// Shapes keep the coordinates their file gives, beyond what 16-bit vertices hold: drawn, each lands where its
// file puts it (within half the step its vertices take), not clamped at 32,767 twips.
TEST_F(MovieReader, ShapesKeepCoordinatesBeyondSixteenBits) {
    GFxMovieDef* def = LoadFixture("far-shapes.swf");
    ASSERT_NE(def, nullptr);
    Drawn(def);
    struct Case {
        double minX, maxX, minY, maxY, step;
    };
    const double g = double(1 << 30);
    const Case cases[] = {
        {0, 100000, 0, 100000, 2},                              // a square 100,000 twips a side
        {1e9, 1e9 + 200, -1e9, -1e9 + 200, 1},                  // a small square a 31-bit move away
        {-g, -g + 65535, 0, 0, 65536},                          // a hairline at -2^30
        {g - 65536, g - 1, 100, 100, 65536},                    // and one near 2^30, in the same shape
        {-32767, 32767, -100, 100, 1},                          // within 16 bits
    };
    ASSERT_EQ(renderer_->drawn.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const RecordingRenderer::Extent& e = renderer_->drawn[i];
        const Case& c = cases[i];
        EXPECT_NEAR(e.minX, c.minX, c.step / 2) << i;
        EXPECT_NEAR(e.maxX, c.maxX, c.step / 2) << i;
        EXPECT_NEAR(e.minY, c.minY, c.step / 2) << i;
        EXPECT_NEAR(e.maxY, c.maxY, c.step / 2) << i;
    }
    // A shape within 16 bits keeps its vertices in twips as they are.
    EXPECT_EQ(Char<ShapeChar>(def, 4, Character::Shape)->vertexToTwips, GMatrix2D::Identity);
}

TEST_F(MovieReader, SpritesAndImports) {
    GFxMovieDef* def = LoadFixture("sprites.swf");
    ASSERT_NE(def, nullptr);
    const SpriteChar* s = Char<SpriteChar>(def, 2, Character::Sprite);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->timeline.frameCount, 3u);
    EXPECT_EQ(s->timeline.labels.at("middle"), 1u);
    EXPECT_EQ(def->GetFrameCount(), 2u);

    opener_->files["library.swf"] = Fixture("library.swf");
    def = LoadFixture("imports.swf");
    ASSERT_NE(def, nullptr);
    EXPECT_NE(Char<ShapeChar>(def, 5, Character::Shape), nullptr);
    EXPECT_NE(Char<ShapeChar>(def, 6, Character::Shape), nullptr);
    EXPECT_EQ(opener_->opens, 3) << "sprites.swf, imports.swf and library.swf once";
    // A library the kit refuses is opened once too; the names it was to give stay unknown.
    opener_->files["library.swf"] = {'F', 'W', 'S', 8, 9, 0, 0, 0, 0};
    opener_->files.erase("imports.swf");
    def = LoadFixture("imports.swf");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetData()->Find(5), nullptr);
    EXPECT_EQ(opener_->opens, 5);
}

TEST_F(MovieReader, AMovieImportingItselfIsReadOnce) {
    opener_->maxOpens = 100;
    GFxMovieDef* def = LoadFixture("import-self.swf");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(opener_->opens, 1);
    EXPECT_EQ(def->GetData()->Find(5), nullptr);
}

TEST_F(MovieReader, SpritesHoldTheFramesTheirDataHolds) {
    // 40 sprites that declare 65,535 frames each and hold one.
    GFxMovieDef* def = LoadFixture("declared-frames.swf");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(Char<SpriteChar>(def, 40, Character::Sprite)->timeline.frameCount, 1u);
    EXPECT_LT(MoviePeak(def), UPInt(1) << 20);
    // A sprite without its End tag has the frames its data holds, and plays them.
    def = LoadFixture("sprite-no-end.swf");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(Char<SpriteChar>(def, 2, Character::Sprite)->timeline.frameCount, 2u);
    GFxMovieView* v = def->CreateInstance(GFxMovieDef::MemoryParams(), true);
    v->Advance(1.0f / 12, 0);
    unsigned frame = 0;
    bool playing = false;
    ASSERT_TRUE(GFxHost::GetClipState(v, "_root.a", &frame, &playing));
    EXPECT_EQ(frame, 2u);
    v->Release();
}

TEST_F(MovieReader, ALosslessBitmapInflatesStraightIntoItsPixels) {
    // 1024 x 1024 at 32 bits: 4 MiB of pixels from 4 KB of data.
    GFxMovieDef* def = LoadFixture("lossless-1024.swf");
    ASSERT_NE(def, nullptr);
    const BitmapChar* b = Char<BitmapChar>(def, 1, Character::Bitmap);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->pixels[1024 * 1024 - 1], 0xFF000000u);
    EXPECT_LT(MoviePeak(def), (UPInt(9) << 20) / 2);
}

// Everything a movie made goes back to the allocator with it: movies loaded, drawn and released one after the
// other (hostile ones among them, refused or not) leave the kit's heap as it was, so the next movie finds it
// the same whatever came before.
TEST_F(MovieReader, ReleasedMoviesLeaveNothingInTheKitsHeap) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> movies;
    for (const char* f : {"shapes.swf", "text-static.swf", "text-dynamic.swf", "bitmaps.swf", "sprites.swf",
                          "place.swf", "declared-frames.swf", "many-edges.swf", "long-field.swf", "lossless-1024.swf"})
        movies.emplace_back(f, Fixture(f));
    for (const HostileMovies::Movie& m : HostileMovies::All()) movies.emplace_back(m.name, m.bytes);
    auto play = [&](const std::string& name) {
        GFxMovieDef* def = loader_->CreateMovie(name.c_str());
        if (!def) return;
        GFxMovieView* v = def->CreateInstance(GFxMovieDef::MemoryParams(), false);
        for (int i = 0; i < 3; ++i) {
            v->Advance(i ? 0.1f : 0.0f, 2);
            v->Display();
        }
        v->Release();
        def->Release();
    };
    opener_->files["warm-up.swf"] = Fixture("shapes.swf");
    play("warm-up.swf");  // what the kit makes once, for any movie (the records of heaps)
    const size_t before = allocator_.bytes;
    for (auto& m : movies) {
        opener_->files[m.first] = m.second;
        play(m.first);
        EXPECT_EQ(allocator_.bytes, before) << m.first;
    }
}

}  // namespace
