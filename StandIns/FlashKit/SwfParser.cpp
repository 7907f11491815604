// Flash player kit stand-in: reading a movie file into characters and timelines.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "FlashKit/ActionScript.h"
#include "FlashKit/GFxPlayerImpl.h"
#include "FlashKit/SwfReader.h"

namespace GFxKitInternal {

using SwfFormat::Reader;

ImportedChar::~ImportedChar() {
    if (source) source->Release();
}

MovieData::~MovieData() {
    for (auto& c : characters) delete c.second;
    for (auto& t : textures) t.second->Release();
    if (renderConfig) renderConfig->Release();
    if (loaderInterface) loaderInterface->Release();
    if (imageLoader) imageLoader->Release();
}

const Character* MovieData::Find(UInt16 id, UInt32 depth) const {
    auto it = characters.find(id);
    if (it == characters.end()) return nullptr;
    if (it->second->kind == Character::Imported) {
        const ImportedChar* imp = static_cast<const ImportedChar*>(it->second);
        if (depth >= kMaxNesting || !imp->source) return nullptr;
        return imp->source->GetData()->Find(imp->sourceId, depth + 1);
    }
    return it->second;
}

namespace {

GString ToK(const std::string& s) { return GString(s.begin(), s.end()); }

GMatrix2D ToMatrix(const Reader::Matrix& m) {
    return GMatrix2D(Float(m.a), Float(m.c), Float(m.tx), Float(m.b), Float(m.d), Float(m.ty));
}

GRenderer::Cxform ToCxform(const Reader::Cxform& c) {
    GRenderer::Cxform out;
    for (int i = 0; i < 4; ++i) {
        out.M_[i][0] = Float(c.mul[i]);
        out.M_[i][1] = Float(c.add[i]);
    }
    return out;
}

GColor ReadRGB(Reader& r) {
    UByte red = r.U8(), g = r.U8(), b = r.U8();
    return GColor(red, g, b, 255);
}
GColor ReadRGBA(Reader& r) {
    UByte red = r.U8(), g = r.U8(), b = r.U8(), a = r.U8();
    return GColor(red, g, b, a);
}

// ---- Tessellation --------------------------------------------------------------------------------------

struct Segment {
    Float x0, y0, x1, y1;
};

SInt16 ClampTwips(Float v) {
    if (!(v > -32768.0f)) return -32768;
    if (v > 32767.0f) return 32767;
    return SInt16(std::lround(v));
}

// Fills the area the segments enclose (even-odd) with trapezoids, two triangles each.
void Tessellate(const KVector<Segment>& segs, UInt32 fill, KVector<Mesh>& out) {
    KVector<Float> ys;
    for (const Segment& s : segs)
        if (s.y0 != s.y1) {
            ys.push_back(s.y0);
            ys.push_back(s.y1);
        }
    if (ys.empty()) return;
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Mesh mesh;
    mesh.fill = fill;
    struct Cross {
        Float xa, xb, mid;
    };
    KVector<Cross> cross;
    for (size_t band = 0; band + 1 < ys.size(); ++band) {
        Float ya = ys[band], yb = ys[band + 1];
        cross.clear();
        for (const Segment& s : segs) {
            Float lo = std::min(s.y0, s.y1), hi = std::max(s.y0, s.y1);
            if (s.y0 == s.y1 || lo > ya || hi < yb) continue;
            Float t0 = (ya - s.y0) / (s.y1 - s.y0), t1 = (yb - s.y0) / (s.y1 - s.y0);
            Float xa = s.x0 + (s.x1 - s.x0) * t0, xb = s.x0 + (s.x1 - s.x0) * t1;
            cross.push_back({xa, xb, (xa + xb) * 0.5f});
        }
        std::sort(cross.begin(), cross.end(), [](const Cross& a, const Cross& b) { return a.mid < b.mid; });
        for (size_t i = 0; i + 1 < cross.size(); i += 2) {
            if (mesh.vertices.size() / 2 + 4 > 65535) {
                out.push_back(mesh);
                mesh.vertices.clear();
                mesh.indices.clear();
            }
            UInt16 base = UInt16(mesh.vertices.size() / 2);
            const Cross& l = cross[i];
            const Cross& rr = cross[i + 1];
            SInt16 v[8] = {ClampTwips(l.xa), ClampTwips(ya), ClampTwips(rr.xa), ClampTwips(ya),
                           ClampTwips(rr.xb), ClampTwips(yb), ClampTwips(l.xb), ClampTwips(yb)};
            mesh.vertices.insert(mesh.vertices.end(), v, v + 8);
            UInt16 idx[6] = {base, UInt16(base + 1), UInt16(base + 2), base, UInt16(base + 2), UInt16(base + 3)};
            mesh.indices.insert(mesh.indices.end(), idx, idx + 6);
        }
    }
    if (!mesh.indices.empty()) out.push_back(mesh);
}

// ---- Parsing --------------------------------------------------------------------------------------------

class Parser {
public:
    Parser(MovieData& movie, GFxLoader* loader, GString* error, UInt32 importDepth)
        : movie_(movie), loader_(loader), error_(error), importDepth_(importDepth) {}

