// Text fields as the kit lays them out, draws them and traces them: the field's own flags, alignment, margins,
// indent and leading decide. The fields use a 12-pixel font, whose cells are 8 pixels wide: a field 84 pixels
// wide (2 pixels of gutter each side) holds ten of them on a line.
#include "StandIns/FlashKit/Tests/ActionCode.h"
#include "StandIns/FlashKit/Tests/KitFixture.h"

namespace {

// Records where each glyph quad is drawn, in its own space (twips), and the ROM font's code of its glyph (the
// cell of the 512 x 512 glyph cache its texture coordinates start at: 64 cells of 8 x 12 a row, the rows of
// cells 16 texels apart, each cell 2 texels below the top of its row).
class QuadRenderer : public RecordingRenderer {
public:
    std::vector<GRectF> quads;
    std::vector<int> glyphs;
    void DrawBitmaps(BitmapDesc* descs, int count, int start, int n, const GTexture* t, const GMatrix2D& m,
                     CacheProvider* cache) override {
        for (int i = start; descs && i < start + n; ++i) {
            quads.push_back(descs[i].Coords);
            const int column = int(descs[i].TextureCoords.Left * 512 / 8 + 0.5f);
            const int row = int((descs[i].TextureCoords.Top * 512 - 2) / 16 + 0.5f);
            glyphs.push_back(row * 64 + column);
        }
        RecordingRenderer::DrawBitmaps(descs, count, start, n, t, m, cache);
    }
};

class TextField : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        quads_ = new QuadRenderer();
        GFxRenderConfig* config = new GFxRenderConfig(quads_);
        loader_->SetState(GFxState::State_RenderConfig, config);
        config->Release();
    }
    void TearDown() override {
        // The render config the loader holds keeps the renderer until the loader goes.
        quads_->Release();
        KitTest::TearDown();
    }
    // A movie of one field: "<x> <y> <w> <h> [options]" as swfmake writes a field, placed as "label" and
    // bound to the variable "t".
    GFxMovieDef* OneField(const std::string& field) {
        AddMovie("field.swf", "version 8\nstage 400 300\nfont 1 _sans\nfield 2 " + field +
                                  " size 12 font 1 var t\nplace 1 2 name label\nstop\nframe\n");
        return Load("field.swf");
    }
    // The left and right edges (pixels) of the glyphs drawn for `text`, in their order.
    std::vector<std::pair<double, double>> Drawn(const std::string& field, const std::string& text) {
        GFxMovieView* v = View(OneField(field));
        v->Advance(0, 0);
        v->SetVariable("t", GFxValue(text.c_str()));
        quads_->quads.clear();
        v->Display();
        std::vector<std::pair<double, double>> edges;
        for (const GRectF& q : quads_->quads) edges.push_back({q.Left / 20.0, q.Right / 20.0});
        return edges;
    }

    QuadRenderer* quads_ = nullptr;
};

