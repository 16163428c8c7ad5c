#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppApp.h"

#include "core/CSettingsStore.h"
#include "core/SettingsTestSupport.h"

#include "platform/ui/FrameWindow.h"

#include <gtest/gtest.h>

class ViewMediaFilesAccess
{
public:
    static auto &items(CSheartailAppView &view) { return view.m_mediaLibraryItems; }
    static std::map<int, std::vector<std::int32_t>> &tabItems(CSheartailAppView &view) { return view.m_tabItemIds; }
    static void setActiveTab(CSheartailAppView &view, int tab) { view.m_activeEditingTabId = tab; }
};

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

class ViewMediaFilesTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        ASSERT_TRUE(globalSettingsStore().Open());
        m_view = std::make_unique<CSheartailAppView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<CSheartailAppView> m_view;
};

TEST_F(ViewMediaFilesTest, DefaultNamesCountOnlyForTabs)
{
    EXPECT_EQ(m_view->GetDefaultTabName(), q("Project-1.cwp"));
    EXPECT_EQ(m_view->GetDefaultProjectFileName(), q("Project-2.cwp"));
    EXPECT_EQ(m_view->GetDefaultProjectFileName(), q("Project-2.cwp"));
    EXPECT_EQ(m_view->GetDefaultTabName(), q("Project-2.cwp"));
    EXPECT_EQ(m_view->GetDefaultTabName(), q("Project-3.cwp"));
}

TEST_F(ViewMediaFilesTest, LookupsByPathAndIdAndTheFreeId)
{
    auto &items = ViewMediaFilesAccess::items(*m_view);
    for (int id : {0, 1, 3}) {
        MediaLibraryItemInfo item;
        item.m_path = q("/media/Clip%1.mp4").arg(id);
        item.SetItemId(id);
        items.push_back(item);
    }
    EXPECT_EQ(m_view->GetFreeMediaFileId(), 2);
    ASSERT_NE(m_view->FindMediaFileByPath(q("/MEDIA/clip3.MP4")), nullptr);
    EXPECT_EQ(m_view->FindMediaFileByPath(q("/MEDIA/clip3.MP4"))->GetItemId(), 3);
    EXPECT_EQ(m_view->FindMediaFileByPath(q("/media/clip2.mp4")), nullptr);
    ASSERT_NE(m_view->FindMediaFileById(1), nullptr);
    EXPECT_EQ(m_view->FindMediaFileById(1)->m_path, q("/media/Clip1.mp4"));
    EXPECT_EQ(m_view->FindMediaFileById(2), nullptr);
}

TEST_F(ViewMediaFilesTest, TimelineFilesTabsAndClearing)
{
    auto &items = ViewMediaFilesAccess::items(*m_view);
    items.reserve(4); // partners point into the list
    for (const char *path : {"/rec/rec_CAM1_0001.mp4", "/rec/rec_CAM2_0001.mp4", "/media/a.mp4", "/media/b.mp4"}) {
        MediaLibraryItemInfo item;
        item.m_path = q(path);
        item.SetItemId(m_view->GetFreeMediaFileId());
        items.push_back(item);
    }
    items[0].m_partner = &items[1];
    items[1].m_partner = &items[0];

    auto &tabs = ViewMediaFilesAccess::tabItems(*m_view);
    EXPECT_EQ(m_view->FindTabWithSingleFile(), -1) << "no tab";
    tabs[4] = {0, 2};
    tabs[7] = {};
    tabs[9] = {};
    EXPECT_EQ(m_view->FindTabWithSingleFile(), 7);

    EXPECT_EQ(m_view->FindTimelineFileByPath(q("/media/a.mp4")), nullptr) << "no active tab";
    ViewMediaFilesAccess::setActiveTab(*m_view, 4);
    const struct
    {
        const char *path;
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
    EXPECT_EQ(m_view->GetFreeMediaFileId(), 0);
}

// The camera of a file is read from its name, never from its folder.
TEST(ViewCameraPair, CameraFilesArePairedByFileName)
{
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
        const MediaLibraryItemInfo *found = CSheartailAppView::PickCameraItem(item, row.which);
        if (!row.expected)
            EXPECT_EQ(found, nullptr) << row.item;
        else
            EXPECT_TRUE(found && found->m_path == q(row.expected)) << row.item << " " << row.which;
    }
}

} // namespace
