/*
 * Probes a media file for its type and streams and keeps the findings in members that can be
 * queried, copied or exported. ProbeFile is the main path: it drops the previous graph and
 * findings, gets the type through the inherited DetectFileType and, when streams are asked for,
 * builds a graph and collects their details from it. ProbeTimelineFile fills the same members from
 * probes already made of a project's sources. The stream and format queries and ExportInfo read
 * these members, so a probe has to come first. Separately, one process-wide watch, guarded by a
 * mutex, counts the passes over a chosen file.
 */
#include "CMediaTypeChecker.h"

#include "ProbeIds.h"

#include "CMp4BoxReader.h"
#include "DSException.h"
#include "MediaSubtypes.h"
#include "SignatureCheck.h"

#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "timeline/CTimelinesXml.h"

#include "platform/base/SaturatingMath.h"
#include "platform/graph/FilterRegistry.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

using namespace platform::graph;
using platform::ComPtr;
using platform::Variant;
using namespace media;

// The 32-bit value of a configuration answer.
bool readInt32Value(IBaseFilter *filter, const GUID &parameter, std::int32_t &value)
{
    // `value` is written only on success, so the caller's default survives a filter without
    // IModuleConfig or a parameter it refuses.
    ComPtr<IModuleConfig> config = ComPtr<IBaseFilter>(filter).as<IModuleConfig>(IID_IModuleConfig);
    if (!config)
        return false;
    Variant answer(std::int32_t{0});
    if (FAILED(config->GetValue(&parameter, &answer)))
        return false;
    value = answer.toInt32();
    return true;
}

// A block of the exported record on the task allocator; null with count 0 when empty.
template <class T>
void copyBlock(const std::vector<T> &source, T *&block, std::int32_t &count)
{
    if (source.empty())
        return;
    // T must be trivially copyable, since its bytes are copied without running constructors. When
    // the allocation fails, block and count both stay as the caller had them, so a new count never
    // appears without its block.
    block = static_cast<T *>(taskMemAlloc(source.size() * sizeof(T)));
    if (!block)
        return;
    std::memcpy(block, source.data(), source.size() * sizeof(T));
    count = static_cast<std::int32_t>(source.size());
}

// The path under watch and the passes counted for it. The mutex guards both, so that probes on
// different threads can count into the same watch.
struct ProbeWatch
{
    std::mutex mutex;
    QString path;
    int passes = 0;
};

ProbeWatch &probeWatch()
{
    static ProbeWatch watch;
    return watch;
}

// An empty watch path means that nothing is watched. Paths are compared exactly, case included, so
// the watch has to be set with the same spelling that the probe is given.
void notePass(const QString &path)
{
    ProbeWatch &watch = probeWatch();
    const std::lock_guard<std::mutex> lock(watch.mutex);
    if (!watch.path.isEmpty() && watch.path == path)
        ++watch.passes;
}

} // namespace

// Setting the path also starts the count again from zero, even for the path already watched. An
// empty path ends the counting.
void CMediaTypeChecker::WatchFileProbes(const QString &path)
{
    ProbeWatch &watch = probeWatch();
    const std::lock_guard<std::mutex> lock(watch.mutex);
    watch.path = path;
    watch.passes = 0;
}

int CMediaTypeChecker::WatchedFileProbes()
{
    ProbeWatch &watch = probeWatch();
    const std::lock_guard<std::mutex> lock(watch.mutex);
    return watch.passes;
}

CMediaTypeChecker::CMediaTypeChecker()
{
    Reset();
}

// The settings are stored before the probe so that it can use them. ProbeFile calls Reset once
// more, but Reset leaves the profile, the components location and the source choice alone. Virtual
// calls made during this construction go no further down than this class.
CMediaTypeChecker::CMediaTypeChecker(const QString &path, MediaFileType fileType, HRESULT *result,
                                     const QString &profile, const QString &componentsLocation, int useAsyncSource,
                                     int flags)
{
    Reset();
    m_mediaPath = path;
    m_profile = profile;
    m_componentsLocation = componentsLocation;
    m_useAsyncSource = useAsyncSource;
    ProbeFile(path, nullptr, fileType, result, flags);
}

CMediaTypeChecker::CMediaTypeChecker(const CMediaTypeChecker &other) : CMediaFileParser()
{
    Reset();
    CopyResults(other);
}

