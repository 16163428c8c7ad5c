/*
 * Exercises the progress window without real waiting: a fixture shows it over an owner, replaces
 * its clock by a counter and sends the timer message by hand. A typical test picks an operation,
 * which starts a new run, then steps the clock, calls setters and ticks before it reads the
 * labels. Other tests cover cancelling through fake engine objects, setters called from a worker
 * thread, the stored details state and the way the window and its owner move together. Order
 * matters in most of them, since SetOperation clears the percentage and restarts the elapsed time.
 */
#include "DialogsTestSupport.h"

#include "controls/CSkinProgress.h"
#include "core/CSettingsStore.h"
#include "dialogs/CDialogProgress.h"
#include "platform/ui/MessageLoop.h"

#include "common/FakeEngineBase.h"
#include "common/Wait.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>

#include <QPoint>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

using namespace dialogs::test;
using platform::ui::Dialog;
using platform::ui::ModalScript;

namespace {

// Control numbers for GetDlgItem, GetLabelText and click. They must match the controls of the
// window created from number 169; a number without a control makes Fixture::visible return false.
constexpr int kCancel = 203;
constexpr int kStatus = 1031;
constexpr int kPercent = 1374;
constexpr int kElapsed = 1300;
constexpr int kRemaining = 1299;
constexpr int kTaskLine = 1287;
constexpr int kInputCaption = 1068;
constexpr int kInputName = 1284;
constexpr int kInputBar = 1030;
constexpr int kOutputCaption = 1285;
constexpr int kOutputBar = 1270;
constexpr int kDetails = 1286;
constexpr int kBatchCaption = 1325;
constexpr int kBatchTitle = 1324;
// The stored value is 1 for the compact window and 0 for the one with details. Fixture writes it
// before each window is shown.
const QString kMinimized = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\Progress\\Minimized");

// An engine whose Stop succeeds or fails as told, counting the calls.
class FakeEngine : public clipwright::test::FakeEngineBase
{
public:
    // Can be changed between two calls, so one engine can first refuse to stop and then agree.
    HRESULT stopResult = S_OK;
    HRESULT Start() override { return S_OK; }
    HRESULT Stop() override
    {
        ++stops;
        return stopResult;
    }
};

// Reference counted, so the tests create it with new and drop it with Release instead of delete.
class FakeIndexer : public platform::RefCounted<IWMIndexer>
{
public:
    int cancels = 0;
    HRESULT QueryInterface(const IID &, void **) override { return E_NOINTERFACE; }
    HRESULT Cancel() override
    {
        ++cancels;
        return S_OK;
    }
};

struct CodeRecorder : HelperClasses::CObserver
{
    std::vector<int> codes;
    void HandleEvent(const HelperClasses::ObserverEvent *event) override { codes.push_back(event->code); }
};

// A progress window shown modeless over an owner, with a clock the test steps.
struct Fixture
{
    // The member order matters: dialog takes the address of owner and its clock callback reads
    // clock. Both are built before dialog and destroyed after it.
    QWidget owner;
    std::uint32_t clock = 1000;
    CDialogProgress dialog{&owner};

    explicit Fixture(int minimized = 1)
    {
        EXPECT_TRUE(globalSettingsStore().Open());
        // Written before ShowWindow, because the window picks up the stored state when it is
        // shown. A value left by an earlier test would otherwise decide the layout.
        EXPECT_TRUE(globalSettingsStore().SetDWORD(kMinimized, static_cast<std::uint32_t>(minimized)));
        owner.resize(900, 700);
        owner.move(50, 50);
        owner.show();
        // Installed before the window is created, so the times do not mix real clock readings with
        // the stepped ones.
        dialog.SetClock([this] { return clock; });
        EXPECT_TRUE(dialog.Create(169, &owner));
        dialog.ShowWindow(true);
    }
    // Delivers the timer message directly, so the labels are refreshed at a moment the test
    // chooses.
    void tick() { dialog.SendMessage(WM_TIMER, 1, 0); }
    QString text(int id) const { return dialog.GetLabelText(id); }
    bool visible(int id) const
    {
        QWidget *w = dialog.GetDlgItem(id);
        // Asks about visibility relative to the window, so the answer does not depend on whether
        // the window itself is on screen. A missing control counts as hidden.
        return w && w->isVisibleTo(dialog.GetWidget());
    }
};

} // namespace

