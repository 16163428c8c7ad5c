/*
 * Prepares sources for editing: sorts paths by kind, builds remux jobs, adjusts demuxer and media
 * type settings, and compares probed formats. The functions keep no state between calls and work
 * on what they are given, changing just the job, profile or media type passed by reference. A
 * remux takes its target from RemuxTargetPath and its job from BuildRemuxJob, which RemuxJobText
 * turns into text. GroupItemsByTab leaves the format test to its caller and does the sorting into
 * tabs itself.
 */
#include "editing/SourcePreparation.h"

#include "media/CMediaTypeChecker.h"
#include "media/ProbeIds.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineCodes.h"
#include "timeline/TimelineRecords.h"

#include "platform/graph/MediaGuids.h"
#include "platform/graph/MediaType.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace editing {

namespace {

// The first character lands in the lowest byte, so "MP43" gives 0x3334504D. The casts to unsigned
// char stop a character above 0x7F from spreading its sign over the higher bytes. The text must
// have at least four characters.
std::uint32_t fourCC(const char *text)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

// The comparison is exact, so case counts; lists that should accept both spellings name both, as
// with "XVID" and "xvid".
bool subtypeIsOneOf(const GUID &subtype, std::initializer_list<const char *> codes)
{
    return std::any_of(codes.begin(), codes.end(),
                       [&subtype](const char *code) { return subtype == GUID::fromFourCC(fourCC(code)); });
}

} // namespace

OpenKind ClassifyOpenPath(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // Case does not matter here. Without a dot the whole path is taken as the extension, so a bare
    // "cwp" is a project too.
    const QString extension = (dot < 0 ? path : path.mid(dot + 1)).toUpper();
    if (extension == QLatin1String("CWP"))
        return OpenKind::Project;
    if (extension == QLatin1String("PP"))
        return OpenKind::PreviewProject;
    if (extension == QLatin1String("XTL"))
        return OpenKind::TaskList;
    if (extension == QLatin1String("JXTL"))
        return OpenKind::JoinList;
    return OpenKind::Media;
}

// Looks at the file name alone, so a dot in a folder name cannot match. Case counts: "a.mlmix" is
// accepted, "a.MLMIX" is not.
bool IsMpeg2IndexPath(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && name.mid(dot) == QLatin1String(".mlmix");
}

QString FolderOfPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // The result has no trailing "/". A file directly under the root, such as "/clip.avi", has its
    // slash at position 0 and gives an empty string, as does a bare name.
    return slash > 0 ? path.left(slash) : QString();
}

// Adds the folder to bare names only; a path that already holds a "/" is returned unchanged, even
// a relative one. The folder is expected without a trailing "/", the form FolderOfPath returns.
QString CompleteFileName(const QString &path, const QString &folder)
{
    if (path.isEmpty() || path.contains(u'/') || folder.isEmpty())
        return path;
    return folder + u'/' + path;
}

