#pragma once
// A choreography project ("vornProject.vorn" in a track folder, "VornProject.vorn" in a menu video's
// folder): loaded in the background, polled with IsLoaded, then read through GetData.
//
// The file is XML read in streaming mode, element text one whitespace-separated word at a time:
//   <AnyRoot>
//     <BPM>120</BPM> <WiiRemote>true</WiiRemote> <MovieSizeW>640</MovieSizeW> ...
//     <Segment> <SourceLength/> <OutputLength/> <Looping/> <Concurrent/> <Backdrop/>   (camera angle)
//       <StageOutline> <Point><X/><Y/></Point> (three at most) </StageOutline> </Segment>
//     <TagStoreEntry> <TagLineName/>
//       <Tag> <FrameNumber/> <TagName/> <CustomData type="BackdropCustomData"> <Backdrop/> ... </CustomData>
//       </Tag> </TagStoreEntry>
//     <InputMarkup> <Evaluator> <start/> <length/> <Grace/> (seconds) <var/> <test/> <thresholdTest/>
//       <weight/> <combine/> <userClass/> <userTrigger/> <Limit><lower/><upper/></Limit> (three at most)
//     </Evaluator> </InputMarkup>
//     <AtlasMapping> <SourcePosition><X/><Y/></SourcePosition> <SourceSize><Width/><Height/></SourceSize>
//       <OutputPosition><X/><Y/></OutputPosition> <OutputScale><X/><Y/></OutputScale> </AtlasMapping>
//   </AnyRoot>
// Nesting is not checked: the loader keeps flags of what is open and applies each word to the element
// opened last; a CDATA section is text like any other. Unknown elements are ignored, and so are words outside
// the vocabularies of "Concurrent", "userClass" and a segment's "Backdrop". A document that does not close is
// damaged, and so is one whose numbers, tests, tracker variables or ways to combine cannot be read as the
// editor writes them: a number is the whole text of its element, one word (integers as the runtime library
// reads them, "start" -123; decimals as fast_atof reads them, "weight" -1.25 or 2.5e2; the custom data's
// "Time" as the runtime library reads it), within its field's range (a test's start, length and grace within
// the dance timeline, 16,777,216 frames either side of 0; lengths, sizes and the tempo not below 0; decimals
// finite); "test", "var" and "combine" are names their lists hold. An element of one of these with no text
// ("<start></start>", "<start/>") is damage too, and so is an evaluator without "start", "length", "var",
// "test" or "combine", or a tag without "FrameNumber": the tracker would test what nobody wrote. What is
// refused is named with its line, its element and its text.
#include <mxml.h>

#include <atomic>
#include <string>
#include <vector>

#include "App/VornProjects/VornProjectData.h"
#include "Core/CrossPlat/Thread/ITask.h"
#include "Core/CrossPlat/Thread/ITaskQueue.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"

namespace VornProjects {

class Project {
public:
    // The largest project (or track configuration beside it) read: a project of a test every ten frames of a
    // ten-minute dance is under a megabyte. A larger one is refused by its size before a byte is read.
    static constexpr u64 kMaxFileBytes = u64(16) << 20;
    // Starts loading `filename` through the application file system on `queue` (at once without one).
    Project(const char* filename, QZCore::Thread::ITaskQueue* queue);
    // Lets go of the load: a load still queued or running is told to stop and is deleted by its queue.
    ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    bool IsLoaded() const { return runner_->IsFinished(); }
    // The parsed project, valid once IsLoaded has answered true and as long as this object lives.
    const VornProjectData* GetData() const;
    // The line in the file of the evaluator with that id (VornProjectsLoaderTask::GetEvaluatorLine), once
    // IsLoaded has answered true.
    s32 GetEvaluatorLine(u32 id) const;
    // The file name up to and including its last '/' or '\'; the whole name when it has neither.
    std::string GetFolder() const;