// The heights add up from parts: 174 for the bare window, 65 for an input or output section and 25
// for the task line. Operation 4 with details gives 174 + 65 + 65 + 25 = 329. Operation 17 has no
// input bar but still takes the full 65. Without details, or for an operation without sections
// such as 3 or the unknown 99, the height stays 174.
TEST(Progress, OperationsLayoutTextsAndFinishedRule)
{
    struct Row
    {
        int operation;
        bool details;
        int height;
        bool task, input, inputBar, output;
        const char *status;
    } rows[] = {
        {3, true, 174, false, false, false, false, "Now splitting the sequence..."},
        {4, false, 174, false, false, false, false, "Now splitting the sequence..."},
        {4, true, 329, true, true, true, true, "Now splitting the sequence..."},
        {6, true, 239, false, true, true, false, "Joining files progress..."},
        {13, true, 304, false, true, true, true, "Now splitting into fragments..."},
        {14, true, 239, false, false, false, true, "Now splitting into fragments..."},
        {17, true, 239, false, true, false, false, "Now analyzing the source file..."},
        {99, true, 174, false, false, false, false, "Now splitting the sequence..."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.operation);
        // The stored value means minimized, so a row with details passes 0.
        Fixture f(row.details ? 0 : 1);
        f.dialog.SetOperation(row.operation);
        f.tick();
        EXPECT_EQ(f.dialog.GetWidget()->height(), row.height);
        EXPECT_EQ(f.dialog.GetWidget()->width(), 463);
        EXPECT_EQ(f.visible(kTaskLine), row.task);
        EXPECT_EQ(f.visible(kInputCaption), row.input);
        EXPECT_EQ(f.visible(kInputName), row.input);
        EXPECT_EQ(f.visible(kInputBar), row.inputBar);
        EXPECT_EQ(f.visible(kOutputCaption), row.output);
        EXPECT_EQ(f.visible(kOutputBar), row.output);
        EXPECT_EQ(f.text(kStatus), QString::fromLatin1(row.status));
        // The 2-pixel frame runs unbroken down both sides below the status band, past the bar's row.
        const QImage shot = f.dialog.GetWidget()->grab().toImage();
        // Counts wrong pixels instead of checking each one, so a broken frame gives one failure
        // rather than hundreds.
        int broken = 0;
        for (int y = 72; y < shot.height() - 3; ++y)
            for (const int x : {1, 2, shot.width() - 3, shot.width() - 2})
                broken += shot.pixel(x, y) == qRgb(128, 128, 128) ? 0 : 1;
        EXPECT_EQ(broken, 0);
    }

    struct Finished
    {
        int operation;
        // Indices count from zero, so with a count of 3 the last one is 2.
        int last; // index that finishes the run
    } finished[] = {{4, 2}, {9, 2}, {13, 2}, {14, 2}};
    for (const Finished &row : finished) {
        SCOPED_TRACE(row.operation);
        Fixture f;
        f.dialog.SetOperation(row.operation);
        f.dialog.SetTaskCount(3);
        f.dialog.SetInputCount(3);
        f.dialog.SetOutputCount(3);
        // With three of everything and nothing advanced yet, the run must not count as finished.
        // Without this check a rule that is true from the start would pass.
        EXPECT_FALSE(f.dialog.IsRunFinished());
        f.dialog.SetCurrentTask(row.last);
        f.dialog.SetCurrentInput(row.last);
        f.dialog.SetCurrentOutput(row.last);
        EXPECT_TRUE(f.dialog.IsRunFinished());
    }
    Fixture f;
    // Operation 3 counts as finished straight away, with no counts or indices set.
    f.dialog.SetOperation(3);
    EXPECT_TRUE(f.dialog.IsRunFinished());
}

