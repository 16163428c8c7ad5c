#pragma once

#include "dialogs/CDialogMovingParent.h"
#include "dialogs/DialogIds.h"
#include "dialogs/IStreamSelectionChecks.h"
#include "dialogs/StreamSelectionTypes.h"

#include "platform/ui/Dialog.h"

#include <QPoint>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <vector>

class CStreamSelectionContentsWnd;

namespace controls {
class CSkinButton;
class CSkinMapTab;
class CSkinStatic;
} // namespace controls

// What the stream selection tells its owner: a user click changed a kind's preview stream.
class IStreamSelectionHost
{
public:
    virtual void OnStreamsChanged(int kind, int oldIndex, int newIndex) = 0;

protected:
    ~IStreamSelectionHost() = default;
};

// The stream selection of one source: for each kind the one stream the preview plays and the
// streams a cut keeps, in a Tracks list and, for a source of several programs, a Programs list.
// Created modeless, shown modally by its owner; between showings it keeps its checks. The check
// rules and queries work with or without a window. GUI thread only; its thumbnail worker posts
// each picture back through a context the dialog owns, so a picture arriving after the dialog is
// gone is dropped.
class CDialogStreamSelection : public CDialogMovingParent, public IStreamSelectionChecks
{
public:
    static constexpr int kTemplate = dialogs::streamSelection::kTemplate;
    static constexpr int kTabStrip = dialogs::streamSelection::kTabStrip;
    static constexpr int kTracksList = dialogs::streamSelection::kTracksList;
    static constexpr int kProgramsList = dialogs::streamSelection::kProgramsList;
    static constexpr int kCmdEditAudioOnly = dialogs::streamSelection::kCmdEditAudioOnly;
    static constexpr int kCmdEditVideoOnly = dialogs::streamSelection::kCmdEditVideoOnly;
    static constexpr int kCmdEditSubtitlesOnly = dialogs::streamSelection::kCmdEditSubtitlesOnly;
    // How long deleting the dialog waits for the thumbnail worker to stop.
    static constexpr int kThumbnailStopWaitMs = 2000;

    // The host is not owned and outlives the dialog; it may be null.
    CDialogStreamSelection(IStreamSelectionHost *host, QWidget *parent);
    ~CDialogStreamSelection() override;

    // Copies the entries and the record; the dialog has data from then on.
    void SetData(const StreamSelectionItem &item);
    // Where the thumbnail worker finds the thumbnail module (empty: the program's folder) and the
    // component profile it hands on; without a call, or with enabled false, no thumbnails are made.
    void SetThumbnailSource(bool enabled, const QString &moduleFolder, const QString &profile);
    void EnableEditChecks(bool enable);

    // ---- queries; an index within a kind counts that kind's entries from 0 ----
    int GetPreviewStreamIndex(int kind) const;
    PreviewStreamIndexes GetPreviewStreamIndexes() const;
    // Nothing when every value is negative; otherwise each kind previews the named entry (none
    // when it does not exist), without notifying and without touching the edit checks.
    void RestorePreviewStreams(const PreviewStreamIndexes &indexes);
    // The within-kind indexes checked for editing, counted apart for streams inside the source and
    // for side-file streams; the list's length.
    int GetEditingStreams(int kind, std::vector<int> &list, bool sideFiles) const;
    bool GetStreamFilePath(int kind, int index, QString &path) const;
    bool IsSideFileStream(int kind, int index) const;
    int GetStreamCount(int kind) const;
    int GetEntryCount() const { return static_cast<int>(m_item.entries.size()); }
    bool HasSeveralStreamsOfAKind() const;
    bool HasSeveralPrograms() const;
    bool HasData() const { return m_hasData; }
    bool OnlySideFileSubtitlesEdited() const;
    const StreamSelectionItem &GetItem() const { return m_item; }
    const std::vector<StreamMenuItem> &GetEntries() const override { return m_item.entries; }

    // ---- the save dialog's calls ----
    // Switching keys keeps the present edit choices for the key left when it has none saved yet,
    // so that they come back with it.
    void SetItemId(int key);
    int GetItemId() const { return m_currentKey; }
    int GetOutputStreamMode() const { return m_outputStreamMode; }
    // Saves the present edit choices under the current key, then (for another key, or forced)
    // applies the format under key.
    void ShowStreamsOfItem(int key, const StreamOutputFormat &format, bool force);
    void SetAllStreamsSelected(bool enable);

    // ---- the check rules (entry: index into GetEntries) ----
    void SetEditCheck(int entry, int value, bool byUser) override;
    void TogglePreviewCheck(int entry, bool byUser) override;
    void SetProgramEdit(int program, int value, bool byUser) override;
    void SetProgramPreview(int program, int value, bool byUser) override;
    void EditOnlyKind(int kind);
    // The edit-only menu's commands, in order; empty when fewer than two kinds have entries.
    std::vector<int> EditOnlyMenuCommands() const;
    void ShowEditOnlyMenu(QPoint screenPos) override;

    // ---- the window ----
    // 0 Tracks, 1 Programs.
    int GetCurrentTab() const;
    void SelectTab(int tab);
    void OnTabChanged();
    void RefreshRows();
    CStreamSelectionContentsWnd *GetTracksList() const { return m_tracks; }
    CStreamSelectionContentsWnd *GetProgramsList() const { return m_programs; }
    controls::CSkinMapTab *GetTabStrip() const { return m_tabs; }
    bool IsThumbnailWorkerRunning() const;
    // Takes the window as owned by owner (the modal showing's owner).
    void SetOwnerWindow(QWidget *owner);
    // The window text and the title line above the lists.
    void SetTitle(const QString &title);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override {}
    void OnPaint(QPainter &painter) override;

private:
    class ThumbnailWorker;

    int indexInKind(int entry) const;
    int entryOf(int kind, int index) const;
    bool validEntry(int entry) const { return entry >= 0 && entry < GetEntryCount(); }
    bool anyEdited(int except) const;
    bool anyPreviewed(int except) const;
    bool severalEditable(int kind) const;
    void ApplyDefaultChecks();
    void RestoreSaved(int key);
    std::array<std::vector<int>, 3> presentEdits() const;
    void notify(int kind, int oldIndex, int newIndex);
    void RecalcLayout();
    void StartThumbnails();
    void StopThumbnails();
    void OnThumbnail(int videoOrdinal, const QImage &picture);

    IStreamSelectionHost *const m_pHost;
    StreamSelectionItem m_item;
    bool m_hasData = false;
    bool m_built = false;
    bool m_defaultsApplied = false;
    int m_currentKey = 1;
    int m_outputStreamMode = 0;
    // Edit choices by output-format key: per kind the within-kind indexes checked.
    std::map<int, std::array<std::vector<int>, 3>> m_savedEdits;
    std::array<bool, 3> m_userChangedEdits{};
    bool m_programPreviewEnabled = true;
    // Children of the window (null before it is built).
    controls::CSkinStatic *m_title = nullptr;
    controls::CSkinButton *m_ok = nullptr;
    controls::CSkinMapTab *m_tabs = nullptr;
    CStreamSelectionContentsWnd *m_tracks = nullptr;
    CStreamSelectionContentsWnd *m_programs = nullptr;
    int m_selectedTab = 0;
    // Thumbnails.
    bool m_thumbnailsEnabled = false;
    QString m_thumbnailModuleFolder;
    QString m_profile;
    std::unique_ptr<ThumbnailWorker> m_worker;
};
