/*
 * Polls the disc drive and turns its state into an error flag and a localized message. Each Tick
 * samples the drive status and, when the drive is idle and no check is pending, starts an
 * asynchronous one: a plain disc check normally, or a small file read followed by a disc check
 * once an earlier check has failed. The callbacks report back through needValidation_ and
 * isChecking_, which the next Tick reads. The message text is built on request from the last state
 * Tick stored.
 */
#include "Core/Plat/File/Wii/WiiDiscException.h"

#include <cstring>

#include "ConsoleSdk/SC.h"
#include "ConsoleSdk/VI.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Locale/ITranslator.h"
#include "Core/Plat/Locale/Wii/ConsoleMessageSet.h"

namespace QZCore {
namespace File {

namespace {

// Per set: the text before the application name and after it in the insert-disc message, then the
// unreadable-disc message.
const char* const gMessages[27] = {
    // English, NTSC
    "Please insert the ",
    " disc.",
    "The disc could not be read.\nRefer to the Wii Operations Manual for details.",
    // English, other television formats
    "Please insert the ",
    " disc.",
    "The disc could not be read.\nRefer to the Wii Operations Manual for details.",
    // French, NTSC
    "Veuillez insérer le disque ",
    ".",
    "Impossible de lire le disque.\nVeuillez vous référer au mode d'emploi de la Wii pour plus de détails.",
    // French, other television formats
    "Veuillez insérer le disque ",
    ".",
    "Impossible de lire le disque.\nVeuillez vous référer au mode d'emploi Wii pour plus de détails.",
    // Spanish, NTSC
    "Por favor, inserta el disco ",
    ".",
    "No se puede leer el disco.\nConsulta el manual de operaciones de la consola Wii para obtener más "
    "información.",
    // Spanish, other television formats
    "Inserta el disco de ",
    ".",
    "No se puede leer el disco.\nConsulta el manual de instrucciones de la consola Wii para obtener más "
    "información.",
    // German
    "Bitte schiebe die ",
    "-Disc ein.",
    "Diese Disc kann nicht gelesen werden.\nBitte lies die Wii-Bedienungsanleitung, um weitere Informationen zu "
    "erhalten.",
    // Italian
    "Inserisci il disco di ",
    ".",
    "Impossibile leggere il disco.\nPer maggiori informazioni, consulta il manuale di istruzioni della console "
    "Wii.",
    // Dutch
    "Voer de disk van ",
    " in.",
    "De disk kan niet worden gelezen.\nLees de Wii-handleiding voor meer informatie.",
};

u8* AlignedCheckBuffer(u8* fakeBuffer) {
    // Rounds up to the 32-byte boundary that DVD reads require: 0x1004 becomes 0x1020. At most 31
    // bytes are skipped, so a 32-byte read ends within the 64 bytes of fakeBuffer_.
    return reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(fakeBuffer) + 31) & ~uintptr_t(31));
}

}  // namespace

WiiDiscException::WiiDiscException(const std::string& appName, const std::string& checkFileName0,
                                   const std::string& checkFileName1)
    : appName_(appName),
      filenameToggle_(0),
      lastError_(DVD_STATE_IDLE),
      isError_(false),
      isChecking_(false),
      needValidation_(false),
      raised_(false) {
    checkFileNames_[0] = checkFileName0;
    checkFileNames_[1] = checkFileName1;
    std::memset(&fileInfo_, 0, sizeof(fileInfo_));
    std::memset(&commandBlock_, 0, sizeof(commandBlock_));
    std::memset(fakeBuffer_, 0, sizeof(fakeBuffer_));
    // The static callbacks have no other way back to this object than the user data.
    fileInfo_.cb.userData = this;
    commandBlock_.userData = this;
}

WiiDiscException::~WiiDiscException() {}

u32 WiiDiscException::GetMessageSet(u32 language, u32 tvFormat) {
    return Locale::ConsoleMessageSet(language, tvFormat);
}

