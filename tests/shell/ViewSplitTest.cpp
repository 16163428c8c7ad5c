#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppApp.h"
#include "shell/panels/ToolWindowsPanel.h"

#include "RealViewSupport.h"
#include "SliderViewSupport.h"
#include "common/FakeEngine.h"
#include "common/NullBatchManager.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "controls/CSkinASButton.h"
#include "controls/CSkinListCtrl.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "editing/EditingRun.h"
#include "player/CMpegPlayerAdv.h"
#include "prefs/COutputFilesMaskDlg.h"
#include "prefs/CPreferencesDialog.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"
#include "tasks/SplitRun.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/ModalHook.h"
#include "platform/xml/Document.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The split dialog as the view owns it, over the real probe, player, timeline control and engine.

namespace {

using clipwright::test::FakeEngine;
using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;
using platform::ComPtr;
using tasks::CDialogSplitByTimeSizeParts;
namespace ids = tasks::split_ids;

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// The view on a real timeline control; its finish step is recorded.
class SplitView final : public SliderView
{
public:
    using SliderView::SliderView;
    std::vector<std::pair<QWidget *, bool>> finishes;

    void OnFinishOperation(QWidget *owner, bool noClose) override
    {
        finishes.emplace_back(owner, noClose);
        CSheartailAppView::OnFinishOperation(owner, noClose);
    }

protected:
    void SwitchTimeFormat(int) override {}
    void SaveSettings() override {}
};

// A batch manager that keeps the tasks it is given.
class RecordingBatch final : public clipwright::test::NullBatchManager
{
public:
    int AddTask(std::unique_ptr<KVN_TimeLine> &task) override
    {
        tasks.push_back(std::move(task));
        return 1;
    }
    int GetTaskCount() override { return static_cast<int>(tasks.size()); }

    std::vector<std::unique_ptr<KVN_TimeLine>> tasks;
};

// Writes what the window shows to review/ under the build folder, for judging by eye.
void saveReview(QWidget *w, const QString &name)
{
    const QString dir = TestEnv::binDir() + q("/../review");
    QDir().mkpath(dir);
    const QPixmap shot = w->grab();
    ASSERT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_TRUE(shot.save(QDir(dir).absoluteFilePath(q("shell_split_%1.png").arg(name)))) << name.toStdString();
}

class ViewSplitTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { realview::Suite::SetUp(q("split")); }
    static void TearDownTestSuite() { realview::Suite::TearDown(); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(realview::PrepareFrame(m_frame));
        m_view = std::make_unique<SplitView>(m_app);
        ASSERT_NO_FATAL_FAILURE(realview::PlaceView(*m_view, m_frame));
        m_view->DoDataExchange();
        ASSERT_EQ(m_view->LoadComps(), S_OK);
        ASSERT_EQ(m_view->Run().Attach(), S_OK);
        m_dir = TestEnv::makeTempDir(q("split-case"));
    }
    void TearDown() override
    {
        if (m_view)
            m_view->CloseCurrentSource();
        m_view.reset();
    }

