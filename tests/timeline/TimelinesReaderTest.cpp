/*
 * Checks how timeline documents become records: preparing the raw text, decoding attribute values,
 * loading from a file or a string, mapping elements to fields, resolving paths, searching nodes
 * and reporting errors. Small documents are built as strings by document and go either straight to
 * LoadString or through utf16 and writeFile to LoadFile. A load has to return S_OK before
 * ReadTimeline can fill a record. For the round trip, richTree is the tree as written and
 * richTreeReadBack the tree as it should return, compared by the expectEqual overloads.
 */
#include "timeline/CLegacyTimelineXml.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelinesText.h"

#include "common/QStringPrinter.h"
#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "platform/base/Text.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

using namespace timeline;
using clipwright::test::TestEnv;
using platform::xml::Node;

namespace {

using clipwright::test::writeFile;

// The true asks for a byte order mark in front; LoadFile turns down UTF-16 bytes that lack it, as
// the table in WhatLoadFileAccepts shows.
QByteArray utf16(const QString &text)
{
    return platform::toUtf16Le(text, true);
}

// Reads the first timeline of a document text.
KVN_TimeLine readString(const QString &text, HRESULT expected = S_OK)
{
    CTimelinesXml xml;
    // EXPECT is used because GoogleTest's fatal ASSERT needs a function that returns void, and
    // this one returns the timeline.
    EXPECT_EQ(xml.LoadString(text), S_OK);
    KVN_TimeLine timeline;
    EXPECT_EQ(xml.ReadTimeline(timeline), expected);
    return timeline;
}

// Puts the body unchanged between the tags of a version 2 root and a single timeline, so the
// caller supplies finished markup, quotes and all.
QString document(const QString &timelineBody)
{
    return QStringLiteral("<timelines version=\"2\" >\r\n\t<timeline>\r\n") + timelineBody +
           QStringLiteral("\r\n\t</timeline>\r\n</timelines>\r\n");
}

// Field-by-field comparison of two trees.
void expectEqual(const KVN_TimeLineClip &a, const KVN_TimeLineClip &b)
{
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.stop, b.stop);
    EXPECT_EQ(a.timeFormat, b.timeFormat);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.video, b.video);
    EXPECT_EQ(a.audio, b.audio);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.accuracy, b.accuracy);
    EXPECT_EQ(a.compatibility, b.compatibility);
    EXPECT_EQ(a.src, b.src);
    EXPECT_EQ(a.index, b.index);
}

void expectEqual(const KVN_TimeLineTrack &a, const KVN_TimeLineTrack &b)
{
    EXPECT_EQ(a.video, b.video);
    EXPECT_EQ(a.audio, b.audio);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.accuracy, b.accuracy);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.compatibility, b.compatibility);
    EXPECT_EQ(a.extraVideo, b.extraVideo);
    EXPECT_EQ(a.extraAudio, b.extraAudio);
    EXPECT_EQ(a.extraText, b.extraText);
    // The counts must match before the loop, which indexes both tracks by the count of a.
    ASSERT_EQ(a.clipCount(), b.clipCount());
    for (int i = 0; i < a.clipCount(); ++i) {
        // Adds the clip's index to the message of a failure inside the nested call, which could
        // not tell otherwise which clip it was given.
        SCOPED_TRACE(testing::Message() << "clip " << i);
        expectEqual(a.clips[i], b.clips[i]);
    }
}

void expectEqual(const KVN_TimeLineGroup &a, const KVN_TimeLineGroup &b)
{
    EXPECT_EQ(a.output, b.output);
    EXPECT_EQ(a.outmask, b.outmask);
    EXPECT_EQ(a.outdir, b.outdir);
    EXPECT_EQ(a.out_type, b.out_type);
    EXPECT_EQ(a.compatibility, b.compatibility);
    ASSERT_EQ(a.taskCount(), b.taskCount());
    for (int i = 0; i < a.taskCount(); ++i) {
        SCOPED_TRACE(testing::Message() << "task " << i);
        EXPECT_EQ(a.tasks[i].type, b.tasks[i].type);
        EXPECT_EQ(a.tasks[i].time, b.tasks[i].time);
        EXPECT_EQ(a.tasks[i].timeFormat, b.tasks[i].timeFormat);
    }
    ASSERT_EQ(a.trackCount(), b.trackCount());
    for (int i = 0; i < a.trackCount(); ++i) {
        SCOPED_TRACE(testing::Message() << "track " << i);
        expectEqual(a.tracks[i], b.tracks[i]);
    }
}

void expectEqual(const KVN_TimeLineFileList *a, const KVN_TimeLineFileList *b)
{
    // Either both lists exist or neither does. Past this check a null a means that b is null as
    // well, so the return below is a match and the code after it can follow both pointers.
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a)
        return;
    EXPECT_EQ(a->name, b->name);
    ASSERT_EQ(a->entryCount(), b->entryCount());
    for (int i = 0; i < a->entryCount(); ++i) {
        EXPECT_EQ(a->entries[i].src, b->entries[i].src);
        EXPECT_EQ(a->entries[i].index, b->entries[i].index);
    }
}

