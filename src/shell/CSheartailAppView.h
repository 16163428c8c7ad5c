#pragma once

#include "shell/AppViewContract.h"
#include "shell/ViewResources.h"
#include "shell/CSkinStaticVideoWindow.h"
#include "shell/CommandTable.h"
#include "shell/IMainFrameView.h"
#include "shell/LoadedSource.h"
#include "shell/OwnedWidget.h"
#include "shell/ViewControls.h"
#include "shell/ViewInputState.h"
#include "shell/ViewLayout.h"
#include "shell/ViewOptions.h"
#include "shell/ViewPanels.h"
#include "shell/ViewSourceSwitch.h"
#include "shell/ViewTools.h"

#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/MediaFileEntry.h"
#include "medialib/MediaFileList.h"
#include "medialib/MediaLibraryItemInfo.h"
#include "medialib/TimelineDrop.h"

#include "contracts/EditEngineApi.h"
#include "prefs/PreferencePageRecords.h"
#include "editing/MarkerEditor.h"
#include "components/slider/CKVNSliderCtrlWrap.h"
#include "controls/CSimpleSlider.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinProjectTab.h"
#include "controls/CSkinSearchCtrl.h"
#include "controls/CSkinStatic.h"
#include "controls/CSkinThinButton.h"
#include "controls/CSliderAddFilesWindow.h"
#include "controls/CTimelineSliderHintWindow.h"
#include "controls/IFrameInSecCB.h"
#include "dialogs/CDialogCalc.h"
#include "dialogs/CDialogHistoryList.h"
#include "dialogs/CDialogCameraExtraView.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDialogStreamSelection.h"
#include "dialogs/IMainView.h"
#include "editing/EditingRun.h"
#include "editing/OutputFormats.h"
#include "editing/PreviewProject.h"
#include "gps/CGpsTrackStore.h"
#include "gps/CMapBrowser.h"
#include "gps/CSensorsWindow.h"
#include "media/CMediaTypeChecker.h"
#include "player/CMpegPlayerAdv.h"
#include "player/IPlayerView.h"
#include "tasks/EngineRunParts.h"
#include "timeline/CXmlTextBuffer.h"
#include "timeline/SliderMarkerInfo.h"
#include "timeline/TimelineRecords.h"

#include "platform/base/Unknown.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"

#include <QImage>
#include <QPointer>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class AutomaticUpdateCheck;
class CAsfIndexer;
class CMainFrame;
class CSettingsStore;
class CUndoRedoManager;
class IRemovedLibraryItems;
struct MediaLibIndexationRecord;
struct FrameAccuracyCheckResult;
struct FrameAccuracyFilter;
struct AM_MEDIA_TYPE;
class CPreferencesDialog;
namespace dialogs {
class CDialogProjectFilesRecovery;
}
namespace editing {
class IJoinManager;
struct StreamMarkSources;
struct TimelineFile;
} // namespace editing
namespace platform::ui {
class TrayIcon;
}
namespace tasks {
class CDialogSplitByTimeSizeParts;
class CJointDialog;
class CJoinerBarDlg;
class CTaskListDialog;
} // namespace tasks
namespace shell {
class LayoutPanel;
struct SaveChangesQuestion;
template <class Owner, class Pending>
struct Setting;
class SavePanel;
class EditingRunSlot;
class TimeFieldsPanel;
class SourceLoaderPanel;
class StreamSelectionPanel;
class PlaybackPanel;
class PreviewPanel;
class CamerasPanel;
class EditingTabsPanel;
class TimelinePanel;
class KeysPanel;
class InputPanel;
class ControlTextsPanel;
class ToolsPanel;
class ToolWindowsPanel;
class IMediaLibraryPanelHost;
class MediaLibraryPanel;
class MediaLibraryCommandsPanel;
class ProjectsPanel;
}

