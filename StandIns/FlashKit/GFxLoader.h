#pragma once
// Flash player kit stand-in: the loader and the states a program installs on it (file opener, log, image
// loader, font library, translator, external interface, render configuration), and the image records the
// image loader answers with.
#include <cstdarg>
#include <mutex>

#include "FlashKit/GFile.h"
#include "FlashKit/GFxValue.h"
#include "FlashKit/GMemory.h"
#include "FlashKit/GRenderer.h"

class GFxMovieDef;
class GFxMovieView;
class GFxLog;

class GFxState : public GRefCountBase {
public:
    enum StateType {
        State_None = 0,
        State_RenderConfig = 1,
        State_RenderStats = 2,
        State_Translator = 3,
        State_Log = 4,
        State_ImageLoader = 5,
        State_ActionControl = 6,
        State_UserEventHandler = 7,
        State_FSCommandHandler = 8,
        State_ExternalInterface = 9,
        State_FileOpener = 10,
        State_URLBuilder = 11,
        State_ImageCreator = 12,
        State_ParseControl = 13,
        State_ProgressHandler = 14,
        State_ImportVisitor = 15,
        State_FontPackParams = 16,
        State_FontCompactorParams = 17,
        State_FontCacheManager = 18,
        State_FontLib = 19,
        State_FontProvider = 20,
        State_FontMap = 21,
        State_GradientParams = 22,
        State_TaskManager = 23,
        State_TextClipboard = 24,
        State_TextKeyMap = 25,
        State_PreprocessParams = 26,
        State_IMEManager = 27,
        State_XMLSupport = 28,
        State_JpegSupport = 29,
        State_ZlibSupport = 30,
        State_FontCompactor = 31,
        State_ImagePackerParams = 32,
        State_PNGSupport = 33,
        State_Count = 40,
    };
    explicit GFxState(StateType type) : SType(type) {}
    StateType GetStateType() const { return SType; }

protected:
    StateType SType;
};

// A set of states, one per type, each held with a reference. Safe to use from several threads.
class GFxStateBag : public GNewOverrideBase {
public:
    GFxStateBag() {}
    virtual ~GFxStateBag();
    GFxStateBag(const GFxStateBag&) = delete;
    GFxStateBag& operator=(const GFxStateBag&) = delete;

    // Replaces the state of the type (null removes it).
    virtual void SetState(GFxState::StateType type, GFxState* state);
    // The state with a reference the caller gives back, or null.
    virtual GFxState* GetStateAddRef(GFxState::StateType type) const;
    // The font cache manager with a reference the caller gives back, or null.
    class GFxFontCacheManager* GetFontCacheManager() const;

private:
    mutable std::mutex mutex_;
    GFxState* states_[GFxState::State_Count] = {};
};