TEST(Progress, SettersKeepTheirRules)
{
    Fixture f(0);
    f.dialog.SetOperation(4);
    f.dialog.SetPercent(60);
    // A lower percentage within a run is ignored, so 40 after 60 leaves 60.
    f.dialog.SetPercent(40);
    EXPECT_EQ(f.dialog.GetPercent(), 60);
    // Choosing an operation starts a new run even when the number is the same, which is the way to
    // bring the percentage back to 0.
    f.dialog.SetOperation(4);
    EXPECT_EQ(f.dialog.GetPercent(), 0);

    f.dialog.SetInputPercent(30);
    // -1 means the next input: two such calls lead from 0 to 2, and each clears the input
    // percentage. Naming the input that is already current, as with 2 below, changes nothing and
    // keeps the 30.
    f.dialog.SetCurrentInput(-1);
    EXPECT_EQ(f.dialog.GetInputPercent(), 0);
    f.dialog.SetInputPercent(30);
    f.dialog.SetCurrentInput(-1);
    EXPECT_EQ(f.dialog.GetCurrentInput(), 2);
    EXPECT_EQ(f.dialog.GetInputPercent(), 0);
    f.dialog.SetInputPercent(30);
    f.dialog.SetCurrentInput(2);
    EXPECT_EQ(f.dialog.GetInputPercent(), 30);

    // A count of -1 stands for an unknown number of inputs, so the caption drops its "3/5" part.
    f.dialog.SetInputCount(-1);
    f.dialog.SetTaskCount(4);
    f.dialog.SetCurrentTask(1);
    f.tick();
    EXPECT_EQ(f.text(kInputCaption), QStringLiteral("Processing input file:"));
    // The label counts from one: current task 1 of 4 reads as 2/4, and current input 2 of 5 as 3/5
    // below.
    EXPECT_EQ(f.text(kTaskLine), QStringLiteral("Processing task: 2/4"));
    f.dialog.SetInputCount(5);
    f.dialog.SetInputFileName(QStringLiteral("clip.mp4"));
    EXPECT_EQ(f.text(kInputCaption), QStringLiteral("Processing input file 3/5:"));
    EXPECT_EQ(f.text(kInputName), QStringLiteral("clip.mp4"));
    EXPECT_TRUE(f.dialog.GetProgressSummary().startsWith(
        QStringLiteral("Progress information:\n\nTotal progress: 0%\nProcessing task: 2/4\n")));
}

TEST(Progress, TimesAndTheHoldRule)
{
    Fixture f;
    f.dialog.SetOperation(3);
    // Five seconds at 0 % give no rate to calculate with, so the time left shows dashes.
    f.clock += 5000;
    f.tick();
    EXPECT_EQ(f.text(kRemaining), QStringLiteral(" / --:--"));
    // Restarts the elapsed time, which is why the label reads 01:00 below and not 01:05. Half the
    // work in 60 seconds leaves another 60.
    f.dialog.SetOperation(3);
    f.clock += 60000;
    f.dialog.SetPercent(50);
    f.tick();
    EXPECT_EQ(f.text(kElapsed), QStringLiteral("01:00"));
    EXPECT_EQ(f.text(kRemaining), QStringLiteral(" / 01:00"));
    EXPECT_EQ(f.text(kPercent), QStringLiteral("50%"));
    // Within the same second nothing changes.
    f.clock += 500;
    // An estimate from these numbers would be about 20 seconds, so an early refresh would be
    // noticed.
    f.dialog.SetPercent(75);
    f.tick();
    EXPECT_EQ(f.text(kRemaining), QStringLiteral(" / 01:00"));

    f.dialog.SetOperation(3);
    f.clock += 10000;
    f.dialog.SetPercent(50);
    f.tick();
    EXPECT_EQ(f.text(kRemaining), QStringLiteral(" / 00:10"));
    // Rising estimates are held back while the held one has time left to promise; meanwhile the
    // time left counts down what remains of the held one.
    for (int rise = 1; rise <= 9; ++rise) {
        SCOPED_TRACE(rise);
        f.clock += 1000;
        f.tick();
        EXPECT_EQ(f.text(kRemaining), QStringLiteral(" / 00:%1").arg(10 - rise, 2, 10, QLatin1Char('0')));
    }
    // The tenth tick uses up the held estimate. The current one takes over: 20 seconds for half
    // the work leave 20 more.
    f.clock += 1000;
    f.tick();
    EXPECT_EQ(f.text(kRemaining), QStringLiteral(" / 00:20"));
    EXPECT_EQ(f.text(kElapsed), QStringLiteral("00:20"));
}

