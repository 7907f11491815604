#pragma once
#include <string>

#include "ConsoleSdk/DVD.h"
#include "Core/CrossPlat/Exceptions/IException.h"

namespace QZCore {
namespace File {

// Watches the disc drive and is the console's standard disc dialog while the drive reports a problem:
// no disc, the wrong disc, an unreadable disc or a fatal drive error. After a failed disc check the disc
// must prove readable again (a read of one of the two check files and a good check) before the dialog goes.
class WiiDiscException : public Exceptions::IException {
public:
    WiiDiscException(const std::string& appName, const std::string& checkFileName0, const std::string& checkFileName1);
    ~WiiDiscException() override;

    Type GetType() const override { return DISC; }
    Priority GetPriority() const override { return NORMAL; }
    std::string GetTitleText() const override { return title_; }
    std::string GetMessageText() const override;
    u32 GetNumChoices() const override { return 0; }
    std::string GetChoiceText(u32) const override { return std::string(); }
    void Tick(float dt, Locale::ITranslator* translator) override;

    bool IsError() const { return isError_; }
    s32 GetLastError() const { return lastError_; }

    // Whether the dialog is in the exception queue: one flag for the drive, whoever reports it.
    bool IsRaised() const { return raised_; }
    void SetRaised(bool raised) { raised_ = raised; }

    // The set of dialog texts for a console language and television format (SC_LANG_*, VI_*).
    static u32 GetMessageSet(u32 language, u32 tvFormat);
    static std::string GetMessage(u32 set, s32 driveState, const std::string& appName);

    static void CheckDiskCallbackStatic(s32 result, DVDCommandBlock* block);
    static void ReadCallbackStatic(s32 result, DVDFileInfo* fileInfo);

private:
    std::string appName_;
    std::string checkFileNames_[2];
    u32 filenameToggle_;
    s32 lastError_;
    bool isError_;
    std::string title_;
    DVDFileInfo fileInfo_;
    DVDCommandBlock commandBlock_;
    u8 fakeBuffer_[64];
    volatile bool isChecking_;
    volatile bool needValidation_;
    bool raised_;
};

}  // namespace File
}  // namespace QZCore
