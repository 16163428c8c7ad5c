#include "shell/CSheartailAppView.h"
#include "shell/CommandIds.h"

#include "dialogs/IMainView.h"

#include "shell/CSheartailAppApp.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/StreamSelectionPanel.h"

#include "../common/FakeEngineBase.h"
#include "../common/NullBatchManager.h"
#include "../common/TestEnv.h"
#include "../common/WindowLookup.h"

#include "components/slider/SliderWidget.h"
#include "core/CSettingsStore.h"
#include "core/SettingsTestSupport.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/CDialogProgress.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"

#include "platform/ui/FrameWindow.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include <QFile>

#include "SavedOptions.h"
#include "ViewTimelineSupport.h"
#include "platform/ui/Shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

constexpr std::int64_t kSecond = 10'000'000;

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// An engine that records the job it is given; the test fires its callbacks from a thread of its own.
class RecordingEngine : public clipwright::test::FakeEngineBase
{
public:
    HRESULT Start() override
    {
        ++starts;
        return S_OK;
    }
    HRESULT Stop() override { return S_OK; }
    HRESULT SetValue(const GUID *parameter, const platform::Variant *value) override
    {
        if (*parameter == editengine::Param::JobFile)
            jobFile = value->toText();
        else if (*parameter == editengine::Param::JobText)
            jobText = value->toText();
        else if (*parameter == editengine::Param::DataStreamType)
            ++dataStreamSets;
        return S_OK;
    }
    HRESULT GetValue(const GUID *parameter, platform::Variant *value) override
    {
        if (*parameter != editengine::Param::FlagsSet)
            return E_FAIL;
        *value = platform::Variant(std::uint32_t{0});
        return S_OK;
    }
    HRESULT CommitChanges(platform::Variant *) override { return S_OK; }

    void stopTimes(int count)
    {
        std::atomic<bool> done = false;
        std::thread worker([&] {
            const platform::ComPtr<IEditEngineControlCB> cb = callback();
            cb->OnStarted();
            for (int i = 0; i < count; ++i)
                cb->OnStopped();
            done = true;
        });
        platform::ui::WaitPumping([&] { return done.load(); }, 30000);
        worker.join();
    }

    // The output names and clip spans of the job file.
    std::vector<std::tuple<QString, std::int64_t, std::int64_t>> jobOutputs() const
    {
        std::vector<std::tuple<QString, std::int64_t, std::int64_t>> outputs;
        CTimelinesXml reader;
        if (reader.LoadFile(jobFile) != S_OK)
            return outputs;
        for (int i = 0; i < reader.CountTimelineNodes(q("timeline")); ++i) {
            platform::xml::Node node;
            KVN_TimeLine timeline;
            if (reader.GetTimelineNode(q("timeline"), i, node) != S_OK || reader.ParseTimeline(node, timeline) != S_OK)
                continue;
            const KVN_TimeLineClip &clip = timeline.groups.at(0).tracks.at(0).clips.at(0);
            outputs.emplace_back(timeline.groups[0].output, clip.start, clip.stop);
        }
        return outputs;
    }

    int starts = 0;
    int dataStreamSets = 0;
    QString jobFile, jobText;
};

class FakeBatch : public clipwright::test::NullBatchManager
{
public:
    int AddTask(std::unique_ptr<KVN_TimeLine> &task) override
    {
        offered << task->groups.at(0).output;
        const int answer = answers.empty() ? 1 : answers.takeFirst();
        if (answer == 1)
            added.push_back(std::move(task));
        return answer;
    }
    int UpdateTask(int index, std::unique_ptr<KVN_TimeLine> &task, bool checkNames) override
    {
        updated << QStringLiteral("%1 %2 %3").arg(index).arg(task->groups.at(0).output).arg(checkNames);
        return answers.empty() ? 1 : answers.takeFirst();
    }
    int GetTaskCount() override { return taskCount; }
    int GetCurrentTaskIndex() override { return current; }
    void SelectTask(int index) override { selected = index; }

