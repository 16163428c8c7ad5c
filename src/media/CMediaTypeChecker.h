#pragma once

#include "CMediaFileParser.h"
#include "ProbeIds.h"

#include "mediaindex/MediaFileInfo.h"

#include "platform/graph/Interfaces.h"
#include "platform/graph/MediaType.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace DSUtils {
class CDSGraph;
}

// Probe flags of CMediaTypeChecker::ProbeFile.
constexpr int kProbeStreams = 1;      // build the probe graph and read the streams
constexpr int kProbeMp4DataBlock = 2; // read the MP4 data block after the streams

// Stream kinds of the probe's accessors.
constexpr int kStreamVideo = 0;
constexpr int kStreamAudio = 1;
constexpr int kStreamData = 2;

// The media probe: detects a file's type and, when asked, builds a graph for its container and
// reads its streams, side files, second-camera file and measures. A copyable value that callers
// embed in their records; one thread at a time (the probe graph runs only inside ProbeFile).
class CMediaTypeChecker : public CMediaFileParser
{
public:
    CMediaTypeChecker();
    // Probes at once: the view and the join list use it for one file.
    CMediaTypeChecker(const QString &path, MediaFileType fileType, HRESULT *result, const QString &profile,
                      const QString &componentsLocation, int useAsyncSource, int flags);
    // Copies the results, not the graph.
    CMediaTypeChecker(const CMediaTypeChecker &other);
    ~CMediaTypeChecker() override;
    CMediaTypeChecker &operator=(const CMediaTypeChecker &other);
    CMediaTypeChecker &Assign(const CMediaTypeChecker &other);

    void SetProfile(const QString &profile) { m_profile = profile; }
    void SetComponentsLocation(const QString &location) { m_componentsLocation = location; }
    const QString &GetProfile() const { return m_profile; }
    const QString &GetComponentsLocation() const { return m_componentsLocation; }
    // The probe was made to open files through the maker's asynchronous file source.
    bool UsesAsyncSource() const { return m_useAsyncSource != 0; }

    // The outcome is in `result`: S_OK, VFW_E_INVALID_FILE_FORMAT for an untyped file, or the
    // failure of the graph build. `indexPath` may be null.
    void ProbeFile(const QString &path, const QString *indexPath, MediaFileType fileType, HRESULT *result, int flags);
    MediaFileType SignatureCheckType(const QString &path) override;
    [[nodiscard]] static HRESULT MpegTypeFromDemuxer(platform::IUnknown *demuxer, MediaFileType *fileType);
    // Probes a project file against the probes of the media files already open.
    bool ProbeTimelineFile(const QString &path, const std::vector<const CMediaTypeChecker *> &sources, int flags);
    void ReleaseGraph();
    void Reset();

    // Tests watch one file: the probe's passes over it (a type detection, a stream read, or both)
    // are counted from the watch on.
    static void WatchFileProbes(const QString &path);
    static int WatchedFileProbes();

    void ExportInfo(tagMEDIAFILEINFO *info) const;

