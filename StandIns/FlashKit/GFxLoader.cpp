// Flash player kit stand-in: states, the loader, images and managed script values.
#include "FlashKit/GFxLoader.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FlashKit/GFxPlayerImpl.h"

// ---- State bags ------------------------------------------------------------------------------------------

GFxStateBag::~GFxStateBag() {
    // Each slot owns one reference, taken in SetState, so a state installed under two types is
    // released twice, once for each slot.
    for (GFxState*& s : states_)
        if (s) {
            s->Release();
            s = nullptr;
        }
}

void GFxStateBag::SetState(GFxState::StateType type, GFxState* state) {
    // Usable types run from 1 to 39. Anything else is ignored before a reference is taken, so the
    // caller's count stays as it was.
    if (type <= GFxState::State_None || type >= GFxState::State_Count) return;
    // The new reference comes before the old one is given back, so installing the state already in
    // the slot cannot destroy it.
    if (state) state->AddRef();
    GFxState* old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old = states_[type];
        states_[type] = state;
    }
    // Released after the lock is gone: a last release runs the state's destructor, and if that
    // came back to this bag it would block on the mutex, which is not recursive.
    if (old) old->Release();
}

GFxState* GFxStateBag::GetStateAddRef(GFxState::StateType type) const {
    if (type <= GFxState::State_None || type >= GFxState::State_Count) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    GFxState* s = states_[type];
    // The reference is taken under the lock. Taken later, another thread's SetState could replace
    // and destroy the state in between.
    if (s) s->AddRef();
    return s;
}

// ---- Log -------------------------------------------------------------------------------------------------

void GFxLog::LogMessageVarg(LogMessageType, const char* format, va_list args) {
    // The type is not printed and no newline is added, so a message carries its own line end. An
    // override of this method receives what the three variadic methods below log, too.
    std::vfprintf(stderr, format, args);
}

void GFxLog::LogMessageByType(LogMessageType type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogMessageVarg(type, format, args);
    va_end(args);
}

void GFxLog::LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogMessageVarg(Log_MessageType_Error, format, args);
    va_end(args);
}

void GFxLog::LogWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogMessageVarg(Log_MessageType_Warning, format, args);
    va_end(args);
}

// ---- Translator ------------------------------------------------------------------------------------------

void GFxTranslator::TranslateInfo::SetResult(const char* utf8, UPInt length) {
    // Null leaves the translation unset and keeps any earlier result. An empty string is
    // different: it counts as translated, to no text.
    if (!utf8) return;
    if (length == UPInt(-1)) length = std::strlen(utf8);
    result_.assign(utf8, utf8 + length);
    translated_ = true;
}

