/*
 * Checks by value what the media library control shows and plans: slot counts, picture times,
 * cached pictures, texts, row heights, filtering, deletion, badges, and drops into a timeline.
 * Static functions are fed rows of numbers, while the control tests drive a real widget from
 * makeControl, whose picture library factory yields null. Item infos are attached to tiles by raw
 * pointer, so tests that attach them call control.reset() while the infos still exist. Media and
 * timeline times count 100 ns units, so 10000000 is one second.
 */
#include "MediaLibTestSupport.h"

#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/MLCThumbnailsItem.h"
#include "medialib/MediaFileList.h"
#include "medialib/ThumbnailCache.h"
#include "medialib/TimelineDrop.h"

#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <memory>

using namespace medialib;
using namespace medialib::test;

namespace {

std::unique_ptr<CMediaLibraryCtrlThumbnails> makeControl()
{
    MediaLibraryServices services;
    services.makeThumbnailLibrary = [] { return std::unique_ptr<ThumbnailLibrary>(); };
    auto control = std::make_unique<CMediaLibraryCtrlThumbnails>(nullptr, services);
    control->resize(400, 600);
    return control;
}

// Answers the control from plain fields, so a test can change an answer between two calls. The
// deletion test puts the host in preview by setting player 0 and a preview id.
struct TestHost : IMediaLibraryHost
{
    bool IsTabletMode() const override { return tablet; }
    int GetPlayingPlayer() override { return player; }
    std::int32_t GetPreviewItemId() const override { return previewId; }
    void OnMediaLibraryAddFiles() override { ++addCalls; }
    bool tablet = false;
    int player = 2;
    std::int32_t previewId = -1;
    int addCalls = 0;
};

} // namespace

TEST(MediaLibraryTablesTest, SlotCountsFollowTheWidth)
{
    // These rows fit one slot per started 110 pixels, held within 1 to 9: 165 / 110 = 1.5 gives 2,
    // 111 gives 2 while 110 still gives 1, and 2000, which would need 19, gives 9.
    const std::pair<int, int> rows[] = {{165, 2}, {990, 9}, {20, 1}, {40, 1}, {110, 1}, {111, 2}, {2000, 9}, {550, 5}};
    for (const auto &[width, slotCount] : rows)
        EXPECT_EQ(MLCThumbnailsItem::ThumbnailCountForWidth(width), slotCount) << width;
}

TEST(MediaLibraryTablesTest, NineTimesFromTheDurationOrFromDenseKeyFrames)
{
    // The duration is 10 s, so without key frames the nine times are its tenths, 1 s to 9 s. The
    // vector is reused uncleared by the later calls, so the function must replace its contents.
    std::vector<std::int64_t> times;
    MLCThumbnailsItem::ThumbnailTimesFor(100000000, {}, times);
    std::vector<std::int64_t> expected;
    for (int s = 1; s <= 9; ++s)
        expected.push_back(std::int64_t(s) * 10000000);
    EXPECT_EQ(times, expected);

    // Twenty key frames 0.5 s apart in 10 s: the gap is below a tenth, so key frames are used.
    std::vector<std::int64_t> keys;
    for (int i = 0; i < 20; ++i)
        keys.push_back(std::int64_t(i) * 5000000);
    MLCThumbnailsItem::ThumbnailTimesFor(100000000, keys, times);
    // keys[2] lies at 2 * 0.5 s = 1 s and keys[18] at 9 s: the same first and last tenths, now
    // taken from the key frame list.
    EXPECT_EQ(times.front(), keys[2]);
    EXPECT_EQ(times.back(), keys[18]);
    // Key frames 2 s apart are too sparse: back to the percentages.
    MLCThumbnailsItem::ThumbnailTimesFor(100000000, {0, 20000000, 40000000}, times);
    EXPECT_EQ(times, expected);
}

