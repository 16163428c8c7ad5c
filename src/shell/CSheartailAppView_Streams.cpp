#include "shell/CSheartailAppView.h"

#include "shell/CMainFrame.h"

#include "core/InterfaceLanguage.h"
#include "editing/OutputFormats.h"
#include "editing/StreamEntries.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr UINT kCmdStreamSelection = 33227;

} // namespace

// ---- the choices ----

std::vector<std::int32_t> CSheartailAppView::GetEditingStreams(int kind) const
{
    if (kind < 0 || kind > 2 || !HasEditingStreamSelection())
        return {};
    if (m_streamSelection && m_streamSelection->HasData()) {
        std::vector<int> list;
        m_streamSelection->GetEditingStreams(kind, list, false);
        return {list.begin(), list.end()};
    }
    if (m_streamChoices)
        return (*m_streamChoices)[static_cast<std::size_t>(kind)];
    if (m_sourceProbe.GetStreamCount(kind) > 0)
        return {0};
    return {};
}

std::int32_t CSheartailAppView::GetPreviewStreamIndex(int kind) const
{
    if (m_streamSelection && m_streamSelection->HasData())
        return m_streamSelection->GetPreviewStreamIndex(kind);
    const std::vector<std::int32_t> selected = GetEditingStreams(kind);
    return selected.empty() ? -1 : selected.front();
}

QString CSheartailAppView::GetStreamFilePath(int kind, int index) const
{
    QString path;
    if (m_streamSelection)
        m_streamSelection->GetStreamFilePath(kind, index, path);
    return path;
}

bool CSheartailAppView::IsSideFileStream(int kind, int index) const
{
    return m_streamSelection && m_streamSelection->IsSideFileStream(kind, index);
}

void CSheartailAppView::updatePreviewStreamCache()
{
    const bool chosen = m_streamSelection && m_streamSelection->HasData();
    for (int kind = 0; kind < 3; ++kind)
        m_previewStreamCache[static_cast<std::size_t>(kind)] =
            chosen ? m_streamSelection->GetPreviewStreamIndex(kind) : (kind == 2 ? -1 : 0);
}

// ---- the save dialog's calls ----

bool CSheartailAppView::HasStreamSelection() const
{
    return m_streamSelection && m_streamSelection->HasData();
}

void CSheartailAppView::SetItemId(int fileTypeIndex)
{
    if (m_streamSelection)
        m_streamSelection->SetItemId(fileTypeIndex);
}

// streamChoice is the save dialog's output format (an editing::OutputFormatEntry) or null for one
// of mode 0 without usable streams; flag forces it on the current key.
void CSheartailAppView::ShowStreamsOfItem(const void *streamChoice, int flag)
{
    if (!m_streamSelection)
        return;
    StreamOutputFormat format;
    if (const auto *entry = static_cast<const editing::OutputFormatEntry *>(streamChoice)) {
        format.mode = entry->streamMode;
        format.usable = entry->streams;
    }
    m_streamSelection->ShowStreamsOfItem(m_streamSelection->GetItemId(), format, flag != 0);
}

void CSheartailAppView::SetAllStreamsSelected(bool selected)
{
    if (m_streamSelection)
        m_streamSelection->SetAllStreamsSelected(selected);
}

bool CSheartailAppView::OnlySideFileSubtitlesEdited() const
{
    return m_streamSelection && m_streamSelection->OnlySideFileSubtitlesEdited();
}

void CSheartailAppView::ShowStreamSelectionDialog(QWidget *owner, const QString &caption)
{
    if (!m_streamSelection || !m_streamSelection->HasData())
        return;
    const StreamSelectionInUse inUse(*this);
    CDialogStreamSelection &dialog = *m_streamSelection;
    QWidget *ownerWidget = owner ? owner : GetWidget();
    dialog.SetOwnerWindow(ownerWidget);
    if (!caption.isEmpty())
        dialog.SetTitle(caption);
    if (dialog.GetWidget())
        dialog.CenterWindow(ownerWidget);
    QWidget *frame = GetWidget() ? GetWidget()->window() : nullptr;
    const bool frameEnabled = frame && frame->isEnabled();
    (void)dialog.DoModal();
    // Back under the view: an owner that goes (the save dialog) must not take the window with it.
    dialog.SetOwnerWindow(GetWidget());
    if (frame)
        frame->setEnabled(frameEnabled);
    updatePreviewStreamCache();
}

// ---- the view's side ----

