/*
 * Checks the writer that turns a KVN_TimeLines tree into the XML project text, and the byte buffer
 * it can write into. Small helpers build a tree with one timeline, save it into a CXmlTextBuffer
 * and split the result into lines, which a table of cases compares with the expected ones. Other
 * tests save to files in temporary folders and look at exact bytes, refused values, writes that
 * fail midway, links and permissions. The text is UTF-16LE with CR LF line ends, and the last
 * argument of the save calls decides whether a byte order mark comes first. Two tests change
 * process-wide settings, the default locale and the file size limit, and put them back before they
 * end.
 */
#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"

#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "platform/base/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace timeline;
using clipwright::test::TestEnv;

namespace {

// A file that can't be opened gives the same empty array as an empty file, so comparing the result
// with non-empty content also proves that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using clipwright::test::writeFile;

// The root with one timeline holding what `fill` puts there.
KVN_TimeLines oneTimeline(const std::function<void(KVN_TimeLine &)> &fill)
{
    // The timeline is filled in place inside the root, so the references that the add helpers hand
    // to `fill` point into this tree. They must not be kept after `fill` returns.
    KVN_TimeLines root;
    root.SetCount(1);
    fill(root.timelines[0]);
    return root;
}

// Saves with an empty path, so the buffer is the sole target, and without the mark, so the decoded
// text starts directly with the first tag. GetLength counts bytes, not characters. A failed save
// is reported but doesn't stop the caller.
QString documentText(const KVN_TimeLines &root)
{
    CTimelinesXml xml;
    CXmlTextBuffer buffer;
    EXPECT_EQ(xml.Save(QString(), root, &buffer, false), S_OK);
    return platform::fromUtf16Le(QByteArray(buffer.GetData(), buffer.GetLength()));
}

// The lines of the document; every line must end with CR LF.
QStringList documentLines(const KVN_TimeLines &root)
{
    // Splitting "a\r\nb\r\n" gives "a", "b" and an empty piece after the final line end. That last
    // piece is dropped, so the list holds just the real lines.
    const QString text = documentText(root);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    // The split consumed the complete CR LF pairs, so a CR or LF still inside a line is a lone one
    // and means a wrong line end.
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r'))) << qPrintable(line);
    return lines;
}

// Tells whether `run` occurs in `lines` as neighbours in the same order. This makes the check
// sensitive to extra output: an unexpected line between two expected ones breaks the run. An empty
// run matches at once.
bool containsRun(const QStringList &lines, const QStringList &run)
{
    // The sizes are signed and added rather than subtracted, so a run longer than the document
    // just skips the loop and gives false.
    for (qsizetype i = 0; i + run.size() <= lines.size(); ++i)
        if (lines.mid(i, run.size()) == run)
            return true;
    return false;
}

// The add helpers build on each other: addClip calls addTrack, which calls addGroup, and each sets
// its count to 1. Call one of them per timeline and set further fields through the returned
// reference, since a second call sets the counts again.
KVN_TimeLineGroup &addGroup(KVN_TimeLine &timeline)
{
    timeline.SetGroupCount(1);
    return timeline.groups[0];
}

KVN_TimeLineTrack &addTrack(KVN_TimeLine &timeline)
{
    KVN_TimeLineGroup &group = addGroup(timeline);
    group.SetTrackCount(1);
    return group.tracks[0];
}

KVN_TimeLineClip &addClip(KVN_TimeLine &timeline)
{
    KVN_TimeLineTrack &track = addTrack(timeline);
    track.SetClipCount(1);
    return track.clips[0];
}

// Time and unit reach the document only in some combinations, as the task rows below show.
// Autosplit with 600000000 in Units100ns writes both attributes, autosplit with Time10ms writes
// the type alone, and so does Demultiplexing with 4 Parts.
KVN_TimeLineTask &addTask(KVN_TimeLine &timeline, std::int32_t type, std::int64_t time, std::int32_t unit)
{
    KVN_TimeLineGroup &group = addGroup(timeline);
    group.SetTaskCount(1);
    group.tasks[0] = {type, time, unit};
    return group.tasks[0];
}

// The view is held through a pointer and a timeline may have none, in which case no view element
// is written. ResetView has to come first, so that there is a view to refer to.
KVN_TimeLineView &addView(KVN_TimeLine &timeline)
{
    timeline.ResetView();
    return *timeline.view;
}

// The small document of a one-clip trimming job.
KVN_TimeLines sampleProject()
{
    // Leaves many fields at their defaults, and the expected document relies on them: the
    // untouched task comes out as "trimming", the clip starts at 0, and the fresh view has its
    // slider at 0 with thumbnails and waveform on.
    return oneTimeline([](KVN_TimeLine &timeline) {
        KVN_TimeLineGroup &group = addGroup(timeline);
        group.output = QStringLiteral("D:\\out\\a.avi");
        group.out_type = OutType::Avi;
        group.SetTaskCount(1);
        group.SetTrackCount(1);
        KVN_TimeLineTrack &track = group.tracks[0];
        track.video = 1;
        track.audio = 1;
        track.SetClipCount(1);
        KVN_TimeLineClip &clip = track.clips[0];
        clip.src = QStringLiteral("D:\\in\\a.avi");
        clip.video = 1;
        clip.audio = 1;
        // Counted in units of 100 ns, so 50000000 is 5 seconds.
        clip.stop = 50000000;
        timeline.ResetView();
    });
}

// The odd spacing is part of the format under test: a space before ">" in some tags, none before
// "/>" in others, and a space after the tabs in front of the clip. Tidying it would break the byte
// comparison.
const char kSampleDocument[] =
    "<timelines version=\"2\" >\r\n"
    "\t<timeline>\r\n"
    "\t\t<group output=\"D:\\out\\a.avi\" out_type=\"avi\" >\r\n"
    "\t\t\t<task type=\"trimming\" />\r\n"
    "\t\t\t<track video=\"1\" audio=\"1\" flags=\"\" >\r\n"
    "\t\t\t\t <clip src=\"D:\\in\\a.avi\" video=\"1\" audio=\"1\" start=\"0\" stop=\"50000000\" "
    "timeFormat=\"100ns_units\" />\r\n"
    "\t\t\t</track>\r\n"
    "\t\t</group>\r\n"
    "\t\t<view>\r\n"
    "\t\t\t<slider time=\"0\"/>\r\n"
    "\t\t\t<timeline_presentation scale=\"0.00000000000000\" scroll=\"0\" thumbnails=\"1\" "
    "audio_waveform=\"1\"/>\r\n"
    "\t\t</view>\r\n"
    "\t</timeline>\r\n"
    "</timelines>\r\n";

} // namespace

