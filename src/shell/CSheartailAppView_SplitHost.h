#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/EngineErrorStore.h"

#include "editing/OutputFormats.h"
#include "media/CMediaTypeChecker.h"
#include "tasks/ISplitRunHost.h"
#include "tasks/SplitOutputChoice.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

// What the split dialog's runs and output choice need of the view. GUI thread, except the two
// error-store calls, which the engine's callbacks make from any thread: they only store, under the
// host's own lock, and the report on the GUI thread hands the error to the view's run.
class CSheartailAppView::SplitHost final : public tasks::ISplitRunHost, public tasks::ISplitOutputHost
{
public:
    explicit SplitHost(CSheartailAppView &view) : m_view(view) {}

    // ISplitRunHost
    void ClearEngineError() override;
    void StoreEngineError(std::int32_t code, const QString &text) override;
    std::int32_t GetLastEngineError() override;
    void ReportEngineError(QWidget *owner) override;
    void TemporaryDestroyGraphs() override;
    void RestorePreviewGraphs() override;
    void RestoreFromTray() override;
    void OnFinishOperation(QWidget *owner, int flags) override;
    QString GetTempJobFileName() override;

    // ISplitOutputHost
    void BuildStreamSelection(const QString &source, int fileType) override;
    std::optional<QString> GetEnabledOutputMask() override;
    QString BuildSaveFilterString(const QString &source, int fileType) override;
    int FindFilterIndexByExtension(const QString &extension) override;
    QString GetOutputFolder(const QString &path) override;
    int GetSelectedFormatFlag(int filterIndex) override;
    int GetSelectedStreamMode(int filterIndex) override;

    // The view is going: nothing more reaches it.
    void Detach() { m_detached = true; }
    // The view's MPEG audio index option for the list's probes, which run on the adding's worker.
    void SetIndexMpegAudio(bool on) { m_indexMpegAudio = on; }
    bool IndexMpegAudio() const { return m_indexMpegAudio; }

private:
    // The first listed file probed in full, once per path.
    const CMediaTypeChecker &probeOf(const QString &source, int fileType);

    CSheartailAppView &m_view;
    bool m_detached = false;
    std::atomic<bool> m_indexMpegAudio{false};
    shell::EngineErrorStore m_error;
    QString m_probedPath;
    CMediaTypeChecker m_probe;
    // The last filter list's formats.
    QString m_filter;
    editing::OutputFilterTable m_filterTable;
};