    bool Fail(const char* why) {
        if (!failed_ && error_) *error_ = why;
        failed_ = true;
        return false;
    }

    // The tags of one timeline, up to its End tag or the end of the data.
    bool ParseTags(Reader& r, Timeline& timeline, UInt16 spriteId, UInt32 declaredFrames) {
        KVector<ControlTag> current;
        bool ended = false;
        while (!failed_ && r.Remaining() > 0) {
            UInt16 head = r.U16();
            UInt32 code = head >> 6, length = head & 0x3F;
            if (length == 0x3F) length = r.U32();
            if (r.Bad()) return Fail("truncated tag header");
            if (length > r.Remaining()) return Fail("a tag runs past the end of the file");
            Reader t(r.Here(), length);
            r.Skip(length);
            if (code == SwfFormat::Tag_End) {
                ended = true;
                break;
            }
            switch (code) {
                case SwfFormat::Tag_ShowFrame:
                    timeline.frames.push_back(current);
                    current.clear();
                    break;
                case SwfFormat::Tag_PlaceObject:
                case SwfFormat::Tag_PlaceObject2:
                case SwfFormat::Tag_PlaceObject3: {
                    ControlTag tag;
                    if (!ParsePlace(t, code, tag)) return Fail("bad place tag");
                    current.push_back(tag);
                    break;
                }
                case SwfFormat::Tag_RemoveObject:
                case SwfFormat::Tag_RemoveObject2: {
                    ControlTag tag;
                    tag.kind = ControlTag::Remove;
                    if (code == SwfFormat::Tag_RemoveObject) t.U16();
                    tag.depth = t.U16();
                    if (t.Bad()) return Fail("bad remove tag");
                    current.push_back(tag);
                    break;
                }
                case SwfFormat::Tag_DoAction: {
                    ControlTag tag;
                    tag.kind = ControlTag::Action;
                    ParseActions(t, tag);
                    movie_.skippedActions += tag.skippedActions;
                    current.push_back(tag);
                    break;
                }
                case SwfFormat::Tag_FrameLabel: {
                    std::string name = t.String();
                    if (t.Bad()) return Fail("bad frame label");
                    timeline.labels.emplace(ToK(name), UInt32(timeline.frames.size()));
                    break;
                }
                default:
                    if (spriteId != 0) {
                        ++movie_.skippedTags;  // definitions belong to the root timeline
                    } else if (!ParseDefinition(t, code)) {
                        return false;
                    }
                    break;
            }
        }
        if (spriteId != 0 && !ended) return Fail("a sprite has no end tag");
        if (!current.empty()) timeline.frames.push_back(current);
        while (timeline.frames.size() < declaredFrames && timeline.frames.size() < 65535)
            timeline.frames.push_back(KVector<ControlTag>());
        if (timeline.frames.empty()) timeline.frames.push_back(KVector<ControlTag>());
        timeline.frameCount = UInt32(timeline.frames.size());
        return true;
    }

private:
    bool ParsePlace(Reader& t, UInt32 code, ControlTag& tag) {
        tag.kind = ControlTag::Place;
        if (code == SwfFormat::Tag_PlaceObject) {
            tag.characterId = t.U16();
            tag.depth = t.U16();
            tag.hasCharacter = true;
            tag.hasMatrix = true;
            tag.matrix = ToMatrix(t.ReadMatrix());
            if (t.Remaining() > 0) {
                tag.hasCxform = true;
                tag.cxform = ToCxform(t.ReadCxform(false));
            }
            return !t.Bad();
        }
        UByte flags = t.U8();
        UByte flags2 = code == SwfFormat::Tag_PlaceObject3 ? t.U8() : 0;
        tag.depth = t.U16();
        if (code == SwfFormat::Tag_PlaceObject3 && ((flags2 & 0x08) || ((flags2 & 0x10) && (flags & 0x02)))) t.String();
        tag.isMove = (flags & 0x01) != 0;
        if (flags & 0x02) {
            tag.hasCharacter = true;
            tag.characterId = t.U16();
        }
        if (flags & 0x04) {
            tag.hasMatrix = true;
            tag.matrix = ToMatrix(t.ReadMatrix());
        }
        if (flags & 0x08) {
            tag.hasCxform = true;
            tag.cxform = ToCxform(t.ReadCxform(true));
        }
        if (flags & 0x10) {
            tag.hasRatio = true;
            tag.ratio = t.U16();
        }
        if (flags & 0x20) {
            tag.hasName = true;
            tag.name = ToK(t.String());
        }
        if (flags & 0x40) {
            tag.hasClipDepth = true;
            tag.clipDepth = t.U16();
        }
        if (code == SwfFormat::Tag_PlaceObject3) {
            if (flags2 & 0x01) tag.filterCount = SwfFormat::SkipFilterList(t);
            if (flags2 & 0x02) {
                tag.hasBlend = true;
                tag.blendMode = t.U8();
            }
            if (flags2 & 0x04) t.U8();
            if (flags2 & 0x20) {
                tag.hasVisible = true;
                tag.visible = t.U8();
            }
            if (flags2 & 0x40) t.Skip(4);
        }
        // Clip actions are scripts: not run, not read.
        return !t.Bad();
    }

