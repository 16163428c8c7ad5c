// The probe graphs of CMediaTypeChecker and what it reads from the demultiplexer's pins.
#include "CMediaTypeChecker.h"

#include "ProbeIds.h"

#include "CDSGraph.h"
#include "GpsSideFile.h"
#include "MediaSubtypes.h"
#include "ProbeComponents.h"

#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "core/Iso639Languages.h"

#include "platform/base/SaturatingMath.h"
#include "platform/graph/FilterRegistry.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

using namespace platform::graph;
using platform::ComPtr;
using platform::Variant;
using namespace media;

// FourCC codes are stored with the first letter in the lowest byte: 0x4E is N, 0x4F is O, 0x4E is
// N and 0x45 is E.
constexpr std::uint32_t kFourCCNone = 0x454E4F4E; // "NONE"
constexpr std::uint32_t kFourCCMpg1 = 0x3147504D; // "MPG1"
constexpr std::uint32_t kFourCCMpg2 = 0x3247504D; // "MPG2"
constexpr std::uint32_t kFourCCH264 = 0x34363248; // "H264"
constexpr std::uint32_t kFourCCDv = 0x2D2D5644;   // "DV--"

bool isDataMajor(const GUID &major)
{
    return major == MEDIATYPE_Text || major == MEDIATYPE_Subtitle;
}

// The results double as indexes of the per-kind arrays: video 0, audio 1, data 2. Any other major
// type gives 3, which the loops over the kinds never ask for.
int kindOf(const AM_MEDIA_TYPE &mt)
{
    if (mt.majortype == MEDIATYPE_Video)
        return kStreamVideo;
    if (mt.majortype == MEDIATYPE_Audio)
        return kStreamAudio;
    if (isDataMajor(mt.majortype))
        return kStreamData;
    return 3;
}

// The first type the pin offers; false when it offers none.
bool firstMediaType(IPin *pin, MediaType &out)
{
    ComPtr<IEnumMediaTypes> types;
    if (!pin || FAILED(pin->EnumMediaTypes(types.put())) || !types)
        return false;
    AM_MEDIA_TYPE *mt = nullptr;
    std::uint32_t fetched = 0;
    if (types->Next(1, &mt, &fetched) != S_OK || !mt)
        return false;
    // The copy has to come before the delete, which frees both the structure and its format block.
    out = *mt;
    DeleteMediaType(mt);
    return true;
}

// The type a connected pin has agreed on. An unconnected pin fails here, which callers use as the
// sign that there is nothing to read.
bool connectionType(IPin *pin, MediaType &out)
{
    AM_MEDIA_TYPE mt{};
    if (!pin || FAILED(pin->ConnectionMediaType(&mt)))
        return false;
    out = mt;
    // The structure is on the stack, so only what it points to is freed, unlike in firstMediaType.
    FreeMediaType(mt);
    return true;
}

// Judges a pin by the first type it offers and not by its connection, so connected and free pins
// are counted alike.
bool isOutputWithMajor(IPin *pin, bool (*test)(const GUID &))
{
    PIN_DIRECTION direction;
    if (!pin || FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT)
        return false;
    MediaType mt;
    return firstMediaType(pin, mt) && test(mt.majortype);
}

bool isConnected(IPin *pin)
{
    ComPtr<IPin> peer;
    return pin && SUCCEEDED(pin->ConnectedTo(peer.put())) && peer;
}

// A list that holds its own references, so callers can connect and disconnect pins while they go
// through it.
std::vector<ComPtr<IPin>> pinsOf(IBaseFilter *filter)
{
    std::vector<ComPtr<IPin>> pins;
    (void)CollectFilterPins(filter, nullptr, pins);
    return pins;
}

// CountFilterPins takes a predicate that returns an int; this wraps the plain bool tests for it.
DSUtils::PinPredicate predicateOf(bool (*test)(IPin *))
{
    return [test](IPin *pin) { return test(pin) ? 1 : 0; };
}

// Sets one switch of a configurable filter. A filter without IModuleConfig gives E_NOINTERFACE,
// which callers ignore where the option is not essential. CommitChanges is not called here; a
// caller whose filter needs it does so itself.
HRESULT setBool(IBaseFilter *filter, const GUID &parameter, bool value)
{
    ComPtr<IModuleConfig> config = ComPtr<IBaseFilter>(filter).as<IModuleConfig>(IID_IModuleConfig);
    if (!config)
        return E_NOINTERFACE;
    const Variant v(value);
    return config->SetValue(&parameter, &v);
}

std::u16string wide(const QString &text)
{
    return text.toStdU16String();
}

} // namespace

bool IsVideoOutputPin(IPin *pin)
{
    return isOutputWithMajor(pin, [](const GUID &major) { return major == MEDIATYPE_Video; });
}

bool IsAudioOutputPin(IPin *pin)
{
    return isOutputWithMajor(pin, [](const GUID &major) { return major == MEDIATYPE_Audio; });
}

// Text and subtitle streams both count as data.
bool IsDataOutputPin(IPin *pin)
{
    return isOutputWithMajor(pin, isDataMajor);
}

// Tests the format and not the major type or the direction. BuildAviGraph, which uses it, has
// passed over the input pins by then.
bool IsDvOutputPin(IPin *pin)
{
    MediaType mt;
    return firstMediaType(pin, mt) && mt.formattype == FORMAT_DvInfo;
}

// Adds the filter's pins that pass the predicate to `pins`, or all of them without one. The vector
// is not cleared, and the result is its whole size, so it equals the number found only if the
// vector was empty. A null filter adds nothing.
int CollectFilterPins(IBaseFilter *filter, bool (*predicate)(IPin *), std::vector<ComPtr<IPin>> &pins)
{
    ComPtr<IEnumPins> e;
    if (filter && SUCCEEDED(filter->EnumPins(e.put())) && e) {
        IPin *pin = nullptr;
        std::uint32_t fetched = 0;
        while (e->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
            // Next hands over a reference with each pin. attach takes it without adding another,
            // so a pin the predicate rejects is released at the end of the round.
            ComPtr<IPin> held = ComPtr<IPin>::attach(pin);
            if (!predicate || predicate(held.get()))
                pins.push_back(std::move(held));
        }
    }
    return static_cast<int>(pins.size());
}

