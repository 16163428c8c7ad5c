/*
 * Turns an opened container into a graph source: bytes arrive from the upstream pin when the input
 * connects, or from a file named to Load, and both ways end in openBytes. That step opens the new
 * demultiplexer aside, checks it against output pins already made, then swaps it in. From there
 * samples flow through readSample, with seekTo moving the position, and both take the
 * demultiplexer mutex. The option calls work under the filter lock and take the mutex second, an
 * order to keep when adding code that needs both.
 */
#include "DemuxFilter.h"

#include "AsyncFileSource.h"
#include "FilterIds.h"
#include "StreamMediaType.h"

#include "components/asf/CAsfReader.h"
#include "mediaindex/MediaIndex.h"

#include "platform/graph/MediaSample.h"

#include <QFile>

#include <cstring>
#include <memory>

namespace filters {

using namespace platform::graph;
using platform::ComPtr;
using platform::Variant;

namespace {

// The size of the record the MPEG audio demultiplexer answers; byte 13 is the VBR flag.
constexpr std::size_t kMpaRecordSize = 96;

// An index path that names no index: empty, or the ":" some callers pass for none.
bool namesIndex(const QString &path)
{
    return !path.isEmpty() && path != QLatin1String(":");
}

// Seeking to an absolute position, forwards and backwards: what a Windows Media file without an index
// of its video cannot promise.
constexpr std::uint32_t kSeekByIndexCapabilities =
    AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards;

// Whether the file is one the ASF library reads, with video and no index object for it. Files that
// library does not read (MPEG audio opened by the same reader) keep every capability.
bool asfVideoUnindexed(const QString &path)
{
    // The library's own delete function is the deleter, so each return below frees the reader. A
    // file it cannot open gives null and counts as not lacking an index.
    const std::unique_ptr<CAsfReader, decltype(&DeleteAsfReader)> reader(CreateAsfReaderW(path), &DeleteAsfReader);
    if (!reader)
        return false;
    bool hasVideo = false;
    for (int i = 0; i < reader->GetStreamNumCount(); ++i)
        hasVideo = hasVideo || reader->IsVideoStream(reader->GetStreamNum(i));
    // A file with sound alone gives false here, so it keeps its seeking capabilities.
    return hasVideo && !reader->HasVideoIndex();
}

// Copies the value in the machine's byte order, with no need for the offset to be aligned. There
// is no bounds check: the caller must know that offset plus the size of T fits the buffer.
template <class T>
void putAt(std::uint8_t *bytes, std::size_t offset, T value)
{
    std::memcpy(bytes + offset, &value, sizeof(T));
}

} // namespace

// The lock covers the packet read alone; the sample is built after its release, so a waiting seek
// is not held up by the copy. On a failed read or at the end, stream and sample are left as they
// were.
HRESULT readDemuxSample(std::mutex &lock, MediaDemuxer &demuxer, int *stream, ComPtr<IMediaSample> &sample)
{
    DemuxPacket packet;
    {
        std::lock_guard<std::mutex> guard(lock);
        const HRESULT hr = demuxer.readPacket(packet);
        // S_FALSE is a success code, so a FAILED test here would let the end of the file through
        // as an empty packet.
        if (hr != S_OK)
            return hr;
    }
    *stream = packet.stream;
    ComPtr<MediaSample> out = MediaSample::fromBytes(packet.data);
    if (!out)
        return E_OUTOFMEMORY;
    // A stop time goes along only when it lies after the start: start 400000 with stop 400000
    // gives a sample with a start time alone. A packet without a time gives an untimed sample.
    if (packet.hasTime)
        out->SetTime(&packet.start, packet.stop > packet.start ? &packet.stop : nullptr);
    out->SetSyncPoint(packet.keyFrame);
    out->SetDiscontinuity(packet.discontinuity);
    sample = ComPtr<IMediaSample>(out.get());
    return S_OK;
}

DemuxInputPin::DemuxInputPin(DemuxFilter &filter) : BaseInputPin(filter, QStringLiteral("Input")), m_demux(filter) {}

// Judges the major type alone. Whether the bytes hold the right container shows only in
// completeConnect, when they are opened.
HRESULT DemuxInputPin::checkMediaType(const AM_MEDIA_TYPE &type)
{
    return type.majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
}

// The result of openBytes is the result of the connection, so a wrong container, or streams that
// differ from the existing pins, refuses it.
HRESULT DemuxInputPin::completeConnect(IPin *peer)
{
    ComPtr<IByteStreamSource> source;
    if (FAILED(peer->QueryInterface(IID_IByteStreamSource, source.putVoid())) || !source)
        return VFW_E_NO_INTERFACE;
    std::shared_ptr<ByteStream> bytes = source->byteStream();
    if (!bytes)
        return VFW_E_NOT_CONNECTED;
    return m_demux.openBytes(std::move(bytes));
}

HRESULT DemuxInputPin::receive(IMediaSample *)
{
    return E_UNEXPECTED; // the demultiplexer pulls its bytes
}

// A filter that loads its own file gets no input pin, and pinCount and pin tell the two forms
// apart by m_input being null.
DemuxFilter::DemuxFilter(const CLSID &classId, ContainerKind kind, bool loadsFile)
    : SourceFilter(classId), m_kind(kind), m_loadsFile(loadsFile)
{
    if (!loadsFile)
        m_input = std::make_unique<DemuxInputPin>(*this);
}

int DemuxFilter::pinCount()
{
    return SourceFilter::pinCount() + (m_input ? 1 : 0);
}

// With an input pin, index 0 is that pin and index 1 is output 0; without one, index 0 is output
// 0. Code here that calls SourceFilter::pin directly skips this shift and counts outputs only,
// which keeps its index equal to the stream index.
BasePin *DemuxFilter::pin(int index)
{
    if (m_input) {
        if (index == 0)
            return m_input.get();
        --index;
    }
    return SourceFilter::pin(index);
}

// Each pointer handed out carries a reference for the caller. IFileSourceFilter is answered only
// when m_loadsFile is set, although the class implements it in either form.
HRESULT DemuxFilter::queryFilterInterface(const IID &iid, void **object)
{
    if (iid == IID_IModuleConfig) {
        *object = static_cast<IModuleConfig *>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_IFileSourceFilter && m_loadsFile) {
        *object = static_cast<IFileSourceFilter *>(this);
        AddRef();
        return S_OK;
    }
    return SourceFilter::queryFilterInterface(iid, object);
}

HRESULT DemuxFilter::queryOutputPinInterface(SourceOutputPin &pin, const IID &iid, void **object)
{
    // The MP4 demultiplexer answers its data block on the video pin.
    if (iid == IID_IModuleConfig && m_kind == ContainerKind::Mp4) {
        // The pointer given out is the filter's own, so options reached through the video pin are
        // the same ones as those reached through the filter. Pins without a video type fall
        // through to the base class.
        for (const MediaType &type : pin.types()) {
            if (type.majortype == MEDIATYPE_Video) {
                *object = static_cast<IModuleConfig *>(this);
                AddRef();
                return S_OK;
            }
        }
    }
    return SourceFilter::queryOutputPinInterface(pin, iid, object);
}

// Asks the base class for its pins, so an input pin is left out of the count.
bool DemuxFilter::outputConnected()
{
    for (int i = 0; i < SourceFilter::pinCount(); ++i) {
        if (SourceFilter::pin(i)->isConnected())
            return true;
    }
    return false;
}

// Nothing of the current state changes until the new bytes have opened and matched the pins, so a
// failure leaves the earlier demultiplexer and its answers in place.
HRESULT DemuxFilter::openBytes(std::shared_ptr<ByteStream> bytes)
{
    // Load holds this lock already when it gets here, so the lock must allow a second entry by the
    // same thread.
    platform::ScopedLock lock(filterLock());
    if (outputConnected())
        return VFW_E_ALREADY_CONNECTED;
    MediaDemuxer opened;
    const HRESULT hr = opened.open(bytes, m_kind);
    if (FAILED(hr))
        return hr;
    // Output pins share the filter's reference count, so a caller may hold one that the filter
    // cannot see: once made they stay for the filter's life, and a later file must bring the
    // same streams.
    const bool havePins = SourceFilter::pinCount() > 0;
    if (havePins && !outputsMatch(*this, opened.streams()))
        return VFW_E_TYPE_NOT_ACCEPTED;
    {
        // The streaming thread reads through the same object, so the swap and the index go in
        // under one hold of the mutex. The index is handed over again because it may have been set
        // before this file was opened, and the new demultiplexer has not seen it.
        std::lock_guard<std::mutex> demuxLock(m_demuxMutex);
        m_demuxer = std::move(opened);
        m_demuxer.setSeekIndex(m_seekIndex);
    }
    m_duration = m_demuxer.duration();
    m_mpegType = m_demuxer.mpegStreamType();
    // The scan runs for MPEG audio alone. m_mpegAudio holds an answer only while m_hasMpegAudio is
    // true, which GetValue tests first.
    m_hasMpegAudio = m_kind == ContainerKind::MpegAudio && scanMpegAudio(*bytes, m_mpegAudio);
    // Set for a Matroska file that indexes no key frame of its video: it cannot be cut or joined
    // at key frames.
    const int video = firstVideoStream();
    m_mkvFlag = m_kind == ContainerKind::Matroska && video >= 0 && m_demuxer.keyFrameTimes(video).empty();
    if (!havePins) {
        // Pins are added in stream order, so pin number and stream number agree; readSample
        // depends on that.
        for (const DemuxStream &stream : m_demuxer.streams())
            addOutputPin(stream.pinName, {stream.mediaType});
    }
    return S_OK;
}

// Order counts: a file with sound then video does not match pins made for video then sound. A
// stream that differs only in its quarter turns is refused too. The size test comes before
// front(), which needs a pin with at least one type.
bool outputsMatch(SourceFilter &filter, const std::vector<DemuxStream> &streams)
{
    if (filter.SourceFilter::pinCount() != static_cast<int>(streams.size()))
        return false;
    for (int i = 0; i < static_cast<int>(streams.size()); ++i) {
        auto *pin = static_cast<SourceOutputPin *>(filter.SourceFilter::pin(i));
        const DemuxStream &stream = streams[static_cast<std::size_t>(i)];
        if (pin->name() != stream.pinName || pin->types().size() != 1 ||
            !sameMediaType(pin->types().front(), stream.mediaType) ||
            quarterTurnsOf(pin->types().front()) != quarterTurnsOf(stream.mediaType))
            return false;
    }
    return true;
}

// The index counts all streams, not just video ones: with sound first and video second the answer
// is 1. It is -1 when there is no video.
int DemuxFilter::firstVideoStream() const
{
    const auto &streams = m_demuxer.streams();
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].kind == StreamKind::Video)
            return static_cast<int>(i);
    }
    return -1;
}