// ReleaseGraph returns early when no file type is known, so ReleaseComPointers follows to drop the
// pointers that are still held.
CMediaTypeChecker::~CMediaTypeChecker()
{
    ReleaseGraph();
    ReleaseComPointers();
}

CMediaTypeChecker &CMediaTypeChecker::operator=(const CMediaTypeChecker &other)
{
    if (this != &other)
        CopyResults(other);
    return *this;
}

CMediaTypeChecker &CMediaTypeChecker::Assign(const CMediaTypeChecker &other)
{
    return *this = other;
}

// Copies the findings but not the graph, its filters or m_reservedPointer. A newly constructed
// copy therefore has no graph, and an object assigned to keeps its own. A new result member has to
// be added here too, or copies silently lose it.
void CMediaTypeChecker::CopyResults(const CMediaTypeChecker &other)
{
    std::memcpy(m_reserved, other.m_reserved, sizeof m_reserved);
    m_dv = other.m_dv;
    m_profile = other.m_profile;
    m_componentsLocation = other.m_componentsLocation;
    m_audioBitRate = other.m_audioBitRate;
    m_audioSampleRate = other.m_audioSampleRate;
    m_audioChannels = other.m_audioChannels;
    m_audioFormatTag = other.m_audioFormatTag;
    m_variableBitRate = other.m_variableBitRate;
    m_videoWidth = other.m_videoWidth;
    m_videoHeight = other.m_videoHeight;
    m_videoFourCC = other.m_videoFourCC;
    m_dataFourCC = other.m_dataFourCC;
    m_splitterOutputPins = other.m_splitterOutputPins;
    m_duration = other.m_duration;
    m_videoFrameTime = other.m_videoFrameTime;
    m_audioSubtype = other.m_audioSubtype;
    m_videoSubtype = other.m_videoSubtype;
    m_dataSubtype = other.m_dataSubtype;
    m_videoMediaType = other.m_videoMediaType;
    m_dataMediaType = other.m_dataMediaType;
    m_audioMediaType = other.m_audioMediaType;
    m_useAsyncSource = other.m_useAsyncSource;
    m_secondCameraPath = other.m_secondCameraPath;
    m_codecPrivateData = other.m_codecPrivateData;
    m_mediaPath = other.m_mediaPath;
    m_indexPath = other.m_indexPath;
    m_addedRenderers = other.m_addedRenderers;
    m_probed = other.m_probed;
    m_fileType = other.m_fileType;
    m_underlyingFileType = other.m_underlyingFileType;
    m_aviVideoScale = other.m_aviVideoScale;
    m_aviVideoRate = other.m_aviVideoRate;
    m_audioStreamCount = other.m_audioStreamCount;
    m_videoStreamCount = other.m_videoStreamCount;
    m_dataStreamCount = other.m_dataStreamCount;
    m_mkv = other.m_mkv;
    m_underlyingMediaPath = other.m_underlyingMediaPath;
    m_lastSampleTimeAll = other.m_lastSampleTimeAll;
    m_lastSampleTimeVideo = other.m_lastSampleTimeVideo;
    m_sideFiles = other.m_sideFiles;
    for (int kind = 0; kind < 3; ++kind) {
        m_programNumbers[kind] = other.m_programNumbers[kind];
        m_languages[kind] = other.m_languages[kind];
        m_mediaTypes[kind] = other.m_mediaTypes[kind];
    }
    m_mp4DataBlock = other.m_mp4DataBlock;
    m_videoFormats = other.m_videoFormats;
    m_audioFormats = other.m_audioFormats;
    m_aviTextSubtitles = other.m_aviTextSubtitles;
    m_aviTextSubtitleType = other.m_aviTextSubtitleType;
    m_aviTextSubtitleName = other.m_aviTextSubtitleName;
}

void CMediaTypeChecker::ReleaseComPointers()
{
    m_reservedPointer.reset();
    m_splitter.reset();
    m_demultiplexer.reset();
    m_sourceFilter.reset();
    m_pGraphBuilder.reset();
}

