// The movie controller without a window: a host that records what the window
// would show, a real player playing silently (ten frames a second), and the
// playback's events run when the test says, as the window's thread would.
#include "MovieController.h"
#include "ShellFixture.h"
#include "ShellState.h"
#include "StudyMovie.h"
#include "engine/Player.h"

#include <condition_variable>
#include <mutex>

namespace orvane::shelltest {
namespace {

using namespace std::chrono_literals;

// RecordingHost implements ControllerHost by recording each call in public fields that the tests
// read and reset. Only the posted steps are guarded by the mutex, because Post may be reached from
// a thread other than the one that waits in RunPosted.
class RecordingHost final : public ControllerHost {
  public:
    // Every title is appended, so Title() gives the latest one and titles.size() tells whether a
    // call set a title at all.
    void SetTitle(const std::string& text) override { titles.push_back(text); }
    // Only counts the request. The open happens when a test calls OpenMovie itself, as the
    // window's event loop would.
    void PostOpenMovie() override { ++opensPosted; }
    // Queues the step instead of running it, so a playback event takes effect only when the test
    // calls RunPosted.
    void Post(std::function<void()> step) override {
        {
            std::lock_guard lock(lock_);
            posted_.push_back(std::move(step));
        }
        // Notifying after the lock is released lets the woken waiter take the lock at once.
        cv_.notify_all();
    }
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                     const std::string& details) override {
        boxes.push_back({text, caption, icon, details});
    }
    // Keeps the exit code instead of exiting, so an empty optional means the program was never
    // ended.
    void EndProgram(int exitCode) override { ended = exitCode; }
    // Tests set pictureShown themselves, as PlayToTheEnd does once the last frame would stay on
    // screen.
    bool PictureShown() const override { return pictureShown; }
    void MovieOpening(const TVMD&, const std::string& path) override { opening.push_back(path); }

    // Waits until `count` steps have been posted, then runs them all.
    bool RunPosted(std::size_t count = 1) {
        std::vector<std::function<void()>> steps;
        {
            std::unique_lock lock(lock_);
            // The predicate form covers spurious wakeups and steps posted before the wait began.
            if (!cv_.wait_for(lock, 10s, [&] { return posted_.size() >= count; }))
                return false;
            // Swapping leaves posted_ empty, so a later RunPosted waits only for steps posted
            // after this one.
            steps.swap(posted_);
        }
        for (auto& step : steps)
            step();
        return true;
    }
    // An empty string stands for no title set since the host was built or forgotten.
    std::string Title() const { return titles.empty() ? std::string() : titles.back(); }
    // Clears what a case checks, but leaves pictureShown and opening as they were.
    void Forget() {
        titles.clear();
        opensPosted = 0;
        boxes.clear();
        ended.reset();
    }

    std::vector<std::string> titles;
    int opensPosted = 0;
    std::vector<RecordedBox> boxes;
    std::optional<int> ended;
    bool pictureShown = false;
    std::vector<std::string> opening;

  private:
    std::mutex lock_;
    std::condition_variable cv_;
    std::vector<std::function<void()>> posted_;
};

// The fixture drives MovieController with the player from ShellTest and a RecordingHost.
// controller_ is declared after host_, so the host exists when the controller is built from it and
// outlives it on destruction.
class ControllerTest : public ShellTest {
  protected:
    void TearDown() override {
        // Ends playback before the base fixture tears down its own state.
        controller_.EndPlayback();
        ShellTest::TearDown();
    }
    // Opens `path` as File/Open does and lets the posted open happen.
    void Open(const std::string& path) {
        // OpenChosen only posts the open, counted in opensPosted. OpenMovie then carries it out.
        controller_.OpenChosen(path);
        controller_.OpenMovie();
    }
    // Plays to the end, the end's event handled.
    void PlayToTheEnd() {
        // A failed ASSERT here returns only from this helper, so the calling test goes on after
        // the failure is recorded.
        ASSERT_TRUE(player.WaitForPlayThreadEnd(10s));
        // Runs the end event that the finished playback posted.
        ASSERT_TRUE(host_.RunPosted());
        host_.pictureShown = true; // the last frame stays on screen
    }
    bool WaitForFrame(std::int32_t frame) {
        // Passes only if ShownFrame equals frame while WaitFor is checking, so callers wait for
        // frames in the order they play.
        return WaitFor([&] { return player.ShownFrame.load() == frame; });
    }