TEST(TimelinesWriter, SampleDocumentByteForByte)
{
    // The sample is plain ASCII, so the Latin-1 conversion keeps it exactly. The mark is added
    // here because both saves below ask for it.
    const QByteArray expected = platform::toUtf16Le(QString::fromLatin1(kSampleDocument), true);
    const QString path = TestEnv::makeTempDir() + QStringLiteral("/sample.cwp");
    CTimelinesXml xml;
    ASSERT_EQ(xml.Save(path, sampleProject(), nullptr, true), S_OK);
    EXPECT_EQ(readFile(path), expected);

    // The same document goes to memory this time and must match the file's bytes. GetText keeps
    // the mark, which shows up as a leading U+FEFF character.
    CXmlTextBuffer buffer;
    ASSERT_EQ(xml.Save(QString(), sampleProject(), &buffer, true), S_OK);
    EXPECT_EQ(QByteArray(buffer.GetData(), buffer.GetLength()), expected);
    EXPECT_EQ(buffer.GetText(), QChar(0xFEFF) + QString::fromLatin1(kSampleDocument));
}

TEST(TimelinesWriter, EmptyRootAndAppendingToABuffer)
{
    const QString twoLines = QStringLiteral("<timelines version=\"2\" >\r\n</timelines>\r\n");
    EXPECT_EQ(documentText(KVN_TimeLines()), twoLines);

    // Saving appends to what the buffer already holds and doesn't clear it. The mark therefore
    // lands after "ab", at the start of the new document and not at the start of the buffer.
    CXmlTextBuffer buffer;
    ASSERT_TRUE(buffer.Append("ab", 2));
    CTimelinesXml xml;
    ASSERT_EQ(xml.Save(QString(), KVN_TimeLines(), &buffer, true), S_OK);
    EXPECT_EQ(QByteArray(buffer.GetData(), buffer.GetLength()), QByteArray("ab") + platform::toUtf16Le(twoLines, true));
}

