/*
 * Builds the main window's view, connects its panels and answers small queries put to it. The
 * constructor creates hosts and panels in dependency order, each host being its panel's way back
 * into the view, then sets defaults, loads menus and registers command handlers. CreateView makes
 * the window, OnInitDialog colours it, OnCreate adds fields outside the template binding, and
 * DoDataExchange puts the view's controls in place of the template's. The panels share the view's
 * options, controls and media library, so construction order and member order both matter. The
 * destructor releases the players, then cuts links between members destroyed at different times.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/ToolWindowsPanel.h"

#include "shell/CSheartailAppView_Callbacks.h"
#include "shell/CSheartailAppView_CamerasHost.h"
#include "shell/CSheartailAppView_ControlTextsHost.h"
#include "shell/CSheartailAppView_JoinManagerHost.h"
#include "shell/CSheartailAppView_InputHost.h"
#include "shell/CSheartailAppView_KeysHost.h"
#include "shell/CSheartailAppView_MarkerEditorHost.h"
#include "shell/CSheartailAppView_MediaLibraryCommandsHost.h"
#include "shell/CSheartailAppView_PlaybackHost.h"
#include "shell/CSheartailAppView_PreferencesHost.h"
#include "shell/CSheartailAppView_PreviewHost.h"
#include "shell/CSheartailAppView_RunHost.h"
#include "shell/CSheartailAppView_SaveHost.h"
#include "shell/CSheartailAppView_SourceLoaderHost.h"
#include "shell/CSheartailAppView_SplitHost.h"
#include "shell/CSheartailAppView_StreamSelectionHost.h"
#include "prefs/CPreferencesDialog.h"

#include "shell/CSheartailAppView_TaskListHost.h"
#include "shell/CSheartailAppView_TabsHost.h"
#include "shell/CSheartailAppView_TimelineHost.h"
#include "shell/CSheartailAppView_TimeFieldsHost.h"
#include "shell/CSheartailAppView_ToolsHost.h"
#include "shell/CSheartailAppView_ToolWindowsHost.h"
#include "shell/CommandIds.h"
#include "shell/CommandTable.h"
#include "shell/EditingRunSlot.h"
#include "shell/CSheartailAppView_ProjectsHost.h"
#include "shell/ViewResources.h"
#include "shell/panels/LayoutPanel.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/TimeFieldsPanel.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/StreamSelectionPanel.h"
#include "shell/panels/PlaybackPanel.h"
#include "shell/panels/PreviewPanel.h"
#include "shell/panels/CamerasPanel.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/KeysPanel.h"
#include "shell/panels/InputPanel.h"
#include "shell/panels/ControlTextsPanel.h"
#include "shell/panels/TimelinePanel.h"
#include "shell/panels/ToolsPanel.h"
#include "shell/panels/MediaLibraryPanel.h"
#include "shell/panels/MediaLibraryCommandsPanel.h"

#include "tasks/CTaskListDialog.h"

#include "controls/MenuIcons.h"
#include "core/CLogger.h"
#include "core/ComponentLoader.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"

#include "platform/ui/Resources.h"
#include "platform/ui/Shell.h"
#include "shell/EditingTabs.h"

#include <QWidget>

// Members are initialised in the order the class declares them, not in the order of this list. The
// source loader can use m_mediaLibrary->Items() here because m_mediaLibrary has a default
// initialiser in the class and is declared earlier. Moving its declaration below m_sourceLoader
// would dereference a pointer that is not set yet.
CSheartailAppView::CSheartailAppView(shell::IViewApplication &app)
    : Dialog(kTemplateId), m_app(app), m_sliderAddFilesView(std::make_unique<SliderAddFilesView>(*this)),
      m_tabsHost(std::make_unique<TabsHost>(*this)),
      m_playerCallback(std::make_unique<XPlayerCallback>(*this)),
      m_streamSelectionPanelHost(std::make_unique<StreamSelectionPanelHost>(*this)),
      m_sourceLoaderHost(std::make_unique<SourceLoaderPanelHost>(*this)),
      m_sourceLoader(std::make_unique<shell::SourceLoaderPanel>(*m_sourceLoaderHost, *m_sourceLoaderHost, this,
                                                                m_options, m_mediaLibrary->Items()))
{
    // Built in the body because it needs *m_sourceLoader, which is declared after it. In the
    // initialiser list it would run before the source loader exists.
    m_streamSelectionPanel =
        std::make_unique<shell::StreamSelectionPanel>(*m_streamSelectionPanelHost, this, *m_sourceLoader);
    // From here a host is made before the panel that takes a reference to it. The class declares
    // them in the same order, so on destruction the panel goes first and its host is still there.
    m_timeFieldsHost = std::make_unique<TimeFieldsHost>(*this);
    m_timeFields = std::make_unique<shell::TimeFieldsPanel>(*m_timeFieldsHost);
    m_runHost = std::make_unique<RunHost>(*this);
    // The engine control and the module configuration have not been assigned yet at this point.
    // The slot has to exist before the saving panel, which is given *m_runs.
    m_runs = std::make_unique<shell::EditingRunSlot>(*m_runHost, m_pIEditEngineControl, m_pIModuleConfig);
    m_toolWindowsHost = std::make_unique<ToolWindowsHost>(*this);
    m_toolWindows = std::make_unique<shell::ToolWindowsPanel>(*m_toolWindowsHost);
    m_saveHost = std::make_unique<SaveHost>(*this);
    // The saving panel needs the source loader, library, stream selection, tool windows and run
    // slot, so they are all built above. m_batchManager is still null here, since
    // CreateBatchManager is the constructor's last step. m_toolWindows is declared last in the
    // class and is destroyed before this panel, whose destructor therefore must not touch it.
    m_save = std::make_unique<shell::SavePanel>(*m_saveHost, *m_saveHost, m_options, m_options, m_options, m_controls,
                                                m_controls, *m_sourceLoader, *m_mediaLibrary, *m_streamSelectionPanel,
                                                *m_toolWindows, *m_runs, m_batchManager);
    m_splitHost = std::make_unique<SplitHost>(*this);
    // The panels first: the steps below may reach them.
    m_previewHost = std::make_unique<PreviewHost>(*this);
    // The panel gets a raw pointer to the player callback. m_playerCallback is declared before
    // m_preview and is therefore destroyed after it, which keeps the pointer valid for as long as
    // the panel lives.
    m_preview =
        std::make_unique<shell::PreviewPanel>(*m_previewHost, m_options, m_controls, m_controls,
                                              *m_streamSelectionPanel, *m_mediaLibrary, this, m_playerCallback.get());
    // This panel is declared ahead of the source loader, saving, stream selection, preview and
    // library panels it is given, so it outlives them. They can be used while the view is alive,
    // but not from this panel's destructor.
    m_tabsPanel =
        std::make_unique<shell::EditingTabsPanel>(*m_tabsHost, *m_tabsHost, m_controls, *m_sourceLoader, *m_save,
                                                  *m_streamSelectionPanel, *m_preview, *m_mediaLibrary);
    m_keysHost = std::make_unique<KeysHost>(*this);
    // The keys panel needs the tabs panel, so it cannot move above it. The library is passed twice
    // because it fills two separate parameters.
    m_keys = std::make_unique<shell::KeysPanel>(*m_keysHost, *this, m_controls, *m_tabsPanel, *m_sourceLoader,
                                                *m_mediaLibrary, *m_mediaLibrary);
    // The input and control-texts panels are members of their hosts, so making these two hosts
    // also makes the panels. No separate pointers exist for them; inputPanel() and
    // controlTextsPanel() reach them.
    m_inputHost = std::make_unique<InputHost>(*this);
    m_controlTextsHost = std::make_unique<ControlTextsHost>(*this);
    m_timelineHost = std::make_unique<TimelineHost>(*this);
    m_markerEditorHost = std::make_unique<MarkerEditorHost>(*this);
    // The editor and its host are both lent to the timeline panel below, so they have to be made
    // first.
    m_markerEditor = std::make_unique<editing::MarkerEditor>(*m_markerEditorHost);
    m_timeline = std::make_unique<shell::TimelinePanel>(*m_timelineHost, *m_markerEditor, *m_markerEditorHost,
                                                        m_options, m_options, m_controls, m_controls, m_controls,
                                                        *m_timeFields, *m_mediaLibrary);
    // Every tab's history reports its steps to the marker editor until the editor goes.
    m_tabsPanel->setUndoStepObserver(m_markerEditor.get());
    m_playbackHost = std::make_unique<PlaybackHost>(*this);
    // Playback works on the preview, the timeline and the time fields, which is why it comes after
    // all three.
    m_playbackPanel = std::make_unique<shell::PlaybackPanel>(*m_playbackHost, m_options, m_options, m_controls,
                                                             m_controls, m_controls, *m_sourceLoader, *m_sourceLoader,
                                                             *m_preview, *m_timeline, *m_timeFields, *m_mediaLibrary);
    m_camerasHost = std::make_unique<CamerasHost>(*this);
    m_cameras = std::make_unique<shell::CamerasPanel>(*m_camerasHost, m_options, m_controls, *m_sourceLoader,
                                                      *m_tabsPanel, *m_preview, *m_mediaLibrary);
    m_toolsHost = std::make_unique<ToolsHost>(*this);
    m_toolsPanel = std::make_unique<shell::ToolsPanel>(*m_toolsHost, m_options, m_options, m_controls, m_controls,
                                                       *m_sourceLoader, *m_save, *m_streamSelectionPanel, *m_tabsPanel);
    m_libraryCommandsHost = std::make_unique<MediaLibraryCommandsHost>(*this);
    // Takes the tabs, source loader and saving panels as well as the timeline control's wrapper.
    // The control inside that wrapper is not made until the first update, so only the wrapper may
    // be relied on during construction.
    m_libraryCommands = std::make_unique<shell::MediaLibraryCommandsPanel>(
        *m_libraryCommandsHost, *m_libraryCommandsHost, m_options, m_options, *m_mediaLibrary, *m_tabsPanel,
        *m_sourceLoader, *m_save, m_controls, m_slider);
    // The library panel was built before the commands panel existed, so the link is made
    // afterwards by a setter. The commands panel is declared before the library panel and outlives
    // it, so this raw pointer does not dangle.
    m_mediaLibrary->SetControlInput(m_libraryCommands.get());
    RegisterMainViewResources();
    // The media library's item menu with its icons.
    m_controls.m_mediaLibraryMenu = platform::ui::MenuResources::LoadMenu(548);
    // A menu that did not load stays null and is simply left without icons.
    if (m_controls.m_mediaLibraryMenu)
        controls::ApplyMenuIcons(*m_controls.m_mediaLibraryMenu);
    // The system's version is fixed here.
    g_Logger << u"ReadOSVersion " << 10 << u"." << 0 << u"\r\n";
    // The shared dialogs reach the view from now on.
    g_pMainView = this;
    // Option defaults and initial values.
    SetDefaults();
    // The time-code fields convert frames through the view.
    for (controls::CSkinEditFramesEx *field :
         {m_controls.m_editEnd.get(), m_controls.m_editBegin.get(), m_controls.m_editPosition.get()})
        field->SetFrameInSecCB(this);
    // The bitmaps the view draws with are loaded when first drawn.
    m_bitmapsMode = platform::ui::Resources::Mode();
    // The second camera's placement is not set yet (SetDefaults).
    g_Logger << u"CSheartailAppView::CSheartailAppView\r\n";
    // The drop-down menus with their icons.
    m_controls.m_saveMenu = platform::ui::MenuResources::LoadMenu(485);
    m_controls.m_cutMenu = platform::ui::MenuResources::LoadMenu(535);
    m_controls.m_markerKindMenu = platform::ui::MenuResources::LoadMenu(556);
    // The braces copy the three menu pointers. The copies still point at the menus held in
    // m_controls, so the icons reach the real ones.
    for (const auto &menu : {m_controls.m_saveMenu, m_controls.m_cutMenu, m_controls.m_markerKindMenu}) {
        if (menu)
            controls::ApplyMenuIcons(*menu);
    }
    // The resources of the normal mode.
    platform::ui::Resources::SetMode(platform::ui::SkinMode::Normal);
    // Completes the set of panels. Until this has run, panels() must not be called, because it
    // dereferences m_projects too.
    createProjectsPanel();
    // The handlers capture this and look up the panels when a command arrives, not while they are
    // being registered.
    mapCommands();
    CreateBatchManager();
}

shell::InputPanel &CSheartailAppView::inputPanel()
{
    // Requires a finished constructor, since the panel lives inside m_inputHost. The two video
    // window methods below go through here as well.
    return m_inputHost->panel;
}

bool CSheartailAppView::PanZoomedVideo(QPoint delta)
{
    return inputPanel().panZoomedVideo(delta);
}

void CSheartailAppView::ShowVideoWindowMenu(CSkinStaticVideoWindow &window, QPoint screen)
{
    inputPanel().showVideoWindowMenu(window, screen);
}

shell::ControlTextsPanel &CSheartailAppView::controlTextsPanel()
{
    return m_controlTextsHost->panel;
}

// Dereferences 17 owning pointers, so it is valid only between the end of construction and the
// start of destruction. The values are matched to the members of ViewPanels by position: a new
// panel has to be inserted at the same place in both. The input and control-texts panels are not
// part of it and have their own accessors.
shell::ViewPanels CSheartailAppView::panels()
{
    return {*m_cameras,
            *m_tabsPanel,
            *m_keys,
            *m_layoutPanel,
            *m_markerEditor,
            *m_libraryCommands,
            *m_mediaLibrary,
            *m_playbackPanel,
            *m_preview,
            *m_projects,
            *m_save,
            *m_sourceLoader,
            *m_streamSelectionPanel,
            *m_timeFields,
            *m_timeline,
            *m_toolWindows,
            *m_toolsPanel};
}

CSheartailAppView::~CSheartailAppView()
{
    // Has to come first, while every panel and host still exists. The members themselves are
    // destroyed after this body, in reverse order of declaration.
    ReleaseOnDestruction();
    // The marker editor goes before the tabs' histories.
    m_tabsPanel->setUndoStepObserver(nullptr);
    // The history list outlives the histories it could show.
    if (m_historyList)
        m_historyList->SetHistory(nullptr);
    // The global is cleared only if it still names this view. If another view has been constructed
    // since, it has put itself there and must stay reachable.
    if (g_pMainView == this)
        g_pMainView = nullptr;
}

// Resets panel state as well as options, so the constructor may call it only once the playback and
// saving panels exist. The layout panel is ready earlier, through its default initialiser in the
// class.
void CSheartailAppView::SetDefaults()
{
    // Comes before the assignments below, so that it cannot overwrite the values they set.
    ResetOptions();
    // The options stored as bytes.
    m_options.m_SubsFont = LOGFONTW{};
    // In a LOGFONT a negative height asks for the character height, here 14 units, and a positive
    // one for the cell height including internal leading.
    m_options.m_SubsFont.lfHeight = -14;
    m_options.m_SubsFont.lfFaceName = QStringLiteral("Arial");
    m_options.m_ExtraCamPos = QPoint(-1, -1);
    m_options.m_ExtraCamSize = QSize(185, 155);
    // The three entries are what GetTextColor returns for 0, 1 and 2. A COLORREF keeps red in its
    // lowest byte, so 0x32A4FB is red 0xFB, green 0xA4, blue 0x32, an orange and not a blue.
    m_options.m_clrSettings = {RGB(0xE6, 0xE6, 0xE6), 0x32A4FB, RGB(0x7E, 0x7E, 0x7E)};

    // These three reset state that the panels hold themselves rather than in m_options.
    m_layoutPanel->ResetSizes();
    m_playbackPanel->setEditingPlayback(false);
    m_save->ResetOutputCounter();
}

bool CSheartailAppView::CreateView(QWidget *frame)
{
    // On failure m_viewHandle keeps its earlier value and the caller gets false.
    if (!CreateChild(frame, kTemplateId))
        return false;
    // Cached because the players ask for the handle through IPlayerView::GetViewWindow, which
    // returns this member. Before this line they get an unset handle.
    m_viewHandle = GetSafeHwnd();
    return true;
}

bool CSheartailAppView::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Qt fills a child widget with its palette's window colour only when this flag is set. Without
    // it the dark colour chosen below would not be painted by the widget.
    GetWidget()->setAutoFillBackground(true);
    QPalette palette = GetWidget()->palette();
    palette.setColor(QPalette::Window, QColor(0x31, 0x31, 0x31));
    GetWidget()->setPalette(palette);
    // OnCreate reports success as 0 and failure as -1, while this method reports success as true.
    return OnCreate() == 0;
}

// Creates the two GPS fields, the three time-code fields and the search box, which DoDataExchange
// does not bind. Their rectangles are only starting values. Returns 0, or -1 when the view has no
// widget to parent them to.
int CSheartailAppView::OnCreate()
{
    QWidget *view = GetWidget();
    if (!view)
        return -1;
    // Moves without a button pressed too: the splitters' cursors and the full-screen cursor.
    view->setMouseTracking(true);
    // GPS fields: hidden until a track is loaded.
    m_controls.m_editCoords->setParent(view);
    m_controls.m_editCoords->Create(QRect(0, 0, 100, 34), shell::kCtlCoordsField);
    m_controls.m_editCoords->hide();
    m_controls.m_editLevel->setParent(view);
    m_controls.m_editLevel->Create(QRect(0, 0, 100, 34), shell::kCtlLevelField);
    m_controls.m_editLevel->hide();
    // Time-code fields, visible; the layout places them.
    const std::pair<controls::CSkinEditFramesEx *, int> fields[] = {
        {m_controls.m_editPosition.get(), shell::kCtlPositionField},
        {m_controls.m_editEnd.get(), shell::kCtlEndField},
        {m_controls.m_editBegin.get(), shell::kCtlBeginField}};
    for (const auto &[field, id] : fields) {
        field->SetAlignment(20);
        field->setParent(view);
        field->Create(QRect(0, 0, 100, 26), id);
        // Qt hides a widget whenever its parent is set, so the setParent above makes an explicit
        // show necessary. The search box below needs it for the same reason.
        field->show();
    }
    m_controls.m_searchBox->setParent(view);
    m_controls.m_searchBox->Create(QRect(0, 0, 100, 26), shell::kCtlSearchBox);
    m_controls.m_searchBox->show();
    return 0;
}

// Swaps the template's placeholder controls for the view's own widgets. The table pairs each id
// with a member, ReplaceDlgItems does the exchange for the whole table, and the loop then reports
// the failures. A new control needs a row here and an entry in kBoundControlIds.
void CSheartailAppView::DoDataExchange()
{
    // Each id of template 101 to the member of the same id.
    const std::pair<int, QWidget *> bindings[] = {
        {shell::kCtlNextKeyFrame, m_controls.m_btnNextKeyFrame.get()},
        {shell::kCtlStop, m_controls.m_btnStop.get()},
        {shell::kCtlPlay, m_controls.m_btnPlay.get()},
        {shell::kCtlPrevKeyFrame, m_controls.m_btnPrevKeyFrame.get()},
        {shell::kCtlInput, m_controls.m_btnInput.get()},
        {shell::kCtlOutput, m_controls.m_btnOutput.get()},
        {shell::kCtlPause, m_controls.m_btnPause.get()},
        {shell::kCtlAddBeginMarker, m_controls.m_btnAddBeginMarker.get()},
        {shell::kCtlKeepFragment, m_controls.m_btnKeepFragment.get()},
        {shell::kCtlRemoveMarkers, m_controls.m_btnRemoveMarkers.get()},
        {shell::kCtlInvert, m_controls.m_btnInvert.get()},
        {shell::kCtlSave, m_controls.m_btnSave.get()},
        {shell::kCtlCalcFileSize, m_controls.m_btnCalcFileSize.get()},
        {shell::kCtlVideoWindow, m_controls.m_videoWindow.get()},
        {shell::kCtlCutFragment, m_controls.m_btnCutFragment.get()},
        {shell::kCtlMute, m_controls.m_btnMute.get()},
        {shell::kCtlOutputFileLabel, m_controls.m_lblOutputFile.get()},
        {shell::kCtlInputFileLabel, m_controls.m_lblInputFile.get()},
        {shell::kCtlDurationLabel, m_controls.m_lblDuration.get()},
        {shell::kCtlMovieInfo3Label, m_controls.m_lblMovieInfo3.get()},
        {shell::kCtlMovieInfo2Label, m_controls.m_lblMovieInfo2.get()},
        {shell::kCtlMovieInfo1Label, m_controls.m_lblMovieInfo1.get()},
        {shell::kCtlSelectedFragmentLabel, m_controls.m_lblSelectedFragment.get()},
        {shell::kCtlOutputSizeLabel, m_controls.m_lblOutputSize.get()},
        {shell::kCtlPrevFrame, m_controls.m_btnPrevFrame.get()},
        {shell::kCtlNextFrame, m_controls.m_btnNextFrame.get()},
        {shell::kCtlSaveSelectedFragment, m_controls.m_btnSaveSelectedFragment.get()},
        {shell::kCtlSaveAllFragments, m_controls.m_btnSaveAllFragments.get()},
        {shell::kCtlAddToBatch, m_controls.m_btnAddToBatch.get()},
        {shell::kCtlDuration2Label, m_controls.m_lblDuration2.get()},
        {shell::kCtlInputNameLabel, m_controls.m_lblInputName.get()},
        {shell::kCtlAudioSilence, m_controls.m_btnAudioSilence.get()},
        {shell::kCtlMapPlaceholder, m_controls.m_mapPlaceholder.get()},
        {shell::kCtlSensorsSmall, m_controls.m_btnSensorsSmall.get()},
        {shell::kCtlSensorsLarge, m_controls.m_btnSensorsLarge.get()},
        {shell::kCtlMapTabs, m_controls.m_mapTabs.get()},
        {shell::kCtlScreenshot, m_controls.m_btnScreenshot.get()},
        {shell::kCtlBrowseScreenshot, m_controls.m_btnBrowseScreenshot.get()},
        {shell::kCtlSaveDropDown, m_controls.m_btnSaveDropDown.get()},
        {shell::kCtlSlicing, m_controls.m_btnSlicing.get()},
        {shell::kCtlZoomIn, m_controls.m_btnZoomIn.get()},
        {shell::kCtlOpenCamera2, m_controls.m_btnOpenCamera2.get()},
        {shell::kCtlVideoWindow2, m_controls.m_videoWindow2.get()},
        {shell::kCtlOpenCamera1, m_controls.m_btnOpenCamera1.get()},
        {shell::kCtlZoomOut, m_controls.m_btnZoomOut.get()},
        {shell::kCtlZoomHintLabel, m_controls.m_lblZoomHint.get()},
        {shell::kCtlCamera1FileLabel, m_controls.m_lblCamera1File.get()},
        {shell::kCtlCamera2FileLabel, m_controls.m_lblCamera2File.get()},
        {shell::kCtlAddEndMarker, m_controls.m_btnAddEndMarker.get()},
        {shell::kCtlCutPrevFragment, m_controls.m_btnCutPrevFragment.get()},
        {shell::kCtlCutDropDown, m_controls.m_btnCutDropDown.get()},
        {shell::kCtlAddMediaFiles, m_controls.m_btnAddMediaFiles.get()},
        {shell::kCtlMediaLibraryLabel, m_controls.m_lblMediaLibrary.get()},
        {shell::kCtlStartPreview, m_controls.m_btnStartPreview.get()},
        {shell::kCtlMarkerKind, m_controls.m_btnMarkerKind.get()},
        {shell::kCtlZoom, m_controls.m_btnZoom.get()},
        {shell::kCtlExtendedView, m_controls.m_btnExtendedView.get()},
        {shell::kCtlSimpleView, m_controls.m_btnSimpleView.get()},
        {shell::kCtlBrowseOutput, m_controls.m_btnBrowseOutput.get()},
        {shell::kCtlLinkCamera, m_controls.m_btnLinkCamera.get()},
        {shell::kCtlProjectTabs, m_controls.m_projectTabs.get()},
        {shell::kCtlHideMediaLibrary, m_controls.m_btnHideMediaLibrary.get()},
        {shell::kCtlShowMediaLibrary, m_controls.m_btnShowMediaLibrary.get()},
        {shell::kCtlMaximizeMediaLibrary, m_controls.m_btnMaximizeMediaLibrary.get()},
        {shell::kCtlRestoreEditingArea, m_controls.m_btnRestoreEditingArea.get()},
        {shell::kCtlMapBarExpand, m_controls.m_btnMapBarExpand.get()},
        {shell::kCtlMapBarCollapse, m_controls.m_btnMapBarCollapse.get()},
        {shell::kCtlWaveformOn, m_controls.m_btnWaveformOn.get()},
        {shell::kCtlWaveformOff, m_controls.m_btnWaveformOff.get()},
        {shell::kCtlFramesOn, m_controls.m_btnFramesOn.get()},
        {shell::kCtlFramesOff, m_controls.m_btnFramesOff.get()},
    };
    // Compares the number of rows only, with the 71 ids of the list. A row with the wrong id or
    // the wrong member still compiles.
    static_assert(std::size(bindings) == kBoundControlIds.size());
    // The result runs parallel to the table: bound[i] tells whether bindings[i] was exchanged.
    const std::vector<bool> bound = ReplaceDlgItems({std::begin(bindings), std::end(bindings)});
    for (std::size_t i = 0; i < std::size(bindings); ++i) {
        // A missing template control is left unbound silently.
        const auto &[id, control] = bindings[i];
        // Logs just the case where the member exists and the template has a control with this id,
        // yet the exchange did not happen.
        if (control && !bound[i] && GetDlgItem(id))
            g_Logger << u"CSheartailAppView::DoDataExchange " << id << u" not bound\r\n";
    }
}

// Registers what each command id runs. Rows of the command table come first, followed by the
// buttons' own routes, some of them grouped by area in the helper methods.
void CSheartailAppView::mapCommands()
{
    // The menus' commands from the command table; the buttons' routes below.
    for (const shell::CommandRow &row : shell::CommandTable()) {
        // Rows without a handler are skipped. The handler and the id are copied into the lambda,
        // because it runs long after the loop's row reference has gone.
        if (row.handler)
            MapCommand(row.id, [this, handler = row.handler, id = row.id] { handler(*this, id); });
    }
    mapDropDownButtons();
    MapCommand(shell::kCtlFullScreen, [this] { EnterFullScreen(); });
    MapCommand(shell::kCtlLeaveFullScreen, [this] { OnExitFullScreenButton(); });
    MapCommand(shell::kCtlHideMediaLibrary, [this] { HideMediaLibrary(true); });
    MapCommand(shell::kCtlShowMediaLibrary, [this] { ShowMediaLibraryColumn(); });
    MapCommand(shell::kCtlMaximizeMediaLibrary, [this] { MaximizeMediaLibrary(); });
    MapCommand(shell::kCtlRestoreEditingArea, [this] { RestoreEditingArea(); });
    // The on and off buttons share one method, which tells from the id both the strip and the
    // button that was pressed.
    MapCommand(shell::kCtlWaveformOn, [this] { ToggleTimelineStrip(shell::kCtlWaveformOn); });
    MapCommand(shell::kCtlWaveformOff, [this] { ToggleTimelineStrip(shell::kCtlWaveformOff); });
    MapCommand(shell::kCtlFramesOn, [this] { ToggleTimelineStrip(shell::kCtlFramesOn); });
    MapCommand(shell::kCtlFramesOff, [this] { ToggleTimelineStrip(shell::kCtlFramesOff); });
    mapTimelineCommands();
    mapSaveCommands();
    mapPlaybackCommands();
    mapToolCommands();
    mapInformationCommands();
    // Opening and the editing tabs.
    MapCommand(shell::kCtlOpenCamera1, [this] { OpenSourceFileDialog(0); });
    // Slots count from 0, so the button for camera 2 opens slot 1.
    MapCommand(shell::kCtlOpenCamera2, [this] { OpenSourceFileDialog(1); });
    // Switches only when the selected tab differs from the active one. With tab 3 active, a notice
    // that still selects 3 does nothing, while one that selects 5 calls SwitchEditingTab(5). This
    // keeps a repeated selection from loading the same timeline again.
    MapCommand(shell::kCtlProjectTabs, [this] {
        if (m_controls.m_projectTabs && m_controls.m_projectTabs->GetCurSelId() != m_tabsPanel->tabs().ActiveTabId())
            SwitchEditingTab(m_controls.m_projectTabs->GetCurSelId());
    });
}

COLORREF CSheartailAppView::GetTextColor(int index) const
{
    // Any index outside 0 to 2, such as -1 or 3, gets the third colour instead of reading past the
    // array.
    if (index < 0 || index > 2)
        return m_options.m_clrSettings[2];
    // The cast is harmless after the range check; a negative index would otherwise turn into a
    // huge one.
    return m_options.m_clrSettings[static_cast<std::size_t>(index)];
}

// 0 asks about the slider and every other value about the markers.
bool CSheartailAppView::IsKeyFrameSnapOn(int which) const
{
    // The options that the Control menu's key-frame positioning items show.
    return (which == 0 ? m_options.m_UseKeyFramesOnSlider : m_options.m_UseKeyFramesOnMarkers) != 0;
}

// Worked out from the current geometry rather than from a stored flag, so the answer is only as
// fresh as the last layout.
bool CSheartailAppView::IsMediaLibraryMaximized() const
{
    const QWidget *view = GetWidget();
    if (!view)
        return false;
    // Maximised while the space below the library is no more than the maximise button's bitmap.
    const QWidget *library = mediaLibraryControlWidget().get();
    // geometry() is relative to the parent widget. If the library sits in another parent, its y
    // cannot be compared with the view's height, so the answer is false.
    if (!library || library->parentWidget() != view)
        return false;
    // With a view 800 high and a library at y 100 that is 680 high, 800 - 780 - 1 leaves 19. A
    // button thickness of 20 then means maximised, and one of 18 does not.
    const int below = view->height() - (library->geometry().y() + library->height()) - 1;
    // Without the button the limit is 0, so the library has to reach within one pixel of the
    // view's bottom edge or beyond it.
    return below <= (m_controls.m_btnMaximizeMediaLibrary ? m_controls.m_btnMaximizeMediaLibrary->ThumbThickness() : 0);
}

QString CSheartailAppView::GetComponentsRegistryPath()
{
    return GetComponentsKey(g_ApplicationId, false);
}

QString CSheartailAppView::GetLocalizedString(const QString &key, const QString &defaultText)
{
    // The leading :: is essential. Inside the class the plain name finds this method, which takes
    // the same arguments and would call itself without end.
    return ::GetLocalizedString(key, defaultText);
}
