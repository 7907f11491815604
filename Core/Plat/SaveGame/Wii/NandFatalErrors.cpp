#include "Core/Plat/SaveGame/Wii/NandFatalErrors.h"

#include "ConsoleSdk/NAND.h"
#include "ConsoleSdk/OS.h"
#include "ConsoleSdk/SC.h"
#include "ConsoleSdk/VI.h"
#include "Core/Plat/Locale/Wii/ConsoleMessageSet.h"
#include "Core/Plat/SaveGame/Wii/WiiSaveGame.h"

namespace QZCore {
namespace SaveGame {

namespace {

const u32 kNumSets = 9;

// Nine sets of three texts, in FatalMessageId order within a set.
const char* const gFatalMessages[kNumSets * NandFatalErrors::NUM_MESSAGES] = {
    // English, NTSC
    "The Wii system memory has been damaged.\n"
    "Refer to the Wii Operations Manual for\n"
    "details.",
    "Could not access Wii system memory.\n"
    "Refer to the Wii Operations Manual for\n"
    "details.",
    "An error occurred while accessing Wii\n"
    "system memory.\n"
    "Refer to the Wii Operations Manual for\n"
    "details.",
    // English, other TV formats
    "The Wii System Memory has been damaged.\n"
    "Please refer to the Wii Operations Manual\n"
    "for details.",
    "Could not access the Wii System Memory.\n"
    "Please refer to the Wii Operations Manual\n"
    "for details.",
    "An error occurred during the process of\n"
    "reading from or writing to the Wii System\n"
    "Memory.\n"
    "Please refer to the Wii Operations Manual\n"
    "for details.",
    // French, NTSC
    "La m\xE9" "moire de la console Wii a \xE9" "t\xE9" "\n"
    "endommag\xE9" "e.\n"
    "Veuillez vous r\xE9" "f\xE9" "rer au Mode d'emploi de\n"
    "la Wii pour plus de d\xE9" "tails.",
    "Impossible d'acc\xE9" "der \xE0" " la m\xE9" "moire de la\n"
    "console Wii.\n"
    "Veuillez vous r\xE9" "f\xE9" "rer au Mode d'emploi de\n"
    "la Wii pour plus de d\xE9" "tails.",
    "Une erreur est survenue pendant le\n"
    "processus de lecture ou d'\xE9" "criture dans la\n"
    "m\xE9" "moire de la console Wii.\n"
    "Veuillez vous r\xE9" "f\xE9" "rer au Mode d'emploi de\n"
    "la Wii pour plus de d\xE9" "tails.",
    // French, other TV formats
    "La m\xE9" "moire de la console Wii est\n"
    "endommag\xE9" "e.\n"
    "Veuillez vous r\xE9" "f\xE9" "rer au mode d'emploi Wii\n"
    "pour plus de d\xE9" "tails.",
    "Impossible d'acc\xE9" "der \xE0" " la m\xE9" "moire de la\n"
    "console Wii.\n"
    "Veuillez vous r\xE9" "f\xE9" "rer au mode d'emploi Wii\n"
    "pour plus de d\xE9" "tails.",
    "Une erreur est survenue avec la m\xE9" "moire\n"
    "de la console Wii pendant le processus de\n"
    "lecture ou d'\xE9" "criture.\n"
    "Veuillez vous r\xE9" "f\xE9" "rer au mode d'emploi Wii\n"
    "pour plus de d\xE9" "tails.",
    // Spanish, NTSC
    "La memoria de la consola Wii est\xE1" " da\xF1" "ada.\n"
    "Consulta el manual de operaciones de la\n"
    "consola Wii para obtener m\xE1" "s informaci\xF3" "n.",
    "No se ha podido acceder a la memoria de\n"
    "la consola Wii.\n"
    "Consulta el manual de operaciones de la\n"
    "consola Wii para obtener m\xE1" "s informaci\xF3" "n.",
    "Se ha producido un error al intentar\n"
    "acceder a la memoria de la consola Wii.\n"
    "Consulta el manual de operaciones de la\n"
    "consola Wii para obtener m\xE1" "s informaci\xF3" "n.",
    // Spanish, other TV formats
    "La memoria de la consola Wii est\xE1" " da\xF1" "ada.\n"
    "Consulta el manual de instrucciones de la\n"
    "consola Wii para obtener m\xE1" "s informaci\xF3" "n.",
    "No se ha podido acceder a la memoria de\n"
    "la consola Wii.\n"
    "Consulta el manual de instrucciones de la\n"
    "consola Wii para obtener m\xE1" "s informaci\xF3" "n.",
    "Se ha producido un error durante la lectura\n"
    "o escritura de la memoria de la consola\n"
    "Wii.\n"
    "Consulta el manual de instrucciones de la\n"
    "consola Wii para obtener m\xE1" "s informaci\xF3" "n.",
    // German
    "Der Speicher der Wii-Konsole ist\n"
    "besch\xE4" "digt.\n"
    "Bitte lies die Wii-Bedienungsanleitung, um\n"
    "weitere Informationen zu erhalten.",
    "Auf den Speicher der Wii-Konsole konnte\n"
    "nicht zugegriffen werden.\n"
    "Bitte lies die Wii-Bedienungsanleitung, um\n"
    "weitere Informationen zu erhalten.",
    "Beim Zugriff auf den Speicher der\n"
    "Wii-Konsole ist ein Fehler aufgetreten.\n"
    "Bitte lies die Wii-Bedienungsanleitung, um\n"
    "weitere Informationen zu erhalten.",
    // Italian
    "La memoria della console Wii \xE8" "\n"
    "danneggiata.\n"
    "Per maggiori informazioni, consulta il\n"
    "manuale di istruzioni della console Wii.",
    "Impossibile accedere alla memoria della\n"
    "console Wii.\n"
    "Per maggiori informazioni, consulta il\n"
    "manuale di istruzioni della console Wii.",
    "Si \xE8" " verificato un errore durante la lettura\n"
    "o la modifica dei dati all'interno della\n"
    "memoria della console Wii.\n"
    "Per maggiori informazioni, consulta il\n"
    "manuale di istruzioni della console Wii.",
    // Dutch
    "Het interne geheugen van het Wii-systeem\n"
    "is beschadigd.\n"
    "Lees de Wii-handleiding voor meer\n"
    "informatie.",
    "Het interne geheugen van het Wii-systeem\n"
    "kan niet worden gelezen of beschreven.\n"
    "Lees de Wii-handleiding voor meer\n"
    "informatie.",
    "Er is een fout opgetreden tijdens het lezen\n"
    "of beschrijven van het interne geheugen\n"
    "van het Wii-systeem.\n"
    "Lees de Wii-handleiding voor meer\n"
    "informatie.",
};

}  // namespace

void NandFatalErrors::CheckFatalError(s32 result) {
    switch (result) {
        case NAND_RESULT_CORRUPT:
            ShowFatalError(NAND_08);
        case NAND_RESULT_ALLOC_FAILED:
        case NAND_RESULT_BUSY:
            ShowFatalError(NAND_11);
        case NAND_RESULT_UNKNOWN:
            ShowFatalError(NAND_12);
        default:
            return;
    }
}

void NandFatalErrors::ShowFatalError(FatalMessageId id) {
    const u32 language = SCGetLanguage();
    const u32 tvFormat = VIGetTvFormat();
    const GXColor white = {255, 255, 255, 0};
    const GXColor black = {0, 0, 0, 0};
    // The storage failing is no place for a last save: what it does not hold is said instead.
    WiiSaveGame::ReportUnstoredOfInstance();
    OSFatal(white, black, GetFatalMessage(id, language, tvFormat));
}

const char* NandFatalErrors::GetFatalMessage(FatalMessageId id, u32 language, u32 tvFormat) {
    const u32 index = static_cast<u32>(id) < NUM_MESSAGES ? static_cast<u32>(id) : static_cast<u32>(NAND_12);
    return gFatalMessages[Locale::ConsoleMessageSet(language, tvFormat) * NUM_MESSAGES + index];
}

}  // namespace SaveGame
}  // namespace QZCore