// Takes the three characters behind "lang:", so a name with "lang:eng" looks up "eng". The search
// is case-sensitive, and without the marker the language is empty.
void LanguageFromPinName(QString &language, const QString &pinName)
{
    language.clear();
    const qsizetype at = pinName.indexOf(QLatin1String("lang:"));
    if (at < 0)
        return;
    language = LanguageNameFromCode(pinName.mid(at + 5, 3));
}

// Reads the number between "Prog#" and the next closing bracket: "Video (Prog# 12)" gives 12.
// Without the marker or the bracket the result is -1. Text that does not begin with a number gives
// 0.
int ProgramNumberFromPinName(const QString &pinName)
{
    const qsizetype at = pinName.indexOf(QLatin1String("Prog#"));
    if (at < 0)
        return -1;
    const qsizetype close = pinName.indexOf(u')', at + 5);
    if (close < 0)
        return -1;
    const QString text = pinName.mid(at + 5, close - at - 5);
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    // One sign is accepted, and only directly before the digits.
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    // Stops at the first character that is not a digit. The bound ends the loop after at most one
    // digit too many, long before a long long could overflow.
    while (i < text.size() && text[i].isDigit() && value < 0x7FFFFFFF)
        value = value * 10 + text[i++].digitValue();
    return static_cast<int>(negative ? -value : value);
}

// Swaps CAM1 and CAM2 in the file name: "D:/CAM1/CAM1_0001.avi" gives "D:/CAM1/CAM2_0001.avi". A
// name with neither marker comes back unchanged, which DetectCobra2CamsFiles takes as "no second
// camera".
void GetOtherCameraFileName(const QString &path, QString &other)
{
    // Only the file name is changed: a folder named after a camera stays as it is.
    const QString folder = GetFolderPart(path);
    const QString name = path.mid(folder.size());
    // Both tests below look at `name`, which stays as it was. If the second looked at the swapped
    // text, it would turn a fresh CAM2 straight back into CAM1.
    QString swapped = name;
    if (name.contains(QLatin1String("CAM1")))
        swapped.replace(QLatin1String("CAM1"), QLatin1String("CAM2"));
    if (name.contains(QLatin1String("CAM2")))
        swapped.replace(QLatin1String("CAM2"), QLatin1String("CAM1"));
    other = folder + swapped;
}

// The module loader is installed before the first createInstance of the graph's components. The
// other builder steps need the graph that this stores.
HRESULT CMediaTypeChecker::CreateGraph()
{
    media::installModuleLoader();
    return createInstance(CLSID_FilterGraph, IID_IGraphBuilder, m_pGraphBuilder.putVoid());
}

// Creates the source, loads the file and adds the filter to the graph, which CreateGraph must have
// made. m_sourceFilter is set only if all of this worked.
HRESULT CMediaTypeChecker::AddSourceFilter(const CLSID &sourceClsid, const QString &path)
{
    ComPtr<IFileSourceFilter> load;
    HRESULT hr = createInstance(sourceClsid, IID_IFileSourceFilter, load.putVoid());
    if (FAILED(hr))
        return hr;
    m_sourceFilter = load.as<IBaseFilter>(IID_IBaseFilter);
    if (!m_sourceFilter)
        return E_NOINTERFACE;
    // AVI and MPEG audio files tell the source their stream type, so it does not have to find it
    // out. For the other types the pointer stays null and the choice is left to the source.
    MediaType mt;
    const AM_MEDIA_TYPE *type = nullptr;
    if (m_fileType == FileType::Avi) {
        mt = MediaType(MEDIATYPE_Stream, MEDIASUBTYPE_Avi);
        type = &mt;
    } else if (m_fileType == FileType::MpegAudio) {
        mt = MediaType(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1Audio);
        type = &mt;
    }
    const std::u16string file = wide(path);
    // The file is loaded first, so a source that cannot open it never joins the graph.
    hr = load->Load(file.c_str(), type);
    if (SUCCEEDED(hr))
        hr = m_pGraphBuilder->AddFilter(m_sourceFilter.get(), u"Source");
    if (FAILED(hr)) {
        m_sourceFilter.reset();
        return hr;
    }
    return S_OK;
}

// Connects the first output of one filter to the first input of the other. A direct connection is
// tried with the media type and then with any type; otherwise the graph may put filters in
// between, and the media type is not used.
HRESULT CMediaTypeChecker::ConnectFirstPins(IBaseFilter *upstream, IBaseFilter *downstream,
                                            const AM_MEDIA_TYPE *mediaType, bool direct)
{
    if (!upstream || !downstream || !m_pGraphBuilder)
        return E_POINTER;
    auto firstOf = [](IBaseFilter *filter, PIN_DIRECTION wanted, ComPtr<IPin> &out) -> HRESULT {
        for (ComPtr<IPin> &pin : pinsOf(filter)) {
            PIN_DIRECTION direction;
            // A pin that cannot tell its direction ends the search with its error instead of being
            // passed over.
            const HRESULT hr = pin->QueryDirection(&direction);
            if (FAILED(hr))
                return hr;
            if (direction == wanted) {
                out = pin;
                return S_OK;
            }
        }
        return VFW_E_NOT_FOUND;
    };
    ComPtr<IPin> output;
    ComPtr<IPin> input;
    HRESULT hr = firstOf(upstream, PINDIR_OUTPUT, output);
    if (FAILED(hr))
        return hr;
    hr = firstOf(downstream, PINDIR_INPUT, input);
    if (FAILED(hr))
        return hr;
    if (direct) {
        hr = m_pGraphBuilder->ConnectDirect(output.get(), input.get(), mediaType);
        if (FAILED(hr))
            hr = m_pGraphBuilder->ConnectDirect(output.get(), input.get(), nullptr);
    } else {
        hr = m_pGraphBuilder->Connect(output.get(), input.get());
    }
    // Connect has success codes besides S_OK; they are folded into S_OK for the callers.
    return SUCCEEDED(hr) ? S_OK : hr;
}

