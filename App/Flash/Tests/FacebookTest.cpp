// The social publish dialog and the play-again screens: on this console's placeholder services, and on a
// network double with stories, ages and results, publishing on the general purpose queue.
#include <atomic>
#include <mutex>
#include <typeinfo>

#include "App/DataTracking/DanceItemLists.h"
#include "App/Flash/FacebookDialog.h"
#include "App/Flash/FacebookFlash.h"
#include "App/Flash/Tests/FlashFixture.h"
#include "App/Language/Language.h"
#include "Core/CrossPlat/Input/IInputDevices.h"
#include "Core/CrossPlat/Input/IOnScreenKeyboard.h"
#include "Core/CrossPlat/Thread/TaskRunner.h"
#include "Core/Plat/Core/Wii/PlaceholderServices.h"

namespace {

using FlashMovies::FacebookDialog;
using FlashMovies::FacebookFlash;
using GFxHost::Value;
using QZCore::RichPresence::FacebookAttachment;
using QZCore::RichPresence::FacebookStory;
using QZCore::RichPresence::IFacebookManager;
using QZCore::RichPresence::IRichPresence;

// A network with stories; what the publish task asked of it is written down. A closed gate holds the task
// inside BuildAttachment.
class StoryNetwork : public IFacebookManager {
public:
    void Initialize() override {}
    void Tick(float) override {}
    bool IsPublishingOnline() override { return true; }
    PublishingAllowed IsPublishingAllowed() override { return allowed; }
    bool IsPublishingAvalable() override { return true; }
    bool BuildAttachment(const std::string& title, const std::string& message, const std::string& imageURL,
                         const std::string& linkURL, FacebookAttachment& attachment) override {
        // The gate comes first, so while it is closed the attachment is untouched and Publish
        // cannot have been reached.
        gate.Pass();
        attachment.title = title;
        attachment.message = message;
        attachment.imageURL = imageURL;
        attachment.linkURL = linkURL;
        // The fields are filled even when build is false; only the return value reports the
        // failure.
        return build;
    }
    int Publish(const std::string& userMessage, const FacebookAttachment& attachment, const std::string&) override {
        // The publish task calls this from the queue while the test thread may call Published, so
        // the list is guarded. The tests read lastAttachment directly, but only after
        // UntilPublished has returned.
        std::lock_guard<std::mutex> lock(mutex_);
        published.push_back(userMessage);
        lastAttachment = attachment;
        return result;
    }
    void AddFacebookStory(const FacebookStory& story) override { facebookStories.push_back(story); }
    int GetStoryCount() override { return static_cast<int>(facebookStories.size()); }
    void SetUserMessage(const std::string&) override {}
    const FacebookStory* GetLatestStory() override {
        // Points into the vector, so adding or clearing a story can invalidate it. Null when there
        // is none.
        return facebookStories.empty() ? nullptr : &facebookStories.back();
    }
    void ClearLatestStory() override {
        if (!facebookStories.empty()) facebookStories.pop_back();
    }

    std::vector<std::string> Published() {
        // Returns a copy made under the lock, so the caller can compare it while the queue goes
        // on.
        std::lock_guard<std::mutex> lock(mutex_);
        return published;
    }

    // The defaults let a post succeed: allowed, built and result 0. A test changes just the one
    // that should fail.
    PublishingAllowed allowed = PA_YES;
    bool build = true;
    int result = 0;
    TestSupport::Gate gate;
    FacebookAttachment lastAttachment;

private:
    std::mutex mutex_;
    std::vector<std::string> published;
};

// A player whose age and sign-in state the test sets. An age of -1 stands for unknown and leads
// the dialog to ask for a sign-in; 0 is a known age and too young.
class AgedPresence : public IRichPresence {
public:
    void SetContext(int, int) override {}
    void SetIntProperty(int, int) override {}
    bool PromptForSignIn() override {
        // Only counts the request. The status stays as it is until the test changes it, so a
        // prompt can be held open for as many frames as needed.
        ++prompts;
        return true;
    }
    SignInPromptStatus GetSignInPromptStatus() override { return status; }
    int GetPlayerAge() override { return age; }
    bool PlayerSignedIn() override { return signedIn; }