    // Accessors; kind 0 video, 1 audio, 2 data.
    MediaFileType GetFileType() const { return m_fileType; }
    QString GetFilePath() const { return m_mediaPath; }
    // The index file the streams were read with; empty without one.
    const QString &GetIndexPath() const { return m_indexPath; }
    MediaFileType GetTimelineSourceFileType() const { return m_underlyingFileType; }
    QString GetTimelineSourcePath() const { return m_underlyingMediaPath; }
    std::int64_t GetDuration() const { return m_duration; }
    int GetVideoStreamCount() const { return m_videoStreamCount; }
    int GetAudioStreamCount() const { return m_audioStreamCount; }
    int GetSubtitleStreamCount() const { return m_dataStreamCount; }
    int GetStreamCount(int kind) const;
    int GetTotalStreamCount() const { return m_videoStreamCount + m_audioStreamCount + m_dataStreamCount; }
    [[nodiscard]] HRESULT GetStreamMediaType(int kind, int index, AM_MEDIA_TYPE *mediaType) const;
    int GetProgramNumber(int index, int kind) const;
    QString GetStreamLanguage(int index, int kind) const;
    bool GetVideoStreamFormat(int index, tagMEDIAFILEINFO_VIDEOFORMAT *format) const;
    bool GetAudioStreamFormat(int index, std::int32_t *channels, std::int32_t *sampleRate) const;
    double GetFrameRate() const;
    int GetChannelModeIndex() const { return m_audioChannels == 1 ? 3 : 0; }
    bool IsVariableBitrate() const { return m_variableBitRate != 0; }
    // Stores the length; copies that many bytes into `buffer` and returns it when one is given.
    std::uint8_t *GetCodecPrivateData(std::uint8_t *buffer, std::int32_t *length) const;
    int GetSideFileCount() const { return static_cast<int>(m_sideFiles.size()); }
    QString GetSideFilePath(int index) const;
    std::int64_t GetLastSampleTime() const { return m_lastSampleTimeAll; }
    std::int64_t GetLastVideoSampleTime() const { return m_lastSampleTimeVideo; }
    const std::vector<std::uint64_t> &GetMp4DataBlock() const { return m_mp4DataBlock; }
    bool HasAviTextSubtitles() const { return m_aviTextSubtitles; }
    // The channel mode the MPEG audio scan found: 0 stereo, 1 joint stereo, 2 dual channel, 3 mono.
    int GetScannedChannelMode() const { return m_reserved[24]; }
    int GetAudioBitRate() const { return m_audioBitRate; }
    int GetAudioSampleRate() const { return m_audioSampleRate; }
    int GetAudioChannels() const { return m_audioChannels; }
    int GetAudioFormatTag() const { return m_audioFormatTag; }
    int GetVideoWidth() const { return m_videoWidth; }
    int GetVideoHeight() const { return m_videoHeight; }
    std::uint32_t GetVideoFourCC() const { return m_videoFourCC; }
    // The video format identifier; all zero without video.
    const GUID &GetVideoSubtype() const { return m_videoSubtype; }
    // The media types of the streams of a kind, in stream order.
    const std::vector<platform::graph::MediaType> &GetStreamMediaTypes(int kind) const
    {
        return m_mediaTypes[kind == kStreamVideo ? 0 : kind == kStreamAudio ? 1 : 2];
    }
    std::int64_t GetVideoFrameTime() const { return m_videoFrameTime; }
    int GetSplitterOutputPinCount() const { return m_splitterOutputPins; }
    bool IsDv() const { return m_dv != 0; }
    std::uint32_t GetAviVideoScale() const { return m_aviVideoScale; }
    std::uint32_t GetAviVideoRate() const { return m_aviVideoRate; }
    platform::graph::IGraphBuilder *GetGraph() const { return m_pGraphBuilder.get(); }
    platform::graph::IBaseFilter *GetDemultiplexer() const { return m_demultiplexer.get(); }

    // Queries on the results.
    bool IsMpegAudio() const { return m_fileType == media::FileType::MpegAudio; }
    bool IsMpegType4or5() const
    {
        return m_fileType == media::FileType::Mpeg2Program || m_fileType == media::FileType::Mpeg2Transport;
    }
    bool IsMpegWithVideo() const;
    bool IsMkvFlagSet() const { return m_mkv; }
    bool IsXblbVideo() const;
    // The media subtype of the first subtitle or data stream (GUID_NULL when none).
    const GUID &GetDataSubtype() const { return m_dataSubtype; }
    bool IsMp4GpsData() const;
    bool HasSubtitles() const;
    bool HasSeveralStreamsOfAKind() const;
    bool HasSecondCameraFile() const { return !m_secondCameraPath.isEmpty(); }
    QString GetSecondCameraFile() const { return m_secondCameraPath; }
    bool IsTwoCameraFileName() const;
    bool HasTrailingGpsChunk() const;
    void ReadMp4DataBlock();

    // Stream descriptions.
    void DescribeStream(int index, int kind, QString &shortName, QString &longName) const;
    QString DescribeFirstAudioStream() const;
    QString DescribeFirstDataStream() const;
    void GetSideFileFormatName(int index, QString &name) const;

