#include "shell/CSheartailAppView.h"
#include "shell/panels/ControlTextsPanel.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/LayoutPanel.h"
#include "shell/panels/TimelinePanel.h"

#include "shell/CSheartailAppView_Callbacks.h"
#include "shell/CommandIds.h"
#include "shell/UserInteractionMode.h"

#include "contracts/SmartComponentsApi.h"
#include "core/CLogger.h"
#include "core/ComponentLogPath.h"
#include "core/ComponentLoader.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "core/ModuleFileVersion.h"
#include "core/ProfileParser.h"
#include "editing/SourcePreparation.h"

#include "platform/graph/Interfaces.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "shell/EditingTabs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace {

constexpr COLORREF kPanelColor = RGB(0x31, 0x31, 0x31);
constexpr COLORREF kLabelColor = RGB(0x46, 0x46, 0x46);
constexpr COLORREF kButtonTextColor = RGB(0xE6, 0xE6, 0xE6);
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr int kComponentRows = 100;

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Text colours of a button in all four states.
void setButtonTextColor(controls::CSkinButton &button, COLORREF color)
{
    button.SetTextColor(color);
    button.SetHoverTextColor(color);
    button.SetPressedTextColor(color);
    button.SetDisabledTextColor(color);
}

// A window over the video: a tool window of the view, without a frame, hidden until its part
// shows it.
void makePopupOverVideo(QWidget *widget, QWidget *owner)
{
    widget->setParent(owner, Qt::Tool | Qt::FramelessWindowHint);
    widget->hide();
}

QString entryText(const char16_t *text, std::size_t capacity)
{
    std::size_t length = 0;
    while (length < capacity && text[length] != 0)
        ++length;
    return QString::fromUtf16(text, static_cast<qsizetype>(length));
}

