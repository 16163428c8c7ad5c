/*
 * Turns a probed media file into the entries of the stream selection: titles, detail texts and the
 * marks for preview and editing. BuildStreamEntries sets the order and hands video and audio
 * streams to DescribeStream, while it fills the subtitle entries itself. An entry passes through
 * applyMarks once its kind is set and just before it is appended. Indexes count within a kind, and
 * side files continue the count of the embedded subtitles.
 */
#include "editing/StreamEntries.h"

#include "core/InterfaceLanguage.h"
#include "media/CMediaTypeChecker.h"
#include "timeline/TimelineRecords.h"

#include <algorithm>

namespace editing {

namespace {

// Works on its own copy; the empty check is needed because s[0] requires a character.
QString upperFirst(QString s)
{
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

std::int32_t trackStream(const KVN_TimeLineTrack &track, int kind)
{
    return kind == 0 ? track.video : kind == 1 ? track.audio : track.text;
}

const std::vector<std::int32_t> &trackExtra(const KVN_TimeLineTrack &track, int kind)
{
    return kind == 0 ? track.extraVideo : kind == 1 ? track.extraAudio : track.extraText;
}

std::int32_t viewStream(const KVN_TimeLinePreviewStreams &streams, int kind)
{
    return kind == 0 ? streams.video : kind == 1 ? streams.audio : streams.text;
}

// Marks an entry from the previous file's captured choices and the timelines being applied.
void applyMarks(StreamMenuItem &e, int index, const StreamMarkSources &marks)
{
    const auto kind = static_cast<std::size_t>(e.kind);
    // Captured choices go first and can only set marks; a timeline handled after them can also
    // clear or replace some.
    if (marks.captured) {
        if (marks.captured->preview[kind] == index)
            e.preview = 1;
        const std::vector<int> &edited = marks.captured->editing[kind];
        if (std::find(edited.begin(), edited.end(), index) != edited.end())
            e.edit = 1;
    }
    for (const KVN_TimeLine *timeline : marks.timelines) {
        if (!timeline || timeline->groups.empty() || timeline->groups.front().tracks.empty())
            continue;
        // The records count streams from 1; the entries from 0.
        const KVN_TimeLineTrack &track = timeline->groups.front().tracks.front();
        const std::vector<std::int32_t> &extra = trackExtra(track, e.kind);
        if (e.locked)
            e.edit = 0;
        else if (trackStream(track, e.kind) == index + 1 ||
                 std::find(extra.begin(), extra.end(), index + 1) != extra.end())
            e.edit = 1;
        // Preview streams are compared without the offset: entry 1 answers to number 2 in the
        // track but to number 1 in the view.
        if (timeline->view && timeline->view->previewStreams) {
            if (e.locked)
                e.preview = 0;
            else if (viewStream(*timeline->view->previewStreams, e.kind) == index)
                e.preview = 1;
        } else {
            // With no preview streams recorded, the preview mark copies the edit mark, replacing
            // one set from the captured choices or an earlier timeline.
            e.preview = e.edit;
        }
    }
}

QString kindWord(int kind)
{
    return kind == 0 ? GetLocalizedString("spl_stream_selection_video", "Video")
                     : GetLocalizedString("spl_stream_selection_audio", "Audio");
}

} // namespace

void DescribeStream(const CMediaTypeChecker &probe, int index, int kind, std::vector<StreamMenuItem> &entries,
                    const StreamMarkSources &marks)
{
    // Subtitle entries have a text layout of their own, built in BuildStreamEntries.
    if (kind != 0 && kind != 1)
        return;
    StreamMenuItem e;
    e.kind = kind;
    QString name;
    QString details;
    probe.DescribeStream(index, kind, name, details);
    e.program = probe.GetProgramNumber(index, kind);

    // Both texts go into one arg call, so a percent sign and digit inside the stream name are not
    // taken for a placeholder.
    e.title = QStringLiteral("%1 (%2)").arg(kindWord(kind), name);
    if (e.program != -1)
        e.title += QStringLiteral(", %1 #%2").arg(GetLocalizedString("spl_prg", "Prg.")).arg(e.program);

    QString second = upperFirst(details);
    if (kind == 0) {
        tagMEDIAFILEINFO_VIDEOFORMAT format{};
        // Without a usable picture size the entry shows only the probe's details. With empty
        // details, 1920x1080 at 29.97 gives "Size: 1920x1080, fps: 30.0" in the default words, the
        // rate being rounded to one decimal.
        if (probe.GetVideoStreamFormat(index, &format) && format.nWidth > 0 && format.nHeight > 0) {
            if (!second.isEmpty())
                second += QStringLiteral(", ");
            second += QStringLiteral("%1: %2x%3")
                          .arg(upperFirst(GetLocalizedString("spl_stream_selection_size", "size")))
                          .arg(format.nWidth)
                          .arg(format.nHeight);
            second += QStringLiteral(", %1: %2")
                          .arg(GetLocalizedString("spl_stream_selection_fps", "fps"))
                          .arg(format.dFrameRate, 0, 'f', 1);
        }
    } else {
        std::int32_t channels = 0;
        std::int32_t sampleRate = 0;
        if (probe.GetAudioStreamFormat(index, &channels, &sampleRate) && channels > 0) {
            // The word is capitalised only when it opens the text: "Channels: 2, samplerate:
            // 48000" by itself, but ", channels: 2" after details.
            QString word = GetLocalizedString("spl_stream_selection_channels", "channels");
            if (second.isEmpty())
                word = upperFirst(word);
            else
                second += QStringLiteral(", ");
            second += QStringLiteral("%1: %2").arg(word).arg(channels);
            second += QStringLiteral(", %1: %2")
                          .arg(GetLocalizedString("spl_stream_selection_sample_rate", "samplerate"))
                          .arg(sampleRate);
        }
    }
    e.details = second;
    applyMarks(e, index, marks);
    entries.push_back(std::move(e));
}

std::vector<StreamMenuItem> BuildStreamEntries(const CMediaTypeChecker &probe, const CameraProbes *cameras,
                                               const StreamMarkSources &marks)
{
    std::vector<StreamMenuItem> entries;
    if (probe.HasSecondCameraFile()) {
        // Entry 0 is the first camera and entry 1 the second, whichever file the item is.
        if (cameras) {
            // Both probes are dereferenced here, so a non-null cameras must have both set.
            DescribeStream(*cameras->first, 0, 0, entries, marks);
            DescribeStream(*cameras->second, 0, 0, entries, marks);
        } else {
            DescribeStream(probe, 0, 0, entries, marks);
        }
    } else {
        for (int i = 0; i < probe.GetVideoStreamCount(); ++i)
            DescribeStream(probe, i, 0, entries, marks);
    }
    // Audio comes from the item's own probe even when the cameras are linked.
    for (int i = 0; i < probe.GetAudioStreamCount(); ++i)
        DescribeStream(probe, i, 1, entries, marks);

    // Subtitles: the streams inside the file, then the side files found beside it.
    const QString word = GetLocalizedString("spl_stream_selection_text", "Subtitles");
    const int embedded = probe.GetSubtitleStreamCount();
    for (int i = 0; i < embedded; ++i) {
        StreamMenuItem e;
        e.kind = 2;
        QString name;
        QString details;
        probe.DescribeStream(i, 2, name, details);
        e.program = probe.GetProgramNumber(i, 2);
        e.title = name.isEmpty() ? word : QStringLiteral("%1 (%2)").arg(word, name);
        const QString language = probe.GetStreamLanguage(i, 2);
        // Details come before the language: "forced" and "eng" give "Forced, eng", and either one
        // alone is capitalised by itself.
        e.details = upperFirst(language.isEmpty()  ? details
                               : details.isEmpty() ? language
                                                   : details + QStringLiteral(", ") + language);
        applyMarks(e, i, marks);
        entries.push_back(std::move(e));
    }
    for (int i = 0; i < probe.GetSideFileCount(); ++i) {
        StreamMenuItem e;
        e.kind = 2;
        QString format;
        probe.GetSideFileFormatName(i, format);
        e.title = format.isEmpty() ? word : QStringLiteral("%1 (%2)").arg(word, format);
        e.sideFilePath = probe.GetSideFilePath(i);
        // The part after the last slash is shown, film.srt for /a/film.srt; the full path stays in
        // sideFilePath.
        e.details = e.sideFilePath.section(QLatin1Char('/'), -1);
        // Side files are numbered after the embedded streams: with two of those, the first side
        // file is index 2, which a track records as 3.
        applyMarks(e, embedded + i, marks);
        entries.push_back(std::move(e));
    }
    return entries;
}

} // namespace editing
