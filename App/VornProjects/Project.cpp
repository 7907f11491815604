#include "App/VornProjects/Project.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "App/ExerciseTracker/ExerciseTracker.h"
#include "App/File/AppFileSystem.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/ByteStream/WholeBufferedFileReader.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"

namespace VornProjects {

namespace {

using Task = Project::VornProjectsLoaderTask;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from `*p` on, at least one; their value, held just above the 32-bit range once beyond it.
bool Digits(const char*& p, s64* value) {
    const char* start = p;
    s64 v = 0;
    for (; IsDigit(*p); ++p) v = std::min<s64>(v * 10 + (*p - '0'), s64(INT32_MAX) + 2);
    *value = v;
    return p != start;
}

// A whole word as the runtime library reads an integer: an optional sign and digits, within the 32-bit
// range. Empty when it is one, else what it is not.
std::string CheckInteger(const char* word, s32* out) {
    const char* p = word;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    s64 v = 0;
    if (!Digits(p, &v) || *p != '\0') return "not a whole number";
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return "beyond the 32-bit range";
    *out = static_cast<s32>(v);
    return std::string();
}

// A whole word as the editor writes decimals and fast_atof reads them: an optional '-' (no '+'), digits,
// and after a '.' more digits and an exponent ('E' or 'e', an optional '-', digits), the integer part within
// the 32-bit range and the value within the float range.
std::string CheckDecimal(const char* word, f32* out) {
    const char* p = word;
    if (*p == '-') ++p;
    s64 whole = 0;
    bool digits = Digits(p, &whole);
    if (*p == '.') {
        ++p;
        s64 fraction = 0;
        digits = Digits(p, &fraction) || digits;
        if (digits && (*p == 'E' || *p == 'e')) {
            ++p;
            if (*p == '-') ++p;
            s64 exponent = 0;
            if (!Digits(p, &exponent)) return "not a number";
        }
    }
    if (!digits || *p != '\0') return "not a number";
    if (whole > INT32_MAX) return "beyond the 32-bit range";
    const f32 value = Project::VornProjectsLoaderTask::fast_atof(word);
    if (!std::isfinite(value)) return "beyond the range of a float";
    *out = value;
    return std::string();
}

// A whole word as the runtime library reads a decimal (a sign, digits with an optional fraction, an optional
// exponent; no hexadecimal, infinity or NaN), within the float range.
std::string CheckRuntimeDecimal(const char* word) {
    const char* p = word;
    if (*p == '-' || *p == '+') ++p;
    s64 part = 0;
    bool digits = Digits(p, &part);
    if (*p == '.') {
        ++p;
        digits = Digits(p, &part) || digits;
    }
    if (digits && (*p == 'E' || *p == 'e')) {
        ++p;
        if (*p == '-' || *p == '+') ++p;
        if (!Digits(p, &part)) return "not a number";
    }
    if (!digits || *p != '\0') return "not a number";
    const double value = std::strtod(word, nullptr);
    if (!(std::fabs(value) <= FLT_MAX)) return "beyond the range of a float";
    return std::string();
}

// A test's start, length and grace lie within the frames the trackers take, either side of 0
// (ExerciseTracker::WithinTimeline): what one beyond them is told.
using InputTracker::ExerciseTracker;
const char* const kBeyondTimeline = "beyond the dance timeline, 16,777,216 frames either side of 0";
static_assert(ExerciseTracker::kMaxFrame == 16777216, "the refusal names the timeline's frames");

// A text as a message quotes it: at most 60 characters.
std::string Quoted(const std::string& text) {
    return "\"" + (text.size() > 60 ? text.substr(0, 57) + "..." : text) + "\"";
}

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

// Stores the value of `word` in `*field` when the vocabulary has it; a word outside it changes nothing and
// answers false.
template <typename E, size_t N>
bool ReadWord(const Word (&words)[N], const char* word, E* field) {
    for (const Word& w : words) {
        if (std::strcmp(word, w.word) == 0) {
            *field = static_cast<E>(w.value);
            return true;
        }
    }
    return false;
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

s32 Project::GetEvaluatorLine(u32 id) const {
    runner_->CheckCalledIsFinished();
    return loaderTask_->GetEvaluatorLine(id);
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
      rootClosed_(false),
      damageLine_(0) {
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
    if (!damage_.empty() && damageLine_ > 0) {
        QZ_FATAL("Choreography \"%s\": line %d: %s", filename_.c_str(), damageLine_, damage_.c_str());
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
    mxml_node_t* result = QZCore::XML::mxmlSAXLoadBufferLines(nullptr, buffer, length, MXML_NO_CALLBACK,
                                                              exercise_library_vorn_project_sax_cb, this);
    if (result != nullptr) mxmlDelete(result);
    FinishNumber();
    warnings_.insert(warnings_.end(), errors.Messages().begin(), errors.Messages().end());
    // Mini-XML says nothing when only the outermost element is left open, so the elements are counted. A
    // document cut short is told as such, whatever its last words were.
    if (openElements_ > 0 || !rootClosed_) {
        damage_ = "the document does not close";
        damageLine_ = 0;
    }
}

s32 Task::GetEvaluatorLine(u32 id) const {
    return id >= 1 && id <= evaluatorLines_.size() ? evaluatorLines_[id - 1] : 0;
}

void Task::Refuse(s32 line, const std::string& reason) {
    if (!damage_.empty()) return;
    damage_ = reason;
    damageLine_ = line;
}

void Task::TakeNumber(NumberKind kind, void* field, const char* element, const char* word) {
    // Words with no element event between them go to the same field.
    if (!number_.active) {
        number_.active = true;
        number_.kind = kind;
        number_.field = field;
        number_.element = element;
        number_.text.clear();
        number_.line = QZCore::XML::SaxEventLine();
    } else {
        number_.text += ' ';
    }
    number_.text += word;
}

void Task::TakeCustomNumber(TagCustomData* data, int element, const char* word) {
    const bool first = !number_.active;
    TakeNumber(NUMBER_CUSTOM, data, customElementName_.c_str(), word);
    if (first) {
        number_.customElement = element;
        number_.customKind = data->KindOfElement(element);
    }
}

void Task::FinishNumber() {
    if (!number_.active) return;
    number_.active = false;
    const char* text = number_.text.c_str();
    std::string fault;
    s32 integer = 0;
    f32 decimal = 0.0f;
    switch (number_.kind) {
        case NUMBER_INTEGER:
        case NUMBER_FRAME:
            fault = CheckInteger(text, &integer);
            if (fault.empty() && number_.kind == NUMBER_FRAME && !ExerciseTracker::WithinTimeline(integer)) {
                fault = kBeyondTimeline;
            }
            if (fault.empty()) *static_cast<s32*>(number_.field) = integer;
            break;
        case NUMBER_COUNT:
        case NUMBER_LENGTH:
            fault = CheckInteger(text, &integer);
            if (fault.empty() && integer < 0) fault = "below 0";
            if (fault.empty() && number_.kind == NUMBER_LENGTH && !ExerciseTracker::WithinTimeline(integer)) {
                fault = kBeyondTimeline;
            }
            if (!fault.empty()) break;
            if (number_.kind == NUMBER_COUNT) {
                *static_cast<u32*>(number_.field) = static_cast<u32>(integer);
            } else {
                *static_cast<s32*>(number_.field) = integer;
            }
            break;
        case NUMBER_DECIMAL:
            fault = CheckDecimal(text, &decimal);
            if (fault.empty()) *static_cast<f32*>(number_.field) = decimal;
            break;
        case NUMBER_THRESHOLD:
            // Only the default -1 stays negative.
            fault = CheckDecimal(text, &decimal);
            if (fault.empty()) {
                *static_cast<f32*>(number_.field) = decimal < 0.0f && decimal != -1.0f ? -decimal : decimal;
            }
            break;
        case NUMBER_SECONDS:
            fault = CheckDecimal(text, &decimal);
            if (!fault.empty()) break;
            integer = SecondsToFrames(decimal);
            if (!ExerciseTracker::WithinTimeline(integer)) fault = kBeyondTimeline;
            if (fault.empty()) *static_cast<s32*>(number_.field) = integer;
            break;
        case NUMBER_CUSTOM:
            fault = number_.customKind == TagCustomData::ELEMENT_INTEGER ? CheckInteger(text, &integer)
                                                                         : CheckRuntimeDecimal(text);
            if (fault.empty()) static_cast<TagCustomData*>(number_.field)->ProcessElement(number_.customElement, text);
            break;
    }
    if (!fault.empty()) Refuse(number_.line, Quoted(number_.element) + " is " + Quoted(number_.text) + ", " + fault);
}

void Task::exercise_library_vorn_project_sax_cb(mxml_node_t* node, mxml_sax_event_t event, void* userData) {
    static_cast<Task*>(userData)->ProcessSaxEvent(node, event);
}

void Task::ProcessSaxEvent(mxml_node_t* node, mxml_sax_event_t event) {
    switch (event) {
        case MXML_SAX_ELEMENT_OPEN: {
            ++openElements_;
            FinishNumber();
            const char* name = mxmlGetElement(node);
            if (name != nullptr) ElementOpen(node, name);
            break;
        }
        case MXML_SAX_ELEMENT_CLOSE: {
            if (--openElements_ == 0) rootClosed_ = true;
            const char* name = mxmlGetElement(node);
            // A number's text goes on after its own close tag until another element opens or closes: words
            // there still land in its field.
            if (name == nullptr || name != number_.element) FinishNumber();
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
        evaluatorLines_.push_back(QZCore::XML::SaxEventLine());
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
        customElementName_ = name;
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
            TakeNumber(NUMBER_COUNT, &segment.numSourceFrames, gTagStrings[currentXmlTag_], word);
            break;
        case XMLTAG_VORN_PROJECT_OUTPUT_LENGTH:
            TakeNumber(NUMBER_COUNT, &segment.numOutputFrames, gTagStrings[currentXmlTag_], word);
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
            if (currentPoint_ < 3) {
                TakeNumber(NUMBER_INTEGER, &segment.cameraAngleInfo.stageCorners[currentPoint_].x, "X", word);
            }
            break;
        case XMLTAG_VORN_PROJECT_ELEMENT_Y:
            if (currentPoint_ < 3) {
                TakeNumber(NUMBER_INTEGER, &segment.cameraAngleInfo.stageCorners[currentPoint_].y, "Y", word);
            }
            break;
        default:
            break;
    }
}

void Task::TagLineWord(TagStoreEntry& entry, const char* word) {
    if (inTagCustomDataEntry_) {
        // Fields of a tag without custom data (or outside any tag) are ignored.
        Tag* tag = CurrentTag();
        if (tag == nullptr || tag->customData == nullptr) return;
        if (tag->customData->KindOfElement(currentTagCustomDataElement_) != TagCustomData::ELEMENT_TEXT) {
            TakeCustomNumber(tag->customData, currentTagCustomDataElement_, word);
        } else {
            tag->customData->ProcessElement(currentTagCustomDataElement_, word);
        }
        return;
    }
    if (currentXmlTag_ == XMLTAG_VORN_PROJECT_TAGLINE_NAME) entry.name = word;
    Tag* tag = inTag_ ? CurrentTag() : nullptr;
    if (tag == nullptr) return;
    if (currentXmlTag_ == XMLTAG_VORN_PROJECT_TAG_FRAME_NUMBER) {
        TakeNumber(NUMBER_INTEGER, &tag->frame, "FrameNumber", word);
    } else if (currentXmlTag_ == XMLTAG_VORN_PROJECT_TAG_NAME) {
        tag->name = word;
    }
}

void Task::EvaluatorWord(Evaluator& evaluator, const char* word) {
    switch (currentXmlTag_) {
        case XMLTAG_VORN_PROJECT_EVALUATOR_START:
            TakeNumber(NUMBER_FRAME, &evaluator.frame, "start", word);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_LENGTH:
            TakeNumber(NUMBER_LENGTH, &evaluator.length, "length", word);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_GRACE:
            TakeNumber(NUMBER_SECONDS, &evaluator.grace, "Grace", word);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_VAR: {
            // A name the tracker does not know would test variable 0: the project is refused instead.
            InputTracker::VarId var = InputTracker::VAR_ACCX;
            if (!InputTracker::TrackerHistory::StringToVarId(word, &var)) {
                Refuse(QZCore::XML::SaxEventLine(), "\"var\" is " + Quoted(word) + ", no tracker variable");
            }
            evaluator.var = var;
            break;
        }
        case XMLTAG_VORN_PROJECT_EVALUATOR_TEST:
            // A test of another name would be skipped by the tracker: the project is refused instead.
            if (!ReadWord(kTestWords, word, &evaluator.type)) {
                Refuse(QZCore::XML::SaxEventLine(),
                       "\"test\" is " + Quoted(word) + ", not INPUT_LIMIT, INPUT_PEAK or INPUT_WAVE");
            }
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_COMBINE:
            ReadWord(kCombineWords, word, &evaluator.combine);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_USER_CLASS:
            ReadWord(kClassWords, word, &evaluator.evClass);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_LOWER:
            // Three intervals at most: the words of a fourth "Limit" are ignored.
            if (currentLimit_ < 3) {
                TakeNumber(NUMBER_DECIMAL, &evaluator.limits[currentLimit_].limit_min, "lower", word);
            }
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_UPPER:
            if (currentLimit_ < 3) {
                TakeNumber(NUMBER_DECIMAL, &evaluator.limits[currentLimit_].limit_max, "upper", word);
            }
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_WEIGHT:
            TakeNumber(NUMBER_DECIMAL, &evaluator.weight, "weight", word);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_THRESHOLD:
            TakeNumber(NUMBER_THRESHOLD, &evaluator.thresholdTest, "thresholdTest", word);
            break;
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
    TakeNumber(NUMBER_INTEGER, first ? &position->x : &position->y, gTagStrings[currentXmlTag_], word);
}

void Task::TopLevelWord(const char* word) {
    switch (currentXmlTag_) {
        case XMLTAG_VORN_PROJECT_BPM:
            TakeNumber(NUMBER_COUNT, &projectData_.BPM, "BPM", word);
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
            TakeNumber(NUMBER_COUNT, &projectData_.movieWidth, "MovieSizeW", word);
            break;
        case XMLTAG_VORN_PROJECT_MOVIE_HEIGHT:
            TakeNumber(NUMBER_COUNT, &projectData_.movieHeight, "MovieSizeH", word);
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