// The one view of the main window: a child form on template 101 inside the main frame that holds
// the controls, the timeline control, the editing engine and the program's options, and routes the
// frame's relays, the private and registered messages and the timers. Other parts of the program
// reach it through the interfaces it implements. GUI thread only, except where an interface says
// otherwise.
class CSheartailAppView : public platform::ui::Dialog,
                          public shell::IAppMainView,
                          public IMainFrameView,
                          public ::IMainView,
                          public IPlayerView,
                          public controls::IFrameInSecCB,
                          public controls::ISkinSearchCtrlCB,
                          public ICameraExtraViewHost,
                          public IStreamSelectionHost,
                          public controls::IPanelSplitterHitTest,
                          public IVideoWindowOwner,
                          public dialogs::IHistoryOwner
{
public:
    static constexpr int kTemplateId = shell::kMainViewTemplateId;
    static constexpr const std::array<int, 71> &kBoundControlIds = shell::kMainViewBoundControlIds;

    explicit CSheartailAppView(shell::IViewApplication &app);
    ~CSheartailAppView() override;

    // Builds the view's window as a child of the frame (the form's creation and WM_CREATE).
    bool CreateView(QWidget *frame);
    // The frame the view lives in, once set; null before.
    void SetMainFrame(CMainFrame *frame) { m_pMainFrame = frame; }
    CMainFrame *GetMainFrame() const { return m_pMainFrame; }

    // ---- shell::IAppMainView ----
    platform::ui::Window *GetMainViewWindow() override { return this; }
    void OnInitialUpdate() override;
    void ShowTutorialWizard() override;
    // The tutorial asked for from the Help menu, shown whatever the start-up setting says.
    void RunTutorialWizard();
    void RecoverProjects() override;
    bool IsAutoBackupEnabled() override { return m_options.m_AutoBackupProjects1 != 0; }
    void StartAutoBackupTimer() override;
    // Asks before the program closes; false keeps it open.
    bool PrepareClose() override;
    void LoadFile(const QString &path, bool askAboutUnsavedChanges, bool addToRecentFiles) override;
    void EnableMenuDrawing(bool on) override;
    void BuildLanguagesMenu() override;

    // ---- IMainFrameView ----
    void OnFrameMaximized() override;
    void OnFrameRestored() override;
    void KeepSecondCameraWindowInPlace() override;
    void OnCompositionChanged(bool compositionEnabled) override;
    int GetMediaLibraryPaneWidth() const override;
    bool IsMapPanelVisible() const override;
    int GetMapPanelWidth() const override;
    int GetRequiredClientHeight() const override;
    int GetInformationPanelWidth() const override;

    // ---- IMainView of the shared dialogs ----
    QWidget *GetViewWindow() const override { return GetWidget(); }
    COLORREF GetTextColor(int index) const override;
    bool IsFullScreen() const override { return layoutState()->fullScreen != 0; }
    bool IsTabletMode() const override { return layoutState()->tablet; }
    void SetUseOutputMask(bool use) override;
    void SetBrowseOutputAfterSave(bool browse) override;
    QString GetOutputMask() const override;
    bool IsOutputMaskEnabled() const override;
    bool ConfirmOutputMask() override;
    void ShowOutputMaskPage(QWidget *owner) override;
    QString BuildOutputBaseName() const override;
    QString MakeMaskedOutputName() const override;
    bool HasStreamSelection() const override;
    void SetItemId(int fileTypeIndex) override;
    void ShowStreamsOfItem(const void *streamChoice, int flag) override;
    void SetAllStreamsSelected(bool selected) override;
    bool OnlySideFileSubtitlesEdited() const override;
    void ShowStreamSelectionDialog(QWidget *owner, const QString &caption) override;

    // ---- IPlayerView ----
    int GetPreviewStreamIndex() override;
    bool HasTwoCameraItem() override;
    // The source probe's counts; the players ask from their threads.
    int GetVideoStreamCount() override;
    bool GetDisableVideoFrameAlignment() override { return m_options.m_DisableVideoFrameAlignment != 0; }
    bool IsEditingPlaybackRunning() override;
    void RequestGpsPanelUpdate(REFERENCE_TIME position) override;
    platform::ui::WindowHandle GetViewWindow() override { return m_viewHandle; }
    QObject *GetGuiContext() override { return &m_guiContext; }
    int GetPreviewAudioStreamIndex() override;
    bool IsIndexMPEGEnabled() override { return m_options.m_IndexMPEG != 0; }
    bool IsIndexMPAEnabled() override { return m_options.m_IndexMPA != 0; }
    bool IsNavigateToInterlacedFields() override { return m_options.m_NavigateToInterlacedFields != 0; }
    bool IsRestoreFramesWithErrorAVC() override { return m_options.m_RestoreFramesWithErrorAVC != 0; }
    std::int32_t GetProbeFileType() override;
    QString GetProbeFilePath() override;
    QString GetComponentsRegistryPath() override;
    QString GetLocalizedString(const QString &key, const QString &defaultText) override;
    void ShowCantRenderDialog(const QString &firstLine, const QString &secondLine,
                              const QString &linkSuffix) override;
    void LeaveFullScreen() override;
    void AttachVideoWindows() override;

    // ---- IFrameInSecCB ----
    HRESULT GetFrameInSecond(std::int64_t time, int *frame) override;
    HRESULT GetFrameTime(std::int64_t secondStart, int frame, std::int64_t *time) override;
    std::int64_t GetFieldSecond(std::int64_t time) override;

    // ---- ISkinSearchCtrlCB ----
    void OnSearchTextChanged(controls::CSkinSearchCtrl *control, QString text) override;

    // ---- routing ----
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(platform::ui::Msg &msg) override;
    void OnTimer(UINT id);
    void OnRelayedCommand(UINT id, LPARAM lParam);
    // Handlers of relayed commands, by the command table.
    void OnIgnoreTrimmingErrors();
    void OnTimeFormatCommand(UINT id);
    // Turns the item's check mark over and applies it.
    void OnToggleCheckCommand(UINT id);

    // ---- settings (CSheartailAppView_Settings.cpp) ----
    // What the rows read beyond the options (the view; what a load applies once the store is closed).
    struct SettingsContext;
    // Every stored option, one row each, in the order a save writes them.
    static std::span<const shell::Setting<shell::ViewOptions, SettingsContext>> SettingsTable();
    // Every option at its value at construction.
    void ResetOptions();
    // Reads every stored option and applies it; keepPlacement leaves the frame where it is (import).
    void LoadSettings(CSettingsStore &store, bool keepPlacement);
    // Writes every option; 0.
    int SaveSettings(CSettingsStore &store);
    // The map provider a stored choice comes to with the map pages present in programFolder.
    static std::int32_t CorrectMapTypeIndex(std::int32_t stored, const QString &programFolder);
    std::int32_t GetCurrentAccuracyMode() const { return m_currentAccuracyMode; }
    // The preference pages' hand-backs: the section's page record (m_options) takes the values, then
    // what changed is applied and every option saved.
    void SetControlPreferences(const prefs::ControlPreferences &values);
    void SetGifExportPreferences(const prefs::GifExportPreferences &values);
    void SetPlaybackPreferences(const prefs::PlaybackPreferences &values);
    void SetSmartTrimmingPreferences(const prefs::SmartTrimmingPreferences &values);
    void SetViewPreferences(const prefs::ViewPreferences &values);

    // ---- time fields and frame lookups (CSheartailAppView_TimeFields.cpp) ----
    // The control's configuration interface while a source is loaded, and the source's path; both
    // forget the time fields' frame counts.
    void SetSliderConfig(platform::ComPtr<platform::graph::IModuleConfig> config);
    void SetSourcePath(const QString &path);
    // 0 without the configuration interface.
    std::int64_t GetMovieDurationPosition() const;
    std::int64_t GetLastKeyFramePosition() const;
    // The frame shown at position, the last at or before it (looked for from the second before):
    // position moves to it, index is its number in its own second.
    HRESULT GetFrameInSecond(std::int64_t &position, int &index) const;
    // Snaps time to the editing player's frame grid (0 without a player or at the movie's end);
    // with roundTo10ms a time between hundredths goes up to the next one (1).
    int CorrectTime(std::int64_t &time, bool roundTo10ms);
    // Apply the time typed in the position, begin or end field: to the nearest key frame (snap
    // non-zero: with the key-frame snapping option, else frame by frame), or to the end when typed
    // past the last key frame and the end; a moved marker is one undo action of the active tab.
    virtual void ApplyPositionField(int snap);
    virtual void ApplyBeginField(int snap);
    virtual void ApplyEndField(int snap);
    // The marker's glyph: joined 573/574; kind 0 (cut) and 1 (keep), edge or inner, selected or not.
    int GetMarkerBitmapId(std::int32_t index, bool selected) const;

    // ---- the output-name step (the saving panel) ----
    // The default folder of outputs with one trailing "/"; empty without the Output Files values.
    QString GetOutputFolder(const QString &sourcePath) const;
    QString BuildOutputBaseName(bool noMask) const;
    virtual int GetAudioStreamCount();

    // ---- media files and tabs (CSheartailAppView_MediaFiles.cpp) ----
    const MediaLibraryItemInfo *FindMediaFileByPath(const QString &path) const;
    const MediaLibraryItemInfo *FindMediaFileById(std::int32_t id) const;
    // "Project-<n>.cwp" (localised); the tab name advances the run's counter, the project name not.
    QString GetDefaultTabName();
    QString GetDefaultProjectFileName() const;

    // Finds the item among the active editing tab's items, or the partner it pairs with.
    const MediaLibraryItemInfo *FindTimelineFileByPath(const QString &path) const;
    // Stops the media library's work and deletes every item.
    void ClearMediaFiles();
    // The timelines text of one timeline holding the items the ids name, in order; empty when the
    // first id names none.
    QString BuildTimelineXmlForItems(const std::vector<std::int32_t> &ids);
    // Puts each group of item ids into the first empty tab, or a new one; the tab ids in order.
    std::vector<int> AddItemsToTimelineTabs(const std::vector<std::vector<std::int32_t>> &groups);

    // ---- tasks and timelines from the current edit (the saving panel) ----
    // The chosen streams into track, by the output stream mode; false without a stream selection.
    bool FillTaskStreamSelection(KVN_TimeLineTrack &track);
    bool TimelineHasAllIndexes(const KVN_TimeLine &timeline);
    // The summed length of the control's kept clips; 0, with the no-interval warning, without one.
    std::int64_t GetKeptDuration();
    // The stream selection, kind 0 video, 1 audio, 2 subtitles: the kept 0-based indexes (streams
    // inside the source) and the preview stream (-1 none), from the stream selection dialog. While a
    // source is loaded without one, the choices a caller set, else the first stream of each kind.
    bool HasEditingStreamSelection() const;
    std::vector<std::int32_t> GetEditingStreams(int kind) const;
    std::int32_t GetPreviewStreamIndex(int kind) const;
    QString GetStreamFilePath(int kind, int index) const;
    bool IsSideFileStream(int kind, int index) const;

    // ---- timeline editing: marker and interval edits with undo, the control's events, selection
    // and navigation, time ranges (CSheartailAppView_Timeline.cpp, CSheartailAppView_Markers.cpp) ----
    // Empties the record and fills it from the timeline control and the active tab's files.
    void SaveTimelineState(TimelineState *state);
    // After a files step was done or undone: the tab and the player take the timeline it names.
    void ApplyTimelineFilesStep(CURActionAddFileToSlider &action);
    // The editing commands (menu, buttons and the timeline's context menu).
    void AddBeginMarker();
    void AddEndMarker();
    void OnKeepSelectedFragment();
    void OnCutOutSelectedFragment();
    void OnCutOutPreviousFragment();
    void OnRemoveMarkers();
    void OnInvertFragments();
    void OnSetAudioSilence();
    void OnClearAllMarkers();
    void OnEditUndo();
    void OnEditRedo();
    // After undo or redo steps taken outside the Edit menu (the history list): the menus and the list.
    void UpdateMenusAfterUndo() override;
    void UpdateMenusAfterRedo() override;
    // The history list shows the active tab's history again (a hidden list only takes the history).
    void RefreshHistoryList();
    // The timeline's zoom items (Zoom In and Out, Reset and Maximize Zoom) and its scaled area's
    // moves, while a source is open.
    void onZoomCommand(UINT id);
    void onMoveScaledArea(UINT id);
    // The timeline's cursor selected again, and the editing player at it.
    void onSelectSliderCursor();
    bool hasSourcePath() const { return !source().path.isEmpty(); }
    // Virtual so that a test can see the routing reach them.
    virtual void OnUserGuide();
    virtual void OnMediaLibraryIndexCommand();
    virtual void OnIndexMpegFilesInFolder();
    // Kind of new markers: 0 Cut, 1 Keep.
    void SetMarkerKind(std::int32_t kind);
    // Pushes on the tab's history (-1 the active tab); null when refused (the action is deleted).
    IActionBase *PushUndoAction(std::unique_ptr<IActionBase> action, int tab = -1);
    // The time fields, the selection label and the marker selection.
    void UpdateSelectionFields(bool pairChanged);
    void UpdateMarkerTimeFields();
    void UpdateRemoveMarkersState();
    // Save Selected Fragment's menu items and button follow whether it has a fragment to save.
    void UpdateSelectedFragmentSaveState();
    void SetPositionTimeField(std::int64_t time, bool force);
    void SetBeginTimeField(std::int64_t time, bool force);
    void SetEndTimeField(std::int64_t time, bool force);
    void SetPositionFieldWithFrame(std::int64_t time, int frame);
    // The timeline's strips and the context menu.
    void ShowAudioWaveform(bool on);
    void ShowFrameThumbnails(bool on);
    void EnableAudioWaveform(bool on);
    void EnableFrameThumbnails(bool on);
    void OnSliderLayoutChanged();
    platform::ui::Menu *GetTimelineContextMenu() const { return m_controls.m_timelineMenu.get(); }
    // Lengths, time ranges and the rewrite of a timeline without some of its clips.
    void SetTimelineLength();
    bool IsTimelineRemapped() const;
    static void ClearClipIndexPaths(KVN_TimeLines &root);
    void RemoveTimeRanges(const std::vector<editing::TimeRange> &ranges);
    static std::int64_t MapTimeThroughRanges(std::int64_t time, const std::vector<editing::TimeRange> &ranges);
    void RemoveClipsFromTimeline(const std::vector<int> &clips, const KVN_TimeLines &document);
    bool IsProjectModified() const;
    // ---- the editing player's commands (CSheartailAppView_EditingPlayer.cpp) ----
    // Whether the editing player's graph runs; pause and run it (nothing without a player).
    virtual bool IsEditingPlayerPlaying() const;
    virtual void PauseEditingPlayer();
    virtual void RunEditingPlayer();
    // A seek handed to the positioning thread, which performs only the newest; the thread starts
    // on the current editing player with the first one. Drags of the cursor and of markers.
    virtual void PositionEditingPlayer(std::int64_t sourceTime);
    // Ends the positioning thread (a pending seek is dropped); the caller seeks synchronously next.
    virtual void StopPositioning();
    // Ends the positioning thread, then frees the editing player.
    void DestroyEditingPlayer();
    // The synchronous seek that ends a drag: returns once the graph has taken the position.
    virtual void SeekEditingPlayerNow(std::int64_t sourceTime);
    virtual void RepaintEditingPlayer();
    virtual bool EditingPlayerHasVideo() const;
    virtual bool EditingPlayerHasAudio() const;
    // The audio stream chosen for editing: whether it exists and can take silence, and its format.
    struct EditedAudioStream
    {
        bool exists = false;
        bool silenceCapable = true;
        QString formatName;
    };
    // The editing stream of the stream selection, the silence query, and the stream's format as the
    // probe of the edited file knows it (no stream without a player).
    virtual EditedAudioStream GetEditedAudioStream();
    // Whether silence is possible for the edited audio stream; shows the warning when not.
    bool IsAudioSilenceSupported();
    virtual void LoadTimelineIntoSlider(const KVN_TimeLine &timeline, bool keepSpan, bool load);
    // The zoom items allowed in each direction.
    void SetZoomItemStates(bool zoomIn, bool zoomOut) { UpdateZoomMenuItems(zoomIn ? 1 : 0, zoomOut ? 1 : 0); }

    // ---- preview players and the stream selection (CSheartailAppView_Preview.cpp, _Streams.cpp) ----
    // The Player tab's preview of library items played back to back; failures go to the log.
    void CreatePreviewPlayer(const std::vector<const MediaLibraryItemInfo *> &items);
    void DestroyPreviewPlayer();
    // A preview stream changed: the preview is rebuilt at the same position. A change arriving
    // while one is applied (its waits serve the event loop) is applied after it.
    void ChangePreviewStream(int kind, int oldIndex, int newIndex);
    void UpdateGpsForSubtitleStream(int kind, int oldIndex, int newIndex);
    bool IsGpsDataStream(int kind, int index) override;
    int GetPreviewSubtitleStreamIndex() override;
    bool IsSideFileStream(int kind, int index) override { return std::as_const(*this).IsSideFileStream(kind, index); }
    QString GetStreamFilePath(int kind, int index) override
    {
        return std::as_const(*this).GetStreamFilePath(kind, index);
    }
    // The video and audio streams a player rendered; -1 before a file is loaded or after it closed.
    void SetVideoRenderState(int index) override;
    void SetAudioRenderState(int index) override;
    // The view's subtitle look onto the editing player's overlay; with reseek, the player seeks to
    // the timeline's position so that it shows at once.
    void ApplySubtitleSettingsToPlayer(bool reseek) override;
    // The view's player callback: 1 nothing, 2 a request flag for the timers, other E_NOTIMPL.
    HRESULT OnPlayerEvent(std::int32_t type);
    CMpegPlayerAdv *GetPreviewMpegPlayer() const;
    const QString &GetPreviewProjectPath() const;
    // The stream selection of an item (none without a detected file type); show asks when the
    // item has several streams of a kind.
    void BuildStreamSelection(const MediaLibraryItemInfo &item, bool show);
    void RefreshStreamSelection();
    virtual void CloseStreamSelection();
    CDialogStreamSelection *GetStreamSelection() const;
    // Command "Stream Selection..." (shell::kCmdStreamSelection).
    void OnStreamSelection();
    // The full-screen buttons for the player that plays: shown only when it has video.
    void UpdateVideoPanelButtons();
    // The stream selection's notice (IStreamSelectionHost).
    void OnStreamsChanged(int kind, int oldIndex, int newIndex) override;

    // ---- source helpers (CSheartailAppView_SourceHelpers.cpp) ----
    // The 0-based audio streams of the source that can be cut as silence; asked once per source.
    const std::vector<int> &QuerySilenceCapableStreams();
    // The add-camera strip for a recording's path.
    void SetCameraAddTabs(const QString &path);
    // NavigateToInterlacedFields to the timeline control.
    void ApplyTimelineControlOption();
    // A project's saved markers onto the timeline control; those at or after its length are dropped.
    void RestoreProjectMarkers(const std::vector<KVN_TimeLineMarker> &markers);
    // Greys the frame's menus and disables the view's children while a blocking indexing runs.
    void DisableChildWindowsForIndexing();
    void UpdatePanelsLayout();

    // ---- video windows and the source (CSheartailAppView_VideoWindows.cpp, the layout panel) ----
    // The second video window for camera 1 (any value but 0 and -1), else the main one.
    controls::CSkinStatic *GetCameraVideoWindow(int camera) const;
    // The camera switch's selection, 0 when none.
    int GetCameraTabIndex() const;
    int GetCameraTabIndex() override { return std::as_const(*this).GetCameraTabIndex(); }
    bool IsFirstCameraSelected() const override;
    void StoreExtraCamPlacement(QPoint offset, QSize size) override;
    // Makes the second camera's window once, at its remembered place; later calls only hand over
    // the player.
    void CreateCameraExtraView(CPlayerAdvBase *player);
    CDialogCameraExtraView *GetCameraExtraView() const { return m_cameraExtraView.get(); }
    void CloseCurrentSource();
    // A video window changed size: each player showing a stream in it places the picture again,
    // keeping its zoom.
    void RefitVideoWindow(QWidget *window) override;
    // Where a player renders the preview video stream: the camera's video window, or the
    // full-screen window while full screen is on and not suspended; 0 without a player, else 1.
    int AttachVideoWindow(CPlayerAdvBase *player, int camera);
    // 0 the preview player, 1 the editing player (each once initialised), 2 none.
    int GetPlayingPlayer() const;
    // The preview player when there is one, else the editing player (may be null).
    CPlayerAdvBase *GetActivePlayer() const;
    // The layout's scale: 1, doubled in tablet mode.
    int GetLayoutUnit() const;
    // The two rows above the timeline band plus the fixed part of the layout (558, 606 in tablet mode).
    int GetMinimumViewHeight() const;
    // A 32-bit picture of the source's columns x to x + width - 1; columns outside it are transparent.
    static QImage ExtractBitmapStripItem(const QImage &strip, int x, int width);
    // The primary screen's horizontal logical dots per inch over 96.
    static float GetDpiScale();

    // ---- initial update and components ----
    [[nodiscard]] HRESULT LoadComps();
    void ApplyLoggingToComponents();
    void CheckForUpdates();
    void EraseAllSettings();

    // ---- menu state (CSheartailAppView_CommandState.cpp) ----
    // What the menus show: the panels change the context, and the command table computes every
    // item of the frame's menus from it.
    const shell::CommandContext &commandContext() const { return m_commandContext; }
    void changeCommandState(const shell::CommandStateChange &change);
    void refreshCommandStates();
    // The items of one of the view's own popups, as it shows, after change.
    void showCommandStates(platform::ui::Menu &popup, const shell::CommandStateChange &change);

    // ---- window services ----
    void OnJoinerCmd(WPARAM flags, LPARAM operation);
    void OnJoinerBarCmd();
    void OnShowJoinManager();
    void OnTrayIconNotify(WPARAM wParam, LPARAM lParam);
    void RestoreUiAfterIndexing();
    void EnableIndexMPEG2Item(bool enable);
    void EnableKFrameAccuracyItems(bool enable);
    void CheckTimeFormatMenu(int mode);
    void EnableViewWindow(bool enable);
    [[nodiscard]] HRESULT SetTimelineKeyFrameSnap(std::int32_t value);

    // ---- state queries ----
    bool IsEditingPlaybackRunning() const;
    bool IsSensorsWindowCollapsed() const
    {
        return m_options.m_CurSensorsWindowHeight1 == layoutState()->collapsedSensorsHeight + 1;
    }
    bool IsNoGpsFile() const { return !source().hasGpsData; }
    bool IsKeyFrameSnapOn(int which) const;
    bool IsMediaLibraryMaximized() const;

    // ---- what the tests and the frame read ----
    bool IsTimeFormatWarningOpen() const;
    bool GetPersistIgnoreTrimmingErrors() const { return m_persistIgnoreTrimmingErrors; }
    void setPersistIgnoreTrimmingErrors(bool on) { m_persistIgnoreTrimmingErrors = on; }
    // The stored options (what the preference pages edit), the controls by area of the window and
    // the layout panel's state, which the first update and the splitter drags set.
    shell::ViewOptions &options() { return m_options; }
    const shell::ViewOptions &options() const { return m_options; }
    // The template's controls bound to the members of their ids, as the first update binds them.
    void DoDataExchange();
    virtual void CreateMediaLibraryPane();
    void setPreviewProjectLoaded(bool loaded) { m_previewProjectLoaded = loaded; }
    std::pair<int, int> renderStates() const { return {source().videoStream, source().audioStream}; }
    void setProjectModified(bool modified);
    dialogs::CDialogCalc *calculator() const { return m_calculator.get(); }
    // The panels this view built, for the suites that drive their steps.
    shell::ViewPanels panels();
    // The markers, intervals and their history on the timeline: the commands and the timeline
    // panel's events drive it.
    editing::MarkerEditor &markerEditor() { return *m_markerEditor; }
    const shell::ViewLayoutState *layoutState() const;
    IEditEngineControl *GetEditEngine() const { return m_pIEditEngineControl.get(); }
    platform::graph::IModuleConfig *GetEngineConfig() const { return m_pIModuleConfig.get(); }
    CKVNSliderCtrlWrap &GetSlider() { return m_slider; }
    // The tool windows: the batch manager once handed in and the join bar.
    bool HasJoinBar() const;

    // ---- saving and engine runs (CSheartailAppView_Save.cpp) ----
    // The save commands.
    void OnSaveMediaFileAs();
    void OnEditStartTrimming();
    void OnSaveAllFragmentsAs();
    void OnSaveSelectedFragmentAs();
    // True when a task was added; false when the name was cancelled or no task could be built.
    bool AddTaskToBatchList();
    void OnToggleBatchAutoFileNaming();
    // The batch manager's result: 1 updated, -1 refused or no current task, 0 name cancelled.
    int OnUpdateTask() { return UpdateSelectedBatchTask(); }
    int UpdateSelectedBatchTask();
    void OnStartBatch() { StartBatchProcessing(0); }
    void OnSaveMenuCommand(UINT id);
    void OnSlicing();
    // Runs.
    void StartTrimProcess(bool askName);
    // The batch manager's queue starts its own run.
    void StartBatchProcessing(std::int32_t selection);
    // The output-name step of every save but Save All Fragments; false on Cancel.
    bool SetOutputFileName(QString &name, bool offerKeptCutChoice, int *dontStartNow, const QString &caption,
                           int showDestination);
    editing::CommonEngineOptions GetCommonEngineOptions() const;
    // The menu check of frame accuracy (smart mode); false without the item.
    virtual bool IsFrameAccuracyModeOn() const;
    void TemporaryDestroyGraphs();
    void UpdateOutputSize();
    void OnShowProgram();
    void OnShowProgress();
    // The end of an operation, shared with the split and join runs.
    virtual void OnFinishOperation(QWidget *owner, bool noClose) { Run().OnFinishOperation(owner, noClose); }
    // The engine the runs use and the batch manager (none without its window); tests hand in doubles.
    void SetEditEngine(platform::ComPtr<IEditEngineControl> engine,
                       platform::ComPtr<platform::graph::IModuleConfig> config);
    void SetBatchManager(editing::IBatchManager *batch);
    editing::IBatchManager *GetBatchManager() const { return m_batchManager; }
    editing::EditingRun &Run();
    const QString &GetOutputFolderShown() const;
    platform::ui::TrayIcon *GetTrayIcon() const { return m_trayIcon.get(); }

    // ---- opening files, preparing and setting up a source (CSheartailAppView_Open.cpp) ----
    // Makes path (a media file or a tab's temporary project) the edited source; non-zero when
    // loaded. The view is disabled and the frame busy meanwhile.
    int LoadMediaFile(const QString &path, const QString &indexPath);
    bool ReLoadFile(const QString &path, const QString &indexPath);
    void OpenSourceFileDialog(int slot);
    void OpenSingleMediaFile(const QString &path, int slot);
    void LoadSecondFileToGraph(const QString &path);
    // kind 1: the output folder, else the input folder.
    void InitPath(const QString &path, int kind);
    void InitFileName(QString &path, int kind) const;
    bool CaptureSettingsForNextFile();
    // The next file's start: the encoder list, the marker pair (0, 1) and no edit stream chosen.
    void ResetForNextFile();
    bool OnFileClose();
    void PreprocessASF(QString &path, bool &again, bool &abort);
    HRESULT CheckAsfDamage(const QString &path, bool &damaged);
    HRESULT CheckIndexNeeded(const QString &path, bool &seekable);
    // 0 index, 1 remux (path becomes the chosen folder), 2 cancel.
    virtual int AskIndexOrRemux(QString &path, const QString &text);
    HRESULT IndexAsfFile(const QString &path);
    // folder in, the remux target out.
    bool RemuxSourceFile(const QString &sourcePath, QString &folder);
    // The ASF check, repair and in-place indexing (CSheartailAppView_AsfPreparation.cpp).
    // 0 when repaired, else the repair's code (an ASF code).
    std::uint32_t RepairAsfFile(const QString &sourcePath, const QString &targetPath);
    void OnRepairWindowsMediaFile();
    // The Windows Media file under the editor, which Tools > Repair Windows Media File repairs: the
    // source itself, or the one file of the edited timeline; empty when there is none.
    QString RepairableWindowsMediaFile();
    class CWMStatusCallback;
    CDialogProgress &asfProgressWindow(int operation);
    std::shared_ptr<CAsfIndexer> m_asfIndexer;
    // The file repaired in the current load: found damaged again, it loads as it is.
    QString m_asfRepairedPath;
    void ApplyAviDemuxerChoice();
    bool InitClipwright(const QString &path);
    bool InitVideoWindow();
    void InitTimeLine();
    void InitSourceLength();
    HRESULT SetEngineIndexFile();
    void SetInitialTimeFormat();
    void InitFACapability();
    void InitFiltersList();
    void InitGPSParser(const QString &path);
    bool IsContentProtected(const QString &path) const;
    CMpegPlayerAdv *GetEditingPlayerAdv() const { return editingPlayerOwner().get(); }
    bool IsSourceLoaded() const { return source().loaded; }
    const QString &GetInputFolder() const;
    const QString &GetSourceIndexPath() const;
    const CMediaTypeChecker &GetSourceProbe() const { return source().probe; }
    std::int64_t GetSourceLength() const { return source().length; }
    // ---- editing tabs and the player tab (CSheartailAppView_Tabs.cpp) ----
    void SwitchEditingTab(int tab);
    void ResetProjectTabs();
    void ResetTimeline();

    // ---- switching the edited source, two cameras, tools (CSheartailAppView_SourceSwitch.cpp,
    // CSheartailAppView_Cameras.cpp, CSheartailAppView_Tools.cpp) ----
    // Reloads path (a changed project) into a new editing player at its position plus offset; the
    // timeline moves by offset too. Refused while a stream change runs.
    void SwitchSourceFile(const QString &path, std::int64_t offset, bool reloadExtras);
    // Rewrites the project's streams for the kind's new index (-1 none) and reloads it, keeping
    // position, markers, zoom and playing. The stop wait is bounded: on time-out the change is
    // abandoned and the old streams reloaded.
    void ChangeEditingStream(int kind, int oldIndex, int newIndex);
    void RefreshSliderConfigInterface();
    // The current file (the clip under the cursor) or all files off the edited timeline.
    void RemoveFilesFromTimeline(bool allFiles, bool withUndo);
    // The files' clips out of the tab's timeline, made the edited one, as one undo step that
    // holds the library items going with them; false when the tab cannot be edited or uses none.
    bool RemoveLibraryFilesFromTab(int tab, const QStringList &paths, std::shared_ptr<IRemovedLibraryItems> items);
    bool IsSourceChangeRunning() const;
    void RestoreVolume(bool wasPlaying);
    bool TimelineHasAudioSilence() const;
    // An AVI holding the two cameras as two "XBLB" video streams.
    static bool IsXblbSource(const CMediaTypeChecker &probe);
    // The active tab's first file has a partner camera file.
    bool IsTwoCameraEdit() const;
    const ViewSourceSwitch &GetSourceSwitchState() const;
    // Whether the editing player reports the stopped state; a test can keep it from stopping.
    virtual bool IsEditingPlayerStopped(CMpegPlayerAdv &player);
    // Two cameras.
    void LinkSecondCameraFile();
    void SwitchCamera(int camera);
    void UpdateCameraSwitchButtons();
    void ShowCameraExtraView(bool show);
    // Tools and help.
    void OnScreenshot();
    const QString &GetLastScreenshotPath() const;
    void ShowLastScreenshot();
    void ShowOutputFile();
    void ShowInputFile();
    void OpenInNewInstance();
    void OnEnableLogs();
    void OnBrowseLogs();
    void OnClearLogs();
    void OnTimeCalculator();
    void OnHistoryList();
    void OnShowPreviewFilters();
    void OnExitProgram();
    const ViewTools &GetToolsState() const;
    // ---- projects, task and join lists, backups and missing sources (shell::ProjectsPanel; the view's
    // side in CSheartailAppView_Projects.cpp) ----
    // Opens a project into one new tab after the Player tab, its library rebuilt; the failure (after
    // its box) leaves everything as it was.
    HRESULT OpenProjectFile(const QString &path);
    // Loads the timeline's files as the edited source and restores what its view record stores that
    // differs from the control.
    virtual void ApplyProjectTimeline(const KVN_TimeLine &timeline);
    // A preview project: copied into the view's own temporary project, which is played.
    HRESULT LoadPreviewProjectFile(const QString &path);
    // The project writer: the path written to (the unchanged path after a cancel, empty after an
    // empty choice); saved tells whether anything was written.
    virtual QString SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory);
    void OnOpenProject();
    // 1 when written, else 0.
    int OnSaveProject();
    int OnSaveProjectAs();
    void OnLoadJoinList();
    void OnSaveJoinList();
    void OnSaveJoinListAs();
    void SetCurrentPosition(std::int64_t time);
    // Takes the files out of every editing tab's stored timeline.
    void RemoveFilesFromTabTimelines(const QStringList &paths);
    // The batch manager's commands (WM_TASKLIST_CMD: lParam the operation, wParam its argument).
    virtual void OnTaskListCmd(WPARAM wParam, LPARAM lParam);
    void OnLoadTaskList();
    QString SaveTaskListFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory);
    void OnSaveTaskList();
    void OnSaveTaskListAs();
    void SetTaskListModified(bool modified);
    bool IsTaskListModified() const;
    void OpenTaskListInBatchManager(const QString &path, std::vector<KVN_TimeLine> tasks);
    void OpenJoinListInJoinManager(const QString &path);
    bool IsCurrentTaskUnchanged();
    void SetJoinManager(editing::IJoinManager *join);
    // Backups: written only when their bytes changed, moved when their name changes.
    QString GetBackupFolder() const;
    virtual void WriteProjectBackup();
    void SaveTaskListBackup();
    void SaveBackups();
    void DeleteProjectBackups();
    void DeleteTaskListBackup();
    virtual void OnTimerAutoBackup();
    // Asks for each missing file and the output folder; false only without a timeline or owner.
    bool ResolveMissingSources(KVN_TimeLine *timeline, QWidget *owner);
    bool ResolveMissingSources(std::vector<KVN_TimeLine> &timelines, QWidget *owner);

    // ---- command state, questions, closing and playback (CSheartailAppView_CommandState.cpp,
    // _Questions.cpp, _Closing.cpp, _Playback.cpp) ----
    // The menus, buttons and fields for a loaded source; the Time format items; the zoom items
    // (1 enabled); the four step items by frame or, for sound alone, by time.
    void EnableEditingControls(bool enable);
    void EnableViewMenu(bool enable);
    void UpdateZoomMenuItems(int canZoomIn, int canZoomOut);
    void UpdateStepMenuTexts(bool timeSteps);
    void UpdateMenuItems();
    bool IsFileSizeCalculable() const;
    // 6 repair into repairedPath, 7 not.
    int AskRepairCorruptedFile(const QString &sourcePath, QString &repairedPath);
    // Save, Don't Save or Cancel about changes; false when cancelled or nothing could be saved.
    bool AskSaveProjectChanges();
    bool AskSaveBatchListChanges();
    bool AskSaveJoinListChanges();
    // Loads a task list or a join list for LoadFile: the file is read first, then the edit's and
    // the list's questions are asked (when `ask`), then the edit closes; false when refused or
    // cancelled, with edit and lists as they were.
    bool LoadTaskListAsked(const QString &path, bool ask);
    bool LoadJoinListAsked(const QString &path, bool ask);
    // The shared step of both: the edit's question, then the list's (`askList`), then the edit
    // closes; false when either was cancelled, with the edit kept.
    bool GiveEditWayToList(bool ask, bool (CSheartailAppView::*askList)());
    // Offers to write the edit back into the batch manager's current task when they differ.
    void AskUpdateBatchTask();
    // The project question of a road that replaces the edited work; false on Cancel. Don't Save
    // takes effect only when the work is replaced (DiscardReplacedProject), so a file or project
    // that is refused leaves the changes and their backups as they were. The road forgets the
    // answer when it ends (ForgetReplacingAnswer).
    bool AskSaveBeforeReplacing();
    void DiscardReplacedProject();
    void ForgetReplacingAnswer() { m_discardOnReplace = false; }
    // The project's Save, Don't Save or Cancel question, without what its answers clear.
    shell::SaveChangesQuestion projectQuestion();
    // A second camera's file: false (after the message) when unknown or without video.
    bool CheckFileIsSupported(const QString &path);
    // WM_DESTROY of the view's window.
    void OnDestroy();
    // The playback commands and the state the timers follow.
    void Play();
    void Pause();
    void Stop();
    void ShowPlayPauseButton(bool playing);
    void StopEditingPlayback();
    void PausePreview();
    void ToggleMute();
    // WM_HSCROLL from the volume, zoom and preview sliders; false for any other.
    bool OnViewHScroll(WPARAM wParam, LPARAM lParam);
    void ZoomVideoAtCentre(bool in);
    void OnTimerPreviewPlayback();
    CLSID GetVideoRendererClsid() override;
    // Whether the edited video can be re-encoded for frame-accurate cuts; E_FAIL without an
    // editing player or a video type. The answer is set only when the check succeeded.
    HRESULT CheckEditingFormatEncoder(FrameAccuracyCheckResult &result);
    // How long closing waits for a stopped run to end.
    static constexpr std::uint32_t kCloseRunStopWaitMs = 10'000;