// The entries the component check leaves out: the MPEG-2 frame-accuracy trimmer and the
// components the built-in profile names for its first five roles (MPEG-2 demultiplexer and
// multiplexer, AVC and MPEG-2 encoders, AVC decoder).
QStringList blankedComponentNames()
{
    QStringList names{q("MPEG2 Frame Accuracy Trimmer Filter")};
    ProfileParser profile(QString::fromUtf16(kDefaultCodecProfile));
    const struct
    {
        int role;
        int codec;
    } roles[] = {{ProfileParser::Demultiplexer, 0},
                 {ProfileParser::Multiplexer, 0},
                 {ProfileParser::Encoder, 1},
                 {ProfileParser::Encoder, 0},
                 {ProfileParser::Decoder, 1}};
    for (const auto &entry : roles) {
        profile.SetProfileText(QString::fromUtf16(kDefaultCodecProfile));
        const QString name = profile.GetComponentName(profile.GetComponentCLSID(entry.role, ProfileParser::Codec,
                                                                                entry.codec));
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

} // namespace

void CSheartailAppView::OnInitialUpdate()
{
    // The form's own update binds the template's controls.
    g_Logger << u"\r\nCSheartailAppView::OnInitialUpdate()-IN\r\n{\r\n";
    DoDataExchange();

    // Tablet mode and the resources of the mode.
    m_layoutPanel->SetTabletMode(DetectTabletMode());
    SwitchResourcesByMode();
    const int scale = layoutState()->tablet ? 2 : 1;
    // The desktop's tablet-mode changes arrive as the interaction mode's setting change.
    m_layoutPanel->WatchInteractionMode(std::make_unique<shell::UserInteractionModeWatcher>(
        [this] { SendMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(u"UserInteractionMode")); }));

    // The step buttons stop repeating while the window is built (the media library registers its
    // own drop target).
    // Relays reach the view from now on; Undo and Redo start greyed.
    frameSetRelayWindow();
    changeCommandState([](shell::CommandContext &c) { c.undoWithoutHistory = false; });

    // 7 to 9: the timeline control, its log folder and its colours.
    CreateTimelineControl();
    ApplyLoggingToComponents();
    if (ISliderControl *slider = m_slider.Control()) {
        slider->SetBackColor(kPanelColor);
        slider->SetReservedFlag(false);
    }

    // 10 to 24: the side panel windows, colours and texts.
    CreateSidePanelWindows();
    ApplyControlColours();

    // The history list and the preferences window.
    CreateToolWindows();
    CreatePreferencesWindow();

    CreateJoinManager();

    // The view's settings and the frame-accuracy item.
    LoadSettings();
    changeCommandState([on = m_options.m_DefaultTrimmAccuracyMode != 0](shell::CommandContext &c) {
        c.frameAccuracyAvailable = true;
        c.frameAccuracyOn = on;
    });

    // The widths the panel toggles go back to.
    m_layoutPanel->SetToggleWidths(462, 312 * scale);
    UpdateMediaLibraryPanel();
    const bool maximized = IsMediaLibraryMaximized();
    m_controls.m_btnMaximizeMediaLibrary->setVisible(!maximized);
    m_controls.m_btnRestoreEditingArea->setVisible(maximized);

    // The map pages beside the program, the options that follow the settings, no source.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    if (QFileInfo::exists(programFolder.filePath(q("googlemap.html"))))
        m_controls.m_mapTabs->AddTab(444, QString(), -1, -1);
    if (QFileInfo::exists(programFolder.filePath(q("yandexmap.html"))))
        m_controls.m_mapTabs->AddTab(445, QString(), -1, -1);
    chooseStoredMapProvider();
    // The stored kind at start-up; without a source nothing is inverted.
    m_markerEditor->SetMarkerKind(m_options.m_SwitchMarkersType);
    for (controls::CSkinStatic *label :
         {m_controls.m_lblMovieInfo1.get(), m_controls.m_lblMovieInfo2.get(), m_controls.m_lblMovieInfo3.get(),
          m_controls.m_lblDuration.get(), m_controls.m_lblOutputSize.get(), m_controls.m_lblSelectedFragment.get(),
          static_cast<controls::CSkinStatic *>(m_controls.m_lblInputFile.get()),
          static_cast<controls::CSkinStatic *>(m_controls.m_lblOutputFile.get()),
          static_cast<controls::CSkinStatic *>(m_controls.m_lblInputName.get())})
        label->SetTextColor(m_options.m_clrSettings[2]);
    UpdateMediaLibraryPanel();
    EraseAllSettings();

    // The layout, then the controls it shows.
    m_layoutPanel->MarkReady();
    // The video zoom's hint shows only while the video is zoomed.
    m_controls.m_lblZoomHint->hide();
    SetEditPanelVisibleButtonIndex(m_options.m_EditPanelVisibleButtonIndex);
    SetDeselectVisibleButtonIndex(m_options.m_DeselectVisibleButtonIndex);
    applySpeedUnit();
    ShowEditingControls(layoutState()->editingAreaShown != 0);
    RecalcLayout();
    m_controls.m_btnScreenshot->show();
    m_controls.m_btnBrowseScreenshot->show();
    m_controls.m_btnZoom->show();
    m_controls.m_scaleSlider->show();
    SetVolumeControls();
    PrefetchSkinButtonFrames();

    // The maker's components.
    const HRESULT hr = LoadComps();
    g_Logger << u"\tInitialUpdate: LoadComps hr =" << static_cast<long>(hr) << u"\r\n";
    if (FAILED(hr)) {
        // Without an engine the rest of the set-up cannot run, but the window still shows and
        // says which components are missing.
        frameShow();
        ShowMissingComponents();
        return;
    }

    // The engine's callback object.
    g_Logger << u"\tInitialUpdate: IMC =" << static_cast<long long>(reinterpret_cast<std::intptr_t>(m_pIModuleConfig.get()))
             << u"\r\n";
    {
        const platform::Variant callback{platform::ComPtr<platform::IUnknown>(Run().GetCallback())};
        const HRESULT set = m_pIModuleConfig->SetValue(&editengine::Param::Callback, &callback);
        if (FAILED(set))
            g_Logger << u"\tInitialUpdate: Set CB hr=" << static_cast<long>(set) << u"\r\n";
    }

    // The components location and the component profile.
    const QString componentsKey = GetComponentsKey(g_ApplicationId, false);
    if (!componentsKey.isEmpty()) {
        const platform::Variant location(componentsKey);
        (void)m_pIModuleConfig->SetValue(&editengine::Param::ComponentsKey, &location);
    }
    g_Logger << u"\tInitialUpdate: Set SP\r\n";
    {
        const platform::Variant profile(g_ComponentProfile);
        (void)m_pIModuleConfig->SetValue(&editengine::Param::ComponentProfile, &profile);
    }

    // The engine's component list into the frame's table.
    ReadComponentList();

    // The batch manager's requests come to the view's window from now on.
    ConnectBatchManager();
    // The labels, the play button and the panel checks.
    UpdateCameraFileLabels();
    UpdatePlayPauseButton();
    updateCommandStates(false);

    // The check for newer versions.
    CheckForUpdates();

    // The command line's file, before the window shows; a relative name is taken from the folder the
    // program was started in, as the library, the tabs and the projects keep whole paths. A batch or
    // join list comes after the window shows: its missing files are asked about over the window.
    const QString fileToOpen =
        m_app.GetCommandLineOptions().fileToOpen.isEmpty()
            ? QString()
            : QFileInfo(m_app.GetCommandLineOptions().fileToOpen).absoluteFilePath();
    const editing::OpenKind kind = editing::ClassifyOpenPath(fileToOpen);
    const bool list = kind == editing::OpenKind::TaskList || kind == editing::OpenKind::JoinList;
    if (!fileToOpen.isEmpty() && !list)
        LoadFile(fileToOpen, true, true);

    frameShow();
    ShowMissingComponents();
    if (!fileToOpen.isEmpty() && list)
        LoadFile(fileToOpen, true, true);

    FinishInitialUpdate();
}