    class VornProjectsLoaderTask : public QZCore::Thread::ITask {
    public:
        // The leaf elements the loader knows, in table order.
        enum XmlTag : s32 {
            XMLTAG_VORN_PROJECT_NUM_FRAMES = 0,
            XMLTAG_VORN_PROJECT_SOURCE_LENGTH,
            XMLTAG_VORN_PROJECT_LOOPING,
            XMLTAG_VORN_PROJECT_CONCURRENT,
            XMLTAG_VORN_PROJECT_OUTPUT_LENGTH,
            XMLTAG_VORN_PROJECT_TARGET_START_FRAME,
            XMLTAG_VORN_PROJECT_OUTPUT_PHYSICAL_FRAME,
            XMLTAG_VORN_PROJECT_BACKDROP,
            XMLTAG_VORN_PROJECT_TRAINER_NAME,
            XMLTAG_VORN_PROJECT_EXERCISE_NUMBER,
            XMLTAG_VORN_PROJECT_BPM,
            XMLTAG_VORN_PROJECT_WIIREMOTE,
            XMLTAG_VORN_PROJECT_BALANCEBOARD,
            XMLTAG_VORN_PROJECT_PS3WAND,
            XMLTAG_VORN_PROJECT_TAGLINE_NAME,
            XMLTAG_VORN_PROJECT_TAG_FRAME_NUMBER,
            XMLTAG_VORN_PROJECT_TAG_NAME,
            XMLTAG_VORN_PROJECT_TAG_CUSTOM_DATA,
            XMLTAG_VORN_PROJECT_TAG_CUSTOM_DATA_ENTRY,
            XMLTAG_VORN_PROJECT_EVALUATOR_START,
            XMLTAG_VORN_PROJECT_EVALUATOR_LENGTH,
            XMLTAG_VORN_PROJECT_EVALUATOR_GRACE,
            XMLTAG_VORN_PROJECT_EVALUATOR_VAR,
            XMLTAG_VORN_PROJECT_EVALUATOR_TEST,
            XMLTAG_VORN_PROJECT_EVALUATOR_LOWER,
            XMLTAG_VORN_PROJECT_EVALUATOR_UPPER,
            XMLTAG_VORN_PROJECT_EVALUATOR_THRESHOLD,
            XMLTAG_VORN_PROJECT_EVALUATOR_WEIGHT,
            XMLTAG_VORN_PROJECT_EVALUATOR_COMBINE,
            XMLTAG_VORN_PROJECT_EVALUATOR_USER_CLASS,
            XMLTAG_VORN_PROJECT_EVALUATOR_USER_TRIGGER,
            XMLTAG_VORN_PROJECT_ELEMENT_X,
            XMLTAG_VORN_PROJECT_ELEMENT_Y,
            XMLTAG_VORN_PROJECT_ELEMENT_WIDTH,
            XMLTAG_VORN_PROJECT_ELEMENT_HEIGHT,
            XMLTAG_VORN_PROJECT_ATLAS_SOURCEPOSITION,
            XMLTAG_VORN_PROJECT_ATLAS_SOURCESIZE,
            XMLTAG_VORN_PROJECT_ATLAS_OUTPUTPOSITION,
            XMLTAG_VORN_PROJECT_ATLAS_OUTPUTSCALE,
            XMLTAG_VORN_PROJECT_MOVIE_WIDTH,
            XMLTAG_VORN_PROJECT_MOVIE_HEIGHT,
            NUM_VORN_PROJECT_XMLTAGS,
            // A name outside the table: 42, one past the count.
            XMLTAG_VORN_PROJECT_INVALID = NUM_VORN_PROJECT_XMLTAGS + 1,
        };
        static const char* const gTagStrings[NUM_VORN_PROJECT_XMLTAGS];

        explicit VornProjectsLoaderTask(const char* filename);
        ~VornProjectsLoaderTask() override;

        // Reads the whole file and parses it; nothing when the load was aborted before it began.
        void Execute() override;
        // May be called from any thread; a task not yet started then does nothing when run.
        void Abort() override { aborted_ = true; }

