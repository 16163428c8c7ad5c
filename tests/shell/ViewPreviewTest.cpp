#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppApp.h"

#include "common/TestEnv.h"
#include "components/filters/AudioRenderer.h"
#include "components/filters/FiltersModule.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/MessageLoop.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;

namespace {

const QString kProfile = QStringLiteral(
    "dmx<type:MPEG2>_EL__mux<type:MPEG2>_EL__enc<type:AVC>_EL__enc<type:MPEG2>_EL__dec<type:AVC>_EL__"
    "dec<type:MPEG2>_EL__ixr<type:MPEG2>_EL__dmx<type:MP4>_KV__mux<type:MP4>_KV__dmx<type:FLV>_KV__mux<type:FLV>_KV");
constexpr std::int64_t kSecond = 10'000'000;

// The preview over the real player, filters and null audio sink, with items probed directly.
class ViewPreviewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        filters::registerFilters();
        filters::AudioRenderer::useNullSinkAlways(true);
    }

    void SetUp() override
    {
        const QString dir = TestEnv::makeTempDir(QStringLiteral("preview"));
        platform::registry::setHiveFiles(dir + QStringLiteral("/user.reg"), TestEnv::binDir() + QStringLiteral("/machine.reg"));
        platform::graph::FilterRegistry::instance().loadRegisteredFilters();
        ASSERT_TRUE(globalSettingsStore().Open());
        m_view = std::make_unique<CSheartailAppView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
        m_frame.setCentralWidget(m_view->GetWidget());
        m_frame.setGeometry(50, 50, 1200, 800);
        m_frame.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        m_view->DestroyPreviewPlayer();
        m_view->CloseStreamSelection();
    }

    MediaLibraryItemInfo &item(const char *name, std::int32_t id)
    {
        auto info = std::make_unique<MediaLibraryItemInfo>();
        info->m_path = TestEnv::fixture(QString::fromLatin1(name));
        HRESULT hr = E_FAIL;
        info->m_probe.SetProfile(kProfile);
        info->m_probe.ProbeFile(info->m_path, nullptr, 0, &hr, kProbeStreams);
        EXPECT_EQ(hr, S_OK) << name;
        info->SetItemId(id);
        m_items.push_back(std::move(info));
        return *m_items.back();
    }

    // The preview's track as written in its project.
    KVN_TimeLine readProject() const
    {
        CTimelinesXml xml;
        KVN_TimeLine timeline;
        EXPECT_EQ(xml.LoadFile(m_view->GetPreviewProjectPath()), S_OK);
        EXPECT_EQ(xml.ReadTimeline(timeline), S_OK);
        return timeline;
    }

    static bool waitFor(const std::function<bool()> &done, std::uint32_t ms = 10000)
    {
        return platform::ui::MessageLoop::WaitPumping(done, ms);
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<CSheartailAppView> m_view;
    std::vector<std::unique_ptr<MediaLibraryItemInfo>> m_items;
};

} // namespace

TEST_F(ViewPreviewTest, TwoItemsPlayBackToBackAndTheSameItemResumes)
{
    const MediaLibraryItemInfo &a = item("mp4_h264_aac.mp4", 1);
    const MediaLibraryItemInfo &b = item("mpeg2_ps.vob", 2);
    m_view->CreatePreviewPlayer({&a, &b});
    CMpegPlayerAdv *player = m_view->GetPreviewPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->IsInitialized());
    const std::int64_t total = a.m_probe.GetDuration() + b.m_probe.GetDuration();
    EXPECT_EQ(m_view->GetMediaLibraryPlayerSlider()->GetRange(), total);
    const KVN_TimeLine project = readProject();
    ASSERT_EQ(project.groups.at(0).tracks.at(0).clipCount(), 2);
    EXPECT_EQ(project.groups[0].tracks[0].clips[1].src, b.m_path);
    EXPECT_EQ(project.groups[0].tracks[0].clips[1].stop, b.m_probe.GetDuration());
    ASSERT_NE(m_view->GetStreamSelection(), nullptr);
    EXPECT_EQ(m_view->GetStreamSelection()->GetItem().path, a.m_path);

    // Leaving the Player tab keeps the position; the same item comes back there, another at 0.
    (void)player->SetPosition(a.m_probe.GetDuration() + kSecond / 2, 0);
    ASSERT_TRUE(waitFor([player] { return player->GetCurrentPosition() > kSecond; }));
    const std::int64_t left = player->GetCurrentPosition();
    m_view->SavePreviewTabState();
    m_view->CreatePreviewPlayer({&a, &b});
    EXPECT_NEAR(static_cast<double>(m_view->GetPreviewPlayer()->GetCurrentPosition()), static_cast<double>(left),
                0.1 * kSecond);
    EXPECT_EQ(m_view->GetMediaLibraryPlayerSlider()->GetPos(), left);
    m_view->SavePreviewTabState();
    m_view->CreatePreviewPlayer({&b});
    EXPECT_EQ(m_view->GetPreviewPlayer()->GetCurrentPosition(), 0);

    const QString project2 = m_view->GetPreviewProjectPath();
    m_view->DestroyPreviewPlayer();
    EXPECT_EQ(m_view->GetPreviewPlayer(), nullptr);
    EXPECT_FALSE(QFile::exists(project2));
}