void CSheartailAppView::CreateTimelineControl()
{
    const HRESULT hr =
        CreateComponentControl(ComponentRequest(g_ApplicationId, CLSID_KVNSlider, platform::IID_IUnknown), m_slider,
                               shell::kCtlTimeline, GetWidget(), 0);
    if (FAILED(hr)) {
        g_Logger << u"CreateOCXInstance CLSID_KVNOCXSlider FAILED hr = ";
        g_Logger.WriteHex(static_cast<std::uint32_t>(hr));
        g_Logger << u"\r\n";
        return;
    }
    m_slider.SetEvents(m_timeline.get());
    m_timeline->localiseContextMenu();
    if (QWidget *widget = m_slider.GetWidget())
        widget->show();
}

void CSheartailAppView::ApplyLoggingToComponents()
{
    // The same folder the engine is given: the log's own while logging is on, else none.
    QString folder;
    if (g_Logger.m_logging != 0) {
        folder = g_Logger.GetLogFilePath();
        if (!folder.isEmpty())
            folder = QFileInfo(folder).absoluteFilePath();
    }
    if (ISliderControl *slider = m_slider.Control())
        slider->SetLogFolder(folder);
}

void CSheartailAppView::CreateSidePanelWindows()
{
    QWidget *view = GetWidget();
    // The map browser and the sensors window, hidden; the add-to-batch button starts hidden.
    createMapAndSensorsWindows();
    m_controls.m_btnAddToBatch->hide();

    // The volume slider.
    m_controls.m_volumeSlider->setParent(view);
    m_controls.m_volumeSlider->Create(QRect(10, 10, 150, 40), 0xFFFF);
    m_controls.m_volumeSlider->show();
    // The media library player's slider, a pop-up of the view.
    m_controls.m_mediaLibraryPlayerSlider->Create(QRect(10, 10, 150, 40), 0xFFFF);
    makePopupOverVideo(m_controls.m_mediaLibraryPlayerSlider.get(), view);
    m_controls.m_mediaLibraryPlayerSlider->SetOwnerWindow(this);
    // The timeline scale slider with its seven ticks.
    m_controls.m_scaleSlider->setParent(view);
    m_controls.m_scaleSlider->Create(QRect(0, 0, 150, 40), 0xFFFF);
    m_controls.m_scaleSlider->SetTicks(shell::ControlTextsPanel::scaleTickNames());
    m_controls.m_scaleSlider->SetTickIndex(0);
    m_controls.m_scaleSlider->show();

    // Four windows over the video.
    m_controls.m_cameraSwitch->Create(QRect(0, 0, 10, 10), shell::kCtlCameraSwitch);
    m_controls.m_cameraSwitch->AddTab(457, QString(), -1, -1);
    m_controls.m_cameraSwitch->AddTab(458, QString(), -1, -1);
    m_controls.m_cameraTabs->Create(QRect(0, 0, 10, 10), shell::kCtlCameraTabs);
    m_controls.m_btnFullScreen->Create(QString(), QRect(0, 0, 10, 10), shell::kCtlFullScreen, false);
    // The two buttons' art comes with the layout's skins.
    m_controls.m_btnFullScreen->SetCommandOnMouseUp(shell::kCtlFullScreen);
    m_controls.m_btnLeaveFullScreen->Create(QString(), QRect(0, 0, 10, 10), shell::kCtlLeaveFullScreen, false);
    m_controls.m_btnLeaveFullScreen->SetCommandOnMouseUp(shell::kCtlLeaveFullScreen);
    for (QWidget *popup :
         std::initializer_list<QWidget *>{m_controls.m_cameraSwitch.get(), m_controls.m_cameraTabs.get(),
                                          m_controls.m_btnFullScreen.get(), m_controls.m_btnLeaveFullScreen.get()})
        makePopupOverVideo(popup, view);
    // The five pop-ups start as see-through as the desktop allows.
    m_layoutPanel->OnCompositionChanged(IsCompositionEnabled());
}