// Clears the findings for the next probe but keeps the media path and the settings. It drops the
// graph pointer without taking the filters out of the graph, so where a graph may exist
// ReleaseGraph has to run first.
void CMediaTypeChecker::Reset()
{
    m_aviTextSubtitles = false;
    m_aviTextSubtitleType = MediaType();
    m_pGraphBuilder.reset();
    m_sourceFilter.reset();
    m_demultiplexer.reset();
    m_splitter.reset();
    m_splitterOutputPins = 0;
    m_dv = 0;
    m_probed = false;
    m_variableBitRate = 0;
    m_audioSubtype = GUID_NULL;
    m_videoSubtype = GUID_NULL;
    m_dataSubtype = GUID_NULL;
    m_codecPrivateData.clear();
    m_addedRenderers = 0;
    m_videoFrameTime = 0;
    m_audioStreamCount = 0;
    m_videoStreamCount = 0;
    m_dataStreamCount = 0;
    m_fileType = FileType::Unknown;
    m_underlyingFileType = FileType::Unknown;
    m_mkv = false;
    m_lastSampleTimeAll = 0;
    m_lastSampleTimeVideo = 0;
    m_sideFiles.clear();
    for (int kind = 0; kind < 3; ++kind) {
        m_programNumbers[kind].clear();
        m_languages[kind].clear();
        m_mediaTypes[kind].clear();
    }
    m_mp4DataBlock.clear();
    m_videoFormats.clear();
    m_audioFormats.clear();
    m_secondCameraPath.clear();
    m_videoMediaType = MediaType();
    m_dataMediaType = MediaType();
    m_audioMediaType = MediaType();
}

void CMediaTypeChecker::ReleaseGraph()
{
    if (m_fileType == FileType::Unknown || !m_pGraphBuilder)
        return;
    // Removing a filter changes the enumeration: start over until the graph is empty.
    for (int guard = 0; guard < 1000; ++guard) {
        // Each round takes a new enumerator and removes the first filter it gives. With three
        // filters, three rounds remove one each and the fourth finds none and ends the loop. The
        // bound stops the loop when a filter cannot be removed and would come back first every
        // time.
        ComPtr<IEnumFilters> filters;
        if (FAILED(m_pGraphBuilder->EnumFilters(filters.put())) || !filters)
            break;
        ComPtr<IBaseFilter> filter;
        std::uint32_t fetched = 0;
        if (filters->Next(1, filter.put(), &fetched) != S_OK || !filter)
            break;
        (void)m_pGraphBuilder->RemoveFilter(filter.get());
    }
    m_reservedPointer.reset();
    m_splitter.reset();
    m_demultiplexer.reset();
    m_sourceFilter.reset();
    g_Logger.WriteText(u"CMediaTypeChecker m_pGraphBuilder.Release begin\r\n");
    m_pGraphBuilder.reset();
    g_Logger.WriteText(u"CMediaTypeChecker m_pGraphBuilder.Release end\r\n");
}

