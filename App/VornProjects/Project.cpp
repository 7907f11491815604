#include "App/VornProjects/Project.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "App/File/AppFileSystem.h"
#include "App/Flow/Attribute.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"

namespace VornProjects {

namespace {

using Task = Project::VornProjectsLoaderTask;

// The runtime library's text-to-int reading, saturated at the ends of the 32-bit range.
s32 ReadInt(const char* word) { return Flow::Attribute::ParseInt(word); }

// Beyond this many steps of ten every float is infinity or zero, whatever it started from (the integer
// part is at most 2^31, the smallest non-zero float 1.4e-45).
const s32 kMaxExponentSteps = 100;

// i * 10 + digit, held within the 32-bit range.
s32 SaturatedDigitStep(s32 i, int digit) {
    const s64 next = static_cast<s64>(i) * 10 + digit;
    if (next > INT32_MAX) return INT32_MAX;
    if (next < INT32_MIN) return INT32_MIN;
    return static_cast<s32>(next);
}

struct Word {
    const char* word;
    s32 value;
};

const Word kConcurrentWords[] = {{"None", CONCURRENT_NONE}, {"Start", CONCURRENT_START}, {"End", CONCURRENT_END}};
const Word kTestWords[] = {{"INPUT_LIMIT", ET_LIMIT}, {"INPUT_PEAK", ET_PEAK}, {"INPUT_WAVE", ET_WAVE}};
const Word kCombineWords[] = {{"SUM", COMBINE_SUM}, {"PRODUCT", COMBINE_PRODUCT}, {"NONE", COMBINE_NONE}};
const Word kClassWords[] = {
    {"BALANCE", CLASS_BALANCE}, {"CONTROL", CLASS_CONTROL}, {"POSITION", CLASS_POSITION}, {"NONE", CLASS_NONE}};
// Camera angles of a segment's "Backdrop", tested in this order (the older names map onto the same angles).
const Word kCameraWords[] = {
    {"CamA", CAMERA_ANGLE_A_NORMAL},
    {"CamC", CAMERA_ANGLE_C_NORMAL},
    {"CamB_FlatMedZoom", CAMERA_ANGLE_B_FLAT_MED_ZOOM},
    {"CamB_FlatCloseZoom", CAMERA_ANGLE_B_FLAT_CLOSE_ZOOM},
    {"CamB_DownMedZoom", CAMERA_ANGLE_B_DOWN_MED_ZOOM},
    {"CamC_FlatCloseZoom", CAMERA_ANGLE_C_FLAT_CLOSE_ZOOM},
    {"Cam1_Normal", CAMERA_ANGLE_A_NORMAL},
    {"Cam3_Normal", CAMERA_ANGLE_C_NORMAL},
    {"Cam2_FlatMedZoom", CAMERA_ANGLE_B_FLAT_MED_ZOOM},
    {"Cam2_FlatTightZoom", CAMERA_ANGLE_B_FLAT_MED_ZOOM},
    {"Cam2_TiltUpTightZoom", CAMERA_ANGLE_B_FLAT_MED_ZOOM},
    {"Cam2_TiltDownMedZoom", CAMERA_ANGLE_B_DOWN_MED_ZOOM},
    {"Cam2_TiltDownTightZoom", CAMERA_ANGLE_B_DOWN_MED_ZOOM},
    {"Cam1_FlatMedZoom", CAMERA_ANGLE_C_FLAT_CLOSE_ZOOM},
};

// Stores the value of `word` in `*field` when the vocabulary has it; a word outside it changes nothing.
template <typename E, size_t N>
void ReadWord(const Word (&words)[N], const char* word, E* field) {
    for (const Word& w : words) {
        if (std::strcmp(word, w.word) == 0) {
            *field = static_cast<E>(w.value);
            return;
        }
    }
}

const char* FirstAttributeValue(mxml_node_t* node) {
    if (mxmlElementGetAttrCount(node) < 1) return nullptr;
    return mxmlElementGetAttrByIndex(node, 0, nullptr);
}

}  // namespace

// ---- Project ----

Project::Project(const char* filename, QZCore::Thread::ITaskQueue* queue)
    : loaderTask_(new VornProjectsLoaderTask(filename)), runner_(nullptr) {
    runner_ = new QZCore::Thread::TaskRunner(loaderTask_, queue);
}

Project::~Project() { delete runner_; }

const VornProjectData* Project::GetData() const {
    runner_->CheckCalledIsFinished();
    return &loaderTask_->GetProjectData();
}

std::string Project::GetFolder() const {
    const std::string& name = loaderTask_->GetFilename();
    const size_t slash = name.find_last_of("/\\");
    if (slash == std::string::npos) return name;
    return name.substr(0, slash + 1);
}

// ---- VornProjectsLoaderTask ----

const char* const Task::gTagStrings[NUM_VORN_PROJECT_XMLTAGS] = {
    "NumFrames",
    "SourceLength",
    "Looping",
    "Concurrent",
    "OutputLength",
    "TargetStartFrame",
    "OutputPhysicalFrame",
    "Backdrop",
    "TrainerName",
    "ExerciseNumber",
    "BPM",
    "WiiRemote",
    "BalanceBoard",
    "PS3Wand",
    "TagLineName",
    "FrameNumber",
    "TagName",
    "CustomData",
    "CustomDataElement",
    "start",
    "length",
    "Grace",
    "var",
    "test",
    "lower",
    "upper",
    "thresholdTest",
    "weight",
    "combine",
    "userClass",
    "userTrigger",
    "X",
    "Y",
    "Width",
    "Height",
    "SourcePosition",
    "SourceSize",
    "OutputPosition",
    "OutputScale",
    "MovieSizeW",
    "MovieSizeH",
};

Task::VornProjectsLoaderTask(const char* filename)
    : ITask("VornProjectsLoaderTask"),
      filename_(filename != nullptr ? filename : ""),
      isFinished_(false),
      aborted_(false),
      inSegment_(false),
      inEvaluator_(false),
      inTagStoreEntry_(false),
      inTagCustomDataEntry_(false),
      inAtlasMapping_(false),
      inTag_(false),
      currentSegDefinition_(kNone),
      currentEvaluator_(kNone),
      currentTagStoreEntry_(kNone),
      currentTagEntry_(kNone),
      currentTag_(kNone),
      currentAtlasInfo_(kNone),
      currentPoint_(0),
      currentLimit_(0),
      currentTagCustomDataElement_(-1),
      currentAtlasElement_(XMLTAG_VORN_PROJECT_INVALID),
      currentXmlTag_(XMLTAG_VORN_PROJECT_INVALID),
      openElements_(0),
      rootClosed_(false) {
    projectData_.Clear();
}

Task::~VornProjectsLoaderTask() { projectData_.Clear(); }

void Task::Execute() {
    if (aborted_) return;
    {
        QZCore::ByteStream::WholeBufferedFileReader reader(*Globals::FileSystem(), filename_, nullptr,
                                                           QZCore::Memory::Policies::Temp());
        ParseBuffer(static_cast<const char*>(reader.GetBuffer()), static_cast<s32>(reader.GetLength()));
    }
    for (const std::string& warning : warnings_) {
        std::fprintf(stderr, "Choreography \"%s\": %s\n", filename_.c_str(), warning.c_str());
    }
    if (!damage_.empty()) QZ_FATAL("Choreography \"%s\": %s", filename_.c_str(), damage_.c_str());
    projectData_.numFrames = 0;
    DoVornProjectSanityChecks(&projectData_);
    isFinished_ = true;
}

void Task::ParseBuffer(const char* buffer, s32 length) {
    // A missing or empty file produces no parser events: the project stays empty.
    if (buffer == nullptr || length <= 0) return;
    QZCore::XML::ErrorCapture errors;
    mxml_node_t* result = QZCore::XML::mxmlSAXLoadBuffer(nullptr, buffer, length, MXML_NO_CALLBACK,
                                                         exercise_library_vorn_project_sax_cb, this);
    if (result != nullptr) mxmlDelete(result);
    warnings_.insert(warnings_.end(), errors.Messages().begin(), errors.Messages().end());
    // Mini-XML says nothing when only the outermost element is left open, so the elements are counted.
    if (openElements_ > 0 || !rootClosed_) damage_ = "the document does not close";
}

void Task::exercise_library_vorn_project_sax_cb(mxml_node_t* node, mxml_sax_event_t event, void* userData) {
    static_cast<Task*>(userData)->ProcessSaxEvent(node, event);
}

void Task::ProcessSaxEvent(mxml_node_t* node, mxml_sax_event_t event) {
    switch (event) {
        case MXML_SAX_ELEMENT_OPEN: {
            ++openElements_;
            const char* name = mxmlGetElement(node);
            if (name != nullptr) ElementOpen(node, name);
            break;
        }
        case MXML_SAX_ELEMENT_CLOSE: {
            if (--openElements_ == 0) rootClosed_ = true;
            const char* name = mxmlGetElement(node);
            if (name != nullptr) ElementClose(name);
            break;
        }
        case MXML_SAX_DATA: {
            const char* word = mxmlGetText(node, nullptr);
            if (word != nullptr && word[0] != '\0') CharacterData(word);
            break;
        }
        default:
            break;
    }
}

SegmentDefinition* Task::CurrentSegment() {
    return currentSegDefinition_ < projectData_.segments.size() ? &projectData_.segments[currentSegDefinition_]
                                                                : nullptr;
}

TagStoreEntry* Task::CurrentTagStoreEntry() {
    return currentTagStoreEntry_ < projectData_.tagStoreEntries.size()
               ? &projectData_.tagStoreEntries[currentTagStoreEntry_]
               : nullptr;
}

Tag* Task::CurrentTag() {
    if (currentTagEntry_ >= projectData_.tagStoreEntries.size()) return nullptr;
    std::vector<Tag>& tags = projectData_.tagStoreEntries[currentTagEntry_].tags;
    return currentTag_ < tags.size() ? &tags[currentTag_] : nullptr;
}

Evaluator* Task::CurrentEvaluator() {
    return currentEvaluator_ < projectData_.evaluators.size() ? &projectData_.evaluators[currentEvaluator_] : nullptr;
}

AtlasMappingInfo* Task::CurrentAtlasInfo() {
    return currentAtlasInfo_ < projectData_.atlasInfos.size() ? &projectData_.atlasInfos[currentAtlasInfo_] : nullptr;
}

void Task::ElementOpen(mxml_node_t* node, const char* name) {
    if (std::strcmp(name, "Segment") == 0) {
        projectData_.segments.push_back(SegmentDefinition());
        inSegment_ = true;
        currentSegDefinition_ = projectData_.segments.size() - 1;
    } else if (std::strcmp(name, "StageOutline") == 0) {
        currentPoint_ = 0;
    } else if (std::strcmp(name, "TagStoreEntry") == 0) {
        projectData_.tagStoreEntries.push_back(TagStoreEntry());
        inTagStoreEntry_ = true;
        currentTagStoreEntry_ = projectData_.tagStoreEntries.size() - 1;
    } else if (std::strcmp(name, "Tag") == 0) {
        // A tag outside a tag line is ignored, and so is its text.
        if (TagStoreEntry* entry = CurrentTagStoreEntry()) {
            entry->tags.push_back(Tag());
            inTag_ = true;
            currentTagEntry_ = currentTagStoreEntry_;
            currentTag_ = entry->tags.size() - 1;
        }
    } else if (std::strcmp(name, "Evaluator") == 0) {
        projectData_.evaluators.push_back(Evaluator());
        projectData_.evaluators.back().id = static_cast<u32>(projectData_.evaluators.size());
        inEvaluator_ = true;
        currentEvaluator_ = projectData_.evaluators.size() - 1;
        currentLimit_ = 0;
    } else if (std::strcmp(name, "AtlasMapping") == 0) {
        inAtlasMapping_ = true;
        projectData_.atlasInfos.push_back(AtlasMappingInfo());
        currentAtlasInfo_ = projectData_.atlasInfos.size() - 1;
    } else if (std::strcmp(name, "CustomData") == 0) {
        inTagCustomDataEntry_ = true;
        // Outside a tag there is nothing to attach it to: nothing is made, and its fields are ignored.
        if (Tag* tag = CurrentTag()) {
            const char* type = FirstAttributeValue(node);
            TagCustomData* data = TagCustomData::CreateFromTypeName(type != nullptr ? type : "");
            // A second "CustomData" in the same tag replaces the first, which nothing else points at yet.
            delete tag->customData;
            tag->customData = data;
        }
    } else if (inAtlasMapping_) {
        currentXmlTag_ = FindTagFromString(name);
        if (currentXmlTag_ >= XMLTAG_VORN_PROJECT_ATLAS_SOURCEPOSITION &&
            currentXmlTag_ <= XMLTAG_VORN_PROJECT_ATLAS_OUTPUTSCALE) {
            currentAtlasElement_ = currentXmlTag_;
        }
    } else if (inTagCustomDataEntry_) {
        currentXmlTag_ = XMLTAG_VORN_PROJECT_TAG_CUSTOM_DATA_ENTRY;
        Tag* tag = CurrentTag();
        currentTagCustomDataElement_ =
            tag != nullptr && tag->customData != nullptr ? tag->customData->FindElementFromString(name) : -1;
    } else {
        currentXmlTag_ = FindTagFromString(name);
    }
}

void Task::ElementClose(const char* name) {
    if (std::strcmp(name, "Segment") == 0) {
        inSegment_ = false;
        currentSegDefinition_ = kNone;
    } else if (std::strcmp(name, "Point") == 0) {
        ++currentPoint_;
    } else if (std::strcmp(name, "Tag") == 0) {
        inTag_ = false;
        currentTagEntry_ = kNone;
        currentTag_ = kNone;
    } else if (std::strcmp(name, "TagStoreEntry") == 0) {
        if (TagStoreEntry* entry = CurrentTagStoreEntry()) std::sort(entry->tags.begin(), entry->tags.end());
        inTagStoreEntry_ = false;
        currentTagStoreEntry_ = kNone;
    } else if (std::strcmp(name, "Evaluator") == 0) {
        inEvaluator_ = false;
        ValidateCurrentEvaluator();
        currentEvaluator_ = kNone;
    } else if (std::strcmp(name, "Limit") == 0) {
        ++currentLimit_;
    } else if (std::strcmp(name, "InputMarkup") == 0) {
        std::sort(projectData_.evaluators.begin(), projectData_.evaluators.end(),
                  [](const Evaluator& a, const Evaluator& b) { return a.frame < b.frame; });
    } else if (std::strcmp(name, "AtlasMapping") == 0) {
        inAtlasMapping_ = false;
        currentAtlasInfo_ = kNone;
    } else if (std::strcmp(name, "CustomData") == 0) {
        inTagCustomDataEntry_ = false;
    }
}

// Each word goes to the first rule whose condition holds, even when that rule then ignores it. A leaf
// holding several words is applied once per word, so the last word wins.
void Task::CharacterData(const char* word) {
    if (inSegment_ && CurrentSegment() != nullptr) {
        SegmentWord(*CurrentSegment(), word);
    } else if (inTagStoreEntry_ && CurrentTagStoreEntry() != nullptr) {
        TagLineWord(*CurrentTagStoreEntry(), word);
    } else if (inEvaluator_ && CurrentEvaluator() != nullptr) {
        EvaluatorWord(*CurrentEvaluator(), word);
    } else if (inAtlasMapping_ && CurrentAtlasInfo() != nullptr) {
        AtlasWord(*CurrentAtlasInfo(), word);
    } else {
        TopLevelWord(word);
    }
}

void Task::SegmentWord(SegmentDefinition& segment, const char* word) {
    switch (currentXmlTag_) {
        case XMLTAG_VORN_PROJECT_SOURCE_LENGTH:
            segment.numSourceFrames = static_cast<u32>(ReadInt(word));
            break;
        case XMLTAG_VORN_PROJECT_OUTPUT_LENGTH:
            segment.numOutputFrames = static_cast<u32>(ReadInt(word));
            break;
        case XMLTAG_VORN_PROJECT_LOOPING:
            segment.looping = TrueOrFalse(word);
            break;
        case XMLTAG_VORN_PROJECT_CONCURRENT:
            ReadWord(kConcurrentWords, word, &segment.concurrent);
            break;
        case XMLTAG_VORN_PROJECT_BACKDROP:
            ReadWord(kCameraWords, word, &segment.cameraAngleInfo.cameraAngle);
            break;
        case XMLTAG_VORN_PROJECT_ELEMENT_X:
            // The outline has room for three corners: the words of a fourth "Point" are ignored.
            if (currentPoint_ < 3) segment.cameraAngleInfo.stageCorners[currentPoint_].x = ReadInt(word);
            break;
        case XMLTAG_VORN_PROJECT_ELEMENT_Y:
            if (currentPoint_ < 3) segment.cameraAngleInfo.stageCorners[currentPoint_].y = ReadInt(word);
            break;
        default:
            break;
    }
}

void Task::TagLineWord(TagStoreEntry& entry, const char* word) {
    if (inTagCustomDataEntry_) {
        // Fields of a tag without custom data (or outside any tag) are ignored.
        Tag* tag = CurrentTag();
        if (tag != nullptr && tag->customData != nullptr)
            tag->customData->ProcessElement(currentTagCustomDataElement_, word);
        return;
    }
    if (currentXmlTag_ == XMLTAG_VORN_PROJECT_TAGLINE_NAME) entry.name = word;
    Tag* tag = inTag_ ? CurrentTag() : nullptr;
    if (tag == nullptr) return;
    if (currentXmlTag_ == XMLTAG_VORN_PROJECT_TAG_FRAME_NUMBER) {
        tag->frame = ReadInt(word);
    } else if (currentXmlTag_ == XMLTAG_VORN_PROJECT_TAG_NAME) {
        tag->name = word;
    }
}

void Task::EvaluatorWord(Evaluator& evaluator, const char* word) {
    switch (currentXmlTag_) {
        case XMLTAG_VORN_PROJECT_EVALUATOR_START:
            evaluator.frame = ReadInt(word);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_LENGTH:
            evaluator.length = ReadInt(word);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_GRACE:
            evaluator.grace = SecondsToFrames(fast_atof(word));
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_VAR: {
            // A name the tracker does not know tests variable 0.
            InputTracker::VarId var = InputTracker::VAR_ACCX;
            InputTracker::TrackerHistory::StringToVarId(word, &var);
            evaluator.var = var;
            break;
        }
        case XMLTAG_VORN_PROJECT_EVALUATOR_TEST:
            ReadWord(kTestWords, word, &evaluator.type);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_COMBINE:
            ReadWord(kCombineWords, word, &evaluator.combine);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_USER_CLASS:
            ReadWord(kClassWords, word, &evaluator.evClass);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_LOWER:
            // Three intervals at most: the words of a fourth "Limit" are ignored.
            if (currentLimit_ < 3) evaluator.limits[currentLimit_].limit_min = fast_atof(word);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_UPPER:
            if (currentLimit_ < 3) evaluator.limits[currentLimit_].limit_max = fast_atof(word);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_WEIGHT:
            evaluator.weight = fast_atof(word);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_THRESHOLD: {
            // Only the default -1 stays negative.
            const f32 threshold = fast_atof(word);
            evaluator.thresholdTest = threshold < 0.0f && threshold != -1.0f ? -threshold : threshold;
            break;
        }
        case XMLTAG_VORN_PROJECT_EVALUATOR_USER_TRIGGER:
            evaluator.trigger = word;
            break;
        default:
            break;
    }
}

void Task::AtlasWord(AtlasMappingInfo& atlas, const char* word) {
    const bool x = currentXmlTag_ == XMLTAG_VORN_PROJECT_ELEMENT_X;
    const bool y = currentXmlTag_ == XMLTAG_VORN_PROJECT_ELEMENT_Y;
    const bool width = currentXmlTag_ == XMLTAG_VORN_PROJECT_ELEMENT_WIDTH;
    const bool height = currentXmlTag_ == XMLTAG_VORN_PROJECT_ELEMENT_HEIGHT;
    AtlasPosition* position = nullptr;
    bool first = false;
    switch (currentAtlasElement_) {
        case XMLTAG_VORN_PROJECT_ATLAS_SOURCEPOSITION:
            position = &atlas.sourcePosition;
            first = x;
            if (!x && !y) return;
            break;
        case XMLTAG_VORN_PROJECT_ATLAS_SOURCESIZE:
            position = &atlas.sourceSize;
            first = width;
            if (!width && !height) return;
            break;
        case XMLTAG_VORN_PROJECT_ATLAS_OUTPUTPOSITION:
            position = &atlas.outputPosition;
            first = x;
            if (!x && !y) return;
            break;
        case XMLTAG_VORN_PROJECT_ATLAS_OUTPUTSCALE:
            position = &atlas.outputScale;
            first = x;
            if (!x && !y) return;
            break;
        default:
            return;
    }
    (first ? position->x : position->y) = ReadInt(word);
}

void Task::TopLevelWord(const char* word) {
    switch (currentXmlTag_) {
        case XMLTAG_VORN_PROJECT_BPM:
            projectData_.BPM = static_cast<u32>(ReadInt(word));
            break;
        case XMLTAG_VORN_PROJECT_WIIREMOTE:
            projectData_.equipment[0] = TrueOrFalse(word);
            break;
        case XMLTAG_VORN_PROJECT_BALANCEBOARD:
            projectData_.equipment[1] = TrueOrFalse(word);
            break;
        case XMLTAG_VORN_PROJECT_PS3WAND:
            projectData_.equipment[2] = TrueOrFalse(word);
            break;
        case XMLTAG_VORN_PROJECT_MOVIE_WIDTH:
            projectData_.movieWidth = static_cast<u32>(ReadInt(word));
            break;
        case XMLTAG_VORN_PROJECT_MOVIE_HEIGHT:
            projectData_.movieHeight = static_cast<u32>(ReadInt(word));
            break;
        default:
            break;
    }
}

f32 Task::fast_atof(const char* text) {
    const char* p = text;
    f32 sign = 1.0f;
    if (*p == '-') {
        sign = -1.0f;
        ++p;
    }
    s32 i = 0;
    while (*p != '\0' && *p != '.') i = SaturatedDigitStep(i, *p++ - '0');
    if (*p == '\0') return sign * static_cast<f32>(i);
    ++p;  // the '.'
    f32 f = static_cast<f32>(i);
    f32 scale = 1.0f;
    while (*p != '\0' && *p != 'E' && *p != 'e') {
        scale *= 0.1f;
        f += static_cast<f32>(*p++ - '0') * scale;
    }
    if (*p == '\0') return sign * f;
    ++p;  // the 'E'
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    s32 exponent = 0;
    while (*p != '\0') exponent = SaturatedDigitStep(exponent, *p++ - '0');
    const s32 steps = std::min(exponent, kMaxExponentSteps);
    for (s32 k = 0; k < steps; ++k) f *= negative ? 0.1f : 10.0f;
    return sign * f;
}

bool Task::TrueOrFalse(const char* text) { return std::strcmp(text, "true") == 0; }

s32 Task::SecondsToFrames(f32 seconds) {
    const f32 frames = 0.5f + 25.0f * seconds;
    if (std::isnan(frames)) return 0;
    if (frames >= 2147483648.0f) return INT32_MAX;
    if (frames <= -2147483648.0f) return INT32_MIN;
    return static_cast<s32>(frames);
}

Task::XmlTag Task::FindTagFromString(const char* name) {
    for (s32 i = 0; i < NUM_VORN_PROJECT_XMLTAGS; ++i) {
        if (std::strcmp(name, gTagStrings[i]) == 0) return static_cast<XmlTag>(i);
    }
    return XMLTAG_VORN_PROJECT_INVALID;
}

}  // namespace VornProjects