    RecordingHost host_;
    MovieController controller_{player, host_};
};

// A four-frame movie ends on frame index 3. AfterEnd reports that index, with a total of 4, only
// once the end has been handled.
TEST_F(ControllerTest, OpenPlaysTheMovieAndItsEndSaysStopped) {
    const std::string path = WriteMovie("intro.vmd", {.frames = 4});
    controller_.OpenFromCommandLine(path);
    EXPECT_EQ(host_.opensPosted, 1);
    // OpenFromCommandLine only posts the open, so no play thread runs until OpenMovie.
    EXPECT_FALSE(player.PlayThreadRunning()) << "the open waits for the window's event loop";
    controller_.OpenMovie();
    EXPECT_EQ(host_.Title(), "intro.vmd [Playing]");
    EXPECT_EQ(host_.opening, std::vector<std::string>{path});
    EXPECT_EQ(controller_.LastFrameCount(), 4);
    EXPECT_DOUBLE_EQ(controller_.LastFrameRate(), 10.0);
    EXPECT_FALSE(controller_.AfterEnd()) << "no frame shown yet";

    PlayToTheEnd();
    EXPECT_EQ(host_.Title(), "intro.vmd [Stopped]");
    // At the end the player holds no movie, so any way of going on must open the file again or
    // keep the paused position.
    EXPECT_EQ(player.CurrentMovie(), nullptr);
    EXPECT_TRUE(host_.boxes.empty());
    const auto after = controller_.AfterEnd();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->frame, 3);
    EXPECT_EQ(after->total, 4);
}

// Each case plays the six-frame movie to its end and then leaves the end another way. GoTo stays
// stopped and paused at frame 2, and Play then goes on with no new open. NewMode and Play post a
// fresh open. Every case must reach frame 5, the last one.
TEST_F(ControllerTest, AfterTheEndEveryWayBackOpensTheMovieAgain) {
    const std::string path = WriteMovie("again.vmd", {.frames = 6});
    enum class Way { GoTo, NewMode, Play };
    const struct {
        Way way;
        std::int32_t frame; // where it stands, paused (-1: plays from the start)
    } cases[] = {{Way::GoTo, 2}, {Way::NewMode, 5}, {Way::Play, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.way));
        Open(path);
        PlayToTheEnd();
        // Resets the count so each case sees only the opens its own way posts.
        host_.opensPosted = 0;
        switch (c.way) {
        case Way::GoTo:
            controller_.GoToFrame(c.frame);
            break;
        case Way::NewMode:
            // The last frame shown again in another mode: the end shown again.
            controller_.ShowAgainInNewMode();
            ASSERT_TRUE(WaitForFrame(c.frame));
            EXPECT_TRUE(player.Paused.load());
            // Play then starts the movie again rather than going on past its end.
            controller_.Play();
            EXPECT_EQ(host_.opensPosted, 1);
            controller_.OpenMovie();
            break;
        case Way::Play:
            controller_.Play();
            EXPECT_EQ(host_.opensPosted, 1);
            controller_.OpenMovie();
            break;
        }
        if (c.way == Way::GoTo) {
            EXPECT_EQ(host_.Title(), "again.vmd [Stopped]");
            EXPECT_TRUE(player.Paused.load());
            ASSERT_TRUE(WaitForFrame(c.frame));
            EXPECT_EQ(controller_.FrameOnScreen(), c.frame);
            // Play goes on from there.
            controller_.Play();
            EXPECT_EQ(host_.Title(), "again.vmd [Playing]");
            EXPECT_EQ(host_.opensPosted, 0);
        } else {
            EXPECT_EQ(host_.Title(), "again.vmd [Playing]");
        }
        EXPECT_FALSE(player.Paused.load());
        ASSERT_TRUE(WaitFor([&] { return player.ShownFrame.load() == 5; }));
        // Ends this case's playback so the next case's Open starts afresh.
        controller_.EndPlayback();
    }
}