// Chooses the builder by file type. On success the graph holds the source, and m_demultiplexer is
// the filter whose output pins are the file's streams; CollectStreamInfo starts from there.
HRESULT CMediaTypeChecker::BuildProbeGraph(const QString &path, MediaFileType fileType)
{
    // Each builder starts the graph with the file's source and connects the demultiplexer of its
    // type; the MPEG program and transport stream types share one.
    using Builder = HRESULT (CMediaTypeChecker::*)(const QString &);
    static constexpr struct
    {
        MediaFileType type;
        Builder build;
    } kBuilders[] = {
        {FileType::Avi, &CMediaTypeChecker::BuildAviGraph},
        {FileType::Asf, &CMediaTypeChecker::BuildAsfGraph},
        {FileType::MpegAudio, &CMediaTypeChecker::BuildMpegAudioGraph},
        {FileType::Mpeg2Program, &CMediaTypeChecker::BuildMpegGraph},
        {FileType::Mpeg2Transport, &CMediaTypeChecker::BuildMpegGraph},
        {FileType::Mpeg2Video, &CMediaTypeChecker::BuildMpegGraph},
        {FileType::Mpeg1System, &CMediaTypeChecker::BuildMpegGraph},
        {FileType::Mpeg1Video, &CMediaTypeChecker::BuildMpegGraph},
        {FileType::H264, &CMediaTypeChecker::BuildMpegGraph},
        {FileType::Wav, &CMediaTypeChecker::BuildWavGraph},
        {FileType::Matroska, &CMediaTypeChecker::BuildMkvGraph},
        {FileType::Mp4, &CMediaTypeChecker::BuildMp4Graph},
        {FileType::Flv, &CMediaTypeChecker::BuildFlvGraph},
        {FileType::TimelineProject, &CMediaTypeChecker::BuildTimelineGraph},
    };
    for (const auto &entry : kBuilders)
        if (entry.type == fileType)
            return (this->*entry.build)(path);
    // A type without an entry fails before a graph is created.
    return VFW_E_INVALID_FILE_FORMAT;
}

// Connects source and AVI splitter, and for DV material a DV splitter behind them. m_demultiplexer
// becomes the last of these, since the separate audio and video pins are found there.
HRESULT CMediaTypeChecker::BuildAviGraph(const QString &path)
{
    HRESULT hr = StartFileGraph(CLSID_AsyncReader, path);
    if (FAILED(hr))
        return hr;
    // Three steps decide the splitter: the profile's choice, replaced by kKvnAviSplitter when the
    // file has a trailing GPS chunk, and kAviSplitter when the profile names none.
    CLSID splitterClsid = media::demuxClsid(m_profile, media::kContainerAvi);
    if (HasTrailingGpsChunk())
        splitterClsid = kKvnAviSplitter;
    if (splitterClsid == GUID_NULL)
        splitterClsid = kAviSplitter;
    hr = media::createFilter(splitterClsid, QString(), m_splitter.put());
    if (SUCCEEDED(hr))
        hr = m_pGraphBuilder->AddFilter(m_splitter.get(), u"Avi Splitter");
    if (SUCCEEDED(hr))
        hr = ConnectFirstPins(m_sourceFilter.get(), m_splitter.get(), nullptr, true);
    if (FAILED(hr))
        return hr;
    // Done after the connection, because a splitter creates its output pins only once it has seen
    // the file. A single DV pin is enough to mark the file as DV.
    for (const ComPtr<IPin> &pin : pinsOf(m_splitter.get())) {
        PIN_DIRECTION direction;
        if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT)
            continue;
        ++m_splitterOutputPins;
        if (IsDvOutputPin(pin.get()))
            m_dv = 1;
    }
    // Without DV the AVI splitter is itself the demultiplexer, and both members refer to the same
    // filter.
    if (!m_dv) {
        m_demultiplexer = m_splitter;
        return S_OK;
    }
    // The DV splitter is connected to the first output of the AVI splitter.
    hr = createInstance(kDVSplitter, IID_IBaseFilter, m_demultiplexer.putVoid());
    if (SUCCEEDED(hr))
        hr = m_pGraphBuilder->AddFilter(m_demultiplexer.get(), u"DV Splitter");
    if (SUCCEEDED(hr))
        hr = ConnectFirstPins(m_splitter.get(), m_demultiplexer.get(), nullptr, true);
    return hr;
}

// The ASF reader opens the file and separates its streams in one filter, so source and
// demultiplexer are the same object.
HRESULT CMediaTypeChecker::BuildAsfGraph(const QString &path)
{
    HRESULT hr = StartFileGraph(kWMAsfReader, path);
    if (SUCCEEDED(hr))
        m_demultiplexer = m_sourceFilter;
    return hr;
}

HRESULT CMediaTypeChecker::BuildMpegAudioGraph(const QString &path)
{
    return buildFileGraph(path, FileGraphKind::MpegAudio);
}

// Adds the demultiplexer and connects the source to it. Both must exist already, and the source
// must be in the graph. Options that have to be set before the connection belong before this call.
HRESULT CMediaTypeChecker::AddDemuxer(const QString &name)
{
    const std::u16string text = wide(name);
    HRESULT hr = m_pGraphBuilder->AddFilter(m_demultiplexer.get(), text.c_str());
    if (SUCCEEDED(hr))
        hr = ConnectFirstPins(m_sourceFilter.get(), m_demultiplexer.get(), nullptr, true);
    return hr;
}

// For demultiplexers chosen by the profile: the name in the graph comes from the component, since
// it is not known in advance.
HRESULT CMediaTypeChecker::AddProfileDemuxer(const CLSID &clsid)
{
    return AddDemuxer(media::componentName(clsid));
}

// The common beginning of the file graphs: a new graph with a loaded source. If the graph cannot
// be created, no source is tried.
HRESULT CMediaTypeChecker::StartFileGraph(const CLSID &sourceClsid, const QString &path)
{
    const HRESULT hr = CreateGraph();
    return SUCCEEDED(hr) ? AddSourceFilter(sourceClsid, path) : hr;
}

HRESULT CMediaTypeChecker::BuildMpegGraph(const QString &path)
{
    return buildFileGraph(path, FileGraphKind::Mpeg);
}

HRESULT CMediaTypeChecker::BuildWavGraph(const QString &path)
{
    return buildFileGraph(path, FileGraphKind::Wav);
}