void expectEqual(const KVN_TimeLine &a, const KVN_TimeLine &b)
{
    ASSERT_EQ(a.groupCount(), b.groupCount());
    for (int i = 0; i < a.groupCount(); ++i) {
        SCOPED_TRACE(testing::Message() << "group " << i);
        expectEqual(a.groups[i], b.groups[i]);
    }
    // A view on one side alone ends the comparison here, before either pointer is followed.
    ASSERT_EQ(a.view == nullptr, b.view == nullptr);
    if (!a.view)
        return;
    const KVN_TimeLineView &v = *a.view;
    const KVN_TimeLineView &w = *b.view;
    ASSERT_EQ(v.markerCount(), w.markerCount());
    for (int i = 0; i < v.markerCount(); ++i) {
        SCOPED_TRACE(testing::Message() << "marker " << i);
        EXPECT_EQ(v.markers[i].time, w.markers[i].time);
        EXPECT_EQ(v.markers[i].flags, w.markers[i].flags);
        EXPECT_EQ(v.markers[i].position, w.markers[i].position);
    }
    ASSERT_EQ(v.previewStreams == nullptr, w.previewStreams == nullptr);
    if (v.previewStreams) {
        EXPECT_EQ(v.previewStreams->video, w.previewStreams->video);
        EXPECT_EQ(v.previewStreams->audio, w.previewStreams->audio);
        EXPECT_EQ(v.previewStreams->text, w.previewStreams->text);
    }
    {
        // The block ends this label before the next list is compared; without it a failure in the
        // timeline files would carry both labels.
        SCOPED_TRACE("media library");
        expectEqual(v.mediaLibrary.get(), w.mediaLibrary.get());
    }
    {
        SCOPED_TRACE("timeline files");
        expectEqual(v.timelineFiles.get(), w.timelineFiles.get());
    }
    EXPECT_EQ(v.sliderTime, w.sliderTime);
    // Compared without a tolerance. The scale in richTree is 2.75, which binary floating point
    // holds exactly.
    EXPECT_EQ(v.presentation.scale, w.presentation.scale);
    EXPECT_EQ(v.presentation.scroll, w.presentation.scroll);
    EXPECT_EQ(v.presentation.thumbnails, w.presentation.thumbnails);
    EXPECT_EQ(v.presentation.audio_waveform, w.presentation.audio_waveform);
    EXPECT_EQ(v.presentation.mode, w.presentation.mode);
}

// Paths with every character the format must carry verbatim.
const QString kAwkwardSource = QStringLiteral("/media/a&b <c> 'd' <!-- e --> \u00e9\u20ac\u4e2d.avi");
// Starts with a drive letter and holds a backslash and a bare ampersand. Reading it back from a
// file must not put the document's folder in front of it.
const QString kWindowsSource = QStringLiteral("D:\\a&b.avi");

// A join job, a trimming project with a rich view, and an index job without tracks.
KVN_TimeLines richTree()
{
    KVN_TimeLines root;
    root.SetCount(3);

    KVN_TimeLine &join = root.timelines[0];
    join.SetGroupCount(1);
    KVN_TimeLineGroup &joined = join.groups[0];
    joined.output = QStringLiteral("/out/joined.mp4");
    joined.outdir = QStringLiteral("/out");
    joined.outmask = QStringLiteral("%name%_<n>&");
    joined.out_type = OutType::Mp4;
    joined.compatibility = Compatibility::BlueSonicF008;
    joined.SetTaskCount(2);
    joined.tasks[0].type = TaskType::Joining;
    // 600000000 units of 100 ns are 60 seconds. The time belongs to an autosplit task, so it
    // survives the writing; the joining task before it is left without one.
    joined.tasks[1] = {TaskType::Autosplit, 600000000, TimeUnit::Units100ns};
    joined.SetTrackCount(2);
    for (int t = 0; t < 2; ++t) {
        KVN_TimeLineTrack &track = joined.tracks[t];
        track.video = 1;
        track.audio = 1 + t;
        track.text = 0;
        track.accuracy = Accuracy::Frame;
        track.compatibility = Compatibility::GeoVision;
        track.flags = TrackFlag::UseSeeking | TrackFlag::ObeySampleTimes | TrackFlag::KeepMpeg2TsPids;
        // The middle entry repeats the track's main audio stream: track 0 has audio 1 and further
        // streams 3, 1, 5, track 1 has audio 2 and 4, 2, 5. The list is also out of order, so both
        // the dropping and the sorting are exercised.
        track.extraAudio = {3 + t, 1 + t, 5};
        track.extraText = {2};
        track.SetClipCount(2);
        track.clips[0].src = t == 0 ? kAwkwardSource : kWindowsSource;
        track.clips[0].index = QStringLiteral("/idx/a.mlmix");
        track.clips[0].start = 10000000;
        track.clips[0].stop = 50000000;
        // A flag of the clip that the track lacks; reading back must join it with the track's
        // flags and lose neither.
        track.clips[0].flags = TrackFlag::AudioSilence;
        track.clips[1].src = QStringLiteral("/media/b.avi");
        // This clip is cut by the named ends of its source instead of by times, so start and stop
        // hold Position values here.
        track.clips[1].timeFormat = TimeUnit::Position;
        track.clips[1].start = Position::Begin;
        track.clips[1].stop = Position::End;
        // Overrides the track's video 1, while audio and text stay unset and are to be filled from
        // the track.
        track.clips[1].video = 2;
        track.clips[1].compatibility = Compatibility::Original;
    }

    KVN_TimeLine &project = root.timelines[1];
    project.SetGroupCount(1);
    KVN_TimeLineGroup &trim = project.groups[0];
    trim.output = QStringLiteral("/out/cut.mkv");
    trim.out_type = OutType::Matroska;
    trim.SetTaskCount(1);
    trim.tasks[0].type = TaskType::Demultiplexing;
    trim.SetTrackCount(1);
    KVN_TimeLineTrack &track = trim.tracks[0];
    track.video = 0;
    track.audio = 2;
    track.flags = TrackFlag::GettingSize | TrackFlag::Mp4SingleMdatAtom;
    track.SetClipCount(1);
    track.clips[0].src = QStringLiteral("/media/c.ts");
    // The stored number counts 100-ns units under this format too: 20000000 is 2 seconds. That is
    // why the expected tree changes the unit of this clip but leaves start and stop alone.
    track.clips[0].timeFormat = TimeUnit::Time10ms;
    track.clips[0].start = 20000000;
    track.clips[0].stop = 90000000;
    project.ResetView();
    KVN_TimeLineView &view = *project.view;
    view.SetMarkerCount(3);
    view.markers[0] = {10000000, MarkerFlag::SelectInterval, 0};
    view.markers[1] = {20000000, MarkerFlag::AudioSilence | MarkerFlag::CollapseInterval, Position::End};
    // A time of -1 is still a written time, so this marker comes back. That differs from a marker
    // element with no time attribute, which the reader skips.
    view.markers[2] = {-1, 0, 0};
    view.sliderTime = 123456789;
    view.previewStreams = std::make_unique<KVN_TimeLinePreviewStreams>();
    view.previewStreams->video = 0;
    view.previewStreams->audio = 1;
    view.mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
    view.mediaLibrary->name = QStringLiteral("Library & more");
    view.mediaLibrary->SetCount(2);
    view.mediaLibrary->entries[0] = {kAwkwardSource, QStringLiteral("/idx/x.mlmix")};
    view.mediaLibrary->entries[1].src = QStringLiteral("/media/d.mp4");
    // The list gets a name but no entries, and an empty list is not written, so the name is lost
    // with it.
    view.timelineFiles = std::make_unique<KVN_TimeLineFileList>();
    view.timelineFiles->name = QStringLiteral("files");
    view.presentation = {2.75, 4096, 0, 1, PresentationMode::Cut};

    KVN_TimeLine &index = root.timelines[2];
    index.SetGroupCount(1);
    index.groups[0].output = QStringLiteral("/media/c.mlmix");
    index.groups[0].SetTaskCount(1);
    index.groups[0].tasks[0].type = TaskType::Indexation;
    return root;
}