// Stop pauses and sets the Stopped title. A second Stop sets no title at all. PlayOrStop toggles
// between playing and paused on the loaded movie without posting another open.
TEST_F(ControllerTest, StopAndPlayPauseAndResumeOnce) {
    Open(WriteMovie("pause.vmd", {.frames = 100}));
    controller_.Stop();
    EXPECT_TRUE(player.Paused.load());
    EXPECT_EQ(host_.Title(), "pause.vmd [Stopped]");
    const std::size_t titles = host_.titles.size();
    controller_.Stop(); // already stopped: nothing changes
    EXPECT_EQ(host_.titles.size(), titles);
    controller_.PlayOrStop();
    EXPECT_FALSE(player.Paused.load());
    EXPECT_EQ(host_.Title(), "pause.vmd [Playing]");
    EXPECT_EQ(host_.opensPosted, 1) << "only the command line's open was posted";
    controller_.PlayOrStop();
    EXPECT_TRUE(player.Paused.load());
}

// The first StepLoop marks the shown frame as one end but gives the player no loop yet (to is -1).
// The second marks the other end and orders the pair, so 40 then 20 also gives 20 to 40. The third
// clears both.
TEST_F(ControllerTest, TheLoopSetsItsEndsInEitherOrderAndClears) {
    const std::string path = WriteMovie("loop.vmd", {.frames = 100});
    const struct {
        std::int32_t a, b;
        LoopRange loop;
        const char* note;
    } cases[] = {{20, 40, {20, 40}, "Loop 20 - 40"}, {40, 20, {20, 40}, "Loop 20 - 40"}};
    Open(path);
    controller_.Stop();
    // The same open movie serves both cases, since the third StepLoop leaves no loop behind.
    for (const auto& c : cases) {
        controller_.GoToFrame(c.a);
        ASSERT_TRUE(WaitForFrame(c.a));
        EXPECT_EQ(controller_.StepLoop(), "Loop from frame " + std::to_string(c.a));
        EXPECT_EQ(controller_.Loop().from, c.a);
        EXPECT_EQ(controller_.Loop().to, -1);
        EXPECT_EQ(player.CurrentLoop().from, -1) << "no loop plays before its end is set";
        controller_.GoToFrame(c.b);
        ASSERT_TRUE(WaitForFrame(c.b));
        EXPECT_EQ(controller_.StepLoop(), c.note);
        for (const LoopRange& held : {controller_.Loop(), player.CurrentLoop()}) {
            EXPECT_EQ(held.from, c.loop.from);
            EXPECT_EQ(held.to, c.loop.to);
        }
        EXPECT_EQ(controller_.StepLoop(), "Loop off");
        EXPECT_EQ(controller_.Loop().from, -1);
        EXPECT_EQ(player.CurrentLoop().from, -1);
    }
}

// With a loop from 3 to 5 in a 30-frame movie, playing shows 4 and 5 and then wraps back to 3.
// Waiting for 4, 5, 3, 5 in turn therefore sees at least one wrap.
TEST_F(ControllerTest, TheLoopWrapsAndStaysForTheSameMovieOnly) {
    const std::string path = WriteMovie("wrap.vmd", {.frames = 30});
    Open(path);
    controller_.Stop();
    controller_.GoToFrame(3);
    ASSERT_TRUE(WaitForFrame(3));
    controller_.StepLoop();
    controller_.GoToFrame(5);
    ASSERT_TRUE(WaitForFrame(5));
    controller_.StepLoop();
    controller_.Play();
    // From B back to A, never past B.
    ASSERT_TRUE(WaitForFrame(4));
    ASSERT_TRUE(WaitForFrame(5));
    ASSERT_TRUE(WaitForFrame(3));
    ASSERT_TRUE(WaitForFrame(5));
    EXPECT_LE(player.ShownFrame.load(), 5);

    // Opened again, the same movie keeps its loop; another movie clears it.
    Open(path);
    EXPECT_EQ(controller_.Loop().from, 3);
    EXPECT_EQ(player.CurrentLoop().to, 5);
    Open(WriteMovie("other.vmd", {.frames = 30}));
    EXPECT_EQ(controller_.Loop().from, -1);
    EXPECT_EQ(player.CurrentLoop().from, -1);
}