// Work that slows near its end: the time left follows the last seconds' rate, not the whole run's.
TEST(Progress, TimeLeftFollowsTheRecentRate)
{
    Fixture f;
    f.dialog.SetOperation(7);
    // The clock moves before the tick, since a tick within the same second would leave the label
    // as it was.
    const auto at = [&f](int percent) {
        f.clock += 1000;
        f.dialog.SetPercent(percent);
        f.tick();
        return f.text(kRemaining);
    };
    // At ten percent a second, 30 % leaves 70 % and so seven seconds.
    for (int percent = 10; percent <= 90; percent += 10)
        EXPECT_EQ(at(percent), QStringLiteral(" / 00:%1").arg((100 - percent) / 10, 2, 10, QLatin1Char('0')));
    // The rate drops to one percent a second. The labels are not checked while the fast seconds
    // still influence the estimate.
    for (int percent = 91; percent < 95; ++percent)
        (void)at(percent);
    // Five percent at the recent rate takes five seconds. Over the whole run, 95 % in 14 seconds,
    // it would come to 0.7 seconds.
    EXPECT_EQ(at(95), QStringLiteral(" / 00:05"));
    EXPECT_EQ(at(96), QStringLiteral(" / 00:04"));
}

// Near the end of a run the work's rate leaves less than a second: while work remains the time left
// never reads as none, also where the hold rule keeps an earlier estimate.
TEST(Progress, TimeLeftIsNeverNoneWhileWorkRemains)
{
    // The estimates are elapsed time times the remaining share over the finished share: 23 s * 4 /
    // 96 is 0.96 s. All three rows lie below a second, where cutting off the fraction would show
    // 00:00.
    const struct Row
    {
        const char *name;
        std::uint32_t elapsedMs;
        int percent;
    } rows[] = {
        {"96 % after 23 s (0.96 s left)", 23000, 96},
        {"99 % after 50 s (0.5 s left)", 50000, 99},
        {"99 % after 1 s (10 ms left)", 1000, 99},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.dialog.SetOperation(7);
        f.clock += row.elapsedMs;
        f.dialog.SetPercent(row.percent);
        f.tick();
        EXPECT_EQ(f.text(kRemaining), QStringLiteral(" / 00:01"));
        // A second later at the same percentage: still a second at the least.
        f.clock += 1000;
        // The one second shown before has now passed, so counting it down would reach zero; the
        // lower limit has to hold here as well.
        f.tick();
        EXPECT_EQ(f.text(kRemaining), QStringLiteral(" / 00:01"));
    }
}

TEST(Progress, CancelByOperation)
{
    {
        SCOPED_TRACE("notify only");
        // Operation 17 is cancelled by flags and notification alone. The engine is attached but
        // must not be stopped; the observer gets a single event with code 3, and the window hides.
        Fixture f;
        auto *engine = new FakeEngine;
        f.dialog.SetEditEngineControl(engine);
        CodeRecorder observer;
        f.dialog.Attach(&observer);
        f.dialog.SetOperation(17);
        click(f.dialog, kCancel);
        EXPECT_EQ(engine->stops.load(), 0);
        EXPECT_TRUE(f.dialog.IsCancelled());
        EXPECT_TRUE(f.dialog.IsStopped());
        EXPECT_FALSE(f.dialog.IsWindowVisible());
        EXPECT_EQ(observer.codes, std::vector<int>({3}));
        // The window gives up the engine before the test drops its own reference, and both happen
        // before the fixture is destroyed.
        f.dialog.ReleaseEditEngineControl();
        engine->Release();
    }
    {
        SCOPED_TRACE("indexer");
        Fixture f;
        auto *engine = new FakeEngine;
        auto *indexer = new FakeIndexer;
        // Both objects are attached, so the checks show which one operation 1 turns to: the
        // indexer is cancelled once, the engine is left alone and no event goes out.
        f.dialog.SetEditEngineControl(engine);
        f.dialog.SetWMIndexer(indexer);
        CodeRecorder observer;
        f.dialog.Attach(&observer);
        f.dialog.SetOperation(1);
        // Called directly instead of through a click, because the result code is part of what is
        // checked.
        EXPECT_EQ(f.dialog.OnButtonCancel(), S_OK);
        EXPECT_EQ(indexer->cancels, 1);
        EXPECT_EQ(engine->stops.load(), 0);
        EXPECT_TRUE(observer.codes.empty());
        EXPECT_FALSE(f.dialog.IsWindowVisible());
        f.dialog.ReleaseEditEngineControl();
        f.dialog.ReleaseWMIndexer();
        engine->Release();
        indexer->Release();
    }
    {
        SCOPED_TRACE("stop fails");
        Fixture f;
        auto *engine = new FakeEngine;
        // A refused stop must leave everything as it was: no cancelled or stopped flag, and the
        // window still visible so that Cancel can be tried again.
        engine->stopResult = E_FAIL;
        f.dialog.SetEditEngineControl(engine);
        f.dialog.SetOperation(4);
        // Three tasks with none completed keep the run unfinished by its counts, so the later true
        // from IsRunFinished comes from the successful cancel.
        f.dialog.SetTaskCount(3);
        EXPECT_EQ(f.dialog.OnButtonCancel(), E_FAIL);
        EXPECT_EQ(engine->stops.load(), 1);
        EXPECT_FALSE(f.dialog.IsCancelled());
        EXPECT_FALSE(f.dialog.IsStopped());
        EXPECT_FALSE(f.dialog.IsRunFinished());
        EXPECT_TRUE(f.dialog.IsWindowVisible());
        engine->stopResult = S_OK;
        EXPECT_EQ(f.dialog.OnButtonCancel(), S_OK);
        EXPECT_TRUE(f.dialog.IsRunFinished());
        f.dialog.ReleaseEditEngineControl();
        engine->Release();
    }
}