void CSheartailAppView::ApplyControlColours()
{
    // Buttons.
    setButtonTextColor(*m_controls.m_btnSave, kButtonTextColor);
    setButtonTextColor(*m_controls.m_btnMarkerKind, kButtonTextColor);
    // The stored kind at start-up; without a source nothing is inverted.
    m_markerEditor->SetMarkerKind(m_options.m_SwitchMarkersType);
    setButtonTextColor(*m_controls.m_btnInput, kWhite);
    m_controls.m_btnInput->SetTextAlign(TA_LEFT);
    m_controls.m_btnInput->SetWindowText(::GetLocalizedString("spl_input", "Input"));
    for (controls::CSkinButton *open : {m_controls.m_btnOpenCamera2.get(), m_controls.m_btnOpenCamera1.get()}) {
        setButtonTextColor(*open, RGB(0xEB, 0xEB, 0xEB));
        open->SetTextAlign(TA_LEFT);
    }
    setButtonTextColor(*m_controls.m_btnOutput, kWhite);
    m_controls.m_btnOutput->SetTextAlign(TA_LEFT);
    m_controls.m_btnOutput->SetWindowText(::GetLocalizedString("spl_output", "Output"));

    // Twelve labels on the label colour; the volume level.
    for (controls::CSkinStatic *label :
         {static_cast<controls::CSkinStatic *>(m_controls.m_lblInputFile.get()), m_controls.m_lblDuration.get(),
          m_controls.m_lblMovieInfo3.get(), m_controls.m_lblMovieInfo2.get(), m_controls.m_lblMovieInfo1.get(),
          static_cast<controls::CSkinStatic *>(m_controls.m_lblOutputFile.get()), m_controls.m_lblOutputSize.get(),
          m_controls.m_lblSelectedFragment.get(), static_cast<controls::CSkinStatic *>(m_controls.m_lblInputName.get()),
          m_controls.m_lblZoomHint.get(), static_cast<controls::CSkinStatic *>(m_controls.m_lblCamera1File.get()),
          static_cast<controls::CSkinStatic *>(m_controls.m_lblCamera2File.get())})
        label->SetBkColor(kLabelColor, true);
    m_options.m_volume = 80;

    // No screenshot before a source.
    m_controls.m_btnScreenshot->Enable(false);
    m_controls.m_btnBrowseScreenshot->Enable(false);

    // The second duration label, the search box and the position field.
    m_controls.m_lblDuration2->SetBkColor(kLabelColor, true);
    m_controls.m_lblDuration2->SetTextColor(RGB(0x7E, 0x7E, 0x7E));
    m_controls.m_searchBox->SetTextColors(RGB(0xF0, 0xF0, 0xF0), RGB(0x7A, 0x7A, 0x7A));
    m_controls.m_searchBox->SetBkColor(kPanelColor);
    m_controls.m_searchBox->EnableWindow(false);
    m_controls.m_searchBox->SetCallback(this);
    m_controls.m_editPosition->SetTextColors(RGB(0xF0, 0xF0, 0xF0), RGB(0x7A, 0x7A, 0x7A));
    m_controls.m_editPosition->SetBkColors(kPanelColor, kPanelColor);
    m_controls.m_editPosition->SetTimeMode(1);

    // The project tabs' font; shown while the player tab or an editing tab may exist.
    const int scale = layoutState()->tablet ? 2 : 1;
    LOGFONTW tabFont;
    tabFont.lfHeight = -12 * scale;
    tabFont.lfWeight = 900;
    tabFont.lfQuality = 5;
    tabFont.lfPitchAndFamily = 0x12;
    tabFont.lfFaceName = q("Arial");
    m_controls.m_projectTabs->SetTabFont(tabFont);
    m_controls.m_projectTabs->setVisible(m_tabsPanel->tabs().PlayerTabId() != 0 ||
                                         !m_tabsPanel->tabs().TimelineTexts().empty());

    // The zoom hint, the camera labels and the fragment fields.
    m_controls.m_lblZoomHint->SetTextColor(kWhite);
    m_controls.m_lblZoomHint->SetSingleLine(true);
    m_controls.m_lblCamera1File->SetTextColor(kWhite);
    m_controls.m_lblCamera2File->SetTextColor(kWhite);
    for (controls::CSkinEditFramesEx *field : {m_controls.m_editEnd.get(), m_controls.m_editBegin.get()}) {
        field->SetTimeMode(1);
        field->SetTextColors(RGB(0xC8, 0xC8, 0xC8), RGB(0x7A, 0x7A, 0x7A));
        field->SetBkColors(kPanelColor, kPanelColor);
    }

    // The input name label's menu.
    m_controls.m_lblInputName->SetContextMenu(controls::IDR_LABEL_MENU);
    m_controls.m_lblInputName->SetCopyTooltipText(true);

    // Menu bitmaps, tooltips and the texts of the mode.
    SetMenuBitmaps();
    controlTextsPanel().updateTooltips();
    controlTextsPanel().localizeControlTexts();

    // Video windows black and hidden until a source is loaded.
    for (CSkinStaticVideoWindow *video : {m_controls.m_videoWindow.get(), m_controls.m_videoWindow2.get()}) {
        video->SetBkColor(RGB(0, 0, 0), true);
        video->hide();
    }

    // The media library's button, caption and pane.
    setButtonTextColor(*m_controls.m_btnAddMediaFiles, kWhite);
    m_controls.m_btnAddMediaFiles->SetTextAlign(6);
    m_controls.m_lblMediaLibrary->SetTextColor(kWhite);
    m_controls.m_lblMediaLibrary->SetSingleLine(true);
    m_controls.m_lblMediaLibrary->SetBkColor(kLabelColor, true);
    m_controls.m_lblMediaLibrary->SetText(::GetLocalizedString("spl_medialibrary", "MEDIA"));
    CreateMediaLibraryPane();
}