protected:
    virtual void UpdatePlayPauseButton();
    virtual void SetVolumeControls();
    virtual void OnTimerEditingPlayback();
    // A timeline file opened in the editing player at a source position, paused.
    virtual void OpenTimelineInEditingPlayer(const QString &file, std::int64_t position);
    // Save of the questions: true when written.
    virtual bool SaveProjectForQuestion();
    virtual bool SaveTaskListForQuestion();
    // The batch manager's window while the view's own batch manager is the one in use.
    virtual QWidget *GetBatchManagerWindow() const;

private:
    void mapPlaybackCommands();
    void StopRunForClose();
    void ReleaseOnDestruction();
    // The playback panel's road into the view (CSheartailAppView_PlaybackHost.h).
    class PlaybackHost;
    std::unique_ptr<PlaybackHost> m_playbackHost;
    std::unique_ptr<shell::PlaybackPanel> m_playbackPanel;

    // ---- layout, skins and tablet mode, full screen (the layout panel; CSheartailAppView_Skins.cpp) ----
public:
    // Lays every control out for the client rectangle, and the layout refresh (the client
    // rectangle of the moment).
    virtual void RecalcLayout();
    // The fonts and skin bitmaps of the mode; the timeline menu's item pictures.
    void SetFonts();
    void LoadSkinBitmaps();
    // Starts rendering on workers the frame each skinned button will first draw, once the
    // start-up has set their states.
    void PrefetchSkinButtonFrames();
    void SetMenuBitmaps();
    const std::vector<QImage> &GetMenuBitmaps() const;
    // The timeline context menu's item pictures, cut from bitmap 252 of the mode its menu was given
    // them in, when first drawn or asked for.
    struct MenuPictures
    {
        std::vector<QImage> images;
        std::optional<platform::ui::SkinMode> mode;
    };
    mutable MenuPictures m_menuPictures;
    // Whether tablet mode applies now; the resources of the tablet flag made current.
    virtual bool DetectTabletMode();
    void SwitchResourcesByMode();
    // WM_SETTINGCHANGE: section is the changed section's name (null for none).
    void OnSettingChange(UINT flags, const char16_t *section);
    // The panel toggles 1397 to 1400 and the size change.
    void HideMediaLibrary(bool rememberWidth);
    void ShowMediaLibraryColumn();
    void MaximizeMediaLibrary();
    void RestoreEditingArea();
    void OnViewSize();
    // Which save-panel button (0 to 4 and more) and which cut-out button (0, 1, other) show.
    void SetEditPanelVisibleButtonIndex(std::int32_t index);
    void SetDeselectVisibleButtonIndex(std::int32_t index);
    // Whether the desktop composes windows, so that the pop-ups over the video may be see-through:
    // Linux desktops with Qt's window opacity always compose.
    virtual bool IsCompositionEnabled() const { return true; }
    // Full screen.
    virtual void EnterFullScreen();
    void ShowFullScreenControls(bool show);
    bool IsCursorOverFullScreenControls(QPoint screenPoint) const;
    void ShowEditingControls(bool show);
    bool AreEditingControlsShown() const;
    void OnExitFullScreenButton();
    // The full-screen part of a real mouse move: the cursor and the strip come back, the idle
    // timer starts again.
    void OnFullScreenMouseMove();
    // Timer 3: an idle cursor off the strip is hidden with the strip.
    void OnIdleCursorTimer();
    // The media library column's width in the layout (0 while a preview project is loaded, the
    // hide button's width while the library is hidden); the panels' width rules may answer it.
    virtual int GetLayoutMediaLibraryWidth() const;