HRESULT CMediaTypeChecker::BuildMkvGraph(const QString &path)
{
    return buildFileGraph(path, FileGraphKind::Mkv);
}

HRESULT CMediaTypeChecker::BuildMp4Graph(const QString &path)
{
    return buildFileGraph(path, FileGraphKind::Mp4);
}

HRESULT CMediaTypeChecker::BuildFlvGraph(const QString &path)
{
    return buildFileGraph(path, FileGraphKind::Flv);
}

// Builds the graphs that differ only in their filters and options, one table row for each kind.
// The order is fixed: source, demultiplexer, the row's `before` step, joining and connecting, the
// row's `after` step. The first failure ends it and is returned.
HRESULT CMediaTypeChecker::buildFileGraph(const QString &path, FileGraphKind kind)
{
    using Setting = HRESULT (CMediaTypeChecker::*)(int container);
    // How the demultiplexer is made: a component of ours or of the profile (Located: from the
    // components folder), or a class of the system.
    enum class Made { Component, Located, System };
    static const struct
    {
        FileGraphKind kind;
        CLSID source; // the MPEG source of the probe's choice for kKvnAsyncFileSource
        CLSID demux;  // GUID_NULL: the profile's for `container`
        int container;
        Made made;
        const char *name; // null: the component's own name
        Setting before;   // before it joins the graph
        Setting after;    // once connected
    } kGraphs[] = {
        {FileGraphKind::MpegAudio, CLSID_AsyncReader, kKvnMpaDemuxer, -1, Made::Component, "KVN_MPA_DEMUXER Splitter",
         nullptr, &CMediaTypeChecker::setMpaIndex},
        {FileGraphKind::Mpeg, kKvnAsyncFileSource, GUID_NULL, media::kContainerMpeg2, Made::Located, nullptr, nullptr,
         &CMediaTypeChecker::setMpeg2Index},
        {FileGraphKind::Wav, CLSID_AsyncReader, kWAVEParser, -1, Made::System, "Wav parser", nullptr,
         &CMediaTypeChecker::countSplitterPins},
        {FileGraphKind::Mkv, CLSID_AsyncReader, kKvnMkvSplitter, -1, Made::Component, "KVN MKV Splitter",
         &CMediaTypeChecker::setMkvProbe, nullptr},
        {FileGraphKind::Mp4, CLSID_AsyncReader, GUID_NULL, media::kContainerMp4, Made::Located, nullptr,
         &CMediaTypeChecker::setVendorOptions, nullptr},
        {FileGraphKind::Flv, CLSID_AsyncReader, GUID_NULL, media::kContainerFlv, Made::Located, nullptr,
         &CMediaTypeChecker::setVendorOptions, nullptr},
    };
    // The rows are found by their kind, so their order in the table does not matter.
    const auto *graph =
        std::find_if(std::begin(kGraphs), std::end(kGraphs), [&](const auto &g) { return g.kind == kind; });
    if (graph == std::end(kGraphs))
        return E_UNEXPECTED;
    // Only the MPEG row names kKvnAsyncFileSource. Unless m_useAsyncSource is set, it gets the
    // same plain file reader as the other rows.
    const CLSID source = graph->source == kKvnAsyncFileSource && !m_useAsyncSource ? CLSID_AsyncReader : graph->source;
    HRESULT hr = StartFileGraph(source, path);
    if (FAILED(hr))
        return hr;
    // The profile is asked only by rows without a demultiplexer of their own. The rows with
    // container -1 name theirs, so that value never reaches demuxClsid, and their settings ignore
    // it.
    const CLSID clsid = graph->demux == GUID_NULL ? media::demuxClsid(m_profile, graph->container) : graph->demux;
    if (graph->made == Made::System)
        hr = createInstance(clsid, IID_IBaseFilter, m_demultiplexer.putVoid());
    else
        hr = media::createFilter(clsid, graph->made == Made::Located ? m_componentsLocation : QString(),
                                 m_demultiplexer.put());
    if (SUCCEEDED(hr) && graph->before)
        hr = (this->*graph->before)(graph->container);
    if (FAILED(hr) || !m_demultiplexer)
        return hr;
    // Rows without a name belong to demultiplexers the profile chooses, whose name depends on the
    // class found above.
    hr = graph->name ? AddDemuxer(QString::fromLatin1(graph->name)) : AddProfileDemuxer(clsid);
    if (SUCCEEDED(hr) && graph->after)
        hr = (this->*graph->after)(graph->container);
    return hr;
}

// The result is dropped on purpose: a splitter that does not know the option is still used.
HRESULT CMediaTypeChecker::setMkvProbe(int)
{
    (void)setBool(m_demultiplexer.get(), kMkvProbeSetup, true);
    return S_OK;
}

// MP4 and FLV: the options the profile's demultiplexer needs from its vendor.
HRESULT CMediaTypeChecker::setVendorOptions(int container)
{
    // Vendor 0 needs two switches for MP4, which apply once CommitChanges is called; without
    // IModuleConfig the build fails. Vendor 2 needs one switch, a different one for MP4 and FLV.
    // All other combinations go on unchanged.
    const int vendor = media::demuxVendor(m_profile, container);
    if (vendor == 0 && container == media::kContainerMp4) {
        (void)setBool(m_demultiplexer.get(), kElecardMp4OptionA, false);
        (void)setBool(m_demultiplexer.get(), kElecardMp4OptionB, true);
        ComPtr<IModuleConfig> config = m_demultiplexer.as<IModuleConfig>(IID_IModuleConfig);
        return config ? config->CommitChanges(nullptr) : E_NOINTERFACE;
    }
    if (vendor == 2)
        return setBool(m_demultiplexer.get(),
                       container == media::kContainerMp4 ? kKvnMp4CreationOption : kFlvCreationOption, true);
    return S_OK;
}

// Hands over the path of an index, if there is one. A demultiplexer that cannot take it is no
// error, and the graph is built without the index.
HRESULT CMediaTypeChecker::setMpaIndex(int)
{
    if (!m_indexPath.isEmpty()) {
        if (auto config = m_demultiplexer.as<IModuleConfig>(IID_IModuleConfig)) {
            const Variant index(m_indexPath);
            (void)config->SetValue(&kMpaIndexPath, &index);
        }
    }
    return S_OK;
}