    // Atomic, so that they can be read on another thread while the test changes them.
    std::atomic<int> age{20};
    std::atomic<bool> signedIn{true};
    SignInPromptStatus status = SIPS_PROMPT_OPEN;
    int prompts = 0;
};

// A keyboard that shows nothing: it writes down how it was opened and keeps the callback, through
// which the test then plays the player's closing or aborting it.
class RecordingKeyboard : public QZCore::Input::IOnScreenKeyboard {
public:
    bool IsBusy() const override { return busy; }
    bool Open(QZCore::Thread::ITaskQueue*, QZCore::Input::IKeyboardDisplayCallback* cb, const std::string& t,
              const std::string& start, u32 max) override {
        // Counted before the outcome is known, so a refused opening also shows in opens.
        ++opens;
        callback = cb;
        title = t;
        startText = start;
        maxLength = max;
        return opensNow;
    }
    bool busy = false;
    bool opensNow = true;
    int opens = 0;
    QZCore::Input::IKeyboardDisplayCallback* callback = nullptr;
    std::string title, startText;
    u32 maxLength = 0;
};

class KeyboardDevices : public QZCore::Input::IInputDevices {
public:
    QZCore::Input::IWiiRemote* GetWiiRemote(u32) const override { return nullptr; }
    BalanceBoardSupport GetBalanceBoardSupport() const override { return BALANCEBOARD_NOT_SUPPORTED; }
    QZCore::Input::IBalanceBoard* GetBalanceBoard() const override { return nullptr; }
    QZCore::Input::IOnScreenKeyboard* GetOnScreenKeyboard() const override { return keyboard; }
    // Null is a console without an on-screen keyboard, the state in which each test begins.
    QZCore::Input::IOnScreenKeyboard* keyboard = nullptr;
};

class SocialApp : public FlashTestSupport::FlashApp {
public:
    SocialApp() : FlashApp(true) {}
    IFacebookManager* GetFacebookManager() const override { return network; }
    IRichPresence* GetRichPresence() const override { return presence; }
    QZCore::Input::IInputDevices* GetInputDevices() const override { return &devices; }