protected:
    virtual QWidget *GetFullScreenVideoWindow() const;
    virtual bool IsFullScreenSuspended() const { return false; }
    virtual void OnFrameMoved(int x, int y);
    virtual void PlaceDragFilesWindow();
    // The add-files overlay over the timeline, shown (only while the editing area is) or hidden.
    void ShowDragFilesWindow(bool show);

private:
    // The layout panel and the view's side of it (a nested LayoutHost), made and deleted in
    // CSheartailAppView_Layout.cpp so that this header needs only their names.
    class LayoutHost;
    struct LayoutDeleter
    {
        void operator()(LayoutHost *host) const;
        void operator()(shell::LayoutPanel *panel) const;
    };
    std::unique_ptr<LayoutHost, LayoutDeleter> makeLayoutHost();
    std::unique_ptr<shell::LayoutPanel, LayoutDeleter> makeLayoutPanel();
    std::unique_ptr<LayoutHost, LayoutDeleter> m_layoutHost = makeLayoutHost();
    std::unique_ptr<shell::LayoutPanel, LayoutDeleter> m_layoutPanel = makeLayoutPanel();

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    // ---- settings and refreshes; virtual so that a test can see the routing reach them ----
    // The options on the global settings store (CSheartailAppView_Settings.cpp).
    virtual void LoadSettings();
    virtual void SaveSettings();
    // The editing parts.
    virtual void OnCalculatorCmd(WPARAM wParam, LPARAM lParam);
    virtual void PushKeyFrameCheckAction(UINT id, bool checked);
    virtual void OnFieldPathCommand(WPARAM window, LPARAM command);
    virtual bool IsMp4vVideo();
    // The demuxer, accuracy and time-display settings re-applied.
    virtual void ApplyAviDemuxerSetting();
    // The loaded source's player built again at the same place and state.
    void rebuildEditingPlayerInPlace(bool restoreVolume);
    virtual void ApplyAccuracyMode();
    virtual void ApplyTimeDisplaySetting();
    // Settings refresh (CSheartailAppView_SettingsRefresh.cpp). Compare mode on: the library's
    // first two files open compared; off: the compared files go into the library.
    virtual void ApplyCompareFilesMode();
    // An MP4 source loaded again with its markers, intervals, zoom, position and playing state.
    virtual void ReloadForInterlacedFields();
    // The editing player rebuilt with the renderer settings at the same position and state.
    virtual void ApplyRendererSettings(int flag);
    // After a load that keeps the settings: the timeline control takes the intervals kept for the
    // file and the view its marker pair; 0 when no file is loaded.
    int RestoreSliderState();
    // The library's tiles take their thumbnails from this video stream.
    void SetLibraryThumbnailStream(int stream);
    bool IsEditedSourceMp4() const;
    // The editing player's frame-grid snap of a time: non-zero when it moved it, -1 without a player.
    virtual int SnapToEditingPlayerGrid(std::int64_t &time);
    // The editing player (null while no source is loaded), whether it holds video or audio, and a
    // seek of it; the preview player.
    virtual CPlayerAdvBase *GetEditingPlayer() const { return editingPlayerOwner().get(); }
    virtual CPlayerAdvBase *GetPreviewPlayer() const;
    virtual bool EditingPlayerHasMedia() const;
    virtual void SeekEditingPlayer(std::int64_t time);
    // Loads a tab's timeline into the editor (CSheartailAppView_Tabs.cpp); the marker selection
    // of the editing parts.
    virtual void ActivateEditingTab(int tabId);
    virtual void ResetMarkerSelection();
    virtual void UpdateSelectionLabel();
    // ---- saving and engine runs (CSheartailAppView_Save.cpp) ----
    // The run's follow-up, routed from messages and timer 2.
    virtual void UpdateTrayIconTip();
    virtual void OnRunProgress(int operation);
    virtual HRESULT RefreshOutputSizeLabel();
    virtual void MinimizeToTray();
    virtual void RemoveTrayIcon();
    virtual HRESULT RestoreGraphsAfterRun();
    virtual void OnEngineErrorMessage(WPARAM wParam);
    // The save dialog's filter string with its table of output types.
    virtual QString BuildSaveFilterString(editing::OutputFilterTable &table, int flag);
    // The output-name step as building or updating a batch task calls it.
    virtual bool SetOutputFileName(QString &name) { return SetOutputFileName(name, false, nullptr, QString(), 0); }
    virtual std::uint32_t GetTrackFlagsFromOptions() const;
    virtual void AddCompanionOutputs(KVN_TimeLine &timeline);
    // Pauses playback before a run; true.
    virtual bool PauseBeforeRun();
    // Opens the split dialog's window modeless, unless it is open (CSheartailAppView_Split.cpp).
    virtual void ShowSlicingDialog();

    virtual void ShowNoTimeIntervalWarning();
    // The length in seconds of a file dropped on the batch manager, measured by an engine of its own
    // (never the one a run may be using); false when it cannot be opened or measured.
    virtual bool MeasureDroppedMediaFile(const QString &path, double &seconds);
    // Opens a project's or task's files as the edited source; the road the source switch takes.
    virtual int LoadProjectSource(const QString &path) { return LoadMediaFile(path, QString()); }
    // The timeline control's calls; the control made by the first update.
    virtual ISliderControl *TimelineControl() const { return m_slider.Control(); }
    // Whether a library item is MPEG video or MPEG audio by its probe.
    virtual bool IsMpegItem(const MediaLibraryItemInfo &item) const;
    // The media library.
    virtual void OnMediaLibraryCtrlMessage(WPARAM wParam, LPARAM lParam);
    virtual void OnFrameFilesDropped();
    virtual void DropAllMediaLibraryItemsToTimeline();
    virtual void MatchTimelineFilesWithMediaLibrary(void *files);
    virtual void DropIndexedItemsToTimeline(void *request);
    virtual void StopMediaLibraryIndexation();

    // The engine's component list into the frame's table, during the first update.
    void ReadComponentList();
    // The engine's configuration interface the first update works with (LoadComps sets it).
    void SetEngineConfig(platform::ComPtr<platform::graph::IModuleConfig> config) { m_pIModuleConfig = std::move(config); }