    // Container trials on a trial graph.
    [[nodiscard]] HRESULT TryAvi(DSUtils::CDSGraph &graph, const QString &path, MediaFileType *fileType) override;
    [[nodiscard]] HRESULT TryMkv(DSUtils::CDSGraph &graph, const QString &path, MediaFileType *fileType) override;
    [[nodiscard]] HRESULT TryMpeg(DSUtils::CDSGraph &graph, const QString &path, MediaFileType *fileType) override;
    [[nodiscard]] HRESULT TryAsf(DSUtils::CDSGraph &graph, const QString &path, MediaFileType *fileType) override;
    [[nodiscard]] HRESULT TryMpegAudio(DSUtils::CDSGraph &graph, const QString &path, MediaFileType *fileType) override;
    MediaFileType DetectTypeByExtension(const QString &path) override;

    // Steps of the stream probe, open for the callers that look at a graph themselves.
    [[nodiscard]] HRESULT BuildProbeGraph(const QString &path, MediaFileType fileType);
    [[nodiscard]] HRESULT CollectStreamInfo();
    [[nodiscard]] HRESULT RenderFreePins(platform::graph::IGraphBuilder *graph,
                                         platform::graph::IBaseFilter *demultiplexer);
    // The number-th (from 1) pin of the kind, direction and connection state.
    platform::ComPtr<platform::graph::IPin> FindStreamPin(HRESULT *result, platform::graph::IBaseFilter *filter,
                                                          int number, int kind,
                                                          platform::graph::PIN_DIRECTION direction,
                                                          int connected) const;
    [[nodiscard]] HRESULT GetPinMediaType(int kind, int index, platform::graph::MediaType &mediaType) const;
    void FindSideFiles(const QString &mediaPath);
    void DetectCobra2CamsFiles(const QString &mediaPath);

    // Sample grabbing on the probe graph.
    void CalcLastSampleStartTimeForAllStreams(std::int64_t *all, std::int64_t *video);
    std::int32_t GrabStreamData(int kind, std::vector<std::uint8_t> &buffer, std::int64_t start);
    [[nodiscard]] HRESULT GrabFirstVideoBytes(std::uint8_t *buffer, std::int32_t length);

private:
    HRESULT BuildAviGraph(const QString &path);
    HRESULT BuildAsfGraph(const QString &path);
    HRESULT BuildMpegAudioGraph(const QString &path);
    HRESULT BuildMpegGraph(const QString &path);
    HRESULT BuildWavGraph(const QString &path);
    HRESULT BuildMkvGraph(const QString &path);
    HRESULT BuildMp4Graph(const QString &path);
    HRESULT BuildFlvGraph(const QString &path);
    HRESULT BuildTimelineGraph(const QString &path);
    HRESULT CreateGraph();
    HRESULT AddSourceFilter(const CLSID &sourceClsid, const QString &path);
    HRESULT ConnectFirstPins(platform::graph::IBaseFilter *upstream, platform::graph::IBaseFilter *downstream,
                             const AM_MEDIA_TYPE *mediaType, bool direct);
    // The graphs of a file source and a demultiplexer connected to it, each built by one row of a
    // table: the source, the demultiplexer, its settings before it joins the graph and after.
    enum class FileGraphKind { MpegAudio, Mpeg, Wav, Mkv, Mp4, Flv };
    HRESULT buildFileGraph(const QString &path, FileGraphKind kind);
    HRESULT setMkvProbe(int container);
    HRESULT setVendorOptions(int container);
    HRESULT setMpaIndex(int container);
    HRESULT setMpeg2Index(int container);
    HRESULT countSplitterPins(int container);
    HRESULT StartFileGraph(const CLSID &sourceClsid, const QString &path);
    // Adds the created demultiplexer under the name and connects the source to it.
    HRESULT AddDemuxer(const QString &name);
    // Adds the created demultiplexer under the profile's name for it and connects the source to it.
    HRESULT AddProfileDemuxer(const CLSID &clsid);
    HRESULT OpenTrialSource(DSUtils::CDSGraph &graph, const CLSID &sourceClsid, const QString &path,
                            const AM_MEDIA_TYPE *mediaType);

    HRESULT ReadFirstStreamFormat(platform::graph::IPin *pin);
    void CollectProgramNumbers();
    void CollectLanguages();
    void CollectMediaTypes();
    void CollectStreamFormats();
    // For a project behind the timeline preview source: the media path behind it, which also
    // becomes the underlying media path; false when the source has no configuration interface.
    bool ResolveTimelineMediaPath(QString &path);