// What the reader gives back for richTree(): the tree with the format's known deltas applied.
std::vector<KVN_TimeLine> richTreeReadBack()
{
    const KVN_TimeLines source = richTree();
    std::vector<KVN_TimeLine> expected(source.timelines.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i].Assign(source.timelines[i]);

    // Task times are written only for autosplit; further streams equal to the main stream are left
    // out and the rest read back as a sorted set; clips take what their track holds.
    for (int t = 0; t < 2; ++t) {
        KVN_TimeLineTrack &track = expected[0].groups[0].tracks[t];
        // Track 0 writes 3, 1, 5 without its main stream 1 and gets back 3 and 5. Track 1 drops 2
        // from 4, 2, 5 and gets back 4 and 5.
        track.extraAudio = t == 0 ? std::vector<std::int32_t>{3, 5} : std::vector<std::int32_t>{4, 5};
        for (KVN_TimeLineClip &clip : track.clips) {
            // Accuracy and compatibility come from the track whatever the clip held, so the
            // Original set on the second clip turns into GeoVision.
            clip.accuracy = track.accuracy;
            clip.compatibility = track.compatibility;
            // Flags are joined, not replaced: the first clip ends up with AudioSilence and the
            // three flags of its track.
            clip.flags |= track.flags;
            // Streams are inherited only where the clip has none of its own: the first clip takes
            // video 1 from the track and the second keeps its 2.
            if (clip.video == kStreamNotSet)
                clip.video = track.video;
            if (clip.audio == kStreamNotSet)
                clip.audio = track.audio;
            if (clip.text == kStreamNotSet)
                clip.text = track.text;
        }
    }

    // video 0 means audio only; getting_size is not written; times go out in 100-ns units.
    KVN_TimeLineTrack &track = expected[1].groups[0].tracks[0];
    // The tree was built with GettingSize and Mp4SingleMdatAtom; the first drops out in writing
    // and AudioOnly comes in because the track's video is 0.
    track.flags = TrackFlag::AudioOnly | TrackFlag::Mp4SingleMdatAtom;
    KVN_TimeLineClip &clip = track.clips[0];
    clip.timeFormat = TimeUnit::Units100ns;
    clip.video = 0;
    clip.audio = 2;
    clip.flags = track.flags;
    // The clip was left at its initial compatibility and takes over the track's, which was not
    // changed from Original.
    clip.compatibility = Compatibility::Original;
    // Marker positions are not written; an empty timeline-files list is not written.
    expected[1].view->markers[1].position = 0;
    expected[1].view->timelineFiles.reset();
    return expected;
}

} // namespace

// Preparation turns a quoted value into #X and four hex digits for each UTF-16 unit, so AB becomes
// #X00410042. Characters of a comment become blanks one for one: the six characters of an unclosed
// comment leave six blanks. Whichever opens first wins, so quotes inside a comment start no value
// and comment marks inside a value start no comment. A value without its closing quote is dropped
// after the opening one.
TEST(TimelinesText, Preparation)
{
    const struct
    {
        const char *name;
        QString input;
        QString expected;
    } rows[] = {
        {"values", QStringLiteral("<a x=\"AB\" y=\"\"/>"), QStringLiteral("<a x=\"#X00410042\" y=\"#X\"/>")},
        {"comment with quotes", QStringLiteral("<!-- \"q\" -->\"1\""), QStringLiteral("            \"#X0031\"")},
        {"stray comment end", QStringLiteral("a-->b"), QStringLiteral("a   b")},
        {"comment markers inside a value", QStringLiteral("v=\"<!--x-->\""),
         QStringLiteral("v=\"#X003C0021002D002D0078002D002D003E\"")},
        {"unclosed value", QStringLiteral("<a x=\"abc"), QStringLiteral("<a x=\"")},
        {"unclosed comment", QStringLiteral("<a/><!-- x"), QStringLiteral("<a/>      ")},
        {"wide units", QStringLiteral("\u00e9\"\u4e2d\""), QStringLiteral("\u00e9\"#X4E2D\"")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PrepareWideText(row.input), row.expected);
    }
    // 8-bit text: values are Windows-1252, the rest byte for unit.
    EXPECT_EQ(PrepareNarrowText(QByteArray("\xE9=\"\xE9\x80\"")), QStringLiteral("\u00e9=\"#X00E920AC\""));
}

