#pragma once

#include "CIndex.h"

#include "contracts/EditEngineApi.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

// Kinds of index file names.
enum : int { kIndexKindMlmix = 0, kIndexKindMpaidx = 1 };

// The index file name of a media file: beside it or in the index folder, with or without the
// media's own extension, ".mlmix" (kind 0) or ".mpaidx" (kind 1). Empty when the index folder is
// unknown or the name would not fit an index name (never cut). Any thread.
QString GetIndexFileName(const QString &mediaPath, bool inIndexFolder, bool withoutMediaExtension, int kind);
// The extension is exactly ".mlmix" (case-sensitive).
bool IsMlmixFile(const QString &path);
// Tells the user that the path cannot be written and that another is needed.
void ShowCannotCreateFileMessage(const QString &path);
// A stored media path that is not absolute names the file of that name in the index's own folder.
QString ResolveStoredMediaPath(const QString &indexPath, const QString &storedPath);

// Names, finds, judges and opens MPEG-2 index files, and describes one indexing job to the editing
// engine. Made on the stack where a check is needed; thread of its owner (the finding and judging
// also run on the media library's workers).
class MPEG2Helper final : public IEditEngineControlCB
{
public:
    // The index reader comes from the component the profile names; result: E_FAIL when it could
    // not be set up.
    MPEG2Helper(const QString &componentsLocation, const QString &profile, HRESULT *result);
    ~MPEG2Helper() override;
    MPEG2Helper(const MPEG2Helper &) = delete;
    MPEG2Helper &operator=(const MPEG2Helper &) = delete;

    // The first of media.ext.mlmix, media.mlmix beside the media, then the same two in the index
    // folder that exists and validates; empty when none does. S_OK either way.
    HRESULT FindIndexFile(const QString &mediaPath, QString *found, int existenceOnly);
    // S_OK for a non-empty index (existenceOnly 1), or one that opens, names an existing non-empty
    // media file and has a stream index; E_NOTIMPL otherwise.
    HRESULT ValidateIndex(const QString &indexPath, int existenceOnly);
    // Both files readable and (unless existenceOnly) of exactly the same last-write time, and the
    // index names a media file of the same name (case-sensitive).
    bool IsIndexCurrent(const QString &mediaPath, const QString &indexPath, int existenceOnly);
    HRESULT OpenIndexFile(const QString &indexPath, bool *opened);
    HRESULT OpenIndex();

    // Starts indexing the media with a new engine handed to the caller, who polls and stops it.
    // S_OK started, S_FALSE when no index path could be used, a failure otherwise. indexPath in:
    // a wished path (may be empty); out: the path used. The engine holds the callback until the
    // caller detaches it (SetCallback(nullptr)), which it does before the callback object goes.
    static HRESULT CreateIndex(const QString &mediaPath, IEditEngineControlCB *callback, const QString &profile,
                               QString *indexPath, platform::ComPtr<IEditEngineControl> *engine, bool mpegAudio);
    // Asks for an index path until one can be written; empty when the user cancels.
    static QString AskIndexFileName(const QString &mediaPath);

    const QString &GetIndexPath() const { return m_strIndexPath; }
    const QString &GetStoredMediaPath() const { return m_strStoredMediaPath; }
    IMIxStreamIndex *GetStreamIndexInterface() const { return m_pStreamIndex.get(); }

    // IEditEngineControlCB. The object holds a reference on itself; its owner destroys it.
    HRESULT QueryInterface(const IID &iid, void **object) override;
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override { return --m_refs; }
    HRESULT OnStarted() override { return S_OK; }
    HRESULT OnStopped() override { return S_OK; }
    HRESULT OnNotify() override { return S_OK; }
    HRESULT OnError(std::int32_t, const char16_t *) override { return S_OK; }

private:
    QString ReaderModulePath() const;

    QString m_strComponentsLocation;
    QString m_strProfile;
    std::unique_ptr<CIndexEx> m_pIndex;
    QString m_strIndexPath;
    QString m_strStoredMediaPath;
    platform::ComPtr<IMIxStreamIndex> m_pStreamIndex;
    std::recursive_mutex m_lock;
    std::atomic<std::uint32_t> m_refs{1};
};
