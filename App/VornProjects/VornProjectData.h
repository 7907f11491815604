#pragma once
// The records of a choreography project: what the choreography editor says about one dance video (its
// segments, the evaluators motion scoring runs, the tag lines, the atlas mappings of the dancer pictures).
// Frame numbers are frames of the dance video; where the file gives seconds ("Grace") the loader converts
// them at 25 frames per second.
#include <string>
#include <vector>

#include "App/ExerciseTracker/TrackerHistory.h"
#include "App/VornProjects/TagCustomData.h"
#include "Core/CrossPlat/Math/Rectangle.h"
#include "Core/CrossPlat/Util/Types.h"

namespace QZCore {
namespace ByteStream {
class WholeBufferedFileReader;
}
}  // namespace QZCore

namespace VornProjects {

enum ConcurrentType : s32 {
    CONCURRENT_NONE = 0,
    CONCURRENT_START = 1,
    // Plays over the end of the segment before it: it adds no frames to the dance timeline.
    CONCURRENT_END = 2,
};

enum CameraAngle : s32 {
    CAMERAANGLE_INVALID = -1,
    CAMERA_ANGLE_A_NORMAL = 0,
    CAMERA_ANGLE_C_NORMAL = 1,
    CAMERA_ANGLE_B_FLAT_MED_ZOOM = 2,
    CAMERA_ANGLE_B_FLAT_CLOSE_ZOOM = 3,
    CAMERA_ANGLE_B_DOWN_MED_ZOOM = 4,
    CAMERA_ANGLE_C_FLAT_CLOSE_ZOOM = 5,
    CAMERA_ANGLE_TOTAL = 6,
};

// One corner of the stage outline, in video pixels.
struct StageCorner {
    s32 x = 0;
    s32 y = 0;
};

struct CameraAngleInfo {
    CameraAngle cameraAngle = CAMERAANGLE_INVALID;
    StageCorner stageCorners[3];
};

// One segment of the dance video, in playing order.
struct SegmentDefinition {
    u32 numOutputFrames = 0;  // frames on the dance timeline ("OutputLength")
    u32 numSourceFrames = 0;  // frames of source video ("SourceLength")
    bool looping = false;
    ConcurrentType concurrent = CONCURRENT_NONE;
    CameraAngleInfo cameraAngleInfo;
};

// A pause inserted into the timeline after the source frame `frame`.
struct AutoPause {
    s32 frame = 0;
    u32 length = 0;
};

enum EvaluatorType : s32 {
    ET_INVALID = -1,
    ET_LIMIT = 0,
    ET_PEAK = 1,
    ET_WAVE = 2,
};

enum EvaluatorCombine : s32 {
    COMBINE_INVALID = -1,
    COMBINE_NONE = 0,
    COMBINE_SUM = 1,
    COMBINE_PRODUCT = 2,
};

// The class of movement an evaluator judges ("userClass"); CLASS_TIMING has no word in the files.
enum ClassId : s32 {
    CLASS_NONE = -1,
    CLASS_BALANCE = 0,
    CLASS_CONTROL = 1,
    CLASS_POSITION = 2,
    CLASS_TIMING = 3,
    TOTAL_CLASSES = 4,
};

struct EvaluatorInterval {
    f32 limit_min = 0.0f;
    f32 limit_max = 0.0f;
};

// One movement test of the choreography: a window of frames, the tracker variable it reads and how it
// tests it. Motion scoring gives the fields their meaning.
struct Evaluator {
    s32 frame = 0;   // first frame of the window ("start")
    s32 length = 0;  // frames in the window
    s32 grace = 0;   // timing grace in frames ("Grace" is given in seconds)
    EvaluatorType type = ET_INVALID;
    EvaluatorCombine combine = COMBINE_INVALID;
    EvaluatorInterval limits[3];
    f32 thresholdTest = -1.0f;
    f32 weight = 1.0f;
    InputTracker::VarId var = InputTracker::VAR_INVALID;
    ClassId evClass = CLASS_NONE;
    std::string trigger;  // "userTrigger"
    u32 id = 0;           // 1-based position in file order, kept through sorting
    u32 count = 0;        // occurrence number on unrolled copies
};

// A named marker on the timeline. Its custom data belongs to the project data: copies share it.
struct Tag {
    s32 frame = 0;
    std::string name;
    TagCustomData* customData = nullptr;
    u32 count = 0;  // occurrence number on unrolled copies

    // Tags order by frame alone.
    bool operator<(const Tag& other) const { return frame < other.frame; }
};

// One tag line: its name and its tags sorted by frame.
struct TagStoreEntry {
    std::string name;
    std::vector<Tag> tags;
};

struct AtlasPosition {
    s32 x = 0;
    s32 y = 0;
};

// Where one dancer picture sits in the video frame and where it is drawn.
struct AtlasMappingInfo {
    AtlasPosition sourcePosition;
    AtlasPosition sourceSize;
    AtlasPosition outputPosition;
    AtlasPosition outputScale;
};

// A per-frame rectangle set of the atlas. Nothing fills it: it stays empty.
class AtlasFrameSet {
public:
    enum FrameElement : s32 {
        FE_FRAME = 0,
        FE_MAXBOUND = 1,
        FE_MAX = 2,
    };

    AtlasFrameSet() {}
    ~AtlasFrameSet();
    AtlasFrameSet(const AtlasFrameSet&) = delete;
    AtlasFrameSet& operator=(const AtlasFrameSet&) = delete;

    u32 rectPerFrame = 0;
    QZCore::ByteStream::WholeBufferedFileReader* pXMLReader_ = nullptr;
    FrameElement frameElement = FE_FRAME;
    u32 totalFrames = 0;
    u32 currentRect = 0xFFFFFFFFu;
    u32 currentFrame = 0xFFFFFFFFu;
    u32 framesParsed = 0;
    u32 rectParsed = 0;
    QZCore::Math::Rectangle<u32>** frameArray = nullptr;  // totalFrames arrays of rectPerFrame rectangles
    QZCore::Math::Rectangle<u32>* boundsArray = nullptr;
};

// The parsed content of one project. The custom data its tags point at belongs to it and is freed by
// Clear (the loader clears it when it is made and when it goes), so it is not copied.
class VornProjectData {
public:
    VornProjectData() {}
    ~VornProjectData() { Clear(); }
    VornProjectData(const VornProjectData&) = delete;
    VornProjectData& operator=(const VornProjectData&) = delete;

    // The first tag line named exactly `name`, or null.
    const TagStoreEntry* FindTagStoreEntry(std::string name) const;

    // Empties the segments, pauses, evaluators and tag lines (freeing every tag's custom data) and clears
    // the equipment flags. The BPM, the movie size and the atlas mappings are kept.
    void Clear();

    std::vector<SegmentDefinition> segments;
    std::vector<AutoPause> tutorialPauses;  // no element of the format fills these two
    std::vector<AutoPause> exercisePauses;
    std::vector<Evaluator> evaluators;  // sorted by frame when "InputMarkup" closes
    std::vector<TagStoreEntry> tagStoreEntries;
    u32 BPM = 0;
    bool equipment[5] = {false, false, false, false, false};  // WiiRemote, BalanceBoard, PS3Wand, -, -
    std::vector<AtlasMappingInfo> atlasInfos;
    u32 movieWidth = 0;
    u32 movieHeight = 0;
    AtlasFrameSet atlasFrameSet;
    s32 numFrames = 0;  // the file's "NumFrames" is not kept: always 0
};

}  // namespace VornProjects
