/*
 * Holds start-up settings as plain values, one class per platform, gathered in PlatConfig. Setters
 * store numbers and modes without checking their range, and a later call replaces the earlier
 * value. Texts are copied into arrays inside the object, so a pointer from a text getter is valid
 * only while that object lives. The save icon record is the exception: it is kept by address.
 */
#pragma once
// The fixed start-up settings that main fills before the platform application exists. One block per console
// the engine supports; each platform service reads its own block once, when it is constructed.
#include "Core/CrossPlat/Thread/IScheduler.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace Config {

// A fresh block has zero width, height and file limits, with the camera and cursor hiding off.
// Copying a block copies the name too, since the text lives inside it.
class PCConfig {
public:
    PCConfig();
    void SetApplicationName(const char* name);
    void SetSmallAllocationsPoolSize(u32 size) { smallAllocationsPoolSize_ = size; }
    void SetMaxConcurrentFilesOpen(u32 count) { maxConcurrentFilesOpen_ = count; }
    void SetMaxConcurrentFilesRead(u32 count) { maxConcurrentFilesRead_ = count; }
    void SetHideCursor(bool hide) { hideCursor_ = hide; }
    void SetWidescreen(bool widescreen) { widescreen_ = widescreen; }
    void SetWidth(u32 width) { width_ = width; }
    void SetHeight(u32 height) { height_ = height; }
    void SetCameraEnabled(bool enabled) { cameraEnabled_ = enabled; }

    const char* GetApplicationName() const { return applicationName_; }
    u32 GetSmallAllocationsPoolSize() const { return smallAllocationsPoolSize_; }
    u32 GetMaxConcurrentFilesOpen() const { return maxConcurrentFilesOpen_; }
    u32 GetMaxConcurrentFilesRead() const { return maxConcurrentFilesRead_; }
    bool GetHideCursor() const { return hideCursor_; }
    bool GetWidescreen() const { return widescreen_; }
    u32 GetWidth() const { return width_; }
    u32 GetHeight() const { return height_; }
    bool GetCameraEnabled() const { return cameraEnabled_; }

private:
    // Room for 63 characters and the terminator. SetApplicationName takes its limit from sizeof,
    // so this must stay an array, and resizing it needs no other change.
    char applicationName_[64];
    u32 smallAllocationsPoolSize_;
    u32 maxConcurrentFilesOpen_;
    u32 maxConcurrentFilesRead_;
    bool hideCursor_;
    bool widescreen_;
    u32 width_;
    u32 height_;
    bool cameraEnabled_;
};

class WiiConfig {
public:
    // Each mode has its own bit so that several can be combined, as in NTSC | PAL60 = 0x5. Such a
    // result is not one of the enumerators, which is why the setter, getter and field use u32.
    enum VideoModes {
        NTSC = 0x1,
        PAL = 0x2,
        PAL60 = 0x4,
        PROGRESSIVE = 0x8,
        WIDESCREEN = 0x10,
    };
    // Unlike the video modes these are alternatives and must not be combined: EFB_640x480 |
    // EFB_640x456_OR_640x528 would be 3, the value of EFB_640x480_OR_640x528.
    enum EFBSize {
        EFB_640x456 = 0,
        EFB_640x480 = 1,
        EFB_640x456_OR_640x528 = 2,  // the second size on 50 Hz output
        EFB_640x480_OR_640x528 = 3,
    };
    enum EFBFormat {
        EFB_RGB8_Z24 = 0,
        EFB_RGBA6_Z24 = 1,
    };
    enum SurroundMode {
        STEREO = 0,
        SURROUND = 1,
        PROLOGIC2 = 2,
    };
    enum MotionPlusMode {
        MPLUS_NOT_SUPPORTED = 0,
        MPLUS_SUPPORTED = 1,
        MPLUS_REQUIRED = 2,
    };

    // One save banner file per console language. The record and its texts must outlive the platform
    // application: the settings keep only its address.
    struct SaveGameIconNames {
        // The pointers have no defaults: a local record declared without an initialiser holds
        // indeterminate ones, while an empty brace list makes them null. Reordering them breaks
        // callers that fill the record by position.
        const char* englishGB;
        const char* englishUS;
        const char* german;
        const char* frenchEU;
        const char* frenchCA;
        const char* spanishEU;
        const char* spanishMX;
        const char* italian;
        const char* dutch;
        const char* japanese;
        const char* chineseSimp;
        const char* chineseTrad;
        const char* korean;
    };

    // Limits count characters without the terminator, so each array is one byte larger: 12
    // characters of save name need 13 bytes. Changing a limit moves the array size and the
    // setter's cut together. They can be used by value, as here, but binding one to a reference
    // also needs a definition outside the class.
    static const u32 kApplicationNameMax = 63;
    static const u32 kDiscCheckFileNameMax = 31;
    static const u32 kSaveFileNameMax = 12;
    static const u32 kHBMPathMax = 31;

    WiiConfig();