// Shares the mutex with readSample, so a seek waits for a packet read in progress and never cuts
// into it.
HRESULT DemuxFilter::seekTo(REFERENCE_TIME position)
{
    std::lock_guard<std::mutex> lock(m_demuxMutex);
    return m_demuxer.seek(position);
}

// The stream number is passed on as the pin number without a lookup. This holds because openBytes
// makes one pin per stream and takes a later file only if its streams match.
HRESULT DemuxFilter::readSample(int *pinIndex, ComPtr<IMediaSample> &sample)
{
    return readDemuxSample(m_demuxMutex, m_demuxer, pinIndex, sample);
}

// The value is atomic, so it can be read without a lock; it is 0 until a file has been opened.
REFERENCE_TIME DemuxFilter::mediaDuration()
{
    return m_duration.load();
}

HRESULT DemuxFilter::Load(const char16_t *file, const AM_MEDIA_TYPE *)
{
    if (!file)
        return E_POINTER;
    if (!m_loadsFile)
        return E_NOTIMPL;
    platform::ScopedLock lock(filterLock());
    if (state() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    const QString path = QString::fromUtf16(file);
    // Starts as a failure, so a null stream cannot be returned as success should the call leave
    // the code alone.
    HRESULT hr = E_FAIL;
    auto bytes = FileByteStream::open(path, hr);
    if (!bytes)
        return hr;
    hr = openBytes(std::move(bytes));
    if (SUCCEEDED(hr)) {
        m_path = path;
        // Only ASF files are opened this second time, through the ASF library. After a failed
        // load, both this flag and the path still describe the previous file.
        m_videoUnindexed = m_kind == ContainerKind::Asf && asfVideoUnindexed(path);
    }
    return hr;
}

// Only takes bits away from what the base class reports. The flag is atomic, so the filter lock is
// not needed.
HRESULT DemuxFilter::GetCapabilities(std::uint32_t *capabilities)
{
    const HRESULT hr = SourceFilter::GetCapabilities(capabilities);
    if (SUCCEEDED(hr) && m_videoUnindexed.load())
        *capabilities &= ~kSeekByIndexCapabilities;
    return hr;
}

HRESULT DemuxFilter::GetCurFile(char16_t **file, AM_MEDIA_TYPE *type)
{
    platform::ScopedLock lock(filterLock());
    return currentFileAnswer(m_path, nullptr, file, type);
}

// An option is accepted by its id together with the container kind; the same id on another kind
// gives E_INVALIDARG. Only the index paths have an effect here, the other accepted options being
// acknowledged without keeping their value.
HRESULT DemuxFilter::SetValue(const GUID *parameter, const Variant *value)
{
    if (!parameter || !value)
        return E_POINTER;
    platform::ScopedLock lock(filterLock());
    const GUID &p = *parameter;
    if ((p == kMpeg2IndexPath && m_kind == ContainerKind::Mpeg2) ||
        (p == kMpaIndexPath && m_kind == ContainerKind::MpegAudio)) {
        // An empty value passes beside text; other types are refused before the stored path
        // changes.
        if (value->type() != Variant::Type::Text && !value->isEmpty())
            return DISP_E_TYPEMISMATCH;
        m_indexPath = value->toText();
        // The result is S_OK whether or not the index could be read. For MPEG-2, a file that
        // cannot be opened is reported by CommitChanges.
        loadSeekIndex();
        return S_OK;
    }
    const bool accepted = p == kComponentLogPath ||
                          ((p == kMkvProbeSetup || p == kMkvPlayerSetup) && m_kind == ContainerKind::Matroska) ||
                          (p == kKvnCreationOption && (m_kind == ContainerKind::Mp4 || m_kind == ContainerKind::Flv)) ||
                          (p == kFlvCreationOption && m_kind == ContainerKind::Flv) ||
                          ((p == kMp4InterlacedNavigation || p == kElecardMp4OptionA || p == kElecardMp4OptionB ||
                            p == kMp4AvcFrameAlignment) &&
                           m_kind == ContainerKind::Mp4);
    return accepted ? S_OK : E_INVALIDARG;
}

// Plain answers replace the caller's value, while the record answers are written into the memory
// the value points to, within the size it states. An id asked of the wrong container kind gives
// E_INVALIDARG.
HRESULT DemuxFilter::GetValue(const GUID *parameter, Variant *value)
{
    if (!parameter || !value)
        return E_POINTER;
    platform::ScopedLock lock(filterLock());
    const GUID &p = *parameter;
    if (p == kMpeg2StreamType && m_kind == ContainerKind::Mpeg2) {
        if (m_mpegType == MpegStreamType::None)
            return VFW_E_NOT_CONNECTED;
        *value = Variant(static_cast<std::int32_t>(m_mpegType));
        return S_OK;
    }
    if ((p == kMpeg2IndexPath && m_kind == ContainerKind::Mpeg2) ||
        (p == kMpaIndexPath && m_kind == ContainerKind::MpegAudio)) {
        *value = Variant(m_indexPath);
        return S_OK;
    }
    if (p == kMkvFlag && m_kind == ContainerKind::Matroska) {
        *value = Variant(static_cast<std::int32_t>(m_mkvFlag ? 1 : 0));
        return S_OK;
    }
    if (p == kMpaStreamRecord && m_kind == ContainerKind::MpegAudio) {
        // The caller's zeroed record: first-frame parameters, byte 13 the VBR flag.
        const platform::ByteRef ref = value->toBytes();
        // Fourteen bytes is the least that takes in the flag at byte 13.
        if (!ref.data || ref.size < 14)
            return E_POINTER;
        if (!m_hasMpegAudio)
            return VFW_E_NOT_CONNECTED;
        // Zeroed first, so the bytes not set below (12, 14, 15 and 24 onwards) go out as 0.
        std::uint8_t record[kMpaRecordSize] = {};
        putAt<std::int32_t>(record, 0, m_mpegAudio.sampleRate);
        putAt<std::int32_t>(record, 4, m_mpegAudio.bitRateKbps);
        record[8] = static_cast<std::uint8_t>(m_mpegAudio.layer);
        record[9] = static_cast<std::uint8_t>(m_mpegAudio.version);
        record[10] = static_cast<std::uint8_t>(m_mpegAudio.channelMode);
        // Channel mode 3 is single channel in an MPEG audio header; the other modes carry two.
        record[11] = static_cast<std::uint8_t>(m_mpegAudio.channelMode == 3 ? 1 : 2);
        record[13] = m_mpegAudio.variableBitRate ? 1 : 0;
        putAt<std::int64_t>(record, 16, m_duration.load());
        // The copy stops at the smaller size: a 14-byte buffer ends with the VBR flag, and the
        // duration at bytes 16 to 23 needs at least 24.
        std::memcpy(const_cast<void *>(ref.data), record, std::min(ref.size, kMpaRecordSize));
        return S_OK;
    }
    if (p == kMp4InterlacedAnswer && m_kind == ContainerKind::Mp4) {
        // {answer, video stream index}: the answer is 1 for an interlaced video stream.
        const platform::ByteRef ref = value->toBytes();
        if (!ref.data || ref.size < 8)
            return E_POINTER;
        auto *record = static_cast<std::uint8_t *>(const_cast<void *>(ref.data));
        std::int32_t index = 0;
        std::memcpy(&index, record + 4, sizeof index);
        std::int32_t answer = 0;
        int seen = 0;
        // The caller's index counts video streams only, as seen advances just for those. With
        // streams sound, video, video, index 1 picks the third. An index that matches none leaves
        // the answer 0.
        for (const DemuxStream &s : m_demuxer.streams()) {
            if (s.kind == StreamKind::Video && seen++ == index)
                answer = s.interlaced ? 1 : 0;
        }
        putAt<std::int32_t>(record, 0, answer);
        return S_OK;
    }
    if (p == kMp4DataBlock && m_kind == ContainerKind::Mp4) {
        // Two calls: the number of 8-byte entries, then the entries into the caller's block. The
        // entries are the decode times of the video stream's indexed key frames (100-ns units).
        std::vector<REFERENCE_TIME> keys;
        {
            std::lock_guard<std::mutex> demuxLock(m_demuxMutex);
            keys = m_demuxer.keyFrameTimes(firstVideoStream());
        }
        const platform::ByteRef ref = value->toBytes();
        if (!ref.data) {
            *value = Variant(static_cast<std::int32_t>(keys.size()));
            return S_OK;
        }
        // Only whole entries are written: a 20-byte block offered for 5 key frames receives 2. The
        // caller sizes its block from the first call.
        const std::size_t count = std::min(keys.size(), ref.size / sizeof(REFERENCE_TIME));
        std::memcpy(const_cast<void *>(ref.data), keys.data(), count * sizeof(REFERENCE_TIME));
        return S_OK;
    }
    return E_INVALIDARG;
}

// Runs under the filter lock. The old index is dropped first, so a path that cannot be read leaves
// none instead of the previous one. The file is read before the mutex is taken, which spares the
// streaming thread the wait; only the handover is done under it.
void DemuxFilter::loadSeekIndex()
{
    m_seekIndex.reset();
    if (namesIndex(m_indexPath)) {
        auto index = std::make_shared<mediaindex::MediaIndexFile>();
        if (SUCCEEDED(mediaindex::read(m_indexPath, *index)))
            m_seekIndex = std::move(index);
    }
    std::lock_guard<std::mutex> demuxLock(m_demuxMutex);
    m_demuxer.setSeekIndex(m_seekIndex);
}

// Opens the file just to learn whether that works: one that exists but will not open gives access
// denied, a missing one gives file not found. Other container kinds succeed without a check.
HRESULT DemuxFilter::CommitChanges(Variant *)
{
    platform::ScopedLock lock(filterLock());
    // An index that is named must be readable; an empty or ":" path means none.
    if (m_kind == ContainerKind::Mpeg2 && namesIndex(m_indexPath)) {
        QFile index(m_indexPath);
        if (!index.open(QIODevice::ReadOnly))
            return HRESULT_FROM_WIN32(index.exists() ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    }
    return S_OK;
}

} // namespace filters
