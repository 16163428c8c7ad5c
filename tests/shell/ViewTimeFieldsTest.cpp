#include "shell/CSheartailAppView.h"
#include "shell/CommandIds.h"

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/panels/ITimeFieldsPanelHost.h"
#include "shell/panels/TimeFieldsPanel.h"

#include "components/slider/SliderApi.h"
#include "components/slider/SliderWidget.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/TimeFieldText.h"
#include "core/CSettingsStore.h"
#include "core/SettingsTestSupport.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"
#include "timeline/TimelineRecords.h"
#include "timelineedit/CURActionMarkerMove.h"

#include "common/TestEnv.h"
#include "common/TimeUnits.h"
#include "platform/ui/FrameWindow.h"

#include "ViewTimelineSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using clipwright::test::kSecond;

// A source's frame index as the timeline control's configuration answers it: evenly spaced frames
// from offset on, with a key frame every keyInterval frames.
class FrameIndexConfig final : public platform::graph::IModuleConfig
{
public:
    FrameIndexConfig(int fps, int keyInterval, std::int64_t duration, std::int64_t offset = 0)
        : m_step(kSecond / fps), m_keyInterval(keyInterval), m_duration(duration), m_offset(offset)
    {
    }
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {{platform::graph::IID_IModuleConfig, this}});
    }
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    HRESULT SetValue(const GUID *, const platform::Variant *) override { return S_OK; }
    HRESULT CommitChanges(platform::Variant *) override { return S_OK; }
    HRESULT GetValue(const GUID *parameter, platform::Variant *value) override
    {
        using namespace slider::Config;
        const std::int64_t keyStep = m_step * m_keyInterval;
        const std::int64_t lastKey = (m_duration - 1) / keyStep * keyStep;
        if (*parameter == Duration) {
            *value = platform::Variant(m_duration);
        } else if (*parameter == LastKeyFrame) {
            *value = platform::Variant(lastKey);
        } else if (*parameter == NearestKeyFrame) {
            const std::int64_t time = value->toInt64();
            *value = platform::Variant(std::min(lastKey, (time + keyStep / 2) / keyStep * keyStep));
        } else if (*parameter == FrameStarts) {
            ++queries;
            auto *range = static_cast<SliderTimeRange *>(const_cast<void *>(value->toBytes().data));
            range->times.clear();
            const std::int64_t from = std::max<std::int64_t>(range->start - m_offset, 0);
            for (std::int64_t t = (from + m_step - 1) / m_step * m_step + m_offset; t < range->end && t < m_duration;
                 t += m_step)
                range->times.push_back(t);
        } else {
            return E_INVALIDARG;
        }
        return S_OK;
    }
    int queries = 0;

private:
    std::int64_t m_step;
    int m_keyInterval;
    std::int64_t m_duration;
    std::int64_t m_offset;
};

// A view whose editing player's frame grid leaves every time as it is and whose seeks are
// recorded; with a control set, the view drives that real timeline control.
class TimeView final : public CSheartailAppView
{
public:
    using CSheartailAppView::CSheartailAppView;
    bool hasPlayer = false;
    slider::SliderWidget *control = nullptr;
    std::vector<std::int64_t> seeks;

protected:
    int SnapToEditingPlayerGrid(std::int64_t &) override { return hasPlayer ? 0 : -1; }
    ISliderControl *TimelineControl() const override { return control ? control : CSheartailAppView::TimelineControl(); }
    bool EditingPlayerHasMedia() const override { return hasPlayer; }
    void SeekEditingPlayer(std::int64_t time) override { seeks.push_back(time); }
};

QString sourceText(const MarkerList &markers)
{
    return markedSourceText(QStringLiteral("/media/mp4_h264_aac.mp4"), 2 * kSecond, markers);
}

class ViewTimeFieldsTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        ASSERT_TRUE(globalSettingsStore().Open());
        m_view = std::make_unique<TimeView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
    }
    void TearDown() override
    {
        m_view->SetSliderConfig(nullptr);
        m_view.reset();
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<TimeView> m_view;
    FrameIndexConfig m_clip25{25, 12, 4 * kSecond};          // 25 fps, a key frame every 12
    FrameIndexConfig m_clip30{30, 30, kSecond};              // the 1-second 30 fps clip
    FrameIndexConfig m_offGrid{30, 30, 4 * kSecond, 70'000}; // 30 fps whose pictures start at 7 ms
};

TEST_F(ViewTimeFieldsTest, WithoutTheConfigurationLookupsGiveThePositionBack)
{
    int frame = 7;
    std::int64_t time = 5;
    EXPECT_EQ(m_view->GetFrameInSecond(kSecond, &frame), E_FAIL);
    EXPECT_EQ(m_view->GetFrameTime(kSecond, 3, &time), E_FAIL);
    EXPECT_EQ(m_view->panels().timeFields.NearestKeyFramePosition(12'345), 12'345);
    EXPECT_EQ(m_view->panels().timeFields.NextKeyFramePosition(12'345), 12'345);
    EXPECT_EQ(m_view->GetMovieDurationPosition(), 0);
    EXPECT_EQ(m_view->GetLastKeyFramePosition(), 0);
}

// A typed 00:00:01;02 (frame 27) lands on the key frame at frame 24; the end and the last key frame.
TEST_F(ViewTimeFieldsTest, KeyFramesAndLengthComeFromTheConfiguration)
{
    m_view->SetSliderConfig(platform::ComPtr<platform::graph::IModuleConfig>(&m_clip25));
    EXPECT_EQ(m_view->panels().timeFields.NearestKeyFramePosition(27 * 400'000), 24 * 400'000);
    EXPECT_EQ(m_view->GetMovieDurationPosition(), 4 * kSecond);
    EXPECT_EQ(m_view->GetLastKeyFramePosition(), 96 * 400'000);

    std::int64_t position = 1'100'000 + kSecond; // between frames 27 and 28
    int index = -1;
    ASSERT_EQ(m_view->GetFrameInSecond(position, index), S_OK);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(position, 27 * 400'000);
}

// A position moves back to the picture shown there and is numbered within that picture's own second.
// Pictures off the whole seconds leave a gap before each second's first: the second before holds it.
TEST_F(ViewTimeFieldsTest, APositionMovesToThePictureShownThere)
{
    m_view->SetSliderConfig(platform::ComPtr<platform::graph::IModuleConfig>(&m_offGrid));
    constexpr std::int64_t kStep = kSecond / 30;
    const struct
    {
        std::int64_t position, expected;
        int index;
    } rows[] = {
        {kSecond + 30'000, 70'000 + 29 * kStep, 29},       // in the gap before second 1's first picture
        {70'000 + 30 * kStep + 1, 70'000 + 30 * kStep, 0}, // just after that picture
        {25'000'000, 70'000 + 74 * kStep, 14},             // within a second
        {30'000, 30'000, 0},                               // before the first picture: left as it is
    };
    for (const auto &row : rows) {
        std::int64_t position = row.position;
        int index = -1;
        ASSERT_EQ(m_view->GetFrameInSecond(position, index), S_OK) << row.position;
        EXPECT_EQ(position, row.expected) << row.position;
        EXPECT_EQ(index, row.index) << row.position;
    }
}

TEST_F(ViewTimeFieldsTest, TimeFieldSlotsCountAndFindFrames)
{
    m_view->SetSliderConfig(platform::ComPtr<platform::graph::IModuleConfig>(&m_clip25));
    const struct
    {
        std::int64_t time;
        int expected;
    } counts[] = {{0, 0}, {kSecond + 800'000, 2}, {kSecond + 1'000'000, 3}, {3 * kSecond + 9'600'000, 24}};
    for (const auto &row : counts) {
        int frame = -1;
        ASSERT_EQ(m_view->GetFrameInSecond(row.time, &frame), S_OK);
        EXPECT_EQ(frame, row.expected) << row.time;
    }
    const struct
    {
        std::int64_t time;
        int frame;
        std::int64_t expected;
    } times[] = {
        {5'000'000, -1, 0},                             // before the first second
        {2 * kSecond + 100, -1, kSecond + 9'600'000},   // the last frame of the second before
        {0, 30, 12'000'000},                            // frame 30 counted from 0
        {kSecond, 0, kSecond},                          // the second's first frame
        {0, 500, 4 * kSecond - 400'000},                // past the end: the last frame
    };
    for (const auto &row : times) {
        std::int64_t time = -7;
        ASSERT_EQ(m_view->GetFrameTime(row.time, row.frame, &time), S_OK);
        EXPECT_EQ(time, row.expected) << row.time << " " << row.frame;
    }
}

// The frame counts are cached, bounded, and forgotten when another source or configuration comes.
TEST_F(ViewTimeFieldsTest, FrameCountCacheIsBoundedAndClearedOnSourceChange)
{
    m_view->SetSliderConfig(platform::ComPtr<platform::graph::IModuleConfig>(&m_clip25));
    int frame = 0;
    ASSERT_EQ(m_view->GetFrameInSecond(5'000'000, &frame), S_OK);
    EXPECT_EQ(frame, 13);
    const int queries = m_clip25.queries;
    ASSERT_EQ(m_view->GetFrameInSecond(5'000'000, &frame), S_OK);
    EXPECT_EQ(m_clip25.queries, queries);

    for (int i = 0; i < 1200; ++i)
        ASSERT_EQ(m_view->GetFrameInSecond(i * 1000, &frame), S_OK);
    EXPECT_EQ(m_view->panels().timeFields.FrameCountCacheSize(), shell::TimeFieldsPanel::kFrameCountCacheSize);

    // The 30 fps clip loads: its own frame numbers at once.
    m_view->SetSliderConfig(platform::ComPtr<platform::graph::IModuleConfig>(&m_clip30));
    ASSERT_EQ(m_view->GetFrameInSecond(5'000'000, &frame), S_OK);
    EXPECT_EQ(frame, 16); // 15 * 333,333 lies before 0.5 s
    m_view->SetSourcePath(QStringLiteral("/media/other.mp4"));
    EXPECT_EQ(m_view->panels().timeFields.FrameCountCacheSize(), 0u);
}

TEST_F(ViewTimeFieldsTest, CorrectTimeRoundsUpToHundredths)
{
    const struct
    {
        bool player;
        std::int64_t time, expected;
        int answer;
    } rows[] = {
        {true, 12'340'000, 12'400'000, 1},
        {true, 12'300'000, 12'300'000, 0},
        {false, 12'340'000, 12'340'000, 0},
    };
    for (const auto &row : rows) {
        m_view->hasPlayer = row.player;
        std::int64_t time = row.time;
        EXPECT_EQ(m_view->CorrectTime(time, true), row.answer) << row.time;
        EXPECT_EQ(time, row.expected);
    }
}

// The view on a real timeline control whose configuration reads the fixture's frames: 2 s at
// 25 fps, a key frame every 12 frames (the last at frame 48).
class ViewTypedTimesTest : public ViewTimeFieldsTest
{
protected:
    static constexpr std::int64_t kFrame = 400'000;

    void load(const MarkerList &markers,
              const char *fixture = "mp4_h264_aac.mp4")
    {
        m_view->control = &m_control;
        ASSERT_EQ(m_control.Model().LoadTimelineXml(sourceText(markers), false), S_OK);
        openSource(fixture);
        m_view->hasPlayer = true;
    }
    void openSource(const char *fixture)
    {
        SliderSourceDescription source;
        source.sourcePath = clipwright::test::TestEnv::fixture(QString::fromLatin1(fixture));
        source.fileType = 12;
        ASSERT_EQ(m_control.SetSourceDescription(&source), S_OK);
        const platform::ComPtr<platform::graph::IModuleConfig> config = m_control.GetConfig();
        ASSERT_TRUE(config);
        m_view->SetSliderConfig(config);
        m_view->SetSourcePath(source.sourcePath);
    }

    slider::SliderWidget m_control;
};

// With snapping a typed position lands on the nearest key frame (00:00:01;02, frame 27, on frame
// 24), without it on the frame itself; typed past the last key frame and the end, on the length.
TEST_F(ViewTypedTimesTest, PositionLandsOnAKeyFrameOrTheEnd)
{
    load({{0, 0x2}, {2 * kSecond, 0}});
    auto *position = dynamic_cast<controls::CSkinEditFramesEx *>(m_view->GetDlgItem(shell::kCtlPositionField));
    ASSERT_NE(position, nullptr);
    controls::CSkinEditFramesEx &field = *position;
    const std::int64_t length = m_view->GetMovieDurationPosition();
    EXPECT_NEAR(static_cast<double>(length), 2.0 * kSecond, kFrame);
    m_view->options().m_UseKeyFramesOnSlider = 1; // the Control menu's slider key-frame positioning
    const struct
    {
        std::int64_t typed;
        int snap;
        std::int64_t expected;
    } rows[] = {
        {27 * kFrame, 1, 24 * kFrame},
        {27 * kFrame + 100'000, 0, 27 * kFrame},
        {3 * kSecond, 1, length},
        {3 * kSecond, 0, length},
        {48 * kFrame + 300'000, 1, 48 * kFrame}, // after the last key frame, before the end
    };
    for (const auto &row : rows) {
        field.SetTime(row.typed, true);
        m_view->ApplyPositionField(row.snap);
        EXPECT_EQ(field.GetTime(), row.expected) << row.typed << " snap " << row.snap;
        EXPECT_EQ(m_control.GetPosition(), row.expected) << row.typed;
        ASSERT_FALSE(m_view->seeks.empty());
        EXPECT_EQ(m_view->seeks.back(), row.expected);
    }

    // Nothing loaded: the field keeps what was typed.
    m_view->SetSourcePath(QString());
    field.SetTime(27 * kFrame, true);
    m_view->ApplyPositionField(1);
    EXPECT_EQ(field.GetTime(), 27 * kFrame);
}

// The time fields' frame numbers follow the source at once: 13 frames of 25 fps before 0.5 s,
// then 15 of the 30 fps clip.
TEST_F(ViewTypedTimesTest, FrameNumbersFollowTheLoadedClip)
{
    load({{0, 0x2}, {2 * kSecond, 0}});
    int frame = -1;
    ASSERT_EQ(m_view->GetFrameInSecond(5'000'000, &frame), S_OK);
    EXPECT_EQ(frame, 13);
    openSource("mp4_h264_30fps.mp4");
    ASSERT_EQ(m_view->GetFrameInSecond(5'000'000, &frame), S_OK);
    EXPECT_EQ(frame, 15);
    std::int64_t time = 0;
    ASSERT_EQ(m_view->GetFrameTime(0, 29, &time), S_OK);
    EXPECT_NEAR(static_cast<double>(time), 29.0 * kSecond / 30, 1.0);
}

// A timeline of two files whose pictures stand at different places within the second: 6.04 s of a
// 25 fps MP4 whose pictures start on the second (its last at 6.00 s), then Windows Media whose video
// starts 46 ms after its sound (its pictures from 6.086 s on). Each file's seconds begin at its own
// first picture: the second file's read 06;00 to 06;24, then 07;00, and the frame steps and the
// picture shown at a position count the same way.
TEST_F(ViewTypedTimesTest, EachFilesSecondsBeginAtItsOwnFirstPicture)
{
    constexpr std::int64_t kFirstLength = 6 * kSecond + kFrame;
    constexpr std::int64_t kSecondFirst = kFirstLength + 460'000; // the second file's first picture
    KVN_TimeLines root;
    root.SetCount(1);
    root.timelines[0].SetGroupCount(1);
    root.timelines[0].groups[0].SetTrackCount(1);
    KVN_TimeLineTrack &track = root.timelines[0].groups[0].tracks[0];
    track.SetClipCount(2);
    track.clips[0].src = clipwright::test::TestEnv::fixture(QStringLiteral("mp4_h264_aac_10s.mp4"));
    track.clips[0].stop = kFirstLength;
    track.clips[1].src = clipwright::test::TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2.wmv"));
    track.clips[1].stop = 20'920'000;
    CTimelinesXml writer;
    CXmlTextBuffer buffer;
    ASSERT_EQ(writer.Save(QString(), root, &buffer, false), S_OK);
    m_view->control = &m_control;
    ASSERT_EQ(m_control.Model().LoadTimelineXml(buffer.GetText(), false), S_OK);
    SliderSourceDescription project;
    project.sourcePath = QStringLiteral("/media/two.cwp");
    project.fileType = 20;
    ASSERT_EQ(m_control.SetSourceDescription(&project), S_OK);
    const platform::ComPtr<platform::graph::IModuleConfig> config = m_control.GetConfig();
    ASSERT_TRUE(config);
    m_view->SetSliderConfig(config);
    m_view->SetSourcePath(project.sourcePath);

    const struct
    {
        const char *what;
        std::int64_t time;
        const char *text;
    } fields[] = {
        {"the second file's start, showing its first picture", kFirstLength, "00:00:06;00"},
        {"its first picture", kSecondFirst, "00:00:06;00"},
        {"its picture 23", kSecondFirst + 23 * kFrame, "00:00:06;23"},
        {"its picture 24", kSecondFirst + 24 * kFrame, "00:00:06;24"},
        {"its picture 25", kSecondFirst + 25 * kFrame, "00:00:07;00"},
    };
    for (const auto &row : fields) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(controls::FormatFieldTime(row.time, controls::kTimeFrames, m_view.get(), true).toStdString(),
                  row.text);
    }
    // A frame step from second 6 lands on the second file's picture 24; a position just after it
    // moves back to it, numbered 24.
    std::int64_t time = -1;
    ASSERT_EQ(m_view->GetFrameTime(6 * kSecond, 24, &time), S_OK);
    EXPECT_EQ(time, kSecondFirst + 24 * kFrame);
    std::int64_t position = kSecondFirst + 24 * kFrame + 100'000;
    int index = -1;
    ASSERT_EQ(m_view->GetFrameInSecond(position, index), S_OK);
    EXPECT_EQ(position, kSecondFirst + 24 * kFrame);
    EXPECT_EQ(index, 24);
}

// The time-fields panel alone on a real timeline control reading the fixture's frames (2 s at
// 25 fps, a key frame every 12 frames); its host records seeks, the marker pair and undo pushes.
class FieldsHost final : public shell::ITimeFieldsPanelHost
{
public:
    FieldsHost()
    {
        const std::pair<controls::CSkinEditFramesEx *, int> fields[] = {
            {&position, 1011}, {&end, 1014}, {&begin, 1013}};
        for (const auto &[field, id] : fields) {
            field->setParent(&parent);
            field->Create(QRect(0, 0, 100, 26), id);
        }
    }

    ISliderControl *TimelineControl() const override { return control; }
    platform::graph::IModuleConfig *SliderConfig() const override { return config.get(); }
    bool HasSourcePath() const override { return true; }
    std::int64_t SourceLength() const override { return 0; }
    int SnapToEditingPlayerGrid(std::int64_t &) override { return hasPlayer ? 0 : -1; }
    bool EditingPlayerHasMedia() const override { return hasPlayer; }
    void SeekEditingPlayer(std::int64_t time) override { seeks.push_back(time); }
    bool IsKeyFrameSnapOn(int) const override { return true; }
    void SetTimelineKeyFrameSnap(std::int32_t value) override
    {
        const platform::Variant snap(value);
        (void)control->GetConfig()->SetValue(&slider::Config::KeyFrameSnapping, &snap);
    }
    controls::CSkinEditFramesEx *PositionField() const override { return &position; }
    controls::CSkinEditFramesEx *BeginField() const override { return &begin; }
    controls::CSkinEditFramesEx *EndField() const override { return &end; }
    std::pair<std::int32_t, std::int32_t> CurrentMarkerPair() override { return pair; }
    void SetCurrentMarkerPair(std::int32_t first, std::int32_t second) override { pair = {first, second}; }
    void SetMovedMarker(std::int32_t marker) override { movedMarker = marker; }
    void ResetMarkerSelection() override {}
    void UpdateSelectionLabel() override {}
    void PushUndoAction(std::unique_ptr<IActionBase> action) override { pushed.push_back(std::move(action)); }

    QWidget parent;
    mutable controls::CSkinEditFramesEx position, begin, end;
    slider::SliderWidget *control = nullptr;
    platform::ComPtr<platform::graph::IModuleConfig> config;
    bool hasPlayer = true;
    std::pair<std::int32_t, std::int32_t> pair{-1, -1};
    std::int32_t movedMarker = -1;
    std::vector<std::int64_t> seeks;
    std::vector<std::unique_ptr<IActionBase>> pushed;
};

class TimeFieldsPanelTest : public ::testing::Test
{
protected:
    static constexpr std::int64_t kFrame = 400'000;

    void load(const MarkerList &markers)
    {
        ASSERT_EQ(m_control.Model().LoadTimelineXml(sourceText(markers), false), S_OK);
        SliderSourceDescription source;
        source.sourcePath = clipwright::test::TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
        source.fileType = 12;
        ASSERT_EQ(m_control.SetSourceDescription(&source), S_OK);
        m_host.config = m_control.GetConfig();
        ASSERT_TRUE(m_host.config);
        m_host.control = &m_control;
    }

    slider::SliderWidget m_control;
    FieldsHost m_host;
    shell::TimeFieldsPanel m_panel{m_host};
};

// Typed begin and end move their markers to key frames, each move one undo action of the tab.
TEST_F(TimeFieldsPanelTest, BeginAndEndMoveTheirMarkers)
{
    load({{0, 0x2}, {10 * kFrame, 0}, {30 * kFrame, 0x2}, {2 * kSecond, 0}});
    controls::CSkinEditFramesEx &begin = m_host.begin;
    controls::CSkinEditFramesEx &end = m_host.end;

    // One marker selected on the control: no end marker.
    const std::int32_t on = 1, off = 0;
    ASSERT_EQ(m_control.SetMarkerFields(1, nullptr, nullptr, &on, nullptr, nullptr), S_OK);
    m_host.pair = {1, -1};
    begin.SetTime(15 * kFrame, true);
    m_panel.ApplyBeginField(1);
    SliderMarkerInfo marker;
    ASSERT_EQ(m_control.GetMarker(1, marker), S_OK);
    EXPECT_EQ(marker.timelineTime, 12 * kFrame);
    EXPECT_EQ(begin.GetTime(), 12 * kFrame);
    EXPECT_TRUE(end.IsReadOnly()) << "no end marker selected";
    EXPECT_EQ(end.GetTime(), 12 * kFrame);

    // The end marker alone selected: it stays the end, the begin becomes none and shows the end.
    end.SetReadOnly(false);
    ASSERT_EQ(m_control.SetMarkerFields(1, nullptr, nullptr, &off, nullptr, nullptr), S_OK);
    ASSERT_EQ(m_control.SetMarkerFields(2, nullptr, nullptr, &on, nullptr, nullptr), S_OK);
    m_host.pair = {1, 2};
    end.SetTime(26 * kFrame, true);
    m_panel.ApplyEndField(1);
    ASSERT_EQ(m_control.GetMarker(2, marker), S_OK);
    EXPECT_EQ(marker.timelineTime, 24 * kFrame);
    EXPECT_EQ(end.GetTime(), 24 * kFrame);
    EXPECT_EQ(m_host.pair, std::make_pair(-1, 2));
    EXPECT_EQ(m_host.movedMarker, 2) << "the marker steps move the marker just typed";
    EXPECT_TRUE(begin.IsReadOnly());
    EXPECT_EQ(begin.GetTime(), 24 * kFrame);

    ASSERT_EQ(m_host.pushed.size(), 2u);
    const auto *move = dynamic_cast<const CURActionMarkerMove *>(m_host.pushed[1].get());
    ASSERT_NE(move, nullptr);
    EXPECT_EQ((std::array{move->m_markerId, move->m_oldTime, move->m_newTime}),
              (std::array<std::int64_t, 3>{30 * kFrame, 30 * kFrame, 24 * kFrame}))
        << "looked up at the marker's time before the move";

    // A typed time already on its key frame moves nothing and adds no action.
    begin.SetReadOnly(false);
    m_host.pair = {1, -1};
    begin.SetTime(12 * kFrame, true);
    m_panel.ApplyBeginField(1);
    EXPECT_EQ(m_host.pushed.size(), 2u);
}

// An end marker that starts a collapsed interval shows the marker after it and moves nothing;
// without a marker after it nothing happens.
TEST_F(TimeFieldsPanelTest, CollapsedIntervalsKeepTheirMarkers)
{
    load({{0, 0x2}, {10 * kFrame, 0x10}, {30 * kFrame, 0}, {2 * kSecond, 0x10}});
    controls::CSkinEditFramesEx &begin = m_host.begin;
    controls::CSkinEditFramesEx &end = m_host.end;
    const struct
    {
        std::int32_t endMarker;
        std::int64_t shown;
    } rows[] = {{1, 30 * kFrame}, {3, 7 * kFrame}};
    for (const auto &row : rows) {
        m_host.pair = {-1, row.endMarker};
        end.SetTime(7 * kFrame, true);
        m_panel.ApplyEndField(1);
        EXPECT_EQ(end.GetTime(), row.shown) << row.endMarker;
    }
    SliderMarkerInfo marker;
    ASSERT_EQ(m_control.GetMarker(1, marker), S_OK);
    EXPECT_EQ(marker.timelineTime, 10 * kFrame);
    EXPECT_TRUE(m_host.pushed.empty());

    // A begin after a collapsed interval shows the marker that closes it.
    m_host.hasPlayer = false;
    m_host.pair = {2, -1};
    begin.SetTime(40 * kFrame, true);
    m_panel.ApplyBeginField(1);
    EXPECT_EQ(begin.GetTime(), 10 * kFrame);
}

TEST(ViewMarkerGlyphs, KindEdgeAndSelectionPickTheBitmap)
{
    const struct
    {
        int kind;
        bool edge, selected;
        int expected;
    } rows[] = {
        {0, true, false, 576}, {0, false, false, 570}, {0, true, true, 575}, {0, false, true, 378},
        {1, true, true, 577},  {1, false, true, 571},  {1, true, false, 578}, {1, false, false, 379},
        {2, true, false, 0},
    };
    for (const auto &row : rows)
        EXPECT_EQ(shell::TimeFieldsPanel::MarkerBitmapId(row.kind, row.edge, row.selected), row.expected)
            << row.kind << row.edge << row.selected;
}

} // namespace