// Without an index path nothing is set. With one, the demultiplexer must accept it: unlike in
// setMpaIndex, a missing IModuleConfig or a failed commit fails the build.
HRESULT CMediaTypeChecker::setMpeg2Index(int)
{
    if (m_indexPath.isEmpty())
        return S_OK;
    ComPtr<IModuleConfig> config;
    const HRESULT hr = m_demultiplexer->QueryInterface(IID_IModuleConfig, config.putVoid());
    if (FAILED(hr))
        return hr;
    const Variant index(m_indexPath);
    (void)config->SetValue(&kMpeg2IndexPath, &index);
    return config->CommitChanges(nullptr);
}

// Runs after the connection, when the parser has its output pins. It adds to the counter and does
// not set it.
HRESULT CMediaTypeChecker::countSplitterPins(int)
{
    for (const ComPtr<IPin> &pin : pinsOf(m_demultiplexer.get())) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT)
            ++m_splitterOutputPins;
    }
    return S_OK;
}

// A timeline project has one filter that is source and demultiplexer in one. It joins the graph
// and is configured before it loads the project, unlike the file sources. Both members are set
// only after a successful load.
HRESULT CMediaTypeChecker::BuildTimelineGraph(const QString &path)
{
    HRESULT hr = CreateGraph();
    ComPtr<IBaseFilter> source;
    if (SUCCEEDED(hr))
        hr = media::createFilter(kTimelinePreviewSource, QString(), source.put());
    if (SUCCEEDED(hr))
        hr = m_pGraphBuilder->AddFilter(source.get(), u"TimeLineSource");
    if (FAILED(hr))
        return hr;
    (void)setBool(source.get(), kTimelineSourceSetup, false);
    ComPtr<IFileSourceFilter> load = source.as<IFileSourceFilter>(IID_IFileSourceFilter);
    if (!load)
        return E_POINTER;
    const std::u16string file = wide(path);
    hr = load->Load(file.c_str(), nullptr);
    if (SUCCEEDED(hr)) {
        m_sourceFilter = source;
        m_demultiplexer = source;
    }
    return hr;
}

// Gives each unconnected output a null renderer, so that its stream can flow and FindStreamPin
// finds it among the connected pins. One pin that fails does not stop the others, and the result
// is that of the last pin tried.
HRESULT CMediaTypeChecker::RenderFreePins(IGraphBuilder *graph, IBaseFilter *demultiplexer)
{
    if (!graph || !demultiplexer)
        return E_POINTER;
    // The counter numbers the renderers from Helper Dump0 on; GrabFirstVideoBytes goes on counting
    // from where it ends here.
    m_addedRenderers = 0;
    HRESULT result = S_OK;
    for (const ComPtr<IPin> &pin : pinsOf(demultiplexer)) {
        PIN_DIRECTION direction;
        // Inputs are passed over, and so are outputs that already lead somewhere.
        if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT || isConnected(pin.get()))
            continue;
        ComPtr<IBaseFilter> renderer;
        HRESULT hr = createInstance(CLSID_NullRenderer, IID_IBaseFilter, renderer.putVoid());
        if (FAILED(hr)) {
            result = hr;
            continue;
        }
        const std::u16string name = wide(QStringLiteral("Helper Dump%1").arg(m_addedRenderers));
        (void)graph->AddFilter(renderer.get(), name.c_str());
        ++m_addedRenderers;
        const std::vector<ComPtr<IPin>> rendererPins = pinsOf(renderer.get());
        // A null renderer has a single pin, its input, so the first one is the right one.
        result = rendererPins.empty() ? E_FAIL : graph->Connect(pin.get(), rendererPins.front().get());
    }
    return result;
}

// Finds the pin with the given number, counted from 1, among those that fit kind, direction and
// connection. With the outputs video, audio, audio, number 2 of kind audio is the third pin. An
// empty result with S_OK means that there is none; E_FAIL means that a pin's type could not be
// read.
ComPtr<IPin> CMediaTypeChecker::FindStreamPin(HRESULT *result, IBaseFilter *filter, int number, int kind,
                                              PIN_DIRECTION direction, int connected) const
{
    // Callers that do not need the reason pass null, and the code below can still write hr.
    HRESULT ignored = S_OK;
    HRESULT &hr = result ? *result : ignored;
    hr = S_OK;
    int seen = 0;
    for (const ComPtr<IPin> &pin : pinsOf(filter)) {
        PIN_DIRECTION d;
        if (FAILED(pin->QueryDirection(&d)) || d != direction)
            continue;
        const bool pinConnected = isConnected(pin.get());
        // Only the value 1 asks for connected pins; any other asks for free ones.
        if (pinConnected != (connected == 1))
            continue;
        MediaType mt;
        // A connected pin counts by the type it has agreed on, a free one by the first type it
        // offers.
        const bool known = pinConnected ? connectionType(pin.get(), mt) : firstMediaType(pin.get(), mt);
        if (!known) {
            // A free input often offers no types until it is connected. It is returned whatever
            // its kind and number, as nothing more can be learned about it.
            if (!pinConnected && direction == PINDIR_INPUT)
                return pin;
            // For any other pin an unreadable type ends the search, because the pins behind it
            // could no longer be numbered reliably.
            hr = E_FAIL;
            return {};
        }
        if (kindOf(mt) == kind && ++seen == number)
            return pin;
    }
    return {};
}

// The agreed type of one stream, counted from 0 here while FindStreamPin counts from 1. It fails
// if the stream's pin is not connected, so RenderFreePins has to run first.
HRESULT CMediaTypeChecker::GetPinMediaType(int kind, int index, MediaType &mediaType) const
{
    if (!m_demultiplexer)
        return E_FAIL;
    ComPtr<IBaseFilter> demuxer = m_demultiplexer;
    CLSID classId;
    // The timeline source hides the real demultiplexer inside itself. The streams are looked up
    // there, and without access to it the call fails instead of falling back to the outer filter.
    if (SUCCEEDED(m_demultiplexer->GetClassID(&classId)) && classId == kTimelinePreviewSource) {
        ComPtr<IModuleConfig> config = m_demultiplexer.as<IModuleConfig>(IID_IModuleConfig);
        Variant inner;
        if (!config || FAILED(config->GetValue(&kTimelineInnerDemuxer, &inner)))
            return E_FAIL;
        demuxer = inner.toInterface().as<IBaseFilter>(IID_IBaseFilter);
        if (!demuxer)
            return E_FAIL;
    }
    ComPtr<IPin> pin = FindStreamPin(nullptr, demuxer.get(), index + 1, kind, PINDIR_OUTPUT, 1);
    if (!pin || !connectionType(pin.get(), mediaType))
        return E_FAIL;
    return S_OK;
}

