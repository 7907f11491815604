/*
 * Checks how the platform interfaces behave when an implementation supplies only the pure methods.
 * MinimalPlatApp and MinimalSaveContainer do not override the calls tested, so each expectation
 * reaches the interface's own body. Changing one of those defaults in IPlatApp or
 * IWriteableFileSystem therefore means changing the matching test.
 */
#include <gtest/gtest.h>

#include "Core/CrossPlat/Core/IPlatApp.h"
#include "Core/CrossPlat/Core/Tests/MinimalPlatApp.h"
#include "Core/CrossPlat/Exceptions/ExceptionQueue.h"
#include "Core/CrossPlat/Exceptions/StaticException.h"
#include "Core/CrossPlat/File/IWriteableFileSystem.h"
#include "Core/CrossPlat/Locale/ITranslator.h"
#include "Core/CrossPlat/Scaleform/IScaleform.h"
#include "Core/CrossPlat/Sound/ISoundDevices.h"

using namespace QZCore;

namespace {

// Overrides only what the interfaces leave pure, so the defaults show.
using TestSupport::MinimalPlatApp;

// Its operations report absence or failure through false or null, or do nothing. IsReady, Aborted
// and GetDebugName must stay without an override, as their inherited behaviour is what the test
// below examines.
class MinimalSaveContainer : public File::IWriteableFileSystem {
public:
    void CheckErrors(Exceptions::ExceptionQueue&, Locale::ITranslator*) override {}
    bool FileExists(const std::string&) const override { return false; }
    bool DebugFileExists(const std::string&) const override { return false; }
    File::IFile* OpenFile(const std::string&, bool) override { return nullptr; }
    void CloseFile(File::IFile*) override {}
    bool DirectoryExists(const std::string&) const override { return false; }
    void ReadDirectory(const std::string&, std::list<File::DirEntry>&) override {}
    File::IFileSystem* CreateMountedFileSystem(const std::string&) const override { return nullptr; }
    void DestroyMountedFileSystem(File::IFileSystem*) const override {}
    File::IWriteableFile* OpenWriteableFile(const std::string&, bool) override { return nullptr; }
    bool CreateFile(const std::string&, bool) override { return false; }
    bool DeleteFile(const std::string&) override { return false; }
};

}  // namespace

TEST(PlatAppDefaults, ConsoleNameRequestSucceedsAndNameIsEmpty) {
    MinimalPlatApp app;
    // The default ignores the null queue and both texts, so success does not mean a name was
    // stored: the next check still reads an empty one.
    EXPECT_TRUE(app.RequestConsoleName(nullptr, "prompt", "default"));
    EXPECT_EQ("", app.GetConsoleName(false));
    EXPECT_FALSE(app.IsSysUIDrawing());
    EXPECT_FALSE(app.IsSysUIClosing());
}

TEST(WriteableFileSystemDefaults, NeverReportsReadyAndLeavesTheFailureUntouched) {
    MinimalSaveContainer container;
    // A recognisable starting value: if IsReady wrote any other failure through the pointer, the
    // comparison after it would fail.
    File::IWriteableFileSystem::Failure failure = File::IWriteableFileSystem::FailureCorrupt;
    EXPECT_FALSE(container.IsReady(&failure));
    EXPECT_EQ(File::IWriteableFileSystem::FailureCorrupt, failure);
    EXPECT_FALSE(container.Aborted());
    EXPECT_STREQ("IWriteableFileSystem", container.GetDebugName());
}