// Decoding takes four hex digits per unit, in either case. A bare #X is the empty string and text
// without that prefix passes through. Three digits, a letter beyond F and a sign are all refused,
// the last although common number parsers accept it.
TEST(TimelinesText, DecodeAttributeValue)
{
    const struct
    {
        QString value;
        HRESULT result;
        QString text;
    } rows[] = {
        {QStringLiteral("#X00410042"), S_OK, QStringLiteral("AB")},
        {QStringLiteral("#X00e9000020ac"), S_OK, QStringLiteral("\u00e9\u20ac")},
        {QStringLiteral("#X"), S_OK, QString()},
        {QStringLiteral("plain"), S_OK, QStringLiteral("plain")},
        {QStringLiteral("#X004"), E_INVALIDARG, QString()},
        {QStringLiteral("#X00G1"), E_INVALIDARG, QString()},
        {QStringLiteral("#X-001"), E_INVALIDARG, QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(qPrintable(row.value));
        // Starting from old content shows that a failed decode empties the output and does not
        // leave the earlier text in place.
        QString text = QStringLiteral("stale");
        EXPECT_EQ(DecodeAttributeValue(row.value, text), row.result);
        EXPECT_EQ(text, row.text);
    }
    QString back;
    // Encoding and decoding must cancel out, here for a path with markup characters, apostrophes
    // and units beyond 8 bits.
    ASSERT_EQ(DecodeAttributeValue(EscapeValue(kAwkwardSource), back), S_OK);
    EXPECT_EQ(back, kAwkwardSource);
}

// LoadFile wants the root element at the very start: a declaration or a single blank before it
// gives E_FAIL. UTF-16 needs its mark, and bytes without one can be read as Windows-1252. Text
// that has the right start but is not well formed gives S_FALSE.
TEST(TimelinesReader, WhatLoadFileAccepts)
{
    const QString dir = TestEnv::makeTempDir();
    // The accented letter shows whether the encoding was recognised, the bare ampersand whether
    // values are taken as they stand. Cutting the last 20 characters from this text leaves a
    // broken "</timel" at its end.
    const QString doc = document(QStringLiteral("\t\t<group output=\"caf\u00e9 & co.avi\" >\r\n\t\t</group>"));
    const struct
    {
        const char *name;
        QByteArray bytes;
        HRESULT result;
        QString output; // of the first group, when read
    } rows[] = {
        {"UTF-16 with mark", utf16(doc), S_OK, dir + QStringLiteral("/caf\u00e9 & co.avi")},
        {"UTF-16 without mark", platform::toUtf16Le(doc, false), E_FAIL, QString()},
        {"declaration first", utf16(QStringLiteral("<?xml version=\"1.0\"?>") + doc), E_FAIL, QString()},
        {"blank first", utf16(QLatin1Char(' ') + doc), E_FAIL, QString()},
        {"8-bit Windows-1252", platform::toWindows1252(doc), S_OK, dir + QStringLiteral("/caf\u00e9 & co.avi")},
        {"not well formed", utf16(doc.left(doc.size() - 20)), S_FALSE, QString()},
        {"empty", QByteArray(), E_FAIL, QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row overwrites the same file and gets a new reader, so nothing loaded for one row
        // can serve the next.
        const QString path = dir + QStringLiteral("/doc.cwp");
        writeFile(path, row.bytes);
        CTimelinesXml xml;
        EXPECT_EQ(xml.LoadFile(path), row.result);
        KVN_TimeLine timeline;
        const HRESULT read = xml.ReadTimeline(timeline);
        // The comparison is with S_OK and not SUCCEEDED, because S_FALSE counts as success for
        // that macro although there is nothing to read after it.
        if (row.result != S_OK) {
            EXPECT_EQ(read, E_FAIL);
            continue;
        }
        EXPECT_EQ(read, S_OK);
        ASSERT_EQ(timeline.groupCount(), 1);
        EXPECT_EQ(timeline.groups[0].output, row.output);
    }
    CTimelinesXml xml;
    EXPECT_EQ(xml.LoadFile(dir + QStringLiteral("/missing.cwp")), E_FAIL);
}

// LoadString is more lenient than LoadFile: it accepts a leading mark and a declaration, with the
// same result as the bare text.
TEST(TimelinesReader, LoadStringTakesMarkAndDeclaration)
{
    const QString doc = document(QStringLiteral("\t\t<group>\r\n\t\t\t<track>\r\n\t\t\t\t <clip src=\"clip.avi\" />\r\n"
                                                "\t\t\t</track>\r\n\t\t</group>"));
    const QString texts[] = {doc, QString(QChar(0xFEFF)) + doc,
                             QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n") + doc};
    for (const QString &text : texts) {
        const KVN_TimeLine timeline = readString(text);
        ASSERT_EQ(timeline.groupCount(), 1);
        // The relative name stays as written, since a string has no folder to resolve it against.
        EXPECT_EQ(timeline.groups[0].tracks[0].clips[0].src, QStringLiteral("clip.avi"));
    }
    CTimelinesXml xml;
    EXPECT_EQ(xml.LoadString(QStringLiteral("<timelines><timeline>")), S_FALSE);
}

// The document lies in the subfolder p, so a path resolved against the wrong folder, such as the
// temporary one above it, gives a different result.
TEST(TimelinesReader, RelativePathsFollowTheDocumentsFolder)
{
    const QString dir = TestEnv::makeTempDir();
    const QString path = dir + QStringLiteral("/p/x.cwp");
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/p")));
    writeFile(path, utf16(document(QStringLiteral("\t\t<group output=\"../out.avi\" outdir=\"rel\" >\r\n"
                                                  "\t\t\t<track>\r\n"
                                                  "\t\t\t\t <clip src=\"clip.avi\" index=\"./i/../c.idx\" />\r\n"
                                                  "\t\t\t\t <clip src=\"/abs/clip.avi\" />\r\n"
                                                  "\t\t\t\t <clip src=\"D:\\in\\clip.avi\" index=\"D:rel.idx\" />\r\n"
                                                  "\t\t\t\t <clip src=\"sub\\clip.avi\" />\r\n"
                                                  "\t\t\t</track>\r\n\t\t</group>"))));
    CTimelinesXml xml;
    ASSERT_EQ(xml.LoadFile(path), S_OK);
    KVN_TimeLine timeline;
    ASSERT_EQ(xml.ReadTimeline(timeline), S_OK);
    const KVN_TimeLineGroup &group = timeline.groups[0];
    // "../out.avi" climbs out of p, and the stored path has the step already worked out.
    EXPECT_EQ(group.output, dir + QStringLiteral("/out.avi"));
    // The output folder is the exception: it keeps its relative form while output, src and index
    // are resolved.
    EXPECT_EQ(group.outdir, QStringLiteral("rel"));
    const std::vector<KVN_TimeLineClip> &clips = group.tracks[0].clips;
    ASSERT_EQ(clips.size(), 4u);
    EXPECT_EQ(clips[0].src, dir + QStringLiteral("/p/clip.avi"));
    // The dot segments are folded as well: "./i/../c.idx" under p becomes p/c.idx.
    EXPECT_EQ(clips[0].index, dir + QStringLiteral("/p/c.idx"));
    EXPECT_EQ(clips[1].src, QStringLiteral("/abs/clip.avi"));
    EXPECT_EQ(clips[2].src, QStringLiteral("D:\\in\\clip.avi"));
    // A drive letter is enough to leave a path alone, even one like "D:rel.idx" that has no
    // separator after the colon.
    EXPECT_EQ(clips[2].index, QStringLiteral("D:rel.idx"));
    // A backslash in a relative path does not become a slash; the folder is put in front and the
    // rest is kept.
    EXPECT_EQ(clips[3].src, dir + QStringLiteral("/p/sub\\clip.avi"));

    Node element;
    ASSERT_EQ(xml.GetTimelineNode(QStringLiteral("clip"), 0, element), S_OK);
    // Reading a source straight from its element applies the same folder as the full read, so both
    // give the same path for clip 0.
    EXPECT_EQ(xml.ReadClipSource(element), dir + QStringLiteral("/p/clip.avi"));
}

// Writes the rich tree to a file and to memory, reads both, then writes again what was read. The
// expected side comes from richTreeReadBack, because the format does not carry every field
// unchanged.
TEST(TimelinesReader, RichTreeRoundTrip)
{
    const QString path = TestEnv::makeTempDir() + QStringLiteral("/list.xtl");
    CTimelinesXml writer;
    ASSERT_EQ(writer.Save(path, richTree(), nullptr, true), S_OK);

    std::vector<KVN_TimeLine> list(1); // the list is appended to
    ASSERT_EQ(LoadTimelineList(path, list), S_OK);
    const std::vector<KVN_TimeLine> expected = richTreeReadBack();
    ASSERT_EQ(list.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "timeline " << i);
        // The entry already in the list stays at index 0, so timeline i of the document is found
        // at i + 1.
        expectEqual(list[i + 1], expected[i]);
    }

    // The memory form reads the same, and writing what was read gives the same bytes again.
    CXmlTextBuffer buffer;
    ASSERT_EQ(writer.Save(QString(), richTree(), &buffer, false), S_OK);
    CTimelinesXml reader;
    ASSERT_EQ(reader.LoadString(buffer.GetText()), S_OK);
    KVN_TimeLine first;
    // ReadTimeline fills the first timeline of a document, hence the comparison with expected[0]
    // alone; LoadTimelineList above covers all three.
    ASSERT_EQ(reader.ReadTimeline(first), S_OK);
    expectEqual(first, expected[0]);

    // The loop starts at 1 to leave out the entry that was there before loading. The timelines are
    // moved out, so list must not be examined after this.
    KVN_TimeLines again;
    for (std::size_t i = 1; i < list.size(); ++i)
        again.timelines.push_back(std::move(list[i]));
    CXmlTextBuffer rewritten;
    ASSERT_EQ(writer.Save(QString(), again, &rewritten, false), S_OK);
    CXmlTextBuffer readBackWritten;
    KVN_TimeLines expectedRoot;
    for (const KVN_TimeLine &timeline : richTreeReadBack()) {
        expectedRoot.timelines.emplace_back();
        expectedRoot.timelines.back().Assign(timeline);
    }
    ASSERT_EQ(writer.Save(QString(), expectedRoot, &readBackWritten, false), S_OK);
    // Both texts come from the same writer, so they match only if the loaded tree and the expected
    // tree agree in everything the writer puts out.
    EXPECT_TRUE(rewritten == readBackWritten);
}

// Each row is the body of one timeline together with a check on the resulting record. The rows
// cover attributes left out, words that are not recognised and numbers with odd characters around
// them.
TEST(TimelinesReader, ElementDefaultsAndWords)
{
    const struct
    {
        const char *name;
        QString body;
        std::function<void(const KVN_TimeLine &)> check;
    } rows[] = {
        {"clip time code without unit",
         QStringLiteral("<group><track><clip src=\"a\" start=\"0:00:05.00\" stop=\"00:00:01.50\"/></track></group>"),
         [](const KVN_TimeLine &t) {
             const KVN_TimeLineClip &c = t.groups[0].tracks[0].clips[0];
             // No unit was given, so the unit follows from the form of the value: a time code
             // implies Time10ms.
             EXPECT_EQ(c.timeFormat, TimeUnit::Time10ms);
             // Five seconds are 50000000 units of 100 ns, and 1.5 seconds are 15000000.
             EXPECT_EQ(c.start, 50000000);
             EXPECT_EQ(c.stop, 15000000);
         }},
        {"clip in bytes keeps no times",
         QStringLiteral("<group><track><clip start=\"5\" stop=\"6\" timeFormat=\"bytes\"/></track></group>"),
         [](const KVN_TimeLine &t) {
             const KVN_TimeLineClip &c = t.groups[0].tracks[0].clips[0];
             // The unit is kept although the value is not, so a caller can see that bytes were
             // asked for while start stays at 0.
             EXPECT_EQ(c.timeFormat, TimeUnit::Bytes);
             EXPECT_EQ(c.start, 0);
         }},
        {"track without accuracy, video 0, numeric trim type",
         QStringLiteral(
             "<group><track video=\"0\" trim_type=\"1\" flags=\"inasf;getting_size\"><clip/></track></group>"),
         [](const KVN_TimeLine &t) {
             const KVN_TimeLineTrack &k = t.groups[0].tracks[0];
             // Three attributes meet in one field: video 0 adds AudioOnly, trim_type 1 adds
             // UseSeeking, and the semicolon list supplies the other two.
             EXPECT_EQ(k.flags,
                       TrackFlag::AudioOnly | TrackFlag::UseSeeking | TrackFlag::InAsf | TrackFlag::GettingSize);
             // The track gives no accuracy, and the clip then ends up with NotSet.
             EXPECT_EQ(k.clips[0].accuracy, Accuracy::NotSet);
             EXPECT_EQ(k.clips[0].video, 0);
             EXPECT_EQ(k.clips[0].flags, k.flags);
         }},
        {"integers as the C library reads them",
         QStringLiteral("<group><track video=\" +7x\" audio=\"-\" text=\"99999999999\"/></group>"),
         [](const KVN_TimeLine &t) {
             const KVN_TimeLineTrack &k = t.groups[0].tracks[0];
             // Reading skips the blank and the plus sign and stops at the x. A lone minus has no
             // digits and gives 0, and a number too large for 32 bits is held at 2147483647.
             EXPECT_EQ(k.video, 7);
             EXPECT_EQ(k.audio, 0);
             EXPECT_EQ(k.text, 2147483647);
             // Follows from the audio value: an audio stream of 0 marks the track as video only,
             // the counterpart of video 0 above.
             EXPECT_EQ(k.flags, TrackFlag::VideoOnly);
         }},
        {"output words",
         QStringLiteral("<group out_type=\"wmv\" compatibility=\"bogus\"/><group out_type=\"no type\"/>"
                        "<group out_type=\"mp3\" compatibility=\"GeoVision\"/>"),
         [](const KVN_TimeLine &t) {
             ASSERT_EQ(t.groupCount(), 3);
             // Several words can lead to one type, so wmv is stored as Asf and mp3 as Mpa. An
             // unknown compatibility word falls back to Original without failing the read.
             EXPECT_EQ(t.groups[0].out_type, OutType::Asf);
             EXPECT_EQ(t.groups[0].compatibility, Compatibility::Original);
             EXPECT_EQ(t.groups[1].out_type, OutType::Raw);
             EXPECT_EQ(t.groups[2].out_type, OutType::Mpa);
             EXPECT_EQ(t.groups[2].compatibility, Compatibility::GeoVision);
         }},
        {"task times in every unit",
         QStringLiteral("<group><task type=\"joining\" time=\"00:01:00.00\"/><task type=\"autosplit\" "
                        "time=\"begin\" timeFormat=\"position\"/><task type=\"Joining\" time=\"7\" "
                        "timeFormat=\"parts\"/><task type=\"multiplexing\"/></group>"),
         [](const KVN_TimeLine &t) {
             // The first task's minute is 600000000 units of 100 ns. Times are read for any task
             // type here, although the writer stores them for autosplit alone.
             const std::vector<KVN_TimeLineTask> &k = t.groups[0].tasks;
             ASSERT_EQ(k.size(), 4u);
             EXPECT_EQ(k[0].type, TaskType::Joining);
             EXPECT_EQ(k[0].timeFormat, TimeUnit::Time10ms);
             EXPECT_EQ(k[0].time, 600000000);
             EXPECT_EQ(k[1].time, Position::Begin);
             // Task words are matched by case, so "Joining" is not recognised and the task gets
             // Trimming, the type a fresh task has.
             EXPECT_EQ(k[2].type, TaskType::Trimming);
             EXPECT_EQ(k[2].time, 7);
             EXPECT_EQ(k[3].type, TaskType::Multiplexing);
             EXPECT_EQ(k[3].time, -1);
             EXPECT_EQ(k[3].timeFormat, TimeUnit::Units100ns);
         }},
        {"further streams belong to the track before them",
         QStringLiteral("<group><track audio=\"1\"/><additional_param audio=\"4\"/><additional_param "
                        "audio=\"2\" video=\"3\"/><additional_param audio=\"2\"/><track/>"
                        "<additional_param text=\"5\"/></group>"),
         [](const KVN_TimeLine &t) {
             const std::vector<KVN_TimeLineTrack> &k = t.groups[0].tracks;
             ASSERT_EQ(k.size(), 2u);
             // The elements after the first track name audio 4, 2 and 2 again; the result is
             // sorted and holds 2 once.
             EXPECT_EQ(k[0].extraAudio, (std::vector<std::int32_t>{2, 4}));
             EXPECT_EQ(k[0].extraVideo, std::vector<std::int32_t>{3});
             EXPECT_TRUE(k[0].extraText.empty());
             // The element with text 5 follows the second track and must not be added to the
             // first.
             EXPECT_EQ(k[1].extraText, std::vector<std::int32_t>{5});
             EXPECT_TRUE(k[1].extraAudio.empty());
         }},
        {"view parts",
         QStringLiteral("<view><markers><marker time=\"00:00:02.00\" flags=\"collapse_interval\"/>"
                        "<marker timeFormat=\"100ns_units\"/><marker time=\"end\" timeFormat=\"position\"/>"
                        "</markers><slider time=\"55\"/><timeline_presentation scale=\"1.5e2x\" scroll=\"-9\" "
                        "thumbnails=\"0\" mode=\"KEEP\"/><preview_streams audio=\"2\"/>"
                        "<timeline_files><file src=\"a\"/><clip index=\"b\"/></timeline_files></view>"),
         [](const KVN_TimeLine &t) {
             ASSERT_TRUE(t.view);
             const KVN_TimeLineView &v = *t.view;
             ASSERT_EQ(v.markerCount(), 2); // the marker without a time is skipped
             EXPECT_EQ(v.markers[0].time, 20000000);
             EXPECT_EQ(v.markers[0].flags, MarkerFlag::CollapseInterval);
             // A marker given by position stores the word in position and leaves its time at 0, so
             // the two fields have to be read together.
             EXPECT_EQ(v.markers[1].time, 0);
             EXPECT_EQ(v.markers[1].position, Position::End);
             EXPECT_EQ(v.sliderTime, 55);
             // "1.5e2x" is read up to the x, exponent included, which makes 150.
             EXPECT_EQ(v.presentation.scale, 150.0);
             EXPECT_EQ(v.presentation.scroll, -9);
             EXPECT_EQ(v.presentation.thumbnails, 0);
             // The attribute is absent, so the initial 1 stays, while thumbnails was given as 0
             // and is switched off.
             EXPECT_EQ(v.presentation.audio_waveform, 1);
             // This word is matched whatever its case, unlike the task types in the row above.
             EXPECT_EQ(v.presentation.mode, PresentationMode::Keep);
             ASSERT_TRUE(v.previewStreams);
             EXPECT_EQ(v.previewStreams->video, -1);
             EXPECT_EQ(v.previewStreams->audio, 2);
             EXPECT_FALSE(v.mediaLibrary);
             ASSERT_TRUE(v.timelineFiles);
             // Entries are taken from both file and clip elements, in the order in which they
             // stand.
             ASSERT_EQ(v.timelineFiles->entryCount(), 2);
             EXPECT_EQ(v.timelineFiles->entries[0].src, QStringLiteral("a"));
             EXPECT_EQ(v.timelineFiles->entries[1].index, QStringLiteral("b"));
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        row.check(readString(document(row.body)));
    }
}

// A marker that cannot be read spoils the whole view but not the timeline: the call still returns
// S_OK, so the result alone does not tell a caller that the old view was kept.
TEST(TimelinesReader, AFailedViewReadKeepsThePreviousView)
{
    for (const char *marker :
         {"<marker time=\"5\" timeFormat=\"bytes\"/>", "<marker time=\"middle\" timeFormat=\"position\"/>"}) {
        SCOPED_TRACE(marker);
        CTimelinesXml xml;
        ASSERT_EQ(xml.LoadString(document(QStringLiteral("<view><markers>") + QLatin1String(marker) +
                                          QStringLiteral("</markers><slider time=\"9\"/></view>"
                                                         "<group output=\"/o.avi\"/>"))),
                  S_OK);
        KVN_TimeLine timeline;
        timeline.ResetView();
        // A value that differs from the 9 in the document, so it is clear afterwards which view is
        // in place.
        timeline.view->sliderTime = 1;
        ASSERT_EQ(xml.ReadTimeline(timeline), S_OK);
        // The slider element was fine in itself. That its 9 did not arrive shows the view is
        // replaced as a unit and not field by field.
        EXPECT_EQ(timeline.view->sliderTime, 1);
        ASSERT_EQ(timeline.groupCount(), 1);
        EXPECT_EQ(timeline.groups[0].output, QStringLiteral("/o.avi"));
    }
}

TEST(TimelinesReader, TimelineNodeSearch)
{
    CTimelinesXml xml;
    ASSERT_EQ(xml.LoadString(QStringLiteral("<timelines><timeline><group output=\"1\"/></timeline>"
                                            "<timeline><group output=\"2\"/><group output=\"3\"/>"
                                            "</timeline></timelines>")),
              S_OK);
    EXPECT_EQ(xml.CountTimelineNodes(QStringLiteral("timeline")), 2);
    EXPECT_EQ(xml.CountTimelineNodes(QStringLiteral("group")), 3);
    EXPECT_EQ(xml.CountTimelineNodes(QStringLiteral("timelines")), 1);
    // Element names are matched by case.
    EXPECT_EQ(xml.CountTimelineNodes(QStringLiteral("Group")), 0);
    Node node;
    // The index starts at 0 and runs on across timelines: 0 is in the first one, 1 and 2 are in
    // the second, so index 2 has output 3.
    ASSERT_EQ(xml.GetTimelineNode(QStringLiteral("group"), 2, node), S_OK);
    QString output;
    EXPECT_EQ(CTimelinesXml::GetAttribute(node, QStringLiteral("output"), output), S_OK);
    EXPECT_EQ(output, QStringLiteral("3"));
    // An absent attribute gives S_FALSE and empties the output, which still held the 3 of the
    // previous call.
    EXPECT_EQ(CTimelinesXml::GetAttribute(node, QStringLiteral("missing"), output), S_FALSE);
    EXPECT_TRUE(output.isEmpty());
    QList<Node> nodes;
    xml.CollectTimelineNodes(QStringLiteral("group"), nodes);
    EXPECT_EQ(nodes.size(), 3);

    // One walk collects what the indexed search finds, in its order: a node's direct matches, then
    // each child's subtree in turn; a timeline reads its groups in that order.
    ASSERT_EQ(xml.LoadString(QStringLiteral("<timelines><timeline><wrap><group output=\"deep\"/></wrap>"
                                            "<group output=\"a\"/><group output=\"b\"/></timeline>"
                                            "<timeline><group output=\"c\"/></timeline></timelines>")),
              S_OK);
    // Drops the nodes collected from the earlier document, which the new text has replaced.
    nodes.clear();
    xml.CollectTimelineNodes(QStringLiteral("group"), nodes);
    // The order is a, b, deep, c: the first timeline's direct groups come before those inside
    // wrap, although deep stands first in the text, and the second timeline follows.
    ASSERT_EQ(nodes.size(), 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(xml.GetTimelineNode(QStringLiteral("group"), i, node), S_OK);
        QString expected;
        EXPECT_EQ(CTimelinesXml::GetAttribute(node, QStringLiteral("output"), expected), S_OK);
        EXPECT_EQ(CTimelinesXml::GetAttribute(nodes[i], QStringLiteral("output"), output), S_OK);
        EXPECT_EQ(output, expected) << "group " << i;
    }
    KVN_TimeLine first;
    ASSERT_EQ(xml.ReadTimeline(first), S_OK);
    // A timeline reads groups at any depth below it, so deep belongs to the first one and c, from
    // the second, does not.
    ASSERT_EQ(first.groups.size(), 3u);
    EXPECT_EQ(first.groups[0].output, QStringLiteral("a"));
    EXPECT_EQ(first.groups[1].output, QStringLiteral("b"));
    EXPECT_EQ(first.groups[2].output, QStringLiteral("deep"));

    // A root element of another name holds no timelines.
    ASSERT_EQ(xml.LoadString(QStringLiteral("<timeline><group/></timeline>")), S_OK);
    EXPECT_EQ(xml.CountTimelineNodes(QStringLiteral("timeline")), 0);
    KVN_TimeLine timeline;
    // The text is well formed and loads with S_OK; the wrong root is noticed when a timeline is
    // asked for.
    EXPECT_EQ(xml.ReadTimeline(timeline), E_FAIL);
}

TEST(TimelinesReader, TimelineListErrors)
{
    const QString dir = TestEnv::makeTempDir();
    const QString path = dir + QStringLiteral("/tasks.xtl");
    const QString doc = document(QStringLiteral("\t\t<group output=\"/a.avi\" >\r\n\t\t</group>"));

    std::vector<KVN_TimeLine> list;
    writeFile(path, utf16(doc.left(doc.size() - 16))); // cut short
    // LoadFile reports text that is not well formed as S_FALSE, but the list loader has to return
    // a real failure, since its callers may test with FAILED.
    EXPECT_TRUE(FAILED(LoadTimelineList(path, list)));
    writeFile(path, QByteArray("not a list"));
    EXPECT_EQ(LoadTimelineList(path, list), E_FAIL);
    EXPECT_TRUE(list.empty());

    writeFile(path, utf16(doc));
    ASSERT_EQ(LoadTimelineList(path, list), S_OK);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].groups[0].output, QStringLiteral("/a.avi"));
}

TEST(TimelinesReader, PathsLongerThanTheRecordsHold)
{
    const QString dir = TestEnv::makeTempDir();
    const QString path = dir + QStringLiteral("/long.xtl");
    // The slash and kMaxPathLength - 1 letters make exactly kMaxPathLength characters, the
    // greatest length that is accepted; one more letter below is refused.
    const QString longest = QLatin1Char('/') + QString(kMaxPathLength - 1, QLatin1Char('a'));
    const QString tooLong = longest + QLatin1Char('b');
    const struct
    {
        const char *name;
        QString body;
        HRESULT result;
    } rows[] = {
        {"longest clip source", QStringLiteral("<group><track><clip src=\"%1\"/></track></group>").arg(longest), S_OK},
        {"clip source", QStringLiteral("<group><track><clip src=\"%1\"/></track></group>").arg(tooLong),
         HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
        {"relative output made too long by its folder", QStringLiteral("<group output=\"%1\"/>").arg(longest.mid(1)),
         HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
        {"media library name", QStringLiteral("<view><media_library name=\"%1\"/></view>").arg(tooLong),
         HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(path, utf16(document(row.body)));
        CTimelinesXml xml;
        // Loading does not look at lengths. The limit is applied in ReadTimeline, after a relative
        // path has been joined to its folder: the output row is one character under the limit
        // until then.
        ASSERT_EQ(xml.LoadFile(path), S_OK);
        KVN_TimeLine timeline;
        // A media library name that is too long fails the whole read, in contrast to an unreadable
        // marker, which just leaves the old view in place.
        EXPECT_EQ(xml.ReadTimeline(timeline), row.result);
        EXPECT_EQ(xml.GetErrorText().isEmpty(), row.result == S_OK);

        std::vector<KVN_TimeLine> list;
        QString error;
        EXPECT_EQ(LoadTimelineList(path, list, &error), row.result);
        // On failure the list gains no half-read timeline, and the error text is filled in exactly
        // when the result is not S_OK.
        EXPECT_EQ(list.empty(), row.result != S_OK);
        EXPECT_EQ(error.isEmpty(), row.result == S_OK);
    }
}

// XML's escape of a double quote does not bring the quote back in either form: the readers take
// values verbatim ("&" included), so "&quot;" stays six characters. A name with a double quote has
// no stored form, and the program refuses such a file before it reaches a document.
TEST(TimelinesReader, AnEscapedDoubleQuoteIsNotReadBackAsOne)
{
    const QString wanted = QStringLiteral("/in/say \"hi\".avi");
    const QString escaped = QStringLiteral("/in/say &quot;hi&quot;.avi");
    const QString dir = TestEnv::makeTempDir();

    const QString current = dir + QStringLiteral("/current.cwp");
    // The escaped name holds no double quote character, so it does not end the attribute early and
    // the document loads normally.
    writeFile(current, utf16(document(QStringLiteral("<group><track><clip src=\"%1\"/></track></group>").arg(escaped))));
    CTimelinesXml xml;
    ASSERT_EQ(xml.LoadFile(current), S_OK);
    KVN_TimeLine timeline;
    ASSERT_EQ(xml.ReadTimeline(timeline), S_OK);
    ASSERT_EQ(timeline.groups.size(), 1u);
    ASSERT_EQ(timeline.groups[0].tracks[0].clips.size(), 1u);
    EXPECT_NE(timeline.groups[0].tracks[0].clips[0].src, wanted);
    EXPECT_EQ(timeline.groups[0].tracks[0].clips[0].src, escaped);

    const QString older = dir + QStringLiteral("/older.xml");
    writeFile(older, utf16(QStringLiteral("<timeline><group name=\"/o.avi\"><track>"
                                          "<clip timeFormat=\"100ns_units\" start=\"0\" stop=\"10\" src=\"%1\"/>"
                                          "</track></group></timeline>")
                               .arg(escaped)));
    CLegacyTimelineXml legacy;
    ASSERT_EQ(legacy.LoadFile(older), S_OK);
    // The older form has its own reader and its own group record. ConvertLegacyGroup fills its
    // first argument from the second, after which both forms can be checked against the same
    // string.
    LegacyTimelineGroup group;
    ASSERT_EQ(legacy.ReadGroup(0, group), S_OK);
    KVN_TimeLineGroup converted;
    ConvertLegacyGroup(converted, group);
    ASSERT_EQ(converted.trackCount(), 1);
    ASSERT_EQ(converted.tracks[0].clipCount(), 1);
    EXPECT_NE(converted.tracks[0].clips[0].src, wanted);
    EXPECT_EQ(converted.tracks[0].clips[0].src, escaped);

    // The writer refuses the name rather than store what would come back as another.
    CTimelinesXml check;
    // The error text quotes the refused name, so a user can tell which file was meant. The escaped
    // spelling passes because to the writer it is ordinary text.
    EXPECT_EQ(check.CheckValue(wanted), E_INVALIDARG);
    EXPECT_TRUE(check.GetErrorText().contains(wanted));
    EXPECT_EQ(check.CheckValue(escaped), S_OK);
}