// Fills the stream information once the graph is built. The order matters: count the streams,
// connect free pins, then read names and agreed types, and only then run the graph for
// measurements, which rely on the duration, format tag and media types read before.
HRESULT CMediaTypeChecker::CollectStreamInfo()
{
    m_videoWidth = 0;
    m_videoHeight = 0;
    m_videoFourCC = kFourCCNone;
    m_dataFourCC = kFourCCNone;
    m_audioSampleRate = 0;
    m_audioBitRate = 0;
    m_audioChannels = 0;
    m_variableBitRate = 0;
    // Format tags are 16-bit values, so -1 cannot be mistaken for one and means that no wave
    // format was read.
    m_audioFormatTag = -1;

    IBaseFilter *demux = m_demultiplexer.get();
    // Counted by the offered types, so the pins need not be connected yet. The calls after
    // RenderFreePins look at connected pins.
    m_audioStreamCount = DSUtils::CountFilterPins(demux, predicateOf(IsAudioOutputPin));
    m_videoStreamCount = DSUtils::CountFilterPins(demux, predicateOf(IsVideoOutputPin));
    m_dataStreamCount = DSUtils::CountFilterPins(demux, predicateOf(IsDataOutputPin));
    (void)RenderFreePins(m_pGraphBuilder.get(), demux);
    if (m_fileType == FileType::Mpeg2Program || m_fileType == FileType::Mpeg2Transport)
        CollectProgramNumbers();
    CollectLanguages();
    CollectMediaTypes();
    CollectStreamFormats();
    DetectCobra2CamsFiles(m_mediaPath);
    FindSideFiles(m_mediaPath);
    // Reads the first stream of each kind in the order video, audio, data. A kind without a
    // connected pin keeps the reset values.
    for (int kind = 0; kind < 3; ++kind) {
        if (ComPtr<IPin> pin = FindStreamPin(nullptr, demux, 1, kind, PINDIR_OUTPUT, 1))
            (void)ReadFirstStreamFormat(pin.get());
    }
    if (m_fileType == FileType::MpegAudio) {
        if (auto config = m_demultiplexer.as<IModuleConfig>(IID_IModuleConfig)) {
            // The demultiplexer writes its stream record into this array through the byte
            // reference; one byte of it is the variable bit rate flag.
            std::uint8_t record[96] = {};
            Variant value(platform::ByteRef{sizeof record, record});
            if (SUCCEEDED(config->GetValue(&kMpaStreamRecord, &value)))
                m_variableBitRate = record[13];
        }
    } else if (m_fileType == FileType::Avi &&
               (m_audioFormatTag == WAVE_FORMAT_MPEGLAYER3 || m_audioFormatTag == WAVE_FORMAT_MPEG)) {
        // The AVI splitter does not say whether the bit rate varies, so frames are taken from the
        // stream and compared. The format tag that leads here was set by ReadFirstStreamFormat.
        ScanMpegAudioFrames(m_mediaPath);
    }
    if (m_fileType == FileType::Asf) {
        // A last picture that starts at 599,600,000 with a frame time of 400,000 ends at
        // 600,000,000. The duration is raised to that if it was shorter and is never lowered.
        CalcLastSampleStartTimeForAllStreams(&m_lastSampleTimeAll, &m_lastSampleTimeVideo);
        // Some muxers give the start of the last object as the play duration: the last picture
        // ends a frame after its start. Both come from the file (a header's play duration near the
        // end of the range, pictures seconds apart): the end saturates.
        if (m_lastSampleTimeVideo > 0 && m_videoFrameTime > 0)
            m_duration = std::max(m_duration, platform::addSaturated(m_lastSampleTimeVideo, m_videoFrameTime));
    }
    if (m_fileType == FileType::Avi && m_dataStreamCount > 0 && !m_mediaTypes[2].empty()) {
        // Only the first data stream is looked at, because that is the one GrabStreamData reads.
        // Text without a format block or subtype is the form handled by the AVI text reader.
        const MediaType &data = m_mediaTypes[2].front();
        if (data.majortype == MEDIATYPE_Text && data.formattype == GUID_NULL && data.subtype == GUID::fromFourCC(0u))
            (void)ReadAviTextSubtitles();
    }
    return S_OK;
}

