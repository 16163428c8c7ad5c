/*
 * Creates the split dialog at the first request, wires its services to the view and gives it fresh
 * source data whenever its window is opened. SplitHost then serves the dialog: calls about a run
 * go on to the view until Detach, while the format questions are answered from one kept probe and
 * the last filter list. BuildSaveFilterString therefore has to run before a lookup by extension or
 * filter index.
 */
#include "shell/CSheartailAppView.h"
#include "shell/CSheartailAppView_SplitHost.h"

#include "shell/ViewMessages.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/ToolWindowsPanel.h"

#include "core/Globals.h"
#include "editing/EditingRun.h"
#include "editing/JobBuilder.h"
#include "media/IndexFiles.h"
#include "media/ProbeIds.h"
#include "medialib/MediaLibraryItemInfo.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"
#include "tasks/SplitFileProbe.h"

#include "platform/ui/Messages.h"

#include <QFileInfo>
#include <QWidget>

#include <memory>
#include <mutex>
#include <utility>

// The split-into-fragments dialog as the view shows it (the tool windows panel holds it): one object
// for the view's life, its window made on demand, and the view's run services behind its host.

namespace {

// A side file's type, probed as the view's other probes are.
std::int32_t splitSideFileType(const QString &path)
{
    HRESULT hr = E_FAIL;
    const CMediaTypeChecker side(path, media::FileType::Unknown, &hr, g_ComponentProfile, QString(), 0, kProbeStreams);
    return side.GetFileType();
}

} // namespace

void CSheartailAppView::ShowSlicingDialog()
{
    // The services are set up once and kept by the dialog. They capture the view and the host by
    // pointer, so both must outlive it.
    if (!m_toolWindows->splitDialog()) {
        tasks::SplitDialogServices services;
        services.runHost = m_splitHost.get();
        services.outputHost = m_splitHost.get();
        services.saveBackups = [this] { SaveBackups(); };
        services.addTask = [this](std::unique_ptr<KVN_TimeLine> &task) {
            // Without a batch manager the caller gets -1. The task is passed as a reference to its
            // unique_ptr, so it still belongs to the caller in that case.
            return m_batchManager ? m_batchManager->AddTask(task) : -1;
        };
        services.fillStreams = [this](KVN_TimeLineTrack &track) { (void)FillTaskStreamSelection(track); };
        // The view's MPEG audio index option as it is when the files are read.
        services.probe = [host = m_splitHost.get()](const QString &path, SplitFileItem &item) {
            return tasks::MakeSplitFileProbe(host->IndexMpegAudio())(path, item);
        };
        (void)m_toolWindows->makeSplitDialog(std::move(services));
    }
    tasks::CDialogSplitByTimeSizeParts *split = m_toolWindows->splitDialog();
    // An open window is left alone and keeps the source data it was opened with.
    if (split->IsWindow())
        return;
    // The option is copied here, on the GUI thread, so that a probe on a worker thread reads the
    // host's atomic and does not ask the view.
    m_splitHost->SetIndexMpegAudio(IsIndexMPAEnabled());
    // The dialog object survives its window, so without a loaded file the data of the last opening
    // has to be cleared.
    if (isFileLoaded())
        split->SetSourceInfo(mediaSourcePath(), GetKeptDuration(), m_save->GetLastOutputSize(), source().length,
                             source().fileSize);
    else
        split->ClearSourceInfo();
    // The main window does not follow the dialog while it is placed.
    split->SetMoveParent(false);
    const bool created = split->Create(tasks::split_ids::kTemplate, GetWidget());
    // This stands before the test of created, so that a failed creation restores the setting too.
    split->SetMoveParent(true);
    if (!created)
        return;
    split->CenterWindow(GetWidget() ? GetWidget()->window() : nullptr);
    split->ShowWindow(true);
}

tasks::CDialogSplitByTimeSizeParts *CSheartailAppView::GetSlicingDialog() const
{
    return m_toolWindows->splitDialog();
}

void CSheartailAppView::releaseSlicingDialog()
{
    // The host is cut off first: stopping a run while the dialog is released can still call back
    // into it, and those calls must not reach a view that is going away.
    if (m_splitHost)
        m_splitHost->Detach();
    // Its window goes with the object, and a run it follows is only stopped.
    m_toolWindows->releaseSplitDialog();
}

// ---- the runs ----

void CSheartailAppView::SplitHost::ClearEngineError()
{
    m_error.Clear();
}

void CSheartailAppView::SplitHost::StoreEngineError(std::int32_t code, const QString &text)
{
    m_error.Store(code, text);
}

