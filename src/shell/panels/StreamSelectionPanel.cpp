/*
 * Decides which streams of the source are edited and previewed, and owns the dialog where the user
 * picks them. Build replaces the dialog with one filled from a library item; while there is no
 * dialog data, GetEditingStreams falls back on stored choices and then on the first stream.
 * RestoringChoices lends earlier choices to Build through m_streamMarks. Close may run while the
 * dialog is still on the call stack, so a dialog in use moves to m_retired and is deleted after
 * the last InUse scope ends.
 */
#include "shell/panels/StreamSelectionPanel.h"

#include "shell/panels/IStreamSelectionPanelHost.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "dialogs/CDialogStreamSelection.h"
#include "editing/OutputFormats.h"
#include "media/ProbeIds.h"
#include "medialib/MediaLibraryItemInfo.h"

#include <QTimer>
#include <QWidget>

namespace shell {

StreamSelectionPanel::StreamSelectionPanel(IStreamSelectionPanelHost &host, IStreamSelectionHost *dialogHost,
                                           const SourceLoaderPanel &source)
    : m_host(host), m_dialogHost(dialogHost), m_source(source)
{}

// Defined here, where CDialogStreamSelection is a complete type, as deleting the owned dialogs
// requires.
StreamSelectionPanel::~StreamSelectionPanel() = default;

// ---- the choices ----

bool StreamSelectionPanel::HasData() const
{
    // A dialog alone does not prove there are choices: for an unknown file type Build returns
    // before handing it any data.
    return m_dialog && m_dialog->HasData();
}

// No value means there is no dialog data; an empty list means that no stream of this kind is
// chosen. GetEditingStreams depends on the difference, so that an empty choice is not replaced by
// stream 0.
std::optional<std::vector<std::int32_t>> StreamSelectionPanel::GetChosenEditingStreams(int kind) const
{
    if (!HasData())
        return std::nullopt;
    std::vector<int> list;
    m_dialog->GetEditingStreams(kind, list, false);
    return std::vector<std::int32_t>(list.begin(), list.end());
}

std::optional<std::int32_t> StreamSelectionPanel::GetChosenPreviewStream(int kind) const
{
    if (!HasData())
        return std::nullopt;
    return m_dialog->GetPreviewStreamIndex(kind);
}

QString StreamSelectionPanel::GetStreamFilePath(int kind, int index) const
{
    QString path;
    if (m_dialog)
        m_dialog->GetStreamFilePath(kind, index, path);
    return path;
}

bool StreamSelectionPanel::IsSideFileStream(int kind, int index) const
{
    return m_dialog && m_dialog->IsSideFileStream(kind, index);
}

// True as soon as the source has a path, with or without a dialog.
bool StreamSelectionPanel::HasEditingStreamSelection() const
{
    return !m_source.Source().path.isEmpty();
}

// The dialog's choice wins, then the stored one, then stream 0 if the source has that kind. With
// neither choice, two audio streams give {0} and no audio gives an empty list. The range check on
// kind also protects the index into m_streamChoices.
std::vector<std::int32_t> StreamSelectionPanel::GetEditingStreams(int kind) const
{
    if (kind < 0 || kind > 2 || !HasEditingStreamSelection())
        return {};
    if (auto chosen = GetChosenEditingStreams(kind))
        return std::move(*chosen);
    if (m_streamChoices)
        return (*m_streamChoices)[static_cast<std::size_t>(kind)];
    if (m_source.Source().probe.GetStreamCount(kind) > 0)
        return {0};
    return {};
}

// Without dialog data the first edited stream is previewed: {2, 3} gives 2, an empty list gives
// -1.
std::int32_t StreamSelectionPanel::GetPreviewStreamIndex(int kind) const
{
    if (const auto chosen = GetChosenPreviewStream(kind))
        return *chosen;
    const std::vector<std::int32_t> selected = GetEditingStreams(kind);
    return selected.empty() ? -1 : selected.front();
}

// Without dialog data the cache holds 0, 0 and -1 for kinds 0, 1 and 2. These defaults do not
// depend on the streams the source has, unlike the fallback in GetPreviewStreamIndex.
void StreamSelectionPanel::RefreshPreviewStreamCache()
{
    for (int kind = 0; kind < 3; ++kind)
        m_previewStreamCache[static_cast<std::size_t>(kind)] =
            GetChosenPreviewStream(kind).value_or(kind == 2 ? -1 : 0);
}

std::optional<PreviewStreamIndexes> StreamSelectionPanel::GetDialogPreviewStreams() const
{
    if (!m_dialog)
        return std::nullopt;
    return m_dialog->GetPreviewStreamIndexes();
}

bool StreamSelectionPanel::RestorePreviewStreams(const PreviewStreamIndexes &indexes)
{
    if (!m_dialog)
        return false;
    m_dialog->RestorePreviewStreams(indexes);
    return true;
}

// ---- the save dialog's calls ----

void StreamSelectionPanel::SetItemId(int fileTypeIndex)
{
    if (m_dialog)
        m_dialog->SetItemId(fileTypeIndex);
}

// The untyped pointer must be null or point to an editing::OutputFormatEntry, since the cast
// cannot check it. Null leaves the format at its defaults.
void StreamSelectionPanel::ShowStreamsOfItem(const void *streamChoice, int flag)
{
    if (!m_dialog)
        return;
    StreamOutputFormat format;
    if (const auto *entry = static_cast<const editing::OutputFormatEntry *>(streamChoice)) {
        format.mode = entry->streamMode;
        format.usable = entry->streams;
    }
    m_dialog->ShowStreamsOfItem(m_dialog->GetItemId(), format, flag != 0);
}

void StreamSelectionPanel::SetAllStreamsSelected(bool selected)
{
    if (m_dialog)
        m_dialog->SetAllStreamsSelected(selected);
}

bool StreamSelectionPanel::OnlySideFileSubtitlesEdited() const
{
    return m_dialog && m_dialog->OnlySideFileSubtitlesEdited();
}

void StreamSelectionPanel::ShowDialog(QWidget *owner, const QString &caption)
{
    if (!HasData())
        return;
    // Close may be called while the modal loop runs. This scope then makes it retire the dialog
    // instead of deleting it, and the reference below stays valid because it is bound to the
    // object, not to m_dialog.
    const InUse inUse(*this);
    CDialogStreamSelection &dialog = *m_dialog;
    QWidget *view = m_host.GetViewWidget();
    QWidget *ownerWidget = owner ? owner : view;
    dialog.SetOwnerWindow(ownerWidget);
    if (!caption.isEmpty())
        dialog.SetTitle(caption);
    if (dialog.GetWidget())
        dialog.CenterWindow(ownerWidget);
    // The frame's state is noted before the modal run and put back afterwards, so a frame that was
    // already disabled stays disabled.
    QWidget *frame = view ? view->window() : nullptr;
    const bool frameEnabled = frame && frame->isEnabled();
    (void)dialog.DoModal();
    // Back under the view: an owner that goes (the save dialog) must not take the window with it.
    dialog.SetOwnerWindow(view);
    if (frame)
        frame->setEnabled(frameEnabled);
    RefreshPreviewStreamCache();
}

void StreamSelectionPanel::ShowForCommand(const QString &caption)
{
    if (!m_dialog)
        return;
    m_dialog->ShowStreamsOfItem(1, StreamOutputFormat{}, false);
    ShowDialog(m_host.GetViewWidget(), caption);
}

// ---- the dialog's life ----

void StreamSelectionPanel::Build(const MediaLibraryItemInfo &item, bool show, bool editChecks)
{
    // Also switches the command off. It is switched on again only at the very end, so an unknown
    // file type or a failed Create leaves it off.
    Close();
    QWidget *view = m_host.GetViewWidget();
    m_dialog = std::make_unique<CDialogStreamSelection>(m_dialogHost, view);
    const CMediaTypeChecker &probe = item.m_probe;
    if (probe.GetFileType() == media::FileType::Unknown)
        return;
    const MediaLibraryItemInfo *partner = probe.HasSecondCameraFile() ? item.m_partner : nullptr;
    editing::CameraProbes cameras;
    if (partner) {
        const MediaLibraryItemInfo *first = m_host.FindCameraPairItem(item, 1);
        // Both lookups must succeed; if only one does, the item comes first and its partner
        // second.
        const MediaLibraryItemInfo *second = m_host.FindCameraPairItem(item, 2);
        // A pair whose names tell no camera keeps the item's own order.
        cameras.first = first && second ? &first->m_probe : &probe;
        cameras.second = first && second ? &second->m_probe : &partner->m_probe;
    }
    StreamSelectionItem record;
    record.entries = editing::BuildStreamEntries(probe, partner ? &cameras : nullptr, m_streamMarks);
    // Captured choices and timeline choices both mark the record as preset, but only timeline
    // choices keep the dialog from being shown below.
    const bool timelineChoices = m_streamMarks.timelines[0] || m_streamMarks.timelines[1];
    const bool restoring = m_streamMarks.captured || timelineChoices;
    record.editPreset = restoring;
    record.previewPreset = restoring;
    record.path = item.m_path;
    record.indexPath = item.GetIndexPath();
    record.fileType = probe.GetFileType();
    record.duration = probe.GetDuration();
    // One file with exactly two videos counts as well as a pair of files. With one or three videos
    // in such a file this is false, while the next flag is still true.
    record.twoCameraVideo = (probe.IsXblbVideo() && probe.GetVideoStreamCount() == 2) || partner != nullptr;
    record.severalVideosEditable = probe.IsXblbVideo() || partner != nullptr;
    m_dialog->SetData(record);
    m_dialog->SetThumbnailSource(true, QString(), probe.GetProfile());
    if (!m_dialog->Create(CDialogStreamSelection::kTemplate, view))
        return;
    m_dialog->EnableEditChecks(editChecks);
    RefreshPreviewStreamCache();
    // A project timeline or a task being opened brings its own choices: nothing is asked then.
    if (show && !timelineChoices && m_dialog->HasSeveralStreamsOfAKind() && !partner)
        ShowDialog(view, QString());
    m_host.EnableStreamSelectionCommand(true);
}

// The marks are copied to m_earlier before they change, and a null argument leaves them as they
// are. Only the pointer is kept, so the captured choices must outlive the Build that reads them.
StreamSelectionPanel::RestoringChoices::RestoringChoices(StreamSelectionPanel &panel,
                                                         const editing::CapturedStreamChoices *captured)
    : m_panel(panel), m_earlier(panel.m_streamMarks)
{
    if (captured)
        m_panel.m_streamMarks.captured = captured;
}

StreamSelectionPanel::RestoringChoices::RestoringChoices(StreamSelectionPanel &panel, int slot,
                                                         const KVN_TimeLine &timeline)
    : m_panel(panel), m_earlier(panel.m_streamMarks)
{
    // A slot outside the range, -1 included, makes at() throw. The timeline is held by address and
    // must stay alive while Build may read it.
    m_panel.m_streamMarks.timelines.at(static_cast<std::size_t>(slot)) = &timeline;
}

StreamSelectionPanel::InUse::InUse(StreamSelectionPanel &panel) : m_panel(panel)
{
    // A count and not a flag, because uses can nest: with two scopes open, the inner one going
    // leaves 1 and deletes nothing.
    ++m_panel.m_inUse;
}

StreamSelectionPanel::InUse::~InUse()
{
    if (--m_panel.m_inUse > 0 || m_panel.m_retired.empty())
        return;
    // The dialog's own handler may still be running above this code: the retired dialogs go from
    // the event loop, unless the selection is in use again by then.
    StreamSelectionPanel *panel = &m_panel;
    // The timer is bound to a member of the panel, so a panel destroyed first cancels the call and
    // the raw pointer is never used. Without a view no timer starts, and the retired dialogs wait
    // for a later scope or the panel's end.
    if (m_panel.m_host.GetViewWidget())
        QTimer::singleShot(0, &m_panel.m_retireContext, [panel] {
            if (panel->m_inUse == 0)
                panel->m_retired.clear();
        });
}

void StreamSelectionPanel::Close()
{
    if (m_dialog && m_inUse > 0) {
        // Its handler or modal loop is on the stack: it is ended and hidden now, deleted later.
        if (m_dialog->IsModalRunning())
            m_dialog->EndDialog(IDCANCEL);
        else if (QWidget *widget = m_dialog->GetWidget())
            widget->hide();
        // The move empties m_dialog, so the getters report no choices at once, although the object
        // lives on. The reset below then has nothing to delete; it matters for a dialog not in
        // use.
        m_retired.push_back(std::move(m_dialog));
    }
    m_dialog.reset();
    RefreshPreviewStreamCache();
    m_host.EnableStreamSelectionCommand(false);
}

} // namespace shell