    void ParseActions(Reader& t, ControlTag& tag) {
        tag.code.assign(t.Here(), t.Here() + t.Remaining());
        tag.skippedActions = CountUnknownActions(tag.code.data(), tag.code.size());
    }

    bool Define(UInt16 id, Character* c) {
        auto it = movie_.characters.find(id);
        if (it != movie_.characters.end()) {
            delete it->second;
            it->second = c;
        } else {
            movie_.characters.emplace(id, c);
        }
        return true;
    }

    bool ParseDefinition(Reader& t, UInt32 code) {
        switch (code) {
            case SwfFormat::Tag_SetBackgroundColor:
                movie_.background = ReadRGB(t);
                return true;
            case SwfFormat::Tag_DefineShape: return ParseShape(t, 1);
            case SwfFormat::Tag_DefineShape2: return ParseShape(t, 2);
            case SwfFormat::Tag_DefineShape3: return ParseShape(t, 3);
            case SwfFormat::Tag_DefineShape4: return ParseShape(t, 4);
            case SwfFormat::Tag_DefineSprite: {
                if (depth_ > 0) return Fail("sprite inside a sprite");
                UInt16 id = t.U16();
                UInt16 frames = t.U16();
                if (t.Bad()) return Fail("bad sprite");
                SpriteChar* s = new SpriteChar();
                ++depth_;
                bool ok = ParseTags(t, s->timeline, id, frames);
                --depth_;
                if (!ok) {
                    delete s;
                    return false;
                }
                return Define(id, s);
            }
            case SwfFormat::Tag_DefineBitsLossless: return ParseLossless(t, false);
            case SwfFormat::Tag_DefineBitsLossless2: return ParseLossless(t, true);
            case SwfFormat::Tag_JPEGTables:
                jpegTables_.assign(t.Here(), t.Here() + t.Remaining());
                return true;
            case SwfFormat::Tag_DefineBits: {
                UInt16 id = t.U16();
                KVector<UByte> data;
                StripMarkers(jpegTables_.data(), jpegTables_.size(), data, true);
                StripMarkers(t.Here(), t.Remaining(), data, false);
                return ParseJpeg(id, data.data(), data.size(), nullptr, 0);
            }
            case SwfFormat::Tag_DefineBitsJPEG2: {
                UInt16 id = t.U16();
                KVector<UByte> data;
                StripMarkers(t.Here(), t.Remaining(), data, false);
                return ParseJpeg(id, data.data(), data.size(), nullptr, 0);
            }
            case SwfFormat::Tag_DefineBitsJPEG3: {
                UInt16 id = t.U16();
                UInt32 alphaOffset = t.U32();
                if (t.Bad() || alphaOffset > t.Remaining()) return Fail("bad JPEG with alpha");
                KVector<UByte> data;
                StripMarkers(t.Here(), alphaOffset, data, false);
                return ParseJpeg(id, data.data(), data.size(), t.Here() + alphaOffset, t.Remaining() - alphaOffset);
            }
            case SwfFormat::Tag_DefineFont: {
                UInt16 id = t.U16();
                FontChar* f = new FontChar();
                UInt16 first = t.U16();
                f->codes.resize(first / 2);
                for (size_t i = 0; i < f->codes.size(); ++i) f->codes[i] = UInt16(i);
                return Define(id, f);
            }
            case SwfFormat::Tag_DefineFontInfo:
            case SwfFormat::Tag_DefineFontInfo2: {
                UInt16 id = t.U16();
                std::string name;
                UByte nameLen = t.U8();
                for (UByte i = 0; i < nameLen; ++i) name.push_back(char(t.U8()));
                UByte flags = t.U8();
                if (code == SwfFormat::Tag_DefineFontInfo2) t.U8();
                auto it = movie_.characters.find(id);
                if (t.Bad() || it == movie_.characters.end() || it->second->kind != Character::Font) {
                    ++movie_.skippedTags;
                    return true;
                }
                FontChar* f = static_cast<FontChar*>(it->second);
                f->name = ToK(name);
                for (size_t i = 0; i < f->codes.size(); ++i) f->codes[i] = (flags & 0x01) ? t.U16() : t.U8();
                return t.Bad() ? Fail("bad font info") : true;
            }
            case SwfFormat::Tag_DefineFont2:
            case SwfFormat::Tag_DefineFont3: return ParseFont2(t);
            case SwfFormat::Tag_DefineText: return ParseText(t, false);
            case SwfFormat::Tag_DefineText2: return ParseText(t, true);
            case SwfFormat::Tag_DefineEditText: return ParseEditText(t);
            case SwfFormat::Tag_DefineButton:
            case SwfFormat::Tag_DefineButton2: return ParseButton(t, code == SwfFormat::Tag_DefineButton2);
            case SwfFormat::Tag_ExportAssets: {
                UInt16 count = t.U16();
                for (UInt16 i = 0; i < count && !t.Bad(); ++i) {
                    UInt16 id = t.U16();
                    std::string name = t.String();
                    if (!t.Bad()) movie_.exports[ToK(name)] = id;
                }
                return t.Bad() ? Fail("bad export list") : true;
            }
            case SwfFormat::Tag_ImportAssets:
            case SwfFormat::Tag_ImportAssets2: return ParseImport(t, code == SwfFormat::Tag_ImportAssets2);
            default: ++movie_.skippedTags; return true;
        }
    }