    QStringList offered, updated;
    QList<int> answers;
    int current = -1;
    std::vector<std::unique_ptr<KVN_TimeLine>> added;
    int taskCount = 0;
    int selected = 5;
};

// The timeline control over a file played over and over: with a period, each position's source
// time is the position within it.
class RepeatingSlider final : public slider::SliderWidget
{
public:
    HRESULT GetMarker(std::int32_t marker, SliderMarkerInfo &info) const override
    {
        const HRESULT hr = SliderWidget::GetMarker(marker, info);
        if (SUCCEEDED(hr) && period > 0)
            info.sourceTime = info.timelineTime % period;
        return hr;
    }
    std::int64_t period = 0;
};

// A view on a real timeline control.
class SaveView final : public CSheartailAppView
{
public:
    using CSheartailAppView::CSheartailAppView;
    RepeatingSlider control;

protected:
    ISliderControl *TimelineControl() const override { return const_cast<RepeatingSlider *>(&control); }
};

QString sourceText(const QString &source, const MarkerList &markers)
{
    return markedSourceText(source, 10 * kSecond, markers);
}


class ViewSaveTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        ASSERT_TRUE(globalSettingsStore().Open());
        m_dir = clipwright::test::TestEnv::makeTempDir() + u'/';
        m_view = std::make_unique<SaveView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
        m_engine = new RecordingEngine;
        m_view->SetEditEngine(platform::ComPtr<IEditEngineControl>(m_engine),
                              platform::ComPtr<platform::graph::IModuleConfig>(m_engine));
    }
    void TearDown() override
    {
        m_view.reset();
        m_engine->Release();
        HiveFixture::TearDown();
    }

    void loadSource(const MarkerList &markers)
    {
        const QString source = m_dir + q("clip.mp4");
        ASSERT_EQ(m_view->control.Model().LoadTimelineXml(sourceText(source, markers), false), S_OK);
        m_view->SetSourcePath(source);
        m_view->panels().streams.SetEditingStreamChoices(
            {std::vector<std::int32_t>{0}, std::vector<std::int32_t>{0}, {}});
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<SaveView> m_view;
    RecordingEngine *m_engine = nullptr;
    QString m_dir;
};

// Two markers at one position refuse the save with the message; coinciding markers among more go
// silently and the save goes on.
TEST_F(ViewSaveTest, IntervalCheck)
{
    loadSource(kTwoKept);
    m_view->control.period = 5 * kSecond;
    m_view->control.RemoveAllMarkers(); // the start and the end, both second 0 of the file
    ASSERT_EQ(m_view->control.GetMarkerCount(), 2);
    {
        platform::ui::ModalScript script;
        script.answerMessageBox(IDOK, q("No intervals selected."));
        EXPECT_EQ(m_view->panels().save.CheckIntervalsSelected(), E_FAIL);
        EXPECT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(m_view->control.GetMarkerCount(), 2);
    }
    // 0, 2 s, 7 s and 10 s read as seconds 0, 2, 2 and 0: the one at 2 s goes.
    for (const std::int64_t time : {2 * kSecond, 7 * kSecond})
        ASSERT_GE(m_view->control.AddMarkerAt(time), 0);
    ASSERT_EQ(m_view->control.GetMarkerCount(), 4);
    platform::ui::ModalScript script;
    EXPECT_EQ(m_view->panels().save.CheckIntervalsSelected(), S_OK);
    EXPECT_TRUE(script.asked().empty());
    std::vector<std::int64_t> left;
    for (std::int32_t i = 0; i < m_view->control.GetMarkerCount(); ++i) {
        SliderMarkerInfo marker;
        ASSERT_EQ(m_view->control.GetMarker(i, marker), S_OK);
        left.push_back(marker.timelineTime);
    }
    EXPECT_EQ(left, (std::vector<std::int64_t>{0, 7 * kSecond, 10 * kSecond}));
}

