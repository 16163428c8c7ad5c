/*
 * Keeps one table of filter descriptions and drives both creation and registration from it.
 * createFilter() looks a class id up in the table, and make() turns the row found into a new
 * object, which is then queried for the interface asked. registerRows() copies rows into
 * registrations whose callbacks lead back to createFilter(), so filters made through the registry
 * and filters made directly take the same path. The table never changes once built, so lookups
 * need no lock.
 */
#include "FiltersModule.h"

#include "AsyncFileSource.h"
#include "AudioRenderer.h"
#include "DecoderFilter.h"
#include "DemuxFilter.h"
#include "DvSplitter.h"
#include "FilterIds.h"
#include "SampleGrabber.h"
#include "SubtitleOverlay.h"
#include "TimelinePreviewSource.h"
#include "VideoRenderer.h"

#include "platform/graph/FilterRegistry.h"

#include <QStringList>

#include <mutex>

namespace filters {

namespace {

using namespace platform::graph;

// Selects the constructor call in make(). Several rows may share a value, as the three video
// renderer rows do; a new value needs its own case there.
enum class Maker {
    AsyncSource,
    Demux,
    AsfReader,
    DvSplitter,
    TimelineSource,
    Grabber,
    Null,
    Decoder,
    Overlay,
    VideoRenderer,
    AudioRenderer
};

// Rows are filled by position, so the order of the fields matters. Trailing fields left out take
// their defaults; a row that sets `decoder` must therefore spell out `system` as well.
struct FilterRow
{
    // Points at the constant in place of copying it, and serves as the lookup key, so it has to be
    // unique in the table.
    const CLSID *clsid;
    // Latin-1 text. Names may repeat, as two of the decoder rows show, so a name doesn't identify
    // a row.
    const char *name;
    Maker maker;
    // Read only for Maker::Demux and Maker::AsfReader; the other rows carry Avi as a filler.
    ContainerKind kind;
    // Rows without input types have MERIT_DO_NOT_USE, except the "File Source (Async.)" row with
    // MERIT_UNLIKELY.
    std::uint32_t merit;
    // Input types intelligent connect offers the filter (major type, subtypes); none: created by
    // class id only.
    const GUID *inputMajor;
    // Each entry is paired with inputMajor on registration, so a row that lists subtypes must also
    // set the major type.
    std::vector<const GUID *> inputSubtypes;
    // Separated by spaces; an empty string gives no extensions. It must not be null.
    const char *extensions; // sources: the extensions opened through RenderFile
    // One of the system's own filters, created in-process; the others live in component modules.
    bool system = false;
    // Read only for Maker::Decoder, where it is handed to DecoderFilter.
    DecoderRange decoder = DecoderRange::AnyVideo;
    // Listed among the video decoder objects (by friendly name) instead of the filters.
    bool videoDecoderObject = false;
};

// Builds the table on the first call and returns the same one from then on. Pointers to its rows
// stay valid because nothing adds or removes rows later.
const std::vector<FilterRow> &rows()
{
    // Initialization of a local static is thread-safe, so threads that arrive together on the
    // first call wait for one finished table.
    static const std::vector<FilterRow> table = {
        {&CLSID_AsyncReader,
         "File Source (Async.)",
         Maker::AsyncSource,
         ContainerKind::Avi,
         MERIT_UNLIKELY,
         nullptr,
         {},
         "*",
         true},
        {&CLSID_KvnAsyncFileSource,
         "AsyncReader",
         Maker::AsyncSource,
         ContainerKind::Avi,
         MERIT_DO_NOT_USE,
         nullptr,
         {},
         ""},
        {&CLSID_AviSplitter,
         "AVI Splitter",
         Maker::Demux,
         ContainerKind::Avi,
         MERIT_NORMAL,
         &MEDIATYPE_Stream,
         {&MEDIASUBTYPE_Avi},
         "",
         true},
        {&CLSID_KvnAviSplitter, "AVI Demuxer", Maker::Demux, ContainerKind::Avi, MERIT_DO_NOT_USE, nullptr, {}, ""},
        {&CLSID_DVSplitter,
         "DV Splitter",
         Maker::DvSplitter,
         ContainerKind::Avi,
         MERIT_NORMAL,
         &MEDIATYPE_Interleaved,
         {&MEDIASUBTYPE_dvsd},
         "",
         true},
        {&CLSID_WAVEParser,
         "Wave Parser",
         Maker::Demux,
         ContainerKind::Wave,
         MERIT_NORMAL,
         &MEDIATYPE_Stream,
         {&MEDIASUBTYPE_WAVE},
         "",
         true},
        {&CLSID_MPEG1Splitter,
         "MPEG-I Stream Splitter",
         Maker::Demux,
         ContainerKind::Mpeg1Stream,
         MERIT_NORMAL,
         &MEDIATYPE_Stream,
         {&MEDIASUBTYPE_MPEG1System, &MEDIASUBTYPE_MPEG1Video, &MEDIASUBTYPE_MPEG1Audio},
         "",
         true},
        {&CLSID_ElecardMpeg2Demuxer,
         "MPEG2 Demuxer",
         Maker::Demux,
         ContainerKind::Mpeg2,
         MERIT_DO_NOT_USE,
         nullptr,
         {},
         ""},
        {&CLSID_KvnMkvSplitter,
         "KVN MKV Splitter",
         Maker::Demux,
         ContainerKind::Matroska,
         MERIT_DO_NOT_USE,
         nullptr,
         {},
         ""},
        {&CLSID_KvnMp4Demuxer,
         "Korvane MP4 Demultiplexer",
         Maker::Demux,
         ContainerKind::Mp4,
         MERIT_DO_NOT_USE,
         nullptr,
         {},
         ""},
        {&CLSID_ElecardMp4Demuxer,
         "Elecard MP4 Demultiplexer",
         Maker::Demux,
         ContainerKind::Mp4,
         MERIT_DO_NOT_USE,
         nullptr,
         {},
         ""},
        {&CLSID_KvnFlvDemuxer,
         "Korvane FLV Demultiplexer",
         Maker::Demux,
         ContainerKind::Flv,
         MERIT_DO_NOT_USE,
         nullptr,
         {},
         ""},
        {&CLSID_KvnMpaDemuxer,
         "KVN MPA Demuxer",
         Maker::Demux,
         ContainerKind::MpegAudio,
         MERIT_DO_NOT_USE,
         nullptr,
         {},
         ""},
        {&CLSID_WMAsfReader,
         "WM ASF Reader",
         Maker::AsfReader,
         ContainerKind::Asf,
         MERIT_DO_NOT_USE,
         nullptr,
         {},
         "asf wmv wma wm",
         true},
        {&CLSID_TimelinePreviewSource,
         "TimeLineSource",
         Maker::TimelineSource,
         ContainerKind::Avi,
         MERIT_DO_NOT_USE,
         nullptr,
         {},
         ""},
        {&CLSID_SampleGrabber,
         "SampleGrabber",
         Maker::Grabber,
         ContainerKind::Avi,
         MERIT_DO_NOT_USE,
         nullptr,
         {},
         "",
         true},
        {&CLSID_NullRenderer,
         "Null Renderer",
         Maker::Null,
         ContainerKind::Avi,
         MERIT_DO_NOT_USE,
         nullptr,
         {},
         "",
         true},
        // Decoders the player adds by class id or by name.
        {&CLSID_ElecardMpeg2Decoder, "MPEG2 Decoder", Maker::Decoder, ContainerKind::Avi, MERIT_DO_NOT_USE, nullptr,
         {}, "", false, DecoderRange::Mpeg2},
        {&CLSID_ElecardAvcDecoderSd, "Elecard AVC Decoder", Maker::Decoder, ContainerKind::Avi, MERIT_DO_NOT_USE,
         nullptr, {}, "", false, DecoderRange::Avc},
        {&CLSID_ElecardAvcDecoderHd, "Elecard AVC Decoder", Maker::Decoder, ContainerKind::Avi, MERIT_DO_NOT_USE,
         nullptr, {}, "", false, DecoderRange::Avc},
        {&CLSID_FfdshowVideoDecoder, "ffdshow Video Decoder", Maker::Decoder, ContainerKind::Avi, MERIT_DO_NOT_USE,
         nullptr, {}, "", false, DecoderRange::AnyVideo},
        {&CLSID_KvnVp8Decoder, "Korvane VP8 Decoder", Maker::Decoder, ContainerKind::Avi, MERIT_DO_NOT_USE, nullptr,
         {}, "", false, DecoderRange::Vp8},
        {&CLSID_KvnVorbisDecoder, "Korvane Vorbis Decoder", Maker::Decoder, ContainerKind::Avi, MERIT_DO_NOT_USE,
         nullptr, {}, "", false, DecoderRange::Vorbis},
        {&CLSID_MsDtvDvdVideoDecoder, "Microsoft DTV-DVD Video Decoder", Maker::Decoder, ContainerKind::Avi,
         MERIT_DO_NOT_USE, nullptr, {}, "", true, DecoderRange::AvcMpeg2},
        {&CLSID_WmvDecoderDmo, "WMVideo Decoder DMO", Maker::Decoder, ContainerKind::Avi, MERIT_DO_NOT_USE, nullptr,
         {}, "", true, DecoderRange::WindowsMediaVideo, true},
        {&CLSID_Mpeg4sDecoderDmo, "Mpeg4s Decoder DMO", Maker::Decoder, ContainerKind::Avi, MERIT_DO_NOT_USE,
         nullptr, {}, "", true, DecoderRange::Mpeg4Part2, true},
        {&CLSID_Mpeg43DecoderDmo, "Mpeg43 Decoder DMO", Maker::Decoder, ContainerKind::Avi, MERIT_DO_NOT_USE,
         nullptr, {}, "", true, DecoderRange::MsMpeg4v3, true},
        // Decoders intelligent connect finds for every other compressed stream.
        {&CLSID_ClipwrightVideoDecoder, "Clipwright Video Decoder", Maker::Decoder, ContainerKind::Avi, MERIT_NORMAL,
         &MEDIATYPE_Video, {&GUID_NULL}, "", true, DecoderRange::AnyVideo},
        {&CLSID_ClipwrightAudioDecoder, "Clipwright Audio Decoder", Maker::Decoder, ContainerKind::Avi, MERIT_NORMAL,
         &MEDIATYPE_Audio, {&GUID_NULL}, "", true, DecoderRange::AnyAudio},
        {&CLSID_KvnSubtitleOverlay, "Subtitle overlay", Maker::Overlay, ContainerKind::Avi, MERIT_DO_NOT_USE, nullptr,
         {}, ""},
        // Renderers.
        {&CLSID_VideoMixingRenderer, "Video Renderer", Maker::VideoRenderer, ContainerKind::Avi, MERIT_NORMAL,
         &MEDIATYPE_Video, {&MEDIASUBTYPE_RGB32}, "", true},
        {&CLSID_VideoMixingRenderer9, "Video Mixing Renderer 9", Maker::VideoRenderer, ContainerKind::Avi,
         MERIT_DO_NOT_USE, nullptr, {}, "", true},
        {&CLSID_EnhancedVideoRenderer, "Enhanced Video Renderer", Maker::VideoRenderer, ContainerKind::Avi,
         MERIT_DO_NOT_USE, nullptr, {}, "", true},
        {&CLSID_DSoundRender, "Default DirectSound Device", Maker::AudioRenderer, ContainerKind::Avi, MERIT_PREFERRED,
         &MEDIATYPE_Audio, {&MEDIASUBTYPE_PCM}, "", true},
    };
    return table;
}

// Finds the row by a linear search and returns null for an unknown class id. The row belongs to
// the table, so callers must not delete it.
const FilterRow *rowFor(const CLSID &clsid)
{
    for (const FilterRow &row : rows()) {
        // Compares the id values, not the addresses, so a caller's own copy of a class id matches
        // too.
        if (*row.clsid == clsid)
            return &row;
    }
    return nullptr;
}

// Returns a new object whose first reference belongs to the caller. Classes that serve several
// rows are given the row's class id; the others, such as DvSplitter, are built without it.
IBaseFilter *make(const FilterRow &row)
{
    switch (row.maker) {
    case Maker::AsyncSource:
        return new AsyncFileSource(*row.clsid);
    case Maker::Demux:
        return new DemuxFilter(*row.clsid, row.kind, false);
    case Maker::AsfReader:
        // Uses the same class as the Demux case; apart from the row's own data, only the last
        // argument differs.
        return new DemuxFilter(*row.clsid, row.kind, true);
    case Maker::DvSplitter:
        return new DvSplitter();
    case Maker::TimelineSource:
        // The source receives this module's factory as a function pointer. Filters it creates that
        // way come straight from the table, whether or not they have been registered.
        return new TimelinePreviewSource(&createFilter);
    case Maker::Grabber:
        return new SampleGrabber();
    case Maker::Null:
        return new NullRenderer();
    case Maker::Decoder:
        return new DecoderFilter(*row.clsid, row.decoder);
    case Maker::Overlay:
        return new SubtitleOverlay();
    case Maker::VideoRenderer:
        return new VideoRenderer(*row.clsid);
    case Maker::AudioRenderer:
        return new AudioRenderer();
    }
    // Reached only for a Maker value without a case above; createFilter() then answers
    // E_OUTOFMEMORY.
    return nullptr;
}

} // namespace

HRESULT createFilter(const CLSID &clsid, const IID &iid, void **object)
{
    // Checked before anything is written. From here on the output is null unless the interface
    // query fills it, so an unknown class id leaves no stale pointer behind.
    if (!object)
        return E_POINTER;
    *object = nullptr;
    const FilterRow *row = rowFor(clsid);
    if (!row)
        return CLASS_E_CLASSNOTAVAILABLE;
    IBaseFilter *filter = make(*row);
    if (!filter)
        return E_OUTOFMEMORY;
    // The new object's first reference is released once the asked interface holds its own.
    const HRESULT hr = filter->QueryInterface(iid, object);
    // Runs on failure as well: if the interface is not supported, this drops the only reference
    // and the filter goes away, while the caller gets the query's error code.
    filter->Release();
    return hr;
}

// Returns the ids in table order, system filters and others alike, without creating any filter.
std::vector<CLSID> filterClasses()
{
    std::vector<CLSID> ids;
    for (const FilterRow &row : rows())
        ids.push_back(*row.clsid);
    return ids;
}

namespace {

// Builds one registration per chosen row. Creating the filter itself is put off until the
// registration's callback is called.
void registerRows(bool systemOnly)
{
    for (const FilterRow &row : rows()) {
        // The system rows include the renderers and the Clipwright decoders besides the sources
        // and splitters, so these are registered in both modes.
        if (systemOnly && !row.system)
            continue;
        FilterRegistration r;
        r.clsid = *row.clsid;
        r.name = QString::fromLatin1(row.name);
        r.merit = row.merit;
        if (row.videoDecoderObject)
            r.categories = {DMOCATEGORY_VIDEO_DECODER};
        // The MPEG-1 splitter row, for example, yields three pairs, all with MEDIATYPE_Stream. An
        // empty list skips the loop, which keeps the null inputMajor of such rows from being
        // dereferenced.
        for (const GUID *subtype : row.inputSubtypes)
            r.inputTypes.emplace_back(*row.inputMajor, *subtype);
        // "asf wmv wma wm" becomes four entries and "*" one. Skipping empty parts matters for "",
        // which would otherwise yield one empty extension.
        r.sourceExtensions = QString::fromLatin1(row.extensions).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The callback outlives this pass of the loop, so it captures the id by value and looks
        // the row up again on each call.
        const CLSID clsid = *row.clsid;
        r.create = [clsid](IBaseFilter **out) {
            // The cast relies on the interface id: asking for IID_IBaseFilter means the pointer
            // stored is an IBaseFilter. The caller owns the reference it gets.
            return createFilter(clsid, IID_IBaseFilter, reinterpret_cast<void **>(out));
        };
        FilterRegistry::instance().add(std::move(r));
    }
}

} // namespace

void registerFilters()
{
    // Simultaneous callers wait until the first has finished, so the rows are registered when any
    // of them returns. If registration throws, the flag stays unset and a later call tries again.
    static std::once_flag once;
    std::call_once(once, [] { registerRows(false); });
}

void registerSystemFilters()
{
    // Separate from the flag in registerFilters(), so a run of one function does not hold back the
    // other.
    static std::once_flag once;
    std::call_once(once, [] { registerRows(true); });
}

} // namespace filters
