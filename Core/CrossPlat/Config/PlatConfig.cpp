/*
 * Gives each platform's settings block its defaults and stores the texts handed to it. Every text
 * setter goes through CopyCut, so a block owns its characters and the caller's string may go away
 * after the call. The constructors initialise every number, flag and pointer, and mark a text as
 * empty by a terminator in its first byte.
 */
#include "Core/CrossPlat/Config/PlatConfig.h"

#include <cstring>

namespace QZCore {
namespace Config {

namespace {

// Copies at most `max` characters and always terminates; `field` holds max + 1 bytes.
void CopyCut(char* field, u32 max, const char* text) {
    // Declared outside the loop since it also places the terminator: with max 12 and a
    // 20-character text it stops at 12, the last byte of a 13-byte field. A null text leaves it at
    // 0, which stores an empty string.
    u32 i = 0;
    if (text != nullptr) {
        // The limit is tested before text[i] is read, so no more than max characters of the text
        // are touched.
        for (; i < max && text[i] != '\0'; ++i) {
            field[i] = text[i];
        }
    }
    field[i] = '\0';
}

}  // namespace

PCConfig::PCConfig()
    : smallAllocationsPoolSize_(0x200000),
      maxConcurrentFilesOpen_(0),
      maxConcurrentFilesRead_(0),
      hideCursor_(false),
      widescreen_(false),
      width_(0),
      height_(0),
      cameraEnabled_(false) {
    applicationName_[0] = '\0';
}

// sizeof counts the whole 64-byte array, so 63 characters fit before the terminator.
void PCConfig::SetApplicationName(const char* name) { CopyCut(applicationName_, sizeof(applicationName_) - 1, name); }

// Every video mode is on by default: 0x1 | 0x2 | 0x4 | 0x8 | 0x10 gives 0x1F.
WiiConfig::WiiConfig()
    : smallAllocationsPoolSize_(0x200000),
      maxConcurrentFilesOpen_(0),
      maxConcurrentFilesRead_(0),
      supportedVideoModes_(NTSC | PAL | PAL60 | PROGRESSIVE | WIDESCREEN),
      efbSize_(EFB_640x456),
      efbFormat_(EFB_RGB8_Z24),
      gxFifoSize_(0x10000),
      surroundMode_(STEREO),
      supportBalanceBoard_(false),
      supportMotionPlus_(MPLUS_NOT_SUPPORTED),
      iconFileNames_(nullptr) {
    applicationName_[0] = '\0';
    discCheckFileName1_[0] = '\0';
    discCheckFileName2_[0] = '\0';
    saveFileName_[0] = '\0';
    hbmPath_[0] = '\0';
}

void WiiConfig::SetApplicationName(const char* name) { CopyCut(applicationName_, kApplicationNameMax, name); }

void WiiConfig::SetDiscCheckFilenames(const char* name1, const char* name2) {
    CopyCut(discCheckFileName1_, kDiscCheckFileNameMax, name1);
    CopyCut(discCheckFileName2_, kDiscCheckFileNameMax, name2);
}

void WiiConfig::SetSaveFileName(const char* name) { CopyCut(saveFileName_, kSaveFileNameMax, name); }

void WiiConfig::SetHBMPath(const char* path) { CopyCut(hbmPath_, kHBMPathMax, path); }

PS3Config::PS3Config()
    : smallAllocationsPoolSize_(0x200000),
      largeAllocationsHeapSize_(0x4000000),
      maxConcurrentFilesOpen_(0),
      maxConcurrentFilesRead_(0),
      gcmMemorySize_(0x100000),
      gcmCommandBufferSize_(0x10000),
      supportCamera_(false),
      maxMotionControllers_(0),
      numMotionControllerSpus_(1),
      savegameSize_(0) {
    applicationName_[0] = '\0';
}

X360Config::X360Config()
    : smallAllocationsPoolSize_(0x200000),
      maxConcurrentFilesOpen_(0),
      maxConcurrentFilesRead_(0),
      cameraThreadPriority_(Thread::PRIORITY_NORMAL),
      cameraCpuNumber_(0) {
    applicationName_[0] = '\0';
}

void X360Config::SetApplicationName(const char* name) { CopyCut(applicationName_, sizeof(applicationName_) - 1, name); }

}  // namespace Config
}  // namespace QZCore