    // Neither pointer is owned. They stay null until UseDoubles or UsePlaceholders aims them at
    // members of Doubles, so a test calls one of these before it makes a screen.
    IFacebookManager* network = nullptr;
    IRichPresence* presence = nullptr;
    // Mutable because the const GetInputDevices hands out a pointer through which the devices may
    // be changed.
    mutable KeyboardDevices devices;
};

// Each text is a short word of its own, so an expected call such as setState(3, "tooyoung") shows
// which entry the dialog looked up.
const char* const kStrings =
    "<Strings>"
    "<TranslationNamespace Namespace=\"DIALOG\"><Translation Tag=\"NETWORKERROR\" Version=\"1\" Text=\"net\"/>"
    "</TranslationNamespace><TranslationNamespace Namespace=\"FACEBOOK\">"
    "<Translation Tag=\"ENTER_PERSONAL_MESSAGE\" Version=\"1\" Text=\"Say something\"/>"
    "<Translation Tag=\"IMAGE_URL\" Version=\"1\" Text=\"http://pic\"/>"
    "<Translation Tag=\"LINK_URL\" Version=\"1\" Text=\"http://link\"/>"
    "<Translation Tag=\"PUBLISH_BUILD\" Version=\"1\" Text=\"build\"/>"
    "<Translation Tag=\"PUBLISH_ERROR\" Version=\"1\" Text=\"error\"/>"
    "<Translation Tag=\"PUBLISH_NOPERMS\" Version=\"1\" Text=\"noperms\"/>"
    "<Translation Tag=\"PUBLISH_OFFLINE\" Version=\"1\" Text=\"offline\"/>"
    "<Translation Tag=\"PUBLISH_SUCCESS\" Version=\"1\" Text=\"success\"/>"
    "<Translation Tag=\"PUBLISH_TOOSOON\" Version=\"1\" Text=\"toosoon\"/>"
    "<Translation Tag=\"PUBLISH_TOOYOUNG\" Version=\"1\" Text=\"tooyoung\"/>"
    "</TranslationNamespace></Strings>";

class FacebookTest : public FlashTestSupport::FlashFixture {
protected:
    void SetUp() override {
        // The publish task runs on the queue beside the test thread, so memory must be ready for
        // both before any work starts.
        MakeMemoryThreadSafe();
        social_ = new SocialApp();
        app_ = social_;
        // The file must be in place before Load asks for it; otherwise the texts the tests compare
        // would be absent.
        app_->files.Add("language/facebook_en-us.xml", kStrings);
        Globals::InitiliseGlobals(app_, config_);
        ASSERT_NE(nullptr, Globals::ScaleformLoader());
        Globals::Language()->Load();
        // Loading finishes in the background, so the test waits before any dialog can ask for a
        // text.
        ASSERT_TRUE(TestSupport::PollUntil([] { return Globals::Language()->IsLoaded(); }));
        GFxHost::SetRecording(true);
        // A static that outlives the dialog: without this reset the photo chosen in one test would
        // carry over to the next.
        FacebookDialog::selectedImageIndex = -1;
        doubles_.reset(new Doubles());
    }
    void TearDown() override {
        // The dialog goes first because it works with the doubles, and both go before Stop.
        dialog_.reset();
        doubles_.reset();
        Stop();
    }

    // The network double with one story.
    void UseDoubles() {
        // Adds a story on each call, so a test calls this once. The title and message reappear in
        // the attachment that the publishing test checks.
        FacebookStory story;
        story.title = "Tavimo";
        story.message = "Ana danced";
        doubles_->network.AddFacebookStory(story);
        social_->network = &doubles_->network;
        social_->presence = &doubles_->presence;
    }
    void UsePlaceholders() {
        social_->network = &doubles_->placeholderNetwork;
        social_->presence = &doubles_->placeholderPresence;
    }

