/*
 * Holds the join list's decisions apart from its window. ProbeJoinFile opens a file and turns away
 * types that cannot join, and ReadJoinFileFacts copies what the probe found into plain values.
 * Cell texts and the compatibility check then work from those values alone, without touching the
 * file again. The menu functions work only from row counts, selection and texts passed in, so they
 * must be asked again after each change.
 */
#include "tasks/JoinListRules.h"

#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "core/TimeCodeText.h"
#include "core/Globals.h"
#include "media/CMediaTypeChecker.h"
#include "media/IndexFiles.h"
#include "media/ProbeIds.h"

#include <algorithm>
#include <array>

namespace tasks {

namespace {

// Read from the lowest byte up, this spells "NONE", the mark of a file without video.
constexpr std::uint32_t kJoinNoFourCC = 0x454E4F4E;
constexpr int kJoinWaveMpeg = 80;
constexpr int kJoinWaveMp3 = 85;
constexpr int kJoinMpaType = 3;

// The position here is the column number JoinCellText switches on, so an inserted or moved entry
// needs the same change there and in kJoinColumnCount.
constexpr std::array<JoinColumn, kJoinColumnCount> kJoinColumns{{
    {nullptr, " #", 25},
    {"spl_source_file", "Source file", 140},
    {"spl_dest_file", "Dest file", 140},
    {"spl_type", "Type", 45},
    {"spl_full_time", "Full time", 80},
    {"spl_video_streams_count", "Video streams count", 120},
    {"spl_video_stream_num", "Video stream num", 100},
    {"spl_video", "Video", 40},
    {"spl_width", "Width", 40},
    {"spl_height", "Height", 45},
    {"spl_vcodecprivatedata", "VCodecPrivateData", 120},
    {"spl_audio_streams_count", "Audio streams count", 120},
    {"spl_audio_stream_num", "Audio stream num", 100},
    {"spl_audio", "Audio", 80},
    {"spl_samples_per_sec", "Samples/Sec", 80},
    {"spl_mode", "Mode", 65},
    {"spl_bitrate", "Bitrate", 60},
    {"spl_text_streams_count", "Subtitle streams count", 120},
    {"spl_text_stream_num", "Subtitle stream num", 100},
    {"spl_text", "Subtitles", 80},
}};

// The index is the file type number, used in both directions by JoinTypeShortName and
// JoinTypeIndex, so the order must not change.
constexpr std::array<const char *, 21> kJoinTypeNames{
    "no type",  "avi", "asf", "mpa", "mpg_ps", "mpg_ts", "mpg_ves", "mpg1_sys", "mpg1_ves", "wav", "avc_ves",
    "matroska", "mp4", "raw", "flv", "srt",    "ass",    "gps",     "gif",      "yuv",      ""};

constexpr std::array<const char *, 4> kJoinChannelModes{"Stereo", "Joint Stereo", "Dual Channel", "Mono"};

const QString kJoinNoValue = QStringLiteral("--");

// The lowest byte is the first character: 0x34363248 gives 0x48, 0x32, 0x36, 0x34, which reads
// "H264".
QString joinFourCCText(std::uint32_t fourcc)
{
    QString text;
    for (int i = 0; i < 4; ++i)
        text += QChar(static_cast<char16_t>((fourcc >> (8 * i)) & 0xFF));
    return text;
}

QString joinStreamChoiceText(int choice)
{
    if (choice == -1)
        return GetLocalizedString("spl_tl_all", "ALL");
    if (choice == 0)
        return GetLocalizedString("spl_tl_none", "NONE");
    return QString::number(choice);
}

// The stream count alone is not enough: a code of 0 or the "NONE" mark also counts as no video,
// and the video cells then show "--".
bool joinHasVideo(const JoinFileFacts &f)
{
    return f.fourcc != kJoinNoFourCC && f.fourcc != 0 && f.videoStreams > 0;
}

bool joinHasAudio(const JoinFileFacts &f)
{
    return f.audioFormatTag != -1;
}

bool joinIsWmv(std::uint32_t fourcc)
{
    const QString text = joinFourCCText(fourcc);
    return text == u"WMV1" || text == u"WMV2" || text == u"WMV3";
}

// Result 1: the files cannot be joined.
bool joinRefuses(const JoinFileFacts &first, const JoinFileFacts &other)
{
    // Equal side file counts matter beyond the display, because BuildJoinTimeline makes one group
    // per side file of the first row and looks for a match in each other row.
    if (first.videoStreams != other.videoStreams || first.audioStreams != other.audioStreams ||
        first.subtitleStreams != other.subtitleStreams || first.sideFiles.size() != other.sideFiles.size())
        return true;
    if (first.audioFormatTag != other.audioFormatTag || first.fourcc != other.fourcc)
        return true;
    if (first.subtitleSubtype != other.subtitleSubtype)
        return true;
    if (first.width != other.width || first.height != other.height)
        return true;
    // Windows Media private data is compared over the shorter length, so 4 bytes against 5 compare
    // the first 4. When the first file has none, the other file's data is not looked at.
    if (joinIsWmv(first.fourcc) && !first.codecPrivate.isEmpty()) {
        if (other.codecPrivate.isEmpty())
            return true;
        const qsizetype n = std::min(first.codecPrivate.size(), other.codecPrivate.size());
        if (first.codecPrivate.first(n) != other.codecPrivate.first(n))
            return true;
    }
    // The frame rate counts for MPG2 only, and exactly: 25 against 29.97 refuses there, but not
    // for H264.
    if (joinFourCCText(first.fourcc) == u"MPG2" && first.frameRate != other.frameRate)
        return true;
    return false;
}

} // namespace

JoinFileFacts ReadJoinFileFacts(const CMediaTypeChecker &probe)
{
    JoinFileFacts f;
    f.path = probe.GetFilePath();
    f.fileType = probe.GetFileType();
    f.duration = probe.GetDuration();
    f.videoStreams = probe.GetVideoStreamCount();
    f.audioStreams = probe.GetAudioStreamCount();
    f.subtitleStreams = probe.GetSubtitleStreamCount();
    f.fourcc = probe.GetVideoFourCC();
    f.width = probe.GetVideoWidth();
    f.height = probe.GetVideoHeight();
    // The first call passes no buffer and asks for the length only. The second fills the array,
    // which has to be resized before its data pointer is taken.
    std::int32_t length = 0;
    (void)probe.GetCodecPrivateData(nullptr, &length);
    if (length > 0) {
        f.codecPrivate.resize(length);
        (void)probe.GetCodecPrivateData(reinterpret_cast<std::uint8_t *>(f.codecPrivate.data()), &length);
    }
    f.frameRate = probe.GetFrameRate();
    f.videoSubtype = probe.GetVideoSubtype();
    f.audioFormatTag = probe.GetAudioFormatTag();
    if (joinHasAudio(f))
        f.audioFormatName = probe.DescribeFirstAudioStream();
    f.sampleRate = probe.GetAudioSampleRate();
    f.channelMode = probe.GetChannelModeIndex();
    f.bitRate = probe.GetAudioBitRate();
    f.variableBitRate = probe.IsVariableBitrate();
    f.subtitleSubtype = probe.GetDataSubtype();
    if (f.subtitleSubtype != GUID_NULL)
        f.subtitleFormatName = probe.DescribeFirstDataStream();
    for (int i = 0; i < probe.GetSideFileCount(); ++i)
        f.sideFiles << probe.GetSideFilePath(i);
    // One kind is kept for all side files, that of the first, because the list has a single cell
    // for it.
    if (!f.sideFiles.isEmpty())
        probe.GetSideFileFormatName(0, f.sideFileKind);
    f.hasGpsChunks = probe.HasTrailingGpsChunk();
    return f;
}

std::unique_ptr<CMediaTypeChecker> ProbeJoinFile(const QString &path)
{
    HRESULT hr = E_FAIL;
    auto probe = std::make_unique<CMediaTypeChecker>(path, media::FileType::Unknown, &hr, g_ComponentProfile,
                                                     media::GetComponentsLocation(), 0, kProbeStreams);
    // The constructor reports through hr, and a file can open without its type being recognised,
    // so both are checked before the type is tested for refusal.
    if (FAILED(hr) || probe->GetFileType() == media::FileType::Unknown ||
        IsRefusedJoinType(probe->GetFileType(), probe->IsMkvFlagSet()))
        return nullptr;
    // The graph is let go here so that a long list does not hold one open for each row.
    probe->ReleaseGraph();
    return probe;
}

bool IsRefusedJoinType(int fileType, bool mkvFlag)
{
    // The range test relies on the refused MPEG types being numbered without a gap; a type added
    // between the two ends would be refused as well.
    return (fileType >= media::FileType::Mpeg2Program && fileType <= media::FileType::Mpeg1Video) ||
           (fileType == media::FileType::Matroska && mkvFlag);
}

const JoinColumn &JoinColumnAt(int column)
{
    // Columns out of range are pulled to the nearest end, -1 to 0 and 25 to 19, so at() does not
    // throw.
    return kJoinColumns.at(static_cast<std::size_t>(std::clamp(column, 0, kJoinColumnCount - 1)));
}

QStringList JoinColumnTitles()
{
    QStringList titles;
    for (const JoinColumn &c : kJoinColumns)
        titles << (c.key ? GetLocalizedString(c.key, c.title) : QString::fromLatin1(c.title));
    return titles;
}

QString JoinTypeShortName(int fileType)
{
    if (fileType < 0 || fileType >= static_cast<int>(kJoinTypeNames.size()))
        return QString();
    return QString::fromLatin1(kJoinTypeNames[static_cast<std::size_t>(fileType)]);
}

int JoinTypeIndex(const QString &text)
{
    // The match is exact and case-sensitive. An unknown name gives 0, the same index as "no type".
    for (std::size_t i = 0; i < kJoinTypeNames.size(); ++i) {
        if (text == QLatin1String(kJoinTypeNames[i]))
            return static_cast<int>(i);
    }
    return 0;
}

// Cells about a missing stream show "--" rather than 0, so an absent value cannot be mistaken for
// a real one. The stream counts and choices are shown in any case.
QString JoinCellText(const JoinFileFacts &f, int row, int column, const QString &dest, const JoinStreamChoices &choices)
{
    const bool video = joinHasVideo(f);
    const bool audio = joinHasAudio(f);
    switch (column) {
    case 0:
        return QString::number(row + 1);
    case 1:
        return f.path;
    case 2:
        return dest;
    case 3:
        return JoinTypeShortName(f.fileType);
    case 4:
        return FormatTimeCode(f.duration);
    case 5:
        return QString::number(f.videoStreams);
    case 6:
        return joinStreamChoiceText(choices.video);
    case 7:
        return video ? joinFourCCText(f.fourcc) : kJoinNoValue;
    case 8:
        return video ? QString::number(f.width) : kJoinNoValue;
    case 9:
        return video ? QString::number(f.height) : kJoinNoValue;
    case 10:
        return video && !f.codecPrivate.isEmpty() ? FormatHexBytes(f.codecPrivate) : kJoinNoValue;
    case 11:
        return QString::number(f.audioStreams);
    case 12:
        return joinStreamChoiceText(choices.audio);
    case 13:
        return audio ? f.audioFormatName : kJoinNoValue;
    case 14:
        return audio ? QString::number(f.sampleRate) : kJoinNoValue;
    case 15:
        if (!audio)
            return kJoinNoValue;
        // The clamp keeps the index inside the four names: a mode of 7 reads as "Mono" and -1 as
        // "Stereo".
        return QString::fromLatin1(kJoinChannelModes[static_cast<std::size_t>(std::clamp(f.channelMode, 0, 3))]);
    case 16: {
        if (!audio)
            return kJoinNoValue;
        QString text = QString::number(f.bitRate);
        // The mark is added for MPEG audio only, known by the file type or by either format tag. A
        // fixed rate of 128000 becomes "128000 CBR".
        if (f.fileType == kJoinMpaType || f.audioFormatTag == kJoinWaveMp3 || f.audioFormatTag == kJoinWaveMpeg)
            text += f.variableBitRate ? QStringLiteral(" VBR") : QStringLiteral(" CBR");
        return text;
    }
    case 17:
        // Side files count as subtitle streams here: one stream inside the file and two beside it
        // show 3.
        return QString::number(f.subtitleStreams + f.sideFiles.size());
    case 18:
        return joinStreamChoiceText(choices.subtitle);
    case 19:
        // A subtitle stream inside the file takes precedence over the kind of the side file.
        if (f.subtitleSubtype != GUID_NULL)
            return f.subtitleFormatName;
        return f.sideFileKind.isEmpty() ? kJoinNoValue : f.sideFileKind;
    default:
        return QString();
    }
}

int CheckJoinCompatibility(const std::vector<const JoinFileFacts *> &files)
{
    if (files.size() < 2)
        return 0;
    const JoinFileFacts &first = *files.front();
    // Refusal is checked over all files before the milder difference. If the second file differs
    // in sample rate and the third in width, the answer is 1, not 2.
    for (std::size_t i = 1; i < files.size(); ++i) {
        if (joinRefuses(first, *files[i]))
            return 1;
    }
    for (std::size_t i = 1; i < files.size(); ++i) {
        if (first.sampleRate != files[i]->sampleRate || first.channelMode != files[i]->channelMode)
            return 2;
    }
    return 0;
}

void SortByCodeUnits(QStringList &paths)
{
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        // The comparison must be strict for std::sort. Digits are compared as characters, so
        // "Clip10" comes before "Clip2".
        return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0;
    });
}

