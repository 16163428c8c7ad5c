// The writing half of CTimelinesXml. The document is built line by line as plain text; the exact
// blanks, tabs and attribute order are part of the format (peers and backups compare bytes).

#include "timeline/CTimelinesXml.h"

#include "timeline/FileWrite.h"

#include "platform/base/Text.h"

#include <QStringList>

#include <algorithm>

using namespace timeline;

namespace {

// Closes each line of the document, the last one included. It is a fixed CRLF, not the platform's
// own line end, because the line ends are among the compared bytes.
const QString kLineEnd = QStringLiteral("\r\n");

// name="value"
QString attr(const char *name, const QString &value)
{
    // The value goes in verbatim, so a double quote inside it would end the attribute early. Save
    // relies on CheckTree to turn such strings down before the first line is built.
    return QLatin1String(name) + QStringLiteral("=\"") + value + QLatin1Char('"');
}

QString attr(const char *name, std::int64_t value)
{
    // Plain decimal digits without grouping: attr("time", 10000000) gives time="10000000".
    return attr(name, QString::number(value));
}

// An attribute followed by its blank.
QString attrB(const char *name, const QString &value)
{
    return attr(name, value) + QLatin1Char(' ');
}

QString attrB(const char *name, std::int64_t value)
{
    return attrB(name, QString::number(value));
}

// Gives a null string for a value that is neither Begin nor End. Callers still write the attribute
// then, so such a start comes out as start="".
QString positionName(std::int64_t value)
{
    if (value == Position::Begin)
        return QStringLiteral("begin");
    if (value == Position::End)
        return QStringLiteral("end");
    return QString();
}

// The track flags written in the `flags` attribute, in this order.
constexpr std::uint32_t kWrittenTrackFlags[] = {
    TrackFlag::IgnoreTrimmingErrors,
    TrackFlag::DisableFrameAlignment,
    TrackFlag::InterlacedFieldsAlignment,
    TrackFlag::AudioSilence,
    TrackFlag::KeepMpegClosedCaptions,
    TrackFlag::SingleThreadMpeg2Encoder,
    TrackFlag::Mpeg2Padding,
    TrackFlag::Mp4AvcSpsPpsToHeaderOnly,
    TrackFlag::Mp4AvcSpsPpsWithKeyFrame,
    TrackFlag::Mp4AvcSpsPpsBeforeKeyFrame,
    TrackFlag::WriteRtpHintTracks,
    TrackFlag::KeepRtpHintTracks,
    TrackFlag::KeepMpeg2TsPids,
    TrackFlag::Mp4SingleMdatAtom,
};

// Linear search by exact bit, so pass one bit and not a mask. A bit missing from kTrackFlagNames
// gives an empty name, which would leave an empty item in the joined list; each bit added to
// kWrittenTrackFlags needs a name there.
QString trackFlagName(std::uint32_t bit)
{
    for (const FlagName &flag : kTrackFlagNames)
        if (flag.bit == bit)
            return QString::fromLatin1(flag.name);
    return QString();
}

} // namespace

CTimelinesXml::CTimelinesXml() = default;
CTimelinesXml::~CTimelinesXml() = default;

QString CTimelinesXml::PathTooLongText(const QString &path)
{
    return QStringLiteral("The path \"%1\" is longer than %2 characters, which a timelines document "
                          "cannot store.")
        .arg(path)
        .arg(kMaxPathLength);
}

// Tests one string and, on failure, leaves the message in m_errorText. The quote test comes first,
// so a value that has a quote and is also too long reports E_INVALIDARG. The length counts UTF-16
// units, and exactly kMaxPathLength of them still pass.
HRESULT CTimelinesXml::CheckValue(const QString &value)
{
    if (value.contains(QLatin1Char('"'))) {
        m_errorText = QStringLiteral("The path \"%1\" contains a double quote, which a timelines "
                                     "document cannot store.")
                          .arg(value);
        return E_INVALIDARG;
    }
    if (value.size() > kMaxPathLength) {
        m_errorText = PathTooLongText(value);
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    }
    return S_OK;
}