void GFxTranslator::TranslateInfo::SetResult(const char16_t* text, UPInt length) {
    if (!text) return;
    result_.clear();
    // Stops at the length or at the terminator, whichever comes first. The default length is the
    // largest value, so then the terminator decides.
    for (UPInt i = 0; i < length && text[i]; ++i) {
        char16_t c = text[i];
        if (c < 0x80) {
            result_.push_back(char(c));
        } else if (c < 0x800) {
            // Two bytes, the upper 5 bits and then the lower 6: 0x00E9 becomes C3 A9.
            result_.push_back(char(0xC0 | (c >> 6)));
            result_.push_back(char(0x80 | (c & 0x3F)));
        } else {
            // Three bytes, split 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            result_.push_back(char(0xE0 | (c >> 12)));
            result_.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            result_.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    translated_ = true;
}

// ---- Images ----------------------------------------------------------------------------------------------

UInt32 GImageBase::GetBytesPerPixel(ImageFormat format) {
    switch (format) {
        case Image_ARGB_8888: return 4;
        case Image_RGB_888: return 3;
        case Image_L_8:
        case Image_A_8: return 1;
        // A format not listed gives 0, which makes the pitch and data size of a GImage built with
        // it 0 as well.
        default: return 0;
    }
}

GImage::GImage(ImageFormat format, UInt32 width, UInt32 height) : ownsData_(true) {
    Format = format;
    Width = width;
    Height = height;
    // Rows are padded up to a multiple of 4 bytes: 5 pixels of RGB_888 take 15 bytes, and (15 + 3)
    // & ~3 gives a pitch of 16.
    Pitch = (width * GetBytesPerPixel(format) + 3) & ~3u;
    DataSize = UPInt(Pitch) * height;
    // An image without pixels still asks for one byte, so a zero-size request is never made.
    pData = static_cast<UByte*>(GMemory::Alloc(DataSize ? DataSize : 1));
    std::memset(pData, 0, DataSize);
}

GImage::~GImage() {
    if (ownsData_) GMemory::Free(pData);
}

void GImage::SetDataExternal(ImageFormat format, UInt32 width, UInt32 height, UInt32 pitch, UByte* data,
                             UPInt dataSize, UInt mipMaps) {
    // Only a buffer the image allocated is freed. From here on the pixels belong to the caller and
    // must stay in place as long as the image uses them; the destructor leaves them alone.
    if (ownsData_) GMemory::Free(pData);
    ownsData_ = false;
    Format = format;
    Width = width;
    Height = height;
    Pitch = pitch;
    pData = data;
    DataSize = dataSize;
    MipMapCount = mipMaps;
}

GImage* GImage::ReadPng(const char* path, GMemoryHeap*) {
    png_image image;
    // libpng's simplified reader wants the structure zeroed and the version set before the first
    // call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return nullptr;
    // The size is known from the header alone, so an empty or oversized picture is turned away
    // before memory is allocated for its pixels. The read has begun by then, so libpng's state has
    // to be freed here.
    if (image.width == 0 || image.height == 0 || image.width > GFxKitInternal::kMaxBitmapSide ||
        image.height > GFxKitInternal::kMaxBitmapSide) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_BGRA;  // one little-endian word of ARGB a pixel
    GImage* out = new GImage(Image_ARGB_8888, image.width, image.height);
    // libpng converts whatever the file holds to the format set above and writes rows at the
    // image's own pitch. On failure the half-filled image is released; on success the caller owns
    // the one reference.
    if (!png_image_finish_read(&image, nullptr, out->pData, png_int_32(out->Pitch), nullptr)) {
        png_image_free(&image);
        out->Release();
        return nullptr;
    }
    return out;
}

GImageInfo::GImageInfo(GTexture* texture, UInt width, UInt height)
    : texture_(texture), image_(nullptr), width_(width), height_(height) {
    if (texture_) texture_->AddRef();
}

// Without an image the record is 0 by 0, and GetTexture has nothing to build from.
GImageInfo::GImageInfo(GImage* image)
    : texture_(nullptr), image_(image), width_(image ? image->Width : 0), height_(image ? image->Height : 0) {
    if (image_) image_->AddRef();
}

GImageInfo::~GImageInfo() {
    if (texture_) texture_->Release();
    if (image_) image_->Release();
}

GTexture* GImageInfo::GetTexture(GRenderer* renderer) {
    // The texture is made once and kept; later calls return it without looking at the renderer. If
    // InitTexture fails the texture is dropped, so the next call tries again. The pointer returned
    // carries no extra reference: the record keeps its own until it is destroyed.
    if (!texture_ && image_ && renderer) {
        texture_ = renderer->CreateTexture();
        if (texture_ && !texture_->InitTexture(image_)) {
            texture_->Release();
            texture_ = nullptr;
        }
    }
    return texture_;
}

GImageInfoBase* GFxImageCreator::CreateImage(const GFxImageCreateInfo& info) {
    return info.pImage ? new GImageInfo(info.pImage) : nullptr;
}

// ---- Colour transforms -----------------------------------------------------------------------------------

const GRenderer::Cxform GRenderer::Cxform::Identity;

// The result applies this transform first and c second. Scale 0.5 add 10, followed by scale 2 add
// 5, gives add 10 * 2 + 5 = 25 and scale 1: 100 becomes 60 and then 125, as does 100 * 1 + 25. The
// add is computed before the scale, which keeps the result right even when c is this same object.
void GRenderer::Cxform::Concatenate(const Cxform& c) {
    for (int i = 0; i < 4; ++i) {
        M_[i][1] = M_[i][1] * c.M_[i][0] + c.M_[i][1];
        M_[i][0] *= c.M_[i][0];
    }
}

GColor GRenderer::Cxform::Transform(GColor in) const {
    // Most things are drawn without a colour transform: each channel would come back as it went in.
    if (IsIdentity()) return in;
    Float v[4] = {Float(in.GetRed()), Float(in.GetGreen()), Float(in.GetBlue()), Float(in.GetAlpha())};
    UByte out[4];
    for (int i = 0; i < 4; ++i) {
        Float x = v[i] * M_[i][0] + M_[i][1];
        // Clamped before the conversion, since a float outside a byte's range has no defined
        // conversion. The fraction is cut off: 200 * 1.5 = 300 gives 255, and 101 * 0.5 = 50.5
        // gives 50.
        out[i] = UByte(x < 0 ? 0 : x > 255 ? 255 : x);
    }
    return GColor(out[0], out[1], out[2], out[3]);
}

bool GRenderer::Cxform::IsIdentity() const {
    // The identity's own bits first (a compare of its bytes); an add of -0 is the identity too.
    static constexpr Float kIdentity[4][2] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
    if (std::memcmp(M_, kIdentity, sizeof M_) == 0) return true;
    for (int i = 0; i < 4; ++i)
        if (M_[i][0] != 1.0f || M_[i][1] != 0.0f) return false;
    return true;
}

// ---- Managed values --------------------------------------------------------------------------------------

namespace {

class KitObjectInterface : public GFxValue::ObjectInterface {};
KitObjectInterface gObjectInterface;

}  // namespace

// The node was built with placement new at the front of a block that also holds its characters, so
// it is destroyed by hand and one Free returns both.
void GFxValue::ObjectInterface::StringEnded(StringHead* node) {
    node->~StringHead();
    GMemory::Free(node);
}

bool GFxValue::ObjectInterface::GetMatrix3D(void* obj, GMatrix3D* out) const {
    // The void pointer must have been made from a GRefCountBase pointer, as the static cast
    // restores exactly that. The dynamic cast then turns away objects that are not script objects.
    GFxKitInternal::ScriptObject* so = dynamic_cast<GFxKitInternal::ScriptObject*>(static_cast<GRefCountBase*>(obj));
    if (!so) return false;
    // In pixels, as the program sees positions.
    *out = GMatrix3D(so->GetWorldMatrix());
    // Movie coordinates are in twips, 20 to a pixel: an offset of 400 becomes 20. Only the x and y
    // translation is converted; scale and rotation have no unit.
    out->M_[3][0] /= 20.0f;
    out->M_[3][1] /= 20.0f;
    return true;
}

void GFxValue::SetManagedString(const char* s) {
    if (!s) s = "";
    UPInt n = std::strlen(s);
    // One block holds the header, the characters and the terminator. The text is copied before the
    // old value is replaced below, so s may point into the string this value holds now.
    void* mem = GMemory::Alloc(sizeof(StringHead) + n + 1);
    StringHead* node = new (mem) StringHead();
    char* text = reinterpret_cast<char*>(node + 1);
    std::memcpy(text, s, n + 1);
    node->chars = text;
    node->refs.store(1);
    node->bytes = n;
    GFxValue v;
    v.pObjectInterface = &gObjectInterface;
    v.Type = ValueType(VT_String | VTC_ManagedBit);
    v.mValue.pData = node;
    // v holds the one reference; the assignment takes another and v's destructor gives its own back.
    *this = v;
}

namespace GFxKitInternal {
GFxValue::ObjectInterface* KitObjects() { return &gObjectInterface; }
}  // namespace GFxKitInternal

// ---- Font library ----------------------------------------------------------------------------------------

GFxFontLib::~GFxFontLib() {
    // One reference for each entry, so a definition added twice is released twice.
    for (UInt i = 0; i < count_; ++i) defs_[i]->Release();
    GMemory::Free(defs_);
}

void GFxFontLib::AddFontsFrom(GFxMovieDef* def, bool) {
    if (!def) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // The array grows by one entry a call. Duplicates are not looked for: a movie added twice is
    // listed twice, and GetFontCount counts its fonts twice.
    GFxMovieDef** grown = static_cast<GFxMovieDef**>(GMemory::Alloc(sizeof(GFxMovieDef*) * (count_ + 1)));
    if (count_) std::memcpy(grown, defs_, sizeof(GFxMovieDef*) * count_);
    GMemory::Free(defs_);
    defs_ = grown;
    def->AddRef();
    defs_[count_++] = def;
}

UInt GFxFontLib::GetFontCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    UInt fonts = 0;
    for (UInt i = 0; i < count_; ++i)
        for (auto& c : defs_[i]->GetData()->characters)
            if (c.second->kind == GFxKitInternal::Character::Font) ++fonts;
    return fonts;
}

bool GFxFontLib::HasFont(const char* name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Searches the definitions in the order they were added, under the same lock as AddFontsFrom,
    // which replaces the array.
    for (UInt i = 0; i < count_; ++i)
        for (auto& c : defs_[i]->GetData()->characters)
            if (c.second->kind == GFxKitInternal::Character::Font &&
                static_cast<const GFxKitInternal::FontChar*>(c.second)->name == name)
                return true;
    return false;
}

// ---- Loader ----------------------------------------------------------------------------------------------

GFxLoader::GFxLoader(GFxFileOpenerBase* fileOpener, GFxZlibSupport* zlib, GFxJpegSupport* jpeg)
    : imageCreator_(new GFxImageCreator()) {
    if (fileOpener) SetState(GFxState::State_FileOpener, fileOpener);
    if (zlib) SetState(GFxState::State_ZlibSupport, zlib);
    if (jpeg) SetState(GFxState::State_JpegSupport, jpeg);
    // The bag takes a reference of its own beside the loader's, so GetImageCreator stays valid
    // even after a program installs another image creator state.
    SetState(GFxState::State_ImageCreator, imageCreator_);
    GFxFontCacheManager* fontCache = new GFxFontCacheManager();
    SetState(GFxState::State_FontCacheManager, fontCache);
    // Gives back the creation reference, leaving the bag as the only owner.
    fontCache->Release();
}

GFxFontCacheManager* GFxStateBag::GetFontCacheManager() const {
    // The cast relies on the slot holding a GFxFontCacheManager: SetState files a state under the
    // type it is told and does not compare it with the state's own.
    return static_cast<GFxFontCacheManager*>(GetStateAddRef(GFxState::State_FontCacheManager));
}

GFxRenderConfig::GFxRenderConfig(GRenderer* renderer, UInt flags)
    : GFxState(State_RenderConfig), pRenderer(nullptr), Flags(flags), Caps() {
    SetRenderer(renderer);
}

GFxRenderConfig::~GFxRenderConfig() {
    if (pRenderer) pRenderer->Release();
}

void GFxRenderConfig::SetRenderer(GRenderer* renderer) {
    // Taken before the old renderer is released, so setting the same renderer again does not
    // destroy it.
    if (renderer) renderer->AddRef();
    if (pRenderer) pRenderer->Release();
    pRenderer = renderer;
    Caps = GRenderer::RenderCaps();
    // A failed query may have filled in part of the record, so the defaults are put back. Without
    // a renderer they stay as set above.
    if (pRenderer && !pRenderer->GetRenderCaps(&Caps)) Caps = GRenderer::RenderCaps();
}

GFxLoader::~GFxLoader() { imageCreator_->Release(); }

GFxMovieDef* GFxLoader::CreateMovie(const char* filename, UInt, UPInt) {
    // Both load options are ignored: the movie is read and parsed before this returns. It starts
    // at import depth 0 with no chain, which makes LoadMovieDef create a heap for it.
    return GFxKitInternal::LoadMovieDef(*this, filename, 0);
}

namespace GFxKitInternal {

namespace {
void LogError(GFxLoader& loader, const char* url, const char* why) {
    GFxLog* log = static_cast<GFxLog*>(loader.GetStateAddRef(GFxState::State_Log));
    if (log) {
        // The reason is passed as an argument and not as the format, so a percent sign in a path
        // or message is printed as it stands.
        log->LogError("Error: cannot load movie '%s': %s\n", url, why);
        log->Release();
    }
}
}  // namespace

ImportChain::~ImportChain() {
    // Drops the chain's own reference to each definition; those handed to callers are separate. A
    // null entry marks a movie that failed to parse.
    for (auto& m : loaded)
        if (m.second) m.second->Release();
}

GMemoryHeap* NewMovieHeap(const char* url) {
    GMemoryHeap::HeapDesc desc(0, 16, kMovieHeapPage, 0, ~UPInt(0), kMovieHeapLimit);
    return GMemory::GetCurrentHeap()->CreateHeap(url, desc);
}

GString BudgetReason(const GMemoryHeap& heap, const char* what) {
    char why[160];
    // The limit is shown in KiB: 1048576 >> 10 is 1024.
    std::snprintf(why, sizeof(why), "the movie would take more than %lu KiB of the kit's heap (%s)",
                  static_cast<unsigned long>(heap.GetDesc().Limit >> 10), what);
    return GString(why);
}

namespace {
// The file's bytes in the movie's heap, for the length of one load.
struct FileCopy {
    UByte* bytes = nullptr;
    ~FileCopy() { GMemory::Free(bytes); }
};
}  // namespace

GFxMovieDef* LoadMovieDef(GFxLoader& loader, const char* url, UInt32 importDepth, ImportChain* chain) {
    if (!url) return nullptr;
    // The first call of a load has no chain: it creates the heap and the chain, then calls itself.
    // A call that is given a chain works in the current heap, so movies read through one chain
    // share one heap and its limit.
    if (!chain) {
        GMemoryHeap* heap = NewMovieHeap(url);
        if (!heap) {
            LogError(loader, url, "no heap for it");
            return nullptr;
        }
        GFxMovieDef* def;
        {
            GHeapScope scope(heap);
            // Declared inside the heap scope, so the chain is torn down while the movie's heap is
            // still the current one and still alive.
            ImportChain own;
            def = LoadMovieDef(loader, url, importDepth, &own);
        }
        heap->Release();  // the definition holds its own reference
        return def;
    }
    GMemoryHeap& heap = *GMemory::GetCurrentHeap();
    GString key(url);
    auto done = chain->loaded.find(key);
    if (done != chain->loaded.end()) {  // read before, or refused before
        if (done->second) done->second->AddRef();
        return done->second;
    }
    // The list holds the movies being parsed right now. If A imports B and B imports A, it holds A
    // and B when A is asked for again, and the load stops here instead of recursing without end.
    if (std::find(chain->reading.begin(), chain->reading.end(), key) != chain->reading.end()) {
        LogError(loader, url, "it imports itself, directly or through the movies it imports");
        return nullptr;
    }
    GFxFileOpenerBase* opener = static_cast<GFxFileOpenerBase*>(loader.GetStateAddRef(GFxState::State_FileOpener));
    if (!opener) {
        LogError(loader, url, "no file opener");
        return nullptr;
    }
    GFxLog* log = static_cast<GFxLog*>(loader.GetStateAddRef(GFxState::State_Log));
    GFile* file = opener->OpenFileEx(url, log, GFxFileOpenerBase::Open_Read | GFxFileOpenerBase::Open_Buffered,
                                     GFxFileOpenerBase::Mode_Read);
    opener->Release();
    if (!file || !file->IsValid()) {
        if (file) file->Release();
        if (log) log->Release();
        LogError(loader, url, "the file cannot be opened");
        return nullptr;
    }
    SInt64 length = file->LGetLength();
    // A negative length, as a file might report on error, is refused here too, so the conversions
    // to an unsigned size below are sound.
    if (length < 8 || length > SInt64(kMaxFileLength)) {
        file->Release();
        if (log) log->Release();
        LogError(loader, url, "not a movie of a length the kit reads");
        return nullptr;
    }
    // The file's copy is the movie's first cost: room is made for it only when the heap has it.
    FileCopy copy;
    // Some room is left over beyond the copy itself. Too little room and a failed allocation both
    // leave the pointer null and end in the same message.
    if (UPInt(length) + kMovieHeapSlack <= heap.GetRoom()) copy.bytes = static_cast<UByte*>(GMemory::TryAlloc(UPInt(length)));
    if (!copy.bytes) {
        file->Release();
        if (log) log->Release();
        LogError(loader, url, BudgetReason(heap, ("its file is " + std::to_string(length) + " bytes").c_str()).c_str());
        return nullptr;
    }
    SInt64 got = 0;
    // Read may return less than asked for, so it is repeated until the whole length is in. Zero or
    // a negative count ends the loop, and the check after it reports the shortfall.
    while (got < length) {
        SInt n = file->Read(copy.bytes + got, SInt(length - got));
        if (n <= 0) break;
        got += n;
    }
    file->Release();
    if (got != length) {
        if (log) log->Release();
        LogError(loader, url, "the file cannot be read whole");
        return nullptr;
    }
    GString error;
    // The name is on the list only while its movie is parsed, the time in which its imports can
    // ask for it again.
    chain->reading.push_back(key);
    MovieData* data = ParseMovie(copy.bytes, UPInt(length), url, &loader, &error, importDepth, chain);
    chain->reading.pop_back();
    if (!data) {
        if (log) log->Release();
        // A failed parse is remembered as null, so another import of the same movie in this load
        // gets null at once, without a second parse or message. Failures before the parse are not
        // remembered.
        chain->loaded.emplace(key, nullptr);
        LogError(loader, url, error.c_str());
        return nullptr;
    }
    // Each state arrives with a reference that passes to the movie data, the log's included, so
    // none is released here. The movie keeps the states installed at this moment, whatever the
    // loader is given later.
    data->renderConfig = static_cast<GFxRenderConfig*>(loader.GetStateAddRef(GFxState::State_RenderConfig));
    data->loaderInterface =
        static_cast<GFxExternalInterface*>(loader.GetStateAddRef(GFxState::State_ExternalInterface));
    data->imageLoader = static_cast<GFxImageLoader*>(loader.GetStateAddRef(GFxState::State_ImageLoader));
    data->log = log;
    data->heap = &heap;
    heap.AddRef();
    GFxMovieDef* def = new GFxMovieDef(data);
    // Two references are needed: the creation one goes to the caller, and this one belongs to the
    // chain, which releases it when the load ends.
    def->AddRef();
    chain->loaded.emplace(key, def);
    return def;
}

}  // namespace GFxKitInternal