    // The dialog as the screen manager's builder makes it, loaded.
    FacebookDialog& Dialog() {
        AddMovie("flash/dialogfacebook.swf", FlashTestSupport::ColourMovie("203050"));
        // The new dialog is made before reset deletes the previous one, so a test can call this in
        // a loop and begin each row with a fresh frame count and age check.
        dialog_.reset(dynamic_cast<FacebookDialog*>(Manager().CreateFlashMovie("dialogfacebook.swf")));
        EXPECT_NE(nullptr, dialog_);
        WaitLoaded(*dialog_);
        return *dialog_;
    }
    // Advances `n` frames; the script calls the dialog made, one line each.
    std::vector<std::string> Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) dialog_->Advance(dt);
        // Takes the calls out of the record: the tests expect each result to hold only what was
        // called since the last look. Open drops its result, so the calls of the opening frames do
        // not appear in later comparisons.
        return Invoked(*dialog_);
    }
    // Past the hidden frames and the age check.
    void Open() { Frames(FacebookDialog::kHiddenFrames + 1); }
    // Advances until the publish task has been looked at and let go.
    std::vector<std::string> UntilPublished() {
        std::vector<std::string> calls;
        EXPECT_TRUE(TestSupport::PollUntil([&] {
            // A time step of 0 lets the dialog look at its task without using up the task's time
            // limit, however long the polling takes. Calls are gathered from every frame, since
            // the outcome is shown in the frame that ends the publishing.
            std::vector<std::string> more = Frames(1, 0.0f);
            calls.insert(calls.end(), more.begin(), more.end());
            return !dialog_->IsPublishing();
        }));
        return calls;
    }
    // Waits until every task put on the general purpose queue so far has run.
    static void DrainQueue() {
        // An empty task queued behind the earlier ones: when it has finished, so have they,
        // provided the queue runs its tasks in order.
        class Nothing : public QZCore::Thread::ITask {
        public:
            void Execute() override {}
        };
        QZCore::Thread::TaskRunner runner(new Nothing, Globals::GeneralPurposeTaskQueue());
        ASSERT_TRUE(TestSupport::PollUntil([&] { return runner.IsFinished(); }));
    }
    // An open dialog over the network double and a saved profile, whose "Publish" is held in the task.
    void PublishHeld() {
        UseDoubles();
        MakePlayer();
        // Fills the item lists from the player just made; Posted relies on this to find its
        // counter.
        Globals::ItemListManager()->DataBind();
        Dialog();
        Open();
        // Closed before "Publish" is called, or the task could slip through first. The test must
        // open the gate again, since the task waits inside it.
        doubles_->network.gate.Close();
        Call(*dialog_, "Publish");
    }
    DataTracking::Item* Posted() {
        // Works only after PublishHeld, which sets up the player and the lists.
        return Globals::ItemListManager()->GetList(DataTracking::ITEMLIST_PROFILE)->GetItem("posted_to_facebook");
    }

    // Made on the engine's memory, so they go before it does.
    struct Doubles {
        StoryNetwork network;
        AgedPresence presence;
        QZCore::RichPresence::PlaceholderFacebookManager placeholderNetwork;
        QZCore::RichPresence::PlaceholderRichPresence placeholderPresence;
        RecordingKeyboard keyboard;
    };

    SocialApp* social_ = nullptr;
    std::unique_ptr<Doubles> doubles_;
    std::unique_ptr<FacebookDialog> dialog_;
};

TEST_F(FacebookTest, TheBuilderMakesThePlayAgainScreensAndTheDialog) {
    for (const char* file : {"menuplayagain.swf", "menuplayagainmulti.swf", "dialogfacebook.swf"}) {
        AddMovie(std::string("flash/") + file, FlashTestSupport::ColourMovie("000000"));
        std::unique_ptr<FlashMovies::AppFlashMovie> screen(Manager().CreateFlashMovie(file));
        ASSERT_NE(nullptr, screen);
        const FlashMovies::AppFlashMovie& made = *screen;
        // typeid compares the exact class. A cast would also accept a class derived from the
        // expected one.
        EXPECT_EQ(file == std::string("dialogfacebook.swf") ? typeid(FacebookDialog) : typeid(FacebookFlash),
                  typeid(made))
            << file;
        // The value also serves as the normal state in the keyboard test, where it drops to 2
        // while the keyboard is open.
        EXPECT_EQ(3u, screen->GetInputFlags());
        WaitLoaded(*screen);
    }
}