public:
    // ---- tooltips and control texts (CSheartailAppView_Tooltips.cpp) ----
    // After a language switch: the tooltips and captions, the texts the view's controls, panes and
    // tool windows show, the marker kind and the Player tab's caption, then the layout for the new widths.
    void RetranslateTexts() override;
    // The labels' context menu (233) reloaded and localised, and the labels' font size by language.
    void LayoutInfoLabels();
    // The tooltips and the captions that are not drawn from bitmaps.
    shell::ControlTextsPanel &controlTextsPanel();

    // ---- keys, mouse and context menus (CSheartailAppView_Input.cpp) ----
    // Pre-translation: the key filter with the hotkey lookup, the view's own keys, focus and wheel.
    virtual bool TranslateViewHotkeys(platform::ui::Msg &msg);
    // The preferences window's hotkey lookup: 1 when a key is a hotkey and the view took it (it was
    // sent 0x401), else 0; 0 without the window.
    virtual int TranslateHotKey(const platform::ui::Msg &msg);

    // ---- the preferences window (CSheartailAppView_Preferences.cpp) ----
    // Creates the window once, registers the menus that show key names and loads "config.xml".
    void CreatePreferencesWindow();
    CPreferencesDialog *GetPreferencesDialog() const;
    // 33042: the Smart Mode page brought up to date, then the window shown.
    void OnPreferences();
    // Shows the window on the page of the template.
    void ShowPreferencesPage(int templateId);
    // The Smart Mode page: the all-codecs list (once), the open format's codecs, the chosen pair
    // and the preferred codecs of one role (empty without the page).
    void UpdateSmartTrimmingPage(const std::vector<FrameAccuracyFilter> &filters);
    void SetChosenCodecsText();
    QString GetPreferredCodecsText(bool selector) const;
    // WM_SMART_TRIMMING_CMD's re-check for the first video stream chosen for editing.
    HRESULT CheckFACapabilityForMediaType(const AM_MEDIA_TYPE *videoType);
    // Ctrl and Shift as held now (MK_CONTROL, MK_SHIFT).
    virtual WPARAM HeldKeyModifiers() const;
    // Splitter strips (view client coordinates).
    bool HitTestPanelSplitter(QPoint point) override;
    bool HitTestMediaLibraryWidthSplitter(QPoint point) const;
    bool HitTestMediaLibraryHeightSplitter(QPoint point) const;
    bool HitTestMapPanelSplitter(QPoint point) const;
    void OnLButtonDown(QPoint point);
    void OnLButtonUp();
    void OnLButtonDblClk(QPoint point);
    void OnMouseMove(QPoint point);
    void OnMouseWheel(WPARAM wParam, QPoint screen);
    void OnContextMenu(QPoint screen);
    // The mouse's dispatch, the video window's and drop-down buttons' menus, panning a zoomed video.
    shell::InputPanel &inputPanel();
    bool PanZoomedVideo(QPoint delta) override;
    void ShowVideoWindowMenu(CSkinStaticVideoWindow &window, QPoint screen) override;
    void MouseLeftVideoWindow(CSkinStaticVideoWindow &window) override;
    // The current player's state without waiting (2 running, 32 in transition); 0 without one.
    virtual std::int32_t QueryCurrentPlayerState();
    // -1 without a player, else whether the player that plays has video.
    int ActivePlayerVideoState() const override;
    const shell::ViewInputState &GetInputState() const { return m_input; }

    // ---- panels, view menus and companion windows (CSheartailAppView_Panels.cpp) ----
    virtual void UpdateMediaLibraryPanel();
    void UpdatePlaylistViewButtons();
    void UpdateEditingAreaVisibility();
    void UpdateInputOutputPanel();
    virtual void SwitchTimeFormat(int mode);
    virtual void ToggleTimelineStrip(UINT id);
    // The panel commands (shell::kCmdPanelInputOutput to shell::kCmdPanelSensors): their options are their state.
    virtual void TogglePanel(UINT id);
    virtual void SetMapProvider(int bitmapId);
    // ---- the information panel, painting, the map and sensor panels
    // (CSheartailAppView_Information.cpp, CSheartailAppView_Painting.cpp, CSheartailAppView_Map.cpp) ----
    // The panel's values: duration, byte size, the previewed streams' descriptions, the output size.
    virtual void UpdateMovieInformation();
    // The duration labels 1025 and 1178: the Player tab's preview length, else the timeline's.
    void UpdateDurationInfo();
    void UpdateCameraFileLabels();
    // The view's own painting into painter, which covers the client area.
    void OnDraw(QPainter &painter);
    // The map re-initialised: with no track in the store, every map and sensors control hidden.
    virtual void InitMap();
    void UpdateMapPanelVisibility();
    void UpdateSensorsWindowVisibility();
    void UpdateSensorsPanelButtons();
    // A track position reached by a player; nothing while the store holds no track.
    virtual void OnGpsPositionUpdate(const std::int64_t *time, int flag);
    bool IsMapStarted() const { return m_mapStarted; }
    const CGpsTrackStore &GetGpsTrackStore() const { return m_gpsTrackStore; }
    const CMapBrowser &GetMapBrowser() const { return m_mapBrowser; }
    // Made when first asked for.
    CSensorsWindow &GetSensorsWindow();
    void OnFrameAccuracy();
    void OnObeySampleTimes();
    // The encoder check of the edited stream: S_OK with possible set, or a failure.
    virtual HRESULT AskFrameAccuracyEncoder(bool &possible);
    QString GetProgressText() const;