    void ReadCodecPrivateData(const AM_MEDIA_TYPE &videoType);
    void ScanMpegAudioFrames(const QString &mediaPath);
    HRESULT ReadAviTextSubtitles();
    void ReleaseComPointers();
    void CopyResults(const CMediaTypeChecker &other);

    platform::ComPtr<platform::graph::IGraphBuilder> m_pGraphBuilder;
    platform::ComPtr<platform::graph::IBaseFilter> m_sourceFilter;
    platform::ComPtr<platform::graph::IBaseFilter> m_demultiplexer;
    platform::ComPtr<platform::graph::IBaseFilter> m_splitter;
    platform::ComPtr<platform::IUnknown> m_reservedPointer; // released with the others, never set
    std::uint8_t m_reserved[40] = {};                       // byte 24: MPEG audio channel mode
    std::int32_t m_dv = 0;
    QString m_profile;
    QString m_componentsLocation;
    std::int32_t m_audioBitRate = 0; // kbit/s
    std::int32_t m_audioSampleRate = 0;
    std::int32_t m_audioChannels = 0;
    std::int32_t m_audioFormatTag = 0;
    std::int32_t m_variableBitRate = 0;
    std::int32_t m_videoWidth = 0;
    std::int32_t m_videoHeight = 0;
    std::uint32_t m_videoFourCC = 0;
    std::uint32_t m_dataFourCC = 0;
    std::int32_t m_splitterOutputPins = 0;
    std::int64_t m_duration = 0;       // 100-ns units
    std::int64_t m_videoFrameTime = 0; // 100-ns units
    GUID m_audioSubtype;
    GUID m_videoSubtype;
    GUID m_dataSubtype;
    platform::graph::MediaType m_videoMediaType;
    platform::graph::MediaType m_dataMediaType;
    platform::graph::MediaType m_audioMediaType;
    std::int32_t m_useAsyncSource = 0;
    QString m_secondCameraPath;
    std::vector<std::uint8_t> m_codecPrivateData;
    QString m_mediaPath;
    QString m_indexPath;
    std::int32_t m_addedRenderers = 0;
    bool m_probed = false;
    MediaFileType m_fileType = media::FileType::Unknown;
    MediaFileType m_underlyingFileType = media::FileType::Unknown;
    std::uint32_t m_aviVideoScale = 0;
    std::uint32_t m_aviVideoRate = 0;
    std::int32_t m_audioStreamCount = 0;
    std::int32_t m_videoStreamCount = 0;
    std::int32_t m_dataStreamCount = 0;
    bool m_mkv = false;
    QString m_underlyingMediaPath;
    std::int64_t m_lastSampleTimeAll = 0;   // 100-ns units
    std::int64_t m_lastSampleTimeVideo = 0; // 100-ns units; -1 without video
    QStringList m_sideFiles;
    std::vector<std::int32_t> m_programNumbers[3];
    QStringList m_languages[3];
    std::vector<std::uint64_t> m_mp4DataBlock;
    std::vector<tagMEDIAFILEINFO_VIDEOFORMAT> m_videoFormats;
    std::vector<tagMEDIAFILEINFO_AUDIOFORMAT> m_audioFormats;
    std::vector<platform::graph::MediaType> m_mediaTypes[3];
    bool m_aviTextSubtitles = false;
    platform::graph::MediaType m_aviTextSubtitleType;
    QString m_aviTextSubtitleName;
};

// Pin tests of the probe: the major type of the first type the pin offers, on an output pin.
bool IsVideoOutputPin(platform::graph::IPin *pin);
bool IsAudioOutputPin(platform::graph::IPin *pin);
bool IsDataOutputPin(platform::graph::IPin *pin);
bool IsDvOutputPin(platform::graph::IPin *pin);
// Appends the pins (a reference each) that pass the predicate, or every pin; the list's size.
int CollectFilterPins(platform::graph::IBaseFilter *filter, bool (*predicate)(platform::graph::IPin *),
                      std::vector<platform::ComPtr<platform::graph::IPin>> &pins);

// Pin-name and file-name helpers of the stream probe.
void LanguageFromPinName(QString &language, const QString &pinName);
int ProgramNumberFromPinName(const QString &pinName);
// The path with "CAM1" and "CAM2" swapped in its file name (the folder is left as it is).
void GetOtherCameraFileName(const QString &path, QString &other);
