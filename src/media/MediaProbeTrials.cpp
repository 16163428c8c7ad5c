// The container trials of CMediaTypeChecker and the queries that read the probed file again.
#include "CMediaTypeChecker.h"

#include "ProbeIds.h"

#include "CAsfHeaderReader.h"
#include "CDSGraph.h"
#include "CMp4BoxReader.h"
#include "DSException.h"
#include "ProbeComponents.h"

#include "core/FileNameUtils.h"
#include "core/Globals.h"

#include "platform/graph/FilterRegistry.h"

#include <initializer_list>

namespace {

using namespace platform::graph;
using platform::ComPtr;
using platform::Variant;
using namespace media;

void logLine(const char16_t *text)
{
    g_Logger.WriteText(text).WriteText(u"\r\n");
}

// Compares whole extensions without regard to case and with no leading dot in the list: "MKV"
// matches "mkv", while "m2" does not match "m2v".
bool extensionIn(const QString &extension, std::initializer_list<const char *> list)
{
    for (const char *item : list) {
        if (extension.compare(QLatin1String(item), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Adds a created component to the trial graph and connects the source's first free output to it.
HRESULT addAndConnect(DSUtils::CDSGraph &graph, const DSUtils::CDSFilter &source, IBaseFilter *filter,
                      const QString &name)
{
    const DSUtils::CDSFilter wrapped(filter);
    HRESULT hr = graph.AddFilter(wrapped, name);
    if (SUCCEEDED(hr))
        hr = graph.ConnectFilters(source, wrapped, true);
    return hr;
}

} // namespace

// Creates the source, loads the path into it and only then adds it to the graph, so a file that
// fails to load leaves the graph unchanged. The source is not handed back; callers fetch it with
// lastFilter, which must happen before they add another filter.
HRESULT CMediaTypeChecker::OpenTrialSource(DSUtils::CDSGraph &graph, const CLSID &sourceClsid, const QString &path,
                                           const AM_MEDIA_TYPE *mediaType)
{
    // Kept in the graph: the trial's filters stay there until the trial graph is released.
    DSUtils::CDSFilter source;
    media::installModuleLoader();
    HRESULT hr = createInstance(sourceClsid, IID_IBaseFilter, source.putVoid());
    if (FAILED(hr))
        return hr;
    ComPtr<IFileSourceFilter> load = source.as<IFileSourceFilter>(IID_IFileSourceFilter);
    if (!load)
        return E_NOINTERFACE;
    const std::u16string file = path.toStdU16String();
    hr = load->Load(file.c_str(), mediaType);
    if (FAILED(hr))
        return hr;
    return graph.AddFilter(source, QStringLiteral("Source Filter"));
}

namespace {

// The source that OpenTrialSource just added: the graph's last filter.
DSUtils::CDSFilter lastFilter(DSUtils::CDSGraph &graph)
{
    std::deque<DSUtils::CDSFilter> filters;
    graph.GetFilters(filters);
    // An empty graph gives a default-constructed wrapper, because back() on an empty deque is
    // undefined.
    return filters.empty() ? DSUtils::CDSFilter() : filters.back();
}

} // namespace

// The connection is the test: the file counts as AVI once the splitter joins the graph and
// connects to the source. Each failing step returns its own HRESULT, and fileType is written only
// on success.
HRESULT CMediaTypeChecker::TryAvi(DSUtils::CDSGraph &graph, const QString &path, MediaFileType *fileType)
{
    HRESULT hr = OpenTrialSource(graph, CLSID_AsyncReader, path, nullptr);
    if (FAILED(hr))
        return hr;
    const DSUtils::CDSFilter source = lastFilter(graph);
    // The profile may name its own AVI demultiplexer; GUID_NULL means it names none, and the stock
    // splitter is used.
    CLSID clsid = media::demuxClsid(m_profile, media::kContainerAvi);
    if (clsid == GUID_NULL)
        clsid = kAviSplitter;
    ComPtr<IBaseFilter> splitter;
    hr = media::createFilter(clsid, m_componentsLocation, splitter.put());
    if (FAILED(hr))
        return hr;
    hr = addAndConnect(graph, source, splitter.get(), QStringLiteral("KV AVI Splitter"));
    if (FAILED(hr))
        return hr;
    *fileType = FileType::Avi;
    return S_OK;
}

// Works like TryAvi, but the profile has no say here: the splitter class is fixed.
HRESULT CMediaTypeChecker::TryMkv(DSUtils::CDSGraph &graph, const QString &path, MediaFileType *fileType)
{
    HRESULT hr = OpenTrialSource(graph, CLSID_AsyncReader, path, nullptr);
    if (FAILED(hr))
        return hr;
    const DSUtils::CDSFilter source = lastFilter(graph);
    ComPtr<IBaseFilter> splitter;
    hr = media::createFilter(kKvnMkvSplitter, QString(), splitter.put());
    if (FAILED(hr))
        return hr;
    hr = addAndConnect(graph, source, splitter.get(), QStringLiteral("MKV Splitter"));
    if (FAILED(hr))
        return hr;
    *fileType = FileType::Matroska;
    return S_OK;
}

// A connected demultiplexer does not settle the type here, so MpegTypeFromDemuxer is asked for it
// afterwards. fileType may therefore already be written when this returns a failure, and callers
// must check the HRESULT before using it.
HRESULT CMediaTypeChecker::TryMpeg(DSUtils::CDSGraph &graph, const QString &path, MediaFileType *fileType)
{
    HRESULT hr = OpenTrialSource(graph, m_useAsyncSource ? kKvnAsyncFileSource : CLSID_AsyncReader, path, nullptr);
    if (FAILED(hr))
        return hr;
    const DSUtils::CDSFilter source = lastFilter(graph);
    const CLSID clsid = media::demuxClsid(m_profile, media::kContainerMpeg2);
    ComPtr<IBaseFilter> demuxer;
    hr = media::createFilter(clsid, m_componentsLocation, demuxer.put());
    if (FAILED(hr))
        return hr;
    hr = addAndConnect(graph, source, demuxer.get(), QStringLiteral("MPEG2 Splitter"));
    if (FAILED(hr))
        return hr;
    hr = MpegTypeFromDemuxer(demuxer.get(), fileType);
    if (FAILED(hr))
        return hr;
    // A demultiplexer that answers without recognising the stream counts as a refusal, so success
    // implies a known type.
    return *fileType != FileType::Unknown ? S_OK : E_FAIL;
}

// Needs no filters, which is why the graph parameter is unnamed: the header reader alone decides.
HRESULT CMediaTypeChecker::TryAsf(DSUtils::CDSGraph &, const QString &path, MediaFileType *fileType)
{
    HRESULT hr = S_OK;
    CAsfHeaderReader reader(path, hr);
    bool isAsf = false;
    // Kept apart from hr so that the reader's own status and the answer to this question can be
    // judged separately. With hr at E_FAIL, asked at S_OK and isAsf false, the first two checks
    // pass and the last one returns E_FAIL.
    const HRESULT asked = reader.IsAsf(isAsf);
    // A file that is not ASF makes the reader report E_FAIL itself; that is a refusal too.
    if (FAILED(hr) && hr != E_FAIL)
        return hr;
    if (FAILED(asked))
        return asked;
    if (!isAsf)
        return E_FAIL;
    *fileType = FileType::Asf;
    return S_OK;
}

// Has two routes. If the ASF reader loads the file and joins the graph, the header check alone
// decides. If the graph refuses that reader, the file is opened again through the async source and
// the MPEG-1 splitter. A reader that cannot be created or cannot load the file ends the trial at
// once.
HRESULT CMediaTypeChecker::TryMpegAudio(DSUtils::CDSGraph &graph, const QString &path, MediaFileType *fileType)
{
    DSUtils::CDSFilter reader;
    HRESULT hr = createInstance(kWMAsfReader, IID_IBaseFilter, reader.putVoid());
    if (FAILED(hr))
        return hr;
    ComPtr<IFileSourceFilter> load = reader.as<IFileSourceFilter>(IID_IFileSourceFilter);
    if (!load)
        return E_NOINTERFACE;
    const AM_MEDIA_TYPE zero{};
    const std::u16string file = path.toStdU16String();
    hr = load->Load(file.c_str(), &zero);
    if (FAILED(hr))
        return hr;
    if (SUCCEEDED(graph.AddFilter(reader, QStringLiteral("Source Filter")))) {
        HRESULT opened = S_OK;
        CAsfHeaderReader header(path, opened);
        bool isAsf = false;
        hr = header.IsAsf(isAsf);
        if (FAILED(hr))
            return hr;
        // The ASF reader also opens real ASF files, so a successful load does not prove MPEG
        // audio; those files are turned down here.
        if (isAsf)
            return E_FAIL;
        *fileType = FileType::MpegAudio;
        return S_OK;
    }
    hr = OpenTrialSource(graph, CLSID_AsyncReader, path, nullptr);
    if (FAILED(hr))
        return hr;
    const DSUtils::CDSFilter source = lastFilter(graph);
    DSUtils::CDSFilter splitter(kMPEG1Splitter, &hr);
    if (FAILED(hr))
        return hr;
    hr = addAndConnect(graph, source, splitter.get(), QStringLiteral("Microsoft Mpeg1 Splitter"));
    if (FAILED(hr))
        return hr;
    // The MPEG-1 splitter also accepts streams that carry video, so a video output pin rules out
    // an audio-only file.
    if (splitter.FindPinByMajorType(PINDIR_OUTPUT, MEDIATYPE_Video))
        return E_FAIL;
    *fileType = FileType::MpegAudio;
    return S_OK;
}

// The extension selects a single trial and the trial has to confirm it. When it fails, no other
// container is tried and the result is Unknown.
MediaFileType CMediaTypeChecker::DetectTypeByExtension(const QString &path)
{
    DSUtils::CDSGraph graph;
    if (FAILED(graph.Init()))
        return FileType::Unknown;
    const QString extension = GetFileExtension(path);
    MediaFileType type = FileType::Unknown;
    // Starts as a failure so that an extension in none of the lists, such as "mp4", ends as
    // Unknown without a trial.
    HRESULT hr = E_FAIL;
    if (extensionIn(extension, {"avi"})) {
        logLine(u"check for avi");
        hr = checkType(graph, path, CLSID_AsyncReader, MEDIASUBTYPE_Avi, kAviSplitter);
        // Set before the outcome is known; the final return drops it if hr is a failure.
        type = FileType::Avi;
    } else if (extensionIn(extension, {"wav"})) {
        logLine(u"check for wav");
        hr = checkType(graph, path, CLSID_AsyncReader, MEDIASUBTYPE_WAVE, kWAVEParser);
        type = FileType::Wav;
    } else if (extensionIn(extension, {"mkv", "mka", "webm"})) {
        logLine(u"check for mkv");
        hr = TryMkv(graph, path, &type);
    } else if (extensionIn(extension, {"vob", "mpg", "mpeg", "mpv", "ts", "m2v", "m2t", "m2ts", "h264", "ves"})) {
        logLine(u"check for MPEG");
        hr = TryMpeg(graph, path, &type);
    } else if (extensionIn(extension, {"asf", "wmv", "wma", "wm"})) {
        logLine(u"check for asf");
        hr = TryAsf(graph, path, &type);
    } else if (extensionIn(extension, {"mp3", "mp1", "mp2"})) {
        logLine(u"check for mpa");
        hr = TryMpegAudio(graph, path, &type);
    }
    return SUCCEEDED(hr) ? type : FileType::Unknown;
}

// Looks only at the chunk directly after the first one: it reads the first header, skips that
// chunk by its size and compares the next FourCC with four tags. Later chunks are not examined,
// and a DSException on the way gives false.
bool CMediaTypeChecker::HasTrailingGpsChunk() const
{
    if (m_fileType != FileType::Avi)
        return false;
    try {
        CMp4BoxReader reader(m_mediaPath);
        std::uint32_t fourCC = 0;
        std::uint32_t size = 0;
        std::uint32_t listType = 0;
        reader.ReadChunkHeader(fourCC, size, listType);
        reader.SkipChunk(size);
        reader.ReadChunkHeader(fourCC, size, listType);
        for (const char *tag : {"gpsa", "gps0", "gsea", "gsen"}) {
            if (fourCC == platform::makeFourCC(tag[0], tag[1], tag[2], tag[3]))
                return true;
        }
    } catch (const DShowUtils::DSException &) {
        // Nothing behind the RIFF chunk, or a file that cannot be read.
    }
    return false;
}

// Asks for the same key twice, first for the number of entries and then for the entries
// themselves. Without a suitable pin, its configuration interface or a positive count,
// m_mp4DataBlock keeps its previous content.
void CMediaTypeChecker::ReadMp4DataBlock()
{
    if (m_fileType != FileType::Mp4 || !m_demultiplexer)
        return;
    ComPtr<IPin> pin = FindStreamPin(nullptr, m_demultiplexer.get(), 1, kStreamVideo, PINDIR_OUTPUT, 1);
    ComPtr<IModuleConfig> config;
    if (!pin || FAILED(pin->QueryInterface(IID_IModuleConfig, config.putVoid())) || !config)
        return;
    Variant count(platform::ByteRef{});
    (void)config->GetValue(&kMp4DataBlock, &count);
    const std::int32_t entries = count.toInt32();
    // Also protects the cast below: a negative count would turn into a huge size_t.
    if (entries <= 0)
        return;
    // Must be sized before the ByteRef is built, since that holds a raw pointer into the vector
    // and a later resize could invalidate it. For 5 entries the buffer passed is 5 * 8 = 40 bytes;
    // slots that are not filled stay zero.
    m_mp4DataBlock.assign(static_cast<std::size_t>(entries), 0);
    Variant block(platform::ByteRef{m_mp4DataBlock.size() * sizeof(std::uint64_t), m_mp4DataBlock.data()});
    (void)config->GetValue(&kMp4DataBlock, &block);
}