TEST_F(TextField, LinesWrapBreakAndStopAsTheFieldsFlagsSay) {
    const char* wrap = "0 0 84 100 multiline wordwrap";
    const char* tall = "0 0 84 41 multiline";  // three lines high
    struct Case {
        const char* field;
        const char* text;
        std::vector<std::string> lines;
        const char* cut;  // "" when the text fits
    } cases[] = {
        // Word wrap: after the last word that fits; inside a word longer than the line; at every line break.
        {wrap, "one two three four", {"one two", "three four"}, ""},
        {wrap, "abcdefghijklmnop", {"abcdefghij", "klmnop"}, ""},
        {wrap, "ab\n\ncd\r\nef\rgh", {"ab", "", "cd", "ef", "gh"}, ""},
        {wrap, "word      next", {"word", "next"}, ""},
        // One line: cut at the right edge or after its line; spaces past the edge and a last line break cut
        // nothing.
        {"0 0 84 20", "abcdefghijklmnop", {"abcdefghij"}, "at its right edge"},
        {"0 0 84 20", "ab\ncd", {"ab"}, "past its one line"},
        {"0 0 84 20", "abcdefghij    \n", {"abcdefghij"}, ""},
        // Characters, not bytes, take the cells.
        {"0 0 84 20",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
         ""},
        // Multiline without word wrap: each line cut at the edge; the lines past the bottom are not drawn.
        {tall, "abcdefghijkl\nx", {"abcdefghij", "x"}, "at its right edge"},
        {tall, "a\nb\nc\nd", {"a", "b", "c"}, "at its bottom"},
        {tall, "a\nb\nc\n\n  \n", {"a", "b", "c"}, ""},
        // Leading takes room between the lines; margins and the first line's indent from the width.
        {"0 0 84 41 multiline leading 6", "a\nb\nc", {"a", "b"}, "at its bottom"},
        {"0 0 84 100 multiline wordwrap margins 8 8 indent 16", "aaaaaaa bbbbbbbb", {"aaaaaa", "a", "bbbbbbbb"}, ""},
        {"0 0 84 20 margins 8 0", "abcdefghij", {"abcdefghi"}, "at its right edge"},
        // Nothing fits a field lower than one line.
        {"0 0 84 10", "a", {}, "at its bottom"},
    };
    for (const Case& c : cases) {
        GFxMovieDef* movie = OneField(c.field);
        ASSERT_NE(movie, nullptr) << c.field;
        GFxHost::FieldLayout layout;
        ASSERT_TRUE(GFxHost::LayOutField(movie, 2, c.text, &layout));
        EXPECT_EQ(layout.lines, c.lines) << c.field << ": " << c.text;
        EXPECT_EQ(layout.fits, *c.cut == 0) << c.field << ": " << c.text;
        EXPECT_EQ(layout.cut, c.cut) << c.field << ": " << c.text;
    }
    EXPECT_FALSE(GFxHost::LayOutField(OneField("0 0 84 20"), 1, "a", nullptr)) << "character 1 is a font";
}

// Alignment places each line within the field; a line wider than its field starts at the left margin and is cut
// at the right edge, whatever its alignment: it is never moved left of the field, nor drawn past its edge.
TEST_F(TextField, LinesAlignWithinTheFieldAndAreNeverMovedOutOfIt) {
    using Edges = std::vector<std::pair<double, double>>;
    auto first = [](const Edges& e) { return e.empty() ? -1.0 : e.front().first; };
    // A glyph's cell is 8 pixels wide at this size; its quad covers only the part of the cell with ink, so a
    // cell's right edge is its quad's left edge and 8.
    auto cellEnd = [](const std::pair<double, double>& quad) { return quad.first + 8; };
    auto last = [&cellEnd](const Edges& e) { return e.empty() ? -1.0 : cellEnd(e.back()); };
    for (const char* align : {"left", "center", "right", "justify"}) {
        const std::string field = std::string("100 50 84 20 align ") + align;
        const Edges wide = Drawn(field, "Continue without loading");
        ASSERT_EQ(wide.size(), 10u) << align;
        EXPECT_DOUBLE_EQ(first(wide), 102) << align;
        EXPECT_LE(last(wide), 182) << align;
    }
    EXPECT_DOUBLE_EQ(first(Drawn("100 50 84 20 align left", "abcd")), 102);
    EXPECT_DOUBLE_EQ(first(Drawn("100 50 84 20 align center", "abcd")), 102 + 24);
    EXPECT_DOUBLE_EQ(last(Drawn("100 50 84 20 align right", "abcd")), 182);
    // Justified: a wrapped line's spaces spread it to the width (two cells over two spaces); the paragraph's
    // last line stays at the left.
    const Edges justified = Drawn("100 50 84 100 multiline wordwrap align justify", "aa bb cc dd ee");
    ASSERT_EQ(justified.size(), 13u);                       // the space at the wrap is not drawn
    EXPECT_DOUBLE_EQ(cellEnd(justified[7]), 182);           // the first line's last "c"
    EXPECT_DOUBLE_EQ(justified[3].first, 102 + 8 * 3 + 8);  // its second word moved by one cell
    EXPECT_DOUBLE_EQ(cellEnd(justified[12]), 102 + 8 * 5);  // the last line: "dd ee" from the left
}