void CSheartailAppView::CreateToolWindows()
{
    if (!m_historyList || !m_historyList->IsWindow()) {
        g_Logger << u"\tLoadSettings: HisD = 0\r\n";
        m_historyList = std::make_unique<dialogs::CDialogHistoryList>(GetWidget());
        if (m_historyList->Create(299, GetWidget())) {
            g_Logger << u"\tLoadSettings: HisD Created\r\n";
            m_historyList->SetOwner(this);
            g_Logger << u"\tLoadSettings: HisD OwnerSet\r\n";
        }
    }
}

HRESULT CSheartailAppView::createComponent(const CLSID &classId, const IID &iid, const QString &displayName,
                                           void **slot)
{
    ComponentLoadResult result(slot);
    const HRESULT hr = CreateComponentInstance(ComponentRequest(g_ApplicationId, classId, iid), result);
    if (FAILED(hr) || !*slot) {
        m_app.AddMissingComponent(displayName);
    }
    QString version = GetComponentFileVersion(classId);
    if (version.isEmpty() && !result.modulePath.isEmpty())
        version = GetModuleFileVersion(result.modulePath);
    addComponentRow(displayName, version, result.modulePath);
    return FAILED(hr) ? hr : (*slot ? S_OK : E_FAIL);
}

HRESULT CSheartailAppView::LoadComps()
{
    // The key-frame manager; only its presence matters.
    {
        platform::ComPtr<platform::IUnknown> filter;
        (void)createComponent(CLSID_KeyFrameManager, platform::graph::IID_IBaseFilter,
                              q("Korvane Key Frame Manager Filter"), filter.putVoid());
    }
    // The engine.
    m_pIEditEngineControl.reset();
    (void)createComponent(CLSID_EditEngineControl, IID_IEditEngineControl, q("Korvane Video Editing Engine"),
                          m_pIEditEngineControl.putVoid());
    m_pIModuleConfig.reset();
    if (!m_pIEditEngineControl)
        return E_FAIL;
    if (FAILED(m_pIEditEngineControl->QueryInterface(IID_IModuleConfig, m_pIModuleConfig.putVoid())) ||
        !m_pIModuleConfig) {
        m_pIModuleConfig.reset();
        platform::ui::MessageBox(GetWidget(),
                                 ::GetLocalizedString("spl_wr_video_editing_engine_version",
                                                      "The Korvane Video Editing Engine doesn't support IModuleConfig "
                                                      "interface. \nThe version 1.2.3.13 or later is needed."),
                                 ProductCaption(), MB_OK | MB_ICONINFORMATION);
        return E_FAIL;
    }
    // The language file, the log folder and the progress window's engine.
    const platform::Variant language(m_app.GetLanguageFilePath());
    (void)m_pIModuleConfig->SetValue(&editengine::Param::LanguageFile, &language);
    (void)SetComponentLogPath(m_pIModuleConfig.get(), g_Logger.m_logging != 0);
    if (m_progress)
        m_progress->SetEditEngineControl(m_pIEditEngineControl.get());
    return S_OK;
}