// Save All Fragments: kept fragments only when the question is answered No (all with Yes), numbered
// from the chosen name past files that exist, one job; the run ends with one result box.
TEST_F(ViewSaveTest, SaveAllFragments)
{
    loadSource(kTwoKept);
    ASSERT_TRUE(QFile(m_dir + q("holiday0001.mp4")).open(QIODevice::WriteOnly));
    const struct
    {
        int answer;
        std::vector<std::tuple<QString, std::int64_t, std::int64_t>> outputs;
    } rows[] = {
        {IDNO,
         {{m_dir + q("holiday0002.mp4"), 0, 3 * kSecond}, {m_dir + q("holiday0003.mp4"), 6 * kSecond, 8 * kSecond}}},
        {IDYES,
         {{m_dir + q("holiday0004.mp4"), 0, 3 * kSecond},
          {m_dir + q("holiday0005.mp4"), 3 * kSecond, 6 * kSecond},
          {m_dir + q("holiday0006.mp4"), 6 * kSecond, 8 * kSecond},
          {m_dir + q("holiday0007.mp4"), 8 * kSecond, 10 * kSecond}}},
    };
    for (const auto &row : rows) {
        platform::ui::ModalScript script;
        script.answerDialog(dialogs::kYesNoTemplate, row.answer);
        script.answerFileDialog({m_dir + q("holiday.mp4")}, 1);
        script.answerDialog(dialogs::kOkBoxTemplate, IDOK);
        m_view->OnSaveAllFragmentsAs();
        EXPECT_EQ(m_engine->jobOutputs(), row.outputs);
        QStringList names;
        for (const auto &output : row.outputs)
            names << std::get<0>(output);
        EXPECT_EQ(m_view->Run().m_outputFiles, names);

        m_engine->stopTimes(static_cast<int>(row.outputs.size()));
        EXPECT_FALSE(m_view->Run().IsRunning());
        EXPECT_FALSE(QFile::exists(m_engine->jobFile));
        ASSERT_EQ(script.asked().size(), 3u);
        EXPECT_EQ(script.asked()[2].dialogId, dialogs::kOkBoxTemplate);
    }
}

// Save Selected Fragment, chosen from the save drop-down: the fragment before the selected marker,
// written and listed under the chosen name itself, with the chosen output type; the choice keeps its
// button on the editing panel.
TEST_F(ViewSaveTest, SaveSelectedFragmentUsesTheChosenName)
{
    loadSource(kTwoKept);
    m_view->panels().streams.SetEditingStreamChoices({std::vector<std::int32_t>{0}, std::vector<std::int32_t>{0}, {0}});
    m_view->control.Model().SelectMarker(2, false);
    platform::ui::ModalScript script;
    script.answerPopupMenu(shell::kCmdSaveMenuSelectedFragmentAs);
    script.answerFileDialog({m_dir + q("chosen.mp4")}, 1);
    script.answerDialog(dialogs::kOkBoxTemplate, IDOK);
    m_view->SendMessage(WM_COMMAND, shell::kCtlSaveDropDown);
    // The menu's choice comes back as a posted command.
    ASSERT_TRUE(platform::ui::WaitPumping([&] { return m_engine->starts > 0; }, 30000)) << "no run started";
    ASSERT_FALSE(script.asked().empty());
    const std::vector<platform::ui::ModalRequest::MenuItem> &items = script.asked().front().menuItems;
    const auto item = std::find_if(items.begin(), items.end(), [](const platform::ui::ModalRequest::MenuItem &i) {
        return i.id == shell::kCmdSaveMenuSelectedFragmentAs;
    });
    ASSERT_NE(item, items.end());
    EXPECT_EQ(item->flags & MF_GRAYED, 0u);
    EXPECT_EQ(realview::savedOption(*m_view, q("EditPanelVisibleButtonIndex")), 0);
    using Output = std::tuple<QString, std::int64_t, std::int64_t>;
    EXPECT_EQ(m_engine->jobOutputs(), (std::vector<Output>{{m_dir + q("chosen.mp4"), 3 * kSecond, 6 * kSecond}}));
    EXPECT_EQ(m_view->Run().m_outputFiles, QStringList{m_dir + q("chosen.mp4")});
    // Without a GPS stream the ticked subtitle stays in the job.
    CTimelinesXml reader;
    ASSERT_EQ(reader.LoadFile(m_engine->jobFile), S_OK);
    KVN_TimeLine job;
    ASSERT_EQ(reader.ReadTimeline(job), S_OK);
    EXPECT_EQ(job.groups.at(0).tracks.at(0).text, 1);
    EXPECT_EQ(m_view->panels().save.GetOutputNaming().fileName, m_dir + q("chosen.mp4"));
    EXPECT_EQ(m_view->GetOutputFolderShown(), m_dir);
    m_engine->stopTimes(1);
}

