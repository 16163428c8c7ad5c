#pragma once

#include "platform/ui/Messages.h"

// The command ids of the shell's menus, buttons and relayed commands, the view's control ids and its
// timer ids; the numbers are kept, as settings, command lines and other windows' messages carry
// them. Any thread may read them.
namespace shell {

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

// The Cut button's drop-down menu.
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

// The view's timers.
inline constexpr UINT kTimerRunProgress = 2;     // polls the progress of a run
inline constexpr UINT kTimerIdleCursor = 3;      // hides the idle cursor in full screen
inline constexpr UINT kTimerEditingPlayback = 4; // follows the editing player while it plays
inline constexpr UINT kTimerAutoBackup = 5;      // writes the project backups while auto-backup is on
inline constexpr UINT kTimerPreviewPlayback = 6; // follows the media library's preview player
inline constexpr UINT kAutoBackupPeriodMs = 10000;

} // namespace shell