private:
    // ---- construction (CSheartailAppView.cpp) ----
    void SetDefaults();
    int OnCreate();
    void mapCommands();

    // ---- lookups (CSheartailAppView_TimeFields.cpp) ----
    std::int64_t PositionToTime(std::int64_t position) const;
    QString FormatDefaultName(int counter) const;
    // The time fields panel's road into the view (CSheartailAppView_TimeFieldsHost.h).
    class TimeFieldsHost;
    std::unique_ptr<TimeFieldsHost> m_timeFieldsHost;
    std::unique_ptr<shell::TimeFieldsPanel> m_timeFields;

    // ---- the frame (CSheartailAppView_Frame.cpp) ----
    platform::ui::Menu *frameMenu() const;
    platform::ui::Menu *frameSubMenu(int position) const;
    void frameSetRelayWindow();
    void frameSetComponentInfo(int index, const QString &name, const QString &version, const QString &path);
    void frameShowComponentInfo();
    void frameShow();

    // ---- the first update (CSheartailAppView_InitialUpdate.cpp) ----
    void CreateTimelineControl();
    void ApplyControlColours();
    void frameSetBusy(bool busy);
    void CreateSidePanelWindows();
    void CreateToolWindows();
    void ShowMissingComponents();
    void FinishInitialUpdate();
    void addComponentRow(const QString &name, const QString &version, const QString &path);
    [[nodiscard]] HRESULT createComponent(const CLSID &classId, const IID &iid, const QString &displayName,
                                          void **slot);

    // ---- routing (CSheartailAppView_Routing.cpp) ----
    void OnMediaLibraryIndexationFinished(WPARAM wParam, LPARAM lParam);
    void OnSmartTrimmingCmd();

    // ---- command state (CSheartailAppView_CommandState.cpp) ----
    // The source's part of the command context; called as a source is loaded (UpdateMenuItems) and
    // when it goes (EraseAllSettings), before the loaded source says so.
    void updateCommandStates(bool sourceLoaded);
    // The options and the history in the context, as they are now.
    void readCommandOptions();
    shell::CommandContext m_commandContext;

    shell::IViewApplication &m_app;
    CMainFrame *m_pMainFrame = nullptr;
    platform::ui::WindowHandle m_viewHandle;
    QObject m_guiContext;
    // The add-files overlay's road into the view (CSheartailAppView_Callbacks.h).
    class SliderAddFilesView;
    std::unique_ptr<SliderAddFilesView> m_sliderAddFilesView;
    // The name and module path of each row of the frame's component table, in order.
    std::vector<std::pair<QString, QString>> m_componentRows;

    // The controls, by area of the window (ViewControls.h).
    shell::ViewControls m_controls;
    // The timeline control and its two companion windows (made by the first update).
    CKVNSliderCtrlWrap m_slider;
    QPointer<controls::CTimelineSliderHintWindow> m_sliderHint;
    QPointer<controls::CSliderAddFilesWindow> m_sliderAddFiles;

    // The stored options (ViewOptions.h).
    shell::ViewOptions m_options{};

    // The engine's control and the module configuration.
    platform::ComPtr<IEditEngineControl> m_pIEditEngineControl;
    platform::ComPtr<platform::graph::IModuleConfig> m_pIModuleConfig;

    // The view's own tool windows.
    std::unique_ptr<dialogs::CDialogCalc> m_calculator;
    std::unique_ptr<dialogs::CDialogHistoryList> m_historyList;
    std::unique_ptr<CDialogProgress> m_progress;

    // The loaded skin bitmaps, by resource id; the view's two (394, 154) are loaded when first drawn,
    // in the mode in use when the view was made, until the skins load them.
    std::map<int, QImage> m_bitmaps;
    platform::ui::SkinMode m_bitmapsMode = platform::ui::SkinMode::Normal;
    const QImage &viewBitmap(int id);

    // The panels below hold references to the sibling panels they are given, which may be declared
    // after them and so go first: a panel's destructor must reach none of them. The view's
    // destructor frees the players (ReleaseOnDestruction) before any panel goes.
    // The editing tabs panel (its road into the view: CSheartailAppView_TabsHost.h) owns the tabs'
    // state and the temporary project.
    class TabsHost;
    std::unique_ptr<TabsHost> m_tabsHost;
    std::unique_ptr<shell::EditingTabsPanel> m_tabsPanel;

    // Whether Ignore Trimming Errors is kept beyond the run, and the accuracy mode.
    bool m_persistIgnoreTrimmingErrors = false;
    std::int32_t m_currentAccuracyMode = 1;
    // The timeline control's configuration interface.
    platform::ComPtr<platform::graph::IModuleConfig> m_sliderConfig;
    // The second camera's window and the second file's camera (-1 none).
    std::unique_ptr<CDialogCameraExtraView> m_cameraExtraView;
    int m_secondFileCamera = -1;
    bool m_discardOnReplace = false; // the changes go once the work is replaced
    void mapTimelineCommands();

    // Windows disabled while a blocking indexing runs, with the state to give back.
    std::vector<std::pair<QPointer<QWidget>, bool>> m_windowsBlockedByIndexing;

    // ---- saving and engine runs (CSheartailAppView_Save.cpp) ----
    bool isFileLoaded() const;
    // The source path, or the media file under a timeline source.
    QString mediaSourcePath() const;
    void mapSaveCommands();

    // Keys and mouse: the drags and the key filter's state.
    void mapDropDownButtons();
    shell::ViewInputState m_input;

    // What a run and the saving panel need of the view (CSheartailAppView_RunHost.h,
    // CSheartailAppView_SaveHost.h).
    class RunHost;
    class SaveHost;
    std::unique_ptr<RunHost> m_runHost;
    std::unique_ptr<SaveHost> m_saveHost;
    std::unique_ptr<shell::EditingRunSlot> m_runs;
    std::unique_ptr<shell::SavePanel> m_save;
    editing::IBatchManager *m_batchManager = nullptr;
    // The batch manager the view makes at its construction and its road into the view
    // (CSheartailAppView_TaskListHost.h); lives until the view closes.
    class TaskListHost;
    std::unique_ptr<TaskListHost> m_taskListHost;
    void CreateBatchManager();
    // Gives the batch manager the view's window for its requests and has it report its menu state.
    void ConnectBatchManager();
    // Tells the batch manager whether a source is loaded (it refreshes its menu state); no task is
    // current afterwards.
    void TellBatchManagerSource(bool loaded);
    std::unique_ptr<platform::ui::TrayIcon> m_trayIcon;

    // ---- preview players and the stream selection ----
    // The players' callback object (CSheartailAppView_Callbacks.h).
    class XPlayerCallback;
    std::unique_ptr<XPlayerCallback> m_playerCallback;
    // The stream selection panel's road into the view (CSheartailAppView_StreamSelectionHost.h).
    class StreamSelectionPanelHost;
    std::unique_ptr<StreamSelectionPanelHost> m_streamSelectionPanelHost;
    // Declared before the preview panel: the preview player, which reads its streams, goes first.
    std::unique_ptr<shell::StreamSelectionPanel> m_streamSelectionPanel;
    // The time mode shown before frame alignment was turned off (-1 none).
    int m_timeModeBeforeNoAlignment = -1;
    // The preview panel, which owns the preview player, and its road into the view
    // (CSheartailAppView_PreviewHost.h).
    class PreviewHost;
    std::unique_ptr<PreviewHost> m_previewHost;
    std::unique_ptr<shell::PreviewPanel> m_preview;

    // ---- the media library (shell::MediaLibraryPanel; the view's side in
    // CSheartailAppView_MediaLibrary.cpp, drops onto the tabs' timelines in CSheartailAppView_Drops.cpp) ----
