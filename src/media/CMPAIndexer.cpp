#include "CMPAIndexer.h"

#include "IndexFiles.h"

#include "mediaindex/IndexFolder.h"
#include "mediaindex/MediaIndex.h"
#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"

#include <QFile>

#include <chrono>

using platform::ComPtr;
using platform::Variant;

namespace {

constexpr int kPollMs = 10;
// Detaches tried, each within the engine's own wait bound, before the run gives up.
constexpr int kDetachTries = 12;

// The index can be read and still describes the media file: the same size, last-write time and
// hash of its first and last megabyte as the index records.
bool indexMatches(const QString &indexPath, const QString &mediaPath)
{
    mediaindex::MediaIndexFile index;
    return SUCCEEDED(mediaindex::read(indexPath, index)) && mediaindex::matches(index, mediaPath);
}

void log(const char16_t *line)
{
    g_Logger.Write(line);
}

} // namespace

CMPAIndexer::CMPAIndexer() = default;

CMPAIndexer::~CMPAIndexer()
{
    m_bAbort = true;
    if (m_worker.joinable())
        m_worker.join(); // the run notices the abort within one poll
}

QString CMPAIndexer::GetIndexFileName(const QString &mediaPath)
{
    const QString folder = mediaindex::GetIndexFolder();
    const QString name = QStringLiteral("%1%2_%3.mpaidx")
                             .arg(folder.isEmpty() ? QString() : folder + QLatin1Char('/'),
                                  GetFileNamePart(mediaPath, true), QString::number(GetFileSize64(mediaPath)));
    return name.size() < media::kMaxIndexPath ? name : QString();
}

QString CMPAIndexer::GetTempIndexFileName(const QString &mediaPath)
{
    const QString name = GetIndexFileName(mediaPath);
    return name.isEmpty() ? QString() : name + QStringLiteral(".tmp");
}

bool CMPAIndexer::IsIndexed(const QString &mediaPath)
{
    const QString index = GetIndexFileName(mediaPath);
    return !index.isEmpty() && CanOpenFileForReading(index) && indexMatches(index, mediaPath);
}

bool CMPAIndexer::StartIndexing(const QString &mediaPath, IIndexProgress *progress)
{
    if (m_worker.joinable()) {
        if (!m_bDone.load())
            return false;
        m_worker.join();
    }
    m_bCancelled = false;
    m_bDone = false;
    m_bStopped = false;
    m_bFailed = false;
    m_hrResult = S_OK;
    m_strMediaPath = mediaPath;
    m_pProgress = progress;
    try {
        m_worker = std::thread([this] { IndexFile(); });
    } catch (const std::system_error &) {
        m_bDone = true;
        return false;
    }
    return true;
}

HRESULT CMPAIndexer::Finish(HRESULT result)
{
    m_hrResult = result;
    m_bDone = true;
    return result;
}