// Runs CheckValue over the free-text strings of the tree, in tree order. A string field newly
// written by one of the Write methods has to be added here too.
HRESULT CTimelinesXml::CheckTree(const KVN_TimeLines &root)
{
    HRESULT hr = S_OK;
    // Once hr holds a failure the remaining calls do nothing, so the code and m_errorText both
    // belong to the first bad string.
    auto check = [&](const QString &value) {
        if (hr == S_OK)
            hr = CheckValue(value);
    };
    // The media library and the file list are optional, so null is accepted and counts as having
    // nothing to check.
    auto checkList = [&](const KVN_TimeLineFileList *list) {
        if (!list)
            return;
        check(list->name);
        for (const KVN_TimeLineFileEntry &entry : list->entries) {
            check(entry.src);
            check(entry.index);
        }
    };
    for (const KVN_TimeLine &timeline : root.timelines) {
        for (const KVN_TimeLineGroup &group : timeline.groups) {
            check(group.output);
            check(group.outdir);
            check(group.outmask);
            for (const KVN_TimeLineTrack &track : group.tracks)
                for (const KVN_TimeLineClip &clip : track.clips) {
                    check(clip.src);
                    check(clip.index);
                }
        }
        if (timeline.view) {
            checkList(timeline.view->mediaLibrary.get());
            checkList(timeline.view->timelineFiles.get());
        }
    }
    return hr;
}

// Builds the whole document in m_out, converts it once, then delivers it to the buffer or the
// file. The Write methods all append to m_out, so their call order is the document order.
HRESULT CTimelinesXml::Save(const QString &path, const KVN_TimeLines &root, CXmlTextBuffer *buffer, bool writeBom)
{
    m_errorText.clear();
    // Checked before any output is made: on failure neither the buffer nor the file has been
    // touched.
    const HRESULT check = CheckTree(root);
    if (FAILED(check))
        return check;

    // Both members are left over from an earlier Save on the same object. The reset must come
    // before WriteBom, or the flag it sets would be lost.
    m_out.clear();
    m_outBom = false;
    if (writeBom)
        WriteBom();
    // attrB leaves its blank even before the closing bracket. That blank is part of the format:
    // version 1 gives version="1", a blank, then the bracket.
    WriteLine(QStringLiteral("<timelines ") + attrB("version", root.version) + QLatin1Char('>'));
    for (const KVN_TimeLine &timeline : root.timelines) {
        WriteLine(QStringLiteral("\t<timeline>"));
        for (const KVN_TimeLineGroup &group : timeline.groups)
            WriteGroup(group);
        if (timeline.view)
            WriteView(*timeline.view);
        WriteLine(QStringLiteral("\t</timeline>"));
    }
    WriteLine(QStringLiteral("</timelines>"));

    // The byte order mark is not in m_out; the flag passed here asks the conversion for it.
    const QByteArray bytes = platform::toUtf16Le(m_out, m_outBom);
    m_out.clear();
    // A buffer takes precedence and path is then ignored, which lets WriteTimelinesText pass an
    // empty path.
    if (buffer) {
        buffer->Append(bytes.constData(), static_cast<std::uint32_t>(bytes.size()));
        return S_OK;
    }
    return writeFileReplacing(path, bytes);
}

// Stores text that is already built: there is no CheckTree, and one line end is added after
// whatever the text ends with.
HRESULT CTimelinesXml::SaveText(const QString &path, const QString &text, bool writeBom)
{
    m_errorText.clear();
    return writeFileReplacing(path, platform::toUtf16Le(text + kLineEnd, writeBom));
}

// Only records the wish; Save hands the flag to the conversion after the last line.
void CTimelinesXml::WriteBom()
{
    m_outBom = true;
}

void CTimelinesXml::WriteLine(const QString &line)
{
    m_out += line;
    m_out += kLineEnd;
}

