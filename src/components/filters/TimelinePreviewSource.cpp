/*
 * Loads a timeline project file and serves media from it in one of two ways, chosen by a flag that
 * SetValue stores before Load. Probing opens the first clip's file with its own demultiplexer and
 * also builds a chain of inner filters that a caller can inspect through GetValue. Playback hands
 * the whole timeline to a TimelinePlayback object instead. Whether m_playback is set decides where
 * seekTo and readSample go, so each kind of load must set or clear it. Load and the parameter
 * calls run under the filter lock, while m_playback and m_demuxer have their own mutexes because
 * streaming uses them too.
 */
#include "TimelinePreviewSource.h"

#include "AsyncFileSource.h"
#include "DemuxFilter.h"
#include "FilterIds.h"
#include "PinList.h"

#include "mediaindex/MediaFileInfo.h"
#include "timeline/CTimelinesXml.h"

#include <cstring>

namespace filters {

using namespace platform::graph;
using platform::ComPtr;
using platform::Variant;

namespace {

// The identities tried on a project's media, in this order (MPEG audio before the ASF reader,
// which also reads it).
constexpr ContainerKind kTrialOrder[] = {ContainerKind::Avi,       ContainerKind::Wave, ContainerKind::Matroska,
                                         ContainerKind::Mp4,       ContainerKind::Flv,  ContainerKind::Mpeg2,
                                         ContainerKind::MpegAudio, ContainerKind::Asf};

// Names the filter class that buildInnerChain creates for a container kind. The switch has no
// default label, so a value without a case falls through to the AVI splitter returned at the end.
const CLSID &demuxClassFor(ContainerKind kind)
{
    switch (kind) {
    case ContainerKind::Avi:
        return CLSID_AviSplitter;
    case ContainerKind::Wave:
        return CLSID_WAVEParser;
    case ContainerKind::Mpeg1Stream:
        return CLSID_MPEG1Splitter;
    case ContainerKind::Mpeg2:
        return CLSID_ElecardMpeg2Demuxer;
    case ContainerKind::Matroska:
        return CLSID_KvnMkvSplitter;
    case ContainerKind::Mp4:
        return CLSID_KvnMp4Demuxer;
    case ContainerKind::Flv:
        return CLSID_KvnFlvDemuxer;
    case ContainerKind::MpegAudio:
        return CLSID_KvnMpaDemuxer;
    case ContainerKind::Asf:
        return CLSID_WMAsfReader;
    }
    return CLSID_AviSplitter;
}

} // namespace

TimelinePreviewSource::TimelinePreviewSource(InnerFilterMaker makeInnerFilter, DecoderRefusals refused)
    : SourceFilter(CLSID_TimelinePreviewSource), m_makeInnerFilter(makeInnerFilter), m_refused(std::move(refused))
{}

TimelinePreviewSource::~TimelinePreviewSource()
{
    releaseInnerChain();
}

// Adds the two interfaces this class implements itself to those of the base source filter. Each
// pointer handed out carries its own reference, which the caller must release.
HRESULT TimelinePreviewSource::queryFilterInterface(const IID &iid, void **object)
{
    if (iid == IID_IFileSourceFilter) {
        *object = static_cast<IFileSourceFilter *>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_IModuleConfig) {
        *object = static_cast<IModuleConfig *>(this);
        AddRef();
        return S_OK;
    }
    return SourceFilter::queryFilterInterface(iid, object);
}

// Reads and checks the project, then leaves the rest to the probing or the playback path, both of
// which run under the filter lock taken here. The media type argument is ignored.
HRESULT TimelinePreviewSource::Load(const char16_t *file, const AM_MEDIA_TYPE *)
{
    if (!file)
        return E_POINTER;
    platform::ScopedLock lock(filterLock());
    if (state() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    const QString projectPath = QString::fromUtf16(file);
    CTimelinesXml document;
    HRESULT hr = document.LoadFile(projectPath);
    // Success codes other than S_OK count as a bad file too. S_FALSE, for example, would pass a
    // FAILED test, so it is turned into an error the caller can notice.
    if (hr != S_OK)
        return FAILED(hr) ? hr : VFW_E_INVALID_FILE_FORMAT;
    KVN_TimeLine timeline;
    // Both load paths index groups[0].tracks[0].clips[0] without looking again, so a project
    // lacking that first clip has to be turned away here.
    if (FAILED(document.ReadTimeline(timeline)) || timeline.groups.empty() || timeline.groups[0].tracks.empty() ||
        timeline.groups[0].tracks[0].clips.empty())
        return VFW_E_INVALID_FILE_FORMAT;
    return m_probing ? loadForProbe(projectPath, timeline) : loadForPlayback(projectPath, timeline);
}

HRESULT TimelinePreviewSource::loadForPlayback(const QString &projectPath, const KVN_TimeLine &timeline)
{
    // The new playback is prepared in a local object, so a project that fails to load, or whose
    // streams do not fit the connected pins, leaves the previous one in place.
    auto playback = std::make_unique<TimelinePlayback>(m_refused);
    const HRESULT hr = playback->load(timeline, m_secondCameras);
    if (FAILED(hr))
        return hr;
    // Pins that are connected stay, so the project must bring the same streams; free pins are
    // made anew.
    bool connected = false;
    for (int i = 0; i < SourceFilter::pinCount(); ++i)
        connected = connected || SourceFilter::pin(i)->isConnected();
    const auto &pins = playback->pins();
    // One connected pin is enough to freeze the whole set: the count must agree, and each new type
    // is compared by index with the pin's connection type. An unconnected pin among them is
    // compared as well.
    if (connected) {
        if (static_cast<int>(pins.size()) != SourceFilter::pinCount())
            return VFW_E_TYPE_NOT_ACCEPTED;
        for (std::size_t i = 0; i < pins.size(); ++i) {
            if (!sameMediaType(pins[i].type, SourceFilter::pin(static_cast<int>(i))->connectionType()))
                return VFW_E_TYPE_NOT_ACCEPTED;
        }
    } else {
        removeOutputPins();
        for (const auto &pin : pins)
            addOutputPin(pin.name, {pin.type});
    }
    // A chain left by an earlier probe goes now, after the last check that can fail. From then on
    // GetValue has no inner demultiplexer to give.
    releaseInnerChain();
    m_undecodable = playback->undecodableStreams();
    m_undecodableRecords.clear();
    // These records are shallow copies whose format pointers lead into m_undecodable. They must
    // therefore be rebuilt whenever that vector is replaced, and only after it has its final
    // contents.
    for (const MediaType &type : m_undecodable)
        m_undecodableRecords.push_back(static_cast<const AM_MEDIA_TYPE &>(type));
    m_projectPath = projectPath;
    m_mediaPath = timeline.groups[0].tracks[0].clips[0].src;
    m_duration = playback->duration();
    std::lock_guard playbackLock(m_playbackMutex);
    m_playback = std::move(playback);
    return S_OK;
}

// Refuses while an own pin is connected, finds the container by trial, builds the inner chain, and
// only then replaces the stored project state.
HRESULT TimelinePreviewSource::loadForProbe(const QString &projectPath, const KVN_TimeLine &timeline)
{
    for (int i = 0; i < SourceFilter::pinCount(); ++i) {
        if (SourceFilter::pin(i)->isConnected())
            return VFW_E_ALREADY_CONNECTED;
    }
    const QString mediaPath = timeline.groups[0].tracks[0].clips[0].src;
    HRESULT hr = S_OK;
    auto bytes = FileByteStream::open(mediaPath, hr);
    if (!bytes)
        return hr;

    // Find the media's container; the pins, once made, stay for the filter's life (they share its
    // reference count), so a later project must bring the same streams.
    MediaDemuxer opened;
    ContainerKind kind = ContainerKind::Avi;
    hr = VFW_E_UNSUPPORTED_STREAM;
    // The first kind that opens wins. If none does, hr holds the error of the last trial, which is
    // the ASF one, and not the value set before the loop.
    for (const ContainerKind trial : kTrialOrder) {
        hr = opened.open(bytes, trial);
        if (SUCCEEDED(hr)) {
            kind = trial;
            break;
        }
    }
    if (FAILED(hr))
        return hr;
    const bool havePins = SourceFilter::pinCount() > 0;
    // Tested before the old inner chain is released, so a project with other streams is refused
    // while the earlier chain still stands.
    if (havePins && !outputsMatch(*this, opened.streams()))
        return VFW_E_TYPE_NOT_ACCEPTED;
    releaseInnerChain();
    hr = buildInnerChain(mediaPath, kind);
    if (FAILED(hr)) {
        // buildInnerChain stores filters as it goes, so a failure halfway can leave some of them
        // connected. Releasing here takes that partial chain apart.
        releaseInnerChain();
        return hr;
    }
    m_fileType = mediaFileTypeOf(kind, opened.mpegStreamType());
    m_projectPath = projectPath;
    m_mediaPath = mediaPath;
    m_duration = opened.duration();
    m_undecodable.clear();
    m_undecodableRecords.clear();
    {
        std::lock_guard<std::mutex> playbackLock(m_playbackMutex);
        // seekTo and readSample prefer a playback when there is one. Dropping it is what sends
        // them to the demultiplexer stored next.
        m_playback.reset();
    }
    {
        std::lock_guard<std::mutex> demuxLock(m_demuxMutex);
        m_demuxer = std::move(opened);
    }
    if (!havePins) {
        // The streams are read from m_demuxer because opened has been moved from. Pins are added
        // in stream order, and only when the filter had none.
        for (const DemuxStream &stream : m_demuxer.streams())
            addOutputPin(stream.pinName, {stream.mediaType});
    }
    return S_OK;
}

// Builds the chain from the file towards the renderers and stops at the first error. It does not
// clean up after itself; the caller does that with releaseInnerChain.
HRESULT TimelinePreviewSource::buildInnerChain(const QString &mediaPath, ContainerKind kind)
{
    HRESULT hr = S_OK;
    // Failure shows as a null filter, with the reason in result, so callers test the pointer and
    // return the code.
    const auto makeFilter = [this](const CLSID &clsid, HRESULT &result) {
        ComPtr<IBaseFilter> filter;
        result = m_makeInnerFilter(clsid, IID_IBaseFilter, filter.putVoid());
        return filter;
    };
    ComPtr<IBaseFilter> demux = makeFilter(demuxClassFor(kind), hr);
    if (!demux)
        return hr;
    const std::u16string path = mediaPath.toStdU16String();
    // The ASF reader takes the file path itself, so it needs no file source in front of it. The
    // other kinds get an async reader connected to their input pin.
    if (kind == ContainerKind::Asf) {
        ComPtr<IFileSourceFilter> load = demux.as<IFileSourceFilter>(IID_IFileSourceFilter);
        hr = load ? load->Load(path.c_str(), nullptr) : E_NOINTERFACE;
        if (FAILED(hr))
            return hr;
    } else {
        ComPtr<IBaseFilter> source = makeFilter(CLSID_AsyncReader, hr);
        if (!source)
            return hr;
        ComPtr<IFileSourceFilter> load = source.as<IFileSourceFilter>(IID_IFileSourceFilter);
        hr = load ? load->Load(path.c_str(), nullptr) : E_NOINTERFACE;
        const auto out = pinsOf(source.get(), PINDIR_OUTPUT);
        const auto in = pinsOf(demux.get(), PINDIR_INPUT);
        // A filter without the needed pin gives VFW_E_NOT_FOUND, which also keeps the index 0 from
        // reaching into an empty list.
        if (SUCCEEDED(hr))
            hr = out.empty() || in.empty() ? VFW_E_NOT_FOUND : out[0]->Connect(in[0].get(), nullptr);
        m_inner.push_back(source);
        if (FAILED(hr))
            return hr;
    }
    m_inner.push_back(demux);
    m_innerDemuxer = demux;
    // Each stream ends in a null renderer, so its pin reads as connected with its media type.
    for (const ComPtr<IPin> &pin : pinsOf(demux.get(), PINDIR_OUTPUT)) {
        ComPtr<IBaseFilter> renderer = makeFilter(CLSID_NullRenderer, hr);
        if (!renderer)
            return hr;
        m_inner.push_back(renderer);
        const auto in = pinsOf(renderer.get(), PINDIR_INPUT);
        hr = in.empty() ? VFW_E_NOT_FOUND : pin->Connect(in[0].get(), nullptr);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Works on an empty or partly built chain as well. A connection already broken from one end is
// simply not found when the other filter's turn comes.
void TimelinePreviewSource::releaseInnerChain()
{
    // The inner filters are in no graph: their connections hold references on each other, so
    // both sides of every connection are broken before the filters go.
    for (const ComPtr<IBaseFilter> &filter : m_inner) {
        for (const PIN_DIRECTION direction : {PINDIR_OUTPUT, PINDIR_INPUT}) {
            for (const ComPtr<IPin> &pin : pinsOf(filter.get(), direction)) {
                ComPtr<IPin> peer;
                if (pin->ConnectedTo(peer.put()) == S_OK && peer) {
                    peer->Disconnect();
                    pin->Disconnect();
                }
            }
        }
    }
    m_innerDemuxer = nullptr;
    m_inner.clear();
}

HRESULT TimelinePreviewSource::GetCurFile(char16_t **file, AM_MEDIA_TYPE *type)
{
    platform::ScopedLock lock(filterLock());
    // The answer is the project's path, not that of the clip's media, which GetValue gives under
    // kTimelineMediaPath.
    return currentFileAnswer(m_projectPath, nullptr, file, type);
}

HRESULT TimelinePreviewSource::SetValue(const GUID *parameter, const Variant *value)
{
    if (!parameter || !value)
        return E_POINTER;
    platform::ScopedLock lock(filterLock());
    if (*parameter == kTimelineSourceRecords) {
        // The records and the blocks they point to live only during the call: what is kept (each
        // media file's second camera) is copied out here, never the records' pointers.
        const platform::ByteRef ref = value->toBytes();
        if (!ref.data && ref.size)
            return E_POINTER;
        // The block must hold whole records. An empty block passes both checks and leaves an empty
        // table, which forgets the second cameras set earlier.
        if (ref.size % sizeof(tagMEDIAFILEINFO) != 0)
            return E_INVALIDARG;
        QHash<QString, QString> cameras;
        for (std::size_t offset = 0; offset < ref.size; offset += sizeof(tagMEDIAFILEINFO)) {
            tagMEDIAFILEINFO record;
            // Copied rather than cast, since a plain byte block need not be aligned for the record
            // type.
            std::memcpy(&record, static_cast<const std::uint8_t *>(ref.data) + offset, sizeof record);
            // Records missing either path are skipped. If a media path occurs twice, the later
            // record wins. The table is used by loadForPlayback, so a change shows at the next
            // Load.
            if (record.pszMediaPath && record.pszSecondCameraPath)
                cameras.insert(QString::fromUtf16(record.pszMediaPath), QString::fromUtf16(record.pszSecondCameraPath));
        }
        m_secondCameras = std::move(cameras);
        return S_OK;
    }
    if (*parameter == kTimelineSourceSetup) {
        // 0 before Load: the project is probed, not played.
        m_probing = !value->toBool();
        return S_OK;
    }
    if (*parameter == kComponentLogPath)
        return S_OK;
    return E_INVALIDARG;
}

HRESULT TimelinePreviewSource::GetValue(const GUID *parameter, Variant *value)
{
    if (!parameter || !value)
        return E_POINTER;
    platform::ScopedLock lock(filterLock());
    if (*parameter == kTimelineFileType) {
        *value = Variant(static_cast<std::int32_t>(m_fileType));
        return S_OK;
    }
    if (*parameter == kTimelineMediaPath) {
        if (m_mediaPath.isEmpty())
            return E_FAIL;
        *value = Variant(m_mediaPath);
        return S_OK;
    }
    if (*parameter == kTimelineUndecodableStreams) {
        // The asked value says what to answer: 0 the count, 1 the records (owned by the source).
        const std::int32_t ask = value->toInt32();
        const auto count = static_cast<std::int32_t>(m_undecodableRecords.size());
        if (ask == 0)
            *value = Variant(count);
        else if (ask == 1)
            *value = Variant(platform::ByteRef{m_undecodableRecords.size() * sizeof(AM_MEDIA_TYPE),
                                               m_undecodableRecords.empty() ? nullptr : m_undecodableRecords.data()});
        else
            return E_INVALIDARG;
        return S_OK;
    }
    if (*parameter == kTimelineInnerDemuxer) {
        // Set only by a probing Load that built its chain; before that, or after a playback Load,
        // the call fails.
        if (!m_innerDemuxer)
            return E_FAIL;
        *value = Variant(ComPtr<platform::IUnknown>(m_innerDemuxer.get()));
        return S_OK;
    }
    return E_INVALIDARG;
}

// Nothing is pending here, because SetValue applies each parameter at once.
HRESULT TimelinePreviewSource::CommitChanges(Variant *)
{
    return S_OK;
}

HRESULT TimelinePreviewSource::seekTo(REFERENCE_TIME position)
{
    {
        std::lock_guard<std::mutex> lock(m_playbackMutex);
        if (m_playback) {
            // Connections do not change while streaming; unconnected pins are not decoded.
            std::vector<bool> connected;
            for (int i = 0; i < SourceFilter::pinCount(); ++i)
                connected.push_back(SourceFilter::pin(i)->isConnected());
            // The flags follow pin order, which is the order of the playback's own pins. With
            // picture connected and sound not, a two-pin project passes true, false. They are
            // given before the seek so that it already knows which streams matter.
            m_playback->setConnected(connected);
            return m_playback->seek(position);
        }
    }
    std::lock_guard<std::mutex> lock(m_demuxMutex);
    return m_demuxer.seek(position);
}

HRESULT TimelinePreviewSource::readSample(int *pinIndex, ComPtr<IMediaSample> &sample)
{
    {
        std::lock_guard<std::mutex> lock(m_playbackMutex);
        // The mutex stays held for the whole read, so the read is given a way to ask whether a
        // stop was requested and need not keep others waiting.
        if (m_playback)
            return m_playback->read(pinIndex, sample, [this] { return stopRequested(); });
    }
    // The mutex is passed on unlocked, together with the demultiplexer it guards; the playback
    // lock has already been let go.
    return readDemuxSample(m_demuxMutex, m_demuxer, pinIndex, sample);
}

REFERENCE_TIME TimelinePreviewSource::mediaDuration()
{
    // The duration is atomic, so it can be read without the filter lock that Load holds.
    return m_duration.load();
}

} // namespace filters