    // Text setters copy at most the field's limit and always terminate: a longer text is cut, never refused.
    void SetApplicationName(const char* name);
    void SetSmallAllocationsPoolSize(u32 size) { smallAllocationsPoolSize_ = size; }
    void SetMaxConcurrentFilesOpen(u32 count) { maxConcurrentFilesOpen_ = count; }
    void SetMaxConcurrentFilesRead(u32 count) { maxConcurrentFilesRead_ = count; }
    void SetDiscCheckFilenames(const char* name1, const char* name2);
    // Replaces the whole set: passing PAL alone drops the default NTSC, PAL60, PROGRESSIVE and
    // WIDESCREEN bits.
    void SetSupportedVideoModes(u32 modes) { supportedVideoModes_ = modes; }
    void SetEFBSize(EFBSize size) { efbSize_ = size; }
    void SetEFBFormat(EFBFormat format) { efbFormat_ = format; }
    void SetGxFifoSize(u32 size) { gxFifoSize_ = size; }
    void SetSurroundMode(SurroundMode mode) { surroundMode_ = mode; }
    void SetSupportBalanceBoard(bool support) { supportBalanceBoard_ = support; }
    void SetSupportMotionPlus(MotionPlusMode mode) { supportMotionPlus_ = mode; }
    void SetSaveFileName(const char* name);
    // Later changes to the record show through GetSaveGameIconNames, as no copy is made; null, the
    // default, means no record.
    void SetSaveGameIconNames(const SaveGameIconNames* names) { iconFileNames_ = names; }
    void SetHBMPath(const char* path);

    const char* GetApplicationName() const { return applicationName_; }
    u32 GetSmallAllocationsPoolSize() const { return smallAllocationsPoolSize_; }
    u32 GetMaxConcurrentFilesOpen() const { return maxConcurrentFilesOpen_; }
    u32 GetMaxConcurrentFilesRead() const { return maxConcurrentFilesRead_; }
    const char* GetDiscCheckFilename1() const { return discCheckFileName1_; }
    const char* GetDiscCheckFilename2() const { return discCheckFileName2_; }
    u32 GetSupportedVideoModes() const { return supportedVideoModes_; }
    EFBSize GetEFBSize() const { return efbSize_; }
    EFBFormat GetEFBFormat() const { return efbFormat_; }
    u32 GetGxFifoSize() const { return gxFifoSize_; }
    SurroundMode GetSurroundMode() const { return surroundMode_; }
    bool GetSupportBalanceBoard() const { return supportBalanceBoard_; }
    MotionPlusMode GetSupportMotionPlus() const { return supportMotionPlus_; }
    const char* GetSaveFileName() const { return saveFileName_; }
    const SaveGameIconNames* GetSaveGameIconNames() const { return iconFileNames_; }
    // Null when no folder was given.
    const char* GetHBMPath() const { return hbmPath_[0] != '\0' ? hbmPath_ : nullptr; }

private:
    // A new field also needs an entry in the constructor's initialiser list, in this order;
    // without one, a number or pointer starts indeterminate.
    char applicationName_[kApplicationNameMax + 1];
    u32 smallAllocationsPoolSize_;
    u32 maxConcurrentFilesOpen_;
    u32 maxConcurrentFilesRead_;
    char discCheckFileName1_[kDiscCheckFileNameMax + 1];
    char discCheckFileName2_[kDiscCheckFileNameMax + 1];
    u32 supportedVideoModes_;
    EFBSize efbSize_;
    EFBFormat efbFormat_;
    u32 gxFifoSize_;
    SurroundMode surroundMode_;
    bool supportBalanceBoard_;
    MotionPlusMode supportMotionPlus_;
    char saveFileName_[kSaveFileNameMax + 1];
    const SaveGameIconNames* iconFileNames_;
    char hbmPath_[kHBMPathMax + 1];
};

// Settings of another console: kept so that main fills every block the same way; read by nothing here.
class PS3Config {
public:
    PS3Config();

private:
    char applicationName_[64];
    [[maybe_unused]] u32 smallAllocationsPoolSize_;
    [[maybe_unused]] u32 largeAllocationsHeapSize_;
    [[maybe_unused]] u32 maxConcurrentFilesOpen_;
    [[maybe_unused]] u32 maxConcurrentFilesRead_;
    [[maybe_unused]] u32 gcmMemorySize_;
    [[maybe_unused]] u32 gcmCommandBufferSize_;
    [[maybe_unused]] bool supportCamera_;
    [[maybe_unused]] u32 maxMotionControllers_;
    [[maybe_unused]] u32 numMotionControllerSpus_;
    [[maybe_unused]] u32 savegameSize_;
};

class X360Config {
public:
    X360Config();
    void SetApplicationName(const char* name);
    void SetSmallAllocationsPoolSize(u32 size) { smallAllocationsPoolSize_ = size; }
    void SetMaxConcurrentFilesOpen(u32 count) { maxConcurrentFilesOpen_ = count; }
    void SetMaxConcurrentFilesRead(u32 count) { maxConcurrentFilesRead_ = count; }
    // Both values are set in one call, so a caller changing one must pass the other again;
    // untouched they are PRIORITY_NORMAL and 0.
    void SetCameraThreadPriorityAndCpuNumber(Thread::Priority priority, u32 cpu) {
        cameraThreadPriority_ = priority;
        cameraCpuNumber_ = cpu;
    }

    const char* GetApplicationName() const { return applicationName_; }
    u32 GetSmallAllocationsPoolSize() const { return smallAllocationsPoolSize_; }
    Thread::Priority GetCameraThreadPriority() const { return cameraThreadPriority_; }
    u32 GetCameraCpuNumber() const { return cameraCpuNumber_; }

private:
    char applicationName_[64];
    u32 smallAllocationsPoolSize_;
    u32 maxConcurrentFilesOpen_;
    u32 maxConcurrentFilesRead_;
    Thread::Priority cameraThreadPriority_;
    u32 cameraCpuNumber_;
};

// Holds the blocks by value, so constructing one gives every platform its defaults and copying one
// copies all texts; only the save icon record is shared between copies.
class PlatConfig {
public:
    PCConfig pc;
    WiiConfig wii;
    PS3Config ps3;
    X360Config x360;
};

}  // namespace Config
}  // namespace QZCore