// Attributes without a usable value are left out, not written empty. Tasks come before tracks,
// whatever order they were added in.
void CTimelinesXml::WriteGroup(const KVN_TimeLineGroup &group)
{
    QString line = QStringLiteral("\t\t<group ");
    if (!group.output.isEmpty())
        line += attrB("output", group.output);
    if (!group.outdir.isEmpty())
        line += attrB("outdir", group.outdir);
    if (!group.outmask.isEmpty())
        line += attrB("outmask", group.outmask);
    // The range test keeps values outside Avi to Last away from outTypeName; such a group simply
    // has no out_type attribute.
    if (group.out_type >= OutType::Avi && group.out_type <= OutType::Last)
        line += attrB("out_type", outTypeName(group.out_type));
    if (group.compatibility == Compatibility::GeoVision || group.compatibility == Compatibility::BlueSonicF008)
        line += attrB("compatibility", compatibilityName(group.compatibility));
    WriteLine(line + QLatin1Char('>'));

    for (const KVN_TimeLineTask &task : group.tasks)
        WriteTask(task);
    for (const KVN_TimeLineTrack &track : group.tracks)
        WriteTrack(track);
    WriteLine(QStringLiteral("\t\t</group>"));
}

// Only an autosplit task carries a time; other types are written with the type alone, even if
// their time fields hold something.
void CTimelinesXml::WriteTask(const KVN_TimeLineTask &task)
{
    QString line = QStringLiteral("\t\t\t<task ") + attrB("type", taskTypeName(task.type));
    if (task.type == TaskType::Autosplit) {
        // For the three counted units the number is written as it stands: Parts with time 4 gives
        // time="4". A position is written by name instead, so End gives time="end".
        switch (task.timeFormat) {
        case TimeUnit::Units100ns:
        case TimeUnit::Bytes:
        case TimeUnit::Parts:
            line += attrB("time", task.time) + attrB("timeFormat", timeUnitName(task.timeFormat));
            break;
        case TimeUnit::Position:
            line += attrB("time", positionName(task.time)) + attrB("timeFormat", timeUnitName(TimeUnit::Position));
            break;
        default: // time codes are never written for tasks
            break;
        }
    }
    WriteLine(line + QStringLiteral("/>"));
}

// Writes the track with its clips, then the extra streams. Stream numbers equal to kStreamNotSet
// are omitted, so a missing attribute means not set and is different from stream 0.
void CTimelinesXml::WriteTrack(const KVN_TimeLineTrack &track)
{
    QString line = QStringLiteral("\t\t\t<track ");
    if (track.video != kStreamNotSet)
        line += attrB("video", track.video);
    if (track.audio != kStreamNotSet)
        line += attrB("audio", track.audio);
    if (track.text != kStreamNotSet)
        line += attrB("text", track.text);
    if (track.accuracy == Accuracy::Gop || track.accuracy == Accuracy::Frame)
        line += attrB("accuracy", accuracyName(track.accuracy));
    // These two flags have attributes of their own and are therefore absent from
    // kWrittenTrackFlags.
    if (track.flags & TrackFlag::ObeySampleTimes)
        line += attrB("obey_sample_times", QStringLiteral("1"));
    if (track.flags & TrackFlag::UseSeeking)
        line += attrB("trim_type", QStringLiteral("use_seeking"));
    QStringList names;
    // Names follow the order of the table, not of the bit values, so the same set of flags gives
    // the same text each time.
    for (std::uint32_t bit : kWrittenTrackFlags)
        if (track.flags & bit)
            names << trackFlagName(bit);
    // Written even when no flag is set, as flags="", unlike the optional attributes around it.
    line += attrB("flags", names.join(QLatin1Char(',')));
    if (track.compatibility == Compatibility::GeoVision || track.compatibility == Compatibility::BlueSonicF008)
        line += attrB("compatibility", compatibilityName(track.compatibility));
    WriteLine(line + QLatin1Char('>'));

    for (const KVN_TimeLineClip &clip : track.clips)
        WriteClip(clip);
    WriteLine(QStringLiteral("\t\t\t</track>"));

    // Further streams follow the track, each kind without the value of the main stream.
    auto writeExtra = [this](const std::vector<std::int32_t> &values, std::int32_t main, const char *name) {
        // With main stream 0 and values 0, 1, 2, only 1 and 2 get a line. The lines stand after
        // the closing track tag and before the next track, so their position alone ties them to
        // this track.
        for (std::int32_t value : values)
            if (value != main)
                WriteLine(QStringLiteral("\t\t\t<additional_param ") + attr(name, value) + QStringLiteral("/>"));
    };
    writeExtra(track.extraVideo, track.video, "video");
    writeExtra(track.extraAudio, track.audio, "audio");
    writeExtra(track.extraText, track.text, "text");
}