std::int32_t CSheartailAppView::SplitHost::GetLastEngineError()
{
    return m_error.Code();
}

void CSheartailAppView::SplitHost::ReportEngineError(QWidget *owner)
{
    if (m_detached)
        return;
    m_error.Report(m_view.Run(), owner ? owner : m_view.GetWidget());
}

void CSheartailAppView::SplitHost::TemporaryDestroyGraphs()
{
    if (!m_detached)
        m_view.TemporaryDestroyGraphs();
}

void CSheartailAppView::SplitHost::RestorePreviewGraphs()
{
    // The preview comes back through the view's own run-finished message, so whatever handles that
    // message there runs here as well.
    if (!m_detached)
        (void)m_view.SendMessage(shell::kRunFinished);
}

void CSheartailAppView::SplitHost::RestoreFromTray()
{
    // This plays a double click on the tray icon, so the window returns the same way as when the
    // user clicks. Without an icon there is nothing to do.
    if (!m_detached && m_view.m_trayIcon)
        m_view.OnTrayIconNotify(static_cast<WPARAM>(-1), WM_LBUTTONDBLCLK);
}

void CSheartailAppView::SplitHost::OnFinishOperation(QWidget *owner, int flags)
{
    if (!m_detached)
        m_view.OnFinishOperation(owner, flags != 0);
}

QString CSheartailAppView::SplitHost::GetTempJobFileName()
{
    return editing::GetTempJobFileName();
}

// ---- the output choice ----

const CMediaTypeChecker &CSheartailAppView::SplitHost::probeOf(const QString &source, int fileType)
{
    if (source != m_probedPath) {
        // The probe is kept by path alone. Asking again for the same path returns it unchanged,
        // even with another fileType.
        HRESULT hr = E_FAIL;
        m_probe = CMediaTypeChecker(source, fileType, &hr, g_ComponentProfile, media::GetComponentsLocation(), 0,
                                    kProbeStreams);
        // The probe stays in a member until another path is asked for, so its graph is let go at
        // once.
        m_probe.ReleaseGraph();
        m_probedPath = source;
    }
    return m_probe;
}

void CSheartailAppView::SplitHost::BuildStreamSelection(const QString &source, int fileType)
{
    // Probing comes before the early return, so the probe is ready for the filter list even if the
    // selection is kept.
    const CMediaTypeChecker &probe = probeOf(source, fileType);
    // A selection that describes the file already keeps its choices (the edited file's, or those of
    // the last split of it).
    const CDialogStreamSelection *current = m_view.GetStreamSelection();
    if (m_detached || (current && current->GetItem().path == source))
        return;
    MediaLibraryItemInfo item;
    item.m_path = source;
    item.m_probe = probe;
    m_view.BuildStreamSelection(item, false);
}

std::optional<QString> CSheartailAppView::SplitHost::GetEnabledOutputMask()
{
    // No value means that no mask applies, which differs from a mask that is enabled but empty.
    if (m_detached || !m_view.IsOutputMaskEnabled())
        return std::nullopt;
    return m_view.GetOutputMask();
}

QString CSheartailAppView::SplitHost::BuildSaveFilterString(const QString &source, int fileType)
{
    // The table starts empty, so no formats of an earlier file remain. Text and table are filled
    // by one call and have to stay a pair, since a filter index from the text is looked up in the
    // table.
    m_filterTable = editing::OutputFilterTable{};
    m_filter = editing::BuildSaveFilterString(probeOf(source, fileType), QFileInfo(source).suffix(), m_filterTable,
                                              true, splitSideFileType);
    return m_filter;
}

int CSheartailAppView::SplitHost::FindFilterIndexByExtension(const QString &extension)
{
    // The search covers the text of the last BuildSaveFilterString call; before the first one that
    // text is empty.
    return editing::FindFilterIndexByExtension(m_filter, extension);
}

QString CSheartailAppView::SplitHost::GetOutputFolder(const QString &path)
{
    return m_view.GetOutputFolder(path);
}

int CSheartailAppView::SplitHost::GetSelectedFormatFlag(int filterIndex)
{
    // The table answers for its selectedIndex, so the index is stored first. The call thus changes
    // the host's state and is not a plain query.
    m_filterTable.selectedIndex = filterIndex;
    return m_filterTable.GetSelectedFormatFlag();
}

int CSheartailAppView::SplitHost::GetSelectedStreamMode(int filterIndex)
{
    m_filterTable.selectedIndex = filterIndex;
    return m_filterTable.GetSelectedStreamMode();
}