// `to` is the row's final place and needs no correction after the erase. Moving A in A B C D from
// 0 to 2 leaves B C D, and inserting at 2 gives B C A D.
void MoveJoinRow(std::vector<JoinRow> &rows, int from, int to)
{
    const int n = static_cast<int>(rows.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    // The row is moved because it owns its probe through a unique_ptr and cannot be copied.
    JoinRow moved = std::move(rows[static_cast<std::size_t>(from)]);
    rows.erase(rows.begin() + from);
    rows.insert(rows.begin() + to, std::move(moved));
}

JoinMenuState JoinMenuEnabled(int rows, const std::vector<int> &selected, bool hasOutputName, bool busy)
{
    JoinMenuState s;
    const bool idle = !busy;
    const bool one = selected.size() == 1;
    // The selection may come in any order, so the smallest index is searched for; -1 stands for an
    // empty selection.
    const int first = selected.empty() ? -1 : *std::min_element(selected.begin(), selected.end());
    s.save = rows > 0 && idle;
    s.start = rows > 0 && idle;
    s.load = idle;
    s.add = idle;
    s.moveUp = idle && one && first > 0;
    s.moveDown = idle && one && first >= 0 && first < rows - 1;
    s.deleteSelected = idle && !selected.empty();
    s.clear = idle && rows > 0;
    // The folder commands do not change the list, so they stay available while files are added or
    // joined.
    s.inputFolder = one;
    s.outputFolder = hasOutputName;
    return s;
}

JoinContextMenu JoinContextMenuFor(int hitRow, int hitColumn, const QString &cellText, int rows,
                                   const std::vector<int> &selected, const QString &dest)
{
    JoinContextMenu m;
    const bool inRow = hitRow >= 0 && hitRow < rows;
    // A copy item exists only over a real row in the source or output column. With an empty cell
    // it is still offered, but disabled.
    if (inRow && (hitColumn == 1 || hitColumn == 2)) {
        m.copy = hitColumn == 1 ? JoinContextMenu::Copy::Source : JoinContextMenu::Copy::Output;
        m.copyEnabled = !cellText.isEmpty();
    }
    m.openDestination = hitColumn == 2;
    // With nothing selected the index is -1, which turns both moves off, as does a list of a
    // single row.
    const int first = selected.empty() ? -1 : *std::min_element(selected.begin(), selected.end());
    m.start = rows > 0;
    m.deleteSelected = !selected.empty();
    m.moveUp = first >= 0 && rows >= 2 && first != 0;
    m.moveDown = first >= 0 && rows >= 2 && first != rows - 1;
    m.inputFolder = selected.size() == 1;
    m.openFile = selected.size() == 1;
    m.outputFolder = !dest.isEmpty();
    return m;
}

} // namespace tasks