// Writes one clip on a single line. The src attribute is present even when empty, while index and
// the streams appear only when set.
void CTimelinesXml::WriteClip(const KVN_TimeLineClip &clip)
{
    QString line = QStringLiteral("\t\t\t\t <clip ") + attrB("src", clip.src);
    if (!clip.index.isEmpty())
        line += attrB("index", clip.index);
    if (clip.video != kStreamNotSet)
        line += attrB("video", clip.video);
    if (clip.audio != kStreamNotSet)
        line += attrB("audio", clip.audio);
    if (clip.text != kStreamNotSet)
        line += attrB("text", clip.text);
    // Times: position names, or 100-ns numbers whatever the unit held; none when both are 0.
    if (clip.timeFormat == TimeUnit::Position)
        line += attrB("start", positionName(clip.start)) + attrB("stop", positionName(clip.stop)) +
                attr("timeFormat", timeUnitName(TimeUnit::Position));
    else if (clip.start != 0 || clip.stop != 0)
        line += attrB("start", clip.start) + attrB("stop", clip.stop) +
                attr("timeFormat", timeUnitName(TimeUnit::Units100ns));
    // timeFormat was added without a blank, so this supplies it. A clip with no times already ends
    // in a blank and so gets two in a row; both cases are part of the exact format.
    line += QLatin1Char(' ');
    // Only audio silence has a name here. A clip with other bits set still gets the attribute, as
    // flags="".
    if (clip.flags != 0)
        line += attrB("flags", (clip.flags & TrackFlag::AudioSilence) ? QStringLiteral("audio_silence") : QString());
    WriteLine(line + QStringLiteral("/>"));
}

// The slider and the presentation are written for each view; the other parts depend on what the
// view holds. The order of the blocks is fixed by the calls below.
void CTimelinesXml::WriteView(const KVN_TimeLineView &view)
{
    WriteLine(QStringLiteral("\t\t<view>"));
    if (!view.markers.empty()) {
        WriteLine(QStringLiteral("\t\t\t<markers>"));
        for (const KVN_TimeLineMarker &marker : view.markers)
            WriteMarker(marker);
        WriteLine(QStringLiteral("\t\t\t</markers>"));
    }
    WriteLine(QStringLiteral("\t\t\t<slider ") + attr("time", view.sliderTime) + QStringLiteral("/>"));
    if (view.previewStreams)
        WriteLine(QStringLiteral("\t\t\t<preview_streams ") + attrB("video", view.previewStreams->video) +
                  attrB("audio", view.previewStreams->audio) + attrB("text", view.previewStreams->text) +
                  QStringLiteral("/>"));
    // Written whenever the object exists, even without entries, so an empty library keeps its
    // name.
    if (view.mediaLibrary) {
        WriteLine(QStringLiteral("\t\t\t<media_library ") + attrB("name", view.mediaLibrary->name) + QLatin1Char('>'));
        for (const KVN_TimeLineFileEntry &entry : view.mediaLibrary->entries)
            WriteFileEntry(entry);
        WriteLine(QStringLiteral("\t\t\t</media_library>"));
    }
    // Here an existing list without entries writes nothing, and its name is dropped with it.
    if (view.timelineFiles && !view.timelineFiles->entries.empty()) {
        QString line = QStringLiteral("\t\t\t<timeline_files");
        if (!view.timelineFiles->name.isEmpty())
            line += QLatin1Char(' ') + attrB("name", view.timelineFiles->name);
        WriteLine(line + QLatin1Char('>'));
        for (const KVN_TimeLineFileEntry &entry : view.timelineFiles->entries)
            WriteFileEntry(entry);
        WriteLine(QStringLiteral("\t\t\t</timeline_files>"));
    }
    WritePresentation(view.presentation);
    WriteLine(QStringLiteral("\t\t</view>"));
}

