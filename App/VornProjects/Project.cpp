#include "App/VornProjects/Project.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "App/ExerciseTracker/ExerciseTracker.h"
#include "App/File/AppFileSystem.h"
#include "App/Main/Globals.h"
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/File/IFile.h"
#include "Core/CrossPlat/File/IFileSystem.h"
#include "Core/CrossPlat/Memory/Policy.h"
#include "Core/CrossPlat/XML/MxmlBuffer.h"
#include "TextFormats/BoundedFile.h"
#include "TextFormats/TextNumber.h"

namespace VornProjects {

namespace {

using Task = Project::VornProjectsLoaderTask;

// A test's start, length and grace lie within the frames the trackers take, either side of 0
// (ExerciseTracker::WithinTimeline): what one beyond them is told.
using InputTracker::ExerciseTracker;
const char* const kBeyondTimeline = "beyond the dance timeline, 16,777,216 frames either side of 0";
static_assert(ExerciseTracker::kMaxFrame == 16777216, "the refusal names the timeline's frames");
// The same for a number of seconds (25 frames a second).
const char* const kBeyondTimelineSeconds =
    "beyond the dance timeline, 671,088.6 s either side of 0 (16,777,216 frames of 25 a second)";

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
    // The file is read whole into temporary memory; one far beyond any real project is refused by its size,
    // before a byte of it is read.
    QZCore::File::IFileSystem& files = *Globals::FileSystem();
    if (QZCore::File::IFile* file = files.OpenFile(filename_, false)) {
        const u64 size = file->GetLength();
        if (size > Project::kMaxFileBytes) {
            files.CloseFile(file);
            QZ_FATAL("Choreography \"%s\": %s", filename_.c_str(),
                     TextFormats::TooLargeRefusal(size, Project::kMaxFileBytes, "a choreography project").c_str());
        }
        void* buffer = size > 0 ? QZCore::Memory::Policies::Temp().Alloc(static_cast<u32>(size)) : nullptr;
        const bool whole = buffer != nullptr && file->Read(buffer, static_cast<u32>(size), 0) == size;
        files.CloseFile(file);
        if (buffer != nullptr && !whole) {
            std::fprintf(stderr, "Choreography \"%s\": could not be read whole\n", filename_.c_str());
        }
        if (whole) ParseBuffer(static_cast<const char*>(buffer), static_cast<s32>(size));
        QZCore::Memory::Policy::Free(buffer);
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

s32 Task::WordLine() const {
    if (emptyLeaf_) return leaf_.line;
    return endingWord_ ? wordLine_ : QZCore::XML::SaxEventLine();
}

void Task::TextPiece(const std::string& piece, bool spaceBefore) {
    if (spaceBefore) EndWord();
    if (piece.empty()) {
        wordEnded_ = wordEnded_ || spaceBefore;
        return;
    }
    if (wordEnded_) EndWord();
    if (word_.empty()) wordLine_ = QZCore::XML::SaxEventLine();
    word_ += piece;
    wordEnded_ = false;
}

void Task::EndWord() {
    wordEnded_ = true;
    if (word_.empty()) return;
    std::string word;
    word.swap(word_);
    endingWord_ = true;
    CharacterData(word.c_str());
    endingWord_ = false;
}

void Task::TakeNumber(NumberKind kind, void* field, const char* element, const char* word) {
    // Words with no element event between them go to the same field.
    if (!number_.active) {
        number_.active = true;
        number_.kind = kind;
        number_.field = field;
        number_.element = element;
        number_.text.clear();
        number_.line = WordLine();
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

void Task::TakeWord(const char* element, const char* word, bool known, const char* vocabulary) {
    if (*word == '\0') {
        Refuse(WordLine(), TextFormats::QuoteWord(element) + " is empty");
    } else if (!known) {
        Refuse(WordLine(), TextFormats::QuoteWord(element) + " is " + TextFormats::QuoteWord(word) + ", " + vocabulary);
    }
}

void Task::FinishNumber() {
    using TextFormats::NumberFault;
    if (!number_.active) return;
    number_.active = false;
    const std::string& text = number_.text;
    const std::string what = TextFormats::QuoteWord(number_.element);
    std::string fault;
    int64_t integer = 0;
    f32 decimal = 0.0f;
    const char* range = "";
    NumberFault read = NumberFault::kNone;
    switch (number_.kind) {
        case NUMBER_INTEGER:
        case NUMBER_FRAME:
        case NUMBER_COUNT:
        case NUMBER_LENGTH:
            read = TextFormats::ReadInteger(text, TextFormats::kRuntimeInteger, INT32_MIN, INT32_MAX, &integer);
            if (read != NumberFault::kNone) {
                fault = TextFormats::NumberRefusal(what, text, read, TextFormats::kRuntimeInteger, "the 32-bit range");
                break;
            }
            if ((number_.kind == NUMBER_COUNT || number_.kind == NUMBER_LENGTH) && integer < 0) {
                fault = what + " is " + TextFormats::QuoteWord(text) + ", below 0";
            } else if ((number_.kind == NUMBER_FRAME || number_.kind == NUMBER_LENGTH) &&
                       !ExerciseTracker::WithinTimeline(static_cast<s32>(integer))) {
                fault = what + " is " + TextFormats::QuoteWord(text) + ", " + kBeyondTimeline;
            } else if (number_.kind == NUMBER_COUNT) {
                *static_cast<u32*>(number_.field) = static_cast<u32>(integer);
            } else {
                *static_cast<s32*>(number_.field) = static_cast<s32>(integer);
            }
            break;
        case NUMBER_DECIMAL:
        case NUMBER_THRESHOLD:
        case NUMBER_SECONDS:
            read = TextFormats::ReadEditorDecimal(text, &decimal, &range);
            if (read != NumberFault::kNone) {
                fault = TextFormats::NumberRefusal(what, text, read, TextFormats::kEditorDecimal, range);
            } else if (number_.kind == NUMBER_DECIMAL) {
                *static_cast<f32*>(number_.field) = decimal;
            } else if (number_.kind == NUMBER_THRESHOLD) {
                // Only the default -1 stays negative; another negative pass mark is read as its size, and one
                // above 1 that way is told as written (the tracker's own refusal would show it without its sign).
                const bool flipped = decimal < 0.0f && decimal != -1.0f;
                *static_cast<f32*>(number_.field) = flipped ? -decimal : decimal;
                if (flipped && -decimal > 1.0f) {
                    fault = what + " is " + TextFormats::QuoteWord(text) + ", read as the pass mark " +
                            TextFormats::Visible(text.substr(1)) + ", above 1";
                }
            } else if (!ExerciseTracker::WithinTimeline(SecondsToFrames(decimal))) {
                fault = what + " is " + TextFormats::QuoteWord(text) + ", " + kBeyondTimelineSeconds;
            } else {
                *static_cast<s32*>(number_.field) = SecondsToFrames(decimal);
            }
            break;
        case NUMBER_CUSTOM:
            // Read as the runtime library reads it, by the field's kind.
            if (number_.customKind == TagCustomData::ELEMENT_INTEGER) {
                read = TextFormats::ReadInteger(text, TextFormats::kRuntimeInteger, INT32_MIN, INT32_MAX, &integer);
                fault = TextFormats::NumberRefusal(what, text, read, TextFormats::kRuntimeInteger, "the 32-bit range");
            } else {
                read = TextFormats::ReadDecimal(text, TextFormats::kRuntimeDecimal, &decimal);
                fault = TextFormats::NumberRefusal(what, text, read, TextFormats::kRuntimeDecimal, "the range of a float");
            }
            if (fault.empty()) static_cast<TagCustomData*>(number_.field)->ProcessElement(number_.customElement, text);
            break;
    }
    if (!fault.empty()) Refuse(number_.line, fault);
}

void Task::exercise_library_vorn_project_sax_cb(mxml_node_t* node, mxml_sax_event_t event, void* userData) {
    static_cast<Task*>(userData)->ProcessSaxEvent(node, event);
}

void Task::ProcessSaxEvent(mxml_node_t* node, mxml_sax_event_t event) {
    switch (event) {
        case MXML_SAX_ELEMENT_OPEN: {
            EndWord();
            ++openElements_;
            FinishNumber();
            leaf_.open = false;
            const char* name = mxmlGetElement(node);
            if (name != nullptr) ElementOpen(node, name);
            break;
        }
        case MXML_SAX_ELEMENT_CLOSE: {
            EndWord();
            if (--openElements_ == 0) rootClosed_ = true;
            const char* name = mxmlGetElement(node);
            // A leaf that closes without a word has an empty value: it goes where its words would have gone.
            if (leaf_.open && leaf_.words == 0 && name != nullptr && leaf_.name == name) {
                emptyLeaf_ = true;
                CharacterData("");
                emptyLeaf_ = false;
            }
            leaf_.open = false;
            // A number's text goes on after its own close tag until another element opens or closes: words
            // there still land in its field.
            if (name == nullptr || name != number_.element) FinishNumber();
            if (name != nullptr) ElementClose(name);
            break;
        }
        case MXML_SAX_DATA: {
            // Mini-XML gives the text a word at a time, each with whether whitespace stood before it (the
            // whitespace at the end of a text comes as an empty word).
            int whitespace = 0;
            const char* word = mxmlGetText(node, &whitespace);
            TextPiece(word != nullptr ? word : "", whitespace != 0);
            break;
        }
        case MXML_SAX_CDATA: {
            // A CDATA section is text: its words go where the element's text goes, joined to the text around it
            // where no whitespace stands between. Mini-XML names the section "![CDATA[<text>", and with some
            // versions one of the two ']' before the '>' after the text.
            const char* section = mxmlGetElement(node);
            static const char kOpen[] = "![CDATA[";
            if (section == nullptr || std::strncmp(section, kOpen, sizeof(kOpen) - 1) != 0) break;
            std::string text(section + sizeof(kOpen) - 1);
            if (!text.empty() && text.back() == ']') text.pop_back();
            static const char kSpace[] = " \t\r\n";
            size_t at = 0;
            bool spaceBefore = false;
            while (at < text.size()) {
                const size_t begin = text.find_first_not_of(kSpace, at);
                spaceBefore = spaceBefore || begin != at;
                if (begin == std::string::npos) break;
                const size_t end = std::min(text.find_first_of(kSpace, begin), text.size());
                TextPiece(text.substr(begin, end - begin), spaceBefore);
                spaceBefore = false;
                at = end;
            }
            if (spaceBefore || (!text.empty() && std::strchr(kSpace, text.back()) != nullptr)) TextPiece("", true);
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
            tagLine_ = QZCore::XML::SaxEventLine();
            tagFrameRead_ = false;
        }
    } else if (std::strcmp(name, "Evaluator") == 0) {
        projectData_.evaluators.push_back(Evaluator());
        projectData_.evaluators.back().id = static_cast<u32>(projectData_.evaluators.size());
        evaluatorLines_.push_back(QZCore::XML::SaxEventLine());
        inEvaluator_ = true;
        currentEvaluator_ = projectData_.evaluators.size() - 1;
        currentLimit_ = 0;
        openEvaluatorId_ = projectData_.evaluators.back().id;
        evaluatorLeaves_ = 0;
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
    } else {
        // A leaf: its words go to the field it names.
        leaf_.open = true;
        leaf_.name = name;
        leaf_.line = QZCore::XML::SaxEventLine();
        leaf_.words = 0;
        LeafOpen(name);
    }
}

void Task::LeafOpen(const char* name) {
    if (inAtlasMapping_) {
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
        // A tag stands at the frame it names: without one it would stand at frame 0.
        if (inTag_ && CurrentTag() != nullptr && !tagFrameRead_) {
            const TagStoreEntry& line = projectData_.tagStoreEntries[currentTagEntry_];
            Refuse(tagLine_, "tag " + std::to_string(currentTag_ + 1) + " of tag line " +
                                 TextFormats::QuoteWord(line.name) + ": \"FrameNumber\" is missing");
        }
        inTag_ = false;
        currentTagEntry_ = kNone;
        currentTag_ = kNone;
    } else if (std::strcmp(name, "TagStoreEntry") == 0) {
        if (TagStoreEntry* entry = CurrentTagStoreEntry()) std::sort(entry->tags.begin(), entry->tags.end());
        inTagStoreEntry_ = false;
        currentTagStoreEntry_ = kNone;
    } else if (std::strcmp(name, "Evaluator") == 0) {
        inEvaluator_ = false;
        if (currentEvaluator_ != kNone) ValidateCurrentEvaluator();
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
    if (leaf_.open && *word != '\0') ++leaf_.words;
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
            if (*word != '\0') segment.looping = TrueOrFalse(word);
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
        } else if (*word != '\0') {
            tag->customData->ProcessElement(currentTagCustomDataElement_, word);
        }
        return;
    }
    if (currentXmlTag_ == XMLTAG_VORN_PROJECT_TAGLINE_NAME && *word != '\0') entry.name = word;
    Tag* tag = inTag_ ? CurrentTag() : nullptr;
    if (tag == nullptr) return;
    if (currentXmlTag_ == XMLTAG_VORN_PROJECT_TAG_FRAME_NUMBER) {
        tagFrameRead_ = true;
        TakeNumber(NUMBER_INTEGER, &tag->frame, "FrameNumber", word);
    } else if (currentXmlTag_ == XMLTAG_VORN_PROJECT_TAG_NAME && *word != '\0') {
        tag->name = word;
    }
}

void Task::EvaluatorWord(Evaluator& evaluator, const char* word) {
    switch (currentXmlTag_) {
        case XMLTAG_VORN_PROJECT_EVALUATOR_START:
            evaluatorLeaves_ |= LEAF_START;
            TakeNumber(NUMBER_FRAME, &evaluator.frame, "start", word);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_LENGTH:
            evaluatorLeaves_ |= LEAF_LENGTH;
            TakeNumber(NUMBER_LENGTH, &evaluator.length, "length", word);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_GRACE:
            TakeNumber(NUMBER_SECONDS, &evaluator.grace, "Grace", word);
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_VAR: {
            // A name the tracker does not know would test variable 0: the project is refused instead.
            evaluatorLeaves_ |= LEAF_VAR;
            InputTracker::VarId var = InputTracker::VAR_ACCX;
            const bool known = *word != '\0' && InputTracker::TrackerHistory::StringToVarId(word, &var);
            TakeWord("var", word, known, "no tracker variable");
            if (*word != '\0') evaluator.var = var;
            break;
        }
        case XMLTAG_VORN_PROJECT_EVALUATOR_TEST:
            // A test of another name would be skipped by the tracker: the project is refused instead.
            evaluatorLeaves_ |= LEAF_TEST;
            TakeWord("test", word, ReadWord(kTestWords, word, &evaluator.type),
                     "not INPUT_LIMIT, INPUT_PEAK or INPUT_WAVE");
            break;
        case XMLTAG_VORN_PROJECT_EVALUATOR_COMBINE:
            // A test combined in another way would count in no part: the project is refused instead.
            evaluatorLeaves_ |= LEAF_COMBINE;
            TakeWord("combine", word, ReadWord(kCombineWords, word, &evaluator.combine), "not SUM, PRODUCT or NONE");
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
            if (*word != '\0') evaluator.trigger = word;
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
            if (*word != '\0') projectData_.equipment[0] = TrueOrFalse(word);
            break;
        case XMLTAG_VORN_PROJECT_BALANCEBOARD:
            if (*word != '\0') projectData_.equipment[1] = TrueOrFalse(word);
            break;
        case XMLTAG_VORN_PROJECT_PS3WAND:
            if (*word != '\0') projectData_.equipment[2] = TrueOrFalse(word);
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

void Task::ValidateCurrentEvaluator() {
    // Without these the tracker would test what nobody wrote: frame 0, no frames, variable 0, no test, or a
    // test that counts in no part. The others have defaults a test may keep (no grace, the default pass mark,
    // a weight of 1, no class, no trigger).
    static const struct {
        u32 leaf;
        const char* name;
    } kRequired[] = {{LEAF_START, "start"}, {LEAF_LENGTH, "length"}, {LEAF_VAR, "var"}, {LEAF_TEST, "test"},
                     {LEAF_COMBINE, "combine"}};
    for (const auto& required : kRequired) {
        if ((evaluatorLeaves_ & required.leaf) == 0) {
            Refuse(GetEvaluatorLine(openEvaluatorId_),
                   "evaluator " + std::to_string(openEvaluatorId_) + ": \"" + required.name + "\" is missing");
            return;
        }
    }
}

f32 Task::fast_atof(const char* text) { return TextFormats::EditorDecimalValue(text); }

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