TEST_F(FacebookTest, OnThePlaceholdersThereIsNoStoryAndTheDialogSaysTooYoungThenError) {
    UsePlaceholders();
    AddMovie("flash/menuplayagain.swf", FlashTestSupport::ColourMovie("182838"));
    std::unique_ptr<FlashMovies::AppFlashMovie> again(Manager().CreateFlashMovie("menuplayagain.swf"));
    WaitLoaded(*again);
    // The placeholder network offers no story, so the screen reports no data, and asking for the
    // dialog all the same opens nothing.
    EXPECT_EQ("false", Call(*again, "HasFacebookData").ToString());
    Call(*again, "ShowFacebookDialog");
    EXPECT_FALSE(Manager().HasModalDialog());

    FacebookDialog& dialog = Dialog();
    // The first 31 frames stay out of sight; the first one tells the movie that no photo is chosen.
    for (int frame = 0; frame < FacebookDialog::kHiddenFrames; ++frame) {
        dialog.Advance(1.0f / 60);
        EXPECT_FALSE(dialog.renderThisFrame) << frame;
    }
    // One call from all the hidden frames together, so the photo is announced once and not on
    // every frame.
    EXPECT_EQ((std::vector<std::string>{"_root.setSelectedImage(-1)"}), Invoked(dialog));
    // Age 0 is too young.
    EXPECT_EQ((std::vector<std::string>{"_root.setState(3, \"tooyoung\")"}), Frames(1));
    EXPECT_TRUE(dialog.renderThisFrame);
    // Being too young does not block the call itself. The placeholder's refusal is shown in the
    // next frame and is not repeated in the one after.
    Call(dialog, "Publish");
    EXPECT_EQ((std::vector<std::string>{"_root.setState(2, \"error\")"}), Frames(1));
    EXPECT_EQ((std::vector<std::string>{}), Frames(1));
}

TEST_F(FacebookTest, AgesFromTwelveMayPublish) {
    UseDoubles();
    struct Row {
        int age;
        std::vector<std::string> shown;
    };
    // 12 and 11 lie on either side of the limit. 0 checks that a known age of zero is treated as
    // too young and not as unknown.
    const Row rows[] = {{12, {}}, {11, {"_root.setState(3, \"tooyoung\")"}}, {40, {}}, {0, {"_root.setState(3, \"tooyoung\")"}}};
    for (const Row& row : rows) {
        doubles_->presence.age = row.age;
        Dialog();
        // Runs off the hidden frames and discards their setSelectedImage call, so the next frame
        // holds the age check alone.
        Frames(FacebookDialog::kHiddenFrames);
        EXPECT_EQ(row.shown, Frames(1)) << row.age;
        EXPECT_TRUE(dialog_->renderThisFrame);
        EXPECT_EQ((std::vector<std::string>{}), Frames(3)) << "the check is made once";
    }
}

TEST_F(FacebookTest, AnEmptyMessageIsPublishedAsASpaceAndTheSecondPublishIsIgnored) {
    PublishHeld();
    // The first task is still held at the gate, so this second call is certain to come while
    // publishing is under way.
    Call(*dialog_, "Publish");
    EXPECT_TRUE(dialog_->IsPublishing());
    doubles_->network.gate.Open();
    EXPECT_EQ((std::vector<std::string>{"_root.setState(3, \"success\")"}), UntilPublished());
    // One entry proves that the second call queued nothing, and its single space is what an empty
    // message turns into.
    EXPECT_EQ((std::vector<std::string>{" "}), doubles_->network.Published());
    EXPECT_EQ("Tavimo", doubles_->network.lastAttachment.title);
    EXPECT_EQ("Ana danced", doubles_->network.lastAttachment.message);
    EXPECT_EQ("http://pic", doubles_->network.lastAttachment.imageURL);
    EXPECT_EQ("http://link", doubles_->network.lastAttachment.linkURL);
    // The published story leaves the network; the profile counts the post.
    EXPECT_EQ(0, doubles_->network.GetStoryCount());
    EXPECT_EQ(1, Posted()->Get());
}

// A chosen photo does not change the post's link: it stays the game's own page.
TEST_F(FacebookTest, WithAChosenPhotoTheLinkIsStillTheGamesPage) {
    UseDoubles();
    // Set before the first frame, because that is when the dialog passes the choice to the movie.
    FacebookDialog::selectedImageIndex = 2;
    Dialog();
    EXPECT_EQ((std::vector<std::string>{"_root.setSelectedImage(2)"}), Frames(1));
    // With the frame above this makes kHiddenFrames + 1, the same as Open, so the age check is
    // done before "Publish".
    Frames(FacebookDialog::kHiddenFrames);
    Call(*dialog_, "Publish");
    UntilPublished();
    EXPECT_EQ("http://link", doubles_->network.lastAttachment.linkURL);
}