void CSheartailAppView::addComponentRow(const QString &name, const QString &version, const QString &path)
{
    // One row per component: the engine, created by the view, also lists itself among its
    // components. The frame's table holds 100 rows; later ones are dropped rather than written
    // past its end.
    const auto listed = std::find_if(m_componentRows.cbegin(), m_componentRows.cend(), [&](const auto &row) {
        return row.first.compare(name, Qt::CaseInsensitive) == 0 && row.second == path;
    });
    if (listed != m_componentRows.cend() || static_cast<int>(m_componentRows.size()) >= kComponentRows)
        return;
    m_componentRows.emplace_back(name, path);
    frameSetComponentInfo(static_cast<int>(m_componentRows.size()) - 1, name, version, path);
}

void CSheartailAppView::ReadComponentList()
{
    platform::Variant countValue;
    std::int32_t count = 0;
    if (SUCCEEDED(m_pIModuleConfig->GetValue(&editengine::Param::ComponentList, &countValue)))
        count = countValue.toInt32();
    g_Logger << u"\tInitialUpdate: Get Ver1\r\n";
    if (count < 0)
        count = 0;
    auto entries = std::make_unique<EditEngineComponentEntry[]>(static_cast<std::size_t>(count));
    EditEngineComponentList list;
    list.count = count;
    list.entries = entries.get();
    if (count > 0) {
        const platform::Variant block(platform::ByteRef{sizeof list, &list});
        platform::Variant value = block;
        if (FAILED(m_pIModuleConfig->GetValue(&editengine::Param::ComponentList, &value)))
            list.count = 0;
    }
    g_Logger << u"\tInitialUpdate: Get Ver2\r\n";
    const int n = std::min(list.count, count);

    // The trimmer and the profile's own components are left out of the table.
    const QStringList blanked = blankedComponentNames();
    for (int i = 0; i < n; ++i) {
        const QString name = entryText(entries[i].name, std::size(entries[i].name));
        if (blanked.contains(name, Qt::CaseInsensitive))
            entries[i] = EditEngineComponentEntry{};
    }
    g_Logger << u"\tInitialUpdate: Sort\r\n";
    g_Logger << u"\tInitialUpdate: FindSilent\r\n";

    for (int i = 0; i < n; ++i) {
        const QString name = entryText(entries[i].name, std::size(entries[i].name));
        if (name.isEmpty())
            continue;
        QString version = entryText(entries[i].version, std::size(entries[i].version));
        const QString path = entryText(entries[i].path, std::size(entries[i].path));
        // The check completes an entry the engine left without its version from the module's stamp.
        if (version.isEmpty() && !path.isEmpty())
            version = GetModuleFileVersion(path);
        addComponentRow(name, version, path);
        if (version.isEmpty()) {
            m_app.AddMissingComponent(name);
        }
    }
}

