// The choreography project loader: small project documents, each with what the loader must make of it,
// then the road through the file system and the loader queue.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "App/File/AppFileSystem.h"
#include "App/Main/Globals.h"
#include "App/Main/Tests/ContentGlobals.h"
#include "App/VornProjects/Project.h"
#include "Core/CrossPlat/File/DirectoryList.h"
#include "Core/CrossPlat/Thread/Tests/ManualQueue.h"
#include "Core/Plat/Memory/Wii/WiiMemory.h"

namespace {

using namespace VornProjects;
using Task = Project::VornProjectsLoaderTask;

// Parses a document into a fresh loader task, as a load does after reading the file.
struct Parsed {
    explicit Parsed(const std::string& xml) : task("test.vorn") {
        task.ParseBuffer(xml.data(), static_cast<s32>(xml.size()));
    }
    const VornProjectData& Data() const { return task.GetProjectData(); }
    Task task;
};

std::string Doc(const std::string& body) { return "<?xml version=\"1.0\"?><VornProject>" + body + "</VornProject>"; }

std::string EvaluatorDoc(const std::string& leaves) {
    return Doc("<InputMarkup><Evaluator>" + leaves + "</Evaluator></InputMarkup>");
}

struct Case {
    const char* name;
    std::string xml;
    std::function<void(const VornProjectData&)> check;
    bool whole = false;  // a project the game takes: nothing in it is damaged
};

TEST(ProjectTest, DocumentsAndWhatTheLoaderMakesOfThem) {
    // What the CDATA documents below read: the plain sample's part and test.
    const auto plainSample = [](const VornProjectData& d) {
        const TagStoreEntry* parts = d.FindTagStoreEntry("Parts");
        ASSERT_NE(nullptr, parts);
        EXPECT_EQ(60, parts->tags.at(0).frame);
        EXPECT_EQ("Part", parts->tags.at(0).name);
        const Evaluator& e = d.evaluators.at(0);
        EXPECT_EQ(95, e.frame);
        EXPECT_EQ(10, e.length);
        EXPECT_EQ(5, e.grace);
        EXPECT_EQ(InputTracker::VAR_ACCZ, e.var);
        EXPECT_EQ(ET_PEAK, e.type);
        EXPECT_EQ(COMBINE_PRODUCT, e.combine);
        EXPECT_EQ("clap", e.trigger);
    };
    const Case cases[] = {
        {"top-level values, equipment and the leaves that are not kept",
         Doc("<NumFrames>900</NumFrames><TrainerName>Mia</TrainerName><BPM>118</BPM><WiiRemote>true</WiiRemote>"
             "<BalanceBoard>false</BalanceBoard><PS3Wand>true</PS3Wand><MovieSizeW>640</MovieSizeW>"
             "<MovieSizeH>352</MovieSizeH><Unknown>7</Unknown>"),
         [](const VornProjectData& d) {
             EXPECT_EQ(118u, d.BPM);
             EXPECT_TRUE(d.equipment[0]);
             EXPECT_FALSE(d.equipment[1]);
             EXPECT_TRUE(d.equipment[2]);
             EXPECT_FALSE(d.equipment[3] || d.equipment[4]);
             EXPECT_EQ(640u, d.movieWidth);
             EXPECT_EQ(352u, d.movieHeight);
             EXPECT_EQ(0, d.numFrames);
             EXPECT_TRUE(d.tutorialPauses.empty() && d.exercisePauses.empty());
         }},
        {"segments: lengths, looping (\"True\" is not true), concurrency, camera angle, stage corners",
         Doc("<Segment><SourceLength>120</SourceLength><OutputLength>100</OutputLength><Looping>true</Looping>"
             "<Concurrent>Start</Concurrent><Backdrop>Cam2_TiltUpTightZoom</Backdrop><TargetStartFrame>5"
             "</TargetStartFrame><StageOutline><Point><X>1</X><Y>2</Y></Point><Point><X>3</X><Y>4</Y></Point>"
             "<Point><X>5</X><Y>6</Y></Point></StageOutline></Segment>"
             "<Segment><Looping>True</Looping><Concurrent>End</Concurrent><Backdrop>CamX</Backdrop></Segment>"
             "<Segment><Concurrent>Sideways</Concurrent><Backdrop>CamC_FlatCloseZoom</Backdrop></Segment>"),
         [](const VornProjectData& d) {
             ASSERT_EQ(3u, d.segments.size());
             const SegmentDefinition& s = d.segments[0];
             EXPECT_EQ(120u, s.numSourceFrames);
             EXPECT_EQ(100u, s.numOutputFrames);
             EXPECT_TRUE(s.looping);
             EXPECT_EQ(CONCURRENT_START, s.concurrent);
             EXPECT_EQ(CAMERA_ANGLE_B_FLAT_MED_ZOOM, s.cameraAngleInfo.cameraAngle);
             for (int i = 0; i < 3; ++i) {
                 EXPECT_EQ(2 * i + 1, s.cameraAngleInfo.stageCorners[i].x);
                 EXPECT_EQ(2 * i + 2, s.cameraAngleInfo.stageCorners[i].y);
             }
             EXPECT_FALSE(d.segments[1].looping);
             EXPECT_EQ(CONCURRENT_END, d.segments[1].concurrent);
             EXPECT_EQ(CAMERAANGLE_INVALID, d.segments[1].cameraAngleInfo.cameraAngle);
             EXPECT_EQ(CONCURRENT_NONE, d.segments[2].concurrent);  // a word outside the vocabulary
             EXPECT_EQ(CAMERA_ANGLE_C_FLAT_CLOSE_ZOOM, d.segments[2].cameraAngleInfo.cameraAngle);
         }},
        {"a fourth stage corner is ignored",
         Doc("<Segment><StageOutline><Point><X>1</X><Y>1</Y></Point><Point><X>2</X><Y>2</Y></Point>"
             "<Point><X>3</X><Y>3</Y></Point><Point><X>4</X><Y>4</Y></Point><Point><X>5</X><Y>5</Y></Point>"
             "</StageOutline><OutputLength>9</OutputLength></Segment>"),
         [](const VornProjectData& d) {
             ASSERT_EQ(1u, d.segments.size());
             const CameraAngleInfo& c = d.segments[0].cameraAngleInfo;
             EXPECT_EQ(3, c.stageCorners[2].x);
             EXPECT_EQ(3, c.stageCorners[2].y);
             EXPECT_EQ(-1, c.cameraAngle);
             EXPECT_EQ(9u, d.segments[0].numOutputFrames);
         }},
        {"evaluator leaves and vocabularies",
         EvaluatorDoc("<start>130</start><length>20</length><Grace>0.2</Grace><var>ANGVELZ</var>"
                      "<test>INPUT_WAVE</test><thresholdTest>0.7</thresholdTest><weight>2.5</weight>"
                      "<combine>PRODUCT</combine><userClass>POSITION</userClass><userTrigger>clap</userTrigger>"
                      "<Limit><lower>-0.5</lower><upper>1.5</upper></Limit><Limit><lower>2</lower>"
                      "<upper>3.25</upper></Limit>"),
         [](const VornProjectData& d) {
             ASSERT_EQ(1u, d.evaluators.size());
             const Evaluator& e = d.evaluators[0];
             EXPECT_EQ(130, e.frame);
             EXPECT_EQ(20, e.length);
             EXPECT_EQ(5, e.grace);
             EXPECT_EQ(InputTracker::VAR_ANGVELZ, e.var);
             EXPECT_EQ(ET_WAVE, e.type);
             EXPECT_FLOAT_EQ(0.7f, e.thresholdTest);
             EXPECT_FLOAT_EQ(2.5f, e.weight);
             EXPECT_EQ(COMBINE_PRODUCT, e.combine);
             EXPECT_EQ(CLASS_POSITION, e.evClass);
             EXPECT_EQ("clap", e.trigger);
             EXPECT_FLOAT_EQ(-0.5f, e.limits[0].limit_min);
             EXPECT_FLOAT_EQ(1.5f, e.limits[0].limit_max);
             EXPECT_FLOAT_EQ(2.0f, e.limits[1].limit_min);
             EXPECT_FLOAT_EQ(3.25f, e.limits[1].limit_max);
             EXPECT_FLOAT_EQ(0.0f, e.limits[2].limit_max);
             EXPECT_EQ(1u, e.id);
             EXPECT_EQ(0u, e.count);
         }},
        {"evaluator defaults, and words outside the vocabularies",
         EvaluatorDoc("<combine>sum</combine><userClass>TIMING</userClass>"),
         [](const VornProjectData& d) {
             ASSERT_EQ(1u, d.evaluators.size());
             const Evaluator& e = d.evaluators[0];
             EXPECT_EQ(ET_INVALID, e.type);
             EXPECT_EQ(COMBINE_INVALID, e.combine);
             EXPECT_EQ(CLASS_NONE, e.evClass);
             EXPECT_EQ(InputTracker::VAR_INVALID, e.var);  // no "var" at all
             EXPECT_FLOAT_EQ(-1.0f, e.thresholdTest);
             EXPECT_FLOAT_EQ(1.0f, e.weight);
             EXPECT_EQ(0, e.grace);
         }},
        {"thresholdTest: negative values lose their sign, except -1",
         Doc("<Evaluator><thresholdTest>-0.5</thresholdTest></Evaluator><Evaluator><thresholdTest>-1"
             "</thresholdTest></Evaluator><Evaluator><thresholdTest>0.7</thresholdTest></Evaluator>"),
         [](const VornProjectData& d) {
             ASSERT_EQ(3u, d.evaluators.size());
             EXPECT_FLOAT_EQ(0.5f, d.evaluators[0].thresholdTest);
             EXPECT_FLOAT_EQ(-1.0f, d.evaluators[1].thresholdTest);
             EXPECT_FLOAT_EQ(0.7f, d.evaluators[2].thresholdTest);
         }},
        {"Grace in seconds becomes frames at 25 per second",
         Doc("<Evaluator><Grace>0.2</Grace></Evaluator><Evaluator><Grace>0.1</Grace></Evaluator><Evaluator>"
             "<Grace>1.0</Grace></Evaluator><Evaluator><Grace>0.01</Grace></Evaluator>"),
         [](const VornProjectData& d) {
             ASSERT_EQ(4u, d.evaluators.size());
             const int frames[] = {5, 3, 25, 0};
             for (int i = 0; i < 4; ++i) EXPECT_EQ(frames[i], d.evaluators[i].grace) << i;
         }},
        {"InputMarkup sorts its evaluators by start frame, ids kept; others stay in file order",
         Doc("<Evaluator><start>40</start></Evaluator><Evaluator><start>20</start></Evaluator>"
             "<InputMarkup><Evaluator><start>50</start></Evaluator><Evaluator><start>10</start></Evaluator>"
             "<Evaluator><start>30</start></Evaluator></InputMarkup>"),
         [](const VornProjectData& d) {
             ASSERT_EQ(5u, d.evaluators.size());
             const int frames[] = {10, 20, 30, 40, 50};
             const u32 ids[] = {4, 2, 5, 1, 3};
             for (int i = 0; i < 5; ++i) {
                 EXPECT_EQ(frames[i], d.evaluators[i].frame) << i;
                 EXPECT_EQ(ids[i], d.evaluators[i].id) << i;
             }
         }},
        {"evaluators outside InputMarkup keep their file order",
         Doc("<Evaluator><start>50</start></Evaluator><Evaluator><start>10</start></Evaluator>"),
         [](const VornProjectData& d) {
             ASSERT_EQ(2u, d.evaluators.size());
             EXPECT_EQ(50, d.evaluators[0].frame);
             EXPECT_EQ(10, d.evaluators[1].frame);
         }},
        {"a fourth Limit is ignored",
         EvaluatorDoc("<Limit><lower>1</lower><upper>2</upper></Limit><Limit><lower>3</lower><upper>4</upper></Limit>"
                      "<Limit><lower>5</lower><upper>6</upper></Limit><Limit><lower>7</lower><upper>8</upper>"
                      "</Limit><weight>0.5</weight>"),
         [](const VornProjectData& d) {
             const Evaluator& e = d.evaluators.at(0);
             EXPECT_FLOAT_EQ(5.0f, e.limits[2].limit_min);
             EXPECT_FLOAT_EQ(6.0f, e.limits[2].limit_max);
             EXPECT_FLOAT_EQ(-1.0f, e.thresholdTest);  // the field after the intervals
             EXPECT_FLOAT_EQ(0.5f, e.weight);
         }},
        {"a fourth Limit changes neither the pass mark nor the weight given before it",
         EvaluatorDoc("<thresholdTest>0.25</thresholdTest><weight>0.5</weight><Limit><lower>1</lower><upper>2</upper>"
                      "</Limit><Limit><lower>3</lower><upper>4</upper></Limit><Limit><lower>5</lower><upper>6</upper>"
                      "</Limit><Limit><lower>7</lower><upper>8</upper></Limit>"),
         [](const VornProjectData& d) {
             const Evaluator& e = d.evaluators.at(0);
             EXPECT_FLOAT_EQ(0.25f, e.thresholdTest);  // the fields right after the intervals
             EXPECT_FLOAT_EQ(0.5f, e.weight);
         }},
        {"tag lines: sorted tags, two-word names, first of two lines of one name",
         Doc("<TagStoreEntry><TagLineName>Parts</TagLineName><Tag><FrameNumber>300</FrameNumber>"
             "<TagName>RepEndsHere</TagName></Tag><Tag><FrameNumber>100</FrameNumber><TagName>Part</TagName></Tag>"
             "<Tag><FrameNumber>200</FrameNumber><TagName>Dance Move</TagName></Tag></TagStoreEntry>"
             "<TagStoreEntry><TagLineName>Parts</TagLineName><Tag><FrameNumber>5</FrameNumber></Tag>"
             "</TagStoreEntry>"),
         [](const VornProjectData& d) {
             ASSERT_EQ(2u, d.tagStoreEntries.size());
             const TagStoreEntry* parts = d.FindTagStoreEntry("Parts");
             ASSERT_EQ(&d.tagStoreEntries[0], parts);
             ASSERT_EQ(3u, parts->tags.size());
             EXPECT_EQ(100, parts->tags[0].frame);
             EXPECT_EQ("Part", parts->tags[0].name);
             EXPECT_EQ(200, parts->tags[1].frame);
             EXPECT_EQ("Move", parts->tags[1].name);  // the last word wins
             EXPECT_EQ(300, parts->tags[2].frame);
             EXPECT_EQ(0u, parts->tags[2].count);
             EXPECT_EQ(nullptr, parts->tags[2].customData);
             EXPECT_EQ(nullptr, d.FindTagStoreEntry("parts"));
             EXPECT_EQ(nullptr, d.FindTagStoreEntry("Part"));
         }},
        {"custom data of every kind, defaults for the fields a file leaves out",
         Doc("<TagStoreEntry><TagLineName>Data</TagLineName>"
             "<Tag><CustomData type=\"BackdropCustomData\"><Backdrop>sunset</Backdrop></CustomData></Tag>"
             "<Tag><CustomData kind=\"BackdropCustomData\"></CustomData></Tag>"
             "<Tag><CustomData a=\"SayCustomData\" b=\"MusicCustomData\"><SampleName>hi</SampleName><LengthMS>1500"
             "</LengthMS><Volume>3</Volume></CustomData></Tag>"
             "<Tag><CustomData type=\"MusicCustomData\"><MusicName>sting</MusicName></CustomData></Tag>"
             "<Tag><CustomData type=\"PauseCustomData\"><Time>1.5</Time></CustomData></Tag>"
             "<Tag><CustomData type=\"PoseIconCustomData\"><Icon>arms_up</Icon></CustomData></Tag>"
             "<Tag><CustomData type=\"BGEffectCustomData\"><BgEffect>sparkles</BgEffect></CustomData></Tag>"
             "<Tag><CustomData type=\"DanceMoveCustomData\"><Move>spin</Move></CustomData></Tag>"
             "<Tag><CustomData type=\"backdropCustomData\"><Backdrop>x</Backdrop></CustomData></Tag>"
             "<Tag><CustomData></CustomData></Tag>"
             "</TagStoreEntry>"),
         [](const VornProjectData& d) {
             const std::vector<Tag>& tags = d.tagStoreEntries.at(0).tags;
             ASSERT_EQ(10u, tags.size());
             auto* backdrop = dynamic_cast<BackdropCustomData*>(tags[0].customData);
             ASSERT_NE(nullptr, backdrop);
             EXPECT_EQ("sunset", backdrop->backdrop);
             EXPECT_EQ(0, backdrop->crossfadeFrames);
             auto* empty = dynamic_cast<BackdropCustomData*>(tags[1].customData);
             ASSERT_NE(nullptr, empty);
             EXPECT_EQ("UNDEFINED", empty->backdrop);
             auto* say = dynamic_cast<SayCustomData*>(tags[2].customData);  // the first attribute names the type
             ASSERT_NE(nullptr, say);
             EXPECT_EQ("hi", say->sampleName);
             EXPECT_EQ(1500, say->lengthMS);
             EXPECT_EQ("sting", dynamic_cast<MusicCustomData&>(*tags[3].customData).musicName);
             EXPECT_FLOAT_EQ(1.5f, dynamic_cast<PauseCustomData&>(*tags[4].customData).time);
             EXPECT_EQ("arms_up", dynamic_cast<PoseIconCustomData&>(*tags[5].customData).icon);
             EXPECT_EQ("sparkles", dynamic_cast<BGEffectCustomData&>(*tags[6].customData).bgEffect);
             EXPECT_EQ("spin", dynamic_cast<DanceMoveCustomData&>(*tags[7].customData).move);
             EXPECT_EQ(nullptr, tags[8].customData);  // type names are case-sensitive
             EXPECT_EQ(nullptr, tags[9].customData);  // no attribute, no type
         }},
        {"atlas mappings",
         Doc("<AtlasMapping><SourcePosition><X>1</X><Y>2</Y></SourcePosition><SourceSize><Width>3</Width>"
             "<Height>4</Height><X>99</X></SourceSize><OutputPosition><X>5</X><Y>6</Y></OutputPosition>"
             "<OutputScale><X>7</X><Y>8</Y><Width>99</Width></OutputScale></AtlasMapping><AtlasMapping>"
             "<X>9</X></AtlasMapping>"),
         [](const VornProjectData& d) {
             ASSERT_EQ(2u, d.atlasInfos.size());
             const AtlasMappingInfo& a = d.atlasInfos[0];
             EXPECT_EQ(1, a.sourcePosition.x);
             EXPECT_EQ(2, a.sourcePosition.y);
             EXPECT_EQ(3, a.sourceSize.x);
             EXPECT_EQ(4, a.sourceSize.y);
             EXPECT_EQ(5, a.outputPosition.x);
             EXPECT_EQ(6, a.outputPosition.y);
             EXPECT_EQ(7, a.outputScale.x);
             EXPECT_EQ(8, a.outputScale.y);
             // The group is not reset by a new mapping: "X" still goes to the output scale.
             EXPECT_EQ(9, d.atlasInfos[1].outputScale.x);
         }},
        {"CustomData outside a tag, and fields of a tag without custom data, are ignored",
         Doc("<CustomData type=\"BackdropCustomData\"><Backdrop>lost</Backdrop></CustomData>"
             "<TagStoreEntry><TagLineName>L</TagLineName><CustomData type=\"SayCustomData\"><SampleName>x"
             "</SampleName></CustomData><Tag><FrameNumber>4</FrameNumber><CustomData type=\"Nothing\">"
             "<Backdrop>y</Backdrop></CustomData></Tag></TagStoreEntry><BPM>90</BPM>"),
         [](const VornProjectData& d) {
             ASSERT_EQ(1u, d.tagStoreEntries.size());
             ASSERT_EQ(1u, d.tagStoreEntries[0].tags.size());
             EXPECT_EQ(4, d.tagStoreEntries[0].tags[0].frame);
             EXPECT_EQ(nullptr, d.tagStoreEntries[0].tags[0].customData);
             EXPECT_EQ(90u, d.BPM);
         }},
        {"a tag outside a tag line is ignored with its text",
         Doc("<Tag><FrameNumber>7</FrameNumber><TagName>Part</TagName></Tag><BPM>80</BPM>"),
         [](const VornProjectData& d) {
             EXPECT_TRUE(d.tagStoreEntries.empty());
             EXPECT_EQ(80u, d.BPM);
         }},
        {"a second CustomData replaces the first",
         Doc("<TagStoreEntry><Tag><CustomData type=\"BackdropCustomData\"><Backdrop>one</Backdrop></CustomData>"
             "<CustomData type=\"PoseIconCustomData\"><Icon>two</Icon></CustomData></Tag></TagStoreEntry>"),
         [](const VornProjectData& d) {
             auto* icon = dynamic_cast<PoseIconCustomData*>(d.tagStoreEntries.at(0).tags.at(0).customData);
             ASSERT_NE(nullptr, icon);
             EXPECT_EQ("two", icon->icon);
         }},
        {"elements left open and nested out of place stay inside the records",
         Doc("<TagStoreEntry><TagLineName>A</TagLineName><Tag><FrameNumber>1</FrameNumber>"
             "<TagStoreEntry><TagLineName>B</TagLineName><Tag><FrameNumber>2</FrameNumber><Evaluator><start>3"
             "</start><Segment><OutputLength>4</OutputLength><InputMarkup><Evaluator><AtlasMapping><X>5</X>"
             "</InputMarkup><CustomData type=\"SayCustomData\"><SampleName>s</SampleName><Point><X>6</X>"),
         [](const VornProjectData& d) {
             EXPECT_EQ(2u, d.tagStoreEntries.size());
             EXPECT_EQ(2u, d.evaluators.size());
             EXPECT_EQ(1u, d.segments.size());
             EXPECT_EQ(1u, d.atlasInfos.size());
         }},
        {"numbers at the ends of their ranges, and in every form the readers take",
         Doc("<BPM>+7</BPM><MovieSizeW>0</MovieSizeW><MovieSizeH>0640</MovieSizeH><Segment><OutputLength>2147483647"
             "</OutputLength><SourceLength>-0</SourceLength><StageOutline><Point><X>-2147483648</X><Y>+2</Y></Point>"
             "</StageOutline></Segment><InputMarkup><Evaluator><start>-16777216</start><length>0</length>"
             "<Grace>-0.2</Grace><Limit><lower>.5</lower><upper>1.</upper></Limit><weight>-.25</weight>"
             "<thresholdTest>2.5E-1</thresholdTest></Evaluator><Evaluator><start>16777216</start><length>16777216"
             "</length><Grace>-671088</Grace><Limit>"
             "<lower>1.0e-50</lower><upper>-0</upper></Limit></Evaluator></InputMarkup><TagStoreEntry><Tag>"
             "<FrameNumber>-5</FrameNumber><CustomData type=\"PauseCustomData\"><Time>+1e2</Time></CustomData></Tag>"
             "</TagStoreEntry><AtlasMapping><SourceSize><Width>-3</Width></SourceSize></AtlasMapping>"),
         [](const VornProjectData& d) {
             EXPECT_EQ(7u, d.BPM);
             EXPECT_EQ(0u, d.movieWidth);
             EXPECT_EQ(640u, d.movieHeight);
             EXPECT_EQ(2147483647u, d.segments.at(0).numOutputFrames);
             EXPECT_EQ(0u, d.segments.at(0).numSourceFrames);
             EXPECT_EQ(INT32_MIN, d.segments.at(0).cameraAngleInfo.stageCorners[0].x);
             EXPECT_EQ(2, d.segments.at(0).cameraAngleInfo.stageCorners[0].y);
             ASSERT_EQ(2u, d.evaluators.size());
             const Evaluator& e = d.evaluators[0];
             EXPECT_EQ(-16777216, e.frame);
             EXPECT_EQ(0, e.length);
             EXPECT_EQ(-4, e.grace);  // no grace: the tracker takes a grace of 0 or less as none
             EXPECT_FLOAT_EQ(0.5f, e.limits[0].limit_min);
             EXPECT_FLOAT_EQ(1.0f, e.limits[0].limit_max);
             EXPECT_FLOAT_EQ(-0.25f, e.weight);
             EXPECT_FLOAT_EQ(0.25f, e.thresholdTest);
             EXPECT_EQ(16777216, d.evaluators[1].frame);
             EXPECT_EQ(16777216, d.evaluators[1].length);
             EXPECT_EQ(-16777200, d.evaluators[1].grace);
             EXPECT_FLOAT_EQ(0.0f, d.evaluators[1].limits[0].limit_min);  // below the float range: 0
             const Tag& tag = d.tagStoreEntries.at(0).tags.at(0);
             EXPECT_EQ(-5, tag.frame);
             EXPECT_FLOAT_EQ(100.0f, dynamic_cast<PauseCustomData&>(*tag.customData).time);
             EXPECT_EQ(-3, d.atlasInfos.at(0).sourceSize.x);
         }},
        {"CDATA sections are text: numbers, names and words, blanks around them as around any word",
         Doc("<TagStoreEntry><TagLineName><![CDATA[Parts]]></TagLineName><Tag><FrameNumber><![CDATA[ 60\n]]>"
             "</FrameNumber><TagName><![CDATA[Part]]></TagName></Tag></TagStoreEntry><InputMarkup><Evaluator>"
             "<start><![CDATA[95]]></start><length> <![CDATA[10]]> </length><Grace><![CDATA[0.2]]></Grace>"
             "<var><![CDATA[ACCZ]]></var><test><![CDATA[INPUT_PEAK]]></test><combine><![CDATA[PRODUCT]]></combine>"
             "<userTrigger><![CDATA[clap]]></userTrigger></Evaluator></InputMarkup>"),
         plainSample,
         true},
        {"text broken by CDATA sections or comments is the text of its pieces: one word where no blank parts them",
         Doc("<TagStoreEntry><TagLineName>Pa<!-- x -->rts</TagLineName><Tag><FrameNumber>6<![CDATA[0]]>"
             "</FrameNumber><TagName><![CDATA[Pa]]><![CDATA[rt]]></TagName></Tag></TagStoreEntry><InputMarkup>"
             "<Evaluator><start>\n 9<!-- x -->5 </start><length><![CDATA[1]]>0</length><Grace>0.<![CDATA[2 ]]>"
             "</Grace><var>AC<![CDATA[CZ]]></var><test>INPUT_<!-- - -->PEAK</test><combine>PRODUCT</combine>"
             "<userTrigger>cl<![CDATA[a]]>p</userTrigger></Evaluator></InputMarkup>"),
         plainSample,
         true},
        {"empty elements of text, flags and the vocabularies that ignore other words keep what they had",
         Doc("<WiiRemote>true</WiiRemote><WiiRemote/><Segment><Looping>true</Looping><Looping></Looping>"
             "<Concurrent>End</Concurrent><Concurrent/></Segment><TagStoreEntry><TagLineName>A</TagLineName>"
             "<TagLineName/><Tag><FrameNumber>1</FrameNumber><TagName>Part</TagName><TagName></TagName>"
             "<CustomData type=\"BackdropCustomData\"><Backdrop>x</Backdrop><Backdrop/></CustomData></Tag>"
             "</TagStoreEntry><NumFrames/><TrainerName/>"),
         [](const VornProjectData& d) {
             EXPECT_TRUE(d.equipment[0]);
             EXPECT_TRUE(d.segments.at(0).looping);
             EXPECT_EQ(CONCURRENT_END, d.segments.at(0).concurrent);
             EXPECT_EQ("A", d.tagStoreEntries.at(0).name);
             EXPECT_EQ("Part", d.tagStoreEntries.at(0).tags.at(0).name);
             EXPECT_EQ("x", dynamic_cast<BackdropCustomData&>(*d.tagStoreEntries.at(0).tags.at(0).customData).backdrop);
         },
         true},
        {"an empty or broken document gives an empty project", "<VornProject><BPM>1",
         [](const VornProjectData& d) { EXPECT_TRUE(d.segments.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed parsed(c.xml);
        c.check(parsed.Data());
        if (c.whole) {
            EXPECT_EQ("", parsed.task.GetDamage());
        }
    }
}

TEST(ProjectTest, NumbersAsTheEditorWritesThem) {
    struct Number {
        const char* text;
        f32 value;
    } numbers[] = {
        {"-1.25", -1.25f},
        {"3", 3.0f},
        {"2.5e2", 250.0f},
        {"2.5E-1", 0.25f},
        {"0.1", 0.1f},
        {".5", 0.5f},
        {"-0.5", -0.5f},
        {"+3", -47.0f},  // no '+': every character before '.' is a digit
        {"1e5", 635.0f},
        {"", 0.0f},
        {"0.7", 0.7f},
        // Long digit runs saturate instead of overflowing; huge exponents end at infinity or zero at once.
        {"99999999999999999999", 2147483647.0f},
        {"-99999999999999999999", -2147483647.0f},
        {"1.5e99999999999999", HUGE_VALF},
        {"1.5e-2147483647", 0.0f},
        {"-1.0e999999", -HUGE_VALF},
    };
    for (const Number& n : numbers) EXPECT_FLOAT_EQ(n.value, Task::fast_atof(n.text)) << n.text;

    struct Seconds {
        f32 seconds;
        s32 frames;
    } seconds[] = {
        {0.2f, 5}, {0.1f, 3}, {1.0f, 25}, {0.01f, 0}, {-1.0f, -24}, {HUGE_VALF, INT32_MAX}, {-HUGE_VALF, INT32_MIN},
        {NAN, 0}};
    for (const Seconds& s : seconds) EXPECT_EQ(s.frames, Task::SecondsToFrames(s.seconds)) << s.seconds;

    EXPECT_TRUE(Task::TrueOrFalse("true"));
    for (const char* no : {"True", "TRUE", "1", "", "true "}) EXPECT_FALSE(Task::TrueOrFalse(no)) << no;
    EXPECT_EQ(Task::XMLTAG_VORN_PROJECT_NUM_FRAMES, Task::FindTagFromString("NumFrames"));
    EXPECT_EQ(Task::XMLTAG_VORN_PROJECT_MOVIE_HEIGHT, Task::FindTagFromString("MovieSizeH"));
    EXPECT_EQ(40, Task::XMLTAG_VORN_PROJECT_MOVIE_HEIGHT);
    EXPECT_EQ(42, Task::FindTagFromString("movieSizeH"));
    for (s32 i = 0; i < Task::NUM_VORN_PROJECT_XMLTAGS; ++i)
        EXPECT_EQ(i, Task::FindTagFromString(Task::gTagStrings[i]));
}

// A document that does not close is damaged, whether the XML loader says so or not (it is silent when only
// the outermost element is open); what the loader says is kept. A missing or empty file is not damaged.
TEST(ProjectTest, ADocumentThatDoesNotCloseIsDamaged) {
    const std::string whole =
        EvaluatorDoc("<start>3</start><length>5</length><var>ACCX</var><test>INPUT_LIMIT</test><combine>SUM</combine>");
    struct Case {
        const char* what;
        std::string xml;
        bool damaged;
        const char* warning;  // the start of the first report, or null for none
    } cases[] = {
        {"cut inside an evaluator", whole.substr(0, whole.find("</Evaluator>")), true,
         "Missing close tag </Evaluator>"},
        {"cut before the last close tag", whole.substr(0, whole.rfind("</")), true, "Missing close tag </VornProject>"},
        {"only the outermost element open, no declaration", "<VornProject><BPM>1</BPM>", true, nullptr},
        {"a close tag of another element", Doc("<BPM>1</Bpm>"), true, "Mismatched close tag </Bpm>"},
        {"no element, only the declaration", "<?xml version=\"1.0\"?>\n", true, nullptr},
        {"a second document cut after the first", whole + "<VornProject>", true, "Missing close tag </VornProject>"},
        {"whole", whole, false, nullptr},
        {"one empty element", "<VornProject/>", false, nullptr},
        {"empty", "", false, nullptr},
    };
    for (const Case& c : cases) {
        const Parsed parsed(c.xml);
        EXPECT_EQ(c.damaged ? "the document does not close" : "", parsed.task.GetDamage()) << c.what;
        if (c.warning == nullptr) {
            EXPECT_TRUE(parsed.task.GetWarnings().empty()) << c.what;
        } else {
            ASSERT_FALSE(parsed.task.GetWarnings().empty()) << c.what;
            EXPECT_EQ(0u, parsed.task.GetWarnings()[0].find(c.warning))
                << c.what << ": " << parsed.task.GetWarnings()[0];
        }
    }
    // The cut project still holds what came before the cut.
    EXPECT_EQ(3, Parsed(cases[0].xml).Data().evaluators.at(0).frame);
}

// Numbers, tests, tracker variables and ways to combine the project cannot be read with, written from the
// format: a number is the whole text of its element, one word; integers as the runtime library reads them (a
// sign, digits, the 32-bit range), lengths, sizes and the tempo not below 0; decimals as the editor writes them
// for fast_atof (a '-', digits, after a '.' a fraction and an exponent), within the float range; the custom
// data's numbers as the runtime library reads them; "test", "var" and "combine" from their lists; none of them
// empty; an evaluator with its start, length, variable, test and way to combine, a tag with its frame. Each
// refuses the project at its line, naming the element and its text.
TEST(ProjectTest, NumbersTestsAndVariablesThatCannotBeReadRefuseTheProject) {
    auto evaluator = [](const std::string& leaves) {
        return "<VornProject>\n<InputMarkup>\n<Evaluator>\n" + leaves +
               "\n</Evaluator>\n</InputMarkup>\n</VornProject>\n";
    };
    auto custom = [](const std::string& type, const std::string& field) {
        return "<VornProject>\n<TagStoreEntry><TagLineName>Speech</TagLineName>\n<Tag><FrameNumber>5</FrameNumber>"
               "<CustomData type=\"" +
               type + "\">\n" + field + "</CustomData></Tag></TagStoreEntry>\n</VornProject>";
    };
    struct Case {
        const char* what;
        std::string xml;
        s32 line;
        const char* damage;
    } cases[] = {
        {"a weight of nan", evaluator("<weight>nan</weight>"), 4, "\"weight\" is \"nan\", not a number"},
        {"a weight of letters", evaluator("<weight>abc</weight>"), 4, "\"weight\" is \"abc\", not a number"},
        {"an exponent without a fraction", evaluator("<Limit><lower>1e39</lower></Limit>"), 4,
         "\"lower\" is \"1e39\", not a number"},
        {"letters after the digits", evaluator("<Limit>\n<upper>0.7x</upper></Limit>"), 5,
         "\"upper\" is \"0.7x\", not a number"},
        {"a decimal beyond the float range", evaluator("<weight>1.0e39</weight>"), 4,
         "\"weight\" is \"1.0e39\", beyond the range of a float"},
        {"a decimal whose whole part is beyond 32 bits", evaluator("<Limit><lower>-3000000000.5</lower></Limit>"), 4,
         "\"lower\" is \"-3000000000.5\", beyond the 32-bit range"},
        {"a '+' the editor never writes", evaluator("<thresholdTest>+0.5</thresholdTest>"), 4,
         "\"thresholdTest\" is \"+0.5\", not a number"},
        {"an exponent without digits", evaluator("<Grace>1.5e</Grace>"), 4, "\"Grace\" is \"1.5e\", not a number"},
        {"an exponent with a '+'", evaluator("<Grace>1.5e+2</Grace>"), 4, "\"Grace\" is \"1.5e+2\", not a number"},
        {"seconds with a unit", evaluator("<Grace>0.2s</Grace>"), 4, "\"Grace\" is \"0.2s\", not a number"},
        {"a sign alone", evaluator("<weight>-</weight>"), 4, "\"weight\" is \"-\", not a number"},
        {"a point alone", evaluator("<weight>.</weight>"), 4, "\"weight\" is \".\", not a number"},
        {"a start in words", evaluator("<start>sixty</start>"), 4, "\"start\" is \"sixty\", not a whole number"},
        {"a start of two words", evaluator("<start>\n10\n20</start>"), 5, "\"start\" is \"10 20\", not a whole number"},
        {"words after a number's close tag", evaluator("<start>10</start> 20"), 4,
         "\"start\" is \"10 20\", not a whole number"},
        {"a start with a fraction", evaluator("<start>1.5</start>"), 4, "\"start\" is \"1.5\", not a whole number"},
        // Pieces of text with blanks between them stay two words, whether CDATA or a comment parts them.
        {"a blank before a CDATA section", evaluator("<start>6 <![CDATA[0]]></start>"), 4,
         "\"start\" is \"6 0\", not a whole number"},
        {"a blank inside a CDATA section", evaluator("<start><![CDATA[6 ]]>0</start>"), 4,
         "\"start\" is \"6 0\", not a whole number"},
        {"a blank after a comment", evaluator("<start>6<!-- x --> 0</start>"), 4,
         "\"start\" is \"6 0\", not a whole number"},
        {"a start beyond 32 bits", evaluator("<start>99999999999</start>"), 4,
         "\"start\" is \"99999999999\", beyond the 32-bit range"},
        {"a start below 32 bits", evaluator("<start>-2147483649</start>"), 4,
         "\"start\" is \"-2147483649\", beyond the 32-bit range"},
        {"a negative length", evaluator("<length>-30</length>"), 4, "\"length\" is \"-30\", below 0"},
        // A test's start, length and grace within the dance timeline, 16,777,216 frames either side of 0.
        {"a start at the top of the 32-bit range", evaluator("<start>2147483647</start>"), 4,
         "\"start\" is \"2147483647\", beyond the dance timeline, 16,777,216 frames either side of 0"},
        {"a start at the bottom of the 32-bit range", evaluator("<start>-2147483648</start>"), 4,
         "\"start\" is \"-2147483648\", beyond the dance timeline, 16,777,216 frames either side of 0"},
        {"a start of 20000000", evaluator("<start>20000000</start>"), 4,
         "\"start\" is \"20000000\", beyond the dance timeline, 16,777,216 frames either side of 0"},
        {"a start one frame before the timeline", evaluator("<start>-16777217</start>"), 4,
         "\"start\" is \"-16777217\", beyond the dance timeline, 16,777,216 frames either side of 0"},
        {"a length one frame beyond the timeline", evaluator("<length>16777217</length>"), 4,
         "\"length\" is \"16777217\", beyond the dance timeline, 16,777,216 frames either side of 0"},
        {"a grace of eight days", evaluator("<Grace>700000.0</Grace>"), 4,
         "\"Grace\" is \"700000.0\", beyond the dance timeline, 671,088.6 s either side of 0 (16,777,216 frames of 25 "
         "a second)"},
        {"a grace beyond the timeline before 0", evaluator("<Grace>-700000</Grace>"), 4,
         "\"Grace\" is \"-700000\", beyond the dance timeline, 671,088.6 s either side of 0 (16,777,216 frames of 25 "
         "a second)"},
        {"an unknown test", evaluator("<test>INPUT_LIMITS</test>"), 4,
         "\"test\" is \"INPUT_LIMITS\", not INPUT_LIMIT, INPUT_PEAK or INPUT_WAVE"},
        {"an unknown variable", evaluator("<var>accx</var>"), 4, "\"var\" is \"accx\", no tracker variable"},
        {"a variable named with more after it", evaluator("<var>ACCX_</var>"), 4,
         "\"var\" is \"ACCX_\", no tracker variable"},
        {"a negative segment length",
         "<VornProject>\n<Segment><OutputLength>-30</OutputLength></Segment></VornProject>", 2,
         "\"OutputLength\" is \"-30\", below 0"},
        {"a source length beyond 32 bits",
         "<VornProject>\n<Segment><SourceLength>4294967296</SourceLength></Segment></VornProject>", 2,
         "\"SourceLength\" is \"4294967296\", beyond the 32-bit range"},
        {"a stage corner of two numbers",
         "<VornProject><Segment><StageOutline><Point><X>1,5</X></Point></StageOutline></Segment></VornProject>", 1,
         "\"X\" is \"1,5\", not a whole number"},
        {"a tempo with a unit", "<VornProject><BPM>120bpm</BPM></VornProject>", 1,
         "\"BPM\" is \"120bpm\", not a whole number"},
        {"a negative movie width", "<VornProject>\n\n<MovieSizeW>-1</MovieSizeW></VornProject>", 3,
         "\"MovieSizeW\" is \"-1\", below 0"},
        {"a tag frame in hexadecimal",
         "<VornProject><TagStoreEntry><Tag>\n<FrameNumber>0x10</FrameNumber></Tag></TagStoreEntry></VornProject>", 2,
         "\"FrameNumber\" is \"0x10\", not a whole number"},
        {"an atlas size with a fraction",
         "<VornProject><AtlasMapping><SourceSize><Width>3.0</Width></SourceSize></AtlasMapping></VornProject>", 1,
         "\"Width\" is \"3.0\", not a whole number"},
        {"a speech length with a unit", custom("SayCustomData", "<LengthMS>1500ms</LengthMS>"), 4,
         "\"LengthMS\" is \"1500ms\", not a whole number"},
        {"a cross-fade in words",
         custom("BackdropCustomData",
                "<Backdrop>a</Backdrop><CrossfadeFrames>ten"
                "</CrossfadeFrames>"),
         4, "\"CrossfadeFrames\" is \"ten\", not a whole number"},
        {"a pause of nan", custom("PauseCustomData", "<Time>nan</Time>"), 4, "\"Time\" is \"nan\", not a number"},
        {"a pause beyond the float range", custom("PauseCustomData", "<Time>1e39</Time>"), 4,
         "\"Time\" is \"1e39\", beyond the range of a float"},
        {"the first of two faults", evaluator("<weight>x</weight>\n<start>y</start>"), 4,
         "\"weight\" is \"x\", not a number"},
        {"a long text, quoted short", evaluator("<weight>" + std::string(100, 'x') + "</weight>"), 4,
         "\"weight\" is \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\", not a number"},
        // Values left empty: the tracker would test what nobody wrote. Named at the element's start tag.
        {"an empty start", evaluator("<start>\n</start>"), 4, "\"start\" is empty"},
        {"a start closed on itself", evaluator("<length>5</length>\n<start/>"), 5, "\"start\" is empty"},
        {"an empty length", evaluator("<length></length>"), 4, "\"length\" is empty"},
        {"an empty grace", evaluator("<Grace> </Grace>"), 4, "\"Grace\" is empty"},
        {"an empty weight", evaluator("<weight>\n  </weight>"), 4, "\"weight\" is empty"},
        {"an empty variable", evaluator("<var></var>"), 4, "\"var\" is empty"},
        {"an empty test", evaluator("<test></test>"), 4, "\"test\" is empty"},
        {"an empty way to combine", evaluator("<combine/>"), 4, "\"combine\" is empty"},
        {"an empty CDATA section", evaluator("<start><![CDATA[ ]]></start>"), 4, "\"start\" is empty"},
        {"an empty tag frame",
         "<VornProject><TagStoreEntry><Tag>\n<FrameNumber></FrameNumber></Tag></TagStoreEntry></VornProject>", 2,
         "\"FrameNumber\" is empty"},
        {"an empty cross-fade", custom("BackdropCustomData", "<CrossfadeFrames/>"), 4,
         "\"CrossfadeFrames\" is empty"},
        {"an empty tempo", "<VornProject><BPM></BPM></VornProject>", 1, "\"BPM\" is empty"},
        // A negative pass mark is read as its size: above 1 that way, it is told with its sign.
        {"a pass mark of -5", evaluator("<thresholdTest>-5</thresholdTest>"), 4,
         "\"thresholdTest\" is \"-5\", read as the pass mark 5, above 1"},
        {"an empty stage corner",
         "<VornProject><Segment><StageOutline><Point><X></X></Point></StageOutline></Segment></VornProject>", 1,
         "\"X\" is empty"},
        {"an empty atlas size",
         "<VornProject><AtlasMapping><SourceSize><Width/></SourceSize></AtlasMapping></VornProject>", 1,
         "\"Width\" is empty"},
        // A way to combine outside its list: the test would count in no part.
        {"an unknown way to combine", evaluator("<combine>AVERAGE</combine>"), 4,
         "\"combine\" is \"AVERAGE\", not SUM, PRODUCT or NONE"},
        {"a way to combine in lower case", evaluator("<combine>sum</combine>"), 4,
         "\"combine\" is \"sum\", not SUM, PRODUCT or NONE"},
        // Leaves an evaluator or a tag cannot do without, named at its start tag.
        {"an evaluator without a start",
         evaluator("<length>5</length><var>ACCX</var><test>INPUT_LIMIT</test><combine>SUM</combine>"), 3,
         "evaluator 1: \"start\" is missing"},
        {"an evaluator without a way to combine",
         "<VornProject><InputMarkup>\n<Evaluator><start>1</start><length>5</length><var>ACCX</var><test>INPUT_LIMIT"
         "</test></Evaluator>\n<Evaluator></Evaluator></InputMarkup></VornProject>",
         2, "evaluator 1: \"combine\" is missing"},
        {"an evaluator of nothing", evaluator(""), 3, "evaluator 1: \"start\" is missing"},
        {"a tag without its frame",
         "<VornProject><TagStoreEntry><TagLineName>Parts</TagLineName><Tag><FrameNumber>4</FrameNumber></Tag>\n"
         "<Tag><TagName>Part</TagName></Tag></TagStoreEntry></VornProject>",
         2, "tag 2 of tag line \"Parts\": \"FrameNumber\" is missing"},
        // A document cut short is told as such, whatever is wrong before the cut.
        {"a bad number, then the end of a cut file", "<VornProject>\n<BPM>x</BPM>\n<Segment>", 0,
         "the document does not close"},
    };
    for (const Case& c : cases) {
        const Parsed parsed(c.xml);
        EXPECT_EQ(c.damage, parsed.task.GetDamage()) << c.what;
        EXPECT_EQ(c.line, parsed.task.GetDamageLine()) << c.what;
    }
    // Words outside the vocabulary of "userClass" are still ignored: the class only sorts a test's feedback.
    const Parsed kept(evaluator("<start>1</start><length>5</length><combine>SUM</combine><userClass>TIMING"
                                "</userClass><var>ACCZ</var><test>INPUT_LIMIT</test>"));
    EXPECT_EQ("", kept.task.GetDamage());
    EXPECT_EQ(InputTracker::VAR_ACCZ, kept.Data().evaluators.at(0).var);
    EXPECT_EQ(CLASS_NONE, kept.Data().evaluators.at(0).evClass);
}

// Each evaluator's line is the line of its start tag, by id (in file order) whatever the sorting did.
TEST(ProjectTest, EvaluatorsKeepTheLinesOfTheirStartTags) {
    const Parsed parsed(
        Doc("\n<InputMarkup>\n<Evaluator><start>50</start></Evaluator>\n<!-- <Evaluator> -->\n"
            "<Evaluator a=\">\n\"><start>10</start></Evaluator></InputMarkup>"));
    ASSERT_EQ(2u, parsed.Data().evaluators.size());
    EXPECT_EQ(2u, parsed.Data().evaluators[0].id);
    EXPECT_EQ(3, parsed.task.GetEvaluatorLine(1));
    EXPECT_EQ(5, parsed.task.GetEvaluatorLine(2));
    EXPECT_EQ(0, parsed.task.GetEvaluatorLine(0));
    EXPECT_EQ(0, parsed.task.GetEvaluatorLine(3));
}

// A damaged project read from the disc ends the program on the fatal screen naming the file, after the
// loader's reports, each with the file's name.
TEST(ProjectDeathTest, ADamagedProjectFromTheDiscStopsTheProgramNamingTheFile) {
    // The file system runs threads: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string whole = EvaluatorDoc("<start>3</start>");
    EXPECT_DEATH(
        {
            TestSupport::ContentGlobals globals;
            globals.Files().Add("tracks/T/vornProject.vorn", whole.substr(0, whole.find("</Evaluator>")));
            Project project("tracks/T/vornProject.vorn", Globals::FileLoaderQueue());
            TestSupport::PollUntil([&] { return project.IsLoaded(); });
        },
        "Choreography \"tracks/T/vornProject.vorn\": Missing close tag </Evaluator>(.|\n)*"
        "Choreography \"tracks/T/vornProject.vorn\": the document does not close");
    // A number the project cannot be read with: the fatal screen names the line too.
    EXPECT_DEATH(
        {
            TestSupport::ContentGlobals globals;
            globals.Files().Add("tracks/T/vornProject.vorn",
                                "<VornProject>\n<InputMarkup>\n<Evaluator><weight>nan"
                                "</weight></Evaluator></InputMarkup></VornProject>");
            Project project("tracks/T/vornProject.vorn", Globals::FileLoaderQueue());
            TestSupport::PollUntil([&] { return project.IsLoaded(); });
        },
        "Choreography \"tracks/T/vornProject.vorn\": line 3: \"weight\" is \"nan\", not a number");
    // A file beyond any real project (a whole one, padded past 16 MiB) is refused by its size, unread.
    EXPECT_DEATH(
        {
            TestSupport::ContentGlobals globals;
            globals.Files().Add("tracks/T/vornProject.vorn", whole + std::string((16u << 20) + 1, ' '));
            Project project("tracks/T/vornProject.vorn", Globals::FileLoaderQueue());
            TestSupport::PollUntil([&] { return project.IsLoaded(); });
        },
        "Choreography \"tracks/T/vornProject.vorn\": is [0-9]+ bytes, beyond the 16 MiB a choreography project "
        "may be");
}

// Custom data belongs to the project: what a second "CustomData" replaces is freed, and everything goes
// with the project.
TEST(ProjectTest, ReplacedCustomDataIsFreed) {
    QZCore::Memory::WiiMemory::EnsureInitialised();
    const std::string xml =
        Doc("<TagStoreEntry><Tag><CustomData type=\"SayCustomData\"><SampleName>a_rather_long_sample_name_that_"
            "does_not_fit_in_place</SampleName></CustomData><CustomData type=\"SayCustomData\"></CustomData>"
            "<CustomData type=\"BackdropCustomData\"></CustomData></Tag></TagStoreEntry>");
    { Parsed warmUp(xml); }
    const u64 before = TestSupport::UsedBytes();
    { Parsed parsed(xml); }
    EXPECT_EQ(before, TestSupport::UsedBytes());
}

TEST(ProjectTest, FolderOfTheFileName) {
    struct Case {
        const char* file;
        const char* folder;
    } cases[] = {
        {"TRACK:/MorningGroove/vornProject.vorn", "TRACK:/MorningGroove/"},
        {"UI_Videos\\menu\\VornProject.vorn", "UI_Videos\\menu\\"},
        {"a/b\\c.vorn", "a/b\\"},
        {"a\\b/c.vorn", "a\\b/"},
        {"VornProject.vorn", "VornProject.vorn"},
        {"", ""},
    };
    TestSupport::ManualQueue queue;  // never run: the loads are dropped with their projects
    for (const Case& c : cases) {
        Project project(c.file, &queue);
        EXPECT_EQ(c.folder, project.GetFolder()) << c.file;
        EXPECT_FALSE(project.IsLoaded());
    }
}

// The road of a project: read through the application file system on the loader queue.
TEST(ProjectTest, LoadsThroughTheFileSystemOnTheLoaderQueue) {
    TestSupport::ContentGlobals globals;
    globals.Files().Add("tracks/T/vornProject.vorn",
                        Doc("<BPM>99</BPM><TagStoreEntry><TagLineName>End</TagLineName><Tag><FrameNumber>650"
                            "</FrameNumber><TagName>Short</TagName></Tag></TagStoreEntry>"));
    Project project("tracks/T/vornProject.vorn", Globals::FileLoaderQueue());
    ASSERT_TRUE(TestSupport::PollUntil([&] { return project.IsLoaded(); }));
    const VornProjectData* data = project.GetData();
    EXPECT_EQ(99u, data->BPM);
    const TagStoreEntry* end = data->FindTagStoreEntry("End");
    ASSERT_NE(nullptr, end);
    EXPECT_EQ(650, end->tags.at(0).frame);
    EXPECT_EQ("tracks/T/", project.GetFolder());

    // A missing file loads an empty project; a project dropped before its load ran is never read.
    Project missing("tracks/T/none.vorn", Globals::FileLoaderQueue());
    ASSERT_TRUE(TestSupport::PollUntil([&] { return missing.IsLoaded(); }));
    EXPECT_TRUE(missing.GetData()->tagStoreEntries.empty());
    EXPECT_EQ(0u, missing.GetData()->BPM);
    auto opens = [&globals] {
        size_t n = 0;
        for (const std::string& f : globals.Files().opened) n += f == "tracks/T/vornProject.vorn" ? 1 : 0;
        return n;
    };
    const size_t opened = opens();
    globals.Files().listingGate.Close();
    {
        // The loader queue is held by a directory listing; the project's load waits behind it.
        QZCore::File::DirectoryList listing(*Globals::FileSystem(), "tracks/", Globals::FileLoaderQueue());
        globals.Files().listingGate.WaitForArrivals(1);
        { Project dropped("tracks/T/vornProject.vorn", Globals::FileLoaderQueue()); }
        globals.Files().listingGate.Open();
        ASSERT_TRUE(TestSupport::PollUntil([&] { return listing.IsLoaded(); }));
    }
    Project after("tracks/T/vornProject.vorn", Globals::FileLoaderQueue());
    ASSERT_TRUE(TestSupport::PollUntil([&] { return after.IsLoaded(); }));
    EXPECT_EQ(opened + 1, opens());
}

// The main thread may drop a project while the loader thread starts it.
TEST(ProjectTest, AbortFromAnotherThreadWhileTheLoadStarts) {
    TestSupport::ContentGlobals globals;
    globals.Files().Add("p.vorn", Doc("<BPM>1</BPM>"));
    for (int i = 0; i < 20; ++i) {
        Task task("p.vorn");
        std::thread abort([&task] { task.Abort(); });
        task.Execute();
        abort.join();
    }
}

}  // namespace