void CMediaTypeChecker::ProbeFile(const QString &path, const QString *indexPath, MediaFileType fileType,
                                  HRESULT *result, int flags)
{
    // hr stands for the caller's result or, when that is null, for a local value, so the steps
    // below can write it without a test.
    HRESULT ignored = S_OK;
    HRESULT &hr = result ? *result : ignored;
    // The streams read after this probe detected the file's type alone end that same pass.
    const bool continuesDetection =
        fileType != FileType::Unknown && m_probed && !m_pGraphBuilder && m_fileType == fileType && m_mediaPath == path;
    // continuesDetection had to be worked out before this line, because it reads what the previous
    // probe left. ReleaseGraph goes before Reset, which sets the type to Unknown and drops the
    // graph pointer; in the other order ReleaseGraph would return at once and leave the filters in
    // the graph.
    ReleaseGraph();
    m_codecPrivateData.clear();
    Reset();
    m_mediaPath = path;
    m_indexPath = indexPath ? *indexPath : QString();
    m_fileType = fileType;
    hr = S_OK;
    // A probe for the type alone counts one pass, and a stream probe of the same path with the
    // type it found then adds none. A known type with neither flag set needs no reading here and
    // is not counted.
    if (!continuesDetection && (fileType == FileType::Unknown || (flags & (kProbeStreams | kProbeMp4DataBlock)) != 0))
        notePass(path);
    if (m_fileType == FileType::Unknown)
        (void)DetectFileType(path, &m_fileType);
    // The detection's own error is dropped: whatever the cause, an unknown type is reported as an
    // invalid format, and m_probed stays false.
    if (m_fileType == FileType::Unknown) {
        hr = VFW_E_INVALID_FILE_FORMAT;
        return;
    }
    // Set as soon as the type is known, before any stream is read, so it does not tell whether the
    // streams could be read.
    m_probed = true;
    if (!(flags & kProbeStreams)) {
        if (flags & kProbeMp4DataBlock)
            ReadMp4DataBlock();
        return;
    }
    // On failure the type found stays in m_fileType, so a caller can still ask for it although hr
    // reports the error.
    hr = BuildProbeGraph(path, m_fileType);
    if (FAILED(hr))
        return;
    if (m_fileType == FileType::TimelineProject && m_demultiplexer) {
        std::int32_t underlying = 0;
        if (readInt32Value(m_demultiplexer.get(), kTimelineFileTypeParameter, underlying))
            m_underlyingFileType = underlying;
    }
    if (m_fileType == FileType::Avi) {
        try {
            HRESULT parsed = E_FAIL;
            CMp4BoxReader reader(path, parsed);
            AviStreamHeaderChunk video;
            // Stream 0 is asked for, and only a plain S_OK counts: with another success code the
            // scale and rate are not taken over.
            if (SUCCEEDED(parsed) && reader.GetVideoStreamHeader(&video, 0) == S_OK) {
                m_aviVideoScale = video.header.dwScale;
                m_aviVideoRate = video.header.dwRate;
            }
        } catch (const DShowUtils::DSException &) {
            // A file the chunk reader cannot parse keeps scale and rate as they were.
        }
    }
    m_mkv = false;
    if (m_fileType == FileType::Matroska && m_demultiplexer) {
        std::int32_t flag = 0;
        // Only an answer of exactly 1 sets the flag; any other value, or no answer, leaves it
        // false.
        if (readInt32Value(m_demultiplexer.get(), kMkvFlagParameter, flag))
            m_mkv = flag == 1;
    }
    hr = CollectStreamInfo();
    // A container whose header was read but gave no stream is no media file.
    if (SUCCEEDED(hr) && GetTotalStreamCount() == 0)
        hr = VFW_E_INVALID_FILE_FORMAT;
    // This also runs when collecting the streams failed, and it does not change the result already
    // in hr.
    if (flags & kProbeMp4DataBlock)
        ReadMp4DataBlock();
}

MediaFileType CMediaTypeChecker::SignatureCheckType(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileType::Unknown;
    // An empty file has no content to recognise, so for a subtitle file of this kind the
    // extension, in upper or lower case, decides.
    if (GetFileExtension(path).compare(QLatin1String("srt"), Qt::CaseInsensitive) == 0 && file.size() == 0)
        return FileType::Srt;
    return SignatureCheck(file).TypeCode();
}

// The HRESULT tells only whether the demuxer answered. A stream type not listed in the switch
// gives S_OK with Unknown, so a caller has to look at both. On failure fileType keeps its old
// value.
HRESULT CMediaTypeChecker::MpegTypeFromDemuxer(platform::IUnknown *demuxer, MediaFileType *fileType)
{
    if (!demuxer || !fileType)
        return E_POINTER;
    ComPtr<IModuleConfig> config;
    HRESULT hr = demuxer->QueryInterface(IID_IModuleConfig, config.putVoid());
    if (FAILED(hr))
        return hr;
    Variant answer(std::int32_t{0});
    hr = config->GetValue(&kMpegStreamTypeParameter, &answer);
    if (FAILED(hr))
        return hr;
    switch (answer.toInt32()) {
    case MpegStreamType::Mpeg1System:
        *fileType = FileType::Mpeg1System;
        break;
    case MpegStreamType::Program:
        *fileType = FileType::Mpeg2Program;
        break;
    case MpegStreamType::Transport:
        *fileType = FileType::Mpeg2Transport;
        break;
    case MpegStreamType::Mpeg2Video:
        *fileType = FileType::Mpeg2Video;
        break;
    case MpegStreamType::H264:
        *fileType = FileType::H264;
        break;
    case MpegStreamType::Mpeg1Video:
        *fileType = FileType::Mpeg1Video;
        break;
    default:
        *fileType = FileType::Unknown;
        break;
    }
    return S_OK;
}