    // JPEG data of the file: an SOI/EOI pair in front (older files) and, for the tables, the trailing EOI go.
    static void StripMarkers(const UByte* p, UPInt n, KVector<UByte>& out, bool tables) {
        if (n >= 4 && p[0] == 0xFF && p[1] == 0xD9 && p[2] == 0xFF && p[3] == 0xD8) {
            p += 4;
            n -= 4;
        }
        if (tables) {
            if (n >= 2 && p[n - 2] == 0xFF && p[n - 1] == 0xD9) n -= 2;
            out.insert(out.end(), p, p + n);
            return;
        }
        if (!out.empty() && n >= 2 && p[0] == 0xFF && p[1] == 0xD8) {
            p += 2;
            n -= 2;
        }
        out.insert(out.end(), p, p + n);
    }

    struct JpegError {
        jpeg_error_mgr mgr;
        std::jmp_buf jump;
    };
    static void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
    static void JpegSilent(j_common_ptr, int) {}

    bool ParseJpeg(UInt16 id, const UByte* data, UPInt size, const UByte* alpha, UPInt alphaSize) {
        if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
            ++movie_.skippedTags;  // PNG or GIF data in a JPEG tag: not read here
            return true;
        }
        BitmapChar* bmp = new BitmapChar();
        bool ok = DecodeJpeg(data, size, *bmp);
        if (ok && alpha) {
            KVector<UByte> a;
            ok = Inflate(alpha, alphaSize, UPInt(bmp->width) * bmp->height, a);
            for (size_t i = 0; ok && i < a.size(); ++i) bmp->pixels[i] = (bmp->pixels[i] & 0x00FFFFFFu) | (UInt32(a[i]) << 24);
        }
        if (!ok) {
            delete bmp;
            return Fail("bad JPEG bitmap");
        }
        return Define(id, bmp);
    }

    bool DecodeJpeg(const UByte* data, UPInt size, BitmapChar& bmp) {
        jpegRow_.clear();
        return DecodeJpegInto(data, size, bmp, jpegRow_);
    }

    // No object with a destructor lives in this function's frame: the decoder's errors jump back into it.
    static bool DecodeJpegInto(const UByte* data, UPInt size, BitmapChar& bmp, KVector<UByte>& row) {
        jpeg_decompress_struct info;
        JpegError err;
        info.err = jpeg_std_error(&err.mgr);
        err.mgr.error_exit = JpegFail;
        err.mgr.emit_message = JpegSilent;
        if (setjmp(err.jump)) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        jpeg_read_header(&info, TRUE);
        if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxBitmapSide ||
            info.image_height > kMaxBitmapSide) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        bmp.width = info.output_width;
        bmp.height = info.output_height;
        bmp.pixels.assign(UPInt(bmp.width) * bmp.height, 0xFF000000u);
        row.resize(UPInt(bmp.width) * info.output_components);
        while (info.output_scanline < info.output_height) {
            UByte* rows[1] = {row.data()};
            UInt32 y = info.output_scanline;
            jpeg_read_scanlines(&info, rows, 1);
            for (UInt32 x = 0; x < bmp.width; ++x) {
                const UByte* p = &row[UPInt(x) * info.output_components];
                bmp.pixels[UPInt(y) * bmp.width + x] = 0xFF000000u | (UInt32(p[0]) << 16) | (UInt32(p[1]) << 8) | p[2];
            }
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        return true;
    }

    // Exactly `expected` bytes out of the zlib stream, else false.
    static bool Inflate(const UByte* in, UPInt inSize, UPInt expected, KVector<UByte>& out) {
        // zlib expands at most ~1032 times: a larger size claimed by the header cannot be in the data, and
        // making room for it first could ask for gigabytes.
        if (expected / 1032 > inSize) return false;
        out.assign(expected, 0);
        z_stream z;
        std::memset(&z, 0, sizeof(z));
        if (inflateInit(&z) != Z_OK) return false;
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = uInt(inSize);
        z.next_out = out.data();
        z.avail_out = uInt(expected);
        int rc = inflate(&z, Z_FINISH);
        bool ok = (rc == Z_STREAM_END || rc == Z_BUF_ERROR || rc == Z_OK) && z.avail_out == 0;
        inflateEnd(&z);
        return ok;
    }