TEST(TimelinesWriter, ElementLines)
{
    using Fill = std::function<void(KVN_TimeLine &)>;
    // Each row fills one timeline and lists the lines expected from it. A row may show just part
    // of the document, so an attribute is proved absent by the full text of its line, and an
    // element by the lines around its place.
    const struct
    {
        const char *name;
        Fill fill;
        QStringList lines; // must appear as a run of consecutive lines
    } rows[] = {
        {"empty group",
         [](KVN_TimeLine &t) { addGroup(t).compatibility = Compatibility::Undefined; },
         {QStringLiteral("\t\t<group >"), QStringLiteral("\t\t</group>")}},
        {"full group",
         [](KVN_TimeLine &t) {
             KVN_TimeLineGroup &g = addGroup(t);
             // The ampersand and angle brackets come out as they are, without entities. A double
             // quote would end the attribute early, and the test of refused values shows that it
             // makes the save fail.
             g.output = QStringLiteral("/o/a&b<c>.mkv");
             g.outdir = QStringLiteral("/o");
             g.outmask = QStringLiteral("%name%_\u00e9");
             g.out_type = OutType::Yuv;
             g.compatibility = Compatibility::BlueSonicF008;
         },
         {QStringLiteral("\t\t<group output=\"/o/a&b<c>.mkv\" outdir=\"/o\" outmask=\"%name%_\u00e9\" "
                         "out_type=\"yuv\" compatibility=\"BlueSonicF008\" >")}},
        {"out_type 0 and out of range",
         [](KVN_TimeLine &t) { addGroup(t).out_type = 20; },
         {QStringLiteral("\t\t<group >")}},
        {"bare track",
         [](KVN_TimeLine &t) { addTrack(t).accuracy = -1; },
         {QStringLiteral("\t\t\t<track flags=\"\" >"), QStringLiteral("\t\t\t</track>"),
          QStringLiteral("\t\t</group>")}},
        {"full track",
         [](KVN_TimeLine &t) {
             KVN_TimeLineTrack &k = addTrack(t);
             // Stream number 0 is a real value and is written. An unset stream leaves its
             // attribute out, as the bare track above shows.
             k.video = 0;
             k.audio = 2;
             k.text = 1;
             k.accuracy = Accuracy::Frame;
             k.compatibility = Compatibility::GeoVision;
             // The flags end up in three places: ObeySampleTimes and UseSeeking get attributes of
             // their own, and three others are named in "flags" in the writer's fixed order, not
             // in the order given here. The rest of this mask adds no text.
             k.flags = TrackFlag::ObeySampleTimes | TrackFlag::UseSeeking | TrackFlag::Mp4SingleMdatAtom |
                       TrackFlag::IgnoreTrimmingErrors | TrackFlag::VideoOnly | TrackFlag::AudioOnly |
                       TrackFlag::GettingSize | TrackFlag::InAsf | TrackFlag::TrimOverlappedIntervals |
                       TrackFlag::AudioSilence | 0x1 | 0x4;
         },
         {QStringLiteral("\t\t\t<track video=\"0\" audio=\"2\" text=\"1\" accuracy=\"frame\" "
                         "obey_sample_times=\"1\" trim_type=\"use_seeking\" "
                         "flags=\"ignore_trimming_errors,audio_silence,mp4_single_mdat_atom\" "
                         "compatibility=\"GeoVision\" >")}},
        {"further streams",
         [](KVN_TimeLine &t) {
             KVN_TimeLineTrack &k = addTrack(t);
             k.audio = 2;
             // Stream 2 is already the track's own audio, so it isn't repeated and just 3 gets an
             // additional_param line. The video line comes before the audio one, and the negative
             // text stream gives none. The run from the closing track to the closing group proves
             // that nothing else is written.
             k.extraAudio = {2, 3};
             k.extraVideo = {4};
             k.extraText = {-2};
         },
         {QStringLiteral("\t\t\t</track>"), QStringLiteral("\t\t\t<additional_param video=\"4\"/>"),
          QStringLiteral("\t\t\t<additional_param audio=\"3\"/>"), QStringLiteral("\t\t</group>")}},
        {"clip positions",
         [](KVN_TimeLine &t) {
             KVN_TimeLineClip &c = addClip(t);
             // With this unit the numbers are codes for named positions: 1 becomes "begin", while
             // 7 has no name and gives an empty attribute. The task row further down shows 2 as
             // "end".
             c.timeFormat = TimeUnit::Position;
             c.start = 1;
             c.stop = 7;
         },
         {QStringLiteral("\t\t\t\t <clip src=\"\" start=\"begin\" stop=\"\" timeFormat=\"position\" />")}},
        {"clip time10ms",
         [](KVN_TimeLine &t) {
             KVN_TimeLineClip &c = addClip(t);
             // The value is written unscaled under the 100ns_units label, so -10 stays "-10". The
             // stop value is the largest a signed 64-bit number can hold and must survive without
             // overflow.
             c.timeFormat = TimeUnit::Time10ms;
             c.start = -10;
             c.stop = 9223372036854775807;
             c.index = QStringLiteral("/i.idx");
             c.text = 0;
         },
         {QStringLiteral("\t\t\t\t <clip src=\"\" index=\"/i.idx\" text=\"0\" start=\"-10\" "
                         "stop=\"9223372036854775807\" timeFormat=\"100ns_units\" />")}},
        {"clip without times, silence",
         [](KVN_TimeLine &t) {
             // No start or stop is set here, so start, stop and timeFormat are all left out. The
             // two spaces before "flags" are part of the expected line.
             KVN_TimeLineClip &c = addClip(t);
             c.src = QStringLiteral("a");
             // UseSeeking has no name in a clip's flags, so only audio_silence appears. When no
             // named flag is left the attribute is still written, but empty, as the next row
             // shows. A clip whose flags are 0 has no such attribute.
             c.flags = TrackFlag::AudioSilence | TrackFlag::UseSeeking;
         },
         {QStringLiteral("\t\t\t\t <clip src=\"a\"  flags=\"audio_silence\" />")}},
        {"clip with unnamed flags",
         [](KVN_TimeLine &t) { addClip(t).flags = TrackFlag::UseSeeking; },
         {QStringLiteral("\t\t\t\t <clip src=\"\"  flags=\"\" />")}},
        {"task 100ns",
         [](KVN_TimeLine &t) { addTask(t, TaskType::Autosplit, 600000000, TimeUnit::Units100ns); },
         {QStringLiteral("\t\t\t<task type=\"autosplit\" time=\"600000000\" timeFormat=\"100ns_units\" />")}},
        {"task time code",
         [](KVN_TimeLine &t) { addTask(t, TaskType::Autosplit, 5, TimeUnit::Time10ms); },
         {QStringLiteral("\t\t\t<task type=\"autosplit\" />")}},
        {"task position",
         [](KVN_TimeLine &t) { addTask(t, TaskType::Autosplit, 2, TimeUnit::Position); },
         {QStringLiteral("\t\t\t<task type=\"autosplit\" time=\"end\" timeFormat=\"position\" />")}},
        {"task bytes",
         [](KVN_TimeLine &t) { addTask(t, TaskType::Autosplit, 1048576, TimeUnit::Bytes); },
         {QStringLiteral("\t\t\t<task type=\"autosplit\" time=\"1048576\" timeFormat=\"bytes\" />")}},
        {"task parts",
         [](KVN_TimeLine &t) { addTask(t, TaskType::Autosplit, 4, TimeUnit::Parts); },
         {QStringLiteral("\t\t\t<task type=\"autosplit\" time=\"4\" timeFormat=\"parts\" />")}},
        {"task of another type",
         [](KVN_TimeLine &t) { addTask(t, TaskType::Demultiplexing, 4, TimeUnit::Parts); },
         {QStringLiteral("\t\t\t<task type=\"demultiplexing\" />")}},
        {"second joining code",
         [](KVN_TimeLine &t) { addTask(t, TaskType::Joining2, -1, 0); },
         {QStringLiteral("\t\t\t<task type=\"joining\" />")}},
        {"markers",
         [](KVN_TimeLine &t) {
             KVN_TimeLineView &v = addView(t);
             v.SetMarkerCount(2);
             // Neither the zero flags nor the End position leaves a trace in the line, and the
             // negative time is kept as it is.
             v.markers[0] = {-5, 0, Position::End};
             // The names come out in the writer's order, select_interval first, whatever the order
             // in this expression.
             v.markers[1] = {7, MarkerFlag::AudioSilence | MarkerFlag::SelectInterval | MarkerFlag::CollapseInterval,
                             0};
         },
         {QStringLiteral("\t\t<view>"), QStringLiteral("\t\t\t<markers>"),
          QStringLiteral("\t\t\t\t<marker time=\"-5\" timeFormat=\"100ns_units\" />"),
          QStringLiteral("\t\t\t\t<marker time=\"7\" timeFormat=\"100ns_units\" "
                         "flags=\"select_interval,audio_silence,collapse_interval\"/>"),
          QStringLiteral("\t\t\t</markers>"), QStringLiteral("\t\t\t<slider time=\"0\"/>")}},
        {"slider and preview streams",
         [](KVN_TimeLine &t) {
             KVN_TimeLineView &v = addView(t);
             v.sliderTime = 123456789012;
             // Unlike a track, this element writes its unset streams too: the untouched audio
             // appears as "-1".
             v.previewStreams = std::make_unique<KVN_TimeLinePreviewStreams>();
             v.previewStreams->video = 0;
             v.previewStreams->text = 2;
         },
         {QStringLiteral("\t\t<view>"), QStringLiteral("\t\t\t<slider time=\"123456789012\"/>"),
          QStringLiteral("\t\t\t<preview_streams video=\"0\" audio=\"-1\" text=\"2\" />")}},
        {"empty lists",
         [](KVN_TimeLine &t) {
             KVN_TimeLineView &v = addView(t);
             // The two empty lists behave differently. The media library is written with its
             // opening and closing tags, while the timeline files are dropped altogether, even
             // with a name set. The run shows this by going straight from the closing
             // media_library to the presentation.
             v.mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
             v.timelineFiles = std::make_unique<KVN_TimeLineFileList>();
             v.timelineFiles->name = QStringLiteral("unused");
         },
         {QStringLiteral("\t\t\t<slider time=\"0\"/>"), QStringLiteral("\t\t\t<media_library name=\"\" >"),
          QStringLiteral("\t\t\t</media_library>"),
          QStringLiteral("\t\t\t<timeline_presentation scale=\"0.00000000000000\" scroll=\"0\" "
                         "thumbnails=\"1\" audio_waveform=\"1\"/>")}},
        {"lists with entries",
         [](KVN_TimeLine &t) {
             KVN_TimeLineView &v = addView(t);
             v.mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
             v.mediaLibrary->name = QStringLiteral("lib");
             v.mediaLibrary->SetCount(1);
             // The entry holds the source first and then the index. The entry of the second list
             // has no index, and its line leaves that attribute out.
             v.mediaLibrary->entries[0] = {QStringLiteral("/m.ts"), QStringLiteral("/m.mlmix")};
             v.timelineFiles = std::make_unique<KVN_TimeLineFileList>();
             v.timelineFiles->SetCount(1);
             v.timelineFiles->entries[0].src = QStringLiteral("/t.avi");
         },
         {QStringLiteral("\t\t\t<media_library name=\"lib\" >"),
          QStringLiteral("\t\t\t\t <clip src=\"/m.ts\" index=\"/m.mlmix\" />"),
          QStringLiteral("\t\t\t</media_library>"), QStringLiteral("\t\t\t<timeline_files>"),
          QStringLiteral("\t\t\t\t <clip src=\"/t.avi\" />"), QStringLiteral("\t\t\t</timeline_files>")}},
        {"named timeline files",
         [](KVN_TimeLine &t) {
             KVN_TimeLineView &v = addView(t);
             v.timelineFiles = std::make_unique<KVN_TimeLineFileList>();
             // The name attribute appears because it isn't empty; the row above has the same
             // element without it. The entry's empty source is still written as src="".
             v.timelineFiles->name = QStringLiteral("n");
             v.timelineFiles->SetCount(1);
         },
         {QStringLiteral("\t\t\t<timeline_files name=\"n\" >"), QStringLiteral("\t\t\t\t <clip src=\"\" />")}},
        {"presentation keep",
         [](KVN_TimeLine &t) {
             KVN_TimeLinePresentation &p = addView(t).presentation;
             // The values are scale, scroll, thumbnails, waveform and mode. The thumbnails value 5
             // is written as "1", so any non-zero number is expected to count as on.
             p = {1.5, -3, 5, 0, PresentationMode::Keep};
         },
         {QStringLiteral("\t\t\t<timeline_presentation scale=\"1.50000000000000\" scroll=\"-3\" "
                         "thumbnails=\"1\" audio_waveform=\"0\" mode=\"keep\"/>"),
          QStringLiteral("\t\t</view>")}},
        {"presentation cut",
         [](KVN_TimeLine &t) {
             // The scale has 14 digits after the point, here with a sign and a zero before it. A
             // mode without a name of its own falls back to "keep", as the next row shows with 7.
             addView(t).presentation = {-0.25, 0, 0, 1, PresentationMode::Cut};
         },
         {QStringLiteral("\t\t\t<timeline_presentation scale=\"-0.25000000000000\" scroll=\"0\" "
                         "thumbnails=\"0\" audio_waveform=\"1\" mode=\"cut\"/>")}},
        {"presentation other mode",
         [](KVN_TimeLine &t) { addView(t).presentation.mode = 7; },
         {QStringLiteral("\t\t\t<timeline_presentation scale=\"0.00000000000000\" scroll=\"0\" "
                         "thumbnails=\"1\" audio_waveform=\"1\" mode=\"keep\"/>")}},
        {"timeline without view",
         [](KVN_TimeLine &) {},
         {QStringLiteral("\t<timeline>"), QStringLiteral("\t</timeline>")}},
    };

    // Numbers never follow the user's locale.
    const QLocale previous;
    // German uses a decimal comma, so a number formatted with the default locale would turn the
    // scale 1.5 into "1,5" and fail the presentation rows.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList lines = documentLines(oneTimeline(row.fill));
        EXPECT_TRUE(containsRun(lines, row.lines)) << qPrintable(lines.join(QLatin1Char('\n')));
    }
    // The default locale belongs to the whole process, so later tests would inherit the German
    // one. The loop uses EXPECT checks, which don't return early, so a failed row still gets here.
    QLocale::setDefault(previous);
}