// `sources` holds checkers that have already probed the project's media; null entries are skipped.
// A file that cannot be read as a project, or whose first group has no clip, is refused before any
// member changes. A later false, such as for a missing source, leaves the members partly filled,
// so they must not be used then.
bool CMediaTypeChecker::ProbeTimelineFile(const QString &path, const std::vector<const CMediaTypeChecker *> &sources,
                                          int flags)
{
    CTimelinesXml xml;
    if (xml.LoadFile(path) != S_OK)
        return false;
    KVN_TimeLine timeline;
    if (xml.ReadTimeline(timeline) != S_OK || timeline.groups.empty() || timeline.groups[0].tracks.empty() ||
        timeline.groups[0].tracks[0].clips.empty())
        return false;
    m_mediaPath = path;
    m_indexPath.clear();
    m_fileType = FileType::TimelineProject;
    if (!(flags & kProbeStreams))
        return true;

    // Finds the probe of a media path, ignoring case; the first match wins when a path occurs
    // twice.
    auto findSource = [&sources](const QString &media) -> const CMediaTypeChecker * {
        for (const CMediaTypeChecker *source : sources) {
            if (source && source->m_mediaPath.compare(media, Qt::CaseInsensitive) == 0)
                return source;
        }
        return nullptr;
    };
    m_underlyingMediaPath = timeline.groups[0].tracks[0].clips[0].src;
    // DetectFileType returns at once when it is given a known type, so a value left from earlier
    // would pass for the type of this file.
    m_underlyingFileType = FileType::Unknown;
    // The file's own probe knows its type: the file is not read again.
    if (const CMediaTypeChecker *known = findSource(m_underlyingMediaPath);
        known && known->m_fileType != FileType::Unknown) {
        m_underlyingFileType = known->m_fileType;
    } else {
        notePass(m_underlyingMediaPath);
        if (FAILED(DetectFileType(m_underlyingMediaPath, &m_underlyingFileType)))
            return false;
    }
    m_videoStreamCount = m_audioStreamCount = m_dataStreamCount = 0;
    for (auto &types : m_mediaTypes)
        types.clear();
    // These counters, `choices`, m_mediaTypes and GetStreamCount all share one order of kinds:
    // video, audio, data. A change to one of them has to be made in all.
    std::int32_t *counts[3] = {&m_videoStreamCount, &m_audioStreamCount, &m_dataStreamCount};
    for (const KVN_TimeLineGroup &group : timeline.groups) {
        // A group without tracks or clips has no media to index: it adds nothing.
        if (group.tracks.empty() || group.tracks[0].clips.empty())
            continue;
        // The first clip of the first track stands for its whole group, so its source must be
        // among those given; otherwise the project fails.
        const KVN_TimeLineTrack &track = group.tracks[0];
        const CMediaTypeChecker *source = findSource(track.clips[0].src);
        if (!source)
            return false;
        const std::int32_t choices[3] = {track.video, track.audio, track.text};
        for (int kind = 0; kind < 3; ++kind) {
            const int available = source->GetStreamCount(kind);
            const auto &sourceTypes = source->m_mediaTypes[kind];
            // A choice is a stream number from 1, or -1 for all. With two audio streams in the
            // source, 2 takes the type at position 1 and adds one to the count, -1 takes both and
            // adds two, and 0 or 3 adds nothing. A source may count more streams than it has types
            // for; such a stream is still counted, but without a type.
            if (choices[kind] >= 1 && choices[kind] <= available) {
                if (static_cast<std::size_t>(choices[kind]) <= sourceTypes.size())
                    m_mediaTypes[kind].push_back(sourceTypes[choices[kind] - 1]);
                ++*counts[kind];
            } else if (choices[kind] == -1) {
                m_mediaTypes[kind].insert(m_mediaTypes[kind].end(), sourceTypes.begin(), sourceTypes.end());
                *counts[kind] += available;
            }
        }
        m_sideFiles += source->m_sideFiles;
    }

    // Clip times are the project file's, any 64-bit value: the sum saturates instead of overflowing.
    m_duration = 0;
    // Only the first group's first track gives the length. A clip from 20 to 150 on a source of
    // length 100 is cut at the source's end and adds 100 - 20 = 80. A clip whose source is not
    // among those given adds nothing.
    for (const KVN_TimeLineClip &clip : timeline.groups[0].tracks[0].clips) {
        if (const CMediaTypeChecker *source = findSource(clip.src))
            m_duration = platform::addSaturated(
                m_duration, platform::subtractSaturated(std::min(clip.stop, source->m_duration), clip.start));
    }
    return true;
}

int CMediaTypeChecker::GetStreamCount(int kind) const
{
    switch (kind) {
    case kStreamVideo:
        return m_videoStreamCount;
    case kStreamAudio:
        return m_audioStreamCount;
    case kStreamData:
        return m_dataStreamCount;
    default:
        return 0;
    }
}