// Automatic names: two tasks in a row get two numbered names without a dialog; a name conflict
// (answer 0) takes the next name and offers the task again.
TEST_F(ViewSaveTest, AddTasksWithAutomaticNames)
{
    loadSource(kTwoKept);
    EXPECT_FALSE(m_view->AddTaskToBatchList()) << "no batch manager";
    FakeBatch batch;
    m_view->SetBatchManager(&batch);
    m_view->OnToggleBatchAutoFileNaming();
    ASSERT_TRUE(m_view->panels().save.IsBatchAutoFileNaming());
    std::uint32_t stored = 0;
    EXPECT_TRUE(
        globalSettingsStore().GetDWORD(q("HKEY_CURRENT_USER\\Software\\Clipwright\\BatchAutoFileNaming"), &stored));
    EXPECT_EQ(stored, 1u);

    batch.answers = {1, 0, 1};
    platform::ui::ModalScript script;
    EXPECT_TRUE(m_view->AddTaskToBatchList());
    EXPECT_TRUE(m_view->AddTaskToBatchList());
    EXPECT_TRUE(script.asked().empty());
    EXPECT_EQ(batch.offered,
              (QStringList{m_dir + q("clip_0001.mp4"), m_dir + q("clip_0002.mp4"), m_dir + q("clip_0003.mp4")}));
    EXPECT_EQ(batch.added.size(), 2u);

    batch.answers = {-1};
    EXPECT_FALSE(m_view->AddTaskToBatchList()) << "refused";
    m_view->SetBatchManager(nullptr);
}

// Update Task: none without a current task; a name conflict asks for another name and updates
// again, a cancelled name answers 0.
TEST_F(ViewSaveTest, UpdateTaskAsksOnConflict)
{
    loadSource(kTwoKept);
    m_view->panels().save.SetOutputFileNameText(m_dir + q("a.mp4"));
    FakeBatch batch;
    m_view->SetBatchManager(&batch);
    EXPECT_EQ(m_view->OnUpdateTask(), -1);
    EXPECT_TRUE(batch.updated.isEmpty());

    batch.current = 3;
    batch.answers = {0, 1};
    {
        platform::ui::ModalScript script;
        script.answerFileDialog({m_dir + q("b.mp4")}, 1);
        EXPECT_EQ(m_view->OnUpdateTask(), 1);
    }
    EXPECT_EQ(batch.updated, (QStringList{"3 " + m_dir + "a.mp4 1", "3 " + m_dir + "b.mp4 1"}));
    batch.answers = {0};
    platform::ui::ModalScript script;
    script.answerFileDialogCancel();
    EXPECT_EQ(m_view->OnUpdateTask(), 0);
    m_view->SetBatchManager(nullptr);
}

// "Save..." with tasks waiting asks first; a cancelled question starts nothing.
TEST_F(ViewSaveTest, SaveWithTasksWaitingAsks)
{
    loadSource(kTwoKept);
    FakeBatch batch;
    batch.taskCount = 2;
    m_view->SetBatchManager(&batch);
    platform::ui::ModalScript script;
    script.answerDialog(248, 0);
    m_view->OnEditStartTrimming();
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(m_engine->starts, 0);
    m_view->SetBatchManager(nullptr);
}

