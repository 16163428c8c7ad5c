/*
 * Tests the list of streams offered to the user, from the probe of a file to the dialog that shows
 * it. BuildStreamEntries turns a CMediaTypeChecker into menu items with titles, details and marks
 * for the current preview and edit choices. The dialog tests pass such items to
 * CDialogStreamSelection, whose worker fills in thumbnails later, so they have to keep the event
 * loop running while they wait.
 */
#include "ProbeFixture.h"

#include "dialogs/CDialogStreamSelection.h"
#include "dialogs/CStreamSelectionContentsWnd.h"
#include "editing/StreamEntries.h"
#include "timeline/TimelineRecords.h"

#include "platform/ui/Resources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QRegularExpression>
#include <QWidget>

using namespace editing_test;

namespace {

class StreamEntriesTest : public ProbeTest
{
protected:
    // With flags 0 in place of kProbeStreams the file type is still found but the streams' formats
    // are not, which the tests use for the case of unknown details. A failed probe is reported
    // here, and the test goes on with the checker it got.
    static CMediaTypeChecker probe(const QString &name, int flags = kProbeStreams)
    {
        HRESULT hr = E_FAIL;
        CMediaTypeChecker checker(clipwright::test::TestEnv::fixture(name), 0, &hr, kProfile, QString(), 0, flags);
        EXPECT_EQ(hr, S_OK) << name.toStdString();
        return checker;
    }
};

// Joins title and details so that one search covers both texts.
std::vector<QString> titles(const std::vector<StreamMenuItem> &entries)
{
    std::vector<QString> out;
    for (const StreamMenuItem &e : entries)
        out.push_back(e.title + QStringLiteral(" / ") + e.details);
    return out;
}

// Keeps serving events until the time is up, even when none are pending. A plain sleep would block
// this thread, and what the worker posts to it would not be delivered.
void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST_F(StreamEntriesTest, DescriptionsNameProgramsSizesAndSoundOnlyWhenKnown)
{
    const CMediaTypeChecker ts = probe(QStringLiteral("mpeg2_ts_2programs.ts"));
    ASSERT_EQ(ts.GetVideoStreamCount(), 2);
    ASSERT_EQ(ts.GetAudioStreamCount(), 2);
    const std::vector<StreamMenuItem> entries = editing::BuildStreamEntries(ts, nullptr);
    ASSERT_EQ(entries.size(), 4u);
    for (const StreamMenuItem &e : entries) {
        SCOPED_TRACE(e.title.toStdString() + " / " + e.details.toStdString());
        EXPECT_TRUE(e.title.startsWith(e.kind == 0 ? QStringLiteral("Video (") : QStringLiteral("Audio (")));
        EXPECT_TRUE(e.title.endsWith(QStringLiteral(", Prg. #%1").arg(e.program)));
        EXPECT_TRUE(e.details.at(0).isUpper());
        if (e.kind == 0) {
            EXPECT_TRUE(e.details.contains(QStringLiteral("Size: 160x120, fps: 25.0")));
        } else {
            // Either case is accepted because the details begin with a capital, and this word may
            // be the first one. The $ makes sure that nothing follows the sample rate.
            EXPECT_TRUE(e.details.contains(QRegularExpression(QStringLiteral("[Cc]hannels: 1, samplerate: 44100$"))));
        }
    }
    EXPECT_EQ(entries[0].program, 1);
    EXPECT_EQ(entries[1].program, 2);

    // Without programs no "Prg."; without the streams' formats neither size, fps, nor channels.
    const CMediaTypeChecker mp4 = probe(QStringLiteral("mp4_h264_aac.mp4"));
    const std::vector<StreamMenuItem> plain = editing::BuildStreamEntries(mp4, nullptr);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_FALSE(plain[0].title.contains(QStringLiteral("Prg.")));
    EXPECT_EQ(plain[0].program, -1);
    const CMediaTypeChecker typeOnly = probe(QStringLiteral("mp4_h264_aac.mp4"), 0);
    std::vector<StreamMenuItem> bare;
    // The last argument is the stream kind. Kinds 0 and 1 append an entry each, kind 2 appends
    // nothing, hence two entries from three calls.
    editing::DescribeStream(typeOnly, 0, 0, bare);
    editing::DescribeStream(typeOnly, 0, 1, bare);
    editing::DescribeStream(typeOnly, 0, 2, bare);
    ASSERT_EQ(bare.size(), 2u) << "subtitles get no entry here";
    for (const QString &t : titles(bare)) {
        // The first letters of "Size" and "Channels" are left out so that the search finds them
        // capitalised or not.
        EXPECT_FALSE(t.contains(QStringLiteral("ize:"))) << t.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral("fps"))) << t.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral("hannels"))) << t.toStdString();
    }
}

