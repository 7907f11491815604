/*
 * Looks up tag lines by exact name and frees what a project holds through raw pointers: the atlas
 * rectangles on destruction, the tags' custom data whenever the project is cleared.
 */
#include "App/VornProjects/VornProjectData.h"

namespace VornProjects {

AtlasFrameSet::~AtlasFrameSet() {
    if (frameArray != nullptr) {
        for (u32 i = 0; i < totalFrames; ++i) delete[] frameArray[i];
    }
    delete[] frameArray;
    delete[] boundsArray;
}

const TagStoreEntry* VornProjectData::FindTagStoreEntry(std::string name) const {
    for (const TagStoreEntry& entry : tagStoreEntries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

void VornProjectData::Clear() {
    segments.clear();
    tutorialPauses.clear();
    exercisePauses.clear();
    evaluators.clear();
    for (TagStoreEntry& entry : tagStoreEntries) {
        for (Tag& tag : entry.tags) {
            // Two stored tags must not share one object, or it would be deleted twice.
            delete tag.customData;
            tag.customData = nullptr;
        }
    }
    tagStoreEntries.clear();
    for (bool& used : equipment) used = false;
}

}  // namespace VornProjects