    bool ParseLossless(Reader& t, bool alpha) {
        UInt16 id = t.U16();
        UByte format = t.U8();
        UInt32 w = t.U16(), h = t.U16();
        UInt32 tableSize = format == 3 ? UInt32(t.U8()) + 1 : 0;
        if (t.Bad()) return Fail("bad lossless bitmap");
        if (w == 0 || h == 0 || w > kMaxBitmapSide || h > kMaxBitmapSide) return Fail("bitmap size out of range");
        UInt32 entry = alpha ? 4 : 3;
        UPInt rowBytes;
        if (format == 3) rowBytes = (w + 3) & ~3u;
        else if (format == 4) rowBytes = (w * 2 + 3) & ~3u;
        else if (format == 5) rowBytes = UPInt(w) * 4;
        else return Fail("unknown lossless format");
        UPInt tableBytes = UPInt(tableSize) * entry;
        KVector<UByte> raw;
        if (!Inflate(t.Here(), t.Remaining(), tableBytes + rowBytes * h, raw)) return Fail("bad lossless data");
        BitmapChar* bmp = new BitmapChar();
        bmp->width = w;
        bmp->height = h;
        bmp->pixels.resize(UPInt(w) * h);
        for (UInt32 y = 0; y < h; ++y) {
            const UByte* row = raw.data() + tableBytes + rowBytes * y;
            for (UInt32 x = 0; x < w; ++x) {
                UInt32 px;
                if (format == 3) {
                    UInt32 i = row[x];
                    if (i >= tableSize) {
                        px = 0;
                    } else {
                        const UByte* c = raw.data() + UPInt(i) * entry;
                        px = (UInt32(alpha ? c[3] : 255) << 24) | (UInt32(c[0]) << 16) | (UInt32(c[1]) << 8) | c[2];
                    }
                } else if (format == 4) {
                    UInt32 v = (UInt32(row[x * 2]) << 8) | row[x * 2 + 1];
                    UInt32 r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
                    px = 0xFF000000u | ((r5 * 255 / 31) << 16) | ((g5 * 255 / 31) << 8) | (b5 * 255 / 31);
                } else {
                    const UByte* c = row + UPInt(x) * 4;
                    px = (UInt32(alpha ? c[0] : 255) << 24) | (UInt32(c[1]) << 16) | (UInt32(c[2]) << 8) | c[3];
                }
                bmp->pixels[UPInt(y) * w + x] = px;
            }
        }
        return Define(id, bmp);
    }

    bool ReadFillStyle(Reader& t, int shape, FillStyle& f) {
        f.type = t.U8();
        if (f.type == 0x00) {
            f.color = shape >= 3 ? ReadRGBA(t) : ReadRGB(t);
        } else if (f.type == 0x10 || f.type == 0x12 || f.type == 0x13) {
            f.matrix = ToMatrix(t.ReadMatrix());
            UByte head = t.U8();
            UInt32 count = head & 0x0F;
            for (UInt32 i = 0; i < count; ++i) {
                GradientRecord g;
                g.ratio = t.U8();
                g.color = shape >= 3 ? ReadRGBA(t) : ReadRGB(t);
                f.gradient.push_back(g);
            }
            if (f.type == 0x13) t.U16();
        } else if (f.type >= 0x40 && f.type <= 0x43) {
            f.bitmapId = t.U16();
            f.matrix = ToMatrix(t.ReadMatrix());
        } else {
            return Fail("unknown fill style");
        }
        return !t.Bad();
    }

    bool ReadStyles(Reader& t, int shape, ShapeChar& s) {
        UInt32 fills = t.U8();
        if (fills == 0xFF && shape >= 2) fills = t.U16();
        for (UInt32 i = 0; i < fills && !t.Bad(); ++i) {
            FillStyle f;
            if (!ReadFillStyle(t, shape, f)) return Fail("bad fill style");
            s.fills.push_back(f);
        }
        UInt32 lines = t.U8();
        if (lines == 0xFF) lines = t.U16();
        for (UInt32 i = 0; i < lines && !t.Bad(); ++i) {
            LineStyle l;
            l.width = t.U16();
            if (shape == 4) {
                UInt32 bits = t.U16();
                bool hasFill = (bits & 0x0800) != 0;
                UInt32 join = (bits >> 12) & 3;
                if (join == 2) t.U16();
                if (hasFill) {
                    FillStyle f;
                    if (!ReadFillStyle(t, 4, f)) return false;
                    l.color = f.type == 0 ? f.color : (f.gradient.empty() ? GColor(0, 0, 0) : f.gradient[0].color);
                } else {
                    l.color = ReadRGBA(t);
                }
            } else {
                l.color = shape == 3 ? ReadRGBA(t) : ReadRGB(t);
            }
            s.lines.push_back(l);
        }
        return t.Bad() ? Fail("bad line styles") : true;
    }