class GFxLog : public GFxState {
public:
    enum LogMessageType { Log_Channel_General = 0x10, Log_MessageType_Error = 0, Log_MessageType_Warning = 1, Log_MessageType_Message = 2 };
    GFxLog() : GFxState(State_Log) {}
    virtual void LogMessageVarg(LogMessageType messageType, const char* format, va_list argList);
    void LogMessageByType(LogMessageType type, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

class GFxTranslator : public GFxState {
public:
    enum TranslateCaps { Cap_ReceiveHtml = 0x1, Cap_StripTrailingNewLines = 0x2 };
    // One text a field is to show: the key is the text as the movie gives it, in 16-bit characters.
    class TranslateInfo {
    public:
        TranslateInfo(const char16_t* key, const char* instanceName) : pKey(key), pInstanceName(instanceName) {}
        const char16_t* GetKey() const { return pKey; }
        const char* GetInstanceName() const { return pInstanceName; }
        // The text to show instead (UTF-8; length in bytes, or the largest value for "up to the terminator").
        void SetResult(const char* utf8, UPInt length = UPInt(-1));
        void SetResult(const char16_t* text, UPInt length = UPInt(-1));
        bool IsTranslated() const { return translated_; }
        const GString& GetResult() const { return result_; }

    private:
        const char16_t* pKey;
        const char* pInstanceName;
        bool translated_ = false;
        GString result_;
    };
    explicit GFxTranslator(UInt wordWrappingMode = 0) : GFxState(State_Translator), WWMode(wordWrappingMode) {}
    virtual UInt GetCaps() const { return 0; }
    virtual void Translate(TranslateInfo*) {}
    virtual bool OnWordWrapping(void*) { return false; }

protected:
    UInt WWMode;
};

// Receives the calls movie scripts make to the program (ExternalInterface.call). The reply is set on the
// view with SetExternalInterfaceRetVal before returning.
class GFxExternalInterface : public GFxState {
public:
    GFxExternalInterface() : GFxState(State_ExternalInterface) {}
    virtual void Callback(GFxMovieView* movieView, const char* methodName, const GFxValue* args, UInt argCount) = 0;
};

// The renderer the kit draws through, held with a reference, and the capabilities it reported when bound.
class GFxRenderConfig : public GFxState {
public:
    enum RenderFlags { RF_StrokeHairline = 0x1, RF_EdgeAA = 0x10 };
    // The renderer's capability bit of edge anti-aliasing.
    static const UInt kCapEdgeAA = 0x100;
    explicit GFxRenderConfig(GRenderer* renderer = nullptr, UInt flags = 0);
    ~GFxRenderConfig() override;
    GRenderer* GetRenderer() const { return pRenderer; }
    void SetRenderer(GRenderer* renderer);
    bool IsUsingEdgeAA() const { return (Flags & RF_EdgeAA) != 0 && (Caps.CapBits & kCapEdgeAA) != 0; }
    UInt GetRenderFlags() const { return Flags; }
    void SetRenderFlags(UInt flags) { Flags = flags; }
    UInt GetRendererCapBits() const { return Caps.CapBits; }
    UInt GetRendererVtxFmts() const { return Caps.VertexFormats; }
    UInt GetMaxTextureSize() const { return Caps.MaxTextureSize; }

private:
    GRenderer* pRenderer;
    UInt Flags;
    GRenderer::RenderCaps Caps;
};

// The font system's glyph cache: its textures and how glyphs are rasterised into them.
class GFxFontCacheManager : public GFxState {
public:
    struct TextureConfig {
        UInt TextureWidth, TextureHeight, MaxNumTextures, MaxSlotHeight, SlotPadding, TexUpdWidth, TexUpdHeight;
        TextureConfig()
            : TextureWidth(1024),
              TextureHeight(1024),
              MaxNumTextures(1),
              MaxSlotHeight(48),
              SlotPadding(2),
              TexUpdWidth(256),
              TexUpdHeight(512) {}
    };
    GFxFontCacheManager() : GFxState(State_FontCacheManager), dynamic_(false), maxRasterScale_(1.25f) {}
    void SetTextureConfig(const TextureConfig& config) { config_ = config; }
    const TextureConfig& GetTextureConfig() const { return config_; }
    void EnableDynamicCache(bool on) { dynamic_ = on; }
    bool IsDynamicCacheEnabled() const { return dynamic_; }
    void SetMaxRasterScale(Float scale) { maxRasterScale_ = scale; }
    Float GetMaxRasterScale() const { return maxRasterScale_; }

private:
    TextureConfig config_;
    bool dynamic_;
    Float maxRasterScale_;
};

// An image a movie shows: a texture made already, or pixels the kit turns into a texture when it draws.
class GImageInfoBase : public GRefCountBase {
public:
    virtual UInt GetWidth() const = 0;
    virtual UInt GetHeight() const = 0;
    // The texture on the renderer, made on first use from the image when there is one.
    virtual GTexture* GetTexture(GRenderer* renderer) = 0;
};

class GImageInfo : public GImageInfoBase {
public:
    // Over a texture (one reference kept), shown at the given size.
    GImageInfo(GTexture* texture, UInt width, UInt height);
    // Over an image (one reference kept).
    explicit GImageInfo(GImage* image);
    ~GImageInfo() override;
    UInt GetWidth() const override { return width_; }
    UInt GetHeight() const override { return height_; }
    GTexture* GetTexture(GRenderer* renderer) override;
    GImage* GetImage() const { return image_; }

private:
    GTexture* texture_;
    GImage* image_;
    UInt width_, height_;
};

struct GFxImageCreateInfo {
    GImage* pImage;
    GFxRenderConfig* pRenderConfig;
    GFxImageCreateInfo(GImage* image, GFxRenderConfig* config) : pImage(image), pRenderConfig(config) {}
};

class GFxImageCreator : public GFxState {
public:
    GFxImageCreator() : GFxState(State_ImageCreator) {}
    // A new image record over the image; null without one.
    virtual GImageInfoBase* CreateImage(const GFxImageCreateInfo& info);
};

// Answers the images movies ask for by address ("img://...").
class GFxImageLoader : public GFxState {
public:
    GFxImageLoader() : GFxState(State_ImageLoader) {}
    virtual GImageInfoBase* LoadImage(const char* url) = 0;
};

class GFxFileOpenerBase : public GFxState {
public:
    enum OpenFlags { Open_Read = 1, Open_Write = 2, Open_ReadWrite = 3, Open_Buffered = 32 };
    enum Modes { Mode_Read = 0444, Mode_Write = 0222, Mode_ReadWrite = 0666 };
    GFxFileOpenerBase() : GFxState(State_FileOpener) {}
    virtual GFile* OpenFile(const char* url, SInt flags = Open_Read | Open_Buffered, SInt mode = Mode_ReadWrite) = 0;
    virtual SInt64 GetFileModifyTime(const char* url) = 0;
    virtual GFile* OpenFileEx(const char* url, GFxLog* log, SInt flags = Open_Read | Open_Buffered,
                              SInt mode = Mode_ReadWrite) = 0;
};

// The kit's own opener: the console has no file access of the kit's own, so it opens nothing.
class GFxFileOpener : public GFxFileOpenerBase {
public:
    GFile* OpenFile(const char*, SInt, SInt) override { return nullptr; }
    SInt64 GetFileModifyTime(const char*) override { return 0; }
    GFile* OpenFileEx(const char* url, GFxLog*, SInt flags, SInt mode) override { return OpenFile(url, flags, mode); }
};

class GFxZlibSupport : public GFxState {
public:
    GFxZlibSupport() : GFxState(State_ZlibSupport) {}
};
class GFxJpegSupport : public GFxState {
public:
    GFxJpegSupport() : GFxState(State_JpegSupport) {}
};
class GFxPNGSupport : public GFxState {
public:
    GFxPNGSupport() : GFxState(State_PNGSupport) {}
};

// Fonts movies share: a movie's fonts added here are found by every movie loaded later.
class GFxFontLib : public GFxState {
public:
    GFxFontLib() : GFxState(State_FontLib) {}
    ~GFxFontLib() override;
    void AddFontsFrom(GFxMovieDef* movieDef, bool pin = false);
    UInt GetFontCount() const;
    // A font of the added movies by name, or false.
    bool HasFont(const char* name) const;

private:
    mutable std::mutex mutex_;
    GFxMovieDef** defs_ = nullptr;
    UInt count_ = 0;
};

class GFxLoader : public GFxStateBag {
public:
    enum LoadConstants {
        LoadAll = 0x00,
        LoadWaitCompletion = 0x01,
        LoadWaitFrame1 = 0x02,
        LoadOrdered = 0x10,
        LoadOnThread = 0x40,
        LoadKeepBindData = 0x80,
        LoadImageFiles = 0x10000,
        LoadDisableSWF = 0x20000,
    };
    GFxLoader(GFxFileOpenerBase* fileOpener = nullptr, GFxZlibSupport* zlib = nullptr, GFxJpegSupport* jpeg = nullptr);
    ~GFxLoader() override;

    // Reads and parses the movie through the installed file opener. Null when the file cannot be opened or is
    // not a movie the kit reads (reported through the log state). The caller releases the definition.
    GFxMovieDef* CreateMovie(const char* filename, UInt loadConstants = LoadAll, UPInt memoryArena = 0);
    GFxImageCreator* GetImageCreator() const { return imageCreator_; }

private:
    GFxImageCreator* imageCreator_;
};