        // Parses a project document held in memory into this task's data: the whole parse, the one
        // entry point Execute uses after reading the file (and a fuzzer can drive). What the XML loader
        // reports goes to GetWarnings, not to the thread's XML error callback.
        void ParseBuffer(const char* buffer, s32 length);
        // After a parse: why the document is damaged, or empty. It does not close (an element still open at
        // its end, or no element at all in a file that is not empty), or the first of its numbers, tests,
        // tracker variables or ways to combine that cannot be read, empty or missing, in the file's order
        // ("\"weight\" is \"nan\", not a number", "\"start\" is empty", "evaluator 2: \"start\" is
        // missing"). A missing or empty file is not damaged. Execute ends the program on the fatal screen
        // for a damaged project, naming the file and the line.
        const std::string& GetDamage() const { return damage_; }
        // The line (from 1) of what GetDamage names, or 0 when it names none (a document that does not close).
        s32 GetDamageLine() const { return damageLine_; }
        // The line of the start tag of the evaluator with that id (from 1, in file order), or 0.
        s32 GetEvaluatorLine(u32 id) const;
        // The XML loader's reports of the parse ("Missing close tag ..."), in order. Execute prints each on
        // stderr with the file's name.
        const std::vector<std::string>& GetWarnings() const { return warnings_; }

        bool IsFinished() const { return isFinished_; }
        const VornProjectData& GetProjectData() const { return projectData_; }
        const std::string& GetFilename() const { return filename_; }

        // Reads a decimal number the way the choreography editor writes them: an optional '-', digits, and
        // after a '.' a fraction and an optional exponent ("2.5e2"), in single precision steps. Every
        // character before the '.' is taken as a digit. The integer part saturates at the 32-bit range and
        // the exponent stops growing once the result can only be infinity or zero, so no text overflows or
        // takes long (TextFormats::EditorDecimalValue).
        static f32 fast_atof(const char* text);
        // Exactly "true".
        static bool TrueOrFalse(const char* text);
        // Seconds to frames at 25 per second, rounded to the nearest frame; saturated at the 32-bit range.
        static s32 SecondsToFrames(f32 seconds);
        // The table index of a leaf name, XMLTAG_VORN_PROJECT_INVALID for any other name.
        static XmlTag FindTagFromString(const char* name);
        static void exercise_library_vorn_project_sax_cb(mxml_node_t* node, mxml_sax_event_t event, void* userData);

    private:
        // How a number is written and where it may lie.
        enum NumberKind {
            NUMBER_INTEGER,    // a 32-bit integer as the runtime library reads it
            NUMBER_COUNT,      // the same, not below 0, kept unsigned
            NUMBER_FRAME,      // the same, a test's start: within the dance timeline either side of 0
            NUMBER_LENGTH,     // the same, a test's length: from 0 to the dance timeline's end, kept signed
            NUMBER_DECIMAL,    // as fast_atof reads it, finite
            NUMBER_THRESHOLD,  // the same; a negative value other than -1 loses its sign
            NUMBER_SECONDS,    // the same, a test's grace: kept as frames, within the dance timeline
            NUMBER_CUSTOM,     // a custom-data field, read by its type as the runtime library reads it
        };
        // The number being read: the words the rules give one field, taken together once the text of its
        // element is whole (at the next element that opens, or closes and is not that element).
        struct PendingNumber {
            bool active = false;
            NumberKind kind = NUMBER_INTEGER;
            void* field = nullptr;  // s32, u32 or f32 by kind; the custom data for NUMBER_CUSTOM
            int customElement = -1;
            TagCustomData::ElementKind customKind = TagCustomData::ELEMENT_TEXT;
            std::string element;  // the element's name
            std::string text;     // its words, one space between
            s32 line = 0;         // of the first word
        };

        // The leaf element open last, while no other element has opened after it.
        struct Leaf {
            bool open = false;
            std::string name;
            s32 line = 0;   // of its start tag
            u32 words = 0;  // words it has had
        };
        // The leaves an evaluator needs, seen since it opened.
        enum EvaluatorLeaf : u32 {
            LEAF_START = 1,
            LEAF_LENGTH = 2,
            LEAF_VAR = 4,
            LEAF_TEST = 8,
            LEAF_COMBINE = 16,
        };