    bool ParseShape(Reader& t, int shape) {
        UInt16 id = t.U16();
        SwfFormat::Reader::Rect b = t.ReadRect();
        if (shape == 4) {
            t.ReadRect();
            t.U8();
        }
        if (t.Bad()) return Fail("bad shape header");
        ShapeChar* s = new ShapeChar();
        s->bounds = GRectF(Float(b.xMin), Float(b.yMin), Float(b.xMax), Float(b.yMax));
        if (!ParseShapeRecords(t, shape, *s, true)) {
            delete s;
            return false;
        }
        return Define(id, s);
    }

    static void Flatten(Float x0, Float y0, Float cx, Float cy, Float ax, Float ay, KVector<Float>& pts) {
        Float len = std::fabs(cx - x0) + std::fabs(cy - y0) + std::fabs(ax - cx) + std::fabs(ay - cy);
        int n = int(len / 60.0f);
        n = std::max(2, std::min(16, n));
        for (int i = 1; i <= n; ++i) {
            Float u = Float(i) / n, v = 1 - u;
            pts.push_back(v * v * x0 + 2 * u * v * cx + u * u * ax);
            pts.push_back(v * v * y0 + 2 * u * v * cy + u * u * ay);
        }
    }

    bool ParseShapeRecords(Reader& t, int shape, ShapeChar& s, bool withStyles) {
        UInt32 fillBase = 0, lineBase = 0;
        if (withStyles && !ReadStyles(t, shape, s)) return false;
        t.Align();
        UInt32 fillBits = t.UB(4), lineBits = t.UB(4);
        Float x = 0, y = 0;
        UInt32 fill0 = 0, fill1 = 0, line = 0;
        KMap<UInt32, KVector<Segment>> perFill;
        Strip strip;
        auto endStrip = [&]() {
            if (strip.vertices.size() >= 4) s.strips.push_back(strip);
            strip.vertices.clear();
        };
        auto addEdge = [&](Float nx, Float ny, const KVector<Float>* pts) {
            KVector<Float> one;
            if (!pts) {
                one.push_back(nx);
                one.push_back(ny);
                pts = &one;
            }
            Float px = x, py = y;
            for (size_t i = 0; i + 1 < pts->size(); i += 2) {
                Float qx = (*pts)[i], qy = (*pts)[i + 1];
                if (fill0 != fill1) {
                    if (fill0) perFill[fill0 - 1].push_back({px, py, qx, qy});
                    if (fill1) perFill[fill1 - 1].push_back({px, py, qx, qy});
                }
                if (line) {
                    if (strip.vertices.empty()) {
                        strip.line = line - 1;
                        strip.vertices.push_back(ClampTwips(px));
                        strip.vertices.push_back(ClampTwips(py));
                    }
                    strip.vertices.push_back(ClampTwips(qx));
                    strip.vertices.push_back(ClampTwips(qy));
                }
                px = qx;
                py = qy;
            }
            x = nx;
            y = ny;
        };
        UInt32 records = 0;
        while (!t.Bad()) {
            if (++records > 1000000) return Fail("too many shape records");
            if (t.UB(1) == 0) {
                UInt32 flags = t.UB(5);
                if (flags == 0) break;
                if (flags & 0x01) {
                    unsigned n = t.UB(5);
                    x = Float(t.SB(n));
                    y = Float(t.SB(n));
                    endStrip();
                }
                if (flags & 0x02) fill0 = t.UB(fillBits);
                if (flags & 0x04) fill1 = t.UB(fillBits);
                if (flags & 0x08) {
                    line = t.UB(lineBits);
                    endStrip();
                }
                if (fill0) fill0 += fillBase;
                if (fill1) fill1 += fillBase;
                if (line && (flags & 0x08)) line += lineBase;
                if ((flags & 0x10) && withStyles && shape >= 2) {
                    fillBase = UInt32(s.fills.size());
                    lineBase = UInt32(s.lines.size());
                    if (!ReadStyles(t, shape, s)) return false;
                    t.Align();
                    fillBits = t.UB(4);
                    lineBits = t.UB(4);
                    fill0 = fill1 = line = 0;
                    endStrip();
                }
                if (fill0 > s.fills.size() || fill1 > s.fills.size() || line > s.lines.size())
                    return Fail("a shape names a style it does not have");
            } else if (t.UB(1) == 1) {
                unsigned n = t.UB(4) + 2;
                Float dx = 0, dy = 0;
                if (t.UB(1)) {
                    dx = Float(t.SB(n));
                    dy = Float(t.SB(n));
                } else if (t.UB(1)) {
                    dy = Float(t.SB(n));
                } else {
                    dx = Float(t.SB(n));
                }
                addEdge(x + dx, y + dy, nullptr);
            } else {
                unsigned n = t.UB(4) + 2;
                Float cx = x + Float(t.SB(n)), cy = y + Float(t.SB(n));
                Float ax = cx + Float(t.SB(n)), ay = cy + Float(t.SB(n));
                KVector<Float> pts;
                Flatten(x, y, cx, cy, ax, ay, pts);
                addEdge(ax, ay, &pts);
            }
        }
        if (t.Bad()) return Fail("truncated shape records");
        endStrip();
        for (auto& f : perFill) Tessellate(f.second, f.first, s.meshes);
        return true;
    }