std::string WiiDiscException::GetMessage(u32 set, s32 driveState, const std::string& appName) {
    if (driveState == DVD_STATE_NO_DISK || driveState == DVD_STATE_WRONG_DISK) {
        // Each set takes three consecutive entries, so set must be 0 to 8. Set 6 (German) uses
        // entries 18 and 19 around the name, and entry 20 for the unreadable disc.
        return std::string(gMessages[set * 3]) + appName + gMessages[set * 3 + 1];
    }
    if (driveState == DVD_STATE_RETRY) return gMessages[set * 3 + 2];
    return std::string();
}

std::string WiiDiscException::GetMessageText() const {
    return GetMessage(GetMessageSet(SCGetLanguage(), VIGetTvFormat()), lastError_, appName_);
}

void WiiDiscException::CheckDiskCallbackStatic(s32 result, DVDCommandBlock* block) {
    WiiDiscException* self = static_cast<WiiDiscException*>(block->userData);
    // The result is stored before isChecking_ is cleared, so a Tick that sees the check finished
    // also sees its outcome. A good check is what ends validation.
    self->needValidation_ = result != DVD_CHECK_GAME_DISC;
    self->isChecking_ = false;
}

void WiiDiscException::ReadCallbackStatic(s32 result, DVDFileInfo* fileInfo) {
    WiiDiscException* self = static_cast<WiiDiscException*>(fileInfo->cb.userData);
    DVDClose(fileInfo);
    // A successful read alone does not end validation; the disc check follows while isChecking_
    // stays set. A failed read leaves needValidation_ set, so a later idle Tick tries again.
    if (result > 0) {
        DVDCheckDiskAsync(&self->commandBlock_, CheckDiskCallbackStatic);
    } else {
        self->isChecking_ = false;
    }
}

void WiiDiscException::Tick(float, Locale::ITranslator* translator) {
    lastError_ = DVDGetDriveStatus();
    // While validation is pending, the drive is busy with our own read or check. Reporting no disc
    // keeps the dialog up instead of letting it flicker away between attempts.
    if (lastError_ == DVD_STATE_BUSY && (needValidation_ || !DVDIsDiskIdentified())) lastError_ = DVD_STATE_NO_DISK;
    if (lastError_ == DVD_STATE_IDLE) {
        if (needValidation_) lastError_ = DVD_STATE_NO_DISK;
        // One check at a time, because fileInfo_, commandBlock_ and the buffer are reused by each
        // one.
        if (!isChecking_) {
            isChecking_ = true;
            if (needValidation_) {
                const std::string& name = checkFileNames_[filenameToggle_];
                BOOL opened = DVDOpen(name.c_str(), &fileInfo_);
                QZ_ASSERT_MSG(opened, "Cannot open the disc check file %s", name.c_str());
                // Set again after DVDOpen has filled in fileInfo_ and before the read starts,
                // since the read callback finds the object through it.
                fileInfo_.cb.userData = this;
                // Alternates 0, 1, 0, so successive attempts read different files.
                filenameToggle_ ^= 1;
                // Zero means the read was not queued and no callback will come, so the file is
                // closed and the flag cleared here; otherwise no further check could start.
                if (!DVDReadAsyncPrio(&fileInfo_, AlignedCheckBuffer(fakeBuffer_), 32, 0, ReadCallbackStatic, 2)) {
                    DVDClose(&fileInfo_);
                    isChecking_ = false;
                }
            } else {
                DVDCheckDiskAsync(&commandBlock_, CheckDiskCallbackStatic);
            }
        }
    }
    isError_ = lastError_ == DVD_STATE_FATAL_ERROR || lastError_ == DVD_STATE_NO_DISK ||
               lastError_ == DVD_STATE_WRONG_DISK || lastError_ == DVD_STATE_RETRY;
    // Without a translator the previous title stays in place.
    if (isError_ && translator) translator->Translate("NAND.DISC_ERROR", true, title_);
}

}  // namespace File
}  // namespace QZCore