// Each bad file is tried three ways. Checked posts no open and leaves the good movie playing with
// its title untouched. Chosen and CommandLine stop the good movie and bring back kProgramTitle.
// The only case that ends the program, with exit code 1 and a different text, is the four-byte
// file opened from the command line.
TEST_F(ControllerTest, AFileThatCannotOpenIsRefusedAndEndsTheProgramOnlyFromTheCommandLine) {
    const std::string good = WriteMovie("good.vmd", {.frames = 100});
    const std::string words = WriteBytes("words.vmd", {'h', 'e', 'l', 'l', 'o'});
    const std::string cut = WriteBytes("cut.vmd", {0x2E, 0x03, 0x00, 0x00});
    enum class Way { CommandLine, Chosen, Checked };
    const struct {
        Way way;
        std::string path;
        const char* text;  // the box's text (its start)
        bool keepsPlaying; // the movie shown before plays on
        std::optional<int> exitCode;
    } cases[] = {
        {Way::Chosen, words, "Invalid VMD file", false, {}},
        {Way::Chosen, cut, "Invalid VMD file", false, {}},
        {Way::Checked, words, "Invalid VMD file", true, {}},
        {Way::Checked, cut, "Invalid VMD file", true, {}},
        {Way::CommandLine, words, "Invalid VMD file", false, {}},
        {Way::CommandLine, cut, "Can not read the movie file ", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(NamePart(c.path) + " way " + std::to_string(static_cast<int>(c.way)));
        // Each case starts from the good movie playing, and the host forgets that open so only
        // this case's records are checked.
        Open(good);
        host_.Forget();
        switch (c.way) {
        case Way::CommandLine:
            controller_.OpenFromCommandLine(c.path);
            controller_.OpenMovie();
            break;
        case Way::Chosen:
            Open(c.path);
            break;
        case Way::Checked:
            controller_.OpenChecked(c.path);
            EXPECT_EQ(host_.opensPosted, 0);
            break;
        }
        ASSERT_EQ(host_.boxes.size(), 1u);
        // rfind with position 0 returns 0 only when the box's text starts with c.text.
        EXPECT_EQ(host_.boxes[0].text.rfind(c.text, 0), 0u) << host_.boxes[0].text;
        EXPECT_EQ(host_.boxes[0].caption, "Error");
        EXPECT_EQ(host_.boxes[0].icon, MessageIcon::Error);
        // The path may be in the text or in the details, so both are searched together.
        EXPECT_NE((host_.boxes[0].text + host_.boxes[0].details).find(c.path), std::string::npos);
        EXPECT_EQ(host_.ended, c.exitCode);
        EXPECT_EQ(player.PlayThreadRunning(), c.keepsPlaying);
        if (c.keepsPlaying) {
            EXPECT_TRUE(host_.titles.empty());
            EXPECT_EQ(controller_.MovieFileName(), good);
        } else if (!c.exitCode) {
            EXPECT_EQ(host_.Title(), kProgramTitle);
        }
        controller_.EndPlayback();
    }
}

TEST_F(ControllerTest, AReadErrorSaysWhichFrameAndALateEventChangesNoTitle) {
    // Cut off after the first frame (which holds the sound of the whole
    // ring): frame 1's sound cannot be read whole.
    testing::Bytes bytes = testing::BuildStudyMovie({.frames = 6});
    // Keeping half of the six frames' bytes makes the file end inside frame 1's data, which the
    // box then names.
    bytes.resize(bytes.size() / 2);
    const std::string cut = WriteBytes("cut.vmd", bytes);
    Open(cut);
    PlayToTheEnd();
    EXPECT_EQ(host_.Title(), "cut.vmd [Stopped]");
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].caption, "Error");
    EXPECT_EQ(host_.boxes[0].icon, MessageIcon::Error);
    EXPECT_EQ(host_.boxes[0].text, "Could not read frame 1 of \"cut.vmd\": the file ends before "
                                   "frame 1's data.\nPlayback stopped.");

    // A playback's end that reaches the window only after the next movie
    // opened leaves that movie's title alone.
    const std::string next = WriteMovie("next.vmd", {.frames = 100});
    // The one-frame movie ends at once, and its end event stays queued in the host, not yet run.
    Open(WriteMovie("short.vmd", {.frames = 1}));
    ASSERT_TRUE(player.WaitForPlayThreadEnd(10s));
    Open(next);
    // Runs the stale end event only after next.vmd has opened, so the title must stay next.vmd's.
    ASSERT_TRUE(host_.RunPosted());
    EXPECT_EQ(host_.Title(), "next.vmd [Playing]");
}

} // namespace
} // namespace orvane::shelltest