    bool ParseFont2(Reader& t) {
        UInt16 id = t.U16();
        UByte flags = t.U8();
        t.U8();
        UByte nameLen = t.U8();
        std::string name;
        for (UByte i = 0; i < nameLen; ++i) name.push_back(char(t.U8()));
        UInt16 glyphs = t.U16();
        size_t tableStart = t.Position();
        bool wideOffsets = (flags & 0x08) != 0, wideCodes = (flags & 0x04) != 0;
        if (glyphs) t.Skip(size_t(glyphs) * (wideOffsets ? 4 : 2));
        UInt32 codeOffset = glyphs ? (wideOffsets ? t.U32() : t.U16()) : 0;
        if (t.Bad()) return Fail("bad font");
        FontChar* f = new FontChar();
        f->name = ToK(name);
        if (glyphs) {
            t.Seek(tableStart + codeOffset);
            for (UInt16 i = 0; i < glyphs; ++i) f->codes.push_back(wideCodes ? t.U16() : t.U8());
        }
        if (t.Bad()) {
            delete f;
            return Fail("bad font code table");
        }
        return Define(id, f);
    }

    bool ParseText(Reader& t, bool alpha) {
        UInt16 id = t.U16();
        SwfFormat::Reader::Rect b = t.ReadRect();
        TextChar* text = new TextChar();
        text->bounds = GRectF(Float(b.xMin), Float(b.yMin), Float(b.xMax), Float(b.yMax));
        text->matrix = ToMatrix(t.ReadMatrix());
        unsigned glyphBits = t.U8(), advanceBits = t.U8();
        const FontChar* font = nullptr;
        GColor color(0, 0, 0, 255);
        Float height = 240, px = 0, py = 0;
        while (!t.Bad()) {
            UByte head = t.U8();
            if (head == 0) break;
            if (head & 0x80) {
                if (head & 0x08) {
                    const Character* c = movie_.Find(t.U16());
                    font = c && c->kind == Character::Font ? static_cast<const FontChar*>(c) : nullptr;
                }
                if (head & 0x04) color = alpha ? ReadRGBA(t) : ReadRGB(t);
                if (head & 0x01) px = t.S16();
                if (head & 0x02) py = t.S16();
                if (head & 0x08) height = t.U16();
            }
            UByte count = t.U8();
            TextRecord rec;
            rec.color = color;
            rec.height = height;
            for (UByte i = 0; i < count && !t.Bad(); ++i) {
                UInt32 index = t.UB(glyphBits);
                Float advance = Float(t.SB(advanceBits));
                UInt16 code = font && index < font->codes.size() ? font->codes[index] : UInt16('?');
                rec.glyphs.push_back({code, px, py});
                px += advance;
            }
            t.Align();
            text->records.push_back(rec);
        }
        if (t.Bad()) {
            delete text;
            return Fail("bad static text");
        }
        return Define(id, text);
    }

    bool ParseEditText(Reader& t) {
        UInt16 id = t.U16();
        EditTextChar* e = new EditTextChar();
        SwfFormat::Reader::Rect b = t.ReadRect();
        e->bounds = GRectF(Float(b.xMin), Float(b.yMin), Float(b.xMax), Float(b.yMax));
        UByte f1 = t.U8(), f2 = t.U8();
        e->flags = UInt16((f1 << 8) | f2);
        if (f1 & 0x01) e->fontId = t.U16();
        if (f2 & 0x80) t.String();
        if (f1 & 0x01) e->fontHeight = t.U16();
        if (f1 & 0x04) e->color = ReadRGBA(t);
        if (f1 & 0x02) t.U16();
        if (f2 & 0x20) {
            e->align = t.U8();
            t.U16();
            t.U16();
            t.U16();
            t.U16();
        }
        e->variableName = ToK(t.String());
        if (f1 & 0x80) e->initialText = ToK(t.String());
        if (t.Bad()) {
            delete e;
            return Fail("bad text field");
        }
        return Define(id, e);
    }

    bool ParseButton(Reader& t, bool two) {
        UInt16 id = t.U16();
        if (two) {
            t.U8();
            t.U16();
        }
        ButtonChar* btn = new ButtonChar();
        while (!t.Bad()) {
            UByte flags = t.U8();
            if (flags == 0) break;
            ButtonRecord rec;
            rec.characterId = t.U16();
            rec.depth = t.U16();
            rec.matrix = ToMatrix(t.ReadMatrix());
            if (two) {
                rec.cxform = ToCxform(t.ReadCxform(true));
                if (flags & 0x10) SwfFormat::SkipFilterList(t);
                if (flags & 0x20) t.U8();
            }
            if (flags & 0x01) btn->upState.push_back(rec);
        }
        if (t.Bad()) {
            delete btn;
            return Fail("bad button");
        }
        return Define(id, btn);
    }