// Copies the agreed type of one pin into the members of its kind and refreshes the duration. It
// returns S_OK even when nothing could be read; the members then keep their values.
HRESULT CMediaTypeChecker::ReadFirstStreamFormat(IPin *pin)
{
    if (m_pGraphBuilder) {
        if (auto seeking = m_pGraphBuilder.as<IMediaSeeking>(IID_IMediaSeeking)) {
            REFERENCE_TIME duration = 0;
            // A failed query keeps the duration read by an earlier call.
            if (SUCCEEDED(seeking->GetDuration(&duration)))
                m_duration = duration;
        }
    }
    MediaType mt;
    // Also the way out for a null pin.
    if (!connectionType(pin, mt))
        return S_OK;
    if (mt.majortype == MEDIATYPE_Audio) {
        m_audioMediaType = mt;
        m_audioSubtype = mt.subtype;
        WAVEFORMATEX wfx;
        // The bit rate is stored in thousands: 16,000 bytes per second give 128. Audio with
        // another format block keeps the reset values for rate and channels.
        if (mt.formattype == FORMAT_WaveFormatEx && readFormat(mt, wfx)) {
            m_audioSampleRate = static_cast<std::int32_t>(wfx.nSamplesPerSec);
            // A header's byte rate is any 32-bit value: its bit rate is counted in 64 bits.
            m_audioBitRate = static_cast<std::int32_t>(std::uint64_t{wfx.nAvgBytesPerSec} * 8 / 1000);
            m_audioChannels = wfx.nChannels;
            m_audioFormatTag = wfx.wFormatTag;
        }
    } else if (mt.majortype == MEDIATYPE_Video) {
        m_videoMediaType = mt;
        m_videoSubtype = mt.subtype;
        BITMAPINFOHEADER bih;
        if (mt.formattype == FORMAT_VideoInfo || mt.formattype == FORMAT_VideoInfo2) {
            if (readBitmapInfoHeader(mt, bih)) {
                m_videoWidth = bih.biWidth;
                // Taken as it stands in the header, where a top-down picture has a negative
                // height.
                m_videoHeight = bih.biHeight;
                m_videoFourCC = bih.biCompression;
                m_videoFrameTime = averageTimePerFrame(mt);
            }
        } else if (mt.formattype == FORMAT_MPEGVideo) {
            // MPEG-1 headers may leave the compression at 0, which is replaced by MPG1. The frame
            // time is not read for this format.
            if (readBitmapInfoHeader(mt, bih)) {
                m_videoWidth = bih.biWidth;
                m_videoHeight = bih.biHeight;
                m_videoFourCC = bih.biCompression == 0 ? kFourCCMpg1 : bih.biCompression;
            }
        } else if (mt.formattype == FORMAT_MPEG2Video) {
            if (readBitmapInfoHeader(mt, bih)) {
                m_videoWidth = bih.biWidth;
                m_videoHeight = bih.biHeight;
                m_videoFrameTime = averageTimePerFrame(mt);
                // The code is derived from the subtype and not from the header's compression
                // field. A subtype that is neither MPEG-2 nor H.264 gives 0, which differs from
                // the "NONE" of a file without video.
                if (mt.subtype == MEDIASUBTYPE_MPEG2_VIDEO)
                    m_videoFourCC = kFourCCMpg2;
                else if (IsH264Subtype(mt.subtype))
                    m_videoFourCC = kFourCCH264;
                else
                    m_videoFourCC = 0;
            }
        }
        // May run the graph and reconnect the video pin to get the first bytes; `mt` is a local
        // copy and does not depend on the connection.
        ReadCodecPrivateData(mt);
    } else if (isDataMajor(mt.majortype)) {
        m_dataSubtype = mt.subtype;
        // Subtypes made from a FourCC carry it in their first field.
        m_dataFourCC = mt.subtype.data1;
        m_dataMediaType = mt;
    }
    // Comes after the branches above because it overrides what they stored: a DV stream is
    // reported by its code alone, with picture size and audio values at 0.
    if (mt.formattype == FORMAT_DvInfo) {
        m_videoWidth = 0;
        m_videoHeight = 0;
        m_audioBitRate = 0;
        m_audioSampleRate = 0;
        m_audioChannels = 0;
        m_videoFourCC = kFourCCDv;
    }
    return S_OK;
}

// Stores one type for each counted stream, so the index in the list is the stream's number within
// its kind. Entries are appended, so the lists are expected to be empty before the call.
void CMediaTypeChecker::CollectMediaTypes()
{
    // In the order of the kind numbers; kindOf and m_mediaTypes use the same one.
    const int counts[3] = {m_videoStreamCount, m_audioStreamCount, m_dataStreamCount};
    for (int kind = 0; kind < 3; ++kind) {
        for (int i = 0; i < counts[kind]; ++i) {
            MediaType mt;
            if (FAILED(GetPinMediaType(kind, i, mt)))
                mt = MediaType();
            m_mediaTypes[kind].push_back(std::move(mt));
        }
    }
}

// Builds the per-stream lists of picture and audio formats. Each list gets its full length with
// zeros first; a stream that cannot be read is passed over, keeps its zeros and does not shift the
// others.
void CMediaTypeChecker::CollectStreamFormats()
{
    IBaseFilter *demux = m_demultiplexer.get();
    m_videoFormats.assign(static_cast<std::size_t>(DSUtils::CountFilterPins(demux, predicateOf(IsVideoOutputPin))),
                          tagMEDIAFILEINFO_VIDEOFORMAT{0, 0, 0.0});
    for (std::size_t i = 0; i < m_videoFormats.size(); ++i) {
        ComPtr<IPin> pin = FindStreamPin(nullptr, demux, static_cast<int>(i) + 1, kStreamVideo, PINDIR_OUTPUT, 1);
        MediaType mt;
        if (!pin || !connectionType(pin.get(), mt))
            continue;
        if (mt.formattype != FORMAT_VideoInfo && mt.formattype != FORMAT_MPEGVideo &&
            mt.formattype != FORMAT_VideoInfo2 && mt.formattype != FORMAT_MPEG2Video)
            continue;
        BITMAPINFOHEADER bih;
        if (!readBitmapInfoHeader(mt, bih))
            continue;
        m_videoFormats[i].nWidth = bih.biWidth;
        m_videoFormats[i].nHeight = bih.biHeight;
        const std::int64_t frameTime = averageTimePerFrame(mt);
        // A frame time of 400,000 units gives 25 pictures per second. A header without a frame
        // time leaves the rate at 0 and avoids a division by zero.
        if (frameTime != 0)
            m_videoFormats[i].dFrameRate = 10'000'000.0 / static_cast<double>(frameTime);
    }
    m_audioFormats.assign(static_cast<std::size_t>(DSUtils::CountFilterPins(demux, predicateOf(IsAudioOutputPin))),
                          tagMEDIAFILEINFO_AUDIOFORMAT{0, 0});
    for (std::size_t i = 0; i < m_audioFormats.size(); ++i) {
        ComPtr<IPin> pin = FindStreamPin(nullptr, demux, static_cast<int>(i) + 1, kStreamAudio, PINDIR_OUTPUT, 1);
        MediaType mt;
        if (!pin || !connectionType(pin.get(), mt))
            continue;
        // Vorbis streams describe themselves in their own structure, so they are read separately.
        // Other audio formats keep the zeros.
        if (mt.formattype == FORMAT_WaveFormatEx) {
            WAVEFORMATEX wfx;
            if (readFormat(mt, wfx)) {
                m_audioFormats[i].nChannels = wfx.nChannels;
                m_audioFormats[i].nSampleRate = static_cast<std::int32_t>(wfx.nSamplesPerSec);
            }
        } else if (mt.formattype == FORMAT_VorbisFormat2) {
            VORBISFORMAT2 vorbis;
            if (readFormat(mt, vorbis)) {
                m_audioFormats[i].nChannels = static_cast<std::int32_t>(vorbis.Channels);
                m_audioFormats[i].nSampleRate = static_cast<std::int32_t>(vorbis.SamplesPerSec);
            }
        }
    }
}