    void load(const char *fixture)
    {
        platform::ui::ModalScript script;
        ASSERT_EQ(m_view->LoadMediaFile(TestEnv::fixture(q(fixture)), QString()), 1) << fixture;
    }
    // Opens the dialog by a command and lists the fixtures, each dropped on it.
    CDialogSplitByTimeSizeParts *open(UINT command, const std::vector<const char *> &fixtures = {})
    {
        m_view->SendMessage(WM_COMMAND, command);
        CDialogSplitByTimeSizeParts *dialog = m_view->GetSlicingDialog();
        EXPECT_TRUE(dialog && dialog->IsWindow()) << command;
        if (!dialog || !dialog->IsWindow())
            return nullptr;
        for (const char *fixture : fixtures)
            dialog->AddDroppedFiles({TestEnv::fixture(q(fixture))});
        return dialog;
    }
    // Into `parts` equal parts.
    static void chooseParts(CDialogSplitByTimeSizeParts &dialog, int parts)
    {
        auto *widget = dynamic_cast<controls::CSkinASButtonParts *>(dialog.GetDlgItem(ids::kIntoParts));
        ASSERT_NE(widget, nullptr);
        widget->SetParts(parts);
        dialog.SendMessage(WM_COMMAND, ids::kIntoParts);
    }
    // The split runs' engine from now on: one that runs until it is stopped.
    ComPtr<FakeEngine> useEndlessEngine()
    {
        ComPtr<FakeEngine> engine = ComPtr<FakeEngine>::attach(new FakeEngine(FakeEngine::Mode::StopsWhenAsked));
        m_view->panels().toolWindows.setSplitEngineFactory([engine](ComPtr<IEditEngineControl> &made) {
            made = ComPtr<IEditEngineControl>(engine.get());
            return S_OK;
        });
        return engine;
    }
    bool playerResting() const
    {
        return m_view->GetEditingPlayerAdv() && !m_view->GetEditingPlayerAdv()->IsTemporarilyDestroyed();
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<SplitView> m_view;
    QString m_dir;
};

} // namespace

// Each command (Tools > Slicing, the save drop-down's item, the editor's) opens the one dialog, with
// the loaded file's information when a file is loaded; a command while the window is open makes no
// second one, and a closed window is made again.
TEST_F(ViewSplitTest, TheCommandsOpenTheOneDialogWithTheLoadedFile)
{
    const struct
    {
        UINT command;
        const char *loaded; // null: nothing loaded
    } rows[] = {{33193, nullptr}, {33192, nullptr}, {33182, "mp4_h264_aac.mp4"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.command);
        if (row.loaded) {
            ASSERT_NO_FATAL_FAILURE(load(row.loaded));
        }
        CDialogSplitByTimeSizeParts *dialog = open(row.command);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->IsWindowVisible());
        EXPECT_EQ(dialog->SourcePath(), row.loaded ? TestEnv::fixture(q(row.loaded)) : QString());
        EXPECT_EQ(dialog->GetWidget()->size(), QSize(643, 404));

        QWidget *window = dialog->GetWidget();
        m_view->SendMessage(WM_COMMAND, row.command);
        EXPECT_EQ(dialog->GetWidget(), window) << "the open window stays the one";
        if (row.loaded) {
            dialog->AddDroppedFiles({TestEnv::fixture(q(row.loaded))});
            dialog->List()->SelectItem(0, 1, true);
            ASSERT_NO_FATAL_FAILURE(saveReview(window, q("dialog_from_view")));
        }
        dialog->SendMessage(WM_COMMAND, IDCANCEL);
        EXPECT_FALSE(dialog->IsWindow());
        EXPECT_NE(m_view->GetSlicingDialog(), nullptr) << "the dialog object outlives its window";
    }
}

// The name the output choice proposes follows the Output Files page: the page's mask when it is on,
// else the file's title with a number.
TEST_F(ViewSplitTest, TheProposedNameFollowsTheOutputFilesMask)
{
    m_view->CreatePreferencesWindow();
    CPreferencesDialog *window = m_view->GetPreferencesDialog();
    COutputFilesMaskDlg *page = window ? window->GetOutputFilesPage() : nullptr;
    ASSERT_NE(page, nullptr);
    const struct
    {
        const char *enabled;
        bool masked;
    } rows[] = {{"1", true}, {"0", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.enabled);
        platform::xml::Document doc;
        ASSERT_EQ(doc.loadXml(q("<options type=\"OUTPUT_MASK\" cur_mask=\"[source]_piece[n:2]\" enabled=\"%1\"/>")
                                  .arg(q(row.enabled))),
                  platform::xml::LoadResult::Loaded);
        ASSERT_TRUE(page->LoadFromXML(doc.selectSingleNode(q("options"))));
        ASSERT_EQ(m_view->IsOutputMaskEnabled(), row.masked);

        CDialogSplitByTimeSizeParts *dialog = open(33193, {"split_h264_aac_gop2s.mkv"});
        ASSERT_NE(dialog, nullptr);
        ASSERT_NO_FATAL_FAILURE(chooseParts(*dialog, 3));
        platform::ui::ModalScript script;
        QString proposed;
        script.answerFileDialog([&proposed](platform::ui::FileDialog &f) {
            proposed = f.GetFileNameText();
            return IDCANCEL;
        });
        dialog->SendMessage(WM_COMMAND, ids::kStart);
        EXPECT_FALSE(dialog->Run() && dialog->Run()->IsRunning()) << "a cancelled choice starts nothing";
        EXPECT_EQ(proposed.contains(q("_piece")), row.masked) << proposed.toStdString();
        EXPECT_TRUE(proposed.startsWith(q("split_h264_aac_gop2s"))) << proposed.toStdString();
        dialog->SendMessage(WM_COMMAND, IDCANCEL);
    }
}