void CSheartailAppView::BuildStreamSelection(const MediaLibraryItemInfo &item, bool show)
{
    CloseStreamSelection();
    m_streamSelection = std::make_unique<CDialogStreamSelection>(this, GetWidget());
    const CMediaTypeChecker &probe = item.m_probe;
    if (probe.GetFileType() == 0)
        return;
    const MediaLibraryItemInfo *partner = probe.HasSecondCameraFile() ? item.m_partner : nullptr;
    StreamSelectionItem record;
    record.entries = editing::BuildStreamEntries(probe, partner ? &partner->m_probe : nullptr, m_streamMarks);
    const bool restoring = m_streamMarks.captured || m_streamMarks.timelines[0] || m_streamMarks.timelines[1];
    record.editPreset = restoring;
    record.previewPreset = restoring;
    record.path = item.m_path;
    record.indexPath = item.GetIndexPath();
    record.fileType = probe.GetFileType();
    record.duration = probe.GetDuration();
    record.twoCameraVideo = (probe.IsXblbVideo() && probe.GetVideoStreamCount() == 2) || partner != nullptr;
    record.severalVideosEditable = probe.IsXblbVideo() || partner != nullptr;
    m_streamSelection->SetData(record);
    m_streamSelection->SetThumbnailSource(true, QString(), probe.GetProfile());
    if (!m_streamSelection->Create(CDialogStreamSelection::kTemplate, GetWidget()))
        return;
    m_streamSelection->EnableEditChecks(m_activeEditingTabId != -1);
    updatePreviewStreamCache();
    if (show && m_streamSelection->HasSeveralStreamsOfAKind() && !partner)
        ShowStreamSelectionDialog(GetWidget(), QString());
    if (platform::ui::Menu *menu = frameMenu())
        menu->EnableMenuItem(kCmdStreamSelection, MF_BYCOMMAND | MF_ENABLED);
}

CSheartailAppView::StreamSelectionInUse::StreamSelectionInUse(CSheartailAppView &view) : m_view(view)
{
    ++m_view.m_streamSelectionInUse;
}

CSheartailAppView::StreamSelectionInUse::~StreamSelectionInUse()
{
    if (--m_view.m_streamSelectionInUse > 0 || m_view.m_retiredStreamSelections.empty())
        return;
    // The dialog's own handler may still be running above the view's code: the retired dialogs go
    // from the event loop, unless the selection is in use again by then.
    CSheartailAppView *view = &m_view;
    if (QWidget *widget = m_view.GetWidget())
        QTimer::singleShot(0, widget, [view] {
            if (view->m_streamSelectionInUse == 0)
                view->m_retiredStreamSelections.clear();
        });
}

void CSheartailAppView::CloseStreamSelection()
{
    if (m_streamSelection && m_streamSelectionInUse > 0) {
        // Its handler or modal loop is on the stack: it is ended and hidden now, deleted later.
        if (m_streamSelection->IsModalRunning())
            m_streamSelection->EndDialog(IDCANCEL);
        else if (QWidget *widget = m_streamSelection->GetWidget())
            widget->hide();
        m_retiredStreamSelections.push_back(std::move(m_streamSelection));
    }
    m_streamSelection.reset();
    updatePreviewStreamCache();
    if (platform::ui::Menu *menu = frameMenu())
        menu->EnableMenuItem(kCmdStreamSelection, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
}

void CSheartailAppView::RefreshStreamSelection()
{
    const MediaLibraryItemInfo *richest = nullptr;
    for (const MediaLibraryItemInfo &item : m_mediaLibraryItems)
        if (!richest || item.m_probe.GetTotalStreamCount() > richest->m_probe.GetTotalStreamCount())
            richest = &item;
    if (m_streamSelection && (!richest || m_streamSelection->GetEntryCount() != richest->m_probe.GetTotalStreamCount()))
        CloseStreamSelection();
    if (m_streamSelection || !richest)
        return;
    BuildStreamSelection(*richest, true);
}

void CSheartailAppView::OnStreamSelection()
{
    if (!m_streamSelection)
        return;
    m_streamSelection->ShowStreamsOfItem(1, StreamOutputFormat{}, false);
    ShowStreamSelectionDialog(GetWidget(), GetLocalizedString("spl_stream_selection_please_select",
                                                              "Please select streams for preview & trimming..."));
}

void CSheartailAppView::OnStreamsChanged(int kind, int oldIndex, int newIndex)
{
    const StreamSelectionInUse inUse(*this);
    updatePreviewStreamCache();
    ChangeEditingStream(kind, oldIndex, newIndex);
    ChangePreviewStream(kind, oldIndex, newIndex);
    UpdateGpsForSubtitleStream(kind, oldIndex, newIndex);
    RecalcLayout();
}