// The index is checked against the stored types, not the stream count, which can be higher after
// ProbeTimelineFile. A stream that was counted can therefore still give E_FAIL.
HRESULT CMediaTypeChecker::GetStreamMediaType(int kind, int index, AM_MEDIA_TYPE *mediaType) const
{
    if (kind < 0 || kind > 2 || index < 0 || static_cast<std::size_t>(index) >= m_mediaTypes[kind].size() || !mediaType)
        return E_FAIL;
    return CopyMediaType(mediaType, &m_mediaTypes[kind][index]);
}

// The index comes first here and the kind second, the reverse of GetStreamMediaType. Both are
// plain integers, so the compiler does not notice a swap. -1 means that no program number is
// stored for the stream.
int CMediaTypeChecker::GetProgramNumber(int index, int kind) const
{
    if (kind < 0 || kind > 2 || index < 0 || static_cast<std::size_t>(index) >= m_programNumbers[kind].size())
        return -1;
    return m_programNumbers[kind][index];
}

QString CMediaTypeChecker::GetStreamLanguage(int index, int kind) const
{
    if (kind < 0 || kind > 2 || index < 0 || index >= m_languages[kind].size())
        return {};
    return m_languages[kind][index];
}

// On false the caller's format is left as it was, so it must not be read without checking the
// answer.
bool CMediaTypeChecker::GetVideoStreamFormat(int index, tagMEDIAFILEINFO_VIDEOFORMAT *format) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_videoFormats.size() || !format)
        return false;
    *format = m_videoFormats[index];
    return true;
}

bool CMediaTypeChecker::GetAudioStreamFormat(int index, std::int32_t *channels, std::int32_t *sampleRate) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_audioFormats.size() || !channels || !sampleRate)
        return false;
    *channels = m_audioFormats[index].nChannels;
    *sampleRate = m_audioFormats[index].nSampleRate;
    return true;
}