public:
    // Adds the first of the entries (probed on a worker while this thread pumps messages) and
    // gives it a tile; the ids of the items that got one. One adding at a time.
    std::vector<std::int32_t> AppendFilesToMediaLibrary(const MediaFileEntries &entries, bool addToRecentFiles);
    // The open dialog's filter of media files, localised.
    QString GetMediaFilesFilter() const;
    void OnMediaLibraryAddFiles();
    void OpenFilesIntoMediaLibrary();
    // Queues the items (library indices) and arranges the follow-up of the mode (0 to 4); true when
    // a waiting thread was started or joined.
    bool IndexMediaLibraryItems(const std::vector<int> &indices, int mode, std::shared_ptr<void> payload);
    void IndexAllMediaLibraryItems();
    void PreviewSelectedMediaLibraryItem();
    void ShowPreviewTab(const QString &path);
    void UpdateMediaLibraryButtons();
    // Files dropped on the main window (the frame's list of one file).
    void OpenDroppedFiles();
    void MatchTimelineIndexes(const std::vector<std::int32_t> &ids);
    // Drags over the timeline (view client coordinates): library items ("MediaLibElement") while
    // the editing player does not play, and files; the drop answers the effect it took. Library
    // items over the timeline show the drag hint until the drag leaves or drops.
    std::uint32_t OnTimelineDragOver(const QMimeData &data, QPoint point);
    std::uint32_t OnTimelineDrop(const QMimeData &data, QPoint point);
    void OnTimelineDragLeave();
    CMediaLibraryCtrlThumbnails *GetMediaLibraryControl() const;
    // Closing: the waiting thread only cancels the indexing and ends; then the panel stops.
    void CloseMediaLibraryIndexing();
    // The item menu's commands (the commands panel; CSheartailAppView_LibraryCommands.cpp).
    void OnRemoveMediaLibraryItems();
    void OnSelectAllMediaLibraryItems();
    void OnBrowseMediaLibraryFile();
    void OnIndexSelectedMediaLibraryItems();
    void OnCopyMediaLibraryPaths();
    // Shows the file selected in the desktop's file manager.
    virtual void ShowFileInExplorer(const QString &path);
    // Relabels the file-name edit menu's copy, browse and open items in both its popups.
    static void LocalizeFileEditMenu(platform::ui::Menu &menu);
    // Relabels the library item menu.
    static void LocalizeMediaLibraryMenu(platform::ui::Menu &menu);