TEST_F(FacebookTest, EachOutcomeHasItsStateAndText) {
    UseDoubles();
    struct Row {
        IFacebookManager::PublishingAllowed allowed;
        bool signedIn, build;
        int result;
        std::string shown;
    };
    // Each row spoils one condition and leaves the others good, so the shown state and text belong
    // to that condition alone. The first row is allowed to publish but not signed in; the last has
    // a result with no text of its own, which gives an empty string.
    const Row rows[] = {
        {IFacebookManager::PA_YES, false, true, 0, "_root.setState(3, \"error\")"},
        {IFacebookManager::PA_OFFLINE, true, true, 0, "_root.setState(3, \"error\")"},
        {IFacebookManager::PA_TOO_SOON, true, true, 0, "_root.setState(2, \"toosoon\")"},
        {IFacebookManager::PA_NO_PERMISSIONS, true, true, 0, "_root.setState(3, \"noperms\")"},
        {IFacebookManager::PA_YES, true, false, 0, "_root.setState(2, \"build\")"},
        {IFacebookManager::PA_YES, true, true, 4, "_root.setState(2, \"offline\")"},
        {IFacebookManager::PA_YES, true, true, 1, "_root.setState(3, \"error\")"},
        {IFacebookManager::PA_YES, true, true, 9, "_root.setState(3, \"\")"},
    };
    for (const Row& row : rows) {
        doubles_->network.allowed = row.allowed;
        doubles_->presence.signedIn = row.signedIn;
        doubles_->network.build = row.build;
        doubles_->network.result = row.result;
        // A new dialog for each row. The network is kept, because every row fails and so leaves
        // its one story for the next.
        Dialog();
        Open();
        Call(*dialog_, "Publish");
        EXPECT_EQ((std::vector<std::string>{row.shown}), UntilPublished()) << row.shown;
        // A failed post keeps the story.
        EXPECT_EQ(1, doubles_->network.GetStoryCount());
    }
}

// A task out of time counts as failed, and once the dialog has said so the task posts nothing.
TEST_F(FacebookTest, ATaskOutOfTimeIsAnErrorAndPostsNothingAfterwards) {
    PublishHeld();
    // Makes sure the task has started and is inside BuildAttachment, so the test covers a running
    // task and not one still waiting in the queue.
    doubles_->network.gate.WaitForArrivals(1);
    // 60 steps of one second still count as in time; the next step, at 61 seconds in all, ends the
    // wait with an error.
    EXPECT_EQ((std::vector<std::string>{}), Frames(60, 1.0f));
    EXPECT_TRUE(dialog_->IsPublishing());
    EXPECT_EQ((std::vector<std::string>{"_root.setState(3, \"error\")"}), Frames(1, 1.0f));
    EXPECT_FALSE(dialog_->IsPublishing());
    // Opened only after the dialog has given up, so the task carries on with nobody waiting for
    // it.
    doubles_->network.gate.Open();
    // Without this wait the empty list below could merely mean that the task had not got that far
    // yet.
    DrainQueue();
    EXPECT_EQ((std::vector<std::string>{}), doubles_->network.Published());
    EXPECT_EQ(0, Posted()->Get());
    EXPECT_EQ(1, doubles_->network.GetStoryCount());
}