TEST(MediaLibraryTablesTest, CacheGivesTheEndsAndTheMiddle)
{
    ThumbnailCache cache;
    const ThumbnailKey key{QStringLiteral("/m/a.mp4"), 0};
    // The images are null, yet their entries still count when times are picked. Only
    // HasThumbnailBitmap tells a null image from a real one.
    for (int t = 1; t <= 9; ++t)
        cache.PutThumbnail(key, t, QImage());
    const auto timesOf = [&](int n) {
        std::vector<ThumbnailEntry> out;
        cache.GetThumbnails(key, n, out);
        std::vector<std::int64_t> times;
        for (const ThumbnailEntry &entry : out)
            times.push_back(entry.first);
        return times;
    };
    EXPECT_EQ(timesOf(9), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Three of nine are both ends and the middle. Two are just the ends, and a single one is the
    // middle rather than an end.
    EXPECT_EQ(timesOf(3), (std::vector<std::int64_t>{1, 5, 9}));
    EXPECT_EQ(timesOf(1), (std::vector<std::int64_t>{5}));
    EXPECT_EQ(timesOf(2), (std::vector<std::int64_t>{1, 9}));
    EXPECT_FALSE(cache.HasThumbnailBitmap(key, 5));
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    cache.PutThumbnail(key, 5, picture);
    EXPECT_TRUE(cache.HasThumbnailBitmap(key, 5));
    // A tile keeps what it loaded after the key is dropped.
    std::vector<ThumbnailEntry> loaded;
    // One entry means the middle time 5, the red picture just stored. QImage shares pixels by
    // reference count, so the copy in loaded keeps them when the cache drops its own.
    cache.GetThumbnails(key, 1, loaded);
    cache.DropThumbnailCache(key);
    EXPECT_FALSE(cache.FindThumbnailCache(key));
    EXPECT_EQ(loaded.front().second.pixelColor(0, 0), QColor(Qt::red));
}

TEST(MediaLibraryTablesTest, NamesShortenAroundTheirExtensionAndNeverBeforeTheirStart)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString name = QStringLiteral("a_rather_long_holiday_recording_from_the_beach_2024.mp4");
    // At 200 pixels the cut falls in the title and the extension stays readable. At 150 the
    // extension is given up as well, and the dots end the name.
    const QString wide = MLCThumbnailsItem::ShortenName(name, QStringLiteral("mp4"), 200, metrics);
    EXPECT_TRUE(wide.endsWith(QStringLiteral("...mp4"))) << qPrintable(wide);
    EXPECT_LE(metrics.horizontalAdvance(wide), 200);
    const QString narrow = MLCThumbnailsItem::ShortenName(name, QStringLiteral("mp4"), 150, metrics);
    EXPECT_TRUE(narrow.endsWith(QStringLiteral("..."))) << qPrintable(narrow);
    EXPECT_TRUE(narrow.startsWith(QStringLiteral("a_rather")));
    EXPECT_LE(metrics.horizontalAdvance(narrow), 150);
    EXPECT_EQ(MLCThumbnailsItem::ShortenName(QStringLiteral("a.mp4"), QStringLiteral("mp4"), 200, metrics),
              QStringLiteral("a.mp4"));
    EXPECT_TRUE(MLCThumbnailsItem::ShortenName(name, QStringLiteral("mp4"), 8, metrics).isEmpty());
    // A name shorter than what would give way to "...": nothing before its start is removed.
    const int between =
        (metrics.horizontalAdvance(QStringLiteral("a...")) + metrics.horizontalAdvance(QStringLiteral("WWW"))) / 2;
    // The limit is halfway between the widths of "a..." and "WWW". Without this assertion the name
    // might come back unchanged simply because it fits.
    ASSERT_GT(metrics.horizontalAdvance(QStringLiteral("WWW")), between);
    EXPECT_EQ(MLCThumbnailsItem::ShortenName(QStringLiteral("WWW"), QString(), between, metrics), QStringLiteral("WWW"));
}