namespace {

// The names of the kind's output pins of the demultiplexer, in pin order.
QStringList pinNamesOf(IBaseFilter *demux, bool (*test)(IPin *))
{
    QStringList names;
    std::vector<ComPtr<IPin>> pins;
    (void)CollectFilterPins(demux, test, pins);
    for (const ComPtr<IPin> &pin : pins) {
        PIN_INFO info;
        if (SUCCEEDED(pin->QueryPinInfo(&info))) {
            // QueryPinInfo adds a reference to the filter in the structure. Only the name is
            // needed, so the reference is given back at once; otherwise the filter would never be
            // freed.
            if (info.pFilter)
                info.pFilter->Release();
            names.append(nameText(info.achName));
        } else {
            // An empty name stands in for the pin, so the list stays in step with the pins.
            names.append(QString());
        }
    }
    return names;
}

// Indexed by the kind number, so the order video, audio, data must stay that of the counts in
// CollectMediaTypes.
bool (*const kKindTests[3])(IPin *) = {IsVideoOutputPin, IsAudioOutputPin, IsDataOutputPin};

} // namespace

// One number for each pin of a kind, in pin order; a pin whose name has no program gets -1.
void CMediaTypeChecker::CollectProgramNumbers()
{
    for (int kind = 0; kind < 3; ++kind) {
        m_programNumbers[kind].clear();
        for (const QString &name : pinNamesOf(m_demultiplexer.get(), kKindTests[kind]))
            m_programNumbers[kind].push_back(ProgramNumberFromPinName(name));
    }
}

void CMediaTypeChecker::CollectLanguages()
{
    // The other file types keep their language lists as they are, as their pin names are not
    // searched for a language.
    if (m_fileType != FileType::Mpeg2Program && m_fileType != FileType::Mpeg2Transport &&
        m_fileType != FileType::Matroska)
        return;
    for (int kind = 0; kind < 3; ++kind) {
        m_languages[kind].clear();
        for (const QString &name : pinNamesOf(m_demultiplexer.get(), kKindTests[kind])) {
            QString language;
            LanguageFromPinName(language, name);
            // Appended even when empty, so each language has the index of its stream.
            m_languages[kind].append(language);
        }
    }
}

// Replaces the project's path by that of the media file behind it. False only means that the
// source cannot be asked; without an answer `path` is unchanged and the result is still true.
// Callers check first that m_demultiplexer exists.
bool CMediaTypeChecker::ResolveTimelineMediaPath(QString &path)
{
    ComPtr<IModuleConfig> config = m_demultiplexer.as<IModuleConfig>(IID_IModuleConfig);
    if (!config)
        return false;
    Variant answer;
    if (SUCCEEDED(config->GetValue(&kTimelineMediaPath, &answer)) && !answer.toText().isEmpty()) {
        path = answer.toText();
        m_underlyingMediaPath = path;
    }
    return true;
}

// Collects subtitle files whose name contains the media file's title, then the GPS text file if
// there is one. For a timeline project the search goes by the media file behind it, and nothing is
// collected if that cannot be asked for.
void CMediaTypeChecker::FindSideFiles(const QString &mediaPath)
{
    QString path = mediaPath;
    if (m_fileType == FileType::TimelineProject && m_demultiplexer) {
        CLSID classId;
        if (SUCCEEDED(m_demultiplexer->GetClassID(&classId)) && classId == kTimelinePreviewSource &&
            !ResolveTimelineMediaPath(path))
            return;
    }
    QString folder = GetFolderPart(path);
    // A bare file name has no folder part, so the current folder is searched.
    if (folder.isEmpty())
        folder = QStringLiteral("./");
    // The dot ends the title: "clip." is found in "clip.srt" and "clip.eng.srt" but not in
    // "clip2.srt".
    const QString title = GetFileNamePart(path, true) + u'.';
    QStringList listed;
    FindFilesRecursive(folder, QStringLiteral("*.srt;*.ass"), listed, false);
    // The folder lists in no fixed order; callers rely on the side files' order.
    std::sort(listed.begin(), listed.end());
    listed.removeDuplicates();
    for (const QString &candidate : listed) {
        // Only the file name counts: a folder named like the title must not match everything in it.
        if (GetFileNamePart(candidate, false).contains(title))
            m_sideFiles.append(candidate);
    }
    // Added last, so it follows the subtitles whatever its name. It is listed only if its content
    // passes as GPS text, not merely because it exists.
    const QString gps = GetTextSideFilePath(path);
    if (IsNmeaGpsTextFile(gps))
        m_sideFiles.append(gps);
}

// Looks for the recording of the other camera beside this one, using the same path as
// FindSideFiles. If the timeline source cannot be asked, m_secondCameraPath stays untouched;
// otherwise it ends up either set or empty.
void CMediaTypeChecker::DetectCobra2CamsFiles(const QString &mediaPath)
{
    g_Logger.WriteText(u"CMediaTypeChecker::DetectCobra2CamsFiles\n");
    QString path = mediaPath;
    if (m_fileType == FileType::TimelineProject && m_demultiplexer) {
        CLSID classId;
        if (SUCCEEDED(m_demultiplexer->GetClassID(&classId)) && classId == kTimelinePreviewSource &&
            !ResolveTimelineMediaPath(path))
            return;
    }
    QString other;
    GetOtherCameraFileName(path, other);
    // An equal path means that the name has no camera marker; without this test the file would be
    // found as its own second camera. A different name counts only if that file can be opened.
    if (other != path && CanOpenFileForReading(other)) {
        m_secondCameraPath = other;
        return;
    }
    m_secondCameraPath.clear();
    g_Logger.WriteText(u"CMediaTypeChecker::DetectCobra2CamsFiles secondfile is EMPTY\n");
}
