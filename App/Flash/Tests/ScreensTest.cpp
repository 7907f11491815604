// The error screen, the game set-up base, the wrist-strap reminder and the logo.
#include "App/Flash/ExceptionHandler.h"
#include "App/Flash/GameConfigFlash.h"
#include "App/Flash/LogoIntroFlash.h"
#include "App/Flash/StrapReminder.h"
#include "App/Flash/Tests/FlashFixture.h"
#include "App/Game/GameConfig.h"
#include "Core/CrossPlat/Exceptions/IException.h"

namespace {

using FlashTestSupport::ColourMovie;
using GFxHost::Value;

class TestError : public QZCore::Exceptions::IException {
public:
    TestError(u32 choices, bool big, bool own = false) : choices_(choices), big_(big), own_(own) {}
    Type GetType() const override { return SAVE; }
    Priority GetPriority() const override { return NORMAL; }
    std::string GetTitleText() const override { return "Title"; }
    std::string GetMessageText() const override { return "Message"; }
    u32 GetNumChoices() const override { return choices_; }
    std::string GetChoiceText(u32 index) const override { return std::string("Choice ") + char('A' + index); }
    bool UseOwnRendering() const override { return own_; }
    bool UseBigMessageBox() const override { return big_; }
    void Tick(float, QZCore::Locale::ITranslator*) override {}

private:
    u32 choices_;
    bool big_;
    bool own_;
};

class ScreensTest : public FlashTestSupport::FlashFixture {
protected:
    template <typename S>
    std::unique_ptr<S> Make(const std::string& file, u32 flags = 3) {
        AddMovie(file, ColourMovie("404040"));
        std::unique_ptr<S> screen(new S(file.c_str(), flags, true));
        WaitLoaded(*screen);
        screen->Advance(0.0f);
        return screen;
    }
};

TEST_F(ScreensTest, TheErrorScreenWritesTheErrorsTextsForItsChoices) {
    std::unique_ptr<FlashMovies::ExceptionHandler> screen =
        Make<FlashMovies::ExceptionHandler>("flash/exceptionhandler.swf");
    TestError three(3, false), two(2, true), none(0, false), own(2, false, true);
    screen->SetException(&three);
    EXPECT_TRUE(screen->renderThisFrame);
    EXPECT_EQ("Title", Variable(*screen, "_root.title"));
    EXPECT_EQ("Message", Variable(*screen, "_root.errorMessage"));
    EXPECT_EQ("", Variable(*screen, "_root.bigMessage"));
    EXPECT_EQ("Choice C", Variable(*screen, "_root.buttonCText"));
    EXPECT_EQ("3", Variable(*screen, "_root.numButtons"));
    screen = Make<FlashMovies::ExceptionHandler>("flash/exceptionhandler2.swf");
    screen->SetException(&two);
    EXPECT_EQ("Message", Variable(*screen, "_root.bigMessage"));
    EXPECT_EQ("", Variable(*screen, "_root.errorMessage"));
    EXPECT_EQ("Choice A", Variable(*screen, "_root.buttonAText"));
    EXPECT_EQ("Choice B", Variable(*screen, "_root.buttonBText"));
    EXPECT_EQ("(unset)", Variable(*screen, "_root.buttonCText"));
    EXPECT_EQ("2", Variable(*screen, "_root.numButtons"));
    screen->SetException(&none);
    EXPECT_EQ("0", Variable(*screen, "_root.numButtons"));
    EXPECT_EQ("Choice B", Variable(*screen, "_root.buttonBText"));  // what an earlier error wrote
    screen = Make<FlashMovies::ExceptionHandler>("flash/exceptionhandler3.swf");
    screen->renderThisFrame = true;
    screen->SetException(&own);
    EXPECT_FALSE(screen->renderThisFrame);
    EXPECT_EQ("(unset)", Variable(*screen, "_root.title"));
}

TEST_F(ScreensTest, TheErrorScreenReportsTheButtonsAndItsClosing) {
    std::unique_ptr<FlashMovies::ExceptionHandler> screen =
        Make<FlashMovies::ExceptionHandler>("flash/exceptionhandler.swf");
    Call(*screen, "ExceptionSignal", {Value::Str("B")});
    EXPECT_TRUE(screen->HasUserChosen());
    EXPECT_EQ(1u, screen->GetUserChoice());
    EXPECT_FALSE(screen->HasUserChosen());
    // Anything but the three buttons is no choice.
    Call(*screen, "ExceptionSignal", {Value::Str("D")});
    Call(*screen, "ExceptionSignal", {Value::Str("a")});
    Call(*screen, "ExceptionSignal");
    Call(*screen, "ExceptionSignal", {Value::Num(0)});
    EXPECT_FALSE(screen->HasUserChosen());
    Call(*screen, "ExceptionSignal", {Value::Str("C")});
    EXPECT_EQ(2u, screen->GetUserChoice());
    EXPECT_EQ("\"Wii\"", Call(*screen, "GetPlatform").ToString());  // the common calls stay available
    screen->StartClose();
    EXPECT_EQ("true", Variable(*screen, "_root.closeMenu"));
    EXPECT_FALSE(screen->IsExceptionFinished());
    Call(*screen, "ExceptionClosed");
    EXPECT_TRUE(screen->IsExceptionFinished());
    Call(*screen, "ExceptionSignal", {Value::Str("A")});
    screen->Reset();
    EXPECT_FALSE(screen->IsExceptionFinished());
    EXPECT_FALSE(screen->HasUserChosen());
}

TEST_F(ScreensTest, SetUpCallsWithFourPlayers) {
    MakePlayer();
    std::unique_ptr<FlashMovies::GameConfigFlash> screen = Make<FlashMovies::GameConfigFlash>("flash/menumode.swf");
    Score::TeamManager& teams = Globals::GameConfig()->TeamManager();
    Call(*screen, "SetNumberOfPlayers", {Value::Num(4)});
    EXPECT_EQ("4", Call(*screen, "GetNumberOfPlayers").ToString());
    auto teamsOf = [&] {
        std::string s;
        for (u8 p = 0; p <= 4; ++p) s += std::to_string(teams.GetTeam(p)) + " ";
        return s;
    };
    Call(*screen, "SetGamemode", {Value::Num(Score::MODE_TEAM)});
    EXPECT_EQ("255 0 1 0 1 ", teamsOf());
    EXPECT_EQ("2", Call(*screen, "GetGamemode").ToString());
    Call(*screen, "SetNumberOfPlayers", {Value::Num(4)});
    EXPECT_EQ("255 255 255 255 255 ", teamsOf());
    EXPECT_EQ("255", Call(*screen, "GetPlayerTeam", {Value::Num(1)}).ToString());
    Call(*screen, "SetGamemode", {Value::Num(Score::MODE_VS)});
    EXPECT_EQ("255 0 1 2 3 ", teamsOf());
    Call(*screen, "SetNumberOfPlayers", {Value::Num(4)});
    Call(*screen, "SetGamemode", {Value::Num(Score::MODE_PARTY)});
    EXPECT_EQ("0 1 2 3 255 ", teamsOf());
    Call(*screen, "SetGamemode", {Value::Num(Score::MODE_TEAM), Value::Num(1)});
    EXPECT_EQ("0", Call(*screen, "GetGamemode").ToString());
    const std::string valid = Call(*screen, "SetPlayerTeam", {Value::Num(3), Value::Num(1)}).ToString();
    EXPECT_EQ(teams.IsPlayerSelectionValid() ? "true" : "false", valid);
    EXPECT_EQ("1", Call(*screen, "GetPlayerTeam", {Value::Num(3)}).ToString());
    EXPECT_EQ("undefined", Call(*screen, "SetPlayerTeam", {Value::Num(3)}).ToString());
    Call(*screen, "SetRounds", {Value::Num(0x103)});
    EXPECT_EQ("3", Call(*screen, "GetRounds").ToString());
    EXPECT_EQ("0", Call(*screen, "GetCurrentRound").ToString());
    EXPECT_EQ("false", Call(*screen, "IsTieBreaker").ToString());
    EXPECT_EQ("-1", Call(*screen, "GetLeftPlayer").ToString());
    EXPECT_EQ("-1", Call(*screen, "GetRightPlayer").ToString());
    EXPECT_EQ("\"Ana\"", Call(*screen, "GetPlayerName", {Value::Num(0)}).ToString());
    EXPECT_EQ("\"\"", Call(*screen, "GetConsoleName").ToString());
    EXPECT_EQ("false", Call(*screen, "HasPhotos").ToString());
    EXPECT_EQ("undefined", Call(*screen, "GetNumberOfPlayers", {Value::Num(1)}).ToString());
    // Beyond the players: no reply, and no more players than guests.
    EXPECT_EQ("undefined", Call(*screen, "GetPlayerName", {Value::Num(9)}).ToString());
    EXPECT_EQ("undefined", Call(*screen, "GetPlayerName", {Value::Num(-1)}).ToString());
    Call(*screen, "SetNumberOfPlayers", {Value::Num(255)});
    EXPECT_EQ("8", Call(*screen, "GetNumberOfPlayers").ToString());
    Call(*screen, "SetGamemode", {Value::Num(Score::MODE_TEAM)});
    for (u8 p = 9; p < 20; ++p) EXPECT_EQ(255, teams.GetTeam(p)) << int(p);
    EXPECT_EQ(1, teams.GetTeam(8));
}

TEST_F(ScreensTest, TheReminderAndTheLogoAnswerOnlyTheirOwnCall) {
    std::unique_ptr<FlashMovies::StrapReminder> reminder =
        Make<FlashMovies::StrapReminder>("AAA/ZuzEzidoEN.swf", 6);
    std::unique_ptr<FlashMovies::LogoIntroFlash> logo = Make<FlashMovies::LogoIntroFlash>("flash/logointro.swf", 0);
    Call(*logo, "CloseStrapScreen");
    Call(*reminder, "finished");
    EXPECT_FALSE(logo->IsFinished());
    EXPECT_FALSE(reminder->IsFinished());
    EXPECT_EQ("\"Wii\"", Call(*reminder, "GetPlatform").ToString());
    Call(*reminder, "CloseStrapScreen");
    Call(*reminder, "CloseStrapScreen");
    EXPECT_TRUE(reminder->IsFinished());
    reminder->SetParameters();
    EXPECT_EQ("true", Variable(*reminder, "_root.widescreen"));
    EXPECT_FALSE(logo->IsReady());
    logo->Ready();
    EXPECT_TRUE(logo->IsReady());
    EXPECT_TRUE(logo->renderThisFrame);
    EXPECT_TRUE(Globals::ActiveRenderLayers()->LayerExists(logo.get()));
    Call(*logo, "finished");
    EXPECT_TRUE(logo->IsFinished());
    Globals::ActiveRenderLayers()->RemoveLayer(logo.get());
    app_->device.SetWidescreen(false);
    reminder->SetParameters();
    reminder->SetParameters();
    EXPECT_EQ("false", Variable(*reminder, "_root.widescreen"));
}

TEST_F(ScreensTest, TheReminderFileFollowsTheConsoleLanguage) {
    using namespace QZCore::Locale;
    const std::pair<LanguageId, const char*> cases[] = {
        {LANGUAGE_ENGLISH_US, "EN"},     {LANGUAGE_ENGLISH_GB, "EN"},     {LANGUAGE_GERMAN, "DE"},
        {LANGUAGE_FRENCH_EU, "FR"},      {LANGUAGE_FRENCH_CA, "FR"},      {LANGUAGE_ITALIAN, "IT"},
        {LANGUAGE_SPANISH_EU, "ES"},     {LANGUAGE_SPANISH_MX, "ES"},     {LANGUAGE_PORTUGUESE_EU, "EN"},
        {LANGUAGE_PORTUGUESE_BR, "EN"},  {LANGUAGE_DUTCH, "NL"},          {LanguageId(11), "EN"},
        {LanguageId(17), "EN"},          {LANGUAGE_JAPANESE, "JP"},       {LANGUAGE_CHINESE_SIMP, "CN"},
        {LANGUAGE_CHINESE_TRAD, "TW"},   {LANGUAGE_KOREAN, "KR"},
    };
    for (const auto& c : cases) {
        app_->locale = TestSupport::FixedLocale(c.first);
        EXPECT_STREQ(c.second, FlashMovies::StrapReminder::GetCountryCode()) << int(c.first);
    }
}

}  // namespace
