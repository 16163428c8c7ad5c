#pragma once

#include "platform/ui/Messages.h"

#include <cstdint>

// The numbers of the skinned controls: the ids of the child controls they make, their timer ids,
// the messages and notification codes they send their owners, their menus and menu commands; and
// the program's command ids and the main view's control ids, which the shell, the preferences'
// hotkeys and the menu icons share. Values kept as owners, settings and tests know them. Any
// thread may read them.
namespace controls {

// The report list: its auto-scroll timer and its WM_SKIN_LIST_CTRL_CMD codes (wParam).
namespace listCtrl {
inline constexpr UINT kAutoScrollTimer = 1;
inline constexpr WPARAM kRightClick = 0;       // posted; lParam 0
inline constexpr WPARAM kKeyUp = 1;            // sent; lParam the key
inline constexpr WPARAM kReordered = 4;        // posted after the selected rows were dragged
inline constexpr WPARAM kItemsChanged = 5;     // posted after an item was inserted, deleted or changed
inline constexpr WPARAM kItemStateChanged = 6; // sent; lParam the NMLISTVIEW
} // namespace listCtrl

// The recovery list: its open button and the codes it adds.
namespace recoverList {
inline constexpr int kOpenButtonId = 1;
inline constexpr WPARAM kOpenClicked = 0;  // posted with lParam 1 (0 is the list's right click)
inline constexpr WPARAM kDoubleClick = 2;  // posted
inline constexpr WPARAM kDragStarting = 3; // sent before a file is dragged out
inline constexpr WPARAM kDragDone = 4;     // sent after it
} // namespace recoverList

// The multi-line list's header and scroll bars.
namespace multilineList {
inline constexpr int kHeaderId = 101;
inline constexpr int kVScrollId = 102;
inline constexpr int kHScrollId = 103;
} // namespace multilineList

// The search box's edit, cue text and buttons.
namespace searchCtrl {
inline constexpr int kEditId = 3;
inline constexpr int kCueId = 0xFFFF;
inline constexpr int kSearchId = 1;
inline constexpr int kClearId = 2;
} // namespace searchCtrl

// The skinned scroll bar's arrow timers: the first repeat's delay, then the repeats.
namespace scrollBar {
inline constexpr UINT kDelayTimer = 200;
inline constexpr UINT kRepeatTimer = 100;
} // namespace scrollBar

// The scroll buttons' timers: the first repeat's delay, then the repeats.
namespace buttonScroll {
inline constexpr UINT kDelayTimer = 1;
inline constexpr UINT kRepeatTimer = 2;
} // namespace buttonScroll

// Hides the media library player's slider once the mouse has left it.
namespace simpleSlider {
inline constexpr UINT kHideTimer = 0;
} // namespace simpleSlider

// The closable tab's close button.
namespace closableTab {
inline constexpr int kCloseId = 1;
} // namespace closableTab

// The combo button's edit.
namespace comboButton {
inline constexpr int kEditId = 4;
} // namespace comboButton

// The size and duration buttons' field and unit button.
namespace asButton {
inline constexpr int kFieldId = 1;
inline constexpr int kUnitButtonId = 2;
} // namespace asButton

// The preset edits' drop-down button and edit, and the value the parts edit's focus notifications
// carry.
namespace asEdit {
inline constexpr int kDropDownId = 1;
inline constexpr int kEditId = 1;
inline constexpr int kPartsFocusValue = 1;
} // namespace asEdit

// The popup list's list box.
namespace popupList {
inline constexpr int kListId = 1;
} // namespace popupList

// The command that copies the hosted edit's selection of a read-only edit display.
namespace editDisplay {
inline constexpr std::uint16_t kCopyCommand = 1227;
} // namespace editDisplay

// Messages, menus and menu commands of the controls.
// Messages between a window with the in-window menu bar and its open popups.
inline constexpr UINT WM_MENUBAR_OPEN_ITEM = WM_USER + 0x103;
inline constexpr UINT WM_MENUBAR_HIT_TEST = WM_USER + 0x104;
inline constexpr UINT WM_MENUBAR_GET_OPEN = WM_USER + 0x105;
inline constexpr UINT WM_MENUBAR_SWITCH_TO = WM_USER + 0x201;

// Reports of a popup list to its owner (sent, wParam 0, lParam the owner's value).
inline constexpr UINT WM_POPUP_LIST_CLOSED = WM_APP + 100;
inline constexpr UINT WM_POPUP_LIST_CHOSEN = WM_APP + 101;

// Posted by a closable tab to its strip when its close button was clicked: wParam the tab's id.
inline constexpr UINT WM_TAB_CLOSE = WM_USER + 1;

// Notification after a committed time edit (wParam 0, lParam 0), posted to the parent.
inline constexpr UINT WM_TIME_EDIT_COMMITTED = 0xD2A;

// Focus notifications of a skinned edit to its chosen window (sent, wParam 0, lParam the value).
inline constexpr UINT WM_EDIT_FOCUS_LOST = WM_APP + 200;
inline constexpr UINT WM_EDIT_FOCUS_GAINED = WM_APP + 201;
// The commands of the time fields' and skinned edits' menus that copy and paste.
inline constexpr UINT ID_EDIT_COPY_TO_CLIPBOARD = 32780;
inline constexpr UINT ID_EDIT_PASTE_FROM_CLIPBOARD = 32816;

// Sent (by the frame) or posted (by the edit) when a time field's value may have changed:
// wParam the control id.
inline constexpr UINT WM_TIME_FIELD_CHANGED = WM_USER + 103;

// Private messages of a label to its parent: the mouse moved over it (posted; wParam control id,
// lParam the label's WindowHandle value, read with CSkinStatic::TextOf), the mouse left it
// (posted), and one of its menu's commands 32919 / 32999 was chosen (sent; wParam the label's
// WindowHandle value, lParam the command).
inline constexpr UINT WM_SKINSTATIC_MOUSEMOVE = 0x0464;
inline constexpr UINT WM_SKINSTATIC_MOUSELEAVE = 0x0465;
inline constexpr UINT WM_SKINSTATIC_COMMAND = 0x0466;

// The label menu's commands.
inline constexpr UINT ID_COPY_TO_CLIPBOARD = 32780;
inline constexpr UINT ID_BROWSE_FILE = 32919;
inline constexpr UINT ID_OPEN_IN_PROGRAM = 32999;
// The menu resource of the file labels: popup 0 copy only, popup 1 copy, open, browse.
inline constexpr int IDR_LABEL_MENU = 233;

// The unit menu of the speedometer and its two commands.
inline constexpr int IDR_SPEED_DIMENSION_MENU = 607;
inline constexpr UINT ID_SPEED_KMH = 33263;
inline constexpr UINT ID_SPEED_MPH = 33264;

// Menu 232, whose popups several windows take by position: 0 the tray icon's menu, 1 the log
// view's menu, 4 the filter list's menu. Positions 2 and 3 are held by empty popups until their
// windows exist.
inline constexpr int IDR_COMMON_MENU = 232;
inline constexpr int kTrayPopup = 0;
inline constexpr int kLogWindowPopup = 1;
inline constexpr int kShowDialogsPopup = 4;

// The tray icon's commands.
inline constexpr UINT ID_TRAY_SHOW_PROGRAM = 32869;
inline constexpr UINT ID_TRAY_SHOW_PROGRESS = 32871;
inline constexpr UINT ID_TRAY_EXIT = 32872;

// The log view's commands.
inline constexpr UINT ID_LOG_SAVE_AS = 32879;
inline constexpr UINT ID_LOG_WRITE_FILE = 32880;
inline constexpr UINT ID_LOG_CLEAR = 32881;
inline constexpr UINT ID_LOG_HIDE = 32882;
inline constexpr UINT ID_LOG_COPY = 32885;
// The filter list's commands.
inline constexpr UINT ID_FILTERS_PROPERTIES = 1001;
inline constexpr UINT ID_FILTERS_COPY_ALL = 32985;
inline constexpr UINT ID_FILTERS_SAVE_ALL = 32987;

// The time fields' context menu and its commands.
inline constexpr int IDR_TIME_EDIT_MENU = 172;
inline constexpr UINT ID_TIME_COPY = 32780;
inline constexpr UINT ID_TIME_PASTE = 32816;
inline constexpr UINT ID_TIME_AND_FRAMES = 33144;
inline constexpr UINT ID_TIME_MODE = 33149;
inline constexpr UINT ID_SLIDER_KFRAME_POSITIONING = 32902;
inline constexpr UINT ID_MARKERS_KFRAME_POSITIONING = 32903;

// The program's commands, which menus, buttons, hotkeys and other windows' messages carry, and the
// main view's control ids: the shell's menus and view use them, the hotkey tables and the menu
// icons name them too.
inline namespace commands {
// The frame's menu bar.
inline constexpr UINT kCmdZoomIn = 1019;
inline constexpr UINT kCmdZoomOut = 1020;
inline constexpr UINT kCmdSaveMediaFileAs = 32772;
inline constexpr UINT kCmdClearAllMarkers = 32773;
inline constexpr UINT kCmdObeySampleTimes = 32774;
inline constexpr UINT kCmdStop = 32793;
inline constexpr UINT kCmdPlay = 32794;
inline constexpr UINT kCmdPause = 32795;
inline constexpr UINT kCmdKeepSelectedFragment = 32797;
inline constexpr UINT kCmdInvertTimeLineFragments = 32799;
inline constexpr UINT kCmdSave = 32800;
inline constexpr UINT kCmdJumpTwentiethForward = 32832;
inline constexpr UINT kCmdJumpTwentiethBackward = 32833;
inline constexpr UINT kCmdStartBatchProcessing = 32843;
inline constexpr UINT kCmdAddTaskToBatchQueue = 32844;
inline constexpr UINT kCmdLoadBatchList = 32845;
inline constexpr UINT kCmdSaveBatchListAs = 32846;
inline constexpr UINT kCmdTimeCalculator = 32901;
inline constexpr UINT kCmdSliderKFramePositioning = 32902;
inline constexpr UINT kCmdMarkersKFramePositioning = 32903;
inline constexpr UINT kCmdIgnoreTrimmingErrors = 32904;
inline constexpr UINT kCmdExploreInputFolder = 32919;
inline constexpr UINT kCmdExploreOutputFolder = 32920;
inline constexpr UINT kCmdNextFrame = 32948;
inline constexpr UINT kCmdJumpTwoMinForward = 32950;
inline constexpr UINT kCmdJumpTwoMinBackward = 32951;
inline constexpr UINT kCmdMoveScaledAreaRight = 32954;
inline constexpr UINT kCmdMoveScaledAreaLeft = 32955;
inline constexpr UINT kCmdResetZoom = 32968;
inline constexpr UINT kCmdMaximizeZoom = 32969;
inline constexpr UINT kCmdJumpToMovieEnd = 32972;
inline constexpr UINT kCmdJumpToMovieStart = 32973;
inline constexpr UINT kCmdSelectNextMarker = 32976;
inline constexpr UINT kCmdSelectPreviousMarker = 32977;
inline constexpr UINT kCmdSelectSliderCursor = 32981;
inline constexpr UINT kCmdShowPreviewFilters = 32984;
inline constexpr UINT kCmdCutOutSelectedFragment = 33011;
inline constexpr UINT kCmdRemoveMarkers = 33018;
inline constexpr UINT kCmdLoadProject = 33034;
inline constexpr UINT kCmdSaveProjectAs = 33041;
inline constexpr UINT kCmdPreferences = 33042;
inline constexpr UINT kCmdNextKFrame = 33045;
inline constexpr UINT kCmdPreviousFrame = 33046;
inline constexpr UINT kCmdPreviousKFrame = 33047;
inline constexpr UINT kCmdHistoryList = 33057;
inline constexpr UINT kCmdShowJoinManager = 33073;
inline constexpr UINT kCmdLoadJoinList = 33081;
inline constexpr UINT kCmdSaveJoinListAs = 33082;
inline constexpr UINT kCmdSaveAllFragmentsAs = 33086;
inline constexpr UINT kCmdJoinManagerToolbar = 33087;
inline constexpr UINT kCmdFrameAccuracySmartMode = 33108;
inline constexpr UINT kCmdEnableLogs = 33117;
inline constexpr UINT kCmdBrowseLogs = 33118;
inline constexpr UINT kCmdClearLogs = 33119;
inline constexpr UINT kCmdRepairWindowsMediaFile = 33120;
inline constexpr UINT kCmdOpenMediaFile = 33122;
inline constexpr UINT kCmdCheckForUpdates = 33125;
inline constexpr UINT kCmdTimeAndFrames = 33144;
inline constexpr UINT kCmdFramesThumbnails = 33146;
inline constexpr UINT kCmdShowTimeFormatWarning = 33148;
inline constexpr UINT kCmdTimeOnly = 33149;
inline constexpr UINT kCmdAudioWaveform = 33164;
inline constexpr UINT kCmdSetAudioSilence = 33166;
inline constexpr UINT kCmdClearHistory = 33176;
inline constexpr UINT kCmdSlicing = 33182;
inline constexpr UINT kCmdToolsSlicing = 33193;
inline constexpr UINT kCmdSaveSelectedFragmentAs = 33207;
inline constexpr UINT kCmdSaveProject = 33208;
inline constexpr UINT kCmdSaveBatchList = 33209;
inline constexpr UINT kCmdSaveJoinList = 33214;
inline constexpr UINT kCmdStreamSelection = 33227;
inline constexpr UINT kCmdAddBeginMarker = 33234;
inline constexpr UINT kCmdAddEndMarker = 33235;
inline constexpr UINT kCmdCutOutPreviousFragment = 33237;
inline constexpr UINT kCmdClose = 57602;
inline constexpr UINT kCmdRecentFile = 57616;
inline constexpr UINT kCmdUndo = 57643;
inline constexpr UINT kCmdRedo = 57644;
inline constexpr UINT kCmdAbout = 57664;
inline constexpr UINT kCmdExit = 57665;
inline constexpr UINT kCmdUserGuide = 57666;
// The tutorial from the Help menu, whatever its start-up setting says.
inline constexpr UINT kCmdShowTutorial = 33290;

// Commands the menu bar does not hold: other windows' menus, relayed commands, buttons and the
// command line.
inline constexpr UINT kCmdShowBatchManager = 32841;
inline constexpr UINT kCmdRequestUpdateTask = 32873; // the batch manager's Update Task
inline constexpr UINT kCmdUpdateTask = 32874;
inline constexpr UINT kCmdAddToBatch = 32875;
inline constexpr UINT kCmdKeyboardShortcuts = 32909;
inline constexpr UINT kCmdIndexMpegFilesFromPlaylist = 33105;
inline constexpr UINT kCmdIndexMpegFilesInFolder = 33129;
inline constexpr UINT kCmdAskForSupport = 33130;
inline constexpr UINT kCmdOnlineForum = 33131;
inline constexpr UINT kCmdOnlineHowTo = 33132;
inline constexpr UINT kCmdProductsComparison = 33133;
inline constexpr UINT kCmdAutomaticallySetOutputFileName = 33141;
inline constexpr UINT kCmdPanelInputOutput = 33170;
inline constexpr UINT kCmdPanelNavigation = 33171;
inline constexpr UINT kCmdPanelSensors = 33172;
inline constexpr UINT kCmdGoogleMaps = 33174;
inline constexpr UINT kCmdYandexMaps = 33175;
inline constexpr UINT kCmdLinkSecondCameraFile = 33262;

// The timeline's context menu.
inline constexpr UINT kCmdContextRemoveMarkers = 32783;
inline constexpr UINT kCmdContextInvertFragments = 32784;
inline constexpr UINT kCmdContextClearAllMarkers = 32790;
inline constexpr UINT kCmdContextSaveSelectedFragmentAs = 32907;
inline constexpr UINT kCmdContextCutOutSelectedFragment = 33010;
inline constexpr UINT kCmdContextKeepSelectedFragment = 33012;
inline constexpr UINT kCmdContextNoInterval = 33032;
inline constexpr UINT kCmdContextAddBeginMarker = 33048;
inline constexpr UINT kCmdContextAddTaskToBatchQueue = 33084;
inline constexpr UINT kCmdContextSaveAllFragmentsAs = 33085;
inline constexpr UINT kCmdContextSetAudioSilence = 33168;
inline constexpr UINT kCmdContextAddEndMarker = 33239;
inline constexpr UINT kCmdContextCutOutPreviousFragment = 33241;
inline constexpr UINT kCmdContextDeleteCurrentVideo = 33260;
inline constexpr UINT kCmdContextDeleteAllFiles = 33265;

// The Save button's drop-down menu.
inline constexpr UINT kCmdSaveMenuCalcFileSize = 33188;
inline constexpr UINT kCmdSaveMenuSelectedFragmentAs = 33189;
inline constexpr UINT kCmdSaveMenuAllFragmentsAs = 33190;
inline constexpr UINT kCmdSaveMenuAddTaskToBatchQueue = 33191;
inline constexpr UINT kCmdSaveMenuSlicing = 33192;

// The Cut button's drop-down menu (33230 and 33231 are its marker items, which hotkeys show).
inline constexpr UINT kCmdCutMenuAddBeginMarker = 33230;
inline constexpr UINT kCmdCutMenuAddEndMarker = 33231;
inline constexpr UINT kCmdCutMenuSelectedFragment = 33232;
inline constexpr UINT kCmdCutMenuPreviousFragment = 33233;

// The marker-kind button's menu.
inline constexpr UINT kCmdMarkerKindCut = 33255;
inline constexpr UINT kCmdMarkerKindKeep = 33256;

// The video windows' context menu.
inline constexpr UINT kCmdVideoZoomIn = 33224;
inline constexpr UINT kCmdVideoZoomOut = 33225;
inline constexpr UINT kCmdVideoResetZoom = 33226;
inline constexpr UINT kCmdVideoSelectStreams = 33243;
inline constexpr UINT kCmdVideoStop = 33244;
inline constexpr UINT kCmdVideoPlay = 33245;
inline constexpr UINT kCmdVideoPause = 33246;
inline constexpr UINT kCmdVideoOpenMediaFile = 33247;
inline constexpr UINT kCmdVideoExit = 33248;

// The media library's context menu.
inline constexpr UINT kCmdLibraryOpenMediaFile = 33251;
inline constexpr UINT kCmdLibraryRemove = 33252;
inline constexpr UINT kCmdLibraryClose = 33253;
inline constexpr UINT kCmdLibrarySelectAll = 33254;
inline constexpr UINT kCmdLibraryBrowseFile = 33257;
inline constexpr UINT kCmdLibraryIndex = 33258;
inline constexpr UINT kCmdLibraryCopyToClipboard = 33261;

// The tray icon's menu.
inline constexpr UINT kCmdShowProgram = 32869;
inline constexpr UINT kCmdShowProgress = 32871;
inline constexpr UINT kCmdExitProgram = 32872;

// The view's controls: the ids of its template and of the controls it creates. A button's id is
// also the command it sends.
inline constexpr int kCtlNextKeyFrame = 139;
inline constexpr int kCtlStop = 140;
inline constexpr int kCtlPlay = 141;
inline constexpr int kCtlPrevKeyFrame = 200;
inline constexpr int kCtlInput = 201;
inline constexpr int kCtlOutput = 202;
inline constexpr int kCtlPause = 1001;
inline constexpr int kCtlAddBeginMarker = 1005;
inline constexpr int kCtlKeepFragment = 1006;
inline constexpr int kCtlRemoveMarkers = 1007;
inline constexpr int kCtlInvert = 1008;
inline constexpr int kCtlSave = 1009;
inline constexpr int kCtlPositionField = 1011;
inline constexpr int kCtlBeginField = 1013;
inline constexpr int kCtlEndField = 1014;
inline constexpr int kCtlCalcFileSize = 1015;
inline constexpr int kCtlVideoWindow = 1016;
inline constexpr int kCtlCutFragment = 1017;
inline constexpr int kCtlMute = 1018;
inline constexpr int kCtlOutputFileLabel = 1023;
inline constexpr int kCtlInputFileLabel = 1024;
inline constexpr int kCtlDurationLabel = 1025;
inline constexpr int kCtlMovieInfo3Label = 1026;
inline constexpr int kCtlMovieInfo2Label = 1027;
inline constexpr int kCtlMovieInfo1Label = 1028;
inline constexpr int kCtlSelectedFragmentLabel = 1029;
inline constexpr int kCtlOutputSizeLabel = 1030;
inline constexpr int kCtlProductPage = 1140;   // a static of the template; its command opens nothing
inline constexpr int kCtlUnboundStatic = 1155; // a static of the template nothing reads
inline constexpr int kCtlTimeline = 1172;
inline constexpr int kCtlPrevFrame = 1173;
inline constexpr int kCtlNextFrame = 1174;
inline constexpr int kCtlSaveSelectedFragment = 1175;
inline constexpr int kCtlSaveAllFragments = 1176;
inline constexpr int kCtlAddToBatch = 1177;
inline constexpr int kCtlDuration2Label = 1178;
inline constexpr int kCtlInputNameLabel = 1186;
inline constexpr int kCtlAudioSilence = 1195;
inline constexpr int kCtlMapPlaceholder = 1215;
inline constexpr int kCtlSensorsSmall = 1217;
inline constexpr int kCtlSensorsLarge = 1218;
inline constexpr int kCtlCoordsField = 1225;
inline constexpr int kCtlLevelField = 1226;
inline constexpr int kCtlMapTabs = 1228;
inline constexpr int kCtlScreenshot = 1229;
inline constexpr int kCtlBrowseScreenshot = 1230;
inline constexpr int kCtlCameraSwitch = 1248;
inline constexpr int kCtlSaveDropDown = 1266;
inline constexpr int kCtlSlicing = 1267;
inline constexpr int kCtlZoomIn = 1302;
inline constexpr int kCtlOpenCamera2 = 1311;
inline constexpr int kCtlVideoWindow2 = 1312;
inline constexpr int kCtlOpenCamera1 = 1313;
inline constexpr int kCtlZoomOut = 1314;
inline constexpr int kCtlZoomHintLabel = 1315;
inline constexpr int kCtlCamera1FileLabel = 1316;
inline constexpr int kCtlCamera2FileLabel = 1317;
inline constexpr int kCtlAddEndMarker = 1326;
inline constexpr int kCtlCutPrevFragment = 1328;
inline constexpr int kCtlCutDropDown = 1329;
inline constexpr int kCtlAddMediaFiles = 1352;
inline constexpr int kCtlMediaLibraryLabel = 1353;
inline constexpr int kCtlStartPreview = 1354;
inline constexpr int kCtlMarkerKind = 1357;
inline constexpr int kCtlZoom = 1358;
inline constexpr int kCtlExtendedView = 1361;
inline constexpr int kCtlSimpleView = 1362;
inline constexpr int kCtlSearchBox = 1368;
inline constexpr int kCtlBrowseOutput = 1373;
inline constexpr int kCtlLinkCamera = 1394;
inline constexpr int kCtlProjectTabs = 1395;
inline constexpr int kCtlHideMediaLibrary = 1397;
inline constexpr int kCtlShowMediaLibrary = 1398;
inline constexpr int kCtlMaximizeMediaLibrary = 1399;
inline constexpr int kCtlRestoreEditingArea = 1400;
inline constexpr int kCtlMapBarExpand = 1401;
inline constexpr int kCtlMapBarCollapse = 1402;
inline constexpr int kCtlCameraTabs = 1403;
inline constexpr int kCtlWaveformOn = 1404;
inline constexpr int kCtlWaveformOff = 1405;
inline constexpr int kCtlFramesOn = 1406;
inline constexpr int kCtlFramesOff = 1407;
inline constexpr int kCtlFullScreen = 1408;
inline constexpr int kCtlLeaveFullScreen = 1409;
} // namespace commands

// The batch manager's commands: its menu bar, then its grid's context menu.
namespace taskListCmd {
inline constexpr std::uint32_t LoadTaskList = 32848;
inline constexpr std::uint32_t SaveTaskList = 33054;
inline constexpr std::uint32_t SaveTaskListAs = 33213;
inline constexpr std::uint32_t OpenInNotepad = 32905;
inline constexpr std::uint32_t Hide = 32850;
inline constexpr std::uint32_t AddTask = 32859;
inline constexpr std::uint32_t UpdateTask = 32873;
inline constexpr std::uint32_t EditTask = 32922;
inline constexpr std::uint32_t DeleteSelected = 32857;
inline constexpr std::uint32_t DeleteSelectedFragment = 32855; // a hotkey only
inline constexpr std::uint32_t ChangeOutFolder = 32926;
inline constexpr std::uint32_t DisableAudio = 33162;
inline constexpr std::uint32_t DisableVideo = 33163;
inline constexpr std::uint32_t StartAll = 32854;
inline constexpr std::uint32_t StartSelected = 33000;
inline constexpr std::uint32_t Preferences = 33052;
inline constexpr std::uint32_t ShowLog = 32867;
inline constexpr std::uint32_t WriteLogFile = 32868;
inline constexpr std::uint32_t SaveLogAs = 32866;
inline constexpr std::uint32_t ClearLog = 32865;

// The grid's context menu.
inline constexpr std::uint32_t GridSaveAs = 32888;
inline constexpr std::uint32_t GridLoad = 32889;
inline constexpr std::uint32_t GridDelete = 32891;
inline constexpr std::uint32_t GridChangeFileName = 32896;
inline constexpr std::uint32_t GridStartAll = 32897;
inline constexpr std::uint32_t GridCopyFileName = 32916;
inline constexpr std::uint32_t GridSelectAll = 32921;
inline constexpr std::uint32_t GridChangeOutFolder = 32928;
inline constexpr std::uint32_t GridEditTask = 32942;
inline constexpr std::uint32_t GridStartSelected = 33000;
inline constexpr std::uint32_t GridDisableAudio = 33160;
inline constexpr std::uint32_t GridDisableVideo = 33161;
} // namespace taskListCmd

} // namespace controls