    bool ParseImport(Reader& t, bool two) {
        std::string url = t.String();
        if (two) {
            t.U8();
            t.U8();
        }
        UInt16 count = t.U16();
        if (t.Bad()) return Fail("bad import");
        GFxMovieDef* source = nullptr;
        if (importDepth_ + 1 >= kMaxNesting) return Fail("imports nested too deep");
        if (loader_) {
            // Relative to the importing movie's folder.
            std::string base(movie_.url.c_str());
            size_t slash = base.find_last_of("/\\");
            std::string path = (slash == std::string::npos || url.find(':') != std::string::npos || url[0] == '/')
                                   ? url
                                   : base.substr(0, slash + 1) + url;
            source = LoadMovieDef(*loader_, path.c_str(), importDepth_ + 1);
        }
        for (UInt16 i = 0; i < count && !t.Bad(); ++i) {
            UInt16 id = t.U16();
            std::string name = t.String();
            if (t.Bad()) break;
            if (!source) {
                ++movie_.skippedTags;
                continue;
            }
            auto it = source->GetData()->exports.find(ToK(name));
            if (it == source->GetData()->exports.end()) continue;
            ImportedChar* imp = new ImportedChar();
            source->AddRef();
            imp->source = source;
            imp->sourceId = it->second;
            Define(id, imp);
        }
        if (source) source->Release();
        return t.Bad() ? Fail("bad import list") : true;
    }

    MovieData& movie_;
    GFxLoader* loader_;
    GString* error_;
    UInt32 importDepth_;
    UInt32 depth_ = 0;
    bool failed_ = false;
    KVector<UByte> jpegTables_;
    KVector<UByte> jpegRow_;
};

}  // namespace

MovieData* ParseMovie(const UByte* data, UPInt length, const char* url, GFxLoader* loader, GString* error,
                      UInt32 importDepth) {
    if (length < 8) {
        if (error) *error = "not a movie: shorter than its header";
        return nullptr;
    }
    bool compressed = data[0] == 'C' && data[1] == 'W' && data[2] == 'S';
    if (data[0] == 'Z' && data[1] == 'W' && data[2] == 'S') {
        if (error) *error = "LZMA-compressed movies are not read";
        return nullptr;
    }
    if (!compressed && !(data[0] == 'F' && data[1] == 'W' && data[2] == 'S')) {
        if (error) *error = "not a movie: bad signature";
        return nullptr;
    }
    UInt32 version = data[3];
    UInt32 fileLength = UInt32(data[4]) | (UInt32(data[5]) << 8) | (UInt32(data[6]) << 16) | (UInt32(data[7]) << 24);
    if (version > 10) {
        if (error) *error = "movie version above 10";
        return nullptr;
    }
    if (fileLength <= 8 || fileLength > kMaxFileLength) {
        if (error) *error = "movie length out of range";
        return nullptr;
    }
    KVector<UByte> inflated;
    const UByte* body;
    UPInt bodyLength;
    if (compressed) {
        inflated.assign(fileLength - 8, 0);
        z_stream z;
        std::memset(&z, 0, sizeof(z));
        if (inflateInit(&z) != Z_OK) return nullptr;
        z.next_in = const_cast<Bytef*>(data + 8);
        z.avail_in = uInt(length - 8);
        z.next_out = inflated.data();
        z.avail_out = uInt(inflated.size());
        inflate(&z, Z_FINISH);
        bool ok = z.avail_out == 0;
        inflateEnd(&z);
        if (!ok) {
            if (error) *error = "compressed movie shorter than its stored length";
            return nullptr;
        }
        body = inflated.data();
        bodyLength = inflated.size();
    } else {
        if (fileLength > length) {
            if (error) *error = "movie shorter than its stored length";
            return nullptr;
        }
        body = data + 8;
        bodyLength = fileLength - 8;
    }
    MovieData* movie = new MovieData();
    movie->url = url ? url : "";
    movie->version = version;
    movie->compressed = compressed;
    movie->fileLength = fileLength;
    Reader r(body, bodyLength);
    SwfFormat::Reader::Rect rect = r.ReadRect();
    UInt16 rate = r.U16();
    UInt16 frames = r.U16();
    if (r.Bad()) {
        if (error) *error = "truncated movie header";
        delete movie;
        return nullptr;
    }
    movie->frameRect = GRectF(Float(rect.xMin), Float(rect.yMin), Float(rect.xMax), Float(rect.yMax));
    movie->frameRate = rate ? rate / 256.0f : 12.0f;
    if (movie->frameRate > 120.0f) movie->frameRate = 120.0f;
    Parser parser(*movie, loader, error, importDepth);
    if (!parser.ParseTags(r, movie->root, 0, frames)) {
        delete movie;
        return nullptr;
    }
    return movie;
}

}  // namespace GFxKitInternal