void CSheartailAppView::ShowMissingComponents()
{
    if (!m_app.AreComponentsMissing())
        return;
    m_app.ShowMissingComponentsMessage(GetWidget());
    frameShowComponentInfo();
}

void CSheartailAppView::FinishInitialUpdate()
{
    QWidget *view = GetWidget();
    m_controls.m_lblInputName->hide();
    m_sliderHint = new controls::CTimelineSliderHintWindow(view);
    m_sliderHint->resize(10, 10);
    m_sliderHint->hide();
    m_sliderAddFiles = new controls::CSliderAddFilesWindow(view, m_sliderAddFilesView.get());
    m_sliderAddFiles->setAttribute(Qt::WA_ShowWithoutActivating);
    m_sliderAddFiles->setFocusPolicy(Qt::NoFocus);
    m_sliderAddFiles->resize(10, 10);
    m_sliderAddFiles->SetText(::GetLocalizedString("drag_files_here", "Open or drag files for editing"));
    m_sliderAddFiles->hide();
    ShowDragFilesWindow(!IsSourceLoaded());
    // The progress window's own window is made by the first run that shows it.
    if (!m_progress)
        m_progress = std::make_unique<CDialogProgress>(view);
    m_progress->SetEditEngineControl(m_pIEditEngineControl.get());
    g_Logger << u"}\r\nCSheartailAppView::OnInitialUpdate()-OUT\r\n\r\n";
}