        void ProcessSaxEvent(mxml_node_t* node, mxml_sax_event_t event);
        // The line of the word being read: of the leaf's start tag for the empty value of a leaf without words.
        s32 WordLine() const;
        void TakeNumber(NumberKind kind, void* field, const char* element, const char* word);
        void TakeCustomNumber(TagCustomData* data, int element, const char* word);
        void FinishNumber();
        // A word of a vocabulary ("test", "var", "combine"): refused when empty, or when `known` is false.
        void TakeWord(const char* element, const char* word, bool known, const char* vocabulary);
        // Keeps the first thing that damages the project, with its line.
        void Refuse(s32 line, const std::string& reason);
        void ElementOpen(mxml_node_t* node, const char* name);
        void LeafOpen(const char* name);
        void ElementClose(const char* name);
        void CharacterData(const char* word);
        // A piece of an element's text (a word, or a CDATA section's text); `spaceBefore`: whitespace stands
        // between it and the piece before. Pieces with no whitespace between them (a word broken by a comment or
        // a CDATA section) are one word, given to CharacterData when the word ends.
        void TextPiece(const std::string& piece, bool spaceBefore);
        void EndWord();
        void SegmentWord(SegmentDefinition& segment, const char* word);
        void TagLineWord(TagStoreEntry& entry, const char* word);
        void EvaluatorWord(Evaluator& evaluator, const char* word);
        void AtlasWord(AtlasMappingInfo& atlas, const char* word);
        void TopLevelWord(const char* word);
        // The records being filled, or null. They are found by index each time: appending to a vector may
        // move its elements, and a file that leaves an element open must not leave a stale pointer behind.
        SegmentDefinition* CurrentSegment();
        TagStoreEntry* CurrentTagStoreEntry();
        Tag* CurrentTag();
        Evaluator* CurrentEvaluator();
        AtlasMappingInfo* CurrentAtlasInfo();
        void DoVornProjectSanityChecks(const VornProjectData*) {}
        // Refuses an evaluator that closes without the leaves every test needs.
        void ValidateCurrentEvaluator();

        static const size_t kNone = static_cast<size_t>(-1);

        std::string filename_;
        VornProjectData projectData_;
        bool isFinished_;
        std::atomic<bool> aborted_;

        bool inSegment_;
        bool inEvaluator_;
        bool inTagStoreEntry_;
        bool inTagCustomDataEntry_;
        bool inAtlasMapping_;
        bool inTag_;
        size_t currentSegDefinition_;
        size_t currentEvaluator_;
        size_t currentTagStoreEntry_;
        size_t currentTagEntry_;  // the tag line of the current tag
        size_t currentTag_;
        size_t currentAtlasInfo_;
        u32 currentPoint_;
        u32 currentLimit_;
        int currentTagCustomDataElement_;
        XmlTag currentAtlasElement_;
        XmlTag currentXmlTag_;
        s32 openElements_;               // elements opened and not yet closed
        bool rootClosed_;                // an element closed with nothing left open
        std::string customElementName_;  // the name of the custom-data field open
        PendingNumber number_;
        Leaf leaf_;
        bool emptyLeaf_ = false;     // the words are the empty value of a leaf that closed without one
        std::string word_;           // the word being read, its pieces joined
        s32 wordLine_ = 0;           // the line of its first piece
        bool wordEnded_ = true;      // whitespace came after the word's last piece: the next piece starts a word
        bool endingWord_ = false;    // EndWord is handing the word on (WordLine answers wordLine_)
        s32 tagLine_ = 0;            // of the open tag's start tag
        bool tagFrameRead_ = false;  // the open tag has had a "FrameNumber"
        u32 openEvaluatorId_ = 0;    // the id of the evaluator open last
        u32 evaluatorLeaves_ = 0;    // EvaluatorLeaf bits it has had
        std::vector<s32> evaluatorLines_;  // by id - 1
        std::string damage_;
        s32 damageLine_;
        std::vector<std::string> warnings_;
    };

private:
    VornProjectsLoaderTask* loaderTask_;  // deleted by the runner or by its queue
    QZCore::Thread::TaskRunner* runner_;
};

}  // namespace VornProjects