TEST_F(StreamEntriesTest, EarlierChoicesMarkTheEntries)
{
    const CMediaTypeChecker ts = probe(QStringLiteral("mpeg2_ts_2audio.ts"));
    editing::CapturedStreamChoices captured;
    // preview holds one index per kind, while editing holds a list per kind, as several streams
    // can be kept. Here audio 1 is previewed and audio 0 and 1 are edited, so entries[1] gets
    // preview 0 and edit 1, and entries[2] gets 1 and 1.
    captured.preview = {0, 1, -1};
    captured.editing[1] = {0, 1};
    editing::StreamMarkSources marks;
    marks.captured = &captured;
    std::vector<StreamMenuItem> entries = editing::BuildStreamEntries(ts, nullptr, marks);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(std::make_tuple(entries[1].preview, entries[1].edit, entries[2].preview, entries[2].edit),
              std::make_tuple(0, 1, 1, 1));

    // A timeline being applied: its track's numbers count from 1; without a view record the
    // preview follows the edit mark.
    KVN_TimeLine timeline;
    timeline.SetGroupCount(1);
    timeline.groups[0].SetTrackCount(1);
    // Video 1 and audio 2 on the track are the indexes 0 and 1 of the file, so entries[0] and
    // entries[2] are marked and the first audio entry is not.
    timeline.groups[0].tracks[0].video = 1;
    timeline.groups[0].tracks[0].audio = 2;
    // Clears the captured choices, which would otherwise still be a source of marks next to the
    // timeline.
    marks = {};
    marks.timelines[0] = &timeline;
    entries = editing::BuildStreamEntries(ts, nullptr, marks);
    EXPECT_EQ(std::make_tuple(entries[0].edit, entries[1].edit, entries[2].edit), std::make_tuple(1, 0, 1));
    EXPECT_EQ(std::make_tuple(entries[0].preview, entries[1].preview, entries[2].preview), std::make_tuple(1, 0, 1));
}

TEST_F(StreamEntriesTest, TwoCameraFilesGiveOneVideoEntryPerLinkedFile)
{
    const CMediaTypeChecker front = probe(QStringLiteral("rec_CAM1_0001.mp4"));
    ASSERT_TRUE(front.HasSecondCameraFile());
    const CMediaTypeChecker rear = probe(QStringLiteral("rec_CAM2_0001.mp4"));
    // The name alone adds nothing: although the probe knows of a second camera file, the rear
    // video is listed only when both probes are passed in.
    EXPECT_EQ(editing::BuildStreamEntries(front, nullptr).size(), 1u);
    const editing::CameraProbes cameras{&front, &rear};
    const std::vector<StreamMenuItem> linked = editing::BuildStreamEntries(front, &cameras);
    ASSERT_EQ(linked.size(), 2u);
    EXPECT_EQ(linked[0].kind, 0);
    EXPECT_EQ(linked[1].kind, 0);
}

