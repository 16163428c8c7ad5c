#pragma once

#include "IIndexProgress.h"

#include "contracts/EditEngineApi.h"

#include <QString>

#include <atomic>
#include <thread>

// Names, checks and builds the index of an MPEG audio file: the editing engine writes it under a
// temporary name on a worker thread, which polls the engine's progress into the progress window
// every 10 ms and renames the finished index, unchanged. The index records its media's size,
// last-write time and a hash, so a file of the same name and size but other content is indexed
// anew. The owner's thread starts, polls IsDone and destroys; engine callbacks may come
// from any thread.
class CMPAIndexer final : public IEditEngineControlCB
{
public:
    CMPAIndexer();
    // Cancels a run still going and waits for its worker.
    ~CMPAIndexer() override;
    CMPAIndexer(const CMPAIndexer &) = delete;
    CMPAIndexer &operator=(const CMPAIndexer &) = delete;

    // index folder + "/" + title + "_" + size + ".mpaidx"; the bare name when the folder is
    // unknown; empty when the name would not fit an index name.
    static QString GetIndexFileName(const QString &mediaPath);
    static QString GetTempIndexFileName(const QString &mediaPath);
    // The index can be read and still describes the media as it is now.
    static bool IsIndexed(const QString &mediaPath);

    // Starts the worker; false when it cannot start or a run is still going.
    bool StartIndexing(const QString &mediaPath, IIndexProgress *progress);
    bool IsDone() const { return m_bDone.load(); }
    bool IsCancelled() const { return m_bCancelled.load(); }
    // The outcome of the last run: S_OK when the index is in place, else why not.
    HRESULT GetResult() const { return m_hrResult.load(); }
    // The run itself, on the worker.
    HRESULT IndexFile();

    // IEditEngineControlCB. The object holds a reference on itself: the engine's releases never
    // destroy it; the owner does.
    HRESULT QueryInterface(const IID &iid, void **object) override;
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override { return --m_refs; }
    HRESULT OnStarted() override { return S_OK; }
    HRESULT OnStopped() override;
    HRESULT OnNotify() override { return S_OK; }
    HRESULT OnError(std::int32_t code, const char16_t *text) override;

private:
    HRESULT Finish(HRESULT result);
    HRESULT PublishIndex(const QString &tempName, const QString &indexName);

    QString m_strMediaPath;                // set before the worker starts
    IIndexProgress *m_pProgress = nullptr; // owned by the caller; set before the worker starts
    std::atomic<bool> m_bCancelled{false}; // the user cancelled through the progress window
    std::atomic<bool> m_bDone{false};      // the worker has finished
    std::atomic<bool> m_bStopped{false};   // the engine reported that it stopped
    std::atomic<bool> m_bFailed{false};    // the engine reported an error
    std::atomic<bool> m_bAbort{false};     // the owner is destroying the indexer
    std::atomic<HRESULT> m_hrResult{S_OK};
    std::atomic<std::uint32_t> m_refs{1};
    std::thread m_worker; // owner's thread only
};
