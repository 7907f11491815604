/*
 * Checks that a loader builds its tree inside the constructor when it has no queue, and otherwise
 * after the queue has run, and that a document it cannot use ends the process with the file's
 * name.
 */
#include <gtest/gtest.h>

#include "App/XMLUtils/XMLLoader.h"
#include "Core/CrossPlat/File/Tests/MemoryFileSystem.h"
#include "Core/CrossPlat/Thread/Tests/ManualQueue.h"

namespace {

TEST(XMLLoader, AtOnceOrOnTheQueueWithOpaqueText) {
    TestSupport::MemoryFileSystem files;
    files.Add("pack.xml", "<pack><sound name=\"a\">two words\n  and a line</sound></pack>");
    {
        XMLUtils::XMLLoader loader("pack.xml", nullptr, files);
        ASSERT_TRUE(loader.IsReady());
        mxml_node_t* sound =
            mxmlFindElement(loader.GetTree(), loader.GetTree(), "sound", nullptr, nullptr, MXML_DESCEND);
        ASSERT_NE(nullptr, sound);
        // The line break and the indent must come back unchanged, as one opaque node rather than
        // split into words.
        EXPECT_STREQ("two words\n  and a line", mxmlGetOpaque(mxmlGetFirstChild(sound)));
    }
    TestSupport::ManualQueue queue;
    XMLUtils::XMLLoader loader("pack.xml", &queue, files);
    EXPECT_FALSE(loader.IsReady());
    EXPECT_EQ(nullptr, loader.GetTree());
    queue.RunAll();
    EXPECT_TRUE(loader.IsReady());
    // Asked again on purpose: the second call must answer from the finished tree, since the file
    // reader is gone by then.
    EXPECT_TRUE(loader.IsReady());
    EXPECT_NE(nullptr, loader.GetTree());
}

TEST(XMLLoader, UnparseableEmptyOrMissingDocumentStopsTheProgram) {
    TestSupport::MemoryFileSystem files;
    files.Add("bad.xml", "<a><b></a>");
    files.Add("empty.xml", "");
    EXPECT_DEATH(XMLUtils::XMLLoader("bad.xml", nullptr, files), "bad.xml");
    EXPECT_DEATH(XMLUtils::XMLLoader("empty.xml", nullptr, files), "empty.xml");
    EXPECT_DEATH(XMLUtils::XMLLoader("none.xml", nullptr, files), "none.xml");
}

}  // namespace
