/*
 * Finds out what type of media file a path holds, going from cheap checks to costly ones.
 * DetectFileType asks the derived class for the signature and then the extension, and only when
 * both leave the type unknown does it build a graph and try one container after another, stopping
 * at the first that succeeds. checkType is the building block of such a trial: it loads the file
 * into a source filter and sees whether a given parser will connect to it.
 */
#include "CMediaFileParser.h"

#include "CDSGraph.h"
#include "ProbeIds.h"

#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"

#include "platform/graph/FilterRegistry.h"

namespace {

using namespace platform::graph;

void logLine(const QString &text)
{
    g_Logger.WriteText(text).WriteText(u"\r\n");
}

} // namespace

HRESULT CMediaFileParser::DetectFileType(const QString &path, MediaFileType *fileType)
{
    logLine(QStringLiteral("CMediaFileParser::DetectFileType"));
    if (!fileType)
        return E_POINTER;
    if (!CanOpenFileForReading(path) || GetFileSize64(path) == 0)
        return E_FAIL;
    // The caller's value is read here, so it must be set beforehand: anything but Unknown ends the
    // detection without a look at the content.
    if (*fileType != media::FileType::Unknown)
        return S_OK;
    *fileType = SignatureCheckType(path);
    if (*fileType != media::FileType::Unknown)
        return S_OK;
    *fileType = DetectTypeByExtension(path);
    if (*fileType != media::FileType::Unknown)
        return S_OK;

    DSUtils::CDSGraph graph;
    HRESULT hr = graph.Init();
    if (FAILED(hr)) {
        *fileType = media::FileType::Unknown;
        return hr;
    }
    logLine(QStringLiteral("check for avi"));
    hr = TryAvi(graph, path, fileType);
    if (SUCCEEDED(hr))
        return S_OK;
    logLine(QStringLiteral("check for wav"));
    // checkType knows nothing of file types, so this trial sets the type itself, unlike the Try
    // methods, which are given fileType.
    hr = checkType(graph, path, CLSID_AsyncReader, MEDIASUBTYPE_WAVE, media::kWAVEParser);
    if (SUCCEEDED(hr)) {
        *fileType = media::FileType::Wav;
        return S_OK;
    }
    logLine(QStringLiteral("check for mkv"));
    hr = TryMkv(graph, path, fileType);
    if (SUCCEEDED(hr))
        return S_OK;
    logLine(QStringLiteral("check for MPEG"));
    hr = TryMpeg(graph, path, fileType);
    if (SUCCEEDED(hr))
        return S_OK;
    logLine(QStringLiteral("check for asf"));
    hr = TryAsf(graph, path, fileType);
    if (SUCCEEDED(hr))
        return S_OK;
    logLine(QStringLiteral("check for mpa"));
    return TryMpegAudio(graph, path, fileType);
}

HRESULT CMediaFileParser::checkType(DSUtils::CDSGraph &graph, const QString &path, const CLSID &sourceClsid,
                                    const GUID &subtype, const CLSID &destinationClsid)
{
    logLine(QStringLiteral("CMediaFileParser::checkType srcFltrGUID") + GuidToString(sourceClsid) +
            QStringLiteral(" mediasubtype= ") + GuidToString(subtype));
    DSUtils::CDSFilter source;
    HRESULT hr = createInstance(sourceClsid, IID_IBaseFilter, source.putVoid());
    if (FAILED(hr))
        return hr;
    {
        platform::ComPtr<IFileSourceFilter> load = source.as<IFileSourceFilter>(IID_IFileSourceFilter);
        if (!load)
            return E_NOINTERFACE;
        // The source is told which subtype to announce, so the parser is offered exactly the
        // format on trial.
        const MediaType streamType(MEDIATYPE_Stream, subtype);
        hr = load->Load(reinterpret_cast<const char16_t *>(path.utf16()), &streamType);
        if (FAILED(hr))
            return hr;
    }
    hr = graph.AddFilter(source, QStringLiteral("Source Filter"));
    if (FAILED(hr))
        return hr;
    DSUtils::CDSFilter destination(destinationClsid, &hr);
    if (FAILED(hr))
        return hr;
    hr = graph.AddFilter(destination, QStringLiteral("DST Filter"));
    if (FAILED(hr))
        return hr;
    // The connection is the test itself. On success both filters stay in the graph, connected; on
    // failure they are cleared away, because the next trial uses the same graph.
    hr = graph.ConnectFilters(source, destination, true);
    if (SUCCEEDED(hr))
        return S_OK;
    (void)graph.RemoveUnconnectedFilters();
    destination.RemoveFromGraph();
    return hr;
}