HRESULT CMPAIndexer::IndexFile()
{
    const QString indexName = GetIndexFileName(m_strMediaPath);
    const QString tempName = GetTempIndexFileName(m_strMediaPath);
    if (indexName.isEmpty()) {
        log(u"CMPAIndexer::IndexFile index file name too long\r\n");
        return Finish(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    }

    ComPtr<IEditEngineControl> engine;
    HRESULT hr = media::CreateEditEngine(&engine);
    if (FAILED(hr)) {
        log(u"CreateCOMInstance CLSID_EditEngineControl failed\r\n");
        return Finish(hr);
    }
    const ComPtr<IModuleConfig> config = engine.as<IModuleConfig>(IID_IModuleConfig);
    if (!config) {
        log(u"pIEditEngineControl->QueryInterface failed\r\n");
        return Finish(E_FAIL);
    }

    log(u"CMPAIndexer::IndexFile setting params begin\r\n");
    const Variant language(GetApplicationLanguageFilePath()), source(m_strMediaPath), output(tempName);
    (void)config->SetValue(&editengine::Param::LanguageFile, &language);
    (void)config->SetValue(&editengine::Param::Source, &source);
    (void)config->SetValue(&editengine::Param::IndexOutput, &output);
    (void)engine->SetCallback(this);
    if (m_pProgress)
        m_pProgress->SetEditEngineControl(engine.get());
    m_bDone = false;
    log(u"CMPAIndexer::IndexFile setting params end\r\n");

    const Variant start(true);
    hr = config->SetValue(&editengine::Param::StartIndexing, &start);
    log(u"CMPAIndexer::IndexFile indexing started\r\n");

    // An engine that refused to start, or reported an error, never sends a stop worth waiting for.
    HRESULT result = FAILED(hr) ? hr : S_OK;
    while (SUCCEEDED(hr)) {
        if (m_pProgress) {
            Variant percent;
            if (SUCCEEDED(config->GetValue(&editengine::Param::IndexProgress, &percent)))
                m_pProgress->SetPercent(static_cast<int>(percent.toDouble()));
            if (m_pProgress->IsStopped())
                m_bCancelled = true;
        }
        if (m_bAbort.load())
            m_bCancelled = true;
        if (m_bCancelled.load()) {
            result = E_ABORT;
            break;
        }
        if (m_bFailed.load()) {
            result = E_FAIL;
            break;
        }
        if (m_bStopped.load())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }

    // The stop returns once the engine's task has closed its file, or fails when it did not in time.
    const Variant stop(false);
    const HRESULT stopped = config->SetValue(&editengine::Param::StartIndexing, &stop);
    if (FAILED(stopped)) {
        log(u"CMPAIndexer::IndexFile the engine did not stop in time\r\n");
        if (SUCCEEDED(result))
            result = stopped;
    }
    // No callback may reach this object once it is gone: a detach that timed out while a callback
    // still runs is repeated until none runs or can start, within a bound.
    HRESULT detached = S_OK;
    for (int tries = 0; tries < kDetachTries; ++tries) {
        detached = engine->SetCallback(nullptr);
        if (detached != HRESULT_FROM_WIN32(ERROR_TIMEOUT))
            break;
        log(u"CMPAIndexer::IndexFile waiting for an engine callback to return\r\n");
    }
    if (FAILED(detached)) {
        log(u"CMPAIndexer::IndexFile an engine callback did not return\r\n");
        if (SUCCEEDED(result))
            result = detached;
    }
    // The engine reports an error before it stops, so a stop seen between the loop's two checks is
    // read for the error again. Only a closed file of a finished run is published; a cancelled or
    // failed run leaves its temporary file as it is.
    if (SUCCEEDED(result) && m_bFailed.load())
        result = E_FAIL;
    if (SUCCEEDED(result) && m_bStopped.load())
        result = PublishIndex(tempName, indexName);
    return Finish(result);
}

HRESULT CMPAIndexer::PublishIndex(const QString &tempName, const QString &indexName)
{
    // The engine's file is put in place as it wrote it; one that does not describe the media as it
    // is now (changed while it was indexed) is not published.
    if (!indexMatches(tempName, m_strMediaPath)) {
        log(u"CMPAIndexer::IndexFile the temporary index does not describe the media\r\n");
        return E_FAIL;
    }
    // An index of other content under the same name is outdated and gives way; a current one stays.
    if (QFile::exists(indexName) && !indexMatches(indexName, m_strMediaPath))
        QFile::remove(indexName);
    if (!QFile::rename(tempName, indexName)) {
        log(u"CMPAIndexer::IndexFile rename of the temporary index failed\r\n");
        return QFile::exists(indexName) ? HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) : E_FAIL;
    }
    return S_OK;
}

HRESULT CMPAIndexer::QueryInterface(const IID &iid, void **object)
{
    return platform::queryInterfaceTable(this, iid, object, {{IID_IEditEngineControlCB, this}});
}

HRESULT CMPAIndexer::OnStopped()
{
    m_bStopped = true;
    return S_OK;
}

HRESULT CMPAIndexer::OnError(std::int32_t, const char16_t *)
{
    m_bFailed = true;
    return S_OK;
}