// The trace prints each text as drawn, line by line, and says when a text does not fit its field.
TEST_F(TextField, TheTracePrintsTheLinesDrawnAndWhatDoesNotFit) {
    GFxMovieView* v = View(OneField("0 0 84 29 multiline wordwrap"));
    v->Advance(0, 0);
    GFxHost::SetTraceTexts(true);
    testing::internal::CaptureStdout();
    for (const char* text : {"one two three four", "one two three four five"}) {
        v->SetVariable("t", GFxValue(text));
        v->Display();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    GFxHost::SetTraceTexts(false);
    EXPECT_EQ(
        out,
        "Flash: movie field.swf shows \"one two\\nthree four\"\n"
        "Flash: movie field.swf shows \"one two\\nthree four\" (does not fit _root.label at its bottom: \"one two "
        "three four five\")\n");
}

// A field's text is traced as shown only when a character of it is on the visible stage; a field that drew its
// texts only off the stage is said when its view ends, and one that came onto the stage (sliding in) is not.
TEST_F(TextField, TheTraceShowsOnlyTextsOnTheStageAndSaysAFieldKeptOffIt) {
    const std::string off = "\" only off the stage (_root.label)\n";
    struct Case {
        const char* field;
        std::vector<const char*> ys;  // label._y at each display ("" leaves it)
        std::string text, out;        // each case its own text: the trace prints a line once
    } cases[] = {
        {"0 -100 84 20", {"", ""}, "Above", "Flash: movie field.swf drew \"Above" + off},
        {"0 310 84 20", {""}, "Below", "Flash: movie field.swf drew \"Below" + off},
        {"-200 0 84 20", {""}, "Left", "Flash: movie field.swf drew \"Left" + off},
        {"0 -100 84 20", {"", "-50", "100"}, "Slides in", "Flash: movie field.swf shows \"Slides in\"\n"},
        // Its first character's cell on the stage, the rest past its right edge.
        {"392 0 84 20", {""}, "Edge", "Flash: movie field.swf shows \"Edge\"\n"},
        {"0 0 84 20", {"", "-100"}, "Slides out", "Flash: movie field.swf shows \"Slides out\"\n"},
        // No line fits: the cut is said, wherever the field is.
        {"0 -100 84 5", {""}, "Tiny", "Flash: movie field.swf shows \"\" (does not fit _root.label at its bottom: \"Tiny\")\n"},
    };
    for (const Case& c : cases) {
        GFxMovieView* v = View(OneField(c.field));
        v->Advance(0, 0);
        v->SetVariable("t", GFxValue(c.text.c_str()));
        GFxHost::SetTraceTexts(true);
        testing::internal::CaptureStdout();
        for (const char* y : c.ys) {
            if (*y) v->SetVariable("label._y", GFxValue(y));
            v->Display();
        }
        Drop(v);
        const std::string out = testing::internal::GetCapturedStdout();
        GFxHost::SetTraceTexts(false);
        EXPECT_EQ(out, c.out) << c.field << " " << c.text;
    }
}

// Every character of the console's Western character set is drawn with its own glyph (the font's code: its byte
// in Windows-1252); one the font has none for (an emoji, a CJK character, a letter beyond the set, a byte that
// starts no UTF-8 character) is drawn as the placeholder, never as another character, and the trace says so
// with the whole text; the tests' layout names the same characters.
TEST_F(TextField, EveryCharacterIsDrawnByItsOwnGlyphAndTheRestAsThePlaceholderTraced) {
    // c oe u r, euro, en dash, low quote, ellipsis, trade mark, Y diaeresis, e acute; an emoji, a CJK character,
    // L with a stroke, a stray continuation byte.
    const std::string text = "c\xC5\x93ur\xE2\x82\xAC\xE2\x80\x93\xE2\x80\x9A\xE2\x80\xA6\xE2\x84\xA2\xC5\xB8\xC3\xA9"
                             "\xF0\x9F\x98\x80\xE4\xB8\xAD\xC5\x81\x80";
    const std::vector<int> expected = {'c', 0x9C, 'u', 'r', 0x80, 0x96, 0x82, 0x85, 0x99, 0x9F, 0xE9,
                                       0x7F, 0x7F, 0x7F, 0x7F};
    GFxMovieView* v = View(OneField("0 0 400 20"));
    v->Advance(0, 0);
    v->SetVariable("t", GFxValue(text.c_str()));
    GFxHost::SetTraceTexts(true);
    testing::internal::CaptureStdout();
    quads_->glyphs.clear();
    v->Display();
    const std::string out = testing::internal::GetCapturedStdout();
    GFxHost::SetTraceTexts(false);
    EXPECT_EQ(quads_->glyphs, expected);
    const std::string missing = "\xF0\x9F\x98\x80\xE4\xB8\xAD\xC5\x81\xEF\xBF\xBD";
    const std::string drawn = text.substr(0, text.find("\xF0")) + "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
    EXPECT_EQ(out, "Flash: movie field.swf shows \"" + drawn + "\" (not in the font: " +
                       GFxHost::DescribeCharacters(missing) + " in _root.label: \"" + text + "\")\n");
    EXPECT_EQ("\"\xF0\x9F\x98\x80\" U+1F600, \"\xE4\xB8\xAD\" U+4E2D, \"\xC5\x81\" U+0141, \"\xEF\xBF\xBD\" U+FFFD",
              GFxHost::DescribeCharacters(missing));
    GFxHost::FieldLayout layout;
    ASSERT_TRUE(GFxHost::LayOutField(v->GetMovieDef(), 2, text, &layout));
    EXPECT_EQ(missing, layout.notInFont);
    EXPECT_EQ(missing, GFxHost::NotInTheFont(text));
    EXPECT_EQ("", GFxHost::NotInTheFont("Tanz geschafft!\n\xE2\x80\x94 c\xC5\x93ur\tok\r\n"));
}

// ---- What a field's code reads and sets of it (TextField, TextFormat) ------------------------------------------------

using namespace ActionCode;

// A movie (written from the format's description) of one field, id 3 in the font "Arial" (id 1) placed as "field" at
// 0, 0, whose first frame runs the code; what the code left in _root.r.
class TextFieldCode : public TextField {
protected:
    GFxMovieView* FieldMovie(const EditTextRecord& record, const Asm& code) {
        EditTextRecord e = record;
        e.id = 3;
        e.font = 1;
        std::vector<uint8_t> definitions = FontTag(1, "Arial");
        Append(definitions, EditTextTag(e));
        Append(definitions, PlaceTag(3, 5, "field"));
        const std::string name = "code" + std::to_string(++movies_) + ".swf";
        opener_->files[name] = MovieWithCode(code.End(), 1, 8, {}, definitions);
        GFxMovieView* v = View(Load(name));
        v->Advance(0, 0);
        return v;
    }
    std::string Result(const EditTextRecord& record, const Asm& code) { return ResultOf(FieldMovie(record, code)); }
    int movies_ = 0;
};

// field.name, field.name = value, field.method(arguments pushed last first), new TextFormat(arguments)
Asm Get(const char* name) { return Asm().Get("field").Str(name).Op(0x4E); }
Asm Put(const char* name, const Asm& value) { return Asm().Get("field").Str(name).Code(value).Op(0x4F); }
Asm Call(const Asm& object, const char* method, int argc = 0, const Asm& args = Asm()) {
    return Asm().Code(args).Int(argc).Code(object).Str(method).Op(0x52);
}
Asm NewFormat(int argc = 0, const Asm& args = Asm()) { return Asm().Code(args).Int(argc).Str("TextFormat").Op(0x40); }
Asm Field() { return Asm().Get("field"); }
Asm True() { return Asm().Rec(0x96, {5, 1}); }

// A field 100 x 20 pixels of a 12-pixel font: each character a cell two thirds of the font's height wide (8 pixels),
// each line the font's height, the record's leading between two (docs/flash-movies.md, "Text fields").
TEST_F(TextFieldCode, TheFieldsMembersAnswerFromTheKitsLayout) {
    EditTextRecord abc;
    abc.text = "abc";
    EditTextRecord lines = abc;
    lines.flags = 0x2000;  // Multiline
    lines.text = "ab\ncdef";
    lines.layout = true;
    lines.leading = 40;
    EditTextRecord wrap = abc;
    wrap.flags = 0x4000 | 0x2000;  // WordWrap, Multiline
    const Asm size24 = Asm().Set("f", NewFormat()).Get("f").Str("size").Int(24).Op(0x4F);
    struct FieldCase {
        const char* what;
        const EditTextRecord& field;
        Asm code;
        std::string want;
    };
    const std::vector<FieldCase> cases = {
        {"textWidth", abc, Asm().Set("r", Get("textWidth")), "number 24"},
        {"textHeight", abc, Asm().Set("r", Get("textHeight")), "number 12"},
        {"textWidth of lines", lines, Asm().Set("r", Get("textWidth")), "number 32"},
        {"textHeight of lines: 12 + 2 + 12", lines, Asm().Set("r", Get("textHeight")), "number 26"},
        {"textWidth past the field's edge", abc, Asm().Code(Put("text", Asm().Str("abcdefghijklmnopqrst"))).Set("r", Get("textWidth")),
         "number 160"},
        {"multiline from the record", lines, Asm().Set("r", Get("multiline")), "boolean true"},
        {"wordWrap from the record", wrap, Asm().Set("r", Get("wordWrap")), "boolean true"},
        {"wordWrap set", wrap, Asm().Code(Put("wordWrap", Asm().Int(0))).Set("r", Get("wordWrap")), "boolean false"},
        {"wrapped lines", wrap, Asm().Code(Put("text", Asm().Str("one two three four five six"))).Set("r", Get("textHeight")),
         "number 36"},
        {"unwrapped", wrap,
         Asm().Code(Put("wordWrap", Asm().Int(0))).Code(Put("text", Asm().Str("one two three four five six"))).Set("r", Get("textHeight")),
         "number 12"},
        {"autoSize", abc, Asm().Set("r", Get("autoSize")), "string none"},
        {"autoSize true", abc, Asm().Code(Put("autoSize", True())).Set("r", Get("autoSize")), "string left"},
        {"autoSize center", abc, Asm().Code(Put("autoSize", Asm().Str("center"))).Set("r", Get("autoSize")), "string center"},
        {"autoSize of no edge", abc, Asm().Code(Put("autoSize", Asm().Str("middle"))).Set("r", Get("autoSize")), "string none"},
        {"textWidth, read-only", abc, Asm().Code(Put("textWidth", Asm().Int(5))).Set("r", Get("textWidth")), "number 24"},
        {"textColor", abc, Asm().Code(Put("textColor", Asm().Int(0xFF8000))).Set("r", Get("textColor")), "number 16744448"},
        // TextFormat: what the field's format is, and what setTextFormat and setNewTextFormat change.
        {"getTextFormat", abc,
         Asm().Set("f", Call(Field(), "getTextFormat"))
             .Set("r", Asm().Get("f").Str("font").Op(0x4E).Get("f").Str("size").Op(0x4E).Op(0x47).Get("f").Str("align").Op(0x4E).Op(0x47)
                           .Get("f").Str("bold").Op(0x4E).Op(0x47)),
         "string Arial12leftfalse"},
        {"setTextFormat", abc, Asm().Code(size24).Code(Call(Field(), "setTextFormat", 1, Asm().Get("f"))).Set("r", Get("textWidth")),
         "number 48"},
        {"its size", abc,
         Asm().Code(size24).Code(Call(Field(), "setTextFormat", 1, Asm().Get("f")))
             .Set("r", Asm().Code(Call(Field(), "getTextFormat")).Str("size").Op(0x4E)),
         "number 24"},
        {"a range of the whole text", abc,
         Asm().Code(size24).Code(Call(Field(), "setTextFormat", 3, Asm().Get("f").Int(3).Int(0))).Set("r", Get("textWidth")),
         "number 48"},
        {"new text takes the new text format", abc,
         Asm().Code(size24).Code(Call(Field(), "setTextFormat", 1, Asm().Get("f"))).Code(Put("text", Asm().Str("abcd")))
             .Set("r", Get("textWidth")),
         "number 32"},
        {"setNewTextFormat", abc,
         Asm().Code(size24).Code(Call(Field(), "setNewTextFormat", 1, Asm().Get("f"))).Code(Put("text", Asm().Str("ab")))
             .Set("r", Get("textWidth")),
         "number 32"},
        {"new TextFormat(font, size)", abc,
         Asm().Set("f", NewFormat(2, Asm().Int(20).Str("Verdana")))
             .Set("r", Asm().Get("f").Str("font").Op(0x4E).Get("f").Str("size").Op(0x4E).Op(0x47)),
         "string Verdana20"},
        {"a field it does not set is null", abc, Asm().Set("r", Asm().Code(NewFormat(1, Asm().Str("Verdana"))).Str("bold").Op(0x4E)),
         "null"},
        {"getTextExtent", abc,
         Asm().Set("r", Asm().Code(Call(NewFormat(2, Asm().Int(12).Rec(0x96, {2})), "getTextExtent", 1, Asm().Str("abcd"))).Str("width").Op(0x4E)),
         "number 32"},
        // htmlText: the text itself in a field that is no HTML field; else its HTML read and written as the player's.
        {"htmlText of a plain field", abc, Asm().Set("r", Get("htmlText")), "string abc"},
        {"html set", abc,
         Asm().Code(Put("html", True())).Code(Put("htmlText", Asm().Str("<p align='right'><font size=\"24\">a&amp;b</font></p><p>c<br>d</p>")))
             .Set("r", Get("text")),
         "string a&b\rc\rd"},
        {"its format", abc,
         Asm().Code(Put("html", True())).Code(Put("htmlText", Asm().Str("<p align='right'><font size=\"24\">a&amp;b</font></p>")))
             .Set("r", Asm().Code(Call(Field(), "getTextFormat")).Str("align").Op(0x4E)),
         "string right"},
        {"htmlText read", abc,
         Asm().Code(Put("html", True())).Code(Put("htmlText", Asm().Str("<p align='right'><font size=\"24\">a&lt;b</font></p><p>c</p>")))
             .Set("r", Get("htmlText")),
         "string <P ALIGN=\"RIGHT\"><FONT FACE=\"Arial\" SIZE=\"24\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">a&lt;b</FONT></P>"
         "<P ALIGN=\"RIGHT\"><FONT FACE=\"Arial\" SIZE=\"24\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">c</FONT></P>"},
    };
    for (const FieldCase& c : cases) EXPECT_EQ(Result(c.field, c.code), c.want) << c.what;
}

// What the code sets is drawn: a field that sizes itself keeps its left edge, centre or right edge as the text
// takes its width; a larger size draws larger cells; a field made to wrap wraps.
TEST_F(TextFieldCode, WhatTheCodeSetsIsDrawn) {
    EditTextRecord abc;
    abc.text = "abc";
    abc.xmin = 2000;  // 100 to 200 pixels across, 50 high
    abc.xmax = 4000;
    abc.ymax = 1000;
    auto lefts = [this](const EditTextRecord& field, const Asm& code) {
        GFxMovieView* v = FieldMovie(field, code);
        quads_->quads.clear();
        v->Display();
        std::vector<double> out;
        for (const GRectF& q : quads_->quads) out.push_back(q.Left / 20.0);
        Drop(v);
        return out;
    };
    using Lefts = std::vector<double>;
    EXPECT_EQ(lefts(abc, Asm()), (Lefts{102, 110, 118}));
    EXPECT_EQ(lefts(abc, Put("autoSize", Asm().Str("left"))), (Lefts{102, 110, 118}));
    // 24 pixels of text and 2 of gutter each side, about the field's centre (150), against its right edge (200).
    EXPECT_EQ(lefts(abc, Put("autoSize", Asm().Str("center"))), (Lefts{138, 146, 154}));
    EXPECT_EQ(lefts(abc, Put("autoSize", Asm().Str("right"))), (Lefts{174, 182, 190}));
    const Asm size24 = Asm().Set("f", NewFormat()).Get("f").Str("size").Int(24).Op(0x4F);
    EXPECT_EQ(lefts(abc, Asm().Code(size24).Code(Call(Field(), "setTextFormat", 1, Asm().Get("f")))), (Lefts{102, 118, 134}));
    const Asm align = Asm().Set("f", NewFormat()).Get("f").Str("align").Str("right").Op(0x4F);
    EXPECT_EQ(lefts(abc, Asm().Code(align).Code(Call(Field(), "setTextFormat", 1, Asm().Get("f")))), (Lefts{174, 182, 190}));
    // Made to wrap, a field of twelve cells shows "abcdef ghijklmn" in two lines, the space at the wrap not drawn.
    const Lefts wrapped = lefts(abc, Asm().Code(Put("multiline", True())).Code(Put("wordWrap", True()))
                                         .Code(Put("text", Asm().Str("abcdef ghijklmn"))));
    ASSERT_EQ(wrapped.size(), 14u);
    EXPECT_EQ(wrapped[6], 102) << "the second line starts at the left";
}

// A field's _width and _height are its box: as it sizes itself to its text (autoSize, or its record's AutoSize flag),
// or as its code set them. Set, the box takes the size in its parent (its text laid out again in it); the field is
// not scaled as a clip is.
TEST_F(TextFieldCode, AFieldsWidthAndHeightAreItsBox) {
    EditTextRecord abc;  // 100 x 20 pixels
    abc.text = "abc";
    auto both = [](const char* a, const char* b) { return Get(a).Str(",").Op(0x47).Code(Get(b)).Op(0x47); };
    const Asm autoSize = Put("autoSize", Asm().Str("left"));
    struct FieldCase {
        const char* what;
        Asm code;
        std::string want;
    };
    const std::vector<FieldCase> cases = {
        {"its record's box", Asm().Set("r", both("_width", "_height")), "string 100,20"},
        // 24 pixels of text and 2 of gutter each side; a line of 12 pixels, its descent and the gutters: 18.4.
        {"sized to its text", Asm().Code(autoSize).Set("r", both("_width", "_height")), "string 28,18.4"},
        {"sized to a longer text", Asm().Code(autoSize).Code(Put("text", Asm().Str("abcdef"))).Set("r", Get("_width")), "number 52"},
        // Cells of a 13-pixel font are 173 1/3 twips wide: four of them and the gutters, 773 1/3 twips, kept as 773.
        {"sized to its text in whole twips",
         Asm().Set("f", NewFormat()).Get("f").Str("size").Int(13).Op(0x4F)
             .Code(Call(Field(), "setNewTextFormat", 1, Asm().Get("f"))).Code(Put("text", Asm().Str("abcd")))
             .Code(autoSize).Set("r", both("_width", "_height")),
         "string 38.65,19.6"},
        {"_width set", Asm().Code(Put("_width", Asm().Int(50))).Set("r", both("_xscale", "_width")), "string 100,50"},
        {"_height set", Asm().Code(Put("_height", Asm().Int(40))).Set("r", both("_yscale", "_height")), "string 100,40"},
        {"setProperty's _width", Asm().Str("field").Int(8).Int(60).Op(0x23).Set("r", both("_xscale", "_width")), "string 100,60"},
        {"a scaled field's _width", Asm().Code(Put("_xscale", Asm().Int(200))).Code(Put("_width", Asm().Int(100))).Set("r", both("_xscale", "_width")),
         "string 200,100"},
        // The root's hitTest(x, y, shapeFlag) and hitTest(x, y) find the field where its box is, not where its
        // record's was.
        {"hit where its box is",
         Asm().Code(Put("_width", Asm().Int(50)))
             .Set("r", Asm().Code(Call(Asm().Get("_root"), "hitTest", 3, Asm().Code(True()).Int(10).Int(75))).Str(",").Op(0x47)
                           .Code(Call(Asm().Get("_root"), "hitTest", 3, Asm().Code(True()).Int(10).Int(40))).Op(0x47).Str(",").Op(0x47)
                           .Code(Call(Asm().Get("_root"), "hitTest", 2, Asm().Int(10).Int(75))).Op(0x47)),
         "string false,true,false"},
    };
    for (const FieldCase& c : cases) EXPECT_EQ(Result(abc, c.code), c.want) << c.what;
    // The record's AutoSize flag (its second flag byte's 0x40) sizes the field to its text as autoSize "left" does.
    EditTextRecord sized = abc;
    sized.flags = 0x0040;
    EXPECT_EQ(Result(sized, Asm().Set("r", both("_width", "_height"))), "string 28,18.4");
    EXPECT_EQ(Result(sized, Asm().Code(Put("text", Asm().Str("abcdef"))).Set("r", both("_width", "autoSize"))), "string 52,left");
    // A box 44 pixels wide at 100 holds five cells of its text, drawn where they were.
    EditTextRecord wide = abc;
    wide.text = "abcdefghij";
    wide.xmin = 2000;
    wide.xmax = 4000;
    GFxMovieView* v = FieldMovie(wide, Put("_width", Asm().Int(44)));
    quads_->quads.clear();
    v->Display();
    std::vector<double> lefts;
    for (const GRectF& q : quads_->quads) lefts.push_back(q.Left / 20.0);
    EXPECT_EQ(lefts, (std::vector<double>{102, 110, 118, 126, 134}));
}

}  // namespace