// The dialog over a real two-program transport stream, both tabs drawn to PNG for review, with the
// thumbnails of the real thumbnail module.
TEST_F(StreamEntriesTest, DialogOfTwoProgramsShowsBothTabs)
{
    // The skin root is a setting of the whole process, so it is cleared again at the end of the
    // test.
    platform::ui::Resources::SetRoot(clipwright::test::TestEnv::sourceDir() + QStringLiteral("/resources/skin"));
    const CMediaTypeChecker ts = probe(QStringLiteral("mpeg2_ts_2programs.ts"));
    StreamSelectionItem item;
    item.entries = editing::BuildStreamEntries(ts, nullptr);
    item.path = ts.GetFilePath();
    item.fileType = ts.GetFileType();
    item.duration = ts.GetDuration();
    CDialogStreamSelection dialog(nullptr, nullptr);
    dialog.SetData(item);
    dialog.SetThumbnailSource(true, clipwright::test::TestEnv::binDir() + QStringLiteral("/"), kProfile);
    ASSERT_TRUE(dialog.Create(CDialogStreamSelection::kTemplate, nullptr));
    dialog.GetWidget()->show();
    // The dialog opens on tab 1, the list of programs; tab 0 holds the list of tracks and is
    // selected further down.
    EXPECT_EQ(dialog.GetCurrentTab(), 1);
    // Both video entries get their pictures from the worker.
    QElapsedTimer timer;
    timer.start();
    // Counts the entries that already have a picture. It asks the dialog again on each call
    // because the pictures arrive while events are served.
    const auto pictures = [&dialog] {
        int n = 0;
        for (const StreamMenuItem &e : dialog.GetEntries())
            n += e.thumbnail.isNull() ? 0 : 1;
        return n;
    };
    // Stops as soon as both pictures are there; the 20 seconds only bound the wait, and the check
    // after the loop decides.
    while (pictures() < 2 && timer.elapsed() < 20000)
        pump(20);
    EXPECT_EQ(pictures(), 2);
    EXPECT_EQ(dialog.GetEntries()[0].thumbnail.size(),
              QSize(CDialogStreamSelection::kThumbnailWidth, CDialogStreamSelection::kThumbnailHeight));

    const QString dir = clipwright::test::TestEnv::binDir() + QStringLiteral("/../review");
    // The folder has to exist before the pictures are saved, as QPixmap::save does not create it.
    QDir().mkpath(dir);
    pump(50);
    EXPECT_TRUE(dialog.GetWidget()->grab().save(dir + QStringLiteral("/editing_stream_selection_programs.png")));
    dialog.SelectTab(0);
    // Gives the newly selected tab time to be laid out and painted before its visibility is
    // checked and the picture is taken.
    pump(50);
    EXPECT_TRUE(dialog.GetTracksList()->isVisible());
    EXPECT_FALSE(dialog.GetProgramsList()->isVisible());
    EXPECT_TRUE(dialog.GetWidget()->grab().save(dir + QStringLiteral("/editing_stream_selection_tracks.png")));
    platform::ui::Resources::SetRoot(QString());
}

// Deleting the dialog while its worker makes pictures: the worker is stopped and joined within
// the bound, and the pictures it still posts are dropped (the sanitizer sees any late write).
TEST_F(StreamEntriesTest, DeletingTheDialogDropsLatePictures)
{
    const CMediaTypeChecker ts = probe(QStringLiteral("mpeg2_ts_2programs.ts"));
    StreamSelectionItem item;
    item.entries = editing::BuildStreamEntries(ts, nullptr);
    item.path = ts.GetFilePath();
    item.fileType = ts.GetFileType();
    item.duration = ts.GetDuration();
    // The rounds delete the dialog after 0, 40 and 80 ms of event handling, to meet the worker at
    // different stages of its work.
    for (int round = 0; round < 3; ++round) {
        auto dialog = std::make_unique<CDialogStreamSelection>(nullptr, nullptr);
        dialog->SetData(item);
        dialog->SetThumbnailSource(true, clipwright::test::TestEnv::binDir() + QStringLiteral("/"), kProfile);
        ASSERT_TRUE(dialog->Create(CDialogStreamSelection::kTemplate, nullptr));
        if (round > 0)
            pump(round * 40);
        // Started after the pumping, so that only the destructor is measured. The 500 ms on top of
        // the dialog's own bound allow for a slow machine.
        QElapsedTimer timer;
        timer.start();
        dialog.reset();
        EXPECT_LT(timer.elapsed(), CDialogStreamSelection::kThumbnailStopWaitMs + 500);
        // Serves events once more with the dialog gone, so that a picture posted late would be
        // delivered now and reach freed memory if it were not dropped.
        pump(100);
    }
}