// A run into three parts, with a file loaded in the view and without: the view lends its preview
// for the run and has it back, the parts are written, the finish box follows and the view's finish
// step runs with the dialog as owner.
TEST_F(ViewSplitTest, ARunIntoThreePartsEndsWithTheFinishBoxAndTheFinishStep)
{
    const struct
    {
        UINT command;
        const char *loaded; // null: nothing loaded
    } rows[] = {{33182, "mp4_h264_aac.mp4"}, {33193, nullptr}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.command);
        if (row.loaded) {
            ASSERT_NO_FATAL_FAILURE(load(row.loaded));
        } else {
            m_view->CloseCurrentSource();
        }
        m_view->finishes.clear();
        CDialogSplitByTimeSizeParts *dialog = open(row.command, {"split_h264_aac_gop2s.mkv"});
        ASSERT_NE(dialog, nullptr);
        ASSERT_NO_FATAL_FAILURE(chooseParts(*dialog, 3));
        const QString folder = TestEnv::makeTempDir(q("split-parts"));

        platform::ui::ModalScript script;
        script.answerFileDialog({folder + q("/parts.mkv")});
        QString finishText;
        script.answerDialog(dialogs::kYesNoTemplate, [&finishText](platform::ui::Dialog &d) {
            if (auto *box = dynamic_cast<CDlgSmallWnd *>(&d))
                finishText = box->m_strMessage;
            return IDNO;
        });
        dialog->SendMessage(WM_COMMAND, ids::kStart);
        ASSERT_TRUE(dialog->Run() && dialog->Run()->IsRunning()) << "the run started";
        if (row.loaded) {
            EXPECT_FALSE(playerResting()) << "the preview's graph goes for the run";
        }
        ASSERT_TRUE(waitFor([&] { return !dialog->Run()->IsRunning(); }, kWaitBound, "the split run ends"));

        const QStringList parts = dialog->Run()->GetResults();
        ASSERT_EQ(parts.size(), 3);
        for (const QString &part : parts) {
            EXPECT_TRUE(QFileInfo(part).absolutePath() == folder && QFileInfo(part).size() > 0) << part.toStdString();
        }
        EXPECT_TRUE(finishText.startsWith(q("Slicing process has been finished."))) << finishText.toStdString();
        ASSERT_EQ(m_view->finishes.size(), 1u);
        EXPECT_TRUE(m_view->finishes[0].first == dialog->GetWidget()) << "the finish step is told over the dialog";
        EXPECT_TRUE(m_view->finishes[0].second) << "a split never closes the program";
        if (row.loaded) {
            EXPECT_TRUE(playerResting()) << "the preview's graph is back";
        }
        EXPECT_EQ(m_view->Run().GetErrorCode(), 0);
        EXPECT_TRUE(dialog->IsWindow()) << "the window stays open across runs";
        dialog->SendMessage(WM_COMMAND, IDCANCEL);
    }
}