// "Save..." without waiting tasks asks for the name and starts one output of the kept fragments;
// the run ends at its one stop without a result box.
TEST_F(ViewSaveTest, SaveStartsOneOutput)
{
    loadSource(kTwoKept);
    platform::ui::ModalScript script;
    script.answerFileDialog({m_dir + q("whole.mp4")}, 1);
    m_view->SendMessage(WM_COMMAND, 32800);
    ASSERT_EQ(m_engine->starts, 1);
    EXPECT_EQ(m_view->panels().save.GetOutputNaming().fileName, m_dir + q("whole.mp4"));
    CTimelinesXml reader;
    ASSERT_EQ(reader.LoadString(m_engine->jobText), S_OK);
    KVN_TimeLine job;
    ASSERT_EQ(reader.ReadTimeline(job), S_OK);
    ASSERT_EQ(job.groupCount(), 1);
    EXPECT_EQ(job.groups[0].output, m_dir + q("whole.mp4"));
    const auto &clips = job.groups[0].tracks.at(0).clips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(std::make_pair(clips[0].start, clips[0].stop), std::make_pair(std::int64_t{0}, 3 * kSecond));
    EXPECT_EQ(std::make_pair(clips[1].start, clips[1].stop), std::make_pair(6 * kSecond, 8 * kSecond));
    const CDialogProgress *progress = clipwright::test::topWindow<CDialogProgress>(m_view->GetWidget());
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->GetOperation(), 3);
    EXPECT_EQ(m_engine->dataStreamSets, 1) << "the engine is told about the data stream";

    m_engine->stopTimes(1);
    EXPECT_FALSE(m_view->Run().IsRunning());
    EXPECT_EQ(script.asked().size(), 1u);
}

// Saving to the batch list: a name conflict asks for another name and offers the task again.
TEST_F(ViewSaveTest, SaveToBatchRenamesOnConflict)
{
    loadSource(kTwoKept);
    FakeBatch batch;
    m_view->SetBatchManager(&batch);
    m_view->panels().save.SetSaveToBatch(true);
    m_view->panels().save.SetOutputFileNameText(m_dir + q("a.mp4"));
    batch.answers = {0, 1};
    platform::ui::ModalScript script;
    script.answerFileDialog({m_dir + q("b.mp4")}, 1);
    m_view->StartTrimProcess(false);
    EXPECT_EQ(batch.offered, (QStringList{m_dir + q("a.mp4"), m_dir + q("b.mp4")}));
    EXPECT_EQ(batch.added.size(), 1u);
    EXPECT_EQ(m_engine->starts, 0);
    m_view->SetBatchManager(nullptr);
}

// The notification-area icon during a run: its tip follows the progress window while the view is
// hidden; Show Program removes it.
TEST_F(ViewSaveTest, TrayIconDuringARun)
{
    loadSource(kTwoKept);
    platform::ui::ModalScript script;
    script.answerDialog(dialogs::kYesNoTemplate, IDNO);
    script.answerFileDialog({m_dir + q("holiday.mp4")}, 1);
    script.answerDialog(dialogs::kOkBoxTemplate, IDOK);
    m_view->OnSaveAllFragmentsAs();
    ASSERT_TRUE(m_view->Run().IsRunning());

    m_view->SendMessage(kMainViewMinimizeToTray);
    ASSERT_NE(m_view->GetTrayIcon(), nullptr);
    EXPECT_EQ(m_view->GetTrayIcon()->Tip(), q("Clipwright"));
    m_view->GetWidget()->hide();
    m_view->SendMessage(WM_TIMER, shell::kTimerRunProgress);
    const CDialogProgress *progress = clipwright::test::topWindow<CDialogProgress>(m_view->GetWidget());
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(m_view->GetTrayIcon()->Tip(), progress->GetProgressSummary().left(128));
    EXPECT_FALSE(m_view->GetTrayIcon()->Tip().isEmpty());
    m_view->SendMessage(WM_COMMAND, shell::kCmdShowProgress);
    EXPECT_EQ(m_view->GetTrayIcon()->Tip(), q("Clipwright"));
    m_view->SendMessage(WM_COMMAND, 32869);
    EXPECT_EQ(m_view->GetTrayIcon(), nullptr);
    m_engine->stopTimes(2);
}

} // namespace