protected:
    // Steps of the editing road the library calls.
    // Before an adding: the edited tab keeps its timeline text, and its source, the preview and
    // the stream selection close; the library and the tabs stay.
    virtual void CloseFileBeforeAdding();
    // The ASF preparation: false when the user cancelled; changed when the path or file changed.
    virtual bool PrepareAsfForLibrary(QString &path, bool &changed);
    virtual void CreateLibraryPreviewPlayer(MediaLibraryItemInfo &item);
    // Pauses the preview player when it plays.
    virtual void PausePreviewForSelection();
    // Loads the project a drop rewrote (the view's project file) as the edited source, then puts
    // the markers back and goes to the position; false when it did not load.
    virtual bool LoadDroppedProject(const QString &path, const KVN_TimeLineView &markers, std::int64_t position);
    // The edited tab forgets its items and timeline, so that a drop of every item rebuilds it.
    virtual void StartEmptyTimelineForCurrentTab();
    virtual void RefreshStreamSelectionAfterIndexing();
    // An added file enters the program's recent-file list.
    virtual void AddLibraryFileToRecentFiles(const QString &path);

private:
    // What the panel asks of the view (CSheartailAppView_MediaLibraryHost.h).
    class MediaLibraryPanelHost;
    // The indexing follow-ups (CSheartailAppView_Routing.cpp): a new waiter for a record, and its run.
    void startIndexationWaiter(std::unique_ptr<MediaLibIndexationRecord> record);
    void RunIndexationFollowUp(MediaLibIndexationRecord &record);
    // The file the preview tab was last shown for.
    QString m_previewPath;
    // The item menu's commands, the control's input, folder indexing and the drops onto the
    // timelines, and their road into the view (CSheartailAppView_MediaLibraryCommandsHost.h).
    // Declared before the library panel, whose control's input they take, so that they outlive it.
    class MediaLibraryCommandsHost;
    std::unique_ptr<MediaLibraryCommandsHost> m_libraryCommandsHost;
    std::unique_ptr<shell::MediaLibraryCommandsPanel> m_libraryCommands;
    // The panel and its host, made for the two pointers below, which own them (the header sees
    // neither class); the panel's list, control and indexing state, for the view's other slices.
    shell::IMediaLibraryPanelHost *makeMediaLibraryPanelHost();
    shell::MediaLibraryPanel *makeMediaLibraryPanel();
    std::unique_ptr<shell::IMediaLibraryPanelHost> m_mediaLibraryPanelHost{makeMediaLibraryPanelHost()};
    std::unique_ptr<shell::MediaLibraryPanel> m_mediaLibrary{makeMediaLibraryPanel()};
    const medialib::MediaFileList &mediaLibraryItems() const;
    const shell::OwnedWidget<CMediaLibraryCtrlThumbnails> &mediaLibraryControlWidget() const;
    void joinIndexationWaiter();
    std::vector<std::shared_ptr<MediaLibIndexationRecord>> takeQueuedIndexationFollowUps();

    // ---- opening and tabs ----
    void SaveActiveTabState();
    // The source loader's road into the view (CSheartailAppView_SourceLoaderHost.h).
    class SourceLoaderPanelHost;
    std::unique_ptr<SourceLoaderPanelHost> m_sourceLoaderHost;
    // The editing player, its positioning thread and the probe answer the players read: declared
    // after the media library, the stream selection and the preview player, so it goes first.
    std::unique_ptr<shell::SourceLoaderPanel> m_sourceLoader;
    // The panel's editing player and loaded source, for the view's slices.
    const std::unique_ptr<CMpegPlayerAdv> &editingPlayerOwner() const;
    const shell::LoadedSource &source() const;
    // The timeline's current marker pair becomes the one a reload keeps.
    void rememberCurrentMarkerPair(const ISliderControl &control);
    bool m_previewProjectLoaded = false;

    // ---- switching the edited source and two cameras ----
    bool refuseWhileSourceChanges(const char *operation) const;
    // The source loader's steps in the view's windows (its host, CSheartailAppView_SourceLoaderHost.h).
    bool prepareAsfSource(QString &path);
    void showSourceInWindows(const QString &path);
    void showLoadedSource(bool warnSingleFrame);
    void followReloadedSource(const QString &path, std::int64_t offset, bool reloadExtras);
    void changeTimelineVideoStream(int newIndex, bool twoCameraEdit, const std::function<void()> &reload);
    void showChangedStream(int kind, int newIndex);
    void applyAddFileSnapshot(CURActionAddFileToSlider &action);
    // File > Open of a file the library holds: the file alone on a timeline, as first opened.
    void reopenLibraryItem(std::int32_t id);
    // A step of an inactive tab's edit: the tab's stored text for the direction, loaded.
    void applyTimelineTextStep(CURActionAddFileToSlider &action);
    // The snapshot's markers (with their fragments' states) and position on the loaded timeline.
    void restoreSnapshotMarkers(const TimelineState &snapshot);
    // After the timeline's files changed: the cursor at `position` (clamped to the timeline), the
    // picture, the time fields, the selection and the duration say what the timeline now holds.
    void followChangedFiles(std::int64_t position);
    // The keys panel's road into the view (CSheartailAppView_KeysHost.h).
    class KeysHost;
    std::unique_ptr<KeysHost> m_keysHost;
    std::unique_ptr<shell::KeysPanel> m_keys;
    // The input and control-texts panels, each held by its road into the view
    // (CSheartailAppView_InputHost.h, CSheartailAppView_ControlTextsHost.h).
    class InputHost;
    std::unique_ptr<InputHost> m_inputHost;
    class ControlTextsHost;
    std::unique_ptr<ControlTextsHost> m_controlTextsHost;
    // The timeline panel's road into the view (CSheartailAppView_TimelineHost.h); the marker editor
    // and its road into the view (CSheartailAppView_MarkerEditorHost.h), both lent to the panel.
    class TimelineHost;
    std::unique_ptr<TimelineHost> m_timelineHost;
    class MarkerEditorHost;
    std::unique_ptr<MarkerEditorHost> m_markerEditorHost;
    std::unique_ptr<editing::MarkerEditor> m_markerEditor;
    std::unique_ptr<shell::TimelinePanel> m_timeline;
    // The cameras panel's road into the view (CSheartailAppView_CamerasHost.h).
    class CamerasHost;
    std::unique_ptr<CamerasHost> m_camerasHost;
    std::unique_ptr<shell::CamerasPanel> m_cameras;
    // ---- tools (CSheartailAppView_Tools.cpp) ----
    void mapToolCommands();
    // The tools panel's road into the view (CSheartailAppView_ToolsHost.h).
    class ToolsHost;
    std::unique_ptr<ToolsHost> m_toolsHost;
    std::unique_ptr<shell::ToolsPanel> m_toolsPanel;
    // Projects, the lists and their backups: the panel and the view as its host (CSheartailAppView_ProjectsHost.h).
    class ProjectsHost;
    void createProjectsPanel();
    std::unique_ptr<ProjectsHost> m_projectsHost;
    std::unique_ptr<shell::ProjectsPanel> m_projects;

    // ---- the information panel, painting, the map and sensor panels ----
    void OnPaint(QPainter &painter) override;
    void drawFullScreen(QPainter &painter, const QRect &client);
    void drawInformationCaptions(QPainter &painter);
    // The map browser in place of its placeholder and the hidden sensors window, at the first update.
    void createMapAndSensorsWindows();
    // The speedometer shows speeds in the unit of SpeedDimensions (1 miles, 0 kilometres per hour).
    void applySpeedUnit();
    // The map provider tab and menu items for the stored provider, then the map.
    void chooseStoredMapProvider();
    void mapInformationCommands();
    CGpsTrackStore m_gpsTrackStore;
    CMapBrowser m_mapBrowser;
    CSensorsWindow m_sensorsWindow;
    bool m_mapStarted = false;

    // The tutorial's road into the view (CSheartailAppView_TutorialHost.h).
    class TutorialHost;

    // ---- the tool windows (shell::ToolWindowsPanel; the view's side in CSheartailAppView_TaskList.cpp,
    // _JoinManager.cpp, _Split.cpp, _Preferences.cpp, _UpdateCheck.cpp) ----
public:
    void OnShowBatchManager();
    // The join manager, made once at the first update and handed to the projects panel, and its bar.
    bool IsJoinRunning() const override;
    bool IsJoinManagerVisible() const override;
    void ClearJoinResultPath() override;
    bool TranslateFrameKey(platform::ui::Msg &msg) override { return TranslateViewHotkeys(msg); }
    void CreateJoinManager();
    tasks::CJoinerBarDlg *GetJoinBar() const;
    // The one split dialog; null until first shown. Its window exists only while it is open.
    tasks::CDialogSplitByTimeSizeParts *GetSlicingDialog() const;

protected:
    // What makes the engine of each join; empty: the component loader's.
    virtual tasks::EditEngineFactory JoinEngineFactory() const { return {}; }

private:
    // The windows' roads into the view (CSheartailAppView_<Name>Host.h). The split dialog's is
    // detached before the dialog is dropped with its window and any run it follows; the join
    // manager's goes after the join manager, which stops a running join first.
    class SplitHost;
    void releaseSlicingDialog();
    std::unique_ptr<SplitHost> m_splitHost;
    class JoinManagerHost;
    void destroyJoinManager();
    std::unique_ptr<JoinManagerHost> m_joinHost;
    class PreferencesHost;
    std::unique_ptr<PreferencesHost> m_preferencesHost;
    // The chosen decoder and encoder of the last capability check ("decoder|encoder").
    QString m_chosenCodecs;
    // The panel and its road into the view, declared last: the windows go first, while the view's
    // controls and the windows' hosts still exist.
    class ToolWindowsHost;
    std::unique_ptr<ToolWindowsHost> m_toolWindowsHost;
    std::unique_ptr<shell::ToolWindowsPanel> m_toolWindows;
};
