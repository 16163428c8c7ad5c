/*
 * Checks how the view names tabs, finds library items and turns lists of item ids into timeline
 * text. Items go straight into the library panel with ids the tests choose; the view then builds
 * timelines from those ids, puts them in editing tabs and is asked what it finds by path, by id or
 * in the active tab. The library list is shared state: lookups return pointers into it, so
 * addresses are compared before the list is cleared. Timeline texts are read back through the
 * timelines reader, and camera picking is checked without a view.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppApp.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/MediaLibraryPanel.h"

#include "core/CSettingsStore.h"
#include "core/SettingsTestSupport.h"
#include "timeline/CTimelinesXml.h"
#include "timelineedit/CURActionAddFileToSlider.h"

#include "platform/ui/FrameWindow.h"

#include <gtest/gtest.h>

#include "ViewProbeSupport.h"

#include "common/Text.h"
#include "common/WindowLookup.h"
#include "controls/CSkinProjectTab.h"
#include "timelineedit/CUndoRedoManager.h"

namespace {

using clipwright::test::q;

// A view whose tab activation only records the active tab: the tabs hold no real files.
class TabsView final : public CSheartailAppView
{
public:
    using CSheartailAppView::CSheartailAppView;
    using CSheartailAppView::StartEmptyTimelineForCurrentTab;

protected:
    void ActivateEditingTab(int) override {}
};

class ViewMediaFilesTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        ASSERT_TRUE(globalSettingsStore().Open());
        m_view = std::make_unique<TabsView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
    }

    // The panel's own list by reference: a test that keeps it sees later additions and the
    // clearing, and can compare element addresses with what a lookup returns.
    const medialib::MediaFileList &items() const { return m_view->panels().mediaLibrary.Items(); }
    void addItem(const MediaLibraryItemInfo &item) { m_view->panels().mediaLibrary.AddUntiledItem(item); }
    // The tab's items go, as a drop of every library item starts it.
    void emptyTab(int tab)
    {
        // The emptying works on the current tab, so the switch has to come first. The emptied tab
        // stays active afterwards; a test that needs another must switch again.
        m_view->SwitchEditingTab(tab);
        m_view->StartEmptyTimelineForCurrentTab();
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    // Declared last so that it is destroyed first: the view was made with the app and created on
    // the frame, and both outlive it.
    std::unique_ptr<TabsView> m_view;
};

TEST_F(ViewMediaFilesTest, DefaultNamesCountOnlyForTabs)
{
    // A tab name uses up its number, a project file name only looks at the next one. After
    // Project-1 is taken, two project names both give Project-2, the next tab still gets
    // Project-2, and the one after it Project-3.
    EXPECT_EQ(m_view->GetDefaultTabName(), q("Project-1.cwp"));
    EXPECT_EQ(m_view->GetDefaultProjectFileName(), q("Project-2.cwp"));
    EXPECT_EQ(m_view->GetDefaultProjectFileName(), q("Project-2.cwp"));
    EXPECT_EQ(m_view->GetDefaultTabName(), q("Project-2.cwp"));
    EXPECT_EQ(m_view->GetDefaultTabName(), q("Project-3.cwp"));
}

TEST_F(ViewMediaFilesTest, LookupsByPathAndIdAndTheFreeId)
{
    // Ids 0, 1 and 3 leave a gap, and the free id is that gap, 2, not one past the highest.
    for (int id : {0, 1, 3}) {
        MediaLibraryItemInfo item;
        item.m_path = q("/media/Clip%1.mp4").arg(id);
        item.SetItemId(id);
        addItem(item);
    }
    EXPECT_EQ(m_view->panels().mediaLibrary.GetFreeId(), 2);
    ASSERT_NE(m_view->FindMediaFileByPath(q("/MEDIA/clip3.MP4")), nullptr);
    EXPECT_EQ(m_view->FindMediaFileByPath(q("/MEDIA/clip3.MP4"))->GetItemId(), 3);
    EXPECT_EQ(m_view->FindMediaFileByPath(q("/media/clip2.mp4")), nullptr);
    ASSERT_NE(m_view->FindMediaFileById(1), nullptr);
    EXPECT_EQ(m_view->FindMediaFileById(1)->m_path, q("/media/Clip1.mp4"));
    EXPECT_EQ(m_view->FindMediaFileById(2), nullptr);
}

TEST_F(ViewMediaFilesTest, TimelineFilesTabsAndClearing)
{
    const medialib::MediaFileList &items = this->items();
    for (const char *path : {"/rec/rec_CAM1_0001.mp4", "/rec/rec_CAM2_0001.mp4", "/media/a.mp4", "/media/b.mp4"}) {
        MediaLibraryItemInfo item;
        item.m_path = q(path);
        // Asked again after each addition, the free id runs 0, 1, 2, 3 and equals the item's
        // position in the list; the groups of ids below rely on that.
        item.SetItemId(m_view->panels().mediaLibrary.GetFreeId());
        addItem(item);
    }
    m_view->panels().mediaLibrary.PairCameras(items[0].GetItemId(), items[1].GetItemId());

    EXPECT_EQ(m_view->panels().tabs.FindTabWithSingleFile(), -1) << "no tab";
    // Ids 0 and 2 share the first tab. Item 1, the camera partner of item 0, goes to another tab,
    // so finding it from the first tab works only through the pair.
    const std::vector<int> tabs = m_view->AddItemsToTimelineTabs({{0, 2}, {1}, {3}});
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(m_view->panels().tabs.FindTabWithSingleFile(), -1) << "every tab holds items";
    EXPECT_EQ(m_view->FindTimelineFileByPath(q("/media/a.mp4")), nullptr) << "no active tab";
    // The later tab is emptied first, so a search that returned the tab emptied first would give
    // the wrong one; both are empty when it runs.
    emptyTab(tabs[2]);
    emptyTab(tabs[1]);
    EXPECT_EQ(m_view->panels().tabs.FindTabWithSingleFile(), std::min(tabs[1], tabs[2])) << "the first empty tab by id";

    // Timeline lookups read the active tab, and the emptying left tabs[1] active, so the first tab
    // has to be chosen again before the rows run.
    m_view->SwitchEditingTab(tabs[0]);
    const struct
    {
        const char *path;
        // Compared as an address: the lookup has to return the library's own element, not an equal
        // copy. The pointers hold only while the list is unchanged.
        const MediaLibraryItemInfo *expected;
    } rows[] = {
        {"/MEDIA/A.mp4", &items[2]},
        {"/rec/rec_CAM2_0001.mp4", &items[1]}, // the partner of the tab's item
        {"/rec/rec_CAM1_0001.MP4", &items[0]},
        {"/media/b.mp4", nullptr}, // in the library, not in the tab
    };
    for (const auto &row : rows)
        EXPECT_EQ(m_view->FindTimelineFileByPath(q(row.path)), row.expected) << row.path;

    m_view->ClearMediaFiles();
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(m_view->FindTimelineFileByPath(q("/media/a.mp4")), nullptr);
    EXPECT_EQ(m_view->panels().mediaLibrary.GetFreeId(), 0);
}

// A timeline of the items the ids name, in their order; read back with the timelines reader.
TEST_F(ViewMediaFilesTest, TimelineTextOfItems)
{
    for (int id : {0, 1, 3}) {
        MediaLibraryItemInfo item;
        item.m_path = q("/media/clip%1.mp4").arg(id);
        item.SetIndexPath(q("/media/clip%1.idx").arg(id));
        item.SetItemId(id);
        addItem(item);
    }
    // The text is empty for no ids, and also when the first id is unknown although id 0 exists:
    // the first item decides the track's streams, so nothing is built without it.
    EXPECT_TRUE(m_view->BuildTimelineXmlForItems({}).isEmpty());
    EXPECT_TRUE(m_view->BuildTimelineXmlForItems({5, 0}).isEmpty()) << "the first id names no item";

    // An unknown id after the first is only skipped: 3, 2, 0 gives two clips, clip3 and then
    // clip0, in the order asked and not in library order.
    const QString text = m_view->BuildTimelineXmlForItems({3, 2, 0});
    CTimelinesXml reader;
    KVN_TimeLine timeline;
    ASSERT_EQ(reader.LoadString(text), S_OK) << text.toStdString();
    ASSERT_TRUE(SUCCEEDED(reader.ReadTimeline(timeline)));
    ASSERT_EQ(timeline.groupCount(), 1);
    ASSERT_EQ(timeline.groups[0].trackCount(), 1);
    const KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
    // Unprobed items: no stream of any kind.
    EXPECT_EQ((std::array{track.video, track.audio, track.text}), (std::array{0, 0, 0}));
    ASSERT_EQ(track.clipCount(), 2);
    EXPECT_EQ(track.clips[0].src, q("/media/clip3.mp4"));
    EXPECT_EQ(track.clips[0].index, q("/media/clip3.idx"));
    EXPECT_EQ(track.clips[1].src, q("/media/clip0.mp4"));
}

// The track's streams come from the first item's probe: a subtitle stream counts, a data stream
// of GPS or sensor data would not.
TEST_F(ViewMediaFilesTest, TimelineStreamsFollowTheFirstItemsProbe)
{
    const struct
    {
        const char *file;
        std::array<std::int32_t, 3> streams; // video, audio, text
    } rows[] = {
        {"rec_CAM1_0001.mp4", {1, 0, 0}},
        {"mp4_h264_aac.mp4", {1, 1, 0}},
        {"mkv_vp8_vorbis_srt.mkv", {1, 1, 1}},
        {"mkv_srt_only.mkv", {0, 0, 1}},
    };
    for (const auto &row : rows) {
        m_view->ClearMediaFiles();
        MediaLibraryItemInfo item;
        item.m_path = clipwright::test::TestEnv::fixture(QString::fromLatin1(row.file));
        item.SetItemId(0);
        // The probe is filled before the item is added, because the builder gets only ids and has
        // to take streams and duration from the library's item.
        ASSERT_EQ(probeFixture(item.m_probe, row.file, m_user, m_machine), S_OK) << row.file;
        addItem(item);

        CTimelinesXml reader;
        KVN_TimeLine timeline;
        ASSERT_EQ(reader.LoadString(m_view->BuildTimelineXmlForItems({0, 0})), S_OK) << row.file;
        ASSERT_TRUE(SUCCEEDED(reader.ReadTimeline(timeline)));
        const KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
        EXPECT_EQ((std::array{track.video, track.audio, track.text}), row.streams) << row.file;
        EXPECT_TRUE(track.extraVideo.empty());
        ASSERT_EQ(track.clipCount(), 2);
        // The id given twice made two clips, and each counts time within its own file: the second
        // stops at one duration, not at two.
        EXPECT_EQ(track.clips[1].stop, item.m_probe.GetDuration());
        EXPECT_GT(track.clips[1].stop, 0) << row.file;
    }
    m_view->ClearMediaFiles();
}

// Each group goes to the first empty tab, or a new tab with a default name; every editing tab gets
// its text and one undo action holding it.
TEST_F(ViewMediaFilesTest, GroupsOfItemsFillTabs)
{
    for (int id : {0, 1}) {
        MediaLibraryItemInfo item;
        item.m_path = q("/media/clip%1.mp4").arg(id);
        item.SetItemId(id);
        addItem(item);
    }
    const controls::CSkinProjectTab *tabWindow = clipwright::test::topWindow<controls::CSkinProjectTab>();
    ASSERT_NE(tabWindow, nullptr);
    const controls::CSkinProjectTab &tabs = *tabWindow;
    const int before = tabs.GetTabCount();
    const std::vector<int> created = m_view->AddItemsToTimelineTabs({{0}, {1, 0}});
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(tabs.GetTabCount(), before + 2);
    EXPECT_EQ(tabs.GetTabTooltip(tabs.FindTabById(created[1])), q("Project-2.cwp"));
    for (std::size_t i = 0; i < created.size(); ++i) {
        const QString text = m_view->panels().tabs.GetTabTimelineText(created[i]);
        EXPECT_EQ(text, m_view->BuildTimelineXmlForItems(i == 0 ? std::vector<std::int32_t>{0} : std::vector<std::int32_t>{1, 0}));
        CUndoRedoManager *undo = m_view->panels().tabs.tabs().FindUndoManager(created[i]);
        ASSERT_NE(undo, nullptr);
        ASSERT_EQ(undo->GetCount(), 1);
        auto *action = dynamic_cast<CURActionAddFileToSlider *>(undo->GetAction(0));
        ASSERT_NE(action, nullptr);
        // A new tab had no timeline, so the action starts from an empty text and ends with exactly
        // the text the tab stores.
        EXPECT_TRUE(action->m_textBefore.isEmpty());
        EXPECT_EQ(action->m_textAfter, text);
    }

    // An empty tab is filled first.
    emptyTab(created[0]);
    // The emptied tab is reused under its old id, so the tab count stays as it was. Its history
    // then holds two actions, the first filling and this one.
    EXPECT_EQ(m_view->AddItemsToTimelineTabs({{1}}), std::vector<int>{created[0]});
    EXPECT_EQ(tabs.GetTabCount(), before + 2);
    EXPECT_EQ(m_view->panels().tabs.tabs().FindUndoManager(created[0])->GetCount(), 2);
}

// The camera of a file is read from its name, never from its folder.
TEST(ViewCameraPair, CameraFilesArePairedByFileName)
{
    // The picker gets one item of a pair and a camera number, and returns whichever of the two has
    // that number in its file name. Asking front.mp4 for camera 2 finds its partner; with no mark
    // on either file the result is null. In the last row the folder says CAM1, yet camera 2 is
    // found by name.
    const struct
    {
        const char *item, *partner;
        int which;
        const char *expected;
    } rows[] = {
        {"/rec/rec_CAM1_0001.mp4", "/rec/rec_CAM2_0001.mp4", 1, "/rec/rec_CAM1_0001.mp4"},
        {"/rec/rec_CAM1_0001.mp4", "/rec/rec_CAM2_0001.mp4", 2, "/rec/rec_CAM2_0001.mp4"},
        {"/rec/rec_CAM2_0001.mp4", "/rec/rec_CAM1_0001.mp4", 1, "/rec/rec_CAM1_0001.mp4"},
        {"/rec/front.mp4", "/rec/rec_CAM2_0001.mp4", 2, "/rec/rec_CAM2_0001.mp4"},
        {"/rec/front.mp4", "/rec/back.mp4", 1, nullptr},
        {"/CAM1/front.mp4", "/CAM1/back.mp4", 1, nullptr},
        {"/CAM1/rec_CAM2_0001.mp4", "/CAM1/rec_CAM1_0001.mp4", 2, "/CAM1/rec_CAM2_0001.mp4"},
    };
    for (const auto &row : rows) {
        MediaLibraryItemInfo item, partner;
        item.m_path = q(row.item);
        partner.m_path = q(row.partner);
        item.m_partner = &partner;
        partner.m_partner = &item;
        const MediaLibraryItemInfo *found = shell::MediaLibraryPanel::PickCameraItem(item, row.which);
        if (!row.expected)
            EXPECT_EQ(found, nullptr) << row.item;
        else
            EXPECT_TRUE(found && found->m_path == q(row.expected)) << row.item << " " << row.which;
    }
}

} // namespace