TEST(TimelinesWriter, RefusesValuesTheDocumentCannotHold)
{
    const QString dir = TestEnv::makeTempDir();
    const QString path = dir + QStringLiteral("/project.cwp");
    // One character over the limit: the slash plus kMaxPathLength letters. The "longest path" row
    // cuts the slash off again and lands exactly on the limit, which must still be accepted.
    const QString longPath = QLatin1Char('/') + QString(kMaxPathLength, QLatin1Char('x'));

    const struct
    {
        const char *name;
        std::function<void(KVN_TimeLine &)> fill;
        HRESULT expected;
    } rows[] = {
        {"quote in a clip source", [](KVN_TimeLine &t) { addClip(t).src = QStringLiteral("/in/say \"hi\".avi"); },
         E_INVALIDARG},
        {"quote in an output mask", [](KVN_TimeLine &t) { addGroup(t).outmask = QStringLiteral("a\"b"); },
         E_INVALIDARG},
        {"quote in a media library name",
         [](KVN_TimeLine &t) {
             addView(t).mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
             // The view made by addView on the line before is reached through the timeline here,
             // so the order of these two lines matters.
             t.view->mediaLibrary->name = QStringLiteral("\"");
         },
         E_INVALIDARG},
        {"quote in a timeline file index",
         [](KVN_TimeLine &t) {
             addView(t).timelineFiles = std::make_unique<KVN_TimeLineFileList>();
             t.view->timelineFiles->SetCount(1);
             t.view->timelineFiles->entries[0].index = QStringLiteral("/x\".idx");
         },
         E_INVALIDARG},
        {"overlong output", [&](KVN_TimeLine &t) { addGroup(t).output = longPath; },
         HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
        {"overlong clip index", [&](KVN_TimeLine &t) { addClip(t).index = longPath; },
         HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
        {"longest path", [&](KVN_TimeLine &t) { addClip(t).src = longPath.mid(1); }, S_OK},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Written anew for each row, because a row that succeeds replaces the file. For a refused
        // row this content must still be there at the end.
        writeFile(path, "previous");
        CXmlTextBuffer buffer;
        CTimelinesXml xml;
        const KVN_TimeLines root = oneTimeline(row.fill);
        EXPECT_EQ(xml.Save(path, root, nullptr, true), row.expected);
        // With a path and a buffer given together, a refusal must leave both alone: the file keeps
        // its old content and the buffer stays at length 0.
        EXPECT_EQ(xml.Save(path, root, &buffer, true), row.expected);
        // The text form refuses alike, telling the same error and message.
        QString text = QStringLiteral("kept");
        // Starts with a code that no row expects, so the check below proves that the call stored
        // its result, on success as well.
        HRESULT written = E_UNEXPECTED;
        QString message;
        EXPECT_EQ(WriteTimelinesText(root, text, &written, &message), row.expected == S_OK);
        EXPECT_EQ(written, row.expected);
        if (row.expected == S_OK) {
            EXPECT_TRUE(xml.GetErrorText().isEmpty());
            EXPECT_TRUE(message.isEmpty());
            continue;
        }
        EXPECT_FALSE(xml.GetErrorText().isEmpty());
        EXPECT_EQ(message, xml.GetErrorText());
        EXPECT_EQ(text, QStringLiteral("kept"));
        EXPECT_EQ(readFile(path), QByteArray("previous"));
        EXPECT_EQ(buffer.GetLength(), 0u);
    }
}

TEST(TimelinesWriter, FailedSavesKeepThePreviousFile)
{
    const QString dir = TestEnv::makeTempDir();
    CTimelinesXml xml;

    // A folder that does not exist: the error of creating the file.
    EXPECT_EQ(xml.Save(dir + QStringLiteral("/missing/a.cwp"), sampleProject(), nullptr, true),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(FAILED(xml.SaveText(dir + QStringLiteral("/missing/a.cwp"), QStringLiteral("x"), true)));

    // A write cut short by the file size limit fails and leaves the old file and no leftovers.
    const QString path = dir + QStringLiteral("/project.cwp");
    writeFile(path, "previous");
    KVN_TimeLines big = sampleProject();
    // Makes the document larger than the 4096 bytes allowed below. The start of a clip line alone,
    // with an empty source, is 17 characters or 34 bytes, so 200 clips need at least 6800.
    big.timelines[0].groups[0].tracks[0].SetClipCount(200);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write call returns an error instead, and that is the path to be tested.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Until the limit is restored the results are only stored, and the one check in between is an
    // EXPECT. An ASSERT here could return early and leave the limit and the ignored signal to the
    // tests that follow.
    const HRESULT saved1 = xml.Save(path, big, nullptr, true);
    CXmlTextBuffer buffer;
    // Memory isn't subject to the file size limit, so the same document succeeds here and supplies
    // the content for the two file writes below.
    EXPECT_EQ(xml.Save(QString(), big, &buffer, true), S_OK);
    const bool saved2 = buffer.SaveToFile(path);
    // The text from the buffer already begins with the mark, so no second one is asked for.
    const HRESULT saved3 = xml.SaveText(path, buffer.GetText(), false);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(saved1, E_FAIL);
    EXPECT_FALSE(saved2);
    EXPECT_EQ(saved3, E_FAIL);
    EXPECT_EQ(readFile(path), QByteArray("previous"));
    // A single name in the folder shows that the three failed attempts left no partly written file
    // beside the old one.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("project.cwp")});

    // Once writing works again the file is replaced whole.
    ASSERT_EQ(xml.Save(path, big, nullptr, false), S_OK);
    // The buffer was filled with the mark and this file was saved without it, so the file is
    // shorter by exactly those two bytes.
    EXPECT_EQ(readFile(path).size(), qsizetype(buffer.GetLength()) - 2);
}

// Saving through a link replaces the file it names and keeps the link; the new file keeps the
// permissions of the old one.
TEST(TimelinesWriter, SavesKeepLinksAndPermissions)
{
    const QString dir = TestEnv::makeTempDir();
    const QString real = dir + QStringLiteral("/real.cwp");
    const QString link = dir + QStringLiteral("/link.cwp");
    writeFile(real, "previous");
    // 0600 differs from the 0644 that a new file gets under the common umask of 022, so the mode
    // check below can tell kept permissions from default ones.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(real, link));

    CTimelinesXml xml;
    ASSERT_EQ(xml.SaveText(link, QStringLiteral("x"), false), S_OK);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // Reads the target by its own name, which proves that the text went through the link and
    // didn't just replace the link.
    EXPECT_EQ(readFile(real), platform::toUtf16Le(QStringLiteral("x\r\n"), false));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The real file and the link make two entries; a third would be a leftover of the save.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::System).size(), 2);
}

// SaveText adds the final CR LF itself, so callers pass the text without one. The second save,
// shorter and without the mark, must replace the first completely.
TEST(TimelinesWriter, SaveTextWritesMarkTextAndLineEnd)
{
    const QString path = TestEnv::makeTempDir() + QStringLiteral("/job.xml");
    CTimelinesXml xml;
    ASSERT_EQ(xml.SaveText(path, QStringLiteral("<timelines/>"), true), S_OK);
    EXPECT_EQ(readFile(path), platform::toUtf16Le(QStringLiteral("<timelines/>\r\n"), true));
    ASSERT_EQ(xml.SaveText(path, QStringLiteral("\u00e9"), false), S_OK);
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end. U+00E9 becomes E9 00, followed by CR and LF with two bytes each.
    EXPECT_EQ(readFile(path), QByteArray("\xE9\x00\r\x00\n\x00", 6));
}

TEST(XmlTextBuffer, GrowthCopyAndComparison)
{
    CXmlTextBuffer buffer;
    EXPECT_EQ(buffer.GetCapacity(), 1024u);
    EXPECT_EQ(buffer.GetLength(), 0u);
    const QByteArray block(1024, 'x');
    // 1023 bytes stay below the capacity of 1024, so nothing grows yet; the next single byte
    // reaches it.
    buffer.Append(block.constData(), 1023);
    EXPECT_EQ(buffer.GetCapacity(), 1024u);
    buffer.Append("z", 1); // length + n reaching the capacity grows it
    EXPECT_EQ(buffer.GetCapacity(), 2048u);
    CXmlTextBuffer grown;
    grown.Append(block.constData(), 1024);
    EXPECT_EQ(grown.GetCapacity(), 2048u);
    // The length goes from 1024 to 2048, which reaches the capacity of 2048 and adds another step
    // of 1024, giving 3072.
    grown.Append(block.constData(), 1024);
    EXPECT_EQ(grown.GetCapacity(), 3072u);
    // 2048 + 5000 = 7048 bytes are needed, and one step would only give 4096. The capacity then
    // becomes exactly the needed size, so the buffer is full.
    grown.Append(QByteArray(5000, 'y').constData(), 5000);
    EXPECT_EQ(grown.GetCapacity(), 7048u);
    EXPECT_EQ(grown.GetLength(), 7048u);

    CXmlTextBuffer small;
    small.Append("abcd", 4);
    CXmlTextBuffer copy;
    copy.Append(block.constData(), 1024);
    // Assignment takes over the source's length as the capacity: 4, neither the 2048 this buffer
    // had grown to nor the initial 1024. The next append must therefore grow it again.
    copy = small;
    EXPECT_EQ(copy.GetCapacity(), 4u);
    EXPECT_TRUE(copy == small);
    EXPECT_FALSE(copy != small);
    copy.Append("e", 1);
    EXPECT_TRUE(copy != small);
    // Assigns the buffer to itself through a second name. An assignment that released its storage
    // before copying would lose the five bytes checked below.
    CXmlTextBuffer &self = copy;
    copy = self;
    EXPECT_EQ(copy.GetLength(), 5u);
    EXPECT_EQ(QByteArray(copy.GetData(), 5), QByteArray("abcde"));

    const QString path = TestEnv::makeTempDir() + QStringLiteral("/b.bin");
    EXPECT_TRUE(copy.SaveToFile(path));
    EXPECT_EQ(readFile(path), QByteArray("abcde"));
    // The path runs through b.bin, which is a regular file and not a folder, so nothing can be
    // created there and the save must report false.
    EXPECT_FALSE(copy.SaveToFile(path + QStringLiteral("/nowhere")));
}