TEST(MediaLibraryTablesTest, DurationTexts)
{
    // 3723 s is 1 * 3600 + 2 * 60 + 3, with every field padded to two digits. The shorter form
    // leaves the minutes unpadded: 125 s = 2 * 60 + 5 reads 2:05.
    EXPECT_EQ(MLCThumbnailsItem::FormatDurationHms(std::int64_t(3723) * 10000000), QStringLiteral("01:02:03"));
    EXPECT_EQ(MLCThumbnailsItem::FormatDurationHms(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(MLCThumbnailsItem::FormatDurationMs(std::int64_t(125) * 10000000), QStringLiteral("2:05"));
}

TEST(MediaLibraryTablesTest, RowHeightsByModeAndScale)
{
    auto control = makeControl();
    TestHost host;
    control->SetHostView(&host);
    // Tablet mode doubles the list row, 28 to 56, but adds 28 to the thumbnail row, 108 to 136, so
    // one scale factor would not fit both.
    const struct
    {
        bool tablet, list;
        int height;
    } rows[] = {{false, true, 28}, {false, false, 108}, {true, true, 56}, {true, false, 136}};
    for (const auto &row : rows) {
        host.tablet = row.tablet;
        control->SetListMode(row.list);
        EXPECT_EQ(control->GetRowHeight(), row.height) << row.tablet << row.list;
    }
}

TEST(MediaLibraryTablesTest, FilterMatchesTheTitleOnlyAndDeselectsHiddenTiles)
{
    auto control = makeControl();
    std::vector<std::unique_ptr<MediaLibraryItemInfo>> items;
    for (const char *path : {"/Holiday/beach.MP4", "/video/Holiday_2024.mkv", "/video/mp4tricks.avi"}) {
        auto item = std::make_unique<MediaLibraryItemInfo>();
        item->m_path = QString::fromLatin1(path);
        item->SetItemId(static_cast<std::int32_t>(items.size()));
        control->AttachItemInfo(control->AddItem(item->m_path, false), item.get());
        items.push_back(std::move(item));
    }
    control->SelectIndices({0, 1});
    control->SetFilterText(QStringLiteral("HOLIDAY"));
    EXPECT_EQ(control->GetItem(0)->GetPath(), QStringLiteral("/video/Holiday_2024.mkv")) << "not by folder";
    // GetItem counts the tiles that pass the filter: Holiday_2024.mkv moves from index 1 to 0 and
    // keeps its selection, hence {0} below. The hidden beach.MP4 was selected too and loses it.
    EXPECT_EQ(control->GetItem(1), nullptr);
    std::vector<int> selected;
    control->GetSelectedIndices(selected);
    EXPECT_EQ(selected, std::vector<int>{0});
    EXPECT_FALSE(items[0]->m_state) << "the hidden tile lost its selection";
    control->SetFilterText(QStringLiteral("mp4"));
    ASSERT_NE(control->GetItem(0), nullptr);
    EXPECT_EQ(control->GetItem(0)->GetPath(), QStringLiteral("/video/mp4tricks.avi")) << "not by extension";
    EXPECT_EQ(control->GetItem(1), nullptr);
    control->SetFilterText(QString());
    EXPECT_EQ(control->GetItemCount(), 3);
    // The infos were declared after the control and would be destroyed first, while tiles still
    // point to them. Resetting the control here turns that order round.
    control.reset();
}

TEST(MediaLibraryTablesTest, DeletingWhilePreviewingKeepsThePreviewedItemSelected)
{
    auto control = makeControl();
    TestHost host;
    host.player = 0;
    host.previewId = 2;
    control->SetHostView(&host);
    std::vector<std::unique_ptr<MediaLibraryItemInfo>> items;
    for (int id = 0; id < 3; ++id) {
        auto item = std::make_unique<MediaLibraryItemInfo>();
        item->m_path = QStringLiteral("/m/%1.mp4").arg(id);
        item->SetItemId(id);
        control->AttachItemInfo(control->AddItem(item->m_path, false), item.get());
        items.push_back(std::move(item));
    }
    // Deleting tile 0 moves ids 1 and 2 down to indices 0 and 1. The selection goes to the
    // previewed item by its id, so it lands on index 1, not on the neighbour that took index 0.
    control->SelectIndex(0);
    EXPECT_TRUE(control->DeleteItem(0, true));
    std::vector<int> selected;
    control->GetSelectedIndices(selected);
    EXPECT_EQ(selected, std::vector<int>{1}) << "the previewed item, id 2";
    EXPECT_TRUE(control->DeleteItem(1, true));
    control->GetSelectedIndices(selected);
    EXPECT_TRUE(selected.empty()) << "the previewed tile itself went";
    EXPECT_FALSE(control->DeleteItem(5, true));
    control.reset();
}

TEST(MediaLibraryTablesTest, BadgesShowForCameraFiles)
{
    auto control = makeControl();
    MediaLibraryItemInfo cam1, plain;
    // Only the paths are set, so the badge must come from the name: CAM1 checks badge 1 and leaves
    // badge 2 clear.
    cam1.m_path = QStringLiteral("/rec/rec_CAM1_0001.mp4");
    plain.m_path = QStringLiteral("/rec/plain.mp4");
    MLCThumbnailsItem *camTile = control->AddItem(cam1.m_path, false);
    control->AttachItemInfo(camTile, &cam1);
    MLCThumbnailsItem *plainTile = control->AddItem(plain.m_path, false);
    control->AttachItemInfo(plainTile, &plain);
    EXPECT_TRUE(camTile->AreBadgesShown());
    EXPECT_TRUE(camTile->IsBadgeChecked(1));
    EXPECT_FALSE(camTile->IsBadgeChecked(2));
    EXPECT_FALSE(plainTile->AreBadgesShown());
    control.reset();
}

TEST(MediaLibraryTablesTest, FileListKeepsItemAddressesWhileItGrowsAndMoves)
{
    MediaFileList list;
    MediaLibraryItemInfo item;
    item.m_path = QStringLiteral("/a");
    // The returned reference is to the stored copy, not to the local item. Its address must
    // survive a hundred more insertions, during which a vector of plain values would reallocate.
    MediaLibraryItemInfo *first = &list.push_back(item);
    for (int i = 0; i < 100; ++i)
        list.push_back(item);
    EXPECT_EQ(&list[0], first);
    // Moving and erasing change positions but not addresses: the item goes from 0 to 50, then to
    // 49 once the front element is erased. 101 items less one leave the 100 counted below.
    list.move(0, 50);
    EXPECT_EQ(&list[50], first);
    list.erase(list.begin());
    EXPECT_EQ(&list[49], first);
    int count = 0;
    for (const MediaLibraryItemInfo &each : list)
        count += each.m_path == QStringLiteral("/a");
    EXPECT_EQ(count, 100);
}

TEST(MediaLibraryTablesTest, DropInsertsWholeClipsAndCutsOutTheRestWithMarkers)
{
    constexpr std::int64_t s = 10000000;
    std::vector<KVN_TimeLineClip> clips(1);
    clips[0].start = 0;
    clips[0].stop = 60 * s;
    clips[0].src = QStringLiteral("/m/long.mp4");
    const std::vector<KVN_TimeLineMarker> markers = {{10 * s, 0, 0}, {30 * s, 2, 0}};
    const std::vector<DroppedItem> items = {{QStringLiteral("/m/ten.mp4"), QStringLiteral("/i/ten.mlmix"), 10 * s}};

    // The old 60 s clip is not split. It stays whole, the new clip follows, and a second whole
    // copy comes last, so the timeline grows by 10 + 60 = 70 s. Markers then cut out what would
    // play twice.
    ClipInsertion plan = PlanClipInsertion(clips, markers, 20 * s, true, items);
    ASSERT_EQ(plan.clips.size(), 3u);
    EXPECT_EQ(plan.clips[0].src, QStringLiteral("/m/long.mp4"));
    EXPECT_EQ(plan.clips[1].src, QStringLiteral("/m/ten.mp4"));
    EXPECT_EQ(plan.clips[1].index, QStringLiteral("/i/ten.mlmix"));
    // A clip's stop counts within its own source: the new clip occupies 60 s to 70 s of the
    // timeline, yet its stop is 10 s.
    EXPECT_EQ(plan.clips[1].stop, 10 * s);
    EXPECT_EQ(plan.clips[2].src, QStringLiteral("/m/long.mp4"));
    EXPECT_EQ(plan.growth, 70 * s);
    std::vector<std::pair<std::int64_t, std::uint32_t>> added;
    for (const KVN_TimeLineMarker &marker : plan.newMarkers)
        added.emplace_back(marker.time, marker.flags);
    // Flags 0 open a cut and flags 2 close it. Skipping 20 s to 60 s and 70 s to 90 s leaves the
    // old clip up to 20 s, the new clip, then the old one from 20 s on.
    EXPECT_EQ(added, (std::vector<std::pair<std::int64_t, std::uint32_t>>{
                         {20 * s, 0}, {60 * s, 2}, {70 * s, 0}, {90 * s, 2}}));
    EXPECT_EQ(plan.markers[0].time, 10 * s) << "before the drop: stays";
    // This marker now belongs to the second copy, which begins at 70 s: 70 + 30 = 100 s.
    EXPECT_EQ(plan.markers[1].time, 100 * s) << "after the drop: moves by 70 s";

    // After the end: appended, no markers.
    plan = PlanClipInsertion(clips, {}, 60 * s, true, items);
    // 60 s is the end of the old clip, so nothing follows the drop and no second copy is needed.
    ASSERT_EQ(plan.clips.size(), 2u);
    EXPECT_EQ(plan.clips[1].src, QStringLiteral("/m/ten.mp4"));
    EXPECT_TRUE(plan.newMarkers.empty());
    // At 0 or into an empty timeline: first.
    plan = PlanClipInsertion(clips, {}, 0, true, items);
    EXPECT_EQ(plan.clips[0].src, QStringLiteral("/m/ten.mp4"));
    plan = PlanClipInsertion({}, {}, 5 * s, true, items);
    ASSERT_EQ(plan.clips.size(), 1u);

    // Marked unless inside and after a marker whose flag word is clear.
    EXPECT_FALSE(IsInsertionMarked(markers, 20 * s, 60 * s));
    // At 20 s the latest marker is the one at 10 s, flags 0. At 40 s it is the one at 30 s, flags
    // 2. 5 s lies before both markers, and 60 s is the end rather than inside.
    EXPECT_TRUE(IsInsertionMarked(markers, 40 * s, 60 * s));
    EXPECT_TRUE(IsInsertionMarked(markers, 5 * s, 60 * s));
    EXPECT_TRUE(IsInsertionMarked(markers, 60 * s, 60 * s));
}

TEST(MediaLibraryTablesTest, ItemsAppendToAStoredTimelineAndItsCompanionGroup)
{
    constexpr std::int64_t s = 10000000;
    KVN_TimeLines root;
    root.SetCount(1);
    KVN_TimeLine &timeline = root.timelines[0];
    timeline.SetGroupCount(2);
    for (KVN_TimeLineGroup &group : timeline.groups) {
        group.SetTrackCount(1);
        group.tracks[0].SetClipCount(1);
        group.tracks[0].clips[0].stop = 30 * s;
    }
    timeline.groups[0].tracks[0].clips[0].src = QStringLiteral("/rec/a_CAM1_0001.mp4");
    timeline.groups[1].tracks[0].clips[0].src = QStringLiteral("/rec/a_CAM2_0001.mp4");
    timeline.view = std::make_unique<KVN_TimeLineView>();
    timeline.view->markers = {{5 * s, 2, 0}, {30 * s, 0, 0}};
    timeline.view->timelineFiles = std::make_unique<KVN_TimeLineFileList>();
    timeline.view->timelineFiles->entries.push_back({QStringLiteral("/rec/a_CAM1_0001.mp4"), QString()});
    CTimelinesXml writer;
    CXmlTextBuffer buffer;
    ASSERT_EQ(writer.Save(QString(), root, &buffer, false), S_OK);
    QString text = buffer.GetText();

    // The text is changed in place. The first list goes to group 0 and the second to its
    // companion, group 1, with equal lengths that keep the two groups in step.
    ASSERT_TRUE(AppendItemsToTimelineText(text, {{QStringLiteral("/rec/b_CAM1_0002.mp4"), QString(), 20 * s}},
                                          {{QStringLiteral("/rec/b_CAM2_0002.mp4"), QString(), 20 * s}}));
    CTimelinesXml reader;
    KVN_TimeLine back;
    ASSERT_EQ(reader.LoadString(text), S_OK);
    ASSERT_EQ(reader.ReadTimeline(back), S_OK);
    ASSERT_EQ(back.groups[0].tracks[0].clips.size(), 2u);
    EXPECT_EQ(back.groups[0].tracks[0].clips[1].src, QStringLiteral("/rec/b_CAM1_0002.mp4"));
    EXPECT_EQ(back.groups[1].tracks[0].clips[1].src, QStringLiteral("/rec/b_CAM2_0002.mp4"));
    // 30 + 20 = 50 s: the companion's 20 s run alongside and are not added again.
    EXPECT_EQ(back.view->markers.back().time, 50 * s) << "the last marker moves by the added length";
    EXPECT_EQ(back.view->markers.front().time, 5 * s);
    ASSERT_TRUE(back.view->timelineFiles);
    // The file list gains the main group's item but not the companion's, so one entry becomes two.
    ASSERT_EQ(back.view->timelineFiles->entries.size(), 2u);
    EXPECT_EQ(back.view->timelineFiles->entries[1].src, QStringLiteral("/rec/b_CAM1_0002.mp4"));

    QString broken = QStringLiteral("<not a timeline");
    EXPECT_FALSE(AppendItemsToTimelineText(broken, {{QStringLiteral("/x.mp4"), QString(), s}}, {}));
    EXPECT_EQ(broken, QStringLiteral("<not a timeline")) << "an unreadable text stays unchanged";
}

TEST(MediaLibraryTablesTest, DragPayloadCarriesItemIds)
{
    const std::vector<std::int32_t> ids = {0, 7, 123456, -1};
    EXPECT_EQ(ParseItemIds(SerializeItemIds(ids)), ids);
    EXPECT_TRUE(ParseItemIds(QByteArray("abc")).empty()) << "a payload of the wrong length gives no id";
}