// Marker times are labelled as 100-ns units without a conversion, so marker.time must already be
// in them.
void CTimelinesXml::WriteMarker(const KVN_TimeLineMarker &marker)
{
    QString line = QStringLiteral("\t\t\t\t<marker ") + attrB("time", marker.time) +
                   attrB("timeFormat", timeUnitName(TimeUnit::Units100ns));
    // Select and collapse together give flags="select_interval,collapse_interval". The attribute
    // has no blank after it, whereas a marker without flags ends in the blank left by timeFormat.
    if (marker.flags != 0) {
        QStringList names;
        if (marker.flags & MarkerFlag::SelectInterval)
            names << QStringLiteral("select_interval");
        if (marker.flags & MarkerFlag::AudioSilence)
            names << QStringLiteral("audio_silence");
        if (marker.flags & MarkerFlag::CollapseInterval)
            names << QStringLiteral("collapse_interval");
        line += attr("flags", names.join(QLatin1Char(',')));
    }
    WriteLine(line + QStringLiteral("/>"));
}

// Uses the same element name and indent as WriteClip, but carries only the path and index, with no
// streams, times or flags.
void CTimelinesXml::WriteFileEntry(const KVN_TimeLineFileEntry &entry)
{
    QString line = QStringLiteral("\t\t\t\t <clip ") + attrB("src", entry.src);
    if (!entry.index.isEmpty())
        line += attrB("index", entry.index);
    WriteLine(line + QStringLiteral("/>"));
}

// The scale has a fixed 14 decimals, so 1.5 becomes 1.50000000000000 and equal scales give equal
// bytes. The two switches are reduced to 0 or 1, whatever non-zero value they hold.
void CTimelinesXml::WritePresentation(const KVN_TimeLinePresentation &presentation)
{
    QString line = QStringLiteral("\t\t\t<timeline_presentation ") +
                   attrB("scale", QString::number(presentation.scale, 'f', 14)) + attrB("scroll", presentation.scroll) +
                   attrB("thumbnails", presentation.thumbnails != 0 ? 1 : 0) +
                   attr("audio_waveform", presentation.audio_waveform != 0 ? 1 : 0);
    // None leaves the attribute out; a mode other than None and Cut is written as keep.
    if (presentation.mode != PresentationMode::None)
        line += QLatin1Char(' ') + attr("mode", presentation.mode == PresentationMode::Cut ? QStringLiteral("cut")
                                                                                           : QStringLiteral("keep"));
    WriteLine(line + QStringLiteral("/>"));
}

// Wraps the timeline in a root of its own, so the text is a complete document. SetCount must run
// first, since it creates the element that is then assigned.
bool WriteTimelineText(const KVN_TimeLine &timeline, QString &text)
{
    KVN_TimeLines root;
    root.SetCount(1);
    root.timelines[0].Assign(timeline);
    return WriteTimelinesText(root, text);
}

// Reduces a track in place to a form comparable with one that has been through the text: flags the
// writer has no word for are cleared and the extra streams are put in a standard form.
void KeepWhatTimelinesTextHolds(KVN_TimeLineTrack &track)
{
    // Starts with the two flags that WriteTrack writes as separate attributes; without them the
    // mask would clear both.
    std::uint32_t written = TrackFlag::ObeySampleTimes | TrackFlag::UseSeeking;
    for (std::uint32_t bit : kWrittenTrackFlags)
        written |= bit;
    track.flags &= written;
    for (KVN_TimeLineClip &clip : track.clips)
        clip.flags &= TrackFlag::AudioSilence;
    // Sorting comes first because std::unique drops only neighbouring duplicates. With main stream
    // 1, the values 3, 1, 2, 3 become 1, 2, 3 and finally 2, 3.
    const auto tidy = [](std::vector<std::int32_t> &extra, std::int32_t main) {
        std::sort(extra.begin(), extra.end());
        extra.erase(std::unique(extra.begin(), extra.end()), extra.end());
        extra.erase(std::remove(extra.begin(), extra.end(), main), extra.end());
    };
    tidy(track.extraVideo, track.video);
    tidy(track.extraAudio, track.audio);
    tidy(track.extraText, track.text);
}

// Runs Save into memory without a byte order mark. On failure text keeps its old content; result
// is set either way if given, errorText only on failure.
bool WriteTimelinesText(const KVN_TimeLines &root, QString &text, HRESULT *result, QString *errorText)
{
    CTimelinesXml writer;
    CXmlTextBuffer buffer;
    const HRESULT hr = writer.Save(QString(), root, &buffer, false);
    if (result)
        *result = hr;
    if (FAILED(hr)) {
        if (errorText)
            *errorText = writer.GetErrorText();
        return false;
    }
    text = buffer.GetText();
    return true;
}