// An engine error ends the run: the view tells it over the dialog, and no finish box follows.
TEST_F(ViewSplitTest, AnEngineErrorIsToldByTheViewAndNoFinishBoxFollows)
{
    CDialogSplitByTimeSizeParts *dialog = open(33193, {"split_h264_aac.mp4"});
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseParts(*dialog, 2));
    // The output folder cannot be made: a file stands where it would be.
    QFile blocker(m_dir + q("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    platform::ui::ModalScript script;
    script.answerFileDialog({m_dir + q("/blocker/cut.mp4")});
    dialog->SendMessage(WM_COMMAND, ids::kStart);
    ASSERT_TRUE(dialog->Run() && dialog->Run()->IsRunning()) << "the run started";
    ASSERT_TRUE(waitFor([&] { return !dialog->Run()->IsRunning(); }, kWaitBound, "the split run ends"));

    std::vector<QString> boxes;
    bool finishBox = false;
    for (const platform::ui::ModalRequest &asked : script.asked()) {
        if (asked.kind == platform::ui::ModalRequest::Kind::MessageBox)
            boxes.push_back(asked.caption);
        finishBox = finishBox || asked.dialogId == dialogs::kYesNoTemplate;
    }
    EXPECT_EQ(boxes, std::vector<QString>{q("Korvane Video Editing Engine error")});
    EXPECT_FALSE(finishBox);
    EXPECT_NE(m_view->Run().GetErrorCode(), 0) << "the view keeps the run's error";
    EXPECT_EQ(m_view->finishes.size(), 1u) << "the run was not cancelled";
    EXPECT_TRUE(dialog->Run()->GetResults().isEmpty());
}

// Add to batch hands one task per listed file to the view's batch manager and starts nothing;
// without a batch manager the tasks are dropped.
TEST_F(ViewSplitTest, AddToBatchHandsTheTasksToTheViewsBatchManager)
{
    for (const bool withBatch : {true, false}) {
        SCOPED_TRACE(withBatch ? "batch manager" : "none");
        RecordingBatch batch;
        m_view->SetBatchManager(withBatch ? &batch : nullptr);
        CDialogSplitByTimeSizeParts *dialog = open(33193, {"split_h264_aac.mp4", "split_audio.wav"});
        ASSERT_NE(dialog, nullptr);
        SplitOutputParams remembered;
        remembered.addToBatch = true; // the save dialog's don't-start-now box
        dialog->StartMemory().lastChoice = remembered;

        platform::ui::ModalScript script;
        script.answerFileDialog({m_dir + q("/cut.mp4")});
        dialog->SendMessage(WM_COMMAND, ids::kStart);
        EXPECT_FALSE(dialog->Run() && dialog->Run()->IsRunning()) << "nothing starts";
        std::vector<QString> sources;
        for (const auto &task : batch.tasks)
            sources.push_back(task->groups[0].tracks[0].clips[0].src);
        const std::vector<QString> expected{TestEnv::fixture(q("split_h264_aac.mp4")),
                                            TestEnv::fixture(q("split_audio.wav"))};
        EXPECT_EQ(sources, withBatch ? expected : std::vector<QString>());
        m_view->SetBatchManager(nullptr);
        dialog->SendMessage(WM_COMMAND, IDCANCEL);
    }
}

// The start builds the view's stream selection for the first listed file unless the selection
// describes that file already: splitting the edited file keeps the choices made for it.
TEST_F(ViewSplitTest, TheStartBuildsTheViewsStreamSelectionOnlyForAnotherFile)
{
    const struct
    {
        const char *listed;
        bool kept;
    } rows[] = {{"mp4_h264_aac.mp4", true}, {"split_h264_aac.mp4", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.listed);
        ASSERT_NO_FATAL_FAILURE(load("mp4_h264_aac.mp4"));
        // The edited file's selection, as opening it from the library builds it.
        HRESULT hr = E_FAIL;
        MediaLibraryItemInfo edited;
        edited.m_path = TestEnv::fixture(q("mp4_h264_aac.mp4"));
        edited.m_probe = CMediaTypeChecker(edited.m_path, 0, &hr, g_ComponentProfile, QString(), 0, kProbeStreams);
        ASSERT_EQ(hr, S_OK);
        m_view->BuildStreamSelection(edited, false);
        ASSERT_NE(m_view->GetStreamSelection(), nullptr);
        const QPointer<QWidget> before = m_view->GetStreamSelection()->GetWidget();
        RecordingBatch batch;
        m_view->SetBatchManager(&batch);
        CDialogSplitByTimeSizeParts *dialog = open(33182, {row.listed});
        ASSERT_NE(dialog, nullptr);
        SplitOutputParams remembered;
        remembered.addToBatch = true;
        dialog->StartMemory().lastChoice = remembered;

        platform::ui::ModalScript script;
        script.answerFileDialog({m_dir + q("/cut.mp4")});
        dialog->SendMessage(WM_COMMAND, ids::kStart);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(batch.tasks.size(), 1u);
        ASSERT_NE(m_view->GetStreamSelection(), nullptr);
        EXPECT_EQ(m_view->GetStreamSelection()->GetItem().path, TestEnv::fixture(q(row.listed)));
        EXPECT_EQ(!before.isNull(), row.kept);
        m_view->SetBatchManager(nullptr);
        dialog->SendMessage(WM_COMMAND, IDCANCEL);
    }
}

// The progress text the notification area shows follows the split dialog while it is shown: its
// run's progress window, and nothing while no run goes.
TEST_F(ViewSplitTest, TheProgressTextIsTheShownSplitDialogsRun)
{
    const ComPtr<FakeEngine> engine = useEndlessEngine();
    CDialogSplitByTimeSizeParts *dialog = open(33193, {"split_audio.wav"});
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(m_view->GetProgressText(), QString()) << "no run yet";

    platform::ui::ModalScript script;
    script.answerFileDialog({m_dir + q("/cut.wav")});
    dialog->SendMessage(WM_COMMAND, ids::kStart);
    ASSERT_TRUE(engine->running) << "the run started";
    const CDialogProgress *progress = dialog->Run() ? dialog->Run()->GetProgress() : nullptr;
    ASSERT_TRUE(progress && progress->IsWindow());
    const QString text = m_view->GetProgressText();
    EXPECT_TRUE(text.startsWith(q("Progress information:"))) << text.toStdString();
    EXPECT_EQ(text.toStdString(), progress->GetProgressSummary().toStdString());
}

// The view going while the dialog is open takes the window with it and stops a run it follows,
// whose job file goes; the view is not called back.
TEST_F(ViewSplitTest, ClosingTheViewWithTheDialogOpenStopsItsRun)
{
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "a run going" : "idle");
        if (!m_view) {
            ASSERT_NO_FATAL_FAILURE(SetUp());
        }
        const ComPtr<FakeEngine> engine = useEndlessEngine();
        CDialogSplitByTimeSizeParts *dialog = open(33193, {"split_audio.wav"});
        ASSERT_NE(dialog, nullptr);
        QPointer<QWidget> window = dialog->GetWidget();
        if (running) {
            platform::ui::ModalScript script;
            script.answerFileDialog({m_dir + q("/cut.wav")});
            dialog->SendMessage(WM_COMMAND, ids::kStart);
            ASSERT_TRUE(engine->running) << "the run started";
            ASSERT_TRUE(QFile::exists(engine->jobFile));
        }
        m_view->CloseCurrentSource();
        m_view.reset();
        EXPECT_TRUE(window.isNull()) << "the window went with the view";
        EXPECT_EQ(engine->stops.load(), running ? 1 : 0);
        EXPECT_FALSE(engine->running);
        if (running) {
            EXPECT_FALSE(QFile::exists(engine->jobFile)) << "the job file goes with the run";
        }
    }
}