// An audio change while playing rebuilds the preview at the same position; a second change that
// arrives while the first one waits is applied after it, not inside it.
TEST_F(ViewPreviewTest, AudioChangeWhilePlayingRebuildsInPlace)
{
    const MediaLibraryItemInfo &ts = item("mpeg2_ts_2audio.ts", 4);
    m_view->CreatePreviewPlayer({&ts});
    CDialogStreamSelection *streams = m_view->GetStreamSelection();
    ASSERT_NE(streams, nullptr);
    ASSERT_EQ(streams->GetEntryCount(), 3);
    CMpegPlayerAdv *player = m_view->GetPreviewPlayer();
    ASSERT_TRUE(player && player->IsInitialized());
    ASSERT_EQ(player->Run(), S_OK);
    ASSERT_TRUE(waitFor([player] { return player->GetCurrentPosition() > kSecond / 2; }));

    const std::int64_t before = player->GetCurrentPosition();
    streams->TogglePreviewCheck(2, true); // the second sound stream
    EXPECT_EQ(m_view->GetPreviewPlayer(), player) << "the same player object is rebuilt";
    EXPECT_TRUE(player->IsInitialized());
    EXPECT_EQ(readProject().groups.at(0).tracks.at(0).audio, 2);
    EXPECT_EQ(m_view->GetPreviewAudioStreamIndex(), 1);
    EXPECT_GE(player->GetCurrentPosition(), before - kSecond / 10);
    EXPECT_TRUE(waitFor([player] { return player->GetState(0) == DSUtils::CDSPlayer::kStateRunning; }));

    // The first rebuild's waits serve the event loop, where the click back arrives: it is applied
    // once the first rebuild is done, so the preview ends on the stream chosen last.
    bool clickedBack = false;
    QTimer::singleShot(0, m_view->GetWidget(), [streams, &clickedBack] {
        streams->TogglePreviewCheck(2, true);
        clickedBack = true;
    });
    streams->TogglePreviewCheck(1, true);
    EXPECT_TRUE(clickedBack);
    EXPECT_TRUE(player->IsInitialized());
    EXPECT_EQ(streams->GetPreviewStreamIndex(1), 1);
    EXPECT_EQ(readProject().groups.at(0).tracks.at(0).audio, 2);
    EXPECT_TRUE(waitFor([player] { return player->GetState(0) == DSUtils::CDSPlayer::kStateRunning; }));
}

TEST_F(ViewPreviewTest, PlayerEventsSetTheTimersRequests)
{
    EXPECT_EQ(m_view->OnPlayerEvent(1), S_OK);
    EXPECT_FALSE(m_view->IsAutoSwitchRequested() || m_view->IsEditingStopRequested());
    EXPECT_EQ(m_view->OnPlayerEvent(2), S_OK);
    EXPECT_TRUE(m_view->IsEditingStopRequested()) << "without a preview the editing playback stops";
    EXPECT_FALSE(m_view->IsAutoSwitchRequested());
    m_view->CreatePreviewPlayer({&item("mp4_h264_aac.mp4", 1)});
    EXPECT_EQ(m_view->OnPlayerEvent(2), S_OK);
    EXPECT_TRUE(m_view->IsAutoSwitchRequested());
    EXPECT_EQ(m_view->OnPlayerEvent(7), E_NOTIMPL);
}