// For a frame time of 416667 the sum 1000000000 + 208333 divided by 416667 gives 2400, and from
// that 24.0. Without the added half the division would give 2399, and the result would be 23.0.
double CMediaTypeChecker::GetFrameRate() const
{
    // No frame time (no video, or a format without one) has no frame rate.
    if (m_videoFrameTime == 0)
        return 0.0;
    // Hundredths of a frame per second, rounded: a frame time in whole 100-ns units only
    // approaches most rates (24 fps is 416667), which must not fall to the whole number below.
    const auto n = static_cast<std::int32_t>((1'000'000'000LL + m_videoFrameTime / 2) / m_videoFrameTime);
    return static_cast<double>(n / 100);
}

// Meant for two calls: one with a null buffer, which returns null but fills in the length, and one
// with a buffer of at least that many bytes. The length passed in is not read as a limit, so a
// smaller buffer would be overrun.
std::uint8_t *CMediaTypeChecker::GetCodecPrivateData(std::uint8_t *buffer, std::int32_t *length) const
{
    if (length)
        *length = static_cast<std::int32_t>(m_codecPrivateData.size());
    if (!buffer)
        return nullptr;
    std::copy(m_codecPrivateData.begin(), m_codecPrivateData.end(), buffer);
    return buffer;
}

QString CMediaTypeChecker::GetSideFilePath(int index) const
{
    if (index < 0 || index >= m_sideFiles.size())
        return {};
    return m_sideFiles[index];
}

// The three elementary stream types are video by themselves. The three container types may hold
// audio alone, so they need a video subtype, which is GUID_NULL after a probe for the type only.
bool CMediaTypeChecker::IsMpegWithVideo() const
{
    switch (m_fileType) {
    case FileType::Mpeg2Video:
    case FileType::Mpeg1Video:
    case FileType::H264:
        return true;
    case FileType::Mpeg2Program:
    case FileType::Mpeg2Transport:
    case FileType::Mpeg1System:
        return m_videoSubtype != GUID_NULL;
    default:
        return false;
    }
}

bool CMediaTypeChecker::IsXblbVideo() const
{
    return (m_fileType == FileType::Avi || m_fileType == FileType::TimelineProject) &&
           m_dataSubtype == GUID::fromFourCC("XBLB");
}

bool CMediaTypeChecker::IsMp4GpsData() const
{
    static const GUID kGpsData = GUID::fromString("{6BDCBD66-4AA0-43BB-8BAC-F5A4B4AD66A0}");
    return (m_fileType == FileType::Mp4 || m_fileType == FileType::TimelineProject) && m_dataSubtype == kGpsData;
}

bool CMediaTypeChecker::HasSubtitles() const
{
    // One of the two is enough. The test does not look at which subtype the data stream has or
    // what format a side file is in.
    return m_dataSubtype != GUID_NULL || !m_sideFiles.isEmpty();
}

// Goes by the stored media types, so a stream that was counted without a type does not add to the
// number here.
bool CMediaTypeChecker::HasSeveralStreamsOfAKind() const
{
    return m_mediaTypes[0].size() >= 2 || m_mediaTypes[1].size() >= 2 || m_mediaTypes[2].size() >= 2;
}

// Case matters and the underscores are part of the mark: a_CAM1_b matches, while a_cam1_b and
// a_CAM1 do not.
bool CMediaTypeChecker::IsTwoCameraFileName() const
{
    const QString name = GetFileNamePart(m_mediaPath, false);
    return name.contains(QLatin1String("_CAM1_")) || name.contains(QLatin1String("_CAM2_"));
}

// For an index out of range both names stay as the caller set them. A stream that was counted but
// has no stored type is described from an empty media type.
void CMediaTypeChecker::DescribeStream(int index, int kind, QString &shortName, QString &longName) const
{
    if (index < 0 || index >= GetStreamCount(kind))
        return;
    MediaType type;
    // Text subtitles of an AVI file have their own type member, which is used whatever the index,
    // in place of the list of data types.
    if (kind == kStreamData && m_fileType == FileType::Avi && m_aviTextSubtitles) {
        DescribeDataFormat(m_aviTextSubtitleType, shortName, longName);
        return;
    }
    (void)GetStreamMediaType(kind, index, &type);
    if (kind == kStreamVideo)
        DescribeVideoFormat(type, shortName, longName);
    else if (kind == kStreamAudio)
        DescribeAudioFormat(type, shortName, longName);
    else
        DescribeDataFormat(type, shortName, longName);
}

QString CMediaTypeChecker::DescribeFirstAudioStream() const
{
    QString shortName;
    QString longName;
    DescribeAudioFormat(m_audioMediaType, shortName, longName);
    return shortName;
}

QString CMediaTypeChecker::DescribeFirstDataStream() const
{
    QString shortName;
    QString longName;
    DescribeDataFormat(m_dataMediaType, shortName, longName);
    return shortName;
}

void CMediaTypeChecker::GetSideFileFormatName(int index, QString &name) const
{
    if (index < 0 || index >= m_sideFiles.size())
        return;
    CMediaTypeChecker probe;
    HRESULT hr = S_OK;
    // Flags of 0 ask for the type alone, so no stream probe follows. The result is not looked at:
    // a file without a recognised type ends in the default case below, which leaves `name`
    // unchanged, as does any type other than these three.
    probe.ProbeFile(m_sideFiles[index], nullptr, FileType::Unknown, &hr, 0);
    switch (probe.GetFileType()) {
    case FileType::GpsText:
        name = QStringLiteral("GPS");
        break;
    case FileType::Srt:
        name = QStringLiteral("SRT");
        break;
    case FileType::Ass:
        name = QStringLiteral("ASS");
        break;
    default:
        break;
    }
}

void CMediaTypeChecker::ExportInfo(tagMEDIAFILEINFO *info) const
{
    if (!info)
        return;
    // The record has to be cleared before it is filled, because copyBlock writes neither pointer
    // nor count when a list is empty or its allocation fails.
    ClearMediaFileInfo(info);
    std::memcpy(info->reserved, m_reserved, sizeof m_reserved);
    info->bDV = m_dv;
    info->pszProfile = mediaindex::allocText(m_profile);
    info->pszComponentsLocation = mediaindex::allocText(m_componentsLocation);
    info->nAudioBitRate = m_audioBitRate;
    info->nAudioSampleRate = m_audioSampleRate;
    info->nAudioChannels = m_audioChannels;
    info->nAudioFormatTag = m_audioFormatTag;
    info->bVariableBitRate = m_variableBitRate;
    info->nVideoWidth = m_videoWidth;
    info->nVideoHeight = m_videoHeight;
    info->dwVideoFourCC = m_videoFourCC;
    info->dwDataFourCC = m_dataFourCC;
    info->nSplitterOutputPins = m_splitterOutputPins;
    info->rtDuration = m_duration;
    info->rtVideoFrameTime = m_videoFrameTime;
    info->audioSubtype = m_audioSubtype;
    info->videoSubtype = m_videoSubtype;
    info->dataSubtype = m_dataSubtype;
    (void)CopyMediaType(&info->videoMediaType, &m_videoMediaType);
    (void)CopyMediaType(&info->dataMediaType, &m_dataMediaType);
    (void)CopyMediaType(&info->audioMediaType, &m_audioMediaType);
    info->bUseAsyncSource = m_useAsyncSource;
    info->pszSecondCameraPath = mediaindex::allocText(m_secondCameraPath);
    copyBlock(m_codecPrivateData, info->pCodecPrivateData, info->nCodecPrivateDataLength);
    info->pszMediaPath = mediaindex::allocText(m_mediaPath);
    info->pszIndexPath = mediaindex::allocText(m_indexPath);
    info->nAddedRenderers = m_addedRenderers;
    info->bProbed = m_probed ? 1 : 0;
    info->nFileType = m_fileType;
    info->nUnderlyingFileType = m_underlyingFileType;
    info->dwAviVideoScale = m_aviVideoScale;
    info->dwAviVideoRate = m_aviVideoRate;
    info->nAudioStreams = m_audioStreamCount;
    info->nVideoStreams = m_videoStreamCount;
    info->nDataStreams = m_dataStreamCount;
    info->bMkv = m_mkv ? 1 : 0;
    info->pszUnderlyingMediaPath = mediaindex::allocText(m_underlyingMediaPath);
    info->rtLastSampleStartAll = m_lastSampleTimeAll;
    info->rtLastSampleStartVideo = m_lastSampleTimeVideo;
    info->ppszSideFiles = mediaindex::allocTextArray(m_sideFiles);
    info->pVideoProgramNumbers = mediaindex::allocInt32Array(m_programNumbers[0]);
    // The count follows the pointer: if no array came back the count is 0, so a reader of the
    // record does not walk a null array. The same holds for the other program number and media
    // type arrays below.
    info->nVideoProgramNumbers = info->pVideoProgramNumbers ? static_cast<std::int32_t>(m_programNumbers[0].size()) : 0;
    info->pAudioProgramNumbers = mediaindex::allocInt32Array(m_programNumbers[1]);
    info->nAudioProgramNumbers = info->pAudioProgramNumbers ? static_cast<std::int32_t>(m_programNumbers[1].size()) : 0;
    info->pDataProgramNumbers = mediaindex::allocInt32Array(m_programNumbers[2]);
    info->nDataProgramNumbers = info->pDataProgramNumbers ? static_cast<std::int32_t>(m_programNumbers[2].size()) : 0;
    info->ppszVideoLanguages = mediaindex::allocTextArray(m_languages[0]);
    info->ppszAudioLanguages = mediaindex::allocTextArray(m_languages[1]);
    info->ppszDataLanguages = mediaindex::allocTextArray(m_languages[2]);
    copyBlock(m_mp4DataBlock, info->pMp4Data, info->nMp4DataEntries);
    copyBlock(m_videoFormats, info->pVideoFormats, info->nVideoFormats);
    copyBlock(m_audioFormats, info->pAudioFormats, info->nAudioFormats);
    info->pVideoMediaTypes = mediaindex::allocMediaTypeArray(m_mediaTypes[0]);
    info->nVideoMediaTypes = info->pVideoMediaTypes ? static_cast<std::int32_t>(m_mediaTypes[0].size()) : 0;
    info->pAudioMediaTypes = mediaindex::allocMediaTypeArray(m_mediaTypes[1]);
    info->nAudioMediaTypes = info->pAudioMediaTypes ? static_cast<std::int32_t>(m_mediaTypes[1].size()) : 0;
    info->pDataMediaTypes = mediaindex::allocMediaTypeArray(m_mediaTypes[2]);
    info->nDataMediaTypes = info->pDataMediaTypes ? static_cast<std::int32_t>(m_mediaTypes[2].size()) : 0;
    info->bAviTextSubtitle = m_aviTextSubtitles ? 1 : 0;
    (void)CopyMediaType(&info->aviTextSubtitleMediaType, &m_aviTextSubtitleType);
    info->pszAviTextSubtitleName = mediaindex::allocText(m_aviTextSubtitleName);
}