// "/v/a.b.ts" with folder "/out" becomes "/out/a.b.Remuxed.ts": only the last dot starts the
// extension. A name without a dot just gets ".Remuxed" at its end, and an empty folder leaves a
// bare file name.
QString RemuxTargetPath(const QString &sourcePath, const QString &folder)
{
    const QString name = sourcePath.mid(sourcePath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    QString target = folder;
    if (!target.isEmpty() && !target.endsWith(u'/'))
        target += u'/';
    return target + base + QLatin1String(".Remuxed") + extension;
}

void BuildRemuxJob(const QString &sourcePath, const QString &targetPath, KVN_TimeLines &job)
{
    job.Clear();
    job.version = 2;
    job.SetCount(1);
    KVN_TimeLine &timeline = job.timelines[0];
    timeline.SetGroupCount(1);
    KVN_TimeLineGroup &group = timeline.groups[0];
    group.output = targetPath;
    group.SetTrackCount(1);
    KVN_TimeLineTrack &track = group.tracks[0];
    track.video = 1;
    track.audio = 1;
    track.SetClipCount(1);
    KVN_TimeLineClip &clip = track.clips[0];
    // Begin and End are position codes, not times, so the time format must say so. They cover the
    // whole file without its length being known.
    clip.timeFormat = timeline::TimeUnit::Position;
    clip.start = timeline::Position::Begin;
    clip.stop = timeline::Position::End;
    clip.src = sourcePath;
}

QString RemuxJobText(const QString &sourcePath, const QString &targetPath)
{
    KVN_TimeLines job;
    BuildRemuxJob(sourcePath, targetPath, job);
    QString text;
    // An empty string tells the caller that writing failed.
    return WriteTimelinesText(job, text) ? text : QString();
}

// Choice 1 selects "KV" and 0 "MS"; other values leave the profile alone. The result is true only
// when the text really changed, so setting the same choice again gives false.
bool ApplyAviDemuxerChoice(QString &profile, std::int32_t choice)
{
    if (choice != 0 && choice != 1)
        return false;
    const QString vendor = choice == 1 ? QStringLiteral("KV") : QStringLiteral("MS");
    static const QString entry = QStringLiteral("dmx<type:AVI>");
    const QString before = profile;
    const qsizetype at = profile.indexOf(entry);
    if (at < 0) {
        // An empty profile with choice 0 becomes "__dmx<type:AVI>_MS".
        profile += QStringLiteral("__") + entry + u'_' + vendor;
    } else {
        // The vendor tag runs from the "_" after the entry to the next "_" (or the end).
        const qsizetype tagStart = at + entry.size() + 1;
        qsizetype tagEnd = profile.indexOf(u'_', tagStart);
        // With choice 1, "dmx<type:AVI>_MS__x" has its tag end at the "_" after "MS" and becomes
        // "dmx<type:AVI>_KV__x".
        if (tagEnd < 0)
            tagEnd = profile.size();
        // When the entry ends the profile without a "_", tagStart lies one past the end and the
        // length would be negative; the profile then stays unchanged.
        if (tagStart <= profile.size())
            profile.replace(tagStart, tagEnd - tagStart, vendor);
    }
    return profile != before;
}

// Lower-case "div3" is converted whatever the format type, upper-case "DIV3" only with a
// VIDEOINFOHEADER format. A second call does nothing, as the subtype is then "MP43".
void NormalizeDiv3(AM_MEDIA_TYPE &mediaType)
{
    const bool videoInfo = mediaType.formattype == FORMAT_VideoInfo;
    const bool div3 =
        mediaType.subtype == GUID::fromFourCC("div3") || (videoInfo && mediaType.subtype == GUID::fromFourCC("DIV3"));
    if (!div3)
        return;
    mediaType.subtype = GUID::fromFourCC("MP43");
    // The header names the codec a second time and has to agree with the new subtype. The size
    // test keeps the write inside the format block, and memcpy needs no alignment of the byte
    // buffer.
    if (videoInfo && mediaType.pbFormat && mediaType.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const std::uint32_t compression = fourCC("MP43");
        std::memcpy(mediaType.pbFormat + offsetof(VIDEOINFOHEADER, bmiHeader) +
                        offsetof(BITMAPINFOHEADER, biCompression),
                    &compression, sizeof(compression));
    }
}

// The container decides which codecs count: "WMV3" passes in ASF but not in AVI, and other file
// types never pass.
bool IsFrameAccuracyCapable(std::int32_t fileType, const GUID &videoSubtype)
{
    if (fileType == media::FileType::Asf)
        return subtypeIsOneOf(videoSubtype, {"WMV1", "WMV2", "WMV3", "MSS1", "MSS2", "WVC1"});
    if (fileType == media::FileType::Avi)
        return subtypeIsOneOf(videoSubtype, {"MP42", "mp42", "MP43", "mp43", "DX50", "dx50", "XVID", "xvid", "DIV3",
                                             "div3", "DIVX", "divx", "H263", "h263"});
    return false;
}

std::int32_t InitialTimeMode(bool hasVideo, std::int32_t savedMode, std::int64_t sourceLength, const GUID &videoSubtype,
                             bool hasFrameIndex)
{
    if (!hasVideo)
        return 0;
    // The limit itself still gives mode 0; in 100-ns units it is one second. The saved mode
    // survives only for a longer source with a frame index and a subtype other than the two
    // listed.
    if (sourceLength <= 10'000'000 || subtypeIsOneOf(videoSubtype, {"MSS1", "MSS2"}) || !hasFrameIndex)
        return 0;
    return savedMode;
}

// Integer division accepts durations from one frame time up to just under two: with 400,000 that
// is 400,000 to 799,999. Testing frameTime first prevents a division by zero.
bool IsSingleFrameDuration(std::int64_t duration, std::int64_t frameTime)
{
    return frameTime > 0 && duration >= 0 && duration < 10'000'000 && duration / frameTime == 1;
}

bool ProbesHaveSameFormat(const CMediaTypeChecker &a, const CMediaTypeChecker &b)
{
    if (a.GetFileType() != b.GetFileType())
        return false;
    // Equal counts are settled first, because the loops below use a's count to index the streams
    // of both probes.
    if (a.GetVideoStreamCount() != b.GetVideoStreamCount() || a.GetAudioStreamCount() != b.GetAudioStreamCount())
        return false;
    for (int i = 0; i < a.GetVideoStreamCount(); ++i) {
        platform::graph::MediaType ta, tb;
        (void)a.GetStreamMediaType(kStreamVideo, i, &ta);
        (void)b.GetStreamMediaType(kStreamVideo, i, &tb);
        if (ta.subtype != tb.subtype)
            return false;
    }
    // Size and FourCC are compared once per probe, not per stream, and not at all for sources
    // without video.
    if (a.GetVideoStreamCount() > 0 &&
        (a.GetVideoWidth() != b.GetVideoWidth() || a.GetVideoHeight() != b.GetVideoHeight() ||
         a.GetVideoFourCC() != b.GetVideoFourCC()))
        return false;
    for (int i = 0; i < a.GetAudioStreamCount(); ++i) {
        platform::graph::MediaType ta, tb;
        (void)a.GetStreamMediaType(kStreamAudio, i, &ta);
        (void)b.GetStreamMediaType(kStreamAudio, i, &tb);
        if (ta.subtype != tb.subtype || ta.formattype != tb.formattype)
            return false;
        if (ta.formattype == FORMAT_WaveFormatEx) {
            WAVEFORMATEX wa, wb;
            const bool readA = readFormat(ta, wa);
            const bool readB = readFormat(tb, wb);
            // Past this test both formats were read or neither was. If neither, wa and wb hold
            // nothing usable, and the matching types alone decide.
            if (readA != readB)
                return false;
            // The average byte rate is measured per file for variable-rate sound: not compared.
            if (readA && (wa.wFormatTag != wb.wFormatTag || wa.nChannels != wb.nChannels ||
                          wa.nSamplesPerSec != wb.nSamplesPerSec || wa.wBitsPerSample != wb.wBitsPerSample))
                return false;
        }
    }
    return true;
}

// With items {7, 8, 9} and a tab 2 holding {4}, where 7 matches 4 and 8 matches 9, the result is
// tab 2 with {7} and one new group {8, 9}. Items keep their order within each list.
TabAssignment GroupItemsByTab(const std::vector<std::int32_t> &items,
                              const std::map<int, std::vector<std::int32_t>> &tabItems,
                              const std::function<bool(std::int32_t, std::int32_t)> &sameFormat)
{
    TabAssignment result;
    std::vector<bool> placed(items.size(), false);
    for (const auto &[tab, ids] : tabItems) {
        // An empty tab has no item to compare with, and front() on it would be undefined, so it
        // receives nothing.
        if (ids.empty())
            continue;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The first item stands for its whole tab. An item is not held back by an earlier
            // match, so it joins each tab whose first item fits.
            if (sameFormat(items[i], ids.front())) {
                result.toTabs[tab].push_back(items[i]);
                placed[i] = true;
            }
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (placed[i])
            continue;
        const auto group =
            std::find_if(result.newGroups.begin(), result.newGroups.end(),
                         [&](const std::vector<std::int32_t> &g) { return sameFormat(items[i], g.front()); });
        if (group != result.newGroups.end())
            group->push_back(items[i]);
        else
            result.newGroups.push_back({items[i]});
    }
    return result;
}

} // namespace editing
