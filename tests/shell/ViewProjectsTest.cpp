/*
 * Drives a real application view through saving, reopening, applying and backing up projects,
 * through batch and join lists, and through stream choices. The fixture builds a view in a frame
 * window for each test. The test then acts as a user would and compares what the view, its panels
 * or the files on disk show afterwards. Dialogs are scripted: an answer has to be queued on the
 * ModalScript before the call that opens the dialog, and the script then lists what was asked. The
 * fake managers are locals of the tests, so the view has to let go of them before it is used again
 * after a test body ends.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/TimelinePanel.h"

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/panels/ProjectsPanel.h"

#include "common/NullBatchManager.h"
#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/Text.h"
#include "common/WindowLookup.h"
#include "BatchTaskSupport.h"
#include "RealViewSupport.h"
#include "SliderViewSupport.h"
#include "controls/CSkinProjectTab.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"
#include "dialogs/CDialogStreamSelection.h"
#include "editing/IJoinManager.h"
#include "editing/TaskListFiles.h"
#include "tasks/TaskListIds.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineCodes.h"

#include "platform/base/Text.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Projects, task and join lists and backups over the real view, probe, player, timeline control
// and engine; the batch and join managers are fakes.

namespace {

using clipwright::test::TestEnv;

using clipwright::test::q;

using clipwright::test::readFile;

// Replaces the whole content of the file. It has to return void because ASSERT_TRUE leaves the
// function with a plain return; a failed open is recorded as a fatal failure but ends only this
// helper, not the test that called it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The view on a real timeline control; dropped files are measured by a table when one is set.
class ProjectView final : public SliderView
{
public:
    using SliderView::SliderView;
    // Lengths in seconds, looked up by the exact path string the view passes in, so an entry has
    // to be spelled as the dropped file is.
    std::map<QString, double> lengths;
    bool useLengths = false;

protected:
    bool MeasureDroppedMediaFile(const QString &path, double &seconds) override
    {
        // Without a table the view measures the file itself, so tests that leave useLengths off
        // still run the real road.
        if (!useLengths)
            return CSheartailAppView::MeasureDroppedMediaFile(path, seconds);
        const auto it = lengths.find(path);
        // A path the table does not list counts as a file that can't be measured, and seconds
        // keeps its value. The drop test gets its unsupported file this way.
        if (it == lengths.end())
            return false;
        seconds = it->second;
        return true;
    }
};

// The batch manager as the view sees it: its tasks, name and dropped files, with every call noted.
class FakeBatch final : public clipwright::test::NullBatchManager
{
public:
    std::vector<KVN_TimeLine> tasks;
    QString name;
    QStringList dropped;
    // Index of the current task, -1 while there is none. Both AddTask and SelectTask move it.
    int current = -1;
    // What a list load returns. Anything but S_OK makes the load fail without touching the name.
    HRESULT loadAnswer = S_OK;
    QStringList calls;
    QStringList written;

    void AddLogLine(const QString &text, int level) override { calls.append(q("log %1 %2").arg(level).arg(text)); }
    // Takes over the task: the content is moved into the list and the caller's pointer is left
    // null. The new task also becomes the current one, so a caller that wants the earlier row back
    // has to select it itself.
    int AddTask(std::unique_ptr<KVN_TimeLine> &task) override
    {
        // The pointer is dereferenced unchecked, so the caller must pass a task that exists.
        tasks.push_back(std::move(*task));
        task.reset();
        current = static_cast<int>(tasks.size()) - 1;
        return 1;
    }
    int GetTaskCount() override { return static_cast<int>(tasks.size()); }
    int GetCurrentTaskIndex() override { return current; }
    // Notes the call even for a negative index, but only an index of 0 or more changes the current
    // task. After "select -1" the request is therefore visible in calls, while current stays where
    // it was.
    void SelectTask(int index) override
    {
        calls.append(q("select %1").arg(index));
        if (index >= 0)
            current = index;
    }
    QString GetTaskListFileName() override { return name; }
    bool GetTask(int index, KVN_TimeLine &task) override
    {
        // An index outside the list answers false and leaves the caller's task alone.
        if (index < 0 || index >= static_cast<int>(tasks.size()))
            return false;
        task.Assign(tasks[static_cast<std::size_t>(index)]);
        return true;
    }
    HRESULT LoadTaskList(const QString &path) override { return TakeTaskList(path, {}); }
    // Ignores the parsed timelines and only notes the path. The list takes the new name on S_OK
    // alone, so after a failed load any change of name must have come from the view.
    HRESULT TakeTaskList(const QString &path, std::vector<KVN_TimeLine>) override
    {
        calls.append(q("load ") + path);
        if (loadAnswer == S_OK)
            name = path;
        return loadAnswer;
    }
    // Has two roads. With a buffer it appends the five characters of "tasks" and notes nothing;
    // without one it records the path in written but creates no file. Tests therefore check
    // written, not the disk.
    bool WriteTaskList(const QString &path, CXmlTextBuffer *memory) override
    {
        if (memory) {
            memory->Append("tasks", 5);
            return true;
        }
        written.append(path);
        return true;
    }
    void SetTaskListFileName(const QString &newName) override
    {
        calls.append(q("name ") + newName);
        name = newName;
    }
    void UpdateMenuState() override { calls.append(q("menu state")); }
    int GetDroppedFileCount() override { return static_cast<int>(dropped.size()); }
    // QStringList::value answers an empty string for an index outside the list instead of
    // asserting.
    QString GetDroppedFileName(int index) override { return dropped.value(index); }
};

// Notes the calls that change or save the join list and otherwise reports a quiet manager: not
// modified, not running and with no file name to offer. The view thus finds no join work to wait
// for or to save.
class FakeJoin final : public editing::IJoinManager
{
public:
    QStringList calls;
    void LoadJoinList(const QString &path) override { calls.append(q("load ") + path); }
    void SetJoinListFileName(const QString &name) override { calls.append(q("name ") + name); }
    void SetModified(bool modified) override { calls.append(q("modified %1").arg(modified ? 1 : 0)); }
    QString AskJoinListFileName() override { return QString(); }
    void OnSaveJoinList() override { calls.append(q("save")); }
    void OnSaveJoinListAs() override { calls.append(q("save as")); }
    void BackupJoinList() override { calls.append(q("backup")); }
    bool IsModified() const override { return false; }
    void DeleteBackupFile() override { calls.append(q("delete backup")); }
    void AdoptBackupFile(const QString &path) override { calls.append(q("adopt ") + path); }
    void SetJoinListPath(const QString &path) override { calls.append(q("path ") + path); }
    void StopRun() override { calls.append(q("stop")); }
    void RetranslateTexts() override {}
    void UpdateMenuState() override { calls.append(q("menu state")); }
    bool IsJoinRunning() const override { return false; }
};

class ViewProjectsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { realview::Suite::SetUp(q("projects")); }
    static void TearDownTestSuite() { realview::Suite::TearDown(); }

    // A fatal failure here keeps the test body from running, so the tests can rely on a placed
    // view with its components loaded and its engine attached.
    void SetUp() override
    {
        // The helper's own ASSERTs return only from the helper; this wrapper is what stops SetUp
        // when one of them fails.
        ASSERT_NO_FATAL_FAILURE(realview::PrepareFrame(m_frame));
        m_view = std::make_unique<ProjectView>(m_app);
        ASSERT_NO_FATAL_FAILURE(realview::PlaceView(*m_view, m_frame));
        // Narrow enough for the two-second fixture to zoom in.
        m_view->control.resize(100, 60);
        ASSERT_EQ(m_view->LoadComps(), S_OK);
        ASSERT_EQ(m_view->Run().Attach(), S_OK);
        m_dir = TestEnv::makeTempDir(q("project-case"));
    }
    void TearDown() override
    {
        // The fakes are locals of the test body and are already gone when TearDown runs. The view
        // has to drop both pointers first, since closing the source could otherwise call into a
        // destroyed manager.
        m_view->SetBatchManager(nullptr);
        m_view->SetJoinManager(nullptr);
        m_view->CloseCurrentSource();
        m_view.reset();
    }

    // Menus are found by position, not by id: the tests use 0 for File and 5 for Tools.
    platform::ui::Menu *subMenu(int position) const { return m_frame.GetMenu()->GetSubMenu(position); }
    // Gives the texts of the message boxes in the order they were asked. File dialogs are left
    // out, so an empty list means that no box appeared, not that nothing was asked.
    QStringList boxTexts(const platform::ui::ModalScript &script) const
    {
        QStringList texts;
        for (const platform::ui::ModalRequest &request : script.asked())
            if (request.kind == platform::ui::ModalRequest::Kind::MessageBox)
                texts.append(request.text);
        return texts;
    }
    // The library's items: their ids are the smallest free ones, all below 64 here.
    std::size_t libraryCount() const
    {
        std::size_t count = 0;
        for (std::int32_t id = 0; id < 64; ++id)
            count += m_view->FindMediaFileById(id) != nullptr ? 1 : 0;
        return count;
    }
    // Changes one field on a copy of the current options and hands the whole page back, so the
    // other preferences stay as they are and the view takes the change through its own setter.
    void setAutoBackup(bool on)
    {
        prefs::ControlPreferences page = m_view->options();
        page.m_AutoBackupProjects1 = on ? 1 : 0;
        m_view->SetControlPreferences(page);
    }
    // Opens the fixture for editing in a tab of its own.
    void openMedia()
    {
        // The ASSERT below ends only this helper. A test that must stop when the file does not
        // open wraps the call in ASSERT_NO_FATAL_FAILURE.
        m_view->LoadFile(TestEnv::fixture(q("mp4_h264_aac.mp4")), false, false);
        ASSERT_TRUE(m_view->IsSourceLoaded());
    }

    // Members are destroyed in reverse order. The view is constructed with the application and
    // placed in the frame, so both are declared before it and outlive it.
    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<ProjectView> m_view;
    QString m_dir;
};

// One second in the timeline's units of 100 ns. Fractions are written multiply first, so that
// integer division loses nothing: 4 * kSecond / 10 is 4,000,000, or 0.4 s.
constexpr std::int64_t kSecond = 10'000'000;

} // namespace

// ---- projects ----

TEST_F(ViewProjectsTest, ASavedProjectReopensWithItsEdit)
{
    // Set up before the file is opened, so a box shown at any point of the test ends up in the
    // script; the check after the reopening expects none.
    platform::ui::ModalScript script;
    openMedia();
    // The kept range runs from 0.4 s to 1.2 s, inside the two-second fixture.
    m_view->control.SetPosition(4 * kSecond / 10);
    m_view->AddBeginMarker();
    m_view->control.SetPosition(12 * kSecond / 10);
    m_view->AddEndMarker();
    // Kind 1 is chosen so that the reopened project has something to restore: the test sets the
    // kind to 0 before loading and expects 1 afterwards.
    m_view->SetMarkerKind(1);
    // The zoom is 4 or the control's limit if that is lower. A limit of 2.5 gives 2.5; a limit of
    // 1.2 stops the test on the next line, because a view that is hardly zoomed would prove little
    // about restoring.
    const double zoom = std::min(4.0, m_view->control.GetMaxZoom());
    ASSERT_GT(zoom, 1.5);
    m_view->control.SetZoom(zoom);
    m_view->control.SetPosition(8 * kSecond / 10);
    KVN_TimeLineView before;
    // The markers and the visible range are taken after the last change and before the save, so
    // they describe exactly what goes into the file.
    ASSERT_EQ(m_view->control.GetMarkerList(before), S_OK);
    SliderViewState shown;
    m_view->control.GetViewState(shown);

    const QString path = m_dir + q("/edit.cwp");
    script.answerFileDialog({path});
    EXPECT_EQ(m_view->OnSaveProjectAs(), 1);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_FALSE(m_view->IsProjectModified());
    EXPECT_EQ(m_view->GetDefaultProjectFileName(), path) << "the active tab's project path";

    // Closing the tab and resetting the marker kind removes the state that could make the checks
    // pass by themselves; what is found later has to come from the project file.
    ASSERT_TRUE(m_view->OnFileClose());
    m_view->SetMarkerKind(0);
    ASSERT_FALSE(m_view->IsSourceLoaded());
    m_view->LoadFile(path, false, false);
    ASSERT_TRUE(m_view->IsSourceLoaded());
    EXPECT_TRUE(boxTexts(script).isEmpty()) << boxTexts(script).join(u'|').toStdString();

    const controls::CSkinProjectTab *tabs = clipwright::test::topWindow<controls::CSkinProjectTab>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetTabCount(), 2) << "the Player tab and the project's";
    // The text is lowered before comparing, so the case in which the tab shows the name is not
    // part of the check.
    EXPECT_EQ(tabs->GetTabText(tabs->FindTabById(m_view->panels().tabs.tabs().ActiveTabId())).toLower(), q("edit.cwp"));
    EXPECT_EQ(tabs->GetCurSelId(), m_view->panels().tabs.tabs().ActiveTabId());
    EXPECT_EQ(m_view->GetDefaultProjectFileName(), path);
    // Reopening the project must leave one library item for the media file, not a second one
    // beside it.
    EXPECT_EQ(libraryCount(), 1u);

    KVN_TimeLineView after;
    ASSERT_EQ(m_view->control.GetMarkerList(after), S_OK);
    ASSERT_EQ(after.markerCount(), before.markerCount());
    for (int i = 0; i < after.markerCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after.markers[i].time, before.markers[i].time);
        // Each marker's flags say whether the interval it opens is kept; the end marker opens none.
        if (i + 1 < after.markerCount()) {
            EXPECT_EQ(after.markers[i].flags, before.markers[i].flags);
        }
    }
    EXPECT_NEAR(m_view->control.GetZoom(), zoom, 0.001);
    SliderViewState restored;
    m_view->control.GetViewState(restored);
    // The tolerance is one timeline unit, 100 ns, which leaves room only for rounding between the
    // control's floating-point range and the saved value.
    EXPECT_NEAR(restored.visibleStart, shown.visibleStart, 1.0);
    EXPECT_EQ(m_view->control.GetPosition(), 8 * kSecond / 10);
    EXPECT_EQ(m_view->markerEditor().GetMarkerKind(), 1);
}

// A project opened again hands its timeline to the control as it was saved: saving it again
// writes the same bytes, and so does a third save after another reopening.
TEST_F(ViewProjectsTest, AReopenedProjectSavesTheSameBytes)
{
    platform::ui::ModalScript script;
    openMedia();
    // Places begin markers at 0.3 s, 0.9 s and 1.4 s, which gives enough intervals for one to be
    // cut and another silenced.
    for (const std::int64_t tenths : {3, 9, 14}) {
        m_view->control.SetPosition(tenths * kSecond / 10);
        m_view->AddBeginMarker();
    }
    m_view->control.CutInterval(1);
    ASSERT_EQ(m_view->control.SetIntervalAudioSilence(2, true), S_OK);
    m_view->control.SetZoom(std::min(3.0, m_view->control.GetMaxZoom()));
    m_view->control.SetPosition(11 * kSecond / 10);

    QString previous = m_dir + q("/first.cwp");
    script.answerFileDialog({previous});
    ASSERT_EQ(m_view->OnSaveProjectAs(), 1);
    // Each round loads the file written last and saves it under the next name: second.cwp is
    // compared with first.cwp, then third.cwp with second.cwp. A value that drifts a little on
    // each load would show in one of the two.
    for (const char *name : {"/second.cwp", "/third.cwp"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m_view->OnFileClose());
        m_view->LoadFile(previous, false, false);
        ASSERT_TRUE(m_view->IsSourceLoaded());
        const QString path = m_dir + q(name);
        script.answerFileDialog({path});
        ASSERT_EQ(m_view->OnSaveProjectAs(), 1);
        // Whole files are compared, so a project may hold nothing that depends on its own file
        // name or on the time of saving.
        EXPECT_EQ(readFile(path), readFile(previous));
        previous = path;
    }
    EXPECT_TRUE(boxTexts(script).isEmpty()) << boxTexts(script).join(u'|').toStdString();
}

// Applies one saved timeline three times: as it was read, then with differences too small to act
// on, and then with real ones. Reading the file back through CTimelinesXml gives the test a
// timeline whose presentation it can alter between the calls.
TEST_F(ViewProjectsTest, AppliedProjectsChangeOnlyWhatDiffers)
{
    platform::ui::ModalScript script;
    openMedia();
    const QString path = m_dir + q("/plain.cwp");
    script.answerFileDialog({path});
    ASSERT_EQ(m_view->OnSaveProjectAs(), 1);

    CTimelinesXml reader;
    ASSERT_EQ(reader.LoadFile(path), S_OK);
    KVN_TimeLine timeline;
    ASSERT_EQ(reader.ReadTimeline(timeline), S_OK);
    // The presentation fields are written through this pointer further down, so the saved project
    // has to carry a view part.
    ASSERT_TRUE(timeline.view);
    m_view->ApplyProjectTimeline(timeline);
    ASSERT_TRUE(m_view->IsSourceLoaded());
    const double loadedZoom = m_view->control.GetZoom();

    // A zoom within the tolerance and an unset kind leave the control and the view alone.
    m_view->SetMarkerKind(1);
    // The step of 0.0005 is half the 0.001 that counts as a difference. The zoom is then compared
    // for exact equality, so even a needless SetZoom with this value would fail the test.
    timeline.view->presentation.scale = loadedZoom + 0.0005;
    timeline.view->presentation.mode = timeline::PresentationMode::None;
    m_view->ApplyProjectTimeline(timeline);
    EXPECT_EQ(m_view->control.GetZoom(), loadedZoom);
    EXPECT_EQ(m_view->markerEditor().GetMarkerKind(), 1);

    const double zoom = std::min(loadedZoom * 2, m_view->control.GetMaxZoom());
    // Doubling may be capped by the control's limit. The result still has to clear the tolerance
    // of 0.001, or the apply below would rightly leave the zoom alone.
    ASSERT_GT(zoom, loadedZoom + 0.001);
    timeline.view->presentation.scale = zoom;
    timeline.view->presentation.scroll = kSecond / 2; // the start of the visible range
    // Cut stands for marker kind 0. The kind was set to 1 above, so the last check sees a real
    // change.
    timeline.view->presentation.mode = timeline::PresentationMode::Cut;
    m_view->ApplyProjectTimeline(timeline);
    EXPECT_NEAR(m_view->control.GetZoom(), zoom, 0.001);
    SliderViewState state;
    m_view->control.GetViewState(state);
    EXPECT_NEAR(state.visibleStart, kSecond / 2, 1.0);
    EXPECT_EQ(m_view->markerEditor().GetMarkerKind(), 0);
}

// Each box is an error box with the program's caption; the last one names the file, and a file that
// is no project at all gets that one box alone.
TEST_F(ViewProjectsTest, UnreadableProjectsShowTheirBoxesAndChangeNothing)
{
    // Both older-format rows use this root: with nothing in place of %1 the document has no
    // groups, and with a bare group element it has one that can't be read.
    const QString legacyRoot = q("<timeline>%1</timeline>");
    const struct
    {
        const char *name;
        QByteArray bytes;
        QStringList reasons; // the boxes before the one that names the file
    } rows[] = {
        {"not a document", QByteArray("plain text"), {}},
        {"older format without groups", platform::toUtf16Le(legacyRoot.arg(QString()), true),
         {q("Project file is empty")}},
        {"older group unreadable", platform::toUtf16Le(legacyRoot.arg(q("<group out_type=\"avi\"/>")), true),
         {q("Project file read error")}},
    };
    platform::ui::ModalScript opening;
    openMedia();
    // The active tab is remembered to prove that a failed open neither adds a tab nor switches to
    // another one.
    const int tab = m_view->panels().tabs.tabs().ActiveTabId();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = m_dir + u'/' + QString::fromLatin1(row.name) + q(".cwp");
        writeBytes(path, row.bytes);
        // Each row has a script of its own, so the boxes of one file are not counted for the next.
        platform::ui::ModalScript script;
        EXPECT_TRUE(FAILED(m_view->OpenProjectFile(path)));
        // The expected list is the row's reasons followed by the box with the path. The file
        // without groups gives two boxes, "Project file is empty" and then "Can't open project
        // file"; the plain text gives only the second.
        EXPECT_EQ(boxTexts(script), QStringList(row.reasons) << q("Can't open project file\n\n") + path);
        for (const platform::ui::ModalRequest &request : script.asked()) {
            ASSERT_EQ(request.kind, platform::ui::ModalRequest::Kind::MessageBox);
            EXPECT_EQ(request.caption, q("Clipwright"));
            // Masking leaves just the icon bits, so the buttons of the box are not part of the
            // check.
            EXPECT_EQ(request.style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        }
        // The earlier edit has to survive the failure: same tab, still one library item, source
        // still loaded.
        EXPECT_EQ(m_view->panels().tabs.tabs().ActiveTabId(), tab);
        EXPECT_EQ(libraryCount(), 1u);
        EXPECT_TRUE(m_view->IsSourceLoaded());
    }
}

// Starts from a tab whose project has no stored path. The first save has to ask and remember the
// answer; the later one has to use what was remembered.
TEST_F(ViewProjectsTest, SaveProjectAsksForANameOnceThenWritesWithoutAsking)
{
    platform::ui::ModalScript script;
    openMedia();
    const QString path = m_dir + q("/named.cwp");
    script.answerFileDialog({path});
    EXPECT_EQ(m_view->OnSaveProject(), 1);
    EXPECT_EQ(script.asked().size(), 1u) << "a default name without a folder asks";
    const int tab = m_view->panels().tabs.tabs().ActiveTabId();
    const controls::CSkinProjectTab *tabs = clipwright::test::topWindow<controls::CSkinProjectTab>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetTabText(tabs->FindTabById(tab)).toLower(), q("named.cwp"));
    // The file is removed so that the check for its existence can be met only by the second save.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(m_view->OnSaveProject(), 1);
    EXPECT_EQ(script.asked().size(), 1u) << "the stored path is written without asking";
    EXPECT_TRUE(QFile::exists(path));

    // A cancelled name writes nothing.
    script.answerFileDialogCancel();
    // A cancelled save answers 0, a completed one 1.
    EXPECT_EQ(m_view->OnSaveProjectAs(), 0);
}

// Loads two preview projects built in memory, one refused and one accepted. After each step it
// compares the bytes on disk with what was written, because the view must work on a file of its
// own and leave the opened one alone.
TEST_F(ViewProjectsTest, PreviewProjectsAreNeverWrittenAndNeedEveryFirstClip)
{
    platform::ui::ModalScript script;
    const QString media = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    // Two groups whose first clips play the fixture; the second one's path may be empty.
    const auto previewBytes = [&media](bool secondEmpty) {
        KVN_TimeLines root;
        root.SetCount(1);
        root.timelines[0].SetGroupCount(2);
        for (int g = 0; g < 2; ++g) {
            KVN_TimeLineTrack &track = root.timelines[0].groups[g].tracks.emplace_back();
            KVN_TimeLineClip &clip = track.clips.emplace_back();
            // Only the second group can lose its path. The first clip of the first group is good
            // in both files, so a loader that looked at that clip alone would wrongly accept
            // bad.pp.
            clip.src = g == 1 && secondEmpty ? QString() : media;
            clip.stop = g == 0 ? 2 * kSecond : kSecond;
        }
        CTimelinesXml writer;
        CXmlTextBuffer buffer;
        // The check is an EXPECT because the lambda returns a value, and ASSERT works only in
        // functions returning void. The document goes to the buffer, whose bytes the test writes
        // out itself and can later compare.
        EXPECT_EQ(writer.Save(QString(), root, &buffer, true), S_OK);
        return QByteArray(buffer.GetData(), static_cast<qsizetype>(buffer.GetLength()));
    };
    const QString bad = m_dir + q("/bad.pp");
    const QByteArray badBytes = previewBytes(true);
    writeBytes(bad, badBytes);
    EXPECT_EQ(m_view->LoadPreviewProjectFile(bad), E_FAIL);
    EXPECT_FALSE(m_view->IsSourceLoaded());
    // A refused file must not be altered either.
    EXPECT_EQ(readFile(bad), badBytes);

    const QString good = m_dir + q("/good.pp");
    const QByteArray goodBytes = previewBytes(false);
    writeBytes(good, goodBytes);
    EXPECT_EQ(m_view->LoadPreviewProjectFile(good), S_OK);
    ASSERT_TRUE(m_view->IsSourceLoaded());
    EXPECT_FALSE(m_view->GetProbeFilePath().isEmpty());
    EXPECT_NE(m_view->GetProbeFilePath(), good) << "the user's file is not the working file";
    m_view->control.SetPosition(kSecond / 2);
    m_view->AddBeginMarker();
    // A marker and a forced backup are the moments when the edit gets written; the next check
    // shows that none of it reaches the opened file.
    m_view->SaveBackups();
    EXPECT_EQ(readFile(good), goodBytes);
}

// ---- task and join lists ----

TEST_F(ViewProjectsTest, MenuStateSwitchesTheEightBatchEntries)
{
    // File holds the frame's batch-list items; Tools gets the entries the state also switches.
    for (const UINT id : {32845u, 33209u, 32846u, 32844u, 32874u, 32843u})
        subMenu(5)->AppendMenu(MF_STRING, id, q("tool"));
    // File's load entry is greyed by hand first, so that a report which wrongly enabled it would
    // be seen.
    subMenu(0)->EnableMenuItem(32845, MF_BYCOMMAND | MF_GRAYED);
    const auto greyed = [this](int submenu, UINT id) {
        return (subMenu(submenu)->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    };
    // The first argument is a set of enable bits, the second the command that reports them. With
    // all five low bits set, the six Tools entries and the two save entries in File are live.
    m_view->OnTaskListCmd(0x1F, 6);
    for (const UINT id : {32845u, 33209u, 32846u, 32844u, 32874u, 32843u})
        EXPECT_FALSE(greyed(5, id)) << id;
    EXPECT_FALSE(greyed(0, 33209));
    EXPECT_FALSE(greyed(0, 32846));
    EXPECT_TRUE(greyed(0, 32845)) << "File's load entry is not the batch manager's";
    // Bit 0x4 alone keeps 32845 in Tools enabled and greys the other five there.
    m_view->OnTaskListCmd(0x4, 6);
    EXPECT_FALSE(greyed(5, 32845));
    for (const UINT id : {33209u, 32846u, 32844u, 32874u, 32843u})
        EXPECT_TRUE(greyed(5, id)) << id;
    m_view->OnTaskListCmd(0, 6);
    EXPECT_TRUE(greyed(5, 32845));
    EXPECT_TRUE(greyed(0, 33209));
    EXPECT_TRUE(greyed(0, 32846));
    // The same rule from the other side: with the entry enabled by hand, a report of zero bits
    // must not grey it.
    subMenu(0)->EnableMenuItem(32845, MF_BYCOMMAND | MF_ENABLED);
    m_view->OnTaskListCmd(0, 6);
    EXPECT_FALSE(greyed(0, 32845));
}

// The items the frame adds follow the roads that switch them, and their commands reach the view.
TEST_F(ViewProjectsTest, RunTimeMenuItemsFollowTheirRoads)
{
    FakeBatch batch;
    m_view->SetBatchManager(&batch);
    // An entry that is missing counts as greyed. Expecting false therefore also proves that the
    // item exists, while expecting true does not.
    const auto greyed = [this](int submenu, UINT id) {
        const UINT state = subMenu(submenu)->GetMenuState(id, MF_BYCOMMAND);
        return state == kMenuStateMissing || (state & MF_GRAYED) != 0;
    };

    // No source and an empty library: the File walk greys the saves and keeps Load.
    m_view->EraseAllSettings();
    EXPECT_FALSE(greyed(0, 32845));
    EXPECT_TRUE(greyed(0, 33209));
    EXPECT_TRUE(greyed(0, 32846));
    EXPECT_TRUE(greyed(5, 33105));

    // Loading enables the File menu but leaves the saves as the batch manager set them.
    for (const WPARAM bits : {WPARAM{0x8}, WPARAM{0}}) {
        SCOPED_TRACE(bits);
        m_view->OnTaskListCmd(bits, 6);
        ASSERT_NO_FATAL_FAILURE(openMedia());
        EXPECT_FALSE(greyed(0, 32845));
        // The saves are greyed exactly when the report had no bits; 0x8 alone enables both of
        // them, and opening a file in between must not change that.
        EXPECT_EQ(greyed(0, 33209), bits == 0);
        EXPECT_EQ(greyed(0, 32846), bits == 0);
        EXPECT_TRUE(greyed(5, 33105)) << "the library's first item is not MPEG";
        // Closes the file so that the next round again opens one from a view without a source.
        m_view->CloseCurrentSource();
    }
    for (const bool on : {true, false}) {
        m_view->EnableIndexMPEG2Item(on);
        EXPECT_EQ(greyed(5, 33105), !on);
    }

    // The commands as the menu sends them; saving waits for the batch manager's state.
    platform::ui::ModalScript script;
    // Each row sends a command under a given report and says whether a dialog has to appear. Load
    // asks even with no bits set, both saves do nothing then, and with 0x8 the second save asks
    // for a name.
    const struct
    {
        UINT id;
        WPARAM bits;
        bool asks;
    } commands[] = {
        {32845, 0, true},
        {33209, 0, false},
        {32846, 0, false},
        {32846, 0x8, true},
    };
    for (const auto &row : commands) {
        SCOPED_TRACE(row.id);
        m_view->OnTaskListCmd(row.bits, 6);
        const std::size_t asked = script.asked().size(); // a dialog nothing answers is cancelled
        m_view->SendMessage(WM_COMMAND, row.id, 0);
        // Only growth of the list counts, so the rows can share one script without clearing it.
        EXPECT_EQ(script.asked().size() > asked, row.asks);
    }
    // The report of the last row, 0x8, is still in force, so the save entry is live. With a name
    // set, the list is written to that path directly.
    batch.name = m_dir + q("/named.xtl");
    m_view->SendMessage(WM_COMMAND, 33209, 0);
    EXPECT_EQ(batch.written, QStringList{batch.name});
}

// Takes one list through three states, an unnamed one with a cancelled dialog, an unnamed one with
// an answer, and a named one, and then tries to save while the entries are greyed. The changed
// flag may be cleared only by a save that was carried out.
TEST_F(ViewProjectsTest, SavingTaskListsNamedUnnamedAndCancelled)
{
    FakeBatch batch;
    m_view->SetBatchManager(&batch);
    platform::ui::ModalScript script;

    // Unnamed and cancelled: the name stays empty, the changed flag as it was.
    m_view->SetTaskListModified(true);
    script.answerFileDialogCancel();
    m_view->OnSaveTaskList();
    EXPECT_TRUE(batch.written.isEmpty());
    EXPECT_TRUE(batch.name.isEmpty());
    EXPECT_TRUE(m_view->IsTaskListModified());

    const QString path = m_dir + q("/list.xtl");
    script.answerFileDialog({path});
    m_view->OnSaveTaskList();
    EXPECT_EQ(batch.written, QStringList{path});
    EXPECT_EQ(batch.name, path);
    EXPECT_FALSE(m_view->IsTaskListModified());
    const std::size_t asked = script.asked().size();

    // The flag is set again so that its clearing is the work of this save and not left from the
    // one before.
    m_view->SetTaskListModified(true);
    m_view->OnSaveTaskList();
    EXPECT_EQ(script.asked().size(), asked) << "a named list is written without a dialog";
    EXPECT_EQ(batch.written.size(), 2);
    EXPECT_FALSE(m_view->IsTaskListModified());

    // Greyed by the batch manager's report: nothing, even through the manager's command.
    m_view->OnTaskListCmd(tasks::enable::Load, tasks::op::MenuState);
    ASSERT_NE(subMenu(0)->GetMenuState(33209, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // Two lists have been written by now, so a count that is still two shows that neither command
    // got through.
    m_view->OnTaskListCmd(0, 3);
    m_view->OnTaskListCmd(0, 4);
    EXPECT_EQ(batch.written.size(), 2);
}

// On success the list's name comes from the manager's own load. On failure the fake leaves the
// name alone, so a changed name or flag afterwards could only be the view's doing.
TEST_F(ViewProjectsTest, OpenedListsKeepTheirNameAndAFailedLoadChangesNothing)
{
    FakeBatch batch;
    FakeJoin join;
    m_view->SetBatchManager(&batch);
    m_view->SetJoinManager(&join);
    const QString list = m_dir + q("/a.xtl");
    const QString joinList = m_dir + q("/a.jxtl");

    m_view->OpenTaskListInBatchManager(list, {});
    EXPECT_EQ(batch.name, list);
    EXPECT_FALSE(m_view->IsTaskListModified());
    m_view->OpenJoinListInJoinManager(joinList);
    // The whole list of calls is compared, so opening a join list has to make this one call and no
    // other.
    EXPECT_EQ(join.calls, QStringList{q("load ") + joinList});

    // A list that does not load keeps its name and flag.
    m_view->SetTaskListModified(false);
    batch.loadAnswer = E_FAIL;
    batch.name = q("kept.xtl");
    m_view->OpenTaskListInBatchManager(list, {});
    EXPECT_EQ(batch.name, q("kept.xtl"));
    EXPECT_FALSE(m_view->IsTaskListModified());
}

// Drops six paths that have to give four tasks and one box. The folder itself adds neither; the
// small list adds the timeline it contains; the large list and the two clips become media tasks;
// the text file is refused.
TEST_F(ViewProjectsTest, DroppedFilesBecomeTasks)
{
    FakeBatch batch;
    m_view->SetBatchManager(&batch);

    // The folder's name contains a dot and the clip in it has no extension. A search for the last
    // dot over the whole path would split the folder's name; the expected output is
    // folder.d/clip_Trimmed.
    const QString folder = m_dir + q("/folder.d");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The upper-case extension checks that task lists are recognised whatever the case.
    const QString small = m_dir + q("/small.XTL");
    const QString large = m_dir + q("/large.xtl");
    const QByteArray listBytes = "<timelines version=\"2\"><timeline><group output=\"/out/listed.mp4\"></group>"
                                 "</timeline></timelines>";
    // Spaces after the root element pad the list to 1,048,575 bytes, one below 1 MiB, which is
    // still read as a task list. The other file has exactly 1,048,576 bytes and is treated as
    // media.
    writeBytes(small, listBytes + QByteArray(1'048'575 - listBytes.size(), ' '));
    writeBytes(large, QByteArray(1'048'576, ' '));
    const QString bare = folder + q("/clip");
    const QString named = m_dir + q("/clip.mp4");
    const QString unsupported = m_dir + q("/notes.txt");
    m_view->useLengths = true;
    // The large list needs a length because it is measured like a clip. The text file is left out
    // on purpose, so its measurement fails.
    m_view->lengths = {{bare, 2.0}, {named, 3.0}, {large, 1.0}};
    batch.dropped = {folder, small, large, bare, named, unsupported};
    batch.current = -1;

    platform::ui::ModalScript script;
    m_view->panels().projects.AddFilesToTaskList();

    ASSERT_EQ(batch.tasks.size(), 4u);
    EXPECT_EQ(batch.tasks[0].groups.at(0).output, q("/out/listed.mp4"));
    EXPECT_EQ(batch.tasks[1].groups.at(0).output, m_dir + q("/large_Trimmed.xtl")) << "1 MiB is a media file";
    EXPECT_EQ(batch.tasks[2].groups.at(0).output, folder + q("/clip_Trimmed"));
    EXPECT_EQ(batch.tasks[3].groups.at(0).output, m_dir + q("/clip_Trimmed.mp4"));
    // The 3.0 seconds from the table become a stop time of 30,000,000 units.
    EXPECT_EQ(batch.tasks[3].groups[0].tracks.at(0).clips.at(0).stop, 3 * kSecond);
    const QStringList boxes = boxTexts(script);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], unsupported + q(" is not supported or damaged"));
    // Adding tasks moved the fake's current row, so the panel has to end by selecting the one it
    // found, here -1. The last noted call proves it, since the fake does not act on a negative
    // index.
    EXPECT_EQ(batch.calls.back(), q("select -1")) << "the current row is given back";
}

TEST_F(ViewProjectsTest, DroppedMediaIsMeasuredByAnEngineOfItsOwn)
{
    // The view's engine keeps its source; the length comes from another instance.
    ASSERT_NE(m_view->GetEngineConfig(), nullptr);
    platform::Variant before;
    // The result code is kept along with the value. If the engine has no source to report, that
    // answer too has to be the same after measuring.
    const HRESULT hadSource = m_view->GetEngineConfig()->GetValue(&editengine::Param::Source, &before);
    double seconds = 0.0;
    // Called on the class, without a panel object, so the measurement cannot lean on the state of
    // this view's panel.
    EXPECT_TRUE(shell::ProjectsPanel::MeasureMediaFile(TestEnv::fixture(q("mp4_h264_aac.mp4")), seconds));
    EXPECT_NEAR(seconds, 2.0, 0.1);
    platform::Variant after;
    EXPECT_EQ(m_view->GetEngineConfig()->GetValue(&editengine::Param::Source, &after), hadSource);
    EXPECT_EQ(after.toText(), before.toText());
    EXPECT_FALSE(shell::ProjectsPanel::MeasureMediaFile(m_dir + q("/missing.mp4"), seconds));
}

// Offers three tasks for editing: one without clips, one with an autosplit entry and one that
// opens. It then checks when the open edit counts as equal to its task.
TEST_F(ViewProjectsTest, EditingATaskOpensItAtItsFirstClip)
{
    FakeBatch batch;
    m_view->SetBatchManager(&batch);
    platform::ui::ModalScript script;
    KVN_TimeLine task;
    editing::MakeMediaFileTask(TestEnv::fixture(q("mp4_h264_aac.mp4")), 2.0, task);
    // The clip starts at 0.5 s, so the position checked after opening, 5,000,000, can't be
    // confused with the start of the file.
    task.groups[0].tracks[0].clips[0].start = kSecond / 2;
    KVN_TimeLine empty;
    empty.SetGroupCount(1);
    empty.groups[0].SetTrackCount(1);
    KVN_TimeLine split;
    // Taken from the good task, so the autosplit entry is the one thing that can make the view
    // refuse it.
    split.Assign(task);
    split.groups[0].SetTaskCount(1);
    split.groups[0].tasks[0].type = timeline::TaskType::Autosplit;
    // The order fixes the indexes used below: 0 has no clips, 1 is the autosplit task, 2 is the
    // one to open. The good task is moved in last because the split one was filled from it.
    batch.tasks.push_back(std::move(empty));
    batch.tasks.push_back(std::move(split));
    batch.tasks.push_back(std::move(task));

    m_view->OnTaskListCmd(0, 5);
    EXPECT_EQ(batch.calls, QStringList{q("log 4 Clips list is empty")});
    // Drops the message of the first task, so that an empty list means the second one logged
    // nothing.
    batch.calls.clear();
    m_view->OnTaskListCmd(1, 5);
    EXPECT_TRUE(batch.calls.isEmpty()) << "an autosplit task is refused silently";
    EXPECT_FALSE(m_view->IsSourceLoaded());

    m_view->OnTaskListCmd(2, 5);
    ASSERT_TRUE(m_view->IsSourceLoaded());
    EXPECT_EQ(batch.current, 2);
    EXPECT_TRUE(batch.calls.contains(q("menu state")));
    EXPECT_EQ(m_view->panels().save.GetOutputNaming().fileName, batch.tasks[2].groups[0].output);
    EXPECT_EQ(m_view->control.GetPosition(), kSecond / 2);

    // The edit against the current task: the output counts, and so does the subtitle stream the
    // clips take from their track.
    KVN_TimeLine built;
    ASSERT_TRUE(buildBatchTask(*m_view, built, false, false));
    // The task is replaced by what the edit itself builds, which gives an equal pair to start
    // from. Each change below is then the only difference.
    batch.tasks[2].Assign(built);
    EXPECT_TRUE(m_view->IsCurrentTaskUnchanged());
    batch.tasks[2].groups.at(0).tracks.at(0).text = 5;
    EXPECT_FALSE(m_view->IsCurrentTaskUnchanged()) << "another subtitle stream";
    // Puts the equal task back, so that the output alone is tested next.
    batch.tasks[2].Assign(built);
    batch.tasks[2].groups[0].output += q("x");
    EXPECT_FALSE(m_view->IsCurrentTaskUnchanged());
}

// ---- earlier stream choices ----

// The streams chosen for a file with two audio streams (only the second kept, and played) come back
// on the roads that restore earlier choices, and the edit saves them; an ordinary open, after those
// roads, gets the defaults: every audio stream kept and the first played.
TEST_F(ViewProjectsTest, EarlierStreamChoicesComeBackOnTheirRoads)
{
    enum class Road { NextFileWithProjectSettings, SavedProject, BatchTask, OrdinaryOpen };
    const struct
    {
        const char *name;
        Road road;
        bool restored;
    } rows[] = {
        {"next file, project settings applied", Road::NextFileWithProjectSettings, true},
        {"saved project loaded", Road::SavedProject, true},
        {"batch task edited", Road::BatchTask, true},
        {"ordinary open", Road::OrdinaryOpen, false},
    };
    const QString fixture = TestEnv::fixture(q("mp4_h264_2aac.mp4"));
    // Finds the position in the menu of the index-th entry of a kind, or -1. The index is counted
    // down only on entries of that kind, because && skips the rest otherwise: for (1, 1) the first
    // audio entry lowers it from 1 to 0 and the second one is returned.
    const auto entryOf = [this](int kind, int index) {
        const std::vector<StreamMenuItem> &entries = m_view->GetStreamSelection()->GetEntries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].kind == kind && index-- == 0)
                return static_cast<int>(i);
        return -1;
    };
    // Counts across the rows, so no two copies in the folder share a name; QFile::copy does not
    // overwrite an existing file.
    int copies = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeBatch batch;
        m_view->SetBatchManager(&batch);
        platform::ui::ModalScript script;
        script.answerMessageBox(IDNO).persistent();
        // The file opened by the previous row is closed before the options for this one are set.
        if (m_view->IsSourceLoaded()) {
            ASSERT_TRUE(m_view->OnFileClose());
        }
        // Written again for every row, so the setting the first road needs is off for the others,
        // the ordinary open included.
        m_view->options().m_ApplyProjectSettingsOnOpenedFiles = row.road == Road::NextFileWithProjectSettings ? 1 : 0;
        m_view->options().m_ShowWarnOnApplyProjectSettingsOnOpenedFiles = 0;

        // The library takes files of one layout: each file is a copy of the fixture.
        const auto copy = [&] {
            const QString path = m_dir + q("/streams%1.mp4").arg(++copies);
            EXPECT_TRUE(QFile::copy(fixture, path));
            return path;
        };
        m_view->LoadFile(copy(), false, false);
        ASSERT_TRUE(m_view->IsSourceLoaded());
        ASSERT_NE(m_view->GetStreamSelection(), nullptr);
        // Both audio streams are kept to begin with, which makes the change that follows a real
        // one.
        ASSERT_EQ(m_view->GetEditingStreams(1), (std::vector<std::int32_t>{0, 1}));
        // In the stream selection window: the first audio stream is no longer kept, the second plays.
        m_view->GetStreamSelection()->SetEditCheck(entryOf(1, 0), 0, true);
        m_view->GetStreamSelection()->TogglePreviewCheck(entryOf(1, 1), true);
        // Confirms the choice before any road is taken; a failure here lies in the selection and
        // not in the restoring.
        ASSERT_EQ(m_view->GetEditingStreams(1), std::vector<std::int32_t>{1});
        ASSERT_EQ(m_view->GetPreviewStreamIndex(1), 1);

        switch (row.road) {
        case Road::NextFileWithProjectSettings:
            // This road opens the second file over the first without closing it, so there are
            // still project settings to carry over. The other roads close the file first.
            m_view->LoadFile(copy(), false, false);
            break;
        case Road::SavedProject: {
            const QString project = m_dir + q("/streams.cwp");
            script.answerFileDialog({project});
            ASSERT_EQ(m_view->OnSaveProjectAs(), 1);
            ASSERT_TRUE(m_view->OnFileClose());
            m_view->LoadFile(project, false, false);
            break;
        }
        case Road::BatchTask: {
            KVN_TimeLine task;
            // The task has to be built before the file is closed, since it is made from the view's
            // current edit.
            ASSERT_TRUE(buildBatchTask(*m_view, task, false, false));
            batch.tasks.push_back(std::move(task));
            ASSERT_TRUE(m_view->OnFileClose());
            // The fake is new in each row, so the task just added has index 0.
            m_view->OnTaskListCmd(0, 5);
            break;
        }
        case Road::OrdinaryOpen:
            ASSERT_TRUE(m_view->OnFileClose());
            m_view->LoadFile(copy(), false, false);
            break;
        }
        ASSERT_TRUE(m_view->IsSourceLoaded());
        ASSERT_NE(m_view->GetStreamSelection(), nullptr);
        const std::vector<StreamMenuItem> &entries = m_view->GetStreamSelection()->GetEntries();
        ASSERT_EQ(entries.size(), 3u);
        // The first audio stream is unchecked only where the choice was restored; the second is
        // kept in every row.
        EXPECT_EQ(entries[static_cast<std::size_t>(entryOf(1, 0))].edit != 0, !row.restored);
        EXPECT_NE(entries[static_cast<std::size_t>(entryOf(1, 1))].edit, 0);
        EXPECT_EQ(m_view->GetPreviewStreamIndex(1), row.restored ? 1 : 0);
        EXPECT_EQ(m_view->GetEditingStreams(0), std::vector<std::int32_t>{0});
        EXPECT_EQ(m_view->GetPreviewStreamIndex(0), 0);
        // What the edit saves: the kept audio streams, counted from 1.
        KVN_TimeLine saved;
        ASSERT_TRUE(buildBatchTask(*m_view, saved, false, false));
        const KVN_TimeLineTrack &track = saved.groups.at(0).tracks.at(0);
        // Restored choices leave only the second audio stream, saved as 2 with no extras. The
        // defaults keep both, saved as 1 with stream 2 as an extra.
        EXPECT_EQ(track.audio, row.restored ? 2 : 1);
        EXPECT_EQ(track.extraAudio, row.restored ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{2});
        // The fake ends with this pass of the loop, so the view must let go of it here; TearDown
        // would be too late.
        m_view->SetBatchManager(nullptr);
    }
}

// ---- backups ----

TEST_F(ViewProjectsTest, ProjectBackupsFollowTheActiveTab)
{
    platform::ui::ModalScript script;
    openMedia();
    // The tab's project is saved as Movie.cwp first: its backup carries that name.
    script.answerFileDialog({m_dir + q("/Movie.cwp")});
    ASSERT_EQ(m_view->OnSaveProjectAs(), 1);
    // The backup is named after the project and the process: Movie.cwp in process 4321 gives
    // Movie_4321.cwp, so two running programs do not share a backup.
    const QString backup = m_view->GetBackupFolder() + q("/Movie_") +
                           QString::number(QCoreApplication::applicationPid()) + q(".cwp");
    // Any file already under that name is removed, so the checks below see only what this test
    // causes.
    QFile::remove(backup);

    setAutoBackup(false);
    m_view->WriteProjectBackup();
    EXPECT_FALSE(QFile::exists(backup)) << "backups off";

    setAutoBackup(true);
    m_view->control.SetPosition(kSecond);
    m_view->AddBeginMarker(); // an edit writes the backup
    ASSERT_TRUE(QFile::exists(backup));
    CTimelinesXml reader;
    // The backup has to be a project that can be read, not merely a file that exists.
    EXPECT_EQ(reader.LoadFile(backup), S_OK);

    // Saving the project removes it.
    const std::size_t asked = script.asked().size();
    // The path is known from the first save, so this one must not ask, and it makes the backup
    // needless.
    ASSERT_EQ(m_view->OnSaveProject(), 1);
    EXPECT_EQ(script.asked().size(), asked);
    EXPECT_FALSE(QFile::exists(backup));
}

// Three clips and one library entry name the same missing file. The user has to be asked once, and
// the answer has to reach all four places.
TEST_F(ViewProjectsTest, MissingFilesAreAskedForWithTheViewsBoxes)
{
    const QString lost = m_dir + q("/lost.mp4");
    KVN_TimeLine timeline;
    timeline.SetGroupCount(1);
    timeline.groups[0].SetTrackCount(1);
    timeline.groups[0].tracks[0].SetClipCount(3);
    for (KVN_TimeLineClip &clip : timeline.groups[0].tracks[0].clips)
        clip.src = lost;
    // The view part is set up first, because the library is attached through its pointer.
    timeline.ResetView();
    timeline.view->mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
    timeline.view->mediaLibrary->entries = {{lost, QString()}};

    const QString found = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    script.answerMessageBox(IDYES, q("lost.mp4"));
    script.answerFileDialog({found});
    // A null timeline answers false and must ask nothing: the count of two requests below covers
    // both calls.
    EXPECT_FALSE(m_view->ResolveMissingSources(nullptr, m_view->GetWidget()));
    EXPECT_TRUE(m_view->ResolveMissingSources(&timeline, m_view->GetWidget()));
    // One message box and one file dialog in all; asking again for each clip would raise the
    // count.
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[0].text, q("Unable to find source media file:\r\nlost.mp4\r\n\r\n"
                                       "Would you like to choose it manually?"));
    EXPECT_EQ(script.asked()[1].text, q("lost.mp4")) << "the dialog starts at the missing file";
    // Compared as folders and not as strings, so a trailing slash or another spelling of the same
    // path makes no difference.
    EXPECT_EQ(QDir(script.asked()[1].initialFolder), QDir(m_dir));
    for (const KVN_TimeLineClip &clip : timeline.groups[0].tracks[0].clips)
        EXPECT_EQ(clip.src, found);
    EXPECT_EQ(timeline.view->mediaLibrary->entries.at(0).src, found);
}