TEST(Progress, ModalRunEndsWithTheCancelCode)
{
    CDialogProgress dialog(5, nullptr);
    ModalScript script;
    script.answerDialog(169, [&](Dialog &) {
        EXPECT_EQ(dialog.GetOperation(), 5);
        dialog.OnButtonCancel();
        // The cancel call has already ended the window with 2, so this value must not come through
        // as the result.
        return -5;
    });
    EXPECT_EQ(dialog.DoModal(), 2);
}

TEST(Progress, KeysAndCloseDoNothingAndFinishOnlyOnce)
{
    Fixture f;
    f.dialog.SetOperation(3);
    QWidget *w = f.dialog.GetWidget();
    // Escape would usually close a dialog and Enter press its default button; here neither may end
    // a running operation.
    for (int k : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        key(w, k);
    QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    QApplication::sendEvent(w, &altF4);
    // close() asks the widget through a close event, which the window has to refuse to stay
    // visible.
    w->close();
    EXPECT_TRUE(f.dialog.IsWindowVisible());
    EXPECT_TRUE(f.dialog.IsRunning());

    f.clock += 3000;
    // Finish freezes the elapsed time. The second call comes at 8000 ms and must leave the 3000
    // alone.
    f.dialog.Finish(0);
    EXPECT_EQ(f.dialog.GetElapsedTime(), 3000u);
    f.clock += 5000;
    f.dialog.Finish(0);
    EXPECT_EQ(f.dialog.GetElapsedTime(), 3000u);
}

TEST(Progress, DetailsStateIsStored)
{
    Fixture f(1);
    f.dialog.SetOperation(4);
    EXPECT_TRUE(f.dialog.IsMinimized());
    EXPECT_EQ(platform::ui::Window::WidgetText(f.dialog.GetDlgItem(kDetails)), QStringLiteral("More details"));
    // The click has three effects checked below: the window grows to the detailed height, the
    // button text changes and the new state is written to the store.
    click(f.dialog, kDetails);
    EXPECT_FALSE(f.dialog.IsMinimized());
    EXPECT_EQ(f.dialog.GetWidget()->height(), 329);
    EXPECT_EQ(platform::ui::Window::WidgetText(f.dialog.GetDlgItem(kDetails)), QStringLiteral("Fewer details"));
    // 9 is neither of the two stored states, so a read that wrote nothing would be noticed.
    std::uint32_t stored = 9;
    ASSERT_TRUE(globalSettingsStore().GetDWORD(kMinimized, &stored));
    EXPECT_EQ(stored, 0u);

    // A second window reads the stored state when shown.
    QWidget owner;
    CDialogProgress other(&owner);
    ASSERT_TRUE(other.Create(169, &owner));
    // Reads the state when shown, so the details chosen in the first window appear here without a
    // click.
    other.ShowWindow(true);
    EXPECT_FALSE(other.IsMinimized());
    other.ShowWindow(false);
}

TEST(Progress, WorkerSettersDuringTicks)
{
    Fixture f(0);
    f.dialog.SetOperation(17);
    f.dialog.SetInputCount(200);
    std::atomic<bool> done{false};
    // The worker calls setters while the test thread keeps ticking the window, so both touch the
    // same state at once. Assertions stay on the test thread.
    std::thread worker([&] {
        for (int i = 0; i < 200 && !f.dialog.IsCancelled(); ++i) {
            // 200 advances from 0 end at 200, one past the last zero-based index, which is the
            // value expected at the end.
            f.dialog.SetCurrentInput(-1);
            f.dialog.SetPercent(i / 2);
            f.dialog.SetInputFileName(QStringLiteral("file %1.mp4").arg(i));
            f.dialog.SetOutputFileName(QStringLiteral("out %1.mp4").arg(i));
        }
        f.dialog.SetStopped(1);
        // Set after the last setter, so the waiting loop does not stop while the worker still has
        // calls to make.
        done = true;
    });
    EXPECT_TRUE(clipwright::test::waitFor(
        [&] {
            // Ticking inside the condition keeps the window refreshing for as long as the worker
            // runs.
            f.tick();
            return done.load();
        },
        clipwright::test::kWaitBound, "the worker's last setter"));
    worker.join();
    // The setters can leave posted messages behind after the thread has ended. The name label is
    // read only once these have been served, or it could still show an older file.
    EXPECT_TRUE(clipwright::test::waitFor([] { return platform::ui::MessageLoop::PendingPostCount() == 0; },
                                          clipwright::test::kWaitBound, "the posted messages served"));
    EXPECT_EQ(f.dialog.GetCurrentInput(), 200);
    EXPECT_EQ(f.text(kInputName), QStringLiteral("file 199.mp4"));
    EXPECT_TRUE(f.dialog.IsStopped());
}

TEST(Progress, MovingDragsTheOwnerUntilFinish)
{
    Fixture f;
    f.dialog.SetOperation(3);
    QWidget *w = f.dialog.GetWidget();
    const QPoint offset = w->frameGeometry().topLeft() - f.owner.frameGeometry().topLeft();
    // With a zero offset, an owner that simply had its corner lined up with the window's would
    // pass too.
    ASSERT_GE(offset.x(), 1);
    ASSERT_GE(offset.y(), 1);
    // Moved by the user, by a drag on the window or through the window manager (which tells the
    // window nothing but its new place): the owner follows, keeping the offset.
    const auto userMoves = [&](QPoint by) {
        w->move(w->pos() + by);
        QCoreApplication::processEvents();
    };
    userMoves(QPoint(30, 20));
    EXPECT_EQ(w->frameGeometry().topLeft() - f.owner.frameGeometry().topLeft(), offset);
    userMoves(QPoint(-50, 10));
    EXPECT_EQ(w->frameGeometry().topLeft() - f.owner.frameGeometry().topLeft(), offset);

    // Ends the link between the windows: the same kind of move that dragged the owner before must
    // now leave it in place.
    f.dialog.Finish(0);
    const QPoint ownerAfter = f.owner.pos();
    userMoves(QPoint(30, 20));
    EXPECT_EQ(f.owner.pos(), ownerAfter);
}

// The user moves either window while the program's requests for the owner are still on their way:
// whatever the window system reported meanwhile, the other window follows, and the distance between
// the two stays the one the user left before the last move.
TEST(Progress, EachWindowFollowsTheUsersLastMove)
{
    // The steps separate moving a window from serving the window system's reports. Only Serve
    // processes events within the sequence, so a row decides which moves are still unreported when
    // the next one comes.
    enum class Step {
        DragWindow,      // the user drags the progress window by `by`
        MoveOwner,       // the user moves the owner by `by`; the main view hears of it
        MoveOwnerUnseen, // the user moves the owner by `by`; the view hears of it only later
        MoveOwnerAgain,  // the user puts the owner where that unseen move took it
        MoveOwnerTo,     // the user puts the owner where the program's drag number `by.x()` asked it
        Serve,           // the window system's reports come in
    };
    struct Action
    {
        Step step;
        QPoint by;
    };
    const struct Row
    {
        const char *name;
        // In the third row the two drags record two owner positions, and the last action puts the
        // owner back on the first. A window that took this for a late report of its own request
        // would not follow.
        std::vector<Action> actions; // the last is a user's move, served afterwards
    } rows[] = {
        {"the owner moved while a request waits, then the progress window",
         {{Step::DragWindow, {30, 20}}, {Step::MoveOwner, {15, 10}}, {Step::Serve, {}}, {Step::DragWindow, {-40, 25}}}},
        {"the owner's earlier place reported while a request waits, the owner put there again, then the progress "
         "window",
         {{Step::DragWindow, {30, 20}},
          {Step::Serve, {}},
          {Step::MoveOwnerUnseen, {15, 10}},
          {Step::DragWindow, {-40, 25}},
          {Step::Serve, {}},
          {Step::MoveOwnerAgain, {}},
          {Step::Serve, {}},
          {Step::DragWindow, {20, -30}}}},
        {"the owner dragged back onto a place the program asked for it earlier",
         {{Step::DragWindow, {30, 20}},
          {Step::Serve, {}},
          {Step::DragWindow, {-40, 25}},
          {Step::Serve, {}},
          {Step::MoveOwnerTo, {0, 0}}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        // Small enough to move on the screen in every direction.
        f.owner.setGeometry(60, 60, 640, 400);
        f.dialog.SetOperation(3);
        QCoreApplication::processEvents();
        QWidget *w = f.dialog.GetWidget();
        const auto distance = [&] { return w->frameGeometry().topLeft() - f.owner.frameGeometry().topLeft(); };
        // Filled once per DragWindow step. MoveOwnerTo uses by.x() as an index into it, so {0, 0}
        // means the first drag; at() throws for a drag that has not happened.
        std::vector<QPoint> asked; // where each drag of the progress window sent the owner
        QPoint unseen;             // where the owner's move the view heard of only later took it
        QPoint before;
        for (const Action &action : row.actions) {
            // Taken before each user's move and left alone by Serve, so after the loop it holds
            // the distance from just before the last move.
            if (action.step != Step::Serve)
                before = distance();
            switch (action.step) {
            case Step::DragWindow:
                w->move(w->pos() + action.by);
                // Read straight after the move, before events are processed, so it is the place
                // asked for and not one reported later.
                asked.push_back(f.owner.frameGeometry().topLeft());
                break;
            case Step::MoveOwner:
                f.owner.move(f.owner.pos() + action.by);
                f.dialog.KeepBesideOwner();
                break;
            case Step::MoveOwnerUnseen:
                unseen = f.owner.pos() + action.by;
                // KeepBesideOwner is left out on purpose here; calling it is how the other owner
                // moves tell the progress window.
                f.owner.move(unseen);
                break;
            case Step::MoveOwnerAgain:
                f.owner.move(unseen);
                f.dialog.KeepBesideOwner();
                break;
            case Step::MoveOwnerTo:
                // The recorded place is a frame corner while move() works from pos(), so the
                // difference between two frame corners is added to pos().
                f.owner.move(f.owner.pos() + (asked.at(static_cast<std::size_t>(action.by.x()))
                                              - f.owner.frameGeometry().topLeft()));
                f.dialog.KeepBesideOwner();
                break;
            case Step::Serve:
                QCoreApplication::processEvents();
                break;
            }
        }
        // Polls for up to five seconds, because the follow-up move may need several rounds of
        // events.
        EXPECT_TRUE(clipwright::test::waitFor([&] { return distance() == before; }, std::chrono::seconds(5),
                                              "the other window following"))
            << "distance " << distance().x() << "," << distance().y() << " for " << before.x() << "," << before.y();
    }
}

TEST(Progress, BatchLineSitsOnTheStatusBand)
{
    const QRgb band = qRgb(49, 49, 49);
    // Covers x 2 to 460 and y 2 to 70, which leaves two pixels on either side of the 463 wide
    // window for the frame.
    const QRect bandRect(2, 2, 459, 69);
    struct Row
    {
        int minimized;
        const char *title;
    } rows[] = {
        {1, "Evening news"},
        {0, "Evening news, all fragments without the advertising blocks in between"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title);
        Fixture f(row.minimized);
        f.dialog.SetOperation(4);
        f.dialog.SetBatchTitle(QString::fromLatin1(row.title));
        f.tick();
        QWidget *status = f.dialog.GetDlgItem(kStatus);
        for (const int id : {kBatchCaption, kBatchTitle}) {
            QWidget *label = f.dialog.GetDlgItem(id);
            // An ASSERT, since the geometry checks below would dereference a null label.
            ASSERT_TRUE(label && label->isVisibleTo(f.dialog.GetWidget())) << id;
            EXPECT_TRUE(bandRect.contains(label->geometry())) << id;
            EXPECT_FALSE(label->geometry().intersects(status->geometry())) << id;
        }
        // The band runs from the top edge down to the bar's row: above the batch line and down
        // both sides it is the band's colour, never the window's background.
        const QImage shot = f.dialog.GetWidget()->grab().toImage();
        int off = 0;
        // The rows above the batch line hold no text and are checked across the full width. From
        // row 18 down only two columns at each side are, because the labels fill the middle.
        for (int y = 3; y < 18; ++y)
            for (int x = 3; x < shot.width() - 3; ++x)
                off += shot.pixel(x, y) == band ? 0 : 1;
        for (int y = 18; y < 71; ++y)
            for (const int x : {3, 4, shot.width() - 5, shot.width() - 4})
                off += shot.pixel(x, y) == band ? 0 : 1;
        EXPECT_EQ(off, 0);
    }
}

TEST(Progress, ReviewImages)
{
    SkinRoot skin;
    struct Shot
    {
        int operation;
        const char *name;
    } shots[] = {{3, "progress_op3"}, {4, "progress_op4"}, {13, "progress_op13"}};
    for (const Shot &shot : shots) {
        Fixture f(0);
        // Comes before the other setters and the clock step: choosing the operation later would
        // clear the percentage and the 95 seconds.
        f.dialog.SetOperation(shot.operation);
        f.dialog.SetTaskCount(5);
        f.dialog.SetCurrentTask(1);
        f.dialog.SetInputCount(3);
        f.dialog.SetOutputCount(12);
        f.dialog.SetCurrentOutput(6);
        f.dialog.SetBatchTitle(shot.operation == 4
                                   ? QStringLiteral("Evening news, all fragments without the advertising blocks in between")
                                   : QString());
        f.dialog.SetInputFileName(QStringLiteral("/home/user/Videos/holiday at the lake.mp4"));
        f.dialog.SetOutputFileName(QStringLiteral("/home/user/Videos/out/holiday at the lake_007.mp4"));
        f.dialog.SetInputPercent(64);
        f.dialog.SetOutputPercent(30);
        f.clock += 95000;
        f.dialog.SetPercent(42);
        f.tick();
        QWidget *w = f.dialog.GetWidget();
        saveReview(w, QString::fromLatin1(shot.name));
        expectLaidOut(w, QString::fromLatin1(shot.name));
        // Each bar part-way is filled up to its position and empty beyond it.
        int partWay = 0;
        for (QWidget *child : w->findChildren<QWidget *>()) {
            // The bar has no meta-object of its own, so findChildren cannot pick it out.
            auto *bar = dynamic_cast<controls::CSkinProgress *>(child);
            // Hidden bars are skipped, and so are those within ten percent of either end, where
            // one of the two sample points would fall close to the edge.
            if (!bar || !bar->isVisibleTo(w) || bar->GetPos() <= 10 || bar->GetPos() >= 90)
                continue;
            ++partWay;
            const QImage image = bar->grab().toImage();
            const int ratio = static_cast<int>(image.devicePixelRatio());
            const int y = bar->height() / 2 * ratio;
            // The samples lie halfway into the filled part and halfway into the rest. For a bar
            // 400 wide at 64 the filling ends at 256, so they fall at 400 * 64 / 200 = 128 and 400
            // * 164 / 200 = 328.
            const int filled = bar->width() * bar->GetPos() / 200 * ratio;
            const int empty = bar->width() * (bar->GetPos() + 100) / 200 * ratio;
            EXPECT_NE(image.pixelColor(filled, y), image.pixelColor(empty, y)) << shot.name << " at " << bar->GetPos();
        }
        // Without a part-way bar the loop would compare nothing and still pass.
        EXPECT_GE(partWay, 1) << shot.name;
    }
}