TEST_F(FacebookTest, AnUnknownAgeAsksForASignIn) {
    UseDoubles();
    struct Row {
        IRichPresence::SignInPromptStatus status;
        std::vector<std::string> shown;
        bool rendered;
    };
    // The row with the prompt still open must stay last: the code after the loop goes on with its
    // dialog.
    const Row rows[] = {
        {IRichPresence::SIPS_FAILED, {"_root.setState(3, \"net\")"}, true},
        {IRichPresence::SIPS_PROMPT_OPEN, {}, false},
    };
    for (const Row& row : rows) {
        doubles_->presence.age = -1;
        doubles_->presence.prompts = 0;
        // Reset before the dialog is made, since the row before may have left a failed status,
        // which would end the waiting at once.
        doubles_->presence.status = IRichPresence::SIPS_PROMPT_OPEN;
        Dialog();
        // The last of these frames does the age check, finds -1 and asks for the sign-in.
        Frames(FacebookDialog::kHiddenFrames + 1);
        EXPECT_EQ(1, doubles_->presence.prompts);
        EXPECT_EQ((std::vector<std::string>{}), Frames(2)) << "while the prompt is open";
        doubles_->presence.status = row.status;
        EXPECT_EQ(row.shown, Frames(1));
        // While the prompt is open the dialog stays out of sight; a failed sign-in brings it up
        // with the network error.
        EXPECT_EQ(row.rendered, dialog_->renderThisFrame);
        // Still one: the dialog waits on the prompt it opened and does not ask again each frame.
        EXPECT_EQ(1, doubles_->presence.prompts);
    }
    // Signed in: the age is asked again in the same frame.
    doubles_->presence.status = IRichPresence::SIPS_SIGNED_IN;
    doubles_->presence.age = 11;
    // Age 11 gives the refusal at once, which shows that the old -1 was not kept.
    EXPECT_EQ((std::vector<std::string>{"_root.setState(3, \"tooyoung\")"}), Frames(1));
}

TEST_F(FacebookTest, TheKeyboardsTextBecomesThePersonalMessage) {
    UseDoubles();
    Dialog();
    Open();
    // No keyboard, then a busy one: nothing happens.
    Call(*dialog_, "ShowKeyboard");
    social_->devices.keyboard = &doubles_->keyboard;
    doubles_->keyboard.busy = true;
    Call(*dialog_, "ShowKeyboard");
    EXPECT_EQ(0, doubles_->keyboard.opens);
    // 3 is the normal input. It changes to 2 only when a keyboard has really opened.
    EXPECT_EQ(3u, dialog_->GetInputFlags());
    // One that does not open leaves the input as it was.
    doubles_->keyboard.busy = false;
    doubles_->keyboard.opensNow = false;
    Call(*dialog_, "ShowKeyboard");
    // The keyboard was asked this time and refused, unlike the busy one, which was not asked at
    // all.
    EXPECT_EQ(1, doubles_->keyboard.opens);
    EXPECT_EQ(3u, dialog_->GetInputFlags());
    doubles_->keyboard.opensNow = true;
    Call(*dialog_, "ShowKeyboard");
    EXPECT_EQ(2, doubles_->keyboard.opens);
    // The dialog is its own callback, so the test can answer through the keyboard double.
    EXPECT_EQ(dialog_.get(), doubles_->keyboard.callback);
    EXPECT_EQ("Say something", doubles_->keyboard.title);
    EXPECT_EQ("", doubles_->keyboard.startText);
    EXPECT_EQ(140u, doubles_->keyboard.maxLength);
    EXPECT_EQ(2u, dialog_->GetInputFlags());
    // Stands for the player confirming the text: input returns to 3 and the movie is told the
    // message.
    doubles_->keyboard.callback->OnKeyboardDisplayClose("hello");
    EXPECT_EQ(3u, dialog_->GetInputFlags());
    EXPECT_EQ((std::vector<std::string>{"_root.setUserMessage(\"hello\")"}), Invoked(*dialog_));
    Call(*dialog_, "ShowKeyboard");
    // An abort also gives the input back but leaves the message alone, so "hello" is still what
    // gets published below.
    doubles_->keyboard.callback->OnKeyboardDisplayAbort();
    EXPECT_EQ(3u, dialog_->GetInputFlags());
    Call(*dialog_, "Publish");
    UntilPublished();
    EXPECT_EQ((std::vector<std::string>{"hello"}), doubles_->network.Published());
}

}  // namespace
