#pragma once

#include "shell/panels/IEditingStreams.h"
#include "shell/panels/IPreviewStreams.h"
#include "shell/panels/ITabStreams.h"

#include "editing/StreamEntries.h"

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CDialogStreamSelection;
class IStreamSelectionHost;
class MediaLibraryItemInfo;
class QWidget;
struct KVN_TimeLine;

namespace shell {

class IStreamSelectionPanelHost;
class SourceLoaderPanel;

// The stream selection of the edited item: its dialog, made per item and closed with the source,
// and the choices it answers, kind 0 video, 1 audio, 2 subtitles. GUI thread.
class StreamSelectionPanel final : public IEditingStreams, public ITabStreams, public IPreviewStreams
{
public:
    // dialogHost is told of the dialog's stream changes; source is the edited source the choices
    // default from.
    StreamSelectionPanel(IStreamSelectionPanelHost &host, IStreamSelectionHost *dialogHost,
                         const SourceLoaderPanel &source);
    ~StreamSelectionPanel();
    StreamSelectionPanel(const StreamSelectionPanel &) = delete;
    StreamSelectionPanel &operator=(const StreamSelectionPanel &) = delete;

    CDialogStreamSelection *GetDialog() { return m_dialog.get(); }
    const CDialogStreamSelection *GetDialog() const { return m_dialog.get(); }
    // A selection exists and holds an item's streams.
    bool HasData() const override;
    // The kept 0-based indexes of the kind; none without data.
    std::optional<std::vector<std::int32_t>> GetChosenEditingStreams(int kind) const;
    // The preview stream of the kind (-1 none); none without data.
    std::optional<std::int32_t> GetChosenPreviewStream(int kind) const;
    QString GetStreamFilePath(int kind, int index) const;

    // The edit's streams.
    bool HasEditingStreamSelection() const override;
    std::vector<std::int32_t> GetEditingStreams(int kind) const override;
    std::int32_t GetPreviewStreamIndex(int kind) const override;
    bool IsSideFileStream(int kind, int index) const override;
    // The preview stream of a kind as the players' threads read it (any thread), and its refresh
    // from the choices, which the panel does itself whenever the dialog comes, goes or is answered.
    int CachedPreviewStream(int kind) const override
    {
        return m_previewStreamCache[static_cast<std::size_t>(kind)].load();
    }
    void RefreshPreviewStreamCache() override;
    // The dialog's preview streams, read and restored; without a dialog none, and nothing restored.
    std::optional<PreviewStreamIndexes> GetDialogPreviewStreams() const override;
    bool RestorePreviewStreams(const PreviewStreamIndexes &indexes) override;
    // Choices the edit keeps while a source is loaded without a dialog (tests and the tabs set and
    // forget them).
    void SetEditingStreamChoices(std::array<std::vector<std::int32_t>, 3> choices)
    {
        m_streamChoices = std::move(choices);
    }
    void ForgetEditingStreamChoices() override { m_streamChoices.reset(); }

    // The save dialog's calls.
    void SetItemId(int fileTypeIndex);
    // streamChoice is the save dialog's output format (an editing::OutputFormatEntry) or null for
    // one of mode 0 without usable streams; flag forces it on the current key.
    void ShowStreamsOfItem(const void *streamChoice, int flag);
    void SetAllStreamsSelected(bool selected);
    bool OnlySideFileSubtitlesEdited() const;
    // Modal over owner (the view without one); nothing without data.
    void ShowDialog(QWidget *owner, const QString &caption);
    // The command: every stream of the item shown, then the dialog.
    void ShowForCommand(const QString &caption);

    // A new selection of the item (none without a detected file type); editChecks enables the
    // edit column; show asks when the item has several streams of a kind and no partner, unless a
    // timeline being applied brings its own choices.
    void Build(const MediaLibraryItemInfo &item, bool show, bool editChecks) override;
    void Close();

    // Held while a file, a project's timeline or a task opens: the selections built meanwhile start
    // from its earlier choices as well (captured settings, or a timeline in its slot, 0 an applied
    // project timeline, 1 an opened task), and their edit and preview defaults are not applied.
    // The sources held before come back when it goes. Null captured settings add nothing.
    class RestoringChoices
    {
    public:
        RestoringChoices(StreamSelectionPanel &panel, const editing::CapturedStreamChoices *captured);
        RestoringChoices(StreamSelectionPanel &panel, int slot, const KVN_TimeLine &timeline);
        ~RestoringChoices() { m_panel.m_streamMarks = m_earlier; }
        RestoringChoices(const RestoringChoices &) = delete;
        RestoringChoices &operator=(const RestoringChoices &) = delete;

    private:
        StreamSelectionPanel &m_panel;
        const editing::StreamMarkSources m_earlier;
    };

    // Held while the dialog's handler or modal loop is on the stack: a dialog closed meanwhile is
    // only retired, and goes from the event loop once nothing uses it.
    class InUse
    {
    public:
        explicit InUse(StreamSelectionPanel &panel);
        ~InUse();
        InUse(const InUse &) = delete;
        InUse &operator=(const InUse &) = delete;

    private:
        StreamSelectionPanel &m_panel;
    };

private:
    IStreamSelectionPanelHost &m_host;
    IStreamSelectionHost *const m_dialogHost;
    const SourceLoaderPanel &m_source;
    // The preview streams for the players' threads, kept in step with the dialog.
    std::array<std::atomic<int>, 3> m_previewStreamCache{0, 0, -1};
    // Stream choices a caller set, by kind; unset takes the first of each kind.
    std::optional<std::array<std::vector<std::int32_t>, 3>> m_streamChoices;
    std::unique_ptr<CDialogStreamSelection> m_dialog;
    int m_inUse = 0;
    std::vector<std::unique_ptr<CDialogStreamSelection>> m_retired;
    editing::StreamMarkSources m_streamMarks;
    // The context of the retired dialogs' deletion: it goes with the panel.
    QObject m_retireContext;
};

} // namespace shell
